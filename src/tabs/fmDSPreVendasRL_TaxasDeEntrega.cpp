/*
 * Lists the delivery fees of the delivery and pre-order tabs issued in a period, grouped by
 * delivery man with a count and a sum for each, a grand total and a line for a signature. The
 * dialog turns its record and period editors into a TCriterios; Escreve queries with Sql and
 * writes to whatever text printer it is given. Texto runs the same Escreve on a printer in memory,
 * so screen, fiscal and direct output share one layout. Escreve finds its groups by comparing
 * neighbouring names, which depends on the ORDER BY of Sql.
 */
#include "tabs/fmDSPreVendasRL_TaxasDeEntrega.h"

#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/cadastros/fmDBSimples.h"
#include "shell/dmDefault.h"
#include "tabs/RelatoriosDoAtendimento.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace RelatoriosDoAtendimento;

namespace {

const QString teTitulo = u"TAXAS DE ENTREGA"_s;
// Launch types of the tabs that leave the house: delivery (22) and pre-order (23), the service
// kinds' base codes 6 and 7 with the tab bit 16. Written as the types themselves so that the
// index on (Tipo, DataDeEmissão) serves the period; the type with bit 16 flipped reads the same
// rows but no index can.
constexpr int teDelivery = 6 ^ 16, teEncomenda = 7 ^ 16;
// Status bit of a cancelled tab.
constexpr int teCancelado = 1;

} // namespace

namespace fmDSPreVendasRL_TaxasDeEntrega {

// Gives one row per tab, read by position in Escreve: 0 name, 1 Lançamento, 2 fee, 3 time of
// dispatch. The period is tested on DataDeEmissão, both ends included, while the time shown is
// DataDeEnvio when there is one, so a printed time can lie outside the period. A tab with no
// DataDeEmissão never passes the test.
QString Sql(const TCriterios &c)
{
    using namespace DataBase;
    // The test on F.Código belongs in the join: moved to the WHERE it would drop the tabs without
    // a delivery man instead of giving them a null name.
    QStringList s{
        u8("SELECT F.Nome AS Entregador, L.Código AS Lançamento, L.ValorDoFrete, ")
            + SrvIsNull(u"L.DataDeEnvio"_s, u8("L.DataDeEmissão")) + u" AS DataDeEnvio"_s,
        // Supplier 0 is the general one, not a delivery man: those tabs have none.
        u8("FROM Lançamentos L LEFT JOIN Fornecedores F ON (F.Código = L.Transportador) AND (F.Código > 0)"),
        u8("WHERE (L.DataDeEmissão BETWEEN ") + SrvFDateTime(c.Inicio) + u" AND "_s + SrvFDateTime(c.Fim)
            + u8(") AND (L.Tipo IN (%1, %2)) AND NOT ").arg(teDelivery).arg(teEncomenda)
            + SrvByteInByteSet(teCancelado, u"L.Status"_s, false),
    };
    // These conditions are appended to the last piece, which is still the WHERE; they must come
    // before the ORDER BY is added. The fee choice compares the code in L.Frete, not the amount in
    // ValorDoFrete.
    if (c.Unidade > 0) s.last() += u" AND (L.Unidade = %1)"_s.arg(c.Unidade);
    if (c.Entregador > 0) s.last() += u" AND (L.Transportador = %1)"_s.arg(c.Entregador);
    if (c.TaxaDeEntrega > 0) s.last() += u" AND (L.Frete = %1)"_s.arg(c.TaxaDeEntrega);
    // Without a delivery man first, then by name; each one's tabs in the order they left.
    s << u"ORDER BY "_s + SrvOrderText(SrvIsNull(u"F.Nome"_s, u"''"_s)) + u", "_s
             + SrvIsNull(u"L.DataDeEnvio"_s, u8("L.DataDeEmissão")) + u8(", L.Código");
    return s.join(u'\n');
}

void Escreve(TTextPrinter &p, const TCriterios &c, int W)
{
    // A free function that takes the printer, not the dialog's method of the same name. It comes
    // before the query, so the criteria head the paper even when no row is found.
    Criterios(p, c.Inicio, c.Fim, {c.NomeDaUnidade, c.NomeDoEntregador, c.DescricaoDaTaxa});
    const TSqlRows linhas = TConnection::Default()->Select(Sql(c));
    if (linhas.rows.isEmpty()) {
        p.WriteLn(u8("Nenhum registro com as condições fornecidas."));
        return;
    }
    p.WriteLn(u8("Lançamento Envio            Valor"));
    // The columns take 10 + 1 + 16 + 1 + 12 and a blank, 41 in all, and the rest of the width is
    // filled with dashes: 7 of them on 48 columns.
    p.WriteLn(u"---------- ---------------- ------------ "_s + Funcoes::Repl(u"-"_s, W - 41), true);

    // The part after the semicolon is for negative amounts; the comma asks for thousands
    // separators.
    const QString formato = u",0.00;-,0.00"_s;
    // The widths 21 + 2 + 4 + 1 put the amount in columns 29 to 40, right under the fees of the
    // rows.
    const auto total = [&](const QString &rotulo, int quantos, Currency soma) {
        p.SetBold(true);
        p.WriteLn(Funcoes::PadR(rotulo, 21) + u": "_s + Funcoes::PadL(QString::number(quantos), 4) + u' '
                  + Funcoes::PadL(Funcoes::FormatFloat(formato, soma.toDouble()), 12));
        p.SetBold(false);
    };
    const TDateTime hoje = TDateTime::today();
    QString anterior;
    int quantos = 0, todos = 0;
    Currency soma, geral;
    for (qsizetype i = 0; i < linhas.rows.size(); ++i) {
        const QVector<QVariant> &r = linhas.rows.at(i);
        // Names are compared in the form in which they are printed, here and in the look-ahead
        // below, so heading and total break at the same row.
        const QString nome = Impressoras::TextoDeDados(Funcoes::VarAsString(r.at(0)));
        if (i == 0 || nome != anterior) {
            // Tabs without a delivery man come first and get no heading, but they are counted and
            // closed with a total like the others.
            if (!nome.isEmpty()) {
                p.SetBold(true);
                p.WriteLn(nome, true);
                p.SetBold(false);
            }
            anterior = nome;
            quantos = 0;
            soma = {};
        }
        const Currency taxa = Funcoes::VarAsCurrency(r.at(2));
        p.WriteLn(Funcoes::PadL(FuncoesGerais::MultID(Funcoes::VarAsFloat(r.at(1))), 10) + u' '
                      + Funcoes::PadR(Funcoes::DataAbreviadissima(Funcoes::VarAsDateTime(r.at(3)), hoje), 16) + u' '
                      + Funcoes::PadL(Funcoes::FormatFloat(formato, taxa.toDouble()), 12),
                  true);
        ++quantos;
        ++todos;
        soma += taxa;
        geral += taxa;
        // Looks at the next row to close the group while its name and sums are still at hand; the
        // last row closes its group without reading further.
        const bool ultimo = i + 1 == linhas.rows.size()
                            || Impressoras::TextoDeDados(Funcoes::VarAsString(linhas.rows.at(i + 1).at(0))) != nome;
        if (ultimo) {
            total(u"Total de "_s + nome, quantos, soma);
            p.WriteLn(Funcoes::Repl(u"-"_s, W));
        }
    }
    total(u"Total Geral"_s, todos, geral);
    for (int i = 0; i < 3; ++i) p.WriteLn();
    // The signature line is W - 10 long and pushed to the right edge: on 40 columns, 30
    // underscores from column 11. The caption is centred in the same 30 columns and then shifted
    // alike.
    p.WriteLn(Funcoes::PadL(Funcoes::Repl(u"_"_s, W - 10), W));
    p.WriteLn(Funcoes::PadL(Funcoes::PadC(u"ASSINATURA"_s, W - 10), W));
}

// Escreve gets the same width as the memory printer, so the text breaks as it would on paper.
QString Texto(const TCriterios &c, int Colunas)
{
    const auto p = ImpressoraDeMemoria(Colunas);
    Escreve(*p, c, Colunas);
    return TextoDaMemoria(*p);
}

} // namespace fmDSPreVendasRL_TaxasDeEntrega

T_fmDSPreVendasRL_TaxasDeEntrega::T_fmDSPreVendasRL_TaxasDeEntrega(QWidget *parent)
    : T_fmDI(parent), listas_(std::make_unique<RelatoriosDoAtendimento::TListas>(this))
{
    setObjectName(u"fmDSPreVendasRL_TaxasDeEntrega"_s);
    setWindowTitle(u"Taxas de Entrega"_s);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Entregador"_s, TFieldType::Integer);
    tbListagem->AddFieldDef(u"TaxaDeEntrega"_s, TFieldType::Integer);
    tbListagem->OnNewRecord = [this](TDataSet *) { tbParametrosAfterInsert(); };

    // The cast gives null both without a data module and with one of another class; the lists then
    // get a null source along with their SELECT.
    auto *dm = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas());
    TDataSource *unidades = listas_->Lista(u"qeUnidades"_s, dm ? dm->dsUnidades : nullptr,
                                  u"SELECT Código, Nome FROM Unidades ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    // The SELECT offers only active delivery men. The report itself has no such condition, so the
    // tabs of an inactive one still appear when nobody is chosen.
    TDataSource *entregadores = listas_->Lista(
        u"qeEntregadores"_s, dm ? dm->dsEntregadores : nullptr,
        u"SELECT Código, Nome, Ativo FROM Vendedores WHERE (Ativo = "_s + DataBase::SrvTrue() + u") AND (Entregador = "_s
            + DataBase::SrvTrue() + u") ORDER BY "_s + DataBase::SrvOrderText(u"Nome"_s));
    TDataSource *taxas = listas_->Lista(u"qeTaxasDeEntrega"_s, dm ? dm->dsTaxasDeEntrega : nullptr,
                               u"SELECT Código, Descrição, Preço FROM TaxasDeEntrega WHERE Ativo = "_s
                                   + DataBase::SrvTrue() + u" ORDER BY "_s + DataBase::SrvOrderText(u"Descrição"_s));

    const auto lista = [this](const QString &nome, const QString &campo, TDataSource *fonte, const QString &mostra,
                              const QString &vazio) {
        return RelatoriosDoAtendimento::Caixa(pnCampos, dsDados, nome, campo, fonte, mostra, vazio);
    };
    lcUnidade = lista(u"lcUnidade"_s, u"Unidade"_s, unidades, u"Nome"_s, u"(Todas)"_s);
    fmDBSimples::IconesDaLista(lcUnidade, unidades, dmVendas::icUnidade);
    lcEntregador = lista(u"lcEntregador"_s, u"Entregador"_s, entregadores, u"Nome"_s, u"(Todos)"_s);
    lcEntregador->setMaxVisibleItems(12);
    fmDBSimples::IconesDaLista(lcEntregador, entregadores, dmVendas::icFavorecido);
    lcTaxaDeEntrega = lista(u"lcTaxaDeEntrega"_s, u"TaxaDeEntrega"_s, taxas, u"Descrição"_s, u"(Todas)"_s);

    auto *formulario = new QFormLayout;
    // Called before the other rows are added, which puts the period at the top of the form. The
    // editors are not bound to the record, so Criterios reads them directly.
    const RelatoriosDoAtendimento::TPeriodo periodo = RelatoriosDoAtendimento::Periodo(pnCampos, formulario, u"&até:"_s);
    dpDataInicial = periodo.DataInicial;
    dpHoraInicial = periodo.HoraInicial;
    dpDataFinal = periodo.DataFinal;
    dpHoraFinal = periodo.HoraFinal;
    formulario->addRow(u"&Unidade:"_s, lcUnidade);
    formulario->addRow(u"&Entregador:"_s, lcEntregador);
    formulario->addRow(u"&Taxa de entrega:"_s, lcTaxaDeEntrega);
    // Qt accepts no second layout on a widget, so the existing one goes first; the widgets
    // themselves stay.
    delete pnCampos->layout();
    auto *campos = new QVBoxLayout(pnCampos);
    campos->addLayout(formulario);
    campos->addStretch(1);
}

T_fmDSPreVendasRL_TaxasDeEntrega::~T_fmDSPreVendasRL_TaxasDeEntrega() = default;

void T_fmDSPreVendasRL_TaxasDeEntrega::FormCreate()
{
    T_fmDI::FormCreate();
    // the dialog runs again and again with what the operator chose
    CloseAfterOK = false;
}

void T_fmDSPreVendasRL_TaxasDeEntrega::FormShow()
{
    // The lists are opened once, while the enabling of the branch box below is repeated at each
    // showing.
    if (!prontos_) {
        prontos_ = true;
        listas_->Abre();
        FuncoesGerais::NumeroDeUnidades(true);
    }
    T_fmDI::FormShow();
    // one branch: nothing to choose
    lcUnidade->setEnabled(FuncoesGerais::NumeroDeUnidades() > 1);
}

// Fills a new record with the saved choices and sets the period afresh; the period itself is never
// saved.
void T_fmDSPreVendasRL_TaxasDeEntrega::tbParametrosAfterInsert()
{
    // 0 stands for no choice and leaves the field null.
    const auto numero = [this](const QString &campo, int valor) {
        if (valor != 0) tbListagem->FieldByName(campo)->SetAsInteger(valor);
    };
    // With a single branch the field stays empty. Otherwise this machine's own branch is proposed
    // until a choice has been saved.
    if (FuncoesGerais::NumeroDeUnidades() > 1)
        numero(u"Unidade"_s, ReadFormConfig(u"lcUnidade"_s, int(Funcoes::UnidadeLocal())));
    numero(u"Entregador"_s, ReadFormConfig(u"lcEntregador"_s, 0));
    numero(u"TaxaDeEntrega"_s, ReadFormConfig(u"lcTaxaDeEntrega"_s, 0));
    // from the opening of this register's cash session to now
    const TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // With no register, a closed one or an unknown opening time, the period starts today at
    // midnight.
    const TDateTime abertura =
        caixa && caixa->CaixaAberto() && !caixa->AberturaDaSessao.isNull() ? caixa->AberturaDaSessao : TDateTime::today();
    // The current moment is read once, so the final date and time belong together; two readings
    // around midnight could pair the old date with 00:00.
    const QDateTime inicio = abertura.toQDateTime(), agora = QDateTime::currentDateTime();
    dpDataInicial->setDate(inicio.date());
    dpHoraInicial->setTime(inicio.time());
    dpDataFinal->setDate(agora.date());
    dpHoraFinal->setTime(agora.time());
}

void T_fmDSPreVendasRL_TaxasDeEntrega::tbListagemBeforePost(TDataSet *d)
{
    T_fmDI::tbListagemBeforePost(d);
    // Both dates are checked before the choices are written to the configuration.
    FuncoesBusca::ValidateDataRelatorio(dpDataInicial, TDateTime::fromDate(dpDataInicial->date()));
    FuncoesBusca::ValidateDataRelatorio(dpDataFinal, TDateTime::fromDate(dpDataFinal->date()));
    WriteFormConfig(u"lcUnidade"_s, d->FieldByName(u"Unidade"_s)->AsInteger());
    WriteFormConfig(u"lcEntregador"_s, d->FieldByName(u"Entregador"_s)->AsInteger());
    WriteFormConfig(u"lcTaxaDeEntrega"_s, d->FieldByName(u"TaxaDeEntrega"_s)->AsInteger(), true);
}

// The branch counts only while its box is enabled, so with one branch no condition is added.
// Nothing here puts the two moments in order: a start after the end makes the BETWEEN match no
// row, and the report says that nothing was found.
fmDSPreVendasRL_TaxasDeEntrega::TCriterios T_fmDSPreVendasRL_TaxasDeEntrega::Criterios() const
{
    fmDSPreVendasRL_TaxasDeEntrega::TCriterios c;
    c.Inicio = Momento(dpDataInicial, dpHoraInicial);
    c.Fim = Momento(dpDataFinal, dpHoraFinal);
    if (lcUnidade->isEnabled()) {
        c.Unidade = qint16(tbListagem->FieldByName(u"Unidade"_s)->AsInteger());
        if (c.Unidade > 0) c.NomeDaUnidade = Escolha(lcUnidade);
    }
    c.Entregador = tbListagem->FieldByName(u"Entregador"_s)->AsInteger();
    if (c.Entregador > 0) c.NomeDoEntregador = Escolha(lcEntregador);
    c.TaxaDeEntrega = tbListagem->FieldByName(u"TaxaDeEntrega"_s)->AsInteger();
    if (c.TaxaDeEntrega > 0) c.DescricaoDaTaxa = Escolha(lcTaxaDeEntrega);
    return c;
}

void T_fmDSPreVendasRL_TaxasDeEntrega::buOKClick()
{
    T_fmDI::buOKClick();
    // Read after the base handler and used for whichever of the three outputs follows.
    const fmDSPreVendasRL_TaxasDeEntrega::TCriterios c = Criterios();
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const int W = caixa ? caixa->Colunas() : 40;
    // a fiscal printer takes the text as a management report, previewed or not
    if (caixa && caixa->EhFiscal()) {
        caixa->ImprimeDocumento(windowTitle().toUpper(), fmDSPreVendasRL_TaxasDeEntrega::Texto(c, W), 0, false, 0);
        return;
    }
    if (Preview || !caixa) {
        ImpressoraDoCaixa_TLView::View(teTitulo, fmDSPreVendasRL_TaxasDeEntrega::Texto(c, W));
        return;
    }
    // Header, body and closing must keep this order. Escreve writes straight to the register's
    // printer between them, so its bold type reaches the paper, and ImprimeCorpo gets an empty
    // text because the body is already written.
    caixa->ImprimeCabecalho(teTitulo, QString(), 0, 0);
    fmDSPreVendasRL_TaxasDeEntrega::Escreve(*caixa->Impressora, c, W);
    caixa->ImprimeCorpo(QString(), 0, 0, false);
    caixa->FinalizaDocumento(1);
}
