#pragma once
// fmDLBackup: the daily backup's schedule ("Backup's (Cópias de segurança)"), one shared
// setting of all computers (Backups::ValorAgendamento). The folder edit shows "(Default)" for
// the program's own folder of backups; it empties when entered and gets it back when left
// empty. With the daily backup off, OK stores the other values as they stand, unchecked.

#include "shell/fmDL.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class T_fmDLBackup : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLBackup(QWidget *parent = nullptr);

    QCheckBox *cbBackup;
    QLabel *lbRemover;
    QLineEdit *edRemover;
    QLabel *lbRemover2;
    QLabel *lbPasta;
    QLineEdit *edPasta;

protected:
    void FormShow() override;
    void buOKClick() override;
    void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void cbBackupClick();
    void edPastaEnter();
    void edPastaExit();
};
