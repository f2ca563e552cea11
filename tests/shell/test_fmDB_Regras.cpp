// The rule editor over the user groups, driven by the keyboard: only the groups 1 to 30 are
// offered, OK makes the value anew from the ticks, ">>" and "<<" are enabled by what is left to
// do, and Cancel leaves the value as it was: on both engines.

#include "ScriptedMessageBoxes.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "shell/fmDB_Regras.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <functional>

namespace {

class RuleEditor : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        Funcoes::CloseConfigIniFile();
        ScriptedMessageBoxes::current().clear();
        conn().Execute(q("CREATE TABLE Regras (Código SMALLINT NOT NULL PRIMARY KEY, Descrição VARCHAR(40) NOT NULL)"));
        RegisterCanonicalNames({q("Regras"), q("Código"), q("Descrição")});
        conn().Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (31, 'FORA DO LIMITE'), (5, 'CAIXAS'), "
                         "(0, 'NENHUM'), (1, 'ADMINISTRADORES'), (30, 'GERENTES'), (2, 'GARÇONS')"));
    }
    void TearDown() override
    {
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    static void press(int key, const QString &text = {})
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &up);
    }
    // Space on a button presses it; on the list it flips the tick of the current group.
    static void space() { press(Qt::Key_Space, q(" ")); }

    // Runs the editor on rules; whileShown drives it. Returns what Regras answered.
    static bool edit(int &rules, const std::function<void(T_fmDB_Regras *)> &whileShown)
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *w = OpenWindow<T_fmDB_Regras>();
            if (!w) return;
            poll.stop();
            ran = true;
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w)) ADD_FAILURE() << "the editor never became active";
            whileShown(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the editor stayed open";
                w->reject();
            }
        });
        poll.start();
        const bool confirmed = fmDB_Regras::Regras(rules);
        EXPECT_TRUE(ran) << "the editor was never shown";
        return confirmed;
    }
    static QStringList items(const T_fmDB_Regras *w)
    {
        QStringList list;
        for (int i = 0; i < w->lxRegras->count(); ++i)
            list << (w->lxRegras->item(i)->checkState() == Qt::Checked ? q("[x] ") : q("[ ] ")) + w->lxRegras->item(i)->text();
        return list;
    }
    static QString buttons(const T_fmDB_Regras *w)
    {
        return (w->buTodas->isEnabled() ? q(">>") : q("--")) + u' ' + (w->buNenhuma->isEnabled() ? q("<<") : q("--"));
    }

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
};

} // namespace

// Every group ticked from "all groups": the groups 0 and 31 are not offered; one group
// unticked from the keyboard, OK gives exactly the bits of the ticked groups, so the bits of
// no listed group (0, 31 and the absent ones) are gone.
TEST_P(RuleEditor, OnlyGroupsOneToThirtyAreOfferedAndOKRebuildsTheValue)
{
    int rules = 2147483647;
    const bool confirmed = edit(rules, [](T_fmDB_Regras *w) {
        EXPECT_EQ(w->windowTitle(), q("Regras"));
        EXPECT_EQ(items(w), (QStringList{q("[x] ADMINISTRADORES"), q("[x] GARÇONS"), q("[x] CAIXAS"), q("[x] GERENTES")}));
        EXPECT_EQ(buttons(w), q("-- <<"));
        w->lxRegras->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(w->lxRegras->currentRow(), 0);
        press(Qt::Key_Down);
        space();
        EXPECT_EQ(items(w).at(1), q("[ ] GARÇONS"));
        EXPECT_EQ(buttons(w), q(">> <<"));
        press(Qt::Key_F12);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(rules, (1 << 1) | (1 << 5) | (1 << 30));
}

// ">>" ticks all and is then disabled, "<<" clears all and is then disabled; Cancel keeps the
// value given.
TEST_P(RuleEditor, AllAndNoneFollowTheTicksAndCancelKeepsTheValue)
{
    int rules = 1 << 2;
    const bool confirmed = edit(rules, [](T_fmDB_Regras *w) {
        EXPECT_EQ(items(w), (QStringList{q("[ ] ADMINISTRADORES"), q("[x] GARÇONS"), q("[ ] CAIXAS"), q("[ ] GERENTES")}));
        EXPECT_EQ(buttons(w), q(">> <<"));
        w->buTodas->setFocus(Qt::OtherFocusReason);
        space();
        EXPECT_EQ(items(w), (QStringList{q("[x] ADMINISTRADORES"), q("[x] GARÇONS"), q("[x] CAIXAS"), q("[x] GERENTES")}));
        EXPECT_EQ(buttons(w), q("-- <<"));
        w->buNenhuma->setFocus(Qt::OtherFocusReason);
        space();
        EXPECT_EQ(items(w), (QStringList{q("[ ] ADMINISTRADORES"), q("[ ] GARÇONS"), q("[ ] CAIXAS"), q("[ ] GERENTES")}));
        EXPECT_EQ(buttons(w), q(">> --"));
        w->lxRegras->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_End);
        space();
        EXPECT_EQ(buttons(w), q(">> <<"));
        press(Qt::Key_Escape);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(rules, 1 << 2);
}

// No group at all: an empty list, both buttons disabled, and OK gives 0.
TEST_P(RuleEditor, WithoutGroupsTheListIsEmptyAndOKGivesNoBit)
{
    conn().Execute(q("DELETE FROM Regras WHERE Código BETWEEN 1 AND 30"));
    int rules = 1 << 3;
    EXPECT_TRUE(edit(rules, [](T_fmDB_Regras *w) {
        EXPECT_EQ(w->lxRegras->count(), 0);
        EXPECT_EQ(buttons(w), q("-- --"));
        press(Qt::Key_F12);
    }));
    EXPECT_EQ(rules, 0);
}

INSTANTIATE_ENGINES(RuleEditor);
