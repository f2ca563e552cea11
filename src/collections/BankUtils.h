#pragma once
// BankUtils: the bank arithmetic of the collections module. One check-digit rule per supported
// bank, the branch and account digits, each bank's 25-position free field, the 44-digit bar code
// of a bank slip (42 digits for the MultiBank service), the 47-digit typeable line, the texts of
// the slip's "Carteira" and "Agência/Código do cedente" boxes and the split of a cheque's CMC-7
// line. Everything here is a pure function of its arguments: no database, no state, no windows.
//
// Supported banks by clearing number: 1, 33, 99 (MultiBank), 104, 237, 341, 356, 399, 409, 748.
// Failures raise Exception (Funcoes::MyExcept) with the Portuguese text quoted at each routine;
// a non-digit fed to a digit rule raises EConvertError.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace BankUtils {

// Vocabularies (code, description) the agents register lists and the return reader uses.
QList<QPair<int, QString>> TiposDeCobranca();   // 0 "(Nenhuma)", 1 "Bancária", 2 "Recibo", 200 "MultiBank"
QList<QPair<int, QString>> FormasDeEnvio();     // 1 "Arquivo Texto", 2 "Pré-Impresso", 3 "Gráfico"
QList<QPair<int, QString>> LayoutsDeRetorno();  // 0 "(Nenhum)", 7 "CNAB240", 5 "CNAB400/CBR643", 4 "CBR120", 129 "Multibank"

// Kinds of collection (`TipoDeCobrança`).
constexpr int CobrancaNenhuma = 0;
constexpr int CobrancaBancaria = 1;
constexpr int CobrancaRecibo = 2;
constexpr int CobrancaMultiBank = 200;

// What the bar code needs of one slip (the issue run fills the rest of its record).
struct TInfoBoletoBanco {
    int Tipo = CobrancaBancaria;
    qint16 Banco = 0;
    qint16 Agencia = 0;
    int TipoDeConta = 0;
    qint32 Conta = 0;
    qint32 Cedente = 0;        // assignor code; for bank 1 the agreement number
    int Carteira = 0;
    qint64 CodigoDeBaixa = 0;  // own number, 1 to 999,999,999,999,999
    TDateTime DataDeEmissao;
    TDateTime DataDeVencimento;
    Currency ValorDaConta;
    Currency Abatimento;
    qint32 Posto = 0;          // Sicredi post; the bank-1 variation travels here too
    qint32 TipoSicredi = 0;    // 1 writes "1", anything else "3"
    qint32 QtdeDeContas = 0;   // 0 only for the sample slips of the self-check
};

// Per-bank rules over a text of decimal digits (weights counted from the rightmost digit).
QString DVBB(const QString &S);          // 9..2; remainder 10 -> "X"
QString DVBANESPA(qint64 Valor);         // 15 lowest digits, 3,7,9,1 from the right
QString DVMULTIBANK(const QString &S);   // 1,2,3.. from the left; (sum mod 11) mod 10
QString DVCEF(const QString &S);         // 2..9; 11 - r, 10 and 11 -> 0
QString DVBRADESCO(const QString &S);    // 2..7; remainders 1 and 10 -> "P"
QString DVITAU(const QString &S);        // 2,1 modulus 10
QString DVREAL(const QString &S);        // 2,1; products above 9 mod 9; non-digits count 0
QString DVHSBC(qint64 Valor);            // 9..2; (sum mod 11) mod 10
QString DVUNIBANCO(const QString &S);    // 2,1 modulus 10
QString DVSICREDI(const QString &S);     // 2..9; 11 - r, 10 and 11 -> 0

// The check digit of Valor (a number or a text of digits) by bank Banco's rule, in DV. For an
// unknown bank: with Estrito DV becomes a blank and "Banco não reconhecido para cálculo de DV"
// is raised; without it DV is left as the caller passed it.
void DVBanco(const QVariant &Valor, qint16 Banco, bool Estrito, QString &DV);
QChar DVBanco_Nw(qint16 Banco, qint64 Valor);
QChar DVBanco_Nw(qint16 Banco, const QString &Valor);
QChar DVAgencia(qint16 Banco, qint32 Agencia);
QChar DVConta(qint16 Banco, qint32 Agencia, qint32 Conta);
QChar DVAgencia_Conta(qint16 Banco, qint32 Agencia, qint32 Conta);

int DVAC(const QString &S43);            // general digit of the bar code, never 0
int DVCampoLivre(const QString &S);      // modulus 10 of a typeable-line field
int DV033_12(const QString &S);
int DV033_234567(const QString &S);
int DV(const QString &S);                // own-number digit of bank 409

// Days from 1997-10-07 to the due date in 4 digits; past 9999 it starts again at 1000, as
// the banks read it (2025-02-21 -> 9999, 2025-02-22 -> 1000).
int FatorDeVencimento(TDateTime Vencimento);
// The due date a factor stands for: since the restart one factor names a date every 9,000
// days, and the one nearest Referencia (today, a payment date) is meant. 0 gives no date.
TDateTime VencimentoDoFator(int Fator, TDateTime Referencia);

// The slip's "Carteira" and "Agência/Código do cedente" texts. Extras: the bank-1 variation
// or the Sicredi post first.
void ConstantesDoBoleto(int Tipo, qint16 Banco, qint32 Agencia, int TipoDeConta, qint32 Conta, qint32 Cedente,
                        int Carteira, const QList<qint32> &Extras, QString &TextoCarteira, QString &AgenciaCedente);
// The bar code (44 digits; 42 for MultiBank) and the own number as printed. Bank 356 also
// rewrites AgenciaCedente with the account's digit; other banks leave it as it came.
void CodigoDeBarras(const TInfoBoletoBanco &Info, QString &AgenciaCedente, QString &Codigo, QString &NossoNumero);
void LinhaDigitavel(int Tipo, qint16 Banco, const QString &Codigo, QString &Linha);
// Bank 1 portfolio 17 or bank 356 portfolio 20.
bool CobrancaRegistrada(qint16 Banco, int Carteira);
void InvertString(const QString &S, QString &Resultado);

// Splits a CMC-7 line. Blanks are ignored and the line may come without its separators
// (30 digits) or with some of them (32 characters); Linha comes back in its 34-character form
// "<" 8 digits "<" 10 digits ">" 12 digits ":". True only for a well-formed line whose bank,
// agency, account and cheque number are all above 0: bank = characters 2-4, agency = 5-8,
// compensation = 11-13, cheque = 14-19, account = 23-31, both check digits "*". On false every
// number is 0 and every text empty.
bool CMC7Campos2(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                 quint32 &Cheque, QString &DVConta, quint32 &Conta);

} // namespace BankUtils
