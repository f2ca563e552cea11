#pragma once
// fmCN: the master-record form (T_fmCN) under the large registers (customers, suppliers and
// employees, products). A search row at the top takes a code or a description: the code
// field's text handler (given by the descendant, one of the business search routines) turns
// it into a code, and the record of that code is loaded into the parameterised query qeDados.
// The first page "Cadastro" holds the record's fields; descendants add pages that show
// related data and load them in pcCamposChange. A tool bar runs the record actions the user's
// rights on the window allow (2 add, 4 edit, 8 delete, 32 print, 64 export), and the
// navigation buttons move along a single-field index of the table, one indexed look-up each.
//
// Descendants, in their constructor: give the code field with SetCodeField (its OnSetText is
// the search routine), set qeDados's SQL (its first parameter is the code) and put their
// controls on tsCampos. Opened through the record-dialog entry points (ExecuteEdit...) the
// search row is hidden and OK or Cancel close the window.

#include "shell/ds.h"

class QAction;
class QComboBox;
class QFrame;
class QTabWidget;
class QToolButton;
class TDBEdit;
class TMemTable;
class TQuery;

class T_fmCN : public T_ds {
    Q_OBJECT
public:
    explicit T_fmCN(QWidget *parent = nullptr);
    ~T_fmCN() override;

    // The steps along the selected index.
    enum TNavegacao { nvPrimeiro, nvAnterior, nvProximo, nvUltimo };

    // Declares the search row's code field (the first field of tbParametros) and returns it,
    // so the descendant gives it its text handler.
    TField *SetCodeField(const QString &name, TFieldType type, int size = 0);
    TField *CodeField() const { return codeField_; }
    // The user's rights on this window class as bits; every bit when it is not registered.
    int FormAccess() const { return formAccess_; }
    // Moves to the neighbouring record along the index chosen in cbIndices; nothing when no
    // index is chosen, the index has several fields or there is no record that way.
    void NavigateByIndex(TNavegacao direction);

    // ---- components
    QFrame *pnTopo;
    QToolButton *buLocalizar;
    TDBEdit *dbedbCodigo;
    TDBEdit *dbedbDescricao;
    QWidget *tbFerramentas;
    QToolButton *buNovo, *buEditar, *buExcluir, *buImprimir, *buMSExcel;
    QTabWidget *pcCampos;
    QWidget *tsCampos;
    QFrame *pnNavegacao;
    QToolButton *buPrimeiro, *buAnterior, *buProximo, *buUltimo;
    QComboBox *cbIndices;
    TMemTable *tbParametros;
    TField *tbParametrosDescricao;
    TDataSource *dsParametros;
    TQuery *qeDados;
    QAction *acNovo, *acNovoCopia, *acEditar, *acExcluir, *acImprimir, *acMSExcel, *acConsultas, *acPrimeiro,
        *acAnterior, *acProximo, *acUltimo;

    void done(int result) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void ControlEnter(QWidget *Sender) override;
    void buOKClick() override;

    virtual void buLocalizarClick();
    virtual void dsParametrosDataChange(TField *Field);
    virtual void dsDadosDataChange(TField *Field);
    virtual void qeDadosAfterPost(TDataSet *DataSet);
    // The descendant's own check before a deletion; raising keeps the row.
    virtual void qeDadosBeforeDelete(TDataSet *DataSet) {}
    virtual void tbParametrosAfterOpen(TDataSet *DataSet);
    virtual void dbedbCodigoEnter();
    virtual void acNovoExecute();
    virtual void acEditarExecute();
    virtual void acExcluirExecute();
    virtual void acImprimirExecute() {}
    virtual void acMSExcelExecute() {}
    // The page that became active loads its data here.
    virtual void pcCamposChange() {}

private:
    void buildActions();
    void buildLayout();
    void loadIndexes();
    void showCadastro();
    void focusFirstOfPage();
    void updateActions();
    // Forgets what the code edit holds untyped ("*" offered on entry), so leaving it starts no
    // search.
    void dropTypedCode();

    TField *codeField_ = nullptr;
    int formAccess_ = -1;
    bool deleteCheckWrapped_ = false;
    bool searchRow_ = false;   // opened on the search row (not through a record-dialog entry point)
};
