#pragma once
// The entry points of the library of models 20 and 21 (DARUMA32.DLL), as their drivers call
// them. Each fiscal entry point is exported twice: as "Daruma_FI_" + the name below and, for the
// restaurant printer of model 21, as "Daruma_FIR_" + the name; the restaurant entry points of
// BibliotecaFiscalModelo21.h only with "Daruma_FIR_".
//
// The library's settings: DARUMA32.INI in the library's folder, section [ECF]; key Path names
// the folder of its answer files ("retorno.txt"; empty: the library's folder). The drivers set
// AbrirDiaFiscal=0 and ZAutomatica=0 there, so the library never opens the fiscal day nor runs
// a Z reduction by itself.
//
// Conventions of every entry point:
// - the answer is the return code: 1 done; 0 no communication; -1 execution error; -2 a
//   parameter out of its format; -3 a tax rate not programmed; -4 the settings not found; -5
//   the port could not be opened; -6 the printer off; -8 the answer file could not be written.
//   A command the printer refuses still answers 1: RetornoImpressora then tells the
//   acknowledgement (6 ACK, 21 NAK) and the two status bytes of that command, and
//   RetornaErroExtendido the printer's extended error code (4 digits, "0000" for none).
// - texts are zero-terminated 8-bit strings; a buffer is a text of its size in blanks that the
//   entry point overwrites from its first character; a shorter buffer answers -2.
// - amounts are digit strings of cents zero-filled to their width, except the linked receipt's
//   amount (a decimal text, comma or point before the cents).
// - the non-fiscal totalizers are numbered 1 "SANGRIA", 2 "SUPRIMENTO", then the printer's own
//   from 3 to 16.

namespace Plataforma::Modelo20 {

inline constexpr const char *Biblioteca = "DARUMA32.DLL";
inline constexpr const char *ArquivoIni = "DARUMA32.INI";
inline constexpr const char *SecaoIni = "ECF";

// Answer sizes (characters of the blank-filled buffers).
inline constexpr int TamanhoFlag = 2;                // "1" yes, "0" no
inline constexpr int TamanhoErroExtendido = 4;
inline constexpr int TamanhoFirmware = 4;
inline constexpr int TamanhoNumeroSerie = 15;
inline constexpr int TamanhoData = 7;                // "ddmmyy"
inline constexpr int TamanhoHora = 7;                // "hhmmss"
inline constexpr int TamanhoSubTotal = 15;           // cents
inline constexpr int TamanhoNumeroCupom = 7;         // the document counter (COO)
inline constexpr int TamanhoAliquotas = 80;          // 15 rates of 4 digits separated by commas
inline constexpr int TamanhoIndicesIss = 50;         // the ISS slots as 2 digits separated by commas
inline constexpr int TamanhoFormasPagamento = 3060;  // the 16 names, 16 characters each, in a row
inline constexpr int TamanhoTotalizadores = 320;     // totalizers 3 to 16: names of 19 characters
                                                     // separated by commas

using TSemArgumentos = int();
using TStatus = int(int *Ack, int *St1, int *St2);
using TBuffer = int(char *Buffer);
using TDoisBuffers = int(char *Data, char *Hora);
using TDuasDatas = int(const char *DataInicial, const char *DataFinal);
using TFlags = int(int *Flags);
using TUmTexto = int(const char *Texto);
using TDoisTextos = int(const char *Primeiro, const char *Segundo);
using TTresTextos = int(const char *Primeiro, const char *Segundo, const char *Terceiro);
using TVendeItem = int(const char *Codigo, const char *Descricao, const char *Aliquota, const char *TipoQuantidade,
                       const char *Quantidade, int CasasDecimais, const char *ValorUnitario,
                       const char *TipoDesconto, const char *Desconto);
// Quantity: 4 digits of units or 7 of thousandths; discount kind "D" (an amount in cents).
using TVendeItem1Lin13Dig = int(const char *Codigo, const char *Descricao, const char *Aliquota,
                                const char *Quantidade, const char *ValorUnitario, const char *TipoDesconto,
                                const char *Desconto);
using TNomeiaTotalizador = int(int Indice, const char *Totalizador);

// The entry points by their role (the names after the prefixes are the library's).
using PAbrePortaSerial = TSemArgumentos *;
using PFechaPortaSerial = TSemArgumentos *;
using PRetornoImpressora = TStatus *;
using PRetornaErroExtendido = TBuffer *;
using PVerificaEpromConectada = TBuffer *;
using PVersaoFirmware = TBuffer *;
using PNumeroSerie = TBuffer *;
using PDataHoraImpressora = TDoisBuffers *;
using PVerificaTruncamento = TBuffer *;
using PLeituraMemoriaFiscalData = TDuasDatas *;
using PStatusCupomFiscal = TBuffer *;
using PStatusRelatorioGerencial = TBuffer *;
using PStatusComprovanteNaoFiscalVinculado = TBuffer *;
using PFlagsFiscais = TFlags *;
using PDataHoraReducao = TDoisBuffers *;
using PAbreCupom = TUmTexto *;
using PVendeItem = TVendeItem *;
using PVendeItem1Lin13Dig = TVendeItem1Lin13Dig *;
using PCancelaItemGenerico = TUmTexto *;
using PSubTotal = TBuffer *;
using PIniciaFechamentoCupom = TTresTextos *;      // "A"/"D", "$", 14 digits
using PEfetuaFormaPagamento = TDoisTextos *;       // name, 14 digits
using PTerminaFechamentoCupom = TUmTexto *;
using PFechaCupomResumido = TDoisTextos *;         // payment-form name, message
using PCancelaCupom = TSemArgumentos *;
using PNumeroCupom = TBuffer *;
using PAbreRelatorioGerencial = TSemArgumentos *;
using PRelatorioGerencial = TUmTexto *;
using PFechaRelatorioGerencial = TSemArgumentos *;
using PAbreComprovanteNaoFiscalVinculado = TTresTextos *;   // name, decimal amount, coupon
using PUsaComprovanteNaoFiscalVinculado = TUmTexto *;
using PFechaComprovanteNaoFiscalVinculado = TSemArgumentos *;
using PSuprimento = TDoisTextos *;                 // 8 digits, name
using PSangria = TUmTexto *;                       // 8 digits
using PLeituraX = TSemArgumentos *;
using PReducaoZ = TDoisTextos *;                   // "ddmmyy", "hhmmss"
using PRetornoAliquotas = TBuffer *;
using PVerificaIndiceAliquotasIss = TBuffer *;
using PVerificaFormasPagamento = TBuffer *;
using PNomeiaTotalizadorNaoSujeitoIcms = TNomeiaTotalizador *;
using PVerificaTotalizadoresNaoFiscaisEx = TBuffer *;
using PRecebimentoNaoFiscal = TTresTextos *;       // 2 digits, 14 digits, name
using PVerificaXPendente = TBuffer *;
using PVerificaZPendente = TBuffer *;
using PAcionaGaveta = TSemArgumentos *;
using PZeraCardapio = TSemArgumentos *;

} // namespace Plataforma::Modelo20
