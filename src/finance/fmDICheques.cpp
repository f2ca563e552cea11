/*
 * Selects and prints cheques in two forms: a listing grouped by nature and position, with one row
 * per cheque, and copies that show each cheque's face above the accounts it paid. The dialog's
 * controls become a parameter record; the condition builders turn that into SQL lines, named
 * values and a description; the statement builders wrap the lines in a query, and a report object
 * prints the rows. Statement and values must come from the same condition object, since the lines
 * name the values. One dialog class serves both forms, and copias_ decides which controls, fields
 * and report exist.
 */
#include "finance/fmDICheques.h"

#include "cash/ControlesDoCaixa.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace fmDICheques {

// The position in this list is the basis number used throughout: 0 applies no period, and 1 to 4
// choose a date. Entries 1 to 3 also end column names, so their wording is tied to the database.
QStringList Competencias() { return {u"(Todos)"_s, u"Emissão"_s, u"Vencimento"_s, u"Pagamento"_s, u"Data do Cheque"_s}; }

namespace cheques {

QString coluna(int k)
{
    if (k == 4) return u"Q.Data"_s;
    return (k == 1 ? u"L"_s : u"C"_s) + u".DataDe"_s + Competencias().at(k);
}

// The conditions both reports share: the period, branch, history and current account.
void comuns(const TParametros &P, RelatoriosFinanceiros::TCondicoes &c)
{
    // Each active filter adds a condition, the value it names and a piece of the description. The
    // conditions end in AND, so whoever calls this must close the list with one that does not.
    const QStringList kinds = Competencias();
    if (P.Competencia > 0 && P.Competencia <= 4) {
        c.Linha(u"("_s + coluna(P.Competencia) + u" BETWEEN :DataInicial AND :DataFinal) AND"_s);
        // The limits are stretched to the start of the first day and the end of the last, so a
        // single-day period also takes in dates stored with a time.
        c.Valor(u"DataInicial"_s, QVariant::fromValue(Funcoes::BeginOfDay(P.De)));
        c.Valor(u"DataFinal"_s, QVariant::fromValue(Funcoes::EndOfDay(true, P.Ate)));
        c.Criterio(kinds[P.Competencia] + u' ' + Funcoes::AmaciaPeriodo(0, false, P.De, P.Ate));
    }
    if (P.Unidade.Tem() && P.Unidade.Codigo.toInt() > 0) {
        c.Linha(u"(L.Unidade = :Unidade) AND"_s);
        c.Valor(u"Unidade"_s, P.Unidade.Codigo.toInt());
        c.Criterio(u"Unidade: "_s + P.Unidade.Nome);
    }
    // History codes are text, so there is no test for a number above zero as with the unit and the
    // current account. The helper receives the condition object along with the parameter name, and
    // this is why no value is added here.
    if (P.Historico.Tem()) {
        c.Linha(RelatoriosFinanceiros::CondicaoDeHistorico(u"L.Histórico"_s, P.Historico.Codigo.toString(), u"Historico"_s, c) +
                u" AND"_s);
        c.Criterio(u"Histórico: "_s + P.Historico.Nome);
    }
    if (P.ContaCorrente.Tem() && P.ContaCorrente.Codigo.toInt() > 0) {
        c.Linha(u"(C.ContaCorrente = :ContaCorrente) AND"_s);
        c.Valor(u"ContaCorrente"_s, P.ContaCorrente.Codigo.toInt());
        c.Criterio(u"Conta Corrente: "_s + P.ContaCorrente.Nome);
    }
}

// Gives 0 for an open account and 1 for a paid one. TituloDoGrupo reads the same numbers back.
QString posicao() { return DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"0"_s, u"1"_s); }
QString favorecido()
{
    // A launch with a client shows the client's name. Otherwise the payee written on the cheque is
    // used, and if that is null the supplier's name.
    return DataBase::SrvIIf(u"L.Cliente IS NULL"_s, DataBase::SrvIsNull(u"Q.Favorecido"_s, u"R.Nome"_s), u"T.Nome"_s);
}

} // namespace cheques

RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P)
{
    RelatoriosFinanceiros::TCondicoes c;
    // the period first, then the nature and position, then the other filters
    TParametros periodo = P;
    // The shared filters are applied in two passes to get the wanted order. This pass blanks
    // everything except the period; the second sets the basis to 0, so the period is not added
    // twice.
    periodo.Unidade = periodo.Historico = periodo.ContaCorrente = TEscolha();
    cheques::comuns(periodo, c);
    // Two equal boxes mean no filter, whether both are ticked or neither is. With only expenses
    // ticked the condition is nature -1, with only receipts +1. The position works in the same
    // way.
    if (P.Receitas != P.Despesas) c.Linha(P.Despesas ? u"(C.Natureza = -1) AND"_s : u"(C.Natureza = +1) AND"_s);
    if (P.EmAberto != P.Efetivadas)
        c.Linha(P.Efetivadas ? u"(C.DataDePagamento IS NOT NULL) AND"_s : u"(C.DataDePagamento IS NULL) AND"_s);
    TParametros outros = P;
    outros.Competencia = 0;
    cheques::comuns(outros, c);
    // The filters are nested because an agency number has meaning only within a bank, and an
    // account only within an agency. An agency given without a bank is therefore ignored, and so
    // is a check digit without an account.
    if (P.Banco.Tem() && P.Banco.Codigo.toInt() > 0) {
        c.Linha(u"(Q.Banco = :Banco) AND"_s);
        c.Valor(u"Banco"_s, P.Banco.Codigo.toInt());
        c.Criterio(u"Banco: "_s + P.Banco.Nome);
        if (P.Agencia > 0) {
            c.Linha(u"(Q.Agência = :Agencia) AND"_s);
            c.Valor(u"Agencia"_s, P.Agencia);
            c.Criterio(u"Agência: "_s + Funcoes::IntToStrZero(4, false, P.Agencia));
            if (P.Conta2 > 0) {
                c.Linha(u"(Q.Conta2 = :Conta2) AND"_s);
                c.Valor(u"Conta2"_s, P.Conta2);
                c.Criterio(u"Conta: "_s + Milhares(P.Conta2));
                if (!P.DVConta2.isEmpty()) {
                    c.Linha(u"(Q.DVConta2 = :DVConta2) AND"_s);
                    c.Valor(u"DVConta2"_s, P.DVConta2);
                }
            }
        }
    }
    // This condition is always present and has no trailing AND, which closes the list and keeps
    // the WHERE clause valid when no filter was chosen.
    c.Linha(u"(C.FormaDePagamento IN (SELECT Código FROM FormasDePagamento WHERE Espécie IN (2, 12))) AND (C.Natureza <> 0)"_s);
    return c;
}

QString Sql(const RelatoriosFinanceiros::TCondicoes &C)
{
    // Both expressions appear in the select list, the grouping and the ordering. Building them
    // once keeps the three texts identical, as the grouping needs.
    const QString p = cheques::posicao(), f = cheques::favorecido();
    // An open account counts for its amount less the discount, a paid one for what was paid. A
    // null discount is read as 0, because subtracting null would give null: 100 with no discount
    // stays 100, and with a discount of 10 gives 90.
    const QString v = DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s,
                                       u"C.ValorDaConta - "_s + DataBase::SrvIsNull(u"C.Descontos"_s, u"0"_s), u"C.ValorPago"_s);
    QStringList s;
    // Grouping makes one row of the accounts a cheque settles, so three open accounts of 100, 50
    // and 25 print as 175. Position and payee are part of the group: a cheque with both open and
    // paid accounts gives a row for each. Nature and position lead the ordering because the report
    // starts a new section whenever either changes.
    s << u"SELECT C.Natureza, "_s + p + u" AS Posição, Q.Banco, Q.Agência, Q.Conta2, Q.DVConta2, Q.Número, Q.DVNúmero, "
                                         "Q.Data, "_s + f + u" AS Favorecido, SUM("_s + v + u") AS ValorDoCheque"_s
      << u"FROM (((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Contas_CH Q ON C.Código = "
         "Q.Conta) LEFT JOIN Clientes T ON L.Cliente = T.Código) LEFT JOIN Fornecedores R ON L.Fornecedor = R.Código"_s
      << u"WHERE"_s << C.Linhas
      << u"GROUP BY C.Natureza, "_s + p + u", Q.Banco, Q.Agência, Q.Conta2, Q.DVConta2, Q.Número, Q.DVNúmero, Q.Data, "_s + f
      << u"ORDER BY C.Natureza, "_s + p + u", Q.Data, Q.Banco, Q.Agência, Q.Conta2, Q.DVConta2, Q.Número, Q.DVNúmero, "_s + f;
    return s.join(u'\n');
}

RelatoriosFinanceiros::TCondicoes CondicoesDasCopias(const TParametros &P)
{
    // The common filters go in one pass here. Nature, position and bank details in the parameters
    // are not looked at, as this form of the dialog has no controls for them.
    RelatoriosFinanceiros::TCondicoes c;
    cheques::comuns(P, c);
    // the company's own cheques: expenses that name the account they leave from
    c.Linha(u"(C.FormaDePagamento IN (SELECT Código FROM FormasDePagamento WHERE Espécie IN (2, 12))) AND (C.Natureza = -1)"_s);
    return c;
}

QString SqlDasCopias(const RelatoriosFinanceiros::TCondicoes &C)
{
    QStringList s;
    // Rows are accounts, not cheques; the report puts them together by the key that chave builds.
    // The inner join with ContasCorrentes leaves out accounts that have no current account.
    // FavorecidoNome is the supplier, or the client if there is no supplier, and is separate from
    // the payee written on the cheque.
    s << u"SELECT Q.Banco, Q.Agência, Q.Conta2, Q.DVConta2, Q.Série, Q.Número, Q.DVNúmero, Q.Data, Q.Favorecido, Q.Conta, "
         "U.Sigla AS Unidade, H.Descrição AS Histórico, L.Memorando, L.NF, L.NFSérie, L.DataDeEmissão, C.DataDeVencimento, "
         "C.ValorDaConta, C.DataDePagamento, C.Acréscimos, C.Descontos, C.ValorPago, N.Descrição AS ContaCorrente, "
         "C.Lançamento, "_s +
             DataBase::SrvIIf(u"L.Fornecedor IS NULL"_s, u"I.Nome"_s, u"R.Nome"_s) + u" AS FavorecidoNome"_s
      << u"FROM ((((((Contas_CH Q INNER JOIN Contas C ON Q.Conta = C.Código) INNER JOIN Lançamentos L ON C.Lançamento = "
         "L.Código) INNER JOIN Unidades U ON L.Unidade = U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) "
         "INNER JOIN ContasCorrentes N ON C.ContaCorrente = N.Código) LEFT JOIN Clientes I ON L.Cliente = I.Código) LEFT "
         "JOIN Fornecedores R ON L.Fornecedor = R.Código"_s
      << u"WHERE"_s << C.Linhas << u"ORDER BY Q.Banco, Q.Agência, Q.Conta2, Q.DVConta2, Q.Número, Q.DVNúmero, Q.Conta"_s;
    return s.join(u'\n');
}

QString Milhares(qint64 Numero)
{
    // Pads to seven digits and then puts dots in from the right: 12345 becomes "0012345", then
    // "0012.345", then "0.012.345". Working leftwards keeps the remaining positions valid after
    // each insertion, and stopping above 0 avoids a leading dot, so 123456789 gives "123.456.789".
    QString s = QString::number(Numero).rightJustified(7, u'0');
    for (qsizetype i = s.size() - 3; i > 0; i -= 3) s.insert(i, u'.');
    return s;
}

QString LocalEData(const QString &Cidade, TDateTime Data)
{
    static const char *const meses[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                        "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    // Data must hold a valid date, since an invalid one has month 0 and would index before the
    // table. The report calls this only when the cheque's date is not null. The 5th of March 2024
    // reads "5 de março de 2024" after the city.
    const QDate d = Data.date();
    return Cidade + u", "_s + QString::number(d.day()) + u" de "_s + QString::fromUtf8(meses[d.month() - 1]) + u" de "_s +
           QString::number(d.year());
}

} // namespace fmDICheques

// ---------------------------------------------------------------------------------------------

namespace fmDICheques {
namespace cheques {

// The three parts are for positive, negative and zero amounts, so a zero prints as a dash.
const QString kMascaraCheques = u"#,##0.00;;-"_s;

QString chequeDaLinha(const std::function<TField *(const char *)> &campo)
{
    // Joins bank and agency, current account and cheque number, the latter two with their check
    // digits. Account 12345 with digit 6 appears as "cc 0.012.345-6". Fields are reached through
    // the function passed in, so the text does not depend on a report class.
    return Funcoes::IntToStrZero(3, false, campo("Banco")->AsInteger()) + u'/' +
           Funcoes::IntToStrZero(4, false, campo("Agência")->AsInteger()) + u" cc "_s + Milhares(campo("Conta2")->AsInteger()) +
           u'-' + campo("DVConta2")->AsString() + u" ch "_s + Milhares(campo("Número")->AsInteger()) + u'-' +
           campo("DVNúmero")->AsString();
}

} // namespace cheques
} // namespace fmDICheques

T_fmDICheques_RL::T_fmDICheques_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace fmDICheques::cheques;
    // Places the bands and gives them functions that are run while printing, so each value comes
    // from the row current at that moment. The running totals live in members, shared by the
    // detail band that adds to them, the group header that clears them and the group footer that
    // prints them.
    setObjectName(u"_fmDICheques_RL"_s);
    qrRelatorio->ReportTitle = u"Cheques"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    qrbnCabecalho->Height = 5;
    const struct {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment a;
    } colunas[] = {{"Cheque", 0, 70, Qt::AlignLeft},
                   {"Favorecido", 71, 70, Qt::AlignLeft},
                   {"Data", 142, 18, Qt::AlignLeft},
                   {"Valor", 161, 24, Qt::AlignRight}};
    // The left edge serves as the suffix of the name, giving qrlb0, qrlb71 and so on, so two
    // columns may not share one.
    for (const auto &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.a;
    }
    // These functions pair with the columns above by position; a column added or moved there has
    // to be added or moved here and in the loop below, where index 3 is the amount.
    std::function<QVariant()> valores[] = {
        [campo] { return chequeDaLinha(campo); },
        [campo] { return campo("Favorecido")->AsString(); },
        [campo] { return campo("Data")->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, campo("Data")->AsDateTime()); },
        [campo] { return campo("ValorDoCheque")->AsCurrency().toDouble(); }};
    for (int i = 0; i < 4; ++i) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(u"qrexColuna"_s + QString::number(i));
        e->Left = colunas[i].esquerda, e->Width = colunas[i].largura, e->Alignment = colunas[i].a;
        e->Expression = valores[i];
        if (i == 3) e->Mask = kMascaraCheques;
    }
    // The handler already on the band is kept and run first, since assigning a new one would
    // otherwise discard what the base class does there. A band that was not printed adds nothing
    // to the totals.
    auto conta = qrbnDetalhe->AfterPrint;
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        if (!impresso) return;
        soma_ += campo("ValorDoCheque")->AsCurrency();
        ++cheques_;
    };
    // The section key joins nature and position, such as "-1|0" for open expenses. The separator
    // keeps the two parts distinct.
    qrgrGrupo->Expression = [campo] {
        return campo("Natureza")->AsString() + u'|' + campo("Posição")->AsString();
    };
    auto *exGrupo = qrgrGrupo->Add<TQRExpr>(u"qrexGrupo"_s);
    exGrupo->Width = 120;
    exGrupo->Expression = [this] { return TituloDoGrupo(); };
    // The title is stored when a section opens so that the footer need not take it from whatever
    // row is current when it prints. The sum and the count restart at the same point, which makes
    // them totals of the section.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        titulo_ = TituloDoGrupo();
        soma_ = Currency();
        cheques_ = 0;
    };
    qrbnGrupoRodape->Height = 5;
    auto *exTotal = qrbnGrupoRodape->Add<TQRExpr>(u"qrexTotal"_s);
    exTotal->Width = 100;
    exTotal->Expression = [this] { return u"Total de "_s + titulo_ + u':'; };
    auto *exCheques = qrbnGrupoRodape->Add<TQRExpr>(u"qrexCheques"_s);
    exCheques->Left = 101, exCheques->Width = 40;
    exCheques->Expression = [this] { return Funcoes::Concorda(u"%c cheque*s"_s, QChar(), cheques_); };
    auto *exSoma = qrbnGrupoRodape->Add<TQRExpr>(u"qrexSoma"_s);
    exSoma->Left = 161, exSoma->Width = 24, exSoma->Alignment = Qt::AlignRight, exSoma->Mask = kMascaraCheques;
    exSoma->Expression = [this] { return soma_.toDouble(); };
}

QString T_fmDICheques_RL::TituloDoGrupo() const
{
    const bool despesa = qeRelatorio->FieldByName(u"Natureza"_s)->AsInteger() < 0;
    const bool efetivada = qeRelatorio->FieldByName(u"Posição"_s)->AsInteger() == 1;
    // The "s " in the middle makes the plural of the first word, giving "Despesas Em aberto" or
    // "Receitas Efetivadas". Natures of zero or above count as receipts.
    return (despesa ? u"Despesa"_s : u"Receita"_s) + u"s "_s + (efetivada ? u"Efetivadas"_s : u"Em aberto"_s);
}

void T_fmDICheques_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Clearing here as well lets the same report object run again without carrying over earlier
    // sums.
    soma_ = Currency();
    cheques_ = 0;
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------

T_fmDICopiasDeCheques_RL::T_fmDICopiasDeCheques_RL(QObject *parent) : T_RL_G1(parent)
{
    using namespace fmDICheques::cheques;
    // The group header draws the cheque's face, the detail band lists its accounts and the summary
    // gives the totals of the whole report. The amount on the face has to be known before the
    // accounts below it have been printed, so it is worked out by reading ahead.
    setObjectName(u"_fmDICopiasDeCheques_RL"_s);
    qrRelatorio->ReportTitle = u"Cópias de Cheques"_s;
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qrRelatorio->CustomPaper = true;
    Shading = true;
    const auto campo = [this](const char *n) { return qeRelatorio->FieldByName(QString::fromUtf8(n)); };
    // A null date prints as nothing. The return type is spelled out so that the function can serve
    // directly as a column value.
    const auto data = [campo](const char *n) -> QVariant {
        TField *f = campo(n);
        return f->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime());
    };

    // the cheque's face, a new one whenever its key changes
    qrgrGrupo->Expression = [this] { return chave(qeRelatorio->RecNo() - 1); };
    qrgrGrupo->Height = 32;
    qrgrGrupo->Font = Relatorio::ReportFont(9);
    // Places one expression on the face and returns it, so that the caller can still set the
    // alignment or word wrap.
    const auto rotulo = [this](const QString &nome, double l, double t, double w, std::function<QVariant()> e) {
        auto *x = qrgrGrupo->Add<TQRExpr>(nome);
        x->Left = l, x->Top = t, x->Width = w;
        x->Expression = std::move(e);
        return x;
    };
    rotulo(u"qrexBanco"_s, 0, 1, 30, [campo] { return u"Banco: "_s + Funcoes::IntToStrZero(3, false, campo("Banco")->AsInteger()); });
    rotulo(u"qrexAgencia"_s, 31, 1, 30,
           [campo] { return u"Agência: "_s + Funcoes::IntToStrZero(4, false, campo("Agência")->AsInteger()); });
    rotulo(u"qrexConta"_s, 62, 1, 40, [campo] {
        return u"Conta: "_s + fmDICheques::Milhares(campo("Conta2")->AsInteger()) + u'-' + campo("DVConta2")->AsString();
    });
    rotulo(u"qrexSerie"_s, 103, 1, 25, [campo] { return u"Série: "_s + campo("Série")->AsString(); });
    rotulo(u"qrexNumero"_s, 129, 1, 58, [campo] {
        return u"Cheque n°: "_s + fmDICheques::Milhares(campo("Número")->AsInteger()) + u'-' + campo("DVNúmero")->AsString();
    });
    // The amount in figures and the amount in words both read valor_, so they cannot differ on one
    // cheque.
    rotulo(u"qrexValor"_s, 129, 7, 58, [this] {
        return QLocale(QLocale::Portuguese, QLocale::Brazil).currencySymbol() + u" ="_s +
               Funcoes::MyFormatFloat(false, 2, valor_) + u'=';
    })->Alignment = Qt::AlignRight;
    rotulo(u"qrexExtenso"_s, 0, 12, 187,
           [this] { return u"Pague por este cheque a quantia de: "_s + Funcoes::ExtensoDeGrana(valor_); })
        ->WordWrap = true;
    rotulo(u"qrexFavorecido"_s, 0, 20, 187, [campo] {
        // A payee made only of blanks counts as missing and is replaced by the fixed text.
        const QString f = campo("Favorecido")->AsString().trimmed();
        return u"para: "_s + (f.isEmpty() ? u"(Sem favorecido)"_s : f) + u"  ou à sua ordem"_s;
    });
    rotulo(u"qrexContaCorrente"_s, 0, 26, 80, [campo] { return u"cc: "_s + campo("ContaCorrente")->AsString(); });
    rotulo(u"qrexLocalEData"_s, 81, 26, 106, [campo] {
        // The null test is also what keeps LocalEData from receiving an empty date.
        return campo("Data")->IsNull() ? QString()
                                       : fmDICheques::LocalEData(Funcoes::DadosDaEmpresa().Cidade, campo("Data")->AsDateTime());
    })->Alignment = Qt::AlignRight;
    // Runs once per cheque, while the dataset stands on its first account, the row from which
    // ValorDoCheque starts counting.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) { valor_ = ValorDoCheque(); };

    // the accounts it paid
    qrbnCabecalho->Height = 5;
    const struct {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment a;
    } colunas[] = {{"Vencto.", 0, 16, Qt::AlignLeft},  {"Valor", 16, 18, Qt::AlignRight}, {"Acr.", 34, 14, Qt::AlignRight},
                   {"Desc.", 48, 14, Qt::AlignRight},  {"Pgto.", 63, 16, Qt::AlignLeft},  {"Total", 79, 18, Qt::AlignRight},
                   {"Conta/Emissão/Unidade/Histórico/Memorando", 99, 88, Qt::AlignLeft}};
    for (const auto &c : colunas) {
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.a;
    }
    const auto dinheiro = [campo](const char *n) { return campo(n)->AsCurrency().toDouble(); };
    // Paired by position with the seven columns above. Indexes 1, 2, 3 and 5 are the amounts and
    // get the money mask in the loop below.
    std::function<QVariant()> valores[] = {
        [data] { return data("DataDeVencimento"); },  [dinheiro] { return dinheiro("ValorDaConta"); },
        [dinheiro] { return dinheiro("Acréscimos"); }, [dinheiro] { return dinheiro("Descontos"); },
        [data] { return data("DataDePagamento"); },   [dinheiro] { return dinheiro("ValorPago"); },
        [campo] {
            // Builds the description from the account number, issue date, unit and history. The
            // invoice follows only if its number is above zero, as in " nf 123A" for number 123
            // and series A, then comes the name of the other party and last the memo, if there is
            // one.
            const auto *e = campo("DataDeEmissão");
            QString t = FuncoesGerais::MultID(campo("Conta")->AsInteger()) + u' ' +
                        (e->IsNull() ? QString() : Funcoes::MyFormatDateTime(e->AsDateTime())) + u"; "_s +
                        campo("Unidade")->AsString() + u", "_s + campo("Histórico")->AsString();
            if (campo("NF")->AsInteger() > 0)
                t += u" nf "_s + QString::number(campo("NF")->AsInteger()) + campo("NFSérie")->AsString();
            t += u" de "_s + campo("FavorecidoNome")->AsString();
            const QString memo = campo("Memorando")->AsString();
            if (!memo.isEmpty()) t += u' ' + memo;
            return t;
        }};
    for (int i = 0; i < 7; ++i) {
        auto *e = qrbnDetalhe->Add<TQRExpr>(u"qrexColuna"_s + QString::number(i));
        e->Left = colunas[i].esquerda, e->Width = colunas[i].largura, e->Alignment = colunas[i].a;
        e->Expression = valores[i];
        if (i == 1 || i == 2 || i == 3 || i == 5) e->Mask = kMascaraCheques;
    }
    auto conta = qrbnDetalhe->AfterPrint;
    // Unlike those of the listing, these sums are not cleared at a new group, since the summary
    // band prints them for the whole report.
    qrbnDetalhe->AfterPrint = [this, conta, campo](TQRBand *b, bool impresso) {
        if (conta) conta(b, impresso);
        if (!impresso) return;
        somaValor_ += campo("ValorDaConta")->AsCurrency();
        somaAcrescimos_ += campo("Acréscimos")->AsCurrency();
        somaDescontos_ += campo("Descontos")->AsCurrency();
        somaPago_ += campo("ValorPago")->AsCurrency();
        ++contas_;
    };
    // a rule after each cheque
    qrbnGrupoRodape->Height = 2;
    auto *regua = qrbnGrupoRodape->Add<TQRShape>(u"qrshRegua"_s);
    regua->Top = 1, regua->Width = 187, regua->Height = 1;

    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *lbGeral = qrbnSumario->Add<TQRLabel>(u"qrlbTotalGeral"_s);
    lbGeral->Caption = u"Total Geral:"_s;
    lbGeral->Left = 99, lbGeral->Width = 25, lbGeral->Top = 1;
    auto *exContas = qrbnSumario->Add<TQRExpr>(u"qrexContas"_s);
    exContas->Left = 125, exContas->Width = 40, exContas->Top = 1;
    exContas->Expression = [this] { return Funcoes::Concorda(u"%c conta*s"_s, QChar(), contas_); };
    // The number is the column index, so each total lines up under its column, and it also
    // completes the name of the expression. Column 4 is a date and has no total.
    const std::pair<int, Currency T_fmDICopiasDeCheques_RL::*> somas[] = {{1, &T_fmDICopiasDeCheques_RL::somaValor_},
                                                                          {2, &T_fmDICopiasDeCheques_RL::somaAcrescimos_},
                                                                          {3, &T_fmDICopiasDeCheques_RL::somaDescontos_},
                                                                          {5, &T_fmDICopiasDeCheques_RL::somaPago_}};
    for (const auto &[i, membro] : somas) {
        auto *e = qrbnSumario->Add<TQRExpr>(u"qrexSoma"_s + QString::number(i));
        e->Left = colunas[i].esquerda, e->Width = colunas[i].largura, e->Alignment = Qt::AlignRight, e->Top = 1;
        e->Mask = kMascaraCheques;
        // The member pointer is copied into the function because the loop variable is gone by the
        // time the report prints.
        e->Expression = [this, m = membro] { return (this->*m).toDouble(); };
    }
}

QString T_fmDICopiasDeCheques_RL::chave(int Linha) const
{
    // Linha counts from 0, while RecNo counts from 1, which is why callers subtract 1. The
    // separator keeps neighbouring parts apart: bank 1 with agency 23 gives "1|23" and bank 12
    // with agency 3 gives "12|3", which would be equal without it.
    QStringList partes;
    for (const char *n : {"Banco", "Agência", "Conta2", "DVConta2", "Série", "Número", "DVNúmero"})
        partes << Funcoes::VarAsString(qeRelatorio->RowValue(Linha, qeRelatorio->FieldByName(QString::fromUtf8(n))));
    return partes.join(u'|');
}

Currency T_fmDICopiasDeCheques_RL::ValorDoCheque() const
{
    // the rows of this cheque from the current one on, read without moving the dataset
    const int primeira = qeRelatorio->RecNo() - 1;
    // Adds up the rows that follow as long as the key stays the same, and stops at the first
    // different one. Only accounts with a payment date count: rows of 100 paid, 50 open and 25
    // paid give 125. The row limit is tested before the key, so chave is not asked for a row past
    // the end.
    const QString k = chave(primeira);
    const TField *pago = qeRelatorio->FieldByName(u"ValorPago"_s);
    const TField *data = qeRelatorio->FieldByName(u"DataDePagamento"_s);
    Currency soma;
    for (int i = primeira; i < qeRelatorio->RecordCount() && chave(i) == k; ++i)
        if (!Funcoes::VarIsNullOrEmpty(qeRelatorio->RowValue(i, data)))
            soma += Funcoes::VarAsCurrency(qeRelatorio->RowValue(i, pago));
    return soma;
}

void T_fmDICopiasDeCheques_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The grand totals are cleared here and nowhere else, so each run of the report starts from
    // zero.
    valor_ = somaValor_ = somaAcrescimos_ = somaDescontos_ = somaPago_ = Currency();
    contas_ = 0;
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// ---------------------------------------------------------------------------------------------

T_fmDICheques::T_fmDICheques(QWidget *parent, bool Copias) : T_fmDI(parent), copias_(Copias)
{
    // In the copies form the boxes for nature, position and bank are not created and their fields
    // are not defined. Code that uses them has to test copias_ first, as regras and Parametros do.
    setObjectName(Copias ? u"fmDICopiasDeCheques"_s : u"fmDICheques"_s);
    setWindowTitle(Copias ? u"Cópias de Cheque"_s : u"Cheques"_s);
    tbListagem->AddFieldDef(u"Unidade"_s, TFieldType::Smallint);
    tbListagem->AddFieldDef(u"Histórico"_s, TFieldType::String, 5);
    tbListagem->AddFieldDef(u"ContaCorrente"_s, TFieldType::Smallint);
    if (!Copias) {
        tbListagem->AddFieldDef(u"Banco"_s, TFieldType::Smallint);
        tbListagem->AddFieldDef(u"Agência"_s, TFieldType::Smallint);
        tbListagem->AddFieldDef(u"Conta2"_s, TFieldType::Integer);
        tbListagem->AddFieldDef(u"DVConta2"_s, TFieldType::String, 1);
    }
    // The handlers are attached when the record starts. Assigning them again for a later record
    // replaces the earlier ones, so they do not pile up. The first pass of the rules is put off to
    // the event loop so that it runs after the record has been set up.
    tbListagem->OnNewRecord = [this](TDataSet *d) {
        // an agency only under a bank, an account only under an agency; a disabled agency is emptied
        if (!copias_)
            for (const char *n : {"Banco", "Agência", "Conta2", "DVConta2"})
                d->FieldByName(QString::fromUtf8(n))->OnChange = [this](TField *) { regras(); };
        QTimer::singleShot(0, this, [this] { regras(); });
    };
    // Creates the query and its source without opening it. The query is remembered in listas_,
    // from which FormCreate opens them together.
    const auto lista = [this](const QString &sql) {
        auto *q = new TQuery(this);
        q->SetSQL(sql);
        auto *ds = new TDataSource(this);
        ds->SetDataSet(q);
        listas_ << q;
        return ds;
    };
    auto *v = new QVBoxLayout;
    if (!Copias) {
        auto *linha = new QHBoxLayout;
        auto *gbNatureza = new QGroupBox(u"Natureza "_s, pnCampos);
        auto *ln = new QHBoxLayout(gbNatureza);
        chReceitas = new QCheckBox(u"&Receitas"_s, gbNatureza);
        chReceitas->setObjectName(u"chReceitas"_s);
        chDespesas = new QCheckBox(u"&Despesas"_s, gbNatureza);
        chDespesas->setObjectName(u"chDespesas"_s);
        ln->addWidget(chReceitas);
        ln->addWidget(chDespesas);
        auto *gbPosicao = new QGroupBox(u"Posição "_s, pnCampos);
        auto *lp = new QHBoxLayout(gbPosicao);
        chEmAberto = new QCheckBox(u"Em &aberto"_s, gbPosicao);
        chEmAberto->setObjectName(u"chEmAberto"_s);
        chEfetivadas = new QCheckBox(u"E&fetivadas"_s, gbPosicao);
        chEfetivadas->setObjectName(u"chEfetivadas"_s);
        lp->addWidget(chEmAberto);
        lp->addWidget(chEfetivadas);
        for (QGroupBox *g : {gbNatureza, gbPosicao}) {
            QFont f = g->font();
            f.setBold(true);
            g->setFont(f);
            linha->addWidget(g);
        }
        v->addLayout(linha);
    }
    auto *f = new QFormLayout;
    cbCompetencia = new QComboBox(pnCampos);
    cbCompetencia->setObjectName(u"cbCompetencia"_s);
    const QStringList kinds = fmDICheques::Competencias();
    for (int i = 0; i < kinds.size(); ++i) cbCompetencia->addItem(kinds[i], i);
    auto *rotuloCompetencia = FuncoesForm::Rotulo(u"&Competência "_s, cbCompetencia);
    QFont negrito = rotuloCompetencia->font();
    negrito.setBold(true);
    rotuloCompetencia->setFont(negrito);
    f->addRow(rotuloCompetencia, cbCompetencia);
    dpDataInicial = RelatoriosFinanceiros::Data(pnCampos, u"dpDataInicial"_s);
    dpDataFinal = RelatoriosFinanceiros::Data(pnCampos, u"dpDataFinal"_s);
    auto *datas = new QHBoxLayout;
    datas->addWidget(dpDataInicial);
    datas->addWidget(new QLabel(u"e"_s, pnCampos));
    datas->addWidget(dpDataFinal);
    f->addRow(FuncoesForm::Rotulo(u"E&ntre:"_s, dpDataInicial), datas);
    const auto nova = [&](const char *nome, const char *campo, TDataSource *ds, const QString &mostra, const QString &vazio,
                          const QString &rotulo) {
        auto *lc = ControlesDoCaixa::NovaLista(pnCampos, dsDados, QString::fromLatin1(nome), QString::fromUtf8(campo), ds, mostra);
        lc->setPlaceholderText(vazio);
        f->addRow(FuncoesForm::Rotulo(rotulo, lc), lc);
        return lc;
    };
    lcUnidade = nova("lcUnidade", "Unidade", lista(u"SELECT Código, Nome FROM Unidades ORDER BY Nome"_s), u"Nome"_s,
                     u"(Todas)"_s, u"&Unidade:"_s);
    lcHistorico = nova("lcHistorico", "Histórico", lista(u"SELECT Código, Descrição FROM Históricos ORDER BY Nível"_s),
                       u"Descrição"_s, u"(Todos)"_s, u"&Histórico:"_s);
    lcContaCorrente = nova("lcContaCorrente", "ContaCorrente",
                           lista(u"SELECT Código, Descrição FROM ContasCorrentes ORDER BY Descrição"_s), u"Descrição"_s,
                           u"(Todas)"_s, u"C&onta corrente:"_s);
    if (!Copias) {
        const auto edit = [&](const char *nome, const char *campo) {
            auto *e = new TDBEdit(pnCampos);
            e->setObjectName(QString::fromLatin1(nome));
            e->SetDataSource(dsDados);
            e->SetDataField(QString::fromUtf8(campo));
            return e;
        };
        // The edit box and the list are bound to the same field, so the bank can be given by its
        // code or picked by name.
        edBanco = edit("edBanco", "Banco");
        lcBanco = ControlesDoCaixa::NovaLista(pnCampos, dsDados, u"lcBanco"_s, u"Banco"_s,
                                              lista(u"SELECT Código, Descrição FROM Bancos ORDER BY Descrição"_s), u"Descrição"_s);
        lcBanco->setPlaceholderText(u"(Todos)"_s);
        auto *banco = new QHBoxLayout;
        banco->addWidget(edBanco, 1);
        banco->addWidget(lcBanco, 4);
        f->addRow(FuncoesForm::Rotulo(u"&Banco:"_s, edBanco), banco);
        edAgencia = edit("edAgencia", "Agência");
        f->addRow(FuncoesForm::Rotulo(u"A&gência:"_s, edAgencia), edAgencia);
        edConta2 = edit("edConta2", "Conta2");
        edDVConta2 = edit("edDVConta2", "DVConta2");
        auto *conta = new QHBoxLayout;
        conta->addWidget(edConta2, 4);
        conta->addWidget(new QLabel(u"-"_s, pnCampos));
        conta->addWidget(edDVConta2, 1);
        f->addRow(FuncoesForm::Rotulo(u"Con&ta:"_s, edConta2), conta);
    }
    v->addLayout(f);
    // The inherited layout has to go first, because a widget keeps the layout it already has and
    // does not take a second one.
    delete pnCampos->layout();
    auto *raiz = new QVBoxLayout(pnCampos);
    raiz->addLayout(v);
    raiz->addStretch(1);
    // Connected after the items were added, so filling the box does not run the rules while the
    // form is still being built.
    connect(cbCompetencia, &QComboBox::currentIndexChanged, this, [this] { regras(); });
}

void T_fmDICheques::FormCreate()
{
    T_fmDI::FormCreate();
    CloseAfterOK = false;
    for (TQuery *q : listas_) DataBase::AbreDataSet(q);
    // The list queries are open by now, so the boxes can load their rows. The null test is for
    // lcBanco, which the copies form does not create.
    for (TDBLookupComboBox *lc : {lcUnidade, lcHistorico, lcContaCorrente, lcBanco})
        if (lc) lc->RefreshList();
    if (!copias_)
        for (QCheckBox *c : {chReceitas, chDespesas, chEmAberto, chEfetivadas}) c->setChecked(ReadControlConfig(c, true));
    // The default, 2, is the due date, and the clamp keeps a stored number within the five items.
    cbCompetencia->setCurrentIndex(std::clamp(ReadControlConfig(cbCompetencia, 2), 0, 4));
    // the record engine enables the bound boxes on every state change: the nesting comes after
    auto estado = dsDados->OnStateChange;
    dsDados->OnStateChange = [this, estado](TDataSource *s) {
        if (estado) estado(s);
        regras();
    };
    const TDateTime hoje = TDateTime::today();
    const auto data = [this](QDateEdit *d, const QDate &padrao) {
        // Missing or unreadable text gives an invalid date, and the default takes its place: the
        // first day of this month for the start and the last for the end. buOKClick writes the
        // same format.
        const QDate q = QDate::fromString(ReadControlConfig(d, QString()), u"yyyy-MM-dd"_s);
        d->setDate(q.isValid() ? q : padrao);
    };
    data(dpDataInicial, Funcoes::BeginOfMonth(hoje).date());
    data(dpDataFinal, Funcoes::EndOfMonth(hoje).date());
    // Needed even after the index was set above, since the box sends no signal when the index does
    // not change.
    regras();
}

void T_fmDICheques::regras()
{
    // Without a basis there is no period, so the dates are disabled.
    const bool periodo = cbCompetencia->currentIndex() > 0;
    dpDataInicial->setEnabled(periodo);
    dpDataFinal->setEnabled(periodo);
    if (copias_ || !tbListagem->Active()) return;
    TField *banco = tbListagem->FieldByName(u"Banco"_s);
    TField *agencia = tbListagem->FieldByName(u"Agência"_s);
    const bool comBanco = banco->AsInteger() > 0;
    // Clearing the agency fires its change handler and so runs this method again; the null test
    // ends that at the second pass. With the bank removed, the agency is emptied and the account
    // boxes are disabled. The account keeps its value, but Parametros does not read a disabled
    // box.
    if (!comBanco && !agencia->IsNull()) agencia->Clear();
    edAgencia->setEnabled(comBanco);
    const bool comAgencia = comBanco && agencia->AsInteger() > 0;
    edConta2->setEnabled(comAgencia);
    edDVConta2->setEnabled(comAgencia);
}

fmDICheques::TParametros T_fmDICheques::Parametros() const
{
    fmDICheques::TParametros p;
    if (!copias_) {
        p.Receitas = chReceitas->isChecked(), p.Despesas = chDespesas->isChecked();
        p.EmAberto = chEmAberto->isChecked(), p.Efetivadas = chEfetivadas->isChecked();
    }
    p.Competencia = cbCompetencia->currentIndex();
    // Both dates are taken at the start of their day. comuns later moves the final one to the end
    // of its day.
    p.De = RelatoriosFinanceiros::InicioDoDia(dpDataInicial);
    p.Ate = RelatoriosFinanceiros::InicioDoDia(dpDataFinal);
    using RelatoriosFinanceiros::Escolha;
    p.Unidade = Escolha(lcUnidade);
    p.Historico = Escolha(lcHistorico);
    p.ContaCorrente = Escolha(lcContaCorrente);
    if (!copias_ && tbListagem->Active()) {
        p.Banco = Escolha(lcBanco);
        // Whether a box is enabled decides if its value counts, so the rules in regras also govern
        // the query. An account left over from an earlier agency is not sent.
        if (edAgencia->isEnabled()) p.Agencia = tbListagem->FieldByName(u"Agência"_s)->AsInteger();
        if (edConta2->isEnabled()) {
            p.Conta2 = tbListagem->FieldByName(u"Conta2"_s)->AsInteger();
            // Capitals make a typed "x" match a check digit stored as "X".
            p.DVConta2 = tbListagem->FieldByName(u"DVConta2"_s)->AsString().toUpper();
        }
    }
    return p;
}

void T_fmDICheques::buOKClick()
{
    T_fmDI::buOKClick();
    const fmDICheques::TParametros p = Parametros();
    // With a period both ends are checked, each against its own control. Without one, the check
    // gets an empty date and the basis box as its control.
    if (p.Competencia > 0) {
        FuncoesBusca::ValidateDataRelatorio(dpDataInicial, p.De);
        FuncoesBusca::ValidateDataRelatorio(dpDataFinal, p.Ate);
    } else {
        FuncoesBusca::ValidateDataRelatorio(cbCompetencia, TDateTime());
    }
    // "(Todos)" is not kept: the next opening shows the default
    WriteControlConfig(cbCompetencia, p.Competencia, true);
    if (!copias_)
        for (QCheckBox *c : {chReceitas, chDespesas, chEmAberto, chEfetivadas}) WriteControlConfig(c, c->isChecked());
    WriteControlConfig(dpDataInicial, dpDataInicial->date().toString(u"yyyy-MM-dd"_s));
    WriteControlConfig(dpDataFinal, dpDataFinal->date().toString(u"yyyy-MM-dd"_s));
    // Carries the choice between preview and the other output to Mostra, 0 standing for preview.
    const int tag = Preview ? 0 : 1;
    if (copias_) {
        // The statement is set before the values because these belong to parameters named in its
        // text. The report object lives only inside this branch, and the description shown under
        // its title comes from the same conditions.
        const auto c = fmDICheques::CondicoesDasCopias(p);
        T_fmDICopiasDeCheques_RL r;
        r.qeRelatorio->SetSQL(fmDICheques::SqlDasCopias(c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    } else {
        // Follows the same steps as the copies, with the wider set of filters and the query that
        // sums by cheque.
        const auto c = fmDICheques::Condicoes(p);
        T_fmDICheques_RL r;
        r.qeRelatorio->SetSQL(fmDICheques::Sql(c));
        RelatoriosFinanceiros::AplicaValores(r.qeRelatorio, c.Valores);
        r.qrlbDescricao->Caption = c.CriteriosJuntos();
        RelatoriosFinanceiros::Mostra(r, tag);
    }
}
