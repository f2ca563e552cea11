/*
 * Turns a period's sales into a bar chart and shows it in a window that can print or save it. The
 * parameter dialog gathers its controls into a TOpcoes, Consulta makes the grouped SQL from it,
 * Barras sorts and shortens the rows, and the chart window's Preenche draws them. All of this runs
 * inside tbParametrosBeforePost, when the parameters are posted. Consulta also fills the
 * conditions object with values, which must be bound to the query after its SQL is set and before
 * it is opened. The file picker, the printing and the showing of the window are replaceable
 * functions, tested for being empty before they are called.
 */
#include "customers/fmDTFaturamento.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "shell/FuncoesForm.h"
#include "shell/di.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;

namespace GraficoDeFaturamento {

std::function<QString(QWidget *, const QString &)> ArquivoDaFigura = [](QWidget *pai, const QString &sugestao) {
    return QFileDialog::getSaveFileName(pai, u"Salvar gráfico"_s, sugestao, u"Imagens PNG (*.png)"_s);
};

// Draws the widget itself on one landscape page, as large as fits without distortion. A chart of
// 640 x 420 on an area of 6400 x 4000 is scaled to 6095 x 4000: the height is what limits it.
std::function<void(QWidget *)> Imprime = [](QWidget *grafico) {
    QPrinter printer(QPrinter::HighResolution);
    const di::TReportPrinter &escolha = di::ReportPrinter();
    if (!escolha.PrinterName.isEmpty()) printer.setPrinterName(escolha.PrinterName);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    // Nothing is drawn when the printer cannot be started; the page area below is only known once
    // the painter is active.
    if (!p.begin(&printer)) return;
    const QRect area = p.viewport();
    QSize tamanho = grafico->size();
    tamanho.scale(area.size(), Qt::KeepAspectRatio);
    p.setViewport(area.x(), area.y(), tamanho.width(), tamanho.height());
    // The window is the widget's own rectangle and the viewport its scaled place on the page, so
    // the painter does the enlargement and render() keeps working in widget coordinates.
    p.setWindow(grafico->rect());
    grafico->render(&p);
};

// The numbers are the combo's data, are saved in the configuration and select the case in
// Consulta, so a number must keep its meaning. The position in the list only decides the order
// shown.
QList<QPair<int, QString>> Agrupamentos()
{
    return {{1, u"Produto"_s}, {2, u"Categoria"_s}, {3, Funcoes::Nomenclatura2(u"Vendedor"_s)},
            {4, u"Período de emissão (Ano/Mês)"_s}, {6, u"Horário"_s}};
}

// The group's expression appears twice, as the selected column and in GROUP BY, so both come from
// the same variable. C receives the conditions and their values: the SQL returned is of no use
// without binding that same C to the query.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    QString grupo, juncao;
    // Keeps the last two characters after padding with zeros: month 3 becomes '003' and then '03',
    // year 2024 becomes '002024' and then '24'. March 2024 is thus '24/03', and text order is
    // month order within a century.
    const auto doisDigitos = [](const QString &x) {
        return u"SUBSTR('00' || "_s + DataBase::SrvCast(x, Funcoes::varString) + u", -2, 2)"_s;
    };
    switch (O.Agrupamento) {
    case 1: grupo = u"D.Descrição"_s; break;
    case 2: grupo = u"G.Descrição"_s, juncao = u"INNER JOIN Categorias G ON D.Categoria = G.Código"_s; break;
    case 3:
        // The LEFT JOIN keeps the orders whose seller has no row in Fornecedores. An inner join
        // would drop them, and the total and every percentage with them.
        grupo = u"G.Nome"_s;
        juncao = u"LEFT JOIN Fornecedores G ON "_s + DataBase::SrvIsNull(u"P.Vendedor"_s, u"0"_s) + u" = G.Código"_s;
        break;
    case 4:
        grupo = doisDigitos(DataBase::SrvDatePart(u"yyyy"_s, u"L.DataDeEmissão"_s)) + u" || '/' || "_s +
                doisDigitos(DataBase::SrvDatePart(u"mm"_s, u"L.DataDeEmissão"_s));
        break;
    // The hour comes from the date of inclusion, while the month grouping above uses the date of
    // emission.
    case 6: grupo = DataBase::SrvDatePart(u"hh"_s, u"L.DataDaInclusão"_s); break;
    // An unknown number has no expression: without this case the statement would be built with an
    // empty column and an empty GROUP BY.
    default: Funcoes::MyException(u"Condição inválida."_s);
    }
    DialogosDeVendas::CondicaoDeVendas(C, DialogosDeVendas::pvTodas, O.Inicio, O.Fim);
    // An invalid, null or empty choice means no condition at all. A 0 is a value like any other
    // here and does filter.
    const auto set = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    if (set(O.Unidade)) C.Adiciona(u"(L.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    if (const QString a = DialogosDeVendas::CondicaoDeAtendimento(O.FormaDeAtendimento); !a.isEmpty()) C.Adiciona(a);
    if (set(O.Setor)) C.Adiciona(u"(R.Setor = "_s + C.Valor(u"Setor"_s, O.Setor.toInt()) + u')');
    if (set(O.Categoria)) C.Adiciona(u"(D.Categoria = "_s + C.Valor(u"Categoria"_s, O.Categoria.toInt()) + u')');
    if (set(O.Fornecedor)) C.Adiciona(u"(D.Fornecedor = "_s + C.Valor(u"Fornecedor"_s, O.Fornecedor.toInt()) + u')');
    if (set(O.Vendedor)) C.Adiciona(u"(P.Vendedor = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) + u')');
    // The sum is over the items of the orders, which is why sector, category and supplier can
    // filter it. The conditions above name the aliases L, P, R and D, so these must stay as they
    // are. An empty join only leaves a blank line.
    return QStringList{u"SELECT"_s, grupo, u"AS Descrição,"_s, u"SUM(R.PreçoTotal) AS ValorTotal"_s,
                       u"FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                       "P.Código = R.Pedido) INNER JOIN Produtos D ON R.Produto = D.Código)"_s,
                       juncao, u"WHERE"_s, C.Sql(), u"GROUP BY"_s, grupo}
        .join(u'\n');
}

// With N = 2 and the values 50, 30, 15 and 5, the result is 50, 30 and a last bar of 20 that
// counts 2 groups. The rows are taken by value, so sorting leaves the caller's list as it was;
// equal values keep the query's order.
std::vector<TBarra> Barras(std::vector<TBarra> Linhas, int N, bool Cronologico)
{
    // In the chronological case the first N are the earliest months, not the largest: 24 months
    // with N = 20 leave the last 4 summed at the right end.
    if (Cronologico)
        std::stable_sort(Linhas.begin(), Linhas.end(), [](const TBarra &a, const TBarra &b) { return a.Descricao < b.Descricao; });
    else
        std::stable_sort(Linhas.begin(), Linhas.end(), [](const TBarra &a, const TBarra &b) { return a.Valor > b.Valor; });
    std::vector<TBarra> r;
    Currency resto;
    int restantes = 0;
    for (size_t i = 0; i < Linhas.size(); ++i) {
        // The cut to 40 characters comes after the sort, which therefore compares whole names. An
        // N of 0 or less sends every row to the remainder.
        if (int(i) < N) r.push_back({Linhas[i].Descricao.left(40), Linhas[i].Valor});
        else resto += Linhas[i].Valor, ++restantes;
    }
    // The test is on the sum and not on the count: it is also skipped when no row was left over.
    if (resto != Currency()) r.push_back({Funcoes::Concorda(u"%c restante*s"_s, u'*', restantes), resto});
    return r;
}

} // namespace GraficoDeFaturamento

// ---------------------------------------------------------------------------------------------

T_fmDTFaturamento_GR::T_fmDTFaturamento_GR(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDTFaturamento_GR"_s);
    setWindowTitle(u"Gráfico"_s);
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    QLinearGradient fundo(0, 0, 0, 1);
    // The gradient's points are fractions of the filled area, so 0 to 1 covers the chart's whole
    // height at any size.
    fundo.setCoordinateMode(QGradient::ObjectBoundingMode);
    fundo.setColorAt(0, QColor(245, 248, 255));
    fundo.setColorAt(1, QColor(210, 222, 240));
    chart->setBackgroundBrush(fundo);
    Serie = new QBarSeries(chart);
    Barras = new QBarSet(u"Gráfico"_s);
    Barras->setColor(QColor(0, 160, 0));
    // A single set holds all the values: the index of a value in it is also the index of its
    // category and of its percentage.
    Serie->append(Barras);
    chart->addSeries(Serie);
    chGrafico = new QChartView(chart, pnCampos);
    chGrafico->setObjectName(u"chGrafico"_s);
    chGrafico->setRenderHint(QPainter::Antialiasing);
    chGrafico->setMinimumSize(640, 420);
    auto *v = new QVBoxLayout;
    // A widget does not accept a second layout while it has one, so the inherited one has to go
    // first.
    if (pnCampos->layout()) delete pnCampos->layout();
    pnCampos->setLayout(v);
    v->addWidget(chGrafico);
    buOK->setEnabled(false);
    buSalvar = new QPushButton(u"&Salvar..."_s, pnConfirmacao);
    buSalvar->setObjectName(u"buSalvar"_s);
    if (QBoxLayout *lado = SideColumn()) lado->insertWidget(3, buSalvar, 0, Qt::AlignLeft);
    // A missing picker function is treated like a cancelled dialog: the empty name ends the action
    // without a message.
    fm::Handle(buSalvar, &QPushButton::clicked, this, [this] {
        const QString arquivo =
            GraficoDeFaturamento::ArquivoDaFigura ? GraficoDeFaturamento::ArquivoDaFigura(this, u"Gráfico.png"_s) : QString();
        if (!arquivo.isEmpty() && !SalvaPng(arquivo))
            Funcoes::Alerta(u"Desculpe, não foi possível gravar o arquivo "_s + arquivo + u". Por favor, escolha outra pasta."_s);
    });
    // The percentages are loose items placed by pixel, not part of the series, so they must be
    // placed again whenever the plot area moves or changes size.
    connect(chart, &QChart::plotAreaChanged, this, [this] { posicionaMarcas(); });
}

// Can be called again on the same window: values, names, marks and axes of the former run are
// replaced. The values and marks are complete before the axes change, so a plotAreaChanged
// arriving meanwhile finds them in step.
void T_fmDTFaturamento_GR::Preenche(const std::vector<GraficoDeFaturamento::TBarra> &B, const QString &Titulo,
                                    const QString &Subtitulo)
{
    QChart *chart = chGrafico->chart();
    // The title is shown as rich text. The subtitle carries names of records, so it is escaped to
    // keep a "<" or "&" in them from being read as markup.
    chart->setTitle(Titulo + (Subtitulo.isEmpty() ? QString() : u"<br><small>"_s + Subtitulo.toHtmlEscaped() + u"</small>"_s));
    Barras->remove(0, Barras->count());
    categorias_.clear();
    Marcas.clear();
    // Both limits start at 0, so the zero line is in the chart even when all the values lie on one
    // side of it.
    double soma = 0, maior = 0, menor = 0;
    // The total needs a pass of its own, because the first percentage already divides by it. The
    // bar of the remainder is part of B and so of the total.
    for (const auto &b : B) soma += b.Valor.toDouble();
    for (const auto &b : B) {
        const double v = b.Valor.toDouble();
        Barras->append(v);
        categorias_ << b.Descricao;
        maior = std::max(maior, v), menor = std::min(menor, v);
        // A value of 50 in a total of 200 gives 25 percent. A zero total, as when sales and
        // negative amounts cancel, gives 0 instead of a division by zero.
        Marcas << Funcoes::FormatFloat(u"##0.0\"%\""_s, soma == 0 ? 0 : v / soma * 100);
    }
    // removeAxis gives the axis back to the caller, which must delete it. Left in place, the old
    // axes would pile up with each call.
    for (QAbstractAxis *a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    auto *eixoX = new QBarCategoryAxis;
    eixoX->append(categorias_);
    // The axis has to be in the chart before the series can be attached to it.
    chart->addAxis(eixoX, Qt::AlignBottom);
    Serie->attachAxis(eixoX);
    // The axis's amounts as the operator reads money: "1.234,50", whatever the system's language.
    chart->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    chart->setLocalizeNumbers(true);
    auto *eixoY = new QValueAxis;
    eixoY->setLabelFormat(u"%.2f"_s);
    // The extra tenth leaves room for the percentages: a highest value of 1000 gives a top of
    // 1100. With no bars or only zeros both ends would be 0, so the range becomes 0 to 1.
    eixoY->setRange(menor, maior <= menor ? menor + 1 : maior * 1.1);
    chart->addAxis(eixoY, Qt::AlignLeft);
    Serie->attachAxis(eixoY);
    posicionaMarcas();
}

// Reuses the text items from call to call: missing ones are created as children of the chart,
// surplus ones are hidden. It relies on Marcas and the bar set having the same order and length.
void T_fmDTFaturamento_GR::posicionaMarcas()
{
    QChart *chart = chGrafico->chart();
    while (marcas_.size() < Marcas.size()) marcas_ << new QGraphicsSimpleTextItem(chart);
    for (int i = 0; i < marcas_.size(); ++i) {
        QGraphicsSimpleTextItem *m = marcas_[i];
        m->setVisible(i < Marcas.size());
        if (i >= Marcas.size()) continue;
        m->setText(Marcas[i]);
        // The category's index is the horizontal centre of its bar. For a point at (100, 60) and a
        // text of 40 x 14, the text's corner goes to (80, 44): centred, with 2 pixels of space
        // below it.
        const QPointF topo = chart->mapToPosition(QPointF(i, Barras->at(i)), Serie);
        m->setPos(topo.x() - m->boundingRect().width() / 2, topo.y() - m->boundingRect().height() - 2);
    }
}

bool T_fmDTFaturamento_GR::SalvaPng(const QString &Arquivo)
{
    // A chart that was never shown has not been given its size by a layout, so it gets the minimum
    // size before the picture is taken.
    if (!chGrafico->isVisible()) chGrafico->resize(chGrafico->minimumSize());
    posicionaMarcas();
    const QPixmap figura = chGrafico->grab();
    // The file must exist before its access can be restricted, and a failed write returns before
    // that step.
    if (!figura.save(Arquivo, "PNG")) return false;
    // customer data: only its owner reads it
    Funcoes::TornaPrivado(Arquivo);
    return true;
}

// Replaces the inherited action entirely, as T_fmDI's version is not called. With an empty Imprime
// it does nothing.
void T_fmDTFaturamento_GR::buOKClick()
{
    // "Im&primir" prints the chart; there is nothing to preview
    if (GraficoDeFaturamento::Imprime) GraficoDeFaturamento::Imprime(chGrafico);
}

// ---------------------------------------------------------------------------------------------

std::function<void(T_fmDTFaturamento_GR &)> T_fmDTFaturamento::Mostra = [](T_fmDTFaturamento_GR &g) { g.exec(); };

// Only builds the controls. The service list and the saved choices come in FormCreate.
T_fmDTFaturamento::T_fmDTFaturamento(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDTFaturamento"_s);
    setWindowTitle(u"Gráficos de Faturamento"_s);
    tbParametros->AddFieldDef(u"Agrupamento"_s, TFieldType::Smallint);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    dpDataInicial = E::Data(pagina, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(pagina, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(pagina, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(pagina, u"dpHoraFinal"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    auto *lbDe = new QLabel(u"&Período de:"_s, pagina);
    lbDe->setBuddy(dpDataInicial);
    f->addRow(lbDe, par(dpDataInicial, dpHoraInicial));
    auto *lbA = new QLabel(u"&a:"_s, pagina);
    lbA->setBuddy(dpDataFinal);
    f->addRow(lbA, par(dpDataFinal, dpHoraFinal));
    // One labelled list per filter; vazio is the text of the entry that stands for no filter.
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        auto *l = new QLabel(rotulo, pagina);
        l->setBuddy(c);
        f->addRow(l, c);
        return c;
    };
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcSetor = lista("lcSetor", u"SELECT Código, Descrição FROM Setores ORDER BY Descrição"_s, u"(Todos)"_s, u"&Setor:"_s);
    lcCategoria = lista("lcCategoria", u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s, u"(Todas)"_s, u"Ca&tegoria:"_s);
    // Only suppliers that some product refers to are offered; the others could never match a sale.
    lcFornecedor = lista("lcFornecedor",
                         u"SELECT Código, Nome FROM Fornecedores WHERE Código IN (SELECT Fornecedor FROM Produtos) ORDER BY Nome"_s,
                         u"(Todos)"_s, u"&Fornecedor:"_s);
    lcVendedor = lista("lcVendedor", u"SELECT Código, Nome FROM Vendedores ORDER BY Nome"_s, u"(Todos)"_s, DialogosDeVendas::RotuloDoVendedor());
    cbFormaDeAtendimento = new QComboBox(pagina);
    cbFormaDeAtendimento->setObjectName(u"cbFormaDeAtendimento"_s);
    f->addRow(u"Atendimento:"_s, cbFormaDeAtendimento);
    chPrimeiros = new QCheckBox(u"&Primeiros"_s, pagina);
    chPrimeiros->setObjectName(u"chPrimeiros"_s);
    edPrimeiros = new QLineEdit(pagina);
    // The object name is also the configuration key under which the text is read in FormCreate and
    // written in tbParametrosBeforePost. Renaming it loses the saved value.
    edPrimeiros->setObjectName(u"edPrimeiros"_s);
    auto *hp = new QHBoxLayout;
    hp->addWidget(edPrimeiros);
    hp->addWidget(new QLabel(u"registros"_s, pagina));
    f->addRow(chPrimeiros, hp);
    chDesprezar = new QCheckBox(u"Agrupar os restantes"_s, pagina);
    chDesprezar->setObjectName(u"chDesprezar"_s);
    chDesprezar->setEnabled(false);
    f->addRow(chDesprezar);
    cbAgrupar = new QComboBox(pagina);
    cbAgrupar->setObjectName(u"cbAgrupar"_s);
    for (const auto &[v, t] : GraficoDeFaturamento::Agrupamentos()) cbAgrupar->addItem(t, v);
    auto *lbAgrupar = new QLabel(u"Agrupar por:"_s, pagina);
    lbAgrupar->setBuddy(cbAgrupar);
    f->addRow(lbAgrupar, cbAgrupar);
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
}

// The lists are filled before the saved choices are looked up in them, since findData only finds
// entries already there.
void T_fmDTFaturamento::FormCreate()
{
    T_fmDT::FormCreate();
    CloseAfterOK = false;
    namespace E = EscolhasDosRelatorios;
    DialogosDeVendas::PreencheAtendimentos(cbFormaDeAtendimento);
    E::LePeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcUnidade, lcSetor, lcCategoria, lcFornecedor, lcVendedor}) E::Le(this, c);
    // A saved value no longer in the list gives -1 from findData, which is raised to 0, the first
    // entry.
    cbFormaDeAtendimento->setCurrentIndex(std::max(0, int(cbFormaDeAtendimento->findData(ReadControlConfig(cbFormaDeAtendimento, -1)))));
    cbAgrupar->setCurrentIndex(std::max(0, int(cbAgrupar->findData(ReadControlConfig(cbAgrupar, 2)))));
    chPrimeiros->setChecked(ReadControlConfig(chPrimeiros, true));
    edPrimeiros->setText(ReadFormConfig(edPrimeiros->objectName(), u"20"_s));
    DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, lcSetor);
}

// Takes one reading of the controls, used for both the SQL and the subtitle. The number of bars is
// not in it, because it only matters after the query has run.
GraficoDeFaturamento::TOpcoes T_fmDTFaturamento::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    GraficoDeFaturamento::TOpcoes o;
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Unidade = E::Valor(lcUnidade), o.Setor = E::Valor(lcSetor), o.Categoria = E::Valor(lcCategoria);
    o.Fornecedor = E::Valor(lcFornecedor), o.Vendedor = E::Valor(lcVendedor);
    o.FormaDeAtendimento = cbFormaDeAtendimento->currentData().toInt();
    o.Agrupamento = cbAgrupar->currentData().toInt();
    return o;
}

// Saves the choices first, then queries and draws, so they are already kept if the query fails.
void T_fmDTFaturamento::tbParametrosBeforePost(TDataSet *)
{
    namespace E = EscolhasDosRelatorios;
    E::GravaPeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcUnidade, lcSetor, lcCategoria, lcFornecedor, lcVendedor}) E::Grava(this, c);
    WriteControlConfig(cbFormaDeAtendimento, cbFormaDeAtendimento->currentData().toInt());
    WriteControlConfig(cbAgrupar, cbAgrupar->currentData().toInt());
    WriteControlConfig(chPrimeiros, chPrimeiros->isChecked());
    WriteFormConfig(edPrimeiros->objectName(), edPrimeiros->text().trimmed(), true);
    const GraficoDeFaturamento::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    c.AdicionaPeriodo(u"Emitidos"_s, o.Inicio, o.Fim, 1);
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    // A negative value is no particular form of service and adds no line to the subtitle.
    if (o.FormaDeAtendimento >= 0) c.Adiciona(u"Forma de atendimento: "_s, cbFormaDeAtendimento->currentText());
    c.Adiciona(u"Setor: "_s, E::Texto(lcSetor));
    c.Adiciona(u"Categoria: "_s, E::Texto(lcCategoria));
    c.Adiciona(u"Fornecedor: "_s, E::Texto(lcFornecedor));
    c.Adiciona(u"Vendedor: "_s, E::Texto(lcVendedor));
    // Consulta fills cond while writing the SQL, and LigaEm then gives those values to the query's
    // parameters, which exist only once the SQL is set.
    TCondicoes cond;
    TQuery q;
    q.SetSQL(GraficoDeFaturamento::Consulta(o, cond));
    cond.LigaEm(&q);
    DataBase::AbreDataSet(&q);
    std::vector<GraficoDeFaturamento::TBarra> linhas;
    for (; !q.Eof(); q.Next())
        linhas.push_back({q.FieldByName(u"Descrição"_s)->AsString(), q.FieldByName(u"ValorTotal"_s)->AsCurrency()});
    // an empty count gives one bar of the whole total
    const int n = edPrimeiros->text().trimmed().toInt();
    // The window lives on the stack, so Mostra has to be done with it before returning; the
    // default exec() waits until it is closed.
    T_fmDTFaturamento_GR g(this);
    // Only the year/month grouping keeps time order. The hours are sorted by amount like the other
    // groups.
    g.Preenche(GraficoDeFaturamento::Barras(linhas, n, o.Agrupamento == 4), u"Faturamento por "_s + cbAgrupar->currentText(),
               c.Texto());
    if (Mostra) Mostra(g);
}
