#pragma once
// The TEF operations of a fiscal till on top of the file exchange (cash/TEF.h): the list of
// the current coupon's card and cheque transactions, their confirmation (CNF), non-confirmation
// (NCN) and cancellation (CNC), the rebuilding of that list after a crash, the reversal of a
// sale's transactions, the card receipts on the cash printer, the administrative operation and
// the manual cancellation, and the log of every request in `TEFs`.
//
// The rest of the system reaches it through the plain procedures below, which do nothing (or
// answer false) when TEF is not in use, and through Caixa::TTEF (shell/Caixa.h), which the
// program installs.

#include "cash/TEF.h"
#include "shell/Caixa.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

namespace TEF {

class TTEFOperacoes : public TTEF, public Caixa::TTEF {
public:
    // The managers' local folders are created by the exchange.
    TTEFOperacoes();
    ~TTEFOperacoes() override;

    // The current coupon's transactions, in request order.
    std::vector<TInfoTEF> Transacoes;
    // The lines of the file being read or written.
    QStringList Linhas;

    // Empties the list (a coupon opens).
    void Iniciar();
    // Requests a card or cheque payment of the coupon through manager 1 or 2; Codigo receives
    // the log code of an approved transaction (0 otherwise).
    bool Transacao(int Gestor, qint32 &Codigo, Currency Valor, qint16 FormaDePagamento, qint32 Cupom);
    // After the coupon: prints the receipts and confirms; Impresso tells whether they printed.
    void Confirmar(bool &Impresso);
    // Undoes the unconfirmed transactions, and with Tambem the confirmed ones too.
    void Cancelar(bool Tambem);
    // Undoes the transaction of that log code while it waits for its confirmation and drops
    // it from the list, so that the next request does not confirm it; a confirmed one is
    // left to Cancelar.
    void Desfazer(qint32 Identificacao);
    // Rebuilds the list from the managers' folders.
    void Pendencias();
    // Cancels the TEF transactions paid with a sale's receivables (all of the sale's when no
    // account is given).
    void Estornar(qint32 Lancamento, const QList<qint32> &Contas);
    // The manual cancellation of a logged transaction, as typed in its dialog.
    void CancelamentoManual() override;
    void CancelaTransacaoDigitada(int Administradora, double NSU, Currency Valor);
    bool Administrativo(int Gestor) override;
    // Prints the receipts of the transactions (linked receipts, or a management report "TEF"
    // with Gerencial); true when all printed.
    bool ImprimeComprovantes(const std::vector<TInfoTEF *> &Lista, bool &Gerencial);
    void EnviaCNF(TInfoTEF &Info);
    void EnviaNCN(TInfoTEF &Info);
    void EnviaCNC(TInfoTEF &Info);
    bool Aprovada(TInfoTEF &Info);
    void Mensagem(const TInfoTEF *Info, const QString &Texto, bool EhErro, bool ComNSU);
    [[noreturn]] void Finaliza(const TInfoTEF *Info, const QString &Texto);
    void ApagaArquivos(int Gestor, const QString &Arquivo);

    // What the fiscal printer asks (shell/Caixa.h).
    void IniciaCupom() override;
    bool ConfirmaTransacoes(qint32 Cupom) override;
    void CancelaTransacoes(bool Confirmadas) override;
    void ResolvePendentes() override;
    void EstornaTransacoes(const QList<qint32> &Contas) override;

    // What asks the manual cancellation's values (the dialog by default; tests replace it).
    // False when the operator gave up.
    using TPerguntaCancelamento = std::function<bool(int &Administradora, double &NSU, Currency &Valor)>;
    static void SetPerguntaCancelamento(TPerguntaCancelamento pergunta);

protected:
    void Finaliza(const QString &Texto) override;
    void Alerta(const QString &Texto) override;
    void Erro(const QString &Texto) override;
    QString DescricaoDaForma(qint16 FormaDePagamento) override;
    void RegistraComando(const TInfoTEF &Info, int Operacao, const QStringList &Linhas) override;
    void RegistraStatus(qint32 Identificacao, int Status) override;
    bool MostraEAprova(TInfoTEF &Info) override;

private:
    void SubDecode(int Gestor, const QString &Arquivo, const QString &Reserva, bool Arquivado);
    bool Contem(int Gestor, qint32 Identificacao) const;
    bool Continuar();
    void Pausa(const TInfoTEF &Info, int Via);
    bool ImprimeUmaVez(const std::vector<TInfoTEF *> &Lista, bool Gerencial, bool &Refazer);
};

// The one component: none when TEF is off, without a cash printer or with a printer that is
// not fiscal; created on first use and kept for the program's life.
TTEFOperacoes *TEFComp();
// Forgets the component (end of the program, tests).
void LiberaTEF();

void TEF_Iniciar();
// Chooses the manager from the payment form's administrator code and requests the payment.
bool TEF_TEF(quint8 Administradora, qint32 &Codigo, qint32 Cupom, qint16 FormaDePagamento, Currency Valor);
void TEF_Confirmar(qint32 Cupom, bool &Impresso);
void TEF_Cancelar(bool Tambem);
void TEF_Desfazer(qint32 Codigo);
void TEF_Estornar(qint32 Lancamento, const QList<qint32> &Contas);
void TEF_Pendencias();
bool TEF_Administrativo(int Gestor);
void TEF_CancelamentoManual();

// The log `TEFs`.
bool SequencedTEFs();
// Inserts a new row for the operation and answers its code.
qint32 TEF_Novo(int Operacao);
void TEFDB_Comando(qint32 Codigo, int Operacao, const QString &Comando, const QString &Rede, double NSU,
                   double DataHora);
void TEFDB_Status(qint32 Codigo, int Status);
// Marks a logged transaction as cancelled now (server's time).
void TEFDB_Cancelamento(qint32 Codigo);
// Forgets what the log asked of the database (tests switch databases).
void EsqueceTEFs();

// Runs of 13 to 19 digits that pass the Luhn check become '*' but their last four digits.
QString MascaraCartoes(const QString &Texto);
// The lines of a file or response with the operator and receipt lines (029 to 032) masked;
// the protocol fields stay whole.
QStringList MascaraLinhas(const QStringList &Linhas);

} // namespace TEF
