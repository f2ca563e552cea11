#pragma once
// The parameter wizard: creates (ModoEdicao 1), edits (2) or deletes (3) a parameter of report
// Relatorio; a look-up statement is tried on Leitura before it is kept.
//
// Pages, in order (a disabled page is skipped): delete, edit, new, label, type, look-up
// statement, return field, default value. Only the page of the mode opens the way; the
// statement and return-field pages are enabled for the type "SQL" (code 1) only. Nothing is
// written before "&Concluir" is confirmed.

#include "core/db/Conexao.h"

#include <QtWidgets/QWizard>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptNovoParametro : public QWizard {
    Q_OBJECT
public:
    T_fmRptNovoParametro(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);
    ~T_fmRptNovoParametro() override;

    // Page ids, in the order the pages come.
    enum TPagina {
        JvWizardWelcomePage3,   // delete
        JvWizardWelcomePage2,   // edit
        JvWizardWelcomePage1,   // new
        JvWizardInteriorPage1,  // label
        JvWizardInteriorPage2,  // type
        JvWizardInteriorPage3,  // look-up statement
        JvWizardInteriorPage4,  // return field
        JvWizardInteriorPage5,  // default value
        NumeroDePaginas
    };
    bool PaginaHabilitada(int Pagina) const { return habilitada_[Pagina]; }

    // The look-up statement as last tried (qrSQL): its field names and rows.
    const TSqlRows &qrSQL() const { return qrSQL_; }

    int nextId() const override;
    bool validateCurrentPage() override;
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // "Next" of each page that checks before moving on; false stops the move.
    bool JvWizardWelcomePage1NextButtonClick();
    bool JvWizardWelcomePage2NextButtonClick();
    bool JvWizardInteriorPage2NextButtonClick();
    bool JvWizardInteriorPage3NextButtonClick();
    // "&Concluir" of the default-value page and of the delete page.
    void JvWizardInteriorPage5FinishButtonClick();
    void JvWizardWelcomePage3FinishButtonClick();

    // tbParametros: the parameter's row into the controls.
    void abreParametro(int Codigo);
    // The return-field list from qrSQL, choosing the stored field or else the second one.
    void preencheCampos();
    void botoesDaPagina(int Pagina);
    void paraPrimeira();
    void paraUltima();
    funcoes2::TConexaoLeitura &leitura();

    int relatorio_ = 0;
    int modo_ = 1;
    funcoes2::TConexaoLeitura *leitura_ = nullptr;
    std::unique_ptr<funcoes2::TConexaoLeitura> leituraPropria_;
    bool habilitada_[NumeroDePaginas] = {};

    // tbParametros: the row being edited (codigo 0: a new one) and its fields that have no
    // control of their own.
    int codigo_ = 0;
    int tipo_ = 1;
    QString campoRetorno_;
    // tbDados.Parametro: the parameter chosen on the delete or edit page (0: none).
    int parametro_ = 0;
    TSqlRows qrSQL_;
    bool sqlAvaliado_ = false;

    QComboBox *DBLookupComboBox3 = nullptr;   // delete: the report's parameters
    QComboBox *DBLookupComboBox2 = nullptr;   // edit: the report's parameters
    QLineEdit *DBEdit1 = nullptr;             // Nome
    QLineEdit *DBEdit2 = nullptr;             // Rotulo
    QComboBox *DBLookupComboBox1 = nullptr;   // Tipo
    QPlainTextEdit *DBMemo1 = nullptr;        // SQL
    QComboBox *DBComboBox1 = nullptr;         // CampoRetorno
    QLineEdit *DBEdit3 = nullptr;             // ValorPadrao
};
