// Saving and deleting in the product register: the code suggestion, the defaults and pending
// distribution rows of a new product, the checks and questions before a save, and the one
// transaction that writes the product with the commission of its pending sales and its
// distribution rows, or deletes it with its side rows.

#include "stock/fmCNProdutos.h"

#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/fmCNZExclusao.h"
#include "stock/fmCNProdutos_Composicao.h"
#include "stock/fmCNProdutos_Fornecedores.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;
using FuncoesInfo::TInfoProduto_Ambiente;
using FuncoesInfo::TInfoProduto;

namespace {

// The orders of sales still open: outgoing orders of tabs and sales that no workstation is
// closing.
const QString kPedidosAbertos =
    u"(L.DataDeEmissão IS NULL) AND (L.ConexãoDaEmissão IS NULL) AND (P.Natureza = -1) AND (L.Tipo BETWEEN 16 AND 64)"_s;

QString semComissao(const QString &status)
{
    return u" AND NOT "_s + DataBase::SrvByteInByteSet(64, status, false);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Code suggestion and the typed code

void T_fmCNProdutos::SugereCodigo(TField *Field, qint32 Start)
{
    if (Start < 1) {
        const QVariant recente = DataBase::LookupQuery(u"Produtos"_s, QString(), QVariant(), u"Código"_s,
                                                       u"Código > "_s + QString::number(Start),
                                                       u"DataDaInclusão DESC"_s);
        Start = Funcoes::VarIsNullOrEmpty(recente) ? 1 : Funcoes::VarAsInteger(recente) + 1;
    }
    // A long run of used codes shows the hourglass after a second.
    QElapsedTimer relogio;
    relogio.start();
    bool ampulheta = false;
    const auto restaura = qScopeGuard([&] {
        if (ampulheta) QGuiApplication::restoreOverrideCursor();
    });
    while (DataBase::KeyExists(u"Produtos"_s, u"Código"_s, Start)) {
        ++Start;
        if (!ampulheta && relogio.elapsed() > 1000) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            ampulheta = true;
        }
    }
    Field->SetAsInteger(Start);
}

void T_fmCNProdutos::qeDadosCodigoSetText(TField *Sender, const QString &Text)
{
    if (Text.trimmed().isEmpty()) {
        Sender->Clear();
        return;
    }
    bool numero = false;
    const qint64 codigo = Text.trimmed().toLongLong(&numero);
    if (numero && codigo > 0 && codigo <= std::numeric_limits<qint32>::max() &&
        DataBase::KeyExists(u"Produtos"_s, u"Código"_s, qint32(codigo)) &&
        Funcoes::Confirma(u"Você já tem um produto com o código \""_s + Text + u"\".\n\n"_s
                              + u"Deseja que o sistema sugira o primeiro código subseqüente disponível?"_s,
                          true, false)) {
        SugereCodigo(Sender, qint32(codigo));
        return;
    }
    Sender->SetValue(Sender->Convert(Text));
}

// ---------------------------------------------------------------------------------------------
// A new product

void T_fmCNProdutos::qeDadosNewRecord(TDataSet *DataSet)
{
    const auto campo = [DataSet](const char *nome) { return DataSet->FieldByName(QString::fromUtf8(nome)); };
    SugereCodigo(campo("Código"), 0);
    campo("Ativo")->SetAsBoolean(true);
    campo("Tipo")->SetAsString(u"P"_s);
    campo("UNA")->SetAsString(u"UN"_s);
    campo("UNAFator")->SetAsFloat(1);
    campo("UNE")->SetAsString(u"UN"_s);
    campo("Disponível")->SetAsBoolean(true);
    campo("Comissionado")->SetAsBoolean(true);
    campo("Consignado")->SetAsBoolean(false);
    campo("Fracionado")->SetAsBoolean(false);
    campo("Tributação")->SetAsString(u"I"_s);
    campo("ImprimirAProdução")->SetAsBoolean(true);
    campo("Status")->SetAsInteger(0);
}

void T_fmCNProdutos::qeDadosAfterInsert(TDataSet *)
{
    // Every room of every branch and every branch get a pending row, shown in the grids and
    // written with the product.
    carregaListas();
    for (TQuery *q : {qeAmbientes, qeUnidades})
        if (q->isEditing()) q->Cancel();
    tbAmbientesNovos->Close();
    tbAmbientesNovos->Open();
    tbUnidadesNovas->Close();
    tbUnidadesNovas->Open();
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    for (const auto &[unidade, ambiente] : std::as_const(ambientes_)) {
        if (tbAmbientesNovos->Locate(u"Unidade;Ambiente"_s, QVariantList{unidade, ambiente})) continue;
        tbAmbientesNovos->Append();
        tbAmbientesNovos->SetFieldValues(u"Produto;Unidade;Ambiente;DataDeEdição;Status"_s,
                                         QVariantList{0, unidade, ambiente, agora, 0});
        tbAmbientesNovos->Post();
    }
    tbAmbientesNovos->First();
    for (const qint16 unidade : std::as_const(unidades_)) {
        if (tbUnidadesNovas->Locate(u"Unidade"_s, unidade)) continue;
        tbUnidadesNovas->Append();
        tbUnidadesNovas->SetFieldValues(u"Produto;Unidade;DataDeEdição;Ativo;Status"_s,
                                        QVariantList{0, unidade, agora, true, 0});
        tbUnidadesNovas->Post();
    }
    tbUnidadesNovas->First();
    dsAmbientes->SetDataSet(tbAmbientesNovos);
    dsUnidades->SetDataSet(tbUnidadesNovas);
    pendentes_ = true;
}

void T_fmCNProdutos::qeDadosAfterEdit(TDataSet *DataSet)
{
    for (const char *nome : {"Fracionado", "Comissionado", "Consignado", "ImprimirAProdução"})
        if (TField *f = DataSet->FieldByName(QString::fromUtf8(nome)); f->IsNull()) f->SetAsBoolean(false);
}

void T_fmCNProdutos::descartaPendentes()
{
    if (!pendentes_) return;
    pendentes_ = false;
    for (TMemTable *t : {tbAmbientesNovos, tbUnidadesNovas}) {
        if (t->isEditing()) t->Cancel();
        t->Close();
    }
    dsAmbientes->SetDataSet(qeAmbientes);
    dsUnidades->SetDataSet(qeUnidades);
}

void T_fmCNProdutos::qeDadosAfterCancel(TDataSet *)
{
    for (TQuery *q : {qeAmbientes, qeUnidades})
        if (q->isEditing()) q->Cancel();
    descartaPendentes();
    const qint32 codigo = CodigoCarregado();
    for (TQuery *q : {qeAmbientes, qeUnidades}) {
        q->Parameters().Items(0).Value = codigo;
        if (q->Active()) q->Requery();
    }
}

// ---------------------------------------------------------------------------------------------
// Pending sales and their commission

int T_fmCNProdutos::VendasPendentes(qint32 Produto, bool SemComissao)
{
    QString sql = u"SELECT COUNT(*) FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) "
                  "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE "_s
                  + kPedidosAbertos + u" AND (R.Produto = :Produto)"_s;
    if (SemComissao) sql += semComissao(u"R.Status"_s);
    return Funcoes::VarAsInteger(DataBase::ResultQuery(sql, Produto));
}

void T_fmCNProdutos::ComissionaVendasPendentes(qint32 Produto, int Esperadas)
{
    // One statement both engines run: the lines are named through the open sales they belong
    // to, every value bound.
    const QString sql = u"UPDATE Pedidos_Produtos SET Status = Status "_s + DataBase::SrvBwOr()
                        + u" 64 WHERE (Produto = :Produto)"_s + semComissao(u"Status"_s)
                        + u" AND Pedido IN (SELECT P.Código FROM Lançamentos L INNER JOIN Pedidos P ON "
                          "L.Código = P.Lançamento WHERE "_s
                        + kPedidosAbertos + u")"_s;
    const int alteradas = TConnection::Default()->Execute(sql, {Produto});
    if (alteradas != Esperadas) DataBase::ImpossivelGravar2(u"Registro não encontrado."_s);
}

// ---------------------------------------------------------------------------------------------
// Saving

void T_fmCNProdutos::buOKClick()
{
    // Whatever stops the save leaves nothing of it: the transaction begun before the row is
    // written goes back unless the write reached its end.
    const auto fim = qScopeGuard([this] {
        transacao_.reset();
        comissionar_ = false;
    });
    T_fmCN::buOKClick();
}

void T_fmCNProdutos::buCancelarClick()
{
    T_fmCN::buCancelarClick();
}

void T_fmCNProdutos::qeDadosBeforePost(TDataSet *DataSet)
{
    const auto campo = [DataSet](const char *nome) { return DataSet->FieldByName(QString::fromUtf8(nome)); };
    const bool inserindo = DataSet->State() == dsInsert;
    const qint32 codigo = campo("Código")->AsInteger();

    // 1. What is still being typed in the distribution grids.
    for (TDataSet *d : {dsAmbientes->DataSet(), dsUnidades->DataSet()})
        if (d && d->isEditing()) d->Post();

    // 2. Sales still open with this product.
    if (const int pendentes = VendasPendentes(codigo, false); pendentes > 0) {
        const QString texto = Funcoes::Concorda(u"Desculpe, há %c registro*s de venda pendente*s para este produto."_s,
                                                QChar(), pendentes);
        if (!Funcoes::Confirma(texto + u"\n\nContinuar?"_s, false, true)) throw EAbort();
    }

    // 3. The question about commissioning them; the lines are marked once the checks passed.
    comissionar_ = false;
    if (!inserindo && campo("Disponível")->AsBoolean() && campo("Comissionado")->AsBoolean()) {
        TInfoProduto lido;
        FuncoesInfo::GetInfoProduto(codigo, lido);
        if (!lido.Comissionado) {
            comissionaveis_ = VendasPendentes(codigo, true);
            if (comissionaveis_ > 0) {
                const QString texto = Funcoes::Concorda(
                    u"Há %c registro*s de venda não comissionada*s pendente*s para este produto.\n\n"
                    "Você deseja comissioná-lo*s?"_s,
                    QChar(), comissionaveis_);
                comissionar_ = Funcoes::Confirma(texto, false, true);
            }
        }
    }

    // 4. Dates.
    const QVariant agora = QVariant::fromValue(TDateTime::now());
    if (inserindo) campo("DataDaInclusão")->SetValue(agora);
    campo("DataDeEdição")->SetValue(agora);

    // 5. A service is counted in units.
    const QString tipo = campo("Tipo")->AsString();
    if (tipo == u"S")
        Funcoes::MyAssert(campo("UNA")->AsString() == u"UN" && campo("UNAFator")->AsFloat() == 1 &&
                              campo("UNE")->AsString() == u"UN",
                          u"A quantidade quando serviço deve ser 'UN' e o fator '1'."_s);

    // 6. An ingredient is never for sale.
    if (tipo == u"I") campo("Disponível")->SetAsBoolean(false);

    // 7. Flags left empty.
    for (const char *nome : {"Disponível", "Comissionado", "Consignado"})
        if (campo(nome)->IsNull()) campo(nome)->SetAsBoolean(false);
    if (campo("ImprimirAProdução")->IsNull()) campo("ImprimirAProdução")->SetValue(campo("Disponível")->Value());

    // 8. The option boxes, keeping the bits other parts of the system set (sold by weight,
    // editable notes...).
    campo("Status")->SetAsInteger(StatusGravado(campo("Status")->AsInteger(), opcoesMarcadas()));

    // 9. The week days.
    campo("Dias")->SetAsInteger(diasMarcados());

    // The row, the commission and the distribution rows go in one transaction.
    DataBase::AssertTransaction();
    transacao_ = std::make_unique<DataBase::TTransacao>();
    if (comissionar_) ComissionaVendasPendentes(codigo, comissionaveis_);
}

void T_fmCNProdutos::gravaDistribuicao(qint32 Codigo)
{
    // Rows another workstation already inserted for the code stay as they are.
    TConnection *c = TConnection::Default();
    const QString agora = DataBase::SrvNow();
    for (tbAmbientesNovos->First(); !tbAmbientesNovos->Eof(); tbAmbientesNovos->Next()) {
        const QVariant unidade = tbAmbientesNovos->FieldByName(u"Unidade"_s)->Value();
        const QVariant ambiente = tbAmbientesNovos->FieldByName(u"Ambiente"_s)->Value();
        if (DataBase::KeyExists(u"Produtos_Ambientes"_s, u"Produto;Unidade;Ambiente"_s, QVariantList{Codigo, unidade, ambiente}))
            continue;
        c->Execute(u"INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, DataDeEdição, Status, Setor, Impressora) "
                   "VALUES (:Produto, :Unidade, :Ambiente, "_s
                       + agora + u", 0, :Setor, :Impressora)"_s,
                   {Codigo, unidade, ambiente, tbAmbientesNovos->FieldByName(u"Setor"_s)->Value(),
                    tbAmbientesNovos->FieldByName(u"Impressora"_s)->Value()});
    }
    for (tbUnidadesNovas->First(); !tbUnidadesNovas->Eof(); tbUnidadesNovas->Next()) {
        const QVariant unidade = tbUnidadesNovas->FieldByName(u"Unidade"_s)->Value();
        if (DataBase::KeyExists(u"Produtos_Unidades"_s, u"Produto;Unidade"_s, QVariantList{Codigo, unidade})) continue;
        TField *preco = tbUnidadesNovas->FieldByName(u"PreçoDeVenda"_s);
        const QVariant valor = preco->IsNull() || preco->AsCurrency() == Currency() ? Funcoes::VarNull()
                                                                                      : QVariant::fromValue(preco->AsCurrency());
        c->Execute(u"INSERT INTO Produtos_Unidades (Produto, Unidade, DataDeEdição, Ativo, Status, PreçoDeVenda) "
                   "VALUES (:Produto, :Unidade, "_s
                       + agora + u", :Ativo, 0, :Preco)"_s,
                   {Codigo, unidade, tbUnidadesNovas->FieldByName(u"Ativo"_s)->AsBoolean() ? 1 : 0, valor});
    }
}

void T_fmCNProdutos::qeDadosAfterPost(TDataSet *DataSet)
{
    const qint32 codigo = DataSet->FieldByName(u"Código"_s)->AsInteger();
    if (pendentes_ && codigo > 0) gravaDistribuicao(codigo);
    if (transacao_) {
        transacao_->Commit();
        transacao_.reset();
    }
    T_fmCN::qeDadosAfterPost(DataSet);

    // Every window reads the new values.
    TInfoProduto produto;
    FuncoesInfo::GetInfoProduto(-1, produto);
    TInfoProduto_Ambiente ambiente;
    FuncoesInfo::GetInfoProduto_Ambiente(-1, 0, ambiente);
    FuncoesGerais::PrecoDeCusto(0);

    descartaPendentes();
    for (TQuery *q : {qeAmbientes, qeUnidades}) {
        q->Parameters().Items(0).Value = codigo;
        q->Requery();
    }
    abreDialogosDeLinhas();
}

void T_fmCNProdutos::abreDialogosDeLinhas()
{
    // Only for a product made from another window's product field: its suppliers and its
    // recipe are asked at once.
    if (Mode() != ds::mdInsert || pnTopo->isVisible()) return;
    const qint32 codigo = qeDados->FieldByName(u"Código"_s)->AsInteger();
    const QString tipo = qeDados->FieldByName(u"Tipo"_s)->AsString();
    const auto abre = [&](QWidget *pagina, TQuery *linhas, auto *dialogo) {
        std::unique_ptr<std::remove_pointer_t<decltype(dialogo)>> d(dialogo);
        pcCampos->setCurrentWidget(pagina);
        linhas->Parameters().Items(0).Value = codigo;
        linhas->Requery();
        d->SetFormDataSet(linhas);
        d->ExecuteInsert(u"Produto"_s, codigo, false);
    };
    if (tipo == u"B" || tipo == u"I" || tipo == u"P")
        abre(tsFornecedores, qeFornecedores, new T_fmCNProdutos_Fornecedores(this));
    if (tipo == u"B" || tipo == u"C" || tipo == u"F")
        abre(tsComposicao, qeComposicao, new T_fmCNProdutos_Composicao(this));
    pcCampos->setCurrentWidget(tsCampos);
}

// ---------------------------------------------------------------------------------------------
// Deleting

void T_fmCNProdutos::acExcluirExecute()
{
    const auto fim = qScopeGuard([this] { transacao_.reset(); });
    T_fmCN::acExcluirExecute();
}

void T_fmCNProdutos::qeDadosBeforeDelete(TDataSet *)
{
    // The record dialog's check of related rows has just passed: nothing else is left to check.
}

void T_fmCNProdutos::preparaExclusao(TDataSet *DataSet)
{
    const qint32 codigo = DataSet->FieldByName(u"Código"_s)->AsInteger();
    // 1. What uses the product: sale lines, count sheets and recipes. Its own distribution
    // rows are not references: they go with it.
    const bool referenciado = DataBase::KeyExists(u"Inventários_Produtos"_s, u"Produto"_s, codigo) ||
                              DataBase::KeyExists(u"Pedidos_Produtos"_s, u"Produto"_s, codigo) ||
                              DataBase::KeyExists(u"Produtos_Composições"_s, u"Produto2"_s, codigo);
    // 2. The transfer of the references to another product, or none.
    QVariant destino = Funcoes::VarNull();
    if (referenciado) {
        const QString mensagem = DataBase::KeyExists(u"Produtos_Composições"_s, u"Produto"_s, codigo)
                                     ? u"*A composição do produto selecionado também será excluída."_s
                                     : QString();
        if (!fmCNZExclusao::ConfirmarExclusao(u"Produtos"_s, u"Código"_s, codigo, mensagem,
                                              DataSet->FieldByName(u"Descrição"_s)->AsString(), destino))
            throw EAbort();
    }
    // 3. One transaction up to the product row itself.
    DataBase::AssertTransaction();
    transacao_ = std::make_unique<DataBase::TTransacao>();
    const bool transfere = !Funcoes::VarIsNullOrEmpty(destino);
    // 4. The references move.
    if (transfere) {
        DataBase::UpdateQuery(u"Pedidos_Produtos"_s, u"Produto"_s, codigo, u"Produto"_s, destino);
        DataBase::UpdateQuery(u"Produtos_Composições"_s, u"Produto2"_s, codigo, u"Produto2"_s, destino);
    }
    // 5. The side rows go.
    if (!referenciado || transfere)
        for (const char *tabela : {"Inventários_Produtos", "Produtos_Composições", "Produtos_Fornecedores",
                                   "Produtos_Inventários", "Produtos_Preços", "Produtos_Ambientes", "Produtos_Unidades"})
            DataBase::DeleteQuery(QString::fromUtf8(tabela), u"Produto"_s, codigo);
    // 6. The record dialog's check of related rows runs next; the row is deleted after it.
}

void T_fmCNProdutos::qeDadosAfterDelete(TDataSet *)
{
    if (transacao_) {
        transacao_->Commit();
        transacao_.reset();
    }
    TInfoProduto produto;
    FuncoesInfo::GetInfoProduto(-1, produto);
    FuncoesGerais::PrecoDeCusto(0);
}
