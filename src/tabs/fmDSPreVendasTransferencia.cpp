/*
 * Moves a whole tab, one round or chosen quantities of products from one open tab to another. The
 * dialog collects the choice: the OnSetText handlers read the tabs into origem_ and destino_,
 * buAdClick fills the item list, and dsDadosDataChange opens and closes the controls. On
 * confirming, tbParametrosBeforePost reads both tabs again, checks passwords and credit, and fills
 * a TTransferencia. Grava carries that out in one transaction, and imprime tells the printer after
 * the commit. A destino_ with Codigo 0 stands for a service number whose tab Grava still has to
 * open.
 */
#include "tabs/fmDSPreVendasTransferencia.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/db/DataSet.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaLancamentos.h"
#include "records/FuncoesInfo.h"
#include "security/FuncoesSeguranca.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmDefault.h"
#include "shell/dmVendas.h"
#include "shell/fm.h"
#include "shell/fmDLLookup.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasReabrir.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using FuncoesGrava::TInfoLancamento;

namespace {

const QString trOrigem = u"AtendimentoOrigem"_s;
const QString trTransferir = u"Transferir"_s;
const QString trPedido = u"Pedido"_s;
const QString trProduto = u"Produto"_s;
const QString trDescricao = u"ProdutoDescrição"_s;
const QString trQDE = u"QDE"_s;
const QString trUN = u"UN"_s;
const QString trPreco = u"Preço"_s;
const QString trVendedor = u"Vendedor"_s;
const QString trVendedorSenha = u"Vendedor_Senha"_s;
const QString trDestino = u"AtendimentoDestino"_s;
const QString trUsuario = u"Usuário"_s;
const QString trSenha = u"Senha"_s;
const QString trImprimir = u"Imprimir"_s;

const QString trDireitoDeTransferir = u"opVendasTra"_s;
// Raised wherever the rows found while writing are no longer those the dialog was shown, so the
// operator sees one message for these races.
const QString trConflito = u"Lançamento modificado por outra conexão"_s;

// Lançamentos.Status: the bill was printed.
constexpr qint32 trContaImpressa = 32;
// The item list holds at most this many products.
constexpr int trMaximoDeItens = 17;
// A line moved with at most this many component lines.
constexpr int trMaximoDeSubItens = 63;
// Advance payment lines are numbered from 201: a moved line keeps its place above 200.
constexpr int trFaixaDeAdiantamentos = 200;
// Quantities are kept to four decimals.
constexpr double trFolga = 0.00005;

// The right to take each service kind (index as TipoToFormaDeAtendimento gives it); a launch
// without a kind and an order without a tab take none.
const char *const trDireitosDasFormas[Constantes::ATD_COUNT] = {
    nullptr, "opVendasABl", "opVendasAMs", "opVendasAAp", "opVendasACr", "opVendasASr", "opVendasATl", "opVendasAEn", nullptr,
};

// Rounds to the precision in which quantities are kept: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double trArredonda4(double v) { return std::round(v * 10000.0) / 10000.0; }

// The opening time tells apart two tabs that have used the same service number.
QString trDescricaoComData(const TInfoLancamento &c)
{
    return FuncoesGerais::DescricaoDoLancamento(c) + u' ' + Funcoes::MyFormatDateTime(c.DataDaInclusao);
}

// The destination round for a line moved out of Origem: a live round of the destination with
// the same nature, delivery date, sector, waiter and commission that does not hold the line's
// item number yet, else a new one with the source round's values.
qint32 trPedidoDeDestino(const FuncoesGrava::TInfoPedido &Origem, qint32 Destino, qint16 Item)
{
    // The values are appended in the order in which their parameters enter the condition; a new
    // condition must extend both together.
    QString condicao = u"(Lançamento = :L) AND (Natureza = :N)"_s;
    QVariantList valores{Destino, Origem.Natureza};
    // In SQL nothing equals NULL, so a round without a delivery date needs its own test or it
    // would never find its match.
    if (Origem.DataDaEntrega.isNull()) {
        condicao += u" AND (DataDaEntrega IS NULL)"_s;
    } else {
        condicao += u" AND (DataDaEntrega = :E)"_s;
        valores << Origem.DataDaEntrega.toQDateTime();
    }
    // A sector, waiter or commission never filled in counts as 0, the value it is compared with,
    // so such rounds can still be shared.
    condicao += u" AND ("_s + DataBase::SrvIsNull(u"Setor"_s, u"0"_s) + u" = :S) AND ("_s
                + DataBase::SrvIsNull(u"Vendedor"_s, u"0"_s) + u" = :V) AND ("_s
                + DataBase::SrvIsNull(u"Comissão"_s, u"0"_s) + u" = :C)"_s;
    valores << Origem.Setor << Origem.Vendedor << Origem.Comissao;
    const TSqlRows achado = TConnection::Default()->Select(
        DataBase::SrvFirstRows(u"SELECT Código FROM Pedidos WHERE "_s + condicao + u" ORDER BY Código"_s, 1), valores);
    if (!achado.rows.isEmpty()) {
        const qint32 pedido = Funcoes::VarAsInteger(achado.rows.first().value(0));
        // The moved line keeps its item number, so that number must be free in the round found.
        // The matching round with the lowest code is the one tried; if the number is taken there,
        // a new round is made.
        if (!DataBase::KeyExists(u"Pedidos_Produtos"_s, u"(Pedido = "_s + QString::number(pedido) + u") AND (Item = "_s
                                                            + QString::number(Item) + u')'))
            return pedido;
    }
    // The copy carries over the nature, delivery date, sector, waiter and commission, so the next
    // line with the same values can find this round through the query above.
    FuncoesGrava::TInfoPedido novo = Origem;
    novo.Codigo = 0;
    novo.Lancamento = Destino;
    FuncoesGrava::SetPedido2(1, novo);
    // SetPedido2 received novo with Codigo 0; the code of the round it stored is read back from
    // the same record.
    return novo.Codigo;
}

// Moves the listed quantities of each product from the origin's live main lines, newest rounds
// and last items first, into rounds of the destination.
void trMoveItens(const fmDSPreVendasTransferencia::TTransferencia &T, qint32 Destino, const QString &Agora)
{
    TConnection *c = TConnection::Default();
    QStringList codigos;
    for (const auto &[produto, qde] : T.Itens) codigos << QString::number(produto);
    // One main line of the origin that can give up quantity; its components are read later, when
    // the line is really used.
    struct TCandidata {
        qint32 Produto = 0, Pedido = 0;
        qint16 Item = 0;
        double Qde = 0;
    };
    // Read once, before anything moves. The loops below walk this list and not the tables, so
    // rounds changed by the transfer do not disturb the search.
    QList<TCandidata> candidatas;
    for (const QVariantList &r :
         c->Select(u"SELECT R.Produto, R.Pedido, R.Item, R.QDE FROM Pedidos P INNER JOIN Pedidos_Produtos R ON "
                   "P.Código = R.Pedido WHERE (P.Lançamento = :O) AND (P.Natureza = -1) AND (R.Produto IN ("_s
                       + codigos.join(u", "_s) + u")) AND (R.SubItem = 0) ORDER BY R.Pedido DESC, R.Item DESC"_s,
                   {T.Origem})
             .rows)
        candidatas.append({Funcoes::VarAsInteger(r.value(0)), Funcoes::VarAsInteger(r.value(1)),
                           qint16(Funcoes::VarAsInteger(r.value(2))), Funcoes::VarAsFloat(r.value(3))});

    // The tabs are held now: what another station took from the origin since the list was
    // made shows here, and the transfer is refused rather than recorded short.
    for (const auto &[produto, qde] : T.Itens) {
        // Adds up what the origin still has of one product. All products are checked before the
        // first line moves. With lines of 2 and 0.5, a request for 3 is refused.
        double disponivel = 0;
        for (const TCandidata &l : candidatas)
            if (l.Produto == produto) disponivel += l.Qde;
        // The tolerance of half a unit in the fourth decimal keeps binary rounding of sums from
        // refusing a quantity that is really there.
        if (disponivel + trFolga < qde) {
            FuncoesInfo::TInfoProduto info;
            FuncoesInfo::GetInfoProduto(produto, info);
            Funcoes::MyExcept(u"Desculpe, o produto "_s + Funcoes::Quoted(info.Descricao) + u'\n'
                              + u"não tem quantidade suficiente para transferência."_s);
        }
    }

    for (const auto &[produto, listada] : T.Itens) {
        // resto is what is still to be moved. For 3 units with lines of 2 and then 4, the first
        // line goes whole and leaves 1, and the second is split into 1 that goes and 3 that stay.
        double resto = listada;
        for (const TCandidata &l : candidatas) {
            if (resto <= trFolga) break;
            if (l.Produto != produto) continue;
            const double movida = std::min(resto, l.Qde);
            FuncoesGrava::TAInfoPedido_Produto presas;
            // The list was read a moment ago in this transaction; a line that can no longer be
            // read is treated as a conflict.
            if (!FuncoesGrava::GetPedido_Produto(l.Pedido, l.Item, -1, presas)) DataBase::ImpossivelGravar2(trConflito);
            // presas holds the main line too, so the components are one fewer than its size.
            if (presas.size() - 1 > trMaximoDeSubItens) Funcoes::Nunca(u"Sub-itens demais"_s);
            FuncoesGrava::TInfoPedido pedido;
            if (!FuncoesGrava::GetPedido(l.Pedido, pedido)) DataBase::ImpossivelGravar2(trConflito);
            // The new waiter is put in before the destination round is looked for, so the lines
            // gather in a round of his and not of the former waiter.
            if (T.Vendedor > 0) {
                pedido.Vendedor = T.Vendedor;
                pedido.Comissao = T.Comissao;
            }
            const qint32 destino = trPedidoDeDestino(pedido, Destino, l.Item);
            // With the tolerance, a line asked for almost in full moves whole instead of leaving a
            // remainder below the stored precision.
            if (movida + trFolga >= l.Qde) {
                // the whole line with its components, keeping their item numbers
                for (FuncoesGrava::TInfoPedido_Produto linha : presas) {
                    // The line is removed while it still names its source round; changing Pedido
                    // first would aim the removal at the destination. The loop works on copies, so
                    // presas is not altered.
                    FuncoesGrava::SetPedido_Produto(3, linha);
                    linha.Pedido = destino;
                    FuncoesGrava::SetPedido_Produto(1, linha);
                }
            } else {
                // part of it: each line, components too, keeps its share in the source
                const double fracao = 1.0 - movida / l.Qde;
                for (const FuncoesGrava::TInfoPedido_Produto &linha : presas) {
                    FuncoesGrava::TInfoPedido_Produto fica = linha, vai = linha;
                    fica.Qde = trArredonda4(linha.Qde * fracao);
                    // The moving part is the difference and not a second product, so both parts
                    // add up to the original. A component of 0.5 with two thirds staying gives
                    // 0.3333 and 0.1667.
                    vai.Qde = trArredonda4(linha.Qde - fica.Qde);
                    vai.Pedido = destino;
                    if (linha.SubItem == 0) {
                        // The totals of both halves of the main line are worked out again from its
                        // price. Components keep their PrecoTotal as read.
                        fica.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), -1, fica.Preco * fica.Qde);
                        vai.PrecoTotal = Funcoes::Rounded(Funcoes::Arredondar2(), -1, vai.Preco * vai.Qde);
                    }
                    // The source line is updated with what stays, and a new line with the same
                    // item numbers is added under the destination round.
                    FuncoesGrava::SetPedido_Produto(2, fica);
                    FuncoesGrava::SetPedido_Produto(1, vai);
                }
            }
            // a round left without any main line is cancelled
            if (!DataBase::KeyExists(u"Pedidos_Produtos"_s,
                                     u"(Pedido = "_s + QString::number(l.Pedido) + u") AND (SubItem = 0)"_s))
                c->Execute(u"UPDATE Pedidos SET DataDeEdição = "_s + Agora + u", Natureza = 0, Status = Status "_s
                               + DataBase::SrvBwOr() + u" 1 WHERE Código = :P"_s,
                           {l.Pedido});
            // When this reaches the tolerance, the next pass ends the search for the product.
            resto -= movida;
        }
    }
}

} // namespace

namespace fmDSPreVendasTransferencia {

// Called, when set, after all the dialog's checks and right before Grava; left empty, nothing
// happens at that point.
std::function<void()> AntesDeGravar;

// Positive arguments are presets and the others are left for the operator. Destino is replaced
// after a confirmed transfer and untouched when the dialog is cancelled.
bool Transferir2(qint32 Origem, qint32 Pedido, qint32 Produto, double Quantidade, qint32 &Destino)
{
    T_fmDSPreVendasTransferencia dialogo(nullptr);
    // The presets must be in place before exec, because tbParametrosAfterInsert reads them while
    // the dialog prepares its record.
    dialogo.PresetOrigem = Origem;
    dialogo.PresetPedido = Pedido;
    dialogo.PresetProduto = Produto;
    dialogo.PresetQuantidade = Quantidade;
    dialogo.PresetDestino = Destino;
    dialogo.exec();
    if (!dialogo.Confirmed) return false;
    Destino = dialogo.DestinoTransferido;
    return true;
}

// The steps depend on their order: the destination must exist before its code enters the audit
// text, both tabs are held before anything moves, and the origin is examined for live rounds after
// the move. An exception at any step leaves before the commit.
TResultado Grava(const TTransferencia &T)
{
    TConnection *c = TConnection::Default();
    TResultado r;
    DataBase::AssertTransaction();
    DataBase::TTransacao transacao;
    // An SQL expression for the server's clock, put into the statements as text, so the stamps do
    // not depend on the station's own time.
    const QString agora = DataBase::SrvNow();

    // A destination without a tab gets it here, in this transaction: a failed transfer leaves
    // no empty tab, and another station's tab on the number is a conflict, not a place to
    // move into unseen.
    TInfoLancamento destino;
    if (T.Destino > 0) {
        // A tab known to the dialog must still be there; it is read again for its code, service
        // number and description.
        if (!FuncoesGrava::GetLancamento(T.Destino, destino, false)) DataBase::ImpossivelGravar2(trConflito);
    } else {
        FuncoesRestaurante::AbreComanda(T.Atendimento, destino);
    }
    r.Destino = destino.Codigo;
    r.AtendimentoDestino = destino.Atendimento;
    // The audit row stores this text and the result hands it to imprime for the voucher, so both
    // describe the transfer in the same words.
    r.Texto = u"Origem: "_s + u"\r\n"_s + T.Descricao + u"\r\n"_s + u"Destino: "_s
              + FuncoesGerais::DescricaoDoLancamento(destino);
    dm::NovaAuditagem(u"Lançamentos"_s, u"Transferência"_s, r.Texto, T.Usuario);

    // Both tabs still open and held by no station for closing; held from here to the commit.
    if (c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + agora
                       + u" WHERE (Código IN (:O, :D)) AND (DataDeEmissão IS NULL) AND (ConexãoDaEmissão IS NULL)"_s,
                   {T.Origem, r.Destino})
        != 2)
        DataBase::ImpossivelGravar2(trConflito);

    if (T.Tipo == ttItens) {
        // Moving quantities may split lines and create rounds, unlike the other two kinds, which
        // just point existing rounds at another tab.
        trMoveItens(T, r.Destino, agora);
    } else {
        // The rounds keep their codes and their lines are not touched. The statement and its
        // values grow side by side, in the order :D, :V, :C, :P, :O, of which the middle three are
        // optional.
        QString sql = u"UPDATE Pedidos SET DataDeEdição = "_s + agora + u", Lançamento = :D"_s;
        QVariantList valores{r.Destino};
        // Without a chosen waiter the rounds keep their own waiter and commission.
        if (T.Vendedor > 0) {
            sql += u", Vendedor = :V, Comissão = :C"_s;
            valores << T.Vendedor << T.Comissao;
        }
        sql += u" WHERE "_s;
        // For a single round its code is added to the condition. Without it every round of the
        // origin moves, cancelled ones included.
        if (T.Tipo == ttPedido) {
            sql += u"(Código = :P) AND "_s;
            valores << T.Pedido;
        }
        // The origin stays in the condition even for one round, so a round that has already left
        // this tab is not pulled out of another one.
        sql += u"(Lançamento = :O)"_s;
        valores << T.Origem;
        const int movidos = c->Execute(sql, valores);
        // the round another station moved away meanwhile is not this transfer's any more
        if (T.Tipo == ttPedido && movidos != 1) DataBase::ImpossivelGravar2(trConflito);
    }

    // An origin left without a live round is closed as cancelled; its advances and receivables
    // follow the consumption, numbered after the destination's own.
    if (!DataBase::KeyExists(u"Pedidos"_s,
                             u"(Lançamento = "_s + QString::number(T.Origem) + u") AND (Natureza = -1)"_s)) {
        // Closing stamps the tab and sets bit 1 of its status. The test on DataDeEmissão makes a
        // tab that is already closed count as a conflict.
        if (c->Execute(u"UPDATE Lançamentos SET DataDeEdição = "_s + agora + u", Status = Status "_s + DataBase::SrvBwOr()
                           + u" 1, DataDeEmissão = "_s + agora + u" WHERE (Código = :O) AND (DataDeEmissão IS NULL)"_s,
                       {T.Origem})
            != 1)
            DataBase::ImpossivelGravar2(trConflito);
        // The remainder by 200 gives the last place used above the base. If the destination's
        // highest SP is 203, the shift is 3, and the origin's 201 and 202 become 204 and 205.
        const int deslocamento =
            Funcoes::VarAsInteger(DataBase::ResultQuery(
                u"SELECT MAX(SP) FROM Lançamentos_PlanosDePagamento WHERE Lançamento = :D"_s, QVariantList{r.Destino}))
            % trFaixaDeAdiantamentos;
        // Both tables are shifted by the same amount, so an SP shared by a payment line and its
        // receivable is still shared afterwards.
        for (const QString &tabela : {u"Lançamentos_PlanosDePagamento"_s, u"Contas"_s})
            c->Execute(u"UPDATE "_s + tabela + u" SET DataDeEdição = "_s + agora
                           + u", Lançamento = :D, SP = SP + :S WHERE Lançamento = :O"_s,
                       {r.Destino, deslocamento, T.Origem});
        // Tells imprime that the origin is gone as a whole, even when the operator chose a round
        // or items and these happened to be the last.
        r.OrigemEsvaziada = true;
    }
    transacao.Commit();
    return r;
}

} // namespace fmDSPreVendasTransferencia

// The transfer's own names, without opening its namespace to the files built with this one.
namespace trT = fmDSPreVendasTransferencia;

// =============================================================================================
// The dialog

T_fmDSPreVendasTransferencia::T_fmDSPreVendasTransferencia(QWidget *parent)
    : T_dt(parent), origem_(std::make_unique<TInfoLancamento>()), destino_(std::make_unique<TInfoLancamento>())
{
    // The fields are created and given their handlers before the controls bind to them by name,
    // and the data-change connection comes last, when the controls it switches exist.
    setObjectName(u"fmDSPreVendasTransferencia"_s);
    setWindowTitle(u"Transferência"_s);
    CloseAfterOK = true;

    TMemTable *t = tbParametros;
    auto campo = [t](const QString &nome, TFieldType tipo, int tamanho = 0, bool obrigatorio = false) {
        t->AddFieldDef(nome, tipo, tamanho, obrigatorio);
        TField *f = t->AddField(nome, tipo, fkData, tamanho);
        f->Required = obrigatorio;
        return f;
    };
    // Origin and destination are the two fields needed by every kind of transfer. What else is
    // needed depends on the kind and is demanded by dsDadosDataChange or by the checks before the
    // post.
    TField *origem = campo(trOrigem, TFieldType::Integer, 0, true);
    origem->DisplayLabel = u"Origem"_s;
    campo(trTransferir, TFieldType::Word);
    campo(trPedido, TFieldType::Integer);
    TField *produto = campo(trProduto, TFieldType::Integer);
    campo(trDescricao, TFieldType::String, 40);
    TField *qde = campo(trQDE, TFieldType::Float);
    qde->DisplayLabel = u"Qde"_s;
    campo(trUN, TFieldType::String, 5);
    campo(trPreco, TFieldType::BCD);
    campo(trVendedor, TFieldType::Integer);
    campo(trVendedorSenha, TFieldType::String, 16);
    TField *destino = campo(trDestino, TFieldType::Integer, 0, true);
    destino->DisplayLabel = u"Destino"_s;
    campo(trUsuario, TFieldType::String, 60);
    campo(trSenha, TFieldType::String, 16);
    campo(trImprimir, TFieldType::Boolean);

    // SetText on these three fields runs a lookup, whether it comes from typing or from a preset.
    // Code that assigns a value directly bypasses it.
    origem->OnSetText = [this](TField *f, const QString &texto) { origemSetText(f, texto); };
    destino->OnSetText = [this](TField *f, const QString &texto) { destinoSetText(f, texto); };
    produto->OnSetText = [this](TField *f, const QString &texto) { produtoSetText(f, texto); };
    // the quantity shown as its unit shows quantities; typed as it is
    qde->OnGetText = [this](TField *f, QString &texto, bool exibir) {
        if (f->IsNull()) texto.clear();
        else if (exibir)
            texto = Funcoes::FormatFloat(FuncoesGerais::DF_UN(tbParametros->FieldByName(trUN)->AsString()), f->AsFloat());
        else texto = QLocale().toString(f->AsFloat(), 'f', QLocale::FloatingPointShortest);
    };

    QWidget *p = pnCampos;
    auto edit = [this](TDBEdit *ed, const char *nome, const QString &campo) {
        ed->setObjectName(QString::fromLatin1(nome));
        ed->SetDataSource(dsDados);
        ed->SetDataField(campo);
        return ed;
    };
    auto informacao = [p](const char *nome) {
        auto *l = new QLabel(p);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    edAtendimentoOrigem = edit(new TDBNumericEdit(p), "edAtendimentoOrigem", trOrigem);
    lbInformacoesOrigem = informacao("lbInformacoesOrigem");
    cbTransferir = new QComboBox(p);
    cbTransferir->setObjectName(u"cbTransferir"_s);
    // Each entry carries its kind as data, and the code finds entries by that and not by position.
    // The exception is mostraTipo, which renames entry 0.
    cbTransferir->addItem(u"Atendimento"_s, int(trT::ttAtendimento));
    cbTransferir->addItem(u"Pedido"_s, int(trT::ttPedido));
    cbTransferir->addItem(u"Item"_s, int(trT::ttItens));

    pcTransferir = new QStackedWidget(p);
    pcTransferir->setObjectName(u"pcTransferir"_s);
    tsPedido = new QWidget(pcTransferir);
    tsPedido->setObjectName(u"tsPedido"_s);
    tsItens = new QWidget(pcTransferir);
    tsItens->setObjectName(u"tsItens"_s);
    pcTransferir->addWidget(tsPedido);
    pcTransferir->addWidget(tsItens);
    edPedido = edit(new TDBNumericEdit(tsPedido), "edPedido", trPedido);
    edProduto = edit(new TDBNumericEdit(tsItens), "edProduto", trProduto);
    edProdutoDescricao = edit(new TDBEdit(tsItens), "edProdutoDescricao", trDescricao);
    edQDE = edit(new TDBNumericEdit(tsItens), "edQDE", trQDE);
    edUN = edit(new TDBEdit(tsItens), "edUN", trUN);
    buAd = new QPushButton(u"->"_s, tsItens);
    buAd->setObjectName(u"buAd"_s);
    // In a dialog an autoDefault button can take the Enter key from the OK button; this one must
    // act on purpose only.
    buAd->setAutoDefault(false);
    lvProdutos = new QTreeWidget(tsItens);
    lvProdutos->setObjectName(u"lvProdutos"_s);
    lvProdutos->setColumnCount(3);
    lvProdutos->setHeaderLabels({u"Produto"_s, u"Qde"_s, u"UN"_s});
    lvProdutos->setHeaderHidden(true);
    lvProdutos->setRootIsDecorated(false);
    lvProdutos->setColumnWidth(0, 247);
    lvProdutos->setColumnWidth(1, 65);
    lvProdutos->setColumnWidth(2, 32);
    // Lets eventFilter see the list's keys before the list does.
    lvProdutos->installEventFilter(this);

    edVendedor = edit(new TDBNumericEdit(p), "edVendedor", trVendedor);
    lcVendedor = new TDBLookupComboBox(p);
    lcVendedor->setObjectName(u"lcVendedor"_s);
    lcVendedor->SetDataSource(dsDados);
    // The box and edVendedor share one field, so a code typed in one selects the name in the
    // other, and an empty field means the waiter stays the same.
    lcVendedor->SetDataField(trVendedor);
    lcVendedor->setMaxVisibleItems(12);
    lcVendedor->setPlaceholderText(u"(O Mesmo)"_s);
    lcVendedor->setToolTip(u"Selecione o garçon"_s);
    edVendedor_Senha = edit(new TDBEdit(p), "edVendedor_Senha", trVendedorSenha);
    edVendedor_Senha->setEchoMode(QLineEdit::Password);
    edAtendimentoDestino = edit(new TDBNumericEdit(p), "edAtendimentoDestino", trDestino);
    lbInformacoesDestino = informacao("lbInformacoesDestino");
    edUsuario = edit(new TDBEdit(p), "edUsuario", trUsuario);
    edSenha = edit(new TDBEdit(p), "edSenha", trSenha);
    edSenha->setEchoMode(QLineEdit::Password);

    auto rotulo = [](QWidget *pai, const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, pai);
        l->setBuddy(buddy);
        return l;
    };
    auto *pedido = new QGridLayout(tsPedido);
    pedido->addWidget(rotulo(tsPedido, u"&Pedido:"_s, edPedido), 0, 0);
    pedido->addWidget(edPedido, 0, 1);
    pedido->setColumnStretch(2, 1);
    pedido->setRowStretch(1, 1);
    auto *itens = new QGridLayout(tsItens);
    itens->addWidget(rotulo(tsItens, u"Pr&oduto:"_s, edProduto), 0, 0);
    itens->addWidget(edProduto, 0, 1);
    itens->addWidget(edProdutoDescricao, 0, 2, 1, 3);
    itens->addWidget(rotulo(tsItens, u"&Qde:"_s, edQDE), 1, 0);
    itens->addWidget(edQDE, 1, 1);
    itens->addWidget(edUN, 1, 2);
    itens->addWidget(buAd, 1, 4);
    itens->addWidget(lvProdutos, 2, 0, 1, 5);
    itens->setColumnStretch(3, 1);

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(p, u"&Origem:"_s, edAtendimentoOrigem), 0, 0);
    grade->addWidget(edAtendimentoOrigem, 0, 1);
    grade->addWidget(lbInformacoesOrigem, 0, 2, 1, 3);
    grade->addWidget(rotulo(p, u"&Transferir:"_s, cbTransferir), 1, 0);
    grade->addWidget(cbTransferir, 1, 1, 1, 2);
    grade->addWidget(pcTransferir, 2, 0, 1, 5);
    grade->addWidget(rotulo(p, u"&Garçon:"_s, edVendedor), 3, 0);
    grade->addWidget(edVendedor, 3, 1);
    grade->addWidget(lcVendedor, 3, 2);
    grade->addWidget(rotulo(p, u"Se&nha:"_s, edVendedor_Senha), 3, 3);
    grade->addWidget(edVendedor_Senha, 3, 4);
    grade->addWidget(rotulo(p, u"&Destino:"_s, edAtendimentoDestino), 4, 0);
    grade->addWidget(edAtendimentoDestino, 4, 1);
    grade->addWidget(lbInformacoesDestino, 4, 2, 1, 3);
    grade->addWidget(rotulo(p, u"&Usuário:"_s, edUsuario), 5, 0);
    grade->addWidget(edUsuario, 5, 1, 1, 2);
    grade->addWidget(rotulo(p, u"&Senha:"_s, edSenha), 6, 0);
    grade->addWidget(edSenha, 6, 1, 1, 2);
    grade->setColumnStretch(2, 1);
    grade->setRowStretch(2, 1);
    // The inherited layout is deleted first, since Qt will not put a second one over it.
    delete p->layout();
    p->setLayout(grade);

    // The voucher's choice sits with the buttons.
    auto *chImprimir = new TDBCheckBox(pnBotoes);
    chImprimir->setObjectName(u"chImprimir"_s);
    chImprimir->setText(u"I&mprimir"_s);
    chImprimir->SetDataSource(dsDados);
    chImprimir->SetDataField(trImprimir);
    if (auto *botoes = qobject_cast<QBoxLayout *>(pnBotoes->layout())) botoes->insertWidget(0, chImprimir);

    QWidget *ordem[] = {edAtendimentoOrigem, cbTransferir, edPedido, edProduto, edQDE, buAd, lvProdutos, edVendedor,
                        lcVendedor, edVendedor_Senha, edAtendimentoDestino, edUsuario, edSenha};
    // Chains the controls in pairs, so the order of the array is the order of the Tab key.
    for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
    for (QWidget *w : {static_cast<QWidget *>(edProdutoDescricao), static_cast<QWidget *>(edUN)})
        w->setFocusPolicy(Qt::NoFocus);

    fm::Handle(cbTransferir, &QComboBox::currentIndexChanged, this, [this](int indice) {
        // mudandoTipo_ is set while dsDadosDataChange moves the box to match the field; without
        // the test that change would be written back to the field it came from.
        if (mudandoTipo_ || indice < 0 || !tbParametros->isEditing()) return;
        tbParametros->FieldByName(trTransferir)->SetAsInteger(cbTransferir->itemData(indice).toInt());
    });
    fm::Handle(buAd, &QPushButton::clicked, this, [this] { buAdClick(); });
    fm::Handle(lvProdutos, &QTreeWidget::itemDoubleClicked, this, [this] { lvProdutosDblClick(); });
    connect(dsDados, &TDataSource::dataChanged, this, [this](TField *f) {
        // Qt does not support exceptions leaving a slot, so an error is shown here instead of
        // passing through the signal's emitter.
        try {
            dsDadosDataChange(f);
        } catch (...) {
            fm::HandleException();
        }
    });
}

// The connection is cut before the members go: a data change signalled while the base classes are
// being destroyed would otherwise call into a half-destroyed dialog.
T_fmDSPreVendasTransferencia::~T_fmDSPreVendasTransferencia() { disconnect(dsDados, nullptr, this, nullptr); }

// The list itself is the store of the chosen items: the product code sits in the row's user data
// and the quantity is parsed back from the text shown. A change in how buAdClick formats the text
// therefore changes what is moved.
QList<std::pair<qint32, double>> T_fmDSPreVendasTransferencia::Itens() const
{
    QList<std::pair<qint32, double>> r;
    for (int i = 0; i < lvProdutos->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvProdutos->topLevelItem(i);
        r.append({item->data(0, Qt::UserRole).toInt(), Funcoes::MyStrToFloat(item->text(1))});
    }
    return r;
}

void T_fmDSPreVendasTransferencia::FormCreate()
{
    T_dt::FormCreate();
    TDataSet *d = tbParametros;
    for (const QString &nome : {trOrigem, trDestino}) {
        TField *f = d->FieldByName(nome);
        f->DisplayFormat = u"#000"_s;
        f->EditFormat = u"#0"_s;
        f->ValidChars = u"0123456789*"_s;   // "*" lists the open tabs
    }
    TField *pedido = d->FieldByName(trPedido);
    pedido->DisplayFormat = Constantes::FormatoDaMultiunidade;
    pedido->EditFormat = u"#0"_s;
    TField *produto = d->FieldByName(trProduto);
    FuncoesGerais::FieldPropProdutos(produto);
    produto->DisplayFormat = Constantes::FormatoDoProduto;
    produto->EditFormat = u"#0"_s;
    d->FieldByName(trVendedor)->DisplayFormat = u"#0000"_s;
    // Without this data module the name box has no list, and the waiter can still be given by code
    // in edVendedor.
    if (auto *dados = qobject_cast<T_dmDefault *>(T_dmVendas::dmVendas())) {
        lcVendedor->SetListSource(dados->dsGarcons);
        lcVendedor->SetKeyField(u"Código"_s);
        lcVendedor->SetListField(u"Nome"_s);
    }
}

void T_fmDSPreVendasTransferencia::FormShow()
{
    T_dt::FormShow();
    // A null field asks for every control to be set at once; this must come before the focus is
    // chosen, which asks whether edUsuario is enabled.
    dsDadosDataChange(nullptr);
    TDataSet *d = tbParametros;
    const int tipo = d->FieldByName(trTransferir)->AsInteger();
    QWidget *foco = nullptr;
    // The focus goes to the first thing still missing: origin, destination, authorising user, then
    // the product if items are to be moved and none is listed. With nothing missing it lands on
    // OK.
    if (d->FieldByName(trOrigem)->IsNull()) foco = edAtendimentoOrigem;
    else if (d->FieldByName(trDestino)->IsNull()) foco = edAtendimentoDestino;
    else if (edUsuario->isEnabled()) foco = edUsuario;
    else if (tipo != trT::ttItens || lvProdutos->topLevelItemCount() > 0) foco = buOK;
    else foco = edProduto;
    if (foco) FuncoesForm::MyFocusControl(foco);
}

void T_fmDSPreVendasTransferencia::tbParametrosAfterInsert(TDataSet *d)
{
    T_dt::tbParametrosAfterInsert(d);
    *origem_ = TInfoLancamento();
    *destino_ = TInfoLancamento();
    // Each new record starts without tabs or items, so nothing from an earlier transfer can enter
    // this one.
    lvProdutos->clear();
    // A preset that cannot be taken is told and left for the operator to type.
    auto tenta = [](const std::function<void()> &passo) {
        try {
            passo();
        } catch (...) {
            fm::HandleException();
        }
    };
    // The origin is loaded before the product below, because the product's filter and its
    // available quantity are taken from origem_.
    if (PresetOrigem > 0) tenta([&] { d->FieldByName(trOrigem)->SetText(QString::number(PresetOrigem)); });
    if (PresetDestino > 0) tenta([&] { d->FieldByName(trDestino)->SetText(QString::number(PresetDestino)); });
    // An origin with a round proposes that round, an origin alone proposes the whole tab, and a
    // product or no origin at all proposes items.
    const int tipo = PresetOrigem > 0 && PresetProduto <= 0 ? (PresetPedido > 0 ? trT::ttPedido : trT::ttAtendimento) : trT::ttItens;
    d->FieldByName(trTransferir)->SetAsInteger(tipo);
    if (PresetPedido > 0 && PresetProduto <= 0) d->FieldByName(trPedido)->SetAsInteger(PresetPedido);
    if (PresetProduto > 0)
        tenta([&] {
            d->FieldByName(trProduto)->SetText(u'/' + QString::number(PresetProduto));
            d->FieldByName(trQDE)->SetAsFloat(PresetQuantidade);
            // The preset passes through the same checks as a typed item, so an impossible quantity
            // is told here and the list stays without it.
            buAdClick();
        });
    // A user with the right authorises by his session; the name is filled in because the audit row
    // and the voucher need one.
    if (TDireitos::UserAccess(trDireitoDeTransferir))
        d->FieldByName(trUsuario)->SetAsString(Funcoes::InfoSessao().NomeDoUsuario);
    d->FieldByName(trImprimir)->SetAsBoolean(ReadFormConfig(u"chImprimir"_s, false));
}

void T_fmDSPreVendasTransferencia::tbParametrosAfterPost(TDataSet *d)
{
    // Stored after a successful post, so a cancelled transfer leaves the remembered choice alone.
    WriteFormConfig(u"chImprimir"_s, d->FieldByName(trImprimir)->AsBoolean());
    T_dt::tbParametrosAfterPost(d);
}

// "*" chooses among the open tabs; anything else is read as a number.
qint32 T_fmDSPreVendasTransferencia::numeroDigitado(TField *Campo, TDBEdit *Controle, const QString &Texto)
{
    if (Texto.trimmed() == u"*") {
        const QVariant escolha = fmDLLookup::LookupResult(
            Controle, u"Lançamentos"_s, {}, {}, u"Código;Atendimento;DataDaInclusão"_s, {},
            u"Lançamento:\"DF=#,#00,000\";Atendimento:\"DF=#000\";Abertura:\"DF=dd/mm/yyyy hh:nn\""_s,
            u"(DataDeEmissão IS NULL) AND (Tipo BETWEEN 1 AND 64)"_s);
        // Leaving the list without choosing ends the entry without a message.
        if (Funcoes::VarIsNullOrEmpty(escolha)) throw EAbort();
        // The lookup returns the listed columns in order, and the first is the launch code, which
        // is exact even for tabs that have no service number.
        return escolha.toList().value(0).toInt();
    }
    return Campo->Convert(Texto.trimmed()).toInt();
}

// The origin: an open tab that may take a change.
void T_fmDSPreVendasTransferencia::origemSetText(TField *Campo, const QString &Texto)
{
    *origem_ = TInfoLancamento();
    // Everything known about the old origin goes before the new text is judged. If the lookup
    // raises, origem_->Codigo stays 0 and the post refuses to go on.
    lbInformacoesOrigem->clear();
    mostraTipo();
    if (Texto.trimmed().isEmpty()) {
        Campo->Clear();
        return;
    }
    TInfoLancamento comanda;
    // The asterisk is turned into the chosen launch code first, and then follows the same path as
    // a typed number.
    if (Texto.trimmed() == u"*") {
        const qint32 numero = numeroDigitado(Campo, edAtendimentoOrigem, Texto);
        FuncoesRestaurante::ComandaDigitada(edAtendimentoOrigem, Campo, QString::number(numero), comanda);
    } else {
        FuncoesRestaurante::ComandaDigitada(edAtendimentoOrigem, Campo, Texto, comanda);
    }
    *origem_ = comanda;
    // Shown as the service number when there is one, else as the launch code. The checks before
    // the post compare this value with the destination's, which is written by the same rule.
    Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : comanda.Codigo);
    lbInformacoesOrigem->setText(trDescricaoComData(comanda));
    mostraTipo();
}

// The destination: an open tab of a kind this user may take, or a registered service number
// whose tab the transfer will open.
void T_fmDSPreVendasTransferencia::destinoSetText(TField *Campo, const QString &Texto)
{
    *destino_ = TInfoLancamento();
    // destino_ is already empty at this point, and it stays so both for a refused text and for a
    // number whose tab does not exist yet.
    lbInformacoesDestino->clear();
    if (Texto.trimmed().isEmpty()) {
        Campo->Clear();
        return;
    }
    const qint32 numero = numeroDigitado(Campo, edAtendimentoDestino, Texto);
    TInfoLancamento comanda;
    if (FuncoesGrava::GetLancamento(numero, comanda, false)) {
        FuncoesCaixa::ValidaLancamento(edAtendimentoDestino, comanda,
                                       FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
        const int forma = Constantes::TipoToFormaDeAtendimento(comanda.Tipo);
        // A kind outside the table, or one whose entry is null, has no right to test and is
        // therefore refused below.
        const char *direito = forma >= 0 && forma < Constantes::ATD_COUNT ? trDireitosDasFormas[forma] : nullptr;
        FuncoesInfo::TInfoTipoAtendimento tipo;
        if (direito) FuncoesInfo::GetInfoTipoAtendimento(forma, tipo);
        // The kind must have a right, be configured, be active, and be allowed to this user. The
        // tests run in that order, so tipo is looked at after it was read and the right after it
        // is known to exist.
        if (!direito || !tipo.Configurado || !tipo.Ativo || !TDireitos::UserAccess(QString::fromLatin1(direito)))
            FuncoesForm::FieldValidateError(Campo, u"Desculpe, "_s + FuncoesGerais::DescricaoDoLancamento(comanda)
                                                       + u" não disponível para a transferência.  Verifique o seu "
                                                         "acesso a esta opção."_s
                                                       + u"\r\n\r\n"_s + u"Não é possível realizar esta transferência."_s);
        *destino_ = comanda;
        Campo->SetValue(comanda.Atendimento != 0 ? comanda.Atendimento : comanda.Codigo);
        lbInformacoesDestino->setText(trDescricaoComData(comanda));
        // a table served by one waiter: the moved rounds go to him
        FuncoesInfo::TInfoTipoAtendimento mesa;
        FuncoesInfo::GetInfoTipoAtendimento(2, mesa);
        // Done after the destination is accepted. The waiter is set in the field, so the operator
        // sees who will receive the rounds and dsDadosDataChange reacts to it.
        if (comanda.Tipo == 17 && mesa.UmAtendente)
            if (const qint32 vendedor = FuncoesRestaurante::VendedorDoLancamento(comanda.Codigo); vendedor > 0)
                tbParametros->FieldByName(trVendedor)->SetAsInteger(vendedor);
        return;
    }
    // Numbers from PrimeiroLancamento() up are launch codes, and a code that was not found cannot
    // be opened as a new tab. The empty launch makes the existence check give its usual message.
    if (numero <= 0 || numero >= Funcoes::PrimeiroLancamento())
        FuncoesCaixa::ValidaLancamento(edAtendimentoDestino, TInfoLancamento(), FuncoesCaixa::vlExiste);
    // an unregistered or inactive number is refused now, not when the tab is opened
    FuncoesGerais::FormaDeAtendimento(numero);
    FuncoesInfo::TInfoAtendimento atendimento;
    FuncoesInfo::GetInfoAtendimento(numero, true, atendimento);
    // destino_->Codigo remains 0 here. That is the sign by which the post passes the number in
    // Atendimento and Grava opens the tab.
    Campo->SetValue(numero);
    lbInformacoesDestino->setText(FuncoesGerais::DescricaoDoAtendimento(numero) + u" a criar"_s);
}

// Only products ordered as main lines in live rounds of the origin are offered.
void T_fmDSPreVendasTransferencia::produtoSetText(TField *Campo, const QString &Texto)
{
    TDataSet *d = tbParametros;
    // Clearing the product also clears the description and the unit, which belong to it and cannot
    // be typed.
    if (Texto.trimmed().isEmpty()) {
        Campo->Clear();
        d->FieldByName(trDescricao)->Clear();
        d->FieldByName(trUN)->Clear();
        return;
    }
    QString filtro;
    // While no origin has been accepted the search is not narrowed; buAdClick still checks the
    // quantity against the origin.
    if (origem_->Codigo > 0)
        filtro = u"Código IN (SELECT R.Produto FROM Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido "
                 "WHERE (P.Lançamento = "_s
                 + QString::number(origem_->Codigo) + u") AND (P.Natureza = -1) AND (R.SubItem = 0))"_s;
    FuncoesBusca::ProdutoSetText2(Campo, Texto.trimmed(), edProdutoDescricao, FuncoesBusca::fiVenda, 0, false, 0, false,
                                  0, 0, filtro);
}

int T_fmDSPreVendasTransferencia::formaDoDestino() const
{
    const qint32 numero = tbParametros->Active() ? tbParametros->FieldByName(trDestino)->AsInteger() : 0;
    // A service number gives its kind from its registration, which works before its tab exists. A
    // launch code takes the kind from the tab read in destino_. 0 means that the kind is unknown.
    if (numero >= 1 && numero < Funcoes::PrimeiroLancamento()) {
        FuncoesInfo::TInfoAtendimento atendimento;
        FuncoesInfo::GetInfoAtendimento(numero, false, atendimento);
        return atendimento.Carregado ? Constantes::TipoToFormaDeAtendimento(atendimento.Tipo) : 0;
    }
    return destino_->Codigo > 0 ? Constantes::TipoToFormaDeAtendimento(destino_->Tipo) : 0;
}

// The first entry of the kind box names the origin's kind once it is known.
void T_fmDSPreVendasTransferencia::mostraTipo()
{
    cbTransferir->setItemText(0, origem_->Codigo > 0
                                     ? Funcoes::PrimeiraLetraCaps(FuncoesGerais::DescricaoDoTipo(origem_->Tipo, false))
                                     : u"Atendimento"_s);
}

// Which controls may be typed, as the kind, the product and the destination change.
void T_fmDSPreVendasTransferencia::dsDadosDataChange(TField *Campo)
{
    // Changing a control's access can change fields and signal again; atualizando_ makes such
    // nested calls return at once.
    if (atualizando_ || !tbParametros->Active()) return;
    atualizando_ = true;
    // The destructor lowers the flag on every way out, an exception included; a flag left raised
    // would freeze the controls for the rest of the dialog.
    struct TFim {
        bool &b;
        ~TFim() { b = false; }
    } fim{atualizando_};
    TDataSet *d = tbParametros;
    const QString nome = Campo ? Campo->FieldName() : QString();
    const bool tudo = !Campo;
    const int tipo = d->FieldByName(trTransferir)->AsInteger();

    if (tudo || nome == trTransferir) {
        mudandoTipo_ = true;
        // A kind without an entry gives index -1, which shows no choice. The flag around the call
        // keeps the box's own handler from answering.
        cbTransferir->setCurrentIndex(cbTransferir->findData(tipo));
        mudandoTipo_ = false;
        pcTransferir->setCurrentWidget(tipo == trT::ttPedido ? tsPedido : tsItens);
        // Choosing a single round throws the listed items away, since they are no part of such a
        // transfer.
        if (tipo == trT::ttPedido) lvProdutos->clear();
        CtrlAccess({edPedido}, tipo == trT::ttPedido, FuncoesForm::caRequired);
        CtrlAccess({edProduto, buAd, lvProdutos}, tipo == trT::ttItens);
    }
    if (tudo) {
        CtrlAccess({edProdutoDescricao, edUN}, false, FuncoesForm::caKeepValues);
        // The name and password are asked of users without the right; the others see their own
        // name and cannot change it.
        CtrlAccess({edUsuario, edSenha}, !TDireitos::UserAccess(trDireitoDeTransferir),
                   FuncoesForm::caKeepValues | FuncoesForm::caRequired);
    }
    if (tudo || nome == trTransferir || nome == trProduto)
        CtrlAccess({edQDE}, tipo == trT::ttItens && !d->FieldByName(trProduto)->IsNull());
    if (tudo || nome == trDestino || nome == trVendedor) {
        FuncoesInfo::TInfoTipoAtendimento forma;
        // An unknown kind leaves forma at its defaults, so the waiter's controls follow a blank
        // configuration instead of the last destination's.
        if (const int f = formaDoDestino(); f > 0) FuncoesInfo::GetInfoTipoAtendimento(f, forma);
        if (tudo || nome == trDestino) CtrlAccess({edVendedor, lcVendedor}, forma.InformarOAtendente);
        // The password needs both a kind that asks for it and a chosen waiter. The post relies on
        // this box being enabled to know whether it must check the password.
        CtrlAccess({edVendedor_Senha}, forma.SenhaDoDigitador && d->FieldByName(trVendedor)->AsInteger() > 0);
    }
}

// "->": the typed product and quantity join the list (a quantity of 0 takes a listed product
// off it).
void T_fmDSPreVendasTransferencia::buAdClick()
{
    TDataSet *d = tbParametros;
    if (!d->isEditing()) return;
    TField *produto = d->FieldByName(trProduto);
    // With no product typed, the button lets the operator move on: the focus goes forward two
    // controls, past the list.
    if (produto->IsNull() || produto->AsInteger() == 0) {
        SelectNextControl(buAd, true);
        if (QWidget *w = focusWidget()) SelectNextControl(w, true);
        return;
    }
    TField *qde = d->FieldByName(trQDE);
    DataBase::CheckRequiredFields({qde}, true);
    const double quantidade = qde->AsFloat();
    const qint32 codigo = produto->AsInteger();
    FuncoesInfo::TInfoProduto info;
    FuncoesInfo::GetInfoProduto(codigo, info);
    // Whole units only, unless the product may be divided: 1.5 is refused where 2 is accepted.
    if (!info.Fracionado && quantidade != std::floor(quantidade))
        FuncoesForm::FieldValidateError(qde, u"O produto informado não aceita quantidade fracionada."_s);
    // A product has one row at most, so a second entry for it is added to the first.
    int indice = -1;
    for (int i = lvProdutos->topLevelItemCount() - 1; i >= 0; --i)
        if (lvProdutos->topLevelItem(i)->data(0, Qt::UserRole).toInt() == codigo) {
            indice = i;
            break;
        }
    // Nothing is moved by a zero or a negative quantity: only a listed product is taken off
    // by a zero.
    if (quantidade < 0 || (quantidade == 0 && indice < 0))
        FuncoesForm::FieldValidateError(qde, u"Por favor, informe uma quantidade maior que zero."_s);
    if (quantidade > 0 && lvProdutos->topLevelItemCount() >= trMaximoDeItens)
        FuncoesForm::FieldValidateError(qde, u"Desculpe, há itens demais para tranferência."_s);
    // Past the checks above, a zero always has a row to take off. The fields are emptied for the
    // next product.
    if (quantidade == 0) {
        removeItem(indice);
        produto->Clear();
        d->FieldByName(trDescricao)->Clear();
        d->FieldByName(trUN)->Clear();
        FuncoesForm::MyFocusControl(edProduto);
        return;
    }
    // The check is made on the listed and the typed quantity together: with 2 in the list and 1
    // typed, the origin must hold 3.
    const double total = quantidade + (indice >= 0 ? Funcoes::MyStrToFloat(lvProdutos->topLevelItem(indice)->text(1)) : 0);
    const double disponivel = Funcoes::VarAsFloat(DataBase::ResultQuery(
        u"SELECT SUM(R.QDE) FROM Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE "
        "(P.Lançamento = :L) AND (P.Natureza = -1) AND (R.Produto = :R) AND (R.SubItem = 0) AND (R.Fator > 0)"_s,
        QVariantList{origem_->Codigo, codigo}));
    const QString descricao = d->FieldByName(trDescricao)->AsString();
    // A separate message for a product of which nothing is left, as opposed to one with too
    // little.
    if (disponivel <= 0)
        FuncoesForm::FieldValidateError(produto, u"Desculpe, o produto "_s + Funcoes::Quoted(descricao) + u'\n'
                                                     + u"não está disponível para transferência."_s);
    // An early answer for the operator. The quantity can still change before the transfer is
    // confirmed, which is why trMoveItens counts again inside the transaction.
    if (disponivel + trFolga < total)
        FuncoesForm::FieldValidateError(produto, u"Desculpe, o produto "_s + Funcoes::Quoted(descricao) + u'\n'
                                                     + u"não tem quantidade suficiente para transferência."_s);
    const QString un = d->FieldByName(trUN)->AsString();
    // A new item made with the tree as its parent is added to it and owned by it; an existing row
    // is simply written over.
    QTreeWidgetItem *item = indice >= 0 ? lvProdutos->topLevelItem(indice) : new QTreeWidgetItem(lvProdutos);
    item->setText(0, FuncoesGerais::CodigoDoProduto(codigo) + u' ' + descricao);
    // This text is where Itens() reads the quantity from, so it holds the new total and not the
    // amount just typed.
    item->setText(1, Funcoes::FormatFloat(FuncoesGerais::DF_UN(un), total));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, un);
    item->setData(0, Qt::UserRole, codigo);
    lvProdutos->scrollToItem(item);
    lvProdutos->setCurrentItem(item);
    produto->Clear();
    d->FieldByName(trDescricao)->Clear();
    d->FieldByName(trUN)->Clear();
    FuncoesForm::MyFocusControl(edProduto);
}

void T_fmDSPreVendasTransferencia::removeItem(int Indice)
{
    if (Indice < 0 || Indice >= lvProdutos->topLevelItemCount()) return;
    // Taking the item out of the tree passes its ownership to the caller, so it has to be deleted
    // here.
    delete lvProdutos->takeTopLevelItem(Indice);
    const int n = lvProdutos->topLevelItemCount();
    // The selection stays at the same position, or moves to the new last row: removing index 2 of
    // three rows selects index 1.
    if (n > 0) lvProdutos->setCurrentItem(lvProdutos->topLevelItem(std::min(Indice, n - 1)));
}

// The entry back in the edit fields, for the operator to change it.
void T_fmDSPreVendasTransferencia::lvProdutosDblClick()
{
    QTreeWidgetItem *item = lvProdutos->currentItem();
    if (!item || !tbParametros->isEditing()) return;
    // The product and quantity are copied before removeItem destroys the row. The row must go
    // first, or pressing the button again would add the edited quantity to the old one.
    const qint32 codigo = item->data(0, Qt::UserRole).toInt();
    const double quantidade = Funcoes::MyStrToFloat(item->text(1));
    removeItem(lvProdutos->indexOfTopLevelItem(item));
    tbParametros->FieldByName(trProduto)->SetText(u'/' + QString::number(codigo));
    tbParametros->FieldByName(trQDE)->SetAsFloat(quantidade);
    FuncoesForm::MyFocusControl(edQDE);
}

bool T_fmDSPreVendasTransferencia::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvProdutos && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            if (QTreeWidgetItem *item = lvProdutos->currentItem()) removeItem(lvProdutos->indexOfTopLevelItem(item));
            // The key is consumed even when no row is selected, so Ctrl+Delete never reaches the
            // list itself.
            return true;
        }
    }
    return T_dt::eventFilter(watched, event);
}

// A tab read again for the transfer: still open and free, and not billed unless the operator
// reopens it now.
void T_fmDSPreVendasTransferencia::releAtendimento(TInfoLancamento &Info, TDBEdit *Controle)
{
    TInfoLancamento lido;
    // A tab that cannot be read becomes an empty launch, which the existence check below refuses
    // with its own message.
    if (!FuncoesGrava::GetLancamento(Info.Codigo, lido, false)) lido = TInfoLancamento();
    FuncoesCaixa::ValidaLancamento(Controle, lido,
                                   FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    if (lido.Status & trContaImpressa) {
        qint32 numero = lido.Codigo;
        // The reopening dialog is tried if the program offers it, with the tab fixed, so the
        // operator cannot reopen a different one from here.
        const bool reabriu = DialogosDoAtendimento::Disponivel(DialogosDoAtendimento::Reabrir)
                             && DialogosDoAtendimento::Reabrir(numero, true);
        if (!reabriu)
            FuncoesForm::MyFocusControl(Controle, u"Desculpe, "_s + FuncoesGerais::DescricaoDoLancamento(lido)
                                                      + u" teve pelo menos uma conta impressa."_s + u"\r\n\r\n"_s
                                                      + u"Use a opção de reabertura para a liberação do atendimento."_s);
        // The reopening has cleared this bit in the database; the copy is adjusted to match
        // instead of being read a third time.
        lido.Status &= ~trContaImpressa;
    }
    // The caller's copy is replaced at the end, when the tab has passed all checks.
    Info = lido;
}

// All the checks and the transfer itself run before the post, so an exception keeps the dialog
// open for a correction. The checks may show dialogs, and so they stand outside the transaction
// that Grava opens.
void T_fmDSPreVendasTransferencia::tbParametrosBeforePost(TDataSet *d)
{
    T_dt::tbParametrosBeforePost(d);
    const int tipo = d->FieldByName(trTransferir)->AsInteger();
    if (tipo < trT::ttAtendimento || tipo > trT::ttItens) FuncoesForm::MyFocusControl(cbTransferir, u"Por favor, informe o que transferir."_s);

    // 1. the waiter's own password, when his kind asks for it
    const qint32 vendedor = d->FieldByName(trVendedor)->AsInteger();
    if (vendedor > 0 && edVendedor_Senha->isEnabled()) {
        FuncoesInfo::TInfoFavorecido garcom;
        FuncoesInfo::GetInfoFornecedor(vendedor, garcom);
        try {
            FuncoesBusca::ConfirmPassword(garcom, d->FieldByName(trVendedorSenha)->AsString(), true);
        } catch (...) {
            // The focus is moved for the operator, and the exception goes on to stop the post.
            FuncoesForm::MyFocusControl(edVendedor);
            throw;
        }
    }
    // 2.
    if (d->FieldByName(trOrigem)->AsInteger() == d->FieldByName(trDestino)->AsInteger())
        FuncoesForm::FieldValidateError(d->FieldByName(trDestino),
                                        u"Desculpe, os campos de origem e destino devem possuir valores diferentes."_s);
    // 3. who authorises it
    const QString usuario = d->FieldByName(trUsuario)->AsString();
    // Holders of the right skip the password; for the others the typed user must hold it. usuario
    // is recorded in both cases.
    if (!TDireitos::UserAccess(trDireitoDeTransferir)) {
        try {
            FuncoesSeguranca::GrantAccess(trDireitoDeTransferir, usuario, d->FieldByName(trSenha)->AsString());
        } catch (const FuncoesSeguranca::ERecusa &e) {
            // A wrong password is typed again; any other refusal concerns the user, so another
            // name is needed.
            FuncoesForm::MyFocusControl(e.Motivo == FuncoesSeguranca::ERecusa::SenhaErrada ? edSenha : edUsuario);
            throw;
        }
    }
    // 4., 5. both tabs as they are now
    if (origem_->Codigo <= 0)
        FuncoesForm::FieldValidateError(d->FieldByName(trOrigem), u"Desculpe, lançamento não encontrado."_s);
    // The copies made while typing may be old by now. Each tab is read again just before it is
    // used, and a billed one can be reopened on the way.
    releAtendimento(*origem_, edAtendimentoOrigem);
    const qint32 numeroDestino = d->FieldByName(trDestino)->AsInteger();
    if (destino_->Codigo <= 0) {
        // a tab opened on the number meanwhile is the destination now
        TInfoLancamento aberto;
        // Just service numbers are searched again; without this, Grava would try to open a second
        // tab on a number that has become occupied.
        if (numeroDestino < Funcoes::PrimeiroLancamento() && FuncoesGrava::GetLancamento(numeroDestino, aberto, false))
            *destino_ = aberto;
    }
    if (destino_->Codigo > 0) releAtendimento(*destino_, edAtendimentoDestino);
    // Step 2 compared the numbers in the fields; this compares the launch codes after both tabs
    // were read again, and so catches one tab reached in two ways.
    if (destino_->Codigo == origem_->Codigo)
        FuncoesForm::FieldValidateError(d->FieldByName(trDestino),
                                        u"Desculpe, os campos de origem e destino devem possuir valores diferentes."_s);

    // 6. the destination customer's credit for what moves
    trT::TTransferencia t;
    t.Tipo = quint8(tipo);
    t.Origem = origem_->Codigo;
    t.Destino = destino_->Codigo;
    // One of Destino and Atendimento is always 0: Grava moves into the tab when it has a code, and
    // otherwise opens one on the number.
    t.Atendimento = t.Destino > 0 ? 0 : numeroDestino;
    Currency valor;
    FuncoesGrava::TAInfoPedido_Produto linhas;
    if (tipo == trT::ttAtendimento) {
        valor = FuncoesCaixa::TotalDoLancamento(t.Origem, 0, false, false);
    } else if (tipo == trT::ttPedido) {
        t.Pedido = d->FieldByName(trPedido)->AsInteger();
        // The round must belong to the origin as it stands now. Grava repeats the condition in its
        // update, since the round may still move away in between.
        if (!DataBase::KeyExists(u"Pedidos"_s, u"(Código = "_s + QString::number(t.Pedido) + u") AND (Lançamento = "_s
                                                  + QString::number(t.Origem) + u')'))
            FuncoesForm::FieldValidateError(d->FieldByName(trPedido),
                                            u"Desculpe, o pedido informado não está disponível para transferência."_s);
        // Components are left out of the sum; the main lines carry the price.
        valor = Funcoes::VarAsCurrency(DataBase::ResultQuery(
            u"SELECT SUM(PreçoTotal) FROM Pedidos_Produtos WHERE (Pedido = :P) AND (SubItem = 0)"_s, QVariantList{t.Pedido}));
    } else {
        t.Itens = Itens();
        if (t.Itens.isEmpty())
            FuncoesForm::FieldValidateError(d->FieldByName(trProduto), u"Por favor, selecione pelo menos um item."_s);
        for (const auto &[produto, qde] : t.Itens) {
            FuncoesGrava::TInfoPedido_Produto l;
            l.Produto = produto;
            l.Qde = qde;
            // The lines built here hold just a product and a quantity, and serve to describe the
            // transfer for the audit and the voucher.
            linhas << l;
            // The highest price at which the origin has the product, cancelled rounds aside: with
            // lines at 10 and 12, moving 2 counts as 24 against the credit.
            const Currency preco = Funcoes::VarAsCurrency(DataBase::ResultQuery(
                u"SELECT MAX(R.Preço) FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) INNER JOIN "
                "Pedidos_Produtos R ON P.Código = R.Pedido WHERE (L.Código = :L) AND (R.Produto = :R) AND "
                "(P.Natureza <> 0) AND (R.SubItem = 0)"_s,
                QVariantList{t.Origem, produto}));
            valor += preco * qde;
        }
    }
    // A tab still to be opened has no customer in destino_ to check.
    if (destino_->Codigo > 0)
        FuncoesCaixa::ValidaCredito(edAtendimentoDestino, destino_->Cliente, destino_->Codigo, valor, Currency());

    // 7. what moves, as the audit row and the voucher tell it
    FuncoesCaixa::DescricaoDoLancamento2(t.Descricao, FuncoesRestaurante::ColunasDoCaixa(), t.Origem, t.Pedido, 0, linhas,
                                         qint16(linhas.size()));
    // 9. the waiter who takes the moved rounds
    if (vendedor > 0) {
        FuncoesInfo::TInfoFavorecido garcom;
        FuncoesInfo::GetInfoFornecedor(vendedor, garcom);
        t.Vendedor = vendedor;
        // The commission is taken from the waiter's registration at the time of the transfer, and
        // is set to 0 below when the destination's kind charges no service.
        t.Comissao = garcom.Comissao;
        FuncoesInfo::TInfoTipoAtendimento forma;
        if (const int f = formaDoDestino(); f > 0) FuncoesInfo::GetInfoTipoAtendimento(f, forma);
        if (!forma.TaxaDeServico) t.Comissao = 0;
    }
    t.Usuario = usuario;

    // The last point at which nothing has been written yet.
    if (trT::AntesDeGravar) trT::AntesDeGravar();
    const trT::TResultado r = trT::Grava(t);
    // The caller receives the number an operator would type: the service number, or the launch
    // code for a tab without one.
    DestinoTransferido = r.AtendimentoDestino != 0 ? r.AtendimentoDestino : r.Destino;

    // The transfer stands whatever happens at the printer: a failure there is told.
    try {
        imprime(t, r);
    } catch (const EAbort &) {
    } catch (...) {
        fm::HandleException();
    }
}

// After the commit: a restaurant-mode fiscal printer moves the table, or its items; any other
// printer prints the voucher when asked.
void T_fmDSPreVendasTransferencia::imprime(const trT::TTransferencia &T, const trT::TResultado &R)
{
    // With no cash printer configured there is nobody to tell, and the transfer is already
    // complete.
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    if (!caixa) return;
    auto *impressora = dynamic_cast<TCustomImpressoraDoCaixa *>(caixa);
    if (impressora && impressora->EhRestaurante()) {
        // An emptied origin is moved as a whole table, whichever kind of transfer was chosen;
        // reporting single items would leave the table open in the printer.
        if (R.OrigemEsvaziada) {
            impressora->TransfereMesa(T.Origem, R.Destino);
        } else if (T.Tipo == trT::ttPedido) {
            FuncoesGrava::TAInfoPedido_Produto linhas;
            // The round kept its code when it changed tabs, so its lines can still be read by
            // T.Pedido after the commit. Components are skipped, as the main line stands for them.
            if (FuncoesGrava::GetPedido_Produto(T.Pedido, 0, 0, linhas))
                for (const FuncoesGrava::TInfoPedido_Produto &l : linhas)
                    if (l.SubItem == 0) impressora->TransfereItem(l.Produto, l.Qde, T.Origem, R.Destino);
        } else {
            for (const auto &[produto, qde] : T.Itens) impressora->TransfereItem(produto, qde, T.Origem, R.Destino);
        }
        // A printer of this kind gets the movement instead of the voucher, even when the voucher
        // was asked for.
        return;
    }
    if (!tbParametros->FieldByName(trImprimir)->AsBoolean()) return;
    caixa->ImprimeDocumento(
        u"TRANSFERÊNCIA"_s,
        T_fmDSPreVendasReabrir::TextoDoComprovante(R.Texto, T.Usuario, FuncoesRestaurante::ColunasDoCaixa()), 0, false, 0);
}
