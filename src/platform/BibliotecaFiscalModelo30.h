#pragma once
// The entry points of the model 30 library (DLLG2.DLL), exported as "DLLG2_" + the name below,
// served by the emulated fiscal printer of the library's folder.
//
// The library has a command interface with named parameters: IniciaDriver gives a driver handle
// (a negative answer: the port could not be opened); LimpaParams clears the parameter list,
// AdicionaParam adds one parameter by name, value and type, ExecutaComando runs a command by
// name (0 done, above 0 failed: ObtemCodErro, ObtemNomeErro and ObtemCircunstancia then tell
// why), and the results are read back by name (Retorno) or as a list (ObtemRetornos).
//
// Conventions:
// - texts are zero-terminated 8-bit strings (CodecDasBibliotecas); inside a text parameter
//   "\x" followed by two hexadecimal digits stands for that character (so "\x0A" is a line feed).
// - parameter types: 0 "True"/"False", 2 date "dd/mm/yyyy", 3 time "hh:mm:ss", 4 integer,
//   6 decimal number with a comma before the decimals ("1,5", "-2,25"), 7 text.
// - a buffer is a text of blanks of the size the call names (ObtemNomeErro: TamanhoNomeErro);
//   the answer is written from its first character, blank-filled, never beyond.
// - the result list (ObtemRetornos) holds the items Name="value" separated by blanks.
//
// Registers read by LeInteiro (NomeInteiro): "Indicadores" (bits: 128 a Z reduction is due,
// 1024 a fiscal coupon is open, 8192 the printer is on line), "EstadoFiscal" (bits: 32 a
// management report is open, 64 a linked receipt is open, 128 a non-fiscal receipt is open),
// "COO", "ContadorDocUltimoItemVendido"; by LeMoeda (NomeDadoMonetario): "TotalDocLiquido"; by
// LeTexto (NomeTexto): "NumeroSerieECF"; by LeIndicador (NomeIndicador): "SensorPoucoPapel".
// The printer's tax registers 0-15 are the emulated device's slots 1-16 (its 15 slots: register
// 15 is never programmed); its payment means 0-15 the device's payment forms 1-16, and means -2
// the device's first form.
//
// Error codes (ObtemCodErro): 8005 tax register not programmed, 8014 payment means not
// programmed, 8018 management report not defined, 8057 non-fiscal receipt not defined (the four
// a read may answer), 1001 parameter missing or out of its format, 1002 unknown command, 1003
// result not found, 1004 unknown driver handle, 8001 the printer refused the command in its
// present state, 8002 a fiscal coupon is open, 8003 no fiscal coupon is open, 8010 tax register
// not programmed (in a sale), 8020 out of paper, 8030 the printer does not answer, 8040 an
// unrecoverable error.

#include <QtCore/QStringList>

namespace Plataforma::Modelo30 {

inline constexpr const char *Biblioteca = "DLLG2.DLL";
inline constexpr int TamanhoNomeErro = 80;

using TIniciaDriver = int(const char *Porta);
using TEncerraDriver = int(int Driver);
using TVersao = int(char *Buffer, int Tamanho);
using TConfiguraDriver = int(int Driver, const char *Nome, const char *Valor);
using TObtemNomeLog = int(int Driver, char *Buffer, int Tamanho);
using TLeTimeout = int(int Driver);
using TListaParams = int(int Driver, char *Buffer, int Tamanho);
using TLeRegistrador = int(int Driver, const char *Nome, char *Buffer, int Tamanho);
using TTotalRetornos = int(int Driver);
using TDefineTimeout = int(int Driver, int Segundos);
using TLimpaParams = int(int Driver);
using TAdicionaParam = int(int Driver, const char *Nome, const char *Valor, int Tipo);
using TExecutaComando = int(int Driver, const char *Comando);
using TObtemCodErro = int(int Driver);
// Indice 0: the last error.
using TObtemNomeErro = int(int Driver, char *Buffer, int Indice);
using TObtemCircunstancia = int(int Driver, char *Buffer, int Tamanho);
using TObtemRetornos = int(int Driver, char *Buffer, int Tamanho);
// Indice 0: the last command's results.
using TRetorno = int(int Driver, int Indice, const char *Nome, int TamanhoNome, char *Buffer, int Tamanho);

using PIniciaDriver = TIniciaDriver *;
using PEncerraDriver = TEncerraDriver *;
using PVersao = TVersao *;
using PConfiguraDriver = TConfiguraDriver *;
using PObtemNomeLog = TObtemNomeLog *;
using PLeTimeout = TLeTimeout *;
using PListaParams = TListaParams *;
using PLeRegistrador = TLeRegistrador *;
using PTotalRetornos = TTotalRetornos *;
using PDefineTimeout = TDefineTimeout *;
using PLimpaParams = TLimpaParams *;
using PAdicionaParam = TAdicionaParam *;
using PExecutaComando = TExecutaComando *;
using PObtemCodErro = TObtemCodErro *;
using PObtemNomeErro = TObtemNomeErro *;
using PObtemCircunstancia = TObtemCircunstancia *;
using PObtemRetornos = TObtemRetornos *;
using PRetorno = TRetorno *;

// ---- For tests (no entry points) --------------------------------------------------------------
// The commands run since the last Esquece, oldest first, each as its name and its parameters
// "Nome=valor" as added, joined by "|" ("VendeItem|CodProduto=0000000000012|..."), and the
// ports the library was started on ("IniciaDriver|COM1"); at most the last 500.
QStringList Comandos();
// Clears the commands (open driver handles stay open).
void Esquece();

} // namespace Plataforma::Modelo30
