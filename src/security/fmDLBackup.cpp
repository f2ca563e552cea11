/*
 * Edits the daily backup schedule, which is stored as a single text in the system settings.
 * Showing the form parses that text into the check box, the number of days and the folder; OK
 * checks the edits when the backup is on, joins the three values back into one text and writes it.
 * The check box governs which controls are enabled, and an event filter on the folder edit swaps
 * the default marker in and out as the focus moves.
 */
#include "security/fmDLBackup.h"

#include "core/config/FuncoesConfig.h"
#include "core/values/FuncoesVariantes.h"
#include "security/Backups.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {
// Stands for an empty folder on screen. FormShow, edPastaEnter and edPastaExit rely on this exact
// text, so it must stay one shared constant.
const QString kPadrao = QStringLiteral("(Default)");
}

T_fmDLBackup::T_fmDLBackup(QWidget *parent) : T_fmDL(parent)
{
    setObjectName(QStringLiteral("_fmDLBackup"));
    setWindowTitle(QStringLiteral("Backup's (Cópias de segurança)"));
    cbBackup = new QCheckBox(QStringLiteral("&Backup diário"));
    cbBackup->setObjectName(QStringLiteral("cbBackup"));
    edRemover = new QLineEdit;
    edRemover->setObjectName(QStringLiteral("edRemover"));
    // Four characters allow at most 9999 days; whether they form a number is checked on OK.
    edRemover->setMaxLength(4);
    lbRemover = new QLabel(QStringLiteral("Remover backups antigos após: "));
    lbRemover->setObjectName(QStringLiteral("lbRemover"));
    lbRemover->setBuddy(edRemover);
    lbRemover2 = new QLabel(QStringLiteral("dia(s)"));
    lbRemover2->setObjectName(QStringLiteral("lbRemover2"));
    edPasta = new QLineEdit;
    edPasta->setObjectName(QStringLiteral("edPasta"));
    // a folder path: its letters must stay as typed on a file system that tells them apart
    fm::KeepTypedText(edPasta);
    edPasta->setMaxLength(260);
    lbPasta = new QLabel(QStringLiteral("Pasta:"));
    lbPasta->setObjectName(QStringLiteral("lbPasta"));
    lbPasta->setBuddy(edPasta);
    // The widgets were created without a parent; placing them in the layout of pnCampos makes that
    // panel their parent and owner.
    auto *grade = new QGridLayout(pnCampos);
    grade->addWidget(cbBackup, 0, 0, 1, 3);
    grade->addWidget(lbRemover, 1, 0);
    grade->addWidget(edRemover, 1, 1);
    grade->addWidget(lbRemover2, 1, 2);
    grade->addWidget(lbPasta, 2, 0);
    grade->addWidget(edPasta, 2, 1, 1, 2);
    grade->setColumnStretch(1, 1);
    grade->setRowStretch(3, 1);
    resize(420, 150);
    connect(cbBackup, &QCheckBox::toggled, this, [this] { cbBackupClick(); });
    // The form needs the filter to learn of focus changes in the edit, as QLineEdit has no signal
    // for gaining the focus.
    edPasta->installEventFilter(this);
}

void T_fmDLBackup::FormShow()
{
    T_fmDL::FormShow();
    const Backups::TAgendamento a =
        Backups::LeAgendamento(Funcoes::ReadSystemConfig(0, Backups::Secao, Backups::ValorAgendamento, QString()));
    cbBackup->setChecked(a.Ativo);
    edRemover->setText(QString::number(a.Remover));
    edPasta->setText(a.Pasta.isEmpty() ? kPadrao : a.Pasta);
    // Called directly as well, because toggled is not emitted when setChecked leaves the box as it
    // was; otherwise a form opened with the backup off could keep the edits enabled.
    cbBackupClick();
}

void T_fmDLBackup::cbBackupClick()
{
    const bool ativo = cbBackup->isChecked();
    // The casts give the list a single element type, which the loop needs because the controls are
    // of different classes.
    for (QWidget *w : {static_cast<QWidget *>(edRemover), static_cast<QWidget *>(edPasta),
                       static_cast<QWidget *>(lbRemover2)})
        w->setEnabled(ativo);
}

void T_fmDLBackup::edPastaEnter()
{
    if (edPasta->text() == kPadrao) edPasta->clear();
}

void T_fmDLBackup::edPastaExit()
{
    // Blanks count as empty too: an edit holding three spaces gets the marker back.
    if (edPasta->text().trimmed().isEmpty()) edPasta->setText(kPadrao);
}

bool T_fmDLBackup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edPasta) {
        if (event->type() == QEvent::FocusIn) edPastaEnter();
        else if (event->type() == QEvent::FocusOut) edPastaExit();
    }
    // The event is passed on after the text is swapped, so the edit still handles its own focus
    // change.
    return T_fmDL::eventFilter(watched, event);
}

void T_fmDLBackup::FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad)
{
    // A folder's name is told apart by its case and accents: it stays as typed, whatever the
    // session's rules for letters.
    if (QApplication::focusWidget() == edPasta) return;
    T_fmDL::FormKeyPress(Key, Shift, Keypad);
}

void T_fmDLBackup::buOKClick()
{
    // The results are not examined, so a refused value keeps the setting from being written only
    // by an exception out of ValidateCtrl. Both checks must therefore stay ahead of the write.
    if (cbBackup->isChecked()) {
        FuncoesForm::ValidateCtrl(edRemover, QStringLiteral("Dias para remoção"), Funcoes::varInteger);
        FuncoesForm::ValidateCtrl(edPasta, QStringLiteral("Pasta de backup"), Funcoes::varString);
    }
    // The folder goes as shown, so TextoDoAgendamento can receive the "(Default)" marker itself.
    Funcoes::WriteSystemConfig(0, Backups::Secao, Backups::ValorAgendamento,
                               Backups::TextoDoAgendamento(cbBackup->isChecked(), edRemover->text(), edPasta->text()));
    T_fmDL::buOKClick();
}
