#pragma once
// dm: the preparation of the datasets of forms and data modules and the input hooks every
// data field shares.
//
// Forms declare their datasets with a connection placeholder and their fields without input
// handlers; PrepareDataSets binds each closed dataset and gives its fields the common input
// behaviour: blank text empties a field, dates may be typed in part and must fall inside the
// system's date range, numbers may be typed as small calculations ("100+10%"), numeric fields
// refuse negative values unless told otherwise and Boolean fields show an "X". Handlers a
// form assigned itself are never replaced.
//
// Field tag bits read here: 1 zero is a value (a numeric field keeps 0 instead of becoming
// empty); 2 range variant (real fields accept only values above zero, decimal and money
// fields any value).

#include <QtCore/QString>
#include <QtCore/QVariant>

class QObject;
class TDataSet;
class TField;

namespace dm {

// Prepares every closed dataset among owner's children (PrepareDataSet).
void PrepareDataSets(QObject *owner);
// Binds a closed SQL dataset by its connection placeholder (compared exactly):
//   "Default", "Segurança" or empty without a connection: the default connection;
//   "Temporary": the temporary database;
//   "Virtual" (tables only): a scratch table of its own in the temporary database;
//   "FILE NAME=..." (case ignored): left unbound, with a message naming the dataset (never
//   the connection string, which may hold paths or credentials); opening it then fails;
//   anything else: unchanged.
// Then hooks its fields (PrepareFields). An open dataset is left alone.
void PrepareDataSet(TDataSet *dataSet);
// Gives the dataset's fields the input hooks, masks, formats, accepted characters and ranges.
// Only the fields that exist now: a form declares its fields (TDataSet::AddField) before it
// is prepared; fields an Open makes later get none.
void PrepareFields(TDataSet *dataSet);

// The text-input handler (OnSetText): trimmed text; empty makes the field Null; dates through
// SubDateTime, numbers through SubFloatField, anything else converted as the field converts
// text (large integers exactly, Booleans by their display values).
void flSetText(TField *field, const QString &text);
// The change handler (OnChange): an empty text, or a zero in a numeric field without tag
// bit 1, becomes Null.
void flChange(TField *field);
// The validation handler (OnValidate): nothing; descendants' handlers call it as inherited.
void flValidate(TField *field);
// The display handler of Boolean fields (OnGetText): "X" when true, empty otherwise.
void BooleanGetText(TField *field, QString &text, bool displayText);

// A typed date, time or date-time: completed from today by the field's edit mask, then
// stored. Outside 01/01/1900 .. 06/06/2079 (days compared; time fields are never tested)
// the field is emptied and the input refused.
void SubDateTime(TField *field, const QString &text);
// A typed number or calculation (Calcule) stored in a numeric field; a result of 0 makes the
// field Null unless its tag has bit 1.
void SubFloatField(TField *field, const QString &text);

// A calculation as typed: numbers with the workstation's decimal separator joined by '+',
// '-', '*' and '/', worked strictly from left to right ("2+3*4" is 20). An operand ending in
// '%' is that number divided by 100 and, after '+' or '-', a part of the running result:
// "100+10%" is 110, "100-10%" 90, "200*10%" 20, "50%" 0,5. Blanks are ignored. A part that is
// not a number raises EConvertError; a division by zero raises Exception.
// exact: the result is Currency (money and decimal fields, no real rounding on the way);
// otherwise a double.
QVariant Calcule(const QString &text, bool exact = false);

// The system's date range.
constexpr double MinDate = 2;        // 01/01/1900
constexpr double MaxDate = 65537;    // 06/06/2079

} // namespace dm
