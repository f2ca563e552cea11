/*
 * Turns slips into fixed-width bank records, numbers the file and archives it. TRegistro appends
 * fields one after another; the record builders chain those calls, Cnab240 or the 400-character
 * builders put the records in order, and Remessa::Grava checks and saves the result. Both
 * EnviaCobranca functions take the same path: check bank and portfolio, make the folder, claim a
 * file number, build, save. They need an open database transaction, because the numbers come from
 * sequences kept per agent. The order of the chained calls is the layout itself: the width check
 * catches a missing field, but not two swapped ones.
 */
#include "collections/UNCobranca_AT.h"

#include "collections/UNCobranca_MG.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "records/FuncoesInfo.h"
#include "shell/fmAguarde.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace Remessa {

// The value travels as a double, which holds whole numbers exactly up to 2^53, so the 15 digits of
// a complete code pass through unchanged.
TRegistro &TRegistro::N(int Largura, double Valor)
{
    texto_ += FuncoesEDI::DS_Int(Largura, Valor);
    return *this;
}
TRegistro &TRegistro::A(const QString &Texto, int Largura)
{
    texto_ += FuncoesEDI::DS_Str(Texto, Largura);
    return *this;
}
TRegistro &TRegistro::V(int Largura, Currency Valor)
{
    texto_ += FuncoesEDI::DS_Curr(Largura, Valor);
    return *this;
}
TRegistro &TRegistro::D8(TDateTime Data)
{
    texto_ += FuncoesEDI::DS_DateTime(1, false, Data);
    return *this;
}
TRegistro &TRegistro::D6(TDateTime Data)
{
    texto_ += FuncoesEDI::DS_DateTime(2, false, Data);
    return *this;
}
TRegistro &TRegistro::B(int Largura)
{
    texto_ += QString(Largura, u' ');
    return *this;
}
// Appends without padding or cutting, so the caller answers for the width of the literal.
TRegistro &TRegistro::L(const QString &Literal)
{
    texto_ += Literal;
    return *this;
}

// A negative CNPJ counts as none: it becomes 0, and TipoDeInscricao tests the same result, so the
// type and the number in a record cannot disagree.
double CNPJDaEmpresa() { return double(qMax<qint64>(Funcoes::DadosDaEmpresa().CNPJ, 0)); }
QString TipoDeInscricao() { return CNPJDaEmpresa() > 0 ? u8("2") : u8("0"); }

// With the working folder "/dados" and Base "CR/001" the result is "/dados/CR/001/yyyy.MM.dd/". An
// empty working folder leaves the path relative to the current directory. The final slash matters,
// because callers append the file name directly.
QString PastaDoArquivo(const QString &Base)
{
    QString trabalho = Funcoes::InfoSessao().PastaDeTrabalho;
    if (!trabalho.isEmpty() && !trabalho.endsWith(u'/')) trabalho += u'/';
    const QString pasta = trabalho + Base + u'/' + UNCobranca_AT::Agora().date().toString(u"yyyy.MM.dd") + u'/';
    if (!QDir().mkpath(pasta))
        Funcoes::MyExcept_Sorry(u8("não é possível ao sistema acessar a pasta \"") + pasta + u8("\"."));
    return pasta;
}

// The sequence key joins the agent and the suffix: agent 5 with "_AT" counts under "#AGC.5_AT",
// apart from "#AGC.5_Arquivo". The sequence itself may run up to 2147483647; the tighter limit is
// the test below.
int NumeroDoArquivo(const QString &Sequencia, qint32 Agente)
{
    const int n = DataBase::Seq_ID(u8("#AGC.") + QString::number(Agente) + Sequencia, QString(), 0, 2147483647);
    // The file name and the header carry six digits: a seventh would repeat an earlier name.
    if (n > 999999)
        Funcoes::MyExcept_Sorry(u8("o agente cobrador ") + QString::number(Agente)
                                + u8(" já usou os 999.999 números de arquivo de remessa. Cadastre um novo agente "
                                     "cobrador para continuar enviando a cobrança."));
    return n;
}

// Number 123 gives "ZQ000123.txt".
QString NomeDoArquivo(int Numero) { return u8("ZQ") + FuncoesEDI::DS_Int(6, Numero) + u8(".txt"); }

// Erro is expected to throw. If it returned, the loop would go on and the badly sized record would
// still be written.
void Grava(const QStringList &Registros, int Largura, qint16 Banco, const QString &Arquivo,
           const std::function<void()> &Erro)
{
    // All widths are checked before any file is touched, so a bad record leaves nothing behind on
    // disk.
    for (const QString &r : Registros)
        if (r.size() != Largura) Erro();
    const QString temporario = Funcoes::TempPath() + FuncoesEDI::DS_Int(3, Banco) + u8("_") + QFileInfo(Arquivo).fileName();
    fmAguarde::Aguarde_Processe(QString(), u8("Gravando..."),
                                u8("Em: \t\"") + temporario + u8("\"\n\t\"") + Arquivo + u8("\""));
    // Latin-1 turns each character into one byte, so the width checked above in characters is also
    // the width in bytes: a 240-character record takes 242 bytes with its line end. In UTF-8 an
    // accented name would shift the fields after it.
    QByteArray dados;
    for (const QString &r : Registros) dados += r.toLatin1() + "\r\n";
    // A leftover of the same name goes first, so the file is created anew. The permissions are
    // then narrowed before the first byte is written, not after.
    QFile::remove(temporario);
    QFile f(temporario);
    // Payers' names, addresses and tax numbers: readable by this user only.
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || f.write(dados) != dados.size() || !f.flush()) {
        f.close();
        QFile::remove(temporario);
        Funcoes::MyExcept_Sorry(u8("não é possível gravar o arquivo de cobrança em \"") + temporario + u8("\"."));
    }
    f.close();
    // An existing archive counts as a failure, not as something to replace. The temporary copy is
    // removed before the result is examined, so it disappears on both outcomes.
    const bool copiado = !QFileInfo::exists(Arquivo) && QFile::copy(temporario, Arquivo);
    QFile::remove(temporario);
    if (!copiado) Funcoes::MyExcept_Sorry(u8("não é possível arquivar a cobrança em \"") + Arquivo + u8("\"."));
}

void MostraEnvio(const UNCobranca::TInfoBoleto &b)
{
    fmAguarde::Aguarde_Processe(QString(), u8("Enviando..."),
                                u8("(") + b.Cliente + u8(") ") + b.ClienteNome + u8("\nCódigo de baixa: ")
                                    + UNCobranca_MG::CodigoAgrupado(b.CodigoCompleto));
}

} // namespace Remessa

namespace {

using Remessa::TRegistro;
using UNCobranca::TInfoBoleto;
using UNCobranca::TInfoCobranca;

// The wait window for the whole writing, closed however it ends.
struct TAguardeRemessa {
    // Construction and destruction pair the two calls, so an early return or an exception from a
    // builder or from Grava also closes the window.
    TAguardeRemessa() { fmAguarde::Aguarde_Ative(); }
    ~TAguardeRemessa() { fmAguarde::Aguarde_Desative(); }
};

// Keeps the last casas decimal digits: Modulo(110400000012345, 9) gives 12345, which N(9, ...)
// then writes as 000012345. It trims a long code to the field that follows.
qint64 Modulo(qint64 v, int casas)
{
    qint64 p = 1;
    for (int i = 0; i < casas; ++i) p *= 10;
    return v % p;
}

QString Digito104(const QString &Digitos) { return QString(BankUtils::DVBanco_Nw(104, Digitos)); }

// The Caixa agreement code: branch, "870", assignor code and its digit.
QString CodigoDoConvenio(const FuncoesInfo::TInfoAgenteCobrador &a)
{
    // The parts take 4 + 3 + 8 digits, and the check digit is computed over those 15, making 16
    // characters. The callers add 4 blanks to reach the 20 that bank 1 fills in its own way.
    const QString s = FuncoesEDI::DS_Int(4, a.Agencia) + u8("870") + FuncoesEDI::DS_Int(8, a.CodigoDoCedente);
    return s + Digito104(s);
}

QString NomeDoBanco(qint16 Banco)
{
    FuncoesInfo::TInfoBanco b;
    FuncoesInfo::GetInfoBanco(Banco, b);
    return b.Descricao;
}

// Branch, its digit, account, its digit and the pair's digit.
void ContaCorrente(TRegistro &r, const FuncoesInfo::TInfoAgenteCobrador &a)
{
    // The five fields take 5 + 1 + 12 + 1 + 1 = 20 characters, a block shared by the file header,
    // the lot header and segment P.
    const qint16 banco = qint16(a.Banco);
    r.N(5, a.Agencia)
        .L(BankUtils::DVAgencia(banco, a.Agencia))
        .N(12, a.Conta)
        .L(BankUtils::DVConta(banco, a.Agencia, a.Conta))
        .L(BankUtils::DVAgencia_Conta(banco, a.Agencia, a.Conta));
}

// The issue date without its time, but not later than the due date: a slip issued after it fell
// due is announced as issued on the due date.
TDateTime Emissao(const TInfoBoleto &b)
{
    const TDateTime e = b.DataDeEmissao.datePart();
    return e.value() < b.DataDeVencimento.value() ? e : b.DataDeVencimento;
}

// PrimeiroDesconto is used directly as the index into Descontos, so callers must test this before
// they read the entry.
bool TemDesconto(const TInfoBoleto &b) { return b.PrimeiroDesconto >= 1 && b.PrimeiroDesconto <= 2; }

// The slip's instructions in lines of 40 characters, each filled to 40, at most 280.
QString Mensagem(const TInfoBoleto &b)
{
    QString m;
    // leftJustified both pads and cuts to 40, so line k starts exactly at 40 * k. Segments R and S
    // rely on that when they slice the text by position; 280 characters are seven lines, two for R
    // and five for S.
    for (const QString &l : Funcoes::MyWrapText(b.Instrucoes.join(u'\n'), 40).split(u'\n'))
        m += l.leftJustified(40, u' ', true);
    return m.left(280);
}

TRegistro Cabecalho(const TInfoCobranca &I, int NumeroDoArquivo)
{
    const auto &a = I.Agente;
    const qint16 banco = qint16(a.Banco);
    const auto &empresa = Funcoes::DadosDaEmpresa();
    TRegistro r;
    r.N(3, banco).L(u8("0000")).L(u8("0")).B(9).L(Remessa::TipoDeInscricao()).N(14, Remessa::CNPJDaEmpresa());
    // Both branches must add 20 characters, or everything after them shifts. The same holds for
    // each bank choice in the lot header and in segment P.
    if (banco == 1) r.B(20);
    else r.L(CodigoDoConvenio(a)).B(4);
    ContaCorrente(r, a);
    r.A(empresa.RazaoSocial, 30)
        .A(NomeDoBanco(banco), 30)
        .B(10)
        .L(u8("1"))
        .L(FuncoesEDI::DS_DateTime(1, true, UNCobranca_AT::Agora()))
        .N(6, NumeroDoArquivo)
        .L(u8("030"))
        .L(u8("00000"))
        .B(20)
        .B(20)
        .B(29);
    return r;
}

TRegistro CabecalhoDoLote(const TInfoCobranca &I, int NumeroDaRemessa)
{
    const auto &a = I.Agente;
    const qint16 banco = qint16(a.Banco);
    TRegistro r;
    // The lot number 1 is repeated in the segments and in the lot trailer, because the file
    // carries a single lot.
    r.N(3, banco).N(4, 1).L(u8("1")).L(u8("R")).L(u8("01")).L(u8("00")).L(u8("020")).B(1);
    r.L(Remessa::TipoDeInscricao()).N(15, Remessa::CNPJDaEmpresa());
    if (banco == 1) {
        const QString variacao = FuncoesEDI::DS_Int(2, a.VariacaoPosto);
        r.N(9, a.CodigoDoCedente).L(u8("0014")).N(2, a.Carteira).L(variacao).L(BankUtils::DVBB(variacao)).B(2);
    } else {
        r.L(CodigoDoConvenio(a)).B(4);
    }
    ContaCorrente(r, a);
    r.A(Funcoes::DadosDaEmpresa().RazaoSocial, 30)
        .B(40)
        .B(40)
        .N(8, NumeroDaRemessa)
        .D8(UNCobranca_AT::Agora())
        .L(u8("00000000"))
        .B(33);
    return r;
}

// The first 17 characters of each segment. Numero is the segment's running number within the lot,
// and each segment function adds the remaining 223 characters.
TRegistro InicioDoSegmento(const TInfoCobranca &I, int Numero, const char *Segmento)
{
    TRegistro r;
    r.N(3, I.Agente.Banco).N(4, 1).L(u8("3")).N(5, Numero).L(u8(Segmento)).B(1).L(u8("01"));
    return r;
}

TRegistro SegmentoP(const TInfoCobranca &I, const TInfoBoleto &b, int Numero)
{
    const auto &a = I.Agente;
    const bool bb = a.Banco == 1;
    TRegistro r = InicioDoSegmento(I, Numero, "P");
    ContaCorrente(r, a);
    // For bank 104 the own number is a leading 9 and the last nine digits of CodigoDeBaixa: 12345
    // becomes 9000012345, followed by its check digit. Bank 1 takes its digits from CodigoCompleto
    // instead.
    const QString nosso = u8("9") + FuncoesEDI::DS_Int(9, double(Modulo(b.CodigoDeBaixa, 9)));
    if (bb) r.N(7, a.CodigoDoCedente).N(10, double(Modulo(b.CodigoCompleto, 10))).B(3);
    else r.B(9).L(nosso).L(Digito104(nosso));
    if (bb) r.L(u8("71122")).N(11, double(Modulo(b.CodigoCompleto, 11))).B(4);
    else r.L(u8("12122")).L(nosso).L(Digito104(nosso)).B(4);
    // Each flag drives a code, a date and an amount together, so a slip without interest or
    // discount gets zeros in both the date and the amount. Interest is dated DiasParaMulta days
    // after the due date.
    const bool juros = b.ValorDosJuros > Currency();
    const bool desconto = TemDesconto(b);
    // The amount is net of the rebate: 100.00 with a rebate of 10.00 goes out as 90.00. The
    // 400-character record differs, giving the full amount here and the rebate in its own field.
    r.D8(b.DataDeVencimento)
        .V(15, b.ValorDaConta - b.Abatimento)
        .L(u8("00000"))
        .B(1)
        .L(u8("02"))
        .A(a.Aceite, 1)
        .D8(Emissao(b))
        .L(juros ? u8("1") : u8("3"))
        .D8(juros ? b.DataDeVencimento + b.DiasParaMulta : TDateTime())
        .V(15, juros ? b.ValorDosJuros : Currency())
        .L(desconto ? u8("1") : u8("0"))
        .D8(desconto ? b.Descontos[size_t(b.PrimeiroDesconto)].Data : TDateTime())
        .V(15, desconto ? b.Descontos[size_t(b.PrimeiroDesconto)].Valor : Currency())
        .V(15, Currency())
        .V(15, Currency());
    // The complete code goes in here, whole for bank 104 and as its last 11 digits for bank 1;
    // either way the block is 25 characters wide.
    if (bb) r.L(u8("0")).N(11, double(Modulo(b.CodigoCompleto, 11))).B(13);
    else r.N(15, double(b.CodigoCompleto)).B(10);
    r.L(u8("3")).L(u8("00")).L(u8("2")).L(u8("000")).L(u8("09")).B(10).B(1);
    return r;
}

TRegistro SegmentoQ(const TInfoCobranca &I, const TInfoBoleto &b, int Numero)
{
    TRegistro r = InicioDoSegmento(I, Numero, "Q");
    // A CPF wins when both numbers are filled. With neither, type 0 and a zero number keep the 16
    // characters in place.
    if (b.CPF > 0) r.L(u8("1")).N(15, b.CPF);
    else if (b.CNPJ > 0) r.L(u8("2")).N(15, b.CNPJ);
    else r.L(u8("0")).N(15, 0);
    r.A(b.Sacado, 40)
        .A(Funcoes::MyEndereco2(b.Endereco, b.Numero, b.Complemento), 40)
        .A(b.Bairro, 15)
        .N(8, b.CEP)
        .A(b.Cidade, 15)
        .A(b.UF, 2)
        .L(u8("0"))
        .N(15, 0)
        .B(40)
        .L(u8("000"))
        .B(20)
        .B(8);
    return r;
}

// Carries the fine, dated like the interest in segment P, and the first two instruction lines. M
// must come from Mensagem; slices past its end are empty and turn into blanks.
TRegistro SegmentoR(const TInfoCobranca &I, const TInfoBoleto &b, int Numero, const QString &M)
{
    const bool multa = b.ValorDaMulta > Currency();
    TRegistro r = InicioDoSegmento(I, Numero, "R");
    r.B(48)
        .L(multa ? u8("1") : u8("0"))
        .D8(multa ? b.DataDeVencimento + b.DiasParaMulta : TDateTime())
        .V(15, multa ? b.ValorDaMulta : Currency())
        .B(10)
        .A(M.mid(0, 40), 40)
        .A(M.mid(40, 40), 40)
        .B(61);
    return r;
}

TRegistro SegmentoS(const TInfoCobranca &I, int Numero, const QString &M)
{
    TRegistro r = InicioDoSegmento(I, Numero, "S");
    r.B(1);
    // Offsets 80, 120, 160, 200 and 240 are lines three to seven, continuing where segment R
    // stopped.
    for (int i = 80; i < 280; i += 40) r.A(M.mid(i, 40), 40);
    r.B(22);
    return r;
}

TRegistro RodapeDoLote(const TInfoCobranca &I, int Segmentos)
{
    TRegistro r;
    // The lot count includes its own header and trailer, hence the 2. Two slips of bank 104 make 8
    // segments and a count of 10; for bank 1 they make 4 segments and a count of 6, and the next
    // field stays zero.
    r.N(3, I.Agente.Banco).N(4, 1).L(u8("5")).B(9).N(6, Segmentos + 2).N(6, I.Agente.Banco == 1 ? 0 : Segmentos);
    r.V(17, Currency());
    for (int i = 0; i < 3; ++i) r.N(6, 0).V(17, Currency());
    r.B(8).B(117);
    return r;
}

// Registros counts the whole file, this trailer included.
TRegistro RodapeDoArquivo(const TInfoCobranca &I, int Registros)
{
    TRegistro r;
    r.N(3, I.Agente.Banco).L(u8("9999")).L(u8("9")).B(9).N(6, 1).N(6, Registros).N(6, 0).B(205);
    return r;
}

// The CNAB 240 records of the slips: bank 104 writes P, Q, R and S a slip, bank 1 P and Q.
QStringList Cnab240(const TInfoCobranca &I, const QList<TInfoBoleto> &Boletos, int NumeroDoArquivo,
                    int NumeroDaRemessa, bool Mostra)
{
    // Bank 1 is the exception here; any other bank would get the four-segment form, so callers
    // must check the bank beforehand.
    const bool bb = I.Agente.Banco == 1;
    QStringList linhas{Cabecalho(I, NumeroDoArquivo).Texto(), CabecalhoDoLote(I, NumeroDaRemessa).Texto()};
    int n = 0;
    for (const TInfoBoleto &b : Boletos) {
        if (Mostra) Remessa::MostraEnvio(b);
        linhas << SegmentoP(I, b, n + 1).Texto();
        linhas << SegmentoQ(I, b, n + 2).Texto();
        // The numbers run on across slips without starting again: with four segments a slip, the
        // first has 1 to 4 and the second 5 to 8. After the loop n is the number of segments that
        // the trailers build on.
        n += 2;
        if (!bb) {
            const QString m = Mensagem(b);
            linhas << SegmentoR(I, b, n + 1, m).Texto();
            linhas << SegmentoS(I, n + 2, m).Texto();
            n += 2;
        }
    }
    // Four records lie outside the segments, namely the header and trailer of the file and those
    // of the lot, so 8 segments give 12 records in the file trailer.
    linhas << RodapeDoLote(I, n).Texto();
    linhas << RodapeDoArquivo(I, n + 4).Texto();
    return linhas;
}

// ---- CNAB 400, bank 356

QString Registro400(TRegistro r, int Sequencia) { return r.N(6, Sequencia).Texto(); }

// The fields here add up to 394 characters, as they do in the detail and the trailer; Registro400
// completes the 400 with the six-digit sequence. The header is always record 1.
QString Cabecalho400(const TInfoCobranca &I)
{
    const auto &a = I.Agente;
    TRegistro r;
    r.L(u8("0"))
        .L(u8("1REMESSA01COBRANCA       "))
        .L(u8("0"))
        .N(4, a.Agencia)
        .L(u8("0"))
        .N(7, a.CodigoDoCedente)
        .B(7)
        .A(a.Cedente, 30)
        .N(3, a.Banco)
        .A(NomeDoBanco(qint16(a.Banco)), 15)
        .D6(UNCobranca_AT::Agora())
        .L(u8("01600BPI"))
        .B(286);
    return Registro400(r, 1);
}

QString Detalhe400(const TInfoCobranca &I, const TInfoBoleto &b, int Sequencia)
{
    const auto &a = I.Agente;
    const bool desconto = TemDesconto(b);
    TRegistro r;
    r.L(u8("1"))
        .L(u8("02"))
        .N(14, Remessa::CNPJDaEmpresa())
        .L(u8("0"))
        .N(4, a.Agencia)
        .L(u8("0"))
        .N(7, a.Conta)
        .B(7)
        .A(FuncoesEDI::DS_Int(15, double(b.CodigoCompleto)), 25)
        .L(u8("00"))
        .N(7, double(Modulo(b.CodigoCompleto, 7)))
        .L(u8("0"))
        .N(2, b.DiasParaMulta)
        .L(u8("0"))
        .V(13, b.ValorDaMulta)
        .B(7)
        .B(9)
        .B(1)
        .L(u8("00"))
        .L(u8("5"))
        .L(u8("01"))
        .N(10, double(Modulo(b.CodigoCompleto, 10)))
        .D6(b.DataDeVencimento)
        .V(13, b.ValorDaConta)
        .N(3, a.Banco)
        .L(u8("00000"))
        .L(u8("01"))
        .L(u8("N"))
        .D6(Emissao(b))
        .L(u8("99"))
        .B(2)
        .L(u8("0"))
        .V(12, b.ValorDosJuros);
    // Both branches add 19 characters, a six-digit date and a 13-digit amount.
    if (desconto) r.D6(b.Descontos[size_t(b.PrimeiroDesconto)].Data).V(13, b.Descontos[size_t(b.PrimeiroDesconto)].Valor);
    else r.L(u8("000000")).V(13, Currency());
    r.V(13, Currency()).V(13, b.Abatimento);
    if (b.CPF > 0) {
        // The CPF is split to fill the 14 positions of a CNPJ: 12345678909 becomes 123456789, 000
        // and 09.
        const QString cpf = FuncoesEDI::DS_Int(11, b.CPF);
        r.L(u8("01")).L(cpf.left(9)).L(u8("000")).L(cpf.right(2));
    } else if (b.CNPJ > 0) {
        r.L(u8("02")).N(14, b.CNPJ);
    } else {
        r.L(u8("00")).N(14, 0);
    }
    r.A(b.ClienteNome, 40)
        .A(Funcoes::MyEndereco2(b.Endereco, b.Numero, b.Complemento), 40)
        .A(b.Bairro, 12)
        .N(8, b.CEP)
        .A(b.Cidade, 15)
        .A(b.UF, 2)
        .A(Funcoes::DadosDaEmpresa().RazaoSocial, 40)
        .L(u8("0"))
        .L(u8("07"));
    return Registro400(r, Sequencia);
}

// Detalhes counts slips alone, while Sequencia counts records: three slips end with a trailer of
// sequence 5.
QString Rodape400(int Detalhes, Currency Soma, int Sequencia)
{
    TRegistro r;
    r.L(u8("9")).N(6, Detalhes).V(13, Soma).B(374);
    return Registro400(r, Sequencia);
}

} // namespace

namespace UNCobranca_AT {

std::function<TDateTime()> Agora = [] { return TDateTime::now(); };
// The working folder may be relative, and a file URL needs an absolute path, hence the conversion.
std::function<bool(const QString &)> AbrePasta = [](const QString &Pasta) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(Pasta).absoluteFilePath()));
};

void SubErrro() { Funcoes::MyExcept(u8("Erro no envio do arquivo remessa.")); }

// Builds the records without claiming numbers, touching the disk or showing the wait window; the
// caller supplies both numbers.
QStringList Registros(const TInfoCobranca &I, const QList<TInfoBoleto> &Boletos, int NumeroDoArquivo,
                      int NumeroDaRemessa)
{
    return Cnab240(I, Boletos, NumeroDoArquivo, NumeroDaRemessa, false);
}

// Checks come before the folder is made and a number claimed, so a wrong bank or portfolio uses up
// nothing. An empty list is noticed after the file number is claimed but before the remittance
// number is.
QString EnviaCobranca(const TInfoCobranca &I, const QList<TInfoBoleto> &Boletos)
{
    DataBase::AssertTransaction();
    const auto &a = I.Agente;
    if (a.Banco != 104) Funcoes::Nunca(u8("Banco não preparado para a cobrança registrada."));
    if (a.Carteira != 1 && a.Carteira != 12 && a.Carteira != 82) SubErrro();
    const QString pasta = Remessa::PastaDoArquivo(u8("Bancos/") + FuncoesEDI::DS_Int(3, a.Banco) + u8("/Remessa"));
    const int numero = Remessa::NumeroDoArquivo(u8("_AT"), a.Codigo);
    const QString arquivo = pasta + Remessa::NomeDoArquivo(numero);
    {
        // This block ends the wait window before the question below is asked. The path is returned
        // whatever the answer.
        TAguardeRemessa aguarde;
        if (Boletos.isEmpty()) return QString();
        const int remessa =
            DataBase::Seq_ID(u8("#AGC.") + QString::number(a.Codigo) + u8("_Remessa"), QString(), 0, 2147483647);
        const QStringList linhas = Cnab240(I, Boletos, numero, remessa, true);
        Remessa::Grava(linhas, 240, qint16(a.Banco), arquivo, [] { SubErrro(); });
    }
    if (Funcoes::Confirma(u8("Arquivo de cobrança gravado com sucesso em: \n\n") + arquivo
                          + u8("\n\nVocê deseja abrir a pasta recipiente agora?")))
        AbrePasta(pasta);
    return arquivo;
}

} // namespace UNCobranca_AT

namespace UNCobranca_CR {

void SubErrro() { Funcoes::MyExcept(u8("Erro no envio do arquivo remessa.")); }

// Unlike the text-file variant it asks nothing at the end. File numbers come from a sequence of
// its own, while the remittance number shares the agent's "_Remessa" sequence with the other
// variant.
QString EnviaCobranca(const TInfoCobranca &I, const QList<TInfoBoleto> &Boletos)
{
    DataBase::AssertTransaction();
    const auto &a = I.Agente;
    // The record width follows from the bank and also selects the builder further down: 240 or
    // 400.
    int largura = 0;
    if (a.Banco == 1) {
        if (a.VariacaoPosto < 1) Funcoes::Nunca(u8("Parâmetro variação não informado."));
        if (a.Carteira != 17) Funcoes::Nunca(u8("Carteira não registrada."));
        largura = 240;
    } else if (a.Banco == 356) {
        if (a.Carteira != 20) Funcoes::Nunca(u8("Carteira não registrada."));
        largura = 400;
    } else {
        Funcoes::Nunca(u8("Banco não preparado para a cobrança registrada."));
    }
    const QString pasta = Remessa::PastaDoArquivo(u8("CR/") + FuncoesEDI::DS_Int(3, a.Banco));
    const int numero = Remessa::NumeroDoArquivo(u8("_Arquivo"), a.Codigo);
    const QString arquivo = pasta + Remessa::NomeDoArquivo(numero);
    TAguardeRemessa aguarde;
    // Bit 32 is tested alone, so a status of 33 is left out and 31 is kept. The emptiness test
    // comes after this filter, so a list of left-out slips writes no file.
    QList<TInfoBoleto> boletos;
    for (const TInfoBoleto &b : Boletos)
        if (!(b.CobrancaStatus & 32)) boletos << b;
    if (boletos.isEmpty()) return QString();
    QStringList linhas;
    if (largura == 240) {
        const int remessa =
            DataBase::Seq_ID(u8("#AGC.") + QString::number(a.Codigo) + u8("_Remessa"), QString(), 0, 2147483647);
        linhas = Cnab240(I, boletos, numero, remessa, true);
    } else {
        linhas << Cabecalho400(I);
        Currency soma;
        for (const TInfoBoleto &b : boletos) {
            Remessa::MostraEnvio(b);
            // linhas.size() + 1 is the number of the record about to be added: the header is 1, so
            // the first slip is 2.
            linhas << Detalhe400(I, b, linhas.size() + 1);
            // Sums the full amounts, matching the amount field of the detail records; rebates are
            // not subtracted from the trailer's total.
            soma += b.ValorDaConta;
        }
        linhas << Rodape400(int(boletos.size()), soma, linhas.size() + 1);
    }
    Remessa::Grava(linhas, largura, qint16(a.Banco), arquivo, [] { SubErrro(); });
    return arquivo;
}

} // namespace UNCobranca_CR
