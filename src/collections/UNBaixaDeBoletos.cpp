/*
 * Turns the text typed or read from a slip into settled accounts, in four steps that hand their
 * results on and keep no shared state. Reconhece cuts the text into fields, Decodifica checks them
 * and extracts the bank, own number, due date and value, Procura loads the matching accounts and
 * refuses those that cannot be settled together, and Grava spreads the payments over the account
 * and saves them. VerificaCampo is a side check for a single field. Refusals leave as exceptions,
 * so a caller that gets a result may go on to the next step.
 */
#include "collections/UNBaixaDeBoletos.h"

#include "cash/FuncoesCaixaValidacao.h"
#include "collections/BankUtils.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"

namespace UNBaixaDeBoletos {

namespace {

// Dots, blanks and letters are dropped, so the length tests in Reconhece count digits however the
// text was punctuated.
QString Digitos(const QString &S)
{
    QString d;
    for (QChar c : S)
        if (c.isDigit()) d += c;
    return d;
}
// Characters a to b (1-based, both included).
QString Pos(const QString &S, int a, int b) { return S.mid(a - 1, b - a + 1); }
// A bar code has no check digits for the separate fields, so a field cut from one gets its digit
// here and then passes the same test as a typed field.
QString ComDV(const QString &S) { return S + QString::number(BankUtils::DVCampoLivre(S)); }
qint64 Int(const QString &S) { return S.toLongLong(); }

} // namespace

// The count of digits, plus the prefix 0001 for receipts, decides how the text is read. Check
// digits are not tested here; that is left to VerificaCampo and Decodifica.
TCampos Reconhece(const QString &Texto)
{
    QString d = Digitos(Texto);
    TCampos c;
    // Digits 6 to 15 are the receipt number: 000100000001234 gives receipt 1234, and a 16th digit
    // is ignored. The receipt must have exactly one account, whose code then replaces the text and
    // goes on as if it had been typed.
    if ((d.size() == 15 || d.size() == 16) && d.startsWith(u8("0001"))) {
        bool ok = false;
        qint64 recibo = Pos(d, 6, 15).toLongLong(&ok);
        if (!ok) recibo = -1;
        const TSqlRows r = TConnection::Default()->Select(u8("SELECT Conta FROM Recibos_Contas WHERE Recibo = :R"), {recibo});
        if (r.rows.isEmpty()) Funcoes::MyExcept_Sorry(u8("recibo não encontrado."));
        if (r.rows.size() > 1) Funcoes::MyExcept_Sorry(u8("recibo de múltiplas contas, não é possível baixar em bloco."));
        d = QString::number(Funcoes::VarAsInteger(r.rows[0][0]));
    }
    // The 11 zeros complete Campo5. If the three digits typed for it are 000, factor and value
    // both decode to 0, and Procura then compares neither the due date nor the value with the
    // slip.
    if (d.size() == 36) d = d.leftJustified(47, u'0');
    if (d.size() == 44) {
        // The bar code has another order than the typed line: digits 1-4 and 20-24 form the first
        // field, 25-34 and 35-44 the next two, digit 5 is the general digit and 6-19 hold factor
        // and value.
        c.Campo1 = ComDV(Pos(d, 1, 4) + Pos(d, 20, 24)).insert(5, u'.');
        c.Campo2 = ComDV(Pos(d, 25, 34));
        c.Campo3 = ComDV(Pos(d, 35, 44));
        c.Campo4 = Pos(d, 5, 5);
        c.Campo5 = Pos(d, 6, 19);
    } else if (d.size() == 47) {
        // A typed line already has its check digits and is only cut, 10 + 11 + 11 + 1 + 14 = 47.
        c.Campo1 = Pos(d, 1, 10).insert(5, u'.');
        c.Campo2 = Pos(d, 11, 21);
        c.Campo3 = Pos(d, 22, 32);
        c.Campo4 = Pos(d, 33, 33);
        c.Campo5 = Pos(d, 34, 47);
    } else if (d.size() == 10) {
        c.Campo1 = d.insert(5, u'.');
    } else {
        c.Campo1 = d;
    }
    return c;
}

// Only a complete field of 11 digits is tested, the length of Campo2 and Campo3. Any other length
// passes without a message and waits for Decodifica.
void VerificaCampo(const QString &Campo)
{
    const QString d = Digitos(Campo);
    if (d.size() == 11 && Pos(d, 11, 11).toInt() != BankUtils::DVCampoLivre(d.left(10)))
        Funcoes::MyExcept_Sorry(u8("o dígito de auto correção é inválido."));
}

TCodigo Decodifica(const TCampos &c, TDateTime Hoje)
{
    TCodigo r;
    if (!c.Linha()) {
        QString t;
        // Letters are kept on purpose: they make the conversion below fail with a message, where
        // dropping them would yield some other number. An empty text fails there too.
        for (QChar ch : c.Campo1)
            if (ch.isLetterOrNumber()) t += ch;
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!ok) Funcoes::MyExcept_Sorry(u8("\"") + t + u8("\" não é um valor numérico válido."));
        // Numbers up to 2147483646 are taken as account codes, larger ones as own numbers, so
        // exactly one of the two is set.
        if (n < 2147483647LL) r.Conta = qint32(n);
        else r.CodigoDeBaixa = n;
        return r;
    }
    const QString F1 = Digitos(c.Campo1), C2 = Digitos(c.Campo2), C3 = Digitos(c.Campo3), C4 = Digitos(c.Campo4),
                  C5 = Digitos(c.Campo5);
    const QList<std::pair<QString, QString>> campos{
        {F1, u8("Campo 1")}, {C2, u8("Campo 2")}, {C3, u8("Campo 3")}, {C4, u8("Campo 4")}, {C5, u8("Campo 5")}};
    for (int i = 0; i < campos.size(); ++i) {
        const auto &[valor, rotulo] = campos[i];
        if (valor.isEmpty()) Funcoes::MyExcept_Sorry(u8("o campo '") + rotulo + u8("' deve ser preenchido."));
        if (i == 3) {
            // This rebuilds the bar code without its general digit, 4 + 14 + 5 + 10 + 10 = 43,
            // leaving out the check digits of the three fields. It reads Campo5 before the loop
            // gets there, so an empty Campo5 is refused here by the size test.
            const QString d43 = Pos(F1, 1, 4) + C5 + Pos(F1, 5, 9) + Pos(C2, 1, 10) + Pos(C3, 1, 10);
            if (d43.size() != 43 || QString::number(BankUtils::DVAC(d43)) != C4)
                Funcoes::MyExcept_Sorry(u8("a linha digitável é inválida."));
        } else if (i < 3) {
            if (valor.size() < 2 || valor.right(1).toInt() != BankUtils::DVCampoLivre(valor.left(valor.size() - 1)))
                Funcoes::MyExcept_Sorry(u8("o campo digitado está incorreto."));
        }
    }
    r.Banco = qint16(Int(Pos(F1, 1, 3)));
    QString codigo;
    // Each case builds 15 digits: a 1, the bank in three digits and an 11-digit number. The
    // leading 1 keeps the zeros of a bank such as 001 when the text becomes an integer, and
    // Procura removes these first four digits again.
    switch (r.Banco) {
    case 1:
        if (Pos(C3, 9, 10) != u8("18")) Funcoes::MyExcept_Sorry(u8("carteira de cobrança não reconhecida pelo sistema."));
        // With zeros in the first five positions of the free field, the number is its positions 14
        // to 23, marked with a 9 in front. Otherwise it is the first 11 positions.
        codigo = Int(Pos(F1, 5, 9)) < 1 ? u8("1") + Pos(F1, 1, 3) + u8("9") + Pos(C2, 9, 10) + Pos(C3, 1, 8)
                                        : u8("1") + Pos(F1, 1, 3) + Pos(F1, 5, 9) + Pos(C2, 1, 6);
        break;
    case 104:
        // With 82 in front, the number is the first ten positions of the free field, and the
        // agency and an eight-digit assignor follow. In the other layout the number comes last and
        // the assignor has six digits.
        if (Pos(F1, 5, 6) == u8("82")) {
            codigo = u8("1") + Pos(F1, 1, 3) + u8("0") + Pos(F1, 5, 9) + Pos(C2, 1, 5);
            r.Agencia = qint32(Int(Pos(C2, 6, 9)));
            r.Cedente = Int(Pos(C3, 3, 10));
        } else {
            if (Pos(F1, 5, 5) != u8("1")) Funcoes::MyExcept_Sorry(u8("carteira de cobrança não reconhecida pelo sistema."));
            codigo = u8("1") + Pos(F1, 1, 3) + u8("0") + Pos(C3, 1, 10);
            r.Cedente = Int(Pos(F1, 6, 9) + Pos(C2, 1, 2));
        }
        break;
    case 409: {
        // The whole bar code is put together again so that the number and the assignor can be cut
        // by bar code position.
        const QString B = Pos(F1, 1, 4) + C4 + C5 + Pos(F1, 5, 9) + Pos(C2, 1, 10) + Pos(C3, 1, 10);
        codigo = u8("1") + Pos(F1, 1, 3) + u8("0") + Pos(B, 34, 43);
        r.Cedente = Int(Pos(B, 21, 27));
        break;
    }
    default: Funcoes::MyExcept_Sorry(u8("este banco não está preparado para baixa no sistema."));
    }
    r.CodigoDeBaixa = Int(codigo);
    // Since the factor restart one factor names a date every 9,000 days: the one nearest today.
    r.Vencimento = BankUtils::VencimentoDoFator(int(Int(Pos(C5, 1, 4))), Hoje);
    // The last ten digits are cents: 0000012345 is 123.45. Scaling the integer to raw units avoids
    // any rounding through a double.
    r.Valor = Currency::fromRaw(Int(Pos(C5, 5, 14)) * (Currency::Scale / 100));
    return r;
}

// Searches the issued slips first and then the accounts themselves, and applies every refusal
// before returning. The slip's value is compared last because it needs the sum of all the accounts
// found.
TBaixa Procura(const TCodigo &Codigo)
{
    TConnection *c = TConnection::Default();
    // The loops below read these columns by position, 0 to 14, so a new column belongs at the end.
    // DISTINCT keeps an account joined to several slip rows from being added up twice.
    const QString colunas =
        u8("SELECT DISTINCT C.Código, L.Histórico, L.Cliente, L.Memorando, C.Natureza, Cl.Nome AS ClienteNome, "
           "L.Fornecedor, Fr.Nome AS FornecedorNome, C.DataDeVencimento, C.ValorDaConta, C.FormaDePagamento, ")
        + FuncoesFinanceiras::ContasQueryAcrescimos(u8("L"), u8("C")) + u8(" AS Acréscimos, ")
        + FuncoesFinanceiras::ContasQueryDescontos(u8("L"), u8("C"))
        + u8(" AS Descontos, C.Descontos AS Abatimento, C.DataDePagamento\n");
    TSqlRows r;
    if (Codigo.CodigoDeBaixa > 0) {
        QString w = u8("WHERE (O.CódigoDeBaixa = :Codigo) AND (O.Tipo = 1) AND (O.Banco = :Banco)");
        // The remainder drops the 1 and the bank, which is compared in its own column:
        // 110400000001234 becomes 1234.
        QVariantList p{Codigo.CodigoDeBaixa % 100000000000LL, int(Codigo.Banco)};
        if (Codigo.Agencia > 0) {
            w += u8(" AND (O.Agência = :Agencia)");
            p << Codigo.Agencia;
        }
        if (Codigo.Cedente > 0) {
            w += u8(" AND (O.Cedente = :Cedente)");
            p << Codigo.Cedente;
        }
        r = c->Select(colunas
                          + u8("FROM Cobranças O JOIN Contas_CB B ON O.Código = B.Cobrança JOIN Contas C ON B.Conta = "
                               "C.Código JOIN Lançamentos L ON C.Lançamento = L.Código LEFT JOIN Clientes Cl ON "
                               "L.Cliente = Cl.Código LEFT JOIN Fornecedores Fr ON L.Fornecedor = Fr.Código\n")
                          + w + u8(" AND (C.Natureza = 1)\nORDER BY C.Código"),
                      p);
    }
    // Also reached when the own number matched no issued slip. Here the number is compared whole,
    // and expenses are admitted as well as receipts.
    if (r.rows.isEmpty()) {
        const QString de = u8("FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código LEFT JOIN Contas_BL B ON "
                              "C.Código = B.Conta LEFT JOIN Clientes Cl ON L.Cliente = Cl.Código LEFT JOIN Fornecedores "
                              "Fr ON L.Fornecedor = Fr.Código\n");
        r = Codigo.CodigoDeBaixa > 0
                ? c->Select(colunas + de + u8("WHERE (B.CódigoDeBaixa = :Codigo) AND (C.Natureza <> 0)\nORDER BY C.Código"),
                            {Codigo.CodigoDeBaixa})
                : c->Select(colunas + de + u8("WHERE (C.Código = :Conta) AND (C.Natureza <> 0)\nORDER BY C.Código"),
                            {Codigo.Conta});
    }
    if (r.rows.isEmpty()) Funcoes::MyExcept_Sorry(u8("não foi encontrada nenhuma conta relacionada ao código digitado."));
    using namespace Funcoes;
    TBaixa b;
    b.Natureza = qint16(VarAsInteger(r.rows[0][4]));
    // The top bit of the group set is masked off and cannot grant access by itself. One shared bit
    // is enough: rules 6 with groups 4 pass, rules 6 with groups 1 are refused.
    const quint32 grupos = DataBase::GroupSet() & 0x7FFFFFFFu;
    for (const auto &l : r.rows) {
        if (VarAsInteger(l[4]) != b.Natureza) MyExcept_Sorry(u8("há naturezas conflitantes nos registros informados."));
        FuncoesInfo::TInfoHistorico h;
        FuncoesInfo::GetInfoHistorico(VarAsString(l[1]), h);
        if ((quint32(h.Regras) & grupos) == 0)
            MyExcept_Sorry(u8("você não tem autorização para editar contas com histórico de \"") + h.Descricao + u8("\"."));
    }
    if (b.Natureza != 1 && b.Natureza != -1) MyExcept_Sorry(u8("Natureza não informada."));
    if (!FuncoesCaixa::AcessoFinanceiro2(4, b.Natureza, TDateTime()))
        MyExcept_Sorry(u8("você não tem acesso para baixar ") + (b.Natureza == 1 ? u8("receitas") : u8("despesas")) + u8("."));
    b.Vencimento = Codigo.Vencimento;
    bool memorandos = false;
    for (const auto &l : r.rows) {
        const QString cliente = VarAsString(l[2]);
        const QString sacado = !cliente.isEmpty()
                                   ? FuncoesGerais::NumeroDoCliente(cliente) + u8(" ") + VarAsString(l[5])
                                   : FuncoesGerais::NumeroDoFornecedor(VarAsString(l[6])) + u8(" ") + VarAsString(l[7]);
        // The list is empty only on the first row, because the account is appended at the end of
        // each pass; that row sets the payer the others must match.
        if (b.Contas.isEmpty()) b.Sacado = sacado;
        else if (sacado != b.Sacado) MyExcept_Sorry(u8("há favorecidos conflitantes para esta baixa."));
        const QString memorando = VarAsString(l[3]);
        // Empty memos are ignored. Differing ones leave the single character 1 as a mark, which
        // persists: A, B, A ends as the mark, not as A.
        if (!memorando.isEmpty()) {
            if (!memorandos) {
                b.Memorando = memorando;
                memorandos = true;
            } else if (memorando != b.Memorando) {
                b.Memorando = QString(QChar(1));
            }
        }
        if (!l[14].isNull()) MyExcept_Sorry(u8("há pelo menos uma conta efetivada relacionada a esta baixa."));
        if (b.Natureza == 1 && FuncoesInfo::Especie(qint16(VarAsInteger(l[10]))) != 4)
            MyExcept_Sorry(u8("a forma de pagamento de pelo menos uma conta relacionada não é boleto."));
        // An expense is settled only once authorised, when payments need an authorisation.
        if (b.Natureza == -1) FuncoesCaixa::SolicitaAutorizacaoDeBaixa(nullptr, -1, {VarAsInteger(l[0])});
        const TDateTime vencimento = VarAsDateTime(l[8]).datePart();
        // A date from the slip binds every account. Without one, the first account's date becomes
        // the reference for the rest.
        if (b.Vencimento.value() > 0) {
            if (vencimento.date() != b.Vencimento.date())
                MyExcept_Sorry(u8("há datas de vencimento conflitantes para esta baixa."));
        } else {
            b.Vencimento = vencimento;
        }
        TContaAchada k;
        k.Codigo = VarAsInteger(l[0]);
        k.ValorDaConta = VarAsCurrency(l[9]);
        k.Acrescimos = VarAsCurrency(l[11]);
        k.Descontos = VarAsCurrency(l[12]);
        k.Abatimento = VarAsCurrency(l[13]);
        b.ValorDoDocumento += k.ValorDaConta;
        b.Acrescimos += k.Acrescimos;
        b.Descontos += k.Descontos;
        b.Abatimento += k.Abatimento;
        b.Contas << k;
    }
    // The slip may have been printed with or without the abatement: for an account of 100.00 with
    // 5.00 of abatement, both 95.00 and 100.00 are accepted. A slip without a value skips the
    // test.
    if (b.Natureza == 1 && Codigo.Valor > Currency() && b.ValorDoDocumento != Codigo.Valor
        && b.ValorDoDocumento != Codigo.Valor + b.Abatimento)
        MyExcept_Sorry(u8("há valores conflitantes para esta baixa."));
    return b;
}

// A is the total of additions and D of discounts. The first payment piece rewrites the found
// account and each further piece becomes a record of its own; the result lists the codes in
// writing order.
QList<qint32> Grava(const TBaixa &Baixa, const FuncoesGrava::TAInfoConta &Pagamentos, Currency A, Currency D)
{
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    if (Baixa.Contas.size() != 1) Funcoes::MyExcept_Sorry(u8("só é possível a inclusão de um item."));
    const Currency T = qMax(Baixa.ValorDoDocumento + A - D, Currency());
    // These hold what is still to be distributed and what is still owed. They live outside the
    // loop because one debt may be covered by several payments.
    Currency a = A, d = D, divida;
    int proxima = 0;
    FuncoesGrava::TInfoConta achada;
    Currency lido;
    QList<qint32> gravadas;
    const auto especie = [](qint16 forma) { return FuncoesInfo::Especie(forma); };
    for (const FuncoesGrava::TInfoConta &P : Pagamentos) {
        Currency p = P.ValorDaConta;
        bool fim = false;
        while (p > Currency()) {
            FuncoesGrava::TInfoConta peca = P;
            quint8 procedimento = 1;
            if (divida <= Currency()) {
                // With the debt covered and no account left, both loops end, and whatever remains
                // of the payments is not written.
                if (proxima >= Baixa.Contas.size()) {
                    fim = true;
                    break;
                }
                const qint32 codigo = Baixa.Contas[proxima++].Codigo;
                if (!FuncoesGrava::GetConta(codigo, achada) || achada.ValorDaConta <= Currency())
                    Funcoes::MyExcept_Sorry(u8("o valor da conta não foi encontrado."));
                lido = achada.ValorDaConta;
                divida = achada.ValorDaConta + A - D;
                procedimento = 2;
                peca.Codigo = achada.Codigo;
            } else {
                peca.Codigo = 0;
            }
            // A further piece takes these links from the account found earlier, so it stays under
            // the same entry and instalment.
            peca.Conexao = achada.Conexao;
            peca.Lancamento = achada.Lancamento;
            peca.Natureza = achada.Natureza;
            peca.Status = achada.Status;
            peca.SP = achada.SP;
            peca.Parcelas = achada.Parcelas;
            peca.Parcela = achada.Parcela;
            if (especie(P.FormaDePagamento) == 1) peca.DataDeVencimento = achada.DataDeVencimento;
            // The piece began as a copy of the payment, so its amounts are cleared before its own
            // share is worked out.
            peca.ValorDaConta = peca.Acrescimos = peca.Descontos = peca.ValorPago = Currency();
            const Currency valor = qMin(p, divida);
            p -= valor;
            divida -= valor;
            if (a > Currency() && T > Currency()) {
                // Additions are shared in proportion to the amount paid. For an account of 100.00
                // with 1.00 added, T is 101.00: a payment of 51.00 takes 0.50, and the 50.00 that
                // ends the debt takes the 0.50 left.
                peca.Acrescimos = Funcoes::MyTrunc(2, A * valor / T.toDouble());
                a -= peca.Acrescimos;
            }
            if (d > Currency() && T > Currency()) {
                peca.Descontos = Funcoes::MyTrunc(2, D * valor / T.toDouble());
                d -= peca.Descontos;
            }
            // The piece that ends the debt also takes the cents left over by the division, so the
            // shares add up to A and D exactly.
            if (divida <= Currency()) {
                if (a > Currency()) peca.Acrescimos += a;
                if (d > Currency()) peca.Descontos += d;
                a = d = Currency();
            }
            // Taking the additions out and putting the discounts back gives the face value; in the
            // example, 50.50 and 49.50 add up to the original 100.00.
            peca.ValorDaConta = qMax(valor - peca.Acrescimos + peca.Descontos, Currency());
            const quint8 e = especie(P.FormaDePagamento);
            // For other kinds without a payment date, ValorPago stays zero.
            if (P.DataDePagamento.value() > 0 || e == 1 || e == 2 || e == 3 || e == 7 || e == 12) peca.ValorPago = valor;
            try {
                // The found account is written only while nobody settled or changed it meanwhile.
                if (procedimento == 2)
                    FuncoesGrava::SetConta(2, peca, u8("(DataDePagamento IS NULL) AND (ValorDaConta = :ValorLido)"),
                                           {lido.toDouble()});
                else
                    FuncoesGrava::SetConta(1, peca);
            } catch (const FuncoesGrava::EContaModificada &) {
                // Raising here skips the single Commit that all pieces share.
                Funcoes::MyExcept_Sorry(u8("a conta ") + FuncoesGerais::MultID(peca.Codigo)
                                        + u8(" não está mais em aberto. Nenhum pagamento foi efetivado."));
            }
            gravadas << peca.Codigo;
        }
        if (fim) break;
    }
    // An empty list runs no loop, so it has to be refused before the Commit.
    if (Pagamentos.isEmpty()) Funcoes::MyException(u8("Condição inválida."));
    transacao.Commit();
    return gravadas;
}

} // namespace UNBaixaDeBoletos
