/*
 * Builds a two-part cheque report and runs it over one query that finds the cheque by its full
 * identification. The constructor creates bands and boxes whose expressions are evaluated at print
 * time, so they read the current record and the shared Total. ImprimaCheque sets the statement and
 * its parameters, moves the face boxes for the bank and hands the report to Mostra. Before
 * printing, qrRelatorioBeforePrint must sum the paid accounts into Total, because the face shows
 * the sum ahead of the detail lines it comes from.
 */
#include "cash/RLCheque.h"

#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesExtenso.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

// The face is laid out in 1/96 inch, as cheque forms are measured.
double mm(double unidades) { return unidades * 25.4 / 96.0; }

// In the 1/96 inch units of the table below, so each box is 17 * 25.4 / 96 = 4.5 mm high.
constexpr double AlturaDaCaixa = 17;

// A box keeps one width for all banks; only its left and top differ. The positions are distances
// from the page's edges, in 1/96 inch.
struct TCaixa {
    double largura;
    struct {
        double esquerda, topo;
    } padrao, banco341, banco641;
};

// These indexes tie together the position table, the array of box pointers and the array of names.
// Caixas comes last and is the number of boxes, so a new box goes before it and gets an entry at
// the same place in each array.
enum { Valor, Extenso1, Extenso2, Favorecido, Cidade, Dia, Mes, Ano, Caixas };

// Rows follow the enum order: width, then left and top for the form, for 341 and for 641. For 341
// the amount sits 7 units higher (21 to 14) and the city and date row 8 lower (130 to 138); for
// 641 that row moves right and the payee goes up 3.
const TCaixa caixas[Caixas] = {
    {133, {492, 21}, {492, 14}, {492, 14}},  {529, {104, 58}, {104, 58}, {104, 58}},
    {593, {40, 82}, {40, 82}, {40, 82}},     {593, {40, 109}, {40, 109}, {40, 106}},
    {129, {296, 130}, {268, 138}, {332, 130}}, {17, {436, 130}, {415, 138}, {471, 130}},
    {81, {475, 130}, {458, 138}, {510, 130}},  {33, {605, 130}, {588, 138}, {608, 130}},
};

// 00.000.000: account and cheque numbers as banks print them.
QString oitoDigitos(qint64 numero)
{
    // The last point is inserted first, counting from the end: 1234567 becomes 01234567, then
    // 01234.567, then 01.234.567. The second offset is 7 because the text has already grown by one
    // character. A nine-digit number still groups correctly, as 123.456.789.
    QString s = QString::number(numero).rightJustified(8, u'0');
    s.insert(s.size() - 3, u'.');
    s.insert(s.size() - 7, u'.');
    return s;
}

// The copy record stands inside the page the face fills to its edges.
constexpr double Recuo = 15;

} // namespace

T_RLCheque::T_RLCheque(QObject *parent) : T_R_(parent)
{
    setObjectName(QStringLiteral("RLCheque"));
    qrRelatorio->PageSize = QPageSize(QPageSize::Letter);
    qrRelatorio->CustomPaper = true;
    // The face positions are measured from the paper's edge, so any margin here would shift every
    // box off its place on the form. The copy record gets its own margin from Recuo instead.
    qrRelatorio->TopMargin = qrRelatorio->BottomMargin = qrRelatorio->LeftMargin = qrRelatorio->RightMargin = 0;
    qrRelatorio->Font = Relatorio::ReportFont(10);
    qrRelatorio->PrintIfEmpty = true;
    qrRelatorio->DataSet = qeRelatorio;

    // The face: one group that never changes, as tall as the page, so the copy record starts
    // on the next one.
    qrbnCheque = qrRelatorio->AddBand(rbGroupHeader, QStringLiteral("qrbnCheque"));
    qrbnCheque->Expression = [] { return QVariant(0); };
    qrbnCheque->Height = qrRelatorio->PaperSize().height();
    qrbnCheque->Font = Relatorio::ReportFont(10);
    // Pointers to the member pointers, so that the loop can create each box and store it in its
    // named member. The order must be that of the enum, since caixas[i] supplies the sizes.
    TQRExpr **face[Caixas] = {&qrexValor, &qrexExtenso1, &qrexExtenso2, &qrexFavorecido, &qrexCidade, &qrexDia, &qrexMes, &qrexAno};
    const char *nomes[Caixas] = {"qrexValor", "qrexExtenso1", "qrexExtenso2", "qrexFavorecido",
                                 "qrexCidade", "qrexDia", "qrexMes", "qrexAno"};
    for (int i = 0; i < Caixas; ++i) {
        *face[i] = qrbnCheque->Add<TQRExpr>(QString::fromLatin1(nomes[i]));
        (*face[i])->Width = mm(caixas[i].largura);
        (*face[i])->Height = mm(AlturaDaCaixa);
    }
    qrexValor->Alignment = qrexDia->Alignment = Qt::AlignRight;
    // The amount is bold while the band's other boxes keep the band font; ParentFont is turned off
    // so that the band's font does not replace this one.
    qrexValor->Font = Relatorio::ReportFont(10, true);
    qrexValor->ParentFont = false;
    // Any bank without positions of its own gets the form's, and 0 is such a bank. The call has to
    // come after the loop, because it writes to boxes that must already exist.
    PosicoesDoBanco(0);
    // Reads Total when the band prints, not now, when it is still zero. The equals signs close the
    // amount on both sides.
    qrexValor->Expression = [this] { return QVariant(u'=' + Funcoes::MyFormatFloat(false, 2, Total) + u'='); };
    // This box and the next one each split the whole amount again and keep their own half, so the
    // two lines always come from the same Total.
    qrexExtenso1->Expression = [this] {
        QString l1, l2;
        Extenso(Total, l1, l2);
        return QVariant(l1);
    };
    qrexExtenso2->Expression = [this] {
        QString l1, l2;
        Extenso(Total, l1, l2);
        return QVariant(l2);
    };
    qrexFavorecido->Expression = [this] { return QVariant(texto("Favorecido")); };
    qrexCidade->Expression = [] { return QVariant(Funcoes::DadosDaEmpresa().Cidade); };
    // Shared by the day, month and year boxes, which copy this lambda into their expressions. A
    // missing field or a null date gives an empty value, leaving the three boxes blank.
    const auto data = [this](const char *formato) {
        TField *f = qeRelatorio->FindField(QStringLiteral("Data"));
        return f && !f->IsNull() ? QVariant(Funcoes::FormatDateTime(QString::fromLatin1(formato), f->AsDateTime())) : QVariant();
    };
    qrexDia->Expression = [data] { return data("d"); };
    qrexMes->Expression = [data] { return data("mmmm"); };
    qrexAno->Expression = [data] { return data("yyyy"); };

    // The copy header of each bank: titles, a rule of two points, the cheque's data.
    const auto grupo = [this](const char *nome, double altura) {
        // The three copy bands group on the same expression, so they print together again when the
        // bank changes. This works only while the query returns the records ordered by bank.
        TQRBand *b = qrRelatorio->AddBand(rbGroupHeader, QString::fromLatin1(nome));
        b->Expression = [this] { return QVariant(texto("Banco")); };
        b->Height = altura;
        b->Font = Relatorio::ReportFont(10);
        return b;
    };
    // Usable width between the copy's own margins: a letter page is 215.9 mm wide, which leaves
    // 185.9 mm.
    const double largura = qrRelatorio->PaperSize().width() - 2 * Recuo;
    qrbnCopia = grupo("qrbnCopia", 22);
    auto *titulo = qrbnCopia->Add<TQRLabel>(QStringLiteral("qrlbTitulo"));
    titulo->Caption = u8("CÓPIA DE CHEQUE");
    titulo->Font = Relatorio::ReportFont(14, true);
    titulo->ParentFont = false;
    titulo->Left = Recuo, titulo->Top = 8, titulo->Width = largura, titulo->Height = 7;
    titulo->Alignment = Qt::AlignHCenter;
    qrlbUsuario = qrbnCopia->Add<TQRLabel>(QStringLiteral("qrlbUsuario"));
    qrlbUsuario->Left = Recuo, qrlbUsuario->Top = 16, qrlbUsuario->Width = largura / 2, qrlbUsuario->Height = 5;
    qrlbData = qrbnCopia->Add<TQRLabel>(QStringLiteral("qrlbData"));
    qrlbData->Left = Recuo + largura / 2, qrlbData->Top = 16, qrlbData->Width = largura / 2, qrlbData->Height = 5;
    qrlbData->Alignment = Qt::AlignRight;

    // Two points of 1/72 inch come to about 0.7 mm; the band holds nothing, and its black colour
    // alone draws the rule.
    qrbnFio = grupo("qrbnFio", 2 * 25.4 / 72);
    qrbnFio->Color = Qt::black;

    qrbnCopiaDados = grupo("qrbnCopiaDados", 40);
    struct TLinha {
        const char *rotulo;
        std::function<QString()> valor;
    };
    // Each row pairs a label with a function that is called at print time. Bank and branch numbers
    // are padded to three and four digits, so bank 1 reads 001. Account and cheque numbers pass
    // through a double on the way to qint64, which is exact for whole numbers up to 2 to the 53rd,
    // far beyond eight digits.
    const TLinha linhas[] = {
        {"Banco:", [this] { return QString::number(qeRelatorio->FieldByName(QStringLiteral("Banco"))->AsInteger()).rightJustified(3, u'0') + u' ' + texto("BancosDescrição"); }},
        {"Agência:", [this] { return QString::number(qeRelatorio->FieldByName(u8("Agência"))->AsInteger()).rightJustified(4, u'0'); }},
        {"Conta:", [this] { return oitoDigitos(qint64(qeRelatorio->FieldByName(QStringLiteral("Conta2"))->AsFloat())) + u'-' + texto("DVConta2"); }},
        {"Série:", [this] { return texto("Série"); }},
        {"Número:", [this] { return oitoDigitos(qint64(qeRelatorio->FieldByName(u8("Número"))->AsFloat())) + u'-' + texto("DVNúmero"); }},
        {"Data:", [this] {
             TField *f = qeRelatorio->FieldByName(QStringLiteral("Data"));
             return f->IsNull() ? QString() : Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime());
         }},
        {"Titular:", [this] { return texto("Titular"); }},
        {"Favorecido:", [this] { return texto("Favorecido"); }},
    };
    // Eight rows of 4.5 mm starting at 2 mm end at 38 mm, inside the band's 40. A ninth row would
    // need a taller band.
    double topo = 2;
    int n = 0;
    for (const TLinha &l : linhas) {
        auto *rotulo = qrbnCopiaDados->Add<TQRLabel>(QStringLiteral("qrlbCopia%1").arg(++n));
        rotulo->Caption = u8(l.rotulo);
        rotulo->Left = Recuo, rotulo->Top = topo, rotulo->Width = 25, rotulo->Height = 4.5;
        auto *valor = qrbnCopiaDados->Add<TQRExpr>(QStringLiteral("qrexCopia%1").arg(n));
        // The function is copied into the expression because linhas is local to the constructor
        // and is gone by the time the report prints.
        valor->Expression = [f = l.valor] { return QVariant(f()); };
        // The 45 mm left free on the right are for the total: 12 for its label and 33 for its
        // value.
        valor->Left = Recuo + 26, valor->Top = topo, valor->Width = largura - 26 - 45, valor->Height = 4.5;
        topo += 4.5;
    }
    auto *rotuloTotal = qrbnCopiaDados->Add<TQRLabel>(QStringLiteral("qrlbTotal"));
    rotuloTotal->Caption = QStringLiteral("Total:");
    // After the loop topo is one row past the last, so stepping back 4.5 mm puts the total on the
    // payee's row.
    rotuloTotal->Left = Recuo + largura - 45, rotuloTotal->Top = topo - 4.5, rotuloTotal->Width = 12, rotuloTotal->Height = 4.5;
    qrexTotal = qrbnCopiaDados->Add<TQRExpr>(QStringLiteral("qrexTotal"));
    qrexTotal->Expression = [this] { return QVariant(Funcoes::MyFormatFloat(false, 2, Total)); };
    qrexTotal->Left = Recuo + largura - 33, qrexTotal->Top = topo - 4.5, qrexTotal->Width = 33, qrexTotal->Height = 4.5;
    qrexTotal->Alignment = Qt::AlignRight;

    // One line per account paid.
    qrbnDetalhe->Height = 4.5;
    qrbnDetalhe->Font = Relatorio::ReportFont(8);
    struct TColuna {
        const char *rotulo;
        double largura, larguraDoValor;
        std::function<QString()> valor;
        bool direita;
    };
    // Label and value widths plus the four 1 mm gaps add up to 186 mm, practically the whole width
    // between the margins. Widening one column therefore means narrowing another.
    const TColuna colunas[] = {
        {"Conta:", 11, 16, [this] { return FuncoesGerais::MultID(qeRelatorio->FieldByName(QStringLiteral("Conta"))->AsFloat()); }, false},
        {"Histórico:", 15, 26, [this] { return texto("HistóricosDescrição"); }, false},
        {"Memorando:", 16, 28, [this] { return texto("Memorando"); }, false},
        {"Fornecedor:", 16, 27, [this] { return texto("FornecedoresNome"); }, false},
        {"Valor:", 9, 18, [this] { return Funcoes::FormatFloat(QStringLiteral("#,##0.00"), qeRelatorio->FieldByName(QStringLiteral("ValorPago"))->AsFloat()); }, true},
    };
    double x = Recuo;
    n = 0;
    for (const TColuna &c : colunas) {
        auto *rotulo = qrbnDetalhe->Add<TQRLabel>(QStringLiteral("qrlbDetalhe%1").arg(++n));
        rotulo->Caption = u8(c.rotulo);
        rotulo->Left = x, rotulo->Width = c.largura, rotulo->Height = 4.5;
        auto *valor = qrbnDetalhe->Add<TQRExpr>(QStringLiteral("qrexDetalhe%1").arg(n));
        valor->Expression = [f = c.valor] { return QVariant(f()); };
        valor->Left = x + c.largura, valor->Width = c.larguraDoValor, valor->Height = 4.5;
        if (c.direita) valor->Alignment = Qt::AlignRight;
        x += c.largura + c.larguraDoValor + 1;
    }
}

// A field the query does not have gives empty text instead of an error. The name goes through u8
// because several field names carry accents.
QString T_RLCheque::texto(const char *campo) const
{
    TField *f = qeRelatorio->FindField(u8(campo));
    return f ? f->AsString() : QString();
}

void T_RLCheque::PosicoesDoBanco(int Banco)
{
    TQRExpr *face[Caixas] = {qrexValor, qrexExtenso1, qrexExtenso2, qrexFavorecido, qrexCidade, qrexDia, qrexMes, qrexAno};
    for (int i = 0; i < Caixas; ++i) {
        const auto &p = Banco == 341 ? caixas[i].banco341 : Banco == 641 ? caixas[i].banco641 : caixas[i].padrao;
        face[i]->Left = mm(p.esquerda);
        face[i]->Top = mm(p.topo);
    }
}

void T_RLCheque::Extenso(Currency Valor, QString &Linha1, QString &Linha2)
{
    // The trailing space separates the words from the filler.
    QString texto = Funcoes::ExtensoDeGrana(Valor).trimmed() + u' ';
    // Enough four-character fillers to cover both lines, 66 + 74 = 140 characters. A text of 30
    // characters takes 36 - 7 = 29 fillers and grows to 146; the rounded-down division keeps the
    // result between 144 and 147 for any text under 148 characters. The surplus is cut off below.
    const int vezes = 36 - int(texto.size() / 4);
    for (int i = 0; i < vezes; ++i) texto += QStringLiteral("-xxx");
    Linha1 = texto.left(66);
    Linha2 = texto.mid(66, 74);
}

void T_RLCheque::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_R_::qrRelatorioBeforePrint(PrintReport);
    // The base follows the printer's paper; the face is measured on a letter page.
    qrRelatorio->PageSize = QPageSize(QPageSize::Letter);
    // Starts from zero on every run, or printing the same report a second time would double the
    // amount.
    Total = Currency();
    // With the query closed there is nothing to sum and Total stays zero.
    if (qeRelatorio->Active()) {
        if (TField *f = qeRelatorio->FindField(QStringLiteral("Fornecedor"))) FuncoesBusca::SetFieldFornecedor(f);
        for (qeRelatorio->First(); !qeRelatorio->Eof(); qeRelatorio->Next())
            Total += qeRelatorio->FieldByName(QStringLiteral("ValorPago"))->AsCurrency();
        // The sum leaves the dataset at its end, so it is put back on the first record for the
        // bands to read: accounts of 100.00 and 50.25 have by then given 150.25 for the face.
        qeRelatorio->First();
    }
    // Only the two bands with text take the alternate row colour; the rule between them stays
    // black.
    for (TQRBand *b : {qrbnCopia, qrbnCopiaDados}) b->Color = AlternateRowColor();
    qrlbUsuario->Caption = Funcoes::DadosDaEmpresa().Nome + QStringLiteral(" - ") + Funcoes::InfoSessao().NomeDoUsuario;
    qrlbData->Caption = Funcoes::FormatDateTime(QStringLiteral("dd/mmm/yyyy hh:nn"), TDateTime::now());
}

namespace RLCheque {

// May be replaced, or set to an empty function, in which case ImprimaCheque prepares the report
// and shows nothing.
std::function<void(T_R_ &)> Mostra = [](T_R_ &Relatorio) { Relatorio.Preview(); };

// The seven parts of the identification together select the cheque, and the result has one record
// per account it pays, limited to those with Natureza -1. The joins are all inner ones, so an
// account whose launch, history, supplier, current account or bank is missing does not appear and
// does not count in Total. The order by bank is what the copy's groups depend on.
void ImprimaCheque(int Banco, int Agencia, qint64 Conta, const QString &DigitoDaConta, const QString &Serie,
                   qint64 Numero, const QString &DigitoDoNumero)
{
    // Becomes null by itself if that window is destroyed while the preview is open, which is why
    // it is tested before being activated again.
    const QPointer<QWidget> anterior = QApplication::activeWindow();
    {
        // Lives in its own block so that the report is destroyed before the focus goes back to the
        // earlier window.
        T_RLCheque relatorio;
        relatorio.qrRelatorio->ReportTitle =
            QStringLiteral("Cheque: ") +
            FuncoesGerais::NumeroDoCheque2(Banco, Agencia, Conta, DigitoDaConta, Serie, Numero, DigitoDoNumero);
        // The cheque's identification is bound, never written into the statement.
        relatorio.qeRelatorio->SetSQL(u8(
            "SELECT Q.Banco, B.Descrição AS BancosDescrição, Q.Agência, Q.Conta2, Q.DVConta2, Q.Série, Q.Número, "
            "Q.DVNúmero, Q.Data, Q.Titular, Q.Favorecido, C.Código AS Conta, L.Histórico, H.Descrição AS "
            "HistóricosDescrição, L.Fornecedor, R.Nome AS FornecedoresNome, L.DataDeEmissão, L.Memorando, "
            "C.DataDeVencimento, C.DataDePagamento, C.ValorPago "
            "FROM (((((Contas_CH Q INNER JOIN Contas C ON Q.Conta = C.Código) "
            "INNER JOIN Lançamentos L ON C.Lançamento = L.Código) "
            "INNER JOIN Históricos H ON L.Histórico = H.Código) "
            "INNER JOIN Fornecedores R ON L.Fornecedor = R.Código) "
            "INNER JOIN ContasCorrentes O ON C.ContaCorrente = O.Código) "
            "INNER JOIN Bancos B ON Q.Banco = B.Código "
            "WHERE (Q.Banco = :Banco) AND (Q.Agência = :Agencia) AND (Q.Conta2 = :Conta) AND (Q.DVConta2 = :DVConta) "
            "AND (Q.Série = :Serie) AND (Q.Número = :Numero) AND (Q.DVNúmero = :DVNumero) AND (C.Natureza = -1) "
            "ORDER BY Q.Banco, C.Código"));
        // The parameters are looked up by the names in the statement, so the SQL has to be set
        // first.
        TParameters &p = relatorio.qeRelatorio->Parameters();
        p.ParamByName(QStringLiteral("Banco")).Value = Banco;
        p.ParamByName(QStringLiteral("Agencia")).Value = Agencia;
        p.ParamByName(QStringLiteral("Conta")).Value = Conta;
        p.ParamByName(QStringLiteral("DVConta")).Value = DigitoDaConta;
        p.ParamByName(QStringLiteral("Serie")).Value = Serie;
        p.ParamByName(QStringLiteral("Numero")).Value = Numero;
        p.ParamByName(QStringLiteral("DVNumero")).Value = DigitoDoNumero;
        relatorio.PosicoesDoBanco(Banco);
        // The statement and its values are ready at this point, but this function does not open
        // the query itself.
        if (Mostra) Mostra(relatorio);
    }
    if (anterior) anterior->activateWindow();
}

} // namespace RLCheque
