#pragma once
// The remittance files of the collecting agents that announce their slips to the bank.
//
// UNCobranca_AT writes the CNAB 240 file of a text-file agent of bank 104 (file header, one lot,
// segments P, Q, R and S a slip, lot and file trailers); UNCobranca_CR the registered-collection
// file of a graphic run: CNAB 240 (segments P and Q) for bank 1 portfolio 17, CNAB 400 for bank
// 356 portfolio 20. Both write the file in this run's private temporary folder, copy it into a
// dated archive folder under the working folder (an archived file is never overwritten) and
// remove the temporary copy. Every record is checked for its exact width before anything is
// saved. File and remittance numbers are claims: a number claimed by a run that wrote nothing
// is not given back.

#include "collections/UNCobranca.h"

#include <QtCore/QStringList>
#include <functional>

namespace UNCobranca_AT {

// The clock of the file headers and of the archive folder's date.
extern std::function<TDateTime()> Agora;
// Opens a folder in the desktop's file manager; tests replace it.
extern std::function<bool(const QString &Pasta)> AbrePasta;

// Writes and archives the remittance file of the slips. Returns the archived file's path, or
// empty when there was no slip to write.
QString EnviaCobranca(const UNCobranca::TInfoCobranca &Info, const QList<UNCobranca::TInfoBoleto> &Boletos);
// The records of the file, each 240 characters (without line ends), in order.
QStringList Registros(const UNCobranca::TInfoCobranca &Info, const QList<UNCobranca::TInfoBoleto> &Boletos,
                      int NumeroDoArquivo, int NumeroDaRemessa);
// "Erro no envio do arquivo remessa."
[[noreturn]] void SubErrro();

} // namespace UNCobranca_AT

namespace UNCobranca_CR {

// Writes and archives the registered-collection file of the slips (slips with status bit 32
// are left out). Returns the archived file's path, or empty when no slip was written.
QString EnviaCobranca(const UNCobranca::TInfoCobranca &Info, const QList<UNCobranca::TInfoBoleto> &Boletos);
// "Erro no envio do arquivo remessa."
[[noreturn]] void SubErrro();

} // namespace UNCobranca_CR

// What both writers share: the field layout of a record, the archive and the numbering.
namespace Remessa {

// A record built field by field; Largura() is checked against the layout's width.
class TRegistro {
public:
    TRegistro &N(int Largura, double Valor);                 // digits, zero-filled
    TRegistro &A(const QString &Texto, int Largura);         // upper-case text, blank-filled
    TRegistro &V(int Largura, Currency Valor);               // whole cents
    TRegistro &D8(TDateTime Data);                           // ddmmyyyy, zeros for no date
    TRegistro &D6(TDateTime Data);                           // ddmmyy
    TRegistro &B(int Largura);                               // blanks
    TRegistro &L(const QString &Literal);                    // as written
    const QString &Texto() const { return texto_; }
private:
    QString texto_;
};

// The company's inscription: "2" + CNPJ, or "0" with zeros when it has none.
QString TipoDeInscricao();
double CNPJDaEmpresa();

// The archive folder for today, made when missing: Base is "Bancos/104/Remessa" or "CR/001".
QString PastaDoArquivo(const QString &Base);
// The next file number of a sequence; past 999,999 the file name could not carry it: refused.
int NumeroDoArquivo(const QString &Sequencia, qint32 Agente);
QString NomeDoArquivo(int Numero);
// Checks every record's width (else Erro), writes them with CR LF line ends into the private
// temporary folder, copies the file to Arquivo (never over an existing one) and removes the
// temporary copy.
void Grava(const QStringList &Registros, int Largura, qint16 Banco, const QString &Arquivo,
           const std::function<void()> &Erro);
// "(cliente) nome\nCódigo de baixa: 0/000-00.000.000.000" in the wait window.
void MostraEnvio(const UNCobranca::TInfoBoleto &Boleto);

} // namespace Remessa
