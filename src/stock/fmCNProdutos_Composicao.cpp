/*
 * Edits one component line of a product's recipe on a query that belongs to the caller. The
 * constructor binds the controls to dsDados, and SetFormDataSet then hooks the query's events and
 * field settings through ganchos_, which puts the old ones back when another query is given or the
 * dialog goes. Data and state changes come back through dsDados and refresh the labels, the
 * service boxes and the enabling rules. On post, tbBeforePost refuses a recipe that would contain
 * itself and packs the service boxes, which are bound to no field, into one integer.
 */
#include "stock/fmCNProdutos_Composicao.h"

#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

T_fmCNProdutos_Composicao::T_fmCNProdutos_Composicao(QWidget *parent) : T_ds(parent)
{
    setObjectName(QStringLiteral("fmCNProdutos_Composicao"));
    setWindowTitle(u8("Ingredientes"));
    // The register opens and reads its own line query: the dialog leaves it open behind it.
    dsDados->Tag |= 1;

    auto *coluna = new QVBoxLayout(pnCampos);
    auto *form = new QFormLayout;
    coluna->addLayout(form);
    // The buddy is the control the ampersand letter of the text jumps to; rows that only show a
    // value pass null and have no such letter.
    const auto rotulo = [&](const char *texto, QWidget *buddy) {
        auto *l = new QLabel(u8(texto), pnCampos);
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    const auto mostrador = [&](const char *nome) {
        auto *l = new QLabel(pnCampos);
        l->setObjectName(QString::fromLatin1(nome));
        l->setMinimumWidth(90);
        return l;
    };
    const auto ligado = [&](TDBEdit *ed, const char *nome, const char *campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(u8(campo));
        return ed;
    };

    edProduto2 = ligado(new LinhasDoProduto::TDBEditCodigo(pnCampos), "edProduto2", "Produto2");
    edProduto2->setMaximumWidth(110);
    lbProduto2Descricao = mostrador("lbProduto2Descricao");
    auto *linhaProduto = new QHBoxLayout;
    linhaProduto->addWidget(edProduto2);
    linhaProduto->addWidget(lbProduto2Descricao, 1);
    form->addRow(rotulo("&Produto:", edProduto2), linhaProduto);

    lbPrecoDeCusto = mostrador("lbPrecoDeCusto");
    form->addRow(rotulo("Preço de custo:", nullptr), lbPrecoDeCusto);

    edQDE = ligado(new TDBNumericEdit(pnCampos), "edQDE", "QDE");
    edQDE->setMaximumWidth(110);
    lbUN = mostrador("lbUN");
    auto *linhaQde = new QHBoxLayout;
    linhaQde->addWidget(edQDE);
    linhaQde->addWidget(lbUN, 1);
    form->addRow(rotulo("&QDE:", edQDE), linhaQde);

    lbCusto = mostrador("lbCusto");
    form->addRow(rotulo("Custo total:", nullptr), lbCusto);
    lbPeso = mostrador("lbPeso");
    form->addRow(rotulo("Peso total:", nullptr), lbPeso);

    const auto caixa = [&](const char *texto, const char *nome, const char *campo, QWidget *pai) {
        auto *ck = new TDBCheckBox(pai);
        ck->setText(u8(texto));
        ck->setObjectName(QString::fromLatin1(nome));
        ck->SetDataSource(dsDados);
        ck->SetDataField(u8(campo));
        return ck;
    };
    ckBaixar = caixa("&Baixar automaticamente", "ckBaixar", "Baixar", pnCampos);
    form->addRow(QString(), ckBaixar);
    ckPrecoZero = caixa("&Lançar com preço zero", "ckPrecoZero", "PreçoZero", pnCampos);
    form->addRow(QString(), ckPrecoZero);

    edObservacoes = ligado(new TDBEdit(pnCampos), "edObservacoes", "Observações");
    form->addRow(rotulo("&Observações:", edObservacoes), edObservacoes);

    // The related-product page, kept for its rules and values.
    tsProdutoRelacionado = new QGroupBox(u8("Produto relacionado"), pnCampos);
    tsProdutoRelacionado->setObjectName(QStringLiteral("tsProdutoRelacionado"));
    auto *pagina = new QVBoxLayout(tsProdutoRelacionado);
    ckProdutoRelacionado = caixa("Produto &relacionado na venda", "ckProdutoRelacionado", "ProdutoRelacionado",
                                 tsProdutoRelacionado);
    pagina->addWidget(ckProdutoRelacionado);
    const auto atendimento = [&](const char *texto, const char *nome) {
        auto *ck = new QCheckBox(u8(texto), tsProdutoRelacionado);
        ck->setObjectName(QString::fromLatin1(nome));
        return ck;
    };
    ckTodos = atendimento("(Todos)", "ckTodos");
    pagina->addWidget(ckTodos);
    auto *grade = new QGridLayout;
    pagina->addLayout(grade);
    ckBalcao = atendimento("&Balcão", "ckBalcao");
    ckMesas = atendimento("&Mesas", "ckMesas");
    ckCartoes = atendimento("&Cartões", "ckCartoes");
    ckApartamentos = atendimento("&Apartamentos", "ckApartamentos");
    ckDelivery = atendimento("&Delivery", "ckDelivery");
    ckEncomendas = atendimento("&Encomendas", "ckEncomendas");
    // This one list drives the layout, the loading, the saving and the enabling of the service
    // boxes. A new kind also needs its bit in the mask of AtendimentosRelacionados, or it is
    // dropped on save.
    atendimentos_ = {{ckBalcao, atBalcao},       {ckMesas, atMesas},       {ckCartoes, atCartoes},
                     {ckApartamentos, atApartamentos}, {ckDelivery, atDelivery}, {ckEncomendas, atEncomendas}};
    // Two boxes to a row: index 3, ckApartamentos, lands in row 1, column 1.
    for (int i = 0; i < atendimentos_.size(); ++i) grade->addWidget(atendimentos_[i].first, i / 2, i % 2);
    coluna->addWidget(tsProdutoRelacionado);
    // Hidden, the boxes still take the record's kinds in dsDataChange and give them back in
    // tbBeforePost, so taking them away would lose what a line has stored.
    tsProdutoRelacionado->setVisible(false);
    // The clicked signal comes from the user's action and not from setChecked, so loading a record
    // into the box does not set off the rules here; dsDataChange applies them itself once all
    // boxes are loaded.
    connect(ckTodos, &QCheckBox::clicked, this, [this] { AplicaRegras(); });

    // The related-product controls follow their own rules besides the record's state.
    const TCtrlEnabledRule base = CtrlEnabledRule;
    // The rule already in place is copied into base before being replaced, and runs first, so that
    // this one only narrows its answer for the related-product controls.
    CtrlEnabledRule = [this, base](QWidget *c, TField *f, bool &handled) {
        if (base) base(c, f, handled);
        TDataSet *d = FormDataSet();
        const bool relacionado = d && LinhasDoProduto::ComoBooleano(d->FindField(u8("ProdutoRelacionado")));
        bool permite;
        if (c == ckProdutoRelacionado) {
            permite = !(d && LinhasDoProduto::ComoBooleano(d->FindField(u8("Baixar"))));
        } else if (c == ckTodos) {
            permite = editando() && relacionado;
        } else if (std::any_of(atendimentos_.cbegin(), atendimentos_.cend(), [c](const auto &a) { return a.first == c; })) {
            // With ckTodos ticked the single kinds have no effect on what is saved, so they are
            // locked.
            permite = editando() && relacionado && !ckTodos->isChecked();
        } else {
            // Any other control keeps whatever the base rule decided, handled or not.
            return;
        }
        // If the base rule has decided, its result is a ceiling: a box it disabled stays disabled
        // even when permite is true. If it has not, permite alone decides.
        c->setEnabled((handled ? c->isEnabled() : true) && permite);
        handled = true;
    };
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) { dsDataChange(f); });
    // The clearing goes first so that the rules read ProdutoRelacionado as it stands afterwards.
    connect(dsDados, &TDataSource::stateChanged, this, [this] {
        LimpaRelacionado();
        AplicaRegras();
    });
}

// The hooked handlers capture this dialog while the query outlives it, so they must be off the
// query before the members go.
T_fmCNProdutos_Composicao::~T_fmCNProdutos_Composicao() { ganchos_.Restaura(); }

int T_fmCNProdutos_Composicao::AtendimentosRelacionados(bool Relacionado, bool Todos, int Marcados)
{
    if (!Relacionado) return 0;
    if (Todos) return atTodos;
    return Marcados & (atBalcao | atMesas | atApartamentos | atCartoes | atDelivery | atEncomendas);
}

// Walks down from Componente through the stored lines and looks for Produto among the codes
// reached. If 10 contains 20 and 20 contains 30, adding 10 to the recipe of 30 reaches 20 and then
// 30, and is a cycle.
bool T_fmCNProdutos_Composicao::FormaCiclo(qint32 Produto, qint32 Componente)
{
    // The walk starts from the component's own lines and does not list the component itself, so
    // equal codes need this separate test.
    if (Produto == Componente) return true;
    // UNION (not UNION ALL) drops the codes already reached, so a stored cycle ends the walk.
    static const QString sql = u8("WITH RECURSIVE Receita (Código) AS (\n"
                                  "SELECT Produto2 FROM Produtos_Composições WHERE Produto = :Componente\n"
                                  "UNION\n"
                                  "SELECT C.Produto2 FROM Produtos_Composições C INNER JOIN Receita R ON C.Produto = R.Código)\n"
                                  "SELECT COUNT(*) FROM Receita WHERE Código = :Produto");
    // The values follow the order in which the parameters appear in the text: component first,
    // product second.
    return Funcoes::VarAsInteger(DataBase::ResultQuery(sql, QVariantList{Componente, Produto})) > 0;
}

// What lies beyond the gram is dropped, not rounded: 2 units of 0.1239 kg make 0.2478 and give
// 0.247.
double T_fmCNProdutos_Composicao::PesoTotal(double Qde, double Peso)
{
    // Through money's four places first, so that 0.35 x 3 is 1.050 and not 1.049.
    return Funcoes::MyTrunc(3, Currency::fromDouble(Qde * Peso)).toDouble();
}

void T_fmCNProdutos_Composicao::SetFormDataSet(TDataSet *dataSet)
{
    // The old query gets its handlers and settings back before the base class moves to the new
    // one; a null dataSet therefore simply unhooks the dialog.
    ganchos_.Restaura();
    T_ds::SetFormDataSet(dataSet);
    if (!dataSet) return;
    TDataSet *d = dataSet;
    LinhasDoProduto::LigaAConsulta(ganchos_, d, [this](TDataSet *s) { tbNewRecord(s); }, [this](TDataSet *s) { tbBeforePost(s); });

    TField *componente = d->FieldByName(u8("Produto2"));
    // What is typed goes to the product search instead of being converted straight to a code,
    // which is why the field must also let any character through below.
    ganchos_.Troca<TFieldSetTextEvent>(componente, componente->OnSetText, [this](TField *f, const QString &texto) {
        FuncoesBusca::ProdutoSetText(f, texto, nullptr, edProduto2);
    });
    ganchos_.Troca(componente, componente->ValidChars, LinhasDoProduto::QualquerCaractere());
    for (const char *nome : {"Produto", "Produto2", "QDE", "Fator"}) {
        TField *f = d->FieldByName(u8(nome));
        ganchos_.Troca(f, f->Required, true);
    }
    ganchos_.Troca(componente, componente->DisplayLabel, u8("Produto"));
    TField *baixar = d->FieldByName(u8("Baixar"));
    // The capture is evaluated before Troca replaces the handler, so antes holds the earlier
    // handler and not this lambda.
    ganchos_.Troca<TFieldNotifyEvent>(baixar, baixar->OnChange, [this, antes = baixar->OnChange](TField *f) {
        if (antes) antes(f);
        BaixarChange(f);
    });
}

void T_fmCNProdutos_Composicao::FormShow()
{
    T_ds::FormShow();
    // A null field stands for the whole record: boxes, labels and rules are all brought up to
    // date, and only then can the focus choose among the enabled controls.
    dsDataChange(nullptr);
    // The operator starts on the first field the mode lets him change.
    Engine.FocusFirst();
}

bool T_fmCNProdutos_Composicao::editando() const
{
    const TDataSet *d = FormDataSet();
    return d && d->isEditing();
}

void T_fmCNProdutos_Composicao::tbNewRecord(TDataSet *DataSet)
{
    TField *produto = DataSet->FieldByName(u8("Produto"));
    // A product already on the new line is kept; only a null one is taken from the query.
    if (produto->IsNull()) produto->SetValue(LinhasDoProduto::ProdutoDaConsulta(DataSet));
    DataSet->FieldByName(u8("DataDeEdição"))->SetValue(QVariant::fromValue(TDateTime::now()));
    DataSet->FieldByName(u8("Status"))->SetAsInteger(0);
    // A new line starts as deducted with the sale, so ProdutoRelacionado gets no value here; it
    // becomes true if Baixar is switched off, and otherwise false on post.
    LinhasDoProduto::PoeBooleano(DataSet->FieldByName(u8("Baixar")), true);
    DataSet->FieldByName(u8("Fator"))->SetAsFloat(1);
    LinhasDoProduto::PoeBooleano(DataSet->FieldByName(u8("PreçoZero")), false);
}

void T_fmCNProdutos_Composicao::tbBeforePost(TDataSet *DataSet)
{
    const TField *produto = DataSet->FieldByName(u8("Produto"));
    const TField *componente = DataSet->FieldByName(u8("Produto2"));
    // The search is skipped while either code is null, a case left to the Required marks set in
    // SetFormDataSet. It sees the lines already stored plus this pair.
    if (!produto->IsNull() && !componente->IsNull() && FormaCiclo(produto->AsInteger(), componente->AsInteger())) {
        // The focus moves before the message is raised, and only to an edit that can take it.
        if (edProduto2->isEnabled() && edProduto2->isVisible()) edProduto2->setFocus(Qt::OtherFocusReason);
        Funcoes::MyExcept_Sorry(u8("este produto não pode fazer parte da composição dele mesmo."));
    }
    TField *relacionado = DataSet->FieldByName(u8("ProdutoRelacionado"));
    // Null is the working mark left by BaixarChange and LimpaRelacionado; the table gets false in
    // its place.
    if (relacionado->IsNull()) LinhasDoProduto::PoeBooleano(relacionado, false);
    const bool eRelacionado = LinhasDoProduto::ComoBooleano(relacionado);
    // The boxes are turned into the stored number only here. A related line with Mesas and
    // Delivery ticked saves 2 + 64 = 66; an unrelated one saves 0 whatever is ticked.
    DataSet->FieldByName(u8("AtendimentosRelacionados"))
        ->SetAsInteger(AtendimentosRelacionados(eRelacionado, ckTodos->isChecked(), AtendimentosMarcados()));
}

// Off, the component may be a related product (it is by default); on, it is not one.
void T_fmCNProdutos_Composicao::BaixarChange(TField *Sender)
{
    TField *relacionado = Sender->DataSet()->FieldByName(u8("ProdutoRelacionado"));
    if (LinhasDoProduto::ComoBooleano(Sender)) {
        // Null rather than false, because the branch below turns only a null into true. A false
        // chosen while Baixar is off is thus respected, and switching Baixar on and off again
        // brings back the default.
        if (!relacionado->IsNull()) relacionado->Clear();
    } else if (relacionado->IsNull()) {
        LinhasDoProduto::PoeBooleano(relacionado, true);
    }
}

// Adds up the ticked kinds whether or not the boxes are enabled; ckTodos is not among them and is
// passed separately on save.
int T_fmCNProdutos_Composicao::AtendimentosMarcados() const
{
    int bits = 0;
    for (const auto &[ck, bit] : atendimentos_)
        if (ck->isChecked()) bits |= bit;
    return bits;
}

// Field is null when the whole record changed, otherwise it is the one field that did; its name is
// compared without regard to case, and only the parts that depend on it are refreshed.
void T_fmCNProdutos_Composicao::dsDataChange(TField *Field)
{
    TDataSet *d = FormDataSet();
    const QString nome = Field ? Field->FieldName() : QString();
    const auto e = [&nome](const char *campo) { return nome.compare(u8(campo), Qt::CaseInsensitive) == 0; };
    if (!Field || e("AtendimentosRelacionados")) {
        const TField *f = d && d->Active() ? d->FindField(u8("AtendimentosRelacionados")) : nullptr;
        const int bits = f && !f->IsNull() ? f->AsInteger() : 0;
        // Only the exact value 255 ticks ckTodos. The loop then ticks each kind whose bit is set,
        // so 255 ticks all six as well, and 33 ticks Balcão and Cartões.
        ckTodos->setChecked(bits == atTodos);
        for (const auto &[ck, bit] : atendimentos_) ck->setChecked((bits & bit) != 0);
    }
    if (!Field || e("Produto2") || e("QDE")) MostraValores();
    // Clearing the field may bring a further change notice through here, but with a field name, so
    // this step is not repeated.
    if (!Field) LimpaRelacionado();
    AplicaRegras();
}

void T_fmCNProdutos_Composicao::AplicaRegras()
{
    // Enabling or disabling controls can lead back into this method; the flag makes such a nested
    // call return at once.
    if (aplicando_) return;
    aplicando_ = true;
    try {
        if (FormControlsEnabled()) FuncoesForm::WinControlsAccess(pnCampos, CtrlEnabledRule);
    } catch (...) {
        // The flag is lowered on an exception too, or each later call would return early and the
        // controls would stay frozen in their last state.
        aplicando_ = false;
        throw;
    }
    aplicando_ = false;
}

// A line deducted with the sale is no related product: its box, disabled, is cleared as the
// line comes up for editing (the save then stores false).
void T_fmCNProdutos_Composicao::LimpaRelacionado()
{
    TDataSet *d = FormDataSet();
    // Outside an edit the record is left alone, so browsing a line never changes it.
    if (!d || !d->isEditing() || !LinhasDoProduto::ComoBooleano(d->FindField(u8("Baixar")))) return;
    if (TField *relacionado = d->FindField(u8("ProdutoRelacionado")); relacionado && !relacionado->IsNull())
        relacionado->Clear();
}

void T_fmCNProdutos_Composicao::MostraValores()
{
    TDataSet *d = FormDataSet();
    const TField *componente = d && d->Active() ? d->FindField(u8("Produto2")) : nullptr;
    const TField *quantidade = d && d->Active() ? d->FindField(u8("QDE")) : nullptr;
    const qint32 codigo = componente && !componente->IsNull() ? componente->AsInteger() : 0;
    const double qde = quantidade && !quantidade->IsNull() ? quantidade->AsFloat() : 0;
    FuncoesInfo::TInfoProduto info;
    if (codigo > 0) FuncoesInfo::GetInfoProduto(codigo, info);
    // With no code, or one for which no product data came back, all five labels are blanked so
    // that none keeps the values of the previous component.
    if (info.Codigo <= 0) {
        for (QLabel *l : {lbProduto2Descricao, lbPrecoDeCusto, lbUN, lbCusto, lbPeso}) l->clear();
        return;
    }
    const Currency custo = FuncoesGerais::PrecoDeCusto(codigo);
    const Currency total = custo * qde;
    lbProduto2Descricao->setText(info.Descricao);
    lbPrecoDeCusto->setText(Funcoes::MyFormatFloat(false, 4, custo));
    lbUN->setText(info.UNE);
    // A zero total, whether from a missing quantity or a zero cost, is shown as blank. A cost of
    // 2.50 with a quantity of 0.4 shows 1.
    lbCusto->setText(total == Currency() ? QString() : Funcoes::MyFormatFloat(false, 4, total));
    lbPeso->setText(Funcoes::FormatFloat(u8(",0.000"), PesoTotal(qde, info.Peso)) + u8(" KG"));
}
