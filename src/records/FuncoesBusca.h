#pragma once
// FuncoesBusca: field handlers and checks that several business forms share around
// addresses, cheques, documents, dates and passwords. A postal code (CEP) or a street pattern
// typed into an address fills the row's address fields from the postal-code table; a new
// postal code of a saved address joins that table at the head office; a cheque's CMC-7 line
// fills its bank fields; a document already used by other accounts is warned about; launch
// and report dates older than the site allows are refused; a customer's password is checked.
//
// The routines run on the user-interface thread and keep no state between calls. What lives
// above this layer (the lookup dialog, focusing a window control, the CMC-7 split of the
// collections module, password hashing) is reached through the hooks below, which the
// program sets once at start-up.

#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

class QObject;
class TField;

namespace FuncoesInfo {
struct TInfoFavorecido;
}

namespace FuncoesBusca {

// ---- hooks the program sets

// The lookup dialog on Table searching SearchField for Text: the ResultFields (";"-separated)
// of the row chosen, as a list (a single value for one field); Null when cancelled or none.
inline std::function<QVariant(QObject *Control, const QString &Table, const QString &SearchField, const QString &Text,
                              const QString &ResultFields, const QString &DisplayFields)>
    LookupDialog;
// Brings a window control to the front (its tab page too) and focuses it.
inline std::function<void(QObject *Control)> FocusControl;
// Splits a CMC-7 line (see SetTextCMC7); Linha comes back in its 34-character form.
inline std::function<bool(QString &Linha, quint16 &Banco, quint16 &Agencia, QString &Compensacao, QString &DVCheque,
                          quint32 &Cheque, QString &DVConta, quint32 &Conta)>
    CMC7Campos2;
// Whether a typed password matches a stored value (a salted hash, or an old scrambled value),
// exactly; and, once accepted, the value to store in its place (empty: none).
inline std::function<bool(const QString &Senha, const QString &Armazenada)> VerificaSenha;
inline std::function<QString(const QString &Senha, const QString &Armazenada)> SenhaAtualizada;

// ---- postal codes

// OnSetText of a street field. Campos: the seven address fields of the dataset, ";"-separated:
// postal code, street, number, complement, district, city, state.
void CEPEndereco(TField *Sender, const QString &Text, QObject *Control, const QString &Campos);
// OnSetText of a postal-code field.
void CEPSetText(TField *Sender, const QString &Text, QObject *Control, const QString &Campos);
// OnGetText of a postal-code field: shown as 00.000-000.
void CEPGetText(TField *Sender, QString &Text, bool DisplayText);
// Adds a postal code to the table when it is not there yet (head office only).
void CEPCadastrado(qint32 CEP, const QString &Logradouro, const QString &Bairro, const QString &Cidade,
                   const QString &UF);

// ---- cheques, documents, dates, passwords

// OnSetText of a cheque's CMC-7 field: fills the bank fields of the row.
void SetTextCMC7(const QString &Text, TField *CMC7, TField *Banco, TField *Agencia, TField *Serie, TField *Conta,
                 TField *DVConta, TField *Cheque, TField *DVCheque);
// Warns when Documento was already used by accounts other than Contas.
void ValidaDocumento(QObject *Control, const QString &Documento, qint16 Banco, const QList<qint32> &Contas);
// Refuse a date older than the site's limit for launches / report periods. Objeto is a window
// control or a dataset field (TField); for anything else the date is accepted.
void ValidateDataLancamento(QObject *Objeto, TDateTime Data);
void ValidateDataRelatorio(QObject *Objeto, TDateTime Data);
// Confirms a customer's password.
void ConfirmPassword(const FuncoesInfo::TInfoFavorecido &Cliente, const QString &Senha);

} // namespace FuncoesBusca
