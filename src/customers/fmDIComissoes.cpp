/*
 * Prints the commission of each seller by day, split into shares, from a dialog that picks period,
 * seller, branch, category and payment plan. On OK the dialog saves settings and gathers its
 * options, Consulta turns them into one statement, and the values are bound to the report's query.
 * Before printing, the report reads the rows into memory, splits each day's commission with Partes
 * and pushes finished lines into corpo_: first a summary by seller, then the daily detail. Both
 * passes depend on the statement's order, which keeps the rows of one seller together.
 */
#include "customers/fmDIComissoes.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <map>

using namespace Qt::StringLiterals;
using DialogosDeVendas::TCondicoes;
using LinhasDoRelatorio::TLinha;

namespace Comissoes {

// Splits Total by each rate over the whole rate. Shares 1 to 4 are cut to two decimals and share 0
// takes what remains, so the five add up to Total and P[0] is not read. Total 10.01 with Comissao
// 3 and rates 1, 1, 1, 0, 0 gives 3.33 twice and leaves 3.35 for the first share.
std::array<Currency, 5> Partes(Currency Total, double Comissao, const std::array<double, 5> &P)
{
    // A zero rate divides by 1 instead; when the other rates are zero too, the whole total stays
    // in share 0.
    const double k = Comissao == 0 ? 1 : Comissao;
    std::array<Currency, 5> r{};
    Currency resto = Total;
    for (int n = 1; n < 5; ++n) {
        r[size_t(n)] = Funcoes::MyTrunc(2, Total * (P[size_t(n)] / k));
        resto -= r[size_t(n)];
    }
    r[0] = resto;
    return r;
}

// Stacks three subqueries over the same launches: X for attendances and people, Y for sales and
// commissions, Z for items. They are kept apart because joining orders to their items would repeat
// each order once per item and inflate the counts. The category narrows only Z, so it changes Qde
// and leaves the other figures alone.
QString Consulta(const TOpcoes &O, TCondicoes &C)
{
    using DataBase::SrvIsNull;
    const QString vendedor = SrvIsNull(u"P.Vendedor"_s, u"0"_s);
    const QString dia = DataBase::SrvForceDate(u"L.DataDeEmissão"_s);
    // A code of 0 counts as a choice and does filter; only an invalid, null or empty value means
    // no filter.
    const auto set = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    // Each optional condition ends in AND, and each WHERE closes with a condition that is always
    // there, so any subset of them leaves a complete clause.
    QString periodo, plano;
    if (O.Competencia > 0)
        periodo = u"(L.DataDeEmissão BETWEEN "_s + C.Valor(u"Inicio"_s, QVariant::fromValue(O.Inicio)) + u" AND "_s +
                  C.Valor(u"Fim"_s, QVariant::fromValue(O.Fim)) + u") AND"_s;
    if (set(O.PlanoDePagamento))
        plano = u"EXISTS(SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = L.Código) AND (PlanoDePagamento = "_s +
                C.Valor(u"Plano"_s, O.PlanoDePagamento.toInt()) + u")) AND"_s;
    // For X and Z, which know the orders as P. Y has no P and filters on LV.Vendedor instead.
    const QString porVendedor = set(O.Vendedor) ? u"(P.Vendedor = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) + u") AND"_s : QString();
    const QString porUnidade = set(O.Unidade) ? u"(L.Unidade = "_s + C.Valor(u"Unidade"_s, O.Unidade.toInt()) + u") AND"_s : QString();
    // Nulls count as 0, and a total of 0 becomes 1, so an attendance without a head count still
    // has one person: 2 + 1 + null gives 3, all null gives 1. X takes the MAX because the value
    // repeats on each order of the launch; a sum would turn 3 people with 4 orders into 12.
    const QString pessoas = SrvIsNull(DataBase::SrvNullIf(SrvIsNull(u"L.Homens"_s, u"0"_s) + u" + "_s + SrvIsNull(u"L.Mulheres"_s, u"0"_s) +
                                                               u" + "_s + SrvIsNull(u"L.Crianças"_s, u"0"_s),
                                                           u"0"_s),
                                      u"1"_s);
    const auto linhas = [](const QStringList &l) {
        QStringList r;
        for (const QString &s : l)
            if (!s.isEmpty()) r << s;
        return r.join(u'\n');
    };
    // attendances and people, per seller, launch and day
    const QString X = linhas({u"SELECT "_s + vendedor + u" AS Vendedor, P.Lançamento, "_s + dia +
                                  u" AS DataDeEmissão, COUNT(DISTINCT P.Lançamento) AS Atendimentos, COUNT(*) AS Pedidos, MAX("_s +
                                  pessoas + u") AS Pessoas"_s,
                              u"FROM Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento"_s, u"WHERE"_s, periodo, porVendedor,
                              porUnidade, plano, DataBase::SrvTiposDeVenda() + u" AND (P.Natureza = -1)"_s,
                              u"GROUP BY "_s + vendedor + u", P.Lançamento, "_s + dia});
    // sales and commissions, per seller and day
    const QString Y = linhas({u"SELECT "_s + SrvIsNull(u"LV.Vendedor"_s, u"0"_s) + u" AS Vendedor, "_s + dia +
                                  u" AS DataDeEmissão, SUM(LV.PreçoTotal) AS ValorVendido, SUM(LV.ValorDaComissão) AS ValorDaComissão"_s,
                              u"FROM Lançamentos L LEFT JOIN ("_s + FuncoesGerais::ViewComissao(false) + u") LV ON L.Código = LV.Lançamento"_s,
                              u"WHERE"_s, periodo, porUnidade,
                              set(O.Vendedor) ? u"(LV.Vendedor = "_s + C.Valor(u"Vendedor"_s, O.Vendedor.toInt()) + u") AND"_s : QString(),
                              plano, DataBase::SrvTiposDeVenda(),
                              u"GROUP BY "_s + SrvIsNull(u"LV.Vendedor"_s, u"0"_s) + u", "_s + dia});
    // items, each line's quantity rounded up
    const QString Z = linhas({u"SELECT "_s + vendedor + u" AS Vendedor, "_s + dia + u" AS DataDeEmissão, SUM("_s +
                                  DataBase::SrvCeil(u"R.QDE"_s) + u") AS Qde"_s,
                              u"FROM (Lançamentos L JOIN Pedidos P ON L.Código = P.Lançamento) JOIN Pedidos_Produtos R ON P.Código = R.Pedido"_s,
                              u"WHERE"_s, periodo, porVendedor, porUnidade,
                              set(O.Categoria) ? u"(R.Produto IN (SELECT Código FROM Produtos WHERE Categoria = "_s +
                                                     C.Valor(u"Categoria"_s, O.Categoria.toInt()) + u")) AND"_s
                                               : QString(),
                              plano, DataBase::SrvTiposDeVenda() + u" AND (P.Natureza = -1) AND (R.SubItem = 0) AND (R.Preço > 0)"_s,
                              u"GROUP BY "_s + vendedor + u", "_s + dia});
    // Each branch fills its own columns and puts zeros in the others, in the same order, because
    // UNION ALL matches columns by position. A seller with figures in only one branch on a day
    // still gets a row, which an inner join would drop.
    const QString uniao = u"SELECT X.Vendedor, X.DataDeEmissão, SUM(X.Pedidos) AS Pedidos, 0.00 AS ValorVendido, 0.00 AS ValorDaComissão, "
                          "SUM(X.Atendimentos) AS Atendimentos, SUM(X.Pessoas) AS Pessoas, 0 AS Qde\nFROM ("_s +
                          X + u") X\nGROUP BY X.Vendedor, X.DataDeEmissão\nUNION ALL\n"
                              "SELECT Y.Vendedor, Y.DataDeEmissão, 0 AS Pedidos, SUM(Y.ValorVendido), SUM(Y.ValorDaComissão), 0, 0, 0\nFROM ("_s +
                          Y + u") Y\nGROUP BY Y.Vendedor, Y.DataDeEmissão\nUNION ALL\n"
                              "SELECT Z.Vendedor, Z.DataDeEmissão, 0, 0.00, 0.00, 0, 0, SUM(Z.Qde)\nFROM ("_s +
                          Z + u") Z\nGROUP BY Z.Vendedor, Z.DataDeEmissão"_s;
    // Folds the rows of a seller and day, at most three, into one. The LEFT JOIN keeps seller 0,
    // used where the seller is null, even if Fornecedores has no such code. Vendedor in the ORDER
    // BY keeps two sellers of the same name from mixing, which the report's grouping relies on.
    return u"SELECT C.Vendedor, V.Nome AS Vendedor_Nome, C.DataDeEmissão, V.Comissão, V.Comissão1, V.Comissão2, V.Comissão3, "
           "V.Comissão4, V.Comissão5, SUM(C.Pedidos) AS Pedidos, SUM(C.ValorVendido) AS ValorVendido, SUM(C.ValorDaComissão) AS "
           "ValorDaComissão, SUM(C.Atendimentos) AS Atendimentos, SUM(C.Pessoas) AS Pessoas, SUM(C.Qde) AS Qde\nFROM ("_s +
           uniao +
           u") C LEFT JOIN Fornecedores V ON C.Vendedor = V.Código\n"
           "GROUP BY C.Vendedor, V.Nome, C.DataDeEmissão, V.Comissão, V.Comissão1, V.Comissão2, V.Comissão3, V.Comissão4, V.Comissão5\n"
           "ORDER BY V.Nome, C.Vendedor, C.DataDeEmissão"_s;
}

} // namespace Comissoes

// ---------------------------------------------------------------------------------------------

namespace {

// Serves both as one day's row and as a running total. The soma method adds amounts, shares and
// counts but leaves seller, name, date and rates untouched.
struct TLinhaComissao {
    qint32 Vendedor = 0;
    QString Nome;
    TDateTime Dia;
    bool TemTaxa = false;
    double Taxa = 0;
    std::array<double, 5> Partes{};
    Currency Venda, Comissao;
    std::array<Currency, 5> Parte{};
    double Atendimentos = 0, Pessoas = 0, Qde = 0;
    int Dias = 0;
    void soma(const TLinhaComissao &o)
    {
        Venda += o.Venda, Comissao += o.Comissao;
        for (size_t i = 0; i < 5; ++i) Parte[i] += o.Parte[i];
        Atendimentos += o.Atendimentos, Pessoas += o.Pessoas, Qde += o.Qde;
        // Counts the additions and ignores o.Dias: adding a seller's 20-day sum to the grand total
        // raises it by 1.
        Dias += 1;
    }
};

} // namespace

T_fmDIComissoes_RL::T_fmDIComissoes_RL(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDIComissoes_RL"_s);
    qrRelatorio->ReportTitle = u"Comissões Distribuídas"_s;
    // landscape: the fourteen columns side by side
    UsaPapel(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
}

// Turns the query's rows into finished lines before anything prints. The base class may already
// have refused, and a failed Abre cancels the report as well. All rows are read first because the
// summary, which needs every day, stands above the detail.
void T_fmDIComissoes_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    corpo_.Limpa();
    if (!LinhasDoRelatorio::Abre(*this, *qeRelatorio)) {
        PrintReport = false;
        return;
    }
    std::vector<TLinhaComissao> dias;
    for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next()) {
        const auto f = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
        TLinhaComissao l;
        l.Vendedor = f("Vendedor")->AsInteger();
        l.Nome = f("Vendedor_Nome")->AsString();
        l.Dia = f("DataDeEmissão")->AsDateTime();
        l.TemTaxa = !f("Comissão")->IsNull() && f("Comissão")->AsFloat() != 0;
        l.Taxa = f("Comissão")->AsFloat();
        // Partes[0] comes from Comissão1 and Partes[4] from Comissão5. The temporary UTF-8 buffer
        // lives until the end of the statement, so the pointer stays valid during the call.
        for (int i = 0; i < 5; ++i) l.Partes[size_t(i)] = f(QString(u"Comissão"_s + QString::number(i + 1)).toUtf8().constData())->AsFloat();
        l.Venda = f("ValorVendido")->AsCurrency();
        l.Comissao = f("ValorDaComissão")->AsCurrency();
        // Cents are cut per day, and the totals add these daily shares. Two days of 0.05 split in
        // halves give 0.03 and 0.02 each, 0.06 and 0.04 together, where splitting 0.10 once would
        // give 0.05 and 0.05.
        l.Parte = Comissoes::Partes(l.Comissao, l.Taxa, l.Partes);
        l.Atendimentos = f("Atendimentos")->AsFloat();
        l.Pessoas = f("Pessoas")->AsFloat();
        l.Qde = f("Qde")->AsFloat();
        l.Dias = 1;
        dias.push_back(l);
    }
    // the columns, landscape
    const double xs[] = {0, 52, 66, 90, 112, 132, 150, 168, 186, 204, 220, 238, 254, 270};
    // Pairs with xs and the headings by index; a column put in the middle also shifts the fixed
    // indexes used in the linha lambda.
    const double ws[] = {50, 12, 22, 20, 18, 16, 16, 16, 16, 14, 16, 14, 14, 14};
    const QString m = u",0.00;;-"_s;
    const auto dinheiro = [&m](Currency c) { return Funcoes::FormatFloat(m, c.toDouble()); };
    // A count of 0 divides by 1, so the average then shows the sale itself; 300.00 over 4 gives
    // 75.00.
    const auto media = [&](Currency v, double n) { return Funcoes::FormatFloat(m, v.toDouble() / (n == 0 ? 1 : n)); };
    auto &L = corpo_.Linhas;
    {
        TLinha h;
        const QStringList cab{u"Vendedor:"_s, u"%"_s,      u"Emissão:"_s,   u"Venda:"_s,   u"Comiss.:"_s,
                              u"Garçom"_s,    u"Copa"_s,   u"Cozinha"_s,    u"Qbr Caixa"_s, u"Atendts:"_s,
                              u"$ Média:"_s,  u"Pessoas:"_s, u"$ Média:"_s, u"Itens:"_s};
        for (int i = 0; i < 14; ++i) h.Celula(cab[i], xs[i], ws[i], i >= 3 ? Qt::AlignRight : Qt::AlignLeft, true);
        L.push_back(h);
    }
    // Appends one line across the fourteen columns, for days, sellers and totals alike. Sales,
    // commissions and averages show a dash for zero, while the shares use a mask without that
    // section and show 0.00.
    const auto linha = [&](const QString &nome, const QString &taxa, const QString &dia, const TLinhaComissao &l, bool negrito,
                           QColor fundo) {
        TLinha t;
        t.Fundo = fundo;
        t.Celula(nome, xs[0], ws[0], Qt::AlignLeft, negrito)
            .Celula(taxa, xs[1], ws[1], Qt::AlignLeft, negrito)
            .Celula(dia, xs[2], ws[2], Qt::AlignLeft, negrito)
            .Celula(dinheiro(l.Venda), xs[3], ws[3], Qt::AlignRight, negrito)
            .Celula(dinheiro(l.Comissao), xs[4], ws[4], Qt::AlignRight, negrito);
        for (int i = 0; i < 4; ++i) t.Celula(Funcoes::FormatFloat(u",0.00"_s, l.Parte[size_t(i)].toDouble()), xs[5 + i], ws[5 + i], Qt::AlignRight, negrito);
        t.Celula(Funcoes::FormatFloat(u",0"_s, l.Atendimentos), xs[9], ws[9], Qt::AlignRight, negrito)
            .Celula(media(l.Venda, l.Atendimentos), xs[10], ws[10], Qt::AlignRight, negrito)
            .Celula(Funcoes::FormatFloat(u",0"_s, l.Pessoas), xs[11], ws[11], Qt::AlignRight, negrito)
            .Celula(media(l.Venda, l.Pessoas), xs[12], ws[12], Qt::AlignRight, negrito)
            .Celula(Funcoes::FormatFloat(u",0"_s, l.Qde), xs[13], ws[13], Qt::AlignRight, negrito);
        L.push_back(t);
    };
    const auto taxa = [](const TLinhaComissao &l) {
        return l.TemTaxa ? Funcoes::FormatFloat(u"0.##"_s, l.Taxa) + u'%' : u"*NC"_s;
    };
    // the summary: one line per seller over the period
    std::vector<TLinhaComissao> resumo;
    for (const TLinhaComissao &d : dias) {
        // Comparing with the last entry alone is enough only because the rows of a seller are
        // adjacent.
        if (resumo.empty() || resumo.back().Vendedor != d.Vendedor) {
            // Copies the day for its name and rate, then clears the figures, since soma below adds
            // this same day. Days of 100 and 50 give 0 + 100 + 50 = 150, with Dias at 2.
            TLinhaComissao s = d;
            s.Venda = s.Comissao = Currency();
            s.Parte = {};
            s.Atendimentos = s.Pessoas = s.Qde = 0;
            s.Dias = 0;
            resumo.push_back(s);
        }
        resumo.back().soma(d);
    }
    // the shares of a sum are the sum of the daily shares; the first one takes the rest
    L.push_back(TLinha::Com(6).Celula(u"RESUMO"_s, 0, 100, Qt::AlignLeft, true));
    TLinhaComissao total;
    bool sombra = false;
    for (const TLinhaComissao &s : resumo) {
        linha(s.Nome, taxa(s), QString(), s, false, sombra ? AlternateRowColor() : QColor(Qt::white));
        sombra = !sombra;
        total.soma(s);
    }
    linha(u"Total de RESUMO: "_s + QString::number(resumo.size()) + Funcoes::Concorda(u" Ite+m*ns"_s, u'*', double(resumo.size())),
          QString(), QString(), total, true, Qt::white);
    L.push_back(TLinha::Com(6).Celula(u"DETALHAMENTO"_s, 0, 100, Qt::AlignLeft, true));
    // Has no step of its own: the inner loop moves i past all the days of one seller, and it runs
    // at least once because v comes from dias[i], so the outer loop cannot stall.
    for (size_t i = 0; i < dias.size();) {
        const qint32 v = dias[i].Vendedor;
        TLinhaComissao doVendedor;
        sombra = false;
        bool primeira = true;
        for (; i < dias.size() && dias[i].Vendedor == v; ++i) {
            const TLinhaComissao &d = dias[i];
            linha(primeira ? d.Nome : QString(), QString(), Funcoes::FormatDateTime(u"dd/mm/yyyy, ddd"_s, d.Dia), d, false,
                  sombra ? AlternateRowColor() : QColor(Qt::white));
            primeira = false;
            sombra = !sombra;
            doVendedor.soma(d);
            // Copied by hand because soma does not carry the name, which the total line needs.
            doVendedor.Nome = d.Nome;
        }
        linha(u"Total de "_s + doVendedor.Nome + u':', QString(), Funcoes::Concorda(u"%c Dia*s"_s, u'*', doVendedor.Dias),
              doVendedor, true, Qt::white);
    }
}

// ---------------------------------------------------------------------------------------------

T_fmDIComissoes::T_fmDIComissoes(QWidget *parent) : T_di(parent)
{
    setObjectName(u"fmDIComissoes"_s);
    setWindowTitle(u"Comissões Distribuídas"_s);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    auto *caixa = new QGroupBox(u"Filtro por data "_s, pagina);
    auto *fc = new QFormLayout(caixa);
    cbCompetencia = new QComboBox(caixa);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    // The item data, 0 or 1, becomes Competencia, and Consulta applies the dates only when it is
    // above 0.
    cbCompetencia->addItem(u"(Todas)"_s, 0);
    cbCompetencia->addItem(u"Emissão"_s, 1);
    fc->addRow(cbCompetencia);
    dpDataInicial = E::Data(caixa, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(caixa, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(caixa, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(caixa, u"dpHoraFinal"_s);
    const auto par = [](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        return h;
    };
    fc->addRow(u"de:"_s, par(dpDataInicial, dpHoraInicial));
    fc->addRow(u"até:"_s, par(dpDataFinal, dpHoraFinal));
    f->addRow(caixa);
    const auto lista = [&](const char *nome, const QString &sql, const QString &vazio, const QString &rotulo) {
        auto *c = E::Lista(pagina, QString::fromLatin1(nome), sql, vazio);
        auto *l = new QLabel(rotulo, pagina);
        l->setBuddy(c);
        f->addRow(l, c);
        return c;
    };
    lcVendedor = lista("lcVendedor", u"SELECT Código, Nome FROM Vendedores ORDER BY Nome"_s, u"(Todos)"_s, DialogosDeVendas::RotuloDoVendedor());
    lcUnidade = lista("lcUnidade", u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcCategoria = lista("lcCategoria", u"SELECT Código, Descrição FROM Categorias ORDER BY Descrição"_s, u"(Todas)"_s, u"C&ategoria:"_s);
    lcPlanoDePagamento = lista("lcPlanoDePagamento", u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY Descrição"_s,
                               u"(Todos)"_s, u"&Plano de pagamento:"_s);
    // Reuses a vertical layout if pnCampos has one. Another kind is deleted first, because a
    // QWidget does not accept a new layout while it still has one; deleting null does nothing.
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    // Connected last, because addItem on an empty list already changes the current index, and
    // regras touches date and time fields that did not exist then.
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

// Restores what buOKClick saved. The category is missing from the list in both methods, so its
// choice is not carried over.
void T_fmDIComissoes::FormCreate()
{
    T_di::FormCreate();
    CloseAfterOK = false;
    // Without a stored value the default is 1, Emissão. A stored value that is not in the list
    // makes findData return -1, which max turns into the first item.
    cbCompetencia->setCurrentIndex(std::max(0, int(cbCompetencia->findData(ReadControlConfig(cbCompetencia, 1)))));
    EscolhasDosRelatorios::LePeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcVendedor, lcUnidade, lcPlanoDePagamento}) EscolhasDosRelatorios::Le(this, c);
    // Called directly because setting an index that is already current emits no signal: a stored 0
    // would leave the dates enabled.
    regras();
}

// Disabled fields keep their values and Opcoes still reads them, but Consulta leaves them out
// while Competencia is 0.
void T_fmDIComissoes::regras()
{
    const bool periodo = cbCompetencia->currentData().toInt() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal}) w->setEnabled(periodo);
}

Comissoes::TOpcoes T_fmDIComissoes::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    Comissoes::TOpcoes o;
    o.Competencia = cbCompetencia->currentData().toInt();
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Vendedor = E::Valor(lcVendedor), o.Unidade = E::Valor(lcUnidade), o.Categoria = E::Valor(lcCategoria);
    o.PlanoDePagamento = E::Valor(lcPlanoDePagamento);
    return o;
}

// Saves the settings, then reads the options once for both the criteria line and the statement.
// The report is a local, destroyed when this method ends, so it must be shown from here.
void T_fmDIComissoes::buOKClick()
{
    T_di::buOKClick();
    namespace E = EscolhasDosRelatorios;
    WriteControlConfig(cbCompetencia, cbCompetencia->currentData().toInt());
    E::GravaPeriodo(this, dpDataInicial, dpHoraInicial, dpDataFinal, dpHoraFinal);
    for (QComboBox *c : {lcVendedor, lcUnidade, lcPlanoDePagamento}) E::Grava(this, c);
    const Comissoes::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    if (o.Competencia > 0) c.AdicionaPeriodo(cbCompetencia->currentText(), o.Inicio, o.Fim, 0);
    c.Adiciona(E::Texto(lcVendedor));
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Categoria: "_s, E::Texto(lcCategoria));
    c.Adiciona(u"Plano de pagamento: "_s, E::Texto(lcPlanoDePagamento));
    T_fmDIComissoes_RL r;
    DialogosDeVendas::TCondicoes cond;
    r.qeRelatorio->SetSQL(Comissoes::Consulta(o, cond));
    // Has to follow Consulta, which fills cond while it builds the text, and SetSQL, which gives
    // the query the statement these values belong to.
    cond.LigaEm(r.qeRelatorio);
    r.qrlbDescricao->Caption = c.Texto();
    DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
}
