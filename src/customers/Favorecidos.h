#pragma once
// Favorecidos: what the customer and supplier registers share outside their windows, and the
// installation of their windows in the program.

#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Favorecidos {

// Registers the windows of customers, suppliers, sellers, occurrences, agenda and e-mail by
// class name, and fills the hooks through which lower libraries reach the open customer
// register.
void Instala();

// Moves every reference to the row De of Tabela to Para, inside the caller's transaction:
// the columns Fixas ("Tabela;Coluna") and every foreign-key column that refers to Tabela, so
// that whatever the transfer dialog counted is moved. Rows of the tables in Apagar (whose
// column is given as "Tabela;Coluna") are deleted instead of moved.
void TransfereReferencias(const QString &Tabela, const QVariant &De, const QVariant &Para, const QStringList &Fixas,
                          const QStringList &Apagar = {});

// The customer register open in the main window: its customer's code (Null when none).
QVariant CodigoDoClienteAberto();

} // namespace Favorecidos
