#pragma once
// Shared by the base-form, dialog and form-helper tests: a private local-settings folder with
// a default connection that names it, and key presses sent where the operator's go.

#include "Teclado.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "shell/fm.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <utility>

class FormTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings_.Set());
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = true;
        Funcoes::InfoSessao().SemAcentuacao = true;
        fm::UserIsAdministrator = {};
        fm::SetMainForm(nullptr);
        boxes().clear();
    }
    void TearDown() override
    {
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        fm::UserIsAdministrator = {};
        settings_.Restore();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    static void showActive(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    static QString focusName()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QStringLiteral("(nenhum)");
    }
    // A key as the keyboard gives it, to the focused control (or the active window).
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    static void type(const QString &text)
    {
        Teclado::Digita(text);
    }
    static QString localConfig(const QString &section, const QString &key)
    {
        return Funcoes::ReadLocalConfig(section, key, QStringLiteral("(ausente)"));
    }

private:
    std::pair<bool, bool> savedTyping_{true, true};   // the session's CaixaAlta, SemAcentuacao
    PrivateLocalSettings settings_{QStringLiteral("Provider=SQLite;Data Source=/tmp/formularios.db")};
};
