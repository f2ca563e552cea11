#pragma once
// UFormSearch: the search form (TFormSearch) of the report parameters. It lists the rows of a
// statement, read-only on a second connection, in a grid; the operator narrows them with a
// filter text per column (typed in "Texto do Filtro:" or straight into the grid), every
// column's text applying together, and confirms a row: the form answers its key field.
//
// Typed texts never reach SQL: they become a filter of the dataset in memory, quoted as its
// literals.

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class TConnection;
class TDataSource;
class TDBGrid;
class TObjStrings;
class TQuery;

namespace funcoes2 {
class TConexaoLeitura;
}

class TFormSearch : public QDialog {
    Q_OBJECT
public:
    // The form, empty: Busca opens and shows it.
    explicit TFormSearch(const QString &Caption, const QString &KeyField, QWidget *parent = nullptr);
    ~TFormSearch() override;

    // The whole search: opens Statement on a read-only second connection to the database of
    // Connection and shows the form modally. Confirmed: Result := the key field's text in the
    // chosen row, trimmed, and true. Cancelled: Result unchanged, false. A statement that
    // cannot be opened (or is no query) shows "Erro na abertura do form de busca." and leaves
    // Result unchanged.
    static bool Busca(TConnection *Connection, QString &Result, const QString &Caption, const QString &KeyField,
                      const QString &Statement, QWidget *parent = nullptr);
    // The same on an open read-only connection, the statement's parameters bound to Values in
    // their order.
    static bool Busca(funcoes2::TConexaoLeitura &Leitura, QString &Result, const QString &Caption, const QString &KeyField,
                      const QString &Statement, const QVariantList &Values, QWidget *parent = nullptr);

    TDBGrid *DBGrid1;
    QLabel *Label1;
    QComboBox *ComboFields;
    QLabel *Label2;
    QLineEdit *EditSearch;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    QStatusBar *bar;
    QLabel *barPanel;            // the status bar's one panel
    TQuery *rs;
    TDataSource *ds;
    TObjStrings *ObjCampoChave;  // the key field's name
    TObjStrings *ObjFiltros;     // "field=text" per field with a filter text

    // The filter text kept for a field (empty when none).
    QString FiltroDe(const QString &field) const;
    // The grid column whose title is bold (-1 before the statement is open).
    int ColunaEmNegrito() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void abre(TConnection *connection, const QString &statement);
    void abre(funcoes2::TConexaoLeitura &leitura, const QString &statement, const QVariantList &values);
    // Opens the rows with Abre and shows the form; the key field's text of the chosen row when
    // confirmed. A failure says so and leaves Result as it was.
    bool mostra(QString &Result, const std::function<void()> &Abre);
    // Makes field `index` the one the filter text is for; the grid's current cell stays.
    void escolheCampo(int index);
    void rsAfterScroll();
    void EditSearchChange();
    bool DBGrid1KeyPress(QKeyEvent *event);
    void focaBotao();

    std::unique_ptr<funcoes2::TConexaoLeitura> leitura_;
    bool filtrando_ = false;     // the grid follows a new filter: its moves are not the operator's
};
