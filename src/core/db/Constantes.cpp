/*
 * Defines the lookup tables of kinds and captions, and computes the formats and identifier range
 * that depend on the database and the branch. The tables are filled during static initialisation,
 * and related ones are parallel arrays joined by index. InitConstantes runs later, needs an open
 * default connection, and overwrites the global formats and range; until then they hold their
 * initial values. It reads the display formats first because formatoDoCodigo copies one of them
 * into the customer and supplier formats. AMB_LIST stands apart, reading rooms on demand and
 * keeping one branch's list in the file's own variables.
 */
#include "core/db/Constantes.h"

#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <limits>

namespace Constantes {

namespace {
// Runs while globals are being constructed, so a static initialiser in another source file must
// not rely on these tables being filled yet.
QString s(const char *utf8) { return QString::fromUtf8(utf8); }
TInfoDesc d(int code, const char *description) { return TInfoDesc{code, QString::fromUtf8(description), {}}; }
} // namespace

// Shares its index with MOV_TIPOS, so entries must be added or moved in both: index 2 is "Venda"
// here and type 16 there.
const std::array<QString, 10> MOV_DESCRICOES = {s("Inválido"), s("Compra"), s("Venda"), s("Entrada"), s("Saída"),
                                                s("Transferência"), s("Fabricação"), s("Beneficiamento"),
                                                s("Inventário"), s("Cotação")};
const std::array<int, 10> MOV_TIPOS = {0, 201, 16, 205, 206, 210, 221, 223, 215, 200};

const std::array<TInfoDesc, 17> TIPOS_DE_LANCAMENTO = {
    d(0, "(Nenhum)"),      d(70, "Contrato"),       d(110, "Saque"),         d(111, "Depósito"),
    d(115, "Negociação"),  d(150, "Adiantamento"),  d(151, "Permuta"),       d(201, "Compra"),
    d(16, "Venda"),        d(205, "Entrada"),       d(209, "Bônus/Doação"),  d(206, "Saída"),
    d(210, "Transferência"), d(221, "Fabricação"),  d(223, "Beneficiamento"), d(215, "Inventário"),
    d(200, "Cotação")};

const std::array<QString, ATD_COUNT> ATD_DESCRICOES = {s("lançamento"), s("balcão"), s("mesa"),
                                                       s("apartamento"), s("cartão"), s("serviço"),
                                                       s("delivery"), s("encomenda"), s("pedido")};
const std::array<QString, ATD_COUNT> ATD_PLURAIS = {s("lançamentos"), s("balcões"), s("mesas"),
                                                    s("apartamentos"), s("cartões"), s("serviços"),
                                                    s("delivery"), s("encomendas"), s("pedidos")};
const std::array<QString, ATD_COUNT> ATD_CONCORDA = {s("lançamento*s"), s("balc+ão*ões"), s("mesa*s"),
                                                     s("apartamento*s"), s("cart+ão*ões"), s("serviço*s"),
                                                     s("delivery*s"), s("encomenda*s"), s("pedido*s")};
const std::array<QString, ATD_COUNT> ATD_SIGLAS = {s("LC"), s("BA"), s("MS"), s("AP"), s("CR"),
                                                   s("SR"), s("DE"), s("EN"), s("PE")};
// The base type 0 stands at indexes 0, 1 and 8, so a search by type alone can't tell these three
// apart.
const std::array<int, ATD_COUNT> ATD_TIPOS = {0, 0, 1, 2, 5, 4, 6, 7, 0};
// Each nonzero bit is 1 shifted left by the base type at the same index: index 4 has type 5, hence
// 32. Indexes 0 and 8 have no bit and can't be represented in a set.
const std::array<int, ATD_COUNT> ATD_BITS = {0, 1, 2, 4, 32, 16, 64, 128, 0};

// The codes have gaps, so an entry must be found by its code and not by position: code 7 is at
// position 6 and code 12 at position 9.
const std::array<TInfoDesc, 10> ESPECIES = {d(0, "(Outras)"), d(1, "Dinheiro"),    d(2, "Cheque"),
                                            d(3, "Cartão"),   d(4, "Boleto"),      d(5, "Lançamento"),
                                            d(7, "Tíquete"),  d(8, "Contra-vale"), d(9, "A definir"),
                                            d(12, "Cheque devolvido")};
const std::array<TInfoDesc, 12> OCORRENCIA_TIPOS = {
    d(0, "(Nenhum)"),      d(10, "Reunião"),      d(30, "Telefonema"),      d(40, "Viagem"),
    d(60, "Pessoal"),      d(90, "Folga"),        d(110, "Implantação"),    d(120, "Treinamento"),
    d(130, "Acompanhamento"), d(140, "Visita"),   d(150, "Plantão"),        d(100, "Chave de acesso")};
const std::array<int, 5> OCORRENCIA_TIPOS_FUNCIONARIO = {110, 120, 130, 140, 150};
const std::array<TInfoDesc, 4> RECIBO_MODELOS = {d(0, "(Nenhum)"), d(8, "Gráfico"), d(16, "Recibo caixa"),
                                                 d(32, "Autenticação")};
const std::array<TInfoDesc, 2> BALANCO_PRECOS = {d(2, "Venda"), d(3, "Custo")};
const std::array<QString, 6> RECEBIMENTOS_NAO_FISCAIS = {s("Adiantamento"), QString(), s("Recebimentos"),
                                                         s("Pagamentos"), s("Suprimento"), s("Sangria")};
// Parallel to RECEBIMENTOS_NAO_FISCAIS: 1 goes with "Suprimento", -1 with "Sangria", and 0 with
// the unnamed entry at index 1.
const std::array<int, 6> RECEBIMENTOS_NAO_FISCAIS_NATUREZAS = {1, 0, 1, -1, 1, -1};
const std::array<QString, 15> CONTA_OPERACOES = {
    s("Nada"),       s("Adicionar"),      s("Modificar"),  s("Excluir"),   s("Baixar"),
    s("Baixar Parcialmente"), s("Cancelar Baixa"), s("Valor da conta"), s("Descontos"), s("Acrescimos"),
    s("Visualizar"), s("Negociar"),       s("Transferir"), s("Imprimir autorização"), s("Autorizar")};
const std::array<int, 4> NOTIFICA_TIPOS = {91, 92, 93, 94};

// The NAT tables are ordered by nature -1, 0, +1, which Natureza maps to indexes 0, 1, 2. The
// middle word is empty except in NAT_SECOES, which has "ND".
const std::array<QString, 3> NAT_DESCRICAO = {s("Despesa"), QString(), s("Receita")};
const std::array<QString, 3> NAT_DESCRICOES = {s("Despesas"), QString(), s("Receitas")};
const std::array<QString, 3> NAT_SECOES = {s("Despesas"), s("ND"), s("Receitas")};
const std::array<QString, 3> NAT_SIGLAS = {s("D"), QString(), s("R")};
const std::array<QString, 3> NAT_MOVIMENTOS = {s("Saídas"), QString(), s("Entradas")};

QString Natureza(const std::array<QString, 3> &Table, int Nat)
{
    return Nat >= -1 && Nat <= 1 ? Table[Nat + 1] : QString();
}

int TipoToFormaDeAtendimento(int Tipo)
{
    // Clearing bit 16 makes a sale and its bare base type equal: 21 becomes 5, which the loop
    // finds at index 4, "cartão".
    const int base = Tipo & ~16;
    // Base 0 must be settled before the loop, which would otherwise stop at index 0, where
    // ATD_TIPOS also holds 0.
    if (base == 0) return 1;
    for (int i = 0; i < ATD_COUNT; ++i)
        if (ATD_TIPOS[i] == base) return i;
    return 0;
}

QString FormatoDoProduto = QStringLiteral("#0000");
QString FormatoDaMultiunidade = QStringLiteral("#,#00,000");
int PrimeiroID = 0;
int UltimoID = 0;
TFormatoDoCodigo FormatoDoCliente;
TFormatoDoCodigo FormatoDoFornecedor;

void IntervaloDaUnidade(int Unidade, int &Primeiro, int &Ultimo)
{
    // The 64-bit constant makes the products below 64-bit too, so a high branch number can't
    // overflow before it is compared with kMax.
    constexpr qint64 kTamanho = 10'000'000;
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // Branch 1 starts at 1 instead of 10,000,001, so its range, 1 to 19,999,999, includes that of
    // branch 0.
    const qint64 first = Unidade <= 1 ? 1 : Unidade * kTamanho + 1;
    const qint64 last = Unidade * kTamanho + kTamanho - 1;
    // Branch numbers are 16-bit: from 215 on the range would pass the largest identifier.
    if (first > kMax) {
        // First above last marks an empty range, the same pair that branch -1 gets from the normal
        // calculation.
        Primeiro = 1;
        Ultimo = -1;
        return;
    }
    Primeiro = int(first);
    // Only branch 214 is cut here: it starts at 2,140,000,001 and ends at 2,147,483,647 instead of
    // 2,149,999,999.
    Ultimo = int(qMin(last, kMax));
}

// Sets only Tamanho, SoNumeros and Mascara; the other fields keep what the caller put there.
void MascaraToFormato(const QString &Mascara, TFormatoDoCodigo &Formato)
{
    const QString mask = Mascara.trimmed();
    if (mask.isEmpty()) {
        Formato.Tamanho = 20;
        Formato.SoNumeros = false;
        Formato.Mascara.clear();
        return;
    }
    // Literal characters count towards the length, so "99-ll" gives 5.
    Formato.Tamanho = qint16(mask.size());
    Formato.SoNumeros = !mask.contains(u'l');
    QString edit = Formato.SoNumeros ? QString() : QStringLiteral(">");
    // Characters other than "9" and "l" get a backslash to be taken literally: "99-ll" becomes
    // ">99\-ll" before the suffix is added.
    for (const QChar c : mask) {
        if (c != u'9' && c != u'l') edit += u'\\';
        edit += c;
    }
    Formato.Mascara = (edit + QStringLiteral(";0;_")).left(20);
}

namespace {

quint8 tipoDoCampo(TFieldType type)
{
    switch (type) {
    case TFieldType::String: return 1;
    case TFieldType::Smallint: return 2;
    case TFieldType::Integer: return 3;
    case TFieldType::AutoInc: return 14;
    default: return 0;
    }
}

TFormatoDoCodigo formatoDoCodigo(const QString &table, const QString &maskSection)
{
    TFormatoDoCodigo formato;
    TConnection *c = TConnection::Default();
    if (!c) Funcoes::MyExcept(QStringLiteral("Aplicação não conectada"));
    // The condition is never true, so no rows are fetched; the query serves only to learn the
    // column's type.
    const TSqlRows shape = c->Select(QStringLiteral("SELECT Código FROM %1 WHERE 1 = 0").arg(table));
    const TFieldType type = shape.columns.isEmpty() ? TFieldType::Unknown : shape.columns.first().type;
    formato.TipoDoCampo = tipoDoCampo(type);
    formato.Sequencial = DataBase::SrvIsSequenced(table);
    // A sequenced table takes the numeric format whatever its column type. A type matching neither
    // branch leaves the length 0 and the mask empty.
    if (formato.Sequencial || type == TFieldType::Smallint || type == TFieldType::Integer
        || type == TFieldType::AutoInc) {
        formato.Tamanho = 10;
        formato.SoNumeros = true;
        formato.Numerico = true;
        // Copies the current value, so a later change to FormatoDaMultiunidade doesn't reach
        // formats already built.
        formato.Mascara = FormatoDaMultiunidade;
    } else if (type == TFieldType::String) {
        // The fallback mask "9999" yields length 4 and digits only, yet Numerico stays false
        // because the column is text.
        MascaraToFormato(Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES, maskSection + QStringLiteral("\\Máscara"),
                                                   "9999"),
                         formato);
    }
    return formato;
}

// Zero means that no list is kept. It can't be mistaken for a branch, since AMB_LIST returns early
// for branch 0.
qint16 g_ambUnidade = 0;
TAInfoDesc g_ambientes;

} // namespace

void InitConstantes()
{
    // The current value is passed as the default, here and for the next setting.
    FormatoDoProduto = Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES, QStringLiteral("FormatoDoProduto"),
                                                 FormatoDoProduto);
    FormatoDaMultiunidade = Funcoes::ReadSystemConfig(0, Funcoes::SC_CONFIGURACOES,
                                                      QStringLiteral("FormatoDaMultiunidade"), FormatoDaMultiunidade);
    IntervaloDaUnidade(Funcoes::UnidadeLocal(), PrimeiroID, UltimoID);
    // Must follow the loading of FormatoDaMultiunidade, which formatoDoCodigo copies for numeric
    // codes.
    FormatoDoCliente = formatoDoCodigo(QStringLiteral("Clientes"), QStringLiteral("CLIENTES"));
    FormatoDoFornecedor = formatoDoCodigo(QStringLiteral("Fornecedores"), QStringLiteral("FORNECEDORES"));
}

TAInfoDesc AMB_LIST(qint16 Unidade, bool WithDefault)
{
    if (Unidade < 0) {
        // A negative branch forgets the kept list: the next call reads the rooms again.
        g_ambientes.clear();
        // Resetting the number is what forces a new read; with the list merely cleared, a call for
        // the same branch would return it empty.
        g_ambUnidade = 0;
        return {};
    }
    if (Unidade == 0) return {};
    // Only the branch is compared, so a caller needing the other WithDefault form must first call
    // with a negative branch.
    if (Unidade != g_ambUnidade) {
        TAInfoDesc list;
        if (WithDefault) list.append(d(0, "(Padrão)"));
        TConnection *c = TConnection::Default();
        if (!c) Funcoes::MyExcept(QStringLiteral("Aplicação não conectada"));
        const TSqlRows rows = c->Select(
            QStringLiteral("SELECT Ambiente, Descrição FROM Unidades_Ambientes WHERE Unidade = :Unidade ORDER BY Ambiente"),
            {int(Unidade)});
        for (const auto &row : rows.rows)
            list.append(TInfoDesc{Funcoes::VarAsInteger(row[0]), Funcoes::VarAsString(row[1]), {}});
        // The list and its branch number are replaced together, after the rows have been read, so
        // an exception during the query leaves the previous pair intact.
        g_ambientes = list;
        g_ambUnidade = Unidade;
    }
    return g_ambientes;
}

} // namespace Constantes
