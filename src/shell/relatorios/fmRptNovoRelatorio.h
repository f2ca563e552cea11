#pragma once
// The report editor: registers a new report (ModoEdicao 1) or edits report Relatorio
// (ModoEdicao 2), testing its definition file on Leitura before it can be confirmed. Atualiza
// refreshes the report manager (called before the dialog closes).
//
// The row is written only on confirmation, and "&Confirmar" is enabled only while the file
// name names a definition file that the report manager accepts.

#include <QtWidgets/QWizard>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace funcoes2 {
class TConexaoLeitura;
}

class T_fmRptNovoRelatorio : public QWizard {
    Q_OBJECT
public:
    T_fmRptNovoRelatorio(int Relatorio, funcoes2::TConexaoLeitura *Leitura, std::function<void()> Atualiza,
          QWidget *parent = nullptr);

    // The file-name editor changed: tests the file when the text names one.
    void DBEdit4Change();
    // "&Confirmar": asks, writes the row on Yes, refreshes the manager and closes.
    void JvWizard1FinishButtonClick();

    void accept() override;

private:
    class TPagina;
    // Loads the report being edited (ModoEdicao 2) into the controls.
    void carrega();
    void grava();

    int relatorio_ = 0;
    int modo_ = 1;
    funcoes2::TConexaoLeitura *leitura_ = nullptr;
    std::function<void()> atualiza_;
    TPagina *pagina_ = nullptr;
    QComboBox *DBLookupComboBox1 = nullptr;   // "Grupo:"
    QLineEdit *DBEdit1 = nullptr;             // "Nome/Rótulo:"
    QLineEdit *DBEdit4 = nullptr;             // "Nome do Arquivo ..."
    QCheckBox *DBCheckBox1 = nullptr;         // PermVisualizar
    QCheckBox *DBCheckBox2 = nullptr;         // PermImprimir
    QCheckBox *DBCheckBox3 = nullptr;         // PermExportar
    QCheckBox *DBCheckBox4 = nullptr;         // auditar
    QCheckBox *DBCheckBox5 = nullptr;         // AtualizarTabelas
    QLabel *lbAviso = nullptr;                // why no report can be registered yet, when so
};
