/*
 * Drives the schema synchronisation dialog, first through its handlers and then through the
 * keyboard, over a fixture that supplies sample files and records the message boxes. The first
 * test takes a file from its choice to OK: the header labels fill, an empty and a missing file
 * name are refused, and a good one ends confirmed. A second dialog is built afterwards because it
 * must start from the name the first one accepted. The other test sends F12 and Esc to the file
 * name field and checks what stays open.
 */
#include "SchemaSamples.h"
#include "TestHelpers.h"
#include "core/schema/SchemaSync.h"
#include "shell/fmDLSyncSchema.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace DataBaseCompare;
using namespace SchemaSamples;

namespace {

// The dialog over the synchronisation's fixture.
class SyncSchemaDialog : public SchemaSyncTest {};

} // namespace

TEST_P(SyncSchemaDialog, DialogShowsTheFileAndEndsWithTheSuccessMessage)
{
    const QString path = shipped("v1.zqs", kVersion1);
    {
        T_fmDLSyncSchema dialog;
        EXPECT_TRUE(dialog.edFileName->text().isEmpty());
        dialog.edFileNameAfterDialog(dir_.filePath(q("nenhum.zqs")));   // hidden: nothing happens
        dialog.edFileNameAfterDialog(path);
        EXPECT_EQ(dialog.dtLayout->text(), q("1"));
        EXPECT_EQ(dialog.dtSchema->text(), q("Teste"));
        EXPECT_TRUE(dialog.dtData->text().startsWith(q("01/03/2024"))) << dialog.dtData->text().toStdString();
        EXPECT_TRUE(dialog.dtData->font().bold());

        dialog.edFileName->setText(QString());
        // setText bypasses edFileNameAfterDialog, so OK has to judge the name by itself.
        EXPECT_EQ(MessageOf([&] { dialog.buOKClick(); }), q("Por favor, informe o nome do arquivo de sincronização."));
        EXPECT_FALSE(dialog.Confirmed);
        dialog.edFileName->setText(dir_.filePath(q("nenhum.zqs")));
        EXPECT_EQ(MessageOf([&] { dialog.buOKClick(); }), q("Desculpe, o arquivo de sincronização não foi encontrado."));

        QString shown;
        dialog.ShowReport = [&](const QString &report) { shown = report; };
        dialog.edFileName->setText(path);
        dialog.buOKClick();
        EXPECT_TRUE(dialog.Confirmed);
        EXPECT_TRUE(shown.isEmpty());
        // With no box recorded, value(-1) gives an empty string, so the comparison fails instead
        // of reading outside the list.
        EXPECT_EQ(boxes_->texts().value(boxes_->texts().size() - 1), kSuccessMessage);
        EXPECT_EQ(dialog.lbProgresso->text(), q(">>"));
    }
    {
        // The file chosen last is offered again; a file without DateTime shows "?".
        T_fmDLSyncSchema dialog;
        EXPECT_EQ(dialog.edFileName->text(), path);
        EXPECT_EQ(dialog.dtSchema->text(), q("Teste"));
        const QString undated = dir_.filePath(q("sem data.zqs"));
        QStringList lines = readText(path).split(u'\n');
        // Only the DateTime lines go, so the copy differs from the good file in nothing else.
        lines.removeIf([](const QString &l) { return l.startsWith(q("DateTime"), Qt::CaseInsensitive); });
        writeText(undated, lines.join(u'\n'));
        dialog.edFileNameAfterDialog(undated);
        EXPECT_EQ(dialog.dtData->text(), q("?"));
    }
}

TEST_P(SyncSchemaDialog, F12RunsTheChecksOfOkAndEscCancels)
{
    T_fmDLSyncSchema dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(dialog.edFileName->parentWidget(), dialog.pnCampos);
    dialog.edFileName->setFocus();
    // The key goes to the field inside pnCampos, not to the dialog, so it must travel up through
    // the panel to be handled.
    QTest::keyClick(dialog.edFileName, Qt::Key_F12);
    EXPECT_EQ(boxes_->texts(), QStringList{q("Por favor, informe o nome do arquivo de sincronização.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.Confirmed);
    EXPECT_TRUE(dialog.edFileName->hasFocus());

    QTest::keyClick(dialog.edFileName, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Still the one box of F12: cancelling runs no check of the empty name.
    EXPECT_EQ(boxes_->shown().size(), 1);
}

INSTANTIATE_ENGINES(SyncSchemaDialog);
