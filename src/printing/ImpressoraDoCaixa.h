#pragma once
// ImpressoraDoCaixa: the one cash printer of this workstation. Every sale, bill, cash voucher,
// cash session and card receipt of the till passes through it.
//
// TCustomImpressoraDoCaixa keeps the document being printed (its items, totals and payments) and
// the state of the register's cash session, and prints on a text printer; the fiscal printers
// and the pre-printed invoice printer derive from it and override its virtual operations.
// A document is printed as
//     AbreDocumento, VendeItem per line, Totaliza, EfetuaPagamento per payment, FechaDocumento
// and Cancela may come at any point after AbreDocumento (one item, or the whole document).
// Stock documents skip Totaliza and EfetuaPagamento.
//
// The object the factory makes (ProcuraDoCaixa, wired in src/app) is the shell's
// ImpressoraDoCaixa::Atual(); Global() answers it with this class's full interface.

#include "core/values/Currency.h"
#include "core/values/Exception.h"
#include "core/values/TDateTime.h"
#include "records/InfoRecebimento.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <array>
#include <functional>
#include <memory>

class TTextPrinter;
class TCustomImpressoraDoCaixa;

// The cash printer's own failure (a payment before the document was totalled; the fiscal
// drivers raise it for the device's refusals).
class EImpressoraFiscal : public Exception {
public:
    using Exception::Exception;
};

// Document kinds: the stock documents' kinds; the name is the default title of a text receipt
// and the settings key of its number of copies.
enum TTipoDeDocumento : quint8 {
    tdInvalido = 0,
    tdCompra = 1,
    tdVenda = 2,
    tdEntrada = 3,
    tdSaida = 4,
    tdTransferencia = 5,
    tdFabricacao = 6,
    tdBeneficiamento = 7,
    tdInventario = 8,
    tdCotacao = 9,
    tdSaidas = 10,
};
constexpr int TiposDeDocumento = 11;

// Flags of AbreDocumento (OpcoesDoDocumento).
enum TOpcaoDoDocumento : quint8 {
    odRegistrar = 1,    // a sale to register: a fiscal printer makes a coupon of it
    odSemEfeito = 2,    // a bill or copy: no drawer, no fiscal state, no subtotal check
    odParcial = 4,      // a partial bill: "> NÃO PAGUE ESTA VIA <"
};

// Bits of Estado.
enum TEstadoDoDocumento : quint8 {
    edAberto = 1,
    edVendido = 2,
    edTotalizado = 4,
    edPago = 8,
};

// One line of a document.
struct TImpProduto {
    qint16 Item = 0;            // given by VendeItem to counted lines (1, 2, ...)
    bool Cancelado = false;     // set by Cancela
    qint16 Vezes = 0;           // multiplier in the subtotal; 0 counts as 1
    qint16 Reservado1 = 0;      // the callers' and the drivers': carried unchanged
    qint32 Produto = 0;
    QString Descricao;
    QString Complemento;        // printed in parentheses after the description
    QString Referencia;
    QString Reservado2;         // carried unchanged
    QString UN;                 // sale unit ("UN" when none)
    float UNFator = 0;
    double Estoque = 0;         // stock balance, shown on unissued stock documents
    QString Tributacao;         // the product's tax situation
    float Aliquota = 0;         // tax rate in percent
    Currency ValorAdicional;    // belongs to the line besides its total
    Currency Preco;             // unit price
    double QDE = 0;
    Currency PrecoTotal;        // computed by VendeItem when zero
    double Reservado3 = 0;      // carried unchanged
    qint32 Reservado4 = 0;      // carried unchanged
    qint32 Lancamento = 0;      // the launch and attendance of the line in a grouped bill
    qint32 Atendimento = 0;
    bool Informativo = false;   // a text line: not counted, not sold on a fiscal printer
    bool SoRegua = false;       // printed as a rule
};
using TAImpProduto = QList<TImpProduto>;

// One payment line (the cash-session operations use FormaDePagamento and Valor only).
struct TImpPagamento {
    qint16 FormaDePagamento = 0;   // 0 when a plan is given
    qint16 PlanoDePagamento = 0;   // 0 when none
    Currency Valor;
    qint32 Reservado1 = 0;         // carried unchanged
    qint32 Reservado2 = 0;
};
using TAImpPagamento = QList<TImpPagamento>;

// The document FechaDocumento prints; zero means absent.
struct TImpDocumento {
    quint8 Tipo = 0;
    bool NaoImprimir = false;
    quint16 Opcoes = 0;              // print options of header, body and receipt
    qint32 Lancamento = 0;
    quint8 TipoDoLancamento = 0;     // service kind of the launch
    qint32 Atendimento = 0;
    qint32 NF = 0;
    QString NFSerie;                 // up to 10
    QString Titulo;                  // up to 50; empty: the kind's name
    QString SubTitulo;               // up to 50
    quint8 ViasAdicionais = 0;
    qint16 Unidade = 0, Setor = 0;   // origin of a transfer
    qint16 UnidadeDestino = 0, SetorDestino = 0;
    QString CodigoDaNF;              // up to 5
    QString Cliente;                 // up to 20; "0" or empty: none
    QString Fornecedor;              // up to 20
    QString Memorando;               // up to 255
    qint32 Vendedor = 0;
    qint32 Transportador = 0;
    TDateTime DataDeRequisicao;
    TDateTime DataDeEmissao;
    QString Cabecalho;               // up to 2,048
    QString Corpo;                   // up to 2,048
    double PercentualDeServico = 0;
    double PercentualDeDesconto = 0;
    QString RotuloDoAcrescimo;       // up to 32; empty: "Acréscimo de"
};

// The cash-session operations of the register. The cash register subsystem installs its own
// (src/app); until it does, the default one only finds the session already open on this
// computer and opens, links, closes and transfers nothing.
class TSessoesDoCaixa {
public:
    virtual ~TSessoesDoCaixa() = default;
    // Finds the open session, or (Abrir) opens one.
    virtual bool ProcuraSessao(TCustomImpressoraDoCaixa &Caixa, bool Abrir) = 0;
    // Reads this computer's open session into Sessao and AberturaDaSessao.
    virtual bool LeSessaoAberta(TCustomImpressoraDoCaixa &Caixa) = 0;
    virtual void AbreSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Conta, const TAImpPagamento &Valores,
                            bool Imprimir) = 0;
    // Links the current login to the open session.
    virtual void ConectaSessao(TCustomImpressoraDoCaixa &Caixa) = 0;
    virtual void EncerraSessao(TCustomImpressoraDoCaixa &Caixa, qint32 Sessao, qint32 Conta, bool Imprimir,
                               const TAImpPagamento &Valores) = 0;
    virtual void FechaOCaixa(TCustomImpressoraDoCaixa &Caixa, bool Reiniciar) = 0;
    virtual void VerificaFechamentoDiario(TCustomImpressoraDoCaixa &Caixa, bool OferecerEncerramento) = 0;
    virtual void TransfereValores(TCustomImpressoraDoCaixa &Caixa, qint16 Natureza, qint16 Unidade,
                                  const TAImpPagamento &Valores, qint32 ContaDestino, qint32 ContaOrigem) = 0;
};

class TCustomImpressoraDoCaixa : public TInterfaceDoCaixa {
public:
    // Computer must be above 0, and so must the login's connection (Funcoes::InfoSessao().Sessao).
    // The text printer is made from the description as the default text printer, at least 30
    // columns wide.
    TCustomImpressoraDoCaixa(qint32 Computador, qint32 ImpressoraFiscal, const QString &Impressora,
                             qint32 ContaCorrente);
    ~TCustomImpressoraDoCaixa() override;
    TCustomImpressoraDoCaixa(const TCustomImpressoraDoCaixa &) = delete;
    TCustomImpressoraDoCaixa &operator=(const TCustomImpressoraDoCaixa &) = delete;

    // ---- Non-virtual operations (the shell's interface is virtual; these are final here)
    bool CaixaAberto() const final { return Sessao > 0; }
    int ContaCorrente() const final { return FContaCorrente; }
    // With an open session and the printer not available: "A impressora fiscal não está
    // disponível.\r\n\r\nNão é possível realizar esta operação."
    void VerificaImpressora();
    bool PodeEditarPreco();
    // The cash dialogs, opened by class name through the window registry (with an open
    // session only).
    void Pagamento() final;
    void PosicaoDoCaixa() final;
    void Lancamentos() final;
    void Permuta() final;

    void AbreDocumento(quint8 Tipo, quint8 Opcoes, qint32 Lancamento, qint32 Atendimento, bool VerificarCaixa);
    void VendeItem(const TImpProduto &Produto);
    void Totaliza(qint32 ProdutoDeEntrega, Currency SubTotal, Currency Acrescimo, Currency Desconto,
                  Currency Adiantamento, Currency TaxaDeEntrega, double PercentualDeServico, Currency TaxaDeServico,
                  Currency Consumacao);
    void EfetuaPagamento(const TImpPagamento &Pagamento);
    void FechaDocumento(const TImpDocumento &Documento);
    // Item 0 or less cancels the whole document.
    void Cancela(quint8 Tipo, quint8 Opcoes, qint32 Item, qint32 Lancamento, const QString &Motivo);
    // Undoes a closed sale in the database; Descricao receives its description.
    void CancelaLancamento(quint8 Tipo, quint8 Opcoes, qint32 Lancamento, QString &Descricao, const QString &Motivo);
    // Names the launch the open sale document closes, before the sale's writes commit: a fiscal
    // printer records it with the coupon's state (Gravar) on the default connection, so it is
    // stored exactly when the sale is. Nothing on other printers.
    virtual void RegistraLancamentoDoCupom(qint32 /*Lancamento*/, bool /*Gravar*/ = true) {}

    // ---- Cash session (carried out by the installed TSessoesDoCaixa)
    bool ProcuraSessao(bool Abrir);
    bool LeSessaoAberta();
    void AbreSessao(qint32 Conta, const TAImpPagamento &Valores, bool Imprimir);
    void ConectaSessao();
    void EncerraSessao(qint32 Sessao, qint32 Conta, bool Imprimir, const TAImpPagamento &Valores);
    void FechaOCaixa(bool Reiniciar) final;
    void VerificaFechamentoDiario(bool OferecerEncerramento) final;
    void TransfereValores(qint16 Natureza, qint16 Unidade, const TAImpPagamento &Valores, qint32 ContaDestino,
                          qint32 ContaOrigem);

    // ---- The 42 virtual operations, in their fixed order
    // Header with the title (option 2), the text as body (wrapped when Quebrar), one copy.
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int Reservado1, bool Quebrar,
                          int Reservado2) override;
    virtual bool AbreRelatorioGerencial(const QString &Titulo);
    virtual bool LinhaRelatorioGerencial(const QString &Linha);
    virtual bool FechaRelatorioGerencial();
    virtual bool AbreComprovanteVinculado(qint32 Cupom, qint16 FormaDePagamento, Currency Valor);
    virtual bool LinhaComprovanteVinculado(const QString &Linha);
    virtual bool FechaComprovanteVinculado();
    virtual void EmiteRecibo(qint16 Natureza, quint8 TipoDeRecibo, const TAInfoRecebimento &Valores,
                             const QString &Nome, const QString &Texto, qint16 ViasAdicionais);
    virtual void Autentica(qint16 Modelo, qint16 Natureza, qint32 Numero, qint32 Reservado1, TDateTime Data,
                           Currency Valor, const QString &Reservado2, const QString &Nome, const QString &Texto);
    void LeituraX() override;
    void ReducaoZ() override;
    void LeituraMemoriaFiscal() override;
    void TrocaBobina() override;
    virtual void Recebimento(const QString &Texto, quint8 FormaDePagamento, Currency Valor);
    virtual void FinalizaDocumento(qint32 Vias);
    void AbreGaveta(bool Finalizar) override;
    virtual void Suprimento(const TAInfoRecebimento &Valores);
    virtual void Sangria(const TAInfoRecebimento &Valores);
    virtual void ImprimeCabecalho(const QString &Titulo, const QString &SubTitulo, quint8 Tipo, quint16 Opcoes);
    virtual void ImprimeCorpo(const QString &Texto, quint8 Tipo, quint16 Opcoes, bool Quebrar);
    virtual bool Disponivel();
    int Colunas() const override;
    bool EhFiscal() const override;
    virtual bool IndicadorAuxiliar();
    virtual bool EmiteNotaFiscal();
    virtual bool EhRestaurante();
    virtual int IndiceDoDriver();
    virtual void AbreCupom();
    virtual void RegistraItem(const TImpProduto &Produto);
    virtual void TotalizaCupom(qint32 ProdutoDeEntrega, Currency SubTotal, Currency Acrescimo, Currency Desconto,
                               Currency Adiantamento, Currency TaxaDeEntrega, double PercentualDeServico,
                               Currency TaxaDeServico);
    virtual void RegistraPagamento(qint16 PlanoDePagamento, Currency Valor);
    virtual void FechaCupom(const TImpDocumento &Documento);
    virtual void CancelaItemDoCupom(quint8 Tipo, quint8 Opcoes, qint32 Numero, const TImpProduto &Produto);
    virtual void CancelaCupom(quint8 Tipo, quint8 Opcoes, qint32 Lancamento, const QString &Motivo);
    virtual qint32 NumeroDoCupom(bool Ler);
    // The restaurant fiscal printers keep each table's consumption in their memory.
    virtual bool ConfereMesa(qint32 Atendimento, qint32 Lancamento);
    virtual void TransfereItem(qint32 Item, double Quantidade, qint32 MesaOrigem, qint32 MesaDestino);
    virtual void TransfereMesa(qint32 MesaOrigem, qint32 MesaDestino);
    virtual void LimpaMesa(qint32 Mesa);
    virtual void CancelaItemDaMesa(qint32 Mesa, qint32 Item, double Quantidade);
    void RelatorioDeMesasAbertas() override;
    void ImprimeCardapio() override;

    // ---- State (Computador, Sessao and AberturaDaSessao are the shell interface's)
    qint32 FContaCorrente = 0;     // the cash account; 0 or less: no cash register
    qint32 ImpressoraFiscal = 0;   // the fiscal printer's row in ImpressorasFiscais; 0 for text
    std::unique_ptr<TTextPrinter> Impressora;
    TDateTime UltimaVerificacao;   // last run of the daily-closing rule
    qint32 Identificador = 0;      // ID number of the last document header
    qint32 ViasDeRecibo = -1;      // copies of a receipt; -1 until read
    std::array<quint8, TiposDeDocumento> ViasPorTipo{};   // copies per kind; read while 0

    quint8 Estado = 0;             // TEstadoDoDocumento bits
    quint8 TipoDoDocumento = 0;
    quint8 OpcoesDoDocumento = 0;  // TOpcaoDoDocumento bits
    qint32 Atendimento = 0;
    qint32 Lancamento = 0;
    TAImpProduto Itens;
    TAImpPagamento Pagamentos;
    qint32 ContadorDeItens = 0;
    double Quantidade = 0;         // sum of quantity x unit factor of the counted items
    Currency SubTotal;             // counted item totals, less cancelled items
    Currency Acrescimo, Desconto, Adiantamento;
    qint32 ProdutoDeEntrega = 0;
    Currency TaxaDeEntrega;
    double PercentualDeServico = 0;
    Currency TaxaDeServico;
    Currency Consumacao;

protected:
    // Empties the document as after FechaDocumento.
    void LimpaDocumento();
};

// The text receipt printer.
class TImpressoraDoCaixa_MT : public TCustomImpressoraDoCaixa {
public:
    using TCustomImpressoraDoCaixa::TCustomImpressoraDoCaixa;
};

namespace ImpressoraDoCaixa {

// The name of a document kind ("Venda"); "Inválido" outside 0 to 10.
QString NomeDoTipo(int Tipo);

// The global cash printer with this class's interface, or nullptr.
TCustomImpressoraDoCaixa *Global();

// The classes of the cash-printer dialogs, opened through the window registry.
inline const QString ClassePagamento = QStringLiteral("T_ImpressoraDoCaixa_DLPagamento");
inline const QString ClassePosicaoDoCaixa = QStringLiteral("T_fmDIPosicaoDoCaixa");
inline const QString ClasseLancamentos = QStringLiteral("T_ImpressoraDoCaixa_TLLancamentos2");
inline const QString ClassePermuta = QStringLiteral("T_ImpressoraDoCaixa_TLPermuta");

// The session operations in use; the default one until SetSessoes.
TSessoesDoCaixa &Sessoes();
// Installs the session operations (nullptr: the default ones).
void SetSessoes(std::unique_ptr<TSessoesDoCaixa> Sessoes);
// The default: finds the session already open on this computer, opens nothing.
std::unique_ptr<TSessoesDoCaixa> SessoesPadrao();
// Reads this computer's open session (Caixa.Computador) into Sessao and AberturaDaSessao;
// false when none is open.
bool LeSessaoAbertaDoComputador(TCustomImpressoraDoCaixa &Caixa);

// The multi-line description of a launch at a width, as the cancellation prints it. The cash
// register subsystem installs its own; the default is one line with the code, the emission
// date and the total. An empty function restores the default.
using TDescricaoDoLancamento = std::function<QString(int Largura, qint32 Lancamento)>;
void SetDescricaoDoLancamento(TDescricaoDoLancamento Descricao);
QString DescricaoDoLancamento(int Largura, qint32 Lancamento);

// ---- The factory

// Makes a cash printer for this computer: its code, the printer description ("FILE:" when
// empty) and the cash account.
using TConstrutor = std::function<std::unique_ptr<TCustomImpressoraDoCaixa>(
    qint32 Computador, const QString &Impressora, qint32 ContaCorrente)>;
// Any model of a kind (the invoice printer's kind 2).
constexpr int QualquerModelo = -1;
// Registers the class of a kind and fiscal-printer model (the stored 250 and its signed
// reading -6 are one model); an empty function removes it.
void RegistraModelo(int Tipo, int Modelo, TConstrutor Construtor);

// The search the shell's ImpressoraDoCaixa::ProcureAImpressoraDoCaixa runs (installed by src/app
// through ImpressoraDoCaixa::SetProcura): makes this computer's cash printer from its record,
// installs it as the global one, names the main window and finds (or offers to open) the cash
// session. Returns nullptr: the object is already installed, or there is none.
std::unique_ptr<TInterfaceDoCaixa> ProcuraDoCaixa();

} // namespace ImpressoraDoCaixa
