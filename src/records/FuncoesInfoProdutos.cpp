// FuncoesInfo: products, where they are produced, service numbers and service-kind settings.

#include "records/FuncoesInfo.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesInfoComum.h"

#include <array>

using namespace Qt::StringLiterals;

namespace FuncoesInfo {

using namespace Comum;

namespace {

// Answers requests for products, the sector and printer that serve a product in a room, service
// numbers and the settings of each service kind, keeping what was read in module-wide caches. The
// readers lean on each other: the room for a launch comes from GetAmbiente, which asks the service
// number first and its kind second, and GetInfoProduto_Ambiente then uses that room to find sector
// and printer. Products are read through kept queries, service numbers through LeCodigo and kinds
// from the system configuration. A negative key empties the cache of the reader that gets it, and
// FinalizaProdutos empties them all.
constexpr int LimiteProdutos = 255;
constexpr int LimiteAtendimentos = 16;

QList<TInfoProduto> g_produtos;
QList<TInfoProduto_Ambiente> g_produtosAmbientes;
QList<TInfoAtendimento> g_atendimentos;
// Indexed by service kind, from 0 to ATD_COUNT - 1. An entry counts only once its Carregado is
// set.
std::array<TInfoTipoAtendimento, Constantes::ATD_COUNT> g_tiposAtendimento;
// Kept parameterised queries: the product, its row of an environment, its own sector and printer.
int g_slotProduto = -1;
int g_slotProdutoAmbiente = -1;
// Opened only when the row of the environment leaves the sector or the printer at 0.
int g_slotProdutoSetor = -1;

// Reads the current row, so the caller must have placed the query on one. Codigo comes from the
// row and is the key by which the cache finds the element again.
void LeProduto(TDataSet *ds, TInfoProduto &i)
{
    i.Codigo = qint32(Inteiro(ds, u"Código"_s));
    i.Descricao = Texto(ds, u"Descrição"_s);
    i.Ativo = Logico(ds, u"Ativo"_s);
    i.Tipo = Texto(ds, u"Tipo"_s);
    i.Status = qint32(Inteiro(ds, u"Status"_s));
    i.UNA = Texto(ds, u"UNA"_s);
    i.UNAFator = Real(ds, u"UNAFator"_s);
    i.UNE = Texto(ds, u"UNE"_s);
    i.Peso = Real(ds, u"Peso"_s);
    i.Apelido = Texto(ds, u"Apelido"_s);
    i.Categoria = qint16(Inteiro(ds, u"Categoria"_s));
    i.Tributacao = Texto(ds, u"Tributação"_s);
    i.Aliquota = Real(ds, u"Alíquota"_s);
    i.IPI = Real(ds, u"IPI"_s);
    i.PrecoDeCompra = Moeda(ds, u"PreçoDeCompra"_s);
    i.PercentualDeCusto = Real(ds, u"PercentualDeCusto"_s);
    i.Disponivel = Logico(ds, u"Disponível"_s);
    i.Comissionado = Logico(ds, u"Comissionado"_s);
    i.Consignado = Logico(ds, u"Consignado"_s);
    i.Fracionado = Logico(ds, u"Fracionado"_s);
    i.PercentualDeLucro = Real(ds, u"PercentualDeLucro"_s);
    i.PrecoDeVenda = Moeda(ds, u"PreçoDeVenda"_s);
    i.PrecoDeVenda2 = Moeda(ds, u"PreçoDeVenda2"_s);
    i.PrecoDeVenda3 = Moeda(ds, u"PreçoDeVenda3"_s);
    i.PrecoDeVenda4 = Moeda(ds, u"PreçoDeVenda4"_s);
    i.PrecoDeVenda5 = Moeda(ds, u"PreçoDeVenda5"_s);
    i.PercentualDePerda = Real(ds, u"PercentualDePerda"_s);
    i.ImprimirAProducao = Logico(ds, u"ImprimirAProdução"_s);
    i.Observacoes = Texto(ds, u"Observações"_s);
    quint8 *notas[] = {&i.Observacao1, &i.Observacao2, &i.Observacao3, &i.Observacao4,
                       &i.Observacao5, &i.Observacao6, &i.Observacao7, &i.Observacao8};
    // The column names are built from the index, Observação1 to Observação8, in the order of the
    // pointers above.
    for (int n = 0; n < 8; ++n) *notas[n] = quint8(Inteiro(ds, u"Observação"_s + QString::number(n + 1)));
}

// The Setor and Impressora columns of the current row, each only where the element still has 0.
void CompletaSetorEImpressora(TQuery *query, TInfoProduto_Ambiente &e)
{
    // No row is a normal case: the element keeps its zeros and the next source may fill them.
    if (!query || query->IsEmpty()) return;
    query->First();
    if (e.Setor == 0) e.Setor = qint16(Inteiro(query, u"Setor"_s));
    if (e.Impressora == 0) e.Impressora = qint32(Inteiro(query, u"Impressora"_s));
}

} // namespace

// Takes the steps of LeCodigo, with a kept query in place of a new statement. Info always gets a
// value: the record found, or the blank one for 0, a negative code or a product without a row. A
// missing product is not cached, so each request for it goes to the table again.
void GetInfoProduto(qint32 Codigo, TInfoProduto &Info)
{
    const bool reset = Codigo < 0;
    Limita(g_produtos, reset, LimiteProdutos);
    if (reset) Codigo = 0;
    if (Procura(g_produtos, &TInfoProduto::Codigo, Codigo, Info) || Codigo == 0) return;
    TQuery *query = AbreGuardada(g_slotProduto, Codigo, u"SELECT * FROM Produtos WHERE Código = :C"_s);
    if (query->IsEmpty()) return;
    TInfoProduto novo;
    query->First();
    LeProduto(query, novo);
    g_produtos.append(novo);
    Info = novo;
}

// The key has three parts, product, environment and local unit, so the search is written out here
// instead of using Procura, which compares one field. A negative Produto empties the cache and
// gives the blank record.
void GetInfoProduto_Ambiente(qint32 Produto, qint32 Ambiente, TInfoProduto_Ambiente &Info)
{
    const bool reset = Produto < 0;
    Limita(g_produtosAmbientes, reset, LimiteProdutos);
    if (reset) Produto = 0;
    const qint16 unidade = Produto == 0 ? 0 : Funcoes::UnidadeLocal();
    for (const TInfoProduto_Ambiente &e : std::as_const(g_produtosAmbientes))
        if (e.Produto == Produto && e.Ambiente == Ambiente && e.Unidade == unidade) {
            Info = e;
            return;
        }
    // The blank record must be in place before anything is appended, since first() stands for it
    // from then on.
    if (g_produtosAmbientes.isEmpty()) g_produtosAmbientes.append(TInfoProduto_Ambiente{});
    Info = g_produtosAmbientes.first();
    if (Produto == 0) return;

    // Every pair asked is kept, found or not; it joins the cache only once both reads have
    // succeeded, so that a failing read leaves the cache as it was.
    TInfoProduto_Ambiente e;
    e.Produto = Produto;
    e.Ambiente = Ambiente;
    e.Unidade = unidade;
    // The values are in the order of :P, :U and :A in the statement.
    CompletaSetorEImpressora(AbreGuardada(g_slotProdutoAmbiente, QVariantList{Produto, unidade, Ambiente},
                                          u"SELECT Setor, Impressora\nFROM Produtos_Ambientes\n"
                                          "WHERE (Produto = :P) AND (Unidade = :U) AND (Ambiente = :A)"_s),
                             e);
    // The product's own columns fill only the gaps: with sector 3 and printer 0 for the
    // environment, and sector 5 and printer 8 for the product, the result is sector 3 and printer
    // 8.
    if (e.Setor == 0 || e.Impressora == 0)
        CompletaSetorEImpressora(
            AbreGuardada(g_slotProdutoSetor, Produto, u"SELECT Setor, Impressora\nFROM Produtos\nWHERE Código = :P"_s), e);
    // Setor keeps its 0 when neither source has one; only SetorEfetivo takes the workstation's
    // sector.
    e.SetorEfetivo = e.Setor != 0 ? e.Setor : Funcoes::SetorLocal();
    // The printer's settings are copied into the cached element, so a later change to them shows
    // here only after this cache has been emptied.
    if (e.Impressora >= 1) {
        TInfoImpressora impressora;
        GetInfoImpressora(e.Impressora, impressora);
        e.Configuracao = impressora.Configuracao;
    }
    g_produtosAmbientes.append(e);
    Info = e;
}

// The room is worked out before the product is looked at, so a service number that is not
// registered is reported even if the product is already cached.
void GetInfoProduto_Ambiente(qint32 Produto, quint8 TipoDeLancamento, qint32 Atendimento, TInfoProduto_Ambiente &Info)
{
    GetInfoProduto_Ambiente(Produto, GetAmbiente(TipoDeLancamento, Atendimento), Info);
}

// The key is placed between the two halves of the statement, as in "(Unidade = 2) AND (Atendimento
// = 7)". When no row exists, Info holds the blank record.
void GetInfoAtendimento(qint32 Atendimento, bool MustExist, TInfoAtendimento &Info)
{
    const bool achou = LeCodigo<TInfoAtendimento, qint32>(
        g_atendimentos, &TInfoAtendimento::Atendimento, Atendimento, LimiteAtendimentos,
        u"SELECT * FROM Atendimentos WHERE (Unidade = "_s + QString::number(Funcoes::UnidadeLocal())
            + u") AND (Atendimento = "_s,
        Info,
        [](TDataSet *ds, TInfoAtendimento &i) {
            // Set only for a record filled from a row.
            i.Carregado = true;
            i.Unidade = qint16(Inteiro(ds, u"Unidade"_s));
            i.Atendimento = qint32(Inteiro(ds, u"Atendimento"_s));
            i.Status = quint8(Inteiro(ds, u"Status"_s));
            i.Tipo = quint8(Inteiro(ds, u"Tipo"_s));
            i.Ambiente = quint8(Inteiro(ds, u"Ambiente"_s));
            i.Preco = quint8(Inteiro(ds, u"Preço"_s));
            i.Produto = qint32(Inteiro(ds, u"Produto"_s));
            i.CheckIn = Logico(ds, u"CheckIn"_s);
        },
        u")"_s);
    // LeCodigo gives false only for a positive number without a row, so 0 and negative numbers
    // never get here. The number is padded to three digits: 7 is shown as 007.
    if (!achou && MustExist)
        Funcoes::MyExcept_Sorry(u"atendimento "_s + QStringLiteral("%1").arg(Atendimento, 3, 10, QLatin1Char('0'))
                                + u" não cadastrado."_s);
}

// Reads a kind's settings on the first request and answers from memory afterwards. An index
// outside the table gives an empty record.
void GetInfoTipoAtendimento(int Index, TInfoTipoAtendimento &Info)
{
    if (Index < 0) {
        // A negative index forgets every kind's settings: they are read again when next asked.
        g_tiposAtendimento.fill(TInfoTipoAtendimento{});
        Info = {};
        return;
    }
    if (Index >= Constantes::ATD_COUNT) {
        Info = {};
        return;
    }
    TInfoTipoAtendimento &t = g_tiposAtendimento[Index];
    if (!t.Carregado) {
        const QString secao = Funcoes::SC_ATENDIMENTOSX(Funcoes::UnidadeLocal());
        // The setting is named after the kind's entry in ATD_TIPOS, not after its index.
        const QString nome = QString::number(Constantes::ATD_TIPOS[Index]);
        const QString geral = Funcoes::ReadSystemConfig(0, secao, nome, QString());
        // Filled aside and stored only at the end, so that a failing read leaves the entry
        // unloaded and the next request tries again.
        TInfoTipoAtendimento lido;
        if (!geral.isEmpty()) {
            auto valor = [](const QString &texto, const QString &item) { return Funcoes::StrParamValue(texto, item); };
            auto inteiro = [&](const QString &texto, const QString &item) { return valor(texto, item).trimmed().toInt(); };
            auto um = [&](const QString &item) { return valor(geral, item) == u"1"; };
            lido.Configurado = true;
            lido.Ativo = true;
            lido.Preco = quint8(inteiro(geral, u"PREÇO"_s));
            lido.ViasAdicionais = quint8(inteiro(geral, u"VIASADICIONAIS"_s));
            lido.SenhaDoDigitador = um(u"SENHADODIGITADOR"_s);
            lido.UmAtendente = um(u"UMATENDENTE"_s);
            lido.Memorando = um(u"MEMORANDO"_s);
            // Kinds 3, 5, 6 and 7 have this on whatever the setting says; the others need a 1.
            lido.InformarOCliente = QList<int>{3, 5, 6, 7}.contains(Index) || um(u"INFORMAROCLIENTE"_s);
            lido.InformarOAtendente = QList<int>{2, 5}.contains(Index) || um(u"INFORMAROATENDENTE"_s);
            // Kind 2 has the charge unless told otherwise: an empty setting gives true, "0" gives
            // false. For the other kinds an empty setting gives false.
            lido.TaxaDeServico = valor(geral, u"TAXADESERVIÇO"_s) == u"1"
                                 || (Index == 2 && valor(geral, u"TAXADESERVIÇO"_s).isEmpty());
            lido.Ambiente = inteiro(geral, u"AMBIENTE"_s);
            // This workstation may switch the kind off, or choose its own prices and room.
            const int computador = Funcoes::InfoSessao().Computador;
            // Number 0 is the general entry read above, so a workstation without a number of its
            // own has nothing more to read.
            const QString proprio =
                computador > 0 ? Funcoes::ReadSystemConfig(computador, secao, nome, QString()) : QString();
            if (!proprio.isEmpty()) {
                if (valor(proprio, u"ATIVO"_s) == u"0") lido.Ativo = false;
                // A price of 0 or a text that is no number keeps the general price. The room below
                // differs: whatever is written there replaces the general one, even "0".
                if (const int preco = inteiro(proprio, u"PREÇO"_s); preco > 0) lido.Preco = quint8(preco);
                if (const QString ambiente = valor(proprio, u"AMBIENTE"_s); !ambiente.isEmpty())
                    lido.Ambiente = ambiente.trimmed().toInt();
            }
        }
        // Set for a kind without configuration too, so its absence is also remembered and not read
        // again.
        lido.Carregado = true;
        t = lido;
    }
    Info = t;
}

// The service number's own room wins, and 0 there means that the kind decides. With room 4 on the
// number and 2 on the kind the result is 4; with 0 and 2 it is 2. The number must exist, except 0,
// which gives the blank record.
qint32 GetAmbiente(quint8 TipoDeLancamento, qint32 Atendimento)
{
    TInfoAtendimento atendimento;
    GetInfoAtendimento(Atendimento, true, atendimento);
    if (atendimento.Ambiente != 0) return atendimento.Ambiente;
    TInfoTipoAtendimento tipo;
    GetInfoTipoAtendimento(Constantes::TipoToFormaDeAtendimento(TipoDeLancamento), tipo);
    return tipo.Ambiente;
}

namespace Comum {

// Besides the caches, the three kept queries give their slots back.
void FinalizaProdutos()
{
    g_produtos.clear();
    g_produtosAmbientes.clear();
    g_atendimentos.clear();
    g_tiposAtendimento.fill(TInfoTipoAtendimento{});
    LiberaGuardada(g_slotProduto);
    LiberaGuardada(g_slotProdutoAmbiente);
    LiberaGuardada(g_slotProdutoSetor);
}

} // namespace Comum

} // namespace FuncoesInfo
