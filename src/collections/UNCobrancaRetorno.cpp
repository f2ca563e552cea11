/*
 * Turns a bank's return file into a list of records, which a caller then walks with Primeiro, Fim,
 * Registro and Proximo. CarregaArquivo drives the work: it loads the lines, has the layout's
 * reader check header and trailer, then steps that reader's cursor from detail to detail, filling
 * a record at each stop. The readers share Linhas with the base and supply the hooks for one
 * layout: where details begin and end, and which columns hold what. The header hook has to run
 * before the detail hooks, since it sets the bank, the account or the credit date they rely on.
 * Trouble travels as text in Ocorrencia, and conversion errors thrown while fields are read are
 * caught and turned into that text.
 */
#include "collections/UNCobrancaRetorno.h"

#include "collections/BankUtils.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesEDI.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"

#include <QtCore/QDate>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace Retorno {

// Columns a to b (1-based, both included) of a line.
QString Col(const QString &L, int a, int b) { return L.mid(a - 1, b - a + 1); }

// A number field; blanks count as no number (0), anything else not a number raises.
qint64 Numero(const QString &S)
{
    const QString t = S.trimmed();
    return t.isEmpty() ? 0 : FuncoesEDI::DR_Int64(t);
}

// A whole number field compared with a value without raising: false for no number.
bool Igual(const QString &S, qint64 Valor)
{
    bool ok = false;
    // Compared as numbers, so zero filling does not matter: "00000012" equals 12. A blank field
    // equals nothing, not even 0, unlike in Numero.
    const qint64 v = S.trimmed().toLongLong(&ok);
    return ok && v == Valor;
}

// No number gives 0, which the callers treat as no valid bank or code: 0 is in none of their
// lists, so the file or line is refused instead of raising.
int Inteiro(const QString &S)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// A line count as the trailers write it, compared there as text: 12 lines must read "000012".
QString Seis(qint64 n) { return FuncoesEDI::DS_Int(6, double(n)); }

bool Brancos(const QString &S) { return S.trimmed().isEmpty(); }

} // namespace Retorno

using Retorno::Col;

// Has to run again whenever a text is written after the first cut, as CarregaArquivo does for its
// exception messages; the layout readers leave it to that method. The cut applies to the record's
// copy of the path, while arquivo_ keeps it whole.
void TRegistroDeRetorno::Ajusta()
{
    Arquivo = Funcoes::CortaTexto(Arquivo, 240);
    Ocorrencia = Funcoes::CortaTexto(Ocorrencia, 240);
    Descricao = Funcoes::CortaTexto(Descricao, 120);
    Memorando = Funcoes::CortaTexto(Memorando, 240);
    Favorecido = Funcoes::CortaTexto(Favorecido, 60);
    Nome = Funcoes::CortaTexto(Nome, 60);
    EMail = Funcoes::CortaTexto(EMail, 120);
    Historico = Funcoes::CortaTexto(Historico, 60);
}

// =============================================================================================
// The base

TCobrancaRetorno::TCobrancaRetorno(int Layout) : layout_(Layout) {}
TCobrancaRetorno::~TCobrancaRetorno() = default;

// Each code is the one the reader's constructor hands to the base, so Layout() answers with the
// code asked for; a new layout needs both places.
std::unique_ptr<TCobrancaRetorno> TCobrancaRetorno::Cria(int Layout)
{
    switch (Layout) {
    case 7: return std::make_unique<TCobrancaRetorno_CNAB240>();
    case 5: return std::make_unique<TCobrancaRetorno_CNAB400>();
    case 4: return std::make_unique<TCobrancaRetorno_CBR120>();
    case 129: return std::make_unique<TCobrancaRetorno_Multibank>();
    default: return nullptr;
    }
}

// Puts the bank in the three digits after the leading 1 and leaves eleven digits for the slip:
// bank 356 gives 135600000000000, which is where the range tested for that bank in the CNAB 400
// reader begins.
qint64 TCobrancaRetorno::BaseDoBanco(int Banco) { return 100000000000000LL + qint64(Banco) * 100000000000LL; }

// The slip's number may fill eleven digits at most; one more would run into the bank's digits and
// name another bank's slip. Bank 33 with 1234567890 gives 103301234567890, and a number out of
// range leaves the bare base.
qint64 TCobrancaRetorno::CodigoDeBaixa(qint64 Base, qint64 Numero)
{
    return Base + ((Numero < 0 || Numero >= 100000000000LL) ? 0 : Numero);
}

// Starts from a clean state, so one reader can load several files in turn. The walking cursor is
// left at -1: call Primeiro before reading records. Details are read even when the header was
// refused, so judge the file by Header.Ocorrencia and not by Count.
void TCobrancaRetorno::CarregaArquivo(const QString &FileName, TRegistroDeRetorno &Header, int &Count)
{
    registros_.clear();
    atual_ = -1;
    Linhas.clear();
    Header = {};
    Header.Arquivo = FileName;
    // Written in advance so that the early returns below all carry it; it is cleared once the
    // lines are in memory.
    Header.Ocorrencia = u8("Não é possível abrir o arquivo.");
    arquivo_.clear();
    Count = 0;
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.exists() || !info.isFile()) return Header.Ajusta();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) return Header.Ajusta();
    // Latin-1 makes one character of each byte, so column numbers stay byte positions. A decoding
    // that joins bytes would shift the columns after an accented name and upset the length checks.
    const QString texto = QString::fromLatin1(f.readAll());
    if (f.error() != QFileDevice::NoError) return Header.Ajusta();
    if (!texto.isEmpty()) {
        Linhas = texto.split(u'\n');
        // A final line end closes the last line; it does not begin another.
        if (Linhas.last().isEmpty()) Linhas.removeLast();
        // A carriage return left at the end would make each line one character too long for the
        // readers' exact length checks.
        for (QString &l : Linhas)
            if (l.endsWith(u'\r')) l.chop(1);
    }
    // An empty file stops here; the readers call Linhas.first() at once and need at least one
    // line.
    if (Linhas.isEmpty()) {
        Header.Ocorrencia = u8("Arquivo danificado");
        return Header.Ajusta();
    }
    arquivo_ = FileName;
    Header.Ocorrencia.clear();
    // Stays -1 when the reader refuses the file, because the readers set Count as the last step of
    // a successful header.
    Count = -1;
    try {
        QString nome;
        int sequencia = 0;
        TDateTime geracao;
        LeCabecalho(Header, nome, Count, sequencia, geracao);
    } catch (const Exception &e) {
        Header.Ocorrencia = e.message();
    }
    Header.Ajusta();

    // Kept for the case where an exception ends the detail loop early: Count then goes back to the
    // header's figure, while the records read so far stay in the list. On a normal end Count
    // becomes the real number of records.
    const int doCabecalho = Count;
    try {
        PrimeiroDetalhe();
        for (;;) {
            if (FimDosDetalhes()) {
                Count = int(registros_.size());
                break;
            }
            // Appended before it is read, so that an exception leaving LeDetalhe finds a record to
            // carry its message. The reference taken next holds until the following append.
            registros_.append(TRegistroDeRetorno{});
            TRegistroDeRetorno &r = registros_.last();
            r.Arquivo = FileName;
            int linha = 0;
            LeDetalhe(r, linha);
            // A line the reader let through must still have a value and both dates, and the first
            // one missing gives the message. A reason already written by the reader is kept. The
            // readers here do not fill ValorDoDocumento, so in practice ValorRecebido decides the
            // first test.
            if (r.Ocorrencia.isEmpty()) {
                if (r.ValorDoDocumento == Currency() && r.ValorRecebido == Currency())
                    r.Ocorrencia = u8("Valor do documento não informado");
                else if (r.DataDePagamento.value() <= 0)
                    r.Ocorrencia = u8("Data de pagamento não informada");
                else if (r.DataDoRepasse.value() <= 0)
                    r.Ocorrencia = u8("Data do repasse não informada");
            }
            r.Ajusta();
            // Has to come after LeDetalhe: reading a line may tell the CNAB 400 reader to step
            // over the next one.
            ProximoDetalhe();
        }
    } catch (const Exception &e) {
        if (!registros_.isEmpty()) {
            registros_.last().Ocorrencia = e.message();
            registros_.last().Ajusta();
        }
        Count = doCabecalho;
    }
}

// Correct for an empty list too: position 0 is then already past the end and Fim answers true.
void TCobrancaRetorno::Primeiro() { atual_ = 0; }
void TCobrancaRetorno::Proximo() { ++atual_; }
// Also true before Primeiro was called, since loading leaves the position at -1; a loop that omits
// Primeiro sees no records.
bool TCobrancaRetorno::Fim() const { return atual_ < 0 || atual_ >= registros_.size(); }

void TCobrancaRetorno::Registro(TRegistroDeRetorno &Rec, int &Number) const
{
    if (atual_ < 0 || atual_ >= registros_.size()) {
        Rec = {};
        return;
    }
    Rec = registros_[atual_];
    Number = atual_ + 1;
}

// Drops the records but keeps Linhas and the file name, which the next CarregaArquivo clears.
void TCobrancaRetorno::Limpa()
{
    registros_.clear();
    atual_ = -1;
}

// =============================================================================================
// Multibank: lines of 150 characters

TCobrancaRetorno_Multibank::TCobrancaRetorno_Multibank() : TCobrancaRetorno(129) {}

// A wrong first line means another layout ("não reconhecido"); a right first line with a wrong
// last line means a damaged file, for example one cut short. The other readers that check a
// trailer keep the same distinction.
void TCobrancaRetorno_Multibank::LeCabecalho(TRegistroDeRetorno &Rec, QString &, int &Count, int &, TDateTime &)
{
    const QString &p = Linhas.first();
    if (Linhas.size() < 2 || p.size() != 150 || !p.startsWith(u8("A2")) || Retorno::Inteiro(Col(p, 43, 45)) <= 0
        || Col(p, 80, 150) != u8("03") + QString(69, u' ')) {
        Rec.Ocorrencia = u8("Arquivo não reconhecido");
        return;
    }
    const QString &u = Linhas.last();
    if (u.size() != 150 || !u.startsWith(u'Z') || !Retorno::Brancos(Col(u, 25, 150))) {
        Rec.Ocorrencia = u8("Arquivo danificado");
        return;
    }
    // The count the trailer declares, not compared with the lines present; CarregaArquivo replaces
    // it with the number of records read when the details end normally.
    Count = FuncoesEDI::DR_Int(Col(u, 2, 7));
}

// The cursor is an index from 0, so 1 is the line after the header.
void TCobrancaRetorno_Multibank::PrimeiroDetalhe() { cursor_ = 1; }
void TCobrancaRetorno_Multibank::ProximoDetalhe() { ++cursor_; }
// The last line is the trailer and is left out: in a file of 5 lines the details are indexes 1 to
// 3, and a file of 2 lines has none.
bool TCobrancaRetorno_Multibank::FimDosDetalhes() { return cursor_ >= Linhas.size() - 1; }

void TCobrancaRetorno_Multibank::LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber)
{
    const QString &L = Linhas[cursor_];
    LineNumber = cursor_ + 1;
    Rec.Registro = LineNumber;
    Rec.Tipo = 200;
    if (L.size() != 150 || !L.startsWith(u'G')) {
        Rec.Ocorrencia = u8("Registro inválido");
        return;
    }
    // The line states its own place in the file, counted from 1 with the header included, so the
    // first detail must hold 2. A line lost on the way shows up as a mismatch on the lines after
    // it.
    if (!Retorno::Igual(Col(L, 101, 108), LineNumber)) {
        Rec.Ocorrencia = u8("Registro fora da seqüência");
        return;
    }
    try {
        // The last argument goes with the shape of the date field: the readers pass 2 for
        // six-digit dates and 0 or 1 for eight-digit ones. Check it whenever a column range
        // changes.
        Rec.DataDePagamento = FuncoesEDI::DR_DateTime(Col(L, 22, 29), 0);
        Rec.DataDoRepasse = Rec.DataDePagamento;
        Rec.ValorRecebido = FuncoesEDI::DR_Curr(Col(L, 82, 93));
        Rec.TarifaDeCobranca = FuncoesEDI::DR_Curr(Col(L, 94, 100));
        // The 44 characters of the bar code. Columns taken from barras count from its own start,
        // so its column 1 is column 38 of the line.
        const QString barras = Col(L, 38, 81);
        qint64 numero = 0;
        if (barras.startsWith(u8("0991"))) {
            // Builds an eleven-digit number, the most CodigoDeBaixa takes: "123" in columns 39 to
            // 41 and "456789" in 32 to 37 give 91123456789, and with the base below the code
            // 320091123456789.
            numero = Retorno::Numero(u8("91") + Col(barras, 39, 41) + Col(barras, 32, 37));
            Rec.DataDeVencimento = FuncoesEDI::DR_DateTime(Col(barras, 18, 25), 1);
        } else if (barras.startsWith(u8("9999"))) {
            numero = Retorno::Numero(Col(barras, 20, 29));
            const QString fator = Col(barras, 6, 9);
            // Since the factor restart one factor names a date every 9,000 days: the one
            // nearest the payment is meant.
            Rec.DataDeVencimento = fator == u8("0000")
                                       ? TDateTime()
                                       : BankUtils::VencimentoDoFator(FuncoesEDI::DR_Int(fator), Rec.DataDePagamento);
        } else {
            Rec.Ocorrencia = u8("Código de barras não reconhecido");
            return;
        }
        // One fixed base for both kinds of bar code; these records carry no bank number, Banco
        // stays 0.
        Rec.CodigoDeBaixa = CodigoDeBaixa(320000000000000LL, numero);
    } catch (const Exception &e) {
        Rec.Ocorrencia = e.message();
    }
}

// =============================================================================================
// CBR120: lines of 120 characters

TCobrancaRetorno_CBR120::TCobrancaRetorno_CBR120() : TCobrancaRetorno(4) {}

// The opening text is the same as in the CNAB 400 layout; the length of 120 characters tells the
// two apart.
void TCobrancaRetorno_CBR120::LeCabecalho(TRegistroDeRetorno &Rec, QString &, int &Count, int &, TDateTime &)
{
    const QString &p = Linhas.first();
    if (Linhas.size() < 2 || p.size() != 120 || !p.startsWith(u8("02RETORNO01COBRANCA"))
        || Col(p, 115, 120) != u8("000001")) {
        Rec.Ocorrencia = u8("Arquivo não reconhecido");
        return;
    }
    banco_ = Retorno::Inteiro(Col(p, 57, 59));
    if (banco_ != 33) {
        Rec.Ocorrencia = u8("Banco sem implantação de retorno");
        return;
    }
    const QString &u = Linhas.last();
    // The trailer must name the bank of the header ("9201033" for bank 33) and hold the number of
    // lines of the whole file, header and trailer included, so a file with lines missing is
    // refused.
    if (u.size() != 120 || Col(u, 1, 7) != u8("9201") + FuncoesEDI::DS_Int(3, banco_) || Col(u, 31, 31) != u8("C")
        || !Retorno::Brancos(Col(u, 38, 114)) || Col(u, 115, 120) != Retorno::Seis(Linhas.size())) {
        Rec.Ocorrencia = u8("Arquivo danificado");
        return;
    }
    // The credit date stands once, in the trailer, and LeDetalhe copies it into each line it
    // accepts; this is why the trailer has to be read before the details.
    credito_ = FuncoesEDI::DR_DateTime(Col(u, 32, 37), 2);
    Count = int(Linhas.size()) - 2;
}

void TCobrancaRetorno_CBR120::PrimeiroDetalhe() { cursor_ = 1; }
void TCobrancaRetorno_CBR120::ProximoDetalhe() { ++cursor_; }
bool TCobrancaRetorno_CBR120::FimDosDetalhes() { return cursor_ >= Linhas.size() - 1; }

void TCobrancaRetorno_CBR120::LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber)
{
    const QString &L = Linhas[cursor_];
    LineNumber = cursor_ + 1;
    Rec.Registro = LineNumber;
    Rec.Tipo = 1;
    Rec.Banco = qint16(banco_);
    if (!Retorno::Igual(Col(L, 115, 120), LineNumber)) {
        Rec.Ocorrencia = u8("Registro fora da seqüência");
        return;
    }
    try {
        // Worked out before the line is checked, so that a line refused below still tells which
        // slip it was about.
        Rec.CodigoDeBaixa = CodigoDeBaixa(BaseDoBanco(banco_), Retorno::Numero(Col(L, 13, 22)));
        if (L.size() != 120 || Col(L, 1, 1) != u8("1") || Col(L, 24, 25) != u8("06") || Col(L, 102, 102) != u8("C")) {
            Rec.Ocorrencia = u8("Registro não reconhecido");
            return;
        }
        Rec.DataDePagamento = FuncoesEDI::DR_DateTime(Col(L, 26, 31), 2);
        Rec.ValorRecebido = FuncoesEDI::DR_Curr(Col(L, 76, 88));
        Rec.TarifaDeCobranca = FuncoesEDI::DR_Curr(Col(L, 37, 49));
        Rec.DataDoRepasse = credito_;
    } catch (const Exception &e) {
        Rec.Ocorrencia = e.message();
    }
}

// =============================================================================================
// CNAB 400: lines of 400 characters

TCobrancaRetorno_CNAB400::TCobrancaRetorno_CNAB400() : TCobrancaRetorno(5) {}

QString TCobrancaRetorno_CNAB400::Ocorrencia356(int Codigo)
{
    static const QList<QPair<int, const char *>> lista = {
        {2, "Confirmação de entrega"},
        {3, "Registro recusado"},
        {4, "Baixado e creditado em conta Corrente"},
        {5, "Liquidação de título não registrado"},
        {6, "Liquidação normal"},
        {7, "Liquidação por conta"},
        {8, "Baixado protesto"},
        {9, "Baixado"},
        {10, "Baixado conforme instruções"},
        {12, "Abatimento concedido"},
        {13, "Abatimento cancelado"},
        {14, "Vencimento alterado"},
        {17, "Pago em cartório"},
        {18, "Confirmação de recebimento, instrução sustar protesto e baixar o título"},
        {19, "Confirmação de recebimento, instrução protestar"},
        {20, "Confirmação recebimento instr. Sustar protesto e conservar em carteira"},
        {21, "Sustação não acatada, título líquidado na data"},
        {22, "Número do cedente alterado"},
        {23, "Campo especial alterado"},
        {25, "Enviado a cartorio"},
        {24, "Confirmação recebimento instr. não protestar"},
        {26, "Protesto sustado"},
        {27, "Protesto não sustado"},
        {98, "Amortização"},
    };
    // Searched from the top, so the list need not be sorted (25 stands before 24); a new code can
    // go anywhere as long as it is not there yet.
    for (const auto &[c, t] : lista)
        if (c == Codigo) return u8(t);
    return {};
}

void TCobrancaRetorno_CNAB400::LeCabecalho(TRegistroDeRetorno &Rec, QString &, int &Count, int &, TDateTime &)
{
    // Blank lines after the trailer do not belong to the file.
    while (Linhas.size() > 1 && Retorno::Brancos(Linhas.last())) Linhas.removeLast();
    // Taken after the trimming above, since changing the list may invalidate references to its
    // lines.
    const QString &p = Linhas.first();
    if (Linhas.size() < 2 || p.size() != 400 || !p.startsWith(u8("02RETORNO01COBRANCA"))
        || Col(p, 395, 400) != u8("000001")) {
        Rec.Ocorrencia = u8("Arquivo não reconhecido");
        return;
    }
    banco_ = Retorno::Inteiro(Col(p, 77, 79));
    // These banks must match the cases of both switches in LeCampos. A bank added here alone would
    // fall into their defaults, with no slip number and no dates, and its lines would be refused
    // for the missing data.
    if (!QList<int>{1, 104, 237, 356, 399, 409, 748}.contains(banco_)) {
        Rec.Ocorrencia = u8("Banco sem implantação de retorno");
        return;
    }
    const QString &u = Linhas.last();
    // The size no longer counts the blank lines cut above; with them the trailer's own number
    // could not match.
    if (u.size() != 400 || !u.startsWith(u'9') || Col(u, 395, 400) != Retorno::Seis(Linhas.size())) {
        Rec.Ocorrencia = u8("Arquivo danificado");
        return;
    }
    Count = int(Linhas.size()) - 2;
}

void TCobrancaRetorno_CNAB400::PrimeiroDetalhe()
{
    cursor_ = 1;
    pulaTarifa_ = false;
}

// Steps two lines when LeCampos already took the tariff from the next line: a paid line at index 3
// with its tariff at 4 leads to index 5. The flag is cleared so that the following step is a
// single one again.
void TCobrancaRetorno_CNAB400::ProximoDetalhe()
{
    cursor_ += pulaTarifa_ ? 2 : 1;
    pulaTarifa_ = false;
}

bool TCobrancaRetorno_CNAB400::FimDosDetalhes() { return cursor_ >= Linhas.size() - 1; }

void TCobrancaRetorno_CNAB400::LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber)
{
    const QString &L = Linhas[cursor_];
    LineNumber = cursor_ + 1;
    Rec.Registro = cursor_;
    Rec.Tipo = 1;
    if (!Retorno::Igual(Col(L, 395, 400), LineNumber)) {
        Rec.Ocorrencia = u8("Registro fora da seqüência");
        return;
    }
    try {
        LeCampos(Rec, L);
    } catch (const Exception &e) {
        Rec.Ocorrencia = e.message();
    }
}

// Works out the slip's code first, so refused lines keep it, then checks the line's form, then
// reads the fields at the columns of the bank. Conversion errors are left to LeDetalhe, which
// makes them the record's message.
void TCobrancaRetorno_CNAB400::LeCampos(TRegistroDeRetorno &Rec, const QString &L)
{
    using FuncoesEDI::DR_Curr;
    using FuncoesEDI::DR_DateTime;
    qint64 numero = 0;
    switch (banco_) {
    case 1:
        // Two forms of the own number. With column 63 filled, the eleven digits from there are the
        // number; with it blank, a "9" is put before the ten digits of columns 71 to 80, so
        // "0000012345" becomes 90000012345 and the code 100190000012345.
        numero = Col(L, 63, 63) != u8(" ") ? Retorno::Numero(Col(L, 63, 73)) : Retorno::Numero(u8("9") + Col(L, 71, 80));
        break;
    case 104: numero = Retorno::Numero(Col(L, 63, 72)); break;
    case 237: numero = Retorno::Numero(Col(L, 71, 81)); break;
    case 356: {
        // The company's field carries the settlement code the remittance wrote: only codes of
        // this bank name a slip.
        bool ok = false;
        const qint64 empresa = Col(L, 38, 52).trimmed().toLongLong(&ok);
        // The company's field serves as a test; the number itself comes from columns 65 to 71.
        // When the test fails numero stays 0 and the code is the bare base, 135600000000000.
        if (ok && empresa >= 135600000000000LL && empresa <= 135699999999999LL) numero = Retorno::Numero(Col(L, 65, 71));
        break;
    }
    case 399: numero = Retorno::Numero(Col(L, 65, 75)); break;
    case 409: numero = Retorno::Numero(Col(L, 66, 76)); break;
    case 748: numero = Retorno::Numero(Col(L, 48, 55)); break;
    default: break;
    }
    Rec.CodigoDeBaixa = CodigoDeBaixa(BaseDoBanco(banco_), numero);
    if (L.size() != 400 || (!L.startsWith(u'1') && !L.startsWith(u'7'))) {
        Rec.Ocorrencia = u8("Registro não reconhecido");
        return;
    }
    const QString ocorrencia = Col(L, 109, 110);
    const int codigo = Retorno::Inteiro(ocorrencia);
    // Writes the refusal but does not leave the method: the dates and values after it are still
    // read, so a refused record shows them too. A conversion error in those fields replaces the
    // refusal text.
    const auto aceita = [&](std::initializer_list<int> codigos, const QString &recusa) {
        if (!QList<int>(codigos).contains(codigo) || !Retorno::Igual(ocorrencia, codigo)) Rec.Ocorrencia = recusa;
    };
    const QString naoReconhecida = u8("Operação não reconhecida");
    // Bank and agency where the slip was paid; blank columns give 0 and do not raise.
    const auto pagamento = [&] {
        Rec.Pagamento_Banco = qint16(Retorno::Numero(Col(L, 166, 168)));
        Rec.Pagamento_Agencia = qint32(Retorno::Numero(Col(L, 169, 172)));
    };
    Rec.ValorRecebido = DR_Curr(Col(L, 254, 266));
    switch (banco_) {
    case 1:
        aceita({6, 7, 8}, naoReconhecida);
        Rec.DataDeVencimento = DR_DateTime(Col(L, 147, 152), 2);
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 176, 181), 2);
        Rec.TarifaDeCobranca = DR_Curr(Col(L, 182, 188)) + DR_Curr(Col(L, 189, 201));
        pagamento();
        Rec.Banco = 1;
        Rec.Agencia = qint32(Retorno::Numero(Col(L, 18, 21)));
        Rec.ContaDoCedente = Retorno::Numero(Col(L, 23, 30));
        break;
    case 104:
        aceita({21, 22}, naoReconhecida);
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 294, 299), 2);
        Rec.TarifaDeCobranca = DR_Curr(Col(L, 176, 188));
        break;
    case 237:
        aceita({6, 17}, u8("Operação \"") + ocorrencia + u8("\" não reconhecida"));
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 296, 301), 2);
        break;
    case 356:
        if (!QList<int>{5, 6, 7, 9, 98}.contains(codigo) || !Retorno::Igual(ocorrencia, codigo)) {
            Rec.Memorando = Col(L, 38, 52);
            // The reason is looked for in three places, the most specific first: the text the bank
            // sent in the line, then the list of Ocorrencia356, then a general message with the
            // code, so the refused line does not end up with an empty Ocorrencia and pass as
            // payable.
            Rec.Ocorrencia = Col(L, 342, 391).trimmed();
            if (Rec.Ocorrencia.isEmpty()) Rec.Ocorrencia = Ocorrencia356(codigo);
            if (Rec.Ocorrencia.isEmpty())
                Rec.Ocorrencia = u8("Operação ") + FuncoesEDI::DS_Int(2, codigo) + u8(" não reconhecida");
        }
        Rec.DataDeVencimento = DR_DateTime(Col(L, 147, 152), 2);
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 296, 301), 2);
        Rec.TarifaDeCobranca = Currency();
        pagamento();
        Rec.Banco = 356;
        Rec.Agencia = qint32(Retorno::Numero(Col(L, 18, 21)));
        Rec.ContaDoCedente = Retorno::Numero(Col(L, 23, 30));
        break;
    case 399:
        aceita({6}, naoReconhecida);
        Rec.DataDeVencimento = DR_DateTime(Col(L, 147, 152), 2);
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        pagamento();
        Rec.Banco = 399;
        Rec.Agencia = qint32(Retorno::Numero(Col(L, 18, 22)));
        Rec.ContaDoCedente = Retorno::Numero(Col(L, 25, 35));
        break;
    case 409: {
        Rec.DataDeVencimento = DR_DateTime(Col(L, 147, 152), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 111, 116), 2);
        // The line gives the day and month of the payment; the year is the credit's, or the
        // one before when that would put the payment after the credit.
        const QDate credito = Rec.DataDoRepasse.date();
        // Without a credit date there is no year to work from: the payment date stays unset and
        // CarregaArquivo reports it missing.
        if (credito.isValid() && Rec.DataDoRepasse.value() > 0) {
            const int dia = int(Retorno::Numero(Col(L, 293, 294))), mes = int(Retorno::Numero(Col(L, 295, 296)));
            QDate pago(credito.year(), mes, dia);
            if (!pago.isValid()) throw EConvertError(u8("Erro ao converter ") + Col(L, 293, 296) + u8(" para data."));
            // For a credit on 03/01/2024 and a payment given as 28/12, the date 28/12/2024 lies
            // after the credit, so 28/12/2023 is taken. A payment on the day of the credit keeps
            // its year.
            if (pago > credito) pago = QDate(credito.year() - 1, mes, dia);
            // Checked again because the day may not exist in the year before: 29/02 with a credit
            // on 05/01/2024 moves to 2023, which has no such day.
            if (!pago.isValid()) throw EConvertError(u8("Erro ao converter ") + Col(L, 293, 296) + u8(" para data."));
            Rec.DataDePagamento = TDateTime::fromDate(pago);
        }
        Rec.TarifaDeCobranca = DR_Curr(Col(L, 176, 188));
        pagamento();
        break;
    }
    case 748:
        aceita({6}, naoReconhecida);
        Rec.DataDePagamento = DR_DateTime(Col(L, 111, 116), 2);
        Rec.DataDoRepasse = DR_DateTime(Col(L, 329, 336), 0);
        // The tariff comes on a line of its own, right after the paid line.
        if (cursor_ + 1 < Linhas.size() - 1 && Col(Linhas[cursor_ + 1], 109, 110) == u8("28")) {
            Rec.TarifaDeCobranca = DR_Curr(Col(Linhas[cursor_ + 1], 153, 165));
            // Makes ProximoDetalhe pass over the tariff line, which would otherwise come back as a
            // refused record of its own. The test above stops short of the trailer, so the line
            // looked at is a detail.
            pulaTarifa_ = true;
        }
        break;
    default: break;
    }
}

// =============================================================================================
// CNAB 240: lines of 240 characters, a segment T and a segment U a slip

TCobrancaRetorno_CNAB240::TCobrancaRetorno_CNAB240() : TCobrancaRetorno(7) {}

// Finds the entry by its two-digit prefix and returns it whole, code included: 2 gives "02-Entrada
// confirmada". A code without an entry, such as 7, gives an empty text and the caller words its
// own.
QString TCobrancaRetorno_CNAB240::Movimento(int Codigo)
{
    static const char *const lista[] = {
        "02-Entrada confirmada",
        "03-Entrada rejeitada",
        "04-Transferência de carteira/entrada",
        "05-Transferência de carteira/baixa",
        "06-Liquidação",
        "09-Baixa",
        "11-Títulos em carteira /em ser/",
        "12-Confirmação recebimento instrução de abatimento",
        "13-Confirmação recebimento instrução de cancelamento abatimento",
        "14-Confirmação recebimento instrução alteração de vencimento",
        "15-Franco de pagamento",
        "17-Liquidação apos baixa ou liquidação titulo não registrado",
        "19-Confirmação recebimento instrução de protesto",
        "20-Confirmação recebimento instrução de sustação/cancelamento de protesto",
        "23-Remessa a cartório",
        "24-Retirada de cartório e manutenção em carteira",
        "25-Protestado e baixado",
        "26-Instrução rejeitada",
        "27-Confirmação do pedido de alteração de outros dados",
        "28-Débito de tarifas/custas",
        "29-Ocorrências do sacado",
        "30-Alteração de dados rejeitada",
    };
    const QString inicio = FuncoesEDI::DS_Int(2, Codigo) + u8("-");
    for (const char *l : lista)
        if (u8(l).startsWith(inicio)) return u8(l);
    return {};
}

// The same fields stand one column further right in a lot header, so d is 0 for the file header
// and 1 for a lot: the account is in columns 63 to 70 or 64 to 71. Needs banco_ set. Both values
// are cleared first so that nothing carries over from an earlier lot; for bank 104 conta_ stays 0.
void TCobrancaRetorno_CNAB240::LeConta(const QString &L, int d)
{
    conta_ = 0;
    cedente_ = 0;
    switch (banco_) {
    case 1:
        conta_ = Retorno::Numero(Col(L, 63 + d, 70 + d));
        cedente_ = Retorno::Numero(Col(L, 35 + d, 41 + d));
        break;
    case 33:
        conta_ = Retorno::Numero(Col(L, 63 + d, 70 + d));
        cedente_ = conta_;
        break;
    case 104:
        cedente_ = Retorno::Igual(Col(L, 59 + d, 62 + d), 870) ? Retorno::Numero(Col(L, 63 + d, 70 + d))
                                                                : Retorno::Numero(Col(L, 59 + d, 64 + d));
        break;
    default: break;
    }
}

// Looks at the first line alone; the trailer is not examined. Agency and account read here hold
// until a lot header replaces them, and Count is just the number of lines until the records have
// been counted.
void TCobrancaRetorno_CNAB240::LeCabecalho(TRegistroDeRetorno &Rec, QString &, int &Count, int &, TDateTime &)
{
    const QString &p = Linhas.first();
    if (Linhas.size() < 4 || p.size() != 240 || Col(p, 4, 17) != u8("00000") + QString(9, u' ')
        || Col(p, 143, 143) != u8("2")) {
        Rec.Ocorrencia = u8("Arquivo não reconhecido");
        return;
    }
    banco_ = Retorno::Inteiro(Col(p, 1, 3));
    if (banco_ != 1 && banco_ != 33 && banco_ != 104) {
        Rec.Ocorrencia = u8("Banco sem implantação de retorno");
        return;
    }
    agencia_ = qint32(Retorno::Numero(Col(p, 53, 57)));
    LeConta(p, 0);
    Count = int(Linhas.size());
}

void TCobrancaRetorno_CNAB240::PrimeiroDetalhe()
{
    // ProximoDetalhe moves on before it looks, so starting at 0 makes line index 1 the first one
    // examined.
    cursor_ = 0;
    sequencia_ = 1;
    ProximoDetalhe();
}

// Goes forward to the next segment T, passing over segments U, trailers and other lines. A lot
// header met on the way restarts the sequence and sets the agency and account that the details
// after it are checked against. With no T left the cursor ends past the last line, which
// FimDosDetalhes reads as the end.
void TCobrancaRetorno_CNAB240::ProximoDetalhe()
{
    for (++cursor_; cursor_ < Linhas.size(); ++cursor_) {
        const QString &L = Linhas[cursor_];
        if (Col(L, 8, 8) == u8("1")) {
            sequencia_ = 1;
            agencia_ = qint32(Retorno::Numero(Col(L, 54, 58)));
            LeConta(L, 1);
        } else if (Col(L, 8, 8) == u8("3") && Col(L, 14, 14) == u8("T")) {
            return;
        }
    }
}

// Stopping two lines early keeps cursor_ + 1 inside the list, as LeDetalhe reads T and U together:
// in 6 lines the last T accepted is at index 3, with its U at 4.
bool TCobrancaRetorno_CNAB240::FimDosDetalhes() { return cursor_ >= Linhas.size() - 2; }

void TCobrancaRetorno_CNAB240::LeDetalhe(TRegistroDeRetorno &Rec, int &LineNumber)
{
    const QString &T = Linhas[cursor_];
    const QString &U = Linhas[cursor_ + 1];
    LineNumber = cursor_ + 1;
    // Numbers run within a lot and each slip takes two: 1 and 2 for the first pair, 3 and 4 for
    // the next. The expected number moves on by two even for a pair out of order.
    const bool emOrdem = Retorno::Igual(Col(T, 9, 13), sequencia_) && Retorno::Igual(Col(U, 9, 13), sequencia_ + 1);
    sequencia_ += 2;
    Rec.Registro = sequencia_;
    if (!emOrdem) {
        Rec.Ocorrencia = u8("Registro fora da seqüência");
        return;
    }
    try {
        Rec.Tipo = 1;
        Rec.Banco = qint16((Retorno::Numero(Col(T, 1, 3)) + Retorno::Numero(Col(U, 1, 3))) / 2);
        Rec.Agencia = qint32(Retorno::Numero(Col(T, 18, 22)));
        switch (banco_) {
        case 1:
            Rec.ContaDoCedente = Retorno::Numero(Col(T, 28, 35));
            Rec.Cedente = Retorno::Numero(Col(T, 38, 44));
            break;
        case 33:
            Rec.ContaDoCedente = Retorno::Numero(Col(T, 28, 35));
            Rec.Cedente = Rec.ContaDoCedente;
            break;
        case 104:
            if (Retorno::Igual(Col(T, 24, 27), 870)) {
                Rec.Cedente = Retorno::Numero(Col(T, 28, 35));
            } else {
                Rec.Cedente = Retorno::Numero(Col(T, 24, 29));
                // In this form the agency is taken from the header instead of the line, so the
                // agency comparison below holds by itself.
                Rec.Agencia = agencia_;
            }
            break;
        default: break;
        }
        // Checks that the two lines are a T and a U of full length and belong to the lot they
        // stand in: bank, agency, account and contract must be those of its header. An account or
        // contract of 0 means the line gave none and is not compared, as with the account for bank
        // 104.
        const bool valido = T.size() == 240 && U.size() == 240
                            && Col(T, 8, 8) + Col(T, 14, 14) + Col(U, 8, 8) + Col(U, 14, 14) == u8("3T3U")
                            && Rec.Banco == banco_ && Rec.Agencia == agencia_
                            && (Rec.ContaDoCedente <= 0 || Rec.ContaDoCedente == conta_)
                            && (Rec.Cedente <= 0 || Rec.Cedente == cedente_);
        if (!valido) {
            Rec.Ocorrencia = u8("Registro inválido");
            return;
        }
        if (Col(T, 131, 132) != u8("09")) {
            Rec.Ocorrencia = u8("A moeda de pagamento deve ser 09 (Real)");
            return;
        }
        qint64 numero = 0;
        if (banco_ == 1) {
            const QString s = Col(T, 38, 54).trimmed();
            // With all 17 characters filled, the last ten follow a "9": "12345670000012345" gives
            // 90000012345, the same shape the CNAB 400 reader builds for this bank. A shorter
            // number is taken from its first eleven digits.
            numero = Retorno::Numero(s.size() == 17 ? u8("9") + Col(s, 8, 17) : s.left(11));
        } else if (banco_ == 33) {
            numero = Retorno::Numero(Col(T, 40, 49));
        } else {
            // Nine blanks and "9123456789" give 99123456789, hence the code 110499123456789. A
            // field that fits none of the three shapes leaves numero at 0 and the code at the bare
            // base of the bank.
            const QString s = Col(T, 38, 57);
            // The bank echoes the own number as the remittance sent it: nine blanks, "9" and
            // nine digits. That "9" is the last of the agent's prefix "99": put back, the number
            // is the slip's settlement code again.
            if (s.startsWith(QString(9, u' ') + u8("9"))) numero = Retorno::Numero(u8("9") + Col(s, 10, 19));
            else if (s.startsWith(u8(" 9"))) numero = Retorno::Numero(Col(s, 9, 19));
            else if (Col(s, 9, 10) == u8(" 8")) numero = Retorno::Numero(Col(s, 10, 19));
        }
        Rec.CodigoDeBaixa = CodigoDeBaixa(BaseDoBanco(banco_), numero);
        // Both segments must state the same movement; when they differ it counts as 0, which is no
        // settlement and ends in the refusal below.
        const int movimento = Col(T, 16, 17) == Col(U, 16, 17) ? Retorno::Inteiro(Col(T, 16, 17)) : 0;
        // These three movements settle a slip. For the others no date, value or tariff is read,
        // and the movement's description becomes the reason the line is not settled.
        if (movimento == 6 || movimento == 9 || movimento == 17) {
            Rec.DataDePagamento = FuncoesEDI::DR_DateTime(Col(U, 138, 145), 1);
            Rec.DataDoRepasse = FuncoesEDI::DR_DateTime(Col(U, 146, 153), 1);
            Rec.TarifaDeCobranca = FuncoesEDI::DR_Curr(Col(T, 199, 213));
            Rec.ValorRecebido = FuncoesEDI::DR_Curr(Col(U, 78, 92));
            Rec.Pagamento_Banco = qint16(Retorno::Numero(Col(T, 97, 99)));
            Rec.Pagamento_Agencia = qint32(Retorno::Numero(Col(T, 100, 104)));
        } else {
            Rec.Ocorrencia = Movimento(movimento);
            if (Rec.Ocorrencia.isEmpty())
                Rec.Ocorrencia = u8("Instrução '") + QString::number(movimento) + u8("' não reconhecida");
        }
    } catch (const Exception &e) {
        Rec.Ocorrencia = e.message();
    }
}
