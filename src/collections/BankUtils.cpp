/*
 * Computes the check digits, bar codes, typeable lines and printed identifiers of Brazilian bank
 * slips, and splits the magnetic line of a cheque into its numbers. The bank number picks a
 * weighting rule in DVBanco and a 25-digit free field in CampoLivre; CodigoDeBarras wraps that
 * field into 44 digits, which LinhaDigitavel regroups. Nothing is kept between calls: results go
 * to return values or reference parameters, and a refused input raises an exception, except in
 * CMC7Campos2, which returns false. ConstantesDoBoleto has to run before CodigoDeBarras on the
 * same AgenciaCedente, because for bank 356 the latter replaces that text.
 */
#include "collections/BankUtils.h"

#include "core/values/Exception.h"
#include "core/values/Funcoes.h"

#include <QtCore/QDate>

namespace BankUtils {

namespace {

// The 1-based characters From..To of S.
QString Trecho(const QString &S, int From, int To) { return S.mid(From - 1, To - From + 1); }

// N(w): Value zero-filled to Width, cut to its last Width digits when longer.
QString Campo(int Width, qint64 Value)
{
    // The sign is dropped, since a minus would take the place of a digit: Campo(4, -12) gives
    // "0012".
    const QString s = QString::number(Value < 0 ? -Value : Value);
    // Cutting on the left keeps the field at its exact width, which the fixed positions of the bar
    // code depend on: Campo(4, 123456) gives "3456".
    return s.size() > Width ? s.right(Width) : s.rightJustified(Width, u'0');
}

qint64 Potencia10(int k)
{
    // Integer multiplication keeps the power exact, up to k = 18 in 64 bits. It is used as a
    // modulus to keep the last k digits: 12345678 % Potencia10(7) is 2345678.
    qint64 p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

int Digito(QChar c)
{
    // Only ASCII digits pass, so a letter, a point or a minus sign stops the calculation instead
    // of entering a sum as a wrong value.
    if (c < u'0' || c > u'9') throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(c));
    return c.unicode() - u'0';
}

// The digits of S times the weights counted from its rightmost digit, cycling through Pesos.
int SomaPonderada(const QString &S, std::initializer_list<int> Pesos)
{
    const QList<int> pesos(Pesos);
    int soma = 0;
    // For "12345" and weights 9 down to 2 this adds 5*9, 4*8, 3*7, 2*6 and 1*5, giving 115.
    // Because the weights start at the right, leading zeros do not change the sum.
    for (qsizetype i = S.size() - 1, k = 0; i >= 0; --i, ++k)
        soma += Digito(S[i]) * pesos[k % pesos.size()];
    return soma;
}

// Weights 2, 1 from the right, a product above 9 losing 9: the common modulus-10 sum.
int SomaModulo10(const QString &S)
{
    int soma = 0;
    for (qsizetype i = S.size() - 1, k = 0; i >= 0; --i, ++k) {
        int p = Digito(S[i]) * (k % 2 == 0 ? 2 : 1);
        // Taking 9 away equals adding the two digits of the product: 8*2 = 16 becomes 7, which is
        // 1 + 6.
        if (p > 9) p -= 9;
        soma += p;
    }
    return soma;
}

int DezMenosModulo10(const QString &S)
{
    // The digit completes the sum to a multiple of ten. "1234" sums 8+3+4+1 = 16 and gives 4; "19"
    // sums 9+1 = 10, where 10 - 0 is no single digit and becomes 0.
    const int r = 10 - SomaModulo10(S) % 10;
    return r == 10 ? 0 : r;
}

qint64 TextoParaInt64(const QString &S)
{
    // Without this test the loop would turn an empty text into 0, a valid-looking number.
    if (S.isEmpty()) throw EConvertError(QStringLiteral("'' não é um valor inteiro válido."));
    qint64 v = 0;
    for (QChar c : S) v = v * 10 + Digito(c);
    return v;
}

QString Algarismo(int d) { return QString::number(d); }

// Own number in groups of 2, 3, 3 and 3 digits joined by points.
QString EmGrupos(qint64 NossoNumero)
{
    const QString s = Campo(11, NossoNumero % Potencia10(11));
    return s.left(2) + u'.' + s.mid(2, 3) + u'.' + s.mid(5, 3) + u'.' + s.mid(8, 3);
}

// A "." after the fifth character.
QString ComPonto(const QString &S) { return S.left(5) + u'.' + S.mid(5); }

bool LinhaValida(const QString &S)
{
    // The length is checked first so that the indexing below stays in range. The accepted shape is
    // "<", 8 digits, "<", 10 digits, ">", 12 digits, ":".
    if (S.size() != 34) return false;
    for (int i = 1; i <= 34; ++i) {
        const QChar c = S[i - 1];
        switch (i) {
        case 1:
        case 10:
            if (c != u'<') return false;
            break;
        case 21:
            if (c != u'>') return false;
            break;
        case 34:
            if (c != u':') return false;
            break;
        default:
            if (c < u'0' || c > u'9') return false;
        }
    }
    return true;
}

} // namespace

QList<QPair<int, QString>> TiposDeCobranca()
{
    return {{0, QStringLiteral("(Nenhuma)")}, {1, QStringLiteral("Bancária")}, {2, QStringLiteral("Recibo")},
            {200, QStringLiteral("MultiBank")}};
}

QList<QPair<int, QString>> FormasDeEnvio()
{
    return {{1, QStringLiteral("Arquivo Texto")}, {2, QStringLiteral("Pré-Impresso")}, {3, QStringLiteral("Gráfico")}};
}

QList<QPair<int, QString>> LayoutsDeRetorno()
{
    // The codes do not follow the list order, so a position in the list is not a code: position 1
    // holds 7.
    return {{0, QStringLiteral("(Nenhum)")}, {7, QStringLiteral("CNAB240")}, {5, QStringLiteral("CNAB400/CBR643")},
            {4, QStringLiteral("CBR120")}, {129, QStringLiteral("Multibank")}};
}

QString DVBB(const QString &S)
{
    // "12345" sums 115, and 115 % 11 = 5 is the digit itself, not its complement to 11. A
    // remainder of 10 has no single digit and is written "X".
    const int r = SomaPonderada(S, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    return r == 10 ? QStringLiteral("X") : Algarismo(r);
}

QString DVBANESPA(qint64 Valor)
{
    if (Valor < 0 || Valor > Potencia10(16))
        Funcoes::MyExcept(QStringLiteral("Base inválida para o cálculo do dígito verificador."));
    // The digit completes the sum to a multiple of ten: 123 gives 3*3 + 2*7 + 1*9 = 32, so 8. The
    // outer modulo turns a 10 into 0.
    const int soma = SomaPonderada(Campo(15, Valor % Potencia10(15)), {3, 7, 9, 1});
    return Algarismo((10 - soma % 10) % 10);
}

QString DVMULTIBANK(const QString &S)
{
    int soma = 0;
    // Here the weights grow from the left, so leading zeros do change the result: "123" gives
    // 1+4+9 = 14, then 14 % 11 = 3, while "0123" gives 2+6+12 = 20, then 9.
    for (qsizetype i = 0; i < S.size(); ++i) soma += Digito(S[i]) * int(i + 1);
    return Algarismo(soma % 11 % 10);
}

QString DVCEF(const QString &S)
{
    // "1234" sums 8+9+8+5 = 30, the remainder is 8 and the digit 3. Remainders 0 and 1 would give
    // 11 and 10, and both become 0.
    const int r = 11 - SomaPonderada(S, {2, 3, 4, 5, 6, 7, 8, 9}) % 11;
    return Algarismo(r >= 10 ? 0 : r);
}

QString DVBRADESCO(const QString &S)
{
    int r = SomaPonderada(S, {2, 3, 4, 5, 6, 7}) % 11;
    if (r > 1) r = 11 - r;
    return r == 1 ? QStringLiteral("P") : Algarismo(r);
}

QString DVITAU(const QString &S) { return Algarismo(DezMenosModulo10(S)); }

QString DVREAL(const QString &S)
{
    int soma = 0;
    for (qsizetype i = S.size() - 1, k = 0; i >= 0; --i, ++k) {
        const QChar c = S[i];
        // Unlike Digito, this counts a character that is no digit as zero instead of raising; it
        // still takes its place in the alternation of weights.
        const int d = (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
        int p = d * (k % 2 == 0 ? 2 : 1);
        if (p > 9) p %= 9;
        soma += p;
    }
    const int r = 10 - soma % 10;
    return Algarismo(r == 10 ? 0 : r);
}

QString DVHSBC(qint64 Valor)
{
    // Same weights as DVBB, but a remainder of 10 becomes 0 instead of "X", so the result is
    // always numeric and CampoLivre can convert it back to a number.
    return Algarismo(SomaPonderada(QString::number(Valor), {9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

QString DVUNIBANCO(const QString &S) { return Algarismo(DezMenosModulo10(S)); }

QString DVSICREDI(const QString &S) { return DVCEF(S); }

void DVBanco(const QVariant &Valor, qint16 Banco, bool Estrito, QString &DV)
{
    // Text is passed on with its leading zeros, which count for DVMULTIBANK; a number has none.
    const bool texto = Valor.typeId() == QMetaType::QString;
    const QString s = texto ? Valor.toString() : QString::number(Valor.toLongLong());
    // Evaluated only for the banks whose rule takes a number, so the other rules never pay for, or
    // fail on, the conversion.
    const auto numero = [&] { return texto ? TextoParaInt64(s) : Valor.toLongLong(); };
    switch (Banco) {
    case 1: DV = DVBB(s); return;
    case 33: DV = DVBANESPA(numero()); return;
    case 99: DV = DVMULTIBANK(s); return;
    case 104: DV = DVCEF(s); return;
    case 237: DV = DVBRADESCO(s); return;
    case 341: DV = DVITAU(s); return;
    case 356: DV = DVREAL(s); return;
    case 399: DV = DVHSBC(numero()); return;
    case 409: DV = DVUNIBANCO(s); return;
    case 748: DV = DVSICREDI(s); return;
    default:
        // When not strict, an unknown bank leaves DV as the caller passed it, so the caller has to
        // set it beforehand.
        if (Estrito) {
            DV = QStringLiteral(" ");
            Funcoes::MyExcept(QStringLiteral("Banco não reconhecido para cálculo de DV"));
        }
    }
}

QChar DVBanco_Nw(qint16 Banco, qint64 Valor)
{
    QString dv;
    DVBanco(QVariant(Valor), Banco, true, dv);
    // The first character exists because in strict mode DVBanco either writes one character or
    // raises.
    return dv.at(0);
}

QChar DVBanco_Nw(qint16 Banco, const QString &Valor)
{
    QString dv;
    DVBanco(QVariant(Valor), Banco, true, dv);
    return dv.at(0);
}

QChar DVAgencia(qint16 Banco, qint32 Agencia) { return Banco == 1 ? DVBanco_Nw(1, qint64(Agencia)) : QChar(u' '); }

QChar DVConta(qint16 Banco, qint32 Agencia, qint32 Conta)
{
    if (Banco == 1) return DVBanco_Nw(1, qint64(Conta));
    // The digit covers branch, the fixed "870" and account as 15 characters, so the same account
    // number has different digits in different branches.
    if (Banco == 104) return DVBanco_Nw(104, Campo(4, Agencia) + QStringLiteral("870") + Campo(8, Conta));
    return u' ';
}

QChar DVAgencia_Conta(qint16, qint32, qint32) { return u' '; }

int DVAC(const QString &S43)
{
    // Remainders 0 and 1 would give 11 and 10, so both become 1, and remainder 10 gives 1 as well.
    // The general digit of the bar code is thus between 1 and 9, never 0.
    const int r = SomaPonderada(S43, {2, 3, 4, 5, 6, 7, 8, 9}) % 11;
    return r <= 1 ? 1 : 11 - r;
}

int DVCampoLivre(const QString &S) { return DezMenosModulo10(S); }

int DV033_12(const QString &S) { return DVCampoLivre(S); }

int DV033_234567(const QString &S) { return SomaPonderada(S, {2, 3, 4, 5, 6, 7}) % 11; }

int DV(const QString &S)
{
    // Ten times the sum modulo 11 is the complement to 11 in one step: "1234" sums 30, and 300 %
    // 11 = 3, the same digit DVCEF finds as 11 - 8.
    const int r = SomaPonderada(S, {2, 3, 4, 5, 6, 7, 8, 9}) * 10 % 11;
    return r == 10 ? 0 : r;
}

int FatorDeVencimento(TDateTime Vencimento)
{
    // The factor counts days from this base: 2000-07-03 gives 1000, 2025-02-21 gives 9999 and
    // 2025-02-22, day 10000, gives 1000 again. Day 19000 starts the next round at 1000.
    const qint64 dias = QDate(1997, 10, 7).daysTo(Vencimento.date());
    // Four digits run out on 2025-02-22: the banks start again at 1000 and keep counting, so a
    // factor never reads as "0000" (no due date).
    return int(dias > 9999 ? (dias - 1000) % 9000 + 1000 : dias);
}

TDateTime VencimentoDoFator(int Fator, TDateTime Referencia)
{
    if (Fator <= 0) return {};
    const QDate base(1997, 10, 7);
    const qint64 referencia = base.daysTo(Referencia.date());
    // A factor of 1000 or more recurs each 9000 days, so the loop moves on while the next
    // occurrence lies nearer to Referencia. Factor 1000 with 2025-03-01 (day 10007) goes from day
    // 1000 to 10000, that is 2025-02-22, and stops because 19000 is farther. On a tie the earlier
    // date stays.
    qint64 dias = Fator;
    // Factors below 1000 were only ever used before the restart.
    while (Fator >= 1000 && qAbs(dias + 9000 - referencia) < qAbs(dias - referencia)) dias += 9000;
    return TDateTime::fromDate(base.addDays(dias));
}

void ConstantesDoBoleto(int Tipo, qint16 Banco, qint32 Agencia, int TipoDeConta, qint32 Conta, qint32 Cedente,
                        int Carteira, const QList<qint32> &Extras, QString &TextoCarteira, QString &AgenciaCedente)
{
    // Both are emptied first, so an unhandled Tipo or Banco returns empty texts and not those of
    // an earlier slip.
    TextoCarteira.clear();
    AgenciaCedente.clear();
    if (Tipo == CobrancaRecibo) {
        AgenciaCedente = QStringLiteral("** RECIBO **");
        return;
    }
    if (Tipo == CobrancaMultiBank) {
        AgenciaCedente = QStringLiteral("** MULTIBANK **");
        return;
    }
    if (Tipo != CobrancaBancaria) return;
    // An empty list gives 0 here instead of failing; banks 1 and 748 print this value.
    const qint32 extra = Extras.value(0);
    const auto dv = [](qint16 b, const QVariant &v) {
        QString d;
        DVBanco(v, b, true, d);
        return d;
    };
    switch (Banco) {
    case 1:
        TextoCarteira = Campo(2, Carteira) + u'-' + Campo(2, extra) + dv(1, qint64(extra));
        AgenciaCedente = Campo(4, Agencia) + u'-' + dv(1, qint64(Agencia)) + u'/' + Campo(8, Conta) + u'-'
                         + dv(1, qint64(Conta));
        break;
    case 33:
        TextoCarteira = QStringLiteral("COB");
        AgenciaCedente = Campo(3, Agencia) + u' ' + Campo(2, TipoDeConta) + u' ' + Campo(5, Conta) + u' '
                         + dv(33, Campo(3, Agencia) + Campo(2, TipoDeConta) + Campo(5, Conta));
        break;
    case 104:
        if (Carteira == 1) {
            TextoCarteira = Campo(2, Carteira);
            // Branch and Cedente are joined arithmetically, Cedente taking six places: 123 and 45
            // give 123000045. The widening to 64 bits comes first because a branch of 2148 would
            // already overflow 32 bits.
            AgenciaCedente = Campo(4, Agencia) + u'/' + Campo(6, Cedente) + u'-'
                             + dv(104, qint64(Agencia) * 1000000 + Cedente);
        } else if (Carteira == 12 || Carteira == 82) {
            TextoCarteira = Carteira == 12 ? QStringLiteral("CR") : QStringLiteral("SR");
            AgenciaCedente = Campo(4, Agencia) + QStringLiteral(".870.") + Campo(8, Cedente) + u'-'
                             + dv(104, Campo(4, Agencia) + QStringLiteral("870") + Campo(8, Cedente));
        } else {
            Funcoes::Nunca(QStringLiteral("Carteira inválida."));
        }
        break;
    case 237:
        TextoCarteira = Campo(2, Carteira);
        AgenciaCedente = Campo(4, Agencia) + u'-' + dv(237, qint64(Agencia)) + u'/' + Campo(7, Conta) + u'-'
                         + dv(237, qint64(Conta));
        break;
    case 341:
        TextoCarteira = Campo(3, Carteira);
        AgenciaCedente = Campo(4, Agencia) + u'-' + Campo(5, Conta) + u'-' + dv(341, Campo(4, Agencia) + Campo(5, Conta));
        break;
    case 356:
        if (Carteira != 20) Funcoes::Nunca(QStringLiteral("Carteira inválida."));
        TextoCarteira = QStringLiteral("20");
        AgenciaCedente = Campo(4, Agencia) + u'/' + Campo(7, Cedente);
        break;
    case 399:
        if (Carteira != 2) Funcoes::Nunca(QStringLiteral("Carteira inválida."));
        TextoCarteira = QStringLiteral("CNR");
        AgenciaCedente = Campo(7, Cedente);
        break;
    case 409:
        TextoCarteira = QStringLiteral("ESPECIAL");
        AgenciaCedente = Campo(4, Agencia) + u'/' + Campo(6, Conta) + u'-' + dv(409, Campo(4, Agencia) + Campo(6, Conta));
        break;
    case 748:
        if (Carteira != 1) Funcoes::Nunca(QStringLiteral("Carteira inválida."));
        TextoCarteira = QStringLiteral("SR");
        AgenciaCedente = Campo(4, Agencia) + u'.' + Campo(2, extra) + u'.' + Campo(5, Cedente);
        break;
    default:
        break;
    }
}

namespace {

// The noreturn mark lets the cases of CampoLivre end in this call without a return value or a fall
// into the next bank; it holds only as long as MyExcept raises.
[[noreturn]] void CarteiraInvalida() { Funcoes::MyExcept(QStringLiteral("Carteira inválida.")); }

// The value coded in a bar code: cents, truncated.
qint64 CentavosDoBoleto(const TInfoBoletoBanco &I) { return (I.ValorDaConta - I.Abatimento).raw() / 100; }

void SubMultiBank(const TInfoBoletoBanco &I, QString &Codigo, QString &NossoNumero)
{
    if (I.Cedente == 0) Funcoes::MyExcept(QStringLiteral("Código do cedente inválido."));
    // A slip that groups accounts takes its year from today, any other from its issue date. The
    // year enters the own number as three digits, 2025 as "025", so reissuing a grouped slip in
    // another year changes it.
    const QDate origem = I.QtdeDeContas != 0 ? QDate::currentDate() : I.DataDeEmissao.date();
    const QString k = Campo(6, I.Cedente) + Campo(6, I.CodigoDeBaixa) + u'2' + Campo(3, origem.year() % 1000);
    QString c = QStringLiteral("0991") + Campo(12, CentavosDoBoleto(I)) + I.DataDeVencimento.date().toString(u"ddMMyyyy")
                + k + DVMULTIBANK(k);
    // The digit is calculated over the 41 characters before it is inserted as the fifth; the order
    // matters because the weights depend on position.
    c.insert(4, DVMULTIBANK(c));
    if (c.size() != 42) Funcoes::MyExcept(QStringLiteral("Código de barras inválido."));
    Codigo = c;
    // The last 17 characters are the 16 of k and their check digit.
    NossoNumero = c.mid(25, 17);
}

QString CampoLivreBanespa(const TInfoBoletoBanco &I, QString &NossoNumero)
{
    if (I.Agencia <= 0) Funcoes::MyExcept(QStringLiteral("Agência não informada."));
    if (I.Conta <= 0) Funcoes::MyExcept(QStringLiteral("Conta não informada."));
    if (I.TipoDeConta <= 0) Funcoes::MyExcept(QStringLiteral("Tipo de Conta não informada."));
    // Ten digits, followed by their check digit, 7 digits of the code and the fixed five make 23;
    // the two digits added at the end complete the 25 of the free field.
    const QString conta = Campo(3, I.Agencia) + Campo(2, I.TipoDeConta) + Campo(5, I.Conta);
    const QString s = conta + DVBANESPA(TextoParaInt64(conta)) + Campo(7, I.CodigoDeBaixa % Potencia10(7))
                      + QStringLiteral("00033");
    int f = DV033_12(s);
    int r = DV033_234567(s + Algarismo(f));
    // A remainder of 1 would need 10 as second digit, so the first digit is raised and the second
    // recalculated. The first digit has weight 2: the remainder goes from 1 to 3, or to 5 when 9
    // wraps to 0, so one pass is enough.
    while (r == 1) {
        f = (f + 1) % 10;
        r = DV033_234567(s + Algarismo(f));
    }
    // The printed own number carries ten digits of the code, while the bar code above carries
    // seven.
    const qint64 nn = I.CodigoDeBaixa % Potencia10(10);
    const QString t = Campo(10, nn);
    NossoNumero = t.left(3) + u' ' + t.mid(3) + u' ' + DVBANESPA(nn);
    return s + Algarismo(f) + Algarismo(r == 0 ? 0 : 11 - r);
}

QString CampoLivre(const TInfoBoletoBanco &I, QString &AgenciaCedente, QString &NossoNumero)
{
    const qint64 nb = I.CodigoDeBaixa;
    // Each case has to return exactly 25 digits, or the length check in CodigoDeBarras refuses the
    // slip. When a width changes, another in the same case must make up for it.
    switch (I.Banco) {
    case 1: {
        if (I.Carteira != 17 && I.Carteira != 18) CarteiraInvalida();
        // A Cedente of up to six digits uses an 11-digit own number with check digit. A longer one
        // becomes part of the own number, without check digit: 1234567 and code 42 give
        // "12345670000000042".
        if (I.Cedente <= 999999) {
            const qint64 nn = nb % Potencia10(11);
            NossoNumero = EmGrupos(nn) + u'-' + DVBB(Campo(11, nn));
            return Campo(11, nb) + Campo(4, I.Agencia) + Campo(8, I.Conta) + Campo(2, I.Carteira);
        }
        NossoNumero = Campo(7, I.Cedente) + Campo(10, nb % Potencia10(10));
        return QStringLiteral("000000") + NossoNumero + Campo(2, I.Carteira);
    }
    case 33:
        return CampoLivreBanespa(I, NossoNumero);
    case 104: {
        if (I.Cedente <= 0) Funcoes::MyExcept(QStringLiteral("Código do cedente não informado."));
        const QString cedente = Campo(4, I.Agencia) + QStringLiteral("870") + Campo(8, I.Cedente);
        if (I.Carteira == 1) {
            const QString t = QStringLiteral("900") + Campo(4, I.Agencia) + Campo(11, nb % Potencia10(11));
            NossoNumero = t + u'-' + DVCEF(t);
            return u'1' + Campo(6, I.Cedente) + t;
        }
        if (I.Carteira == 12) {
            const QString t = u'9' + Campo(9, nb % Potencia10(9));
            NossoNumero = t + u'-' + DVCEF(t);
            return t + cedente;
        }
        if (I.Carteira == 82) {
            const QString t = QStringLiteral("82") + Campo(8, nb % Potencia10(8));
            NossoNumero = t + u'-' + DVCEF(t);
            return t + cedente;
        }
        CarteiraInvalida();
    }
    case 237: {
        if (I.Carteira != 6 && I.Carteira != 9) CarteiraInvalida();
        const qint64 nn = nb % Potencia10(11);
        NossoNumero = Campo(2, I.Carteira) + u'/' + EmGrupos(nn) + u'-' + DVBRADESCO(Campo(2, I.Carteira) + Campo(11, nn));
        return Campo(4, I.Agencia) + Campo(2, I.Carteira) + Campo(11, nn) + Campo(7, I.Conta) + u'0';
    }
    case 341: {
        if (I.Carteira != 174 && I.Carteira != 175) CarteiraInvalida();
        const QString conta = Campo(4, I.Agencia) + Campo(5, I.Conta);
        // This digit covers branch, account, Carteira and code together, while the one over the
        // account alone is calculated separately further on.
        const QString d1 = DVITAU(conta + Campo(3, I.Carteira) + Campo(8, nb));
        NossoNumero = Campo(3, I.Carteira) + u'-' + Campo(8, nb) + u'-' + d1;
        return Campo(3, I.Carteira) + Campo(8, nb) + d1 + conta + DVITAU(conta) + QStringLiteral("000");
    }
    case 356: {
        if (I.Carteira != 20) CarteiraInvalida();
        const QString d = DVREAL(Campo(13, nb) + Campo(4, I.Agencia) + Campo(7, I.Conta));
        NossoNumero = Campo(7, nb % Potencia10(7));
        // This check digit depends on the code of the slip, so the text can only be completed here
        // and not in ConstantesDoBoleto.
        AgenciaCedente = Campo(4, I.Agencia) + u'/' + Campo(7, I.Conta) + u'-' + d;
        return Campo(4, I.Agencia) + Campo(7, I.Conta) + d + Campo(13, nb);
    }
    case 399: {
        if (I.Carteira != 2) CarteiraInvalida();
        const qint64 a = nb % Potencia10(11);
        const QDate venc = I.DataDeVencimento.date();
        const qint64 d1 = DVHSBC(a).toLongLong();
        // Appends the first digit and a fixed 4 by arithmetic: code 123 has digit 6 (50 % 11) and
        // becomes 12364.
        const qint64 comD1 = (a * 10 + d1) * 10 + 4;
        // The second digit is taken from a plain sum, not from joined texts. With Cedente 1000 and
        // due date 2025-01-31 it is 1000 + 12364 + 310125 = 323489, whose digit is 4, so the own
        // number ends in 123644.
        const qint64 d2 = DVHSBC(I.Cedente + comD1 + venc.toString(u"ddMMyy").toLongLong()).toLongLong();
        NossoNumero = Campo(15, comD1 * 10 + d2);
        // The due date enters as day of the year and last digit of the year: 2025-01-31 gives
        // "031" and "5". The two check digits of the own number are not in the bar code.
        return Campo(7, I.Cedente) + Campo(13, a) + Campo(3, venc.dayOfYear()) + Campo(1, venc.year() % 10)
               + Campo(1, I.Carteira);
    }
    case 409: {
        if (I.Carteira != 20) CarteiraInvalida();
        const QString t = QStringLiteral("000") + Campo(11, nb % Potencia10(11));
        const QString td = t + Algarismo(DV(t));
        NossoNumero = t + u'-' + Algarismo(DV(t));
        return u'5' + Campo(7, I.Cedente) + QStringLiteral("00") + td.right(15);
    }
    case 748: {
        if (I.Carteira != 1) CarteiraInvalida();
        const qint64 nn = nb % Potencia10(8);
        const QString cedente = Campo(4, I.Agencia) + Campo(2, I.Posto) + Campo(5, I.Cedente);
        const QString d = DVSICREDI(cedente + Campo(8, nn));
        const QString s = (I.TipoSicredi == 1 ? QStringLiteral("1") : QStringLiteral("3")) + u'1' + Campo(8, nn) + d
                          + cedente + QStringLiteral("10");
        const QString t = Campo(8, nn);
        NossoNumero = t.left(2) + u'/' + t.mid(2) + u'-' + d;
        // The first 24 digits, which already contain the digit of the own number, get a last one
        // calculated over all of them.
        return s + DVSICREDI(s);
    }
    default:
        Funcoes::MyExcept(QStringLiteral("Banco não preparado para emissão de boleto bancário."));
    }
}

} // namespace

void CodigoDeBarras(const TInfoBoletoBanco &Info, QString &AgenciaCedente, QString &Codigo, QString &NossoNumero)
{
    // Emptied before any check, so a refusal never leaves the code of an earlier slip behind.
    // AgenciaCedente is not emptied, since it normally arrives filled.
    Codigo.clear();
    NossoNumero.clear();
    // This date has factor 1000, so any accepted due date fills the four digits of the factor
    // without leading zeros.
    if (Info.DataDeVencimento.date() < QDate(2000, 7, 3))
        Funcoes::MyExcept(QStringLiteral("Data de vencimento muito antiga."));
    // Handled before the checks below because that layout uses neither branch nor account.
    if (Info.Tipo == CobrancaMultiBank) {
        SubMultiBank(Info, Codigo, NossoNumero);
        return;
    }
    if (Info.Agencia <= 0) Funcoes::MyExcept(QStringLiteral("Agência não informada."));
    if (Info.Conta <= 0) Funcoes::MyExcept(QStringLiteral("Conta não informada."));
    if (Info.CodigoDeBaixa < 1 || Info.CodigoDeBaixa > 999999999999999LL)
        Funcoes::MyExcept(QStringLiteral("Código de baixa inválido."));
    // Kept in a local until the length check has passed, so NossoNumero and Codigo are filled
    // together or not at all.
    QString nosso;
    const QString livre = CampoLivre(Info, AgenciaCedente, nosso);
    QString c = Campo(3, Info.Banco) + u'9' + Campo(4, FatorDeVencimento(Info.DataDeVencimento))
                + Campo(10, CentavosDoBoleto(Info)) + livre;
    // DVAC needs the 43 digits without its own: 3 of the bank, the 9, 4 of the factor, 10 of the
    // amount and 25 of the free field. Its result then becomes the fifth digit, where
    // LinhaDigitavel reads it.
    c.insert(4, Algarismo(DVAC(c)));
    if (c.size() != 44) Funcoes::MyExcept(QStringLiteral("Código de barras inválido."));
    Codigo = c;
    NossoNumero = nosso;
}

void LinhaDigitavel(int Tipo, qint16, const QString &Codigo, QString &Linha)
{
    Linha.clear();
    if (Tipo == CobrancaMultiBank) {
        if (Codigo.size() != 42) Funcoes::MyExcept(QStringLiteral("Código de barras inválido."));
        // First and last position of each group, 1-based. They cover 1 to 42 without gap or
        // overlap and follow the parts SubMultiBank puts together, so a change of widths there
        // must be repeated here.
        const int cortes[][2] = {{1, 4}, {5, 5}, {6, 17}, {18, 25}, {26, 31}, {32, 37}, {38, 38}, {39, 41}, {42, 42}};
        QStringList grupos;
        for (const auto &c : cortes) grupos << Trecho(Codigo, c[0], c[1]);
        Linha = grupos.join(u'.');
        return;
    }
    if (Codigo.size() != 44) Funcoes::MyExcept(QStringLiteral("Código de barras inválido."));
    // Each group gets its own modulus-10 digit, so a typing error can be located by group; the
    // point after the fifth character is for reading only and comes after the calculation.
    const auto campo = [](const QString &s) { return ComPonto(s + Algarismo(DVCampoLivre(s))); };
    // The free field starts at position 20: its first 5 digits follow the bank and the 9, the
    // other 20 fill the next two groups.
    const QString f1 = campo(Trecho(Codigo, 1, 4) + Trecho(Codigo, 20, 24));
    const QString f2 = campo(Trecho(Codigo, 25, 34));
    const QString f3 = campo(Trecho(Codigo, 35, 44));
    // Factor and amount, 14 digits. Leading zeros are then removed, but three characters remain,
    // so a field of zeros ends as "000".
    QString f5 = Trecho(Codigo, 6, 19);
    while (f5.size() > 3 && f5.startsWith(u'0')) f5.remove(0, 1);
    Linha = f1 + QStringLiteral("  ") + f2 + QStringLiteral("  ") + f3 + QStringLiteral("  ") + Codigo[4]
            + QStringLiteral("    ") + f5;
}

bool CobrancaRegistrada(qint16 Banco, int Carteira) { return (Banco == 1 && Carteira == 17) || (Banco == 356 && Carteira == 20); }

void InvertString(const QString &S, QString &Resultado)
{
    // Built apart so that S and Resultado may be the same string.
    QString r;
    r.reserve(S.size());
    for (qsizetype i = S.size() - 1; i >= 0; --i) r += S[i];
    Resultado = r;
}

bool CMC7Campos2(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                 quint32 &Cheque, QString &DVConta, quint32 &Conta)
{
    // Linha is the caller's string and stays rewritten, even when the result is false.
    Linha.remove(u' ');
    if (Linha.size() == 30) {
        // Thirty characters are taken as the bare digits of the three groups, 8, 10 and 12, and
        // receive all four separators.
        Linha = u'<' + Trecho(Linha, 1, 8) + u'<' + Trecho(Linha, 9, 18) + u'>' + Trecho(Linha, 19, 30) + u':';
    } else if (Linha.size() == 32) {
        // Thirty-two characters are taken to have the two inner separators in whatever form the
        // reader sent them. The new first character shifts them to indexes 9 and 20, so it must be
        // added before they are overwritten.
        Linha.prepend(u'<');
        Linha[9] = u'<';
        Linha[20] = u'>';
        Linha.append(u':');
    } else if (Linha.size() == 34 && Linha[33] != u':') {
        Linha[33] = u':';
    }

    // The outputs are reset before validation, so a false result comes with zeros and empty texts.
    Banco = Agencia = 0;
    Cheque = Conta = 0;
    Compensacao.clear();
    DVCheque.clear();
    DVConta.clear();
    if (!LinhaValida(Linha)) return false;
    // Positions count the separators. Three and four digits fit 16 bits and the nine of the
    // account fit 32, so after LinhaValida these conversions cannot fail, and a zero below is a
    // zero in the line.
    const quint16 banco = Trecho(Linha, 2, 4).toUShort();
    const quint16 agencia = Trecho(Linha, 5, 8).toUShort();
    const quint32 cheque = Trecho(Linha, 14, 19).toUInt();
    const quint32 conta = Trecho(Linha, 23, 31).toUInt();
    if (banco == 0 || agencia == 0 || cheque == 0 || conta == 0) return false;
    Banco = banco;
    Agencia = agencia;
    Cheque = cheque;
    Conta = conta;
    Compensacao = Trecho(Linha, 11, 13);
    // The check digits are not extracted: success is marked with "*" in both.
    DVCheque = DVConta = QStringLiteral("*");
    return true;
}

} // namespace BankUtils
