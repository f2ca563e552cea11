#pragma once
// Card and cheque payments through a TEF manager program that runs beside the system and talks
// through text files: the system writes a request into the manager's request folder
// ("IntPos.tmp", renamed to "IntPos.001"), the manager acknowledges it with "IntPos.sts" and
// answers with "IntPos.001" in its response folder. This header holds the exchange of those
// files: their line format and encodings, the transaction record, one request with its waits
// and retries, the start of a manager that does not answer. The operations built on it
// (confirmation, cancellation, recovery, receipts, the log) derive from TTEF and fill in its
// hooks.
//
// Where the managers live is this computer's local configuration (section "TEF"), which only
// administrators set:
//   Gestor1.Requisicao, Gestor2.Requisicao   request folder (absolute)
//   Gestor1.Resposta,   Gestor2.Resposta     response folder (absolute)
//   Gestor1.Programa,   Gestor2.Programa     the manager's program (absolute path, writable
//                                            only by root or this user)
//   Gestor1.Argumentos, Gestor2.Argumentos   its arguments, blank-separated, double quotes
//                                            group (optional; never given to a shell)
//   Gestor1.Conta,      Gestor2.Conta        the account the manager runs under, whose files
//                                            are trusted besides this user's (optional)
//   Gestor1.Titulo,     Gestor2.Titulo       caption of the wait window (optional)

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <array>
#include <functional>
#include <memory>

namespace TEF {

// Manager indexes: 1 and 2; 0 is none.
constexpr int GestorNenhum = 0;
constexpr int MaxGestor = 2;

// Network codes as field 010-000 names them; 1 to 3 belong to manager 1, 10 to manager 2.
constexpr int RedeOutras = 0;
constexpr int RedeRedecard = 1;
constexpr int RedeVisanet = 2;
constexpr int RedeAmex = 3;
constexpr int RedeHCard = 10;
// The code of a network name of field 010-000 (0 for any other).
int CodigoDaRede(const QString &Rede);
// The manager of a network code (0 when none).
int GestorDaRede(int Codigo);
// The name of a network as field 010-000 writes it ("(Outras)" for others).
QString NomeDaRede(int Codigo);

// Operation numbers of field 000-000.
constexpr int OpATV = 0;
constexpr int OpADM = 1;
constexpr int OpCHQ = 2;
constexpr int OpCRT = 3;
constexpr int OpCNC = 99;
constexpr int OpCNF = 200;
constexpr int OpNCN = 201;
// The name shown while requesting ("Cartão"; "?" for an unknown header).
QString NomeDaOperacao(const QString &Cabecalho);

// A number read with the count of its characters, so that it is written back with its zeros
// (an NSU "000123" stays "000123").
struct TNumeroTEF {
    double Valor = 0;
    int Digitos = 0;
    friend bool operator==(const TNumeroTEF &, const TNumeroTEF &) = default;
};

// One request or response. Texts are cut to their field's length when decoded.
struct TInfoTEF {
    static constexpr int MaxLinhas = 999;
    static constexpr int MaxParcelas = 99;

    quint8 Gestor = 0;               // manager index; set from Rede when a response leaves it 0
    QString Arquivo;                 // response file the record came from (128)
    bool Arquivado = false;          // confirmed and its response set aside
    QString Cabecalho;               // 000-000 (5)
    qint32 Identificacao = 0;        // 001-000
    qint32 COO = 0;                  // 002-000
    qint16 FormaDePagamento = 0;     // kept across decoding
    Currency Valor;                  // 003-000
    quint8 Moeda = 0;                // 004-000
    QString TipoDePessoa;            // 006-000 (1)
    double Documento = 0;            // 007-000
    QString Rede;                    // 010-000 (10)
    TDateTime DataDoCheque;          // 008-000
    QString Status;                  // 009-000 (3); "0" approved, "-1" cancelled/not confirmed
    TNumeroTEF NSU;                  // 012-000
    TNumeroTEF DataHora;             // 015-000
    TDateTime DataDoComprovante;     // 022-000
    TDateTime HoraDoComprovante;     // 023-000
    TNumeroTEF NSUCancelado;         // 025-000
    TNumeroTEF DataHoraCancelada;    // 026-000
    QString Finalizacao;             // 027-000 (30)
    qint16 Banco = 0;                // 033-000
    qint16 Agencia = 0;              // 034-000
    QString DVAgencia;               // 035-000 (1)
    qint32 Conta = 0;                // 036-000
    QString DVConta;                 // 037-000 (1)
    qint32 Cheque = 0;               // 038-000
    QString DVCheque;                // 039-000 (1)
    qint16 Linhas = 0;               // 028-000
    QString Texto;                   // 030-000 (40)
    QString Mensagem;                // 030-000 when no receipt lines are known yet (40)
    // Number 0: field 031-000; 1 to 999: the receipt lines 029-nnn (40 each).
    std::array<QString, MaxLinhas + 1> Linha;

    // Kept as the manager sent them, without further use.
    qint32 Campo011 = 0;
    QString Campo013;                // (30)
    double Campo014 = 0;
    TDateTime Campo016;
    qint32 Campo017 = 0;
    qint32 Parcelas = 0;             // 018-000
    std::array<TDateTime, MaxParcelas + 1> VencimentoDaParcela;   // 019-nnn
    std::array<Currency, MaxParcelas + 1> ValorDaParcela;         // 020-nnn
    std::array<double, MaxParcelas + 1> NSUDaParcela;             // 021-nnn
    TDateTime Campo024;
    QString Campo032;                // (40)
    QString Campo040;                // (12)

    // Empties every field but Gestor and FormaDePagamento.
    void Limpa();
};

// Request lines: the field number in three digits, "-000 = ", the value.
QString TEF_ParamItemStr(int Campo, const QString &Valor);
QString TEF_ParamItemInt(int Campo, qint64 Valor);
// The integer part as digits, zero-padded to Digitos.
QString TEF_ParamItemFloat(int Campo, double Valor, int Digitos = 0);
inline QString TEF_ParamItemFloat(int Campo, const TNumeroTEF &Valor)
{
    return TEF_ParamItemFloat(Campo, Valor.Valor, Valor.Digitos);
}
// Cents, at least three digits: 10.00 is "1000", 0.05 is "005".
QString TEF_ParamItemCurrency(int Campo, Currency Valor);
// "ddmmyyyy".
QString TEF_ParamItemDateTimeDMA(int Campo, TDateTime Valor);
// "hhnnss".
QString TEF_ParamItemDateTimeHMS(int Campo, TDateTime Valor);
// The last line of every request.
QString TEF_ParamFim();

// Values read from a line; each throws EConvertError when the text does not convert.
QString TEF_ParamValueStr(const QString &Valor);
qint64 TEF_ParamValueInt(const QString &Valor);               // empty is 0
double TEF_ParamValueFloat(const QString &Valor, int *Digitos = nullptr);
TNumeroTEF TEF_ParamValueNumero(const QString &Valor);
Currency TEF_ParamValueCurrency(const QString &Valor);
// 10 digits ddmmhhnnss of this year, 8 ddmmyyyy, 6 hhnnss; any other length or all zeros: none.
TDateTime TEF_ParamValueDateTime(const QString &Valor);

// The lines of a request for the transaction (ends with "999-999 = 0").
QStringList LinhasDaRequisicao(const TInfoTEF &Info);

// Where one manager lives, from the local configuration.
struct TGestorTEF {
    QString Requisicao;   // request folder, ends with "/"
    QString Resposta;     // response folder, ends with "/"
    QString Local;        // the local copy's folder under the user's data folder, ends with "/"
    QString Programa;     // absolute path of the manager's program (empty: none configured)
    QStringList Argumentos;
    QString Conta;        // the manager's account (empty: this user only)
    QString Titulo;       // caption of the wait window
};
// Reads manager 1 or 2's places (index 0 and others give the caption "?" and no folders).
TGestorTEF LeGestor(int Gestor);

// The one clock and sleep of the exchange; tests replace it to run the waits fast.
class TRelogioTEF {
public:
    virtual ~TRelogioTEF() = default;
    virtual TDateTime Agora();
    // Waits this many milliseconds while the windows keep painting.
    virtual void Espera(int Milissegundos);
};
TRelogioTEF &RelogioTEF();
// Installs another clock (nullptr: the real one); answers the one it replaces.
std::shared_ptr<TRelogioTEF> InstalaRelogioTEF(std::shared_ptr<TRelogioTEF> Relogio);

// The TEF component's file exchange. The operations (activation, confirmation, cancellation,
// recovery, receipts, the log) derive from it and fill in the hooks below.
class TTEF {
public:
    // Reads the managers from the local configuration.
    TTEF();
    // Managers given by the caller (index 0 unused).
    explicit TTEF(const std::array<TGestorTEF, MaxGestor + 1> &Gestores);
    virtual ~TTEF();

    // The whole exchange of one request; false when it failed (the failure has been shown).
    bool Requisita(TInfoTEF &Info, bool Reativar = false);
    // One look for the final response of the request Identificacao.
    bool LeResposta(TInfoTEF &Info, qint32 Identificacao);
    // Reads a file into Linhas and answers its 001-000: -1 when missing or invalid, -2 when
    // 001-000 is not a number.
    qint32 LeIdentificacao(const QString &Arquivo, QStringList &Linhas);
    // Decodes the lines into the transaction; throws EConvertError with the file's name.
    bool Decodifica(TInfoTEF &Info, const QString &Arquivo, const QStringList &Linhas);
    // Starts manager 1 or 2's program and activates it.
    bool AtivaGestor(int Gestor);
    // The response folder + "~zq_" + the 17 digits of now + ".tmp".
    QString NomeDeArquivo(int Gestor);
    static int CodigoDaOperacao(const QString &Cabecalho);

    // Places of the managers as read when the component was made.
    const TGestorTEF &Gestor(int Indice) const;
    // The files of one manager.
    QString ArquivoTemporario(int Gestor) const;    // request folder + "IntPos.tmp"
    QString ArquivoDeRequisicao(int Gestor) const;  // request folder + "IntPos.001"
    QString ArquivoDeStatus(int Gestor) const;      // response folder + "IntPos.sts"
    QString ArquivoDeResposta(int Gestor) const;    // response folder + "IntPos.001"
    QString ArquivoLocal(int Gestor) const;         // local folder + "IntPos.001"

    // Reads a status or response file only when it is a regular file (not a symbolic link)
    // of this user or the manager's account; false otherwise (missing or refused).
    bool LeArquivoDoGestor(const QString &Arquivo, QStringList &Linhas, QString *Motivo = nullptr);
    // Writes a file whole (0600, flushed before its rename).
    bool GravaArquivo(const QString &Arquivo, const QStringList &Linhas);

    // Why a manager's program cannot be started (empty: it can): it must be an absolute path
    // to a regular file that, like every folder above it, only root or this user can write.
    static QString ProgramaConfiavel(const QString &Programa);

    // The most times one request starts a manager that never acknowledges.
    static constexpr int MaxInicios = 3;

protected:
    // The program ends: "Desculpe, " + Texto + "\r\n" + "O aplicativo será finalizado.".
    virtual void Finaliza(const QString &Texto);
    // An alert box.
    virtual void Alerta(const QString &Texto);
    // An error box.
    virtual void Erro(const QString &Texto);
    // The description of a payment form for the wait window (empty: not shown).
    virtual QString DescricaoDaForma(qint16 FormaDePagamento);
    // Records a response in the log under its identification.
    virtual void RegistraComando(const TInfoTEF &Info, int Operacao, const QStringList &Linhas);
    // Sets the status of a log row.
    virtual void RegistraStatus(qint32 Identificacao, int Status);
    // Shows a response's messages and answers its approval (after an activation).
    virtual bool MostraEAprova(TInfoTEF &Info);

private:
    bool RequisitaUmaVez(TInfoTEF &Info, bool Reativar, const QString &Mensagem);
    std::array<TGestorTEF, MaxGestor + 1> Gestores_;
    std::array<qint64, MaxGestor + 1> ContaUid_{-1, -1, -1};
    int Inicios_ = 0;        // manager starts of the request under way
    int Profundidade_ = 0;   // requests nested in it (the activations)
    QStringList LinhasDaResposta_;   // of the last response read
};

} // namespace TEF
