#pragma once
// What the tests of the branches, computers and parameters windows share: the registers'
// keyboard fixture, a modal dialog answered when it shows, and the shared settings as stored.

#include "../cadastros/CadastroTeste.h"

#include "core/config/FuncoesConfig.h"
#include "security/FuncoesReplicacao.h"
#include "shell/fm.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QPushButton>
#include <functional>

// Waits for a modal dialog of class D while the test goes on, and hands it to Acao (which
// closes it) each time one shows. A dialog that never shows: after some seconds whatever modal
// window holds the test is closed, so the test fails instead of hanging.
template <typename D> class AoAbrir {
public:
    explicit AoAbrir(std::function<void(D *)> acao) : acao_(std::move(acao))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *dialogo = qobject_cast<D *>(modal);
            if (dialogo && dialogo->isVisible() && dialogo != ultimo_) {
                ultimo_ = dialogo;
                ++Vezes;
                tentativas_ = 0;
                acao_(dialogo);
                return;
            }
            if (!dialogo) ultimo_ = nullptr;
            if (modal && ++tentativas_ > 2000) {
                ++Perdidos;
                modal->close();
            }
        });
        timer_.start();
    }
    int Vezes = 0;
    int Perdidos = 0;

private:
    std::function<void(D *)> acao_;
    QTimer timer_;
    QPointer<D> ultimo_;
    int tentativas_ = 0;
};

// Runs the event loop until the condition holds; false when msecs passed first.
template <class F> bool processaAte(F condicao, int msecs = 60000)
{
    const QDeadlineTimer prazo(msecs);
    while (!condicao()) {
        if (prazo.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class RegistroTeste : public CadastroTeste {
protected:
    void SetUp() override
    {
        CadastroTeste::SetUp();
        if (!Pronto()) return;
        fm::UserIsAdministrator = [this] { return Administrador; };
        // The replication record is kept per process: this database is read again.
        Funcoes::Unidade_Replicacao(true);
    }
    void TearDown() override
    {
        fm::UserIsAdministrator = {};
        CadastroTeste::TearDown();
    }
    // A shared setting as stored ("" when absent).
    static QString config(int computador, const QString &secao, const QString &chave)
    {
        return Funcoes::ReadSystemConfig(computador, secao, chave, QString());
    }
    static QString config(int computador, const char *secao, const char *chave)
    {
        return config(computador, QString::fromUtf8(secao), QString::fromUtf8(chave));
    }
    static bool existe(int computador, const char *secao, const char *chave)
    {
        return Funcoes::ReadSystemConfig(computador, QString::fromUtf8(secao), QString::fromUtf8(chave), QStringLiteral("\x01")) != QStringLiteral("\x01");
    }
    static void grava(int computador, const char *secao, const char *chave, const QString &valor)
    {
        Funcoes::WriteSystemConfig(computador, QString::fromUtf8(secao), QString::fromUtf8(chave), valor);
        Funcoes::ResetConfig();
    }
    static void grava(int computador, const char *secao, const char *chave, int valor)
    {
        Funcoes::WriteSystemConfig(computador, QString::fromUtf8(secao), QString::fromUtf8(chave), valor);
        Funcoes::ResetConfig();
    }
    // The register is the active window again once a dialog it opened has closed.
    void volta()
    {
        QApplication::processEvents();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    // Puts the focus on a control of any window.
    static void focoEm(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        w->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
    }
    // Chooses the item of a combo box that begins with the text, typed as a new search.
    static void escolhe(QWidget *combo, const char *texto)
    {
        focoEm(combo);
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        digita(texto);
    }

    bool Administrador = true;
};
