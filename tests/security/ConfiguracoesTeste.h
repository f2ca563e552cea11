#pragma once
// What the tests of the settings dialogs share: reaching a control as the operator does (its
// page chosen in the tree, the focus given as a click would), and the shared settings as
// stored.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "security/fmDLConfiguracoes.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace ConfiguracoesTeste {

// Gives the control the focus as a click would.
inline void foca(QWidget *control)
{
    QWidget *form = control->window();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
}

// Chooses the page in the tree with the arrow keys, as the operator does.
inline void paraPagina(T_fmDLConfiguracoes &dlg, QWidget *pagina)
{
    foca(dlg.tvPaginas);
    Teclado::Pressiona(Qt::Key_Home);
    for (int i = 0; i < dlg.tvPaginas->topLevelItemCount() && dlg.pcConfiguracoes->currentWidget() != pagina; ++i)
        Teclado::Pressiona(Qt::Key_Down);
    ASSERT_EQ(dlg.pcConfiguracoes->currentWidget(), pagina) << pagina->objectName().toStdString();
}

// Focuses the control (its page chosen first) and types the text over what it holds.
inline void digita(T_fmDLConfiguracoes &dlg, QWidget *pagina, QWidget *control, const QString &texto)
{
    paraPagina(dlg, pagina);
    foca(control);
    Teclado::Pressiona(Qt::Key_A, Qt::ControlModifier);
    Teclado::Pressiona(Qt::Key_Delete);
    Teclado::Digita(texto);
}

// Toggles a check box with the space bar.
inline void marca(T_fmDLConfiguracoes &dlg, QWidget *pagina, QWidget *caixa)
{
    paraPagina(dlg, pagina);
    foca(caixa);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
}

// F12: OK.
inline void confirma(T_fmDLConfiguracoes &dlg)
{
    foca(dlg.tvPaginas);
    Teclado::Pressiona(Qt::Key_F12);
}

// The stored value of a key of computer 0 as text (empty without a row), and whether it exists.
inline QString guardado(const QString &secao, const QString &nome)
{
    return Funcoes::ReadSystemConfig(0, secao, nome, QString());
}
inline bool existe(const QString &secao, const QString &nome)
{
    return Funcoes::ReadSystemConfig(0, secao, nome, QStringLiteral("<nada>")) != QStringLiteral("<nada>");
}
inline int linhasDeConfiguracao()
{
    return DataBase::ResultQuery(QStringLiteral("SELECT COUNT(*) FROM Computadores_Configs")).toInt();
}

// The session record as the test found it, given back at its end.
class SessaoGuardada {
public:
    SessaoGuardada() : sessao_(Funcoes::InfoSessao()) {}
    ~SessaoGuardada() { Funcoes::InfoSessao() = sessao_; }

private:
    Funcoes::TInfoSessao sessao_;
};

} // namespace ConfiguracoesTeste
