/*
 * Prints what customers consumed between two dates: one query, already grouped and sorted by
 * customer, day and product, feeds a banded report that adds up its own totals. The dialog turns
 * its fields into the statement and its bound values, then hands the report over to be shown. The
 * order of the rows matters, because a group breaks when the customer or the day differs from the
 * row before. The totals live in two accumulators that the group headers clear, the detail band
 * feeds and the footers read.
 */
#include "customers/fmDICurvaABCConsumoCliente.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/EscolhasDosRelatorios.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace ConsumoPorCliente {

// With UmCliente the text contains :Cliente and the caller has to bind it; without it that
// parameter does not exist and must not be touched.
QString Consulta(bool UmCliente)
{
    // The same expression has to stand in the select list, the grouping and the sort, so it is
    // built once; changing it in one place only would make the grouping disagree with the selected
    // day.
    const QString dia = DataBase::SrvForceDate(u"L.DataDeEmissão"_s);
    // A factor of 0 becomes null, which AVG skips, instead of a division by zero. A line of 3 at a
    // price of 12.00 with factor 6 enters the average as 2.00 and the quantity as 18. The left
    // join keeps the sales that have no customer.
    QStringList s{u"SELECT G.Nome AS Grupo, "_s + dia +
                      u" AS DataDeEmissão, D.Código, D.Descrição, D.UNE AS UN, G.EMail AS Email, G.Telefones, AVG(R.Preço / "_s +
                      DataBase::SrvNullIf(u"R.Fator"_s, u"0"_s) + u") AS PreçoDeVenda, SUM(R.QDE * R.Fator) AS QDE, SUM(R.PreçoTotal) AS TotalVendido"_s,
                  u"FROM (((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON P.Código = "
                  "R.Pedido) INNER JOIN Produtos D ON D.Código = R.Produto)"_s,
                  u"LEFT JOIN Clientes G ON "_s + DataBase::SrvIsNull(u"L.Cliente"_s, u"0"_s) + u" = G.Código"_s, u"WHERE"_s,
                  u"(L.DataDeEmissão BETWEEN :Inicio AND :Fim)"_s};
    // the customer's code is a bound value: whatever was typed never changes the statement
    if (UmCliente) s << u"AND (G.Código = :Cliente)"_s;
    // E-mail and phones are grouped only because they are selected. The sort by name and then day
    // is what the report's bands rely on; another order would split a customer into several
    // groups.
    s << u"AND NOT ("_s + DataBase::SrvByteInByteSet(1, u"L.Status"_s, false) +
             u") AND "_s + DataBase::SrvTiposDeVenda() + u" AND (P.Natureza = -1) AND (R.SubItem = 0)"_s
      << u"GROUP BY G.Nome, "_s + dia + u", D.Código, D.Descrição, D.UNE, G.EMail, G.Telefones"_s
      << u"ORDER BY G.Nome, "_s + dia + u", D.Descrição"_s;
    return s.join(u'\n');
}

} // namespace ConsumoPorCliente

// Builds bands and expressions once. The lambdas run later, for each printed row or band, so
// nothing here may read data yet.
T_fmDICurvaABCConsumoCliente_RL::T_fmDICurvaABCConsumoCliente_RL(QObject *parent) : T_RL(parent)
{
    setObjectName(u"fmDICurvaABCConsumoCliente_RL"_s);
    qrRelatorio->ReportTitle = u"Curva ABC de Consumo por Cliente"_s;
    UsaPapel(QPageSize(QPageSize::A4));
    // Fields are looked up by name at print time, because the query receives its statement only
    // after this constructor has finished.
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    QRGrupo = qrRelatorio->AddBand(rbGroupHeader, u"QRGrupo"_s);
    QRGrupo->Font = Relatorio::ReportFont(8, true);
    QRGrupoRodape = qrRelatorio->AddBand(rbGroupFooter, u"QRGrupoRodape"_s);
    QRGrupo->FooterBand = QRGrupoRodape;
    QRGrData = qrRelatorio->AddBand(rbGroupHeader, u"QRGrData"_s);
    QRGrDataRodape = qrRelatorio->AddBand(rbGroupFooter, u"QRGrDataRodape"_s);
    QRGrData->FooterBand = QRGrDataRodape;
    QRGrupo->Expression = [campo] { return campo("Grupo")->AsString(); };
    // The key holds the customer as well as the day. If Ana's last row and Bruno's first row fall
    // on the same date, the date alone would not change and Bruno's products would run on under
    // Ana's day.
    QRGrData->Expression = [campo] { return campo("Grupo")->AsString() + campo("DataDeEmissão")->AsString(); };
    // Left edges and widths of the four columns, used by the headings, the details and the footers
    // alike, so a change here moves all three. The quantity, for example, ends at 120 + 20 = 140,
    // just before the unit at 142.
    const double xs[] = {0, 120, 142, 152};
    const double ws[] = {118, 20, 10, 28};
    const QStringList cab{u"Produto"_s, u"QDE"_s, u"UN"_s, u"Vendido"_s};
    for (int i = 0; i < 4; ++i) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlbColuna"_s + QString::number(i + 1));
        l->Caption = cab[i], l->Left = xs[i], l->Width = ws[i];
        if (i == 1 || i == 3) l->Alignment = Qt::AlignRight;
    }
    auto *exCliente = QRGrupo->Add<TQRExpr>(u"exCliente"_s);
    exCliente->Width = 190;
    exCliente->Expression = [campo] {
        return campo("Grupo")->AsString() + u"   "_s + campo("Email")->AsString().toLower() + u"   "_s + campo("Telefones")->AsString();
    };
    // A new customer starts from zero, and the detail background goes back to white whatever
    // colour the previous customer's last line had.
    QRGrupo->BeforePrint = [this](TQRBand *, bool &) {
        cliente_ = TSomas();
        qrbnDetalhe->Color = Qt::white;
    };
    auto *exDia = QRGrData->Add<TQRExpr>(u"exDia"_s);
    exDia->Left = 4, exDia->Width = 60;
    exDia->Expression = [campo] { return Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo("DataDeEmissão")->AsDateTime()); };
    // The day's sums restart here, while the customer's go on over all of the customer's days.
    QRGrData->BeforePrint = [this](TQRBand *, bool &) { dia_ = TSomas(); };
    // Puts one expression in column i of the detail band; the product is indented by 8 to sit
    // under its customer and day. The function is captured by value because the parameter is gone
    // when printing starts.
    const auto expr = [&](const char *nome, int i, std::function<QString()> v) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(QString::fromLatin1(nome));
        e->Left = xs[i] + (i == 0 ? 8 : 0), e->Width = ws[i];
        if (i == 1 || i == 3) e->Alignment = Qt::AlignRight;
        e->Expression = [v] { return v(); };
    };
    expr("exProduto", 0, [campo] { return FuncoesGerais::CodigoDoProduto(campo("Código")->Value()) + u' ' + campo("Descrição")->AsString(); });
    expr("exQde", 1, [campo] { return Funcoes::FormatFloat(FuncoesGerais::DF_UN(campo("UN")->AsString()), campo("QDE")->AsFloat()); });
    expr("exUN", 2, [campo] { return campo("UN")->AsString(); });
    expr("exVendido", 3, [campo] { return Funcoes::FormatFloat(u",0.00"_s, campo("TotalVendido")->AsFloat()); });
    // The handler already on the band is kept and called first; assigning a new one alone would
    // lose its work.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        // A line that was held back must not count in the totals under it.
        if (!impresso) return;
        // Both accumulators take the same row: after rows of 10.00 and 5.50 the day shows 15.50
        // and 2 items.
        for (TSomas *s : {&cliente_, &dia_}) s->Qde += campo("QDE")->AsFloat(), s->Vendido += campo("TotalVendido")->AsFloat(), ++s->N;
    };
    // The sums are passed by pointer and read when the footer prints. A copy taken here would stay
    // at zero, and the pointers hold because they address members of this report.
    const auto rodape = [&](TQRBand *banda, const QString &rotulo, TSomas *s, bool itens) {
        banda->Font = Relatorio::ReportFont(8, true);
        auto *l = banda->Add<TQRExpr>(banda->objectName() + u"Rotulo"_s);
        l->Left = 8, l->Width = 110;
        l->Expression = [rotulo, s, itens] {
            return rotulo + (itens ? u' ' + Funcoes::FormatFloat(u",0"_s, s->N) + Funcoes::Concorda(u" Ite+m*ns"_s, u'*', s->N) : QString());
        };
        auto *q = banda->Add<TQRExpr>(banda->objectName() + u"Qde"_s);
        q->Left = xs[1], q->Width = ws[1], q->Alignment = Qt::AlignRight;
        q->Expression = [s] { return Funcoes::FormatFloat(u",0.##"_s, s->Qde); };
        auto *v = banda->Add<TQRExpr>(banda->objectName() + u"Vendido"_s);
        v->Left = xs[3], v->Width = ws[3], v->Alignment = Qt::AlignRight;
        v->Expression = [s] { return Funcoes::FormatFloat(u",0.00"_s, s->Vendido); };
    };
    rodape(QRGrDataRodape, u"Total da Data:"_s, &dia_, true);
    rodape(QRGrupoRodape, u"Total do Grupo:"_s, &cliente_, false);
    // No total over all customers is kept, so the report ends with the last customer's footer.
    qrbnSumario->Enabled = false;
}

void T_fmDICurvaABCConsumoCliente_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Cleared before the base prepares the run, so printing the same object again does not begin
    // with the sums of the last run.
    cliente_ = dia_ = TSomas();
    T_RL::qrRelatorioBeforePrint(PrintReport);
}

T_fmDICurvaABCConsumoCliente::T_fmDICurvaABCConsumoCliente(QWidget *parent) : T_fmNI(parent)
{
    setObjectName(u"fmDICurvaABCConsumoCliente"_s);
    setWindowTitle(u"Curva ABC Consumo de Clientes"_s);
    tbListagem->AddFieldDef(u"ClienteS"_s, TFieldType::String, 15);
    auto *f = new QFormLayout(tsCampos1);
    dpDataInicial = EscolhasDosRelatorios::Data(tsCampos1, u"dpDataInicial"_s);
    dpDataFinal = EscolhasDosRelatorios::Data(tsCampos1, u"dpDataFinal"_s);
    auto *lbDe = new QLabel(u"&Emitidos de:"_s, tsCampos1);
    lbDe->setBuddy(dpDataInicial);
    auto *h = new QHBoxLayout;
    h->addWidget(dpDataInicial), h->addWidget(new QLabel(u"até:"_s, tsCampos1)), h->addWidget(dpDataFinal);
    f->addRow(lbDe, h);
    edCliente = new QLineEdit(tsCampos1);
    edCliente->setObjectName(u"edCliente"_s);
    edCliente_Nome = new QLineEdit(tsCampos1);
    edCliente_Nome->setObjectName(u"edCliente_Nome"_s);
    edCliente_Nome->setReadOnly(true);
    // Set by hand because the handler below runs only on a change, and the box starts out empty.
    edCliente_Nome->setText(u"(Todos)"_s);
    auto *lbCliente = new QLabel(u"&Clientes:"_s, tsCampos1);
    lbCliente->setBuddy(edCliente);
    auto *hc = new QHBoxLayout;
    hc->addWidget(edCliente), hc->addWidget(edCliente_Nome, 1);
    f->addRow(lbCliente, hc);
    EscolhasDosRelatorios::Busca(edCliente, EscolhasDosRelatorios::buCliente);
    // Runs on each change of the text, whether typed or set by code, so the name keeps up with the
    // code. An empty box asks the database nothing and stands for all customers.
    connect(edCliente, &QLineEdit::textChanged, this, [this] {
        const QString c = edCliente->text().trimmed();
        FuncoesInfo::TInfoFavorecido info;
        if (!c.isEmpty()) FuncoesInfo::GetInfoCliente(c, info);
        edCliente_Nome->setText(c.isEmpty() ? u"(Todos)"_s : info.Nome);
    });
}

void T_fmDICurvaABCConsumoCliente::FormCreate()
{
    T_fmNI::FormCreate();
    CloseAfterOK = false;
    buExportar->show();
    const QDate hoje = QDate::currentDate();
    // The dates are stored as ISO text; a missing or unreadable one gives an invalid QDate and
    // falls back to the limits of the current month.
    const QDate de = QDate::fromString(ReadControlConfig(dpDataInicial, QString()), Qt::ISODate);
    const QDate ate = QDate::fromString(ReadControlConfig(dpDataFinal, QString()), Qt::ISODate);
    dpDataInicial->setDate(de.isValid() ? de : QDate(hoje.year(), hoje.month(), 1));
    // First of the month, plus one month, minus one day gives the last day for any month length: 1
    // February 2024, 1 March, 29 February.
    dpDataFinal->setDate(ate.isValid() ? ate : QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1));
}

void T_fmDICurvaABCConsumoCliente::buOKClick()
{
    T_fmNI::buOKClick();
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(Qt::ISODate), true);
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(Qt::ISODate), true);
    // The limits are stretched to the start of the first day and the end of the last, since
    // BETWEEN compares with the time and would otherwise drop the sales made during the last day.
    const TDateTime inicio = Funcoes::BeginOfDay(TDateTime::fromQDateTime(dpDataInicial->date().startOfDay()));
    const TDateTime fim = Funcoes::EndOfDay(true, TDateTime::fromQDateTime(dpDataFinal->date().startOfDay()));
    bool numero = false;
    // numero stays false for letters, for an empty box and for a number too large for 64 bits.
    const qint64 cliente = edCliente->text().trimmed().toLongLong(&numero);
    T_fmDICurvaABCConsumoCliente_RL r;
    // This one flag decides both whether the statement has :Cliente and whether it is bound below;
    // the two must agree.
    const bool um = !edCliente->text().trimmed().isEmpty();
    r.qeRelatorio->SetSQL(ConsumoPorCliente::Consulta(um));
    r.qeRelatorio->Parameters().ParamByName(u"Inicio"_s).Value = QVariant::fromValue(inicio);
    r.qeRelatorio->Parameters().ParamByName(u"Fim"_s).Value = QVariant::fromValue(fim);
    // a code that is no number finds nobody
    if (um) r.qeRelatorio->Parameters().ParamByName(u"Cliente"_s).Value = numero ? QVariant(cliente) : QVariant(qint64(-1));
    DialogosDeVendas::TCriterios c;
    c.AdicionaPeriodo(u"Emitidos"_s, inicio, fim, 0);
    r.qrlbDescricao->Caption = c.Texto();
    // The report is a local object and ends with this method, so it has to be shown from here; the
    // pressed button's tag goes along with it.
    DialogosDeVendas::Mostra(r, DialogosDeVendas::TagDoBotao(OKSender()));
}
