#include "records/FuncoesGravaLancamentos.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/Auditoria.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGravaComum.h"

#include <map>
#include <memory>

namespace FuncoesGrava {

// The one door to a record's snapshot of its row.
struct TLancamentoLidoAcesso {
    static void Guarda(TInfoLancamento &Info, const QVariantList &valores)
    {
        Info.Lido.Codigo = Info.Codigo;
        Info.Lido.Valores = valores;
    }
    // What was read or saved for this very launch; nullptr when the record holds nothing for it.
    static const QVariantList *Valores(const TInfoLancamento &Info, qsizetype colunas)
    {
        if (Info.Codigo == 0 || Info.Lido.Codigo != Info.Codigo || Info.Lido.Valores.size() != colunas) return nullptr;
        return &Info.Lido.Valores;
    }
};

namespace {

// Payment rows from this position on are advances taken on the launch, not its closing split:
// the split neither reads nor replaces them.
constexpr int PrimeiraPosicaoDeAdiantamento = 200;

TConsultaGuardada g_porAtendimento(QStringLiteral(
    "SELECT * FROM Lançamentos WHERE (DataDeEmissão IS NULL) AND (Atendimento = :A) AND (Unidade = :U) "
    "ORDER BY Código"));
TConsultaGuardada g_porCodigo(QStringLiteral("SELECT * FROM Lançamentos WHERE Código = :L"));
// A round's tab: its value summed again from the entered lines of all its orders, the total as
// SetLancamento computes it (Null for zero, as it stores them), under the open-tab guard, the
// row given back. One kept query per engine: the server's clock is written in each one's words.
TQuery *abreSomaDaComanda(qint32 Codigo)
{
    static std::map<QString, std::unique_ptr<TConsultaGuardada>> consultas;
    const QString agora = DataBase::SrvNow();
    std::unique_ptr<TConsultaGuardada> &c = consultas[agora];
    if (!c) {
        // The lines are summed once, in a derived table both values read (PostgreSQL gives its
        // column back beside the row's: no column of the tab bears its name).
        c = std::make_unique<TConsultaGuardada>(
            QStringLiteral(
                "UPDATE Lançamentos SET ValorDoLançamento = NULLIF(S.Soma, 0), ValorTotal = NULLIF(S.Soma - "
                "COALESCE(Abatimento, 0) + COALESCE(Encargos, 0) + COALESCE(ContraVale, 0) + COALESCE(Consumação, 0) + "
                "COALESCE(ValorDoFrete, 0), 0), DataDeEdição = ")
            + agora
            + QStringLiteral(
                " FROM (SELECT COALESCE(SUM(PP.PreçoTotal), 0) AS Soma FROM Pedidos_Produtos PP INNER JOIN Pedidos P "
                "ON P.Código = PP.Pedido WHERE (P.Lançamento = :L) AND (PP.SubItem = 0)) S "
                "WHERE (Código = :C) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL) RETURNING *"));
    }
    return c->Abre(QVariantList{Codigo, Codigo});
}
TConsultaGuardada g_planos(QStringLiteral(
    "SELECT * FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :L) AND (SP < :SP) ORDER BY SP"));
TConsultaGuardada g_inventario(QStringLiteral("SELECT * FROM Lançamentos_Inventários WHERE Lançamento = :L"));
TComandoGuardado g_insertLancamento;
TComandoGuardado g_insertPlano;
TComandoGuardado g_insertInventario;
TComandoGuardado g_atualizaInventario;
TComandosGuardados g_atualizaLancamento;   // by the guards of its WHERE

// A text written "as it is" even when empty: an empty QString would be bound as Null.
QVariant textoNaoNulo(const QString &texto) { return texto.isNull() ? QVariant(QStringLiteral("")) : QVariant(texto); }

// Customer, supplier and carrier codes: a whole number when the table's codes are numeric.
QVariant codigoFavorecido(const QString &codigo, bool numerico)
{
    if (codigo.isEmpty()) return Funcoes::VarNull();
    if (numerico) {
        bool ok = false;
        const qint64 n = codigo.trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return codigo;
}

void lePlanos(TInfoLancamento &Info)
{
    Info.Planos = {};
    TQuery *q = g_planos.Abre(QVariantList{Info.Codigo, PrimeiraPosicaoDeAdiantamento});
    // Dropping a row would lose a payment the next save writes back incomplete: refuse instead.
    if (q->RecordCount() > int(Info.Planos.size()))
        Funcoes::MyExcept_Sorry(QStringLiteral("o lançamento %1 tem mais de %2 planos de pagamento.")
                                    .arg(Info.Codigo)
                                    .arg(Info.Planos.size()));
    for (q->First(); !q->Eof(); q->Next()) {
        const qint64 sp = Inteiro(q, QStringLiteral("SP"));
        if (sp < 1 || sp > qint64(Info.Planos.size()))
            Funcoes::MyExcept_Sorry(QStringLiteral("o lançamento %1 tem um plano de pagamento na posição %2, "
                                                   "fora das posições de 1 a %3.")
                                        .arg(Info.Codigo)
                                        .arg(sp)
                                        .arg(Info.Planos.size()));
        TInfoLancamento_Plano &plano = Info.Planos[size_t(sp - 1)];
        plano.Status = qint16(Inteiro(q, QStringLiteral("Status")));
        plano.PlanoDePagamento = qint16(Inteiro(q, QStringLiteral("PlanoDePagamento")));
        plano.ValorPago = Moeda(q, QStringLiteral("ValorPago"));
    }
}

void leInventario(TInfoLancamento &Info)
{
    TQuery *q = g_inventario.Abre(Info.Codigo);
    const bool tem = !q->IsEmpty();
    Info.Inventario_Tipo = tem ? quint8(Inteiro(q, QStringLiteral("Tipo"))) : 0;
    Info.Inventario_Setor = tem ? qint16(Inteiro(q, QStringLiteral("Setor"))) : 0;
    Info.Inventario_DataDoEncerramento = tem ? Data(q, QStringLiteral("DataDoEncerramento")) : TDateTime();
}

void leLancamento(TDataSet *q, TInfoLancamento &Info)
{
    auto txt = [q](const char *c, int n) { return Texto(q, QString::fromUtf8(c), n); };
    auto num = [q](const char *c) { return Inteiro(q, QString::fromUtf8(c)); };
    auto real = [q](const char *c) { return Real(q, QString::fromUtf8(c)); };
    auto moeda = [q](const char *c) { return Moeda(q, QString::fromUtf8(c)); };
    auto data = [q](const char *c) { return Data(q, QString::fromUtf8(c)); };

    Info.Codigo = qint32(num("Código"));
    Info.DataDaInclusao = data("DataDaInclusão");
    Info.Status = qint32(num("Status"));
    Info.LancamentoOrigem = qint32(num("LançamentoOrigem"));
    Info.Tipo = quint8(num("Tipo"));
    Info.Atendimento = qint32(num("Atendimento"));
    Info.CheckIn = qint32(num("CheckIn"));
    Info.Unidade = qint16(num("Unidade"));
    Info.PercentualDeDesconto = real("PercentualDeDesconto");
    Info.DiasParaDesconto = qint16(num("DiasParaDesconto"));
    Info.PercentualDeDesconto2 = real("PercentualDeDesconto2");
    Info.DiasParaDesconto2 = qint16(num("DiasParaDesconto2"));
    Info.PercentualDeMulta = real("PercentualDeMulta");
    Info.DiasParaMulta = qint16(num("DiasParaMulta"));
    Info.PercentualDeJuros = real("PercentualDeJuros");
    Info.Historico = txt("Histórico", 10);
    Info.CentroDeResultado = qint16(num("CentroDeResultado"));
    Info.Cliente = txt("Cliente", 20);
    Info.Fornecedor = txt("Fornecedor", 20);
    Info.Memorando = txt("Memorando", 250);
    Info.NF = qint32(num("NF"));
    Info.NFSerie = txt("NFSérie", 10);
    Info.DataDeRequisicao = data("DataDeRequisição");
    Info.DataDeConferencia = data("DataDeConferência");
    Info.ConexaoDaConferencia = qint32(num("ConexãoDaConferência"));
    Info.DataDeEmissao = data("DataDeEmissão");
    Info.ConexaoDaEmissao = qint32(num("ConexãoDaEmissão"));
    Info.DataDeEnvio = data("DataDeEnvio");
    Info.ValorDoLancamento = moeda("ValorDoLançamento");
    Info.Abatimento = moeda("Abatimento");
    Info.Encargos = moeda("Encargos");
    Info.ContraVale = moeda("ContraVale");
    Info.Consumacao = moeda("Consumação");
    Info.ValorDoFrete = moeda("ValorDoFrete");
    Info.ValorTotal = moeda("ValorTotal");
    Info.Abatimento_Percentual = real("Abatimento_Percentual");
    Info.Frete = qint32(num("Frete"));
    Info.Transportador = txt("Transportador", 20);
    if (Info.Tipo >= 16 && Info.Tipo <= 64) {
        Info.Vendedor = qint32(num("Vendedor"));
        Info.Homens = quint8(num("Homens"));
        Info.Mulheres = quint8(num("Mulheres"));
        Info.Criancas = quint8(num("Crianças"));
        Info.Dinheiro = moeda("Dinheiro");
        Info.Cheque = moeda("Cheque");
        Info.Cartao = qint16(num("Cartão"));
        Info.Cartao_Numero = txt("Cartão_Número", 20);
        Info.Cartao_Validade = qint32(num("Cartão_Validade"));
        // A security code left by older versions is not brought back into memory.
        Info.Cartao_CS = 0;
    }
    Info.Entrega_Nome = txt("Entrega_Nome", 60);
    Info.Entrega_CEP = qint32(num("Entrega_CEP"));
    Info.Entrega_Endereco = txt("Entrega_Endereço", 30);
    Info.Entrega_Numero = qint16(num("Entrega_Número"));
    Info.Entrega_Complemento = txt("Entrega_Complemento", 20);
    Info.Entrega_Bairro = txt("Entrega_Bairro", 20);
    Info.Entrega_Cidade = txt("Entrega_Cidade", 20);
    Info.Entrega_UF = txt("Entrega_UF", 2);
    Info.Entrega_Telefones = txt("Entrega_Telefones", 30);
    Info.Entrega_Referencia = txt("Entrega_Referência", 80);
}

TColunas colunasDoLancamento(const TInfoLancamento &Info, bool comCodigo)
{
    using Constantes::FormatoDoCliente;
    using Constantes::FormatoDoFornecedor;
    auto q = [](auto v) { return qint64(v); };
    TColunas c;
    if (comCodigo) c.Valor(QStringLiteral("Código"), Info.Codigo);
    c.Valor(QStringLiteral("Status"), Info.Status)
        .NuloSeZero(QStringLiteral("LançamentoOrigem"), q(Info.LancamentoOrigem))
        .Valor(QStringLiteral("Tipo"), int(Info.Tipo))
        .NuloSeZero(QStringLiteral("Atendimento"), q(Info.Atendimento))
        .NuloSeZero(QStringLiteral("CheckIn"), q(Info.CheckIn))
        .Valor(QStringLiteral("Unidade"), int(Info.Unidade))
        .Valor(QStringLiteral("Histórico"), textoNaoNulo(Funcoes::CortaTexto(Info.Historico, 10)))
        .NuloSeZero(QStringLiteral("CentroDeResultado"), q(Info.CentroDeResultado))
        .Valor(QStringLiteral("Cliente"), codigoFavorecido(Funcoes::CortaTexto(Info.Cliente, 20), FormatoDoCliente.Numerico))
        .Valor(QStringLiteral("Fornecedor"), codigoFavorecido(Funcoes::CortaTexto(Info.Fornecedor, 20), FormatoDoFornecedor.Numerico))
        .NuloSeZero(QStringLiteral("DataDeRequisição"), Info.DataDeRequisicao)
        .NuloSeZero(QStringLiteral("DataDeConferência"), Info.DataDeConferencia)
        .NuloSeZero(QStringLiteral("ConexãoDaConferência"), q(Info.ConexaoDaConferencia))
        .NuloSeZero(QStringLiteral("DataDeEmissão"), Info.DataDeEmissao)
        .NuloSeZero(QStringLiteral("ConexãoDaEmissão"), q(Info.ConexaoDaEmissao))
        .NuloSeZero(QStringLiteral("DataDeEnvio"), Info.DataDeEnvio)
        .NuloSeZero(QStringLiteral("NF"), q(Info.NF))
        .NuloSeVazio(QStringLiteral("NFSérie"), Funcoes::CortaTexto(Info.NFSerie, 10))
        .NuloSeVazio(QStringLiteral("Memorando"), Funcoes::CortaTexto(Info.Memorando, 250))
        .NuloSeZero(QStringLiteral("PercentualDeDesconto"), Info.PercentualDeDesconto)
        .NuloSeZero(QStringLiteral("DiasParaDesconto"), q(Info.DiasParaDesconto))
        .NuloSeZero(QStringLiteral("PercentualDeDesconto2"), Info.PercentualDeDesconto2)
        .NuloSeZero(QStringLiteral("DiasParaDesconto2"), q(Info.DiasParaDesconto2))
        .NuloSeZero(QStringLiteral("PercentualDeMulta"), Info.PercentualDeMulta)
        .NuloSeZero(QStringLiteral("DiasParaMulta"), q(Info.DiasParaMulta))
        .NuloSeZero(QStringLiteral("PercentualDeJuros"), Info.PercentualDeJuros)
        .NuloSeZero(QStringLiteral("ValorDoLançamento"), Info.ValorDoLancamento)
        .NuloSeZero(QStringLiteral("Abatimento"), Info.Abatimento)
        .NuloSeZero(QStringLiteral("Abatimento_Percentual"), Info.Abatimento_Percentual)
        .NuloSeZero(QStringLiteral("Encargos"), Info.Encargos)
        .NuloSeZero(QStringLiteral("ContraVale"), Info.ContraVale)
        .NuloSeZero(QStringLiteral("Consumação"), Info.Consumacao)
        .NuloSeZero(QStringLiteral("ValorDoFrete"), Info.ValorDoFrete)
        .NuloSeZero(QStringLiteral("ValorTotal"), Info.ValorTotal)
        .NuloSeZero(QStringLiteral("Frete"), q(Info.Frete))
        .Valor(QStringLiteral("Transportador"), codigoFavorecido(Funcoes::CortaTexto(Info.Transportador, 20), FormatoDoFornecedor.Numerico))
        .NuloSeVazio(QStringLiteral("Entrega_Nome"), Funcoes::CortaTexto(Info.Entrega_Nome, 60))
        .NuloSeZero(QStringLiteral("Entrega_CEP"), q(Info.Entrega_CEP))
        .NuloSeVazio(QStringLiteral("Entrega_Endereço"), Funcoes::CortaTexto(Info.Entrega_Endereco, 30))
        .NuloSeZero(QStringLiteral("Entrega_Número"), q(Info.Entrega_Numero))
        .NuloSeVazio(QStringLiteral("Entrega_Complemento"), Funcoes::CortaTexto(Info.Entrega_Complemento, 20))
        .NuloSeVazio(QStringLiteral("Entrega_Bairro"), Funcoes::CortaTexto(Info.Entrega_Bairro, 20))
        .NuloSeVazio(QStringLiteral("Entrega_Cidade"), Funcoes::CortaTexto(Info.Entrega_Cidade, 20))
        .NuloSeVazio(QStringLiteral("Entrega_UF"), Funcoes::CortaTexto(Info.Entrega_UF, 2))
        .NuloSeVazio(QStringLiteral("Entrega_Referência"), Funcoes::CortaTexto(Info.Entrega_Referencia, 80))
        .NuloSeVazio(QStringLiteral("Entrega_Telefones"), Funcoes::CortaTexto(Info.Entrega_Telefones, 30))
        .NuloSeZero(QStringLiteral("Vendedor"), q(Info.Vendedor))
        .NuloSeZero(QStringLiteral("Homens"), q(Info.Homens))
        .NuloSeZero(QStringLiteral("Dinheiro"), Info.Dinheiro)
        .NuloSeZero(QStringLiteral("Cheque"), Info.Cheque)
        .NuloSeZero(QStringLiteral("Cartão"), q(Info.Cartao))
        // Only the last four digits of a card are kept, and never its security code: Null
        // also clears a code written by older versions.
        .NuloSeVazio(QStringLiteral("Cartão_Número"), MascaraCartao(Info.Cartao_Numero))
        .NuloSeZero(QStringLiteral("Cartão_Validade"), q(Info.Cartao_Validade))
        .Valor(QStringLiteral("Cartão_CS"), Funcoes::VarNull());
    return c;
}

// Whether a column's value is the one read: Null only equals Null, and a value equals only a
// value of its own type (the writer builds both sides the same way).
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    const bool nuloA = a.isNull(), nuloB = b.isNull();
    if (nuloA || nuloB) return nuloA == nuloB;
    return a.metaType() == b.metaType() && a == b;
}

void guardaLido(TInfoLancamento &Info)
{
    TLancamentoLidoAcesso::Guarda(Info, colunasDoLancamento(Info, false).Valores());
}

// The columns an update writes: those that differ from what the record read or last saved of
// this launch, or all of them when it holds nothing of it.
TColunas colunasAlteradas(const TColunas &todas, const TInfoLancamento &Info)
{
    const QVariantList valores = todas.Valores();
    const QVariantList *lidos = TLancamentoLidoAcesso::Valores(Info, valores.size());
    if (!lidos) return todas;
    const QStringList &nomes = todas.Colunas();
    TColunas c;
    for (qsizetype i = 0; i < nomes.size(); ++i)
        if (!mesmoValor(valores.at(i), lidos->at(i))) c.Valor(nomes.at(i), valores.at(i));
    return c;
}

void gravaPlanos(quint8 Procedimento, const TInfoLancamento &Info)
{
    if (Procedimento == 2 && Info.RegravarPlanos)
        Executa(QStringLiteral("DELETE FROM Lançamentos_PlanosDePagamento WHERE (Lançamento = :L) AND (SP < :SP)"),
                {Info.Codigo, PrimeiraPosicaoDeAdiantamento});
    for (size_t i = 0; i < Info.Planos.size() && Info.Planos[i].PlanoDePagamento > 0; ++i) {
        const TInfoLancamento_Plano &plano = Info.Planos[i];
        TColunas c;
        c.Valor(QStringLiteral("Lançamento"), Info.Codigo)
            .Valor(QStringLiteral("SP"), int(i + 1))
            .Valor(QStringLiteral("Status"), int(plano.Status))
            .Valor(QStringLiteral("PlanoDePagamento"), int(plano.PlanoDePagamento))
            .Valor(QStringLiteral("ValorPago"), QVariant::fromValue(plano.ValorPago));
        g_insertPlano.Executa(
            [&c] {
                return TextoInsert(QStringLiteral("INSERT INTO Lançamentos_PlanosDePagamento ("), c,
                                   QStringLiteral(",DataDeEdição"), u',' + DataBase::SrvNow());
            },
            c.Valores());
    }
}

void gravaInventario(quint8 Procedimento, const TInfoLancamento &Info)
{
    if (Info.Tipo != 215 || Info.Inventario_Setor <= 0) return;
    TColunas c;
    if (Procedimento == 1) c.Valor(QStringLiteral("Lançamento"), Info.Codigo);
    c.Valor(QStringLiteral("Tipo"), int(Info.Inventario_Tipo))
        .Valor(QStringLiteral("Setor"), int(Info.Inventario_Setor))
        .Valor(QStringLiteral("DataDoEncerramento"), QVariant::fromValue(Info.Inventario_DataDoEncerramento));
    if (Procedimento == 1) {
        g_insertInventario.Executa(
            [&c] {
                return TextoInsert(QStringLiteral("INSERT INTO Lançamentos_Inventários ("), c,
                                   QStringLiteral(",DataDeEdição"), u',' + DataBase::SrvNow());
            },
            c.Valores());
    } else {
        c.Parametro(Info.Codigo);
        g_atualizaInventario.Executa(
            [&c] {
                return TextoUpdate(QStringLiteral("UPDATE Lançamentos_Inventários SET "), c,
                                   QStringLiteral(" WHERE (Lançamento = :L)"));
            },
            c.Valores());
    }
}

} // namespace

QString MascaraCartao(const QString &Numero)
{
    QString s = Numero;
    s.remove(u' ').remove(u'.').remove(u'-');
    if (s.size() <= 4) return s;
    return (QString(s.size() - 4, u'*') + s.right(4)).right(20);
}

bool SequencedLancamentos() { return Sequenced(QStringLiteral("Lançamentos")); }

qint32 NovoLancamento() { return 0; }

bool GetLancamento(qint32 Numero, TInfoLancamento &Info, bool ComDetalhes)
{
    if (Numero <= 0) return false;
    TQuery *q = Numero < Funcoes::PrimeiroLancamento()
                    ? g_porAtendimento.Abre(QVariantList{Numero, int(Funcoes::UnidadeLocal())})
                    : g_porCodigo.Abre(Numero);
    if (q->IsEmpty()) {
        Info = TInfoLancamento();
        return false;
    }
    q->First();
    leLancamento(q, Info);
    guardaLido(Info);
    if (ComDetalhes) {
        if (Info.Tipo == 16 || Info.Tipo == 201) lePlanos(Info);
        if (Info.Tipo == 215) leInventario(Info);
    }
    return true;
}

void SetLancamento(quint8 Procedimento, TInfoLancamento &Info, bool SomenteAberto, const QString &CondicaoExtra)
{
    if (Procedimento < 1 || Procedimento > 3) Funcoes::Nunca(QStringLiteral("Procedimento não informado para lançamentos."));
    if (Info.Codigo == 0) {
        if (Procedimento != 1) Funcoes::Nunca(QStringLiteral("Lançamento não informado."));
        Info.Codigo = NovoLancamento();
    }
    if (Procedimento == 3) Funcoes::Nunca(QStringLiteral("Não implantado"));
    if (Info.Cliente.isEmpty() && Info.Fornecedor.isEmpty())
        Funcoes::MyExcept(QStringLiteral("Por favor, informe o cliente ou o fornecedor."));

    if (Procedimento == 1 && !Info.EncargosCarregados) {
        FuncoesFinanceiras::EncargosFinanceiros(Info.Natureza, Info.Cliente, Info.Fornecedor, Info.PercentualDeMulta,
                                                Info.DiasParaMulta, Info.PercentualDeJuros, Info.PercentualDeDesconto,
                                                Info.DiasParaDesconto, Info.PercentualDeDesconto2,
                                                Info.DiasParaDesconto2);
        Info.EncargosCarregados = true;
    }
    Info.ValorTotal = Info.ValorDoLancamento - Info.Abatimento + Info.Encargos + Info.ContraVale + Info.Consumacao +
                      Info.ValorDoFrete;

    // The key claim, the row, its split and its inventory header: all or nothing.
    DataBase::TTransacao transacao;
    if (Procedimento == 1) {
        const bool sequenced = SequencedLancamentos();
        // Without an identity nothing else hands out launch codes: claim one in the branch's
        // range, from the first launch code on, unless the caller brought its own.
        if (!sequenced && Info.Codigo <= 0) Info.Codigo = NovoCodigo(QStringLiteral("Lançamentos"), Funcoes::PrimeiroLancamento());
        TColunas c = colunasDoLancamento(Info, !sequenced);
        c.Valor(QStringLiteral("Conexão"), Funcoes::InfoSessao().Sessao);
        const auto monta = [&c] {
            const QString agora = DataBase::SrvNow();
            return TextoInsert(QStringLiteral("INSERT INTO Lançamentos ("), c, QStringLiteral(",DataDaInclusão,DataDeEdição"),
                               u',' + agora + u',' + agora);
        };
        if (sequenced) Info.Codigo = qint32(g_insertLancamento.ExecutaRetornando(monta, c.Valores(), QStringLiteral("Código")));
        else g_insertLancamento.Executa(monta, c.Valores());
    } else {
        // Only what this record changed: another station's change to any other column stays.
        // With nothing changed the update still sets the edit time, so that the guards refuse
        // a launch closed meanwhile and the row is held until the transaction ends.
        TColunas c = colunasAlteradas(colunasDoLancamento(Info, false), Info);
        QString where = QStringLiteral(" WHERE (Código = :Lançamento)");
        if (SomenteAberto) where += QStringLiteral(" AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL)");
        if (!CondicaoExtra.isEmpty()) where += QStringLiteral(" AND (") + CondicaoExtra + u')';
        // One text per set of guards and columns; still no value enters it.
        const QString sql = g_atualizaLancamento.Texto(c.Nomes() + u'|' + where, [&] {
            return TextoUpdate(QStringLiteral("UPDATE Lançamentos SET "), c, where);
        });
        c.Parametro(Info.Codigo);
        if (Executa(sql, c.Valores()) != 1) DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
    }
    gravaPlanos(Procedimento, Info);
    gravaInventario(Procedimento, Info);
    transacao.Commit();
    guardaLido(Info);
}

namespace {

void gravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens,
                 const TOpcoesDaRodada &Opcoes);

} // namespace

void GravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens)
{
    if (Comanda.Codigo == 0) Funcoes::Nunca(QStringLiteral("Comanda não informada."));
    GravaRodada(Comanda, Pedido, Itens, TOpcoesDaRodada{});
}

void GravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens,
                 const TOpcoesDaRodada &Opcoes)
{
    if (Opcoes.ProcedimentoDoPedido != 1 && Opcoes.ProcedimentoDoPedido != 2)
        Funcoes::Nunca(QStringLiteral("Procedimento não informado para a rodada."));
    if (Opcoes.ProcedimentoDoPedido == 2 && (Comanda.Codigo == 0 || Pedido.Codigo <= 0))
        Funcoes::Nunca(QStringLiteral("Pedido não informado."));
    // A failed round leaves the records as they came: what they would remember of it (the
    // columns counted as saved, the codes) was undone with it.
    const TInfoLancamento comandaAntes = Comanda;
    const TInfoPedido pedidoAntes = Pedido;
    try {
        gravaRodada(Comanda, Pedido, Itens, Opcoes);
    } catch (...) {
        Comanda = comandaAntes;
        Pedido = pedidoAntes;
        throw;
    }
}

void AbreComanda(TInfoLancamento &Comanda)
{
    try {
        // Another station's tab on the number is a conflict told in words, no fault to show.
        DataBase::TFalhaEsperada esperada;
        SetLancamento(1, Comanda, false);
    } catch (const EDatabaseError &e) {
        if (e.kind() != EDatabaseError::UniqueViolation) throw;
        DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
    }
    if (Comanda.Atendimento <= 0) return;
    const int abertas = Funcoes::VarAsInteger(DataBase::ResultQuery(
        QStringLiteral("SELECT COUNT(*) FROM Lançamentos WHERE (DataDeEmissão IS NULL) AND (Unidade = :U) AND "
                       "(Atendimento = :A)"),
        QVariantList{Comanda.Unidade, Comanda.Atendimento}));
    if (abertas != 1) DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
}

namespace {

void gravaRodada(TInfoLancamento &Comanda, TInfoPedido &Pedido, TAInfoPedido_Produto &Itens,
                 const TOpcoesDaRodada &Opcoes)
{
    DataBase::TTransacao transacao;
    // The guard first: a tab closed meanwhile is refused before anything is written, and its
    // row is held from here to the commit.
    if (Comanda.Codigo == 0) AbreComanda(Comanda);
    else SetLancamento(2, Comanda, true);

    Pedido.Lancamento = Comanda.Codigo;
    if (Opcoes.ProcedimentoDoPedido == 2) {
        SetPedido2(2, Pedido);
        // The update reaches the order only while it is this tab's, and holds it from then on.
        // An order another station moved to another tab meanwhile is that tab's now: its lines
        // are not this round's to replace.
        if (Funcoes::VarAsInteger(DataBase::ResultQuery(
                QStringLiteral("SELECT COUNT(*) FROM Pedidos WHERE (Código = :P) AND (Lançamento = :L)"),
                QVariantList{Pedido.Codigo, Comanda.Codigo}))
            != 1)
            DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
        Executa(QStringLiteral("DELETE FROM Pedidos_Produtos WHERE Pedido = :P"), {Pedido.Codigo});
    } else {
        SetPedido2(1, Pedido);
        // Should the connection go with the COMMIT's answer and the server not tell, the round
        // is stored exactly when its order is: the operator is told which, never to save it
        // again when it is there.
        if (TConnection *conexao = TConnection::Default()) {
            // The session tells it from an order of another station that took a code this
            // round's rolled-back claim let go.
            const QVariantList pedido{Pedido.Codigo, Pedido.Lancamento, Funcoes::InfoSessao().Sessao};
            conexao->AddCommitCheck([pedido](TConnection &c) {
                return c.Select(QStringLiteral("SELECT COUNT(*) FROM Pedidos WHERE (Código = :C) AND (Lançamento = :L) "
                                               "AND (Conexão = :S)"),
                                pedido)
                           .rows.value(0)
                           .value(0)
                           .toInt()
                       > 0;
            });
        }
    }
    for (TInfoPedido_Produto &linha : Itens) linha.Pedido = Pedido.Codigo;
    if (!Itens.isEmpty()) SetPedidos_Produtos(1, Itens, false);

    // The value summed from every stored line and written, under the same guard, in one
    // statement that gives the row back as it is now that it is held. The split was written by
    // the first update if the caller asked for it: this one leaves it alone.
    TInfoLancamento soma = Comanda;
    TQuery *q = abreSomaDaComanda(Comanda.Codigo);
    if (q->IsEmpty()) DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
    q->First();
    leLancamento(q, soma);
    guardaLido(soma);
    soma.Planos = {};
    soma.RegravarPlanos = false;
    for (const fmDLSenha::TAutorizacao &a : Opcoes.Auditorias) dm::NovaAuditagem(a.Local, a.Procedimento, a.Mensagem);
    transacao.Commit();

    soma.Planos = Comanda.Planos;
    soma.RegravarPlanos = Comanda.RegravarPlanos;
    Comanda = std::move(soma);
}

} // namespace

} // namespace FuncoesGrava
