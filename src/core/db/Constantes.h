#pragma once
// Constantes: the fixed vocabulary of the system (document and launch kinds, service kinds of
// the point of sale, payment, occurrence and receipt kinds, words for the natures of money
// movements) and what is worked out once the database is open and the branch is known: the
// display formats of codes, the code formats of customers and suppliers and this branch's
// range of identifiers.

#include "core/values/FuncoesVariantes.h"

#include <QtCore/QString>
#include <array>

namespace Constantes {

using Funcoes::TAInfoDesc;
using Funcoes::TInfoDesc;

// ---- Documents and launches

// Document kinds by module index, and the launch type of each.
extern const std::array<QString, 10> MOV_DESCRICOES;
extern const std::array<int, 10> MOV_TIPOS;
// The same tables under the names the stock documents use: the Tipo of each module number
// (every value fits in one byte) and its singular name.
inline const std::array<int, 10> &TiposDosModulos = MOV_TIPOS;
inline const std::array<QString, 10> &NomesDosModulos = MOV_DESCRICOES;
// The Tipo of Históricos.
extern const std::array<TInfoDesc, 17> TIPOS_DE_LANCAMENTO;

// ---- Service kinds of the point of sale, by index 0 to 8
constexpr int ATD_COUNT = 9;
extern const std::array<QString, ATD_COUNT> ATD_DESCRICOES;
extern const std::array<QString, ATD_COUNT> ATD_PLURAIS;
extern const std::array<QString, ATD_COUNT> ATD_CONCORDA;   // plural markup for Concorda
extern const std::array<QString, ATD_COUNT> ATD_SIGLAS;
// Base launch type: a sale of the kind has the type 16 + base (counter 16, table 17 ...).
extern const std::array<int, ATD_COUNT> ATD_TIPOS;
// The kind's bit in bit sets of service kinds.
extern const std::array<int, ATD_COUNT> ATD_BITS;

// The service-kind index of a launch type: 1 when the type without its bit 16 is 0, else the
// first index whose base type is the type without bit 16; 0 when none.
int TipoToFormaDeAtendimento(int Tipo);

// ---- Other kinds

extern const std::array<TInfoDesc, 10> ESPECIES;            // Espécie of FormasDePagamento
extern const std::array<TInfoDesc, 12> OCORRENCIA_TIPOS;    // Tipo of TiposDeOcorrência
// Occurrence kinds whose employee field is not filled with the current user when entered.
extern const std::array<int, 5> OCORRENCIA_TIPOS_FUNCIONARIO;
extern const std::array<TInfoDesc, 4> RECIBO_MODELOS;       // values of Recibo_Modelo
extern const std::array<TInfoDesc, 2> BALANCO_PRECOS;       // stock-count valuation
// Non-fiscal receipt entries of the fiscal printers and the nature of each.
extern const std::array<QString, 6> RECEBIMENTOS_NAO_FISCAIS;
extern const std::array<int, 6> RECEBIMENTOS_NAO_FISCAIS_NATUREZAS;
// Captions of the account operations 0 to 14.
extern const std::array<QString, 15> CONTA_OPERACOES;
// History types whose payment-confirmation e-mail names the reference month.
extern const std::array<int, 4> NOTIFICA_TIPOS;

// ---- Words for the natures of money movements, read with Natureza(table, -1 | 0 | +1)
extern const std::array<QString, 3> NAT_DESCRICAO;    // Despesa, Receita
extern const std::array<QString, 3> NAT_DESCRICOES;   // Despesas, Receitas
extern const std::array<QString, 3> NAT_SECOES;       // section names of settings by nature
extern const std::array<QString, 3> NAT_SIGLAS;       // D, R
extern const std::array<QString, 3> NAT_MOVIMENTOS;   // Saídas, Entradas
// The word of a nature; empty for a nature outside -1 to +1.
QString Natureza(const std::array<QString, 3> &Table, int Nat);

// ---- Formats and ranges set by InitConstantes

// Display formats of product codes and of codes drawn from the branch ranges; replaced by the
// shared settings FormatoDoProduto and FormatoDaMultiunidade.
extern QString FormatoDoProduto;         // initially "#0000"
extern QString FormatoDaMultiunidade;    // initially "#,#00,000"
// Launch and tab numbers on tickets and forms.
inline const QString FormatoDoLancamento = QStringLiteral("#,#00,000");

// This branch's identifier range for claims (branch 3: 30,000,001 to 39,999,999).
extern int PrimeiroID;
extern int UltimoID;
// The range of a branch: branch × 10,000,000 + 1 (1 for branches 0 and 1) to branch ×
// 10,000,000 + 9,999,999. Branch -1 (workstation not registered) gives the empty 1 to -1.
void IntervaloDaUnidade(int Unidade, int &Primeiro, int &Ultimo);

// The code format of the customers' or suppliers' table.
struct TFormatoDoCodigo {
    qint16 Tamanho = 0;     // length of a code
    QString Mascara;        // display pattern of numeric codes, or edit mask of text codes
    bool SoNumeros = false;
    bool Numerico = false;  // Código is a number (or the table numbers itself)
    bool Sequencial = false;
    quint8 TipoDoCampo = 0; // 1 text, 2 small integer, 3 integer, 14 auto-increment, 24 wide text
};
extern TFormatoDoCodigo FormatoDoCliente;
extern TFormatoDoCodigo FormatoDoFornecedor;

// The edit mask of text codes from a mask typed in the settings ("9" digit, "l" letter; any
// other character is shown as typed); Tamanho and SoNumeros follow it. An empty mask gives
// length 20 and no mask.
void MascaraToFormato(const QString &Mascara, TFormatoDoCodigo &Formato);

// Loads the two display formats, the identifier range of UnidadeLocal and the customers' and
// suppliers' code formats. Run once the workstation is registered (after login). Database
// errors pass to the caller.
void InitConstantes();

// The environments (rooms) of a branch, sorted by code; with WithDefault the list begins with
// 0 "(Padrão)". The list is kept for the last branch asked: a second call for the same branch
// returns it as first built, whatever WithDefault says. Branch 0 gives an empty list; a negative
// branch empties the kept list (after rooms were written) and gives an empty list.
TAInfoDesc AMB_LIST(qint16 Unidade, bool WithDefault);

} // namespace Constantes
