#pragma once
// BankUtils: bank arithmetic of the collections module. For now the split of a cheque's CMC-7
// line (the magnetic line printed at its foot) into its bank fields.

#include <QtCore/QString>

namespace BankUtils {

// Splits a CMC-7 line. Blanks are ignored and the line may come without its separators
// (30 digits) or with some of them (32 characters); Linha comes back in its 34-character form
// "<" 8 digits "<" 10 digits ">" 12 digits ":". True only for a well-formed line whose bank,
// agency, account and cheque number are all above 0: bank = characters 2-4, agency = 5-8,
// compensation = 11-13, cheque = 14-19, account = 23-31, both check digits "*". On false every
// number is 0 and every text empty.
bool CMC7Campos2(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                 quint32 &Cheque, QString &DVConta, quint32 &Conta);

} // namespace BankUtils
