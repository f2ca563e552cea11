#pragma once
// Undoing the closing of a tab, of a group of tabs or of a counter sale closed in this
// workstation's cash session. A user who holds the cancelling right (or a supervisor, by name
// and password) names the launch and the reason; the dialog shows what the launch holds and
// hands the undo to the cash printer, which reopens the tabs or cancels the sale in one
// transaction, writes the audit row and prints the "CANCELAMENTO" voucher. A tab closed inside
// a group is undone only through its group, and a tab whose number was opened again meanwhile
// is not reopened beside the new one.

#include "shell/dt.h"

#include <QtCore/QString>

class QTextEdit;
class TDBEdit;
class TDBMemo;

class T_fmDSPreVendasDesfazer : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasDesfazer(QWidget *parent = nullptr);

    TDBEdit *edUsuario;
    TDBEdit *edSenha;
    TDBEdit *edLancamento;
    TDBMemo *edMotivo;
    QTextEdit *meDescricao;

    // In: the launch proposed by the caller (0 none); out: the launch undone.
    qint32 Lancamento = 0;

    // The connections that worked in the cash session, for an IN list: their codes ("-1" for
    // none), or the query that lists them when the codes would make the statement too long.
    static QString ConexoesDaSessao(qint32 Sessao);
    // The condition of the search list: the session's closed tabs and sales, not cancelled and
    // not closed inside a group.
    static QString CondicaoDaBusca(const QString &Conexoes);
    // The launch a typed number stands for (a service number finds its open tab), refused
    // ("Desculpe, ...") when it is missing, cancelled, closed by another cash session or closed
    // inside a group. Returns its code.
    static qint32 ConfereLancamento(qint32 Numero, qint32 Sessao, QWidget *Controle = nullptr);
    // Refuses the undo when a service number of the launch, or of a tab closed in it, has an
    // open tab again.
    static void ConfereAtendimentos(qint32 Lancamento);
    // The undo on the workstation's cash printer (its open session required), in its one transaction; a number opened
    // again at the last moment is refused as ConfereAtendimentos refuses it.
    static void Desfaz(qint32 Lancamento, const QString &Motivo);

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lancamentoSetText(TField *Campo, const QString &Texto);
    void propoeLancamento();
    static qint32 sessao();

    bool fixo_ = false;   // the caller's launch was taken
};

namespace fmDSPreVendasDesfazer {
// Shows the dialog; true when a closing was undone, Lancamento then holding its launch.
bool DesfazerLancamento(qint32 &Lancamento);
} // namespace fmDSPreVendasDesfazer
