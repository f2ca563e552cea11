/*
 * Turns codes into display text, SQL fragments and default choices for records such as customers,
 * suppliers, products, histories and payment forms. Masks and code formats come from the
 * configuration in Funcoes and Constantes, and most number formatting ends in FormatFloat,
 * formatMaskText or digitos. History levels, default histories, default payment forms and the two
 * table counts are kept in module variables after the first request. They are not refreshed when
 * the tables change, so Esvazia has to be called before new answers are wanted; the counts can
 * also be forced. The maintenance functions write to the database or adjust the properties of a
 * field they are given.
 */
#include "records/FuncoesGerais.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace FuncoesGerais {

namespace {

QString g_mascara = QStringLiteral(" ");   // differs from any real mask: the first call computes
// Code length of each history level, first level at index 0. Valid just for the mask held in
// g_mascara, so the two must change together.
QList<int> g_niveis;

struct TipoHistorico { int tipo; QString codigo; };
struct EspecieForma { quint8 especie; qint16 codigo; };
// An entry may hold an empty code (or 0 in g_formas), meaning that the table was asked and had
// nothing suitable.
QList<TipoHistorico> g_historicos;
QList<EspecieForma> g_formas;
// Negative means not counted yet; 0 is a valid count and is kept.
int g_unidades = -1;
int g_setores = -1;

// Quotes text for the wording of messages; the SQL in this module gets its quotes from
// DataBase::SrvQuotedStr.
QString aspas(QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; }

// A text through an edit mask ("\" literal, 0 9 # L l A a C c placeholders, > < ! case marks;
// what follows the first ";" is not part of the pattern): the literals of the mask are put
// between the characters of the text. Missing characters become blanks, trimmed at the end.
QString formatMaskText(const QString &mask, const QString &text)
{
    // With the mask "000-00", "12345" gives "123-45", while "12" gives "12 -": the blank before
    // the hyphen stays, and just the end is trimmed. Characters of the text beyond the last
    // placeholder are dropped.
    const QString pattern = mask.section(u';', 0, 0);
    QString out;
    int pos = 0;
    int caseMode = 0;   // 1 upper, -1 lower
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // The escaped character is copied as it is, so a placeholder letter can serve as a
        // literal. A backslash that ends the pattern has nothing to escape and is itself output as
        // a literal.
        if (c == u'\\' && i + 1 < pattern.size()) {
            out += pattern.at(++i);
        } else if (c == u'>') {
            caseMode = 1;
        } else if (c == u'<') {
            // "<>" together switches case conversion off; the extra ++i steps over the ">" so that
            // it is not read next as the start of upper case.
            caseMode = (i + 1 < pattern.size() && pattern.at(i + 1) == u'>') ? (++i, 0) : -1;
        } else if (c == u'!') {
        } else if (QStringLiteral("09#LlAaCc").contains(c)) {
            QChar t = pos < text.size() ? text.at(pos++) : QChar(u' ');
            if (caseMode > 0) t = t.toUpper();
            if (caseMode < 0) t = t.toLower();
            out += t;
        } else {
            out += c;
        }
    }
    while (out.endsWith(u' ')) out.chop(1);
    return out;
}

// A whole number written into a template of digit slots ("0") and literals, filled from the
// right and padded with zeros: "0.000.000" gives 0.045.678 for 45678. Digits beyond the slots
// go in front.
QString digitos(const QString &modelo, qint64 n)
{
    // The sign is set aside and put back in front at the end, so it does not take up a slot.
    // Surplus digits get no separators: 12345678901 in "0.000.000" gives 12345.678.901.
    QString d = QString::number(n < 0 ? -n : n);
    QString out;
    for (qsizetype i = modelo.size() - 1; i >= 0; --i) {
        if (modelo.at(i) == u'0') {
            out.prepend(d.isEmpty() ? QChar(u'0') : d.back());
            if (!d.isEmpty()) d.chop(1);
        } else {
            out.prepend(modelo.at(i));
        }
    }
    return (n < 0 ? QStringLiteral("-") : QString()) + d + out;
}

// A code pasted into SQL as a number must be one.
QString numeroInteiro(const QString &codigo, const QString &tabela)
{
    // The limit of 18 digits keeps the value within a 64-bit integer. Empty text, decimals and
    // signs other than one leading minus are refused, so what is returned cannot carry other SQL;
    // leading zeros stay.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,18}$"));
    const QString c = codigo.trimmed();
    if (!whole.match(c).hasMatch())
        Funcoes::MyExcept_Sorry(u8("o código de %1 \"%2\" não é um número inteiro: informe só algarismos.")
                                    .arg(tabela, codigo));
    return c;
}

// Display only. Without a mask, or for the code "0", the text comes back untouched, and so does a
// numeric-format code that does not parse as a number, rather than raising an error.
QString numeroDoFavorecido(const Constantes::TFormatoDoCodigo &formato, const QString &codigo)
{
    if (formato.Mascara.isEmpty() || codigo == u"0") return codigo;
    if (formato.Numerico) {
        bool ok = false;
        const double n = codigo.trimmed().toDouble(&ok);
        return ok ? Funcoes::FormatFloat(formato.Mascara, n) : codigo;
    }
    return formatMaskText(formato.Mascara, codigo);
}

// The configured format, not the look of the code, decides between number and quoted text. A code
// made of digits is still quoted when the format is not Numerico, so it is compared as text.
QString delimitado(const Constantes::TFormatoDoCodigo &formato, const QString &codigo, const QString &tabela)
{
    return formato.Numerico ? numeroInteiro(codigo, tabela) : DataBase::SrvQuotedStr(codigo);
}

// guardado refers to the caller's module variable, so the count is stored there. It is assigned
// after the query returns; if the query throws, the earlier count stays. tabela goes into the SQL
// as it is, so it must be a fixed table name.
int conta(const QString &tabela, bool forcar, int &guardado)
{
    if (forcar || guardado < 0)
        guardado = Funcoes::VarAsInteger(DataBase::ResultQuery(QStringLiteral("SELECT COUNT(*) FROM ") + tabela));
    return guardado;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// History levels

QList<int> Niveis()
{
    const QString mascara = Funcoes::HistoricosFormato();
    if (mascara != g_mascara) {
        g_mascara = mascara;
        g_niveis.clear();
        QString m = mascara;
        m.remove(u'\\');
        m = m.section(u';', 0, 0);
        // The count starts at 1, so each length is one more than the number of 9s so far, and dots
        // are not counted. For the mask "9.99.999" the list is 2, 4, 7: one entry at each dot and
        // one at the last character.
        int contador = 1;
        for (int i = 0; i < m.size(); ++i) {
            if (m.at(i) == u'9') ++contador;
            if (m.at(i) == u'.' || i == m.size() - 1) g_niveis.append(contador);
        }
    }
    return g_niveis;
}

// Counts levels from 0 and looks at the length alone. With lengths 2, 4, 7 a code of 4 characters
// is level 1, and one of 3 characters gives -1.
int NivelDaConta(const QString &Codigo) { return Niveis().indexOf(int(Codigo.size())); }

// Cuts a code back to its ancestor at the given level: with lengths 2, 4, 7, level 1 of "1234567"
// is "1234". A level outside the list gives empty text, and a code shorter than the level comes
// back whole.
QString ExtraiNivel(const QString &Codigo, int Nivel)
{
    const QList<int> niveis = Niveis();
    if (Nivel < 0 || Nivel >= niveis.size()) return {};
    return Codigo.left(niveis.at(Nivel));
}

// ---------------------------------------------------------------------------------------------
// Names and display forms

QString DescricaoDaNatureza(int Natureza, int Vocabulario, bool Plural)
{
    // Rows are the vocabularies, columns the two signs. One table is enough because each word here
    // forms its plural with a final "s", unlike the list for orders below.
    static const char *const palavras[3][2] = {{"Débito", "Crédito"}, {"Saída", "Entrada"}, {"Despesa", "Receita"}};
    QString s;
    if ((Natureza == -1 || Natureza == 1) && Vocabulario >= 0 && Vocabulario <= 2)
        s = u8(palavras[Vocabulario][Natureza == 1 ? 1 : 0]);
    return Plural ? s + u's' : s;
}

QString DescricaoDaNaturezaPedidos(int Natureza, bool Plural)
{
    static const char *const singular[3] = {"Saída", "Cancelado/Inválido", "Entrada"};
    static const char *const plural[3] = {"Saídas", "Cancelados/Inválidos", "Entradas"};
    if (Natureza < -1 || Natureza > 1) return {};
    // Adding 1 maps -1, 0, 1 to the indexes 0, 1, 2, which is why the range is checked first. The
    // plural needs its own table since "Cancelado/Inválido" changes in two places.
    return u8((Plural ? plural : singular)[Natureza + 1]);
}

QString Sexo_Descricao(int Codigo)
{
    if (Codigo == 1) return QStringLiteral("Masculino");
    if (Codigo == 2) return QStringLiteral("Feminino");
    return {};
}

QString DescricaoDaAliquota(const QString &Tributacao)
{
    // Looks at the first character alone and is case-sensitive; empty text is turned into 0 and
    // ends in the default branch.
    switch (Tributacao.isEmpty() ? 0 : Tributacao.at(0).unicode()) {
    case 'C': return QStringLiteral("ICMS");
    case 'I': return QStringLiteral("ISN");
    case 'N': return QStringLiteral("NNC");
    case 'S': return QStringLiteral("ISS");
    case 'U': return QStringLiteral("SBS");
    default: return {};
    }
}

QString DescricaoDoTipo(int Tipo, bool Codigo)
{
    // The same form index serves both lists, so ATD_SIGLAS and ATD_DESCRICOES must keep the same
    // order.
    const int i = Constantes::TipoToFormaDeAtendimento(Tipo);
    return Codigo ? Constantes::ATD_SIGLAS.at(i) : Constantes::ATD_DESCRICOES.at(i);
}

namespace {
// When there is a service number it comes first, padded to three digits, with the launch number in
// parentheses; 0 means there is none and leaves the launch number alone.
QString numeroELancamento(qint32 Lancamento, qint32 Atendimento)
{
    if (Atendimento != 0)
        return Funcoes::FormatFloat(QStringLiteral("#000"), Atendimento) + QStringLiteral(" (") + MultID(Lancamento) + u')';
    return MultID(Lancamento);
}
} // namespace

QString DescricaoDoLancamento(const FuncoesGrava::TInfoLancamento &Info)
{
    return DescricaoDoTipo(Info.Tipo, false) + QStringLiteral(": ") + numeroELancamento(Info.Codigo, Info.Atendimento);
}

QString DescricaoDoAtendimento(int Tipo, qint32 Lancamento, qint32 Atendimento, bool Codigo)
{
    return Funcoes::PrimeiraLetraCaps(DescricaoDoTipo(Tipo, Codigo)) + QStringLiteral(": ")
           + numeroELancamento(Lancamento, Atendimento);
}

QString DescricaoDoAtendimento(qint32 Numero)
{
    if (Numero == 0) return u8("balcão");
    const int forma = FormaDeAtendimento(Numero);
    // A form whose entry in ATD_TIPOS is 0 has no service type to name, so the number is shown as
    // a plain launch. FormaDeAtendimento refuses an inactive service, and that refusal reaches the
    // caller of this function too.
    if (Constantes::ATD_TIPOS.at(forma) != 0)
        return Constantes::ATD_DESCRICOES.at(forma) + QStringLiteral(": ") + MultID(Numero);
    return u8("lançamento: ") + QString::number(Numero);
}

// Returns an index into the ATD_ lists. The two tests on the number come first, so 0 and launch
// numbers are settled without a look-up; a service that cannot be loaded gives form 0. Bit 0 of
// Status marks an inactive service.
int FormaDeAtendimento(qint32 Numero)
{
    if (Numero == 0) return 1;
    if (Numero >= Funcoes::PrimeiroLancamento()) return 8;
    FuncoesInfo::TInfoAtendimento info;
    FuncoesInfo::GetInfoAtendimento(Numero, true, info);
    if (!info.Carregado) return 0;
    if (info.Status & 1) Funcoes::MyExcept_Sorry(QStringLiteral("atendimento inativo."));
    return Constantes::TipoToFormaDeAtendimento(info.Tipo);
}

QString MultID(double Codigo) { return Funcoes::FormatFloat(Constantes::FormatoDaMultiunidade, Codigo); }

QString NumeroDoCliente(const QString &Codigo) { return numeroDoFavorecido(Constantes::FormatoDoCliente, Codigo); }

QString NumeroDoFornecedor(const QString &Codigo)
{
    return numeroDoFavorecido(Constantes::FormatoDoFornecedor, Codigo);
}

QString CodigoDoProduto(const QVariant &Codigo, const QString &Texto, double Numero)
{
    // A list of three carries code, number and text in that order, while the parameters are code,
    // text, number; hence the crossed indexes. A list of another size is handled like a single
    // value.
    if (Codigo.metaType().id() == QMetaType::QVariantList) {
        const QVariantList a = Codigo.toList();
        if (a.size() == 3)
            return CodigoDoProduto(a.at(0), Funcoes::VarAsString(a.at(2)), Funcoes::VarAsFloat(a.at(1)));
    }
    // A positive number wins over the text, and the text over the code. The template has 13 slots:
    // 7891234567890 gives 7-891.234-567.890, and shorter numbers are filled with zeros on the
    // left.
    if (Numero > 0) return digitos(QStringLiteral("0-000.000-000.000"), qint64(Numero));
    if (!Texto.isEmpty()) return Texto;
    return Funcoes::FormatFloat(Constantes::FormatoDoProduto, Funcoes::VarAsFloat(Codigo));
}

QString NumeroDoCheque2(int Banco, int Agencia, qint64 Conta, const QString &DigitoDaConta, const QString &Serie,
                        qint64 Cheque, const QString &DigitoDoCheque)
{
    static const QString padrao = QStringLiteral("0.000.000");
    // Bank 1, agency 23, account 45678 with digit 9 read "001/0023 n° 0.045.678-9". The series is
    // added when it is not empty, and the cheque part when its number is above 0.
    QString s = Funcoes::IntToStrZero(3, false, Banco) + u'/' + Funcoes::IntToStrZero(4, false, Agencia) + u8(" n° ")
                + digitos(padrao, Conta) + u'-' + DigitoDaConta;
    if (!Serie.isEmpty()) s += u' ' + Serie;
    if (Cheque > 0) s += QStringLiteral(" cn ") + digitos(padrao, Cheque) + u'-' + DigitoDoCheque;
    return s;
}

QString MyCCNumero(qint16 FormaDePagamento, const QString &Numero)
{
    FuncoesInfo::TInfoFormaDePagamento info;
    FuncoesInfo::GetInfoFormaDePagamento(FormaDePagamento, info);
    return info.MascaraDeEdicao.isEmpty() ? Numero : formatMaskText(info.MascaraDeEdicao, Numero);
}

QString DF_UN(const QString &Unidade)
{
    // The three parts of the pattern are for positive, negative and zero, so a quantity of 0 shows
    // as "-". The listed units have a fixed three decimals; others show up to four and drop
    // trailing zeros. Case and surrounding blanks in the unit do not matter.
    const QString u = Unidade.trimmed().toUpper();
    if (u == u"KG" || u == u"LT" || u == u"ML") return QStringLiteral(",0.000;-,0.000;-");
    return QStringLiteral(",0.####;-,0.####;-");
}

QString FormatQde(const QString &Unidade, bool ComUnidade, double Quantidade)
{
    QString s = Funcoes::FormatFloat(DF_UN(Unidade), Quantidade);
    if (ComUnidade) s += u' ' + Unidade;
    return s;
}

bool PossuiEstoque(const QString &Tipo)
{
    // The length is tested first, so at(0) is valid and a longer text such as "BF" does not count
    // as a type.
    return Tipo.size() == 1 && QStringLiteral("BFIPT").contains(Tipo.at(0));
}

// Builds a column name. The three words listed take "DataDa", the rest "DataDe": "Inclusão" gives
// DataDaInclusão and "Vencimento" gives DataDeVencimento. Case is ignored in the comparison, but
// the word is appended as it was written.
QString CompleteAData(const QString &Palavra)
{
    const QString p = Palavra.toLower();
    if (p == u8("inclusão") || p == u8("requisição") || p == u"entrega") return QStringLiteral("DataDa") + Palavra;
    return QStringLiteral("DataDe") + Palavra;
}

int NumeroDeUnidades(bool Forcar) { return conta(QStringLiteral("Unidades"), Forcar, g_unidades); }
int NumeroDeSetores(bool Forcar) { return conta(QStringLiteral("Setores"), Forcar, g_setores); }

// Writes one item of a receipt, to be joined by the caller for Item 1 to Itens. The first item
// carries the opening words, the last the quittance, and those between end in "; ". With Itens 1
// the single item carries both. Empty texts, and numbers or dates at 0, leave their part out.
QString TextoDoRecibo2(int Item, int Itens, int Natureza, double, qint32 Conta, const QString &Historico,
                       qint16 CentroDeResultado, const QString &Observacoes, qint32 NotaFiscal, const QString &Serie,
                       TDateTime Emissao, TDateTime Vencimento)
{
    QString s;
    if (Item == 1) s += QStringLiteral("Referente ao ");
    s += Natureza == 1 ? QStringLiteral("recebimento") : QStringLiteral("pagamento");
    s += QStringLiteral(" No. ") + MultID(Conta);
    if (!Historico.isEmpty()) {
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(Historico, h);
        s += QStringLiteral(" de ") + h.Descricao;
    }
    if (CentroDeResultado > 0) {
        FuncoesInfo::TInfoCentroDeResultado c;
        FuncoesInfo::GetInfoCentroDeResultado(CentroDeResultado, c);
        s += QStringLiteral(" (") + c.Descricao + u')';
    }
    if (!Observacoes.isEmpty()) s += u' ' + Observacoes;
    if (NotaFiscal > 0) s += QStringLiteral(" nf ") + Funcoes::MyFormatInt(NotaFiscal) + Serie;
    if (Emissao.value() != 0) s += QStringLiteral(" emitido em ") + Funcoes::MyFormatDateTime(Emissao);
    if (Vencimento.value() != 0)
        s += (Vencimento.datePart() > TDateTime::today() ? QStringLiteral(" a vencer") : QStringLiteral(" vencido"))
             + QStringLiteral(" em ") + Funcoes::MyFormatDateTime(Vencimento);
    if (Item < Itens) s += QStringLiteral("; ");
    else s += QStringLiteral(".\n") + u8("Pelo que damos plena quitação.");
    return s;
}

// ---------------------------------------------------------------------------------------------
// SQL fragments

QString SrvDelimitedCliente(const QString &Codigo)
{
    return delimitado(Constantes::FormatoDoCliente, Codigo, QStringLiteral("cliente"));
}

QString SrvDelimitedFornecedor(const QString &Codigo)
{
    return delimitado(Constantes::FormatoDoFornecedor, Codigo, QStringLiteral("fornecedor"));
}

QString SrvQuotedFavorecido(int Natureza, const QString &Codigo)
{
    if (Natureza == -1) return SrvDelimitedFornecedor(Codigo);
    if (Natureza == 1) return SrvDelimitedCliente(Codigo);
    // With no customer or supplier side there is no configured format to follow, so the code has
    // to be a whole number.
    return numeroInteiro(Codigo, QStringLiteral("favorecido"));
}

QString SrvDelimitedGrupo(const QString &Codigo) { return DataBase::SrvQuotedStr(Codigo); }
QString SrvDelimitedHistorico(const QString &Codigo) { return DataBase::SrvQuotedStr(Codigo); }

QString FiltraGrupo(const QString &Coluna, const QString &Grupo)
{
    return u'(' + Coluna + QStringLiteral(" = ") + SrvDelimitedGrupo(Grupo) + u')';
}

QString FiltraHistorico(const QString &Coluna, const QString &Historico)
{
    FuncoesInfo::TInfoHistorico h;
    FuncoesInfo::GetInfoHistorico(Historico, h);
    // An analytic history is matched by its own code. Otherwise the filter takes the histories
    // whose Nível starts with this one's: with "12" and the wildcard "%", LIKE '12%' matches 12
    // itself and what lies below it.
    if (h.Analitico) return u'(' + Coluna + QStringLiteral(" = ") + SrvDelimitedHistorico(Historico) + u')';
    return u'(' + Coluna + u8(" IN (SELECT Código FROM Históricos WHERE Nível LIKE ")
           + DataBase::SrvQuotedStr(h.Nivel + DataBase::SrvWildCard(u'*')) + QStringLiteral("))");
}

// ---------------------------------------------------------------------------------------------
// Look-ups, codes and maintenance

void TipoToHistorico(int Tipo, bool Obrigatorio, QString &Codigo)
{
    // Cleared first, so the caller's old text is not mistaken for an answer when nothing is found.
    Codigo.clear();
    bool cached = false;
    for (const TipoHistorico &e : std::as_const(g_historicos))
        if (e.tipo == Tipo) {
            Codigo = e.codigo;
            cached = true;
            break;
        }
    if (!cached)
        Codigo = Funcoes::VarAsString(DataBase::ResultQuery(
            u8("SELECT Código FROM Históricos WHERE (Tipo = :Tipo) AND (Analítico = ") + DataBase::SrvTrue()
                + QStringLiteral(") ORDER BY Código"),
            Tipo));
    // A cached empty answer must refuse a caller that needs one just as a fresh miss does.
    if (Codigo.isEmpty() && Obrigatorio)
        Funcoes::MyExcept_Please(u8("informe um histórico analítico do tipo ")
                                 + aspas(Funcoes::InfoDesc(Tipo, Constantes::TIPOS_DE_LANCAMENTO).Descrição)
                                 + u8(" na tabela de históricos."));
    // Stored after the refusal, so a refused search is not remembered and the next call asks the
    // table again. A miss that was tolerated is remembered as empty until Esvazia.
    if (!cached) g_historicos.append({Tipo, Codigo});
}

// Gives the active payment form with the lowest code for a species, or 0 when there is none and
// Obrigatorio is false. It uses g_formas the way TipoToHistorico uses g_historicos, so a form
// activated later is not seen for a species already cached.
qint16 EspecieToFormaDePagamento(quint8 Especie, bool Obrigatorio)
{
    qint16 codigo = 0;
    bool cached = false;
    for (const EspecieForma &e : std::as_const(g_formas))
        if (e.especie == Especie) {
            codigo = e.codigo;
            cached = true;
            break;
        }
    if (!cached)
        codigo = qint16(Funcoes::VarAsInteger(DataBase::ResultQuery(
            u8("SELECT Código FROM FormasDePagamento WHERE (Espécie = :Especie) AND (Ativo = ") + DataBase::SrvTrue()
                + QStringLiteral(") ORDER BY Código"),
            int(Especie))));
    // A cached 0 must refuse a caller that needs a form just as a fresh miss does.
    if (codigo == 0 && Obrigatorio)
        Funcoes::MyExcept_Sorry(u8("informe uma forma de pagamento da espécie ")
                                + aspas(Funcoes::InfoDesc(Especie, Constantes::ESPECIES).Descrição)
                                + u8(" e que esteja ativa, na tabela de formas de pagamento."));
    if (!cached) g_formas.append({Especie, codigo});
    return codigo;
}

// Suggests the next free code for a customer (Natureza 1) or, for other values, a supplier. Null
// means no suggestion: the format is Sequencial or admits more than digits, the mask has no 9, or
// the database raised an error, which is swallowed here.
QVariant NovoFavorecido2(int Natureza)
{
    const Constantes::TFormatoDoCodigo &formato =
        Natureza == 1 ? Constantes::FormatoDoCliente : Constantes::FormatoDoFornecedor;
    const QString tabela = Natureza == 1 ? QStringLiteral("Clientes") : QStringLiteral("Fornecedores");
    if (formato.Sequencial || !formato.SoNumeros) return Funcoes::VarNull();
    try {
        if (formato.Numerico)
            return DataBase::Seq_ID(tabela, u8("Código"), Constantes::PrimeiroID, Constantes::UltimoID);
        // For text codes the number of 9s in the mask is the width. MAX compares as text, which
        // follows numeric order just among digits of equal length ("9" sorts after "10"), hence
        // the LEN filter. With five 9s and a highest code of 00041 the result is 00042.
        const int n = int(formato.Mascara.count(u'9'));
        if (n <= 0) return Funcoes::VarNull();
        const QVariant maior = DataBase::ResultQuery(u8("SELECT MAX(Código) FROM ") + tabela
                                                     + u8(" WHERE LEN(Código) = ") + QString::number(n));
        return Funcoes::IntToStrZero(n, true, Funcoes::VarAsFloat(maior) + 1);
    } catch (...) {
        return Funcoes::VarNull();
    }
}

void SetFavoritos(TDataSet *DataSet)
{
    TField *codigo = DataSet->FieldByName(u8("Código"));
    // Just a record that has a code and is itself marked as favourite clears the others; saving an
    // unmarked one leaves the present favourite in place.
    if (codigo->IsNull() || !DataSet->FieldByName(QStringLiteral("Favorito"))->AsBoolean()) return;
    // The code goes as a parameter, so a text code needs no quoting of its own.
    DataBase::SQLExec(QStringLiteral("UPDATE ") + DataBase::GetTableName(DataSet) + QStringLiteral(" SET Favorito = ")
                          + DataBase::SrvFalse() + QStringLiteral(" WHERE (Favorito = ") + DataBase::SrvTrue()
                          + u8(") AND (Código <> :Codigo)"),
                      codigo->Value());
}

QStringList Update_Ambientes_SQL()
{
    // Another workstation may complete the same rows at the same moment: each completion is one
    // statement, and on our engines a row that appeared meanwhile is skipped by its key instead
    // of failing the whole statement.
    const int provider = DataBase::ProviderID();
    const bool ours = provider == prSQLite || provider == prPostgreSQL;
    const QString skip = ours ? QStringLiteral("\nON CONFLICT DO NOTHING") : QString();
    const QString now = DataBase::SrvNow();
    // Both statements pair each product with each place, or each unit, and insert the pairs not
    // yet there. With 3 products and 4 places, 12 rows are wanted; if 10 exist, 2 are added, and a
    // second run adds none. New rows in Produtos_Unidades start active and without a price of
    // their own.
    return {
        u8("INSERT INTO Produtos_Ambientes\n"
           "  (Produto, Unidade, Ambiente, DataDeEdição, Status)\n"
           "SELECT P.Código Produto, A.Unidade, A.Ambiente, ") + now + u8(" DataDeEdição, 0 Status\n"
           "FROM Produtos P CROSS JOIN Unidades_Ambientes A\n"
           "WHERE NOT EXISTS(SELECT * FROM Produtos_Ambientes TA WHERE (Produto = P.Código) AND (Unidade = A.Unidade) "
           "AND (Ambiente = A.Ambiente))\n"
           "ORDER BY P.Código, A.Unidade, A.Ambiente") + skip,
        u8("INSERT INTO Produtos_Unidades\n"
           "  (Produto, Unidade, DataDeEdição, Ativo, Status, PreçoDeVenda)\n"
           "SELECT P.Código Produto, U.Código Unidade, ") + now + u8(" DataDeEdição, ") + DataBase::SrvTrue()
            + u8(" Ativo, 0 Status, NULL PreçoDeVenda\n"
                 "FROM Produtos P CROSS JOIN Unidades U\n"
                 "WHERE NOT EXISTS(SELECT * FROM Produtos_Unidades TA WHERE (Produto = P.Código) AND (Unidade = U.Código))\n"
                 "ORDER BY P.Código, U.Código") + skip,
    };
}

void Update_Ambientes()
{
    // Goes no further unless Local_Matriz() is true, so other locations do not create these rows
    // themselves.
    if (!Funcoes::Local_Matriz()) return;
    for (const QString &sql : Update_Ambientes_SQL()) DataBase::ExecSQL(sql, true);
}

void LookupValidChars2(TField *Field)
{
    QString chars = Field->ValidChars;
    if (chars.isEmpty()) return;   // the field already takes any character
    QString extra = QStringLiteral(" *./");
    for (char c = 'A'; c <= 'Z'; ++c) extra += QChar(c);
    for (char c = 'a'; c <= 'z'; ++c) extra += QChar(c);
    extra += QLocale().decimalPoint();
    extra += DataBase::SrvWildCard(u'*');
    extra += DataBase::SrvWildCard(u'?');
    // Adds what is not there yet and removes nothing, so calling this twice on a field leaves the
    // same set. The early return above matters: adding characters to an empty set would turn "any
    // character" into a restriction.
    for (const QChar c : extra)
        if (!chars.contains(c)) chars += c;
    Field->ValidChars = chars;
}

void FindFieldNumeric(TField *Field)
{
    // Widens the accepted characters so that letters and wildcards can be typed in a numeric
    // search field. The display then follows the multi-unit format, while editing shows plain
    // digits.
    LookupValidChars2(Field);
    Field->DisplayFormat = Constantes::FormatoDaMultiunidade;
    Field->EditFormat = QStringLiteral("#0");
    Field->Alignment = Qt::AlignRight;
}

void FieldPropProdutos(TField *Field)
{
    Field->ValidChars.clear();   // every character
    Field->Alignment = Qt::AlignRight;
    // Just numeric codes receive the product format; other types keep their own display and edit
    // formats and change in alignment and accepted characters alone.
    switch (Field->DataType()) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LargeInt:
    case TFieldType::AutoInc:
    case TFieldType::Float:
        Field->DisplayFormat = Constantes::FormatoDoProduto;
        Field->EditFormat = QStringLiteral("#0");
        break;
    default: break;
    }
}

void Esvazia()
{
    // The mask must be reset along with the levels. If g_niveis alone were cleared, Niveis would
    // find the mask unchanged, skip the calculation and return an empty list.
    g_mascara = QStringLiteral(" ");
    g_niveis.clear();
    g_historicos.clear();
    g_formas.clear();
    g_unidades = -1;
    g_setores = -1;
}

} // namespace FuncoesGerais
