/*
 * Builds a dialog of check boxes, periods and a report choice, and turns it into one of three
 * report layouts for a single payee. FormCreate fills the histories and restores the saved
 * choices, FormShow adds the reports offered only for a customer, and regras keeps the dependent
 * controls in step after a click. buOKClick saves the choices, fills the layout picked in
 * cbRelatorio and hands it to FavorecidosDI::Mostra. The dynamic properties are read afresh on
 * each use, so they must be set before the dialog is shown and still hold when OK is pressed.
 */
#include "customers/fmCNFavorecidos_DI.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "customers/fmDICobrancas_RL.h"
#include "customers/fmDIReceitas_RL_Consumo.h"
#include "customers/fmDIReceitas_RL_Posicao.h"
#include "records/FuncoesFinanceiras.h"
#include "shell/relatorios/DialogosDeVendas.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace FavorecidosDI {
// Each branch of buOKClick ends in a call through this variable, so replacing it catches all three
// reports. The layout is a local of buOKClick: a replacement must be done with the reference
// before it returns.
std::function<void(T_R_ &, int)> Mostra = [](T_R_ &Relatorio, int Tag) { DialogosDeVendas::Mostra(Relatorio, Tag); };
}

namespace {

QDateEdit *dataDoDialogo(QWidget *pai, const char *nome)
{
    auto *d = new QDateEdit(pai);
    d->setObjectName(QString::fromLatin1(nome));
    d->setDisplayFormat(u"dd/MM/yyyy"_s);
    d->setCalendarPopup(true);
    return d;
}

QCheckBox *marca(QWidget *pai, const char *nome, const QString &texto)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}

} // namespace

T_fmCNFavorecidos_DI::T_fmCNFavorecidos_DI(QWidget *parent) : T_di(parent)
{
    setObjectName(u"fmCNFavorecidos_DI"_s);
    setWindowTitle(u"Posição"_s);
    tbListagem->AddFieldDef(u"Relatório"_s, TFieldType::Smallint);
    auto *pagina = new QWidget(pnCampos);
    auto *f = new QFormLayout(pagina);
    cbRelatorio = new QComboBox(pagina);
    cbRelatorio->setObjectName(u"cbRelatorio"_s);
    // The item's data, not its position, selects the report: buOKClick branches on 10 and 11 and
    // treats any other value, such as this 1, as the position report.
    cbRelatorio->addItem(u"Completo"_s, 1);
    auto *lbRelatorio = new QLabel(u"&Relatório:"_s, pagina);
    lbRelatorio->setBuddy(cbRelatorio);
    f->addRow(lbRelatorio, cbRelatorio);
    chInformacoesDoEmitente = marca(pagina, "chInformacoesDoEmitente", u"&Informações do emitente"_s);
    chOcorrencias = marca(pagina, "chOcorrencias", u"&Ocorrências"_s);
    f->addRow(chInformacoesDoEmitente);
    f->addRow(chOcorrencias);
    chHistorico = marca(pagina, "chHistorico", u"&Histórico:"_s);
    lcHistorico = new QComboBox(pagina);
    lcHistorico->setObjectName(u"lcHistorico"_s);
    f->addRow(chHistorico, lcHistorico);
    // Puts a check box and its two dates on one row. The captures by reference hold because it is
    // called only inside the constructor.
    const auto periodo = [&](QCheckBox *ch, QDateEdit *de, QDateEdit *ate) {
        auto *h = new QHBoxLayout;
        h->addWidget(de);
        h->addWidget(new QLabel(u"a"_s, pagina));
        h->addWidget(ate);
        f->addRow(ch, h);
    };
    chEmissao = marca(pagina, "chEmissao", u"E&missão de:"_s);
    dpEmissaoInicial = dataDoDialogo(pagina, "dpEmissaoInicial");
    dpEmissaoFinal = dataDoDialogo(pagina, "dpEmissaoFinal");
    periodo(chEmissao, dpEmissaoInicial, dpEmissaoFinal);
    chContas = marca(pagina, "chContas", u"&Contas"_s);
    f->addRow(chContas);
    chVencimento = marca(pagina, "chVencimento", u"&Vencimento de:"_s);
    dpVencimentoInicial = dataDoDialogo(pagina, "dpVencimentoInicial");
    dpVencimentoFinal = dataDoDialogo(pagina, "dpVencimentoFinal");
    periodo(chVencimento, dpVencimentoInicial, dpVencimentoFinal);
    chPagamento = marca(pagina, "chPagamento", u"&Pagamento de:"_s);
    dpPagamentoInicial = dataDoDialogo(pagina, "dpPagamentoInicial");
    dpPagamentoFinal = dataDoDialogo(pagina, "dpPagamentoFinal");
    periodo(chPagamento, dpPagamentoInicial, dpPagamentoFinal);
    chPedidos = marca(pagina, "chPedidos", u"&Pedidos"_s);
    f->addRow(chPedidos);
    // A widget holds a single layout, so one of another kind has to be deleted before a new one
    // can be set. With no layout at all, the delete gets a null pointer and does nothing.
    auto *v = qobject_cast<QVBoxLayout *>(pnCampos->layout());
    if (!v) {
        delete pnCampos->layout();
        v = new QVBoxLayout(pnCampos);
    }
    v->addWidget(pagina);
    for (QCheckBox *c : {chHistorico, chEmissao, chContas, chVencimento, chPagamento})
        connect(c, &QCheckBox::toggled, this, [this] { regras(); });
}

// A property that was not set converts to 0 and so reads as +1, a customer; a negative value
// becomes -1. Callers can therefore compare with exactly 1 or -1.
int T_fmCNFavorecidos_DI::Natureza() const { return property("Natureza").toInt() < 0 ? -1 : 1; }

QString T_fmCNFavorecidos_DI::Codigo() const { return property("Codigo").toString(); }

void T_fmCNFavorecidos_DI::FormCreate()
{
    T_di::FormCreate();
    CloseAfterOK = false;
    // the revenue histories
    lcHistorico->addItem(u"(Todos)"_s, QString());
    TQuery q;
    q.SetSQL(u"SELECT Código, Descrição FROM Históricos WHERE Natureza = 1 ORDER BY Nível"_s);
    DataBase::AbreDataSet(&q);
    for (; !q.Eof(); q.Next()) lcHistorico->addItem(q.FieldByName(u"Descrição"_s)->AsString(), q.FieldByName(u"Código"_s)->AsString());
    chInformacoesDoEmitente->setChecked(ReadControlConfig(chInformacoesDoEmitente, false));
    chOcorrencias->setChecked(ReadControlConfig(chOcorrencias, true));
    chHistorico->setChecked(ReadControlConfig(chHistorico, false));
    lcHistorico->setCurrentIndex(std::max(0, int(lcHistorico->findData(ReadControlConfig(lcHistorico, QString())))));
    chEmissao->setChecked(ReadControlConfig(chEmissao, false));
    // Has to come before the two periods below: checking chVencimento while chContas is still off
    // would fire regras, which unchecks it again, and the saved choice would be lost.
    chContas->setChecked(ReadControlConfig(chContas, true));
    chVencimento->setChecked(ReadControlConfig(chVencimento, false));
    chPagamento->setChecked(ReadControlConfig(chPagamento, false));
    chPedidos->setChecked(ReadControlConfig(chPedidos, Funcoes::UsaPedidos()));
    // the dates are not remembered: each opening proposes the current year
    const QDate hoje = QDate::currentDate();
    for (QDateEdit *d : {dpEmissaoInicial, dpVencimentoInicial, dpPagamentoInicial}) d->setDate(QDate(hoje.year(), 1, 1));
    for (QDateEdit *d : {dpEmissaoFinal, dpVencimentoFinal, dpPagamentoFinal}) d->setDate(QDate(hoje.year(), 12, 31));
    // The toggled signals fire only for boxes that changed state. If all of them stayed unchecked,
    // nothing has disabled the dates yet, and this call does it.
    regras();
}

void T_fmCNFavorecidos_DI::FormShow()
{
    T_di::FormShow();
    // The customer reports wait for the show, when Natureza is known, and the count test keeps a
    // second show from adding them twice. The saved report is read only now, since 10 or 11 would
    // not be found while the list held just "Completo".
    if (Natureza() == 1 && cbRelatorio->count() == 1) {
        cbRelatorio->addItem(u"Pendências financeiras"_s, 10);
        cbRelatorio->addItem(u"Consumo"_s, 11);
        cbRelatorio->setCurrentIndex(std::max(0, int(cbRelatorio->findData(ReadControlConfig(cbRelatorio, 1)))));
    }
    cbRelatorio->setEnabled(Natureza() == 1 && cbRelatorio->count() > 1);
}

// Brings the enabled states in line with the check boxes. Unchecking a period here fires its
// signal and calls regras again from inside; that nested call finds chContas already off and ends,
// because setChecked raises no signal when the state stays the same.
void T_fmCNFavorecidos_DI::regras()
{
    lcHistorico->setEnabled(chHistorico->isChecked());
    for (QDateEdit *d : {dpEmissaoInicial, dpEmissaoFinal}) d->setEnabled(chEmissao->isChecked());
    // without the accounts their due and payment periods mean nothing
    if (!chContas->isChecked()) {
        chVencimento->setChecked(false);
        chPagamento->setChecked(false);
    }
    chVencimento->setEnabled(chContas->isChecked());
    chPagamento->setEnabled(chContas->isChecked());
    for (QDateEdit *d : {dpVencimentoInicial, dpVencimentoFinal}) d->setEnabled(chVencimento->isChecked());
    for (QDateEdit *d : {dpPagamentoInicial, dpPagamentoFinal}) d->setEnabled(chPagamento->isChecked());
}

QString T_fmCNFavorecidos_DI::SqlDasPendencias()
{
    // The constant Grupo puts all rows in one group. The due date is compared with the start of
    // today, bound by buOKClick: on the 10th, an account due on the 9th is listed and one due on
    // the 10th is not. A null Espécie is read as 0 because NOT (NULL = 3) is unknown in SQL and
    // would drop the account.
    return QStringList{
        u"SELECT "_s + DataBase::SrvQuotedStr(u"(GERAL)"_s) +
            u" AS Grupo, L.Cliente, Cl.Nome, Cl.Telefones, Cl.CEP, Cl.Endereço, Cl.Número, Cl.Complemento, Cl.Bairro, "
            "Cl.Cidade, Cl.UF, Cl.CPF, C.Lançamento, C.Código AS Conta, H.Descrição AS Histórico, L.Memorando, L.NF, "
            "L.DataDeEmissão, C.DataDeVencimento, C.FormaDePagamento, F.Sigla AS FormaDePagamento_Sigla, C.ValorDaConta, "_s +
            FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, C.Descontos"_s,
        u"FROM (((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON L.Histórico = "
        "H.Código) INNER JOIN FormasDePagamento F ON C.FormaDePagamento = F.Código) LEFT JOIN Clientes Cl ON L.Cliente = "
        "Cl.Código"_s,
        // card receivables are the card company's to pay, not the customer's
        u"WHERE (L.Cliente = :Cliente) AND (C.DataDeVencimento < :Hoje) AND (C.DataDePagamento IS NULL) AND (C.Natureza = "
        "+1) AND NOT ("_s + DataBase::SrvIsNull(u"F.Espécie"_s, u"0"_s) + u" = 3)"_s,
        u"ORDER BY Cl.Nome, C.DataDeVencimento"_s}
        .join(u'\n');
}

// The choices are stored before the report is chosen, so the early returns of the first two
// reports don't skip the saving.
void T_fmCNFavorecidos_DI::buOKClick()
{
    T_di::buOKClick();
    for (QCheckBox *c : {chInformacoesDoEmitente, chOcorrencias, chHistorico, chEmissao, chContas, chVencimento, chPagamento,
                         chPedidos})
        WriteControlConfig(c, c->isChecked());
    WriteControlConfig(lcHistorico, lcHistorico->currentData().toString(), true);
    WriteControlConfig(cbRelatorio, cbRelatorio->currentData().toInt());
    const int tag = Preview ? 0 : 1;
    const int kind = cbRelatorio->currentData().toInt();
    const QVariant codigo = Codigo().toInt();
    // Worked out ahead of the branches because the consumption report takes the first date as its
    // DataInicial even when chEmissao is off.
    const TDateTime emissaoDe = Funcoes::BeginOfDay(TDateTime::fromQDateTime(dpEmissaoInicial->date().startOfDay()));
    const TDateTime emissaoAte = Funcoes::EndOfDay(true, TDateTime::fromQDateTime(dpEmissaoFinal->date().startOfDay()));
    if (kind == 10) {
        T_fmDICobrancas_RL r;
        r.qeRelatorio->SetSQL(SqlDasPendencias());
        r.qeRelatorio->Parameters().ParamByName(u"Cliente"_s).Value = codigo;
        r.qeRelatorio->Parameters().ParamByName(u"Hoje"_s).Value = QVariant::fromValue(Funcoes::BeginOfDay(TDateTime::now()));
        // With one customer and one constant group, the group footer and the summary are both
        // switched off.
        r.qrbnGrupoRodape->Enabled = false;
        r.qrbnSumario->Enabled = false;
        FavorecidosDI::Mostra(r, tag);
        return;
    }
    if (kind == 11) {
        T_fmDIReceitas_RL_Consumo r;
        r.DataInicial = emissaoDe;
        r.qeRelatorio->SetSQL(T_fmDIReceitas_RL_Consumo::Consulta(chEmissao->isChecked()));
        r.qeRelatorio->Parameters().ParamByName(u"Cliente"_s).Value = codigo;
        // Inicio and Fim are bound under the same condition that was passed to Consulta; the two
        // tests must change together.
        if (chEmissao->isChecked()) {
            r.qeRelatorio->Parameters().ParamByName(u"Inicio"_s).Value = QVariant::fromValue(emissaoDe);
            r.qeRelatorio->Parameters().ParamByName(u"Fim"_s).Value = QVariant::fromValue(emissaoAte);
            r.qrlbDescricao->Caption = u"Data de emissão "_s + Funcoes::AmaciaPeriodo(1, false, emissaoDe, emissaoAte);
        }
        FavorecidosDI::Mostra(r, tag);
        return;
    }
    T_fmDIReceitas_RL_Posicao r;
    r.NaturezaDoFavorecido = Natureza();
    // The filter text and ValoresDoFiltro belong together: one placeholder here, one value in the
    // list below.
    r.FiltroDoFavorecido = u"F.Código = :Favorecido"_s;
    r.ValoresDoFiltro = {codigo};
    r.InformacoesDoEmitente = chInformacoesDoEmitente->isChecked();
    r.MostrarOcorrencias = chOcorrencias->isChecked();
    r.MostrarContas = chContas->isChecked();
    r.MostrarPedidos = chPedidos->isChecked();
    r.MostrarPrecos = true;
    DialogosDeVendas::TCriterios criterios;
    if (chHistorico->isChecked() && !lcHistorico->currentData().toString().isEmpty()) {
        r.HistoricoFiltro = lcHistorico->currentData().toString();
        criterios.Adiciona(u"Histórico: "_s, lcHistorico->currentText());
    }
    // Fills the report's limits through the references and adds the same period to the caption, so
    // both show the same dates. An unchecked box leaves the limits as the layout's constructor set
    // them.
    const auto periodo = [&](QCheckBox *ch, QDateEdit *de, QDateEdit *ate, TDateTime &ini, TDateTime &fim, const QString &palavra) {
        if (!ch->isChecked()) return;
        ini = Funcoes::BeginOfDay(TDateTime::fromQDateTime(de->date().startOfDay()));
        fim = Funcoes::EndOfDay(true, TDateTime::fromQDateTime(ate->date().startOfDay()));
        criterios.AdicionaPeriodo(palavra, ini, fim, 0);
    };
    periodo(chEmissao, dpEmissaoInicial, dpEmissaoFinal, r.EmissaoInicial, r.EmissaoFinal, u"Emissão"_s);
    if (chContas->isChecked()) {
        periodo(chVencimento, dpVencimentoInicial, dpVencimentoFinal, r.VencimentoInicial, r.VencimentoFinal, u"Vencimento"_s);
        periodo(chPagamento, dpPagamentoInicial, dpPagamentoFinal, r.PagamentoInicial, r.PagamentoFinal, u"Pagamento"_s);
    }
    r.qrlbDescricao->Caption = criterios.Texto();
    FavorecidosDI::Mostra(r, tag);
}
