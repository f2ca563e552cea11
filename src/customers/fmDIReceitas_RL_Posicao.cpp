/*
 * Builds a report on the financial position of customers or suppliers as one flat list of lines in
 * corpo_. qrRelatorioBeforePrint does the work before printing: it empties the list, picks the
 * heading band, queries the payees and hands each row to favorecido. That method appends the
 * register lines and then calls ocorrencias, contas and pedidos as the flags ask, each running its
 * own query by payee code and appending below. The order of these calls is therefore the order on
 * paper. The sign of NaturezaDoFavorecido chooses the table and link column throughout, so it and
 * the other options must be set before the report runs.
 */
#include "customers/fmDIReceitas_RL_Posicao.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"

#include <memory>

using namespace Qt::StringLiterals;
using LinhasDoRelatorio::TLinha;

namespace PosicaoFinanceira {

QString CodigoDeBaixa(qint64 Codigo)
{
    // 0/000-00.000.000.000: fifteen digits from the right, any digit beyond them in front
    QString d = QString::number(Codigo).rightJustified(15, u'0');
    // Padding never shortens the text, so the size is at least 15 and this is empty for codes that
    // fit. It has to be taken before d is cut down on the next line, or the extra leading digits
    // would be lost.
    const QString frente = d.left(d.size() - 15);
    d = d.right(15);
    return frente + d.left(1) + u'/' + d.mid(1, 3) + u'-' + d.mid(4, 2) + u'.' + d.mid(6, 3) + u'.' + d.mid(9, 3) + u'.' +
           d.mid(12, 3);
}

// Returns 0 both for an account with no row and for a row whose code is zero; linhaDoBoleto treats
// the two alike and prints nothing.
qint64 CodigoDeBaixaDaConta(qint32 Conta)
{
    TQuery q;
    // Only the first row is read, so the ORDER BY alone decides which of several slips stands for
    // the account. Changing it changes the code that gets printed.
    q.SetSQL(DataBase::SrvFirstRows(u"SELECT CódigoDeBaixa FROM Contas_BL WHERE Conta = :Conta "
                                    "ORDER BY UsadoParaBaixa DESC, DataDeEdição DESC"_s,
                                    1));
    q.Parameters().ParamByName(u"Conta"_s).Value = Conta;
    DataBase::AbreDataSet(&q);
    // Eof is tested before the field is touched, since an empty result has no row to read from.
    return q.Eof() ? 0 : q.FieldByName(u"CódigoDeBaixa"_s)->Value().toLongLong();
}

} // namespace PosicaoFinanceira

namespace {

// The mask has sections for positive, negative and zero values, separated by semicolons; the last
// one prints a zero amount as a dash.
const QString kMascaraPos = u",0.00;;-"_s;

QString dinheiro(double v) { return Funcoes::FormatFloat(kMascaraPos, v); }

// Gives an empty text for a missing date, so callers can put it straight into a cell without a
// test of their own.
QString data(const TField *f)
{
    // A stored date of 0 counts as no date, just like null; without this test it would print as
    // the calendar's starting day.
    if (f->IsNull() || f->AsDateTime().value() == 0) return {};
    return Funcoes::FormatDateTime(u"dd/mm/yyyy"_s, f->AsDateTime());
}

// With the mask 000.000.000-00, the value 12345678909 becomes 123.456.789-09. Characters of the
// mask other than 0 are copied as they stand.
QString mascaraDigitos(const QString &Mascara, qint64 Valor)
{
    // "000.000.000-00" style: the digits of Valor placed right to left over the zeros
    QString d = QString::number(Valor);
    // Padding the value to the number of zeros in the mask keeps its leading zeros and makes sure
    // that no placeholder is left without a digit.
    int zeros = int(Mascara.count(u'0'));
    d = d.rightJustified(zeros, u'0');
    QString r;
    int i = int(d.size()) - 1;
    for (int k = int(Mascara.size()) - 1; k >= 0; --k) {
        if (Mascara[k] == u'0') r.prepend(i >= 0 ? d[i--] : u'0');
        else r.prepend(Mascara[k]);
    }
    // A value longer than the mask keeps its extra digits in front instead of losing them:
    // 12345678 in 0.000.000 gives 12.345.678.
    if (i >= 0) r.prepend(d.left(i + 1));
    return r;
}

} // namespace

// Only sets up what stays the same between runs. The choices that depend on the public options
// wait for qrRelatorioBeforePrint, because callers set them after construction.
T_fmDIReceitas_RL_Posicao::T_fmDIReceitas_RL_Posicao(QObject *parent) : T_RL(parent), corpo_(*this)
{
    setObjectName(u"fmDIReceitas_RL_Posicao"_s);
    qrRelatorio->ReportTitle = u"Posição Financeira"_s;
    // The width returned for the paper is the one used later for full-width lines and for the
    // labels of the issuer band.
    largura_ = UsaPapel(QPageSize(QPageSize::A4));
    qrbnCabecalho->Enabled = false;
    qrbnEmitente = qrRelatorio->AddBand(rbPageHeader, u"qrbnEmitente"_s);
    // Starts switched off; qrRelatorioBeforePrint turns on either this band or the title band.
    qrbnEmitente->Enabled = false;
    qrbnEmitente->Height = 30;
}

// Reads the cheque data of one account and joins it into one line. Bank 1, branch 23 and account
// 456789 begin the line as CH: 001/0023-0.456.789, followed by the check digit, the cheque number
// and the series.
QString T_fmDIReceitas_RL_Posicao::linhaDoCheque(qint32 Conta)
{
    TQuery q;
    q.SetSQL(u"SELECT Banco, Agência, Conta2, DVConta2, Número, DVNúmero, Série FROM Contas_CH WHERE Conta = :Conta"_s);
    q.Parameters().ParamByName(u"Conta"_s).Value = Conta;
    DataBase::AbreDataSet(&q);
    // An account without a cheque row yields an empty text, which contas takes as the sign to add
    // no second line.
    if (q.Eof()) return {};
    const auto f = [&q](const QString &n) { return q.FieldByName(n); };
    return u"CH: "_s + Funcoes::FormatFloat(u"000"_s, f(u"Banco"_s)->AsFloat()) + u'/' +
           Funcoes::FormatFloat(u"0000"_s, f(u"Agência"_s)->AsFloat()) + u'-' +
           mascaraDigitos(u"0.000.000"_s, f(u"Conta2"_s)->AsInteger()) + u'-' + f(u"DVConta2"_s)->AsString() + u" n° "_s +
           mascaraDigitos(u"0.000.000"_s, f(u"Número"_s)->AsInteger()) + u'-' + f(u"DVNúmero"_s)->AsString() + u' ' +
           f(u"Série"_s)->AsString();
}

// A code of 0 means there is no slip to show, so the result is empty and contas adds no line for
// it.
QString T_fmDIReceitas_RL_Posicao::linhaDoBoleto(qint32 Conta)
{
    const qint64 c = PosicaoFinanceira::CodigoDeBaixaDaConta(Conta);
    return c ? u"CB: "_s + PosicaoFinanceira::CodigoDeBaixa(c) : QString();
}

// Fills the whole body before the first page is printed. Setting PrintReport to false is how this
// method calls the printing off.
void T_fmDIReceitas_RL_Posicao::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The base class decides first. If it refuses, nothing is queried and the lines of an earlier
    // run stay untouched.
    T_RL::qrRelatorioBeforePrint(PrintReport);
    if (!PrintReport) return;
    // corpo_ lives as long as the report object, so a second run would otherwise append its lines
    // to those of the first.
    corpo_.Limpa();
    const bool clientes = NaturezaDoFavorecido > 0;
    // The two bands are set from opposite values of the same flag, so exactly one of them heads
    // the page.
    qrbnTitulo->Enabled = !InformacoesDoEmitente;
    qrbnEmitente->Enabled = InformacoesDoEmitente;
    if (InformacoesDoEmitente) {
        // the installation's company data, read from its own branch row
        const Funcoes::TDadosDaEmpresa &e = Funcoes::DadosDaEmpresa();
        // The issuer band is built anew on each run, so the controls left by the previous one have
        // to go or they would print over each other.
        for (TQRPrintable *c : qrbnEmitente->Controls()) delete c;
        const QString logo = Funcoes::LogoFileName();
        double x = 0;
        if (!logo.isEmpty()) {
            auto *img = qrbnEmitente->Add<TQRImage>(u"qrimLogo"_s);
            img->Picture.load(logo);
            img->Width = 28, img->Height = 28;
            // The logo is 28 wide, so the text starts at 30 and leaves a gap of 2. Without a logo
            // it starts at the left edge and uses the full width.
            x = 30;
        }
        QStringList linhas;
        // The first line is set in bold further down, so it must be the company's name; the short
        // name stands in when there is no registered one.
        linhas << (e.RazaoSocial.isEmpty() ? e.Nome : e.RazaoSocial);
        if (e.CNPJ > 0) linhas << u"CNPJ: "_s + Funcoes::MyCNPJ(double(e.CNPJ));
        // An address text of at most one character counts as none, and then district, postcode and
        // city are left out along with the street.
        if (e.Endereco.size() > 1) {
            linhas << Funcoes::MyEndereco2(e.Endereco, e.Numero, e.Complemento) << e.Bairro
                   << Funcoes::MyCEP(e.CEP) + u' ' + e.Cidade + u'-' + e.UF;
        }
        if (!e.Telefones.isEmpty()) linhas << u"Telefones: "_s + e.Telefones;
        if (!e.EMail.isEmpty()) linhas << u"E-mail: "_s + e.EMail;
        linhas << Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, TDateTime::now());
        for (int i = 0; i < linhas.size(); ++i) {
            auto *l = qrbnEmitente->Add<TQRLabel>(u"qrlbEmitente"_s + QString::number(i + 1));
            l->Caption = linhas[i];
            l->Left = x, l->Top = i * 3.8, l->Width = largura_ - x, l->Height = 3.8;
            if (i == 0) l->Font.setBold(true);
        }
        // The band grows with its text but never gets lower than 30, enough for the logo. Seven
        // lines need 28.6 and get 30; the maximum of eight gets 32.4.
        qrbnEmitente->Height = std::max(30.0, linhas.size() * 3.8 + 2);
    }

    const QString tabela = clientes ? u"Clientes"_s : u"Fornecedores"_s;
    QStringList s{u"SELECT F.Código, F.Nome, F.DataDaInclusão, F.Ativo, F.DataDoAfastamento, F.Endereço, F.Número, "
                  "F.Complemento, F.Bairro, F.Cidade, F.UF, F.CEP, F.Telefones, F.EMail, F.CNPJ, F.IE, F.RazãoSocial, "
                  "F.Contato, F.Cargo, F.RG, F.CPF, F.Crédito, F.Observações,"_s,
                  u"F.DataDeNascimento,"_s};
    // The supplier query fills Unidade and Grupo with blank constants, so both versions return the
    // same set of columns.
    if (clientes)
        s << DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s) + u" AS Unidade,"_s << u"G.Descrição AS Grupo"_s;
    else
        s << DataBase::SrvQuotedStr(u" "_s) + u" AS Unidade,"_s << DataBase::SrvQuotedStr(u" "_s) + u" AS Grupo"_s;
    s << u"FROM"_s;
    // The outer joins keep customers who have no unit or no group; inner joins would silently drop
    // them from the report.
    s << (clientes ? u"(Clientes F LEFT JOIN Unidades U ON F.Unidade = U.Código) LEFT JOIN Grupos G ON F.Grupo = G.Código"_s
                   : tabela + u" F"_s);
    // The filter is inserted as it stands, so it must refer to the payee table by the alias F used
    // in the FROM above.
    if (!FiltroDoFavorecido.isEmpty()) s << u"WHERE "_s + FiltroDoFavorecido;
    s << u"ORDER BY"_s << (clientes ? u"F.Unidade, F.Grupo, F.Nome"_s : u"F.Nome"_s);
    TQuery F;
    F.SetSQL(s.join(u'\n'));
    // Pairs the first value with the first parameter, and so on, stopping at the shorter of the
    // two lists. ValoresDoFiltro must follow the order of the parameters in FiltroDoFavorecido.
    for (int i = 0; i < F.Parameters().Count() && i < ValoresDoFiltro.size(); ++i) F.Parameters().Items(i).Value = ValoresDoFiltro[i];
    // When Abre returns false the printing is cancelled and no payee is processed.
    if (!LinhasDoRelatorio::Abre(*this, F)) {
        PrintReport = false;
        return;
    }
    for (; !F.Eof(); F.Next()) favorecido(&F);
}

// Appends everything about the payee on the current row of F. The caller's loop advances that
// query, so F must not be moved in here; the detail methods receive only the code and open queries
// of their own.
void T_fmDIReceitas_RL_Posicao::favorecido(TQuery *F)
{
    const bool clientes = NaturezaDoFavorecido > 0;
    // Column names carry accents, hence the conversion from UTF-8 and not from Latin-1.
    const auto f = [F](const char *n) { return F->FieldByName(QString::fromUtf8(n)); };
    const QVariant codigo = f("Código")->Value();
    auto &L = corpo_.Linhas;
    L.push_back(TLinha::Regra());
    TLinha cab;
    cab.Altura = 5;
    // Customers show the number formatted by NumeroDoCliente, while suppliers show their plain
    // code.
    cab.Celula((clientes ? u"Cliente: "_s : u"Fornecedor: "_s) +
                   (clientes ? FuncoesGerais::NumeroDoCliente(codigo.toString()) : codigo.toString()) + u' ' +
                   f("Nome")->AsString(),
               0, 110, Qt::AlignLeft, true)
        .Celula(u"Inclusão: "_s + data(f("DataDaInclusão")), 112, 40);
    // The credit cell has to be added before the line goes into the list. A zero credit leaves the
    // space empty.
    if (f("Crédito")->AsFloat() != 0) cab.Celula(u"Crédito: "_s + dinheiro(f("Crédito")->AsFloat()), 154, 36);
    L.push_back(cab);
    // the address, blank when there is no street
    QString l1, l2;
    if (!f("Endereço")->AsString().isEmpty()) {
        l1 = Funcoes::MyEndereco2(f("Endereço")->AsString(), f("Número")->AsInteger(), f("Complemento")->AsString()) + u'-' +
             f("Bairro")->AsString();
        l2 = Funcoes::MyCEP(f("CEP")->Value()) + u' ' + f("Cidade")->AsString() + u'-' + f("UF")->AsString();
    }
    // Both address lines go in even when blank, so the block takes the same number of lines with
    // or without an address.
    L.push_back(TLinha().Celula(l1, 0, 120));
    L.push_back(TLinha().Celula(l2, 0, 120));
    QString fones = u"Telefones: "_s + f("Telefones")->AsString();
    if (!f("EMail")->AsString().isEmpty()) fones += u' ' + f("EMail")->AsString().toLower();
    L.push_back(TLinha().Celula(fones, 0, largura_));
    if (clientes)
        L.push_back(TLinha().Celula(u"Unidade/Grupo: "_s + f("Unidade")->AsString() + u'/' + f("Grupo")->AsString(), 0, largura_));
    // A payee without a CNPJ is printed as a person, with identity numbers and birth date. The
    // blank test comes first, so the numeric one is reached only when there is text to convert.
    if (f("CNPJ")->AsString().trimmed().isEmpty() || f("CNPJ")->AsFloat() == 0) {
        QString rg = u"RG/CPF: "_s + Funcoes::FormatFloat(u",0"_s, f("RG")->AsFloat());
        // The CPF is read as a number and so lacks leading zeros; the mask puts them back, as in
        // 1234567890 becoming 012.345.678-90.
        if (f("CPF")->AsFloat() > 0) rg += u' ' + mascaraDigitos(u"000.000.000-00"_s, qint64(f("CPF")->AsFloat()));
        L.push_back(TLinha().Celula(rg, 0, 110).Celula(u"Nascto: "_s + data(f("DataDeNascimento")), 112, 60));
    }
    if (MostrarOcorrencias) ocorrencias(codigo);
    if (MostrarContas) contas(codigo);
    if (MostrarPedidos) pedidos(codigo);
}

// Appends one line per occurrence of the payee, in order of code, and nothing, not even a heading,
// when there are none.
void T_fmDIReceitas_RL_Posicao::ocorrencias(const QVariant &Codigo)
{
    const QString coluna = NaturezaDoFavorecido > 0 ? u"Cliente"_s : u"Fornecedor"_s;
    TQuery q;
    // The NOT before the bit test leaves out occurrences whose Status has bit 1 set. The joins are
    // inner, so an occurrence without a matching unit or type is not listed either.
    q.SetSQL(u"SELECT O.Código AS Ocorrência, O.Status, "_s + DataBase::SrvIsNull(u"U.Sigla"_s, u"U.Nome"_s) +
             u" AS Unidade, T.Descrição AS TipoDeOcorrência, O.Memorando, O.Conclusão\n"
             "FROM Ocorrências O JOIN Unidades U ON O.Unidade = U.Código JOIN TiposDeOcorrência T ON O.TipoDeOcorrência = "
             "T.Código\n"
             "WHERE ((O."_s +
             coluna + u" = :F)\n) AND NOT "_s + DataBase::SrvByteInByteSet(1, u"O.Status"_s, false) + u"\nORDER BY O.Código"_s);
    q.Parameters().ParamByName(u"F"_s).Value = Codigo.toInt();
    DataBase::AbreDataSet(&q);
    bool sombra = false;
    for (; !q.Eof(); q.Next()) {
        TLinha l;
        // Shading starts white for each payee and alternates line by line.
        l.Fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        sombra = !sombra;
        // An occurrence without a conclusion date keeps the Concl.: label with nothing after it,
        // which shows that it is still open.
        const TField *concl = q.FieldByName(u"Conclusão"_s);
        l.Celula(FuncoesGerais::MultID(q.FieldByName(u"Ocorrência"_s)->AsFloat()) + u' ' +
                     q.FieldByName(u"TipoDeOcorrência"_s)->AsString() + u' ' + q.FieldByName(u"Memorando"_s)->AsString(),
                 4, 150)
            .Celula(u"Concl.: "_s + (concl->IsNull() || concl->AsDateTime().value() <= 0
                                         ? QString()
                                         : Funcoes::FormatDateTime(u"dd/mm/yyyy hh:nn"_s, concl->AsDateTime())),
                    156, 34);
        corpo_.Linhas.push_back(l);
    }
}

// Lists the accounts in groups of equal Natureza and Competência, each with a title, column
// headings and a total. It relies on the sort order of the query: a group is closed as soon as
// either value changes.
void T_fmDIReceitas_RL_Posicao::contas(const QVariant &Codigo)
{
    const bool clientes = NaturezaDoFavorecido > 0;
    const QString coluna = clientes ? u"Cliente"_s : u"Fornecedor"_s;
    // Competência is computed here from the payment date: 0 for an account still open, 1 for one
    // already paid.
    QStringList s{u"SELECT C.Natureza, "_s + DataBase::SrvIIf(u"C.DataDePagamento IS NULL"_s, u"0"_s, u"1"_s) +
                      u" AS Competência, C.Código, U.Nome AS Unidade, H.Descrição AS Histórico, L.Memorando, L.NF, "
                      "L.NFSérie, L.DataDeEmissão, C.DataDeVencimento, C.ValorDaConta, C.FormaDePagamento, F.Sigla AS "
                      "FormaDePagamentoSigla, C.DataDePagamento, "_s +
                      FuncoesFinanceiras::ContasQueryAcrescimos(u"L"_s, u"C"_s) + u" AS Acréscimos, "_s +
                      FuncoesFinanceiras::ContasQueryDescontos(u"L"_s, u"C"_s) + u" AS Descontos, "_s +
                      FuncoesFinanceiras::ContasQueryValor(u"L"_s, u"C"_s) +
                      u" AS ValorPago, O.Descrição AS ContaCorrente, C.Lançamento"_s,
                  u"FROM ((((Lançamentos L INNER JOIN Contas C ON L.Código = C.Lançamento) INNER JOIN Unidades U ON "
                  "L.Unidade = U.Código) INNER JOIN Históricos H ON L.Histórico = H.Código) INNER JOIN FormasDePagamento F ON "
                  "C.FormaDePagamento = F.Código) LEFT JOIN ContasCorrentes O ON C.ContaCorrente = O.Código"_s,
                  u"WHERE ((L."_s + coluna + u" = :F)"_s, u")"_s};
    // Holds the period values in the order in which their parameters enter the SQL, since they are
    // bound by position further down.
    QVariantList valores;
    if (!HistoricoFiltro.isEmpty()) s << u"AND "_s + FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, HistoricoFiltro);
    // Adds the condition and its two values together, so text and list cannot drift apart. With
    // both dates at zero it adds neither, and the period is unrestricted.
    const auto periodo = [&](const QString &col, TDateTime de, TDateTime ate, const QString &nome) {
        if (de.value() + ate.value() <= 0) return;
        s << u"AND ("_s + col + u" BETWEEN :"_s + nome + u"De AND :"_s + nome + u"Ate)"_s;
        valores << QVariant::fromValue(de) << QVariant::fromValue(ate);
    };
    periodo(u"L.DataDeEmissão"_s, EmissaoInicial, EmissaoFinal, u"Emissao"_s);
    periodo(u"C.DataDeVencimento"_s, VencimentoInicial, VencimentoFinal, u"Vencimento"_s);
    // A payment period also removes the open accounts, because a null date is never between two
    // limits.
    periodo(u"C.DataDePagamento"_s, PagamentoInicial, PagamentoFinal, u"Pagamento"_s);
    // negotiated accounts (nature 0 with the status bit 128) stay listed; cancelled ones go
    s << u"AND (C.DataDePagamento IS NULL OR (C.ValorPago <> 0.00)) AND ((C.Natureza <> 0) OR "_s +
             DataBase::SrvByteInByteSet(128, u"C.Status"_s, false) + u')'
      << u"ORDER BY ABS(C.Natureza) DESC, C.Natureza, C.DataDePagamento, C.DataDeVencimento"_s;
    TQuery q;
    q.SetSQL(s.join(u'\n'));
    q.Parameters().ParamByName(u"F"_s).Value = Codigo.toInt();
    // Parameter 0 is F, so parameter i takes value i - 1. With issue and payment periods given,
    // parameters 1 to 4 take values 0 to 3. A new parameter in the SQL needs its value at the
    // matching place in valores.
    for (int i = 1; i < q.Parameters().Count(); ++i) q.Parameters().Items(i).Value = valores.value(i - 1);
    DataBase::AbreDataSet(&q);
    const auto f = [&q](const char *n) { return q.FieldByName(QString::fromUtf8(n)); };
    auto &L = corpo_.Linhas;
    // Left edges and widths of the eight columns, shared by headings, rows and totals so that they
    // line up. The last column ends at 176 + 14 = 190.
    const double xs[] = {0, 84, 102, 112, 128, 144, 160, 176};
    const double ws[] = {82, 17, 9, 15, 15, 15, 15, 14};
    // The sums are kept as Currency and not as double, so that adding many amounts does not build
    // up binary rounding errors.
    struct TSoma {
        Currency Valor, Acr, Dsc, Total;
        int N = 0;
    } soma;
    // The query yields only 0 or 1 for Competência, so the starting -1 matches no row and the
    // first one always opens a group.
    int natureza = 99, competencia = -1;
    bool sombra = false;
    // Closes the group held in natureza, competencia and soma, so it must run before those are
    // replaced. The count test makes it do nothing before the first group and for an empty result.
    const auto rodape = [&] {
        if (soma.N == 0) return;
        TLinha t;
        t.Celula(u"Total:"_s, 0, 82, Qt::AlignRight, true)
            .Celula(Funcoes::FormatFloat(u",0"_s, soma.N) + u" Conta"_s + (soma.N > 1 ? u"s"_s : QString()), 84, 26, Qt::AlignLeft, true)
            .Celula(dinheiro(soma.Valor.toDouble()), xs[3], ws[3], Qt::AlignRight, true)
            .Celula(dinheiro(soma.Acr.toDouble()), xs[4], ws[4], Qt::AlignRight, true)
            .Celula(dinheiro(soma.Dsc.toDouble()), xs[5], ws[5], Qt::AlignRight, true)
            .Celula(dinheiro(soma.Total.toDouble()), xs[7], ws[7], Qt::AlignRight, true);
        L.push_back(t);
        // Only a customer's open receivables get the notice about payments already made. Concorda
        // fits its wording to the number of accounts in the group.
        if (clientes && competencia == 0 && natureza > 0)
            L.push_back(TLinha().Celula(
                Funcoes::Concorda(u"*> Caso a*s parcela*s em aberto tenha*m sido paga*s, favor entrar em contato com o setor "
                                  "financeiro."_s,
                                  u'*', soma.N),
                0, largura_));
    };
    for (; !q.Eof(); q.Next()) {
        const int n = f("Natureza")->AsInteger(), c = f("Competência")->AsInteger();
        // The sort puts negative natures before positive ones of the same size, and 0 last. Within
        // a nature, accounts without a payment date stay together, so each group comes out once
        // and unbroken.
        if (n != natureza || c != competencia) {
            rodape();
            // Everything that belongs to one group is reset here, after the footer has used the
            // old values.
            natureza = n, competencia = c, soma = TSoma(), sombra = false;
            QString titulo = n < 0   ? u"Despesas "_s + (c == 0 ? u"a pagar"_s : u"pagas"_s)
                             : n == 0 ? u"*** CONTAS NEGOCIADAS ***"_s
                                      : u"Receitas "_s + (c == 0 ? u"a receber"_s : u"recebidas"_s);
            L.push_back(TLinha::Com(5).Celula(titulo, 0, largura_, Qt::AlignLeft, true));
            TLinha h;
            const QStringList cab{u"Conta/Emissão/Histórico/Memorando"_s, u"Vencto:"_s, u"FP:"_s, u"Valor:"_s,
                                  u"Acr.:"_s, u"Dsc.:"_s, u"Pgto.:"_s, u"Total:"_s};
            // The first three headings are aligned left and the other five right, matching the
            // cells below them.
            for (int i = 0; i < 8; ++i) h.Celula(cab[i], xs[i], ws[i], i >= 3 ? Qt::AlignRight : Qt::AlignLeft, true);
            L.push_back(h);
        }
        QString texto = FuncoesGerais::MultID(f("Código")->AsFloat()) + u' ' + data(f("DataDeEmissão")) + u", "_s +
                        f("Histórico")->AsString();
        // An invoice number that is empty or zero is treated as absent and not printed.
        if (!f("NF")->AsString().isEmpty() && f("NF")->AsFloat() != 0) texto += u" nf "_s + f("NF")->AsString() + f("NFSérie")->AsString();
        if (!f("Memorando")->AsString().isEmpty()) texto += u", "_s + f("Memorando")->AsString();
        TLinha l;
        l.Fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        l.Celula(texto, xs[0], ws[0])
            .Celula(data(f("DataDeVencimento")), xs[1], ws[1])
            .Celula(f("FormaDePagamentoSigla")->AsString(), xs[2], ws[2])
            .Celula(dinheiro(f("ValorDaConta")->AsFloat()), xs[3], ws[3], Qt::AlignRight)
            .Celula(dinheiro(f("Acréscimos")->AsFloat()), xs[4], ws[4], Qt::AlignRight)
            .Celula(dinheiro(f("Descontos")->AsFloat()), xs[5], ws[5], Qt::AlignRight)
            .Celula(data(f("DataDePagamento")), xs[6], ws[6], Qt::AlignRight)
            .Celula(dinheiro(f("ValorPago")->AsFloat()), xs[7], ws[7], Qt::AlignRight);
        L.push_back(l);
        const int especie = FuncoesFinanceiras::Especie(qint16(f("FormaDePagamento")->AsInteger()));
        const qint32 conta = f("Código")->AsInteger();
        // Kinds 2 and 12 look up a cheque and kind 4 a bank slip; the others have no second line.
        // Each lookup is a query of its own, run once for every such account.
        const QString segunda = especie == 2 || especie == 12 ? linhaDoCheque(conta) : especie == 4 ? linhaDoBoleto(conta) : QString();
        if (!segunda.isEmpty()) {
            TLinha l2;
            // Shares the background of the line above, so the two read as one account. That is why
            // sombra is toggled only after this block.
            l2.Fundo = l.Fundo;
            l2.Celula(segunda, 4, 150);
            L.push_back(l2);
        }
        sombra = !sombra;
        soma.Valor += f("ValorDaConta")->AsCurrency();
        soma.Acr += f("Acréscimos")->AsCurrency();
        soma.Dsc += f("Descontos")->AsCurrency();
        soma.Total += f("ValorPago")->AsCurrency();
        ++soma.N;
    }
    // The loop closes a group only when the next one begins, so the last group has to be closed
    // here.
    rodape();
}

// Lists the products of the payee's orders under one heading per order, with a total for each and
// a grand total at the end.
void T_fmDIReceitas_RL_Posicao::pedidos(const QVariant &Codigo)
{
    const QString coluna = NaturezaDoFavorecido > 0 ? u"Cliente"_s : u"Fornecedor"_s;
    // With prices hidden, a zero cast to currency takes the place of both price columns. The
    // fields still exist with their type, so the printing code needs no special case and shows
    // dashes.
    const QString zero = DataBase::SrvCast(u"0"_s, Funcoes::varCurrency);
    QStringList s{u"SELECT P.Código AS Pedido, P.DataDaEntrega, L.NF, H.Descrição AS Histórico, V.Nome AS Vendedor, R.Produto, "
                  "T.Descrição AS ProdutosDescrição, R.QDE,"_s,
                  (MostrarPrecos ? u"R.Preço"_s : zero + u" AS Preço"_s) + u','
                      + (MostrarPrecos ? u"R.QDE * R.Preço"_s : zero) + u" AS PreçoTotal"_s,
                  u"FROM ((((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN Pedidos_Produtos R ON "
                  "P.Código = R.Pedido) INNER JOIN Históricos H ON L.Histórico = H.Código) INNER JOIN Produtos T ON R.Produto = "
                  "T.Código) LEFT JOIN Vendedores V ON P.Vendedor = V.Código"_s,
                  u"WHERE ((L."_s + coluna + u" = :F)"_s, u")"_s};
    QVariantList valores;
    if (!HistoricoFiltro.isEmpty()) s << u"AND "_s + FuncoesGerais::FiltraHistorico(u"L.Histórico"_s, HistoricoFiltro);
    // Of the three periods only the issue date applies to orders; due and payment dates limit the
    // accounts alone.
    if (EmissaoInicial.value() + EmissaoFinal.value() > 0) {
        s << u"AND (L.DataDeEmissão BETWEEN :EmissaoDe AND :EmissaoAte)"_s;
        valores << QVariant::fromValue(EmissaoInicial) << QVariant::fromValue(EmissaoFinal);
    }
    // Sorting by delivery date and then by order code keeps the lines of an order together, which
    // the heading test in the loop depends on.
    s << u"AND (P.Natureza <> 0) AND (R.QDE <> 0)"_s << u"ORDER BY P.DataDaEntrega, P.Código, T.Descrição"_s;
    TQuery q;
    q.SetSQL(s.join(u'\n'));
    q.Parameters().ParamByName(u"F"_s).Value = Codigo.toInt();
    // Bound by position after F, as in contas: the issue dates, when given, are parameters 1 and
    // 2.
    for (int i = 1; i < q.Parameters().Count(); ++i) q.Parameters().Items(i).Value = valores.value(i - 1);
    DataBase::AbreDataSet(&q);
    const auto f = [&q](const char *n) { return q.FieldByName(QString::fromUtf8(n)); };
    auto &L = corpo_.Linhas;
    // One pair of sums restarts with every order and the other runs through to the end for the
    // grand total.
    double qde = 0, qdeGeral = 0;
    Currency total, totalGeral;
    QVariant pedido;
    bool sombra = false;
    // Takes its figures as arguments because the order totals and the grand total share the same
    // layout.
    const auto rodape = [&](const QString &rotulo, double q1, Currency t1) {
        L.push_back(TLinha()
                        .Celula(rotulo, 0, 130, Qt::AlignRight, true)
                        .Celula(Funcoes::FormatFloat(u",0.###"_s, q1), 150, 18, Qt::AlignRight, true)
                        .Celula(dinheiro(t1.toDouble()), 170, 20, Qt::AlignRight, true));
    };
    bool algum = false;
    for (; !q.Eof(); q.Next()) {
        // The total of the previous order must be written before the sums are cleared. algum is
        // still false on the first row, which prevents a total with no order above it.
        if (f("Pedido")->Value() != pedido) {
            if (algum) rodape(u"Total:"_s, qde, total);
            pedido = f("Pedido")->Value(), qde = 0, total = Currency(), sombra = false;
            QString memo = u"Memorando: "_s + f("Histórico")->AsString();
            if (!f("NF")->AsString().isEmpty() && f("NF")->AsFloat() != 0) memo += u" nf "_s + f("NF")->AsString();
            if (!f("Vendedor")->AsString().isEmpty())
                memo += u' ' + Funcoes::Nomenclatura2(u"Vendedor"_s) + u' ' + f("Vendedor")->AsString();
            L.push_back(TLinha::Com(5)
                            .Celula(Funcoes::Nomenclatura2(u"Venda"_s) + u": "_s + FuncoesGerais::MultID(f("Pedido")->AsFloat()), 0, 40,
                                    Qt::AlignLeft, true)
                            .Celula(u"Entrega: "_s + data(f("DataDaEntrega")), 42, 40)
                            .Celula(memo, 84, 106));
            L.push_back(TLinha()
                            .Celula(u"Produto:"_s, 4, 100, Qt::AlignLeft, true)
                            .Celula(u"Preço:"_s, 130, 18, Qt::AlignRight, true)
                            .Celula(u"QDE:"_s, 150, 18, Qt::AlignRight, true)
                            .Celula(u"Prç. Total:"_s, 170, 20, Qt::AlignRight, true));
            algum = true;
        }
        TLinha l;
        l.Fundo = sombra ? AlternateRowColor() : QColor(Qt::white);
        sombra = !sombra;
        l.Celula(FuncoesGerais::CodigoDoProduto(f("Produto")->Value()) + u' ' + f("ProdutosDescrição")->AsString(), 4, 124)
            .Celula(dinheiro(f("Preço")->AsFloat()), 130, 18, Qt::AlignRight)
            .Celula(Funcoes::FormatFloat(u",0.###"_s, f("QDE")->AsFloat()), 150, 18, Qt::AlignRight)
            .Celula(dinheiro(f("PreçoTotal")->AsFloat()), 170, 20, Qt::AlignRight);
        L.push_back(l);
        qde += f("QDE")->AsFloat(), qdeGeral += f("QDE")->AsFloat();
        total += f("PreçoTotal")->AsCurrency(), totalGeral += f("PreçoTotal")->AsCurrency();
    }
    // Closes the last order, which no later row would do, and adds the grand total. Without any
    // rows the payee gets neither heading nor totals.
    if (algum) {
        rodape(u"Total:"_s, qde, total);
        rodape(u"Total Geral:"_s, qdeGeral, totalGeral);
    }
}
