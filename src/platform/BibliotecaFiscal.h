#pragma once
// The fiscal-printer libraries as the drivers load them: a library by its file name
// ("BEMAFI32.DLL"), then each entry point by its exported name, as a typed function pointer.
// No shared object is opened: every library this program knows is a table compiled in
// (BibliotecaFiscalModelo1.h, BibliotecaFiscalModelo2.h for BEMAFI32.DLL;
// BibliotecaFiscalModelo20.h, BibliotecaFiscalModelo21.h for DARUMA32.DLL), served by the emulated fiscal
// printer of the library's folder. A name that comes from data can only pick an entry of a
// compiled table.
//
// The library's folder is a setting of this computer: System.ini, section
// [BibliotecasFiscais], key the library's file name (BEMAFI32.DLL=/var/lib/gestaobar/ecf).
// The administrator creates the folder (owned by the user who runs the till, mode 0700);
// while it is missing the library is "not found", as a library not installed would be.
// The folder holds the library's INI file and the device's files.
//
// A test installs the library in a temporary folder of its own (0700):
//     TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
//     BEMAFI32.INI in the folder (0600): "[Sistema]\nPath=" + the answer folder ("" or absent:
//     the library's folder)
// and reaches the device through TImpressoraFiscalEmulada::Da(pasta) or Impressora() below, to
// program it, set its knobs and read its journal; DefineLocalizador({}) at the end.

#include "core/values/Codec.h"
#include "core/values/Exception.h"

#include <QtCore/QString>
#include <functional>
#include <memory>
#include <typeinfo>

namespace Plataforma {

class TImpressoraFiscalEmulada;

// The two failures of loading: the library, or one of its entry points, is not there.
class EBibliotecaFiscal : public Exception {
public:
    enum TMotivo { BibliotecaNaoEncontrada, ProcedureNaoEncontrada };
    EBibliotecaFiscal(TMotivo Motivo, const QString &Mensagem) : Exception(Mensagem), motivo_(Motivo) {}
    TMotivo Motivo() const { return motivo_; }

private:
    TMotivo motivo_;
};

// One exported entry point: its name, its address and its type (checked when a driver binds it).
struct TEntradaDaBiblioteca {
    const char *Nome;
    void (*Endereco)();
    const std::type_info *Tipo;
};
// Builds an entry from a function: TEntradaDaBiblioteca e = Entrada("Nome", &Funcao).
template <class F>
TEntradaDaBiblioteca Entrada(const char *Nome, F *Funcao)
{
    return {Nome, reinterpret_cast<void (*)()>(Funcao), &typeid(F *)};
}

// The 8-bit texts of the libraries' arguments and answers (Windows-1252).
SingleByteCodec CodecDasBibliotecas();
// A text as an argument of a library, and an answer buffer as text (up to its first NUL: the
// rest of the buffer is what the caller filled it with).
QByteArray TextoParaBiblioteca(const QString &Texto);
QString TextoDaBiblioteca(const QByteArray &Buffer);

class TBibliotecaFiscal {
public:
    static constexpr const char *SecaoDasPastas = "BibliotecasFiscais";

    // Loads a library by file name (case ignored). Raises EBibliotecaFiscal
    // BibliotecaNaoEncontrada "A biblioteca de impressão <Nome> não foi encontrada." when no
    // compiled table has that name, or its folder is not set, missing or not trusted.
    static std::unique_ptr<TBibliotecaFiscal> Carrega(const QString &Nome);
    // Releases the library: its device is left as it is (the next load reads it back).
    ~TBibliotecaFiscal();
    TBibliotecaFiscal(const TBibliotecaFiscal &) = delete;
    TBibliotecaFiscal &operator=(const TBibliotecaFiscal &) = delete;

    const QString &Nome() const;     // as the table names it ("BEMAFI32.DLL")
    const QString &Pasta() const;    // the library's folder, canonical, with no trailing "/"
    QString Caminho() const;         // the full path of the loaded library: Pasta + "/" + Nome

    // The address of an exported name; nullptr when the library does not export it.
    void (*Procedure(const QString &Exportado) const)();
    // The entry point as a function pointer of type F. Raises EBibliotecaFiscal
    // ProcedureNaoEncontrada "A procedure de impressão '<Exportado>' não foi encontrada." when
    // the name is not exported; a wrong F is a programming error (EAssertionFailed).
    template <class F>
    F CarregaFuncao(const QString &Exportado) const
    {
        return reinterpret_cast<F>(procedure(Exportado, typeid(F)));
    }

    // The device behind the library (tests set its knobs and read its journal).
    std::shared_ptr<TImpressoraFiscalEmulada> Impressora() const;

    // Where a library's folder is looked up: System.ini [BibliotecasFiscais] <Nome> unless a
    // locator is set (tests point it at a temporary folder; an empty function restores it).
    static QString PastaConfigurada(const QString &Nome);
    static void DefineLocalizador(std::function<QString(const QString &Nome)> Localizador);

    // The library names compiled in.
    static QStringList Bibliotecas();

private:
    struct Dados;
    explicit TBibliotecaFiscal(std::unique_ptr<Dados> D);
    void (*procedure(const QString &Exportado, const std::type_info &Tipo) const)();
    std::unique_ptr<Dados> d;
};

// The device a loaded library serves, for its entry points: nullptr when the library is not
// loaded in this process (its calls then answer "no communication").
std::shared_ptr<TImpressoraFiscalEmulada> ImpressoraDaBiblioteca(const QString &Nome);
// The folder of a loaded library ("" when not loaded).
QString PastaDaBiblioteca(const QString &Nome);

} // namespace Plataforma
