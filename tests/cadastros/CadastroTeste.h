#pragma once
// The registers of reference tables on the whole schema, driven from the keyboard: the form
// under test, its controls by objectName and the keys a person presses.

#include "Teclado.h"
#include "ScriptedMessageBoxes.h"
#include "SchemaDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/cadastros/fmDBSimples.h"

#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

class CadastroTeste : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        Constantes::InitConstantes();
    }
    void TearDown() override
    {
        delete form;
        form = nullptr;
        Funcoes::SetUnidadeExclusivaReader({});
        Funcoes::ResetConfig();
        FuncoesInfo::FinalizaFuncoesInfo();
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        SchemaDatabaseTest::TearDown();
    }
    bool Pronto() { return !IsSkipped() && !HasFatalFailure(); }

    // This database as a branch's (unit 2) instead of the head office's.
    static void Filial()
    {
        Funcoes::SetUnidadeExclusivaReader([] { return 2; });
        Funcoes::ResetConfig();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    static QVariant coluna(const QString &sql) { return DataBase::QueryServer(sql); }

    // Shows the register (it takes ownership) and waits until it is active.
    void abre(T_fmDBSimples *registro)
    {
        form = registro;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        ASSERT_TRUE(form->tbDados->Active());
    }
    QWidget *controle(const char *name) const { return form->findChild<QWidget *>(QString::fromLatin1(name)); }
    template <typename W> W *controle(const char *name) const { return form->findChild<W *>(QString::fromLatin1(name)); }
    TField *campo(const char *name) const { return form->tbDados->FieldByName(QString::fromUtf8(name)); }

    void foco(const char *name)
    {
        QWidget *w = controle(name);
        ASSERT_NE(w, nullptr) << name;
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), w) << name;
    }
    static void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    // Types text (accented letters too) into the focused control.
    static void digita(const QString &text)
    {
        Teclado::Digita(text);
    }
    static void digita(const char *text) { digita(QString::fromUtf8(text)); }
    // Selects what an edit holds and types over it.
    void redigita(const char *name, const char *text)
    {
        foco(name);
        QTest::keyClick(controle(name), Qt::Key_A, Qt::ControlModifier);
        digita(text);
    }
    // A shortcut as the keyboard gives it to the window (Ctrl+A adds, Ctrl+M modifies...).
    void atalho(QKeySequence keys)
    {
        QTest::keySequence(form, keys);
        QApplication::processEvents();
    }
    // Selects what an edit holds and deletes it.
    void apaga(const char *name)
    {
        foco(name);
        QTest::keyClick(controle(name), Qt::Key_A, Qt::ControlModifier);
        tecla(Qt::Key_Delete);
    }
    // Ctrl+M asks for the code of the row to modify.
    void modifica(const char *codigo)
    {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_M));
        redigita("edCodigo", codigo);
        confirma();
        ASSERT_EQ(form->tbDados->State(), dsEdit);
        ASSERT_EQ(campo("Código")->AsString(), QString::fromUtf8(codigo));
    }
    static int inteiro(const char *sql) { return Funcoes::VarAsInteger(coluna(QString::fromUtf8(sql))); }
    // F12: OK.
    void confirma()
    {
        tecla(Qt::Key_F12);
        QApplication::processEvents();
    }

    T_fmDBSimples *form = nullptr;

private:
    std::pair<bool, bool> savedTyping_;
};
