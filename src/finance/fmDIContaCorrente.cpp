/*
 * Prints a statement of bank accounts for a period: the balance before it, the settled movements
 * with a running balance, and totals. The dialog turns its controls into TParametros, saves them
 * as the next defaults, and gives the report the text from Sql, the values from Valores and the
 * start of the period. The report's bands then share a few running sums: the account's header
 * loads the opening balance, each movement row adds to it, and the footer passes the account's
 * totals on to the grand totals. That works only if the rows come grouped by account and the
 * header runs before its rows.
 */
#include "finance/fmDIContaCorrente.h"

#include "cash/ControlesDoCaixa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace fmDIContaCorrente {

// The outer list starts from the bank accounts and left-joins the movements, so an account with
// nothing settled in the period still gives one row, with the X columns null. The period and
// Natureza tests must stay inside the inner SELECT: in the outer WHERE they would drop that row,
// and with it the account's opening balance.
QString Sql(const TParametros &P)
{
    // the live accounts settled in the period; the account's own column is left out of the
    // outer list, which takes it from the bank account
    const QString x =
        u"SELECT C.ContaCorrente, C.Natureza, C.Código AS Conta, C.Lançamento, H.Descrição AS Histórico, L.NF, L.NFSérie, "
        "L.Memorando, "_s +
        DataBase::SrvIsNull(u"Fr.Nome"_s, u"Cl.Nome"_s) +
        u" AS Favorecido, L.DataDeEmissão, C.DataDeVencimento, C.FormaDePagamento, C.DataDePagamento, C.ValorPago "
        "FROM (((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Históricos H ON L.Histórico = "
        "H.Código) LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código\n"
        "WHERE (C.DataDePagamento BETWEEN :Inicio AND :Fim) AND "_s +
        (P.ContaCorrente > 0 ? u"(C.ContaCorrente = :ContaCorrente) AND "_s : QString()) + u"(C.Natureza <> 0)"_s;
    QStringList s;
    s << u"SELECT Cc.Código AS ContaCorrente, Cc.Descrição AS ContasCorrentes_Descrição, X.Natureza, X.Conta, "
         "X.Lançamento, X.Histórico, X.NF, X.NFSérie, X.Memorando, X.Favorecido, X.DataDeEmissão, X.DataDeVencimento, "
         "X.FormaDePagamento, X.DataDePagamento, X.ValorPago"_s
      << u"FROM ContasCorrentes Cc LEFT JOIN ("_s + x + u") X ON Cc.Código = X.ContaCorrente"_s;
    // The filter is needed a second time here. With the inner one alone, the left join would still
    // list the other accounts, each as an account without movements. Both places use the same
    // :ContaCorrente value.
    if (P.ContaCorrente > 0) s << u"WHERE Cc.Código = :ContaCorrente"_s;
    // The account comes first because the report breaks on it, and the payment date second because
    // the balance is accumulated row by row. The chosen order therefore only arranges payments
    // with the very same date and time.
    s << u"ORDER BY Cc.Código, X.DataDePagamento"_s;
    // Natureza DESC puts credits, which are positive, before debits. The account's code closes
    // each variant so that equal rows keep a fixed order; a letter not listed falls back to it
    // alone.
    switch (P.Ordem.unicode()) {
    case u'H': s << u", X.Histórico"_s << u", X.Favorecido"_s << u", X.Conta"_s; break;
    case u'F': s << u", X.Natureza DESC"_s << u", X.Favorecido"_s << u", X.Conta"_s; break;
    case u'V': s << u", X.Natureza DESC"_s << u", X.ValorPago DESC"_s << u", X.Favorecido"_s << u", X.Conta"_s; break;
    default: s << u", X.Conta"_s; break;
    }
    return s.join(u'\n');
}

// The names must match the parameters in Sql, and the account is bound under the same condition
// (above zero) that puts :ContaCorrente in the text. Change the two together.
QVariantMap Valores(const TParametros &P)
{
    QVariantMap v{{u"Inicio"_s, QVariant::fromValue(P.Inicio)}, {u"Fim"_s, QVariant::fromValue(P.Fim)}};
    if (P.ContaCorrente > 0) v.insert(u"ContaCorrente"_s, int(P.ContaCorrente));
    return v;
}

// Adds up the whole history of the account before Inicio, each payment signed by its Natureza:
// 500.00 received and 120.00 paid give 380.00. Slot belongs to the caller, who keeps it between
// calls and frees it at the end.
Currency SaldoAnterior(qint16 ContaCorrente, TDateTime Inicio, int &Slot)
{
    // strictly before the start, to the millisecond: a payment just before midnight belongs to
    // the day before, one at the start itself is a movement of the period
    TQuery *q = DataBase::RecursiveQuery(Slot, QVariantList{int(ContaCorrente), QVariant::fromValue(Inicio)},
                                         u"SELECT SUM(ValorPago * Natureza) FROM Contas WHERE (ContaCorrente = :ContaCorrente) "
                                         "AND (DataDePagamento < :Inicio) AND (Natureza <> 0)"_s);
    // No query or no row counts as a zero balance.
    if (!q || q->IsEmpty()) return {};
    q->First();
    return q->Fields().first()->AsCurrency();
}

QString CodigoDeBaixa(qint64 Codigo)
{
    const QString d = QString::number(Codigo).rightJustified(15, u'0');
    const qsizetype n = d.size();
    return d.left(n - 14) + u'/' + d.mid(n - 14, 3) + u'-' + d.mid(n - 11, 2) + u'.' + d.mid(n - 9, 3) + u'.' +
           d.mid(n - 6, 3) + u'.' + d.mid(n - 3, 3);
}

} // namespace fmDIContaCorrente

// ---------------------------------------------------------------------------------------------

namespace fmDIContaCorrente {
namespace extrato {

// The fraction of the day is turned into milliseconds, and less than one counts as no time, which
// absorbs rounding in the floating-point value. Noon is 0.5, or 43200000 ms. A payment at exactly
// midnight reads as a date without time.
bool temHoraExtrato(TDateTime d) { return std::abs(d.value() - std::floor(d.value())) * 86400000.0 >= 1.0; }

QString dinheiroExtrato(Currency v) { return Funcoes::MyFormatFloat(false, 2, v); }

} // namespace extrato
} // namespace fmDIContaCorrente

// Lays out the bands and hangs the calculations on them as closures that run while printing. The
// query has no SQL yet at this point, so fields are looked up by name at print time and must not
// be fetched here.
T_fmDIContaCorrente_RL::T_fmDIContaCorrente_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace fmDIContaCorrente::extrato;
    setObjectName(u"_fmDIContaCorrente_RL"_s);
    qrRelatorio->ReportTitle = u"Contas Correntes"_s;
    const QSizeF carta = QPageSize(QPageSize::Letter).size(QPageSize::Millimeter);
    // Height and width are swapped to lay the sheet on its side, about 279 by 216 mm.
    UsaPapel(QPageSize(QSizeF(carta.height(), carta.width()), QPageSize::Millimeter, u"Carta"_s, QPageSize::ExactMatch));
    Shading = true;
    // One table of positions in millimetres serves the titles, the rows and the totals. The other
    // bands pick a column by its index (4 credit, 5 debit, 6 balance), so inserting or moving a
    // column means changing those numbers too.
    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    };
    // letter landscape: about 257 mm between the margins
    static const TColuna colunas[] = {{"Data", 0, 26, Qt::AlignLeft},
                                      {"Histórico", 27, 35, Qt::AlignLeft},
                                      {"Cliente/Fornecedor", 63, 40, Qt::AlignLeft},
                                      {"Conta/Emissão/Memorando/NF", 104, 90, Qt::AlignLeft},
                                      {"Crédito", 195, 20, Qt::AlignRight},
                                      {"Débito", 216, 20, Qt::AlignRight},
                                      {"Saldo", 237, 20, Qt::AlignRight}};
    qrbnCabecalho->Height = 5;
    for (const TColuna &c : colunas) {
        // The left position makes the name unique, as in qrlb0 and qrlb27, so two columns must not
        // start at the same whole millimetre.
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
    }
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // Places an expression in one of the columns above and returns it for further settings. The
    // function given is kept and evaluated later, so it must not hold references to locals of this
    // constructor.
    const auto texto = [](TQRBand *banda, const QString &nome, int coluna, std::function<QVariant()> e) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura;
        t->Alignment = colunas[coluna].alinhamento;
        return t;
    };
    // the texts of the row are taken once, when its band is placed
    struct TLinha {
        QString data, historico, favorecido, descricao, credito, debito, saldo;
        bool negativo = false;
    };
    // Held by shared pointer because the closures of the row use it long after the constructor has
    // returned.
    auto linha = std::make_shared<TLinha>();
    auto *dtData = texto(qrbnDetalhe, u"dtDataDePagamento"_s, 0, [linha] { return linha->data; });
    Q_UNUSED(dtData);
    texto(qrbnDetalhe, u"qrdbHistorico"_s, 1, [linha] { return linha->historico; });
    texto(qrbnDetalhe, u"qrdbFavorecido"_s, 2, [linha] { return linha->favorecido; });
    auto *exDescricao = texto(qrbnDetalhe, u"exDescricao"_s, 3, [linha] { return linha->descricao; });
    // The description may carry a memo and a list of products, so it is the text of the row that
    // may run over several lines.
    exDescricao->WordWrap = true;
    texto(qrbnDetalhe, u"exCredito"_s, 4, [linha] { return linha->credito; });
    texto(qrbnDetalhe, u"exDebito"_s, 5, [linha] { return linha->debito; });
    auto *exSaldo = texto(qrbnDetalhe, u"exSaldoAtual"_s, 6, [linha] { return linha->saldo; });
    // The handler already on the band is kept and called from the new one, since the assignment
    // below replaces it.
    auto sombra = qrbnDetalhe->BeforePrint;
    // Adds the row to the sums and prepares its texts before the expressions read them. The sums
    // hold only if this runs once for each movement.
    qrbnDetalhe->BeforePrint = [this, sombra, campo, linha, exSaldo](TQRBand *b, bool &imprime) {
        // an account without movements gives one row of no nature: its header is all it prints
        const int natureza = campo(u"Natureza"_s)->AsInteger();
        // Leaving here also keeps the row out of the sums and skips the inherited handler.
        if (natureza == 0) {
            imprime = false;
            return;
        }
        if (sombra) sombra(b, imprime);
        const Currency valor = campo(u"ValorPago"_s)->AsCurrency();
        *linha = TLinha();
        linha->historico = campo(u"Histórico"_s)->AsString();
        linha->favorecido = campo(u"Favorecido"_s)->AsString();
        // The amount goes unsigned into one column with a dash in the other; the column tells the
        // direction.
        if (natureza < 0) {
            debitos_ += valor;
            linha->credito = u"-"_s, linha->debito = dinheiroExtrato(valor);
        } else {
            creditos_ += valor;
            linha->credito = dinheiroExtrato(valor), linha->debito = u"-"_s;
        }
        // Here Natureza gives the sign: a balance of 100.00 and a payment of 30.00 with nature -1
        // leave 70.00. The column totals add the plain amount, so they agree with the balance as
        // long as Natureza is 1 or -1.
        saldo_ += valor * natureza;
        saldoGeral_ += valor * natureza;
        linha->saldo = dinheiroExtrato(saldo_);
        // The same object prints every row, so black must be set again or the red of an earlier
        // row would stay.
        exSaldo->FontColor = saldo_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
        exSaldo->ParentFont = false;
        // Taken once here and not in the expression, because TextoDaData remembers the last day
        // shown: a second call for the same row would find the day already printed and leave it
        // out. Descricao runs queries, another reason to build the text once.
        linha->data = TextoDaData();
        linha->descricao = Descricao();
    };

    // the account's header with its balance before the period
    qrgrGrupo->Expression = [campo] { return campo(u"ContaCorrente"_s)->AsInteger(); };
    qrgrGrupo->Height = 5;
    auto *exConta = qrgrGrupo->Add<TQRExpr>(u"qrexContaCorrente"_s);
    exConta->Width = 150;
    exConta->Expression = [campo] { return campo(u"ContasCorrentes_Descrição"_s)->AsString(); };
    auto *exAnterior = qrgrGrupo->Add<TQRExpr>(u"qrexSaldoAnterior"_s);
    exAnterior->Left = colunas[6].esquerda, exAnterior->Width = colunas[6].largura, exAnterior->Alignment = Qt::AlignRight;
    exAnterior->Expression = [this] { return dinheiroExtrato(anterior_); };
    // Opens an account: its balance before Inicio becomes the start of the running balance, and
    // its credit and debit totals return to zero. It must run before the first movement of the
    // account.
    qrgrGrupo->BeforePrint = [this, campo, exAnterior](TQRBand *, bool &) {
        const int conta = campo(u"ContaCorrente"_s)->AsInteger();
        // Going on for a repeated header would set the running balance back to the opening one in
        // mid-account and count that opening balance twice in the grand total.
        if (conta == conta_) return;   // the header again on a new page
        conta_ = conta;
        anterior_ = fmDIContaCorrente::SaldoAnterior(qint16(conta), Inicio, slotSaldo_);
        saldo_ = anterior_;
        // Opening balances enter here and movements in the detail band, so the grand balance ends
        // as the sum of the closing ones. Accounts of 100.00 less 30.00 and 50.00 plus 20.00 give
        // 140.00. An account without movements still counts.
        saldoGeral_ += anterior_;
        creditos_ = debitos_ = Currency();
        exAnterior->FontColor = anterior_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
        exAnterior->ParentFont = false;
    };

    qrbnGrupoRodape->Height = 5;
    auto *lbTotal = qrbnGrupoRodape->Add<TQRLabel>(u"qrlbTotal"_s);
    lbTotal->Caption = u"Total:"_s;
    lbTotal->Left = colunas[3].esquerda, lbTotal->Width = 30;
    texto(qrbnGrupoRodape, u"qrexTotalCreditos"_s, 4, [this] { return dinheiroExtrato(creditos_); });
    texto(qrbnGrupoRodape, u"qrexTotalDebitos"_s, 5, [this] { return dinheiroExtrato(debitos_); });
    // Without credits or debits the account has no total line, only its header with the opening
    // balance.
    qrbnGrupoRodape->BeforePrint = [this](TQRBand *, bool &imprime) {
        imprime = !(creditos_ == Currency() && debitos_ == Currency());
    };
    // A footer left out had both totals at zero, so skipping it here loses nothing from the grand
    // totals.
    qrbnGrupoRodape->AfterPrint = [this](TQRBand *, bool impresso) {
        if (!impresso) return;
        creditosGerais_ += creditos_;
        debitosGerais_ += debitos_;
    };

    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *lbGeral = qrbnSumario->Add<TQRLabel>(u"qrlbTotalGeral"_s);
    lbGeral->Caption = u"Total Geral:"_s;
    lbGeral->Left = colunas[3].esquerda, lbGeral->Width = 30, lbGeral->Top = 1;
    texto(qrbnSumario, u"qrexCreditosGerais"_s, 4, [this] { return dinheiroExtrato(creditosGerais_); })->Top = 1;
    texto(qrbnSumario, u"qrexDebitosGerais"_s, 5, [this] { return dinheiroExtrato(debitosGerais_); })->Top = 1;
    // This includes the balances from before the period, so it need not equal the grand credits
    // less the grand debits beside it.
    auto *exGeral = texto(qrbnSumario, u"qrexSaldoGeral"_s, 6, [this] { return dinheiroExtrato(saldoGeral_); });
    exGeral->Top = 1;
    qrbnSumario->BeforePrint = [this, exGeral](TQRBand *, bool &) {
        exGeral->FontColor = saldoGeral_ < Currency() ? QColor(Qt::red) : QColor(Qt::black);
        exGeral->ParentFont = false;
    };
}

// The slots last as long as the report because the balance, product and code queries are repeated
// while it prints. They are given back here.
T_fmDIContaCorrente_RL::~T_fmDIContaCorrente_RL()
{
    for (int slot : {slotSaldo_, slotProdutos_, slotBaixa_})
        if (slot > 0) DataBase::RecursiveQueryFree(slot);
}

// Starts every printing from zero; otherwise a second one of the same object would add to the sums
// of the first. With conta_ at -1 the first header is not mistaken for a repeated one, and the
// cleared key makes the first row show its date.
void T_fmDIContaCorrente_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    conta_ = -1;
    saldo_ = saldoGeral_ = creditos_ = debitos_ = creditosGerais_ = debitosGerais_ = anterior_ = Currency();
    ultimaChave_.clear();
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Shows the day only on its first row within a page and account, and after that the time alone.
// Two payments of one day at 09:15 and 14:30 print the date with 09:15, then just 14:30. Each call
// updates ultimaChave_, so the rows must be asked in print order.
QString T_fmDIContaCorrente_RL::TextoDaData()
{
    using fmDIContaCorrente::extrato::temHoraExtrato;
    TField *f = qeRelatorio->FieldByName(u"DataDePagamento"_s);
    if (f->IsNull()) return {};
    const TDateTime d = f->AsDateTime();
    // The page number is in the key so that a new page repeats the date, and the account so that a
    // new account does. The floor drops the time, leaving one key for the whole day.
    const QString chave = QString::number(qrRelatorio->PageNumber()) + u';' +
                          qeRelatorio->FieldByName(u"ContaCorrente"_s)->AsString() + u';' +
                          QString::number(qint64(std::floor(d.value())));
    if (chave != ultimaChave_) {
        ultimaChave_ = chave;
        return Funcoes::FormatDateTime(temHoraExtrato(d) ? u"dd/mm/yyyy hh:nn"_s : u"dd/mm/yyyy"_s, d);
    }
    // Ten blanks stand for the width of dd/mm/yyyy and one for the space after it, which moves the
    // time towards its place in the full form. A later payment without a time prints nothing.
    return temHoraExtrato(d) ? QString(10, u' ') + u' ' + Funcoes::FormatDateTime(u"hh:nn"_s, d) : QString();
}

// Joins the account's number, issue date, memo, invoice, code and products into one text, leaving
// out whatever is empty. It reads the current row of the report's query, so it must be called
// while that row is being placed.
QString T_fmDIContaCorrente_RL::Descricao()
{
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    QString t = FuncoesGerais::MultID(campo(u"Conta"_s)->AsInteger()) + u' ';
    if (!campo(u"DataDeEmissão"_s)->IsNull())
        t += Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, TDateTime(std::floor(campo(u"DataDeEmissão"_s)->AsDateTime().value())));
    const QString memo = campo(u"Memorando"_s)->AsString();
    if (!memo.isEmpty()) t += u", "_s + memo;
    if (campo(u"NF"_s)->AsInteger() > 0)
        t += u", nf "_s + Funcoes::MyFormatInt(campo(u"NF"_s)->AsInteger()) + campo(u"NFSérie"_s)->AsString();
    const qint16 forma = qint16(campo(u"FormaDePagamento"_s)->AsInteger());
    // The extra query runs just for credits whose payment form passes the Especie test; other rows
    // are spared it.
    if (campo(u"Natureza"_s)->AsInteger() > 0 && forma > 0 && FuncoesInfo::Especie(forma) == 4) {
        TQuery *q = DataBase::RecursiveQuery(slotBaixa_, QVariantList{campo(u"Conta"_s)->AsInteger()},
                                             u"SELECT CódigoDeBaixa FROM Contas_BL WHERE (Conta = :Conta) AND "
                                             "(UsadoParaBaixa = "_s + DataBase::SrvTrue() + u')');
        if (q && !q->IsEmpty()) {
            q->First();
            // Read as a 64-bit number, since up to 15 digits do not fit in 32 bits. If several
            // rows match, the first one is used.
            t += u", CB "_s + fmDIContaCorrente::CodigoDeBaixa(q->Fields().first()->AsLargeInt());
        }
    }
    // The products hang on the Lançamento and not on the account, so accounts that share one show
    // the same list.
    TQuery *p = DataBase::RecursiveQuery(
        slotProdutos_, QVariantList{campo(u"Lançamento"_s)->AsInteger()},
        u"SELECT D.Descrição AS Produto, R.QDE FROM (Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido) "
        "INNER JOIN Produtos D ON D.Código = R.Produto WHERE P.Lançamento = :L ORDER BY D.Descrição"_s);
    if (p)
        for (p->First(); !p->Eof(); p->Next()) {
            t += u';' + p->FieldByName(u"Produto"_s)->AsString();
            const double qde = p->FieldByName(u"QDE"_s)->AsFloat();
            // A quantity of zero or less is left out and the product stands alone; 3 is written as
            // (3), without decimals.
            if (qde > 0) t += u" ("_s + Funcoes::FormatFloat(u"0.####"_s, qde) + u')';
        }
    return t;
}

// ---------------------------------------------------------------------------------------------

T_fmDIContaCorrente::T_fmDIContaCorrente(QWidget *parent) : T_fmDI(parent)
{
    setObjectName(u"fmDIContaCorrente"_s);
    setWindowTitle(u"Conta corrente"_s);
    tbListagem->AddFieldDef(u"ContaCorrente"_s, TFieldType::Smallint);
    // The handler uses llContaCorrente, which is created further down, so no record may be added
    // to this table before then. A saved value of 0 leaves the field empty, which the list shows
    // as (Todas).
    tbListagem->OnNewRecord = [this](TDataSet *d) {
        const int conta = ReadControlConfig(llContaCorrente, 0);
        if (conta > 0) d->FieldByName(u"ContaCorrente"_s)->SetAsInteger(conta);
    };
    auto *q = new TQuery(this);
    q->SetSQL(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s);
    listas_ << q;
    auto *ds = new TDataSource(this);
    ds->SetDataSet(q);
    auto *f = new QFormLayout;
    llContaCorrente = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"llContaCorrente"_s, u"ContaCorrente"_s, ds);
    llContaCorrente->setPlaceholderText(u"(Todas)"_s);
    f->addRow(FuncoesForm::Rotulo(u"&Conta corrente:"_s, llContaCorrente), llContaCorrente);
    const auto de = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataInicial"_s, u"dpHoraInicial"_s);
    const auto ate = RelatoriosFinanceiros::DataHora(pnCampos, u"dpDataFinal"_s, u"dpHoraFinal"_s);
    dpDataInicial = de.Data, dpHoraInicial = de.Hora, dpDataFinal = ate.Data, dpHoraFinal = ate.Hora;
    auto *h1 = new QHBoxLayout;
    h1->addWidget(dpDataInicial);
    h1->addWidget(dpHoraInicial);
    auto *h2 = new QHBoxLayout;
    h2->addWidget(dpDataFinal);
    h2->addWidget(dpHoraFinal);
    f->addRow(FuncoesForm::Rotulo(u"&Efetivadas entre:"_s, dpDataInicial), h1);
    f->addRow(FuncoesForm::Rotulo(u"e:"_s, dpDataFinal), h2);
    cb2aOrdem = new QComboBox(pnCampos);
    cb2aOrdem->setObjectName(u"cb2aOrdem"_s);
    // The letter stored with each item is what Sql switches on and what is saved as the setting;
    // the text can change freely, the letter cannot.
    for (const auto &[texto, codigo] :
         std::initializer_list<std::pair<const char *, const char *>>{{"Conta", "C"}, {"Histórico", "H"}, {"Favorecido", "F"}, {"Valor", "V"}})
        cb2aOrdem->addItem(QString::fromUtf8(texto), QString::fromLatin1(codigo));
    f->addRow(FuncoesForm::Rotulo(u"&Ordem: C/C, dt. pag. e:"_s, cb2aOrdem), cb2aOrdem);
    // A widget takes only one layout, so the existing one must go before the new one is set.
    // Deleting a null layout does nothing.
    delete pnCampos->layout();
    auto *v = new QVBoxLayout(pnCampos);
    v->addLayout(f);
    v->addStretch(1);
}

// Restores the last choices. The lists' queries are opened before RefreshList, which needs their
// rows.
void T_fmDIContaCorrente::FormCreate()
{
    T_fmDI::FormCreate();
    // The dialog stays open after a run, ready for another period or account.
    CloseAfterOK = false;
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    llContaCorrente->RefreshList();
    const QDate hoje = QDate::currentDate();
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        // A missing or unreadable setting gives an invalid date, and the default takes its place;
        // the times below work the same way. On a first run the period is the whole of today.
        const QDate q = QDate::fromString(ReadControlConfig(d, QString()), u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    const auto hora = [this](QTimeEdit *h, const QTime &padrao) {
        const QTime q = QTime::fromString(ReadControlConfig(h, QString()), u"HH:mm:ss"_s);
        h->setTime(q.isValid() ? q : padrao);
    };
    data(dpDataInicial, hoje), data(dpDataFinal, hoje);
    hora(dpHoraInicial, QTime(0, 0)), hora(dpHoraFinal, QTime(23, 59, 59));
    // A letter no longer in the list is not found (-1) and falls back to the first item.
    const int i = cb2aOrdem->findData(ReadControlConfig(cb2aOrdem, QString(u"C"_s)));
    cb2aOrdem->setCurrentIndex(i < 0 ? 0 : i);
}

fmDIContaCorrente::TParametros T_fmDIContaCorrente::Parametros() const
{
    fmDIContaCorrente::TParametros p;
    // Nothing chosen converts to 0, which Sql and Valores take as all accounts.
    p.ContaCorrente = qint16(RelatoriosFinanceiros::Escolha(llContaCorrente).Codigo.toInt());
    p.Inicio = DialogosDeVendas::Inicio(dpDataInicial, dpHoraInicial);
    p.Fim = DialogosDeVendas::Fim(dpDataFinal, dpHoraFinal);
    const QString ordem = cb2aOrdem->currentData().toString();
    // The guard matters because at(0) may not be called on an empty string.
    p.Ordem = ordem.isEmpty() ? u'C' : ordem.at(0);
    return p;
}

void T_fmDIContaCorrente::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDIContaCorrente::TParametros p = Parametros();
    // Both dates are checked before anything is saved. The results are not used, so a refusal can
    // stop the run only by an exception, and then the old settings remain.
    FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.Inicio);
    FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Fim);
    WriteControlConfig(llContaCorrente, int(p.ContaCorrente), true);
    // Dates and times must be written in exactly the formats FormCreate parses, or the next
    // opening would fall back to the defaults.
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpHoraInicial, dpHoraInicial->time().toString(u"HH:mm:ss"_s));
    WriteControlConfig(dpHoraFinal, dpHoraFinal->time().toString(u"HH:mm:ss"_s));
    WriteControlConfig(cb2aOrdem, QString(p.Ordem));

    // The report lives only until the end of this method, so Mostra must have finished with it
    // when it returns.
    T_fmDIContaCorrente_RL r;
    r.qeRelatorio->SetSQL(fmDIContaCorrente::Sql(p));
    RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, fmDIContaCorrente::Valores(p));
    // The opening balances are counted up to this moment. It must be the same start as the one
    // bound in the query, or payments would be missed or counted twice.
    r.Inicio = p.Inicio;
    r.qrlbDescricao->Caption = u"Pagamento "_s + Funcoes::AmaciaPeriodo(1, true, p.Inicio, p.Fim);
    // The grand total is for several accounts; with one alone it would only repeat that account's
    // figures.
    r.qrbnSumario->Enabled = p.ContaCorrente <= 0;
    RelatoriosFinanceiros::Mostra(r, Preview ? 0 : 1);
}
