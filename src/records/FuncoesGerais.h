#pragma once
// FuncoesGerais: small business routines that many windows share: the levels of history codes
// (the chart of accounts), the names of natures, service kinds and tax situations, the display
// forms of customer, supplier, product, cheque and card numbers, the text of a receipt item,
// SQL fragments for customer, supplier, group and history codes, cached look-ups of the
// analytic history of a launch type and of the payment form of a payment kind, the proposal of
// a new customer or supplier code, the single-favourite rule of register tables and the
// completion of the product rows per environment and per branch.
//
// User-interface thread only: the caches below are not guarded.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class TDataSet;
class TField;

namespace FuncoesGrava {
struct TInfoLancamento;
}

namespace FuncoesGerais {

// ---- History levels (the mask of the setting Históricos\Formato)

// The cumulative code lengths of the levels: the default mask c\.99\.99 gives 1, 3, 5.
QList<int> Niveis();
// The level index (from 0) whose length is the length of Codigo; -1 when none.
int NivelDaConta(const QString &Codigo);
// The first characters of Codigo up to that level's length; empty when the level does not exist.
QString ExtraiNivel(const QString &Codigo, int Nivel);

// ---- Names and display forms

// Vocabulary 0 Débito/Crédito, 1 Saída/Entrada, 2 Despesa/Receita, for natures -1 and +1;
// empty for other natures. Plural appends "s" (to the empty text too).
QString DescricaoDaNatureza(int Natureza, int Vocabulario, bool Plural);
// Order-round natures -1, 0, +1: Saída, Cancelado/Inválido, Entrada (and their plurals).
QString DescricaoDaNaturezaPedidos(int Natureza, bool Plural);
QString Sexo_Descricao(int Codigo);   // 1 Masculino, 2 Feminino
// The tax situation of a product's Tributação letter (C ICMS, I ISN, N NNC, S ISS, U SBS).
QString DescricaoDaAliquota(const QString &Tributacao);
// The service kind of a launch type: its two-letter code when Codigo, else its name.
QString DescricaoDoTipo(int Tipo, bool Codigo);
// "mesa: #012 (00.012.345)" or "lançamento: 00.012.345".
QString DescricaoDoLancamento(const FuncoesGrava::TInfoLancamento &Info);
QString DescricaoDoAtendimento(int Tipo, qint32 Lancamento, qint32 Atendimento, bool Codigo);
// "balcão" for 0; else the name of the service number's kind and the number.
QString DescricaoDoAtendimento(qint32 Numero);
// The service-kind index of a number: 1 for 0, 8 for launch codes, else the kind of the
// service's row (0 when not loaded). An inactive service is refused.
int FormaDeAtendimento(qint32 Numero);
// A code in the pattern FormatoDaMultiunidade.
QString MultID(double Codigo);
QString NumeroDoCliente(const QString &Codigo);
QString NumeroDoFornecedor(const QString &Codigo);
// A QVariantList of three (code, number, text) in Codigo is unpacked first. A number above 0
// in the pattern 0-000.000-000.000; else a non-empty text; else the code in FormatoDoProduto.
QString CodigoDoProduto(const QVariant &Codigo, const QString &Texto = {}, double Numero = 0);
// "001/0123 n° 0.045.678-9 cn 0.001.234-0".
QString NumeroDoCheque2(int Banco, int Agencia, qint64 Conta, const QString &DigitoDaConta,
                        const QString &Serie, qint64 Cheque, const QString &DigitoDoCheque);
// A card or document number through the payment form's edit mask.
QString MyCCNumero(qint16 FormaDePagamento, const QString &Numero);
QString DF_UN(const QString &Unidade);
QString FormatQde(const QString &Unidade, bool ComUnidade, double Quantidade);
bool PossuiEstoque(const QString &Tipo);
QString CompleteAData(const QString &Palavra);
inline qint16 GetCliente_CentroDeResultado(const QString &) { return 0; }
// Row counts of Unidades and Setores, counted once and kept unless Forcar.
int NumeroDeUnidades(bool Forcar = false);
int NumeroDeSetores(bool Forcar = false);
// One item (Item of Itens, from 1) of a receipt's text; the last ends with
// ".\nPelo que damos plena quitação.".
QString TextoDoRecibo2(int Item, int Itens, int Natureza, double /*not used*/, qint32 Conta,
                       const QString &Historico, qint16 CentroDeResultado, const QString &Observacoes,
                       qint32 NotaFiscal, const QString &Serie, TDateTime Emissao, TDateTime Vencimento);

// ---- SQL fragments
// Numeric codes are written as they are, but only when they are whole numbers: anything else
// is refused ("Desculpe, ...") and never reaches the SQL text.
QString SrvDelimitedCliente(const QString &Codigo);
QString SrvDelimitedFornecedor(const QString &Codigo);
// Natureza -1 as for suppliers, +1 as for customers, else a whole number as it is.
QString SrvQuotedFavorecido(int Natureza, const QString &Codigo);
QString SrvDelimitedGrupo(const QString &Codigo);
QString SrvDelimitedHistorico(const QString &Codigo);
QString FiltraGrupo(const QString &Coluna, const QString &Grupo);
// Analytic history: equality; synthetic: every history below its level.
QString FiltraHistorico(const QString &Coluna, const QString &Historico);

// ---- Look-ups, codes and maintenance

// The analytic history of a launch type (cached). With Obrigatorio and no such history,
// "Por favor, informe um histórico analítico do tipo ..." is raised, cached or not.
void TipoToHistorico(int Tipo, bool Obrigatorio, QString &Codigo);
// An active payment form of a payment kind (cached, 0 too). With Obrigatorio and none,
// "Desculpe, informe uma forma de pagamento da espécie ..." is raised, cached or not.
qint16 EspecieToFormaDePagamento(quint8 Especie, bool Obrigatorio);
// A proposed code for a new customer (+1) or supplier (-1); Null when the table numbers itself,
// its codes are not digits only, or anything fails.
QVariant NovoFavorecido2(int Natureza);
// When a register row is the favourite, no other row of its table stays one. Run it in the
// transaction that writes the row, after the row's statement: a refused row then keeps the old
// favourite.
void SetFavoritos(TDataSet *DataSet);
// Completes Produtos_Ambientes and Produtos_Unidades with every product × environment and
// product × branch not there yet; at the head office only. Each completion is one statement
// that skips rows another workstation inserts at the same moment.
void Update_Ambientes();
// The two statements of Update_Ambientes on the current provider.
QStringList Update_Ambientes_SQL();

// ---- Cost price, balances and stock views

// The cost of one sale unit of a product at a date (0: today at 23:59:59.500), as money with
// four decimals; Reservado is passed as 0 by every caller. Product 0 empties the cost cache
// and answers 0. Costs asked again within a minute for the same moment come from the cache.
Currency PrecoDeCusto(qint32 Produto, int Reservado = 0, TDateTime Data = TDateTime());
// The same at an exact date, Profundidade being the depth of recipes being expanded around
// the call (0 at the top). A recipe kind ("C", "F") costs its components divided by its
// UNAFator; other kinds the purchase average of the averaging period, else the last
// purchase of the month, else the last closed monthly price, else PreçoDeCompra / UNAFator,
// each raised by the indirect cost and the product's own PercentualDeCusto.
Currency PrecoDeCusto_Base(qint32 Produto, int &Profundidade, int Reservado, TDateTime Data);
// The sum of a recipe's components' costs × quantities at the cache's date. A component that
// is already being expanded further out (a recipe that contains itself) counts 0 there;
// database errors reach the caller.
Currency PrecoDeCusto_Composicao(qint32 Produto, int &Profundidade);
// The costs of many products at once, each equal to PrecoDeCusto(Produto, 0, Data): a few
// grouped statements for the whole list (register, purchase average, last purchase of the
// month, last closed monthly price) instead of several per product; recipes still expand one
// by one. Product 0 and repeated codes are skipped. The cost cache is neither read nor filled.
QHash<qint32, Currency> PrecosDeCusto(const QList<qint32> &Produtos, TDateTime Data = TDateTime());
// Cost × (1 + Margem / 100), to two decimals by the site's rounding.
Currency PrecoIdeal(Currency Custo, double Margem);
// The balance of a bank or cash account at a date: what was paid through it up to then.
Currency SaldoAtual(qint16 ContaCorrente, TDateTime Data);
// The SQL of the stock balance per product (and per branch and sector unless Totais is 1) at
// Data: the closing inventory of the month before plus the deliveries of the month up to Data
// (before it when Exclusive). Branch, sector and product 0 mean all. When the month before
// is not closed, asks whether to close it now; declining aborts (EAbort).
QString ViewEstoque(qint16 Unidade, qint16 Setor, qint32 Produto, TDateTime Data, bool Exclusive, quint8 Totais);
// The SQL of the sellers' commissions per round (per launch with PorLancamento).
// Condicao (on L, the launch) narrows the launches summed: a caller that joins the view to open
// tabs only passes "L.DataDeEmissão IS NULL", so the sum reads their lines, not every line sold.
QString ViewComissao(bool PorLancamento, const QString &Condicao = {});
// The indirect cost percentage of the Parâmetros row, kept by the sales data module.
void SetPercentualDeCustoIndireto(double Percentual);
// The clock that times the cost cache's minute; unset, the computer's clock.
void SetRelogioDoCusto(std::function<TDateTime()> Relogio);
// Closes a stock month (its first day); true when the month's row exists afterwards. Set by
// the program; unset, no month is closed.
inline std::function<bool(TDateTime Mes)> EncerrarPeriodo;
// Forgets the cost cache, the kept queries, the averaging period, the closed months and the
// cost cache's clock.
void FinalizaCusto();

void LookupValidChars2(TField *Field);
void FindFieldNumeric(TField *Field);
void FieldPropProdutos(TField *Field);

// Forgets the level list, the caches and the counts.
void Esvazia();

} // namespace FuncoesGerais
