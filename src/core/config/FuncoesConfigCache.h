#pragma once
// Funcoes: the business settings, each read once from the shared settings of all computers
// (computer 0) and answered from a cache until ResetConfig. Hot paths (tab screens, sale lines,
// cash printing) read them without a database round trip; the settings dialogs call
// ResetConfig after saving, and changes made elsewhere are seen after the next ResetConfig.
//
// Whole-number and Boolean cells keep the value as a 16-bit signed number, -1 meaning "not
// read yet": a stored -1 is therefore read again on every call. Booleans are True exactly when
// the stored number is 1. Every getter needs the default connection open (the store raises
// "Aplicação não conectada" otherwise). User-interface thread only: nothing here is locked.

#include "core/values/TDateTime.h"

#include <QtCore/QString>
#include <functional>

namespace Funcoes {

// Section names of the shared settings.
inline const QString SC_CONFIGURACOES = QStringLiteral("CONFIGURAÇÕES");
inline const QString SC_RESTAURANTE = QStringLiteral("RESTAURANTE");

// The argument of the getters that may also write: "no new value" (the text of character 1).
inline const QString SemNovoValor = QString(QChar(1));

// Empties every cell of the cache (not that of Relatorios_Auditar, read once per run).
void ResetConfig();

// ---- Booleans (CONFIGURAÇÕES unless noted; default in brackets)
bool FechamentoDiario();            // FechamentoDeCaixaDiário [1]
bool AutorizacaoDePagamento();      // AutorizaçãoDePagamento [0]
bool ChequesPreDatadosEmAberto();   // ChequesPréDatadosEmAberto [0]
bool EmitirCheques();               // EmitirCheques [1]
bool UsaPedidos();                  // Pedidos [1]
bool UsaReferencia();               // UsaReferência [0]
bool ImprimirDadosDaEmpresa();      // ImprimirDadosDaEmpresa [1]
bool ControlaEstoque();             // ControlaEstoque [0]
bool BaixaComposicoes();            // BaixaComposições [1]
bool EditarPrecoDeVenda2();         // EditarPreçoDeVenda [0]
bool Arredondar2();                 // Arredondar [0]
bool UsaTEF();                      // TEF [0]
bool CMC7Ativado();                 // CMC7 [0]
bool BaixarSemCaixa();              // BaixarSemCaixaAberto [1]
bool KVMTAtivo();                   // RESTAURANTE KVMTAtivo [0]
bool HabilitarQDE();                // RESTAURANTE HabilitarQDE [1]
bool HabilitarObservacoes();        // RESTAURANTE HabilitarObservações [1]
bool InformaOCliente();             // RESTAURANTE InformarOCliente [0]
bool DispensaTaxaDeServico();       // RESTAURANTE DispensarTaxaDeServiço [0]
bool PermiteDescontos();            // RESTAURANTE PermitirDescontos [0]
bool ConfirmarImpressao();          // RESTAURANTE ConfirmarImpressão [0]
bool ComandaCompleta();             // RESTAURANTE ComandaCompleta [0]
bool FreteEServico();               // RESTAURANTE TaxaDeEntregaÉServiço [0]
bool BloquearAposAConta();          // RESTAURANTE BloquearApósAConta [1]
// Relatórios\Auditar [0]: printing a report writes an audit row. Read once per run.
bool Relatorios_Auditar();

// ---- Whole numbers
qint16 CodigoDeBarrasInterno();     // CódigoDeBarrasInterno [0]: bit 4 check digit, 8 price
// Days back that entries (reports) may be dated; 0 off; negative: administrators too.
qint16 BloqueioLancamentos();       // BloquearLançamentos [0]
qint16 BloqueioRelatorios();        // BloquearRelatórios [0]
qint16 ComprovanteSimples();        // ComprovanteDeVendasSimples [0]: 0 full, 1 simple, 3 simplest
qint32 RelatoriosDeFechamento();    // RelatóriosDeFechamento [9249]: reports at cash closing
qint16 ContarOsClientes2();         // RESTAURANTE ContarOsClientes [0]
// Receipt model of payments (Nature -1, Despesas\Recibo\Modelo) or receipts (+1,
// Receitas\Recibo\Modelo) [0]; any other nature gives 0 without reading.
qint16 Recibo_Modelo(int Natureza);
// Minutes after which an open tab (Pedido\TempoLimite [15]) or a billed one
// (Fechamento\TempoLimite [5]) shows as overdue. A NewValue of 0 or more that differs from
// the stored one is written first; -1 only reads.
qint16 Pedido_TempoLimite(int NewValue = -1);
qint16 Conta_TempoLimite(int NewValue = -1);

// ---- Other settings
// Bit number Especie of InformaçõesDaFormaDePagamento [0]: the details of that kind of
// payment are typed in.
bool InformacoesDaFormaDePagamento(qint16 Especie);
// ReajusteDeDespesaTolerável [0] as a whole number (halves to even), in percent.
double ReajusteDeDespesaToleravel();
// The time of day at which the business day begins: HoraInicial [07:00].
TDateTime HoraInicial();
// The edit mask of history codes from Históricos\Formato ["0.00.00" gives c\.99\.99;0;_].
QString HistoricosFormato();
// Sale price tables from PreçosDeVenda ["1"]: "count;name1;...;name5".
qint16 PrecosDeVenda();
// 0: "(Padrão)"; 1 to 5: the name of that table ("Preço N" when unnamed); else "INVÁLIDO".
QString PrecoDeVendaDescricao(int Index);
// Texts that may also be written: a NewValue other than SemNovoValor that differs from the
// stored text is written first. Kept to 127, 40 and 40 characters.
QString MensagemPromocional2(const QString &NewValue = SemNovoValor);
QString Producao_Tema(const QString &NewValue = SemNovoValor);
QString Producao_Mensagem(const QString &NewValue = SemNovoValor);

// ---- Further settings of the sales settings dialog
// The invoice data are typed at the till: InformaçõesDaNF [0].
bool InformacoesDaNF();
// How a product's cost price is worked out: CálculoDoPreçoDeCusto [30]; 1 the last purchase
// price, 30, 60 or 90 the average price of that many days.
qint16 CalculoDoPrecoDeCusto();
// Copies of a document (section NÚMERODEVIAS): "Recibo" [2], "Transferência" [2], "Compra",
// "Venda", "Entrada", "Saída", "Fabricação" and any other [1].
qint16 NumeroDeVias(const QString &Documento);
// The payment form, account and plan suggested for receipts (Natureza +1, section Receitas)
// or payments (-1, Despesas) [0: none]; any other nature gives 0 without reading.
qint16 FormaDePagamentoSugerida(int Natureza);
qint16 ContaCorrenteSugerida(int Natureza);
qint16 PlanoDePagamentoSugerido(int Natureza);

// ---- This installation's place
// The branch of this installation: the exclusive replication unit when the database is a
// replica, else the Unidade of this computer's row (0 becoming 1). -1, and nothing kept,
// while the workstation is not registered.
qint16 UnidadeLocal();
// The Setor of this computer's row, 0 becoming 1; -1 while not registered.
qint16 SetorLocal();
// This database is the head office (not a replica of a branch or a sub-replica).
bool Local_Matriz();
inline bool Local_Filial() { return !Local_Matriz(); }

// Launch codes from 10000 on; 1 to 9999 are service numbers (tables, cards, rooms).
constexpr int PrimeiroLancamento() { return 10000; }
constexpr bool VincularAgenteCobrador() { return true; }
constexpr bool Conta_ImprimeObservacoes() { return false; }

// The audit address of a history (Históricos.EMail), or, when it has none, the audit address
// of the mail settings.
QString EMailDestino(const QString &Historico);
// EMailDestino of the analytic history of a launch type; fails as the history look-up does
// when there is none.
QString EMailDestino(int TipoDeLancamento);
// "ATENDIMENTOS_" + the unit in two digits: the section of a unit's service-kind settings.
QString SC_ATENDIMENTOSX(qint16 Unidade);

// ---- What the layers above provide (installed at start-up)
// This workstation's code in Computadores; 0 (the default) while it is not registered.
void SetComputadorLocal(int Codigo);
int ComputadorLocal();
// The exclusive replication unit of this database (0 when it is the head office or takes part
// in no replication). Without a reader the database counts as the head office.
void SetUnidadeExclusivaReader(std::function<int()> reader);
// The audit address of the mail settings; without a reader, none.
void SetEMailAuditoriaReader(std::function<QString()> reader);
// The code of the analytic history of a launch type, raising when there is none; without a
// reader EMailDestino by launch type raises.
void SetTipoToHistoricoReader(std::function<QString(int Tipo)> reader);

} // namespace Funcoes
