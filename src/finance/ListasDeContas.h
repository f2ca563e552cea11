#pragma once
// The look-up lists of the account dialogs: payment forms, bank and cash accounts, banks,
// branches, result centres, histories and the customers' situations, groups, types, collecting
// agents and agreements, taken from the sales data module's reference lists.
//
// A list beside a code edit is bound to the same field: the operator types the code in the
// edit (the keyboard path, as before) or picks the row with the mouse; the list shows the
// description of the code typed. It follows its edit's enabled state and visibility, so the
// dialogs' rules name only the edit, and it takes no tab stop: Tab and Enter still go from
// edit to edit.

#include <QtCore/QString>

class QWidget;
class TDataSource;
class TDBEdit;
class TDBLookupComboBox;

namespace ListasDeContas {

// The kinds of list the dialogs show.
enum TLista { lsUnidades, lsHistoricosAnaliticos, lsHistoricos, lsCentrosDeResultado, lsFormasDePagamento,
              lsContasCorrentes, lsBancos, lsSituacoes, lsGrupos, lsTiposDeCliente, lsAgentesCobradores, lsConvenios };

// The data module's source of a kind of list; nullptr without the sales data module.
TDataSource *Fonte(TLista Lista);

// A list of the kind beside Edit, named "lc" + the edit's name without its "ed"; Vazio is the
// text shown while the field is empty.
TDBLookupComboBox *AoLado(TDBEdit *Edit, TLista Lista, const QString &Vazio = {});

// A list of the kind standing alone for field Campo of Dados (a tab stop of its own).
TDBLookupComboBox *Sozinha(QWidget *Pai, TDataSource *Dados, const QString &Nome, const QString &Campo, TLista Lista,
                           const QString &Vazio = {});

// Switches a history list between the chart as a tree (every history, indented by its level)
// and the flat list of analytic histories, each with its place in the chart.
void TrocaHistoricos(TDBLookupComboBox *Lista, bool Arvore);

} // namespace ListasDeContas
