#pragma once
// fmDLSyncSchema: the dialog "Sincronizar estruturas" that picks the schema file (.zqs), shows
// its header and runs the synchronisation (DataBaseCompare::TSchemaSync) with its progress.
//
// A T_dl: OK and Cancel in the bar along the bottom, F12 presses OK, Esc presses Cancel. OK
// sets Confirmed once the file name passed its checks (the synchronisation may still have
// failed). Its handlers are public so that tests drive them without showing the window.

#include "shell/dl.h"

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;

class T_fmDLSyncSchema : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLSyncSchema(QWidget *parent = nullptr);

    // Shows the header of the file: while the dialog is showing, an empty name or a missing
    // file focuses the edit and raises; hidden, they do nothing.
    void edFileNameAfterDialog(const QString &fileName);
    // The run: checks, remembers the file name, synchronises, shows the report or the success
    // message, closes. Refusals and the file's errors raise with the edit focused.
    void buOKClick() override;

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

private:
    void openLastFile();
    void browse();
    [[noreturn]] void refuse(const QString &message);
    void resetProgress();
};

namespace fmDLSyncSchema {
// Creates the dialog, shows it modally and frees it: true when OK confirmed a file.
bool SyncSchema();
} // namespace fmDLSyncSchema
