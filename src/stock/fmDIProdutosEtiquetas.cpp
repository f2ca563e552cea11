/*
 * Finds the products in stock, lets the user tick them and set how many labels each gets, and
 * prints them on one of five label papers. The parameter page fills a TCriterios, Sql turns it
 * into a query, and ConsultaEstoque lists the rows on the second page. buOKClick gathers the
 * ticked rows into Selecao and gives it to the report that Layout creates for the chosen model.
 * The report is then asked for one label at a time and reads each product again by its code, so
 * captions come from the table and not from the list.
 */
#include "stock/fmDIProdutosEtiquetas.h"

#include "cash/CodigoDeBarras.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "shell/ControlesLigados.h"
#include "shell/DBControls.h"
#include "shell/fm.h"
#include "shell/fmDLMyInputBox.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace fmDIProdutosEtiquetas {

// The placeholders are bound by position in ConsultaEstoque, so each value must enter Valores in
// the order its condition enters the text: category first, then supplier. EstoqueAtual changes
// just the QDE column. The stock condition stays in both modes, so a product without stock is left
// out even when one label each is asked for.
QString Sql(const TCriterios &c, QVariantList &Valores)
{
    using namespace DataBase;
    // The caller's list may hold values of an earlier statement, and these would shift the
    // positions.
    Valores.clear();
    QString s = u"SELECT D.Código, D.Descrição, "_s + (c.EstoqueAtual ? u"TT.QDE"_s : u"1 AS QDE"_s) + u" FROM ("_s +
                FuncoesGerais::ViewEstoque(c.Unidade, c.Setor, 0, TDateTime::now(), false, 1) +
                u") TT INNER JOIN Produtos D ON TT.Produto = D.Código WHERE (D.Ativo = "_s + SrvTrue() +
                u") AND (D.Tipo IN ('P','R','F','B','I','T')) AND (TT.QDE >= 0.0001) "_s;
    if (c.Categoria > 0) {
        s += u"AND (D.Categoria = :Categoria) "_s;
        Valores << c.Categoria;
    }
    if (!c.Fornecedor.trimmed().isEmpty()) {
        s += u"AND EXISTS(SELECT * FROM Produtos_Fornecedores WHERE (Produto = D.Código) AND (Fornecedor = :Fornecedor)) "_s;
        Valores << FuncoesGerais::SrvDelimitedFornecedor(c.Fornecedor.trimmed()).toLongLong();
    }
    return s + u"ORDER BY "_s + SrvOrderText(u"D.Descrição"_s) + u", D.Código"_s;
}

// Itens counts ticked rows, including those whose quantity reads as 0, so Etiquetas can be 0 while
// Itens is not.
QString TextoDaSelecao(int Itens, int Etiquetas)
{
    if (Itens == 0) return u"Nenhum item selecionado"_s;
    return Funcoes::MyFormatInt(Itens) + Funcoes::Concorda(u" ite+m*ns"_s, u' ', Itens) + u", "_s +
           Funcoes::MyFormatInt(Etiquetas) + Funcoes::Concorda(u" etiqueta*s"_s, u' ', Etiquetas);
}

// "12" and " 12 " give 12, while "2,5", "abc", "-3" and an empty text give 0. A result of 0 means
// the row prints nothing.
int Etiquetas(const QString &Quantidade)
{
    bool ok = false;
    const int n = Quantidade.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

// The value has the columns first and the text has the rows first: 310 is 3 columns of 10 rows,
// shown as "10 Ln x 3 Cl". The values are also the cases of Layout and what the form's
// configuration remembers, so a new model needs an entry here and a case there.
const QList<std::pair<int, QString>> &Modelos()
{
    static const QList<std::pair<int, QString>> modelos = {
        {310, u"10 Ln x 3 Cl (6080/6180/6280/62580)"_s}, {420, u"20 Ln x 4 Cl (6087/6187/6287)"_s},
        {415, u"15 Ln x 4 Cl (6089)"_s},                  {101, u"01 Ln x 1 Cl (90mm x 30mm)"_s},
        {301, u"01 Ln x 3 Cl (32mm x 25mm)"_s},
    };
    return modelos;
}

} // namespace fmDIProdutosEtiquetas

// ---------------------------------------------------------------------------------------------
// The layouts

namespace {

// A bar-code module or bar height of the label designs, given in screen dots of 1/96 inch.
constexpr double etPonto = 25.4 / 96;

// The result carries no currency symbol, since the layouts that show one have a separate label for
// it, qrlbMoeda.
QString etPreco(const QVariant &Valor)
{
    return Funcoes::FormatFloat(u",0.00"_s, Funcoes::VarAsFloat(Valor));
}

} // namespace

T_fmDIProdutosEtiquetas_RL::T_fmDIProdutosEtiquetas_RL(QObject *parent) : T_R_(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL"_s);
    qrRelatorio->ReportTitle = u"Etiquetas de Produtos"_s;
    // Each layout gives its own paper measures through Pagina.
    qrRelatorio->CustomPaper = true;
    // the labels ask for their data one by one
    qrRelatorio->DataSet = nullptr;
    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &mais) { qrRelatorioNeedData(mais); };
    qeProduto = new TQuery(this);
    qeProduto->setObjectName(u"qeProduto"_s);
    qeProduto->LockType = ltReadOnly;
    // The sum gives the twelve digits that precede the EAN-13 check digit: code 1234 becomes
    // 290000001234. A 32-bit code has at most ten digits, so it never reaches the leading 29.
    qeProduto->SetSQL(u"SELECT Código, Descrição, 290000000000 + Código AS CódigoDeBarras, PreçoDeVenda FROM Produtos "
                      "WHERE Código = :C"_s);
}

T_fmDIProdutosEtiquetas_RL::~T_fmDIProdutosEtiquetas_RL() = default;

// The measures must add up to the paper. Across: left margin, columns times label width, the
// spaces between columns and the right margin. Down: top margin, rows times label height and
// bottom margin. The number of rows is not given anywhere; it follows from how many bands of
// AlturaDaEtiqueta fit between the margins.
void T_fmDIProdutosEtiquetas_RL::Pagina(double Largura, double Comprimento, int Colunas, double LarguraDaEtiqueta,
                                        double AlturaDaEtiqueta, double Topo, double Base, double Esquerda, double Direita,
                                        double Espaco)
{
    // ExactMatch keeps the millimetres as given. Qt's default fuzzy match could replace them with
    // a standard size close to them.
    qrRelatorio->PageSize = QPageSize(QSizeF(Largura, Comprimento), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    qrRelatorio->TopMargin = Topo, qrRelatorio->BottomMargin = Base;
    qrRelatorio->LeftMargin = Esquerda, qrRelatorio->RightMargin = Direita;
    qrRelatorio->Columns = Colunas;
    qrRelatorio->ColumnWidth = LarguraDaEtiqueta;
    qrRelatorio->ColumnSpace = Espaco;
    qrbnDetalhe->Height = AlturaDaEtiqueta;
}

// Position and size are in millimetres inside the label, and Pontos is the font size. The caller
// keeps the returned pointer in the matching member, because preenche fills just the elements
// whose member is not null.
TQRLabel *T_fmDIProdutosEtiquetas_RL::Texto(const QString &Nome, double Esquerda, double Topo, double Largura, double Altura,
                                            double Pontos, Qt::Alignment Alinhamento)
{
    auto *l = qrbnDetalhe->Add<TQRLabel>(Nome);
    l->Left = Esquerda, l->Top = Topo, l->Width = Largura, l->Height = Altura;
    l->Font = Relatorio::ReportFont(Pontos);
    l->Alignment = Alinhamento;
    return l;
}

// The box is in millimetres, but Modulo and AlturaDasBarras are in screen dots. A module of 2 dots
// is 0.53 mm, so the 95 modules of an EAN-13 take about 50.3 mm, which Largura has to hold.
void T_fmDIProdutosEtiquetas_RL::Barras(double Esquerda, double Topo, double Largura, double Altura, int Modulo,
                                        int AlturaDasBarras)
{
    qrBarras = qrbnDetalhe->Add<TQRCodigoDeBarras>(u"qrBarras"_s);
    qrBarras->Simbologia = TQRCodigoDeBarras::cbEAN13;
    qrBarras->Left = Esquerda, qrBarras->Top = Topo, qrBarras->Width = Largura, qrBarras->Height = Altura;
    qrBarras->Modulo = Modulo * etPonto;
    // the bars stay inside their box
    qrBarras->AlturaDasBarras = std::min(Altura, AlturaDasBarras * etPonto);
    qrBarras->Centralizado = true;
}

// proximo_ moves on when an entry is taken, not when its labels are finished, and it counts
// skipped entries too. With four entries the result is 25 from the first label of the first
// product on. An empty selection gives 100, which also avoids a division by zero.
int T_fmDIProdutosEtiquetas_RL::Progresso() const
{
    return Selecao.isEmpty() ? 100 : int(std::lround(100.0 * proximo_ / Selecao.size()));
}

void T_fmDIProdutosEtiquetas_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_R_::qrRelatorioBeforePrint(PrintReport);
    // Both counters go back to the start, so that running the same report object again begins at
    // the first product instead of finding the selection used up.
    proximo_ = 0;
    restantes_ = 0;
    // The symbol comes from the Brazilian locale whatever the system's locale is. Layouts without
    // this label leave the pointer null.
    if (qrlbMoeda) qrlbMoeda->Caption = QLocale(QLocale::Portuguese, QLocale::Brazil).currencySymbol();
    // An empty selection cancels the report, and a refusal by the base class is kept.
    PrintReport = PrintReport && !Selecao.isEmpty();
}

// Each call either prepares one label and sets MoreData, or ends the report. With product 7 for
// two labels and product 9 for one, the first call reads 7 and leaves restantes_ at 1, the second
// repeats it, the third reads 9 and the fourth returns false.
void T_fmDIProdutosEtiquetas_RL::qrRelatorioNeedData(bool &MoreData)
{
    // the same label again while the product has some left
    if (restantes_ > 0) {
        // The captions still hold this product's data, so a repeated label needs no query and no
        // call to preenche.
        --restantes_;
        MoreData = true;
        return;
    }
    while (proximo_ < Selecao.size()) {
        const TBasicRecInfo info = Selecao.at(proximo_++);
        // An entry without a valid code or quantity is passed over, and the loop goes on to the
        // next one within the same call.
        if (info.Codigo <= 0 || info.Quantidade <= 0) continue;
        qeProduto->Close();
        qeProduto->Parameters().ParamByName(u"C"_s).Value = info.Codigo;
        qeProduto->Open();
        // The product may have been deleted since it was listed. Skipping it keeps the rest of the
        // selection printing.
        if (qeProduto->IsEmpty()) continue;
        preenche();
        // The label being prepared now is already one of the quantity.
        restantes_ = info.Quantidade - 1;
        MoreData = true;
        return;
    }
    MoreData = false;
}

// Expects qeProduto open on the product's row. The null tests also protect the field reads: the
// layouts without bar code or price use a shorter SELECT that lacks those two columns.
void T_fmDIProdutosEtiquetas_RL::preenche()
{
    const QVariant codigo = qeProduto->FieldByName(u"Código"_s)->Value();
    if (qrlbProduto)
        qrlbProduto->Caption = FuncoesGerais::CodigoDoProduto(codigo) + u' ' + qeProduto->FieldByName(u"Descrição"_s)->AsString();
    // The number is above 290 billion, which does not fit in 32 bits, hence AsLargeInt.
    if (qrBarras) qrBarras->Digitos = QString::number(qeProduto->FieldByName(u"CódigoDeBarras"_s)->AsLargeInt());
    if (qrlbPreco) qrlbPreco->Caption = etPreco(qeProduto->FieldByName(u"PreçoDeVenda"_s)->Value());
}

T_fmDIProdutosEtiquetas_RL6080::T_fmDIProdutosEtiquetas_RL6080(QObject *parent) : T_fmDIProdutosEtiquetas_RL(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL6080"_s);
    // Across, 4.8 + 3 × 66.7 + 2 × 3.1 + 4.8 = 215.9. Down, 12.7 + 10 × 25.6 + 10.7 = 279.4. Both
    // fill the sheet exactly, so any increase in the label height would lose the tenth row.
    Pagina(215.9, 279.4, 3, 66.7, 25.6, 12.7, 10.7, 4.8, 4.8, 3.1);
    // Forty dots would be 10.6 mm, so Barras cuts the bars to the box height of 10.1 mm.
    Barras(2.1, 2.9, 61.6, 10.1, 2, 40);
    qrlbProduto = Texto(u"qrlbProduto"_s, 2.1, 13.2, 61.6, 6.4, 8);
    // the reference line: the product's latest entry into stock
    qrlbReferencia = Texto(u"qrlbReferencia"_s, 2.1, 20.1, 40.5, 3.7, 7);
    qrlbMoeda = Texto(u"qrlbMoeda"_s, 43.9, 19.6, 4.5, 4.5, 10);
    qrlbPreco = Texto(u"qrlbPreco"_s, 49.2, 19.6, 14.6, 4.5, 10, Qt::AlignRight);
}

// slotEntrada_ keeps the number of the reusable query from one label to the next. A value above 0
// means that one was taken and has to be given back.
T_fmDIProdutosEtiquetas_RL6080::~T_fmDIProdutosEtiquetas_RL6080()
{
    if (slotEntrada_ > 0) DataBase::RecursiveQueryFree(slotEntrada_);
}

// Adds to the base's elements the latest delivery date among the product's orders with Natureza 1.
// The base runs first, and qeProduto must still be on the product's row.
void T_fmDIProdutosEtiquetas_RL6080::preenche()
{
    T_fmDIProdutosEtiquetas_RL::preenche();
    TQuery *q = DataBase::RecursiveQuery(
        slotEntrada_, QVariantList{qeProduto->FieldByName(u"Código"_s)->AsInteger()},
        u"SELECT MAX(P.DataDaEntrega) AS Entrada FROM Pedidos_Produtos R INNER JOIN Pedidos P ON R.Pedido = P.Código "
        "WHERE (R.Produto = :P) AND (P.Natureza = 1)"_s);
    // MAX without GROUP BY returns a row even when no order matches, with a null date, so testing
    // for an empty result is not enough.
    const TField *entrada = q && !q->IsEmpty() ? q->FieldByName(u"Entrada"_s) : nullptr;
    // The caption is set in either case. Otherwise a product with no entry would show the date of
    // the product before it.
    qrlbReferencia->Caption = entrada && !entrada->IsNull()
                                  ? u"Entrada: "_s + Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, entrada->AsDateTime())
                                  : QString();
}

// This layout has just the product text, so the statement set by the base constructor is replaced
// by one without the bar code and price. Down the sheet, 12.7 + 20 × 12.7 + 12.7 = 279.4, which
// leaves no slack for a taller label.
T_fmDIProdutosEtiquetas_RL6087::T_fmDIProdutosEtiquetas_RL6087(QObject *parent) : T_fmDIProdutosEtiquetas_RL(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL6087"_s);
    qeProduto->SetSQL(u"SELECT Código, Descrição FROM Produtos WHERE Código = :C"_s);
    Pagina(215.9, 279.4, 4, 44.2, 12.7, 12.7, 12.7, 14.5, 14.5, 3.1);
    qrlbProduto = Texto(u"qrlbProduto"_s, 3.2, 2.1, 37.6, 9.3, 7);
    qrlbProduto->WordWrap = true;
}

// Same columns as the 6087 layout with taller labels: 15 × 16.9 plus the two margins of 12.7 is
// 278.9, half a millimetre less than the sheet.
T_fmDIProdutosEtiquetas_RL6089::T_fmDIProdutosEtiquetas_RL6089(QObject *parent) : T_fmDIProdutosEtiquetas_RL(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL6089"_s);
    qeProduto->SetSQL(u"SELECT Código, Descrição FROM Produtos WHERE Código = :C"_s);
    Pagina(215.9, 279.4, 4, 44.2, 16.9, 12.7, 12.7, 14.5, 14.5, 3.1);
    qrlbProduto = Texto(u"qrlbProduto"_s, 2.1, 2.6, 39.4, 11.9, 7);
    qrlbProduto->WordWrap = true;
}

// Each page is one label: 7 + 81 + 2 = 90 mm across and 2 + 25.9 + 2 = 29.9 of the 30 mm down.
// There is no qrlbMoeda here, so the price is printed without the symbol.
T_fmDIProdutosEtiquetas_RL0101::T_fmDIProdutosEtiquetas_RL0101(QObject *parent) : T_fmDIProdutosEtiquetas_RL(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL0101"_s);
    Pagina(90, 30, 1, 81, 25.9, 2, 2, 7, 2, 0);
    Barras(2.1, 0.5, 76.5, 16.4, 2, 60);
    qrlbProduto = Texto(u"qrlbProduto"_s, 2.1, 19.1, 55.3, 4.5, 8);
    qrlbPreco = Texto(u"qrlbPreco"_s, 59.3, 19.1, 20.4, 4.5, 8, Qt::AlignRight);
}

// Three labels side by side with no space between them: 2 + 3 × 32 + 2 = 100 mm. The bar module is
// a single dot because an EAN-13 then takes about 25.1 mm of the 28.3 mm box, while two dots would
// need twice that.
T_fmDIProdutosEtiquetas_RL0103::T_fmDIProdutosEtiquetas_RL0103(QObject *parent) : T_fmDIProdutosEtiquetas_RL(parent)
{
    setObjectName(u"fmDIProdutosEtiquetas_RL0103"_s);
    Pagina(100, 27.5, 3, 32, 24.9, 1, 1.5, 2, 2, 0);
    Barras(1.9, 1.1, 28.3, 11.1, 1, 42);
    qrlbProduto = Texto(u"qrlbProduto"_s, 1.9, 13.0, 28.3, 5.8, 7);
    qrlbMoeda = Texto(u"qrlbMoeda"_s, 1.9, 19.1, 4.8, 3.7, 7);
    qrlbPreco = Texto(u"qrlbPreco"_s, 8.5, 19.1, 21.7, 3.7, 7, Qt::AlignRight);
}

// ---------------------------------------------------------------------------------------------
// The dialog

std::function<void(T_R_ &, int)> T_fmDIProdutosEtiquetas::Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

// The report is created without a parent, so the caller owns it and must delete it.
T_fmDIProdutosEtiquetas_RL *T_fmDIProdutosEtiquetas::Layout(int Modelo)
{
    switch (Modelo) {
    case 310: return new T_fmDIProdutosEtiquetas_RL6080;
    case 420: return new T_fmDIProdutosEtiquetas_RL6087;
    case 415: return new T_fmDIProdutosEtiquetas_RL6089;
    case 101: return new T_fmDIProdutosEtiquetas_RL0101;
    case 301: return new T_fmDIProdutosEtiquetas_RL0103;
    default: return nullptr;
    }
}

T_fmDIProdutosEtiquetas::T_fmDIProdutosEtiquetas(QWidget *parent) : T_fmDI(parent)
{
    using namespace ControlesLigados;
    setObjectName(u"fmDIProdutosEtiquetas"_s);
    setWindowTitle(u"Etiquetas de Produtos"_s);
    // The names serve three times: as fields of tbListagem, as the data fields of the combos below
    // and, with "lc" in front, as configuration keys. Renaming one means changing it in each
    // place.
    for (const char *nome : {"Unidade", "Setor", "Categoria"}) {
        tbListagem->AddFieldDef(QString::fromLatin1(nome), TFieldType::Smallint);
        tbListagem->AddField(QString::fromLatin1(nome), TFieldType::Smallint, fkData);
    }
    tbListagem->AddFieldDef(u"Fornecedor"_s, TFieldType::Integer);
    tbListagem->AddField(u"Fornecedor"_s, TFieldType::Integer, fkData);
    tbListagem->OnNewRecord = [this](TDataSet *) { novosParametros(); };

    pcEtiquetas = new QTabWidget(pnCampos);
    pcEtiquetas->setObjectName(u"pcEtiquetas"_s);
    auto *parametros = new QWidget;
    parametros->setObjectName(u"tsParametros"_s);
    auto *etiquetas = new QWidget;
    etiquetas->setObjectName(u"tsEtiquetas"_s);
    pcEtiquetas->addTab(parametros, u"Parâmetros"_s);
    pcEtiquetas->addTab(etiquetas, u"Etiquetas"_s);

    // The four lists are just prepared here; FormShow opens them.
    qeUnidades_ = Lista(this, "qeUnidades", u"SELECT Código, Nome FROM Unidades ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    qeSetores_ = Lista(this, "qeSetores",
                       u"SELECT Código, Descrição FROM Setores ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    qeCategorias_ = Lista(this, "qeCategorias",
                          u"SELECT Código, Descrição FROM Categorias ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));
    qeFornecedores_ = Lista(this, "qeFornecedores",
                            u"SELECT F.Código, F.Nome FROM Fornecedores F WHERE EXISTS (SELECT 1 FROM Produtos_Fornecedores "
                            "PF WHERE PF.Fornecedor = F.Código) OR EXISTS (SELECT 1 FROM Produtos P WHERE P.Fornecedor = "
                            "F.Código) ORDER BY "_s + DataBase::SrvOrderText(u"F.Nome"_s));
    lcUnidade = Consulta(parametros, "lcUnidade", dsDados, u"Unidade"_s, qeUnidades_, u"Nome"_s, u"(Todas)"_s);
    lcSetor = Consulta(parametros, "lcSetor", dsDados, u"Setor"_s, qeSetores_, u"Descrição"_s, u"(Todos)"_s);
    lcCategoria = Consulta(parametros, "lcCategoria", dsDados, u"Categoria"_s, qeCategorias_, u"Descrição"_s, u"(Todas)"_s);
    lcFornecedor = Consulta(parametros, "lcFornecedor", dsDados, u"Fornecedor"_s, qeFornecedores_, u"Nome"_s, u"(Todos)"_s);
    cbModelo = new QComboBox(parametros);
    cbModelo->setObjectName(u"cbModelo"_s);
    // The model's value goes with each item, so the choice is remembered and read by value and
    // does not depend on the order of the list.
    for (const auto &[valor, texto] : fmDIProdutosEtiquetas::Modelos()) cbModelo->addItem(texto, valor);
    // Radio buttons with the same parent exclude each other, so checking one of these two clears
    // the other.
    rbUma = new QRadioButton(u"&Uma para cada produto"_s, parametros);
    rbUma->setObjectName(u"rbUma"_s);
    rbEstoque = new QRadioButton(u"&Estoque atual"_s, parametros);
    rbEstoque->setObjectName(u"rbEstoque"_s);
    buProxima = new QPushButton(u">>"_s, parametros);
    buProxima->setObjectName(u"buProxima"_s);
    buProxima->setAutoDefault(false);
    auto *formulario = new QFormLayout;
    formulario->addRow(u"U&nidade:"_s, lcUnidade);
    formulario->addRow(u"&Setor:"_s, lcSetor);
    formulario->addRow(u"&Categoria:"_s, lcCategoria);
    formulario->addRow(u"&Fornecedor:"_s, lcFornecedor);
    formulario->addRow(u"&Modelo:"_s, cbModelo);
    auto *colunaP = new QVBoxLayout(parametros);
    colunaP->addLayout(formulario);
    colunaP->addWidget(rbUma);
    colunaP->addWidget(rbEstoque);
    colunaP->addStretch(1);
    colunaP->addWidget(buProxima, 0, Qt::AlignRight);

    lvEtiquetas = new QTreeWidget(etiquetas);
    lvEtiquetas->setObjectName(u"lvEtiquetas"_s);
    lvEtiquetas->setRootIsDecorated(false);
    lvEtiquetas->setHeaderLabels({u"Produto"_s, u"Qde"_s});
    lvEtiquetas->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvEtiquetas->header()->setStretchLastSection(false);
    lbSelecao = new QLabel(u"Nenhum item selecionado"_s, etiquetas);
    lbSelecao->setObjectName(u"lbSelecao"_s);
    buTodos = new QPushButton(u"&Todos"_s, etiquetas);
    buTodos->setObjectName(u"buTodos"_s);
    buTodos->setAutoDefault(false);
    buNenhum = new QPushButton(u"Nen&hum"_s, etiquetas);
    buNenhum->setObjectName(u"buNenhum"_s);
    buNenhum->setAutoDefault(false);
    auto *colunaE = new QVBoxLayout(etiquetas);
    colunaE->addWidget(lvEtiquetas, 1);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(lbSelecao, 1);
    rodape->addWidget(buTodos);
    rodape->addWidget(buNenhum);
    colunaE->addLayout(rodape);

    // A widget accepts one layout at a time: without this delete, the new one would not be
    // installed. Deleting a layout does not delete the widgets it arranged.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addWidget(pcEtiquetas);

    fm::Handle(buProxima, &QPushButton::clicked, this, [this] { pcEtiquetas->setCurrentIndex(1); });
    // The button and a click on the tab both end up here. Each return to the second page runs the
    // query again, so ticks and typed quantities start over.
    fm::Handle(pcEtiquetas, &QTabWidget::currentChanged, this, [this](int pagina) {
        if (pagina == 1) ConsultaEstoque();
    });
    fm::Handle(buTodos, &QPushButton::clicked, this, [this] { marcaTodos(true); });
    fm::Handle(buNenhum, &QPushButton::clicked, this, [this] { marcaTodos(false); });
    // The signal comes for a changed tick as well as for a changed text. preenchendo_ holds the
    // recount back while the code itself is changing many rows.
    fm::Handle(lvEtiquetas, &QTreeWidget::itemChanged, this, [this] {
        if (!preenchendo_) recontar();
    });
    fm::Handle(lvEtiquetas, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item, int) { EditaQuantidade(item); });
}

void T_fmDIProdutosEtiquetas::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
}

// The lists are opened at the first show and keep their rows when the form is shown again. The
// branch combo is enabled just when there is more than one branch, and Criterios relies on that
// state.
void T_fmDIProdutosEtiquetas::FormShow()
{
    if (!abertas_) {
        abertas_ = true;
        for (TQuery *q : {qeUnidades_, qeSetores_, qeCategorias_, qeFornecedores_}) q->Open();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_fmDI::FormShow();
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
}

// Restores the choices that tbListagemBeforePost saved, under the same keys. A saved 0 or empty
// text leaves the field unset.
void T_fmDIProdutosEtiquetas::novosParametros()
{
    for (const char *campo : {"Unidade", "Setor", "Categoria"}) {
        const int valor = ReadFormConfig(u"lc"_s + QString::fromLatin1(campo), 0);
        if (valor > 0) tbListagem->FieldByName(QString::fromLatin1(campo))->SetAsInteger(valor);
    }
    if (const QString fornecedor = ReadFormConfig(u"lcFornecedor"_s, QString()); !fornecedor.isEmpty())
        tbListagem->FieldByName(u"Fornecedor"_s)->SetAsString(fornecedor);
    const int modelo = cbModelo->findData(ReadFormConfig(u"cbModelo"_s, 310));
    // findData gives -1 when the remembered model is no longer in the list, and the first model is
    // then chosen.
    cbModelo->setCurrentIndex(modelo >= 0 ? modelo : 0);
    (ReadFormConfig(u"rbEstoque"_s, false) ? rbEstoque : rbUma)->setChecked(true);
}

void T_fmDIProdutosEtiquetas::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    for (const char *campo : {"Unidade", "Setor", "Categoria"})
        WriteFormConfig(u"lc"_s + QString::fromLatin1(campo), d->FieldByName(QString::fromLatin1(campo))->AsInteger());
    WriteFormConfig(u"lcFornecedor"_s, d->FieldByName(u"Fornecedor"_s)->AsString(), true);
    // The model and the quantity mode are not fields of the record, so they are read from the
    // controls.
    WriteFormConfig(u"cbModelo"_s, cbModelo->currentData().toInt());
    WriteFormConfig(u"rbEstoque"_s, rbEstoque->isChecked());
}

// With the branch combo disabled Unidade stays 0, even if the record carries a branch remembered
// from before.
fmDIProdutosEtiquetas::TCriterios T_fmDIProdutosEtiquetas::Criterios() const
{
    fmDIProdutosEtiquetas::TCriterios c;
    if (lcUnidade->isEnabled()) c.Unidade = qint16(tbListagem->FieldByName(u"Unidade"_s)->AsInteger());
    c.Setor = qint16(tbListagem->FieldByName(u"Setor"_s)->AsInteger());
    c.Categoria = qint16(tbListagem->FieldByName(u"Categoria"_s)->AsInteger());
    c.Fornecedor = tbListagem->FieldByName(u"Fornecedor"_s)->AsString();
    c.EstoqueAtual = rbEstoque->isChecked();
    return c;
}

// Replaces the whole list. A notice row stands in it while the query runs, and the new rows are
// collected apart and added together at the end.
void T_fmDIProdutosEtiquetas::ConsultaEstoque()
{
    preenchendo_ = true;
    lvEtiquetas->clear();
    auto *espera = new QTreeWidgetItem(lvEtiquetas, {u"Por favor, aguarde a consulta ao estoque..."_s});
    Q_UNUSED(espera);
    // The query blocks the event loop, so the notice has to be painted at once; an ordinary update
    // would wait until the query was over.
    lvEtiquetas->repaint();
    TQuery q;
    q.LockType = ltReadOnly;
    QVariantList valores;
    q.SetSQL(fmDIProdutosEtiquetas::Sql(Criterios(), valores));
    // Values go to parameters by position, and the double limit stops at the shorter of the two
    // lists.
    for (int i = 0; i < valores.size() && i < q.Parameters().Count(); ++i) q.Parameters().Items(i).Value = valores.at(i);
    QList<QTreeWidgetItem *> itens;
    try {
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto *item = new QTreeWidgetItem;
            item->setText(0, FuncoesGerais::CodigoDoProduto(q.FieldByName(u"Código"_s)->Value()) + u' ' +
                                 q.FieldByName(u"Descrição"_s)->AsString());
            item->setData(0, Qt::UserRole, q.FieldByName(u"Código"_s)->AsInteger());
            // Rounds down to whole labels: 2.7 in stock gives 2. The small addition keeps a 3
            // stored as 2.9999999999 from becoming 2. A stock of 0.5 is listed with 0 and prints
            // nothing unless the quantity is changed.
            item->setText(1, QString::number(qint64(std::floor(q.FieldByName(u"QDE"_s)->AsFloat() + 1e-9))));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The tick box appears once the item has a check state, so this is needed even for an
            // unticked row.
            item->setCheckState(0, Qt::Unchecked);
            itens << item;
        }
    } catch (...) {
        // Takes the notice away and clears preenchendo_ before passing the error on. If the flag
        // stayed set, later ticks would no longer update the totals.
        lvEtiquetas->clear();
        preenchendo_ = false;
        recontar();
        throw;
    }
    lvEtiquetas->clear();
    // From here on the tree owns the items.
    lvEtiquetas->addTopLevelItems(itens);
    preenchendo_ = false;
    recontar();
    if (itens.isEmpty()) Funcoes::Alerta(u"Desculpe, não há produtos com estoque nas condições informadas."_s);
}

// Works from the rows themselves and keeps no running total. Two ticked rows with "4" and "5" give
// 2 items and 9 labels, and a ticked row with an unreadable quantity adds an item but no label.
void T_fmDIProdutosEtiquetas::recontar()
{
    int marcados = 0, etiquetas = 0;
    for (int i = 0; i < lvEtiquetas->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvEtiquetas->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        ++marcados;
        etiquetas += fmDIProdutosEtiquetas::Etiquetas(item->text(1));
    }
    lbSelecao->setText(fmDIProdutosEtiquetas::TextoDaSelecao(marcados, etiquetas));
}

void T_fmDIProdutosEtiquetas::marcaTodos(bool Marca)
{
    // Each setCheckState fires itemChanged, and a recount goes through the whole list. The flag
    // replaces one recount per row with a single one at the end.
    preenchendo_ = true;
    for (int i = 0; i < lvEtiquetas->topLevelItemCount(); ++i)
        lvEtiquetas->topLevelItem(i)->setCheckState(0, Marca ? Qt::Checked : Qt::Unchecked);
    preenchendo_ = false;
    recontar();
}

// Item may be null, as when F2 is pressed with no current row. Cancelling, or leaving the text
// empty or unchanged, keeps the old quantity. Other text is accepted as typed, and if it is not a
// positive whole number the row counts 0 labels.
void T_fmDIProdutosEtiquetas::EditaQuantidade(QTreeWidgetItem *Item)
{
    if (!Item || !(Item->flags() & Qt::ItemIsUserCheckable)) return;
    QString qde = Item->text(1);
    if (!fmDLMyInputBox::MyInputBox(u"Etiquetas"_s, u"Qde:"_s, QString(), qde)) return;
    qde = qde.trimmed();
    if (qde.isEmpty() || qde == Item->text(1)) return;
    Item->setText(1, qde);
    recontar();
}

void T_fmDIProdutosEtiquetas::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F2 && lvEtiquetas->hasFocus()) {
        // Qt does not support exceptions leaving an event handler, so the error is dealt with
        // here.
        try {
            EditaQuantidade(lvEtiquetas->currentItem());
        } catch (...) {
            fm::HandleException();
        }
        return;
    }
    T_fmDI::keyPressEvent(Event);
}

// Checks and collects first and calls the base afterwards, so a refused OK does not reach the
// base's part.
void T_fmDIProdutosEtiquetas::buOKClick()
{
    // The list is filled on entering the second page, so OK from the first page would have no
    // current list to work from.
    if (pcEtiquetas->currentIndex() != 1)
        Funcoes::MyExcept(u"Por favor, selecione as quantidades e os produtos a serem impressos."_s);
    QList<TBasicRecInfo> selecao;
    bool marcado = false;
    for (int i = 0; i < lvEtiquetas->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvEtiquetas->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        // Set before the quantity is looked at, to tell "nothing ticked" from "ticked with 0
        // labels". The second case passes the check below with an empty selection, and
        // qrRelatorioBeforePrint then cancels the report.
        marcado = true;
        TBasicRecInfo info;
        info.Codigo = item->data(0, Qt::UserRole).toInt();
        info.Quantidade = fmDIProdutosEtiquetas::Etiquetas(item->text(1));
        if (info.Codigo > 0 && info.Quantidade > 0) selecao << info;
    }
    if (!marcado) Funcoes::MyExcept(u"Desculpe, não há produtos selecionados para a impressão."_s);
    T_fmDI::buOKClick();
    // The report lives until the end of this method, so whatever is put in Mostra must be done
    // with it before returning.
    std::unique_ptr<T_fmDIProdutosEtiquetas_RL> relatorio(Layout(cbModelo->currentData().toInt()));
    if (!relatorio) return;
    relatorio->Selecao = selecao;
    Mostra(*relatorio, Preview ? 0 : 1);
}
