#pragma once
// The restaurant entry points of the model 2 library (the same BEMAFI32.DLL as model 1, whose
// entry points model 2 uses too), exported as "Bematech_FIR_" + the name below, with the
// conventions of BibliotecaFiscalModelo1.h.
//
// Item arguments, in this order: table (4 digits), product code (up to 14 digits),
// description (up to 17 characters), tax index (2 characters: "01".."15", "II", "NN", "FF"),
// quantity (decimal text with three decimals, "2,500" or "2.500"), unit price (8 digits of
// cents), "D", discount (8 digits of cents).
//
// The serial functions answer in the file "retorno.txt" of the folder that key Path of section
// Sistema of the library's BEMAFI32.INI names (the file is written whole, 0600, under a new name
// and renamed into place, so a reader never sees half of it):
// - RegistroVendaSerial: one record of 61 characters per registration of the table, each but
//   the last followed by ",\r\n": table (4), unit price (8, cents), "D" or a blank, discount
//   (8, cents), quantity (6, thousandths), product code (14), description (17), tax index (2),
//   "R" registered or "C" cancelled.
// - RelatorioMesasAbertasSerial: a title line, then the header "MESA  TOTAL", then for each open
//   table a rule of "-" and the line table (4 digits), a blank, its total (12 digits of cents);
//   lines end with "\r\n".

namespace Plataforma::Modelo2 {

inline constexpr int RegistroDeMesa = 61;
inline constexpr const char *ArquivoDeRetorno = "retorno.txt";

using TAbreConferenciaMesa = int(const char *Mesa);
using TAbreCupomRestaurante = int(const char *Mesa, const char *Consumidor);
using TRegistraVenda = int(const char *Mesa, const char *Codigo, const char *Descricao, const char *Aliquota,
                           const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto,
                           const char *Desconto);
using TFechaConferenciaMesa = int(const char *AcrescimoDesconto, const char *TipoAcrescimoDesconto,
                                  const char *Valor);
// Closes the table's coupon in one call: surcharge or discount, one payment, the message.
using TFechaCupomRestaurante = int(const char *FormaPagamento, const char *AcrescimoDesconto,
                                   const char *TipoAcrescimoDesconto, const char *ValorAcrescimoDesconto,
                                   const char *ValorPago, const char *Mensagem);
// Closes the table's coupon paid whole with one form.
using TFechaCupomResumidoRestaurante = int(const char *FormaPagamento, const char *Mensagem);
using TCancelaVenda = int(const char *Mesa, const char *Codigo, const char *Descricao, const char *Aliquota,
                          const char *Quantidade, const char *ValorUnitario, const char *FlagDesconto,
                          const char *Desconto);
using TRegistroVendaSerial = int(const char *Mesa);
using TTransferenciaMesa = int(const char *MesaOrigem, const char *MesaDestino);
using TTransferenciaItem = int(const char *MesaOrigem, const char *Codigo, const char *Descricao,
                               const char *Aliquota, const char *Quantidade, const char *ValorUnitario,
                               const char *FlagDesconto, const char *Desconto, const char *MesaDestino);
using TRelatorioMesasAbertas = int(int Tipo);
using TRelatorioMesasAbertasSerial = int();
using TImprimeCardapio = int();

using PAbreConferenciaMesa = TAbreConferenciaMesa *;
using PAbreCupomRestaurante = TAbreCupomRestaurante *;
using PRegistraVenda = TRegistraVenda *;
using PFechaConferenciaMesa = TFechaConferenciaMesa *;
using PFechaCupomRestaurante = TFechaCupomRestaurante *;
using PFechaCupomResumidoRestaurante = TFechaCupomResumidoRestaurante *;
using PCancelaVenda = TCancelaVenda *;
using PRegistroVendaSerial = TRegistroVendaSerial *;
using PTransferenciaMesa = TTransferenciaMesa *;
using PTransferenciaItem = TTransferenciaItem *;
using PRelatorioMesasAbertas = TRelatorioMesasAbertas *;
using PRelatorioMesasAbertasSerial = TRelatorioMesasAbertasSerial *;
using PImprimeCardapio = TImprimeCardapio *;

} // namespace Plataforma::Modelo2
