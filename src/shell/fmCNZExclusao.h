#pragma once
// fmCNZExclusao: before a master record (a customer, a supplier, a product) is deleted, the
// rows of other tables that refer to it are counted, and when there are any the dialog
// "Transferência" (T_fmCNZExclusao) lists them and lets the operator choose another record to
// which they are moved. The caller aborts the deletion when the operator cancels; otherwise,
// inside one transaction, it moves the referring rows of its own tables to the chosen key
// (when one was chosen) and deletes.

#include "shell/fmDT.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QLabel;
class QLineEdit;
class TDBEdit;

namespace fmCNZExclusao {

// The rows of one table that refer to the record.
struct TRelacionados {
    QString Tabela;
    int Registros = 0;
};

// Every table whose foreign keys reference Tabela, with the count of its rows that hold Chave
// (the counts of several keys of one table added up); tables without such rows are left out.
QList<TRelacionados> ContaRelacionados(const QString &Tabela, const QVariant &Chave);
// Mensagem followed by one line per table: "2 registros relacionados na tabela 'Contas'.",
// each after a line break (the first without one when Mensagem is empty).
QString TextoDaMensagem(const QString &Mensagem, const QList<TRelacionados> &Relacionados);

// True when the deletion of the record of Tabela whose key fields CamposChave hold Chave may
// go on: at once, without a dialog, when no row refers to it (Destino untouched); otherwise
// when the operator confirmed the dialog, Destino then holding the chosen key or Null (the
// related rows are not to be transferred). False when the operator cancelled. Mensagem heads
// the dialog's message and Origem names the record being deleted.
bool ConfirmarExclusao(const QString &Tabela, const QString &CamposChave, const QVariant &Chave,
                       const QString &Mensagem, const QString &Origem, QVariant &Destino);

} // namespace fmCNZExclusao

class T_fmCNZExclusao : public T_fmDT {
    Q_OBJECT
public:
    T_fmCNZExclusao(const QString &Tabela, const QString &CamposChave, const QVariant &Chave, QWidget *parent = nullptr);

    const QString Tabela;
    const QString CamposChave;
    const QVariant Chave;
    // The chosen key once OK was accepted; Null for no transfer.
    QVariant Destino;
    QList<fmCNZExclusao::TRelacionados> Relacionados;

    TField *tbParametrosCodigo;
    TField *tbParametrosDescricao;
    QLabel *laPara;
    TDBEdit *edCodigo;
    TDBEdit *edDescricao;
    QLabel *laOrigem;
    QLineEdit *edOrigem;
    QLabel *lbMensagem;

protected:
    void FormShow() override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    void codigoSetText(TField *Sender, const QString &Text);

    bool mensagemFeita_ = false;
};
