// FuncoesInfo: customers, suppliers and collecting agents.

#include "records/FuncoesInfo.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesInfoComum.h"

using namespace Qt::StringLiterals;

namespace FuncoesInfo {

using namespace Comum;

namespace {

// Answers requests for a customer, supplier or collecting agent by code, from memory where it can.
// Customers and suppliers share one path: GetInfoFavorecido looks in the register's cache, then
// asks Consulta for the row, and LeCliente or LeFornecedor turns it into the record that is cached
// and handed out. QueryClientesX and QueryFornecedoresX hand out the same kept query that this
// path uses, so either use can move it to another code. Agents have no kept query and go through
// LeCodigo.
constexpr int LimiteFavorecidos = 16;

// The kept query of one register's row, with the code it was last opened for.
struct TConsultaFavorecido {
    explicit TConsultaFavorecido(QString t) : tabela(std::move(t)) {}
    QString tabela;
    // Below 1 no slot is held; the tests on slot >= 1 depend on this.
    int slot = -1;
    QVariant ultimo = Funcoes::VarNull();
    // Element 0 is the blank record: Procura creates it before the first real one is appended.
    QList<TInfoFavorecido> cache;
};

TConsultaFavorecido g_clientes{u"Clientes"_s};
TConsultaFavorecido g_fornecedores{u"Fornecedores"_s};
QList<TInfoAgenteCobrador> g_agentes;

// Gives the register's query opened for codigo, reopening it only when the code differs from the
// last one. The pointer belongs to the slot: a later call with another code changes the rows under
// a caller that still holds it.
TQuery *Consulta(TConsultaFavorecido &c, const QVariant &codigo)
{
    // The same code asked twice in a row is answered by the row already fetched.
    if (c.slot >= 1 && Funcoes::CompareVar(c.ultimo, codigo)) return DataBase::RecursiveQuery(c.slot);
    // Forgotten before opening and set again only after it: if the opening throws, no old code is
    // left to pass as already fetched.
    c.ultimo = Funcoes::VarNull();
    // Codes are whole numbers in both registers: a text that is none matches no row (Null),
    // instead of a conversion error on the engines that type the parameter.
    QVariant chave = codigo;
    // " 12 " is bound as 12, while "12a" becomes Null and opens an empty result. A value that is
    // not a text is bound as it came.
    if (chave.metaType().id() == QMetaType::QString) {
        bool numero = false;
        const qint64 n = chave.toString().trimmed().toLongLong(&numero);
        chave = numero ? QVariant(n) : Funcoes::VarNull();
    }
    TQuery *query = AbreGuardada(c.slot, chave, DataBase::SelectStr(u"*"_s, c.tabela, u"Código = :C"_s));
    c.ultimo = codigo;
    return query;
}

// What customers and suppliers have in common.
void LeComum(TDataSet *ds, TInfoFavorecido &i)
{
    i.Nome = Texto(ds, u"Nome"_s);
    i.DataDaInclusao = Data(ds, u"DataDaInclusão"_s);
    i.Ativo = Logico(ds, u"Ativo"_s);
    i.Senha = Texto(ds, u"Senha"_s);
    i.Credito = Moeda(ds, u"Crédito"_s);
    i.RazaoSocial = Texto(ds, u"RazãoSocial"_s);
    i.Endereco = Texto(ds, u"Endereço"_s);
    i.Numero = qint16(Inteiro(ds, u"Número"_s));
    i.Complemento = Texto(ds, u"Complemento"_s);
    i.Bairro = Texto(ds, u"Bairro"_s);
    i.Cidade = Texto(ds, u"Cidade"_s);
    i.UF = Texto(ds, u"UF"_s);
    bool numero = false;
    // Only plain digits convert: "01234567" gives 1234567, without its leading zero, and
    // "01234-567" gives 0.
    const qint32 cep = Texto(ds, u"CEP"_s).trimmed().toInt(&numero);
    i.CEP = numero ? cep : 0;
    i.Telefones = Texto(ds, u"Telefones"_s);
    i.FAX = Texto(ds, u"FAX"_s);
    i.Referencia = Texto(ds, u"Referência"_s);
    i.EMail = Texto(ds, u"EMail"_s);
    i.CPF = Real(ds, u"CPF"_s);
    i.CNPJ = Real(ds, u"CNPJ"_s);
    i.Contato = Texto(ds, u"Contato"_s);
    i.PercentualDeDesconto = Real(ds, u"PercentualDeDesconto"_s);
    i.DiasParaDesconto = qint16(Inteiro(ds, u"DiasParaDesconto"_s));
    i.PercentualDeMulta = Real(ds, u"PercentualDeMulta"_s);
    i.DiasParaMulta = qint16(Inteiro(ds, u"DiasParaMulta"_s));
    i.PercentualDeJuros = Real(ds, u"PercentualDeJuros"_s);
}

// Has the same signature as LeFornecedor, so that GetInfoFavorecido can take either as its row
// reader.
void LeCliente(TDataSet *ds, TInfoFavorecido &i)
{
    LeComum(ds, i);
    i.Unidade = qint16(Inteiro(ds, u"Unidade"_s));
    i.Grupo = Texto(ds, u"Grupo"_s);
    i.AgenteCobrador = qint16(Inteiro(ds, u"AgenteCobrador"_s));
    i.TipoDeCliente = qint16(Inteiro(ds, u"TipoDeCliente"_s));
    i.Credito_Diario = Moeda(ds, u"Crédito_Diário"_s);
}

void LeFornecedor(TDataSet *ds, TInfoFavorecido &i)
{
    LeComum(ds, i);
    i.Apelido = Texto(ds, u"Apelido"_s);
    // Relies on Nome, so LeComum has to run first.
    if (i.Apelido.isEmpty()) i.Apelido = i.Nome;
    // Older databases lack these columns.
    if (Tem(ds, u"Usuário"_s)) i.Usuario = Logico(ds, u"Usuário"_s);
    if (Tem(ds, u"Vendedor"_s)) i.Vendedor = Logico(ds, u"Vendedor"_s);
    if (Tem(ds, u"Comissão"_s)) i.Comissao = Real(ds, u"Comissão"_s);
    if (Tem(ds, u"Desconto"_s)) i.Desconto = Real(ds, u"Desconto"_s);
    i.PlanoDePagamento = qint16(Inteiro(ds, u"PlanoDePagamento"_s));
}

// Follows the steps of LeTexto, but reads through the kept query. Info is filled on every path:
// Procura puts the blank record there, and it stays when the code is empty, is "@" or has no row.
// The limit is tested before the search and counts the blank record: with 17 elements the next
// request empties the cache, even if its code was there.
void GetInfoFavorecido(TConsultaFavorecido &c, const QString &codigo, TInfoFavorecido &info,
                       void (*le)(TDataSet *, TInfoFavorecido &))
{
    const bool reset = codigo == u"@";
    // Emptying also moves the kept query off its row, so that the next request for the code
    // it held is read from the table again.
    if (Limita(c.cache, reset, LimiteFavorecidos) && c.slot >= 1) Consulta(c, u"-1"_s);
    const QString chave = reset ? QString() : codigo;
    if (Procura(c.cache, &TInfoFavorecido::Codigo, chave, info) || chave.isEmpty()) return;
    TQuery *query = Consulta(c, chave);
    if (query->IsEmpty()) return;
    TInfoFavorecido novo;
    // The same query may have been handed out and moved by another caller since it was opened.
    query->First();
    le(query, novo);
    // The row readers leave Codigo alone. The key must be the text as asked, because Procura
    // compares it exactly on the next request.
    novo.Codigo = chave;
    c.cache.append(novo);
    info = novo;
}

// The whole trimmed text must be a number that fits, else padrao is returned: "7" gives 7, "7a" or
// an empty text gives padrao.
qint32 InteiroDe(const QString &texto, qint32 padrao = 0)
{
    bool ok = false;
    const qint32 n = texto.trimmed().toInt(&ok);
    return ok ? n : padrao;
}

void LeAgente(TDataSet *ds, TInfoAgenteCobrador &i)
{
    i.Codigo = qint32(Inteiro(ds, u"Código"_s));
    i.Descricao = Texto(ds, u"Descrição"_s);
    i.TipoDeCobranca = qint32(Inteiro(ds, u"TipoDeCobrança"_s));
    i.FormaDeEnvio = qint32(Inteiro(ds, u"FormaDeEnvio"_s));
    i.FormaDeEnvio_Layout = qint32(Inteiro(ds, u"FormaDeEnvio_Layout"_s));
    i.Banco = qint32(Inteiro(ds, u"Banco"_s));
    i.Agencia = qint32(Inteiro(ds, u"Agência"_s));
    i.DVAgencia = Texto(ds, u"DVAgência"_s);
    i.TipoDeConta = qint32(Inteiro(ds, u"TipoDeConta"_s));
    i.Conta = qint32(Inteiro(ds, u"Conta"_s));
    i.DVConta = Texto(ds, u"DVConta"_s);
    i.CodigoDoCedente = qint32(Inteiro(ds, u"CódigoDoCedente"_s));
    i.Carteira = qint32(Inteiro(ds, u"Carteira"_s));
    i.LocalDePagamento = Texto(ds, u"LocalDePagamento"_s);
    i.Cedente = Texto(ds, u"Cedente"_s);
    i.Aceite = Texto(ds, u"Aceite"_s);
    i.Especie = Texto(ds, u"Espécie"_s);
    i.Instrucao1 = Texto(ds, u"Instrução1"_s);
    i.Instrucao2 = Texto(ds, u"Instrução2"_s);
    i.Instrucao3 = Texto(ds, u"Instrução3"_s);
    i.Instrucao4 = Texto(ds, u"Instrução4"_s);
    // The three columns become one text, cut to 600 characters. The look-ups below work on the cut
    // text, so a parameter beyond that point is not found.
    i.Parametros = (Texto(ds, u"Parâmetros"_s, 0) + u"\r\n"_s + Texto(ds, u"Parâmetros1"_s, 0) + u"\r\n"_s
                    + Texto(ds, u"Parâmetros2"_s, 0))
                       .left(600);
    i.NSA = qint16(Inteiro(ds, u"NSA"_s));
    i.PNB = Texto(ds, u"PNB"_s);
    i.UNB = Inteiro(ds, u"UNB"_s);
    i.Moeda = u"R$"_s;

    // The parameter lines complete what the columns leave empty. Lines typed on any system
    // count, whatever their line breaks.
    QString lista = i.Parametros;
    // The pair goes first, so that it yields one separator and not two: "A=1\r\nB=2\nC=3" becomes
    // "A=1;B=2;C=3".
    lista.replace(u"\r\n"_s, u";"_s).replace(u'\r', u';').replace(u'\n', u';');
    auto valor = [&lista](const QString &nome) { return Funcoes::StrParamValue(lista, nome).left(255); };
    // For the numeric fields 0 counts as empty, so a column holding 0 gives way to the parameter.
    if (i.CodigoDoCedente == 0) i.CodigoDoCedente = InteiroDe(valor(u"CÓDIGODOCEDENTE"_s));
    if (i.TipoDeCobranca == 1) {
        if (i.Carteira == 0) i.Carteira = InteiroDe(valor(u"CARTEIRA"_s));
        if (i.TipoDeConta == 0) i.TipoDeConta = InteiroDe(valor(u"TIPODECONTA"_s));
    }
    if (i.LocalDePagamento.isEmpty()) i.LocalDePagamento = valor(u"LOCALDEPAGAMENTO"_s);
    if (i.Cedente.isEmpty()) i.Cedente = valor(u"CEDENTE"_s);
    if (i.Aceite.isEmpty()) i.Aceite = valor(u"ACEITE"_s);
    if (i.Especie.isEmpty()) i.Especie = valor(u"ESPÉCIEDOC"_s);
    i.UsoDoBanco = valor(u"USODOBANCO"_s);
    // The numbered parameters count only when the first instruction column is empty. Instrucao5 is
    // read from no column and can be filled only here.
    if (i.Instrucao1.isEmpty()) {
        QString *instrucoes[] = {&i.Instrucao1, &i.Instrucao2, &i.Instrucao3, &i.Instrucao4, &i.Instrucao5};
        for (int n = 0; n < 5; ++n) {
            const QString texto = valor(u"INSTRUÇÃO"_s + QString::number(n + 1));
            // The first gap ends the list: with INSTRUÇÃO1 and INSTRUÇÃO3 but no INSTRUÇÃO2, only
            // the first is taken. Later fields keep what their columns gave.
            if (texto.isEmpty()) break;
            *instrucoes[n] = texto;
        }
    }
    // The default 1 applies only when the text is no number; a typed 0 stays 0.
    if (i.Banco == 1) i.VariacaoPosto = InteiroDe(valor(u"VARIAÇÃO"_s), 1);
    else if (i.Banco == 748) i.VariacaoPosto = InteiroDe(valor(u"POSTO"_s));
    else i.VariacaoPosto = 0;
}

} // namespace

TQuery *QueryClientesX(const QVariant &Codigo) { return Consulta(g_clientes, Codigo); }
TQuery *QueryFornecedoresX(const QVariant &Codigo) { return Consulta(g_fornecedores, Codigo); }

void GetInfoCliente(const QString &Codigo, TInfoFavorecido &Info)
{
    GetInfoFavorecido(g_clientes, Codigo, Info, LeCliente);
}

void GetInfoFornecedor(const QString &Codigo, TInfoFavorecido &Info)
{
    GetInfoFavorecido(g_fornecedores, Codigo, Info, LeFornecedor);
}

// The number is passed on as text, so a negative one is looked up like any other code and does not
// reset the cache; only "@" does that. Likewise 0 becomes "0", which is not the blank record's
// key.
void GetInfoFornecedor(qint32 Codigo, TInfoFavorecido &Info) { GetInfoFornecedor(QString::number(Codigo), Info); }

// A negative code empties the cache and gives the blank record, as 0 does. The limit 0 means that
// the cache is never emptied for its size. The result of LeCodigo is not needed: without a row,
// Info holds the blank record.
void GetInfoAgenteCobrador(qint16 Codigo, TInfoAgenteCobrador &Info)
{
    LeCodigo<TInfoAgenteCobrador, qint32>(g_agentes, &TInfoAgenteCobrador::Codigo, Codigo, 0,
                                          u"SELECT * FROM AgentesCobradores WHERE Código = "_s, Info, LeAgente);
}

namespace Comum {

void FinalizaFavorecidos()
{
    // The last code goes together with the slot, so a later request opens the query afresh.
    for (TConsultaFavorecido *c : {&g_clientes, &g_fornecedores}) {
        LiberaGuardada(c->slot);
        c->ultimo = Funcoes::VarNull();
        c->cache.clear();
    }
    g_agentes.clear();
}

} // namespace Comum

} // namespace FuncoesInfo
