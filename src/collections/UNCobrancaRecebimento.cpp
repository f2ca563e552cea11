/*
 * Settles accounts paid through slips, from the lines of a return file. ProcessaArquivo has the
 * reader load the file and takes its lines in order; Baixa finds the accounts behind a line, works
 * out what was due on the payment date, compares it with the amount received and either marks all
 * the accounts paid or refuses the whole line. Every outcome is appended to Trabalho, which
 * Agradece can later use to send notices. Fees of settled lines are added up by credit date and
 * posted by LancaTarifa as an entry already paid. The tolerance, current accounts and fee settings
 * come from p_.
 */
#include "collections/UNCobrancaRecebimento.h"

#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesGravaLancamentos.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <cmath>

namespace UNCobrancaRecebimento {

namespace {

// Ten to the eleventh, not a modulo 11 check digit: the remainder keeps the last eleven digits of
// a code, so 123456789012345 becomes 56789012345.
constexpr qint64 Mod11 = 100000000000LL;

Currency Cents(Currency v) { return Funcoes::MyRound(2, v); }
// Turns a percentage into a fraction at the resolution of Currency: 2 gives 0.02, ready to
// multiply an amount.
Currency Percentual(double p) { return Currency::fromRaw(std::llround(p * Currency::Scale / 100.0)); }

// One account of the slip, as read.
struct TContaLida {
    qint32 Conta = 0;
    // Only accounts with 1 can be settled; 0 is read too, so that Baixa can report the account as
    // excluded.
    qint16 Natureza = 0;
    qint32 Status = 0;
    QString Cliente, ClienteNome, ClienteEMail, Fornecedor, FornecedorNome, FornecedorEMail, Historico;
    // Descontos and Acrescimos mean different things by state: on an open account Descontos is the
    // agreed discount, while on a paid one both hold the amounts recorded with the payment.
    Currency ValorDaConta, Descontos, Acrescimos;
    TDateTime DataDeVencimento, DataDePagamento;
    // Both are counted from the due date, the first backwards and the second forwards.
    int DiasParaDesconto = 0, DiasParaMulta = 0;
    double PercentualDeDesconto = 0, PercentualDeMulta = 0, PercentualDeJuros = 0;
};

// ContasDoBoleto reads these columns by position, so a column added or moved here shifts its
// indexes; the last one, the description at 20, fills Historico, and the code at 1 is not used.
const char *Colunas =
    "SELECT B.Conta, L.Histórico, L.Cliente, Cl.Nome AS Clientes_Nome, Cl.EMail AS Clientes_eMail, L.Fornecedor, "
    "Fr.Nome AS Fornecedores_Nome, Fr.EMail AS Fornecedores_eMail, C.Status, C.Natureza, C.ValorDaConta, "
    "C.DataDeVencimento, C.Descontos, C.Acréscimos, L.DiasParaDesconto, L.PercentualDeDesconto, L.DiasParaMulta, "
    "L.PercentualDeMulta, L.PercentualDeJuros, C.DataDePagamento, H.Descrição AS Historicos_Descricao\n";
// Customer, supplier and history are left joins, so an account lacking one of them is still found.
// Both searches must name their link table B for these joins to work.
const char *Juncoes = "JOIN Contas C ON B.Conta = C.Código JOIN Lançamentos L ON C.Lançamento = L.Código "
                      "LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código LEFT JOIN Fornecedores Fr ON L.Fornecedor = "
                      "Fr.Código LEFT JOIN Históricos H ON L.Histórico = H.Código\n";

// Finds the accounts by the slip's record first and, only when that gives no rows, by the code
// kept for each account in Contas_BL. The second search uses the full code and does not look at
// kind, bank or branch.
QList<TContaLida> ContasDoBoleto(const TRegistroDeRetorno &R)
{
    using Funcoes::VarAsInteger;
    TConnection *c = TConnection::Default();
    // The file's numbers reach the statement only as bound values.
    QString w = u8("WHERE (O.CódigoDeBaixa = :Codigo) AND (O.Tipo = :Tipo) AND (O.Banco = :Banco)");
    QVariantList p{R.CodigoDeBaixa % Mod11, int(R.Tipo), int(R.Banco)};
    // Branch, account and assignor narrow the search only when the line brings them; a zero would
    // otherwise match no slip that has them filled in.
    if (R.Agencia > 0) {
        w += u8(" AND (O.Agência = :Agencia)");
        p << R.Agencia;
    }
    if (R.ContaDoCedente > 0) {
        w += u8(" AND (O.Conta = :ContaDoCedente)");
        p << R.ContaDoCedente;
    }
    if (R.Cedente > 0) {
        w += u8(" AND (O.Cedente = :Cedente)");
        p << R.Cedente;
    }
    // The order by account also decides which account comes last in Baixa and so takes the
    // rounding remainder.
    w += u8(" AND (C.Natureza IN (0, 1))\nORDER BY B.Conta");
    TSqlRows r = c->Select(u8(Colunas) + u8("FROM Cobranças O JOIN Contas_CB B ON O.Código = B.Cobrança ") + u8(Juncoes) + w, p);
    if (r.rows.isEmpty())
        r = c->Select(u8(Colunas) + u8("FROM Contas_BL B ") + u8(Juncoes)
                          + u8("WHERE (B.CódigoDeBaixa = :Codigo) AND (C.Natureza IN (0, 1))\nORDER BY B.Conta"),
                      {R.CodigoDeBaixa});
    QList<TContaLida> contas;
    for (const auto &l : r.rows) {
        TContaLida k;
        k.Conta = VarAsInteger(l[0]);
        k.Historico = Funcoes::VarAsString(l[20]);
        k.Cliente = Funcoes::VarAsString(l[2]);
        k.ClienteNome = Funcoes::VarAsString(l[3]);
        k.ClienteEMail = Funcoes::VarAsString(l[4]);
        k.Fornecedor = Funcoes::VarAsString(l[5]);
        k.FornecedorNome = Funcoes::VarAsString(l[6]);
        k.FornecedorEMail = Funcoes::VarAsString(l[7]);
        k.Status = VarAsInteger(l[8]);
        k.Natureza = qint16(VarAsInteger(l[9]));
        k.ValorDaConta = Funcoes::VarAsCurrency(l[10]);
        k.DataDeVencimento = Funcoes::VarAsDateTime(l[11]);
        k.Descontos = Funcoes::VarAsCurrency(l[12]);
        k.Acrescimos = Funcoes::VarAsCurrency(l[13]);
        k.DiasParaDesconto = VarAsInteger(l[14]);
        k.PercentualDeDesconto = Funcoes::VarAsFloat(l[15]);
        k.DiasParaMulta = VarAsInteger(l[16]);
        k.PercentualDeMulta = Funcoes::VarAsFloat(l[17]);
        k.PercentualDeJuros = Funcoes::VarAsFloat(l[18]);
        k.DataDePagamento = Funcoes::VarAsDateTime(l[19]);
        contas << k;
    }
    return contas;
}

// The share of Total for one account: Total x factor, cut to cents; below a cent nothing.
Currency Parcela(Currency Total, Currency Fator)
{
    // Cutting instead of rounding keeps the shares of the earlier accounts from adding up to more
    // than Total, which leaves a remainder of zero or more for the last one.
    if (Total <= Currency()) return {};
    const Currency v = Funcoes::MyTrunc(2, Total * Fator);
    return v < Currency::fromRaw(Currency::Scale / 100) ? Currency() : v;
}

} // namespace

QString CodigoAgrupado(qint64 Codigo)
{
    // Codes are padded to fifteen digits, and a longer one loses its leading digits. 12345678901
    // comes out as 0/000-12.345.678.901.
    const QString d = QString::number(Codigo).rightJustified(15, u'0').right(15);
    return d.mid(0, 1) + u'/' + d.mid(1, 3) + u'-' + d.mid(4, 2) + u'.' + d.mid(6, 3) + u'.' + d.mid(9, 3) + u'.'
           + d.mid(12, 3);
}

void Agradece(const QList<TRegistroDeRetorno> &Trabalho)
{
    // One notice per address, compared without case or outer spaces: a payer with several settled
    // accounts is notified only for the first in the list. Valido is set by Baixa after its
    // commit, so refused lines send nothing.
    QSet<QString> enviados;
    for (const TRegistroDeRetorno &r : Trabalho) {
        const QString endereco = r.EMail.trimmed().toLower();
        if (!r.Valido || endereco.isEmpty() || enviados.contains(endereco)) continue;
        enviados.insert(endereco);
        FuncoesFinanceiras::Notifica_Baixa(r.Conta, false, true);
    }
}

TRecebimento::TRecebimento(const TParametros &Parametros) : p_(Parametros) {}

qint16 TRecebimento::FormaDaTarifa() { return FuncoesGerais::EspecieToFormaDePagamento(4, true); }

// Settles one line, all its accounts or none, and returns true only once the transaction is
// committed. R gets the line's totals and, on refusal, the reason; Trabalho gets one copy per
// account, or R itself when no account is found.
bool TRecebimento::Baixa(TRegistroDeRetorno &R)
{
    // The tolerance is given as a percentage: 5 becomes 0.05. Zero or less selects the fixed
    // limits used further down.
    const Currency t = p_.Tolerancia > Currency() ? p_.Tolerancia * Currency::fromRaw(Currency::Scale / 100) : Currency();
    const QList<TContaLida> contas = ContasDoBoleto(R);
    if (contas.isEmpty()) {
        R.Ocorrencia = u8("Código não encontrado");
        R.ValorDoDocumento = R.ValorRecebido;
        R.ValorBaixado = R.ValorRecebido;
        Trabalho << R;
        return false;
    }
    // Without its time of day, a payment made on the last allowed day still counts as on time.
    const TDateTime pagamento = R.DataDePagamento.datePart();
    QList<TRegistroDeRetorno> copias;
    bool aceitavel = true;
    Currency SV, SD, SA, SO;
    for (const TContaLida &k : contas) {
        TRegistroDeRetorno A = R;
        A.Conta = k.Conta;
        A.Natureza = k.Natureza;
        if (!k.Cliente.isEmpty()) {
            A.Favorecido = FuncoesGerais::NumeroDoCliente(k.Cliente) + u8(" ") + k.ClienteNome;
            A.Nome = k.ClienteNome;
            A.EMail = k.ClienteEMail;
        } else if (!k.Fornecedor.isEmpty()) {
            A.Favorecido = FuncoesGerais::NumeroDoFornecedor(k.Fornecedor) + u8(" ") + k.FornecedorNome;
            A.EMail = k.FornecedorEMail;
        }
        A.Historico = k.Historico;
        A.ValorDaConta = Cents(k.ValorDaConta);
        // Later tests overwrite earlier ones, so a different due date hides an exclusion, which
        // hides an earlier payment. Any of them refuses the whole line, but the loop goes on so
        // that every account is reported with its amounts.
        const bool paga = k.DataDePagamento.value() > 0;
        if (paga) A.Ocorrencia = u8("Já efetivada");
        if (k.Natureza == 0) A.Ocorrencia = u8("Conta excluída");
        if (R.DataDeVencimento.value() > 0 && R.DataDeVencimento.date() != k.DataDeVencimento.date())
            A.Ocorrencia = u8("Vencimentos diferentes");
        // A line without a due date skips the comparison and takes the account's own date.
        if (R.DataDeVencimento.value() <= 0) A.DataDeVencimento = k.DataDeVencimento;
        if (!A.Ocorrencia.isEmpty()) aceitavel = false;
        if (!paga) {
            // An open account is valued as of the payment date. The early discount holds up to the
            // business day for the due date less DiasParaDesconto, and a percentage above 80 gives
            // no discount at all.
            const TDateTime vencimento = k.DataDeVencimento.datePart();
            if (k.PercentualDeDesconto > 0 && pagamento <= Funcoes::DiaUtil(vencimento - k.DiasParaDesconto).datePart())
                A.DescontoPorAntecipacao =
                    k.PercentualDeDesconto > 80 ? Currency() : Cents(A.ValorDaConta * Percentual(k.PercentualDeDesconto));
            const TDateTime limite = Funcoes::DiaUtil(vencimento + k.DiasParaMulta).datePart();
            // Bit 8192 marks a rebate, which survives a late payment; without it the account's
            // discount is lost once the limit has passed.
            if ((k.Status & 8192) || pagamento <= limite) A.DescontosDaConta = Cents(k.Descontos);
            if (pagamento > limite) {
                // Interest runs from the limit, not from the due date, and the daily amount is
                // rounded to cents before it is multiplied. For 100.00 with a 2% fine and 3% a
                // month, ten days past the limit: 2.00 + 10 x 0.10 = 3.00.
                const Currency base = A.ValorDaConta - A.DescontosDaConta;
                if (k.PercentualDeMulta > 0) A.AcrescimosDaConta += Cents(base * Percentual(k.PercentualDeMulta));
                if (k.PercentualDeJuros > 0) {
                    const Currency diaria = Cents(base * Percentual(k.PercentualDeJuros) / 30.0);
                    A.AcrescimosDaConta += diaria * std::int64_t(std::floor(pagamento - limite));
                }
            }
        } else {
            // An account already paid keeps the amounts recorded for it; they only serve the
            // report, since the line is refused.
            A.DescontoPorAntecipacao = Funcoes::MyTrunc(2, k.Descontos);
            A.AcrescimosDaConta = Funcoes::MyTrunc(2, k.Acrescimos);
        }
        A.ValorEmAberto = A.ValorDaConta - (A.DescontoPorAntecipacao + A.DescontosDaConta) + A.AcrescimosDaConta;
        SV += A.ValorDaConta;
        SD += A.DescontoPorAntecipacao + A.DescontosDaConta;
        SA += A.AcrescimosDaConta;
        SO += A.ValorEmAberto;
        copias << A;
    }

    const Currency um = Currency(1);
    const Currency P = R.ValorRecebido;
    // SV is the sum of the account values, SD of the discounts, SA of the charges and SO of what
    // is open. When enough was paid, the difference from SV - SD becomes a charge, or an extra
    // discount if negative, so ValorBaixado always equals P. With SV 100.00, no discounts, a 5%
    // tolerance and 98.00 paid, the discount becomes 2.00.
    if (P >= (um - t) * SO) {
        R.ValorDoDocumento = SV;
        R.Descontos = SD;
        R.Acrescimos = P - (SV - SD);
        if (R.Acrescimos < Currency()) {
            R.Descontos += -R.Acrescimos;
            R.Acrescimos = Currency();
        }
        R.ValorBaixado = R.ValorDoDocumento - R.Descontos + R.Acrescimos;
        R.ValorLiquido = R.ValorBaixado - R.TarifaDeCobranca;
    } else {
        // Too small a payment stands as the document value, which the first acceptance test
        // refuses unless it happens to equal SV.
        R.ValorDoDocumento = P;
        R.ValorBaixado = P;
    }
    // The copies carry the totals of the whole line; the share of each account is worked out later
    // and goes only to Contas.
    for (TRegistroDeRetorno &A : copias) {
        A.ValorDoDocumento = R.ValorDoDocumento;
        A.Descontos = R.Descontos;
        A.Acrescimos = R.Acrescimos;
        A.ValorBaixado = R.ValorBaixado;
        A.ValorLiquido = R.ValorLiquido;
    }

    if (aceitavel) {
        const Currency V = R.ValorDoDocumento - R.Descontos + R.Acrescimos;
        const auto entre = [](Currency a, Currency x, Currency b) { return a <= x && x <= b; };
        // Takes tenths: fr(9) is 0.9 and fr(15) is 1.5.
        const auto fr = [](int decimos) { return Currency::fromRaw(Currency::Scale / 10 * decimos); };
        bool ok = R.ValorDoDocumento == SV;
        // With a tolerance of 5% and 100.00 open, 95.00 to 105.00 passes. Without one, the total
        // may lie between 0.9 and 1.5 times the open value, but the discounts must also stay
        // between 0.9 and 1.2 times those expected, so none may appear where none was due.
        if (ok && t > Currency()) ok = entre((um - t) * SO, V, (um + t) * SO);
        else if (ok) ok = entre(fr(9) * SO, V, fr(15) * SO) && entre(fr(9) * SD, R.Descontos, fr(12) * SD);
        // This limit on the charges applies in both cases. With 100.00 open, no discounts or
        // charges due and no tolerance, 110.00 is accepted and 110.01 refused, as the ceiling is a
        // tenth of SV.
        if (ok) ok = entre(Currency::fromRaw(Currency::Scale * 3 / 4) * SA, R.Acrescimos,
                           qMax(fr(1) * SV, fr(15) * SA + R.Descontos));
        if (!ok) {
            aceitavel = false;
            for (TRegistroDeRetorno &A : copias) {
                A.Ocorrencia = u8("Difere do valor em aberto");
                // The amount that was expected goes into the description, for comparison with the
                // one received.
                A.Descricao = Funcoes::MyFormatFloat(true, 2, SO);
            }
        }
    }

    // Every share is known before anything is written: a bad factor refuses the whole line.
    QList<Currency> fatores;
    if (aceitavel) {
        for (TRegistroDeRetorno &A : copias) {
            // The factor is the account's part of the document value, which equals SV by now:
            // accounts of 30.00 and 70.00 give 0.3 and 0.7. An account of no value, or too small
            // to show at Currency's resolution, gives zero and refuses the line.
            const qint64 f = R.ValorDoDocumento > Currency()
                                 ? qint64(std::llround(double(A.ValorDaConta.raw()) * Currency::Scale
                                                        / double(R.ValorDoDocumento.raw())))
                                 : 0;
            fatores << Currency::fromRaw(f);
            if (f == 0) {
                A.Ocorrencia = u8("Fator de baixa inválido");
                aceitavel = false;
            }
        }
    }
    if (!aceitavel) {
        Trabalho << copias;
        R.Ocorrencia = u8("Impossível realizar a baixa");
        return false;
    }

    // With no receiving account set, the accounts are dated by the day the money was passed on,
    // otherwise by the day the customer paid.
    const TDateTime data = p_.ContaCorrenteDeRecebimento == 0 ? R.DataDoRepasse : R.DataDePagamento;
    TConnection *c = TConnection::Default();
    Currency restoA = R.Acrescimos, restoD = R.Descontos;
    int falhou = -1;
    DataBase::AssertTransaction();
    {
        DataBase::TTransacao transacao;
        for (int i = 0; i < copias.size(); ++i) {
            TRegistroDeRetorno &A = copias[i];
            const bool ultima = i == copias.size() - 1;
            // Charges of 1.01 over factors 0.3 and 0.7 give 0.30 to the first account, and the
            // last takes the remaining 0.71.
            Currency acrescimo = Parcela(R.Acrescimos, fatores[i]);
            Currency desconto = Parcela(R.Descontos, fatores[i]);
            // The last account takes what the others left, so the shares add up to the line's.
            if (ultima) {
                acrescimo = qMax(restoA, Currency());
                desconto = qMax(restoD, Currency());
            }
            restoA -= acrescimo;
            restoD -= desconto;
            const Currency pago = A.ValorDaConta + acrescimo - desconto;
            // Only while still open, still a receivable and of the value read.
            const int n = c->Execute(
                u8("UPDATE Contas SET DataDeEdição = ") + DataBase::SrvNow()
                    + u8(", Acréscimos = :Acrescimos, Descontos = :Descontos, ValorPago = :ValorPago, "
                         "DataDePagamento = :DataDePagamento, ContaCorrente = :ContaCorrente WHERE (Código = :Conta) "
                         "AND (Natureza = 1) AND (DataDePagamento IS NULL) AND (ValorDaConta = :ValorDaConta)"),
                {acrescimo.toDouble(), desconto.toDouble(), pago.toDouble(), QVariant::fromValue(data),
                 p_.ContaCorrenteDeDeposito > 0 ? QVariant(int(p_.ContaCorrenteDeDeposito)) : QVariant(),
                 A.Conta, A.ValorDaConta.toDouble()});
            // Another count means the account was changed or paid since it was read. The loop
            // stops and Commit is not reached, so no account of the slip is settled without the
            // others.
            if (n != 1) {
                falhou = i;
                break;
            }
            // The row count is not tested here: an account found through Cobranças is settled even
            // if Contas_BL has no row with this code.
            c->Execute(u8("UPDATE Contas_BL SET DataDeEdição = ") + DataBase::SrvNow() + u8(", UsadoParaBaixa = ")
                           + DataBase::SrvTrue()
                           + u8(", DataDePagamento = :DataDePagamento WHERE (Conta = :Conta) AND (CódigoDeBaixa = "
                                ":Codigo)"),
                       {QVariant::fromValue(data), A.Conta, R.CodigoDeBaixa});
        }
        if (falhou < 0) transacao.Commit();
    }
    if (falhou >= 0) {
        // Only the account whose update failed gets the specific reason; the others were held back
        // because of it.
        for (int i = 0; i < copias.size(); ++i)
            copias[i].Ocorrencia = i == falhou ? u8("Conta não encontrada") : u8("Impossível realizar a baixa");
        Trabalho << copias;
        R.Ocorrencia = u8("Impossível realizar a baixa");
        return false;
    }
    // The copies are marked valid only after the commit, as Agradece relies on Valido to choose
    // whom to notify.
    for (TRegistroDeRetorno &A : copias) {
        A.Ocorrencia = u8("Baixa normal $");
        A.Valido = true;
    }
    Trabalho << copias;
    return true;
}

bool TRecebimento::ProcessaArquivo(TCobrancaRetorno &Leitor, const QString &Caminho, const TProgresso &Progresso)
{
    const QString nome = QFileInfo(Caminho).fileName();
    TRegistroDeRetorno cabecalho;
    int total = 0;
    Leitor.CarregaArquivo(Caminho, cabecalho, total);
    // A reason set on the header refuses the whole file: it is listed in Trabalho and no line is
    // processed.
    if (!cabecalho.Ocorrencia.isEmpty()) {
        Trabalho << cabecalho;
        Leitor.Limpa();
        return false;
    }
    bool baixado = false;
    TDateTime credito;
    int n = 0;
    Currency tarifas;
    for (Leitor.Primeiro(); !Leitor.Fim(); Leitor.Proximo()) {
        TRegistroDeRetorno r;
        int numero = 0;
        Leitor.Registro(r, numero);
        if (Progresso.Registro) Progresso.Registro(r.CodigoDeBaixa, numero, total);
        // Lines the reader has already marked are only listed; Baixa never sees them, and their
        // fees are not added.
        if (!r.Ocorrencia.isEmpty()) {
            Trabalho << r;
            continue;
        }
        baixado = Baixa(r);
        if (!baixado) continue;
        // A new credit date closes the running group, so the fees are grouped by consecutive
        // lines: 2.50 and 2.50 on one day, then 3.00 on the next, give entries of 5.00 and 3.00.
        // On the first settled line the group is still empty and LancaTarifa returns without
        // posting.
        if (r.DataDoRepasse.value() != credito.value()) {
            LancaTarifa(n, tarifas, credito, nome);
            credito = r.DataDoRepasse;
            n = 0;
            tarifas = Currency();
        }
        if (r.TarifaDeCobranca > Currency()) {
            ++n;
            tarifas += r.TarifaDeCobranca;
        }
    }
    // The last group has no following date to close it, so it is posted here.
    LancaTarifa(n, tarifas, credito, nome);
    Leitor.Limpa();
    return baixado;
}

void TRecebimento::LancaTarifa(int n, Currency Total, TDateTime Data, const QString &NomeDoArquivo)
{
    // Nothing is posted for a group without fees or without a credit date.
    if (Total == Currency() || Data.value() <= 0) return;
    const qint16 forma = FormaDaTarifa();
    // The entry and its account are written in one transaction, so neither is kept without the
    // other.
    DataBase::TTransacao transacao;
    FuncoesGrava::TInfoLancamento l;
    l.Unidade = Funcoes::UnidadeLocal();
    l.Historico = p_.HistoricoDaTarifa;
    l.Fornecedor = p_.FornecedorDaTarifa;
    l.DataDeEmissao = Data;
    l.Memorando = Funcoes::Concorda(u8("%c registro*s de cobrança do ") + NomeDoArquivo, u' ', n);
    l.ValorDoLancamento = Total;
    l.EncargosCarregados = true;
    // The entry must be saved before the account, which refers to it through l.Codigo.
    FuncoesGrava::SetLancamento(1, l, false);
    FuncoesGrava::TInfoConta c;
    c.Lancamento = l.Codigo;
    // Minus one sets the fee apart from the receivables, which Baixa settles with 1. The payment
    // date and the paid value are filled in at once, so the account is never left open.
    c.Natureza = -1;
    c.DataDeVencimento = Data;
    c.DataDePagamento = Data;
    c.FormaDePagamento = forma;
    c.ValorDaConta = Total;
    c.ValorPago = Total;
    c.ContaCorrente = p_.ContaCorrenteDeDeposito;
    FuncoesGrava::SetConta(1, c);
    transacao.Commit();
}

} // namespace UNCobrancaRecebimento
