/*
 * Edits and saves a document with two line sets that are booked with opposite signs; the module
 * number, 6 or 7, decides which set goes into stock and which goes out. In module 6, posting a
 * line of set 1 passes its change in quantity to AplicaReceita, which adds, alters or removes
 * component lines in set 2. In module 7, posts and deletions in either set lead to RateiaCusto,
 * which spreads the cost of the single set 1 line over set 2. Two flags keep these paths apart:
 * FCarregando marks writes made by the program, and aplicando_ stops the table handlers from
 * restarting the sharing while it runs. Carrega fills both sets from the two saved orders, and
 * Grava rebuilds the orders from them.
 */
#include "stock/fmDSMovimento_AD_TN.h"

#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "stock/fmDSMovimento__Funcoes.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace MovimentoTN {

// One recipe row. The quantity needed for x units is Fator * Qde * x: with Fator 0.5, Qde 2 and x
// 10 that is 10.
struct TComponente {
    qint32 Produto = 0;
    double Qde = 0;
    double Fator = 1;
};

// The components a product's recipe takes out of stock.
QList<TComponente> Receita(qint32 Produto)
{
    QList<TComponente> r;
    // Rows not flagged Baixar are left out, so a product may have a composition and still give an
    // empty list here; ProdutoSetText refuses such a product. The sort makes new lines of set 2
    // appear in order of product code.
    DataBase::TConsultaAvulsa q(u"SELECT Produto2, QDE, Fator FROM Produtos_Composições WHERE (Produto = :P) AND (Baixar = "_s
                                    + DataBase::SrvTrue() + u") ORDER BY Produto2"_s,
                                Produto);
    for (q->First(); !q->Eof(); q->Next())
        r << TComponente{q->FieldByName(u"Produto2"_s)->AsInteger(), q->FieldByName(u"QDE"_s)->AsFloat(),
                         q->FieldByName(u"Fator"_s)->AsFloat()};
    return r;
}

// Lets a caller read one field of the product record in a single expression. Inside AplicaReceita
// the parameter of the same name hides this function, which is why the call there is qualified.
FuncoesInfo::TInfoProduto Produto(qint32 Codigo)
{
    FuncoesInfo::TInfoProduto p;
    FuncoesInfo::GetInfoProduto(Codigo, p);
    return p;
}

} // namespace MovimentoTN

using namespace MovimentoTN;

T_fmDSMovimento_AD_TN::T_fmDSMovimento_AD_TN(QWidget *parent, quint8 Modulo) : T_fmDSMovimento_AD(parent)
{
    // Set before anything is built, because criaLinhas2 picks its caption by module and the
    // handlers below test it.
    FModulo = Modulo;
    CriaCampos({{"Unidade", TFieldType::Smallint, 0, true, "Unidade"},
                {"Setor", TFieldType::Smallint, 0, true, "Setor"},
                {"Itens1", TFieldType::Integer, 0, false, "Itens"},
                {"SubTotal1", TFieldType::BCD, 0, false, "SubTotal"},
                {"DataDaRequisição", TFieldType::DateTime, 0, true, "Data da Requisição"},
                {"DataDeEmissão", TFieldType::DateTime, 0, false, "Data de Emissão"},
                {"Memorando", TFieldType::String, 60, false, "Memorando"}});
    ConfereDataDeEmissao();

    auto *painel = new QWidget(this);
    auto *g = new QGridLayout(painel);
    g->setContentsMargins(0, 0, 0, 0);
    CriaCabecalho(painel, g);
    CriaDatas(painel, g, 2);
    CriaMemorando(painel, g, 3);
    sbCampos->addWidget(painel);

    CriaLinhas(sbCampos, 5);
    EscondeImpostos();
    TabDoCabecalhoAoProduto({chUnidade, chSetor, chMemorando});
    CriaRodape();
    criaLinhas2();
    resize(780, 640);
    // A product line set to 0 takes its components back.
    tbProdutos->FieldByName(u"QDE"_s)->Tag |= 1;

    // Set 1 remembers its line before an edit; its deletion takes the recipe back.
    tbProdutos->BeforeEdit = [this](TDataSet *) {
        // The quantity is stored divided by its factor, the same measure ProdutosBeforePost
        // computes for the new state, so the two can be subtracted. A line of 10 with factor 4 is
        // remembered as 2.5.
        antiga_ = TLinhaAntiga{tbProdutos->FieldByName(u"Produto"_s)->AsInteger(),
                               Funcoes::MyDivision(tbProdutos->FieldByName(u"QDE"_s)->AsFloat(),
                                                   tbProdutos->FieldByName(u"UNFator"_s)->AsFloat())};
    };
    for (TMemTable *t : {tbProdutos, tbProdutos2}) {
        // The handler already on the table is copied before it is replaced, and the new one calls
        // the copy. This loop therefore has to run after both tables have received their own
        // handlers.
        auto antes = t->BeforeInsert;
        const bool conjunto1 = t == tbProdutos;
        t->BeforeInsert = [this, antes, conjunto1](TDataSet *d) {
            if (FModulo == 7 && !FCarregando && linhas(tbProdutos).size() > 1)
                Funcoes::MyExcept_Sorry(u"não é possível a inclusão de mais de um produto no beneficiamento."_s);
            // An inserted line has no earlier state, so whatever was remembered from the last
            // edited line is dropped.
            if (conjunto1) antiga_.reset();
            if (antes) antes(d);
        };
        auto depois = t->AfterPost;
        t->AfterPost = [this, depois](TDataSet *d) {
            if (depois) depois(d);
            // RateiaCusto posts to set 2 itself. Without this test each of those posts would start
            // the sharing again from inside its own loop.
            if (!aplicando_) RateiaCusto();
        };
        auto apagou = t->AfterDelete;
        t->AfterDelete = [this, apagou](TDataSet *d) {
            if (apagou) apagou(d);
            if (!aplicando_) RateiaCusto();
        };
    }
    // This has to happen before the deletion, while the row can still be read. The negative
    // quantity makes AplicaReceita subtract; a blank line has no product and takes nothing back.
    tbProdutos->BeforeDelete = [this](TDataSet *) {
        if (FCarregando) return;
        const qint32 produto = tbProdutos->FieldByName(u"Produto"_s)->AsInteger();
        if (produto > 0)
            AplicaReceita(produto, -Funcoes::MyDivision(tbProdutos->FieldByName(u"QDE"_s)->AsFloat(),
                                                        tbProdutos->FieldByName(u"UNFator"_s)->AsFloat()));
    };
    // A null field means that the record as a whole changed. Habilita below depends on the mode
    // and the tick boxes, not on a field's value, so changes to a single field are passed over.
    dsLancamentos->OnDataChange = [this](TDataSource *, TField *f) {
        if (!f) Habilita();
    };
}

// Builds set 2 from the inside out: table, data source, grid, then the editors on the grid's
// panel. It ends by registering table and grid under number 2, the n that Produtos,
// GetInfoProdutos and ProdutosBeforePost work with.
void T_fmDSMovimento_AD_TN::criaLinhas2()
{
    tbProdutos2 = new TMemTable(this);
    tbProdutos2->setObjectName(u"tbProdutos2"_s);
    const struct {
        const char *nome;
        TFieldType tipo;
        int tamanho;
        bool obrigatorio;
    } campos[] = {
        {"Pedido", TFieldType::Integer, 0, false}, {"Item", TFieldType::Smallint, 0, true},
        {"Produto", TFieldType::Integer, 0, true}, {"Descrição", TFieldType::String, 60, false},
        {"Tipo", TFieldType::String, 1, false},    {"UN", TFieldType::String, 2, false},
        {"QDE", TFieldType::BCD, 0, true},         {"Preço", TFieldType::BCD, 0, false},
        {"PreçoTotal", TFieldType::BCD, 0, false}, {"Saldo", TFieldType::BCD, 0, false},
    };
    for (const auto &c : campos) {
        tbProdutos2->AddFieldDef(QString::fromUtf8(c.nome), c.tipo, c.tamanho, c.obrigatorio);
        TField *f = tbProdutos2->AddField(QString::fromUtf8(c.nome), c.tipo, fkData, c.tamanho);
        f->Required = c.obrigatorio;
    }
    tbProdutos2->FieldByName(u"Preço"_s)->DisplayFormat = u",0.00##"_s;
    tbProdutos2->FieldByName(u"PreçoTotal"_s)->DisplayFormat = u",0.00"_s;
    // Saldo is set twice: the loop gives it 1 and the next line replaces that with 3. Swapping the
    // two would leave it at 1.
    for (const char *nome : {"Pedido", "Saldo", "Preço", "PreçoTotal"}) tbProdutos2->FieldByName(QString::fromUtf8(nome))->Tag = 1;
    tbProdutos2->FieldByName(u"Saldo"_s)->Tag = 3;
    dsPedidos_Produtos2 = new TDataSource(this);
    dsPedidos_Produtos2->setObjectName(u"dsPedidos_Produtos2"_s);
    dsPedidos_Produtos2->SetDataSet(tbProdutos2);

    cgProdutos2 = new TDBCtrlGrid2(this);
    cgProdutos2->setObjectName(u"cgProdutos2"_s);
    cgProdutos2->SetDataSource(dsPedidos_Produtos2);
    cgProdutos2->SetRowCount(6);
    cgProdutos2->SetPanelHeight(25);
    QWidget *painel = cgProdutos2->Panel();
    // The pointer is taken by reference and its declared type decides the class created, so one
    // lambda makes both TDBEdit and TDBNumericEdit. Field names are read as UTF-8 because some
    // carry accents.
    const auto edit = [this, painel](auto *&e, const char *nome, const char *campo) {
        using E = std::remove_pointer_t<std::remove_reference_t<decltype(e)>>;
        e = new E(painel);
        e->setObjectName(QString::fromLatin1(nome));
        e->SetDataSource(dsPedidos_Produtos2);
        e->SetDataField(QString::fromUtf8(campo));
    };
    edit(edItem2, "edItem2", "Item");
    edit(edProduto2, "edProduto2", "Produto");
    edit(edProdutoDescricao2, "edProdutoDescricao2", "Descrição");
    edit(edUN2, "edUN2", "UN");
    edit(edEstoque2, "edEstoque2", "Saldo");
    edit(edQDE2, "edQDE2", "QDE");
    edit(edPreco2, "edPreco2", "Preço");
    edit(edPrecoTotal2, "edPrecoTotal2", "PreçoTotal");
    // These columns are derived or looked up, not typed. The two editors left out, edProduto2 and
    // edQDE2, are switched with the mode in HabilitaColunas.
    for (QWidget *w : {static_cast<QWidget *>(edItem2), static_cast<QWidget *>(edProdutoDescricao2),
                       static_cast<QWidget *>(edUN2), static_cast<QWidget *>(edEstoque2),
                       static_cast<QWidget *>(edPreco2), static_cast<QWidget *>(edPrecoTotal2)})
        w->setEnabled(false);
    auto *linha = new QHBoxLayout(painel);
    linha->setContentsMargins(2, 1, 2, 1);
    linha->setSpacing(3);
    auto *titulos = new QHBoxLayout;
    titulos->setContentsMargins(4, 0, 20, 0);
    titulos->setSpacing(3);
    // A width of 0 marks the column that stretches. The seven fixed widths add up to 450, the gaps
    // to 21 and the row's side margins to 4, so the description gets what a panel has beyond 475
    // pixels. Titles use the same widths and spacing to stay above their columns.
    const struct {
        QWidget *caixa;
        int largura;
        const char *titulo;
    } colunas[] = {{edItem2, 36, "Item:"}, {edProduto2, 80, "P&roduto:"}, {edProdutoDescricao2, 0, ""},
                   {edUN2, 30, "UN:"},     {edEstoque2, 64, "Estoque:"},  {edQDE2, 70, "QDE:"},
                   {edPreco2, 80, "Preço:"}, {edPrecoTotal2, 90, "Total:"}};
    for (const auto &c : colunas) {
        auto *t = new QLabel(QString::fromUtf8(c.titulo), this);
        // The buddy makes the shortcut in a title, as in "P&roduto:", move the focus to that
        // column's editor.
        t->setBuddy(c.caixa);
        if (c.largura) {
            c.caixa->setFixedWidth(c.largura);
            t->setFixedWidth(c.largura);
            linha->addWidget(c.caixa);
            titulos->addWidget(t);
        } else {
            linha->addWidget(c.caixa, 1);
            titulos->addWidget(t, 1);
        }
    }
    sbCampos->addWidget(new QLabel(FModulo == 6 ? u"Itens utilizados:"_s : u"Itens obtidos:"_s, this));
    sbCampos->addLayout(titulos);
    sbCampos->addWidget(cgProdutos2, 1);
    RegistraProdutos(2, tbProdutos2);
    RegistraGrade(2, cgProdutos2);
    // Each quantity in its own line's unit.
    tbProdutos2->FieldByName(u"QDE"_s)->OnGetText = [this](TField *c, QString &texto, bool exibicao) {
        // The display format follows the UN of the current row, so it is looked up on each call.
        // The text for editing is the plain number, without the display format.
        if (c->IsNull()) texto.clear();
        else if (exibicao)
            texto = Funcoes::FormatFloat(FuncoesGerais::DF_UN(tbProdutos2->FieldByName(u"UN"_s)->AsString()), c->AsFloat());
        else
            texto = Funcoes::VarAsString(c->AsFloat());
    };
}

// The single place that ties a set to its direction: 1 puts goods into stock and -1 takes them
// out. Carrega uses it to tell the two saved orders apart and Grava to sign them, so changing it
// would make existing documents load with their sets swapped.
qint16 T_fmDSMovimento_AD_TN::Sinal(int n) const
{
    VerificaConjunto(n);
    if (FModulo == 6) return n == 1 ? 1 : -1;
    if (FModulo == 7) return n == 1 ? -1 : 1;
    Funcoes::Nunca(u"Condição inválida."_s);
}

// Sinal(1) is called for its check alone: a module other than 6 or 7 stops here, before the lists
// are opened. In mode 4 the grid neither adds nor removes lines.
void T_fmDSMovimento_AD_TN::FormShow()
{
    (void)Sinal(1);
    AbreListasDoCabecalho();
    cgProdutos2->AllowInsert = cgProdutos2->AllowDelete = FModo != 4;
    T_fmDSMovimento_AD::FormShow();
}

// A control can be used if the mode allows editing and its box is ticked; the two dates have no
// box and follow the mode alone. The guard stops the method from re-entering itself through the
// changes it makes, and Carrega raises the same flag while it sets the boxes.
void T_fmDSMovimento_AD_TN::Habilita()
{
    if (habilitando_ || !tbLancamentos->Active()) return;
    const QScopedValueRollback guarda(habilitando_, true);
    const bool editavel = FModo != 4;
    edLancamento->setEnabled(false);
    const QList<QPair<QCheckBox *, QWidget *>> pares = {{chUnidade, lcUnidade}, {chSetor, lcSetor}, {chMemorando, edMemorando}};
    for (const auto &[c, w] : pares) {
        c->setEnabled(editavel);
        w->setEnabled(editavel && c->isChecked());
    }
    edDataDaRequisicao->setEnabled(editavel);
    edDataDeEmissao->setEnabled(editavel);
    HabilitaColunas();
}

void T_fmDSMovimento_AD_TN::HabilitaColunas()
{
    T_fmDSMovimento_AD::HabilitaColunas();
    // Until criaLinhas2 has created the editors of set 2 these pointers are null, and the base
    // class's part is all that can be done.
    if (!edProduto2) return;
    edProduto2->setEnabled(FModo != 4);
    edQDE2->setEnabled(FModo != 4);
    for (QCheckBox *c : {chQDE, chPreco, chPrecoTotal}) c->setEnabled(FModo != 4);
}

// Entering an empty date fills it in. In a new document the issue date copies the requisition date
// if there is one; in other cases the current moment is used. A date already present is left
// alone.
void T_fmDSMovimento_AD_TN::ControlEnter(QWidget *Sender)
{
    T_fmDSMovimento_AD::ControlEnter(Sender);
    if (!tbLancamentos->isEditing()) return;
    TField *requisicao = tbLancamentos->FieldByName(u"DataDaRequisição"_s);
    for (TDBEdit *e : {edDataDaRequisicao, edDataDeEmissao}) {
        if (Sender != e || !e->isEnabled() || !e->Field()->IsNull()) continue;
        const bool daRequisicao = e == edDataDeEmissao && !requisicao->IsNull() && FModo == 1;
        {
            // Marks the write as the program's own, so that code testing FCarregando does not take
            // it for typing.
            const QScopedValueRollback carregando(FCarregando, true);
            e->Field()->SetAsDateTime(daRequisicao ? requisicao->AsDateTime() : TDateTime::now());
        }
        e->selectAll();
    }
}

// =============================================================================================
// Lines

QVariant T_fmDSMovimento_AD_TN::valor(TMemTable *t, int r, const QString &Campo) const
{
    TField *f = t->FieldByName(Campo);
    // The row under edit has its newest values in the fields, not yet among the stored rows. RecNo
    // counts from 1 and r from 0, so r 2 is the current row when RecNo is 3.
    if (r == t->RecNo() - 1 && t->isEditing()) return f->Value();
    return t->RowValue(r, f);
}

// Blank rows are skipped but the numbering is not closed up: with three rows and the middle one
// blank, the result is 0 and 2. The numbers stop being valid as soon as a row is inserted or
// deleted.
QList<int> T_fmDSMovimento_AD_TN::linhas(TMemTable *t) const
{
    QList<int> r;
    if (!t->Active()) return r;
    for (int i = 0; i < t->RecordCount(); ++i)
        if (Funcoes::VarAsInteger(valor(t, i, u"Produto"_s)) > 0) r << i;
    return r;
}

// Leaves the table out of edit state, so that its rows can be counted and the cursor moved. A new
// row without a product is thrown away; other pending input is posted and passes through the usual
// handlers.
void T_fmDSMovimento_AD_TN::descartaLinhaEmBranco(TMemTable *t)
{
    if (!t->isEditing()) return;
    if (t->State() == dsInsert && t->FieldByName(u"Produto"_s)->IsNull()) t->Cancel();
    else t->Post();
}

void T_fmDSMovimento_AD_TN::ProdutoSetText(int n, TField *Sender, const QString &Text)
{
    qint16 unidade = 0, setor = 0;
    UnidadeESetor(unidade, setor);
    if (Text.trimmed().isEmpty()) {
        Sender->Clear();
        return;
    }
    FuncoesBusca::ProdutoSetText2(Sender, Text.trimmed(), n == 1 ? edProdutoDescricao : edProdutoDescricao2, FModulo,
                                  n == 1 ? 1 : 0, false, 0, FCarregando, unidade, setor);
    // While the quantity is still zero the Tab key stops at it; once it has a value, the field is
    // reached by click and Tab goes past it.
    if (n == 1 && edQDE)
        edQDE->setFocusPolicy(tbProdutos->FieldByName(u"QDE"_s)->AsFloat() == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    // The recipe test comes after the search because the text may be part of a description; the
    // product code is known once the field has been filled.
    if (n != 1 || FCarregando || FModulo != 6 || Sender->AsInteger() <= 0) return;
    // Only a product whose recipe takes something out of stock can be made here.
    if (Receita(Sender->AsInteger()).isEmpty()) {
        // Cleared before the exception is raised, so the refused product does not stay in the
        // line.
        Sender->Clear();
        Funcoes::MyExcept(u"Desculpe, o produto informado não tem itens a serem baixados no estoque em sua composição."_s);
    }
}

// Turns the change in a set 1 line into a change in components. A line edited from 10 to 12 at
// factor 1 applies 2; a new line applies its full quantity. The base class goes first, so if it
// raises an exception set 2 has not been touched.
void T_fmDSMovimento_AD_TN::ProdutosBeforePost(int n)
{
    T_fmDSMovimento_AD::ProdutosBeforePost(n);
    if (n != 1 || FCarregando || FModulo != 6) return;
    const qint32 produto = tbProdutos->FieldByName(u"Produto"_s)->AsInteger();
    const double agora =
        Funcoes::MyDivision(tbProdutos->FieldByName(u"QDE"_s)->AsFloat(), tbProdutos->FieldByName(u"UNFator"_s)->AsFloat());
    const bool editada = tbProdutos->State() == dsEdit && antiga_;
    if (editada && antiga_->Produto == produto) {
        AplicaReceita(produto, agora - antiga_->Qde);
    } else {
        // The new product is added before the old one is taken back, which keeps the line of a
        // component they share. If the old product used 10 and the new one needs 3, the line goes
        // 10, 13, 3; in the other order it would be deleted and appended again under a new item
        // number.
        AplicaReceita(produto, agora);
        if (editada && antiga_->Produto > 0) AplicaReceita(antiga_->Produto, -antiga_->Qde);
    }
}

// Works on differences, so lines the user typed into set 2 stay and are added to. A positive x
// raises or creates component lines, a negative one lowers or removes them.
void T_fmDSMovimento_AD_TN::AplicaReceita(qint32 Produto, double x)
{
    if (Produto <= 0 || x == 0 || !tbProdutos2) return;
    TMemTable *t = tbProdutos2;
    {
        // The order of the two flags matters. The pending line is posted with the sharing held
        // back but with FCarregando unchanged, so it is treated as the user's input; the lines
        // written afterwards count as loaded.
        const QScopedValueRollback aplicando(aplicando_, true);
        descartaLinhaEmBranco(t);
        const QScopedValueRollback carregando(FCarregando, true);
        t->DisableControls();
        // The guard also runs when an exception leaves the block, so the controls are not left
        // switched off.
        const auto reabilita = qScopeGuard([t] { t->EnableControls(); });
        for (const TComponente &c : Receita(Produto)) {
            Currency q = Funcoes::MyTrunc(4, Currency::fromDouble(c.Fator * c.Qde * x));
            // A product not sold in fractions gets a whole quantity: Fator 1, Qde 0.3 and x 4 give
            // 1.2, which becomes 1.
            if (!MovimentoTN::Produto(c.Produto).Fracionado) q = Funcoes::MyRound(0, q);
            const double qd = q.toDouble();
            // The search does not stop at the first match, so if a product has several lines the
            // last one takes the change.
            int achada = -1;
            for (int r = 0; r < t->RecordCount(); ++r)
                if (Funcoes::VarAsInteger(t->RowValue(r, t->FieldByName(u"Produto"_s))) == c.Produto) achada = r;
            if (achada < 0) {
                // With no line for this component there is nothing to take back, and a quantity
                // rounded to zero needs no line.
                if (qd <= 0) continue;
                // Numbering goes on from the highest item, not from the number of rows: if items 1
                // and 3 are left, the next is 4.
                int item = 0;
                for (int r = 0; r < t->RecordCount(); ++r)
                    item = std::max(item, Funcoes::VarAsInteger(t->RowValue(r, t->FieldByName(u"Item"_s))));
                t->Append();
                t->FieldByName(u"Pedido"_s)->SetAsInteger(0);
                t->FieldByName(u"Item"_s)->SetAsInteger(item + 1);
                // The slash marks the text as a product code for the lookup. This comes before the
                // total, since nothing else here sets the price that the total multiplies.
                t->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(c.Produto));
                t->FieldByName(u"QDE"_s)->SetAsFloat(qd);
                t->FieldByName(u"PreçoTotal"_s)
                    ->SetAsCurrency(Funcoes::MyTrunc(-1, t->FieldByName(u"Preço"_s)->AsCurrency() * q));
                t->Post();
                // The index counts from 0, so 1 stands for set 2. Taking the larger value means
                // the counter never goes back.
                FUltimoItem[1] = std::max(FUltimoItem[1], item + 1);
                continue;
            }
            t->SetRecNo(achada + 1);
            const double qde = t->FieldByName(u"QDE"_s)->AsFloat();
            // Taking back all that the line holds, or more, removes it. A line of 5 disappears
            // with -5 or -7 and becomes 3 with -2.
            if (qd < 0 && -qd >= qde) {
                t->Delete();
            } else if (qd != 0) {
                t->Edit();
                // Added as Currency, so that repeated changes do not build up binary fractions.
                const Currency nova = Currency::fromDouble(qde) + q;
                t->FieldByName(u"QDE"_s)->SetAsFloat(nova.toDouble());
                t->FieldByName(u"PreçoTotal"_s)
                    ->SetAsCurrency(Funcoes::MyTrunc(-1, t->FieldByName(u"Preço"_s)->AsCurrency() * nova));
                t->Post();
            }
        }
        t->First();
    }
    // Both calls stand outside the block above because RateiaCusto returns at once while
    // FCarregando is set.
    AtualizaTotais(2);
    RateiaCusto();
}

// Each obtained line gets the part of the cost that matches its quantity times its weight. For a
// cost of 100, 3 pieces of weight 2 and 1 piece of weight 4 give parts of 6 and 4, totals of 60
// and 40 and unit prices of 20 and 40. Without exactly one product in set 1, or without a positive
// cost, set 2 keeps its prices.
void T_fmDSMovimento_AD_TN::RateiaCusto()
{
    if (FModulo != 7 || FCarregando || !tbProdutos2 || !tbProdutos2->Active()) return;
    const QList<int> entrada = linhas(tbProdutos);
    if (entrada.size() != 1) return;
    const int r1 = entrada.first();
    const qint32 processado = Funcoes::VarAsInteger(valor(tbProdutos, r1, u"Produto"_s));
    // This weight decides whether sharing takes place at all; the shares come from the weights in
    // set 2. An empty factor counts as 1.
    const double peso = MovimentoTN::Produto(processado).Peso
                        * std::trunc(Funcoes::OneIfZero(Funcoes::VarAsFloat(valor(tbProdutos, r1, u"UNFator"_s))));
    const Currency custo = Funcoes::VarAsCurrency(valor(tbProdutos, r1, u"PreçoTotal"_s));
    if (custo <= Currency() || peso <= 0) return;
    TMemTable *t = tbProdutos2;
    // The blank line waiting on top goes first: the rows are counted without it.
    const QScopedValueRollback aplicando(aplicando_, true);
    const bool emBranco = t->State() == dsInsert && t->FieldByName(u"Produto"_s)->IsNull();
    if (emBranco) t->Cancel();
    else if (t->isEditing()) t->Post();
    // The shares of the products obtained, kind "R" (leftovers) left out.
    struct TParte {
        int Linha;
        double Parte;
    };
    QList<TParte> partes;
    double W = 0;
    for (int r : linhas(t)) {
        const FuncoesInfo::TInfoProduto p = MovimentoTN::Produto(Funcoes::VarAsInteger(valor(t, r, u"Produto"_s)));
        if (p.Tipo == u"R") continue;
        const double parte = Funcoes::VarAsFloat(valor(t, r, u"QDE"_s)) * p.Peso;
        partes << TParte{r, parte};
        W += parte;
    }
    // Without a positive total weight the division below would have no meaning. The blank line is
    // put back before leaving, as it is at the normal end.
    if (W <= 0) {
        if (emBranco) t->Insert();
        return;
    }
    const int atual = t->RecNo();
    {
        const QScopedValueRollback carregando(FCarregando, true);
        t->DisableControls();
        const auto reabilita = qScopeGuard([t] { t->EnableControls(); });
        for (const TParte &p : std::as_const(partes)) {
            const Currency total = Funcoes::MyTrunc(-1, Currency::fromDouble(p.Parte / W * custo.toDouble()));
            if (total <= Currency()) continue;
            t->SetRecNo(p.Linha + 1);
            const double qde = t->FieldByName(u"QDE"_s)->AsFloat();
            t->Edit();
            t->FieldByName(u"PreçoTotal"_s)->SetAsCurrency(total);
            // The unit price follows from the total, not the reverse: the total is the share of
            // the cost, and the price is that total over the quantity.
            t->FieldByName(u"Preço"_s)->SetAsCurrency(Funcoes::MyTrunc(2, Currency::fromDouble(total.toDouble() / Funcoes::OneIfZero(qde))));
            t->Post();
        }
        // Puts the user back on the row they were on; the test covers a table with no current row.
        if (atual > 0 && atual <= t->RecordCount()) t->SetRecNo(atual);
    }
    AtualizaTotais(2);
    // The blank line returns last, since inserting it earlier would shift the row numbers held in
    // partes.
    if (emBranco) t->Insert();
}

// =============================================================================================
// Loading and saving

void T_fmDSMovimento_AD_TN::Carrega()
{
    carregado_ = {};
    antiga_.reset();
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    // A new document starts from the values DepoisDeGravar remembered, with the local unit and
    // sector as fallback.
    if (FModo == 1) {
        FCodigoPedido = 0;
        campo("Unidade")->SetAsInteger(LembradoTexto(u"lcUnidade"_s, QString::number(Funcoes::UnidadeLocal())).toInt());
        campo("Setor")->SetAsInteger(LembradoTexto(u"lcSetor"_s, QString::number(Funcoes::SetorLocal())).toInt());
        const QString memorando = LembradoTexto(u"edMemorando"_s);
        if (!memorando.isEmpty()) campo("Memorando")->SetAsString(memorando);
    } else {
        QString erro;
        if (!MovimentoDeEstoque::CarregaPedidos(FCodigoLancamento, carregado_, erro, 2)) {
            FErroDeCarga = erro;
            return;
        }
        // These point into carregado_.Pedidos, so that list must not change while they are in use.
        // The first order of each sign is taken, and a document lacking either is refused.
        const MovimentoDeEstoque::TPedidoComLinhas *pedidos[2] = {nullptr, nullptr};
        for (const auto &pl : std::as_const(carregado_.Pedidos))
            for (int n = 1; n <= 2; ++n)
                if (pl.Pedido.Natureza == Sinal(n) && !pedidos[n - 1]) pedidos[n - 1] = &pl;
        if (!pedidos[0] || !pedidos[1]) {
            FErroDeCarga = u"Pedido inválido"_s;
            return;
        }
        campo("Lançamento")->SetAsInteger(carregado_.Lancamento.Codigo);
        campo("Pedido")->SetAsInteger(pedidos[0]->Pedido.Codigo);
        FCodigoPedido = pedidos[0]->Pedido.Codigo;
        campo("Unidade")->SetAsInteger(carregado_.Lancamento.Unidade);
        campo("Setor")->SetAsInteger(pedidos[0]->Pedido.Setor);
        // The requisition date is kept: a modified document keeps when it was asked for.
        if (pedidos[0]->Pedido.DataDaRequisicao != TDateTime())
            campo("DataDaRequisição")->SetAsDateTime(pedidos[0]->Pedido.DataDaRequisicao);
        if (!carregado_.Lancamento.Memorando.isEmpty()) campo("Memorando")->SetAsString(carregado_.Lancamento.Memorando);
        for (int n = 1; n <= 2; ++n)
            for (const FuncoesGrava::TInfoPedido_Produto &l : pedidos[n - 1]->Linhas) {
                // The product goes in first, so that anything its lookup fills in is then
                // overwritten by the saved price, quantity and total.
                TMemTable *t = Produtos(n);
                t->Append();
                t->FieldByName(u"Pedido"_s)->SetAsInteger(l.Pedido);
                t->FieldByName(u"Item"_s)->SetAsInteger(l.Item);
                t->FieldByName(u"Produto"_s)->SetText(u"/"_s + QString::number(l.Produto));
                t->FieldByName(u"Preço"_s)->SetAsCurrency(l.Preco);
                t->FieldByName(u"QDE"_s)->SetAsFloat(l.Qde);
                t->FieldByName(u"PreçoTotal"_s)->SetAsCurrency(l.PrecoTotal);
                t->Post();
                FUltimoItem[size_t(n - 1)] = std::max<qint32>(FUltimoItem[size_t(n - 1)], l.Item);
            }
    }
    {
        const QScopedValueRollback guarda(habilitando_, true);
        // A box whose field is still 0 is ticked whatever was remembered, because unticked it
        // would lock a required field that has to be filled. The flag keeps Habilita from running
        // for each box; it runs once at the end.
        chUnidade->setChecked(Lembrado(u"chUnidade"_s, true) || campo("Unidade")->AsInteger() == 0);
        chSetor->setChecked(Lembrado(u"chSetor"_s, true) || campo("Setor")->AsInteger() == 0);
        chMemorando->setChecked(Lembrado(u"chMemorando"_s, true));
        chQDE->setChecked(true);
        chPreco->setChecked(Lembrado(u"chPreco"_s, FModulo == 7));
        chPrecoTotal->setChecked(Lembrado(u"chPrecoTotal"_s, FModulo == 7));
    }
    Habilita();
}

void T_fmDSMovimento_AD_TN::Grava()
{
    const auto campo = [this](const char *nome) { return tbLancamentos->FieldByName(QString::fromUtf8(nome)); };
    MovimentoDeEstoque::TDocumentoDePedidos d;
    // A changed document starts from the loaded one, so values that this form does not show are
    // kept.
    if (FModo == 2) d = carregado_;
    FuncoesGrava::TInfoLancamento &l = d.Lancamento;
    l.Status = 512;
    l.Unidade = qint16(campo("Unidade")->AsInteger());
    l.Tipo = MovimentoDeEstoque::TipoDoModulo(FModulo);
    FuncoesGerais::TipoToHistorico(l.Tipo, true, l.Historico);
    l.CentroDeResultado = 0;
    l.Fornecedor = u"0"_s;
    l.Cliente.clear();
    l.Memorando = campo("Memorando")->AsString();
    l.DataDeEmissao = campo("DataDeEmissão")->AsDateTime();
    l.ConexaoDaEmissao = campo("DataDeEmissão")->IsNull() ? 0 : Funcoes::InfoSessao().Sessao;
    l.ValorDoLancamento = campo("SubTotal1")->AsCurrency();
    QList<MovimentoDeEstoque::TPedidoComLinhas> pedidos(2);
    for (int n = 1; n <= 2; ++n) {
        MovimentoDeEstoque::TPedidoComLinhas &pl = pedidos[n - 1];
        // An order of a changed document starts from the loaded order with the same sign. The test
        // for code 0 makes the first match win, the same choice Carrega made.
        if (FModo == 2)
            for (const auto &c : std::as_const(carregado_.Pedidos))
                if (c.Pedido.Natureza == Sinal(n) && pl.Pedido.Codigo == 0) pl.Pedido = c.Pedido;
        FuncoesGrava::TInfoPedido &p = pl.Pedido;
        p.Natureza = Sinal(n);
        p.Unidade = l.Unidade;
        p.Setor = qint16(campo("Setor")->AsInteger());
        p.DataDaRequisicao = campo("DataDaRequisição")->AsDateTime();
        p.DataDaEntrega = l.DataDeEmissao;
        pl.Linhas = GetInfoProdutos(n, -1, p.Setor);
    }
    // Set 1 has to stay first: its order supplies FCodigoPedido below, as it did on loading.
    d.Pedidos = pedidos;
    MovimentoDeEstoque::GravaPedidos(d);
    FCodigoLancamento = d.Lancamento.Codigo;
    FCodigoPedido = d.Pedidos.first().Pedido.Codigo;
}

// The document is already saved at this point, so a printing error is shown and goes no further,
// and the choices are still remembered. The names used here must match those Carrega asks for.
void T_fmDSMovimento_AD_TN::DepoisDeGravar()
{
    try {
        if (ImpressoraDoCaixa::Global()) fmDSMovimento__Funcoes::ImprimirLancamento(FCodigoLancamento, 0);
    } catch (...) {
        fm::HandleException();
    }
    for (QCheckBox *c : {chUnidade, chSetor, chMemorando, chPreco, chPrecoTotal}) Lembra(c);
    Lembra(u"lcUnidade"_s, tbLancamentos->FieldByName(u"Unidade"_s)->AsString());
    Lembra(u"lcSetor"_s, tbLancamentos->FieldByName(u"Setor"_s)->AsString());
    Lembra(u"edMemorando"_s, tbLancamentos->FieldByName(u"Memorando"_s)->AsString());
}

// Module 6 switches on the recipe handling of the parent class and leaves the cost sharing idle.
T_fmDSMovimento_AD_TN_FB::T_fmDSMovimento_AD_TN_FB(QWidget *parent) : T_fmDSMovimento_AD_TN(parent, 6)
{
    setObjectName(u"fmDSMovimento_AD_TN_FB"_s);
    setWindowTitle(u"Fabricação"_s);
}

// Module 7 switches on the cost sharing and the notice about a second product; posting a line
// applies no recipe.
T_fmDSMovimento_AD_TN_BN::T_fmDSMovimento_AD_TN_BN(QWidget *parent) : T_fmDSMovimento_AD_TN(parent, 7)
{
    setObjectName(u"fmDSMovimento_AD_TN_BN"_s);
    setWindowTitle(u"Beneficiamento"_s);
}
