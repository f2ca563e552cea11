/*
 * Finds the rows of other tables that refer to a record about to be deleted and asks the operator
 * where they should go. ConfirmarExclusao counts them with ContaRelacionados and opens the dialog
 * only when there are some, handing it the counts, the origin and the heading before exec.
 * FormShow then builds the message, codigoSetText turns typed text into a key, and
 * tbParametrosBeforePost checks that key and stores it in Destino. The code here only decides and
 * reports: it neither moves nor deletes rows.
 */
#include "shell/fmCNZExclusao.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <algorithm>

namespace {

// Only a text for the description box; what tells the caller that nothing is to be moved is a Null
// Destino.
const QString kNaoTransferir = QStringLiteral("(Não transferir)");

bool mesmaTabela(const QString &a, const char *b) { return a.compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0; }

} // namespace

namespace fmCNZExclusao {

QList<TRelacionados> ContaRelacionados(const QString &Tabela, const QVariant &Chave)
{
    QStringList relations;
    DataBase::GetRelationships(Tabela, relations);
    QList<TRelacionados> result;
    // Each relation reads "table;column", so "Contas;Cliente" gives the table Contas and the
    // column in which Chave is counted.
    for (const QString &relation : relations) {
        const QString table = relation.section(u';', 0, 0), column = relation.section(u';', 1, 1);
        const int count = Funcoes::VarAsInteger(DataBase::LookupQuery(table, column, Chave, QStringLiteral("COUNT(*)")));
        if (count <= 0) continue;
        // A table with two foreign keys to Tabela comes up twice, and its counts are added: 2 rows
        // by one key and 3 by the other give 5. A row holding Chave in both columns is therefore
        // counted twice.
        auto same = std::find_if(result.begin(), result.end(), [&](const TRelacionados &r) {
            return r.Tabela.compare(table, Qt::CaseInsensitive) == 0;
        });
        if (same != result.end()) same->Registros += count;
        else result.append({table, count});
    }
    return result;
}

QString TextoDaMensagem(const QString &Mensagem, const QList<TRelacionados> &Relacionados)
{
    QString text = Mensagem;
    // The break goes before each line and not after it, so the text ends without one, and an empty
    // list returns Mensagem unchanged.
    for (const TRelacionados &r : Relacionados) {
        if (!text.isEmpty()) text += u'\n';
        text += Funcoes::Concorda(QStringLiteral("%c registro*s relacionado*s na tabela '") + r.Tabela + QStringLiteral("'."),
                                  QChar(), r.Registros);
    }
    return text;
}

bool ConfirmarExclusao(const QString &Tabela, const QString &CamposChave, const QVariant &Chave,
                       const QString &Mensagem, const QString &Origem, QVariant &Destino)
{
    const QList<TRelacionados> relacionados = ContaRelacionados(Tabela, Chave);
    if (relacionados.isEmpty()) return true;
    T_fmCNZExclusao dialog(Tabela, CamposChave, Chave);
    // These three must be filled before exec, because FormShow joins the label's text and
    // Relacionados into the final message.
    dialog.Relacionados = relacionados;
    dialog.edOrigem->setText(Origem);
    dialog.lbMensagem->setText(Mensagem);
    dialog.exec();
    // Copied only on confirmation, so a cancelled dialog leaves the caller's variable as it was.
    if (dialog.Confirmed) Destino = dialog.Destino;
    return dialog.Confirmed;
}

} // namespace fmCNZExclusao

// =============================================================================================

T_fmCNZExclusao::T_fmCNZExclusao(const QString &tabela, const QString &camposChave, const QVariant &chave, QWidget *parent)
    : T_fmDT(parent), Tabela(tabela), CamposChave(camposChave), Chave(chave), Destino(Funcoes::VarNull())
{
    setWindowTitle(QStringLiteral("Transferência"));
    // A Variant, because the code may hold a key returned by a search as well as the plain typed
    // text.
    tbParametros->AddFieldDef(QStringLiteral("Código"), TFieldType::Variant);
    tbParametros->AddFieldDef(QStringLiteral("Descrição"), TFieldType::String, 60);
    tbParametrosCodigo = tbParametros->AddField(QStringLiteral("Código"), TFieldType::Variant, fkData);
    tbParametrosDescricao = tbParametros->AddField(QStringLiteral("Descrição"), TFieldType::String, fkData, 60);
    tbParametrosCodigo->DisplayLabel = QStringLiteral("Código");
    tbParametrosCodigo->OnSetText = [this](TField *sender, const QString &text) { codigoSetText(sender, text); };

    auto *layout = new QVBoxLayout(pnCampos);
    auto *row = new QHBoxLayout;
    laPara = new QLabel(QStringLiteral("&Para:"), pnCampos);
    laPara->setObjectName(QStringLiteral("laPara"));
    edCodigo = new TDBEdit(pnCampos);
    edCodigo->setObjectName(QStringLiteral("edCodigo"));
    edCodigo->SetDataSource(dsDados);
    edCodigo->SetDataField(QStringLiteral("Código"));
    laPara->setBuddy(edCodigo);
    edDescricao = new TDBEdit(pnCampos);
    edDescricao->setObjectName(QStringLiteral("edDescricao"));
    edDescricao->SetDataSource(dsDados);
    edDescricao->SetDataField(QStringLiteral("Descrição"));
    edDescricao->setEnabled(false);
    FuncoesForm::SetTag(edDescricao, -1);
    row->addWidget(laPara);
    row->addWidget(edCodigo);
    row->addWidget(edDescricao, 1);
    layout->addLayout(row);
    laOrigem = new QLabel(QStringLiteral("Antes da exclusão os registros relacionados serão transferidos de:"), pnCampos);
    laOrigem->setObjectName(QStringLiteral("laOrigem"));
    layout->addWidget(laOrigem);
    edOrigem = new QLineEdit(pnCampos);
    edOrigem->setObjectName(QStringLiteral("edOrigem"));
    edOrigem->setEnabled(false);
    FuncoesForm::SetTag(edOrigem, -1);
    layout->addWidget(edOrigem);
    lbMensagem = new QLabel(pnCampos);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setWordWrap(true);
    layout->addWidget(lbMensagem, 1);
}

void T_fmCNZExclusao::FormShow()
{
    T_fmDT::FormShow();
    // The empty text goes through codigoSetText, so the dialog opens with no target and the
    // description "(Não transferir)".
    if (tbParametros->isEditing()) tbParametrosCodigo->SetText(QString());
    // The label is both source and result here, so a second pass would append the table lines
    // again.
    if (!mensagemFeita_) {
        mensagemFeita_ = true;
        lbMensagem->setText(fmCNZExclusao::TextoDaMensagem(lbMensagem->text(), Relacionados));
    }
}

// What the operator types becomes the target's key: customers, suppliers and products are
// found by the system's search routines, which also name the record; any other table keeps
// the typed value.
void T_fmCNZExclusao::codigoSetText(TField *Sender, const QString &Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty()) {
        Sender->Clear();
    } else if (mesmaTabela(Tabela, "Produtos")) {
        // The product search is handed the code and description fields themselves, so nothing is
        // copied back afterwards, unlike the branch below.
        FuncoesBusca::ProdutoSetText(Sender, text, tbParametrosDescricao, edDescricao);
    } else if (mesmaTabela(Tabela, "Clientes") || mesmaTabela(Tabela, "Fornecedores")) {
        QVariant result;
        if (mesmaTabela(Tabela, "Clientes"))
            FuncoesBusca::ClienteSetText(edCodigo, nullptr, text, false, {}, QStringLiteral("Código;Nome"), {},
                                         QStringLiteral("Código"), result);
        else
            FuncoesBusca::FornecedorSetText(edCodigo, nullptr, text, {}, result);
        // Position 0 is the code and position 1 the name. A search that leaves result empty gives
        // an empty list, and both fields become Null.
        const QVariantList values = result.toList();
        Sender->SetValue(values.value(0, Funcoes::VarNull()));
        tbParametrosDescricao->SetValue(values.value(1, Funcoes::VarNull()));
    } else {
        Sender->SetValue(text);
        tbParametrosDescricao->Clear();
    }
    // Comes after all the branches, so it covers an empty entry and a search without a match
    // alike, and overwrites whatever description they left.
    if (Sender->IsNull()) tbParametrosDescricao->SetAsString(kNaoTransferir);
}

void T_fmCNZExclusao::tbParametrosBeforePost(TDataSet *DataSet)
{
    T_fmDT::tbParametrosBeforePost(DataSet);
    const QVariant target = tbParametrosCodigo->Value();
    // An empty target skips the comparison, since transferring nothing is a valid choice. The
    // check stands before Destino is assigned.
    if (!Funcoes::VarIsNullOrEmpty(target) && Funcoes::CompareVar(target, Chave))
        FuncoesForm::FieldValidateError(tbParametrosCodigo,
                                        QStringLiteral("Desculpe, não é possível transferir um registro para ele mesmo."));
    // An empty text counts as no target too and is turned into Null, which leaves the caller a
    // single value to test.
    Destino = Funcoes::VarIsNullOrEmpty(target) ? Funcoes::VarNull() : target;
}
