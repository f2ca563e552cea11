// The remittance files on both engines. The expected records are written here field by field at
// the positions of each bank's layout, independently of the writers: a field out of place, a
// wrong width or a wrong digit shows as a difference in one column. Also the numbering and
// archiving of the files and the refusals of an agent the bank cannot receive.

#include "FixtureCobranca.h"
#include "LinhaFixa.h"

#include "collections/BankUtils.h"
#include "collections/UNCobranca_AT.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/db/DataBaseTransacoes.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace TestesDasRemessas {

using namespace UNCobranca;

namespace {

// Makes a one-character string of a check digit, so that it can be joined to other text or written
// as a field.
QString dv(QChar c) { return QString(c); }

// What differs between two files, record by record and column by column.
void Compara(const QStringList &esperado, const QStringList &obtido)
{
    // A failed ASSERT leaves this helper but not the test that called it. Past this point both
    // lists have the same size, so one index serves both.
    ASSERT_EQ(obtido.size(), esperado.size()) << qPrintable(obtido.join(u'\n'));
    for (int i = 0; i < esperado.size(); ++i) {
        if (esperado[i] == obtido[i]) continue;
        // Stops at the first different column, or at the end of the shorter record when one is the
        // beginning of the other. The message adds 1 because the layouts count columns from 1.
        int c = 0;
        while (c < esperado[i].size() && c < obtido[i].size() && esperado[i][c] == obtido[i][c]) ++c;
        // Reports without stopping, so one run shows the first difference of each record that is
        // wrong.
        ADD_FAILURE() << "registro " << i + 1 << ", posição " << c + 1 << "\nesperado: [" << qPrintable(esperado[i])
                      << "]\nobtido:   [" << qPrintable(obtido[i]) << "]";
    }
}

// The records of a file; every one must end with CR LF.
QStringList LeArquivo(const QString &caminho)
{
    QFile f(caminho);
    // An absent file comes back as one line with its path, which then shows up in the comparison
    // as the content obtained.
    if (!f.open(QIODevice::ReadOnly)) return {u8("(arquivo ausente) ") + caminho};
    const QByteArray dados = f.readAll();
    EXPECT_TRUE(dados.endsWith("\r\n"));
    // The CR LF that ends the last record leaves an empty piece after the split, removed below so
    // that it does not count as a record. Reading as Latin-1 keeps one character per byte and so
    // the columns in place.
    QStringList linhas = QString::fromLatin1(dados).split(u8("\r\n"));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    // After the split, a CR or LF still inside a record is one that did not come in a pair.
    for (const QString &l : linhas) EXPECT_FALSE(l.contains(u'\n') || l.contains(u'\r'));
    return linhas;
}

// Gives each test an empty working folder, a fixed clock and a list in place of the real opening
// of folders. These are settings shared by the whole program, so SetUp keeps the previous ones and
// TearDown puts them back.
class Remessas : public CobrancaDb {
protected:
    void SetUp() override
    {
        CobrancaDb::SetUp();
        if (!Pronto()) return;
        conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (356, 'BANCO REAL')"));
        // The name is stored with an accent and small letters on purpose: the files must carry it
        // as BAR DO ZE LTDA. A double holds the fourteen digits of the CNPJ exactly.
        conn().Execute(u8("UPDATE Unidades SET RazãoSocial = :R, CNPJ = :C WHERE Código = 1"),
                       {u8("Bar do Zé Ltda"), 12345678000195.0});
        Funcoes::EsqueceDadosDaEmpresa();
        ASSERT_TRUE(pasta_.isValid());
        // The previous values must be kept before the lines below replace them, otherwise TearDown
        // would restore the test's own.
        trabalho_ = Funcoes::InfoSessao().PastaDeTrabalho;
        agora_ = UNCobranca_AT::Agora;
        abre_ = UNCobranca_AT::AbrePasta;
        Funcoes::InfoSessao().PastaDeTrabalho = pasta_.path() + u'/';
        // This instant reappears throughout the expected files: 2026.12.16 in the folder,
        // 16122026203040 in the CNAB 240 header and 161226 in the CNAB 400 one.
        UNCobranca_AT::Agora = [] { return TDateTime::encode(2026, 12, 16, 20, 30, 40); };
        // The function holds a pointer to this fixture, which lives for one test, so it must not
        // stay installed after TearDown.
        UNCobranca_AT::AbrePasta = [this](const QString &p) {
            abertas << p;
            return true;
        };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::InfoSessao().PastaDeTrabalho = trabalho_;
            // Both are empty when SetUp left before keeping them. Installing an empty
            // std::function would make the next call to it throw.
            if (agora_) UNCobranca_AT::Agora = agora_;
            if (abre_) UNCobranca_AT::AbrePasta = abre_;
            Funcoes::EsqueceDadosDaEmpresa();
        }
        CobrancaDb::TearDown();
    }

    // The agent the other two start from. The expected records repeat its numbers as text, 1234 as
    // "01234" and 5678 as "000000005678", and DVC104 uses both again, so a change here has to be
    // made there too.
    static TInfoCobranca Caixa()
    {
        TInfoCobranca i;
        i.Agente.Codigo = 5;
        i.Agente.TipoDeCobranca = 1;
        i.Agente.FormaDeEnvio = 1;
        i.Agente.Banco = 104;
        i.Agente.Agencia = 1234;
        i.Agente.Conta = 5678;
        i.Agente.CodigoDoCedente = 123456;
        i.Agente.Carteira = 1;
        i.Agente.Aceite = u8("N");
        i.Agente.Cedente = u8("Bar do Zé");
        return i;
    }
    // Takes branch, acceptance and assignor from Caixa. The agreement 1234567, portfolio 17 and
    // variation 19 come together in the lot header as 001234567, 0014, 17, 19 and a check digit.
    static TInfoCobranca BancoDoBrasil()
    {
        TInfoCobranca i = Caixa();
        i.Agente.Codigo = 6;
        i.Agente.FormaDeEnvio = 3;
        i.Agente.Banco = 1;
        i.Agente.Conta = 567890;
        i.Agente.CodigoDoCedente = 1234567;
        i.Agente.Carteira = 17;
        i.Agente.VariacaoPosto = 19;
        return i;
    }
    // Keeps Caixa's branch 1234. The account and the assignor code have different digits so that
    // one written in the other's place shows up.
    static TInfoCobranca Real()
    {
        TInfoCobranca i = Caixa();
        i.Agente.Codigo = 7;
        i.Agente.FormaDeEnvio = 3;
        i.Agente.Banco = 356;
        i.Agente.Conta = 7654321;
        i.Agente.CodigoDoCedente = 9876543;
        i.Agente.Carteira = 20;
        return i;
    }

    // A: interest, fine, a discount tier, 8 instruction lines of 38 letters (304 characters).
    static TInfoBoleto BoletoA()
    {
        TInfoBoleto b;
        b.Cliente = u8("7");
        b.ClienteNome = u8("ANA");
        b.Sacado = u8("Ana Paula");
        b.Endereco = u8("Rua A");
        b.Numero = 10;
        b.Bairro = u8("Centro");
        b.Cidade = u8("Recife");
        b.UF = u8("PE");
        b.CEP = 50000100;
        b.CPF = 12345678909;
        // The files use different cuts of these codes: for this slip, 9000001234 at bank 104,
        // 90000001234 at bank 1 and 0001234 at bank 356, besides the full code padded to fifteen
        // digits.
        b.CodigoCompleto = 990000001234LL;
        b.CodigoDeBaixa = 90000001234LL;
        // The hour is there to be dropped: the files carry 10022026 or 100226 alone.
        b.DataDeEmissao = TDateTime::encode(2026, 2, 10, 15, 45);
        b.DataDeVencimento = TDateTime::encode(2026, 3, 10);
        b.ValorDaConta = Currency(100);
        // Bank 104 and bank 1 receive the net 95.00; bank 356 receives 100.00 and the 5.00 in a
        // field of its own.
        b.Abatimento = Currency(5);
        b.ValorDosJuros = Currency::fromRaw(Currency::Scale / 10);
        b.ValorDaMulta = Currency(2);
        // Two days after 10 March give the 12032026 of the interest and of the fine in CNAB 240;
        // CNAB 400 writes the "02" itself.
        b.DiasParaMulta = 2;
        b.PrimeiroDesconto = 1;
        // The tier goes in the slot that PrimeiroDesconto names, here 1; slot 0 stays unset.
        b.Descontos[1] = {TDateTime::encode(2026, 3, 5), Currency(3)};
        // One letter per line, A to H, makes a lost or swapped line visible. The eighth does not
        // fit in the seven fields of segments R and S.
        for (int i = 0; i < 8; ++i) b.Instrucoes << QString(38, QChar(u'A' + i));
        return b;
    }
    // B: a company payer, no tier, no charges, one instruction.
    static TInfoBoleto BoletoB()
    {
        TInfoBoleto b;
        b.Cliente = u8("8");
        b.ClienteNome = u8("BETO");
        b.Sacado = u8("Beto Comércio");
        b.Endereco = u8("Rua B");
        b.Numero = 20;
        b.Complemento = u8("Sala 2");
        b.Bairro = u8("Boa Vista");
        b.Cidade = u8("Olinda");
        b.UF = u8("PE");
        b.CEP = 53000200;
        // With a CNPJ and no CPF the payer's type becomes 2, against 1 for slip A.
        b.CNPJ = 11222333000181.0;
        b.CodigoCompleto = 990000001235LL;
        b.CodigoDeBaixa = 90000001235LL;
        b.DataDeEmissao = TDateTime::encode(2026, 2, 10);
        b.DataDeVencimento = TDateTime::encode(2026, 4, 10);
        b.ValorDaConta = Currency(50);
        b.Instrucoes << u8("Pagável em qualquer banco");
        return b;
    }
    // C: accounts of different emission dates, a payer without documents.
    static TInfoBoleto BoletoC()
    {
        TInfoBoleto b = BoletoB();
        b.Cliente = u8("9");
        b.ClienteNome = u8("JOÃO");
        b.Sacado = u8("João");
        // Slip B had no CPF, so clearing the CNPJ leaves no document at all: type 0 and fifteen
        // zeros in segment Q.
        b.CNPJ = 0;
        b.Complemento.clear();
        b.CodigoCompleto = 990000001236LL;
        b.CodigoDeBaixa = 90000001236LL;
        b.DataDeEmissao = TDateTime();
        // The amount is 75.25, written as 7525 hundredths of Scale; its odd cents show that they
        // reach the file.
        b.ValorDaConta = Currency::fromRaw(Currency::Scale * 7525 / 100);
        b.Instrucoes.clear();
        return b;
    }

    QString Arquivo(const QString &relativo) const { return pasta_.path() + u'/' + relativo; }

    // Filled by the replacement of AbrePasta. Each test has its own fixture, so the list starts
    // empty.
    QStringList abertas;
    QTemporaryDir pasta_;
    QString trabalho_;
    std::function<TDateTime()> agora_;
    std::function<bool(const QString &)> abre_;
};

// ---- Expected records, written from the layouts' tables

// The Caixa agreement code: branch, "870", assignor code, digit.
QString K104() { return u8("123487000123456") + dv(BankUtils::DVBanco_Nw(104, u8("123487000123456"))); }
// Computed from the branch and account of Caixa(), so it has to follow any change to them.
QString DVC104() { return dv(BankUtils::DVConta(104, 1234, 5678)); }
const char *Empresa = "BAR DO ZE LTDA";

// The CNPJ takes fourteen digits here and fifteen in the lot header, which is why the fields from
// the agreement to the company name lie one column further to the right there.
QString Cabecalho104(const char *numero)
{
    return Linha(240)
        .em(1, "104")
        .em(4, "0000")
        .em(8, "0")
        .em(18, "2")
        .em(19, "12345678000195")
        .em(33, K104())
        .em(53, "01234")
        .em(58, " ")
        .em(59, "000000005678")
        .em(71, DVC104())
        .em(73, Empresa)
        .em(103, "CAIXA")
        .em(143, "1")
        .em(144, "16122026203040")
        .em(158, numero)
        .em(164, "030")
        .em(167, "00000")
        .s();
}

// Takes the remittance number in eight digits, while the file header takes the same number in six:
// "00000001" and "000001" for the first file.
QString Lote104(const char *remessa)
{
    return Linha(240)
        .em(1, "104")
        .em(4, "0001")
        .em(8, "1")
        .em(9, "R")
        .em(10, "01")
        .em(12, "00")
        .em(14, "020")
        .em(18, "2")
        .em(19, "012345678000195")
        .em(34, K104())
        .em(54, "01234")
        .em(60, "000000005678")
        .em(72, DVC104())
        .em(74, Empresa)
        .em(184, remessa)
        .em(192, "16122026")
        .em(200, "00000000")
        .s();
}

// The opening that all detail segments share. It returns the Linha so that the caller can add its
// own fields; the number counts segments through the whole lot and does not restart at each slip.
Linha Segmento(const char *banco, int numero, const char *segmento)
{
    Linha l(240);
    l.em(1, banco).em(4, "0001").em(8, "3").em(9, QString::number(numero).rightJustified(5, u'0')).em(14, segmento);
    l.em(16, "01");
    return l;
}

// What changes from slip to slip in segment P.
struct TP {
    // The values are already in file form: dates as day, month and four-digit year, amounts as
    // fifteen digits in cents, so 95.00 is "000000000009500".
    const char *nossoNumero, *vencimento, *valor, *emissao;
    const char *juros, *dataDosJuros, *valorDosJuros;
    const char *desconto, *dataDoDesconto, *valorDoDesconto;
    const char *codigo;
};

QString P104(int numero, const TP &p)
{
    const QString o = u8(p.nossoNumero);
    // The number goes into the segment twice, at 47 and 63. Each copy has ten digits and is
    // followed by this same check digit, at 57 and 73.
    const QString dvo = dv(BankUtils::DVBanco_Nw(104, o));
    return Segmento("104", numero, "P")
        .em(18, "01234")
        .em(24, "000000005678")
        .em(36, DVC104())
        .em(47, o)
        .em(57, dvo)
        .em(58, "12122")
        .em(63, o)
        .em(73, dvo)
        .em(78, p.vencimento)
        .em(86, p.valor)
        .em(101, "00000")
        .em(107, "02")
        .em(109, "N")
        .em(110, p.emissao)
        .em(118, p.juros)
        .em(119, p.dataDosJuros)
        .em(127, p.valorDosJuros)
        .em(142, p.desconto)
        .em(143, p.dataDoDesconto)
        .em(151, p.valorDoDesconto)
        .zeros(166, 30)
        .em(196, p.codigo)
        .em(221, "3")
        .em(222, "00")
        .em(224, "2")
        .em(225, "000")
        .em(228, "09")
        .s();
}

struct TQ {
    // The type tells how to read the document: 1 for a CPF, 2 for a CNPJ, 0 for none, with zeros
    // on the left up to fifteen digits in each case.
    const char *tipo, *documento, *sacado, *endereco, *bairro, *cep, *cidade;
};

// Serves banks 104 and 1, whose segment Q is the same but for the bank. The state is fixed at PE
// because the three slips share it.
QString Q(const char *banco, int numero, const TQ &q)
{
    return Segmento(banco, numero, "Q")
        .em(18, q.tipo)
        .em(19, q.documento)
        .em(34, q.sacado)
        .em(74, q.endereco)
        .em(114, q.bairro)
        .em(129, q.cep)
        .em(137, q.cidade)
        .em(152, "PE")
        .em(154, "0")
        .zeros(155, 15)
        .em(210, "000")
        .s();
}

// Appends the lot trailer and the file trailer to linhas, in that order. The lot count takes in
// its own header and trailer, and the file count adds two more: 12 segments give 14 and 16.
QString Rodapes(const char *banco, const char *registrosDoLote, const char *segmentos, const char *registros,
                QStringList &linhas)
{
    linhas << Linha(240)
                  .em(1, banco)
                  .em(4, "0001")
                  .em(8, "5")
                  .em(18, registrosDoLote)
                  .em(24, segmentos)
                  .zeros(30, 17)
                  .zeros(47, 69)
                  .s();
    linhas << Linha(240).em(1, banco).em(4, "9999").em(8, "9").em(18, "000001").em(24, registros).em(30, "000000").s();
    return {};
}

// Each slip takes four segments, P, Q, R and S, so the three slips start at 1, 5 and 9. With two
// headers and two trailers the file has 16 records.
QStringList Esperado104()
{
    const QString a = u8("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    auto letra = [](char c) { return QString(38, QChar::fromLatin1(c)); };
    QStringList l{Cabecalho104("000001"), Lote104("00000001")};
    // A: 95.00 after the rebate, interest 0.10 from two days after the due date, the tier of
    // 5 March, 2.00 fine; the instructions stop after the seventh line (280 characters).
    l << P104(1, {"9000001234", "10032026", "000000000009500", "10022026", "1", "12032026", "000000000000010", "1",
                  "05032026", "000000000000300", "000990000001234"});
    l << Q("104", 2, {"1", "000012345678909", "ANA PAULA", "RUA A, 10", "CENTRO", "50000100", "RECIFE"});
    // The fine has its date at 67 and its 2.00 at 75. The first two instruction lines go to fields
    // of 40 columns at 100 and 140.
    l << Segmento("104", 3, "R")
             .em(66, "1")
             .em(67, "12032026")
             .em(75, "000000000000200")
             .em(100, a)
             .em(140, letra('B'))
             .s();
    // The third to seventh lines follow in fields 40 columns apart. With the two of segment R that
    // makes 7 x 40 = 280 characters.
    l << Segmento("104", 4, "S")
             .em(19, letra('C'))
             .em(59, letra('D'))
             .em(99, letra('E'))
             .em(139, letra('F'))
             .em(179, letra('G'))
             .s();
    // B: no tier, no interest, no fine.
    l << P104(5, {"9000001235", "10042026", "000000000005000", "10022026", "3", "00000000", "000000000000000", "0",
                  "00000000", "000000000000000", "000990000001235"});
    l << Q("104", 6, {"2", "011222333000181", "BETO COMERCIO", "RUA B, 20 SALA 2", "BOA VISTA", "53000200", "OLINDA"});
    l << Segmento("104", 7, "R").em(66, "0").zeros(67, 23).em(100, "PAGAVEL EM QUALQUER BANCO").s();
    // Segment S is written even without text for it, which keeps four segments per slip.
    l << Segmento("104", 8, "S").s();
    // C: mixed emission dates write no emission date.
    l << P104(9, {"9000001236", "10042026", "000000000007525", "00000000", "3", "00000000", "000000000000000", "0",
                  "00000000", "000000000000000", "000990000001236"});
    l << Q("104", 10, {"0", "000000000000000", "JOAO", "RUA B, 20", "BOA VISTA", "53000200", "OLINDA"});
    l << Segmento("104", 11, "R").em(66, "0").zeros(67, 23).s();
    l << Segmento("104", 12, "S").s();
    Rodapes("104", "000014", "000012", "000016", l);
    return l;
}

TEST_P(Remessas, Bank104FileHoldsEveryFieldWhereTheLayoutPutsIt)
{
    if (!Pronto()) return;
    // The answer has to be waiting before the call, because the question about opening the folder
    // comes up inside it.
    caixas().answer(Funcoes::IDNO);
    const QString arquivo = UNCobranca_AT::EnviaCobranca(Caixa(), {BoletoA(), BoletoB(), BoletoC()});
    EXPECT_EQ(arquivo, Arquivo(u8("Bancos/104/Remessa/2026.12.16/ZQ000001.txt")));
    Compara(Esperado104(), LeArquivo(arquivo));
    ASSERT_EQ(caixas().shown().size(), 1);
    EXPECT_EQ(caixas().last().text, u8("Arquivo de cobrança gravado com sucesso em: \n\n") + arquivo
                                        + u8("\n\nVocê deseja abrir a pasta recipiente agora?"));
    // After a No the folder must stay closed.
    EXPECT_TRUE(abertas.isEmpty());
}

TEST_P(Remessas, Bank1FileWritesTheAgreementVariationAndOnlySegmentsPAndQ)
{
    if (!Pronto()) return;
    TInfoBoleto c = BoletoC();
    c.CobrancaStatus = 32;   // left out of the registered collection
    // The slip left out is in the middle, so the segments of B must be numbered 3 and 4, with no
    // gap where C was.
    const QString arquivo = UNCobranca_CR::EnviaCobranca(BancoDoBrasil(), {BoletoA(), c, BoletoB()});
    EXPECT_EQ(arquivo, Arquivo(u8("CR/001/2026.12.16/ZQ000001.txt")));
    const QString dva = dv(BankUtils::DVAgencia(1, 1234)), dvc = dv(BankUtils::DVConta(1, 1234, 567890));
    const QString dvVariacao = BankUtils::DVBB(u8("19"));
    // The digit must fill exactly one column: an empty or longer one would alter the end of the
    // agreement field, which closes with it.
    ASSERT_EQ(dvVariacao.size(), 1);
    QStringList l;
    l << Linha(240)
             .em(1, "001")
             .em(4, "0000")
             .em(8, "0")
             .em(18, "2")
             .em(19, "12345678000195")
             .em(53, "01234")
             .em(58, dva)
             .em(59, "000000567890")
             .em(71, dvc)
             .em(73, Empresa)
             .em(103, "BANCO DO BRASIL")
             .em(143, "1")
             .em(144, "16122026203040")
             .em(158, "000001")
             .em(164, "030")
             .em(167, "00000")
             .s();
    l << Linha(240)
             .em(1, "001")
             .em(4, "0001")
             .em(8, "1")
             .em(9, "R")
             .em(10, "01")
             .em(12, "00")
             .em(14, "020")
             .em(18, "2")
             .em(19, "012345678000195")
             .em(34, u8("001234567") + u8("0014") + u8("17") + u8("19") + dvVariacao)
             .em(54, "01234")
             .em(59, dva)
             .em(60, "000000567890")
             .em(72, dvc)
             .em(74, Empresa)
             .em(184, "00000001")
             .em(192, "16122026")
             .em(200, "00000000")
             .s();
    // At 38 the agreement's seven digits are joined to ten of the slip's number, 17 in all; at 63
    // and 196 the number goes with eleven, the second time after a 0.
    const auto p = [&](int numero, const char *codigo10, const char *codigo11, const TP &x) {
        return Segmento("001", numero, "P")
            .em(18, "01234")
            .em(23, dva)
            .em(24, "000000567890")
            .em(36, dvc)
            .em(38, u8("1234567") + u8(codigo10))
            .em(58, "71122")
            .em(63, codigo11)
            .em(78, x.vencimento)
            .em(86, x.valor)
            .em(101, "00000")
            .em(107, "02")
            .em(109, "N")
            .em(110, x.emissao)
            .em(118, x.juros)
            .em(119, x.dataDosJuros)
            .em(127, x.valorDosJuros)
            .em(142, x.desconto)
            .em(143, x.dataDoDesconto)
            .em(151, x.valorDoDesconto)
            .zeros(166, 30)
            .em(196, u8("0") + u8(codigo11))
            .em(221, "3")
            .em(222, "00")
            .em(224, "2")
            .em(225, "000")
            .em(228, "09")
            .s();
    };
    // The first and last fields of TP stay empty because the lambda takes the slip's numbers from
    // its own parameters.
    l << p(1, "0000001234", "90000001234",
           {"", "10032026", "000000000009500", "10022026", "1", "12032026", "000000000000010", "1", "05032026",
            "000000000000300", ""});
    l << Q("001", 2, {"1", "000012345678909", "ANA PAULA", "RUA A, 10", "CENTRO", "50000100", "RECIFE"});
    // Two segments per slip make B start at 3, where bank 104's four would make it start at 5.
    l << p(3, "0000001235", "90000001235",
           {"", "10042026", "000000000005000", "10022026", "3", "00000000", "000000000000000", "0", "00000000",
            "000000000000000", ""});
    l << Q("001", 4, {"2", "011222333000181", "BETO COMERCIO", "RUA B, 20 SALA 2", "BOA VISTA", "53000200", "OLINDA"});
    // Four segments give 6 records in the lot and 8 in the file. The count at 24 stays at zero for
    // this bank.
    Rodapes("001", "000006", "000000", "000008", l);
    Compara(l, LeArquivo(arquivo));
    // The registered collection asks nothing once the file is archived.
    EXPECT_TRUE(caixas().shown().isEmpty());
}

TEST_P(Remessas, Bank356FileWritesCnab400WithTheRebateApartAndTheTrailerSum)
{
    if (!Pronto()) return;
    TInfoBoleto skipped = BoletoA();
    // Another bit is set beside 32 and the slip is still left out, so the status has to be tested
    // by bit and not by equality.
    skipped.CobrancaStatus = 32 | 1;
    const QString arquivo = UNCobranca_CR::EnviaCobranca(Real(), {BoletoA(), skipped, BoletoB()});
    EXPECT_EQ(arquivo, Arquivo(u8("CR/356/2026.12.16/ZQ000001.txt")));
    QStringList l;
    // The name here is the agent's assignor, BAR DO ZE, while the details carry the company's full
    // name at 352. Dates in this layout have six digits.
    l << Linha(400)
             .em(1, "0")
             .em(2, "1REMESSA01COBRANCA")
             .em(27, "0")
             .em(28, "1234")
             .em(32, "0")
             .em(33, "9876543")
             .em(47, "BAR DO ZE")
             .em(77, "356")
             .em(80, "BANCO REAL")
             .em(95, "161226")
             .em(101, "01600BPI")
             .em(395, "000001")
             .s();
    struct TD {
        // Each text must have the exact width of its field, since most fields touch the next: the
        // seven digits at 65 end just before 72, and the ten at 111 just before the due date at
        // 121.
        const char *codigo15, *codigo7, *diasMulta, *multa, *codigo10, *vencimento, *valor, *emissao, *juros,
            *dataDesconto, *desconto, *abatimento, *pagador, *nome, *endereco, *bairro, *cep, *cidade, *sequencia;
    };
    const auto detalhe = [](const TD &d) {
        return Linha(400)
            .em(1, "1")
            .em(2, "02")
            .em(4, "12345678000195")
            .em(18, "0")
            .em(19, "1234")
            .em(23, "0")
            .em(24, "7654321")
            .em(38, d.codigo15)
            .em(63, "00")
            .em(65, d.codigo7)
            .em(72, "0")
            .em(73, d.diasMulta)
            .em(75, "0")
            .em(76, d.multa)
            .em(106, "00")
            .em(108, "5")
            .em(109, "01")
            .em(111, d.codigo10)
            .em(121, d.vencimento)
            .em(127, d.valor)
            .em(140, "356")
            .em(143, "00000")
            .em(148, "01")
            .em(150, "N")
            .em(151, d.emissao)
            .em(157, "99")
            .em(161, "0")
            .em(162, d.juros)
            .em(174, d.dataDesconto)
            .em(180, d.desconto)
            .zeros(193, 13)
            .em(206, d.abatimento)
            .em(219, d.pagador)
            .em(235, d.nome)
            .em(275, d.endereco)
            .em(315, d.bairro)
            .em(327, d.cep)
            .em(335, d.cidade)
            .em(350, "PE")
            .em(352, Empresa)
            .em(392, "0")
            .em(393, "07")
            .em(395, d.sequencia)
            .s();
    };
    // The full value with the rebate written apart; a CPF as nine digits, "000" and its two
    // check digits.
    l << detalhe({"000990000001234", "0001234", "02", "0000000000200", "0000001234", "100326", "0000000010000", "100226",
                  "000000000010", "050326", "0000000000300", "0000000000500", "0112345678900009", "ANA", "RUA A, 10",
                  "CENTRO", "50000100", "RECIFE", "000002"});
    // Without tier, fine or rebate the fields hold zeros and not blanks. The payer is type 02
    // followed by the fourteen digits of the CNPJ.
    l << detalhe({"000990000001235", "0001235", "00", "0000000000000", "0000001235", "100426", "0000000005000", "100226",
                  "000000000000", "000000", "0000000000000", "0000000000000", "0211222333000181", "BETO",
                  "RUA B, 20 SALA 2", "BOA VISTA", "53000200", "OLINDA", "000003"});
    // The sum is 100.00 + 50.00 = 150.00, from the full values without taking off the rebate. The
    // 2 counts the details, and 4 is the trailer's own place.
    l << Linha(400).em(1, "9").em(2, "000002").em(8, "0000000015000").em(395, "000004").s();
    Compara(l, LeArquivo(arquivo));
}

TEST_P(Remessas, FilesAreNumberedPerAgentArchivedOnceAndLeaveNoTemporaryCopy)
{
    if (!Pronto()) return;
    const QString pasta = Arquivo(u8("Bancos/104/Remessa/2026.12.16/"));
    // One answer for each of the two files below: the first opens the folder and the second does
    // not, so abertas ends with a single entry.
    caixas().answer({Funcoes::IDYES, Funcoes::IDNO});
    EXPECT_EQ(UNCobranca_AT::EnviaCobranca(Caixa(), {BoletoA()}), pasta + u8("ZQ000001.txt"));
    EXPECT_EQ(abertas, QStringList{pasta});
    const QStringList primeiro = LeArquivo(pasta + u8("ZQ000001.txt"));
    EXPECT_EQ(UNCobranca_AT::EnviaCobranca(Caixa(), {BoletoB()}), pasta + u8("ZQ000002.txt"));
    // One slip makes eight records: two headers, the four segments and two trailers.
    ASSERT_EQ(primeiro.size(), 8);
    // Record 1 is the lot header, counting from 0, and mid(183, 8) is the field at column 184 of
    // the layout.
    EXPECT_EQ(LeArquivo(pasta + u8("ZQ000002.txt"))[1].mid(183, 8), u8("00000002"));   // remittance number
    // No slip: no file and no question, but the number is used up.
    caixas().clear();
    // The empty run uses up number 3, which is why the file put in the way further down is the
    // fourth.
    EXPECT_EQ(UNCobranca_AT::EnviaCobranca(Caixa(), {}), QString());
    EXPECT_FALSE(QFile::exists(pasta + u8("ZQ000003.txt")));
    EXPECT_TRUE(caixas().shown().isEmpty());
    // An archived file is never overwritten: the next name already taken refuses the run.
    QFile existente(pasta + u8("ZQ000004.txt"));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.write("antigo");
    existente.close();
    // The run fails with an exception that names the file in the way, and the old content must
    // come through unchanged, as read back below.
    EXPECT_EQ(MessageOf([&] { UNCobranca_AT::EnviaCobranca(Caixa(), {BoletoA()}); }),
              u8("Desculpe, não é possível arquivar a cobrança em \"") + pasta + u8("ZQ000004.txt\"."));
    QFile lido(pasta + u8("ZQ000004.txt"));
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("antigo"));
    // The temporary copies are gone.
    EXPECT_TRUE(QDir(Funcoes::TempPath()).entryList({u8("104_*")}, QDir::Files).isEmpty());
}

TEST_P(Remessas, AgentsTheBankCannotReceiveAreRefused)
{
    if (!Pronto()) return;
    // registrada selects both the agent to start from and the writer to call; the three numbers
    // then replace those of that agent.
    struct TCaso {
        const char *nome;
        bool registrada;
        int banco, carteira, variacao;
        const char *mensagem;
    };
    const TCaso casos[] = {
        {"104 portfolio 2", false, 104, 2, 0, "Erro no envio do arquivo remessa."},
        {"237 text file", false, 237, 1, 0, "Banco não preparado para a cobrança registrada."},
        {"237 registered", true, 237, 17, 1, "Banco não preparado para a cobrança registrada."},
        {"1 portfolio 18", true, 1, 18, 19, "Carteira não registrada."},
        {"1 without variation", true, 1, 17, 0, "Parâmetro variação não informado."},
        {"356 portfolio 17", true, 356, 17, 0, "Carteira não registrada."},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        TInfoCobranca i = c.registrada ? BancoDoBrasil() : Caixa();
        i.Agente.Banco = c.banco;
        i.Agente.Carteira = c.carteira;
        i.Agente.VariacaoPosto = c.variacao;
        // Stays empty if nothing is thrown, and then the check below fails, because each case
        // expects some text.
        QString mensagem;
        try {
            if (c.registrada) UNCobranca_CR::EnviaCobranca(i, {BoletoA()});
            else UNCobranca_AT::EnviaCobranca(i, {BoletoA()});
        } catch (const Exception &e) {
            mensagem = e.message();
        }
        // Compares the beginning alone, so a message may go on with details after the expected
        // sentence.
        EXPECT_TRUE(mensagem.startsWith(u8(c.mensagem))) << qPrintable(mensagem);
    }
    // Looks through the subfolders as well, after all the cases: a refusal must come before
    // anything is archived under the working folder.
    QDirIterator arquivos(pasta_.path(), QDir::Files, QDirIterator::Subdirectories);
    EXPECT_FALSE(arquivos.hasNext()) << qPrintable(arquivos.hasNext() ? arquivos.next() : QString());
}

INSTANTIATE_ENGINES(Remessas);

} // namespace

} // namespace TestesDasRemessas
