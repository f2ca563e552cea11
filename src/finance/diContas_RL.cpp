/*
 * Builds the query, bands and running sums of the detailed accounts list. The constructor lays out
 * the bands and hangs lambdas on them that read the current row when it prints;
 * qrRelatorioBeforePrint then adds the ORDER BY and clears the sums. Group breaks come from
 * comparing text keys of neighbouring rows, so OrdemDoRelatorio and grupoDaLinha must agree for
 * every order code. Group headers clear the sums, the detail band adds to them after each printed
 * row, and footers and summary read them. Set Ordenar and the FROM text before the first print,
 * because the ORDER BY is added once and then stays.
 */
#include "finance/diContas_RL.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace diContas {

// Any tag other than 1 previews, not just 0. It is a replaceable function object, so callers must
// go through it rather than call Print or Preview themselves.
std::function<void(T_R_ &, int)> Mostra = [](T_R_ &Relatorio, int Tag) {
    if (Tag == 1) Relatorio.Print();
    else Relatorio.Preview();
};

} // namespace diContas

namespace {

const QString kMascara = u"#,##0.00;;-"_s;
// The balance can fall below zero because payables enter it with their sign, so its mask has a
// section in parentheses for that.
const QString kMascaraSaldo = u",0.00;(,0.00);-"_s;

// 0 while the account has no payment date, 1 once it has one. The select list and the ORDER BY
// share this text, so rows are sorted by the same position that chaveDaLinha reads back from
// Situação; if the two differed, a group could break into pieces.
QString situacaoSql() { return DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"0"_s, u"1"_s); }

} // namespace

// The aliases given here are the names the bands, valor and TextoDaConta look up, so renaming one
// means changing those too. The last item has no comma because the FROM line follows it directly.
QStringList T_diContas_RL::Selecao()
{
    return {u"SELECT C.Natureza, "_s + situacaoSql() +
                u" AS Situação, L.Memorando, L.NF, L.NFSérie, L.DataDeEmissão, C.Código AS Conta, C.DataDeVencimento, "
                "C.DataDePagamento, C.ValorDaConta, C.FormaDePagamento, F.Sigla AS FormasDePagamento_Sigla, O.Sigla AS "
                "ContasCorrentesSigla, "_s +
                FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, "_s +
                FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" AS Descontos, "_s +
                u"C.ValorPago, U.Sigla AS Unidade, H.Descrição AS Histórico,"_s,
            // the result centre, read by its own subquery so any FROM over L serves
            u"(SELECT Descrição FROM CentrosDeResultado WHERE Código = L.CentroDeResultado) AS CentroDeResultado,"_s,
            u"C.Documento,"_s, u"C.Documento_Banco,"_s, u"L.Cliente,"_s, u"Cl.Nome AS Clientes_Nome,"_s,
            u"Cl.Telefones AS Clientes_Telefones,"_s, u"Cl.Contato AS Clientes_Contato,"_s, u"L.Fornecedor,"_s,
            u"Fr.Nome AS Fornecedores_Nome,"_s, u"Fr.Telefones AS Fornecedores_Telefones,"_s,
            u"Fr.Contato AS Fornecedores_Contato,"_s, u"Ci.Usuário AS Usuário_Inclusão,"_s,
            u"Cb.Usuário AS Usuário_Baixa,"_s, u"C.Lançamento"_s};
}

// This must stay a single line of text, since SetDeOnde drops exactly one line to replace it. The
// inner joins leave out an account lacking its entry, branch, history or payment form; the left
// joins keep one without bank account, customer, supplier or user connection, with nulls in those
// fields. Conexões is joined twice, once for the connection of the account and once for that of
// its payment.
QString T_diContas_RL::DeOnde()
{
    return u"FROM ((((((((Contas C INNER JOIN Lançamentos L ON C.Lançamento = L.Código) INNER JOIN Unidades U ON "
           "L.Unidade = U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) INNER JOIN FormasDePagamento F ON "
           "C.FormaDePagamento = F.Código) LEFT JOIN ContasCorrentes O ON C.ContaCorrente = O.Código) LEFT JOIN "
           "Clientes Cl ON L.Cliente = Cl.Código) LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código) LEFT JOIN "
           "Conexões Ci ON C.Conexão = Ci.Código) LEFT JOIN Conexões Cb ON C.ConexãoDoPagamento = Cb.Código"_s;
}

T_diContas_RL::~T_diContas_RL()
{
    // Both slots start at 0, so a report that never looked up a cheque or a card has nothing to
    // release here.
    for (int slot : {slotCheque_, slotCartao_})
        if (slot > 0) DataBase::RecursiveQueryFree(slot);
}

namespace {

// 0"."000"."000: at least seven digits, a dot before each group of three from the right.
QString milharesDoCheque(qint64 numero)
{
    // Padding comes first, so 12345 becomes 0012345 and then 0.012.345. Dots go in from the right,
    // which keeps the positions still to be visited valid, and stopping at i > 0 avoids a leading
    // dot: 123456789 gives 123.456.789.
    QString s = QString::number(numero).rightJustified(7, u'0');
    for (qsizetype i = s.size() - 3; i > 0; i -= 3) s.insert(i, u'.');
    return s;
}

} // namespace

// Runs from the detail band's BeforePrint, so once per row, with the account code bound to a query
// kept in a slot of its own for cheques and another for cards. The kind of the payment form
// decides which table is read; any other kind, or a lookup without a row, gives an empty text and
// the row keeps its single line.
QString T_diContas_RL::DetalheDaConta()
{
    const qint16 forma = qint16(qeRelatorio->FieldByName(u"FormaDePagamento"_s)->AsInteger());
    const QVariant conta = qeRelatorio->FieldByName(u"Conta"_s)->Value();
    if (forma <= 0 || Funcoes::VarIsNullOrEmpty(conta)) return {};
    const quint8 especie = FuncoesInfo::Especie(forma);
    // Kinds 2 and 12 share the cheque table and differ only in the asterisk put before the text
    // for 12.
    if (especie == 2 || especie == 12) {
        TQuery *q = DataBase::RecursiveQuery(
            slotCheque_, QVariantList{conta},
            u"SELECT Titular, Banco, Agência, Conta2, DVConta2, Série, Número, DVNúmero FROM Contas_CH WHERE Conta = :Conta"_s);
        if (!q || q->IsEmpty()) return {};
        const auto f = [q](const char *n) { return q->FieldByName(QString::fromUtf8(n)); };
        return (especie == 12 ? u"*"_s : QString()) + u"CH: "_s + Funcoes::IntToStrZero(3, false, f("Banco")->AsInteger()) +
               u'/' + Funcoes::IntToStrZero(4, false, f("Agência")->AsInteger()) + u'-' +
               milharesDoCheque(f("Conta2")->AsInteger()) + u'-' + f("DVConta2")->AsString() + u" n° "_s +
               milharesDoCheque(f("Número")->AsInteger()) + u'-' + f("DVNúmero")->AsString() + u' ' + f("Série")->AsString();
    }
    if (especie == 3) {
        TQuery *q = DataBase::RecursiveQuery(slotCartao_, QVariantList{conta},
                                             u"SELECT C.Número, C.Autorização FROM Contas_CC C WHERE C.Conta = :Conta"_s);
        if (!q || q->IsEmpty()) return {};
        const QString autorizacao = q->FieldByName(u"Autorização"_s)->AsString().trimmed();
        if (autorizacao.isEmpty()) return {};
        // An authorisation that converts as a whole to an integer is formatted as a number; one
        // such as A1234 fails the conversion and prints as it was stored.
        bool numero = false;
        const qint64 n = autorizacao.toLongLong(&numero);
        return u"Aut: "_s + (numero ? Funcoes::MyFormatInt(double(n)) : autorizacao);
    }
    return {};
}

// Sorting by the absolute nature first puts 1 and -1 ahead of 0, so the order is receivables,
// payables, then negotiated accounts. Position comes next and the chosen key after it, matching
// the nesting of the two group bands. C.Código at the end gives rows with equal keys a fixed
// order.
QString T_diContas_RL::OrdemDoRelatorio(int Ordenar)
{
    QString chave;
    switch (Ordenar) {
    case 1:
        // Position is sorted before this, so open rows all have a null payment date here and the
        // due date decides among them, while for settled rows the second expression merely repeats
        // the first. That is the same date grupoDaLinha picks for order 1.
        chave = u"C.DataDePagamento, "_s + DataBase::SrvIsNull(u"C.DataDePagamento"_s, u"C.DataDeVencimento"_s) + u", "_s;
        break;
    case 2: chave = u"U.Sigla, "_s; break;
    case 3: chave = u"H.Descrição, "_s; break;
    // the result centre: its code groups the rows; the code's order is as good as any
    case 4: chave = u"L.CentroDeResultado, "_s; break;
    case 5: chave = DataBase::SrvIsNull(u"Cl.Nome"_s, u"Fr.Nome"_s) + u", "_s; break;
    case 6: chave = u"C.FormaDePagamento, "_s; break;
    default: break;
    }
    return u"ORDER BY ABS(C.Natureza) DESC, C.Natureza DESC, "_s + situacaoSql() + u", "_s + chave + u"C.Código"_s;
}

T_diContas_RL::T_diContas_RL(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(u"_diContas_RL"_s);
    qrRelatorio->ReportTitle = u"Contas"_s;
    // landscape A4
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // Landscape is obtained by swapping the sides of A4. ExactMatch keeps the swapped size as it
    // is; a match that ignores orientation would turn it back into the portrait standard size.
    UsaPapel(QPageSize(QSizeF(a4.height(), a4.width()), QPageSize::Millimeter, u"A4"_s, QPageSize::ExactMatch));
    Shading = true;
    qeRelatorio->SetSQL((Selecao() + QStringList{DeOnde()}).join(u'\n'));

    // the second group, inside the base's nature-and-position group
    qrgrGrupo2 = qrRelatorio->AddBand(rbGroupHeader, u"qrgrGrupo2"_s);
    qrgrGrupo2->Font = Relatorio::ReportFont(8, true);
    qrgrGrupo2->ReprintOnNewPage = true;
    qrbnGrupo2Rodape = qrRelatorio->AddBand(rbGroupFooter, u"qrbnGrupo2Rodape"_s);
    qrbnGrupo2Rodape->Font = Relatorio::ReportFont(8, true);
    // Ties the footer to this header, so that it closes the sort key's group and not the outer
    // one.
    qrgrGrupo2->FooterBand = qrbnGrupo2Rodape;

    // Positions are in millimetres, and the index in colunas is what texto and saldos refer to.
    // somaNoRodape repeats the left edge and width of columns 1, 2, 3 and 5, so a column that
    // moves here must move there as well.
    struct TColuna {
        const char *titulo;
        double esquerda, largura;
        Qt::Alignment alinhamento;
    };
    // landscape A4: 277 mm between the margins
    const TColuna colunas[] = {{"Vencto.", 0, 17, Qt::AlignLeft},   {"Valor", 17, 20, Qt::AlignRight},
                               {"Acr.", 37, 15, Qt::AlignRight},    {"Desc.", 52, 15, Qt::AlignRight},
                               {"Pgto.", 68, 17, Qt::AlignLeft},    {"Total", 85, 20, Qt::AlignRight},
                               {"Conta/Lançamento/Usuário/Unidade/Histórico/Favorecido/NF/Memorando", 107, 125, Qt::AlignLeft},
                               {"FP", 233, 10, Qt::AlignLeft},      {"Emissão", 244, 17, Qt::AlignLeft},
                               {"C/C", 262, 14, Qt::AlignLeft}};
    qrbnCabecalho->Height = 5;
    for (const TColuna &c : colunas) {
        // The label is named after its left edge, for example qrlb107, so two columns must not
        // start at the same whole millimetre.
        auto *l = qrbnCabecalho->Add<TQRLabel>(u"qrlb"_s + QString::number(int(c.esquerda)));
        l->Caption = QString::fromUtf8(c.titulo);
        l->Left = c.esquerda, l->Width = c.largura, l->Alignment = c.alinhamento;
    }
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    // A null date becomes an empty text, which leaves the payment column blank for an open
    // account.
    const auto data = [campo](const QString &n) -> QVariant {
        TField *f = campo(n);
        return f->IsNull() ? QString() : Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime());
    };
    // Holds colunas by reference, so it may only be called while the constructor runs and must not
    // be captured by a band handler. The expressions it receives outlive the constructor, which is
    // why they capture campo and data by value.
    const auto texto = [this, &colunas](TQRBand *banda, const QString &nome, int coluna, std::function<QVariant()> e,
                                        const QString &mascara = QString()) {
        auto *t = banda->Add<TQRExpr>(nome);
        t->Expression = std::move(e);
        t->Mask = mascara;
        t->Left = colunas[coluna].esquerda, t->Width = colunas[coluna].largura;
        t->Alignment = colunas[coluna].alinhamento;
        return t;
    };
    texto(qrbnDetalhe, u"qrdbDataDeVencimento"_s, 0, [data] { return data(u"DataDeVencimento"_s); });
    texto(qrbnDetalhe, u"qrdbValorDaConta"_s, 1, [campo] { return campo(u"ValorDaConta"_s)->AsCurrency().toDouble(); }, kMascara);
    texto(qrbnDetalhe, u"qrdbAcrescimos"_s, 2, [campo] { return campo(u"Acréscimos"_s)->AsCurrency().toDouble(); }, kMascara);
    texto(qrbnDetalhe, u"qrdbDescontos"_s, 3, [campo] { return campo(u"Descontos"_s)->AsCurrency().toDouble(); }, kMascara);
    texto(qrbnDetalhe, u"qrdbDataDePagamento"_s, 4, [data] { return data(u"DataDePagamento"_s); });
    texto(qrbnDetalhe, u"qrexValorPagoCalc"_s, 5, [this] { return totalDaLinha(qeRelatorio->RecNo() - 1).toDouble(); }, kMascara);
    texto(qrbnDetalhe, u"qrexConta"_s, 6, [this] { return TextoDaConta(); });
    texto(qrbnDetalhe, u"qrdbFormaDePagamento"_s, 7, [campo] { return campo(u"FormasDePagamento_Sigla"_s)->AsString(); });
    texto(qrbnDetalhe, u"qrdbDataDeEmissao"_s, 8, [data] { return data(u"DataDeEmissão"_s); });
    texto(qrbnDetalhe, u"qrdbContaCorrente"_s, 9, [campo] { return campo(u"ContasCorrentesSigla"_s)->AsString(); });

    // the cheque or card under the row, on a line of its own only when there is one
    dtMemorando2 = qrbnDetalhe->Add<TQRExpr>(u"dtMemorando2"_s);
    dtMemorando2->Left = colunas[6].esquerda, dtMemorando2->Width = colunas[6].largura;
    dtMemorando2->Top = 4;
    // Reads the text cached by BeforePrint instead of calling DetalheDaConta, so the lookup is not
    // repeated and the text agrees with the band height chosen for the row.
    dtMemorando2->Expression = [this] { return detalhe_; };
    const double altura = qrbnDetalhe->Height;
    // Keeps the handler already on the band and calls it first, since the assignment below would
    // otherwise drop it.
    auto sombra = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this, sombra, altura](TQRBand *b, bool &imprime) {
        if (sombra) sombra(b, imprime);
        detalhe_ = DetalheDaConta();
        dtMemorando2->Enabled = !detalhe_.isEmpty();
        // One band object serves all rows, so the height is set both ways each time; without the
        // reset, rows after a cheque would stay tall. The extra 4 mm matches the Top of the second
        // line.
        b->Height = detalhe_.isEmpty() ? altura : altura + 4;
    };

    // the sums of the groups and the balance, added as each row prints
    auto contaLinha = qrbnDetalhe->AfterPrint;
    // Adding happens after printing, and a row that was not printed is left out of the sums. The
    // handler already present is chained as in BeforePrint.
    qrbnDetalhe->AfterPrint = [this, contaLinha, campo](TQRBand *b, bool impresso) {
        if (contaLinha) contaLinha(b, impresso);
        if (!impresso) return;
        TSomas linha;
        linha.Valor = campo(u"ValorDaConta"_s)->AsCurrency();
        linha.Acrescimos = campo(u"Acréscimos"_s)->AsCurrency();
        linha.Descontos = campo(u"Descontos"_s)->AsCurrency();
        linha.Total = totalDaLinha(qeRelatorio->RecNo() - 1);
        linha.Contas = 1;
        // The group sums take the amounts unsigned, which works because a group never mixes
        // natures.
        natureza_.soma(linha);
        grupo_.soma(linha);
        ++linhasNoGrupo_;
        // Only the balance uses the sign: a receivable of 500 with nature 1 and a payable of 200
        // with nature -1 leave 300. A negotiated account has nature 0, so it adds nothing to the
        // amounts but still counts as one account.
        const int n = campo(u"Natureza"_s)->AsInteger();
        TSomas comSinal;
        comSinal.Valor = linha.Valor * n, comSinal.Acrescimos = linha.Acrescimos * n;
        comSinal.Descontos = linha.Descontos * n, comSinal.Total = linha.Total * n, comSinal.Contas = 1;
        saldo_.soma(comSinal);
        // a day of one row prints no header nor footer: its sums do not pass into the next day
        if (Ordenar == 1 && !grupoImpresso_) grupo_.zera();
    };

    // first group: nature and position
    qrgrGrupo->Expression = [this] { return chaveDaLinha(qeRelatorio->RecNo() - 1, false); };
    auto *exNatureza = qrgrGrupo->Add<TQRExpr>(u"qrexNatureza"_s);
    exNatureza->Width = 120;
    exNatureza->Expression = [this] { return tituloDaNatureza_; };
    // The title is stored when the group opens, so the footer names the group being closed
    // whatever row the query stands on by then.
    qrgrGrupo->BeforePrint = [this](TQRBand *, bool &) {
        tituloDaNatureza_ = TituloDaNatureza();
        natureza_.zera();
    };
    qrbnGrupoRodape->Height = 5;
    somaNoRodape(qrbnGrupoRodape, [this] { return natureza_; }, u"Natureza"_s);
    auto *exTotalNatureza = qrbnGrupoRodape->Add<TQRExpr>(u"qrexTotalNatureza"_s);
    exTotalNatureza->Left = 107, exTotalNatureza->Width = 125;
    exTotalNatureza->Expression = [this] {
        return u"Total de "_s + tituloDaNatureza_ + u": "_s + Funcoes::Concorda(u"%c conta*s"_s, QChar(), natureza_.Contas);
    };
    // Counts the groups whose footer really printed; the summary band uses this to decide whether
    // a balance is shown.
    qrbnGrupoRodape->AfterPrint = [this](TQRBand *, bool impresso) {
        if (impresso) ++gruposDeNatureza_;
    };

    // second group: the sort key inside nature and position
    qrgrGrupo2->Expression = [this] { return chaveDaLinha(qeRelatorio->RecNo() - 1, true); };
    auto *exGrupo = qrgrGrupo2->Add<TQRExpr>(u"qrexGrupo"_s);
    exGrupo->Width = 120;
    exGrupo->Expression = [this] { return tituloDoGrupo_; };
    qrgrGrupo2->BeforePrint = [this](TQRBand *, bool &imprime) {
        // RecNo counts from 1 and row indexes from 0. The look-ahead below depends on this: on the
        // last of 10 rows linha is 9, so 9 + 1 < 10 fails and no row past the end is read.
        const int linha = qeRelatorio->RecNo() - 1;
        const QVariant g = grupoDaLinha(linha);
        tituloDoGrupo_ = Ordenar == 1 && !g.toString().isEmpty() && g.toString() != u"."_s
                             ? Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, TDateTime(g.toDouble()))
                             : g.toString();
        grupo_.zera();
        linhasNoGrupo_ = 0;
        // by day, a header only for a day of two rows or more
        grupoImpresso_ = Ordenar != 1 || (linha + 1 < qeRelatorio->RecordCount() &&
                                          chaveDaLinha(linha + 1, true) == chaveDaLinha(linha, true));
        imprime = grupoImpresso_;
    };
    // Puts the row colour back to white under a printed header, so the colour left by the previous
    // group does not carry over. A suppressed header leaves the colour alone.
    qrgrGrupo2->AfterPrint = [this](TQRBand *, bool impresso) {
        if (impresso) qrbnDetalhe->Color = Qt::white;
    };
    qrbnGrupo2Rodape->Height = 5;
    somaNoRodape(qrbnGrupo2Rodape, [this] { return grupo_; }, u"Grupo"_s);
    auto *exTotalGrupo = qrbnGrupo2Rodape->Add<TQRExpr>(u"qrexTotalGrupo"_s);
    exTotalGrupo->Left = 107, exTotalGrupo->Width = 125;
    exTotalGrupo->Expression = [this] {
        return u"Total de "_s + tituloDoGrupo_ + u": "_s + Funcoes::Concorda(u"%c conta*s"_s, QChar(), grupo_.Contas);
    };
    // Follows the decision made by the header, so a group prints both its header and its footer or
    // neither.
    qrbnGrupo2Rodape->BeforePrint = [this](TQRBand *, bool &imprime) { imprime = grupoImpresso_; };

    // the balance, when more than one nature-and-position group printed
    qrbnSumario->Height = 6;
    qrbnSumario->Font = Relatorio::ReportFont(8, true);
    auto *lbSaldo = qrbnSumario->Add<TQRLabel>(u"qrlbSaldo"_s);
    lbSaldo->Caption = u"Saldo:"_s;
    lbSaldo->Left = 107, lbSaldo->Width = 30, lbSaldo->Top = 1;
    // Each entry pairs a column index with the member of TSomas it shows. The lambda keeps only
    // the member pointer and reads saldo_ when the summary prints, after the rows have been added.
    const struct {
        const char *nome;
        int coluna;
        Currency TSomas::*membro;
    } saldos[] = {{"qrexSaldoValor", 1, &TSomas::Valor},
                  {"qrexSaldoAcrescimos", 2, &TSomas::Acrescimos},
                  {"qrexSaldoDescontos", 3, &TSomas::Descontos},
                  {"qrexSaldoTotal", 5, &TSomas::Total}};
    for (const auto &s : saldos) {
        auto *e = texto(qrbnSumario, QString::fromLatin1(s.nome), s.coluna,
                        [this, m = s.membro] { return (saldo_.*m).toDouble(); }, kMascaraSaldo);
        e->Top = 1;
    }
    auto *exSaldoContas = qrbnSumario->Add<TQRExpr>(u"qrexSaldoContas"_s);
    exSaldoContas->Left = 137, exSaldoContas->Width = 60, exSaldoContas->Top = 1;
    exSaldoContas->Expression = [this] { return Funcoes::Concorda(u"%c conta*s"_s, QChar(), saldo_.Contas); };
    // With a single group the balance would only repeat the amounts of that group's footer.
    qrbnSumario->BeforePrint = [this](TQRBand *, bool &imprime) { imprime = gruposDeNatureza_ > 1; };
}

// Takes a function rather than a TSomas because the sums are still zero when the bands are built;
// each expression calls it at print time and picks one member. Nome keeps the names apart, as in
// qrexNaturezaValor and qrexGrupoValor.
void T_diContas_RL::somaNoRodape(TQRBand *Banda, const std::function<TSomas()> &Somas, const QString &Nome)
{
    const struct {
        const char *campo;
        double esquerda, largura;
        Currency TSomas::*membro;
    } colunas[] = {{"Valor", 17, 20, &TSomas::Valor},
                   {"Acrescimos", 37, 15, &TSomas::Acrescimos},
                   {"Descontos", 52, 15, &TSomas::Descontos},
                   {"Total", 85, 20, &TSomas::Total}};
    for (const auto &c : colunas) {
        auto *e = Banda->Add<TQRExpr>(u"qrex"_s + Nome + QString::fromLatin1(c.campo));
        e->Left = c.esquerda, e->Width = c.largura, e->Alignment = Qt::AlignRight;
        e->Mask = kMascara;
        e->Expression = [Somas, m = c.membro] { return (Somas().*m).toDouble(); };
    }
}

// Only the last line of the SQL is dropped, so call this before the report prints: afterwards the
// last line is the ORDER BY and the old FROM would remain. For the same reason a text of several
// lines cannot be replaced by a second call.
void T_diContas_RL::SetDeOnde(const QString &Texto, const QVariantList &Valores)
{
    QStringList linhas = qeRelatorio->SQL().split(u'\n');
    if (!linhas.isEmpty()) linhas.removeLast();
    linhas << Texto;
    qeRelatorio->SetSQL(linhas.join(u'\n'));
    // Values are assigned after SetSQL, once the parameters of the new text exist. The loop stops
    // at the shorter of the two lists, so a surplus value is ignored and a parameter without a
    // value is left unset.
    for (int i = 0; i < qeRelatorio->Parameters().Count() && i < Valores.size(); ++i)
        qeRelatorio->Parameters().Items(i).Value = Valores.at(i);
}

void T_diContas_RL::SetCriterios(const QString &Texto) { qrlbDescricao->Caption = Texto; }

void T_diContas_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // An open query is printed as it stands. Otherwise the ORDER BY is added only if no line
    // starts with one, which keeps a second print from adding it twice and lets a caller's own
    // order stand; such an order must still keep the rows of each group together.
    if (!qeRelatorio->Active()) {
        const QStringList linhas = qeRelatorio->SQL().split(u'\n');
        const bool temOrdem = std::any_of(linhas.cbegin(), linhas.cend(),
                                          [](const QString &l) { return l.startsWith(u"ORDER BY "_s); });
        if (!temOrdem) {
            // The parameters are copied because setting the SQL again can discard their values.
            // The ORDER BY brings no parameters of its own, so the old positions still fit.
            const TParameters antes = qeRelatorio->Parameters();
            qeRelatorio->SetSQL(qeRelatorio->SQL() + u'\n' + OrdemDoRelatorio(Ordenar));
            for (int i = 0; i < antes.Count() && i < qeRelatorio->Parameters().Count(); ++i)
                qeRelatorio->Parameters().Items(i).Value = antes.Items(i).Value;
        }
    }
    variasUnidades_ = FuncoesGerais::NumeroDeUnidades() > 1;
    // The group headers clear natureza_ and grupo_, but saldo_ and the count of groups are reset
    // nowhere else. Without this, printing after a preview would show the balance doubled.
    natureza_.zera(), grupo_.zera(), saldo_.zera();
    gruposDeNatureza_ = 0;
    grupoImpresso_ = false;
    linhasNoGrupo_ = 0;
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
}

// Reads a field of any row by its index from 0, without moving the current record; the look-ahead
// to the next row relies on that.
QVariant T_diContas_RL::valor(int Linha, const QString &Campo) const
{
    return qeRelatorio->RowValue(Linha, qeRelatorio->FieldByName(Campo));
}

Currency T_diContas_RL::totalDaLinha(int Linha) const
{
    // A settled account counts what was actually paid. An open one counts what is due: 1000 with
    // 20 of additions and 50 of discounts gives 970.
    if (!Funcoes::VarIsNullOrEmpty(valor(Linha, u"DataDePagamento"_s)))
        return Funcoes::VarAsCurrency(valor(Linha, u"ValorPago"_s));
    return Funcoes::VarAsCurrency(valor(Linha, u"ValorDaConta"_s)) + Funcoes::VarAsCurrency(valor(Linha, u"Acréscimos"_s)) -
           Funcoes::VarAsCurrency(valor(Linha, u"Descontos"_s));
}

// Gives the value whose change starts a new second-level group. Rows with the same value must be
// neighbours in the sort, so a new order code needs a case here and in OrdemDoRelatorio. Unknown
// codes put all rows of a nature and position into one group.
QVariant T_diContas_RL::grupoDaLinha(int Linha) const
{
    switch (Ordenar) {
    case 1: {
        QVariant d = valor(Linha, u"DataDePagamento"_s);
        if (Funcoes::VarIsNullOrEmpty(d)) d = valor(Linha, u"DataDeVencimento"_s);
        if (Funcoes::VarIsNullOrEmpty(d)) return u"."_s;
        // Drops the time of day, so 45000.25 and 45000.75 both give 45000 and fall in the same
        // day's group.
        return std::floor(Funcoes::VarAsDateTime(d).value());
    }
    case 2: return Funcoes::VarAsString(valor(Linha, u"Unidade"_s));
    case 3: return Funcoes::VarAsString(valor(Linha, u"Histórico"_s));
    case 4: {
        const QString centro = Funcoes::VarAsString(valor(Linha, u"CentroDeResultado"_s));
        return centro.isEmpty() ? u"(Não Informado)"_s : centro;
    }
    case 5: {
        const QString cliente = Funcoes::VarAsString(valor(Linha, u"Clientes_Nome"_s));
        return cliente.isEmpty() ? Funcoes::VarAsString(valor(Linha, u"Fornecedores_Nome"_s)) : cliente;
    }
    case 6: return Funcoes::VarAsString(valor(Linha, u"FormaDePagamento"_s));
    default: return u"."_s;
    }
}

// Builds keys such as -1|0 for the outer group and -1|0|45000 for the inner one. As the inner key
// starts with the outer, the same day under another nature or position opens a new group.
QString T_diContas_RL::chaveDaLinha(int Linha, bool ComGrupo) const
{
    QString chave = QString::number(Funcoes::VarAsInteger(valor(Linha, u"Natureza"_s))) + u'|' +
                    QString::number(Funcoes::VarAsInteger(valor(Linha, u"Situação"_s)));
    if (ComGrupo) chave += u'|' + grupoDaLinha(Linha).toString();
    return chave;
}

QString T_diContas_RL::TituloDaNatureza() const
{
    const int natureza = qeRelatorio->FieldByName(u"Natureza"_s)->AsInteger();
    const bool paga = !qeRelatorio->FieldByName(u"DataDePagamento"_s)->IsNull();
    // Nature 0 is tested before payment, so open and settled negotiated accounts carry the same
    // title even though their keys differ.
    if (natureza == 0) return u"*** CONTAS NEGOCIADAS ***"_s;
    if (natureza < 0) return (paga ? u"pagas"_s : u"a pagar"_s) + u" (db)"_s;
    return (paga ? u"recebidas"_s : u"a receber"_s) + u" (cr)"_s;
}

// Joins the parts in the order the column heading announces, leaving out the optional ones that
// are empty. It reads the current record, so it is valid only while the query stands on the row
// being printed.
QString T_diContas_RL::TextoDaConta() const
{
    const auto campo = [this](const QString &n) { return qeRelatorio->FieldByName(n); };
    QString t = FuncoesGerais::MultID(campo(u"Conta"_s)->AsInteger()) + u'/' +
                FuncoesGerais::MultID(campo(u"Lançamento"_s)->AsInteger()) + u", "_s;
    const QString inclusao = campo(u"Usuário_Inclusão"_s)->AsString();
    const QString baixa = campo(u"Usuário_Baixa"_s)->AsString();
    FuncoesInfo::TInfoFavorecido quemIncluiu;
    if (!inclusao.isEmpty()) FuncoesInfo::GetInfoFornecedor(inclusao, quemIncluiu);
    const QString apelido = quemIncluiu.Apelido.isEmpty() ? quemIncluiu.Nome : quemIncluiu.Apelido;
    // When one user both entered and settled the account, a single name follows "+$". With two
    // users the text reads like +Ana/$Rui: the first prefers the nickname, the second is the full
    // name and appears only once a payment date exists.
    if (!inclusao.isEmpty() && inclusao == baixa) {
        t += u"+$"_s + apelido;
    } else {
        t += u"+"_s + apelido;
        if (!campo(u"DataDePagamento"_s)->IsNull() && !baixa.isEmpty()) {
            FuncoesInfo::TInfoFavorecido quemBaixou;
            FuncoesInfo::GetInfoFornecedor(baixa, quemBaixou);
            t += u"/$"_s + quemBaixou.Nome;
        }
    }
    t += u", "_s;
    // The branch is shown only when there is more than one. The flag is set in
    // qrRelatorioBeforePrint, so before a print starts it is still false.
    if (variasUnidades_) t += campo(u"Unidade"_s)->AsString() + u", "_s;
    t += campo(u"Histórico"_s)->AsString();
    if (campo(u"NF"_s)->AsInteger() > 0)
        t += u" nf "_s + QString::number(campo(u"NF"_s)->AsInteger()) + campo(u"NFSérie"_s)->AsString();
    if (!campo(u"Memorando"_s)->AsString().isEmpty()) t += u", "_s + campo(u"Memorando"_s)->AsString();
    if (!campo(u"Documento"_s)->AsString().isEmpty())
        t += u", Doc: "_s + Funcoes::IntToStrZero(3, false, campo(u"Documento_Banco"_s)->AsInteger()) + u'.' +
             campo(u"Documento"_s)->AsString();
    // The prefix selects the field aliases of one payee table, for instance Clientes_Nome and
    // Clientes_Contato. A payee numbered 12 gives " de 12 Loja(Ana) tl 555", with contact and
    // telephone left out when empty.
    const auto favorecido = [&](const QString &codigo, const QString &numero, const char *prefixo) {
        QString f = u" de "_s + numero + u' ' + campo(QString::fromUtf8(prefixo) + u"_Nome"_s)->AsString();
        const QString contato = campo(QString::fromUtf8(prefixo) + u"_Contato"_s)->AsString();
        const QString telefones = campo(QString::fromUtf8(prefixo) + u"_Telefones"_s)->AsString();
        if (!contato.isEmpty()) f += u'(' + contato + u')';
        if (!telefones.isEmpty()) f += u" tl "_s + telefones;
        Q_UNUSED(codigo);
        return f;
    };
    // Both an empty code and "0" mean that there is no such payee; with neither present the text
    // ends without one.
    const QString cliente = campo(u"Cliente"_s)->AsString();
    const QString fornecedor = campo(u"Fornecedor"_s)->AsString();
    if (!fornecedor.isEmpty() && fornecedor != u"0"_s)
        t += favorecido(fornecedor, FuncoesGerais::NumeroDoFornecedor(fornecedor), "Fornecedores");
    else if (!cliente.isEmpty() && cliente != u"0"_s)
        t += favorecido(cliente, FuncoesGerais::NumeroDoCliente(cliente), "Clientes");
    return t;
}
