#pragma once
// fmDLTransferencia_CH: "Transferir Cheques". Cheques received at the cash register wait in its
// account as received, uncleared receivables; the operator ticks those taken to the bank, and
// the deposit moves them to the bank account and writes the bank's cheque deposit file
// (CNAB 240 lines, CR LF), each cheque written once (bit 32 of Contas_CH.Status).
//
// The file is written beside its final name, in the bank's folder, and takes that name only
// after the move is committed: a deposit undone leaves no file an operator could send. Every
// ticked account must still be an open cheque of the origin when it moves, else nothing moves.

#include "shell/fmDT.h"

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace Funcoes {
struct TDadosDaEmpresa;
}

namespace DepositoDeCheques {

// Bit of Contas_CH.Status: the cheque went in a deposit file.
inline constexpr int kEnviado = 32;

// The origin's received, uncleared cheques, at most 1000.
QString SQLDaBusca(qint16 Origem);

// One cheque of the file: the rows of one CMC7 line summed, dated by the latest of them.
struct TCheque {
    QString CMC7;
    Currency Valor;
    TDateTime Data;
};

struct TRemessa {
    qint16 Banco = 0;
    qint32 Agencia = 0;
    qint32 Conta = 0;
    QChar DVAgencia = u' ', DVConta = u' ', DVAgenciaConta = u' ';
    QString DescricaoDoBanco;
    qint64 Convenio = 0;   // "REMESSA DE CHEQUES" of the account's parameters
    qint32 Numero = 0;     // remittance number
    TDateTime Agora;
    QList<TCheque> Cheques;
};

// The file's lines, 240 characters each (else "Erro no envio do arquivo remessa.").
QStringList Registros(const TRemessa &Remessa, const Funcoes::TDadosDaEmpresa &Empresa);
// "zq_" + remittance (6) + "0" + the cash session (7), or the time "yyyymmddhhnn" and the
// origin's plain letters and digits without a session, + ".txt".
QString NomeDoArquivo(qint32 Remessa, qint32 SessaoDoCaixa, TDateTime Agora, const QString &NomeDaOrigem);

struct TDeposito {
    qint16 Origem = 0, Destino = 0;
    QList<qint32> Contas;
    QString NomeDaOrigem;
    qint32 SessaoDoCaixa = 0;   // the open cash session, 0 when none
};

// Checks, moves the ticked cheques and writes the file in one transaction; answers the full
// name of the file written (empty when no cheque was left to send).
QString Deposita(const TDeposito &Deposito);
// The success message, with the file when one was written.
QString Mensagem(const QString &Arquivo);

} // namespace DepositoDeCheques

class T_fmDLTransferencia_CH : public T_fmDT {
    Q_OBJECT
public:
    explicit T_fmDLTransferencia_CH(QWidget *parent = nullptr);
    ~T_fmDLTransferencia_CH() override;

    TDBLookupComboBox *lcContaCorrenteOrigem, *lcContaCorrenteDestino;
    TDBEdit *edData;
    QPushButton *buBuscar, *buMarcar, *buDesmarcar;
    QListWidget *lbContas;
    QLabel *lbSelecionado;
    QString Arquivo;   // the file the deposit wrote

    // Lists the origin's cheques; Marcar ticks them.
    void Buscar(bool Marcar);
    QList<qint32> Marcadas() const;

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    TField *campo(const char *Nome, TFieldType Tipo);
    void totais();

    TQuery *qeContas, *qeContasCorrentes;
    bool aplicando_ = false;
};
