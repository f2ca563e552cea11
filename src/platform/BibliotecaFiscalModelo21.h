#pragma once
// The restaurant entry points of the library of model 21 (the DARUMA32.DLL of model 20),
// exported as "Daruma_FIR_" + the name below, with the conventions of
// BibliotecaFiscalModelo20.h.
//
// Tables go as 1 to 4 digits, product codes as 1 to 4 digits (the printer's menu holds codes 1
// to 999), quantities as decimal text with three decimals and money as decimal text with two
// (comma or point before the decimals).
//
// The serial functions answer in "retorno.txt" of the folder key Path of section [ECF] of
// DARUMA32.INI names (written whole, 0600): CardapioSerial the menu, RegistroVendaSerial a
// table, RelatorioMesasAbertasSerial the open tables (layouts in ImpressoraFiscalEmulada.h).

#include "platform/BibliotecaFiscalModelo20.h"

namespace Plataforma::Modelo21 {

inline constexpr const char *ArquivoDeRetorno = "retorno.txt";

using Modelo20::TSemArgumentos;
using Modelo20::TUmTexto;
using Modelo20::TDoisTextos;
// Table, product code, quantity, "D", discount.
using TVendaDaMesa = int(const char *Mesa, const char *Codigo, const char *Quantidade, const char *TipoDesconto,
                         const char *Desconto);
// Product code, quantity, "D", discount.
using TVendaBalcao = int(const char *Codigo, const char *Quantidade, const char *TipoDesconto, const char *Desconto);
// Code, price, tax index, description.
using TProdutoCardapio = int(const char *Codigo, const char *Preco, const char *Aliquota, const char *Descricao);
// Source table, destination table, product code, quantity, "0", discount.
using TTransferenciaDeVenda = int(const char *Origem, const char *Destino, const char *Codigo,
                                  const char *Quantidade, const char *Tipo, const char *Desconto);

using PConferenciaMesa = TDoisTextos *;           // table, closing text
using PFechaConferenciaMesa = TUmTexto *;         // table
using PZeraCardapio = TSemArgumentos *;
using PCardapioSerial = TSemArgumentos *;
using PAdicionaProdutoCardapio = TProdutoCardapio *;
using PCancelarVenda = TVendaDaMesa *;
using PAbreCupomRestaurante = TUmTexto *;         // table
using PRegistrarVenda = TVendaDaMesa *;
using PAbreCupomBalcao = TSemArgumentos *;
using PVendeItemBalcao = TVendaBalcao *;
using PCancelaItemBalcao = TUmTexto *;            // item number, 3 digits
using PRegistroVendaSerial = TUmTexto *;          // table
using PTranferirMesa = TDoisTextos *;             // source, destination
using PTranferirVenda = TTransferenciaDeVenda *;
using PLimparMesa = TUmTexto *;                   // table
using PRelatorioMesasAbertas = TSemArgumentos *;
using PRelatorioMesasAbertasSerial = TSemArgumentos *;
using PImprimeCardapio = TSemArgumentos *;
using PFechaCupomRestauranteResumido = TDoisTextos *;   // payment-form name, message

} // namespace Plataforma::Modelo21
