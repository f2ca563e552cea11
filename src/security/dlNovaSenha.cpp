/*
 * Asks for a replacement password typed twice and hands it back only when the dialog was
 * confirmed. Pede builds the dialog, runs it and reads NovaSenha. On OK, buOKClick asks the static
 * Recusa for a reason to refuse: with one it shows the reason and leaves the dialog open, without
 * one it passes control to the base class. Nothing is stored here, so saving the new password is
 * left to the caller.
 */
#include "security/dlNovaSenha.h"

#include "core/values/Funcoes.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Funcoes;

namespace {
// buOKClick compares these texts to decide which field to clear and focus, so they must stay
// different from one another.
const QString MsgVazia = QStringLiteral("Digite a nova senha.");
const QString MsgIgualInicial = QStringLiteral("A nova senha precisa ser diferente da senha inicial.");
const QString MsgNaoConferem = QStringLiteral("As senhas não conferem.");
} // namespace

T_dlNovaSenha::T_dlNovaSenha(const QString &Inicial, QWidget *parent) : T_dl(parent), inicial_(Inicial)
{
    setObjectName(QStringLiteral("_dlNovaSenha"));
    setWindowTitle(QStringLiteral("Nova senha"));
    SaveWindowState = false;
    auto *layout = new QFormLayout(pnCampos);
    auto senha = [](const char *name) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(128);
        return e;
    };
    edNovaSenha = senha("edNovaSenha");
    edConfirmacao = senha("edConfirmacao");
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *aviso = new QLabel(QStringLiteral("A senha inicial precisa ser trocada."));
    aviso->setObjectName(QStringLiteral("lbAviso"));
    layout->addRow(aviso);
    layout->addRow(rotulo(QStringLiteral("&Nova senha:"), edNovaSenha), edNovaSenha);
    layout->addRow(rotulo(QStringLiteral("&Confirme a nova senha:"), edConfirmacao), edConfirmacao);
}

// Recusa turns down an empty password, so an empty result here means the dialog was not confirmed.
QString T_dlNovaSenha::NovaSenha() const { return Confirmed ? edNovaSenha->text() : QString(); }

QString T_dlNovaSenha::Recusa(const QString &Nova, const QString &Confirmacao, const QString &Inicial)
{
    if (Nova.isEmpty()) return MsgVazia;
    // Tested before the confirmation, so the initial password gets this answer even when the
    // second field is mistyped. The comparison is exact, letter case included.
    if (Nova == Inicial) return MsgIgualInicial;
    if (Confirmacao != Nova) return MsgNaoConferem;
    return {};
}

QString T_dlNovaSenha::Pede(const QString &Inicial, QWidget *parent)
{
    T_dlNovaSenha dialogo(Inicial, parent);
    dialogo.exec();
    return dialogo.NovaSenha();
}

void T_dlNovaSenha::FormShow()
{
    T_dl::FormShow();
    edNovaSenha->setFocus();
}

void T_dlNovaSenha::buOKClick()
{
    const QString recusa = Recusa(edNovaSenha->text(), edConfirmacao->text(), inicial_);
    if (!recusa.isEmpty()) {
        // A mistyped confirmation is typed again; a refused password is chosen again.
        edConfirmacao->clear();
        if (recusa != MsgNaoConferem) edNovaSenha->clear();
        (recusa == MsgNaoConferem ? edConfirmacao : edNovaSenha)->setFocus();
        Erro(recusa);
        return;
    }
    T_dl::buOKClick();
}
