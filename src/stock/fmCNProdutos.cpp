/*
 * Runs the product register: one row of Produtos edited over several tab pages, with side lists
 * for distribution, suppliers, composition, price history and stock. The constructor declares the
 * fields, builds the pages in a fixed order and hooks the data set events; FormShow opens the
 * reference lists and wraps the delete and post error handlers. A change in the record arrives in
 * dsDadosDataChange, which applies the control rules and, for a whole record, reloads the unbound
 * boxes, the visible tabs and the line buttons. The side lists are queried again by product code
 * when their tab is shown. Supplier and component lines are edited in dialogs of their own, opened
 * through AbreLinhas.
 */
#include "stock/fmCNProdutos.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "shell/cadastros/fmDBSimples.h"
#include "stock/fmCNProdutos_Composicao.h"
#include "stock/fmCNProdutos_Fornecedores.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;
using FuncoesInfo::TInfoUnidade;
using FuncoesInfo::TAInfoUnidadeAmbiente;
using FuncoesInfo::TInfoUnidadeAmbiente;
using FuncoesInfo::TAInfoUnidade;
using FuncoesInfo::TInfoProduto;
using FuncoesInfo::TInfoFavorecido;

namespace {

// The type letters and their names, in the combo's order.
const QList<std::pair<QVariant, QString>> &tiposDeProduto()
{
    // The letter is what the Tipo field stores, and the rules further down test it against letter
    // sets with tipoEntre. A type added here belongs to none of those sets until its letter is put
    // into them, so weight, cost, stock and composition would stay closed for it.
    static const QList<std::pair<QVariant, QString>> tipos = {
        {u"P"_s, u"Produto"_s},        {u"I"_s, u"Insumo"_s},          {u"S"_s, u"Serviço"_s},
        {u"G"_s, u"Taxa de Entrega"_s}, {u"X"_s, u"Taxa de Serviço"_s}, {u"F"_s, u"Fabricação"_s},
        {u"C"_s, u"Composição"_s},     {u"B"_s, u"Beneficiamento"_s},  {u"R"_s, u"Perda"_s},
        {u"T"_s, u"Patrimônio"_s},
    };
    return tipos;
}

// Code lists of the tax fields: the code stored, shown with its description.
QList<std::pair<QVariant, QString>> codigosFiscais(std::initializer_list<std::pair<const char *, const char *>> itens)
{
    QList<std::pair<QVariant, QString>> lista;
    // The pair "01" and "Operação Isenta" would give the value "01" shown as "01 - Operação
    // Isenta". The code stays a string so that its leading zeros survive, and the texts are read
    // as UTF-8 because of their accents.
    for (const auto &[codigo, descricao] : itens)
        lista.append({QString::fromUtf8(codigo), QString::fromUtf8(codigo) + u" - "_s + QString::fromUtf8(descricao)});
    return lista;
}

// One table serves both the PIS and the COFINS combo on the fiscal page, so a code added here
// appears in both.
QList<std::pair<QVariant, QString>> codigosPisCofins()
{
    return codigosFiscais({
        {"01", "Operação Tributável com Alíquota Básica"},
        {"02", "Operação Tributável com Alíquota Diferenciada"},
        {"03", "Operação Tributável com Alíquota por Unidade de Medida de Produto"},
        {"04", "Operação Tributável Monofásica - Revenda a Alíquota Zero"},
        {"05", "Operação Tributável por Substituição Tributária"},
        {"06", "Operação Tributável a Alíquota Zero"},
        {"07", "Operação Isenta da Contribuição"},
        {"08", "Operação sem Incidência da Contribuição"},
        {"09", "Operação com Suspensão da Contribuição"},
        {"49", "Outras Operações de Saída"},
        {"50", "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Tributada no Mercado Interno"},
        {"51", "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita Não Tributada no Mercado Interno"},
        {"52", "Operação com Direito a Crédito - Vinculada Exclusivamente a Receita de Exportação"},
        {"53", "Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno"},
        {"54", "Operação com Direito a Crédito - Vinculada a Receitas Tributadas no Mercado Interno e de Exportação"},
        {"55", "Operação com Direito a Crédito - Vinculada a Receitas Não-Tributadas no Mercado Interno e de Exportação"},
        {"56", "Operação com Direito a Crédito - Vinculada a Receitas Tributadas e Não-Tributadas no Mercado Interno e "
               "de Exportação"},
        {"60", "Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Tributada no Mercado "
               "Interno"},
        {"61", "Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita Não-Tributada no Mercado "
               "Interno"},
        {"62", "Crédito Presumido - Operação de Aquisição Vinculada Exclusivamente a Receita de Exportação"},
        {"63", "Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
               "Interno"},
        {"64", "Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas no Mercado Interno e de "
               "Exportação"},
        {"65", "Crédito Presumido - Operação de Aquisição Vinculada a Receitas Não-Tributadas no Mercado Interno e de "
               "Exportação"},
        {"66", "Crédito Presumido - Operação de Aquisição Vinculada a Receitas Tributadas e Não-Tributadas no Mercado "
               "Interno e de Exportação"},
        {"67", "Crédito Presumido - Outras Operações"},
        {"70", "Operação de Aquisição sem Direito a Crédito"},
        {"71", "Operação de Aquisição com Isenção"},
        {"72", "Operação de Aquisição com Suspensão"},
        {"73", "Operação de Aquisição a Alíquota Zero"},
        {"74", "Operação de Aquisição sem Incidência da Contribuição"},
        {"75", "Operação de Aquisição por Substituição Tributária"},
        {"98", "Outras Operações de Entrada"},
        {"99", "Outras Operações"},
    });
}

// The length test comes first, so an empty type gives false and at(0) is not reached on an empty
// string. The comparison minds the case: "B" is in "BCFP", "b" is not.
bool tipoEntre(const QString &letra, const char *letras)
{
    return letra.size() == 1 && QString::fromLatin1(letras).contains(letra.at(0));
}

// A read-only list of a reference table for the look-up combos and the grids' names.
TQuery *listaDeReferencia(QObject *dono, const QString &sql, TDataSource *&fonte)
{
    // The query is returned closed, and its source comes back through the fonte argument; both
    // belong to dono. FormShow later opens the lists it recognises by the read-only lock and by
    // SQL that starts with "SELECT Código, Descrição FROM", so a list written in another form
    // would not be opened there.
    auto *q = new TQuery(dono);
    q->LockType = ltReadOnly;
    q->SetSQL(sql);
    fonte = new TDataSource(dono);
    fonte->SetDataSet(q);
    fonte->Tag |= 1;   // the window opens its own lists
    return q;
}

// The buddy is what makes the "&" in a caption work: Alt with that letter moves the focus to the
// control. The label is created without a parent and gets one when it is put into a page's layout.
QLabel *rotuloDoCadastro(const QString &texto, QWidget *controle)
{
    auto *l = new QLabel(texto);
    l->setBuddy(controle);
    return l;
}

// Returns the control it was given, so that a page can create, name and bind it in one expression.
// The object name is read as Latin-1 and the names used here have no accents; the field name comes
// as a QString because many fields do.
template <typename W> W *ligadoAoCadastro(W *controle, const char *nome, TDataSource *fonte, const QString &campo)
{
    controle->setObjectName(QString::fromLatin1(nome));
    controle->SetDataSource(fonte);
    controle->SetDataField(campo);
    return controle;
}

} // namespace

// =============================================================================================

T_fmCNProdutos::T_fmCNProdutos(QWidget *parent) : T_fmCN(parent)
{
    setObjectName(u"fmCNProdutos"_s);
    setWindowTitle(u"Produtos e Serviços"_s);

    TField *codigo = SetCodeField(u"Código"_s, TFieldType::Integer);
    FuncoesGerais::FieldPropProdutos(codigo);
    // Assigned after FieldPropProdutos, so this is the handler that stays, whatever that call has
    // set. It hands the typed text to the product search, together with the description parameter
    // and its edit.
    codigo->OnSetText = [this](TField *f, const QString &texto) {
        FuncoesBusca::ProdutoSetText(f, texto, tbParametrosDescricao, dbedbDescricao);
        // after a search the record shows from its first page
        if (pcCampos->currentWidget() != tsCampos) pcCampos->setCurrentWidget(tsCampos);
    };
    // The asterisk brings every column of the table, so controls can be bound to columns that
    // criaCampos does not declare, such as CFOP, NCM or Validade.
    qeDados->SetSQL(u"SELECT * FROM Produtos WHERE Código = :C"_s);

    // The order counts. criaPaginasOcultas connects check boxes that criaPaginaGeral creates, and
    // criaDistribuicao finds the sector and printer queries of that page by name; run earlier,
    // they would work with pointers that are not set.
    criaCampos();
    criaPaginaGeral();
    criaPaginaFiscal();
    criaPaginasOcultas();
    criaDistribuicao();
    criaFornecedoresEComposicao();
    criaPrecosEEstoque();

    // These are plain assignments, which replace a handler already in place. BeforeDelete and
    // OnPostError are not among them because the record dialog's own handlers must go on running;
    // FormShow wraps those two instead.
    qeDados->OnNewRecord = [this](TDataSet *d) { qeDadosNewRecord(d); };
    qeDados->AfterInsert = [this](TDataSet *d) { qeDadosAfterInsert(d); };
    qeDados->AfterEdit = [this](TDataSet *d) { qeDadosAfterEdit(d); };
    qeDados->BeforePost = [this](TDataSet *d) { qeDadosBeforePost(d); };
    qeDados->AfterCancel = [this](TDataSet *d) { qeDadosAfterCancel(d); };
    qeDados->AfterDelete = [this](TDataSet *d) { qeDadosAfterDelete(d); };
    qeDados->OnCalcFields = [this](TDataSet *d) { calculaPrecos(d); };

    // "Este Produto" and "Vários Produtos" drop down under the print button.
    pmImprimir = new QMenu(this);
    pmImprimir->setObjectName(u"pmImprimir"_s);
    acEsteProduto = pmImprimir->addAction(u"Este Produto"_s);
    acEsteProduto->setObjectName(u"acEsteProduto"_s);
    acVariosProdutos = pmImprimir->addAction(u"Vários Produtos"_s);
    acVariosProdutos->setObjectName(u"acVariosProdutos"_s);
    // With the instant popup a press on the button opens the menu at once, and the button has no
    // action of its own to run.
    buImprimir->setMenu(pmImprimir);
    buImprimir->setPopupMode(QToolButton::InstantPopup);
    fm::Handle(acEsteProduto, &QAction::triggered, this, [this] {
        // The product goes in as a property before show, so that the dialog has it when it
        // appears. Without the delete on close attribute each closed dialog would live on as a
        // child of this window until the register itself was destroyed.
        QWidget *w = Janelas::Cria(u"T_fmDIProdutos"_s, this);
        w->setProperty("Produto", CodigoCarregado());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    });
    fm::Handle(acVariosProdutos, &QAction::triggered, this, [] { Janelas::Abre(u"T_fmDIProdutos"_s); });
    // The export button stays off the tool bar; the action follows the export right.
    buMSExcel->hide();
}

T_fmCNProdutos::~T_fmCNProdutos()
{
    // The save's transaction is ended first, while the data sets and their handlers are still
    // there.
    transacao_.reset();
    for (TDataSet *d : std::initializer_list<TDataSet *>{qeDados, qeAmbientes, qeUnidades}) {
        // The data sets outlive this body, since they are destroyed with the base class and the
        // child objects. Their handlers captured this window, so an event raised while they close
        // would run code on a window already half destroyed; emptying the handlers prevents that.
        d->OnNewRecord = {};
        d->AfterInsert = {};
        d->AfterEdit = {};
        d->BeforePost = {};
        d->AfterPost = {};
        d->AfterCancel = {};
        d->AfterDelete = {};
        d->OnCalcFields = {};
    }
    // FormShow's wrapper for this event also captured the window and touches transacao_, which is
    // gone by the time the base class is destroyed.
    qeDados->OnPostError = {};
}

qint32 T_fmCNProdutos::CodigoCarregado() const
{
    // Gives 0 for a closed or empty data set and for a product still being inserted, whose typed
    // code has no saved row behind it. In edit state the code is returned. The callers take a
    // value above zero as "there is a saved product to hang lines on".
    if (!qeDados->Active() || qeDados->IsEmpty() || qeDados->State() == dsInsert) return 0;
    return qeDados->FieldByName(u"Código"_s)->AsInteger();
}

// ---------------------------------------------------------------------------------------------
// Fields of the record

void T_fmCNProdutos::criaCampos()
{
    const auto campo = [this](const QString &nome, TFieldType tipo, int tamanho = 0) {
        return qeDados->AddField(nome, tipo, fkData, tamanho);
    };
    TField *codigo = campo(u"Código"_s, TFieldType::Integer);
    FuncoesGerais::FieldPropProdutos(codigo);
    codigo->Required = true;
    codigo->OnSetText = [this](TField *f, const QString &texto) { qeDadosCodigoSetText(f, texto); };
    campo(u"Descrição"_s, TFieldType::String, 50)->Required = true;
    // Twenty characters is also the length to which ControlEnter cuts the description when it
    // suggests this text; the two numbers have to change together.
    campo(u"Apelido"_s, TFieldType::String, 20)->DisplayLabel = u"Descrição abrev."_s;
    campo(u"Tipo"_s, TFieldType::String, 1)->Required = true;
    campo(u"Categoria"_s, TFieldType::Smallint)->Required = true;
    campo(u"UNA"_s, TFieldType::String, 2)->Required = true;
    TField *fator = campo(u"UNAFator"_s, TFieldType::Float);
    fator->Required = true;
    fator->DisplayLabel = u"Fator"_s;
    campo(u"UNE"_s, TFieldType::String, 2)->Required = true;
    campo(u"Disponível"_s, TFieldType::Boolean)->Required = true;
    campo(u"Fracionado"_s, TFieldType::Boolean)->Required = true;
    TField *peso = campo(u"Peso"_s, TFieldType::Float);
    peso->DisplayFormat = u",0.000 KG"_s;
    peso->EditFormat = u"0.000"_s;
    TField *custo = campo(u"PercentualDeCusto"_s, TFieldType::Float);
    // The quoted sign is plain text added on display, and the edit format leaves it out so that
    // the operator types just the number.
    custo->DisplayFormat = u"#0.##'%'"_s;
    custo->EditFormat = u"#0.##"_s;
    custo->DisplayLabel = u"Custo %"_s;
    TField *lucro = campo(u"PercentualDeLucro"_s, TFieldType::Float);
    lucro->DisplayFormat = u"#0.##'%'"_s;
    lucro->EditFormat = u"#0"_s;
    lucro->DisplayLabel = u"Lucro %"_s;
    for (const char *nome : {"Alíquota", "AliquotaICMS", "AliquotaIPI", "AliquotaPIS", "AliquotaCONFINS"})
        campo(QString::fromUtf8(nome), TFieldType::Float)->DisplayFormat = u"#0.##'%'"_s;
    // The first table's field has no number: i = 1 gives PreçoDeVenda, i = 2 gives PreçoDeVenda2,
    // up to PreçoDeVenda5. The price edits and the export query build their names by the same
    // rule.
    for (int i = 1; i <= 5; ++i) {
        TField *preco = campo(i == 1 ? u"PreçoDeVenda"_s : u"PreçoDeVenda"_s + QString::number(i), TFieldType::Currency);
        preco->Currency = true;
        // Two decimals are shown at least and four at most, so 1.5 shows two decimals and 1.2345
        // all four; the part after the semicolon puts a negative price in parentheses.
        preco->DisplayFormat = u",0.00##;(,0.00##)"_s;
        preco->EditFormat = u"#0.##"_s;
        preco->DisplayLabel = Funcoes::PrecoDeVendaDescricao(i);
        preco->Tag |= 1;   // a typed zero stays zero
    }
    // The same bit as on the prices: a Status of 0 is a real value, meaning that no option is set,
    // and has to be kept as zero.
    campo(u"Status"_s, TFieldType::Integer)->Tag |= 1;
    campo(u"ImprimirAProdução"_s, TFieldType::Boolean)->Tag |= 1;
    TField *compra = campo(u"PreçoDeCompra"_s, TFieldType::Currency);
    compra->Currency = true;
    compra->DisplayFormat = u",0.00##;(,0.00##)"_s;

    // Computed for display on every change of the record.
    TField *precoDeCusto = qeDados->AddField(u"PreçoDeCusto"_s, TFieldType::Currency, fkCalculated);
    precoDeCusto->Currency = true;
    // The cost is shown with four fixed decimals, because the cost of small units is lost at two;
    // the ideal price below uses the two to four decimals of the sale prices.
    precoDeCusto->DisplayFormat = u",0.0000;(,0.0000)"_s;
    precoDeCusto->DisplayLabel = u"Preço de custo"_s;
    TField *precoIdeal = qeDados->AddField(u"PreçoIdeal"_s, TFieldType::Currency, fkCalculated);
    precoIdeal->Currency = true;
    precoIdeal->DisplayFormat = u",0.00##;(,0.00##)"_s;
    precoIdeal->DisplayLabel = u"Preço ideal"_s;
}

// Fills the two calculated fields from the row's type, code and profit percentage. The cost is
// looked up by product code, whereas the percentage is read from the row itself, so the ideal
// price follows a percentage that is still being edited.
void T_fmCNProdutos::calculaPrecos(TDataSet *d)
{
    TField *custo = d->FieldByName(u"PreçoDeCusto"_s);
    TField *ideal = d->FieldByName(u"PreçoIdeal"_s);
    const QString tipo = d->FieldByName(u"Tipo"_s)->AsString();
    const qint32 codigo = d->FieldByName(u"Código"_s)->AsInteger();
    // Types S, G and X have no cost price here, and neither has a row without a code. Both fields
    // are cleared so that they show blank instead of a zero that looks like a calculated price.
    if (!tipoEntre(tipo, "BCFIPRT") || codigo <= 0) {
        custo->Clear();
        ideal->Clear();
        return;
    }
    const Currency preco = FuncoesGerais::PrecoDeCusto(codigo);
    custo->SetAsCurrency(preco);
    ideal->SetAsCurrency(FuncoesGerais::PrecoIdeal(preco, d->FieldByName(u"PercentualDeLucro"_s)->AsFloat()));
}

// ---------------------------------------------------------------------------------------------
// Pages

void T_fmCNProdutos::criaPaginaGeral()
{
    pcCampos->setTabText(0, u"Geral"_s);
    auto *grade = new QGridLayout(tsCampos);
    int linha = 0;
    // The lambda holds linha by reference, so each ++linha between the calls moves the following
    // pairs one row down. The width counts the control's columns and not the label's: the
    // description has its label in column 2 and its edit over columns 3 to 5.
    const auto par = [&](const QString &texto, QWidget *controle, int coluna, int largura = 1) {
        grade->addWidget(rotuloDoCadastro(texto, controle), linha, coluna);
        grade->addWidget(controle, linha, coluna + 1, 1, largura);
    };

    edCodigo = ligadoAoCadastro(new TDBEdit, "edCodigo", dsDados, u"Código"_s);
    edDescricao = ligadoAoCadastro(new TDBEdit, "edDescricao", dsDados, u"Descrição"_s);
    edApelido = ligadoAoCadastro(new TDBEdit, "edApelido", dsDados, u"Apelido"_s);
    par(u"&Código:"_s, edCodigo, 0);
    par(u"D&escrição:"_s, edDescricao, 2, 3);
    ++linha;
    par(u"&Descrição abrev.:"_s, edApelido, 0);
    cbTipo = ligadoAoCadastro(new TDBLookupComboBox, "cbTipo", dsDados, u"Tipo"_s);
    fmDBSimples::LigaLista(cbTipo, dsDados, u"Tipo"_s, fmDBSimples::ListaFixa(this, tiposDeProduto(), TFieldType::String));
    par(u"&Tipo:"_s, cbTipo, 2);
    TDataSource *categorias = nullptr;
    listaDeReferencia(this, u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s, categorias)
        ->setObjectName(u"qeCategorias"_s);
    cbCategoria = ligadoAoCadastro(new TDBLookupComboBox, "cbCategoria", dsDados, u"Categoria"_s);
    fmDBSimples::LigaLista(cbCategoria, dsDados, u"Categoria"_s, categorias);
    par(u"C&ategoria:"_s, cbCategoria, 4);
    // Created here but placed further down, in the rows of option boxes; until then it is in no
    // layout.
    chAtivo = ligadoAoCadastro(new TDBCheckBox, "chAtivo", dsDados, u"Ativo"_s);
    chAtivo->setText(u"&Ativo"_s);
    ++linha;

    // Each suggestion has two letters, the length declared for the UNA and UNE fields.
    const QStringList unidades = {u"UN"_s, u"CX"_s, u"KG"_s, u"GR"_s, u"LT"_s, u"ML"_s, u"PC"_s, u"DZ"_s, u"FD"_s, u"PT"_s};
    cbUNA = ligadoAoCadastro(new TDBComboBox, "cbUNA", dsDados, u"UNA"_s);
    cbUNA->SetDropDown(true);
    cbUNA->addItems(unidades);
    cbUNE = ligadoAoCadastro(new TDBComboBox, "cbUNE", dsDados, u"UNE"_s);
    cbUNE->SetDropDown(true);
    cbUNE->addItems(unidades);
    edUNAFator = ligadoAoCadastro(new TDBNumericEdit, "edUNAFator", dsDados, u"UNAFator"_s);
    par(u"Aq&uisição:"_s, cbUNA, 0);
    par(u"&Fator:"_s, edUNAFator, 2);
    par(u"Esto&cagem:"_s, cbUNE, 4);
    ++linha;

    TDataSource *setores = nullptr, *impressoras = nullptr;
    // The object names of this query and the next are not decoration: criaDistribuicao finds both
    // by name, so that the distribution grid reads sectors and printers from the same lists as
    // these combos.
    listaDeReferencia(this, u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s, setores)
        ->setObjectName(u"qeSetores"_s);
    listaDeReferencia(this, u"SELECT Código, Descrição FROM Impressoras ORDER BY Descrição"_s, impressoras)
        ->setObjectName(u"qeImpressoras"_s);
    cbSetor = ligadoAoCadastro(new TDBLookupComboBox, "cbSetor", dsDados, u"Setor"_s);
    fmDBSimples::LigaLista(cbSetor, dsDados, u"Setor"_s, setores);
    cbSetor->setPlaceholderText(u"(Não informado)"_s);
    cbImpressora = ligadoAoCadastro(new TDBLookupComboBox, "cbImpressora", dsDados, u"Impressora"_s);
    fmDBSimples::LigaLista(cbImpressora, dsDados, u"Impressora"_s, impressoras);
    cbImpressora->setPlaceholderText(u"(Não imprimir)"_s);
    edPeso = ligadoAoCadastro(new TDBNumericEdit, "edPeso", dsDados, u"Peso"_s);
    par(u"&Setor:"_s, cbSetor, 0);
    par(u"&Impressora:"_s, cbImpressora, 2);
    par(u"&Peso:"_s, edPeso, 4);
    chFracionado = ligadoAoCadastro(new TDBCheckBox, "chFracionado", dsDados, u"Fracionado"_s);
    chFracionado->setText(u"Fracionável"_s);
    chComandaDobrada = ligadoAoCadastro(new TDBCheckBox, "chComandaDobrada", dsDados, u"ComandaDobrada"_s);
    chComandaDobrada->setText(u"&Dobar impressão:"_s);
    ++linha;

    edPercentualDeCusto = ligadoAoCadastro(new TDBNumericEdit, "edPercentualDeCusto", dsDados, u"PercentualDeCusto"_s);
    edPrecoDeCusto = ligadoAoCadastro(new TDBEdit, "edPrecoDeCusto", dsDados, u"PreçoDeCusto"_s);
    edPrecoDeCompra = ligadoAoCadastro(new TDBEdit, "edPrecoDeCompra", dsDados, u"PreçoDeCompra"_s);
    FuncoesForm::SetTag(edPrecoDeCompra, -1);   // kept by the purchases
    par(u"Custo %:"_s, edPercentualDeCusto, 0);
    par(u"Preço de custo:"_s, edPrecoDeCusto, 2);
    par(u"Preço de compra:"_s, edPrecoDeCompra, 4);
    ++linha;

    chDisponivel = ligadoAoCadastro(new TDBCheckBox, "chDisponivel", dsDados, u"Disponível"_s);
    chDisponivel->setText(u"&Disponível para venda"_s);
    grade->addWidget(chDisponivel, linha, 0, 1, 2);
    edLucroPercentual = ligadoAoCadastro(new TDBNumericEdit, "edLucroPercentual", dsDados, u"PercentualDeLucro"_s);
    edPrecoIdeal = ligadoAoCadastro(new TDBEdit, "edPrecoIdeal", dsDados, u"PreçoIdeal"_s);
    par(u"Lucro %:"_s, edLucroPercentual, 2);
    par(u"Preço ideal:"_s, edPrecoIdeal, 4);
    ++linha;

    // One edit per price table in use, labelled with the table's name.
    QList<TDBEdit *> edits;
    QList<QLabel *> rotulos;
    for (int i = 1; i <= 5; ++i) {
        const QString campoPreco = i == 1 ? u"PreçoDeVenda"_s : u"PreçoDeVenda"_s + QString::number(i);
        const QByteArray nome = i == 1 ? QByteArray("edPrecoDeVenda") : "edPrecoDeVenda" + QByteArray::number(i);
        // The name is kept in a local variable because constData points into it; the pointer has
        // to stay valid until ligadoAoCadastro has copied the text.
        auto *ed = ligadoAoCadastro(new TDBNumericEdit, nome.constData(), dsDados, campoPreco);
        auto *l = rotuloDoCadastro(Funcoes::PrecoDeVendaDescricao(i) + u':', ed);
        l->setObjectName(i == 1 ? u"laPrecoDeVenda"_s : u"laPrecoDeVenda"_s + QString::number(i));
        // The column works out as 0, 2 and 4 for tables 1 to 3, then as 0 and 2 again for tables 4
        // and 5, since 6 % 6 is 0 and 8 % 6 is 2. The row moves on after the third, so the last
        // two prices start a new line under the first ones.
        grade->addWidget(l, linha, 2 * (i - 1) % 6);
        grade->addWidget(ed, linha, 2 * (i - 1) % 6 + 1);
        if (i == 3) ++linha;
        edits << ed;
        rotulos << l;
    }
    // The position in the lists is the table number less one. All five members are set whatever
    // the number of tables in use, because aplicaRegras and ControlEnter address them by name.
    edPrecoDeVenda = edits[0], edPrecoDeVenda2 = edits[1], edPrecoDeVenda3 = edits[2], edPrecoDeVenda4 = edits[3],
    edPrecoDeVenda5 = edits[4];
    laPrecoDeVenda = rotulos[0], laPrecoDeVenda2 = rotulos[1], laPrecoDeVenda3 = rotulos[2],
    laPrecoDeVenda4 = rotulos[3], laPrecoDeVenda5 = rotulos[4];
    ++linha;

    chComissionado = ligadoAoCadastro(new TDBCheckBox, "chComissionado", dsDados, u"Comissionado"_s);
    chComissionado->setText(u"Comissionado"_s);
    // This box and the next are plain check boxes with no data field. Each stands for one bit of
    // Status: carregaOpcoes ticks it from the record and opcoesMarcadas reads it back.
    chEditarPreco = new QCheckBox(u"Editar preço"_s);
    chEditarPreco->setObjectName(u"chEditarPreco"_s);
    chImprimirSeparado = new QCheckBox(u"Imprimir separado"_s);
    chImprimirSeparado->setObjectName(u"chImprimirSeparado"_s);
    cbImprimirAProducao = ligadoAoCadastro(new TDBCheckBox, "cbImprimirAProducao", dsDados, u"ImprimirAProdução"_s);
    cbImprimirAProducao->setText(u"&Imprimir a produção"_s);
    // The option boxes in two rows of their own, so that the six columns above stay narrow
    // enough for a work area of 800 points.
    for (const QList<QWidget *> &caixas : {QList<QWidget *>{chAtivo, chFracionado, chComandaDobrada},
                                          QList<QWidget *>{chComissionado, chEditarPreco, chImprimirSeparado,
                                                           cbImprimirAProducao}}) {
        auto *fila = new QHBoxLayout;
        for (QWidget *caixa : caixas) fila->addWidget(caixa);
        fila->addStretch(1);
        grade->addLayout(fila, linha, 0, 1, 6);
        ++linha;
    }

    edEstoqueMinimo = ligadoAoCadastro(new TDBNumericEdit, "edEstoqueMinimo", dsDados, u"EstoqueMínimo"_s);
    edEstoqueMaximo = ligadoAoCadastro(new TDBNumericEdit, "edEstoqueMaximo", dsDados, u"EstoqueMáximo"_s);
    par(u"Estoque mínimo:"_s, edEstoqueMinimo, 0);
    par(u"Estoque máximo:"_s, edEstoqueMaximo, 2);
    ++linha;
    // The empty last row takes the spare height, which keeps the rows above it together at the
    // top.
    grade->setRowStretch(linha, 1);

    // The price tables beyond the configured number are not offered at all.
    const int tabelas = Funcoes::PrecosDeVenda();
    // With three tables configured, positions 3 and 4 are hidden, which are the prices 4 and 5,
    // each with its label. The controls still exist and stay bound; with five tables the loop does
    // not run.
    for (int i = tabelas; i < 5; ++i) {
        edits[i]->hide();
        rotulos[i]->hide();
    }
}

void T_fmCNProdutos::criaPaginaFiscal()
{
    tsFiscal = new QWidget;
    tsFiscal->setObjectName(u"fiscal"_s);
    pcCampos->addTab(tsFiscal, u"Fiscal"_s);
    auto *grade = new QGridLayout(tsFiscal);
    int linha = 0;
    const auto par = [&](const QString &texto, QWidget *controle, int coluna = 0) {
        grade->addWidget(rotuloDoCadastro(texto, controle), linha, coluna);
        grade->addWidget(controle, linha, coluna + 1);
    };
    // The values are declared as strings because the codes differ by their zeros: "0" is an
    // origin, "00" an ICMS situation and "000" an entry of the Simples Nacional list.
    const auto lista = [this](const char *nome, const char *campo, const QList<std::pair<QVariant, QString>> &itens) {
        auto *c = ligadoAoCadastro(new TDBLookupComboBox, nome, dsDados, QString::fromUtf8(campo));
        fmDBSimples::LigaLista(c, dsDados, QString::fromUtf8(campo), fmDBSimples::ListaFixa(this, itens, TFieldType::String));
        return c;
    };
    cbOrigem = lista("cbOrigem", "Origem",
                     codigosFiscais({
                         {"0", "Nacional, exceto as indicadas nos códigos 3 a 5"},
                         {"1", "Estrangeira - Importação direta, exceto a indicada no código 6"},
                         {"2", "Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7"},
                         {"3", "Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40%"},
                         {"4", "Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos "
                               "básicos"},
                         {"5", "Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%"},
                         {"6", "Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX"},
                         {"7", "Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista "
                               "da CAMEX"},
                     }));
    par(u"Origem:"_s, cbOrigem);
    ++linha;
    cbCSTICMS = lista("cbCSTICMS", "CSTICMS",
                      codigosFiscais({
                          {"00", "Tributada integralmente"},
                          {"10", "Tributada e com cobrança do ICMS por substituição tributação"},
                          {"20", "Com redução de base de cálculo"},
                          {"30", "Isenta ou não tributada e com cobrança do ICMS por substituição tributária"},
                          {"40", "Isenta"},
                          {"41", "Não tributada"},
                          {"50", "Suspensão"},
                          {"51", "Diferimento"},
                          {"60", "ICMS cobrado anteriormente por substituição tributária"},
                          {"70", "Com redução de base de cálculo e cobrança do ICMS por substituição tributária"},
                          {"80", "Part 10"},
                          {"81", "Part 90"},
                          {"90", "Outras"},
                          {"91", "ICMS Outra UF"},
                          {"92", "ICMS Simples Nacional"},
                      }));
    edAliquotaICMS = ligadoAoCadastro(new TDBNumericEdit, "edAliquotaICMS", dsDados, u"AliquotaICMS"_s);
    par(u"CST ICMS:"_s, cbCSTICMS);
    par(u"Alíquota ICMS:"_s, edAliquotaICMS, 2);
    ++linha;
    // Despite its name, the CSTIPI field holds the Simples Nacional code of the ICMS, and
    // AliquotaIPI beside it the rate of the credit allowed, as the captions below say. Code that
    // reads these columns must not take them for the IPI tax.
    cbCSTIPI = lista("cbCSTIPI", "CSTIPI",
                     codigosFiscais({
                         {"000", "Vazio"},
                         {"101", "Tributada pelo Simples Nacional com permissão de crédito"},
                         {"102", "Tributada pelo Simples Nacional sem permissão de crédito"},
                         {"103", "Isenção do ICMS no Simples Nacional para faixa de receita bruta"},
                         {"201", "Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por "
                                 "substituição tributária"},
                         {"202", "Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por "
                                 "substituição tributária"},
                         {"203", "Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do "
                                 "ICMS por substituição tributária"},
                         {"300", "Imune"},
                         {"400", "Não tributada pelo Simples Nacional"},
                         {"500", "ICMS cobrado anteriormente por substituição tributária (substituído) ou por "
                                 "antecipação"},
                         {"900", "Outros"},
                     }));
    edAliquotaIPI = ligadoAoCadastro(new TDBNumericEdit, "edAliquotaIPI", dsDados, u"AliquotaIPI"_s);
    par(u"CST ICMS SIMPLES NACIONAL:"_s, cbCSTIPI);
    par(u"Aliquota Per. Crédito:"_s, edAliquotaIPI, 2);
    ++linha;
    cbCSTPIS = lista("cbCSTPIS", "CSTPIS", codigosPisCofins());
    edAliquotaPIS = ligadoAoCadastro(new TDBNumericEdit, "edAliquotaPIS", dsDados, u"AliquotaPIS"_s);
    par(u"CST PIS:"_s, cbCSTPIS);
    par(u"Alíquota PIS:"_s, edAliquotaPIS, 2);
    ++linha;
    cbCSTCONFINS = lista("cbCSTCONFINS", "CSTCONFINS", codigosPisCofins());
    edAliquotaCONFINS = ligadoAoCadastro(new TDBNumericEdit, "edAliquotaCONFINS", dsDados, u"AliquotaCONFINS"_s);
    par(u"CST COFINS:"_s, cbCSTCONFINS);
    par(u"Alíquota COFINS:"_s, edAliquotaCONFINS, 2);
    ++linha;
    edCFOP = ligadoAoCadastro(new TDBEdit, "edCFOP", dsDados, u"CFOP"_s);
    edEAN = ligadoAoCadastro(new TDBEdit, "edEAN", dsDados, u"EAN"_s);
    par(u"CFOP:"_s, edCFOP);
    par(u"GIN/EAN:"_s, edEAN, 2);
    ++linha;
    edNCM = ligadoAoCadastro(new TDBEdit, "edNCM", dsDados, u"NCM"_s);
    edCEST = ligadoAoCadastro(new TDBEdit, "edCEST", dsDados, u"CEST"_s);
    par(u"NCM:"_s, edNCM);
    par(u"CEST:"_s, edCEST, 2);
    ++linha;
    // The tax situation and its rate keep what other parts of the system wrote: not shown.
    cbTributacao = ligadoAoCadastro(new TDBLookupComboBox, "cbTributacao", dsDados, u"Tributação"_s);
    fmDBSimples::LigaLista(cbTributacao, dsDados, u"Tributação"_s,
                           fmDBSimples::ListaFixa(this,
                                                  {{u"S"_s, u"ISS"_s},
                                                   {u"C"_s, u"ICMS"_s},
                                                   {u"I"_s, u"Isento"_s},
                                                   {u"U"_s, u"Substituição"_s},
                                                   {u"N"_s, u"Não Incidência"_s}},
                                                  TFieldType::String));
    // Hidden but still needed: aplicaRegras opens and closes this edit according to the Tributação
    // letter, and both controls stay bound to the record.
    edAliquota = ligadoAoCadastro(new TDBNumericEdit, "edAliquota", dsDados, u"Alíquota"_s);
    grade->addWidget(cbTributacao, linha, 0);
    grade->addWidget(edAliquota, linha, 1);
    cbTributacao->hide();
    edAliquota->hide();
    grade->setRowStretch(linha + 1, 1);
}

// Builds the preparation notes and the sales page, whose tabs mostraPaginas keeps hidden. Their
// controls take part all the same: aplicaRegras sets their access, carregaOpcoes ticks the boxes,
// and opcoesMarcadas and diasMarcados read them. Dropping a control here means changing those
// methods as well.
void T_fmCNProdutos::criaPaginasOcultas()
{
    tsObservacoes = new QWidget;
    tsObservacoes->setObjectName(u"tsObservacoes"_s);
    pcCampos->addTab(tsObservacoes, u"Modo de preparo"_s);
    auto *notas = new QGridLayout(tsObservacoes);
    meObservacoes = ligadoAoCadastro(new TDBMemo, "meObservacoes", dsDados, u"Observações"_s);
    notas->addWidget(meObservacoes, 0, 0, 1, 4);
    TDataSource *observacoes = nullptr;
    listaDeReferencia(this, u"SELECT Código, Descrição FROM Observações ORDER BY Descrição"_s, observacoes)
        ->setObjectName(u"qeObservacoes"_s);
    // Two rows of four under the memo: note 5 goes to row 2, column 0. The eight combos share one
    // list, and their order in lcObservacoes matters, because aplicaRegras opens each one
    // according to the note before it.
    for (int i = 1; i <= 8; ++i) {
        const QString campoObs = u"Observação"_s + QString::number(i);
        const QByteArray nome = "lcObservacao" + QByteArray::number(i);
        auto *c = ligadoAoCadastro(new TDBLookupComboBox, nome.constData(), dsDados, campoObs);
        fmDBSimples::LigaLista(c, dsDados, campoObs, observacoes);
        notas->addWidget(c, 1 + (i - 1) / 4, (i - 1) % 4);
        lcObservacoes << c;
    }

    tsVendas = new QWidget;
    tsVendas->setObjectName(u"tsVendas"_s);
    pcCampos->addTab(tsVendas, u"Vendas"_s);
    auto *vendas = new QGridLayout(tsVendas);
    auto *dias = new QGroupBox(u"Dias disponíveis na web"_s);
    auto *diasLayout = new QHBoxLayout(dias);
    const char *const nomesDosDias[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
    QList<QCheckBox *> caixas;
    // The week starts on Sunday, so chD1 is Domingo and chD7 Sábado. The position i is also what
    // the bit in Dias is made from, so the order of the names must not change.
    for (int i = 0; i < 7; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(nomesDosDias[i]));
        c->setObjectName(u"chD"_s + QString::number(i + 1));
        diasLayout->addWidget(c);
        caixas << c;
    }
    chD1 = caixas[0], chD2 = caixas[1], chD3 = caixas[2], chD4 = caixas[3], chD5 = caixas[4], chD6 = caixas[5],
    chD7 = caixas[6];
    vendas->addWidget(dias, 0, 0, 1, 4);
    edValidade = ligadoAoCadastro(new TDBNumericEdit, "edValidade", dsDados, u"Validade"_s);
    edValorCalorico = ligadoAoCadastro(new TDBNumericEdit, "edValorCalorico", dsDados, u"ValorCalórico"_s);
    vendas->addWidget(rotuloDoCadastro(u"Validade:"_s, edValidade), 1, 0);
    vendas->addWidget(edValidade, 1, 1);
    vendas->addWidget(rotuloDoCadastro(u"KCal:"_s, edValorCalorico), 1, 2);
    vendas->addWidget(edValorCalorico, 1, 3);
    chConfirmarQDE = new QCheckBox(u"Confirmar quantidade"_s);
    chConfirmarQDE->setObjectName(u"chConfirmarQDE"_s);
    chMaiorPreco = new QCheckBox(u"Maior preço"_s);
    chMaiorPreco->setObjectName(u"chMaiorPreco"_s);
    chQdeNegativa = new QCheckBox(u"Permite quantidade negativa"_s);
    chQdeNegativa->setObjectName(u"chQdeNegativa"_s);
    chConsignado = ligadoAoCadastro(new TDBCheckBox, "chConsignado", dsDados, u"Consignado"_s);
    chConsignado->setText(u"Consignado"_s);
    chImprimirSempre = new QCheckBox(u"Sempre imprimir na nota"_s);
    chImprimirSempre->setObjectName(u"chImprimirSempre"_s);
    vendas->addWidget(chConfirmarQDE, 2, 0, 1, 2);
    vendas->addWidget(chMaiorPreco, 2, 2, 1, 2);
    vendas->addWidget(chQdeNegativa, 3, 0, 1, 2);
    vendas->addWidget(chConsignado, 3, 2, 1, 2);
    vendas->addWidget(chImprimirSempre, 4, 0, 1, 2);
    vendas->setRowStretch(5, 1);

    // Ticking an option edits the product; the boxes are read back into Status and Dias on save.
    for (QCheckBox *c : {chConfirmarQDE, chEditarPreco, chImprimirSempre, chQdeNegativa, chMaiorPreco,
                         chImprimirSeparado, chD1, chD2, chD3, chD4, chD5, chD6, chD7})
        fm::Handle(c, &QCheckBox::clicked, this, [this, c](bool marcado) {
            // The clicked signal comes from the operator and not from setChecked, so loading a
            // record does not start an edit. When the record is already being edited nothing more
            // is needed, as the box itself holds the choice.
            if (carregandoOpcoes_ || qeDados->isEditing()) return;
            if (!dsDados->Edit()) return;
            // For example, with Status at 0 a click on "Maior preço" starts the edit, the reload
            // unticks the box because the stored bit is still off, and this line puts the
            // operator's tick back.
            c->setChecked(marcado);   // the edit reloads the boxes from the row
        });
}

// The name of a branch or room for the distribution grids, from the window's lists.
namespace {

void textoDeReferencia(TField *f, QString &texto, bool exibicao, TQuery *lista, const QString &vazio)
{
    // For editing, the cell gives the bare code, or an empty text for null; names and the "(Não
    // informada)" text are for display and must not end up in the editor.
    if (!exibicao) {
        texto = f->IsNull() ? QString() : QString::number(f->AsInteger());
        return;
    }
    if (f->IsNull()) {
        texto = vazio;
        return;
    }
    // The grid may ask for a text before the window has opened its lists, so the list is opened
    // here when needed.
    if (!lista->Active()) lista->Open();
    const QVariant nome = lista->Lookup(u"Código"_s, f->AsInteger(), u"Descrição"_s);
    // A code that the list does not know is shown as its number, so a row that points to a removed
    // sector still shows something.
    texto = Funcoes::VarIsNullOrEmpty(nome) ? QString::number(f->AsInteger()) : Funcoes::VarAsString(nome);
}

// A code or a description typed into a sector or printer cell; empty clears it.
void codigoDeReferencia(TField *f, const QString &texto, TQuery *lista)
{
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        f->Clear();
        return;
    }
    // A number is tried as a code first. If no row has that code, the same text goes on to the
    // search by description, so a description that starts with a digit can be found as well.
    bool numero = false;
    const int codigo = t.toInt(&numero);
    if (!lista->Active()) lista->Open();
    if (numero && lista->Locate(u"Código"_s, codigo)) {
        f->SetValue(codigo);
        return;
    }
    // Case is ignored and the beginning of the description is enough: "coz" finds "Cozinha". The
    // field receives the code of the row found, not the typed text.
    if (lista->Locate(u"Descrição"_s, t, loCaseInsensitive | loPartialKey)) {
        f->SetValue(lista->FieldByName(u"Código"_s)->Value());
        return;
    }
    // Reached when both searches have failed. The field has not been touched up to here, so the
    // cell keeps its former value.
    Funcoes::MyExcept_Sorry(u"'"_s + t + u"' não encontrado."_s);
}

} // namespace

// Builds the two grids of the page, rooms and branches. Each has two data sets with the same
// fields, a query for a saved product and a memory table for one not yet saved, so the grid's
// source can point to either without changes to its columns.
void T_fmCNProdutos::criaDistribuicao()
{
    tsDistribuicao = new QWidget;
    tsDistribuicao->setObjectName(u"tsDistribuicao"_s);
    pcCampos->addTab(tsDistribuicao, u"Distribuição"_s);
    auto *layout = new QVBoxLayout(tsDistribuicao);

    auto *setores = findChild<TQuery *>(u"qeSetores"_s);
    auto *impressoras = findChild<TQuery *>(u"qeImpressoras"_s);
    // Serves the rooms and the branches alike. It is copied into each data set's OnCalcFields and
    // runs after this method has returned, so it captures the window and no local variable.
    const auto nomes = [this](TDataSet *d) {
        const qint16 unidade = qint16(d->FieldByName(u"Unidade"_s)->AsInteger());
        TInfoUnidade info;
        FuncoesInfo::GetInfoUnidade(unidade, info);
        d->FieldByName(u"Unidade_Nome"_s)->SetValue(info.Nome);
        // FindField returns null on the branch data sets, which have no room name, and the rest is
        // skipped; FieldByName is meant for fields that must be there.
        if (TField *ambiente = d->FindField(u"Ambiente_Nome"_s)) {
            TAInfoUnidadeAmbiente lista;
            FuncoesInfo::GetUnidades_Ambientes(0, lista);
            const qint16 a = qint16(d->FieldByName(u"Ambiente"_s)->AsInteger());
            // A room is identified by branch and number together, so both are compared. When
            // nothing matches, the room's name stays empty.
            for (const TInfoUnidadeAmbiente &i : lista)
                if (i.Unidade == unidade && i.Ambiente == a) ambiente->SetValue(i.Descricao);
        }
    };
    // The rooms and branches of the loaded product, and their pending twins for a new one.
    const auto prepara = [&](TDataSet *d, bool ambientes) {
        auto *un = d->AddField(u"Unidade_Nome"_s, TFieldType::String, fkCalculated, 40);
        un->DisplayLabel = u"Unidade"_s;
        un->ReadOnly = true;
        d->OnCalcFields = nomes;
        // The edit date is stamped at the moment each row is posted, whatever the row held before.
        d->BeforePost = [](TDataSet *s) { s->FieldByName(u"DataDeEdição"_s)->SetAsDateTime(TDateTime::now()); };
        if (ambientes) {
            auto *an = d->AddField(u"Ambiente_Nome"_s, TFieldType::String, fkCalculated, 40);
            an->DisplayLabel = u"Ambiente"_s;
            an->ReadOnly = true;
        }
    };
    // Adds the field when it is not there yet, Setor as a small integer and the printer as an
    // integer, as in the memory table's definitions. The handlers capture the list and the empty
    // text by value, because they live on after this method ends.
    const auto referencia = [](TDataSet *d, const QString &campo, TQuery *lista, const QString &vazio) {
        TField *f = d->FindField(campo);
        if (!f) f = d->AddField(campo, campo == u"Setor" ? TFieldType::Smallint : TFieldType::Integer, fkData);
        f->OnGetText = [lista, vazio](TField *s, QString &t, bool exibe) { textoDeReferencia(s, t, exibe, lista, vazio); };
        f->OnSetText = [lista](TField *s, const QString &t) { codigoDeReferencia(s, t, lista); };
    };
    // Goes through the fields that exist at that moment and hides those not named. It is therefore
    // called last for each data set, after the calculated and reference fields have been added.
    const auto colunas = [](TDataSet *d, const QStringList &visiveis) {
        for (TField *f : d->Fields()) f->Visible = visiveis.contains(f->FieldName(), Qt::CaseInsensitive);
    };

    qeAmbientes = new TQuery(this);
    qeAmbientes->setObjectName(u"qeAmbientes"_s);
    qeAmbientes->SetSQL(u"SELECT *\nFROM Produtos_Ambientes\nWHERE Produto = :P\nORDER BY Unidade, Ambiente"_s);
    // The definitions repeat the fields declared on the query side, with the same names and types;
    // a field added to one has to be added to the other, or the grid would lose a column when its
    // source changes.
    tbAmbientesNovos = new TMemTable(this);
    tbAmbientesNovos->setObjectName(u"tbAmbientesNovos"_s);
    tbAmbientesNovos->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    tbAmbientesNovos->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbAmbientesNovos->AddFieldDef(u"Ambiente"_s, TFieldType::Smallint);
    tbAmbientesNovos->AddFieldDef(u"DataDeEdição"_s, TFieldType::DateTime);
    tbAmbientesNovos->AddFieldDef(u"Status"_s, TFieldType::Integer);
    tbAmbientesNovos->AddFieldDef(u"Setor"_s, TFieldType::Smallint);
    tbAmbientesNovos->AddFieldDef(u"Impressora"_s, TFieldType::Integer);
    for (TDataSet *d : std::initializer_list<TDataSet *>{qeAmbientes, tbAmbientesNovos}) {
        // The type is chosen by the first letter: Produto and Status become integers, Unidade and
        // Ambiente small integers. Setor would be taken for an integer by this rule, which is one
        // reason to leave it to referencia below.
        for (const char *c : {"Produto", "Unidade", "Ambiente", "Status"})
            d->AddField(QString::fromUtf8(c), c[0] == 'P' || c[0] == 'S' ? TFieldType::Integer : TFieldType::Smallint, fkData);
        d->AddField(u"DataDeEdição"_s, TFieldType::DateTime, fkData);
        prepara(d, true);
        referencia(d, u"Setor"_s, setores, u"(Não informada)"_s);
        referencia(d, u"Impressora"_s, impressoras, u"(Não informada)"_s);
        colunas(d, {u"Unidade_Nome"_s, u"Ambiente_Nome"_s, u"Setor"_s, u"Impressora"_s});
    }
    dsAmbientes = new TDataSource(this);
    dsAmbientes->setObjectName(u"dsAmbientes"_s);
    dsAmbientes->Tag |= 1;
    dsAmbientes->SetDataSet(qeAmbientes);
    auto *tituloAmbientes = new QLabel(u"Ambientes de estoque e impressão"_s);
    grAmbientes = new TDBGrid;
    grAmbientes->setObjectName(u"grAmbientes"_s);
    grAmbientes->SetDataSource(dsAmbientes);
    grAmbientes->setAlternatingRowColors(true);
    tituloAmbientes->setBuddy(grAmbientes);
    layout->addWidget(tituloAmbientes);
    layout->addWidget(grAmbientes, 2);

    qeUnidades = new TQuery(this);
    qeUnidades->setObjectName(u"qeUnidades"_s);
    qeUnidades->SetSQL(u"SELECT *\nFROM Produtos_Unidades\nWHERE Produto = :P\nORDER BY Unidade"_s);
    tbUnidadesNovas = new TMemTable(this);
    tbUnidadesNovas->setObjectName(u"tbUnidadesNovas"_s);
    tbUnidadesNovas->AddFieldDef(u"Produto"_s, TFieldType::Integer);
    tbUnidadesNovas->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbUnidadesNovas->AddFieldDef(u"DataDeEdição"_s, TFieldType::DateTime);
    tbUnidadesNovas->AddFieldDef(u"Ativo"_s, TFieldType::Boolean);
    tbUnidadesNovas->AddFieldDef(u"Status"_s, TFieldType::Integer);
    tbUnidadesNovas->AddFieldDef(u"PreçoDeVenda"_s, TFieldType::Currency);
    for (TDataSet *d : std::initializer_list<TDataSet *>{qeUnidades, tbUnidadesNovas}) {
        d->AddField(u"Produto"_s, TFieldType::Integer, fkData);
        d->AddField(u"Unidade"_s, TFieldType::Smallint, fkData);
        d->AddField(u"DataDeEdição"_s, TFieldType::DateTime, fkData);
        // The text before the semicolon stands for true and the one after it for false.
        d->AddField(u"Ativo"_s, TFieldType::Boolean, fkData)->DisplayValues = u"Sim;Não"_s;
        d->AddField(u"Status"_s, TFieldType::Integer, fkData);
        d->AddField(u"PreçoDeVenda"_s, TFieldType::Currency, fkData);
        // Passing false leaves out the room name, so the shared calculation fills in just the
        // branch.
        prepara(d, false);
        colunas(d, {u"Unidade_Nome"_s, u"Ativo"_s});
    }
    dsUnidades = new TDataSource(this);
    dsUnidades->setObjectName(u"dsUnidades"_s);
    dsUnidades->Tag |= 1;
    dsUnidades->SetDataSet(qeUnidades);
    auto *tituloUnidades = new QLabel(u"Unidades"_s);
    grUnidades = new TDBGrid;
    grUnidades->setObjectName(u"grUnidades"_s);
    grUnidades->SetDataSource(dsUnidades);
    grUnidades->setAlternatingRowColors(true);
    tituloUnidades->setBuddy(grUnidades);
    layout->addWidget(tituloUnidades);
    layout->addWidget(grUnidades, 1);
}

void T_fmCNProdutos::criaFornecedoresEComposicao()
{
    // Makes the row of buttons for one page and hands the three actions back through the reference
    // arguments. The number in linhas, 1 for suppliers and 2 for composition, tells AbreLinhas
    // which list the button belongs to.
    const auto botoes = [this](QWidget *pagina, const char *prefixo, QAction *&novo, QAction *&editar,
                               QAction *&excluir, int linhas) {
        auto *barra = new QHBoxLayout;
        const auto acao = [&](const char *sufixo, const QString &texto) {
            auto *a = new QAction(texto, this);
            a->setObjectName(QString::fromLatin1(prefixo) + QString::fromLatin1(sufixo));
            auto *b = new QToolButton(pagina);
            // The first two letters of the prefix are cut off and replaced: "acFornecedores" with
            // "Novo" names the button buFornecedoresNovo, while its action is acFornecedoresNovo.
            b->setObjectName(u"bu"_s + QString::fromLatin1(prefixo).mid(2) + QString::fromLatin1(sufixo));
            b->setDefaultAction(a);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            barra->addWidget(b);
            fm::Handle(a, &QAction::triggered, this, [this, linhas, sufixo] {
                // The tens carry the list and the units the operation. "Novo" is told by its N and
                // gives 1, "Editar" by the d in second place and gives 2, and "Excluir" is left
                // with 3, so editing a component sends 22 and deleting a supplier 13. Another
                // suffix would fall into 3, the deletion.
                AbreLinhas(linhas * 10 + (sufixo[0] == 'N' ? 1 : sufixo[1] == 'd' ? 2 : 3));
            });
            return a;
        };
        novo = acao("Novo", u"Novo"_s);
        editar = acao("Editar", u"Editar"_s);
        excluir = acao("Excluir", u"Excluir"_s);
        barra->addStretch(1);
        return barra;
    };

    tsFornecedores = new QWidget;
    tsFornecedores->setObjectName(u"tsFornecedores"_s);
    pcCampos->addTab(tsFornecedores, u"Fornecedores"_s);
    auto *fornecedores = new QVBoxLayout(tsFornecedores);
    fornecedores->addLayout(botoes(tsFornecedores, "acFornecedores", acFornecedoresNovo, acFornecedoresEditar,
                                   acFornecedoresExcluir, 1));
    qeFornecedores = new TQuery(this);
    qeFornecedores->setObjectName(u"qeFornecedores"_s);
    // The query is not locked as read-only, because the line dialog works on this same data set
    // through SetFormDataSet; the grid is read-only instead, so changes go through that dialog.
    qeFornecedores->SetSQL(u"SELECT Produto, Fornecedor, DataDeEdição, Status, Preço, CódigoDeBarras, Referência "
                           "FROM Produtos_Fornecedores WHERE Produto = :P"_s);
    auto *nome = qeFornecedores->AddField(u"Fornecedores_Nome"_s, TFieldType::String, fkCalculated, 60);
    nome->DisplayLabel = u"Fornecedor"_s;
    qeFornecedores->OnCalcFields = [](TDataSet *d) {
        TInfoFavorecido info;
        FuncoesInfo::GetInfoFornecedor(d->FieldByName(u"Fornecedor"_s)->AsInteger(), info);
        d->FieldByName(u"Fornecedores_Nome"_s)->SetValue(info.Nome);
    };
    // Done after opening because the columns of the SELECT are available then; before that just
    // the calculated name has been declared. Produto, Fornecedor, DataDeEdição and Status stay in
    // the row but out of the grid, and Fornecedor is still used as the key for editing.
    qeFornecedores->AfterOpen = [](TDataSet *d) {
        const QStringList visiveis = {u"Fornecedores_Nome"_s, u"Preço"_s, u"CódigoDeBarras"_s, u"Referência"_s};
        for (TField *f : d->Fields()) f->Visible = visiveis.contains(f->FieldName(), Qt::CaseInsensitive);
        if (TField *preco = d->FindField(u"Preço"_s)) preco->DisplayFormat = u",0.00"_s;
    };
    dsFornecedores = new TDataSource(this);
    dsFornecedores->Tag |= 1;
    dsFornecedores->SetDataSet(qeFornecedores);
    grFornecedores = new TDBGrid;
    grFornecedores->setObjectName(u"grFornecedores"_s);
    grFornecedores->SetDataSource(dsFornecedores);
    grFornecedores->SetReadOnly(true);
    fornecedores->addWidget(grFornecedores, 1);

    tsComposicao = new QWidget;
    tsComposicao->setObjectName(u"tsComposicao"_s);
    pcCampos->addTab(tsComposicao, u"Composição"_s);
    auto *composicao = new QVBoxLayout(tsComposicao);
    composicao->addLayout(
        botoes(tsComposicao, "acComposicao", acComposicaoNovo, acComposicaoEditar, acComposicaoExcluir, 2));
    qeComposicao = new TQuery(this);
    qeComposicao->setObjectName(u"qeComposicao"_s);
    // Produto is the product that is made and Produto2 the component that goes into it; QDE is the
    // component's quantity.
    qeComposicao->SetSQL(u"SELECT Produto, Produto2, DataDeEdição, Status, QDE, Fator, Baixar, Observações, "
                         "ProdutoRelacionado, AtendimentosRelacionados, PreçoZero\nFROM Produtos_Composições\n"
                         "WHERE Produto = :P"_s);
    qeComposicao->AddField(u"Produto2Descrição"_s, TFieldType::String, fkCalculated, 60)->DisplayLabel = u"Descrição"_s;
    qeComposicao->AddField(u"Produto2UN"_s, TFieldType::String, fkCalculated, 3)->DisplayLabel = u"UN"_s;
    auto *custoComp = qeComposicao->AddField(u"Produto2PreçoDeCusto"_s, TFieldType::Currency, fkCalculated);
    custoComp->DisplayFormat = u",0.0000"_s;
    custoComp->DisplayLabel = u"Preço de custo"_s;
    auto *custoTotal = qeComposicao->AddField(u"Produto2Custo"_s, TFieldType::Currency, fkCalculated);
    custoTotal->DisplayFormat = u",0.0000;(,0.0000);"_s;
    custoTotal->DisplayLabel = u"Custo"_s;
    auto *pesoComp = qeComposicao->AddField(u"Peso"_s, TFieldType::Float, fkCalculated);
    pesoComp->DisplayFormat = u",0.000 KG"_s;
    // Runs for each component row and fills the five calculated columns: description, unit, unit
    // cost, total cost and weight. The values are looked up by the component's code, so they
    // follow the component's own record and are not stored with the line.
    qeComposicao->OnCalcFields = [](TDataSet *d) {
        TInfoProduto info;
        const qint32 componente = d->FieldByName(u"Produto2"_s)->AsInteger();
        FuncoesInfo::GetInfoProduto(componente, info);
        const double qde = d->FieldByName(u"QDE"_s)->AsFloat();
        d->FieldByName(u"Produto2Descrição"_s)->SetValue(info.Descricao);
        d->FieldByName(u"Produto2UN"_s)->SetValue(info.UNE);
        // A new line has no component yet, so its cost is taken as zero without a look-up.
        const Currency custo = componente > 0 ? FuncoesGerais::PrecoDeCusto(componente) : Currency();
        d->FieldByName(u"Produto2PreçoDeCusto"_s)->SetAsCurrency(custo);
        const Currency total = custo * qde;
        // A total of zero is not written, which leaves the cell blank instead of showing 0,0000.
        if (total != Currency()) d->FieldByName(u"Produto2Custo"_s)->SetAsCurrency(total);
        // The weight is cut, not rounded, to whole grams: 2.0007 kg gives 2.000. The tiny addition
        // makes up for binary fractions: 1 x 1.005 x 1000 comes out as 1004.9999999999999 and
        // would be cut to 1004, but with it the result is 1005 and the weight 1.005.
        d->FieldByName(u"Peso"_s)->SetAsFloat(std::trunc(qde * info.Peso * 1000 + 1e-9) / 1000);
    };
    qeComposicao->AfterOpen = [](TDataSet *d) {
        const QStringList visiveis = {u"Produto2"_s, u"Produto2Descrição"_s, u"Produto2PreçoDeCusto"_s, u"QDE"_s,
                                      u"Produto2UN"_s, u"Peso"_s, u"Produto2Custo"_s, u"Baixar"_s, u"PreçoZero"_s,
                                      u"Observações"_s};
        for (TField *f : d->Fields()) f->Visible = visiveis.contains(f->FieldName(), Qt::CaseInsensitive);
        // Applied again after each opening, because Produto2 comes with the SELECT and is not
        // declared beforehand.
        if (TField *c = d->FindField(u"Produto2"_s)) FuncoesGerais::FieldPropProdutos(c);
        if (TField *z = d->FindField(u"PreçoZero"_s)) z->DisplayLabel = u"Preço Zero"_s;
    };
    dsComposicao = new TDataSource(this);
    dsComposicao->Tag |= 1;
    dsComposicao->SetDataSet(qeComposicao);
    grComposicao = new TDBGrid;
    grComposicao->setObjectName(u"grComposicao"_s);
    grComposicao->SetDataSource(dsComposicao);
    grComposicao->SetReadOnly(true);
    composicao->addWidget(grComposicao, 2);
    composicao->addWidget(new QLabel(u"Este produto é sub-item de:"_s));
    qeComposicoes2 = new TQuery(this);
    qeComposicoes2->setObjectName(u"qeComposicoes2"_s);
    qeComposicoes2->LockType = ltReadOnly;
    // Reads the composition table the other way round, with the loaded product as the component.
    // If product 10 contains product 20, the upper grid of 10 lists 20 and this grid of 20 lists
    // 10.
    qeComposicoes2->SetSQL(u"SELECT C.Produto, P.Descrição\nFROM Produtos_Composições C INNER JOIN Produtos P ON "
                           "C.Produto = P.Código\nWHERE C.Produto2 = :P"_s);
    dsComposicoes2 = new TDataSource(this);
    dsComposicoes2->Tag |= 1;
    dsComposicoes2->SetDataSet(qeComposicoes2);
    grComposicoes2 = new TDBGrid;
    grComposicoes2->setObjectName(u"grComposicoes2"_s);
    grComposicoes2->SetDataSource(dsComposicoes2);
    grComposicoes2->SetReadOnly(true);
    composicao->addWidget(grComposicoes2, 1);
    // A double click loads the component, or the product that holds this one.
    fm::Handle(grComposicao, &QAbstractItemView::doubleClicked, this, [this] {
        // The current row is read without a check of where the click fell, so an empty list has to
        // be turned away first. carregaProduto itself refuses to leave a record that is being
        // edited.
        if (qeComposicao->Active() && !qeComposicao->IsEmpty())
            carregaProduto(qeComposicao->FieldByName(u"Produto2"_s)->AsInteger());
    });
    fm::Handle(grComposicoes2, &QAbstractItemView::doubleClicked, this, [this] {
        if (qeComposicoes2->Active() && !qeComposicoes2->IsEmpty())
            carregaProduto(qeComposicoes2->FieldByName(u"Produto"_s)->AsInteger());
    });
    // The edit and delete buttons depend on whether the list has rows, so they are worked out
    // again each time one of the two lists changes.
    for (TDataSource *s : {dsFornecedores, dsComposicao})
        connect(s, &TDataSource::dataChanged, this, [this] { habilitaLinhas(); });
}

// Builds the price history, newest month first. Período is a date written as a whole number, year,
// month and day: 20240315 / 10000 gives 2024, the remainder of the same division is 315, and 315 /
// 100 gives month 3. This relies on integer division. The remainder operator is taken from
// SrvStatment because it is not the same on each server.
QString T_fmCNProdutos::SQLDosPrecos()
{
    return u"SELECT Pp.Período, Pp.Período / 10000 AS Ano, (Pp.Período "_s + DataBase::SrvStatment(u"%"_s)
           + u" 10000) / 100 AS Mês, U.Sigla AS UN, Pp.Preço "_s
           + u"FROM Produtos_Preços Pp INNER JOIN Unidades U ON Pp.Unidade = U.Código "_s + u"WHERE (Pp.Produto = :P) AND "_s
           + DataBase::SrvByteInByteSet(64, u"Pp.Status"_s, false) + u" ORDER BY Ano DESC, Mês DESC"_s;
}

// Builds the balance per branch and sector at the moment of the call. The time and the product go
// into the making of the text, so it has to be built anew for each opening and cannot be kept. The
// inner joins leave out lines whose branch or sector is no longer registered.
QString T_fmCNProdutos::SQLDoEstoque(qint32 Produto)
{
    return u"SELECT E.Unidade, U.Nome Unidade_Nome, E.Setor, S.Descrição Setor_Descrição, E.Qde\nFROM ("_s
           + FuncoesGerais::ViewEstoque(0, 0, Produto, TDateTime::now(), false, 0)
           + u") E JOIN Unidades U ON E.Unidade = U.Código JOIN Setores S ON E.Setor = S.Código\n"_s
           + u"ORDER BY E.Unidade, E.Setor"_s;
}

void T_fmCNProdutos::criaPrecosEEstoque()
{
    tsPrecos = new QWidget;
    tsPrecos->setObjectName(u"tsPrecos"_s);
    pcCampos->addTab(tsPrecos, u"Preços"_s);
    auto *precos = new QVBoxLayout(tsPrecos);
    qeProdutos_Precos = new TQuery(this);
    qeProdutos_Precos->setObjectName(u"qeProdutos_Precos"_s);
    qeProdutos_Precos->LockType = ltReadOnly;
    // The handler writes to laPrecosRodape, which is created further down. That works because the
    // query stays closed until the tab is shown, when the label already exists.
    qeProdutos_Precos->AfterOpen = [this](TDataSet *d) {
        if (TField *p = d->FindField(u"Período"_s)) p->Visible = false;
        if (TField *p = d->FindField(u"Preço"_s)) p->DisplayFormat = u",0.0000"_s;
        // footer: the average price and the count of months
        Currency soma;
        int n = 0;
        // The rows are read by index, and each one counts: a month with prices in two branches
        // adds two to the average and to the count.
        for (int i = 0; i < d->RecordCount(); ++i, ++n)
            soma += Funcoes::VarAsCurrency(d->RowValue(i, d->FieldByName(u"Preço"_s)));
        // Prices of 10, 11 and 13.5 give 34.5 / 3, shown with four decimals as 11,5000 in a
        // Brazilian locale, and a count of 3. With no rows the label is emptied, which also avoids
        // the division by zero.
        laPrecosRodape->setText(n ? u"Média: "_s + QLocale().toString(soma.toDouble() / n, 'f', 4) + u"   Registros: "_s
                                        + QString::number(n)
                                  : QString());
    };
    dsProdutos_Precos = new TDataSource(this);
    dsProdutos_Precos->Tag |= 1;
    dsProdutos_Precos->SetDataSet(qeProdutos_Precos);
    grProdutos_Precos = new TDBGrid;
    grProdutos_Precos->setObjectName(u"grProdutos_Precos"_s);
    grProdutos_Precos->SetDataSource(dsProdutos_Precos);
    grProdutos_Precos->SetReadOnly(true);
    precos->addWidget(grProdutos_Precos, 1);
    laPrecosRodape = new QLabel;
    laPrecosRodape->setObjectName(u"laPrecosRodape"_s);
    precos->addWidget(laPrecosRodape);

    tsEstoque = new QWidget;
    tsEstoque->setObjectName(u"tsEstoque"_s);
    pcCampos->addTab(tsEstoque, u"Estoque"_s);
    auto *estoque = new QVBoxLayout(tsEstoque);
    qeEstoque = new TQuery(this);
    qeEstoque->setObjectName(u"qeEstoque"_s);
    qeEstoque->LockType = ltReadOnly;
    qeEstoque->AfterOpen = [this](TDataSet *d) {
        // The codes are hidden from the grid but have to stay in the SELECT, because AbreExtrato
        // reads the branch and the sector of the current line from them.
        for (const char *c : {"Unidade", "Setor"})
            if (TField *f = d->FindField(QString::fromUtf8(c))) f->Visible = false;
        if (TField *f = d->FindField(u"Unidade_Nome"_s)) f->DisplayLabel = u"Unidade"_s;
        if (TField *f = d->FindField(u"Setor_Descrição"_s)) f->DisplayLabel = u"Setor"_s;
        if (TField *f = d->FindField(u"Qde"_s)) f->DisplayFormat = u"0.000"_s;
        // The total adds up the lines of every branch and sector listed, so a negative balance in
        // one sector lowers it.
        double total = 0;
        for (int i = 0; i < d->RecordCount(); ++i)
            total += Funcoes::VarAsFloat(d->RowValue(i, d->FieldByName(u"Qde"_s)));
        laEstoqueTotal->setText(u"Total: "_s + QLocale().toString(total, 'f', 3));
    };
    dsEstoque = new TDataSource(this);
    dsEstoque->Tag |= 1;
    dsEstoque->SetDataSet(qeEstoque);
    grEstoque = new TDBGrid;
    grEstoque->setObjectName(u"grEstoque"_s);
    grEstoque->SetDataSource(dsEstoque);
    grEstoque->SetReadOnly(true);
    estoque->addWidget(grEstoque, 1);
    auto *rodape = new QHBoxLayout;
    laEstoqueTotal = new QLabel;
    laEstoqueTotal->setObjectName(u"laEstoqueTotal"_s);
    rodape->addWidget(laEstoqueTotal, 1);
    acExtrato = new QAction(u"Abrir"_s, this);
    acExtrato->setObjectName(u"acExtrato"_s);
    auto *buExtrato = new QToolButton(tsEstoque);
    buExtrato->setObjectName(u"buExtrato"_s);
    buExtrato->setDefaultAction(acExtrato);
    buExtrato->setToolTip(u"Extrato"_s);
    rodape->addWidget(new QLabel(u"Extrato:"_s));
    rodape->addWidget(buExtrato);
    estoque->addLayout(rodape);
    fm::Handle(acExtrato, &QAction::triggered, this, [this] { AbreExtrato(); });
}

void T_fmCNProdutos::AbreExtrato()
{
    // The statement is opened for the line the grid stands on, so without an open list and a line
    // there is nothing to show.
    if (!qeEstoque->Active() || qeEstoque->IsEmpty()) return;
    QWidget *w = Janelas::Cria(u"T_fmDIExtrato"_s, this);
    // The pointer deletes the dialog when the method ends, also when exec throws. It has this
    // window as its parent, but that alone would keep it until the register is destroyed.
    std::unique_ptr<QWidget> dono(w);
    // The statement reads what to show from these properties: the line's branch and sector,
    // the product, from a week ago.
    w->setProperty("Unidade", qeEstoque->FieldByName(u"Unidade"_s)->AsInteger());
    w->setProperty("Setor", qeEstoque->FieldByName(u"Setor"_s)->AsInteger());
    w->setProperty("Produto", CodigoCarregado());
    // A TDateTime counts in days, so taking 7 from today gives midnight a week ago.
    w->setProperty("DataInicial", QVariant::fromValue(TDateTime(TDateTime::today().value() - 7)));
    // The properties are set before this point because exec returns only when the dialog is
    // closed. A window of another kind is not shown at all and is simply deleted.
    if (auto *dialogo = qobject_cast<QDialog *>(w)) dialogo->exec();
}

// Builds the query behind the export: the whole product table with no filter, inactive products
// included, for which the Ativo column is there. The left joins keep products that have no
// category or supplier.
QString T_fmCNProdutos::SQLDaExportacao()
{
    QStringList precos;
    const int tabelas = Funcoes::PrecosDeVenda();
    // With two price tables in use the list is "PreçoDeVenda, PreçoDeVenda2". The fixed text has a
    // comma on both sides of it, so at least one table must be configured for the SQL to be valid.
    for (int i = 1; i <= tabelas; ++i) precos << (i == 1 ? u"PreçoDeVenda"_s : u"PreçoDeVenda"_s + QString::number(i));
    return u"SELECT P.Código, P.Descrição, P.Ativo, P.Tipo, P.UNA, P.UNAFator, P.UNE, C.Descrição AS Categoria, "
           "F.Nome AS Fornecedor, P.PreçoDeCompra, P.PercentualDeCusto, P.Tributação, P.Alíquota, P.IPI, P.Disponível, "
           "P.Comissionado, P.PercentualDeLucro, "_s
           + precos.join(u", "_s) + u", P.EstoqueMínimo, P.EstoqueMáximo, P.PercentualDePerda "_s
           + u"FROM (Produtos AS P LEFT JOIN Categorias AS C ON P.Categoria = C.Código) LEFT JOIN Fornecedores AS F ON "
             "P.Fornecedor = F.Código"_s;
}

void T_fmCNProdutos::acMSExcelExecute()
{
    // Without the export bit in the access rights the action ends silently, and no query is built.
    if (!(FormAccess() & 64)) return;
    DataBaseForm::ExcelQueryView(SQLDaExportacao());
}

// ---------------------------------------------------------------------------------------------
// Showing and activation

void T_fmCNProdutos::FormCreate()
{
    T_fmCN::FormCreate();
}

void T_fmCNProdutos::FormShow()
{
    // Opens the category, sector, printer and note lists, which the combos need to show names. The
    // other read-only queries of the window are passed over because their SQL does not begin this
    // way: they need a product and wait for their tab.
    for (auto *q : findChildren<TQuery *>())
        if (q->LockType == ltReadOnly && q->SQL().startsWith(u"SELECT Código, Descrição FROM"_s) && !q->Active())
            q->Open();
    // Called before the base class shows the window, so that the branches and rooms are already
    // known to whatever the base does with the record.
    carregaListas();
    T_fmCN::FormShow();
    // Deleting: the references first, then the record dialog's check of what is left.
    static const char *const kEmbrulhado = "exclusaoEmbrulhada";
    // FormShow can run again when the window is shown again. The property marks that the wrapping
    // is done; without it each showing would put another layer around the handlers, and one
    // deletion would run preparaExclusao several times.
    if (!property(kEmbrulhado).toBool()) {
        setProperty(kEmbrulhado, true);
        auto anterior = qeDados->BeforeDelete;
        // The earlier handler is copied into the lambda, since the next line overwrites the event.
        // An exception in preparaExclusao keeps the earlier handler from running.
        qeDados->BeforeDelete = [this, anterior](TDataSet *d) {
            preparaExclusao(d);
            if (anterior) anterior(d);
        };
        // A refused row ends the save's transaction before the record dialog looks into why
        // (a failed statement leaves a PostgreSQL transaction unable to read).
        auto erro = qeDados->OnPostError;
        qeDados->OnPostError = [this, erro](TDataSet *d, const Exception &e, TDataAction &acao) {
            // Ending the transaction has to come before the call to the earlier handler, which may
            // query the database to explain the error.
            transacao_.reset();
            if (erro) erro(d, e, acao);
        };
    }
    // The print actions and the statement button open windows by class name, so they are offered
    // only where those names have been registered.
    const bool acoes = Janelas::Registrada(u"T_fmDIProdutos"_s);
    acEsteProduto->setVisible(acoes);
    acVariosProdutos->setVisible(acoes);
    acExtrato->setVisible(Janelas::Registrada(u"T_fmDIExtrato"_s));
    // A null field makes aplicaRegras work through every rule, so the controls are right from the
    // first showing and not just after the first change.
    aplicaRegras(nullptr);
    habilitaLinhas();
}

void T_fmCNProdutos::FormActivate()
{
    T_fmCN::FormActivate();
    // The rooms and branches are read again each time the window becomes active, so changes made
    // meanwhile are seen. A failure is reported here instead of leaving the activation event,
    // where nobody would catch it.
    try {
        FuncoesGerais::Update_Ambientes();
        carregaListas();
    } catch (...) {
        fm::HandleException();
    }
}

void T_fmCNProdutos::carregaListas()
{
    TAInfoUnidadeAmbiente ambientes;
    FuncoesInfo::GetUnidades_Ambientes(-1, ambientes);
    FuncoesInfo::GetUnidades_Ambientes(0, ambientes);
    TAInfoUnidade unidades;
    FuncoesInfo::GetUnidades(true, unidades);
    try {
        FuncoesInfo::GetUnidades(false, unidades);
    } catch (const Exception &) {
        unidades.clear();   // no head office yet: no branch to distribute to
    }
    // The members are cleared only after the reads above have succeeded, so an exception from
    // reading the rooms leaves the former lists in place. Rooms are kept as pairs of branch and
    // room, because the room number alone does not identify one.
    ambientes_.clear();
    for (const TInfoUnidadeAmbiente &a : ambientes) ambientes_.append({a.Unidade, a.Ambiente});
    unidades_.clear();
    for (const TInfoUnidade &u : unidades) unidades_.append(u.Codigo);
}

// ---------------------------------------------------------------------------------------------
// Control rules

void T_fmCNProdutos::dsDadosDataChange(TField *Field)
{
    T_fmCN::dsDadosDataChange(Field);
    if (!qeDados->Active()) return;
    aplicaRegras(Field);
    // A null field means that the whole record changed: another product, a cancel or the start of
    // an edit. Only then are the boxes reloaded. Doing it on each field change would wipe out
    // ticks made since the edit began, which exist nowhere but in the boxes until the product is
    // saved.
    if (!Field) {
        carregaOpcoes();
        mostraPaginas();
        habilitaLinhas();
    }
}

void T_fmCNProdutos::aplicaRegras(TField *Field)
{
    // Without an open data set there are no values to judge by, and while FormControlsEnabled says
    // no the rules leave the controls alone.
    if (!qeDados->Active() || !FormControlsEnabled()) return;
    // Tells whether a rule has to run: for a null field always, otherwise if the changed field is
    // one of those named. A change of Peso, for example, skips the rules of Tipo, Disponível and
    // the notes.
    const auto eh = [Field](std::initializer_list<const char *> nomes) {
        if (!Field) return true;
        for (const char *n : nomes)
            if (Field->FieldName().compare(QString::fromUtf8(n), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    const auto campo = [this](const char *nome) { return qeDados->FieldByName(QString::fromUtf8(nome)); };
    const bool editando = qeDados->isEditing();
    const bool inserindo = qeDados->State() == dsInsert;
    const QString tipo = campo("Tipo")->AsString();
    using FuncoesForm::caKeepValues;
    using FuncoesForm::caRequired;

    // What follows a change made by the operator (not a record being loaded).
    if (Field && editando) {
        // Packaging is meaningful for type P alone. A product bought as CX with factor 12 and
        // stocked as UN becomes UN, 1, UN when its type is changed to S, for instance.
        if (eh({"Tipo"}) && !tipo.isEmpty() && tipo != u"P") {
            campo("UNA")->SetAsString(u"UN"_s);
            campo("UNAFator")->SetAsFloat(1);
            campo("UNE")->SetAsString(u"UN"_s);
        }
        // A factor of 1 means that the product is stocked in the unit it is bought in, so UNE
        // follows UNA: with KG and 1 it becomes KG, with CX and 12 it keeps its own unit. The
        // comparison avoids writing a value that is already there.
        if (eh({"UNA", "UNAFator"}) && !campo("UNAFator")->IsNull() && campo("UNAFator")->AsFloat() == 1 &&
            campo("UNE")->AsString() != campo("UNA")->AsString())
            campo("UNE")->SetValue(campo("UNA")->Value());
        // Just a suggestion for new products; in an existing one the production choice is left as
        // the operator set it.
        if (eh({"Disponível"}) && inserindo) campo("ImprimirAProdução")->SetValue(campo("Disponível")->Value());
    }

    // The code can be typed only in a new record, since the lines in the other tables point to the
    // product by it.
    CtrlAccess({edCodigo}, inserindo, caKeepValues);
    CtrlAccess({edPrecoDeCusto, edPrecoIdeal}, false, caKeepValues);
    // The letter sets overlap but differ: type C asks for a weight and takes no cost percentage,
    // type S takes the percentage but no weight, and P has both. The tabs and line buttons depend
    // on the type as well, so they are refreshed in the same step.
    if (eh({"Tipo"})) {
        CtrlAccess({edValidade, edValorCalorico}, tipo != u"S");
        CtrlAccess({edPeso}, tipoEntre(tipo, "BCFIPRT"), caRequired);
        CtrlAccess({edPercentualDeCusto}, tipoEntre(tipo, "BIPST"));
        CtrlAccess({edEstoqueMinimo, edEstoqueMaximo}, FuncoesGerais::PossuiEstoque(tipo));
        mostraPaginas();
        habilitaLinhas();
    }
    // The rate can be filled in for C, S and U but is required for C and S only. For I, N or an
    // empty situation it is closed and not required, so saving does not stop on a field that
    // cannot be reached.
    if (eh({"Tributação"})) {
        const QString t = campo("Tributação")->AsString();
        CtrlAccess({edAliquota}, tipoEntre(t, "CSU"));
        campo("Alíquota")->Required = tipoEntre(t, "CS");
    }
    // What belongs to selling opens and closes with this field: prices, commission, consignment,
    // production printing, the profit percentage and the first note.
    if (eh({"Disponível"})) {
        const bool disponivel = campo("Disponível")->AsBoolean();
        const int tabelas = Funcoes::PrecosDeVenda();
        CtrlAccess({edPrecoDeVenda, chComissionado, chConsignado, cbImprimirAProducao}, disponivel, caRequired);
        const QList<TDBEdit *> outros = {edPrecoDeVenda2, edPrecoDeVenda3, edPrecoDeVenda4, edPrecoDeVenda5};
        // Position i is table i + 2. With three tables configured, positions 0 and 1 are open for
        // prices 2 and 3, while position 2 would need a fourth table and stays closed.
        for (int i = 0; i < outros.size(); ++i) CtrlAccess({outros[i]}, disponivel && tabelas >= i + 2, caRequired);
        CtrlAccess({edLucroPercentual, lcObservacoes.first()}, disponivel);
        // The option and day boxes are not bound: they follow the same rule by hand.
        const bool podeMarcar = disponivel && (editando || dsDados->AutoEdit);
        // Outside an edit the boxes can be clicked only if the source may start one by itself,
        // because a click calls dsDados->Edit.
        for (QCheckBox *c : {chQdeNegativa, chMaiorPreco, chConfirmarQDE, chEditarPreco, chImprimirSeparado, chD1, chD2,
                             chD3, chD4, chD5, chD6, chD7}) {
            c->setEnabled(podeMarcar);
            // Taking a product off sale during an edit also clears its options and days. When the
            // record is merely being viewed the ticks are left alone, so they show what is stored.
            if (!disponivel && editando) c->setChecked(false);
        }
        // This box is missing from the list above on purpose: printing on the note does not depend
        // on the product being for sale.
        chImprimirSempre->setEnabled(editando || dsDados->AutoEdit);
    }
    // The notes open one after the other. Position i holds note i + 1 and looks at note i, so
    // filling Observação1 opens lcObservacao2; the first one, at position 0, follows Disponível
    // instead.
    for (int i = 1; i < lcObservacoes.size(); ++i) {
        const QByteArray anterior = "Observação" + QByteArray::number(i);
        if (eh({anterior.constData()}))
            CtrlAccess({lcObservacoes[i]}, !campo(anterior.constData())->IsNull());
    }
    // With factor 1 the stocking unit is copied from the purchase unit, so it is locked against a
    // different choice; an empty factor leaves it open.
    if (eh({"UNAFator"}))
        CtrlAccess({cbUNE}, campo("UNAFator")->IsNull() || campo("UNAFator")->AsFloat() != 1, caKeepValues);
}

// Without a type the price and stock tabs are both hidden. Type P shows both, type S just the
// prices, and types C and F just the stock. The pages are looked up by pointer, so the order of
// the tabs may change without harm here.
void T_fmCNProdutos::mostraPaginas()
{
    const QString tipo = qeDados->Active() ? qeDados->FieldByName(u"Tipo"_s)->AsString() : QString();
    pcCampos->setTabVisible(pcCampos->indexOf(tsObservacoes), false);
    pcCampos->setTabVisible(pcCampos->indexOf(tsVendas), false);
    pcCampos->setTabVisible(pcCampos->indexOf(tsPrecos), !tipo.isEmpty() && !tipoEntre(tipo, "CF"));
    pcCampos->setTabVisible(pcCampos->indexOf(tsEstoque), tipoEntre(tipo, "BCFIP"));
}

void T_fmCNProdutos::carregaOpcoes()
{
    // While this flag is up the click handler ignores the boxes, so that filling them in from the
    // record cannot start an edit.
    carregandoOpcoes_ = true;
    // An empty data set counts as nothing ticked, which clears the boxes left over from the
    // previous product.
    const int status = qeDados->IsEmpty() ? 0 : qeDados->FieldByName(u"Status"_s)->AsInteger();
    const int dias = qeDados->IsEmpty() ? 0 : qeDados->FieldByName(u"Dias"_s)->AsInteger();
    const std::pair<QCheckBox *, int> opcoes[] = {{chConfirmarQDE, 32},       {chEditarPreco, 128},
                                                  {chImprimirSempre, 4096},   {chQdeNegativa, 16384},
                                                  {chMaiorPreco, 32768},      {chImprimirSeparado, 65536}};
    // Each box takes one bit: a Status of 160 is 128 + 32 and ticks "Editar preço" and "Confirmar
    // quantidade". The same numbers are repeated in opcoesMarcadas and must agree with it.
    for (const auto &[caixa, bit] : opcoes) caixa->setChecked(status & bit);
    const QList<QCheckBox *> diasDaSemana = {chD1, chD2, chD3, chD4, chD5, chD6, chD7};
    // The bits start at 2, not at 1: Sunday is 2, Monday 4, up to Saturday with 128. A value of
    // 130 ticks Sunday and Saturday, and the whole week is 254.
    for (int i = 0; i < 7; ++i) diasDaSemana[i]->setChecked(dias & (2 << i));
    carregandoOpcoes_ = false;
}

// The reverse of carregaOpcoes for the options. The result holds these six bits and nothing else,
// so it has to be merged with the other bits of Status; stored alone, it would erase them.
int T_fmCNProdutos::opcoesMarcadas() const
{
    int status = 0;
    if (chConfirmarQDE->isChecked()) status |= 32;
    if (chImprimirSempre->isChecked()) status |= 4096;
    if (chEditarPreco->isChecked()) status |= 128;
    if (chQdeNegativa->isChecked()) status |= 16384;
    if (chMaiorPreco->isChecked()) status |= 32768;
    if (chImprimirSeparado->isChecked()) status |= 65536;
    return status;
}

// The reverse of the day part of carregaOpcoes: Monday and Friday ticked give 4 + 64, which is 68;
// no day gives 0.
int T_fmCNProdutos::diasMarcados() const
{
    int dias = 0;
    const QList<QCheckBox *> diasDaSemana = {chD1, chD2, chD3, chD4, chD5, chD6, chD7};
    for (int i = 0; i < 7; ++i)
        if (diasDaSemana[i]->isChecked()) dias |= 2 << i;
    return dias;
}

void T_fmCNProdutos::ControlEnter(QWidget *Sender)
{
    T_fmCN::ControlEnter(Sender);
    // The suggestions write into the record, so merely walking through the fields of a product
    // being viewed must not trigger them.
    if (!qeDados->isEditing()) return;
    for (TDBEdit *preco : {edPrecoDeVenda, edPrecoDeVenda2, edPrecoDeVenda3, edPrecoDeVenda4, edPrecoDeVenda5})
        if (Sender == preco) sugerePreco(preco);
    if (Sender == edApelido) {
        TField *apelido = qeDados->FieldByName(u"Apelido"_s);
        // Only an empty field that may be changed gets the suggestion. "Refrigerante de laranja"
        // becomes "Refrigerante de lara", the first 20 characters, and the text is selected so
        // that typing replaces it.
        if (apelido->IsNull() && apelido->CanModify()) {
            apelido->SetAsString(qeDados->FieldByName(u"Descrição"_s)->AsString().left(20));
            edApelido->selectAll();
        }
    }
}

// Proposes the ideal price when the operator enters an empty price box. There is one profit
// percentage for the product, so the empty boxes of the different tables get the same proposal.
void T_fmCNProdutos::sugerePreco(TDBEdit *Edit)
{
    TField *preco = Edit->Field();
    // A price that is already there is kept, and so is a zero typed on purpose, since zero is not
    // null.
    if (!preco || !preco->IsNull()) return;
    const QString tipo = qeDados->FieldByName(u"Tipo"_s)->AsString();
    // A new composition has no saved components yet, so there is no cost to start from.
    if (tipo == u"C" && qeDados->State() == dsInsert) return;
    const qint32 codigo = qeDados->FieldByName(u"Código"_s)->AsInteger();
    const Currency custo = codigo > 0 ? FuncoesGerais::PrecoDeCusto(codigo) : Currency();
    // Rounded to two decimals in the configured way, since this becomes a price to be charged,
    // unlike the PreçoIdeal field, which calculaPrecos leaves unrounded.
    const Currency ideal = Funcoes::Rounded(
        Funcoes::Arredondar2(), 2,
        FuncoesGerais::PrecoIdeal(custo, qeDados->FieldByName(u"PercentualDeLucro"_s)->AsFloat()));
    // With no known cost the result is not above zero, and the box stays empty instead of
    // receiving a price of 0.
    if (!(ideal > Currency())) return;
    preco->SetAsCurrency(ideal);
    Edit->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Pages and the line buttons

void T_fmCNProdutos::pcCamposChange()
{
    QWidget *pagina = pcCampos->currentWidget();
    const qint32 codigo = CodigoCarregado();
    // These two pages need a saved product. The operator is sent back to the page last accepted,
    // or to the first one if that was this very page, since going back to it would change nothing.
    if ((pagina == tsComposicao || pagina == tsObservacoes) && codigo <= 0) {
        pcCampos->setCurrentIndex(paginaAnterior_ == pcCampos->indexOf(pagina) ? 0 : paginaAnterior_);
        return;
    }
    // Remembered only after the check above, so a refused page does not become the one to go back
    // to.
    paginaAnterior_ = pcCampos->currentIndex();
    // The SQL text goes in before the value, because the parameter belongs to the text. The code
    // is the first parameter, so a query reopened here must not put another one before it.
    const auto reabre = [codigo](TQuery *q, const QString &sql = {}) {
        if (!sql.isEmpty()) q->SetSQL(sql);
        q->Parameters().Items(0).Value = codigo;
        q->Requery();
    };
    // Only the page being shown is queried. The lists of the other pages keep what they had,
    // possibly of an earlier product, until their turn comes; AbreLinhas checks for that.
    if (pagina == tsPrecos) reabre(qeProdutos_Precos, SQLDosPrecos());
    if (pagina == tsFornecedores) reabre(qeFornecedores);
    if (pagina == tsComposicao) {
        reabre(qeComposicao);
        reabre(qeComposicoes2);
    }
    // Without a saved product the balance is closed instead of queried, so the lines of the
    // previous product do not stay on screen.
    if (pagina == tsEstoque) {
        if (codigo > 0) reabre(qeEstoque, SQLDoEstoque(codigo));
        else qeEstoque->Close();
        if (qeEstoque->Active()) qeEstoque->First();
    }
    // Pending rows, or a row being edited, would be lost by reading the tables again, so the page
    // is left as it is in those cases.
    if (pagina == tsDistribuicao && !pendentes_) {
        for (TQuery *q : {qeAmbientes, qeUnidades})
            if (!q->isEditing()) reabre(q);
    }
    habilitaLinhas();
}

void T_fmCNProdutos::habilitaLinhas()
{
    // Data events can arrive while the window is still being built, before
    // criaFornecedoresEComposicao has made the actions.
    if (!acComposicaoNovo) return;
    const qint32 codigo = CodigoCarregado();
    const QString tipo = qeDados->Active() && !qeDados->IsEmpty() ? qeDados->FieldByName(u"Tipo"_s)->AsString() : QString();
    // The composition buttons work only with their own page in front, a saved product and type B,
    // C, F or P. Editing and deleting also need the edit right, seen through acEditar, and a line
    // to act on; adding does without both.
    const bool composicao = pcCampos->currentWidget() == tsComposicao && codigo > 0 && tipoEntre(tipo, "BCFP");
    const bool comLinhas = qeComposicao->Active() && !qeComposicao->IsEmpty();
    acComposicaoNovo->setEnabled(composicao);
    acComposicaoEditar->setEnabled(composicao && acEditar->isEnabled() && comLinhas);
    acComposicaoExcluir->setEnabled(composicao && acEditar->isEnabled() && comLinhas);
    // For the suppliers the edit right is needed for adding as well, and neither the page in front
    // nor the type plays a part.
    const bool fornecedores = acEditar->isEnabled() && codigo > 0;
    const bool comFornecedores = qeFornecedores->Active() && !qeFornecedores->IsEmpty();
    acFornecedoresNovo->setEnabled(fornecedores);
    acFornecedoresEditar->setEnabled(fornecedores && comFornecedores);
    acFornecedoresExcluir->setEnabled(fornecedores && comFornecedores);
}

// Runs one of the six line buttons. The code is taken apart as it was put together in
// criaFornecedoresEComposicao: 21 / 10 is 2, the composition, and 21 % 10 is 1, a new line.
void T_fmCNProdutos::AbreLinhas(int Botao)
{
    const qint32 codigo = CodigoCarregado();
    const TDataSetState estado = qeDados->State();
    // A product being inserted is turned away, because its lines would point to a code that is not
    // in the table yet.
    if (codigo <= 0 || (estado != dsBrowse && estado != dsEdit))
        Funcoes::MyException(u"Perdão, a lista de produtos não pode ser editada no momento."_s);
    const bool composicao = Botao / 10 == 2;
    TQuery *linhas = composicao ? qeComposicao : qeFornecedores;
    // The list may be closed or still hold the lines of another product, since it is read only
    // when its page is shown. Comparing the parameter with the loaded code finds that out and
    // avoids a needless second reading.
    if (!linhas->Active() || linhas->Parameters().Items(0).Value != QVariant(codigo)) {
        linhas->Parameters().Items(0).Value = codigo;
        linhas->Requery();
    }
    // Within one product a line is identified by its component or by its supplier, so this one
    // field is enough as the key.
    const QString chave = composicao ? u"Produto2"_s : u"Fornecedor"_s;
    const auto executa = [&](T_ds &d) {
        // The dialog works on the very data set shown in the grid. A new line receives the
        // product's code; editing and deleting take the key of the grid's current line.
        d.SetFormDataSet(linhas);
        switch (Botao % 10) {
        case 1: d.ExecuteInsert(u"Produto"_s, codigo, false); break;
        case 2: d.ExecuteEdit(chave, linhas->FieldByName(chave)->Value()); break;
        default: d.ExecuteDelete(chave, linhas->FieldByName(chave)->Value()); break;
        }
    };
    if (composicao) {
        T_fmCNProdutos_Composicao d(this);
        executa(d);
    } else {
        T_fmCNProdutos_Fornecedores d(this);
        executa(d);
    }
    // Reads the list again after the dialog is gone. The first line added, or the last one
    // deleted, changes which buttons may be used, so they are worked out once more.
    if (linhas->Active()) linhas->Refresh();
    habilitaLinhas();
}

void T_fmCNProdutos::carregaProduto(qint32 Codigo)
{
    // A record being edited is not abandoned by a double click, and with the search panel hidden
    // the window is not meant to move to another product.
    if (Codigo <= 0 || qeDados->isEditing() || !pnTopo->isVisible()) return;
    // The code box belongs to the parameter row, which must be in edit state before its field
    // accepts a text.
    if (!tbParametros->isEditing()) tbParametros->Edit();
    // The product is loaded through the code box, as if the operator had typed it, so the box and
    // the record agree afterwards. Product 125 goes in as "/125".
    CodeField()->SetText(u'/' + QString::number(Codigo));
}
