/*
 * Drives one form per test through its real window, with focus changes, typed keys and shortcuts,
 * and answers its message boxes from a script. SetUp prepares session, hooks and rows; the test
 * calls abre() before any helper that touches the form; TearDown undoes it all in reverse
 * dependency. Session and hooks are shared by the whole process, so a derived fixture that
 * overrides SetUp or TearDown has to call these too. An ASSERT inside a helper ends that helper
 * alone, and the test body runs on.
 */
#pragma once
// The registers of customers and suppliers driven from the keyboard, on both engines: one
// branch, one customer group ("G1", not a favourite), two customer types (the second the
// favourite), a collecting agent, the logged-in user MARIA (supplier 10, an administrator),
// customers 0 "(GERAL)", 7 "ANA" and 8 "BETO", and the histories 1.01 (of customer 7) and
// 2.01.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "customers/fmCNFavorecidosClientes.h"
#include "customers/fmCNFavorecidosFornecedores.h"
#include "customers/fmCNFavorecidosVendedores.h"
#include "customers/fmDLEMail.h"
#include "customers/fmAgenda.h"
#include "customers/grOcorrencias.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesFinanceiras.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fmCNZExclusao.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtCore/QMap>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;


// Members of a class template are compiled only when used, so a Form without qeDados, acNovo or
// acExcluir still fits here as long as its tests leave busca(), novo(), campo() and exclui()
// alone.
template <typename Form> class FixtureDeFavorecidos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base ends only the base's SetUp, so it has to be tested
        // again here, and in derived fixtures likewise.
        if (IsSkipped() || HasFatalFailure()) return;
        esquece();
        Constantes::InitConstantes();
        // Copied before TrocaUsuario changes the shared session, so that TearDown can put the
        // earlier one back.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().TrocaUsuario(u"10"_s, u"MARIA"_s, 1u | (1u << 1));   // an administrator
        TDireitos::MyFormAccessHook = [](const QString &) { return -1; };
        TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
        FuncoesBusca::VerificaSenha = Senhas::VerificaSenha;
        // The hook is handed a plain QObject; one that is null or no widget gives a null field
        // instead of reaching FuncoesForm.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Rows come before those that name them: group, type and agent before the customers,
        // customer 7 before history 1.01.
        for (const char *sql : {
                 "INSERT INTO Grupos (Código, Descrição, Favorito) VALUES ('G1', 'GERAL', 0)",
                 "INSERT INTO TiposDeCliente (Código, Descrição, Favorito) VALUES (1, 'VAREJO', 0), (2, 'ATACADO', 1)",
                 "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança) VALUES (1, 'CARTEIRA', 0)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (10, 'MARIA', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Unidade, Grupo, TipoDeCliente, AgenteCobrador) VALUES "
                 "(0, '(GERAL)', 1, 1, 'G1', 1, 1), (7, 'ANA', 1, 1, 'G1', 1, 1), (8, 'BETO', 1, 1, 'G1', 1, 1)",
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras, Cliente) VALUES "
                 "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647, 7), ('2.01', 'ALUGUEL', '201', 1, -1, 0, 2147483647, NULL)",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (1, 'DINHEIRO', 1, 'DIN', 1)",
             })
            conn().Execute(QString::fromUtf8(sql));
        Funcoes::ResetConfig();
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        // Goes first, while the session, the hooks and the database the form works with are still
        // in place. After a skip the pointer is null and the delete does nothing.
        delete form;
        // A skipped SetUp never filled sessao_, and restoring it would overwrite the real session
        // with an empty one.
        if (!IsSkipped()) {
            TDireitos::MyFormAccessHook = {};
            TDireitos::UserAccessHook = {};
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::VerificaSenha = {};
            Funcoes::InfoSessao() = sessao_;
            esquece();
        }
        SchemaDatabaseTest::TearDown();
    }
    static void esquece()
    {
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesBusca::FinalizaFuncoesBusca();
        FuncoesFinanceiras::FinalizaFuncoesFinanceiras();
        FuncoesGerais::NumeroDeUnidades(true);
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // First column of the first row. No row gives an invalid QVariant, which conta() turns into 0,
    // so a count of 0 and an empty result look the same there.
    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return conn().Select(sql, params).rows.value(0).value(0);
    }
    int conta(const QString &sql, const QVariantList &params = {}) { return valor(sql, params).toInt(); }

    // Typed keys need an active window, hence the wait. Call it once a test, since TearDown
    // deletes just the form held last.
    void abre()
    {
        form = new Form;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Fails the test but still returns null when no child has that name, so callers check the
    // pointer.
    QWidget *controle(const QString &nome) const
    {
        QWidget *w = form->template findChild<QWidget *>(nome);
        EXPECT_NE(w, nullptr) << nome.toStdString();
        return w;
    }
    void foca(const QString &nome)
    {
        QWidget *w = controle(nome);
        ASSERT_TRUE(w && w->isEnabled()) << nome.toStdString();
        // the page that holds it comes to the front, whatever the form's page control
        const QList<QTabWidget *> paginas = form->template findChildren<QTabWidget *>();
        // Climbs from the control to the window. indexOf() is 0 or more only where p is itself a
        // page, so with nested tabs the inner page and then the outer one are raised.
        for (QWidget *p = w; p; p = p->parentWidget())
            for (QTabWidget *t : paginas)
                if (t->indexOf(p) >= 0) t->setCurrentWidget(p);
        w->setFocus(Qt::OtherFocusReason);
        // Leaving the previous control can run its exit handling; if that keeps or moves the
        // focus, the failure names the control that was wanted.
        ASSERT_EQ(QApplication::focusWidget(), w) << nome.toStdString();
    }
    // Replaces the content and leaves the control with Tab, so that whatever the form does on exit
    // has run by the time this returns.
    void digita(const QString &nome, const QString &texto)
    {
        foca(nome);
        if (auto *ed = qobject_cast<QLineEdit *>(controle(nome))) ed->selectAll();
        // Only an editable combo box has a line edit; the others take the keys as a search among
        // their items.
        if (auto *cb = qobject_cast<QComboBox *>(controle(nome)); cb && cb->lineEdit()) cb->lineEdit()->selectAll();
        // Typing an empty text would leave the selected content standing, so Delete clears it.
        if (texto.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
        else Teclado::Digita(texto);
        Teclado::Pressiona(Qt::Key_Tab);
    }
    // Looks a record up by its code as the user does: busca(7) types "/7" and Return over the old
    // code, then checks that the dataset stands on 7.
    void busca(int codigo)
    {
        foca(u"dbedbCodigo"_s);
        static_cast<QLineEdit *>(controle(u"dbedbCodigo"_s))->selectAll();
        Teclado::Digita(u'/' + QString::number(codigo));
        Teclado::Pressiona(Qt::Key_Return);
        ASSERT_EQ(form->qeDados->FieldByName(u"Código"_s)->AsInteger(), codigo);
    }
    void atalho(QAction *acao)
    {
        // A disabled action ignores its shortcut without a word, and the test would fail later,
        // far from the cause.
        ASSERT_TRUE(acao->isEnabled()) << acao->objectName().toStdString();
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), acao->shortcut());
        QApplication::processEvents();
    }
    void novo()
    {
        atalho(form->acNovo);
        ASSERT_EQ(form->qeDados->State(), dsInsert);
    }
    // OK from the keyboard. A saved new row starts the next one, as the register does.
    void ok() { Teclado::Pressiona(Qt::Key_F12); }
    // Types into the control, replacing what it holds, and stays in it.
    void escreve(const QString &nome, const QString &texto)
    {
        foca(nome);
        if (auto *ed = qobject_cast<QLineEdit *>(controle(nome))) ed->selectAll();
        Teclado::Digita(texto);
    }
    TField *campo(const char *nome) const { return form->qeDados->FieldByName(QString::fromUtf8(nome)); }

    // "Excluir" confirmed; the transfer dialog, when it shows, gets `destino` typed (empty: no
    // transfer). True when the dialog showed.
    bool exclui(const QString &destino)
    {
        bool mostrado = false;
        // The dialog opens while atalho() below is still running, so a timer works it from inside
        // the event loop.
        QTimer partida;
        partida.setInterval(5);
        QObject::connect(&partida, &QTimer::timeout, [&] {
            auto *d = FuncoesForm::FindForm<T_fmCNZExclusao>();
            // Keys sent before the parameters are in edit would be lost; the next tick, 5 ms
            // later, tries again.
            if (!d || !d->isVisible() || !d->tbParametros->isEditing()) return;
            // Stopped before the wait below, which processes events and would otherwise let this
            // handler enter itself again.
            partida.stop();
            mostrado = true;
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the dialog never became active";
            if (destino.isEmpty()) Teclado::Pressiona(Qt::Key_Delete);
            else Teclado::Digita(destino);
            Teclado::Pressiona(Qt::Key_F12);
            // Closing it by force lets atalho() return, so the test fails instead of hanging.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
        partida.start();
        // Queued ahead of the shortcut, because the confirmation is asked while the shortcut is
        // being handled.
        boxes().answer(Funcoes::IDYES);
        atalho(form->acExcluir);
        return mostrado;
    }

    // Becomes null by itself if the form is destroyed earlier, so TearDown cannot delete it twice.
    QPointer<Form> form;
    Funcoes::TInfoSessao sessao_;
};

