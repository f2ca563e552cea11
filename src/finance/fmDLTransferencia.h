#pragma once
// "Transferir", "Sangria" and "Suprimento": money moved between two bank or cash accounts as
// one launch of the transfer history with, for each payment form moved, a settled debit in the
// origin and a settled credit in the destination. The cash modes fix the cash register's
// account as the origin (a withdrawal, -1) or the destination (a supply, 1).
//
// Everything is written in one transaction; the report, the voucher on the cash printer and
// the fiscal withdrawal or supply come only after the commit. The settlement right for both
// natures is asked before the dialog opens and again when it saves.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "shell/dt.h"

#include <QtCore/QList>

class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;

namespace fmDLTransferencia {

// One line of the transfer: a payment form and its value.
struct TLinhaDeValor {
    qint16 FormaDePagamento = 0;
    Currency Valor;
};
struct TTransferencia {
    int Modo = 0;   // 0 transfer, -1 withdrawal, 1 supply
    qint16 Origem = 0, Destino = 0;
    TDateTime Data;
    QString Memorando;
    QList<TLinhaDeValor> Linhas;   // up to seven
};
// What a saved transfer wrote.
struct TResultado {
    qint32 Lancamento = 0;
    QList<qint32> Debitos, Creditos;
};
// Refuses unless the user may settle both natures.
void VerificaDireito();
// Writes the launch and the account pairs of the lines with a value, in one transaction;
// refuses equal accounts before writing anything.
TResultado Grava(const TTransferencia &Transferencia);
// The report of a saved transfer, lines separated by "\n".
QString Relatorio(const TTransferencia &Transferencia, const TResultado &Resultado, const QString &NomeDaOrigem,
                  const QString &NomeDoDestino);
// The dialog in a mode: true when a transfer was saved, with its first debit account in Codigo.
bool TransferirValores(int Modo, qint32 *Codigo = nullptr);

} // namespace fmDLTransferencia

class T_fmDLTransferencia : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDLTransferencia(int Modo, QWidget *parent = nullptr);
    ~T_fmDLTransferencia() override;

    int Modo() const { return modo_; }
    qint32 Conta = 0;   // the first debit account written

    TDBLookupComboBox *lcContaCorrenteOrigem, *lcContaCorrenteDestino;
    TDBEdit *edData, *edMemorando, *edTotal;
    TDBLookupComboBox *lcFormaDePagamento[7];
    TDBEdit *edValor[7];

protected:
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void regras();
    void depoisDeGravar(const fmDLTransferencia::TTransferencia &t, const fmDLTransferencia::TResultado &r);

    int modo_;
    TQuery *qeContasCorrentes, *qeFormas;
    TDataSource *dsContasCorrentes, *dsFormas;
    bool aplicando_ = false;
};
