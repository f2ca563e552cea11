// The bill of a tab, or of every tab this connection holds for closing: what was consumed, the
// charges, the discount, the advances and the people at the table, handed to the cash printer.

#include "tabs/FuncoesRestaurante.h"

#include "cash/TEFOperacoes.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/TextPrinter.h"
#include "printing/Impressoras.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "tabs/DialogosDoAtendimento.h"

#include <QtCore/QStringList>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <algorithm>
#include <memory>

namespace FuncoesRestaurante {

// Optional hook, called with the tab's code inside the bill's transaction, just before that tab's
// row is updated. At that point its lines are read but its new status is not written. An exception
// thrown here leaves the block before the commit. When it is empty the bill runs without it.
std::function<void(qint32)> AntesDeGravarAConta;
// Optional clock for the elapsed time printed in the footer of a final bill. When it is empty the
// system time is used, so a fixed value here makes that footer repeatable.
std::function<TDateTime()> RelogioDaConta;

namespace {

using FuncoesGrava::Inteiro;
using FuncoesGrava::Moeda;
using FuncoesGrava::Real;

// Status bits of a tab and of a product that the bill reads or sets.
constexpr qint32 ContaImpressa = 32;
constexpr qint32 ContaComServico = 64;
constexpr qint32 ProdutoNaoAgrupa = 512;
// A product with this bit stays on the bill when its total is zero, and is also read when it is a
// sub-item. Other sub-items are left out by the query itself.
constexpr qint32 ProdutoSempreNaNota = 4096;
// The service kinds the bill treats apart.
constexpr int FormaMesa = 2, FormaApartamento = 3, FormaCartao = 4, FormaDelivery = 6, FormaEncomenda = 7;

// A query kept for the program's run whose text needs the database's dialect, so it is built
// at the first use on each database (the kept queries are let go when the database changes).
class TConsultaDaConta {
public:
    // Stores the builder without calling it. The instances below are created at program start,
    // when no dialect can be asked for yet, so the SQL text waits for the first Abre.
    explicit TConsultaDaConta(std::function<QString()> monta) : monta_(std::move(monta)) {}
    // Builds the kept query when there is none or its slot is gone, then opens it with the values
    // in the order the text names them. The returned query still belongs to this object, so
    // callers read it and do not delete it.
    TQuery *Abre(const QVariantList &valores)
    {
        // A kept query that holds no slot is in no pool list: it may be replaced.
        if (!consulta_ || !consulta_->Consulta()) consulta_ = std::make_unique<FuncoesGrava::TConsultaGuardada>(monta_());
        return consulta_->Abre(valores);
    }

private:
    std::function<QString()> monta_;
    std::unique_ptr<FuncoesGrava::TConsultaGuardada> consulta_;
};

// The billed lines of one tab (:L, :S the connection) or of every tab the connection :S holds.
QString textoDasLinhas(bool Agrupada)
{
    // Gives one row per billed line, with the tab's own columns repeated on each of its rows. The
    // ORDER BY is part of the contract: the reading loop finds a new tab or a new order by
    // comparing a row with the one before, so rows of one tab must stay together. The grouped text
    // takes :S alone, the single one takes :L and then :S.
    return QStringList{
        QStringLiteral("SELECT P.Lançamento, L.Status AS L_Status, L.Atendimento, L.Tipo, L.Abatimento, L.CheckIn, "
                       "L.DataDaInclusão AS Abertura, L.Frete, L.ValorDoFrete, L.Memorando, L.Cliente, "
                       "L.Vendedor AS L_Vendedor, L.Homens, L.Mulheres, L.Crianças, R.Pedido, L.Transportador, "
                       "L.Dinheiro, L.Cheque, L.Cartão, L.Cartão_Número, R.Status AS R_Status, P.DataDaInclusão, "
                       "P.Vendedor AS P_Vendedor, P.Comissão, R.Item, R.SubItem, R.Produto, R.QDE, R.Preço, "
                       "R.PreçoTotal, LV.ValorDaComissão"),
        QStringLiteral("FROM ((Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                       "Pedidos_Produtos R ON P.Código = R.Pedido) LEFT JOIN (")
            + FuncoesGerais::ViewComissao(true, u8("L.DataDeEmissão IS NULL")) + QStringLiteral(") LV ON L.Código = LV.Lançamento"),
        QStringLiteral("WHERE ")
            + (Agrupada ? QStringLiteral("(L.ConexãoDaEmissão = :S)")
                        : QStringLiteral("(L.Código = :L) AND (")
                              + DataBase::SrvIsNull(QStringLiteral("L.ConexãoDaEmissão"), QStringLiteral("0"))
                              + QStringLiteral(" IN (0, :S))"))
            + QStringLiteral(" AND (L.DataDeEmissão IS NULL) AND (P.Natureza = -1) AND ((R.SubItem = 0) OR "
                             "(R.Produto IN (SELECT Código FROM Produtos WHERE ")
            + DataBase::SrvByteInByteSet(ProdutoSempreNaNota, QStringLiteral("Status"), false) + QStringLiteral(")))"),
        QStringLiteral("ORDER BY L.Atendimento, P.Lançamento, R.Pedido, R.Item, R.SubItem"),
    }.join(u'\n');
}

// The advances paid on one tab (:P) or on every tab the connection :S holds, per plan.
QString textoDosAdiantamentos(bool Agrupada)
{
    // The single form needs no join, because the tab was already checked by the lines query. The
    // grouped form joins the tabs to find those this connection holds, and sums their advances
    // together per plan, not per tab.
    return QStringList{
        QStringLiteral("SELECT P.PlanoDePagamento, SUM(P.ValorPago) ValorPago"),
        Agrupada ? QStringLiteral("FROM Lançamentos L INNER JOIN Lançamentos_PlanosDePagamento P ON L.Código = P.Lançamento")
                 : QStringLiteral("FROM Lançamentos_PlanosDePagamento P"),
        Agrupada ? QStringLiteral("WHERE (L.ConexãoDaEmissão = :S) AND (L.DataDeEmissão IS NULL)")
                 : QStringLiteral("WHERE (P.Lançamento = :P)"),
        QStringLiteral("GROUP BY P.PlanoDePagamento"),
        QStringLiteral("ORDER BY P.PlanoDePagamento"),
    }.join(u'\n');
}

// Kept queries serve the bill of one tab. The grouped texts are run as one-off queries instead,
// through TConsultaAvulsa.
TConsultaDaConta g_contaLinhas([] { return textoDasLinhas(false); });
TConsultaDaConta g_contaAdiantamentos([] { return textoDosAdiantamentos(false); });
FuncoesGrava::TComandoGuardado g_contaDesconto;
FuncoesGrava::TComandoGuardado g_contaAtualiza;

// The guard of every change of an open tab: open, and held by nobody or by this connection.
QString guardaDaConta()
{
    // A null connection is read as 0, so a tab nobody holds passes as well as one held by :S. Both
    // updates put this guard last, which is why the connection is the last value in their lists.
    return QStringLiteral("(DataDeEmissão IS NULL) AND (")
           + DataBase::SrvIsNull(QStringLiteral("ConexãoDaEmissão"), QStringLiteral("0")) + QStringLiteral(" IN (0, :S))");
}

void exigeUmaLinha(int Linhas)
{
    // No row updated means the tab was closed, taken by another connection or, for the status
    // update, changed since it was read. The error has to leave the transaction block, so that the
    // commit is not reached.
    if (Linhas != 1) DataBase::ImpossivelGravar2(QStringLiteral("Lançamento modificado por outra conexão"));
}

// What one tab of the bill brings, from its first row.
struct TAbaDaConta {
    qint32 Lancamento = 0;
    qint32 Atendimento = 0;
    int Tipo = 0;
    int Forma = 0;
    // The status as read. It goes back in the WHERE of the update, so a status changed by someone
    // else in between matches no row and stops the bill.
    qint32 StatusLido = 0;
    qint32 Status = 0;
    TDateTime Abertura;
    QString Cliente;
    qint32 Homens = 0, Mulheres = 0, Criancas = 0;
    Currency Dinheiro, Cheque;
    qint16 Cartao = 0;
    QString CartaoNumero;
    qint32 Transportador = 0;
    Currency Servico;
    // Sum of the line totals of this tab. It feeds the subtotal and is what the minimum
    // consumption is compared with.
    Currency Itens;
    bool ComCheckIn = false;
    FuncoesInfo::TInfoCheckIn CheckIn;
    // An index and not a pointer, because the item list grows while the tab is read and may move
    // its contents. It stays -1 on the bill of one tab.
    int Cabecalho = -1;   // the heading item of a grouped bill
};

bool ehEntrega(int Forma) { return Forma == FormaDelivery || Forma == FormaEncomenda; }

// A code of zero or less gives an empty name without a lookup. Callers test for empty and then
// print no name.
QString nomeDoFornecedor(qint32 Codigo)
{
    if (Codigo <= 0) return {};
    FuncoesInfo::TInfoFavorecido info;
    FuncoesInfo::GetInfoFornecedor(Codigo, info);
    return Impressoras::TextoDeDados(info.Nome).trimmed();
}

// Only the last four digits of a card number ever reach paper; a number that the card check
// does not recognise is masked all the same.
QString cartaoMascarado(const QString &Numero)
{
    QString mascarado = TEF::MascaraCartoes(Impressoras::TextoDeDados(Numero).trimmed());
    int digitos = 0;
    // Walks from the right, counting digits and starring those after the fourth, while separators
    // keep their place. If the card check leaves 1234567890 as it is, the result is ******7890.
    for (qsizetype i = mascarado.size() - 1; i >= 0; --i)
        if (mascarado.at(i).isDigit() && ++digitos > 4) mascarado[i] = u'*';
    return mascarado;
}

// The hourglass while the bill is gathered and printed.
struct TAmpulhetaDaConta {
    TAmpulhetaDaConta()
    {
        // The cursor exists only in a graphical application. The cast gives null when there is no
        // application or just a console one, and then nothing is set.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            ativa = true;
        }
    }
    ~TAmpulhetaDaConta()
    {
        // Override cursors stack in Qt, so this must undo exactly the one set in the constructor.
        // That is also why copying is forbidden: a copy would restore twice.
        if (ativa) QGuiApplication::restoreOverrideCursor();
    }
    TAmpulhetaDaConta(const TAmpulhetaDaConta &) = delete;
    TAmpulhetaDaConta &operator=(const TAmpulhetaDaConta &) = delete;
    bool ativa = false;
};

// Joins the numbers at fixed width so that comparing text orders them as numbers; unpadded, 10
// would come before 9. Heading items leave the later parts at zero and so come before the products
// they head. Merged lines have no order number, so within a tab they go by product code, ahead of
// the lines that keep their order.
QString chaveDoItem(const TItemDaConta &Item)
{
    return Funcoes::IntToStrZero(5, true, Item.Atendimento) + Funcoes::IntToStrZero(7, true, Item.Lancamento)
           + Funcoes::IntToStrZero(7, true, Item.Pedido) + Funcoes::IntToStrZero(7, true, Item.ItemDoPedido)
           + Funcoes::IntToStrZero(7, true, Item.Produto);
}

} // namespace

int NewItem(TAItensDaConta &Itens)
{
    // Callers get the index and take a reference afterwards. Such a reference must not be used
    // after the next NewItem, since appending may move the list.
    Itens.append(TItemDaConta());
    return int(Itens.size() - 1);
}

int CompareItens(const TItemDaConta &A, const TItemDaConta &B)
{
    return chaveDoItem(A).compare(chaveDoItem(B), Qt::CaseInsensitive);
}

// Works in two stages. First one transaction reads the lines, builds the items and updates the
// tabs; then, after the commit, the printer gets the document. A tab is therefore already marked
// when printing starts. A Lancamento of zero or less asks for the grouped bill of the tabs this
// connection holds.
void ImprimaConta(const DialogosDoAtendimento::TConta &Conta)
{
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    // Without a cash printer it leaves before touching the database, so no tab is marked as
    // printed.
    if (!caixa) return;
    TAmpulhetaDaConta ampulheta;

    // This seller is written to each tab of the bill: the one given, or else the user of the
    // session. If both are zero the column is set to null.
    const qint32 vendedor = Conta.Vendedor != 0 ? Conta.Vendedor : Funcoes::InfoSessao().CodigoDoUsuario.toInt();
    const bool restaurante = caixa->EhFiscal() && caixa->EhRestaurante();
    // A restaurant-mode printer keeps one table per coupon, item by item.
    const bool detalhado = Conta.Detalhado && !restaurante;
    if (Conta.Lancamento <= 0 && restaurante)
        Funcoes::MyException(QStringLiteral("Desculpe, não é possível a impressão de conta com atendimentos agrupados, "
                                            "nesta impressora."));
    qint32 lancamento = std::max(Conta.Lancamento, 0);
    // A number below the first real tab code is taken as a service number and translated to its
    // tab. The return on zero is essential: from here on zero means a grouped bill, so a service
    // number not found would otherwise bill every tab this connection holds.
    if (lancamento >= 1 && lancamento < Funcoes::PrimeiroLancamento()) {
        lancamento = LancamentoDoAtendimento(lancamento, nullptr, false);
        if (lancamento == 0) return;
    }
    const bool agrupada = lancamento == 0;
    const qint32 conexao = Funcoes::InfoSessao().Sessao;
    const bool contarClientes = Funcoes::ContarOsClientes2() != 0;

    TAItensDaConta itens;
    QList<TAbaDaConta> abas;
    QStringList vendedores;
    QStringList memorandos;
    Currency subTotal, desconto, servico, consumacao, frete;
    qint32 produtoDeEntrega = 0;
    double comissao = 0;
    qint32 homens = 0, mulheres = 0, criancas = 0;
    bool todasDeEntrega = true;
    TAImpPagamento adiantamentos;

    {
        // The discount, the tabs and the audit rows are one change: a tab that another
        // connection took meanwhile undoes all of it, and nothing is printed.
        DataBase::TTransacao transacao;
        // A percentage of -1 means that the discount is left as it is. A zero amount is stored as
        // null. On a grouped bill no discount is written; those already on the tabs are summed.
        if (!agrupada && Conta.PercentualDeDesconto != -1) {
            exigeUmaLinha(g_contaDesconto.Executa(
                [] {
                    return QStringList{QStringLiteral("UPDATE Lançamentos SET"),
                                       QStringLiteral("  DataDeEdição = ") + DataBase::SrvNow() + u',',
                                       QStringLiteral("  Abatimento_Percentual = :P,"), QStringLiteral("  Abatimento = :A"),
                                       QStringLiteral("WHERE"), QStringLiteral("  (Código = :L) AND"),
                                       QStringLiteral("  ") + guardaDaConta()}
                        .join(u'\n');
                },
                {Conta.PercentualDeDesconto,
                 Conta.Desconto.isZero() ? QVariant(QMetaType::fromType<double>()) : QVariant(Conta.Desconto.toDouble()),
                 lancamento, conexao}));
        }

        // Owns the one-off query that q points into, so it must live until the reading loop ends.
        std::unique_ptr<DataBase::TConsultaAvulsa> avulsa;
        TQuery *q = nullptr;
        if (agrupada) {
            avulsa = std::make_unique<DataBase::TConsultaAvulsa>(textoDasLinhas(true), QVariantList{conexao});
            q = avulsa->get();
        } else {
            q = g_contaLinhas.Abre({lancamento, conexao});
        }
        // Nothing to bill: nothing is printed and nothing stays written.
        if (q->IsEmpty()) return;

        TAbaDaConta aba;
        qint32 pedido = 0;
        q->First();
        while (!q->Eof()) {
            const qint32 codigo = qint32(Inteiro(q, QStringLiteral("Lançamento")));
            // A new tab starts here. The code in aba begins at zero, so the first row always
            // enters, and the columns of the tab are read on this row alone.
            if (codigo != aba.Lancamento) {
                aba = TAbaDaConta();
                aba.Lancamento = codigo;
                aba.Atendimento = qint32(Inteiro(q, QStringLiteral("Atendimento")));
                aba.Tipo = int(Inteiro(q, QStringLiteral("Tipo")));
                aba.Forma = Constantes::TipoToFormaDeAtendimento(aba.Tipo);
                aba.StatusLido = qint32(Inteiro(q, QStringLiteral("L_Status")));
                aba.Abertura = FuncoesGrava::Data(q, QStringLiteral("Abertura"));
                aba.Cliente = FuncoesGrava::Texto(q, QStringLiteral("Cliente"), 20);
                aba.Homens = qint32(Inteiro(q, QStringLiteral("Homens")));
                aba.Mulheres = qint32(Inteiro(q, QStringLiteral("Mulheres")));
                aba.Criancas = qint32(Inteiro(q, QStringLiteral("Crianças")));
                aba.Dinheiro = Moeda(q, QStringLiteral("Dinheiro"));
                aba.Cheque = Moeda(q, QStringLiteral("Cheque"));
                aba.Cartao = qint16(Inteiro(q, QStringLiteral("Cartão")));
                aba.CartaoNumero = FuncoesGrava::Texto(q, QStringLiteral("Cartão_Número"), 20);
                aba.Transportador = qint32(Inteiro(q, QStringLiteral("Transportador")));
                // Forgets the last order of the previous tab, so the first row of this one opens
                // an order.
                pedido = 0;

                FuncoesInfo::TInfoTipoAtendimento tipo;
                FuncoesInfo::GetInfoTipoAtendimento(aba.Forma, tipo);
                aba.Status = aba.StatusLido;
                // A partial bill leaves the printed bit as read, while the service bit is set or
                // cleared either way. For example, a status of 1 becomes 1 + 32 + 64 = 97 on a
                // final bill with service, and 33 on one without.
                if (Conta.Final) aba.Status |= ContaImpressa;
                if (tipo.TaxaDeServico && Conta.ComTaxaDeServico)
                    aba.Status |= ContaComServico;
                else
                    aba.Status &= ~ContaComServico;

                // A grouped bill keeps each tab's own people; a bill of one tab records those given.
                if (!agrupada) {
                    aba.Homens = Conta.Homens;
                    aba.Mulheres = Conta.Mulheres;
                    aba.Criancas = Conta.Criancas;
                }
                // People of other tab types are still written to their tab, but do not enter the
                // count that divides the total in the footer.
                if (contarClientes && (aba.Tipo == 17 || aba.Tipo == 18 || aba.Tipo == 21)) {
                    homens += aba.Homens;
                    mulheres += aba.Mulheres;
                    criancas += aba.Criancas;
                }
                if (agrupada) {
                    // The heading goes in before the tab's products and gathers their totals as
                    // they are read. Informativo keeps products from being merged into it.
                    aba.Cabecalho = NewItem(itens);
                    TItemDaConta &c = itens[aba.Cabecalho];
                    c.Descricao = FuncoesGerais::DescricaoDoAtendimento(aba.Tipo, aba.Lancamento, aba.Atendimento, false)
                                  + u' ' + Funcoes::DataAbreviadissima(aba.Abertura);
                    c.Lancamento = aba.Lancamento;
                    c.Atendimento = aba.Atendimento;
                    c.Informativo = true;
                }
                // The discount just given replaces the one read.
                desconto += !agrupada && Conta.PercentualDeDesconto != -1 ? Conta.Desconto
                                                                          : Moeda(q, QStringLiteral("Abatimento"));
                // The freight belongs to the tab but is repeated on each of its rows, so it is
                // added here, once. A tab of five lines with a freight of 8.00 adds 8.00, not
                // 40.00. The discount and the service follow the same rule.
                frete += Moeda(q, QStringLiteral("ValorDoFrete"));
                const qint32 produtoDoFrete = qint32(Inteiro(q, QStringLiteral("Frete")));
                // The bill has room for one freight product: the first positive code found is kept
                // for all the tabs.
                if (produtoDeEntrega <= 0 && produtoDoFrete > 0) produtoDeEntrega = produtoDoFrete;
                aba.Servico = (aba.Status & ContaComServico) ? Moeda(q, QStringLiteral("ValorDaComissão")) : Currency();
                const QString nome = nomeDoFornecedor(qint32(Inteiro(q, QStringLiteral("L_Vendedor"))));
                if (!nome.isEmpty() && !vendedores.contains(nome)) vendedores << nome;
                const QString memorando = Impressoras::TextoDeDados(FuncoesGrava::Texto(q, QStringLiteral("Memorando"))).trimmed();
                if (!memorando.isEmpty()) memorandos << memorando;
                const qint16 checkIn = qint16(Inteiro(q, QStringLiteral("CheckIn")));
                if (checkIn > 0) {
                    FuncoesInfo::GetInfoCheckIn(checkIn, aba.CheckIn);
                    // The check-in counts for the minimum consumption only when its type is the
                    // one of this tab's service kind.
                    aba.ComCheckIn = aba.CheckIn.Tipo == Constantes::ATD_TIPOS.at(aba.Forma);
                }
                todasDeEntrega = todasDeEntrega && ehEntrega(aba.Forma);
                // The list takes a copy. From here on the line totals go to abas.last(), while aba
                // serves for its code and other fixed data; its own Itens stays at zero.
                abas.append(aba);
            }

            const qint32 pedidoDaLinha = qint32(Inteiro(q, QStringLiteral("Pedido")));
            if (pedidoDaLinha != pedido) {
                pedido = pedidoDaLinha;
                // The printer takes a single commission rate, so the highest among the orders is
                // kept.
                comissao = std::max(comissao, Real(q, QStringLiteral("Comissão")));
                const QString nome = nomeDoFornecedor(qint32(Inteiro(q, QStringLiteral("P_Vendedor"))));
                if (!nome.isEmpty() && !vendedores.contains(nome)) vendedores << nome;
                if (detalhado) {
                    TItemDaConta &c = itens[NewItem(itens)];
                    c.Descricao = Funcoes::FormatFloat(Constantes::FormatoDoLancamento, pedido) + u' '
                                  + Funcoes::DataAbreviadissima(FuncoesGrava::Data(q, QStringLiteral("DataDaInclusão")));
                    c.Lancamento = aba.Lancamento;
                    c.Atendimento = aba.Atendimento;
                    c.Pedido = pedido;
                    c.Informativo = true;
                }
            }

            const qint32 produto = qint32(Inteiro(q, QStringLiteral("Produto")));
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(produto, info);
            const Currency total = Moeda(q, QStringLiteral("PreçoTotal"));
            // Lines with a zero total are dropped, unless the product must always appear on the
            // bill.
            if (!total.isZero() || (info.Status & ProdutoSempreNaNota)) {
                const Currency preco = Moeda(q, QStringLiteral("Preço"));
                const double qde = Real(q, QStringLiteral("QDE"));
                // Products marked as not grouping and those sold by the kilo keep a line for each
                // entry, so two weighings are not shown as one.
                const bool aParte = (info.Status & ProdutoNaoAgrupa) || info.UNE.trimmed().toUpper() == u"KG";
                int indice = -1;
                if (!detalhado && !todasDeEntrega && !aParte) {
                    for (int i = 0; i < itens.size(); ++i) {
                        const TItemDaConta &e = itens.at(i);
                        // A line is merged within the same tab, product and unit price. One unit
                        // and then two more at 5.00 in another order become a single line of 3 for
                        // 15.00; the same product at another price gets its own line.
                        if (!e.Informativo && e.Lancamento == aba.Lancamento && e.Produto == produto && e.Preco == preco
                            && (e.Pedido == 0 || e.Pedido == pedido)) {
                            indice = i;
                            break;
                        }
                    }
                }
                if (indice < 0) {
                    indice = NewItem(itens);
                    TItemDaConta &n = itens[indice];
                    n.Produto = produto;
                    n.Descricao = Impressoras::TextoDeDados(info.Descricao);
                    n.UN = info.UNE;
                    n.Tributacao = info.Tributacao;
                    n.Aliquota = info.Aliquota;
                    n.Preco = preco;
                    n.Lancamento = aba.Lancamento;
                    n.Atendimento = aba.Atendimento;
                    // The order and item numbers are set just for lines kept apart. A merged line
                    // may gather several orders, so it leaves them at zero, which is also what
                    // lets later orders find it.
                    if (detalhado || aParte) {
                        n.Pedido = pedido;
                        n.ItemDoPedido = qint32(Inteiro(q, QStringLiteral("Item")));
                    }
                }
                itens[indice].QDE += qde;
                // The total is summed from the stored line totals, not worked out again from price
                // and quantity, so the bill agrees with the recorded orders.
                itens[indice].PrecoTotal += total;
                if (aba.Cabecalho >= 0) itens[aba.Cabecalho].PrecoTotal += total;
                abas.last().Itens += total;
            }

            q->Next();
            // Looks at the next row to know whether the tab is finished. The code below runs once
            // per tab, and by then the query is at its end or on another tab's row, so it must
            // take its data from fim and not from q.
            if (!q->Eof() && qint32(Inteiro(q, QStringLiteral("Lançamento"))) == aba.Lancamento) continue;

            // The tab's last row.
            const TAbaDaConta &fim = abas.last();
            subTotal += fim.Itens;
            if (fim.ComCheckIn) {
                // What is missing to reach the minimum plus the entrance price. With a minimum of
                // 30.00, an entrance of 10.00 and items of 25.00, 15.00 is charged; with items of
                // 45.00, nothing is.
                const Currency falta = fim.CheckIn.Consumacao + fim.CheckIn.Ingresso_Preco - fim.Itens;
                if (falta > Currency()) consumacao += falta;
            }
            servico += fim.Servico;
            const QString descricao = FuncoesGerais::DescricaoDoAtendimento(fim.Tipo, fim.Lancamento, fim.Atendimento, false);
            // A reason marks the bill as a reprint and leaves one audit row per tab.
            if (!Conta.Motivo.isEmpty())
                dm::NovaAuditagem(QStringLiteral("Lançamentos"), QStringLiteral("Reimpressão"),
                                  descricao + QStringLiteral(";motivo: ") + Conta.Motivo);
            if (AntesDeGravarAConta) AntesDeGravarAConta(fim.Lancamento);
            const auto nulo = [](qint32 v) { return v != 0 ? QVariant(v) : QVariant(QMetaType::fromType<int>()); };
            exigeUmaLinha(g_contaAtualiza.Executa(
                [] {
                    return QStringList{QStringLiteral("UPDATE Lançamentos SET"),
                                       QStringLiteral("DataDeEdição = ") + DataBase::SrvNow() + u',',
                                       QStringLiteral("Status = :Status,"), QStringLiteral("Vendedor = :Vendedor,"),
                                       QStringLiteral("Homens = :Homens,"), QStringLiteral("Mulheres = :Mulheres,"),
                                       QStringLiteral("Crianças = :Criancas"), QStringLiteral("WHERE"),
                                       QStringLiteral("(Código = :Codigo) AND"), QStringLiteral("(Status = :Lido) AND"),
                                       guardaDaConta()}
                        .join(u'\n');
                },
                {fim.Status, nulo(vendedor), fim.Homens, fim.Mulheres, fim.Criancas, fim.Lancamento, fim.StatusLido,
                 conexao}));
        }

        // One audit row for the whole bill, whatever the number of tabs. It is inside the
        // transaction, so it is undone with the rest if the bill fails.
        if (Conta.Autorizacao) {
            const fmDLSenha::TAutorizacao &a = *Conta.Autorizacao;
            dm::NovaAuditagem(a.Local, a.Procedimento, a.Mensagem, a.Usuario);
        }

        std::unique_ptr<DataBase::TConsultaAvulsa> avulsaDeAdiantamentos;
        TQuery *a = nullptr;
        if (agrupada) {
            avulsaDeAdiantamentos =
                std::make_unique<DataBase::TConsultaAvulsa>(textoDosAdiantamentos(true), QVariantList{conexao});
            a = avulsaDeAdiantamentos->get();
        } else {
            a = g_contaAdiantamentos.Abre({lancamento});
        }
        for (a->First(); !a->Eof(); a->Next()) {
            TImpPagamento p;
            // An advance carries its payment plan, while the payments at the door, added further
            // on, carry a payment form.
            p.PlanoDePagamento = qint16(Inteiro(a, QStringLiteral("PlanoDePagamento")));
            p.Valor = Moeda(a, QStringLiteral("ValorPago"));
            adiantamentos.append(p);
        }

        transacao.Commit();
    }

    // ---- The document
    const TAbaDaConta &ultima = abas.last();
    // The service is cut to cents once, on the sum of all tabs, and not rounded: 12.349 becomes
    // 12.34.
    servico = Conta.ComTaxaDeServico ? Funcoes::MyTrunc(2, servico) : Currency();
    frete = Funcoes::MyTrunc(2, frete);
    // The advances are not taken off here. They are handed to the printer as payments, so the card
    // amount and the share per person are worked out on the full bill.
    const Currency total = subTotal - desconto + servico + consumacao + frete;

    // What a delivery's customer will pay at the door, the card with the whole bill; then the
    // advances already paid.
    TAImpPagamento pagamentos;
    const auto pagamento = [&](qint16 forma, Currency valor) {
        TImpPagamento p;
        p.FormaDePagamento = forma;
        p.Valor = valor;
        pagamentos.append(p);
    };
    if (ultima.Forma == FormaDelivery) {
        if (ultima.Dinheiro > Currency()) pagamento(1, ultima.Dinheiro);
        if (ultima.Cheque > Currency()) pagamento(2, ultima.Cheque);
        // The card column holds the payment form itself, so any value above zero both says that a
        // card will be used and tells which form to print.
        if (ultima.Cartao > 0) pagamento(ultima.Cartao, total);
    }
    pagamentos += adiantamentos;

    QStringList rodape;
    if (!vendedores.isEmpty())
        rodape << Funcoes::PadR(Funcoes::Concorda(QStringLiteral("ATENDENTE*S"), u' ', double(vendedores.size())), 12, u'.')
                      + QStringLiteral(": ") + vendedores.join(QStringLiteral(", "));
    if (Conta.Final) {
        // On a grouped bill the last tab in the order of the query decides which of these lines
        // appear and supplies their data.
        if (ultima.Forma == FormaMesa || ultima.Forma == FormaApartamento || ultima.Forma == FormaCartao) {
            const TDateTime agora = RelogioDaConta ? RelogioDaConta() : TDateTime::now();
            rodape << Funcoes::MyDecodeDate2(QStringLiteral("INÍCIO......: "), QStringLiteral("TEMPO.......: "), {},
                                             ultima.Abertura, agora)
                          .split(u'\n');
        } else if (ehEntrega(ultima.Forma)) {
            if (ultima.Cartao > 0) {
                FuncoesInfo::TInfoFormaDePagamento forma;
                FuncoesInfo::GetInfoFormaDePagamento(ultima.Cartao, forma);
                rodape << QStringLiteral("**CR ") + Impressoras::TextoDeDados(forma.Descricao) + QStringLiteral(": ")
                              + cartaoMascarado(ultima.CartaoNumero)
                       << QString();
            }
            const QString entregador = nomeDoFornecedor(ultima.Transportador);
            if (!entregador.isEmpty()) rodape << QStringLiteral("Entregador..: ") + entregador;
        }
        const qint32 adultos = homens + mulheres;
        // Children divide the bill only when there are no adults. Two adults with three children
        // count as 2; three children alone count as 3.
        const qint32 pessoas = adultos > 0 ? adultos : criancas;
        if (pessoas > 0) rodape << QStringLiteral("Pessoas.....: ") + Funcoes::MyFormatInt(pessoas);
        if (pessoas > 1) {
            // Each pays at least his share: a fraction of a cent goes up to the next cent.
            const qint64 porCentavo = qint64(pessoas) * (Currency::Scale / 100);
            const qint64 bruto = total.raw();
            // Adding the divisor less one before dividing rounds up: 100.00 among 3 people is
            // 10000 cents, which gives 3334, or 33.34 each. A negative total needs no such step,
            // because integer division already cuts towards zero, which is upwards there.
            const qint64 centavos = bruto >= 0 ? (bruto + porCentavo - 1) / porCentavo : bruto / porCentavo;
            rodape << QStringLiteral("Vr p/ pessoa: ")
                          + Funcoes::MyFormatFloat(true, 2, Currency::fromRaw(centavos * (Currency::Scale / 100)));
        }
        if (!Conta.Mensagem.isEmpty()) {
            // The dashes separate the message from the lines above it, so they are left out when
            // the footer is still empty. Their number follows the width of the printer.
            if (!rodape.isEmpty()) rodape << QString(caixa->Impressora ? caixa->Impressora->Columns() : caixa->Colunas(), u'-');
            for (const QString &linha : Conta.Mensagem.split(u'\n')) rodape << Impressoras::TextoDeDados(linha);
        }
    }

    quint8 opcoes = odSemEfeito;
    if (restaurante) opcoes |= odRegistrar;
    if (!Conta.Final) opcoes |= odParcial;
    // The calls to the printer follow one order: open, items, totals, payments, close. A grouped
    // bill belongs to no single tab, so it opens with zeros for both numbers.
    caixa->AbreDocumento(tdVenda, opcoes, agrupada ? 0 : ultima.Lancamento, agrupada ? 0 : ultima.Atendimento, false);

    // A bill of deliveries alone keeps the order in which the lines were read. With any other kind
    // of tab the whole list is sorted by key, and the stable sort keeps lines with equal keys as
    // they were read.
    if (!todasDeEntrega)
        std::stable_sort(itens.begin(), itens.end(),
                         [](const TItemDaConta &a, const TItemDaConta &b) { return CompareItens(a, b) < 0; });
    for (const TItemDaConta &i : std::as_const(itens)) {
        TImpProduto p;
        p.Produto = i.Produto;
        p.Descricao = i.Descricao;
        p.UN = i.UN;
        p.UNFator = 1;
        p.Tributacao = i.Tributacao;
        p.Aliquota = float(i.Aliquota);
        p.Preco = i.Preco;
        p.QDE = i.QDE;
        p.PrecoTotal = i.PrecoTotal;
        p.Lancamento = i.Lancamento;
        p.Atendimento = i.Atendimento;
        // Headings are sent as items too, and a tab's heading carries the total of its products.
        // This flag is what tells the printer that they are not sales.
        p.Informativo = i.Informativo;
        caixa->VendeItem(p);
    }
    // The subtotal comes from the sums of the tabs and not from the items just sent, because the
    // heading totals would count the products twice.
    caixa->Totaliza(produtoDeEntrega, subTotal, Currency(), desconto, Currency(), frete, comissao, servico, consumacao);
    for (const TImpPagamento &p : std::as_const(pagamentos)) caixa->EfetuaPagamento(p);

    TImpDocumento d;
    d.Tipo = tdVenda;
    d.Lancamento = agrupada ? 0 : ultima.Lancamento;
    d.TipoDoLancamento = quint8(ultima.Forma);
    d.Atendimento = agrupada ? 0 : ultima.Atendimento;
    d.Titulo = (agrupada ? QStringLiteral("CONTA AGRUPADA") : Constantes::ATD_DESCRICOES.at(ultima.Forma)).left(50);
    d.SubTitulo = Conta.Final ? QStringLiteral("        PARA CONFERÊNCIA        ")
                              : QStringLiteral("CONTA PARCIAL, NÃO PAGUE ESTA VIA");
    // A name is printed when a single tab was billed, even through the grouped path. With several
    // tabs there is no one customer, and "0" is sent.
    d.Cliente = abas.size() == 1 ? Impressoras::TextoDeDados(ultima.Cliente).left(20) : QStringLiteral("0");
    d.Memorando = memorandos.join(u'\n').left(255);
    d.Corpo = rodape.join(u'\n').left(2048);
    caixa->FechaDocumento(d);
}

} // namespace FuncoesRestaurante
