#pragma once
// The entry points of the model 3 library (ECF3E32.DLL), as its driver calls them, served by the
// emulated fiscal printer of the library's folder.
//
// The library works asynchronously: a command function answers 0 when it took the command, and
// the printer's answer is then fetched with OBTEMRETORNO, which answers -26 while the answer has
// not come and 0 when it wrote it into the caller's buffer. Any other code is an error of the
// table below. Conventions:
// - arguments are zero-terminated 8-bit texts (CodecDasBibliotecas); amounts are digit strings of
//   cents, quantities digit strings of thousandths, all zero-filled to their width; texts are
//   blank-filled fields.
// - an answer is a 5-character header ("+" and the command's sequence number, 4 digits) followed
//   by the command's data; OBTEMRETORNO writes it, then a NUL, into a buffer of at least
//   TamanhoRetorno blanks (a shorter buffer answers -5 and is left alone).
// - the data of the answers that carry some (positions counted from 1, after the header):
//     ECFPAR         1-10 the firmware, blank-filled; 11-74 the 16 tax registers, 4 digits of
//                    hundredths of a percent each (register 0 is the ISS register, 1-15 the ICMS
//                    ones; an unprogrammed register reads 0000); 75-618 the 17 payment registers
//                    00-16, 32 characters each: the name (16, blank-filled) and the day's total
//                    (16 digits of cents). Register 00 is never programmed.
//     TRANSSTATUS    32 characters of "0" and "1": 1 a coupon is open, 6 a Z reduction is due,
//                    28 an X reading is due (this printer never asks one). The status buffer
//                    argument is taken and left as it is.
//     TRANSDATAHORA  "dd/mm/yy hh:mm:ss"
//     ECFPARESP      "96": the open coupon's subtotal, 14 digits of cents; "41": the document
//                    counter (COO), 6 digits
// - a command the printer refuses answers its code through OBTEMRETORNO; a command whose
//   arguments are out of their formats is refused at once by the command function (3 a number
//   field with other characters, 10 a wrong field count or size). A printer that does not answer
//   leaves OBTEMRETORNO at -26 until the next command. When the paper runs low, a command the
//   printer carried out answers -15 from the command function, and its answer comes as usual.
//
// Error codes used here: 3, 10, 18 (tax register not programmed), 22 (a coupon must be open),
// 23 (not while a coupon is open), 24 (a non-fiscal report must be open), 28 (Z reduction due),
// 29 (Z reduction done), 31 (item missing or cancelled), 32 (the last coupon cannot be
// cancelled), 33 (out of paper), 50 (coupon already totalled), 51 (coupon not totalled),
// 57 (payment register not programmed), 58 (payment incomplete), -1 (no communication, or the
// library not opened with OPENCIF), -5 (answer buffer too small), -13 (unrecoverable error),
// -15 (paper low), -26 (no answer yet).

#include <QtCore/QStringList>

namespace Plataforma::Modelo3 {

inline constexpr const char *Biblioteca = "ECF3E32.DLL";
inline constexpr int TamanhoRetorno = 2049;
inline constexpr int TamanhoCabecalho = 5;
inline constexpr int RetornoPendente = -26;
inline constexpr int RetornoPoucoPapel = -15;

using TOPENCIF = int();
using TCLOSECIF = int();
using TECFPAR = int();
using TTRANSDATAHORA = int();
using TTRANSSTATUS = int(int Tipo, char *Status);
using TLEITURAX = int(const char *Tipo);
using TREDUCAOZ = int(const char *Tipo);
using TLEMEMFISCALDATA = int(const char *DataInicial, const char *DataFinal, const char *Tipo);
using TECFPARESP = int(const char *Registrador);
using TABRECUPOMFISCAL = int();
using TVENDAITEM = int(const char *Reservado, const char *Quantidade, const char *PrecoUnitario,
                       const char *Tributo, const char *Sinal, const char *Desconto, const char *Unidade,
                       const char *Codigo, const char *Tamanho, const char *Descricao, const char *Complemento);
using TCANCELAMENTOITEM = int(const char *Item);
using TTOTALIZARCUPOM = int(const char *Tipo, const char *Sinal, const char *Valor, const char *Complemento);
using TPAGAMENTO = int(const char *Registrador, const char *Valor, const char *Tipo);
using TFECHACUPOMFISCAL = int(const char *Tamanho, const char *Mensagem);
using TCANCELACUPOMFISCAL = int();
using TIMPRIMELINHANAOFISCAL = int(const char *Tipo, const char *Linha);
using TENCERRARCUPOM = int();
using TABRECUPOMVINCULADO = int();
using TOBTEMRETORNO = int(char *Resposta);

using POPENCIF = TOPENCIF *;
using PCLOSECIF = TCLOSECIF *;
using PECFPAR = TECFPAR *;
using PTRANSDATAHORA = TTRANSDATAHORA *;
using PTRANSSTATUS = TTRANSSTATUS *;
using PLEITURAX = TLEITURAX *;
using PREDUCAOZ = TREDUCAOZ *;
using PLEMEMFISCALDATA = TLEMEMFISCALDATA *;
using PECFPARESP = TECFPARESP *;
using PABRECUPOMFISCAL = TABRECUPOMFISCAL *;
using PVENDAITEM = TVENDAITEM *;
using PCANCELAMENTOITEM = TCANCELAMENTOITEM *;
using PTOTALIZARCUPOM = TTOTALIZARCUPOM *;
using PPAGAMENTO = TPAGAMENTO *;
using PFECHACUPOMFISCAL = TFECHACUPOMFISCAL *;
using PCANCELACUPOMFISCAL = TCANCELACUPOMFISCAL *;
using PIMPRIMELINHANAOFISCAL = TIMPRIMELINHANAOFISCAL *;
using PENCERRARCUPOM = TENCERRARCUPOM *;
using PABRECUPOMVINCULADO = TABRECUPOMVINCULADO *;
using POBTEMRETORNO = TOBTEMRETORNO *;

// ---- For tests (no entry points) --------------------------------------------------------------
// How many times OBTEMRETORNO answers -26 before each answer (0, the default: at once).
void DefinePendencias(int Vezes);
// The calls the entry points took since the last Esquece, oldest first, each as the exported
// name and its text arguments joined by "|" ("VENDAITEM||001500|00000001000|T02|&|...",
// "OBTEMRETORNO"); at most the last 500.
QStringList Chamadas();
// Clears the calls and restores the pendencies to 0 (an opened library stays open).
void Esquece();

} // namespace Plataforma::Modelo3
