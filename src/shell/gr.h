#pragma once
// gr: the grid browser (T_gr), the base of the windows that list the rows of one query in a
// grid and open a record dialog (a T_dg descendant) on the focused row to add, edit, delete
// or view it, with an export of the grid to a spreadsheet. A register embeds one as the detail
// list of the record it shows (the master field).
//
// Descendants set the SQL of qeDados and the dialog class (SetEditFormClass) in their
// constructor, and may add pages to pcGrade (filters by kind): the one grid moves to whichever
// page is active, and the page active when the window closes is active at the next opening.
// Filter controls go in pnFiltro, at the left.

#include "shell/fm.h"

#include <QtCore/QVariant>
#include <functional>

class QFrame;
class QPushButton;
class QTabWidget;
class QWidget;
class TDBGrid;
class TDataSet;
class TDataSource;
class TQuery;
class T_dg;

class T_gr : public T_fm {
    Q_OBJECT
public:
    // Makes the record dialog the buttons open, owned by the browser.
    using TEditFormClass = std::function<T_dg *(QWidget *owner)>;

    explicit T_gr(QWidget *parent = nullptr);
    ~T_gr() override;

    QFrame *pnCampos;
    QFrame *pnBotoes;
    QFrame *pnFiltro;
    QFrame *pnGrade;
    QTabWidget *pcGrade;
    QWidget *tsTodos;
    TDBGrid *grGrade;
    QPushButton *buNovo;
    QPushButton *buEditar;
    QPushButton *buExcluir;
    QPushButton *buVisualizar;
    QPushButton *buExcel;
    TQuery *qeDados;
    TDataSource *dsDados;

    TEditFormClass EditFormClass;
    template <typename D> void SetEditFormClass()
    {
        EditFormClass = [](QWidget *owner) -> T_dg * { return new D(owner); };
    }
    // The dialog class; the apology "formulário de edição não informado." when none was set.
    TEditFormClass CheckedEditFormClass() const;

    // The primary key of the main table of qeDados ("A;B"), read when the window is created.
    const QString &PrimaryKeyFields() const { return primaryKeyFields_; }
    // The fields that identify the grid's rows for the dialog (the primary key unless the
    // descendant says otherwise after creation).
    QString GridKeyFieldNames;

    // Embeds the browser as a detail list of FieldName: the window takes the name
    // Name() + "_" + FieldName (its settings apart from the stand-alone browser's) and the
    // grid never shows that field's column. The owner then sets MasterValue and calls Reopen.
    // An empty name only forgets the field.
    void SetMasterField(const QString &FieldName);
    const QString &MasterField() const { return masterField_; }
    QVariant MasterValue;
    // Closes and opens qeDados; its parameter named after the master field takes MasterValue.
    void Reopen();

    // The shown columns and rows of the grid written to a new spreadsheet named after the
    // window's caption in the spreadsheets' folder; returns the file (not yet opened).
    QString ExportGrid();

protected:
    void FormCreate() override;
    void closeEvent(QCloseEvent *event) override;

    virtual void pcGradeChange();
    virtual void buNovoClick();
    virtual void buEditarClick();
    virtual void buExcluirClick();
    virtual void buVisualizarClick();
    virtual void buExcelClick();

private:
    // The grid's dataset with its key fields, or the apology of the button.
    TDataSet *checkedGridRows(const QString &keyApology) const;
    void runDialog(const std::function<void(T_dg *)> &entry);
    void requery();
    void storePage();

    QString primaryKeyFields_;
    QString masterField_;
    bool pageStored_ = false;
};
