#pragma once
// The entry points of the model 1 library (BEMAFI32.DLL), as its drivers call them. Each is
// exported as "Bematech_FI_" + the name below and bound through TBibliotecaFiscal:
//
//     auto f = Biblioteca->CarregaFuncao<Modelo1::PNumeroCupom>(u"Bematech_FI_NumeroCupom"_s);
//     QByteArray numero(Modelo1::TamanhoNumeroCupom, ' ');
//     int retorno = f(numero.data());
//
// Conventions of every entry point:
// - the answer is the return code: 1 done; 0 no communication with the printer; -1 execution
//   error; -2 a parameter out of its format; -3 a tax rate not programmed; -4 the INI file not
//   found; -8 the answer file could not be written. A command the printer refuses still
//   answers 1: RetornoImpressora then tells the acknowledgement (6 ACK, 21 NAK) and the two
//   status bytes of that command.
// - texts are zero-terminated 8-bit strings (CodecDasBibliotecas); a buffer is a text of its
//   size in blanks that the entry point overwrites from its first character, never beyond its
//   blanks; a buffer shorter than the size named here answers -2 and is left alone.
// - amounts are digit strings of cents, zero-filled to their width; "Suprimento" and "Sangria"
//   take a decimal text with a comma before the cents (",50", "10,50").

namespace Plataforma::Modelo1 {

// Answer sizes (characters of the blank-filled buffers).
inline constexpr int TamanhoEpromConectada = 2;      // "1" connected
inline constexpr int TamanhoData = 6;                // "ddmmyy"
inline constexpr int TamanhoHora = 6;                // "hhmmss"
inline constexpr int TamanhoTruncamento = 2;         // "1" truncates, "0" rounds
inline constexpr int TamanhoSubTotal = 14;           // cents
inline constexpr int TamanhoNumeroCupom = 6;         // the document counter (COO)
inline constexpr int TamanhoAliquotas = 80;          // 15 rates of 4 digits (hundredths of a
                                                     // percent) separated by commas
inline constexpr int TamanhoFormasPagamento = 3060;  // 16 records of 58 characters: name (16),
                                                     // total of the day (20, cents), last amount
                                                     // (20, cents), linked receipt allowed (1),
                                                     // a blank
inline constexpr int TamanhoIndicesIss = 50;         // the ISS slots as 2 digits separated by commas
inline constexpr int TamanhoFirmware = 4;
inline constexpr int TamanhoNumeroSerie = 15;
inline constexpr int TamanhoTotalizadores = 320;     // 16 names of 19 characters separated by commas
inline constexpr int RegistroFormaPagamento = 58;

// Function types, in the order the driver binds them.
using TVerificaEpromConectada = int(char *Flag);
using TDataHoraImpressora = int(char *Data, char *Hora);
using TLeituraMemoriaFiscalData = int(const char *DataInicial, const char *DataFinal);
using TVerificaTruncamento = int(char *Flag);
using TAbreCupom = int(const char *Consumidor);
using TVendeItem = int(const char *Codigo, const char *Descricao, const char *Aliquota, const char *TipoQuantidade,
                       const char *Quantidade, int CasasDecimais, const char *ValorUnitario,
                       const char *TipoDesconto, const char *Desconto);
using TCancelaItemGenerico = int(const char *NumeroItem);
using TSubTotal = int(char *SubTotal);
using TIniciaFechamentoCupom = int(const char *AcrescimoDesconto, const char *TipoAcrescimoDesconto,
                                   const char *Valor);
using TEfetuaFormaPagamento = int(const char *FormaPagamento, const char *Valor);
using TEfetuaFormaPagamentoImpAntiga = int(const char *FormaPagamento, const char *Valor);
using TTerminaFechamentoCupom = int(const char *Mensagem);
using TNumeroCupom = int(char *NumeroCupom);
using TCancelaCupom = int();
using TRelatorioGerencial = int(const char *Texto);
using TFechaRelatorioGerencial = int();
using TAbreComprovanteNaoFiscalVinculado = int(const char *FormaPagamento, const char *Valor, const char *NumeroCupom);
using TUsaComprovanteNaoFiscalVinculado = int(const char *Texto);
using TFechaComprovanteNaoFiscalVinculado = int();
using TSuprimento = int(const char *Valor, const char *FormaPagamento);
using TSangria = int(const char *Valor);
using TLeituraX = int();
using TReducaoZ = int(const char *Data, const char *Hora);
using TRetornoImpressora = int(int *Ack, int *St1, int *St2);
using TVerificaEstadoImpressora = int(int *Ack, int *St1, int *St2);
using TRetornoAliquotas = int(char *Aliquotas);
using TVerificaFormasPagamento = int(char *Formas);
using TVerificaIndiceAliquotasIss = int(char *Indices);
using TVersaoFirmware = int(char *Versao);
using TAcionaGaveta = int();
using TNumeroSerie = int(char *NumeroSerie);
using TNomeiaTotalizadorNaoSujeitoIcms = int(int Indice, const char *Totalizador);
using TVerificaTotalizadoresNaoFiscais = int(char *Totalizadores);
using TRecebimentoNaoFiscal = int(const char *IndiceTotalizador, const char *Valor, const char *FormaPagamento);
using TMonitoramentoPapel = int(int *Linhas);

// The pointers a driver holds.
using PVerificaEpromConectada = TVerificaEpromConectada *;
using PDataHoraImpressora = TDataHoraImpressora *;
using PLeituraMemoriaFiscalData = TLeituraMemoriaFiscalData *;
using PVerificaTruncamento = TVerificaTruncamento *;
using PAbreCupom = TAbreCupom *;
using PVendeItem = TVendeItem *;
using PCancelaItemGenerico = TCancelaItemGenerico *;
using PSubTotal = TSubTotal *;
using PIniciaFechamentoCupom = TIniciaFechamentoCupom *;
using PEfetuaFormaPagamento = TEfetuaFormaPagamento *;
using PEfetuaFormaPagamentoImpAntiga = TEfetuaFormaPagamentoImpAntiga *;
using PTerminaFechamentoCupom = TTerminaFechamentoCupom *;
using PNumeroCupom = TNumeroCupom *;
using PCancelaCupom = TCancelaCupom *;
using PRelatorioGerencial = TRelatorioGerencial *;
using PFechaRelatorioGerencial = TFechaRelatorioGerencial *;
using PAbreComprovanteNaoFiscalVinculado = TAbreComprovanteNaoFiscalVinculado *;
using PUsaComprovanteNaoFiscalVinculado = TUsaComprovanteNaoFiscalVinculado *;
using PFechaComprovanteNaoFiscalVinculado = TFechaComprovanteNaoFiscalVinculado *;
using PSuprimento = TSuprimento *;
using PSangria = TSangria *;
using PLeituraX = TLeituraX *;
using PReducaoZ = TReducaoZ *;
using PRetornoImpressora = TRetornoImpressora *;
using PVerificaEstadoImpressora = TVerificaEstadoImpressora *;
using PRetornoAliquotas = TRetornoAliquotas *;
using PVerificaFormasPagamento = TVerificaFormasPagamento *;
using PVerificaIndiceAliquotasIss = TVerificaIndiceAliquotasIss *;
using PVersaoFirmware = TVersaoFirmware *;
using PAcionaGaveta = TAcionaGaveta *;
using PNumeroSerie = TNumeroSerie *;
using PNomeiaTotalizadorNaoSujeitoIcms = TNomeiaTotalizadorNaoSujeitoIcms *;
using PVerificaTotalizadoresNaoFiscais = TVerificaTotalizadoresNaoFiscais *;
using PRecebimentoNaoFiscal = TRecebimentoNaoFiscal *;
using PMonitoramentoPapel = TMonitoramentoPapel *;

} // namespace Plataforma::Modelo1
