#pragma once
// fmDLLookup: the lookup dialog (T_fmDLLookup), every code and name search of the system. A
// borderless window opens over the calling control, lists the rows of a table whose search
// column begins with the typed text (ignoring case and accents; "*" and "?" are the operator's
// wildcards, so "*ANA" finds ANA anywhere), narrows the list in memory while the typed text
// extends the last queried one, and answers the chosen row's values. With a record dialog
// class the operator may also add a row (Novo, F5, or "+" as the text) or edit the highlighted
// one (Editar, F2), as the user's rights on that class allow.
//
// The dialog's rules are static routines a test or a benchmark calls without showing it.

#include "shell/dl.h"

#include <QtCore/QVariant>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBGrid;
class TQuery;
class T_ds;

namespace fmDLLookup {

// A record dialog class for Novo and Editar: its class name (the rights are asked by it) and
// how to make one owned by a widget. Empty: no record dialog.
struct TFormClass {
    QString Name;
    std::function<T_ds *(QWidget *owner)> Create;
    explicit operator bool() const { return bool(Create); }
};
template <typename F> TFormClass FormClassOf()
{
    return {QString::fromLatin1(F::staticMetaObject.className()), [](QWidget *owner) -> T_ds * { return new F(owner); }};
}

// How the dialog waits (milliseconds). Users outside the administrators' group wait after each
// opening and narrowing, in proportion to the rows they fetched; tests record the waits here.
extern std::function<void(int ms)> Sleep;

// Searches SearchField of Table (a table or a join text) for Text: answers the values of
// ResultFields (";"-separated, "table." prefixes and " desc" suffixes allowed) of the chosen
// row: one value for one field, a QVariantList in ResultFields' order for several; Null when
// nothing was chosen. DisplayFields (default ResultFields) are the columns shown and the
// order; Labels their captions, each optionally followed by ":" and a double-quoted list of
// DW=width (characters) and DF=display format (numbers) or edit mask (others); Filter an extra
// condition (ending in AND: put before the search). A text matching exactly one row answers it
// without showing the window; "+" opens FormClass for a new row at once. Query failures reach
// the caller.
QVariant LookupResult(QWidget *Control, const QString &Table, const QString &SearchField, const QString &Text,
                      const QString &ResultFields, const QString &DisplayFields = {}, const QString &Labels = {},
                      const QString &Filter = {}, const TFormClass &FormClass = {});
// Opens FormClass (owned by Control) for a new record, DefaultFieldName starting with
// DefaultText; when confirmed, Result gets the ResultFields of the new record.
void Novo(QWidget *Control, const TFormClass &FormClass, const QString &DefaultFieldName, const QString &DefaultText,
          const QString &ResultFields, QVariant &Result);

// Makes the record dialogs' search (ds::LookupDialog) open this dialog.
void Instala();

} // namespace fmDLLookup

class T_fmDLLookup : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLLookup(QWidget *parent = nullptr);

    QLineEdit *edLookup;
    TDBGrid *grLookup;
    QPushButton *buNovo;
    QPushButton *buEditar;
    QPushButton *buVisualizar;
    QLabel *lbProgresso;
    TQuery *qeLookup;
    TDataSource *dsLookup;

    QString Table;
    QString SearchField;
    QString Text;
    QString ResultFields;
    QString DisplayFields;
    QString Labels;
    QString Filter;
    fmDLLookup::TFormClass FormClass;
    QWidget *Control = nullptr;
    QString LastText;    // the search pattern of the last query
    QVariant Result;

    // ---- The rules, callable without a dialog
    // The query: the result fields of Table where the search column begins with the pattern
    // (ignoring case and accents) and Filter holds, in the order of DisplayFields; text
    // columns (textColumns, names without prefix) in Portuguese alphabetical order.
    static QString LookupSQL(const QString &Table, const QString &SearchField, const QString &ResultFields,
                             const QString &DisplayFields, const QString &Filter, const QString &Pattern,
                             const QStringList &textColumns);
    // The operator's text as a LIKE pattern: "*" is "%", "?" is "_".
    static QString PatternOf(const QString &text);
    // The typed pattern narrows the rows of the last query in memory: it extends the last
    // queried pattern (ignoring case and accents) and holds no wildcard.
    static bool Narrows(const QString &lastText, const QString &pattern);
    // Shows only the rows whose search column begins with the pattern, folded as the server
    // folds it; an empty pattern shows every row.
    static void Narrow(TDataSet *dataSet, const QString &SearchField, const QString &Pattern);
    // The wait after an opening: RecordCount × 0.333 ms while the dialog is active, else
    // RecordCount ÷ 10; none for administrators.
    static int OpeningWait(int recordCount, bool active);
    // The names of a ";" list without "table." prefixes and " desc" suffixes.
    static QStringList PlainNames(const QString &fields);

    // edLookupChange: narrows or queries again for the edit's text.
    void edLookupChange();

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void ControlEnter(QWidget *Sender) override;
    void buOKClick() override;

private:
    void buNovoClick();
    void buEditarClick();
    void query();
    void prepareColumns();
    void place();
    void wait(int ms);
    QStringList textColumns();

    bool typesRead_ = false;
    QStringList textColumns_;
};
