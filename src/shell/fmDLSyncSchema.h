#pragma once
// fmDLSyncSchema: the dialog "Sincronizar estruturas" that picks the schema file (.zqs), shows
// its header and runs the synchronisation (DataBaseCompare::TSchemaSync) with its progress.
//
// It stands on a plain QDialog for now: the dialog bases live in a higher layer; it moves onto
// T_dl when the start-up that opens it moves there. Its handlers are public so that tests
// drive them without showing the window.

#include <QtWidgets/QDialog>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class T_fmDLSyncSchema : public QDialog {
    Q_OBJECT
public:
    explicit T_fmDLSyncSchema(QWidget *parent = nullptr);

    // OK set it: the file name passed its checks (the synchronisation may still have failed).
    bool Confirmed() const { return confirmed_; }

    // Shows the header of the file: while the dialog is showing, an empty name or a missing
    // file focuses the edit and raises; hidden, they do nothing.
    void edFileNameAfterDialog(const QString &fileName);
    // The run: checks, remembers the file name, synchronises, shows the report or the success
    // message, closes. Refusals and the file's errors raise with the edit focused.
    void buOKClick();

    // What shows the failure report: Funcoes::EditText unless replaced.
    std::function<void(const QString &report)> ShowReport;

    QLabel *lbFileName;
    QLineEdit *edFileName;
    QLabel *lbLayout, *dtLayout;
    QLabel *lbData, *dtData;
    QLabel *lbSchema, *dtSchema;
    QLabel *lbProgresso;
    QProgressBar *pbProgresso;
    QProgressBar *pbProgresso2;
    QFrame *bvSep1, *bvSep2;
    QPushButton *buOK;
    QPushButton *buCancelar;

private:
    void FormCreate();
    void browse();
    [[noreturn]] void refuse(const QString &message);
    void resetProgress();

    bool confirmed_ = false;
};

namespace fmDLSyncSchema {
// Creates the dialog, shows it modally and frees it: true when OK confirmed a file.
bool SyncSchema();
} // namespace fmDLSyncSchema
