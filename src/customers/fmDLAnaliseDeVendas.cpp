/*
 * Runs a sales-analysis dialog with two result pages: the individual sales, and a summary per
 * customer. Filtra drives it all: it stores the choices, collects them through Opcoes and has
 * Condicoes turn them into SQL text plus bound values. One of the two query builders then wraps
 * that text, and the rows are copied into the memory table behind the visible grid. Only the page
 * in view is refreshed, so changing pages runs the search again. The constructor creates the
 * widgets and tables, and FormCreate afterwards restores remembered choices into them.
 */
#include "customers/fmDLAnaliseDeVendas.h"

#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;

namespace AnaliseDeVendas {

// Adds one condition per option in use and collects the values in C, so the caller must bind that
// same C to the query it builds. The conditions refer to the sales by the alias L, which both
// query builders have to provide.
QString Condicoes(const TOpcoes &O, TCondicoes &C)
{
    // Tells a choice from no choice: invalid, null and empty values mean no filter, whereas a
    // value of 0 still filters.
    const auto tem = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    // Any other Competencia leaves the dates unrestricted. With 2, sales without an issue date
    // drop out, since null is never between the limits.
    if (O.Competencia == 1 || O.Competencia == 2)
        C.Adiciona(u"("_s + (O.Competencia == 1 ? u"L.DataDaInclusão"_s : u"L.DataDeEmissão"_s) + u" BETWEEN "_s +
                   C.Valor(u"Inicio"_s, QVariant::fromValue(O.Inicio)) + u" AND "_s + C.Valor(u"Fim"_s, QVariant::fromValue(O.Fim)) +
                   u')');
    if (tem(O.Unidade)) C.Adiciona(u"(L.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u')');
    if (O.Cliente > 0) C.Adiciona(u"(L.Cliente = "_s + C.Valor(u"Cliente"_s, O.Cliente) + u')');
    // Tested with IN and not through a join, so a condition on customers can never repeat a sale
    // in the result.
    if (tem(O.Grupo))
        C.Adiciona(u"(L.Cliente IN (SELECT Código FROM Clientes WHERE Grupo = "_s + C.Valor(u"Grupo"_s, O.Grupo.toString()) + u"))"_s);
    if (tem(O.TipoDeCliente))
        C.Adiciona(u"(L.Cliente IN (SELECT Código FROM Clientes WHERE TipoDeCliente = "_s +
                   C.Valor(u"TipoDeCliente"_s, O.TipoDeCliente.toInt()) + u"))"_s);
    // A sale qualifies through the lines of its orders, and IN lists it once however many lines
    // match. Only lines with SubItem 0 and a positive Fator count.
    if (O.Produto > 0)
        C.Adiciona(u"(L.Lançamento IN (SELECT P.Lançamento FROM Pedidos P JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE "
                   "(R.Produto = "_s +
                   C.Valor(u"Produto"_s, O.Produto) + u") AND (R.SubItem = 0) AND (R.Fator > 0)))"_s);
    // Follows the same path as the product condition, one step further to the category of each
    // product, with the same limits on the lines.
    if (tem(O.Categoria))
        C.Adiciona(u"(L.Lançamento IN (SELECT P.Lançamento FROM Pedidos P JOIN Pedidos_Produtos R ON P.Código = R.Pedido JOIN "
                   "Produtos Pr ON R.Produto = Pr.Código WHERE (Pr.Categoria = "_s +
                   C.Valor(u"Categoria"_s, O.Categoria.toInt()) + u") AND (R.SubItem = 0) AND (R.Fator > 0)))"_s);
    if (tem(O.Vendedor))
        C.Adiciona(u"(L.Lançamento IN (SELECT Lançamento FROM Pedidos WHERE Vendedor = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) +
                   u"))"_s);
    // An empty text from CondicaoDeAtendimento means that the form of service sets no restriction.
    if (const QString a = DialogosDeVendas::CondicaoDeAtendimento(O.FormaDeAtendimento); !a.isEmpty()) C.Adiciona(a);
    // "came at least N times": N sales or more, as the caption says
    if (O.Veio > 0)
        C.Adiciona(u"(L.Cliente IN (SELECT V.Cliente FROM vw_Lançamentos_Vendas V GROUP BY V.Cliente HAVING COUNT(*) >= "_s +
                   C.Valor(u"Veio"_s, O.Veio) + u"))"_s);
    // Compares the total of each single sale, not the sum of what the customer has spent. Two
    // sales of 60 do not meet a minimum of 100.
    if (O.Consumo > 0) C.Adiciona(u"(L.ValorTotal >= "_s + C.Valor(u"Consumo"_s, O.Consumo) + u')');
    // Added whatever the options, so the text is never empty and the WHERE in the query builders
    // always has something after it. It also leaves out sales without a customer.
    C.Adiciona(u"(L.Cliente IS NOT NULL)"_s);
    return C.Sql();
}

// Packs two kinds of type into one column. A sale with a check-in gives 100 plus that number;
// otherwise the sum is null and Tipo is used with bit 16 flipped, so 17 comes out as 1. Filtra
// separates them again at 99.
QString ConsultaDasVendas(const QString &Condicoes)
{
    return QStringList{u"SELECT L.Cliente, Cl.Nome Cliente_Nome, Cl.Telefones Cliente_Telefones, Cl.Sexo Cliente_Sexo, "_s +
                           DataBase::SrvIsNull(u"100 + L.CheckIn"_s, DataBase::SrvBwXor(u"L.Tipo"_s, u"16"_s)) +
                           u" Tipo, L.Lançamento, L.Atendimento, L.DataDaInclusão, L.DataDeEmissão, L.ValorTotal, L.Memorando"_s,
                       u"FROM vw_Lançamentos_Vendas L LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código"_s, u"WHERE"_s, Condicoes,
                       u"ORDER BY L.DataDaInclusão"_s}
        .join(u'\n');
}

// The conditions only choose which customers appear. The inner query has none, so count, latest
// issue date and highest total cover all of a customer's sales in the view: five sales with one in
// the period still show 5. DISTINCT reduces the matching sales to one row per customer.
QString ConsultaDoResumo(const QString &Condicoes)
{
    return QStringList{u"SELECT DISTINCT L.Cliente, Cl.Nome Cliente_Nome, Cl.Telefones Cliente_Telefones, Cl.Sexo Cliente_Sexo, "
                       "R.Freqüência, R.DataDeEmissão_Max, R.ValorTotal_Max"_s,
                       u"FROM vw_Lançamentos_Vendas L LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código LEFT JOIN (SELECT L.Cliente, "
                       "COUNT(*) Freqüência, MAX(L.DataDeEmissão) DataDeEmissão_Max, MAX(L.ValorTotal) ValorTotal_Max\n"
                       "FROM vw_Lançamentos_Vendas L\nGROUP BY L.Cliente) R ON L.Cliente = R.Cliente"_s,
                       u"WHERE"_s, Condicoes, u"ORDER BY Cl.Nome"_s}
        .join(u'\n');
}

// Writes the length of a stay as an optional count of days followed by hh:mm. A stay of 1.5 days
// is 2160 minutes: one day, and the remaining 720 minutes as 12:00.
QString Permanencia(TDateTime Entrada, TDateTime Saida)
{
    // Date values count days, hence the factor 24 * 60. Rounding to whole minutes before splitting
    // keeps 60 from ever showing as the minutes, and the absolute value accepts the two dates in
    // either order.
    qint64 minutos = qAbs(qRound64((Saida.value() - Entrada.value()) * 24 * 60));
    const qint64 dias = minutos / (24 * 60);
    minutos %= 24 * 60;
    QString r;
    if (dias > 0) r = Funcoes::Concorda(u"%c dia*s"_s, u'*', double(dias)) + u' ';
    return r + QString::number(minutos / 60).rightJustified(2, u'0') + u':' + QString::number(minutos % 60).rightJustified(2, u'0');
}

} // namespace AnaliseDeVendas

// ---------------------------------------------------------------------------------------------

T_fmDLAnaliseDeVendas::T_fmDLAnaliseDeVendas(QWidget *parent) : T_fmDT(parent)
{
    setObjectName(u"fmDLAnaliseDeVendas"_s);
    setWindowTitle(u"Análise de vendas"_s);
    tbParametros->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *painel = new QWidget(pnCampos);
    auto *f = new QFormLayout(painel);
    cbCompetencia = new QComboBox(painel);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The number stored with each item, not its position, is what gets saved and what Condicoes
    // tests; 0 stands for no date filter.
    cbCompetencia->addItem(u"(Todas as datas)"_s, 0);
    cbCompetencia->addItem(u"Inclusão/Entrada"_s, 1);
    cbCompetencia->addItem(u"Emissão"_s, 2);
    f->addRow(u"Data:"_s, cbCompetencia);
    dpDataInicial = E::Data(painel, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(painel, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(painel, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(painel, u"dpHoraFinal"_s);
    auto *h1 = new QHBoxLayout;
    h1->addWidget(dpDataInicial), h1->addWidget(dpHoraInicial);
    auto *h2 = new QHBoxLayout;
    h2->addWidget(dpDataFinal), h2->addWidget(dpHoraFinal);
    f->addRow(u"de:"_s, h1);
    f->addRow(u"até:"_s, h2);
    // Creates a list box from a query and adds its row to the form at once, so the order of the
    // calls is the order on screen.
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(painel, QString::fromLatin1(nome), sql, vazio);
        f->addRow(rotulo, c);
        return c;
    };
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"Unidade:"_s);
    edCliente = new QLineEdit(painel);
    edCliente->setObjectName(u"edCliente"_s);
    f->addRow(u"Cliente:"_s, edCliente);
    lcGrupo = lista("lcGrupo", u"SELECT Código, Descrição FROM Grupos ORDER BY Descrição"_s, u"(Todos)"_s, u"Grupo:"_s);
    lcTipoDeCliente = lista("lcTipoDeCliente", u"SELECT Código, Descrição FROM TiposDeCliente ORDER BY Descrição"_s, u"(Todos)"_s,
                            u"Tipo de cliente:"_s);
    edProduto = new QLineEdit(painel);
    edProduto->setObjectName(u"edProduto"_s);
    f->addRow(u"Produto:"_s, edProduto);
    lcCategoria = lista("lcCategoria", u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s, u"(Todas)"_s, u"Categoria:"_s);
    lcVendedor = lista("lcVendedor", u"SELECT Código, Nome FROM Vendedores ORDER BY Nome"_s, u"(Todos)"_s, u"Vendedor/Atendente:"_s);
    cbFormaDeAtendimento = new QComboBox(painel);
    cbFormaDeAtendimento->setObjectName(u"cbFormaDeAtendimento"_s);
    f->addRow(u"Forma de atendimento:"_s, cbFormaDeAtendimento);
    edVeio = new QLineEdit(painel);
    edVeio->setObjectName(u"edVeio"_s);
    auto *hv = new QHBoxLayout;
    hv->addWidget(edVeio), hv->addWidget(new QLabel(u"Vez(es)"_s, painel));
    f->addRow(u"Veio pelo menos:"_s, hv);
    edConsumo = new QLineEdit(painel);
    edConsumo->setObjectName(u"edConsumo"_s);
    auto *lbConsumo = new QLabel(u"Co&nsumiu pelo menos ($):"_s, painel);
    // The ampersand in the caption makes a shortcut key, and the buddy sends the focus from it to
    // the field.
    lbConsumo->setBuddy(edConsumo);
    f->addRow(lbConsumo, edConsumo);
    buFiltrar = new QPushButton(u"Filtrar"_s, painel);
    buFiltrar->setObjectName(u"buFiltrar"_s);
    buExportar = new QPushButton(u"Exportar"_s, painel);
    buExportar->setObjectName(u"buExportar"_s);
    auto *hb = new QHBoxLayout;
    hb->addWidget(buFiltrar), hb->addWidget(buExportar);
    f->addRow(hb);

    // Text columns get a size of 120 and the others 0. The dialog is the parent and so owns the
    // tables.
    const auto tabela = [this](const QList<QPair<QString, TFieldType>> &campos) {
        auto *t = new TMemTable(this);
        for (const auto &[n, tipo] : campos) t->AddFieldDef(n, tipo, tipo == TFieldType::String ? 120 : 0);
        return t;
    };
    // Most columns are text because Filtra stores values already formatted; the total stays
    // numeric. Filtra finds the columns by these names, so a change here has to be made there too.
    tbVendas = tabela({{u"Tipo"_s, TFieldType::String}, {u"Lançamento"_s, TFieldType::String}, {u"Atendimento"_s, TFieldType::String},
                       {u"Entrada/Inclusão"_s, TFieldType::String}, {u"Saída"_s, TFieldType::String},
                       {u"Permanência"_s, TFieldType::String}, {u"Valor Total"_s, TFieldType::Float},
                       {u"Memorando"_s, TFieldType::String}, {u"Cliente"_s, TFieldType::String}, {u"Nome"_s, TFieldType::String},
                       {u"Telefones"_s, TFieldType::String}, {u"Sexo"_s, TFieldType::String}});
    tbResumo = tabela({{u"Cliente"_s, TFieldType::String}, {u"Nome"_s, TFieldType::String}, {u"Telefones"_s, TFieldType::String},
                       {u"Sexo"_s, TFieldType::String}, {u"Freqüência"_s, TFieldType::Integer},
                       {u"Última venda"_s, TFieldType::String}, {u"Maior venda"_s, TFieldType::Float}});
    pcResultados = new QTabWidget(pnCampos);
    pcResultados->setObjectName(u"pcResultados"_s);
    // ds is a reference to the member pointer, so the lambda both creates the data source and
    // stores it in the dialog.
    const auto grade = [this](TMemTable *t, TDataSource *&ds, const char *nome) {
        ds = new TDataSource(this);
        ds->SetDataSet(t);
        auto *g = new TDBGrid(pcResultados);
        g->setObjectName(QString::fromLatin1(nome));
        g->SetDataSource(ds);
        g->SetReadOnly(true);
        return g;
    };
    grVendas = grade(tbVendas, dsVendas_, "grVendas");
    grResumo = grade(tbResumo, dsResumo_, "grResumo");
    pcResultados->addTab(grVendas, u"Frequentadores/consumidores"_s);
    pcResultados->addTab(grResumo, u"Resumo da freqüência/consumo"_s);
    // both pages' captions in sight, with no scrolling of the tabs
    pcResultados->setMinimumWidth(pcResultados->tabBar()->sizeHint().width() + 16);
    auto *h = new QHBoxLayout;
    // Qt does not replace a layout that is already installed, so the old one must be deleted
    // before the new one is set.
    if (pnCampos->layout()) delete pnCampos->layout();
    pnCampos->setLayout(h);
    h->addWidget(painel);
    h->addWidget(pcResultados, 1);
    pnConfirmacao->hide();
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
    connect(buFiltrar, &QPushButton::clicked, this, [this] { Filtra(); });
    EscolhasDosRelatorios::Busca(edCliente, EscolhasDosRelatorios::buCliente);
    EscolhasDosRelatorios::Busca(edProduto, EscolhasDosRelatorios::buProduto);
    // criteria edited since the last "Filtrar": its caption turns red until the page follows them
    EscolhasDosRelatorios::MarcaMudancas(painel, buFiltrar);
    // Connected only after both pages have been added: adding the first page to a tab widget
    // already emits this signal and would start a search during construction.
    connect(pcResultados, &QTabWidget::currentChanged, this, [this] { Filtra(); });
    connect(buExportar, &QPushButton::clicked, this, [this] {
        // Exports the table behind the page in view, with the rows of its last search and not the
        // criteria now on screen.
        TMemTable *t = pcResultados->currentIndex() == 0 ? tbVendas : tbResumo;
        // A table not yet opened by a search has nothing to export, so no file is written.
        if (!t->Active()) return;
        // customer data: written owner-only into the private folder of exports
        const QString arquivo = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(windowTitle()) + u'_' +
                                QDateTime::currentDateTime().toString(u"yyyyMMdd_HHmmsszzz"_s) + u".xlsx"_s;
        DataBaseForm::WriteSpreadsheet(t, arquivo, pcResultados->tabText(pcResultados->currentIndex()));
        // The hook that opens the file may be unset; the spreadsheet is written either way.
        if (DataBaseForm::OpenSpreadsheet) DataBaseForm::OpenSpreadsheet(arquivo);
    });
}

void T_fmDLAnaliseDeVendas::FormCreate()
{
    T_fmDT::FormCreate();
    CloseAfterOK = false;
    namespace E = EscolhasDosRelatorios;
    DialogosDeVendas::PreencheAtendimentos(cbFormaDeAtendimento);
    // Renames the first entry, so it has to come after the list has been filled.
    cbFormaDeAtendimento->setItemText(0, u"(Todas)"_s);
    // The default of 2 selects the issue date. findData returns -1 for a stored value that is no
    // longer in the list, and max turns that into the first entry.
    cbCompetencia->setCurrentIndex(std::max(0, int(cbCompetencia->findData(ReadControlConfig(cbCompetencia, 2)))));
    const QDate hoje = QDate::currentDate();
    // The period is not remembered: it starts as the whole of the current day each time.
    dpDataInicial->setDate(hoje), dpDataFinal->setDate(hoje);
    dpHoraInicial->setTime(QTime(0, 0)), dpHoraFinal->setTime(DialogosDeVendas::FimDoDia());
    for (QComboBox *c : {lcUnidade, lcGrupo, lcTipoDeCliente, lcCategoria, lcVendedor}) E::Le(this, c);
    const int veio = ReadControlConfig(edVeio, 0);
    // A stored count of 0 means no minimum and shows as an empty field.
    edVeio->setText(veio > 0 ? QString::number(veio) : QString());
    DialogosDeVendas::HabilitaUnidadeESetor(lcUnidade, nullptr);
    // Called directly because restoring the choice above sends no signal when the index does not
    // change.
    regras();
    // the remembered options are where the dialog starts, not a change
    EscolhasDosRelatorios::Atualizado(buFiltrar);
}

// Dates are open for editing only when a date criterion is chosen. Disabled fields are still read
// by Opcoes, but Condicoes ignores them for the value 0.
void T_fmDLAnaliseDeVendas::regras()
{
    const bool datas = cbCompetencia->currentData().toInt() != 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal}) w->setEnabled(datas);
}

// Only reads the widgets and checks nothing; what counts as unset is decided in Condicoes.
AnaliseDeVendas::TOpcoes T_fmDLAnaliseDeVendas::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    AnaliseDeVendas::TOpcoes o;
    o.Competencia = cbCompetencia->currentData().toInt();
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Unidade = E::Valor(lcUnidade), o.Grupo = E::Valor(lcGrupo), o.TipoDeCliente = E::Valor(lcTipoDeCliente);
    o.Categoria = E::Valor(lcCategoria), o.Vendedor = E::Valor(lcVendedor);
    // Blank or non-numeric text converts to 0, which Condicoes takes as no filter. The product
    // code and the minimum count work the same way.
    o.Cliente = edCliente->text().trimmed().toInt();
    o.Produto = edProduto->text().trimmed().toInt();
    o.FormaDeAtendimento = cbFormaDeAtendimento->currentData().toInt();
    o.Veio = edVeio->text().trimmed().toInt();
    // Read with Brazilian separators, so 1.234,56 means 1234.56. Text that is not a number gives 0
    // and sets no minimum.
    o.Consumo = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(edConsumo->text().trimmed());
    return o;
}

// Called by the button and by every change of page. Both pages use the same conditions and differ
// in the query and in the table they fill.
void T_fmDLAnaliseDeVendas::Filtra()
{
    namespace E = EscolhasDosRelatorios;
    // The choices are stored before the search runs, so they are remembered whatever it finds.
    WriteControlConfig(cbCompetencia, cbCompetencia->currentData().toInt());
    for (QComboBox *c : {lcUnidade, lcGrupo, lcTipoDeCliente, lcCategoria, lcVendedor}) E::Grava(this, c);
    WriteControlConfig(edVeio, edVeio->text().trimmed().toInt(), true);
    const AnaliseDeVendas::TOpcoes o = Opcoes();
    // Gathers the values while the text is built and must stay alive until LigaEm has bound them
    // to the query.
    TCondicoes c;
    const QString cond = AnaliseDeVendas::Condicoes(o, c);
    // Used for the exit column, where a sale without an issue date is shown as pending instead of
    // blank.
    const auto data = [](const TField *f) { return f->IsNull() ? u"<pendente>"_s : Funcoes::DataAbreviadissima(f->AsDateTime()); };
    if (pcResultados->currentIndex() == 0) {
        TQuery q;
        q.SetSQL(AnaliseDeVendas::ConsultaDasVendas(cond));
        c.LigaEm(&q);
        DataBase::AbreDataSet(&q);
        // Closed and reopened before the copy, so that the rows appended below begin a new result.
        tbVendas->Close();
        tbVendas->Open();
        for (; !q.Eof(); q.Next()) {
            const auto f = [&q](const char *n) { return q.FieldByName(QString::fromUtf8(n)); };
            const int tipo = f("Tipo")->AsInteger();
            QString nomeDoTipo;
            // Undoes the packing of ConsultaDasVendas: 103 is check-in 3 and takes its name from
            // there, while lower values are ordinary sale types.
            if (tipo > 99) {
                FuncoesInfo::TInfoCheckIn ci;
                FuncoesInfo::GetInfoCheckIn(qint16(tipo - 100), ci);
                nomeDoTipo = ci.Descricao;
            } else {
                nomeDoTipo = FuncoesGerais::DescricaoDoTipo(tipo, false);
            }
            tbVendas->Append();
            const auto poe = [this](const char *n, const QVariant &v) { tbVendas->FieldByName(QString::fromUtf8(n))->SetValue(v); };
            poe("Tipo", nomeDoTipo);
            poe("Lançamento", FuncoesGerais::MultID(f("Lançamento")->AsFloat()));
            poe("Atendimento", Funcoes::FormatFloat(u"0000"_s, f("Atendimento")->AsFloat()));
            poe("Entrada/Inclusão", f("DataDaInclusão")->IsNull() ? QString() : Funcoes::DataAbreviadissima(f("DataDaInclusão")->AsDateTime()));
            poe("Saída", data(f("DataDeEmissão")));
            // Both dates are needed to work out a stay, so a sale still pending leaves this blank.
            poe("Permanência", f("DataDeEmissão")->IsNull() || f("DataDaInclusão")->IsNull()
                                   ? QString()
                                   : AnaliseDeVendas::Permanencia(f("DataDaInclusão")->AsDateTime(), f("DataDeEmissão")->AsDateTime()));
            poe("Valor Total", f("ValorTotal")->AsFloat());
            poe("Memorando", f("Memorando")->AsString());
            poe("Cliente", FuncoesGerais::MultID(f("Cliente")->AsFloat()));
            poe("Nome", f("Cliente_Nome")->AsString());
            poe("Telefones", f("Cliente_Telefones")->AsString());
            poe("Sexo", FuncoesGerais::Sexo_Descricao(f("Cliente_Sexo")->AsInteger()));
            tbVendas->Post();
        }
        // Appending leaves the cursor on the last row; this brings the grid back to the top.
        tbVendas->First();
    } else {
        TQuery q;
        q.SetSQL(AnaliseDeVendas::ConsultaDoResumo(cond));
        c.LigaEm(&q);
        DataBase::AbreDataSet(&q);
        tbResumo->Close();
        tbResumo->Open();
        for (; !q.Eof(); q.Next()) {
            const auto f = [&q](const char *n) { return q.FieldByName(QString::fromUtf8(n)); };
            tbResumo->Append();
            const auto poe = [this](const char *n, const QVariant &v) { tbResumo->FieldByName(QString::fromUtf8(n))->SetValue(v); };
            poe("Cliente", FuncoesGerais::MultID(f("Cliente")->AsFloat()));
            poe("Nome", f("Cliente_Nome")->AsString());
            poe("Telefones", f("Cliente_Telefones")->AsString());
            poe("Sexo", FuncoesGerais::Sexo_Descricao(f("Cliente_Sexo")->AsInteger()));
            poe("Freqüência", f("Freqüência")->AsInteger());
            // MAX skips nulls, so this is blank only for a customer none of whose sales has an
            // issue date.
            poe("Última venda", f("DataDeEmissão_Max")->IsNull() ? QString() : Funcoes::DataAbreviadissima(f("DataDeEmissão_Max")->AsDateTime()));
            poe("Maior venda", f("ValorTotal_Max")->AsFloat());
            tbResumo->Post();
        }
        tbResumo->First();
    }
    // Reached from both branches, once the page matches the criteria on screen, so the button can
    // drop its mark of pending changes.
    EscolhasDosRelatorios::Atualizado(buFiltrar);
}
