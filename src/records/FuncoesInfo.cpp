/*
 * Reads reference records by code and keeps them in memory for the next question about the same
 * code. The readers, apart from the one for connections, hand a shared template their cache, the
 * SQL up to the key and a lambda that copies one row into the record. Defaults are worked out in
 * that lambda, so a cached record already carries them. Reload turns a table number into the
 * matching reader's reset order, and a station message from another instance takes the same path
 * without being sent on.
 */
#include "records/FuncoesInfo.h"

#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "records/FuncoesInfoComum.h"

using namespace Qt::StringLiterals;

namespace FuncoesInfo {

// =============================================================================================
// Shared steps

namespace Comum {

// For readers that use SELECT *: the columns then depend on the database, so one that may be
// missing is asked for before it is read.
bool Tem(TDataSet *ds, const QString &coluna) { return ds->FindField(coluna) != nullptr; }

// Without a sigla the first five characters of the name stand in: "Cozinha" gives "Cozin", and a
// shorter name is taken whole.
QString SiglaOu(const QString &sigla, const QString &nome) { return sigla.isEmpty() ? nome.left(5) : sigla; }

// Runs le at most once, on the first row. With no row it returns false and le is not called, so
// whatever le would have filled keeps its earlier values. The query ends with this call, so le
// must copy what it needs and not keep the dataset.
bool LeLinha(const QString &sql, const std::function<void(TDataSet *)> &le, const QVariant &params)
{
    DataBase::TConsultaAvulsa query(sql, params);
    if (!query.get() || query->IsEmpty()) return false;
    query->First();
    le(query.get());
    return true;
}

TQuery *AbreGuardada(int &slot, const QVariant &params, const QString &sql)
{
    // A failed open gives the slot back and resets it before the exception goes on, so the
    // caller's slot variable does not keep a number whose query never opened.
    try {
        return DataBase::RecursiveQuery(slot, params, sql, DataBase::pltReadOnly, DataBase::pctStatic, true);
    } catch (...) {
        LiberaGuardada(slot);
        throw;
    }
}

void LiberaGuardada(int &slot)
{
    // Slots in use count from 1. Setting -1 afterwards means a second call finds nothing to give
    // back.
    if (slot >= 1) DataBase::RecursiveQueryFree(slot);
    slot = -1;
}

} // namespace Comum

using namespace Comum;

namespace {

// The caches of the kinds read here; element 0 of each is its blank record.
QList<TInfoUnidade> g_unidades;
QList<TInfoSetor> g_setores;
QList<TInfoFormaDePagamento> g_formas;
QList<TInfoContaCorrente> g_contas;
QList<TInfoBanco> g_bancos;
QList<TInfoCentroDeResultado> g_centros;
QList<TInfoPlanoDePagamento> g_planos;
QList<TInfoHistorico> g_historicos;
QList<TInfoComputador> g_computadores;
QList<TInfoImpressora> g_impressoras;
QList<TInfoGrupo> g_grupos;
QList<TInfoTipoDeCliente> g_tiposDeCliente;
QList<TInfoTipoDeOcorrencia> g_tiposDeOcorrencia;
QList<TInfoCheckIn> g_checkIns;
QList<TInfoConexao> g_conexoes;
// The plain lists of GetUnidades and GetUnidades_Ambientes.
TAInfoUnidade g_listaDeUnidades;
TAInfoUnidadeAmbiente g_ambientes;
// A separate flag is needed because an empty g_ambientes can be a true answer; without it an empty
// table would be read again on each call. The branch list does without one, since loading it
// requires branch 1.
bool g_ambientesLidos = false;
// The receiver now installed, or 0 for none.
int g_receptorReload = 0;

// Histories and connections are the kinds given a limit here; GetInfoGrupo passes 0 in the same
// place.
constexpr int LimiteHistoricos = 16;
constexpr int LimiteConexoes = 8;

// Line breaks of any kind become ";".
QString UmaLinha(QString texto)
{
    // The pair must be replaced before the single characters: "a\r\nb" becomes "a\nb" and then
    // "a;b". Starting with the lone "\r" would give "a;;b".
    texto.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u'\n', u';');
    return texto;
}

// Shared by GetInfoUnidade and GetUnidades, so a column added here must go into the SELECT of
// both.
TInfoUnidade LeUnidade(TDataSet *ds)
{
    TInfoUnidade u;
    u.Codigo = qint16(Inteiro(ds, u"Código"_s));
    u.Nome = Texto(ds, u"Nome"_s);
    u.Sigla = SiglaOu(Texto(ds, u"Sigla"_s), u.Nome);
    return u;
}

} // namespace

// =============================================================================================
// Readers with an integer key

void GetInfoUnidade(qint16 Codigo, TInfoUnidade &Info)
{
    // The pattern of the integer readers: the cache, the member that holds the key, the key asked,
    // and SQL that stops at "= " for the key to complete it. The lambda must fill that member too,
    // because later searches of the cache go by it.
    LeCodigo<TInfoUnidade, qint16>(g_unidades, &TInfoUnidade::Codigo, Codigo, 0,
                                   u"SELECT Código, Nome, Sigla FROM Unidades WHERE Código = "_s, Info,
                                   [](TDataSet *ds, TInfoUnidade &i) { i = LeUnidade(ds); });
}

void GetInfoSetor(qint16 Codigo, TInfoSetor &Info)
{
    LeCodigo<TInfoSetor, qint16>(g_setores, &TInfoSetor::Codigo, Codigo, 0, u"SELECT * FROM Setores WHERE Código = "_s,
                                 Info, [](TDataSet *ds, TInfoSetor &i) {
                                     i.Codigo = qint16(Inteiro(ds, u"Código"_s));
                                     i.Descricao = Texto(ds, u"Descrição"_s);
                                     // Descricao has to be filled first, since SiglaOu falls back
                                     // on it. The same order matters for payment forms, accounts
                                     // and histories.
                                     i.Sigla = SiglaOu(Texto(ds, u"Sigla"_s), i.Descricao);
                                 });
}

QString SubMascara(const QString &Mascara)
{
    if (Mascara.isEmpty()) return {};
    QString edicao;
    // Only "9" stands for a digit. Any other character, even "0", gets a backslash and so stays
    // literal: "09" gives "\00;0;_". An empty mask has already returned empty, without the ";0;_"
    // ending.
    for (const QChar c : Mascara) {
        if (c == u'9') {
            edicao += u'0';
        } else {
            edicao += u'\\';
            edicao += c;
        }
    }
    return edicao + u";0;_"_s;
}

void GetInfoFormaDePagamento(qint16 Codigo, TInfoFormaDePagamento &Info)
{
    LeCodigo<TInfoFormaDePagamento, qint16>(
        g_formas, &TInfoFormaDePagamento::Codigo, Codigo, 0, u"SELECT * FROM FormasDePagamento WHERE Código = "_s, Info,
        [](TDataSet *ds, TInfoFormaDePagamento &i) {
            i.Codigo = qint16(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Ativo = Logico(ds, u"Ativo"_s);
            i.Sigla = SiglaOu(Texto(ds, u"Sigla"_s), i.Descricao);
            // The first forms are their own species when the register left it unset.
            i.Especie = quint8(Inteiro(ds, u"Espécie"_s));
            // Only these codes fill in for a species of 0; form 5 stored with 0 stays 0. This must
            // run before the next lines, which go by Especie: form 1 stored with 0 gets species 1
            // and therefore Troco, whatever its own column says.
            if (i.Especie == 0 && QList<int>{1, 2, 3, 4, 9}.contains(i.Codigo)) i.Especie = quint8(i.Codigo);
            i.Troco = i.Especie == 1 || Logico(ds, u"Troco"_s);
            TField *pendente = ds->FieldByName(u"Pendente"_s);
            // Null and false differ here: a stored false stands, while null takes the default of
            // the species. Form 2 with species 0 and a null Pendente becomes species 2 and ends up
            // pending; form 1 in the same state does not. Species 12 comes only from the column,
            // as the line for unset species does not supply it.
            i.Pendente = pendente->IsNull() ? QList<int>{2, 3, 4, 9, 12}.contains(i.Especie) : pendente->AsBoolean();
            i.ContaCorrente = qint32(Inteiro(ds, u"ContaCorrente"_s));
            i.Mascara = Texto(ds, u"Máscara"_s);
            i.Administradora = quint8(Inteiro(ds, u"Administradora"_s));
            i.MascaraDeEdicao = SubMascara(i.Mascara);
        });
}

void GetInfoContaCorrente(qint16 Codigo, TInfoContaCorrente &Info)
{
    LeCodigo<TInfoContaCorrente, qint16>(
        g_contas, &TInfoContaCorrente::Codigo, Codigo, 0, u"SELECT * FROM ContasCorrentes WHERE Código = "_s, Info,
        [](TDataSet *ds, TInfoContaCorrente &i) {
            i.Codigo = qint16(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Ativo = Logico(ds, u"Ativo"_s);
            i.Sigla = SiglaOu(Texto(ds, u"Sigla"_s), i.Descricao);
            i.Banco = qint16(Inteiro(ds, u"Banco"_s));
            i.Agencia = qint16(Inteiro(ds, u"Agência"_s));
            i.Conta = qint32(Inteiro(ds, u"Conta"_s));
            i.Proprietario = Texto(ds, u"Proprietário"_s);
            // The breaks are replaced before the cut, so the 255 characters are counted on the
            // finished single line, where a "\r\n" pair takes one place and not two. Where the
            // table lacks the column, this lambda leaves the field alone.
            if (Tem(ds, u"Parâmetros"_s)) i.Parametros = UmaLinha(Texto(ds, u"Parâmetros"_s, 0)).left(255);
        });
}

void GetInfoBanco(qint16 Codigo, TInfoBanco &Info)
{
    LeCodigo<TInfoBanco, qint16>(g_bancos, &TInfoBanco::Codigo, Codigo, 0, u"SELECT * FROM Bancos WHERE Código = "_s,
                                 Info, [](TDataSet *ds, TInfoBanco &i) {
                                     i.Codigo = qint16(Inteiro(ds, u"Código"_s));
                                     i.Descricao = Texto(ds, u"Descrição"_s);
                                 });
}

void GetInfoCentroDeResultado(qint16 Codigo, TInfoCentroDeResultado &Info)
{
    LeCodigo<TInfoCentroDeResultado, qint16>(g_centros, &TInfoCentroDeResultado::Codigo, Codigo, 0,
                                             u"SELECT * FROM CentrosDeResultado WHERE Código = "_s, Info,
                                             [](TDataSet *ds, TInfoCentroDeResultado &i) {
                                                 i.Codigo = qint16(Inteiro(ds, u"Código"_s));
                                                 i.Descricao = Texto(ds, u"Descrição"_s);
                                                 i.Ativo = Logico(ds, u"Ativo"_s);
                                             });
}

void GetInfoPlanoDePagamento(qint16 Codigo, TInfoPlanoDePagamento &Info)
{
    LeCodigo<TInfoPlanoDePagamento, qint16>(
        g_planos, &TInfoPlanoDePagamento::Codigo, Codigo, 0, u"SELECT * FROM PlanosDePagamento WHERE Código = "_s, Info,
        [](TDataSet *ds, TInfoPlanoDePagamento &i) {
            i.Codigo = qint16(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Ativo = Logico(ds, u"Ativo"_s);
            i.Credito = Logico(ds, u"Crédito"_s);
            i.Contas = Logico(ds, u"Contas"_s);
            i.Comissionado = Logico(ds, u"Comissionado"_s);
            i.Parcelas = qint16(Inteiro(ds, u"Parcelas"_s));
            i.Entrada = Logico(ds, u"Entrada"_s);
            i.Dias = qint16(Inteiro(ds, u"Dias"_s));
            i.Dias2 = qint16(Inteiro(ds, u"Dias2"_s));
            i.Juros = Real(ds, u"Juros"_s);
            // Amounts of money are read with Moeda into Currency, rates and percentages with Real
            // into double; a new field should follow its kind.
            i.ValorMinimo = Moeda(ds, u"ValorMínimo"_s);
            i.PercentualDaEntrada = Real(ds, u"PercentualDaEntrada"_s);
            i.FormaDePagamento = qint16(Inteiro(ds, u"FormaDePagamento"_s));
            i.TEF = Logico(ds, u"TEF"_s);
            i.TEF_TipoDeTransacao = qint16(Inteiro(ds, u"TEF_TipoDeTransação"_s));
        });
}

void GetInfoComputador(qint32 Codigo, TInfoComputador &Info)
{
    // The columns are listed by name here, as they are for printers, occurrence types and
    // check-ins. A field added to the lambda needs its column in this SELECT as well, which the
    // readers with SELECT * do not require.
    LeCodigo<TInfoComputador, qint32>(
        g_computadores, &TInfoComputador::Codigo, Codigo, 0,
        u"SELECT Código, Descrição, Unidade, Setor, ContaCorrente, Computador, Tipo, Impressora, ImpressoraFiscal "
        "FROM Computadores WHERE Código = "_s,
        Info, [](TDataSet *ds, TInfoComputador &i) {
            i.Codigo = qint32(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Unidade = qint16(Inteiro(ds, u"Unidade"_s));
            i.Setor = qint16(Inteiro(ds, u"Setor"_s));
            i.ContaCorrente = qint16(Inteiro(ds, u"ContaCorrente"_s));
            i.Computador = Texto(ds, u"Computador"_s, 0);
            i.Tipo = quint8(Inteiro(ds, u"Tipo"_s));
            i.Impressora = Texto(ds, u"Impressora"_s);
            i.ImpressoraFiscal = quint8(Inteiro(ds, u"ImpressoraFiscal"_s));
        });
}

void GetInfoImpressora(qint32 Codigo, TInfoImpressora &Info)
{
    LeCodigo<TInfoImpressora, qint32>(
        g_impressoras, &TInfoImpressora::Codigo, Codigo, 0,
        u"SELECT Código, Descrição, Unidade, Setor, Configuração FROM Impressoras WHERE Código = "_s, Info,
        [](TDataSet *ds, TInfoImpressora &i) {
            i.Codigo = qint32(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Unidade = qint16(Inteiro(ds, u"Unidade"_s));
            i.Setor = qint16(Inteiro(ds, u"Setor"_s));
            i.Configuracao = Texto(ds, u"Configuração"_s);
        });
}

void GetInfoTipoDeCliente(qint16 Codigo, TInfoTipoDeCliente &Info)
{
    LeCodigo<TInfoTipoDeCliente, qint16>(g_tiposDeCliente, &TInfoTipoDeCliente::Codigo, Codigo, 0,
                                         u"SELECT * FROM TiposDeCliente WHERE Código = "_s, Info,
                                         [](TDataSet *ds, TInfoTipoDeCliente &i) {
                                             i.Codigo = qint16(Inteiro(ds, u"Código"_s));
                                             i.Descricao = Texto(ds, u"Descrição"_s);
                                             i.Desconto = Real(ds, u"Desconto"_s);
                                             i.Status = qint32(Inteiro(ds, u"Status"_s));
                                             i.Preco = qint16(Inteiro(ds, u"Preço"_s));
                                         });
}

void GetInfoTipoDeOcorrencia(qint16 Codigo, TInfoTipoDeOcorrencia &Info)
{
    // The result is kept because a missing code is an error for this kind, while the other readers
    // here ignore it. Reload calls this function with -1, so LeCodigo has to answer true for a
    // reset order; otherwise the reload would end in the message below.
    const bool achou = LeCodigo<TInfoTipoDeOcorrencia, qint16>(
        g_tiposDeOcorrencia, &TInfoTipoDeOcorrencia::Codigo, Codigo, 0,
        u"SELECT Código, Descrição, Status, Tipo, Agendar FROM TiposDeOcorrência WHERE Código = "_s, Info,
        [](TDataSet *ds, TInfoTipoDeOcorrencia &i) {
            i.Codigo = qint16(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Status = qint32(Inteiro(ds, u"Status"_s));
            i.Tipo = qint16(Inteiro(ds, u"Tipo"_s));
            i.Agendar = Logico(ds, u"Agendar"_s);
        });
    if (!achou) Funcoes::MyExcept_Sorry(u"Tipo de Ocorrência "_s + QString::number(Codigo) + u" não encontrado."_s);
}

void GetInfoCheckIn(qint16 Codigo, TInfoCheckIn &Info)
{
    LeCodigo<TInfoCheckIn, qint16>(
        g_checkIns, &TInfoCheckIn::Codigo, Codigo, 0,
        u"SELECT Código, Descrição, Ativo, Regras, Tipo, Ingresso, Ingresso_Preço, Crédito, Consumação, Sexo "
        "FROM CheckIns WHERE Código = "_s,
        Info, [](TDataSet *ds, TInfoCheckIn &i) {
            i.Codigo = qint16(Inteiro(ds, u"Código"_s));
            i.Descricao = Texto(ds, u"Descrição"_s);
            i.Ativo = Logico(ds, u"Ativo"_s);
            i.Regras = qint32(Inteiro(ds, u"Regras"_s));
            i.Tipo = qint16(Inteiro(ds, u"Tipo"_s));
            i.Ingresso = qint32(Inteiro(ds, u"Ingresso"_s));
            i.Ingresso_Preco = Moeda(ds, u"Ingresso_Preço"_s);
            i.Credito = Moeda(ds, u"Crédito"_s);
            i.Consumacao = Moeda(ds, u"Consumação"_s);
            i.Sexo = quint8(Inteiro(ds, u"Sexo"_s));
        });
}

// Every connection asked is kept, with blank fields when it has no row (or its user is gone),
// and there is no reset order: the cache only restarts beyond its limit.
void GetInfoConexao(qint32 Codigo, TInfoConexao &Info)
{
    // The limit is applied before the search and the append, so the record added by this call is
    // not dropped by the same call. A code of 0 returns on the next line and is never appended.
    Limita(g_conexoes, false, LimiteConexoes);
    if (Procura(g_conexoes, &TInfoConexao::Codigo, Codigo, Info) || Codigo == 0) return;
    TInfoConexao nova;
    // Set before the read so that a connection without a row is still found by its code next time
    // and not asked again.
    nova.Codigo = Codigo;
    // The inner JOIN gives no row when the user is gone, so the computer stays blank as well, even
    // though the connection itself exists. The lambda reads the columns by the aliases given here.
    LeLinha(u"SELECT C.Código Conexão, C.Usuário, U.Nome Usuário_Nome, C.Computador FROM Conexões C "
            "JOIN Usuários U ON C.Usuário = U.Código WHERE C.Código = "_s
                + QString::number(Codigo),
            [&](TDataSet *ds) {
                nova.Codigo = qint32(Inteiro(ds, u"Conexão"_s));
                nova.Computador = qint32(Inteiro(ds, u"Computador"_s));
                nova.Usuario = Texto(ds, u"Usuário"_s);
                nova.Usuario_Nome = Texto(ds, u"Usuário_Nome"_s);
            });
    g_conexoes.append(nova);
    Info = nova;
}

// =============================================================================================
// Readers with a text key

void GetInfoHistorico(const QString &Codigo, TInfoHistorico &Info)
{
    // The text readers pass no key member, and the SQL stops before the key without an opening
    // quote: quoting the text is left to LeTexto. A reset order is "@", as a negative number has
    // no meaning for a text code.
    LeTexto<TInfoHistorico>(g_historicos, Codigo, LimiteHistoricos, u"SELECT * FROM Históricos WHERE Código = "_s, Info,
                            [](TDataSet *ds, TInfoHistorico &i) {
                                i.Codigo = Texto(ds, u"Código"_s);
                                i.Descricao = Texto(ds, u"Descrição"_s);
                                i.Regras = qint32(Inteiro(ds, u"Regras"_s));
                                i.Sigla = SiglaOu(Texto(ds, u"Sigla"_s), i.Descricao);
                                i.Nivel = Texto(ds, u"Nível"_s);
                                i.Analitico = Logico(ds, u"Analítico"_s);
                                i.Tipo = qint16(Inteiro(ds, u"Tipo"_s));
                                i.Natureza = qint16(Inteiro(ds, u"Natureza"_s));
                                i.EMail = Texto(ds, u"EMail"_s);
                            });
}

void GetInfoGrupo(const QString &Codigo, TInfoGrupo &Info)
{
    LeTexto<TInfoGrupo>(g_grupos, Codigo, 0, u"SELECT * FROM Grupos WHERE Código = "_s, Info,
                        [](TDataSet *ds, TInfoGrupo &i) {
                            i.Codigo = Texto(ds, u"Código"_s);
                            i.Descricao = Texto(ds, u"Descrição"_s);
                        });
}

// =============================================================================================
// Lists and derived answers

void GetUnidades(bool Esvaziar, TAInfoUnidade &Lista)
{
    if (Esvaziar) {
        // This list is held apart from g_unidades, the cache behind GetInfoUnidade, and emptying
        // it leaves that cache as it was.
        g_listaDeUnidades.clear();
        Lista.clear();
        return;
    }
    if (g_listaDeUnidades.isEmpty()) {
        TInfoUnidade matriz;
        GetInfoUnidade(1, matriz);
        // matriz starts with Codigo 0, so anything other than 1 after the read means that the
        // branch was not found. The failure comes before the list is stored, and the next call
        // checks again.
        if (matriz.Codigo != 1) Funcoes::MyExcept_Sorry(u"unidade 1 não cadastrada."_s);
        DataBase::TConsultaAvulsa query(u"SELECT Código, Nome, Sigla FROM Unidades"_s);
        // Rows are gathered in a local list and stored only when the loop has ended. If a read
        // fails halfway, g_listaDeUnidades stays empty and the next call starts over instead of
        // answering a partial list.
        TAInfoUnidade lidas;
        // There is no ORDER BY, so the branches come in whatever order the database gives them; a
        // caller that needs an order must sort its copy.
        for (query->First(); !query->Eof(); query->Next()) lidas << LeUnidade(query.get());
        g_listaDeUnidades = lidas;
    }
    // The caller gets its own list; changes to it do not reach the kept one.
    Lista = g_listaDeUnidades;
}

void GetUnidades_Ambientes(qint16 Unidade, TAInfoUnidadeAmbiente &Lista)
{
    // Cleared before anything else, so the reset order answers an empty list and the loop at the
    // end does not append to the caller's old entries.
    Lista.clear();
    if (Unidade < 0) {
        g_ambientes.clear();
        g_ambientesLidos = false;
        return;
    }
    if (!g_ambientesLidos) {
        DataBase::TConsultaAvulsa query(u"SELECT Unidade, Ambiente, Descrição FROM Unidades_Ambientes"_s);
        TAInfoUnidadeAmbiente lidos;
        for (query->First(); !query->Eof(); query->Next())
            lidos << TInfoUnidadeAmbiente{qint16(Inteiro(query.get(), u"Unidade"_s)),
                                          qint16(Inteiro(query.get(), u"Ambiente"_s)), Texto(query.get(), u"Descrição"_s)};
        g_ambientes = lidos;
        // Set last, after the full list is stored, so a read that fails leaves the flag false and
        // the table is read again.
        g_ambientesLidos = true;
    }
    // The table is read whole once and filtered on each call. With rows (1,1), (1,2) and (2,1),
    // branch 1 gets two entries, branch 0 gets all three and branch 3 gets an empty list.
    // std::as_const keeps the loop from detaching the shared list.
    for (const TInfoUnidadeAmbiente &a : std::as_const(g_ambientes))
        if (Unidade == 0 || a.Unidade == Unidade) Lista << a;
}

quint8 Especie(qint16 FormaDePagamento)
{
    // The answer is the species after the defaults of GetInfoFormaDePagamento, not the raw column:
    // form 3 stored with 0 answers 3.
    TInfoFormaDePagamento info;
    GetInfoFormaDePagamento(FormaDePagamento, info);
    return info.Especie;
}

qint16 Natureza(const QString &Historico)
{
    // Goes through the history cache, so each new code asked here takes room under its limit.
    TInfoHistorico info;
    GetInfoHistorico(Historico, info);
    return info.Natureza;
}

// =============================================================================================
// Reload and the module's end

void Reload(qint32 Tabela, bool Broadcast)
{
    // Each cache is emptied by its own reader's reset order; a number not listed empties none.
    switch (Tabela) {
    // The local record is there only because the reader needs somewhere to write; its content is
    // dropped. Integer readers are reset with -1, text readers with "@".
    case 101: { TInfoUnidade i; GetInfoUnidade(-1, i); break; }
    case 102: { TInfoSetor i; GetInfoSetor(-1, i); break; }
    case 103: { TInfoFormaDePagamento i; GetInfoFormaDePagamento(-1, i); break; }
    case 104: { TInfoContaCorrente i; GetInfoContaCorrente(-1, i); break; }
    case 107: { TInfoBanco i; GetInfoBanco(-1, i); break; }
    case 108: { TInfoPlanoDePagamento i; GetInfoPlanoDePagamento(-1, i); break; }
    case 109: { TInfoHistorico i; GetInfoHistorico(u"@"_s, i); break; }
    case 110: { TInfoProduto i; GetInfoProduto(-1, i); break; }
    case 112: { TInfoFavorecido i; GetInfoFornecedor(u"@"_s, i); break; }
    case 113: { TInfoFavorecido i; GetInfoCliente(u"@"_s, i); break; }
    case 114: { TInfoGrupo i; GetInfoGrupo(u"@"_s, i); break; }
    case 115: { TInfoAgenteCobrador i; GetInfoAgenteCobrador(-1, i); break; }
    case 116: { TInfoTipoDeCliente i; GetInfoTipoDeCliente(-1, i); break; }
    case 117: { TInfoTipoDeOcorrencia i; GetInfoTipoDeOcorrencia(-1, i); break; }
    // MustExist is false because -1 is a reset order here and not a service number that has to be
    // found.
    case 119: { TInfoAtendimento i; GetInfoAtendimento(-1, false, i); break; }
    case 120: { TInfoCentroDeResultado i; GetInfoCentroDeResultado(-1, i); break; }
    case 130: { TInfoCheckIn i; GetInfoCheckIn(-1, i); break; }
    case 211: { TInfoComputador i; GetInfoComputador(-1, i); break; }
    case 212: { TInfoImpressora i; GetInfoImpressora(-1, i); break; }
    // Connections and the lists of GetUnidades and GetUnidades_Ambientes have no number here;
    // those two lists are emptied through their own arguments.
    default: break;
    }
    // Sent after this instance has emptied its own cache. A number without a case above is sent
    // all the same.
    if (Broadcast) Funcoes::SendBroadcastMessage(nullptr, MSG_RELOAD, Tabela);
}

void InstalaReceptorReload(QObject *janela)
{
    // The earlier receiver is removed first; otherwise a second call would leave two of them
    // answering the same message.
    Funcoes::RemoveStationMessageReceiver(g_receptorReload);
    g_receptorReload = Funcoes::AddStationMessageReceiver(janela, Funcoes::StationMessageClass,
                                                          [](const Funcoes::TStationMessage &m) {
                                                              // Broadcast must be false here. With true, each
                                                              // instance would answer a reload by sending another,
                                                              // and the messages would go round without end.
                                                              if (m.Code == MSG_RELOAD) Reload(m.iParam, false);
                                                          });
}

void FinalizaFuncoesInfo()
{
    // Products and favoured parties keep their state outside this group of lists and have their
    // own ending functions. The lists below return to how they were at program start, with not
    // even the blank element 0 in them.
    FinalizaProdutos();
    FinalizaFavorecidos();
    g_unidades.clear();
    g_setores.clear();
    g_formas.clear();
    g_contas.clear();
    g_bancos.clear();
    g_centros.clear();
    g_planos.clear();
    g_historicos.clear();
    g_computadores.clear();
    g_impressoras.clear();
    g_grupos.clear();
    g_tiposDeCliente.clear();
    g_tiposDeOcorrencia.clear();
    g_checkIns.clear();
    g_conexoes.clear();
    g_listaDeUnidades.clear();
    g_ambientes.clear();
    // Must be reset together with the list: if it stayed true, the next GetUnidades_Ambientes
    // would answer empty without reading the table.
    g_ambientesLidos = false;
    Funcoes::RemoveStationMessageReceiver(g_receptorReload);
    // Back to 0 so that a later InstalaReceptorReload does not ask to remove a receiver that is
    // already gone.
    g_receptorReload = 0;
}

} // namespace FuncoesInfo
