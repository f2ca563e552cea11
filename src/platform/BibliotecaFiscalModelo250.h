#pragma once
// The entry points of the model 250 library (ECFAFRAC.DLL), as its driver calls them. Each is
// exported as "AFRAC_" + the name below and bound through TBibliotecaFiscal:
//
//     auto f = Biblioteca->CarregaFuncao<Modelo250::PLeituraX>(u"AFRAC_LeituraX"_s);
//     int codigo = f(1);
//
// Conventions of every entry point:
// - the answer is a code: 0 done, anything else failed; PegarCodigoErro then tells the code and
//   the message of the last failure (until the next failure).
// - every function but PegarCodigoErro takes as its last argument the integer 1; any other value
//   is refused (CodigoParametroInvalido).
// - texts are zero-terminated 8-bit strings (CodecDasBibliotecas) of at most the width named
//   below; an answer buffer is a field of its width plus the terminator, which the entry point
//   overwrites from its first character, blank-filled to the width and zero-terminated.
// - amounts (and quantities) are amount fields: 13 digits, a point and 2 digits
//   ("0000000000012.34" for 12.34).
// - the printer's information codes (LerInformacaoImpressora): "001" the open coupon's subtotal
//   as an amount with a point ("12.34"); "017" the printer's date and time "dd/MM/yyyy hh:mm:ss";
//   "020" "0" when the printer truncates amounts beyond two decimals, "1" when it rounds; "023"
//   the document counter (COO) in 6 digits. Any other code fails.
// - the feature string (RetornarFeatures, 50 characters): at positions 29-30 the line width,
//   31-32 the width of the product code, 35-37 the width of the item description; the other
//   positions hold single digits.
// - the payment forms (LerTodasFormasPagamento, 600 characters): the printer's 16 names, each in
//   30 characters.
// - tax codes of VenderItem: "M" or "S" + the rate in hundredths of a percent in 4 digits (ICMS or
//   ISS, "M1800"), "MI00" exempt, "MF00" replacement, "MN00" not taxed; a rate the printer does
//   not hold fails with a message naming it.

namespace Plataforma::Modelo250 {

inline constexpr const char *Biblioteca = "ECFAFRAC.DLL";

// Answer widths.
inline constexpr int TamanhoFeatures = 50;
inline constexpr int TamanhoInformacao = 300;
inline constexpr int TamanhoCodigoDeErro = 6;
inline constexpr int TamanhoMensagemDeErro = 80;
inline constexpr int TamanhoEstado = 2;
inline constexpr int TamanhoFormasPagamento = 600;
inline constexpr int RegistroFormaPagamento = 30;
inline constexpr int TamanhoValor = 16;

// The codes of failure the library reports.
inline constexpr int CodigoOk = 0;
inline constexpr int CodigoSemComunicacao = 1;
inline constexpr int CodigoParametroInvalido = 2;
inline constexpr int CodigoComandoNaoExecutado = 3;
inline constexpr int CodigoAliquotaNaoProgramada = 4;
inline constexpr int CodigoFormaNaoProgramada = 5;
inline constexpr int CodigoPortaInvalida = 6;
inline constexpr int CodigoErroDeExecucao = 99;

using TAbrirPorta = int(const char *Porta, int Um);
using TFecharPorta = int(int Um);
using TRetornarFeatures = int(char *Features, int Um);
using TLeituraX = int(int Um);
using TReducaoZ = int(const char *Data, int Um);
using TEmitirLeituraMemoriaFiscal = int(const char *Tipo, const char *DataInicial, const char *DataFinal, int Um);
using TLerInformacaoImpressora = int(const char *Codigo, char *Resposta, int Um);
using TAbrirGaveta = int(int Um);
using TVerificarGaveta = int(char *Estado, int Um);
using TAbrirDia = int(int Um);
using TCancelarVinculado = int(int Um);
using TPegarCodigoErro = int(char *Codigo, char *Mensagem, char *Complemento);
using TAbrirCupom = int(int Um);
using TVenderItem = int(const char *Codigo, const char *Descricao, const char *Quantidade, const char *ValorUnitario,
                        const char *TipoDeQuantidade, const char *TipoDeDesconto, const char *Desconto,
                        const char *Acrescimo, const char *Aliquota, const char *Unidade, const char *Arredonda,
                        int Um);
using TCancelarItem = int(const char *Item, int Um);
using TAcrescimoDescontoCupom = int(const char *Tipo, const char *Modo, const char *Valor, const char *Rotulo, int Um);
using TFormaPagamento = int(const char *Forma, const char *Indice, const char *Valor, const char *Observacao, int Um);
using TInformarMensagemCupom = int(const char *Linha, int Um);
using TFecharCupom = int(const char *Corte, const char *Gaveta, int Um);
using TFecharAcrescimoDesconto = int(const char *Desconto, const char *Acrescimo, const char *Valor, int Um);
using TCancelarCupom = int(int Um);
using TVerificarEstado = int(char *Estado, int Um);
using TAbrirRelatorioGerencial = int(const char *Indice, int Um);
using TImprimirRelatorioGerencial = int(const char *Linha, int Um);
using TFecharRelatorioGerencial = int(int Um);
using TAbrirVinculado = int(const char *Coo, const char *Forma, const char *Valor, int Um);
using TImprimirVinculado = int(const char *Linha, const char *Brancos, int Um);
using TFecharVinculado = int(int Um);
using TLerTodasFormasPagamento = int(char *Formas, int Um);

using PAbrirPorta = TAbrirPorta *;
using PFecharPorta = TFecharPorta *;
using PRetornarFeatures = TRetornarFeatures *;
using PLeituraX = TLeituraX *;
using PReducaoZ = TReducaoZ *;
using PEmitirLeituraMemoriaFiscal = TEmitirLeituraMemoriaFiscal *;
using PLerInformacaoImpressora = TLerInformacaoImpressora *;
using PAbrirGaveta = TAbrirGaveta *;
using PVerificarGaveta = TVerificarGaveta *;
using PAbrirDia = TAbrirDia *;
using PCancelarVinculado = TCancelarVinculado *;
using PPegarCodigoErro = TPegarCodigoErro *;
using PAbrirCupom = TAbrirCupom *;
using PVenderItem = TVenderItem *;
using PCancelarItem = TCancelarItem *;
using PAcrescimoDescontoCupom = TAcrescimoDescontoCupom *;
using PFormaPagamento = TFormaPagamento *;
using PInformarMensagemCupom = TInformarMensagemCupom *;
using PFecharCupom = TFecharCupom *;
using PFecharAcrescimoDesconto = TFecharAcrescimoDesconto *;
using PCancelarCupom = TCancelarCupom *;
using PVerificarEstado = TVerificarEstado *;
using PAbrirRelatorioGerencial = TAbrirRelatorioGerencial *;
using PImprimirRelatorioGerencial = TImprimirRelatorioGerencial *;
using PFecharRelatorioGerencial = TFecharRelatorioGerencial *;
using PAbrirVinculado = TAbrirVinculado *;
using PImprimirVinculado = TImprimirVinculado *;
using PFecharVinculado = TFecharVinculado *;
using PLerTodasFormasPagamento = TLerTodasFormasPagamento *;

} // namespace Plataforma::Modelo250
