// fmDLSyncSchema: the dialog "Sincronizar estruturas".

#include "shell/fmDLSyncSchema.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/schema/SchemaFile.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Funcoes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

// Doubles as the dialog's object name and as the section of the local settings, and kFileKey as
// the edit's object name and the key within it. Changing either text loses the file name
// remembered from earlier runs.
const QString kSection = QStringLiteral("_fmDLSyncSchema");
const QString kFileKey = QStringLiteral("edFileName");

QFrame *separator(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    if (bold) {
        // font() gives read access only, so the weight is changed on a copy and the copy is set
        // back.
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

} // namespace

// Builds the controls inside the inherited pnCampos, then lays them out in one column with the
// header values in a small grid. Reading the last file has to stay at the end, because it writes
// into the edit and the three value labels.
T_fmDLSyncSchema::T_fmDLSyncSchema(QWidget *parent) : T_dl(parent)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Sincronizar estruturas"));

    QWidget *fields = pnCampos;
    lbFileName = label(fields, "lbFileName", QStringLiteral("Esquema de estrutura:"));
    edFileName = new QLineEdit(fields);
    edFileName->setObjectName(kFileKey);
    QAction *browseAction = edFileName->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    fm::Handle(browseAction, &QAction::triggered, this, [this] { browse(); });
    lbFileName->setBuddy(edFileName);
    bvSep1 = separator(fields, "bvSep1");
    lbLayout = label(fields, "lbLayout", QStringLiteral("Layout:"));
    dtLayout = label(fields, "dtLayout", {}, true);
    lbData = label(fields, "lbData", QStringLiteral("Data:"));
    dtData = label(fields, "dtData", {}, true);
    lbSchema = label(fields, "lbSchema", QStringLiteral("Esquema:"));
    dtSchema = label(fields, "dtSchema", {}, true);
    bvSep2 = separator(fields, "bvSep2");
    lbProgresso = label(fields, "lbProgresso", QStringLiteral(">>"));
    pbProgresso = new QProgressBar(fields);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso2 = new QProgressBar(fields);
    pbProgresso2->setObjectName(QStringLiteral("pbProgresso2"));
    // The number passed to progress.phase goes straight into this bar, so the phases of a run have
    // to stay within 0 to 5; QProgressBar ignores a value outside its range.
    pbProgresso2->setRange(0, 5);
    for (QProgressBar *bar : {pbProgresso, pbProgresso2}) {
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    auto *values = new QGridLayout;
    values->addWidget(lbLayout, 0, 0);
    values->addWidget(dtLayout, 0, 1);
    values->addWidget(lbData, 1, 0);
    values->addWidget(dtData, 1, 1);
    values->addWidget(lbSchema, 2, 0);
    values->addWidget(dtSchema, 2, 1);
    values->setColumnStretch(1, 1);
    auto *main = new QVBoxLayout(fields);
    main->addWidget(lbFileName);
    main->addWidget(edFileName);
    main->addWidget(bvSep1);
    main->addLayout(values);
    main->addWidget(bvSep2);
    main->addWidget(lbProgresso);
    main->addWidget(pbProgresso);
    main->addWidget(pbProgresso2);
    resize(420, minimumSizeHint().height());

    ShowReport = [](const QString &report) { Funcoes::EditText(report, false); };
    // The dialog is still hidden here, so a remembered file that has since vanished is passed over
    // by edFileNameAfterDialog and does not raise out of the constructor.
    openLastFile();
}

void T_fmDLSyncSchema::openLastFile()
{
    // Without a connection yet (the start-up found no database), the one of System.ini. It
    // outlives the dialog: it is the program's default connection from now on.
    if (!TConnection::Default()) {
        const QString connectionString = Funcoes::TIniFile(Funcoes::SystemIniFileName())
                                             .ReadString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"), {});
        auto *connection = new TConnection(connectionString, QCoreApplication::instance());
        connection->Open();
        // Made the default after Open has returned: if opening raises, no default is set and the
        // next dialog tries again.
        TConnection::SetDefault(connection);
    }
    const QString last = Funcoes::ReadLocalConfig(kSection, kFileKey, QString());
    if (!last.isEmpty()) {
        // The name goes into the edit before the file is looked at, so the user still sees the old
        // path when the file is gone.
        edFileName->setText(last);
        edFileNameAfterDialog(last);
    }
}

// Leaves by exception, which the callers count on: the code after a refuse call runs on the
// assumption that the check passed. The focus is moved first because nothing follows the throw.
void T_fmDLSyncSchema::refuse(const QString &message)
{
    edFileName->setFocus();
    throw Exception(message);
}

// The early returns leave the three header labels as they were. The file is read once, and its
// lines serve all three lookups.
void T_fmDLSyncSchema::edFileNameAfterDialog(const QString &fileName)
{
    if (fileName.trimmed().isEmpty()) {
        if (isVisible()) refuse(QStringLiteral("Por favor, informe o nome do arquivo de sincronização."));
        return;
    }
    if (!QFileInfo(fileName).isFile()) {
        if (isVisible()) refuse(QStringLiteral("Desculpe, o arquivo de sincronização não foi encontrado."));
        return;
    }
    const QStringList lines = SchemaFile::ReadLines(fileName);
    dtLayout->setText(SchemaFile::HeaderValue(lines, QStringLiteral("Layout")));
    dtSchema->setText(SchemaFile::HeaderValue(lines, QStringLiteral("Database")));
    dtData->setText(SchemaFile::HeaderDateTimeText(lines));
}

void T_fmDLSyncSchema::browse()
{
    // The current text is the starting point of the file dialog. Cancelling gives an empty name,
    // which leaves the edit and the shown header untouched.
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), edFileName->text(),
                                                        QStringLiteral("ZQ Sync Schema (*.zqs)"));
    if (chosen.isEmpty()) return;
    edFileName->setText(chosen);
    edFileNameAfterDialog(chosen);
}

void T_fmDLSyncSchema::resetProgress()
{
    pbProgresso->setValue(0);
    pbProgresso2->setValue(0);
    lbProgresso->setText(QStringLiteral(">>"));
}

void T_fmDLSyncSchema::buOKClick()
{
    const QString fileName = edFileName->text().trimmed();
    if (fileName.isEmpty()) refuse(QStringLiteral("Por favor, informe o nome do arquivo de sincronização."));
    if (!QFileInfo(fileName).isFile()) refuse(QStringLiteral("Desculpe, o arquivo de sincronização não foi encontrado."));
    Confirmed = true;
    // Stored before the run, so a file whose synchronisation fails is offered again the next time.
    Funcoes::WriteLocalConfig(kSection, kFileKey, fileName);

    DataBaseCompare::TSyncProgress progress;
    progress.step = [this](const QString &text) {
        lbProgresso->setText(text);
        // Run is called directly from this click handler, so the label would not repaint without
        // this call. User input is held back, which keeps a second click on OK from starting
        // another run inside the first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    progress.row = [this](int position, int count) {
        // The maximum goes first, or a position beyond the previous table's count would be
        // ignored. With a count of 0 the maximum becomes 1, because a range of 0 to 0 turns the
        // bar into a busy indicator.
        pbProgresso->setMaximum(qMax(count, 1));
        pbProgresso->setValue(position);
    };
    progress.phase = [this](int phase) { pbProgresso2->setValue(phase); };
    DataBaseCompare::TSyncResult result;
    try {
        Funcoes::StartWait();
        result = DataBaseCompare::TSchemaSync(progress).Run(fileName);
        Funcoes::StopWait();
    } catch (const Exception &e) {
        // The wait cursor and the bars are put back before refuse, which throws a new Exception
        // with the same text. The base handler is then not reached, so the dialog stays open for
        // another try.
        Funcoes::StopWait();
        resetProgress();
        refuse(e.message());
    }
    // A report with lines does not keep the dialog open: both branches go on to the base handler.
    if (!result.report.isEmpty()) ShowReport(result.report.join(u'\n'));
    else Funcoes::Mensagem(DataBaseCompare::kSuccessMessage);
    resetProgress();
    T_dl::buOKClick();
}

namespace fmDLSyncSchema {

bool SyncSchema()
{
    T_fmDLSyncSchema dialog(QApplication::activeWindow());
    dialog.exec();
    return dialog.Confirmed;
}

} // namespace fmDLSyncSchema
