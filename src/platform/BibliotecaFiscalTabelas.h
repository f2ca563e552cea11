#pragma once
// The compiled tables of the libraries' entry points (for the loader only) and what the
// entry points share.

#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"

#include <QtCore/QList>
#include <functional>
#include <memory>
#include <optional>

namespace Plataforma {

// The model 1 library's 35 entry points and model 2's 13, in the order their drivers bind them.
QList<TEntradaDaBiblioteca> EntradasModelo1();
QList<TEntradaDaBiblioteca> EntradasModelo2();
// The model 20 library's fiscal entry points (with their restaurant forms) and the restaurant
// entry points model 21 adds, both of DARUMA32.DLL.
QList<TEntradaDaBiblioteca> EntradasModelo20();
QList<TEntradaDaBiblioteca> EntradasModelo21();
// The model 3 library's 20 entry points (ECF3E32.DLL) and model 30's 18 (DLLG2.DLL).
QList<TEntradaDaBiblioteca> EntradasModelo3();
QList<TEntradaDaBiblioteca> EntradasModelo30();
// The model 250 library's 29 entry points (ECFAFRAC.DLL).
QList<TEntradaDaBiblioteca> EntradasModelo250();

namespace Fachada {

// The file name of the library both models' entry points belong to.
inline constexpr const char *Biblioteca = "BEMAFI32.DLL";
inline constexpr const char *ArquivoIni = "BEMAFI32.INI";

// The 8-bit argument as text; a null pointer reads as empty.
QString Texto(const char *Argumento);
// Writes Resposta into a buffer of Tamanho blanks, blank-filled or cut to Tamanho; false (the
// buffer untouched) when the buffer is missing or shorter than Tamanho.
bool Responde(char *Buffer, int Tamanho, const QString &Resposta);
// A buffer of at least Tamanho characters.
bool BufferValido(const char *Buffer, int Tamanho);
// 1..Maximo decimal digits and nothing else.
std::optional<qint64> Digitos(const QString &Texto, int Maximo);
// The library's return code of a device answer.
int Retorno(const TImpressoraFiscalEmulada::TResposta &Resposta);
// The device of the loaded library (nullptr: not loaded).
std::shared_ptr<TImpressoraFiscalEmulada> Impressora();
// Runs an entry point's body: an exception inside becomes -1 (an execution error), never
// crossing the library's border.
int Protegido(const std::function<int()> &Corpo);
// Runs a body on the loaded device, protected as above; "no communication" when the library is
// not loaded.
inline int ComImpressora(const std::function<int(TImpressoraFiscalEmulada &)> &Corpo)
{
    return Protegido([&] {
        const auto i = Impressora();
        if (!i) return int(TImpressoraFiscalEmulada::RetornoSemComunicacao);
        return Corpo(*i);
    });
}
// The answer folder: key Path of section Sistema of the library's INI file. -4 when the INI
// file is missing, -8 when the folder is not trusted; 1 and the folder otherwise (the library's
// own folder when the key is empty).
int PastaDeRetorno(QString *Pasta);
// Writes the answer file of a serial entry point whole (0600): 1, or -8 when it cannot.
int GravaRetorno(const QString &Texto);

// The same for any library: its device, and its answer folder named by key Path of a section of
// its INI file (the two above are these for BEMAFI32.DLL, section Sistema).
std::shared_ptr<TImpressoraFiscalEmulada> ImpressoraDe(const char *Biblioteca);
inline int ComImpressoraDe(const char *Biblioteca, const std::function<int(TImpressoraFiscalEmulada &)> &Corpo)
{
    return Protegido([&] {
        const auto i = ImpressoraDe(Biblioteca);
        if (!i) return int(TImpressoraFiscalEmulada::RetornoSemComunicacao);
        return Corpo(*i);
    });
}
int PastaDeRetorno(QString *Pasta, const char *Biblioteca, const char *Ini, const char *Secao);
int GravaRetorno(const QString &Texto, const char *Biblioteca, const char *Ini, const char *Secao);

} // namespace Fachada
} // namespace Plataforma
