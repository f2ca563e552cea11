/*
 * Runs the order screen of a tab: a grid of products for a new order (Modo 1), for correcting a
 * saved one (Modo 2) or for reading it (Modo 4). ProcPedido picks the window and shows it modally;
 * tbPedidosNewRecord resets the state and loads the saved order. As lines are posted or deleted,
 * the handlers reprice fractions, add related products and gather audits and production pairs.
 * tbPedidosBeforePost then authorises and checks the order before its post, and ImprimeProducao
 * prints from what was gathered. Carregando is set while lines are loaded or repriced, so that the
 * rules for typed lines skip them.
 */
#include "tabs/fmDSPreVendasProdutos.h"

#include "cash/FuncoesCaixa.h"
#include "cash/FuncoesCaixaValidacao.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/dm.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"

#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Produtos.Status: the price may be typed; fractional items share the highest price.
constexpr int EditarPreco = 0x80;
constexpr int MaiorPreco = 0x8000;
// Lançamentos.Status: the bill was printed.
constexpr int ContaImpressa = 32;
// The largest currency value a line takes.
constexpr double MaiorValor = 922337203685477.0;

// The width of the cash printer's documents, at least 40.
int larguraDoCaixa()
{
    TInterfaceDoCaixa *caixa = ImpressoraDoCaixa::Atual();
    // With no printer the width counts as 0 and the documents get 40 columns. SubEdit subtracts
    // fixed column widths from this value, so the lower limit also keeps its description column at
    // 21 characters or more.
    return std::max(40, caixa ? caixa->Colunas() : 0);
}


} // namespace

// =============================================================================================
// The entry point

namespace fmDSPreVendasProdutos {

// Lancamento goes in as the tab to work on and is written back only when something was confirmed,
// so a cancelled dialog leaves the caller's value as it was. The result comes from Confirmed and
// not from what exec returns, because in Modo 1 the operator may save orders and then leave with
// Cancel.
bool ProcPedido(int Forma, int Modo, qint32 &Lancamento, qint32 Pedido)
{
    QString classe;
    if (Forma >= 1 && Forma <= 5) classe = u"T_fmDSPreVendasProdutos_MS"_s;
    else if (Forma == 6 || Forma == 7) classe = u"T_fmDSPreVendasProdutos_TL"_s;
    else throw EAssertionFailed(u"Condição inválida."_s);
    // The window has no parent, so the unique_ptr owns it and destroys it on each way out,
    // exceptions included.
    std::unique_ptr<QWidget> janela(Janelas::Cria(classe, nullptr));
    auto *form = qobject_cast<T_fmDSPreVendasProdutos *>(janela.get());
    if (!form) throw EAssertionFailed(u"Condição inválida."_s);
    form->Modo = Modo;
    form->FormaDeAtendimento = Forma;
    form->Lancamento = Lancamento;
    form->Pedido = Pedido;
    form->exec();
    if (!form->Confirmed) return false;
    Lancamento = form->Lancamento;
    return true;
}

} // namespace fmDSPreVendasProdutos

// =============================================================================================
// Creating and showing

T_fmDSPreVendasProdutos::T_fmDSPreVendasProdutos(QWidget *parent) : T_fmDSL(parent)
{
    // Kept in the grid's table so that SubMaiorPreco can tell whether neighbouring fractions
    // belong to the same category.
    tbProdutos->AddFieldDef(u"Categoria"_s, TFieldType::Word);
    tbProdutos->AddField(u"Categoria"_s, TFieldType::Word, fkData);

    edObservacoes = new TDBEdit(cgProdutos->Panel());
    edObservacoes->setObjectName(u"edObservacoes"_s);
    edObservacoes->SetDataSource(dsPedidos_Produtos);
    edObservacoes->SetDataField(u"Observações"_s);
    AcrescentaColuna(edObservacoes, u"&Observações:"_s);
    // The item's title is hidden with its box.
    for (QLabel *rotulo : pnCampos->findChildren<QLabel *>()) {
        if (rotulo->buddy() == edSequencial) rotulo->hide();
        if (rotulo->buddy() == edPrecoTotal) rotulo->setText(u"Prç Total:"_s);
    }
    edSequencial->hide();
    cgProdutos->SetRowCount(3);
    cgProdutos->SetPanelHeight(26);
    cgProdutos->setMinimumWidth(760);
    resize(860, 360);

    // Hooked before the deletion because linhaExcluindo still has to read the line's item number
    // and product.
    tbProdutos->BeforeDelete = [this](TDataSet *) { linhaExcluindo(); };
    tbProdutos->FieldByName(u"Status"_s)->OnChange = [this](TField *) { SubPreco(); };
}

T_fmDSPreVendasProdutos::~T_fmDSPreVendasProdutos()
{
    // Both handlers capture this object. They are removed here, while it is still whole, so that
    // nothing the base destructor does to the table can call into a part already destroyed.
    tbProdutos->BeforeDelete = nullptr;
    tbProdutos->FieldByName(u"Status"_s)->OnChange = nullptr;
}

void T_fmDSPreVendasProdutos::FormCreate()
{
    InfoTipo = {};
    InfoLancamento = {};
    InfoAtendimento = {};
    InfoPedido = {};
    antigos_.clear();
    // Prices and the order's total keep a typed zero; the total may be negative.
    tbProdutos->FieldByName(u"PreçoDeVenda"_s)->Tag |= ZeroEhValor;
    tbProdutos->FieldByName(u"Preço"_s)->Tag |= ZeroEhValor;
    tbPedidos->FieldByName(u"SubTotal"_s)->Tag |= ZeroEhValor | ComSinal;
    Finalidade = FuncoesBusca::fiVenda;
    PerguntarImpressao = false;
    UsarAmbiente = true;
    T_fmDSL::FormCreate();
    FuncoesForm::CreateGradient2(this, palette().color(QPalette::Window));
    // A stored line of quantity 0 (a returned item) loads and saves as it is.
    for (const QString &nome : {u"QDE"_s, u"Total"_s}) {
        TField *f = tbProdutos->FieldByName(nome);
        f->Tag |= ComSinal | ZeroEhValor;
        // The range is symmetrical because these two fields also accept a sign; a lower limit of 0
        // would refuse negative lines.
        f->MaxValue = MaiorValor;
        f->MinValue = -MaiorValor;
    }
    OrdenaTabulacao({});
    tbProdutos->FieldByName(u"QDE"_s)->OnSetText = [this](TField *f, const QString &t) { qdeSetText(f, t); };
    tbProdutos->FieldByName(u"Observações"_s)->OnSetText = [this](TField *f, const QString &t) {
        observacoesSetText(f, t);
    };
}

void T_fmDSPreVendasProdutos::FormShow()
{
    // Read before the base shows the form, since Ambiente answers from InfoTipo when there is no
    // service number.
    FuncoesInfo::GetInfoTipoAtendimento(FormaDeAtendimento, InfoTipo);
    T_fmDSL::FormShow();
    if (Modo == 4) {
        cgProdutos->AllowInsert = false;
        cgProdutos->AllowDelete = false;
        for (QWidget *w : {static_cast<QWidget *>(edSequencial), static_cast<QWidget *>(edProduto),
                           static_cast<QWidget *>(edProdutoDes), static_cast<QWidget *>(edQDE),
                           static_cast<QWidget *>(edUN), static_cast<QWidget *>(edPreco),
                           static_cast<QWidget *>(edPrecoTotal), static_cast<QWidget *>(edObservacoes)})
            w->setEnabled(false);
        // Nothing can be typed in Modo 4, so a required field that a stored line left empty must
        // not hold the operator on that line.
        for (TField *f : tbProdutos->Fields()) f->Required = false;
        buOK->setEnabled(false);
        buCancelar->setText(u"Fechar"_s);
        buCancelar->setFocus(Qt::OtherFocusReason);
    }
    if (FormaDeAtendimento != 0)
        setWindowTitle(Funcoes::PrimeiraLetraCaps(Constantes::ATD_DESCRICOES.at(FormaDeAtendimento)));
}

// Cabecalho holds the controls that come before the grid's boxes; an empty list starts the order
// at the item box. setTabOrder links two widgets at a time, so the pairs have to be chained from
// first to last, (0,1), (1,2) and so on, for the sequence to hold.
void T_fmDSPreVendasProdutos::OrdenaTabulacao(const QList<QWidget *> &Cabecalho)
{
    QList<QWidget *> ordem = Cabecalho;
    ordem << edSequencial << edProduto << edProdutoDes << edQDE << edUN << edPreco << edPrecoTotal << edObservacoes
          << edSubTotal << edItens << buOK << buCancelar;
    for (qsizetype i = 1; i < ordem.size(); ++i) QWidget::setTabOrder(ordem[i - 1], ordem[i]);
}

// Translates the form of service into its base type through ATD_TIPOS. A form of 0 or one outside
// the table gives 0 instead of reading past its end.
int T_fmDSPreVendasProdutos::TipoBase() const
{
    return FormaDeAtendimento > 0 && FormaDeAtendimento < Constantes::ATD_COUNT
               ? Constantes::ATD_TIPOS.at(FormaDeAtendimento)
               : 0;
}

qint32 T_fmDSPreVendasProdutos::Ambiente(qint32 Atendimento) const
{
    // A counter sale has no service number: the kind's own environment.
    if (Atendimento <= 0) return InfoTipo.Ambiente;
    return FuncoesInfo::GetAmbiente(quint8(TipoBase()), Atendimento);
}

// While the screen has a service number of its own, the typed number decides; otherwise the number
// comes from the loaded tab. The environment, and through it the sector and printer of a product,
// follow from this answer.
qint32 T_fmDSPreVendasProdutos::AtendimentoDaProducao() const
{
    if (TemAtendimento()) return AtendimentoDigitado();
    return InfoLancamento.Atendimento;
}

T_fmDSPreVendasProdutos::TProducao T_fmDSPreVendasProdutos::ProducaoDoProduto(qint32 Produto) const
{
    FuncoesInfo::TInfoProduto_Ambiente info;
    FuncoesInfo::GetInfoProduto_Ambiente(Produto, Ambiente(AtendimentoDaProducao()), info);
    return {info.SetorEfetivo, info.Impressora};
}

// Collects distinct pairs of sector and printer, so three changed products made in the same sector
// and printed on the same printer lead to one replacement ticket. A product code of 0 or below, as
// in a line without a product, adds nothing.
void T_fmDSPreVendasProdutos::AdicionaProducao(qint32 Produto)
{
    if (Produto <= 0) return;
    const TProducao par = ProducaoDoProduto(Produto);
    if (!ProducaoAReimprimir.contains(par)) ProducaoAReimprimir.append(par);
}

// =============================================================================================
// Loading a saved order

void T_fmDSPreVendasProdutos::tbPedidosNewRecord(TDataSet *DataSet)
{
    // Starting a record drops what the previous order gathered. The dialog stays open after a new
    // order is confirmed, so without this the audits, authorisations and reprints of one order
    // would be carried into the next.
    T_fmDSL::tbPedidosNewRecord(DataSet);
    InfoLancamento = {};
    InfoAtendimento = {};
    InfoPedido = {};
    AuditoriasPendentes.clear();
    ProducaoAReimprimir.clear();
    Autorizadas.clear();
    carregados_.clear();
    if (Modo == 2 || Modo == 4) carregaPedido();
}

// Fills the grid from the saved order. When the order has no lines, or they cannot be read, it
// returns with the grid empty, though InfoLancamento and InfoPedido have been requested by then
// and are compared again in tbPedidosBeforePost.
void T_fmDSPreVendasProdutos::carregaPedido()
{
    FuncoesGrava::GetLancamento(Lancamento, InfoLancamento, false);
    FuncoesGrava::GetPedido(Pedido, InfoPedido);
    FuncoesGrava::TAInfoPedido_Produto linhas;
    if (!FuncoesGrava::GetPedido_Produto(Pedido, 0, 0, linhas) || linhas.isEmpty()) return;
    {
        // With Carregando set, the post handlers create no audits, production pairs or related
        // products, and qdeSetText does not ask about a stored weight such as 12 kg.
        const QScopedValueRollback carregando(Carregando, true);
        const TLinhasSuspensas suspensas(tbProdutos, false);
        TField *produto = tbProdutos->FieldByName(u"Produto"_s);
        for (const FuncoesGrava::TInfoPedido_Produto &l : std::as_const(linhas)) {
            // Every entered line, also one of quantity 0 or below: saving the order rewrites
            // all its lines from what is loaded here. Components are rebuilt on saving.
            if (l.SubItem != 0) continue;
            tbProdutos->Append();
            tbProdutos->FieldByName(u"Seqüencial"_s)->SetAsInteger(l.Item);
            tbProdutos->FieldByName(u"Lançamento"_s)->SetAsInteger(Lancamento);
            tbProdutos->FieldByName(u"Pedido"_s)->SetAsInteger(0);
            // The product goes in first, and the stored price, quantity and total follow. In this
            // order the saved values stand over whatever choosing the product may fill in, such as
            // today's price.
            produto->SetText(u'/' + QString::number(l.Produto));
            tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(l.Preco);
            tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(l.Qde);
            tbProdutos->FieldByName(u"Total"_s)->SetAsCurrency(l.PrecoTotal);
            if (!l.Observacoes.isEmpty()) tbProdutos->FieldByName(u"Observações"_s)->SetAsString(l.Observacoes);
            tbProdutos->Post();
            // Remembers which item numbers came from the saved order. Changes and deletions are
            // audited for these numbers alone; a line added and then removed in the same session
            // leaves no audit.
            carregados_.append(l.Item);
            // Ends as the highest loaded number: items 1, 2 and 5 leave 5, even though there are
            // three lines.
            UltimoItem = std::max(UltimoItem, l.Item);
        }
        tbProdutos->SortOnFields(u"Pedido;Seqüencial"_s, true, true);
    }
    AtualizarTotais();
    tbProdutos->First();
}

// =============================================================================================
// Lines

void T_fmDSPreVendasProdutos::qdeSetText(TField *Sender, const QString &Text)
{
    // Catches a weight typed in grams for a product sold by KG. A whole number above 10 with no
    // separator raises the question, and accepting it puts the decimal separator in front: "350"
    // becomes ",350", or 0.350 kg. "10" passes without a question, and declining keeps 350 as
    // whole kilos.
    QString texto = Text.trimmed();
    const bool quilo = tbProdutos->FieldByName(u"UN"_s)->AsString().compare(u"KG"_s, Qt::CaseInsensitive) == 0;
    const QChar separador = QLocale().decimalPoint().at(0);
    if (quilo && !Carregando && !texto.contains(separador) && !texto.contains(u'.') && !texto.contains(u',')) {
        bool ok = false;
        const qlonglong inteiro = texto.toLongLong(&ok);
        if (ok && inteiro > 10
            && Funcoes::Confirma(u"Você não informou a qde fracionária.\r\n\r\nCorrigir?"_s, true))
            texto = separador + texto;
    }
    dm::flSetText(Sender, texto);
}

// The field stores the text that VerificaObservacoes gives back, not the one typed. An empty
// result is stored as null, so a line without notes has one single form when old and new values
// are compared.
void T_fmDSPreVendasProdutos::observacoesSetText(TField *Sender, const QString &Text)
{
    QString resultado;
    FuncoesRestaurante::VerificaObservacoes(Text, resultado);
    if (resultado.isEmpty()) Sender->Clear();
    else Sender->SetAsString(resultado);
}

// Two conditions open the price. The cash printer, or the configuration when there is none,
// decides whether the box is enabled at all; then the EditarPreco bit of the current product
// decides whether it can be changed. It runs when Status changes and when the grid moves to
// another line, because the answer differs from product to product.
void T_fmDSPreVendasProdutos::SubPreco()
{
    if (!edPreco) return;
    TCustomImpressoraDoCaixa *caixa = ImpressoraDoCaixa::Global();
    const bool podeEditar = caixa ? caixa->PodeEditarPreco() : Funcoes::EditarPrecoDeVenda2();
    if (!podeEditar) {
        edPreco->setEnabled(false);
        return;
    }
    edPreco->setEnabled(true);
    const bool editavel = tbProdutos->FieldByName(u"Status"_s)->AsInteger() & EditarPreco;
    edPreco->SetReadOnly(!editavel);
    // A price that cannot be changed leaves the Tab sequence but still takes a click, so it can be
    // selected and read.
    edPreco->setFocusPolicy(editavel ? Qt::StrongFocus : Qt::ClickFocus);
}

void T_fmDSPreVendasProdutos::tbProdutosAfterScroll(TDataSet *DataSet)
{
    T_fmDSL::tbProdutosAfterScroll(DataSet);
    SubPreco();
}

void T_fmDSPreVendasProdutos::tbProdutosAfterEdit(TDataSet *DataSet)
{
    T_fmDSL::tbProdutosAfterEdit(DataSet);
    if (Carregando || Modo != 2) return;
    // Keeps the line as it was before the edit, one value per field in the order of Fields().
    // tbProdutosBeforePost finds a value by the field's index, so this order must not change
    // between the two.
    antigos_.clear();
    for (TField *f : tbProdutos->Fields()) antigos_.append(f->Value());
}

void T_fmDSPreVendasProdutos::tbProdutosBeforePost(TDataSet *DataSet)
{
    // Has to be noted before the post, as the insert state is gone afterwards. It is set ahead of
    // the Carregando test so that posts made by the program turn it off. Related products are
    // inserted with InsercaoContinua off and therefore do not count as the operator's lines
    // either.
    linhaNovaDoOperador_ = tbProdutos->State() == dsInsert && InsercaoContinua && !Carregando;
    if (Carregando) return;
    T_fmDSL::tbProdutosBeforePost(DataSet);
    if (Modo != 2) return;
    if (tbProdutos->State() == dsEdit && !antigos_.isEmpty()) {
        const auto antigo = [this](const QString &nome) {
            return antigos_.value(tbProdutos->Fields().indexOf(tbProdutos->FieldByName(nome)));
        };
        const qint16 item = qint16(tbProdutos->FieldByName(u"Seqüencial"_s)->AsInteger());
        bool mudou = false;
        for (const QString &nome : {u"Produto"_s, u"QDE"_s, u"Observações"_s, u"Total"_s})
            if (antigo(nome) != tbProdutos->FieldByName(nome)->Value()) mudou = true;
        // The audit needs both a real difference and a line that came from the saved order.
        // Confirming an edit with the same values adds no audit, though its production pair is
        // still gathered below.
        if (mudou && carregados_.contains(item))
            AuditoriasPendentes.append({u"Pedidos_Produtos"_s, u"Edição"_s, SubEdit(item), {}, {}});
        // The old product's sector is included beside the new one's. If a line changes from a
        // kitchen dish to a drink, the kitchen also needs a ticket showing that the dish is gone.
        AdicionaProducao(Funcoes::VarAsInteger(antigo(u"Produto"_s)));
    }
    antigos_.clear();
    AdicionaProducao(tbProdutos->FieldByName(u"Produto"_s)->AsInteger());
}

void T_fmDSPreVendasProdutos::linhaExcluindo()
{
    if (Carregando) return;
    const qint16 item = qint16(tbProdutos->FieldByName(u"Seqüencial"_s)->AsInteger());
    // The text is built now, while the line can still be identified, and waits in
    // AuditoriasPendentes until the order is confirmed and authorised.
    if (Modo == 2 && carregados_.contains(item))
        AuditoriasPendentes.append({u"Pedidos_Produtos"_s, u"Exclusão"_s, SubExcluir(item), {}, {}});
    AdicionaProducao(tbProdutos->FieldByName(u"Produto"_s)->AsInteger());
}

void T_fmDSPreVendasProdutos::tbProdutosAfterPost(TDataSet *DataSet)
{
    // Lines posted by the rules below are no lines of the operator's.
    if (Carregando) return;
    // Both flags are copied before the rules run, because the posts made inside them overwrite the
    // members. linhaNova_ is put back before the base handler, which then sees the operator's line
    // and not the last one the rules posted.
    const bool nova = linhaNovaDoOperador_;
    const bool linhaNova = linhaNova_;
    // Runs before the related products are added, while the posted line is still the current one,
    // and returns to that line when it has moved, so SubProdutosRelacionados reads the right
    // product.
    SubMaiorPreco();
    if (nova) SubProdutosRelacionados();
    linhaNova_ = linhaNova;
    T_fmDSL::tbProdutosAfterPost(DataSet);
}

void T_fmDSPreVendasProdutos::SubMaiorPreco()
{
    TField *status = tbProdutos->FieldByName(u"Status"_s);
    TField *qde = tbProdutos->FieldByName(u"QDE"_s);
    if (!(status->AsInteger() & MaiorPreco) || qde->AsFloat() >= 1) return;
    TField *seq = tbProdutos->FieldByName(u"Seqüencial"_s);
    TField *categoria = tbProdutos->FieldByName(u"Categoria"_s);
    TField *preco = tbProdutos->FieldByName(u"Preço"_s);
    const int postada = seq->AsInteger();
    const QVariant categoriaDaPostada = categoria->Value();

    const QScopedValueRollback carregando(Carregando, true);
    const TLinhasSuspensas suspensas(tbProdutos, false);
    // Walking back by row number works only if the rows stand in item order, hence this sort and
    // the new Locate after it. The usual order and the current line are restored at the end.
    tbProdutos->SortOnFields(u"Seqüencial"_s, true, false);
    tbProdutos->Locate(u"Seqüencial"_s, postada);
    // Backwards from the posted line, while the fractions do not yet make a whole item.
    QList<int> linhas;
    double soma = 0;
    Currency maior;
    for (int r = tbProdutos->RecNo() - 1; r >= 0; --r) {
        const double q = Funcoes::VarAsFloat(tbProdutos->RowValue(r, qde));
        // The group ends at the first line of another category, without the shared price bit, or
        // with a whole quantity, so fractions separated by such a line are not joined.
        if (tbProdutos->RowValue(r, categoria) != categoriaDaPostada
            || !(Funcoes::VarAsInteger(tbProdutos->RowValue(r, status)) & MaiorPreco) || q >= 1)
            break;
        linhas.append(r);
        soma += q;
        maior = std::max(maior, Funcoes::VarAsCurrency(tbProdutos->RowValue(r, preco)));
        // The tolerance absorbs binary rounding in the sum. The second limit takes thirds as
        // complete: three lines of 0.3333 make 0.9999, which is not whole but is above 0.999, so
        // the walk stops there and leaves earlier fractions alone.
        const bool fracao = std::abs(soma - std::trunc(soma)) > 1e-9;
        if (!fracao || soma >= 0.999) break;
    }
    for (int r : std::as_const(linhas)) {
        if (Funcoes::VarAsCurrency(tbProdutos->RowValue(r, preco)) == maior) continue;
        // RowValue counts rows from 0 and SetRecNo from 1. The collected numbers stay valid
        // through these edits because the table is sorted by item and only price and total change.
        tbProdutos->SetRecNo(r + 1);
        tbProdutos->Edit();
        preco->SetAsCurrency(maior);
        CalculaTotal();
        tbProdutos->Post();
    }
    tbProdutos->SortOnFields(u"Pedido;Seqüencial"_s, true, true);
    tbProdutos->Locate(u"Seqüencial"_s, postada);
}

// Adds the products that come along with the one just posted, for a product of Tipo "C" entered by
// the operator. The related lines are posted through the same handlers, but with InsercaoContinua
// off, so they bring in no related products of their own and the chain stops after one level.
void T_fmDSPreVendasProdutos::SubProdutosRelacionados()
{
    if (!InsercaoContinua || tbProdutos->FieldByName(u"Tipo"_s)->AsString() != u"C") return;
    const qint32 produto = tbProdutos->FieldByName(u"Produto"_s)->AsInteger();
    // AtendimentosRelacionados is a mask with one bit per base type; type 3, for example, is
    // tested with 1 << 3 = 8.
    const int bit = 1 << TipoBase();
    TConnection *conexao = TConnection::Default();
    if (!conexao) return;
    const auto linhas = conexao->Select(
        u"SELECT C.Produto2, C.QDE, P.UNE AS UN, C.PreçoZero FROM Produtos_Composições C INNER JOIN Produtos P ON "
        "C.Produto2 = P.Código WHERE (C.Produto = :P) AND (C.ProdutoRelacionado = "_s
            + DataBase::SrvTrue() + u") AND ((C.AtendimentosRelacionados & :B) > 0)"_s,
        QVariantList{produto, bit})
                            .rows;
    if (linhas.isEmpty()) return;
    // Quantity, unit and stock are read before the first Append, which moves the current line away
    // from the main product.
    const double qdePrincipal = tbProdutos->FieldByName(u"QDE"_s)->AsFloat();
    const bool principalEmQuilo =
        tbProdutos->FieldByName(u"UN"_s)->AsString().compare(u"KG"_s, Qt::CaseInsensitive) == 0;
    const int estoque = tbProdutos->FieldByName(u"Estoque"_s)->AsInteger();
    const QScopedValueRollback continua(InsercaoContinua, false);
    for (const QVector<QVariant> &r : linhas) {
        tbProdutos->Append();
        tbProdutos->FieldByName(u"Produto"_s)->SetText(u'/' + r.value(0).toString());
        double q = Funcoes::VarAsFloat(r.value(1)) * qdePrincipal;
        // A main product sold by weight gives fractional amounts, which make no sense for a
        // companion sold by the unit, so they are rounded up: 0.350 kg with 1 per kilo gives 1
        // unit, and 1.2 kg gives 2. Subtracting 1e-9 keeps a result like 2.0000000001 from
        // becoming 3.
        if (principalEmQuilo && r.value(2).toString().compare(u"KG"_s, Qt::CaseInsensitive) != 0) q = std::ceil(q - 1e-9);
        tbProdutos->FieldByName(u"QDE"_s)->SetAsFloat(q);
        TField *est = tbProdutos->FieldByName(u"Estoque"_s);
        // The main line's stock is used only when the related product brought none of its own.
        if (est->AsInteger() == 0) est->SetAsInteger(estoque);
        if (Funcoes::VarAsBoolean(r.value(3))) {
            // Set after product and quantity, so that the zero replaces whatever price and total
            // those two produced.
            tbProdutos->FieldByName(u"Preço"_s)->SetAsCurrency(Currency());
            tbProdutos->FieldByName(u"Total"_s)->SetAsCurrency(Currency());
        }
        tbProdutos->Post();
    }
}

void T_fmDSPreVendasProdutos::cgProdutosEnter() { T_fmDSL::cgProdutosEnter(); }

// =============================================================================================
// Texts of the changes

QString T_fmDSPreVendasProdutos::SubExcluir(qint16 Item)
{
    QString texto;
    FuncoesCaixa::DescricaoDoLancamento2(texto, larguraDoCaixa(), Lancamento, Pedido, Item);
    return texto.left(4096);
}

// Builds the audit text of an edit: the description of the item found by tab, order and item
// number, followed by the values now on the screen. It is called before the edited line is posted,
// so the new values come from the edit in progress.
QString T_fmDSPreVendasProdutos::SubEdit(qint16 Item)
{
    const int largura = larguraDoCaixa();
    QString texto;
    FuncoesCaixa::DescricaoDoLancamento2(texto, largura, Lancamento, Pedido, Item);
    const qint32 produto = tbProdutos->FieldByName(u"Produto"_s)->AsInteger();
    // The columns add up to the printer's width. With 40 columns the product takes 40 - 19 = 21,
    // the quantity a space and 7, the total a space and 10: 21 + 8 + 11 = 40. Longer descriptions
    // are cut so that the numbers stay aligned.
    QString linha = Funcoes::PadR(FuncoesGerais::CodigoDoProduto(produto) + u' '
                                      + tbProdutos->FieldByName(u"Descrição"_s)->AsString(),
                                  largura - 19)
                        .left(largura - 19);
    linha += u' ' + Funcoes::PadL(Funcoes::FormatFloat(u",0.####;-,0.####;-"_s, tbProdutos->FieldByName(u"QDE"_s)->AsFloat()), 7);
    linha += u' '
             + Funcoes::PadL(Funcoes::FormatFloat(u",0.00;(,0.00);-"_s,
                                                  tbProdutos->FieldByName(u"Total"_s)->AsCurrency().toDouble()),
                             10);
    texto += u"\r\nNovos valores:\r\n"_s + linha;
    // The notes in pieces of the printer's width, the first marked.
    QString notas = tbProdutos->FieldByName(u"Observações"_s)->AsString();
    // Two columns are left for the "*>" mark, so at 40 columns a piece holds 38 characters. Later
    // pieces lose their leading spaces, and notes that end in spaces add no blank line.
    const int pedaco = largura - 2;
    bool primeiro = true;
    while (!notas.isEmpty()) {
        if (!primeiro) {
            while (notas.startsWith(u' ')) notas.remove(0, 1);
            if (notas.isEmpty()) break;
        }
        texto += u"\r\n"_s + (primeiro ? u"*>"_s : u" "_s) + notas.left(pedaco);
        notas.remove(0, pedaco);
        primeiro = false;
    }
    return texto.left(4096);
}

// =============================================================================================
// Confirming

bool T_fmDSPreVendasProdutos::autoriza(const QString &Operacao, const QString &Direito)
{
    // Joins the texts of the pending audits of one operation, shows them while asking for a user
    // with the given right, and stamps that user and reason on those same audits. A refusal
    // returns false before anything is changed. With no pending audits the question is still
    // asked, with an empty text.
    QStringList textos;
    for (const TAuditoriaPendente &a : std::as_const(AuditoriasPendentes))
        if (a.Operacao == Operacao) textos.append(a.Texto);
    fmDLSenha::TAutorizacao autorizacao;
    if (!fmDLSenha::SabeDaSenha(u"Pedidos_Produtos"_s, Operacao, textos.join(u"\r\n\r\n"_s).left(4096), Direito,
                                autorizacao))
        return false;
    for (TAuditoriaPendente &a : AuditoriasPendentes) {
        if (a.Operacao != Operacao) continue;
        a.Usuario = autorizacao.Usuario.left(60);
        a.Motivo = autorizacao.Motivo.left(120);
    }
    autorizacao.Local = u"Pedidos_Produtos"_s;
    autorizacao.Procedimento = Operacao;
    Autorizadas.append(autorizacao);
    return true;
}

void T_fmDSPreVendasProdutos::tbPedidosBeforePost(TDataSet *DataSet)
{
    // An earlier attempt may have been authorised and then refused by a later check; its
    // authorisations must not be counted again with the new ones.
    Autorizadas.clear();
    // Edits and deletions need different rights, so deleting a line asks a second time, under
    // opVendasExc. A refusal of either raises EAbort, which stops the post.
    if (Modo != 1) {
        // Every confirmation of an edited order is authorised, also with nothing changed.
        if (!autoriza(u"Edição"_s, u"opVendasMod"_s)) throw EAbort();
        const bool exclusoes = std::any_of(AuditoriasPendentes.cbegin(), AuditoriasPendentes.cend(),
                                           [](const TAuditoriaPendente &a) { return a.Operacao == u"Exclusão"; });
        if (exclusoes && !autoriza(u"Exclusão"_s, u"opVendasExc"_s)) throw EAbort();
        // What was loaded must still be what the screen named.
        const bool confere = InfoLancamento.Codigo == Lancamento
                             && Constantes::TipoToFormaDeAtendimento(InfoLancamento.Tipo) == FormaDeAtendimento
                             && (!TemAtendimento() || InfoLancamento.Atendimento == AtendimentoDigitado())
                             && InfoPedido.Codigo == Pedido && InfoPedido.Lancamento == Lancamento
                             && InfoPedido.Natureza == -1;
        // Covers the tab's code, its kind of service, the typed service number when the screen has
        // one, and the order's own code, tab and Natureza. A single mismatch refuses the save.
        if (!confere) DataBase::ImpossivelGravar2(u"Lançamento modificado por outra conexão"_s);
    } else {
        // A new order; the tab saved last stays what the caller is given back.
        Pedido = 0;
        InfoPedido.Codigo = 0;
        InfoPedido.Unidade = Funcoes::UnidadeLocal();
        InfoPedido.Ambiente = quint8(Ambiente(AtendimentoDaProducao()));
        InfoPedido.Natureza = -1;
        // One question about the date serves both dates.
        InfoPedido.DataDaRequisicao = FuncoesCaixa::DataDeEntregaAjustada(true);
        if (FormaDeAtendimento != 7) InfoPedido.DataDaEntrega = InfoPedido.DataDaRequisicao;
    }

    // A printed bill blocks new changes until the tab is reopened. The reopening is offered here
    // when that dialog is available; if it is missing or declined, MyExcept refuses the order with
    // a message. Afterwards just the printed bit is cleared in memory: a Status of 33 becomes 1.
    if (InfoLancamento.Codigo > 0 && (InfoLancamento.Status & ContaImpressa)) {
        qint32 numero = InfoLancamento.Codigo;
        const bool reabriu = DialogosDoAtendimento::Disponivel(DialogosDoAtendimento::Reabrir)
                             && DialogosDoAtendimento::Reabrir(numero, true);
        if (!reabriu)
            Funcoes::MyExcept(u"Desculpe, "_s + FuncoesGerais::DescricaoDoLancamento(InfoLancamento)
                              + u" teve conta impressa."_s + u"\r\n\r\n"_s
                              + u"Use a opção de reabertura para a liberação do atendimento."_s);
        InfoLancamento.Status = qint16(InfoLancamento.Status & ~ContaImpressa);
        // The reopening changed the tab's row: what is saved must start from it.
        FuncoesGrava::TInfoLancamento relido;
        if (FuncoesGrava::GetLancamento(InfoLancamento.Codigo, relido, false)) InfoLancamento.Lido = relido.Lido;
    }
    // Checked after the reopening, against the refreshed row. A tab with code 0 does not exist
    // yet, so there is nothing to validate.
    if (InfoLancamento.Codigo > 0)
        FuncoesCaixa::ValidaLancamento(CaixaDoAtendimento(), InfoLancamento,
                                       FuncoesCaixa::vlExiste | FuncoesCaixa::vlNaoExcluido | FuncoesCaixa::vlAberto);
    T_fmDSL::tbPedidosBeforePost(DataSet);
}

// =============================================================================================
// OK and Cancel

void T_fmDSPreVendasProdutos::buOKClick()
{
    T_fmDSL::buOKClick();
    // In Modo 1 the dialog stays open after a save so that another order can be entered;
    // correcting a saved order ends with its confirmation.
    if (Confirmed && Modo != 1) done(QDialog::Accepted);
}

void T_fmDSPreVendasProdutos::buCancelarClick()
{
    T_fmDSL::buCancelarClick();
    // The base handler may already have closed the window, hence the visibility test. Leaving
    // after at least one saved order counts as accepted.
    if (isVisible()) done(Confirmed ? QDialog::Accepted : QDialog::Rejected);
}

// =============================================================================================
// Production tickets

void T_fmDSPreVendasProdutos::ImprimeProducao(const FuncoesGrava::TInfoLancamento &Comanda)
{
    // Prints the production of an order that is already saved, so a failing printer must not look
    // like a failed save. Each ticket has its own error handling: one that fails is noted and the
    // next is still tried. The failures are reported together at the end, with the message of the
    // first error that had one.
    QStringList falhas;
    QString erro;
    const auto imprime = [&](quint8 modo, qint32 setor, qint32 impressora, const QString &oQue) {
        try {
            DialogosDoAtendimento::ImprimaPedido2(modo, Comanda.Codigo, Comanda.Tipo, Comanda.Atendimento, Pedido, setor,
                                                  impressora);
        } catch (const EAbort &) {
            falhas.append(oQue);
        } catch (const Exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = e.message();
        } catch (const std::exception &e) {
            falhas.append(oQue);
            if (erro.isEmpty()) erro = QString::fromUtf8(e.what());
        }
    };
    if (Modo == 1) {
        // A new order prints in a single call with sector and printer 0. An edited one prints one
        // ticket per gathered pair, and only if the operator agrees.
        imprime(1, 0, 0, u"a produção do pedido "_s + FuncoesGerais::MultID(Pedido));
    } else if (!ProducaoAReimprimir.isEmpty() && Funcoes::Confirma(u"Você deseja reimprimir a produção?"_s, true)) {
        for (const TProducao &p : std::as_const(ProducaoAReimprimir)) {
            const QString setor = Funcoes::VarAsString(
                DataBase::ResultQuery(u"SELECT Descrição FROM Setores WHERE Código = :S"_s, p.Setor));
            imprime(2, p.Setor, p.Impressora, u"o setor "_s + (setor.isEmpty() ? QString::number(p.Setor) : setor));
        }
    }
    // Emptied even when the operator declined or a ticket failed, so the same pairs are not
    // offered again with a later order.
    ProducaoAReimprimir.clear();
    if (falhas.isEmpty()) return;
    Funcoes::Alerta(u"O pedido "_s + FuncoesGerais::MultID(Pedido) + u" foi gravado, mas não foi impressa "_s
                    + falhas.join(u", "_s) + u'.' + (erro.isEmpty() ? QString() : u"\r\n\r\n"_s + erro)
                    + u"\r\n\r\nUse a reimpressão do pedido na tela de vendas."_s);
}
