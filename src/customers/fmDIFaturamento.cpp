/*
 * Prints takings day by day for a chosen period: amounts by payment species, charges, vouchers,
 * payments by plan, launches and people. The dialog turns its controls into one options value,
 * saves most choices as settings, hands the options and plan names to a report object and then
 * shows it. Before printing, the report runs three queries per chosen day over one shared
 * condition, adds the results into a row of values and queues it as a line of the body. Totals and
 * averages follow from the same values. Options must be filled before the report is shown, since
 * the whole table is built in its before-print step.
 */
#include "customers/fmDIFaturamento.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesInfo.h"
#include "shell/relatorios/DialogosDeVendas.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using LinhasDoRelatorio::TLinha;

namespace Faturamento {

// Returns the first column that holds the species, so a species chosen twice fills the leftmost of
// its columns and leaves the other at zero.
int ColunaDaEspecie(const std::array<int, 6> &Especies, int Especie)
{
    for (int i = 0; i < 6; ++i)
        if (Especies[size_t(i)] == Especie) return i;
    // Whatever has no column of its own lands in the last one, so no amount is lost. With columns
    // 1, 2, 3, 4, 7, 0, species 7 gives index 4 and species 5 gives index 5.
    return 5;
}

} // namespace Faturamento

namespace {

// Looks the code up in the constant table. An unknown code gives an empty text, which leaves the
// heading blank.
QString nomeDaEspecie(int e)
{
    for (const auto &d : Constantes::ESPECIES)
        if (d.Código == e) return d.Descrição;
    return {};
}

} // namespace

T_fmDIFaturamento_RL::T_fmDIFaturamento_RL(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDIFaturamento_RL"_s);
    qrRelatorio->ReportTitle = u"Faturamento dos Caixas"_s;
    // The long side comes first, which gives a landscape page. ExactMatch keeps the sides in that
    // order instead of matching them to the portrait format.
    UsaPapel(QPageSize(QSizeF(297, 210), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
}

void T_fmDIFaturamento_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The base class decides first and may cancel the print, in which case no query is run.
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    // Lines of an earlier run must go, or they would be printed again and would defeat the line
    // count that detects an empty report.
    corpo_.Limpa();
    const Faturamento::TOpcoes &O = Opcoes;
    // A choice counts as made when it is valid, not null and has text. The number 0 passes,
    // because its text is "0".
    const auto set = [](const QVariant &v) { return v.isValid() && !v.isNull() && !v.toString().isEmpty(); };
    // the launches of one day, its bounds and the choices bound
    QString cond;
    QVariantList valores;   // after :DataInicial and :DataFinal, in order
    // With 2, a launch belongs to the day on which its session was included, not to its own
    // emission date. A session included at 22:00 thus keeps a launch made after midnight on the
    // earlier day. The unit and current account are then those of the session's computer.
    if (O.Competencia == 2) {
        cond = u"(L.ConexãoDaEmissão IN (SELECT X.Conexão\nFROM Sessões S INNER JOIN Sessões_Conexões X ON S.Código = X.Sessão\n"
               "WHERE\n(S.DataDaInclusão BETWEEN :DataInicial AND :DataFinal)"_s;
        if (set(O.Computador)) cond += u" AND (S.Computador = :Computador)"_s;
        if (set(O.Unidade)) cond += u" AND (S.Computador IN (SELECT Código FROM Computadores WHERE Unidade = :Unidade))"_s;
        if (set(O.ContaCorrente))
            cond += u" AND (S.Computador IN (SELECT Código FROM Computadores WHERE ContaCorrente = :ContaCorrente))"_s;
        // Closes both the subselect and the outer bracket, so the filters above have to be
        // appended before this.
        cond += u"))"_s;
    } else {
        // Here the launch's own emission date and unit count. The computer and the current account
        // are still reached through the sessions that share the launch's connection.
        cond = u"(L.DataDeEmissão BETWEEN :DataInicial AND :DataFinal)"_s;
        if (set(O.Unidade)) cond += u" AND (L.Unidade = :Unidade)"_s;
        if (set(O.Computador))
            cond += u" AND (L.ConexãoDaEmissão IN (SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = "
                    "C.Sessão WHERE S.Computador IN (:Computador)))"_s;
        if (set(O.ContaCorrente))
            cond += u" AND (L.ConexãoDaEmissão IN (SELECT C.Conexão FROM Sessões S INNER JOIN Sessões_Conexões C ON S.Código = "
                    "C.Sessão WHERE S.Computador IN (SELECT Código FROM Computadores WHERE ContaCorrente = :ContaCorrente)))"_s;
    }
    // This part is common to both ways of dating. The condition goes into all three queries, so
    // they cover the same launches; those with the lowest bit of Status set stay out.
    cond += u" AND "_s + DataBase::SrvTiposDeVenda() + u" AND ((L.Status"_s + DataBase::SrvBwAnd() + u"1) = 0)"_s;
    // Runs one statement for one stretch of time and returns it already open. The caller owns the
    // query, which is released at the end of the loop or block that holds it.
    const auto consulta = [&](const QString &sql, TDateTime de, TDateTime ate) {
        auto q = std::make_unique<TQuery>();
        q->SetSQL(sql);
        // Parameters are matched by name because their number varies with the choices made. A
        // filter left out of the condition has no parameter here, so its empty choice is never
        // converted to a number.
        for (int i = 0; i < q->Parameters().Count(); ++i) {
            TParameter &p = q->Parameters().Items(i);
            if (p.Name == u"DataInicial"_s) p.Value = QVariant::fromValue(de);
            else if (p.Name == u"DataFinal"_s) p.Value = QVariant::fromValue(ate);
            else if (p.Name == u"Unidade"_s) p.Value = O.Unidade.toInt();
            else if (p.Name == u"Computador"_s) p.Value = O.Computador.toInt();
            else if (p.Name == u"ContaCorrente"_s) p.Value = O.ContaCorrente.toInt();
        }
        DataBase::AbreDataSet(q.get());
        return q;
    };
    // Groups by payment form, not by species. The species is worked out per row later, so several
    // rows may add to the same column.
    const QString sqlContas = u"SELECT C.FormaDePagamento, SUM(C.ValorDaConta) AS ValorDaConta FROM Lançamentos L INNER JOIN Contas C "
                              "ON L.Código = C.Lançamento WHERE "_s +
                              cond + u" AND (C.Natureza = +1) GROUP BY C.FormaDePagamento"_s;
    // Kept apart from the accounts query because a join would repeat a launch for each of its
    // accounts. A launch with charges of 10 and three accounts would then count 30. Nulls are
    // replaced before summing, since one head-count column holding nothing but nulls would make
    // the whole sum of people null.
    const QString sqlLancamentos = u"SELECT SUM(L.Encargos) AS Encargos, SUM(L.ValorDoFrete) AS ValorDoFrete, SUM(L.ContraVale) AS "
                                   "ContraVale, COUNT(*) AS Qde, SUM("_s +
                                   DataBase::SrvIsNull(u"L.Homens"_s, u"0"_s) + u") + SUM("_s +
                                   DataBase::SrvIsNull(u"L.Mulheres"_s, u"0"_s) + u") + SUM("_s +
                                   DataBase::SrvIsNull(u"L.Crianças"_s, u"0"_s) + u") AS Pessoas FROM Lançamentos L WHERE "_s + cond;
    const QString sqlPlanos = u"SELECT P.PlanoDePagamento, SUM(P.ValorPago) AS ValorPago FROM Lançamentos L INNER JOIN "
                              "Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento WHERE "_s +
                              cond + u" GROUP BY P.PlanoDePagamento"_s;
    // The last column exists only when clients are counted. The heading and the row builder both
    // have to test this, or they would drift apart.
    const bool pessoas = Funcoes::ContarOsClientes2() != 0;

    // columns: date, six species, charges, vouchers, received, three plans, launches, people
    const double xs[] = {0, 26, 44, 62, 80, 98, 116, 136, 154, 172, 192, 210, 228, 248, 262};
    // Starts and widths share an index: 1 to 6 are the species, 7 and 8 charges and vouchers, 9
    // the amount received, 10 to 12 the plans, 13 and 14 the counts. A width ends before the next
    // start, as column 9 does at 190 with column 10 at 192.
    const double ws[] = {24, 17, 17, 17, 17, 17, 17, 17, 17, 18, 17, 17, 17, 13, 13};
    auto &L = corpo_.Linhas;
    // The group titles span from the start of their first column to the start of the column after
    // the last. The species title is 136 - 26 = 110 wide.
    L.push_back(TLinha()
                    .Celula(u"E S P É C I E S   D E   P A G A M E N T O"_s, xs[1], xs[7] - xs[1], Qt::AlignHCenter, true)
                    .Celula(u"D E S C O N T O S"_s, xs[7], xs[9] - xs[7], Qt::AlignHCenter, true)
                    .Celula(u"I N F O R M A Ç Õ E S"_s, xs[10], xs[13] - xs[10], Qt::AlignHCenter, true));
    {
        TLinha h;
        h.Celula(u"Data"_s, xs[0], ws[0], Qt::AlignLeft, true);
        for (int i = 0; i < 6; ++i) {
            const int e = O.Especies[size_t(i)];
            // A column with species 0 gets no heading, except the last, which gathers the
            // remaining species and so is named even for 0.
            h.Celula(e > 0 || i == 5 ? nomeDaEspecie(e) : QString(), xs[1 + i], ws[1 + i], Qt::AlignRight, true);
        }
        h.Celula(u"Taxas"_s, xs[7], ws[7], Qt::AlignRight, true).Celula(u"Ctr. vales"_s, xs[8], ws[8], Qt::AlignRight, true);
        h.Celula(u"Recebido"_s, xs[9], ws[9], Qt::AlignRight, true);
        for (int i = 0; i < 3; ++i) h.Celula(NomesDosPlanos[size_t(i)], xs[10 + i], ws[10 + i], Qt::AlignRight, true);
        h.Celula(u"Atendm"_s, xs[13], ws[13], Qt::AlignRight, true);
        if (pessoas) h.Celula(u"Pessoas"_s, xs[14], ws[14], Qt::AlignRight, true);
        L.push_back(h);
    }
    // One row of figures. The same type holds a day, the running total and the average, so a new
    // column needs adding here, in the row builder and in the sums below.
    struct TValores {
        std::array<Currency, 6> Especie{};
        Currency Taxas, ContraVale, Recebido;
        std::array<Currency, 3> Plano{};
        double Qde = 0, Pessoas = 0;
    };
    // Appends one row to the body. The formatters are passed in so that the average row can show
    // its counts with a decimal while the others show whole numbers.
    const auto linha = [&](const QString &rotulo, const TValores &v, bool negrito, QColor fundo, std::function<QString(Currency)> din,
                           std::function<QString(double)> cnt) {
        TLinha t;
        t.Fundo = fundo;
        t.Celula(rotulo, xs[0], ws[0], Qt::AlignLeft, negrito);
        for (int i = 0; i < 6; ++i) t.Celula(din(v.Especie[size_t(i)]), xs[1 + i], ws[1 + i], Qt::AlignRight, negrito);
        t.Celula(din(v.Taxas), xs[7], ws[7], Qt::AlignRight, negrito).Celula(din(v.ContraVale), xs[8], ws[8], Qt::AlignRight, negrito);
        t.Celula(din(v.Recebido), xs[9], ws[9], Qt::AlignRight, negrito);
        for (int i = 0; i < 3; ++i) t.Celula(din(v.Plano[size_t(i)]), xs[10 + i], ws[10 + i], Qt::AlignRight, negrito);
        t.Celula(cnt(v.Qde), xs[13], ws[13], Qt::AlignRight, negrito);
        if (pessoas) t.Celula(cnt(v.Pessoas), xs[14], ws[14], Qt::AlignRight, negrito);
        L.push_back(t);
    };
    const auto dinheiro = [](Currency c) { return Funcoes::MyFormatFloat(false, 2, c); };
    const auto contagem = [](double n) { return Funcoes::FormatFloat(u",0"_s, n); };
    TValores total;
    int diasComReceita = 0;
    bool sombra = false;
    // The first day starts at the chosen hour and later ones at midnight, because the step goes
    // back to the beginning of the day. From the 3rd at 18:00 to the 5th at 02:00, the stretches
    // are the 3rd from 18:00, the whole 4th and the 5th until 02:00.
    for (TDateTime dia = O.Inicio; dia.value() <= O.Fim.value(); dia = Funcoes::BeginOfDay(dia + 1)) {
        const QDate d = dia.date();
        // Qt numbers Monday 1 to Sunday 7, so the remainder by 7 puts Sunday at 0, the order of
        // the options array. Months count from 1 and the array from 0. Skipped days cost no query.
        if (!O.Dias[size_t(d.dayOfWeek() % 7)] || !O.Meses[size_t(d.month() - 1)]) continue;
        TDateTime fim = Funcoes::EndOfDay(true, dia);
        // Cuts the last day at the chosen hour instead of running on to midnight.
        if (fim.value() > O.Fim.value()) fim = O.Fim;
        TValores v;
        for (auto q = consulta(sqlContas, dia, fim); !q->Eof(); q->Next()) {
            const int especie = FuncoesFinanceiras::Especie(qint16(q->FieldByName(u"FormaDePagamento"_s)->AsInteger()));
            const Currency valor = q->FieldByName(u"ValorDaConta"_s)->AsCurrency();
            v.Especie[size_t(Faturamento::ColunaDaEspecie(O.Especies, especie))] += valor;
            // Adds up every account whatever its species, so the amount received equals the sum of
            // the six species columns. Charges and vouchers are shown beside it and not taken off.
            v.Recebido += valor;
        }
        {
            // Sums without grouping return exactly one row even on a day without launches, so
            // there is no end-of-data test.
            auto q = consulta(sqlLancamentos, dia, fim);
            v.Taxas = q->FieldByName(u"Encargos"_s)->AsCurrency() + q->FieldByName(u"ValorDoFrete"_s)->AsCurrency();
            v.ContraVale = q->FieldByName(u"ContraVale"_s)->AsCurrency();
            v.Qde = q->FieldByName(u"Qde"_s)->AsFloat();
            v.Pessoas = q->FieldByName(u"Pessoas"_s)->AsFloat();
        }
        for (auto q = consulta(sqlPlanos, dia, fim); !q->Eof(); q->Next()) {
            const int plano = q->FieldByName(u"PlanoDePagamento"_s)->AsInteger();
            // Zero means no plan was chosen for that column and must not match. Payments of plans
            // not chosen are dropped, so these three columns need not add up to the amount
            // received. A plan chosen twice fills just its first column.
            for (int i = 0; i < 3; ++i)
                if (O.Planos[size_t(i)] > 0 && O.Planos[size_t(i)] == plano) {
                    v.Plano[size_t(i)] += q->FieldByName(u"ValorPago"_s)->AsCurrency();
                    break;
                }
        }
        for (size_t i = 0; i < 6; ++i) total.Especie[i] += v.Especie[i];
        for (size_t i = 0; i < 3; ++i) total.Plano[i] += v.Plano[i];
        total.Taxas += v.Taxas, total.ContraVale += v.ContraVale, total.Recebido += v.Recebido;
        total.Qde += v.Qde, total.Pessoas += v.Pessoas;
        // Counts the divisor of the averages. A day without receipts still prints a row and enters
        // the totals.
        if (v.Recebido > Currency()) ++diasComReceita;
        linha(Funcoes::FormatDateTime(u"dd/mm/yyyy\" \"ddd"_s, dia), v, false, sombra ? AlternateRowColor() : QColor(Qt::white), dinheiro,
              contagem);
        // Turns over after a printed row, so days left out by the choices do not upset the
        // alternation.
        sombra = !sombra;
    }
    // The two heading lines are already in the body, so two or fewer means that no day was added.
    // A day without sales does not lead here, as it prints a row of zeros.
    if (L.size() <= 2) {
        // no day left by the choices: nothing to print
        if (!qrlbDescricao->Caption.isEmpty())
            Funcoes::Alerta(u"Perdão, os critérios do relatório "_s + qrRelatorio->ReportTitle +
                            u" resultaram em uma consulta vazia.\r\n\r\nCritérios:\r\n"_s + qrlbDescricao->Caption);
        PrintReport = false;
        return;
    }
    // the totals and averages only mean something over more than one day with receipts
    if (diasComReceita > 1) {
        L.push_back(TLinha::Regra());
        linha(u"Total:"_s, total, true, Qt::white, dinheiro, contagem);
        const double n = diasComReceita;
        // Starts as a copy of the total, whose fields are then divided one by one. With 1,200
        // received on 4 of 6 printed days, the average is 300, not 200.
        TValores media = total;
        const auto divide = [n](Currency c) { return Currency::fromDouble(c.toDouble() / n); };
        for (auto &c : media.Especie) c = divide(c);
        for (auto &c : media.Plano) c = divide(c);
        media.Taxas = divide(media.Taxas), media.ContraVale = divide(media.ContraVale), media.Recebido = divide(media.Recebido);
        media.Qde = total.Qde / n, media.Pessoas = total.Pessoas / n;
        // Counts take one decimal here, as 7 launches over 2 days make 3.5.
        linha(u"Média:"_s, media, true, Qt::white, dinheiro, [](double x) { return Funcoes::FormatFloat(u",0.0"_s, x); });
        L.push_back(TLinha().Celula(Funcoes::Concorda(u"(%c dia*s)"_s, u'*', n), xs[0], 40));
    }
}

// ---------------------------------------------------------------------------------------------

T_fmDIFaturamento::T_fmDIFaturamento(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDIFaturamento"_s);
    setWindowTitle(u"Faturamento dos Caixas"_s);
    tbListagem->AddFieldDef(u"Competência"_s, TFieldType::Integer);
    namespace E = EscolhasDosRelatorios;
    auto *paginas = new QTabWidget(pnCampos);
    paginas->setObjectName(u"pcCampos"_s);
    auto *geral = new QWidget, *formas = new QWidget, *planos = new QWidget;
    paginas->addTab(geral, u"Geral"_s);
    paginas->addTab(formas, u"Formas de pagamento"_s);
    paginas->addTab(planos, u"Planos de pagamento"_s);
    auto *f = new QFormLayout(geral);
    // Builds a lookup list with its label as one form row. The label is tied to the list so that
    // the letter after & moves the focus to it.
    const auto lista = [](QWidget *p, QFormLayout *fl, const QString &nome, const QString &sql, const QString &vazio,
                          const QString &rotulo) {
        auto *c = EscolhasDosRelatorios::Lista(p, nome, sql, vazio);
        auto *l = new QLabel(rotulo, p);
        l->setBuddy(c);
        fl->addRow(l, c);
        return c;
    };
    lcUnidade = lista(geral, f, u"lcUnidade"_s, u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s, u"(Todas)"_s, u"&Unidade:"_s);
    lcComputador = lista(geral, f, u"lcComputador"_s, u"SELECT Código, Descrição FROM Computadores ORDER BY Descrição"_s, u"(Todos)"_s,
                         u"C&omputador:"_s);
    lcContaCorrente = lista(geral, f, u"lcContaCorrente"_s, u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s,
                            u"(Todas)"_s, u"Conta &corrente:"_s);
    cbDataInicial = new QComboBox(geral);
    cbDataInicial->setObjectName(u"cbDataInicial"_s);
    // The number attached to the item goes into the options and the saved setting, not its
    // position. Items may be reordered, but their numbers must keep their meaning.
    cbDataInicial->addItem(u"Caixa"_s, 1);
    cbDataInicial->addItem(u"Emissão"_s, 2);
    dpDataInicial = E::Data(geral, u"dpDataInicial"_s);
    dpHoraInicial = E::Hora(geral, u"dpHoraInicial"_s);
    dpDataFinal = E::Data(geral, u"dpDataFinal"_s);
    dpHoraFinal = E::Hora(geral, u"dpHoraFinal"_s);
    auto *h1 = new QHBoxLayout;
    h1->addWidget(dpDataInicial), h1->addWidget(dpHoraInicial);
    auto *h2 = new QHBoxLayout;
    h2->addWidget(dpDataFinal), h2->addWidget(dpHoraFinal);
    f->addRow(u"Data:"_s, cbDataInicial);
    auto *lbDe = new QLabel(u"&de:"_s, geral);
    lbDe->setBuddy(dpDataInicial);
    f->addRow(lbDe, h1);
    auto *lbA = new QLabel(u"&a:"_s, geral);
    lbA->setBuddy(dpDataFinal);
    f->addRow(lbA, h2);
    const QStringList dias{u"Seg"_s, u"Ter"_s, u"Qua"_s, u"Qui"_s, u"Sex"_s, u"Sab"_s, u"Dom"_s};
    const QStringList meses{u"Jan"_s, u"Fev"_s, u"Mar"_s, u"Abr"_s, u"Mai"_s, u"Jun"_s,
                            u"Jul"_s, u"Ago"_s, u"Set"_s, u"Out"_s, u"Nov"_s, u"Dez"_s};
    auto *gbDias = new QGroupBox(u"Dias da semana: "_s, geral);
    auto *ld = new QHBoxLayout(gbDias);
    chSTodos = new QCheckBox(u"Todos"_s, gbDias);
    chSTodos->setObjectName(u"chSTodos"_s);
    // The third, grey state shows that some but not all of the boxes are checked.
    chSTodos->setTristate(true);
    ld->addWidget(chSTodos);
    for (int i = 0; i < 7; ++i) {
        cbDias[size_t(i)] = new QCheckBox(dias[i], gbDias);
        cbDias[size_t(i)]->setObjectName(u"cb"_s + dias[i]);
        ld->addWidget(cbDias[size_t(i)]);
    }
    auto *gbMeses = new QGroupBox(u"Meses: "_s, geral);
    auto *lm = new QGridLayout(gbMeses);
    chMTodos = new QCheckBox(u"Todos"_s, gbMeses);
    chMTodos->setObjectName(u"chMTodos"_s);
    chMTodos->setTristate(true);
    lm->addWidget(chMTodos, 0, 0);
    for (int i = 0; i < 12; ++i) {
        cbMeses[size_t(i)] = new QCheckBox(meses[i], gbMeses);
        cbMeses[size_t(i)]->setObjectName(u"cb"_s + meses[i]);
        // Row 0 holds the box for all months, and the months follow six to a row. July, at index
        // 6, goes to row 2, column 0.
        lm->addWidget(cbMeses[size_t(i)], 1 + i / 6, i % 6);
    }
    f->addRow(gbDias);
    f->addRow(gbMeses);
    auto *ff = new QFormLayout(formas);
    for (int i = 0; i < 6; ++i) {
        auto *c = new QComboBox(formas);
        c->setObjectName(u"lcES"_s + QString::number(i + 1));
        for (const auto &d : Constantes::ESPECIES) c->addItem(d.Descrição, d.Código);
        auto *l = new QLabel(u"&"_s + QString::number(i + 1) + u"ª:"_s, formas);
        l->setBuddy(c);
        ff->addRow(l, c);
        lcES[size_t(i)] = c;
    }
    auto *fp = new QFormLayout(planos);
    // Plan 1 heads the list and the others follow by description. This order also decides which
    // plans are picked when no choice was saved.
    for (int i = 0; i < 3; ++i)
        lcPP[size_t(i)] = lista(planos, fp, u"lcPP"_s + QString::number(i + 1),
                                u"SELECT Código, Descrição FROM PlanosDePagamento ORDER BY CASE WHEN Código = 1 THEN 0 ELSE 1 END, Descrição"_s,
                                u"(Nenhum)"_s, QString::number(i + 1) + u"º:"_s);
    auto *v = new QVBoxLayout;
    // Qt does not replace a layout that a widget already has, so the old one has to be deleted
    // before the new one is set.
    if (pnCampos->layout()) delete pnCampos->layout();
    pnCampos->setLayout(v);
    v->addWidget(paginas);
    // The lambdas below keep their own copies of these lists, which therefore remain usable after
    // the constructor returns.
    const QList<QCheckBox *> listaDias(cbDias.begin(), cbDias.end()), listaMeses(cbMeses.begin(), cbMeses.end());
    connect(chSTodos, &QCheckBox::clicked, this, [this, listaDias] {
        if (guarda_) return;
        guarda_ = true;
        // a click on "Todos" never leaves it grey
        if (chSTodos->checkState() == Qt::PartiallyChecked) chSTodos->setCheckState(Qt::Checked);
        for (QCheckBox *c : listaDias) c->setChecked(chSTodos->checkState() == Qt::Checked);
        guarda_ = false;
    });
    connect(chMTodos, &QCheckBox::clicked, this, [this, listaMeses] {
        if (guarda_) return;
        guarda_ = true;
        if (chMTodos->checkState() == Qt::PartiallyChecked) chMTodos->setCheckState(Qt::Checked);
        for (QCheckBox *c : listaMeses) c->setChecked(chMTodos->checkState() == Qt::Checked);
        guarda_ = false;
    });
    for (QCheckBox *c : listaDias) connect(c, &QCheckBox::toggled, this, [this, listaDias] { todos(chSTodos, listaDias); });
    for (QCheckBox *c : listaMeses) connect(c, &QCheckBox::toggled, this, [this, listaMeses] { todos(chMTodos, listaMeses); });
}

// Derives the state of the "all" box from the others: 7 of 7 gives checked, 0 unchecked and 5
// grey. The weekday and month groups share one guard.
void T_fmDIFaturamento::todos(QCheckBox *Todos, const QList<QCheckBox *> &Caixas)
{
    if (guarda_) return;
    guarda_ = true;
    int n = 0;
    for (QCheckBox *c : Caixas) n += c->isChecked();
    Todos->setCheckState(n == Caixas.size() ? Qt::Checked : n == 0 ? Qt::Unchecked : Qt::PartiallyChecked);
    guarda_ = false;
}

void T_fmDIFaturamento::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    namespace E = EscolhasDosRelatorios;
    for (QComboBox *c : {lcComputador, lcContaCorrente}) E::Le(this, c);
    // findData gives -1 for a saved number that is no longer in the list, and the maximum turns
    // that into the first item.
    cbDataInicial->setCurrentIndex(std::max(0, int(cbDataInicial->findData(ReadControlConfig(cbDataInicial, 1)))));
    const QDate hoje = QDate::currentDate();
    dpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dpDataFinal->setDate(hoje);
    dpHoraInicial->setTime(QTime(0, 0));
    dpHoraFinal->setTime(DialogosDeVendas::FimDoDia());
    // Species proposed for the first five columns until a choice has been saved.
    const int padrao[] = {1, 2, 3, 4, 7};
    for (int i = 0; i < 5; ++i) {
        QComboBox *c = lcES[size_t(i)];
        c->setCurrentIndex(std::max(0, int(c->findData(ReadControlConfig(c, padrao[i])))));
    }
    // The sixth column starts at species 0 each time and is neither read from nor written to the
    // settings, since it gathers whatever the other five do not show.
    lcES[5]->setCurrentIndex(lcES[5]->findData(0));
    // The first plan alone decides. At zero or below, the columns are filled from the list;
    // otherwise all three are read back.
    if (ReadControlConfig(lcPP[0], 0) <= 0) {
        // the first three plans whose payments make accounts
        int k = 0;
        // Starts at 1 to pass over the "(Nenhum)" entry. With fewer than three suitable plans, the
        // remaining columns keep their current entry.
        for (int i = 1; i < lcPP[0]->count() && k < 3; ++i) {
            FuncoesInfo::TInfoPlanoDePagamento p;
            FuncoesInfo::GetInfoPlanoDePagamento(qint16(lcPP[0]->itemData(i).toInt()), p);
            if (p.Contas) E::Escolhe(lcPP[size_t(k++)], lcPP[0]->itemData(i));
        }
    } else {
        for (QComboBox *c : lcPP) E::Le(this, c);
    }
    for (QCheckBox *c : cbDias) c->setChecked(ReadControlConfig(c, true));
    for (QCheckBox *c : cbMeses) c->setChecked(ReadControlConfig(c, true));
    // A box whose state does not change emits no signal, so the "all" boxes are settled explicitly
    // once the others are loaded.
    todos(chSTodos, QList<QCheckBox *>(cbDias.begin(), cbDias.end()));
    todos(chMTodos, QList<QCheckBox *>(cbMeses.begin(), cbMeses.end()));
}

// Takes a snapshot of the controls, so the report works from plain values and does not touch the
// dialog. A plan left at none becomes 0, which the report takes as an unused column.
Faturamento::TOpcoes T_fmDIFaturamento::Opcoes() const
{
    namespace E = EscolhasDosRelatorios;
    Faturamento::TOpcoes o;
    o.Competencia = cbDataInicial->currentData().toInt();
    o.Inicio = E::Limite(dpDataInicial, dpHoraInicial);
    o.Fim = E::Limite(dpDataFinal, dpHoraFinal);
    o.Unidade = E::Valor(lcUnidade), o.Computador = E::Valor(lcComputador), o.ContaCorrente = E::Valor(lcContaCorrente);
    for (size_t i = 0; i < 6; ++i) o.Especies[i] = lcES[i]->currentData().toInt();
    for (size_t i = 0; i < 3; ++i) o.Planos[i] = E::Valor(lcPP[i]).toInt();
    // Monday first in the dialog, Sunday first in the layout
    for (size_t i = 0; i < 7; ++i) o.Dias[(i + 1) % 7] = cbDias[i]->isChecked();
    for (size_t i = 0; i < 12; ++i) o.Meses[i] = cbMeses[i]->isChecked();
    return o;
}

// Saves the choices first, so they are kept even when the report turns out empty, then builds the
// criteria text and the report from one snapshot of the options.
void T_fmDIFaturamento::buOKClick()
{
    T_fmDI::buOKClick();
    namespace E = EscolhasDosRelatorios;
    for (QComboBox *c : {lcComputador, lcContaCorrente}) E::Grava(this, c);
    WriteControlConfig(cbDataInicial, cbDataInicial->currentData().toInt());
    // Stops at five because the sixth column is set afresh when the dialog is created.
    for (int i = 0; i < 5; ++i) WriteControlConfig(lcES[size_t(i)], lcES[size_t(i)]->currentData().toInt());
    for (QComboBox *c : lcPP) WriteControlConfig(c, E::Valor(c).toInt(), true);
    for (QCheckBox *c : cbDias) WriteControlConfig(c, c->isChecked());
    for (QCheckBox *c : cbMeses) WriteControlConfig(c, c->isChecked());
    const Faturamento::TOpcoes o = Opcoes();
    DialogosDeVendas::TCriterios c;
    c.AdicionaPeriodo(cbDataInicial->currentText(), o.Inicio, o.Fim, 1);
    c.Adiciona(u"Unidade: "_s, E::Texto(lcUnidade));
    c.Adiciona(u"Computador: "_s, E::Texto(lcComputador));
    c.Adiciona(u"Conta Corrente: "_s, E::Texto(lcContaCorrente));
    // The report lives on the stack, so showing it has to be finished before this method returns.
    T_fmDIFaturamento_RL r;
    r.Opcoes = o;
    for (size_t i = 0; i < 3; ++i) r.NomesDosPlanos[i] = E::Texto(lcPP[i]);
    // Besides describing the report, this text goes into the warning for an empty result, which is
    // not shown when the text is empty.
    r.qrlbDescricao->Caption = c.Texto();
    DialogosDeVendas::Mostra(r, Preview ? 0 : 1);
}
