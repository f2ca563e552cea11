// Accounts described to people (audit rows, supervisor dialogs, e-mails) and the one entry
// through which the account browsers change accounts.

#include "records/FuncoesBusca.h"

#include "core/db/Auditoria.h"
#include "core/db/Autorizacao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGrava.h"
#include "records/FuncoesInfo.h"

namespace FuncoesBusca {

using FuncoesGrava::TInfoConta;
using FuncoesGrava::TInfoLancamento;

namespace {

// Stands both for account code 0 and for a list of several accounts, in the text description, the
// HTML body and the supervisor dialog.
const QString VariasContas = QStringLiteral("Várias contas");
// Names the place in the audit rows, in the supervisor dialog and in the message about an
// unavailable account window, so changing it also changes what the audit rows record.
const QString LocalContas = QStringLiteral("Contas");

// Any value other than -1 and 1 gives an empty text. That includes 0, the value a deletion writes,
// so callers test for empty before adding the nature.
QString NomeDaNatureza(qint16 N)
{
    if (N == -1) return QStringLiteral("DESPESA");
    if (N == 1) return QStringLiteral("RECEITA");
    return {};
}

// Amounts as the descriptions show them: two decimals, thousands separators, no symbol.
QString Valor(Currency V) { return Funcoes::MyFormatFloat(false, 2, V); }
// For the fixed-width description only, where the amounts must line up under each other; the HTML
// table uses Valor without padding.
QString ValorAlinhado(Currency V) { return Funcoes::PadL(Valor(V), 12); }
QString Data(TDateTime D) { return Funcoes::MyFormatDateTime(D); }

// A connection as a network path of computer and user: "00.012 \\CAIXA 1\MARIA".
QString LinhaDaConexao(qint32 Conexao)
{
    // Two lookups in this order: the connection gives the user's name and the code of the
    // computer, and only then can the computer be looked up.
    FuncoesInfo::TInfoConexao cnx;
    FuncoesInfo::GetInfoConexao(Conexao, cnx);
    FuncoesInfo::TInfoComputador computador;
    FuncoesInfo::GetInfoComputador(cnx.Computador, computador);
    return Funcoes::MultID(Conexao) + QStringLiteral(" \\\\") + computador.Descricao + u'\\' + cnx.Usuario_Nome;
}

// "00.012 MARIA em CAIXA 1"
QString ConexaoEm(qint32 Conexao)
{
    FuncoesInfo::TInfoConexao cnx;
    FuncoesInfo::GetInfoConexao(Conexao, cnx);
    FuncoesInfo::TInfoComputador computador;
    FuncoesInfo::GetInfoComputador(cnx.Computador, computador);
    return Funcoes::MultID(Conexao) + u' ' + cnx.Usuario_Nome + QStringLiteral(" em ") + computador.Descricao;
}

QString Documento(const TInfoConta &C)
{
    // The bank number comes first, then a dot and the document, so equal document numbers of
    // different banks read differently.
    return Funcoes::IntToStrZero(3, false, C.Documento_Banco) + u'.' + C.Documento;
}

// A text of the database inside the HTML: its own "«" and "»" must not become the markup
// marks FilterTags turns into tags, so they go as entities ("&" is left alone there).
QString DoBanco(const QString &Texto)
{
    QString t = Texto;
    t.replace(u'«', QStringLiteral("&laquo;"));
    t.replace(u'»', QStringLiteral("&raquo;"));
    return t;
}

// Brings both forms a caller may pass to one list: a single value 12 becomes {12}, a Null becomes
// {0}, the list {12, Null} becomes {12, 0}, and an empty list stays empty. Only a QVariantList
// counts as a list; a QStringList in the variant would be taken as one value.
QList<qint32> ListaDeContas(const QVariant &Contas)
{
    QList<qint32> lista;
    const QVariantList itens = Contas.typeId() == QMetaType::QVariantList ? Contas.toList() : QVariantList{Contas};
    for (const QVariant &v : itens) lista << (Funcoes::VarIsNullOrEmpty(v) ? 0 : qint32(Funcoes::VarAsInteger(v)));
    return lista;
}

// MyExcept_Sorry must leave by an exception: returning from a [[noreturn]] function is undefined
// behaviour, and EditarConta goes straight on to call the window's hook after this test.
[[noreturn]] void Indisponivel(const QString &Janela)
{
    Funcoes::MyExcept_Sorry(QStringLiteral("a janela '%1' ainda não está disponível nesta versão do sistema.").arg(Janela));
}

// Every existing account must have its launch, and the launch's history must be open to one of
// the logged-in user's groups (bits 0 to 30; bit 31 alone does not count).
void VerificaHistoricos(const QList<qint32> &Contas)
{
    const quint32 grupos = DataBase::GroupSet() & 0x7FFFFFFFu;
    for (qint32 codigo : Contas) {
        TInfoConta conta;
        // Code 0 (a new account) and codes without a row pass, since there is no history to check.
        // For a deletion or an undone settlement, a missing account is caught later, when
        // ContaDescricao raises.
        if (codigo == 0 || !FuncoesGrava::GetConta(codigo, conta)) continue;
        TInfoLancamento lancamento;
        if (!FuncoesGrava::GetLancamento(conta.Lancamento, lancamento, false))
            Funcoes::MyExcept_Sorry(QStringLiteral("lançamento \"%1\" não encontrado.").arg(Funcoes::MultID(conta.Lancamento)));
        FuncoesInfo::TInfoHistorico historico;
        FuncoesInfo::GetInfoHistorico(lancamento.Historico, historico);
        // One common bit is enough: with Regras 6 (bits 1 and 2) and groups 4 (bit 2) the result
        // is 4 and the account passes; with groups 1 it is 0 and the routine raises. The first
        // closed history stops the whole list, before any account has been touched.
        if ((quint32(historico.Regras) & grupos) == 0)
            Funcoes::MyExcept_Sorry(QStringLiteral("você não tem autorização para editar contas com histórico de \"%1\".")
                                        .arg(historico.Descricao));
    }
}

// A deletion or an undone settlement of one account, with its audit row, in one transaction.
// The statement is guarded by the payment date: when another workstation settled (or undid)
// the account meanwhile it touches no row, the operator is told and nothing is written.
bool MudaConta(quint8 Operacao, qint32 Codigo, const QString &Procedimento, const fmDLSenha::TAutorizacao &Autorizacao)
{
    // Taken before the change, because the audit row must show the account as it was: afterwards a
    // deleted account has no nature, and an undone settlement has no payment lines. A missing
    // account or launch raises here, before the transaction opens.
    const QString descricao = ContaDescricao(Codigo);
    QString sql;
    if (Operacao == ocExcluir) {
        // The row is not removed: Natureza 0 marks it as deleted and the edit date is renewed. The
        // test for a null payment date keeps a paid account from being deleted.
        sql = QStringLiteral("UPDATE Contas SET DataDeEdição = %1, Natureza = 0 "
                             "WHERE (Código = :Codigo) AND (DataDePagamento IS NULL)")
                  .arg(DataBase::SrvNow());
    } else {
        // Received and paid in one step (by the same connection): the receipt goes with the
        // payment. Decided on the row as the guarded statement finds it.
        const QString umPasso = QStringLiteral("(ConexãoDoRecebimento > 0) AND (ConexãoDoRecebimento = ConexãoDoPagamento)");
        // Received and paid both by connection 12: receipt and payment are cleared together.
        // Received by 12 and paid by 15: only the payment is cleared and the receipt stays. With a
        // null receipt connection the condition is not true, so the ELSE branch keeps the receipt
        // fields as they are.
        sql = QStringLiteral("UPDATE Contas SET\n"
                             "DataDeEdição = %1,\n"
                             "DataDeRecebimento = CASE WHEN %2 THEN NULL ELSE DataDeRecebimento END,\n"
                             "ConexãoDoRecebimento = CASE WHEN %2 THEN NULL ELSE ConexãoDoRecebimento END,\n"
                             "DataDePagamento = NULL,\n"
                             "ConexãoDoPagamento = NULL\n"
                             "WHERE (Código = :Codigo) AND (DataDePagamento IS NOT NULL)")
                  .arg(DataBase::SrvNow(), umPasso);
    }
    bool feito = false;
    {
        DataBase::TTransacao transacao;
        DataBase::SQLExec(sql, Codigo);
        // Must be read right after the UPDATE, before another statement runs. The WHERE clause
        // selects by code and payment state, so zero means the account was not in the state the
        // operation needs.
        feito = DataBase::MyRowsAffected() > 0;
        // Inside the same transaction as the UPDATE, so the change and its audit row are committed
        // together. Usuario and Motivo come from the authorization obtained once for the whole
        // list.
        if (feito) dm::NovaAuditagem(LocalContas, Procedimento, descricao, Autorizacao.Usuario, Autorizacao.Motivo);
        // Committed also when nothing matched: there is nothing to undo, and a rollback would
        // doom a transaction the caller may hold around this one.
        transacao.Commit();
    }
    if (feito) return true;
    // Told once the transaction is over: no lock is held while the box waits for the operator.
    Funcoes::Alerta(Operacao == ocExcluir
                        ? QStringLiteral("Desculpe, a conta %1 já está paga.").arg(Funcoes::MultID(Codigo))
                        : QStringLiteral("Desculpe, a conta %1 não está baixada.").arg(Funcoes::MultID(Codigo)));
    return false;
}

} // namespace

// Compares the account with blank structures, so Contas_InfoDescricao takes it as new and writes
// the heading and every field that differs from its blank value.
QString ContaDescricao(qint32 Conta)
{
    if (Conta == 0) return VariasContas;
    TInfoConta conta;
    if (!FuncoesGrava::GetConta(Conta, conta)) Funcoes::MyExcept_Sorry(QStringLiteral("conta não encontrada."));
    TInfoLancamento lancamento;
    if (!FuncoesGrava::GetLancamento(conta.Lancamento, lancamento, false))
        Funcoes::MyExcept_Sorry(QStringLiteral("lançamento não encontrado."));
    return Contas_InfoDescricao(conta, lancamento, TInfoConta{}, TInfoLancamento{});
}

// Works field by field: a line is added only where the new value differs from the previous one,
// and it shows the new value alone. If only the amount went from 100 to 120, the result is the
// single line "Valor" with 120. For most optional fields a value that became empty or zero adds no
// line, so clearing a memo or a discount is not reported.
QString Contas_InfoDescricao(const TInfoConta &C, const TInfoLancamento &L, const TInfoConta &CA,
                             const TInfoLancamento &LA)
{
    QString s;
    // Every label is 12 characters wide, dots included, so the values start in the same column;
    // keep that width for a new label. The labels hold accented letters in UTF-8, hence fromUtf8,
    // and their length in bytes can exceed 12.
    const auto linha = [&s](const char *rotulo, const QString &valor) {
        Funcoes::AddStrLF(s, QString::fromUtf8(rotulo) + valor);
    };
    // Code 0 in the previous account is what marks a new one. For an edited account these heading
    // lines are left out, so the text holds only the differences.
    if (CA.Codigo == 0) {
        if (!NomeDaNatureza(C.Natureza).isEmpty()) Funcoes::AddStrLF(s, NomeDaNatureza(C.Natureza));
        linha("Lançamento: ", Funcoes::MultID(C.Lancamento));
        linha("Conta.....: ", Funcoes::MultID(C.Codigo));
    }
    if (C.Conexao != CA.Conexao && C.Conexao >= 1) linha("Cnx inclus: ", LinhaDaConexao(C.Conexao));
    if (L.Unidade != LA.Unidade) {
        FuncoesInfo::TInfoUnidade unidade;
        FuncoesInfo::GetInfoUnidade(L.Unidade, unidade);
        linha("Unidade...: ", unidade.Nome);
    }
    if (L.Historico != LA.Historico) {
        FuncoesInfo::TInfoHistorico historico;
        FuncoesInfo::GetInfoHistorico(L.Historico, historico);
        linha("Histórico.: ", historico.Descricao);
    }
    if (L.CentroDeResultado != LA.CentroDeResultado && L.CentroDeResultado >= 1) {
        FuncoesInfo::TInfoCentroDeResultado centro;
        FuncoesInfo::GetInfoCentroDeResultado(L.CentroDeResultado, centro);
        linha("Centro res: ", centro.Descricao);
    }
    if (L.DataDeEmissao != LA.DataDeEmissao) linha("Emissão...: ", Data(L.DataDeEmissao));
    // One party at most is described, and the customer goes first: the supplier is looked at only
    // when the customer is unchanged or empty.
    if (L.Cliente != LA.Cliente && !L.Cliente.isEmpty()) {
        FuncoesInfo::TInfoFavorecido cliente;
        FuncoesInfo::GetInfoCliente(L.Cliente, cliente);
        linha("Cliente...: ", L.Cliente + u' ' + cliente.Nome);
    } else if (L.Fornecedor != LA.Fornecedor && !L.Fornecedor.isEmpty()) {
        FuncoesInfo::TInfoFavorecido fornecedor;
        FuncoesInfo::GetInfoFornecedor(L.Fornecedor, fornecedor);
        linha("Fornecedor: ", L.Fornecedor + u' ' + fornecedor.Nome);
    }
    // The whole memo is compared but only its start is shown, so a change further on repeats the
    // same visible text. The HTML version shows it in full.
    if (L.Memorando != LA.Memorando && !L.Memorando.isEmpty()) linha("Memorando.: ", Funcoes::MyLeft(L.Memorando, 40));
    if (C.Documento != CA.Documento && !C.Documento.isEmpty()) linha("Documento.: ", Documento(C));
    if (C.DataDeVencimento != CA.DataDeVencimento) linha("Vencimento: ", Data(C.DataDeVencimento));
    if (C.FormaDePagamento != CA.FormaDePagamento) {
        FuncoesInfo::TInfoFormaDePagamento forma;
        FuncoesInfo::GetInfoFormaDePagamento(C.FormaDePagamento, forma);
        linha("Forma pgto: ", forma.Descricao);
    }
    if (C.ValorDaConta != CA.ValorDaConta) linha("Valor.....: ", ValorAlinhado(C.ValorDaConta));
    if (C.Acrescimos != CA.Acrescimos && C.Acrescimos > Currency()) linha("Acréscimos: ", ValorAlinhado(C.Acrescimos));
    if (C.Descontos != CA.Descontos && C.Descontos > Currency()) linha("Descontos.: ", ValorAlinhado(C.Descontos));
    // The payment lines hang on the payment date: they appear when it changed and is set. When a
    // settlement is undone the date becomes blank and the whole block is skipped.
    if (C.DataDePagamento != CA.DataDePagamento && C.DataDePagamento.value() > 0) {
        if (C.Autorizacao_Conexao != CA.Autorizacao_Conexao && C.Autorizacao_Conexao >= 1)
            linha("Cnx Autorz: ", LinhaDaConexao(C.Autorizacao_Conexao));
        linha("Pagamento.: ", Data(C.DataDePagamento));
        FuncoesInfo::TInfoContaCorrente cc;
        FuncoesInfo::GetInfoContaCorrente(qint16(C.ContaCorrente), cc);
        linha("C/C.......: ", cc.Descricao);
        if (C.ConexaoDoPagamento != CA.ConexaoDoPagamento && C.ConexaoDoPagamento >= 1)
            linha("Cnx Pagto.: ", LinhaDaConexao(C.ConexaoDoPagamento));
    }
    return s;
}

QString FilterTags(const QString &Texto)
{
    // The order matters: real angle brackets are escaped first and the marks become tags
    // afterwards; the other way round the new tags would be escaped too. "«b»5 < 6«/b»" becomes
    // "<b>5 &lt; 6</b>". "&" is not escaped, so entities such as "&nbsp" and those from DoBanco
    // come through.
    QString t = Texto;
    t.replace(u'<', QStringLiteral("&lt;"));
    t.replace(u'>', QStringLiteral("&gt;"));
    t.replace(u'«', u'<');
    t.replace(u'»', u'>');
    return t;
}

// Label and value are both filtered here, so callers write markup with "«" and "»", never with
// real tags, and pass database text through DoBanco first.
QString GetRow(const QString &Rotulo, const QString &Valor)
{
    return QStringList{QStringLiteral("  <tr>"),
                       QStringLiteral("    <td class=\"style1\">"),
                       QStringLiteral("      ") + FilterTags(Rotulo),
                       QStringLiteral("    </td>"),
                       QStringLiteral("    <td class=\"style2\">"),
                       QStringLiteral("      ") + FilterTags(Valor),
                       QStringLiteral("    </td>"),
                       QStringLiteral("  </tr>")}
        .join(u'\n');
}

void ContaDescricao_HTML(qint32 Conta, QString &Estilo, QString &Corpo)
{
    // Filled before the early returns below, so the caller has a style sheet even when the body is
    // only a plain message without a table.
    Estilo = QStringList{QStringLiteral("<style type=\"text/css\">"),
                         QStringLiteral(".style1"),
                         QStringLiteral("  {"),
                         QStringLiteral("  width: 150pt;"),
                         QStringLiteral("  }"),
                         QStringLiteral(".style2"),
                         QStringLiteral("  {"),
                         QStringLiteral("  }"),
                         QStringLiteral("</style>")}
                 .join(u'\n');
    if (Conta == 0) {
        Corpo = VariasContas;
        return;
    }
    TInfoConta c;
    if (!FuncoesGrava::GetConta(Conta, c)) {
        Corpo = QStringLiteral("conta não encontrada.");
        return;
    }
    TInfoLancamento l;
    if (!FuncoesGrava::GetLancamento(c.Lancamento, l, false)) {
        Corpo = QStringLiteral("lançamento não encontrado.");
        return;
    }
    QStringList linhas{QStringLiteral("<table style=\"width: 100%; font-family: Tahoma; font-size: 12pt;\">")};
    const auto row = [&linhas](const QString &rotulo, const QString &valor) { linhas << GetRow(rotulo, valor); };
    const QString natureza = NomeDaNatureza(c.Natureza);
    row(QStringLiteral("Conta"), Funcoes::MultID(c.Codigo) + (natureza.isEmpty() ? QString() : u' ' + natureza));
    FuncoesInfo::TInfoUnidade unidade;
    FuncoesInfo::GetInfoUnidade(l.Unidade, unidade);
    row(QStringLiteral("Unidade"), DoBanco(unidade.Nome));
    FuncoesInfo::TInfoHistorico historico;
    FuncoesInfo::GetInfoHistorico(l.Historico, historico);
    row(QStringLiteral("Histórico"), DoBanco(historico.Descricao));
    if (l.CentroDeResultado > 0) {
        FuncoesInfo::TInfoCentroDeResultado centro;
        FuncoesInfo::GetInfoCentroDeResultado(l.CentroDeResultado, centro);
        row(QStringLiteral("Centro resultado: "), DoBanco(centro.Descricao));
    }
    if (!l.Cliente.isEmpty()) {
        FuncoesInfo::TInfoFavorecido cliente;
        FuncoesInfo::GetInfoCliente(l.Cliente, cliente);
        row(QStringLiteral("Cliente"), DoBanco(l.Cliente + u' ' + cliente.Nome));
    } else if (!l.Fornecedor.isEmpty()) {
        FuncoesInfo::TInfoFavorecido fornecedor;
        FuncoesInfo::GetInfoFornecedor(l.Fornecedor, fornecedor);
        row(QStringLiteral("Fornecedor"), DoBanco(l.Fornecedor + u' ' + fornecedor.Nome));
    }
    // Number and series are joined without a separator: 123 with series "A" shows as "123A".
    // Without an invoice number the row is left out.
    if (l.NF > 0) row(QStringLiteral("NF "), QString::number(l.NF) + DoBanco(l.NFSerie));
    if (!l.Memorando.isEmpty()) row(QStringLiteral("Memorando"), DoBanco(l.Memorando));
    if (!c.Documento.isEmpty()) row(QStringLiteral("Documento"), DoBanco(Documento(c)));
    row(QStringLiteral("Emissão"), Data(l.DataDeEmissao));
    row(QStringLiteral("Vencimento"), Data(c.DataDeVencimento));
    // A payment date of zero means not paid. It decides both the payment block here and the "Valor
    // pago" row further down.
    const bool pago = c.DataDePagamento.value() > 0;
    if (pago) {
        row(QStringLiteral("&nbsp"), QStringLiteral("&nbsp"));
        row(QStringLiteral("PAGAMENTO"), Data(c.DataDePagamento));
        FuncoesInfo::TInfoContaCorrente cc;
        FuncoesInfo::GetInfoContaCorrente(qint16(c.ContaCorrente), cc);
        row(QStringLiteral("Conta corrente"), DoBanco(cc.Descricao));
    }
    FuncoesInfo::TInfoFormaDePagamento forma;
    FuncoesInfo::GetInfoFormaDePagamento(c.FormaDePagamento, forma);
    row(QStringLiteral("Forma de pagamento"), DoBanco(forma.Descricao));
    row(QStringLiteral("Valor"), Valor(c.ValorDaConta));
    row(QStringLiteral("Acréscimos"), Valor(c.Acrescimos));
    row(QStringLiteral("Descontos"), Valor(c.Descontos));
    // The bold marks are added around an amount formatted here; GetRow turns them into tags.
    // Passing this text through DoBanco would make them show as literal characters.
    if (pago) row(QStringLiteral("Valor pago"), QStringLiteral("«b»") + Valor(c.ValorPago) + QStringLiteral("«/b»"));
    row(QStringLiteral("&nbsp"), QStringLiteral("&nbsp"));
    row(QStringLiteral("CONEXÕES"), {});
    if (c.Conexao > 0) row(QStringLiteral("Inclusão"), DoBanco(ConexaoEm(c.Conexao)));
    if (c.Autorizacao_Conexao > 0) row(QStringLiteral("Autorização"), DoBanco(ConexaoEm(c.Autorizacao_Conexao)));
    if (c.ConexaoDoPagamento > 0) row(QStringLiteral("Pagamento"), DoBanco(ConexaoEm(c.ConexaoDoPagamento)));
    linhas << QStringLiteral("</table>");
    Corpo = linhas.join(u'\n');
}

qint32 EditarConta(QObject *, const QVariant &Contas, qint16 Natureza, const QString &Campos, const QVariant &Valores,
                   quint8 Operacao, const QVariant &)
{
    const QList<qint32> contas = ListaDeContas(Contas);
    // Runs for every operation, viewing included, and before any window opens. A new account
    // normally arrives as code 0, which the check skips.
    VerificaHistoricos(contas);
    const TJanelasDeContas &janelas = JanelasDeContas;
    qint32 resultado = 0;
    switch (Operacao) {
    case ocInserir: {
        if (!janelas.InsereConta) Indisponivel(LocalContas);
        // The empty text is handled apart because splitting it would give a list with one empty
        // field name instead of no fields.
        const QStringList campos = Campos.isEmpty() ? QStringList() : Campos.split(u';');
        // A single value becomes a list of one, to match a single field name; an invalid variant
        // means no values. The two lists are not checked against each other for length here.
        const QVariantList valores = Valores.typeId() == QMetaType::QVariantList ? Valores.toList()
                                     : Valores.isValid()                        ? QVariantList{Valores}
                                                                                : QVariantList{};
        qint32 nova = 0;
        if (janelas.InsereConta(campos, valores, nova)) resultado = nova;
        break;
    }
    case ocEditar:
    case ocVisualizar: {
        const auto &janela = Operacao == ocEditar ? janelas.EditaConta : janelas.VisualizaConta;
        if (!janela) Indisponivel(LocalContas);
        // A cancelled window does not stop the loop: the next account still opens, and the result
        // keeps the last one confirmed.
        for (qint32 codigo : contas)
            if (janela(codigo)) resultado = codigo;
        break;
    }
    case ocExcluir:
    case ocCancelarBaixa: {
        const bool excluir = Operacao == ocExcluir;
        const QString procedimento = excluir ? QStringLiteral("Exclusão") : QStringLiteral("Cancelamento de Baixa");
        const QString letra = Natureza == -1 ? QStringLiteral("D") : Natureza == 1 ? QStringLiteral("R") : QString();
        // The right is built from three parts: nature -1 with a deletion gives "opParcDExc",
        // nature 1 with an undone settlement gives "opParcRCBa", and nature 0 has no letter, as in
        // "opParcExc".
        const QString direito = QStringLiteral("opParc") + letra + (excluir ? QStringLiteral("Exc") : QStringLiteral("CBa"));
        const QString descricao = contas.size() == 1 ? ContaDescricao(contas.first()) : VariasContas;
        fmDLSenha::TAutorizacao autorizacao;
        // Asked once for the whole list. A refusal returns 0 before anything has been changed.
        if (!fmDLSenha::SabeDaSenha(LocalContas, procedimento, descricao, direito, autorizacao)) return 0;
        // Each account has its own transaction, so one that is refused does not hold back the
        // others: with 10, 11 and 12, where 11 is already paid, 10 and 12 are deleted and the
        // result is 12. If an exception interrupts the loop, the accounts already done stay
        // changed.
        for (qint32 codigo : contas)
            if (MudaConta(Operacao, codigo, procedimento, autorizacao)) resultado = codigo;
        break;
    }
    case ocBaixar:
        if (!janelas.BaixaContas) Indisponivel(QStringLiteral("Baixar"));
        // The form receives all the accounts at once and answers for all of them, so a
        // confirmation returns the last code. An empty list does not open it.
        if (!contas.isEmpty() && janelas.BaixaContas(Operacao, contas)) resultado = contas.last();
        break;
    case ocBaixarUmaAUma:
        if (!janelas.BaixaContas) Indisponivel(QStringLiteral("Baixar"));
        for (qint32 codigo : contas) {
            // Unlike the edit loop, cancelling one form ends the series. Accounts settled before
            // it stay settled, and the last of them is returned.
            if (!janelas.BaixaContas(Operacao, {codigo})) break;
            resultado = codigo;
        }
        break;
    case ocTransferir: {
        if (!janelas.Transfere) Indisponivel(QStringLiteral("Transferir"));
        qint32 codigo = 0;
        if (janelas.Transfere(codigo)) resultado = codigo;
        break;
    }
    default:
        break;
    }
    return resultado;
}

} // namespace FuncoesBusca
