/*
 * Changes a password after checking the current one. Every refusal inside grava() becomes a
 * TRecusa, which carries the message and the field to correct, and buOKClick is the one place that
 * counts it, moves the focus and shows it. Only when grava() returns normally does the dialog go
 * on to the base class's OK handling.
 */
#include "security/fmDLNovaSenha.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Funcoes.h"
#include "security/FuncoesSeguranca.h"
#include "security/dlLogin.h"
#include "security/fmDLSeguranca.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {
const QString MsgVazia = QStringLiteral("Por favor, especifique uma nova senha.");
const QString MsgNaoConfere = QStringLiteral("A nova senha não confere com a senha digitada.");
const QString MsgNaoGravou = QStringLiteral("Desculpe, não é possível gravar as alterações.");

// A refusal with the control the operator mends.
struct TRecusa {
    QString mensagem;
    QLineEdit *controle;
};
} // namespace

T_fmDLNovaSenha::T_fmDLNovaSenha(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("_fmDLNovaSenha"));
    setWindowTitle(QStringLiteral("Nova Senha"));
    auto edit = [](const char *nome, bool senha) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(nome));
        // The password fields share the length limit of fmDLSeguranca, so a password accepted here
        // is not longer than that limit.
        e->setMaxLength(senha ? fmDLSeguranca::TamanhoMaximoDaSenha : 60);
        if (senha) e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edUsuario = edit("edUsuario", false);
    edSenhaAtual = edit("edSenhaAtual", true);
    edNovaSenha = edit("edNovaSenha", true);
    edConfirmaNovaSenha = edit("edConfirmaNovaSenha", true);
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *layout = new QFormLayout(pnCampos);
    layout->addRow(rotulo(QStringLiteral("&Usuário:"), edUsuario), edUsuario);
    layout->addRow(rotulo(QStringLiteral("&Senha Atual:"), edSenhaAtual), edSenhaAtual);
    layout->addRow(rotulo(QStringLiteral("&Nova Senha:"), edNovaSenha), edNovaSenha);
    layout->addRow(rotulo(QStringLiteral("&Confirma Nova Senha:"), edConfirmaNovaSenha), edConfirmaNovaSenha);
    edUsuario->setText(Funcoes::InfoSessao().NomeDoUsuario);
}

// The constructor fills in the session's user name, so the focus normally goes straight to the
// current password; it goes to the name only when that is empty.
void T_fmDLNovaSenha::FormShow()
{
    T_dl::FormShow();
    (edUsuario->text().isEmpty() ? edUsuario : edSenhaAtual)->setFocus();
}

void T_fmDLNovaSenha::buOKClick()
{
    try {
        grava();
    } catch (const TRecusa &r) {
        // The count lasts as long as the dialog object and is not reset by a different kind of
        // mistake. On the third refusal the dialog is closed as rejected, and the message is still
        // shown afterwards.
        if (++falhas_ >= 3) done(Rejected);
        else if (r.controle) r.controle->setFocus();
        Funcoes::Erro(r.mensagem);
        return;
    }
    T_dl::buOKClick();
}

// The order of the checks decides which refusal is seen: an empty new password is refused before
// GrantAccess is called, while the confirmation and the minimum length are looked at only once the
// current password has been accepted.
void T_fmDLNovaSenha::grava()
{
    const QString usuario = edUsuario->text(), nova = edNovaSenha->text();
    if (nova.isEmpty()) throw TRecusa{MsgVazia, edNovaSenha};
    FuncoesSeguranca::TUsuario u;
    try {
        u = FuncoesSeguranca::GrantAccess({}, usuario, edSenhaAtual->text());
    } catch (const FuncoesSeguranca::ERecusa &e) {
        edSenhaAtual->clear();
        // An unknown user sends the focus to the name; other refusals send it to the current
        // password, already cleared for retyping.
        throw TRecusa{e.message(), e.Motivo == FuncoesSeguranca::ERecusa::NaoEUsuario ? edUsuario : edSenhaAtual};
    }
    if (edConfirmaNovaSenha->text() != nova) {
        edConfirmaNovaSenha->clear();
        throw TRecusa{MsgNaoConfere, edConfirmaNovaSenha};
    }
    if (nova.size() < fmDLSeguranca::TamanhoMinimoDaSenha) throw TRecusa{fmDLSeguranca::MsgSenhaCurta, edNovaSenha};
    try {
        DataBase::AssertTransaction();
        DataBase::TTransacao t;
        if (AntesDeGravar) AntesDeGravar();
        // His own row, by his code: anything but exactly one row changed writes nothing.
        if (dlLogin::GravaSenha(u.Codigo, nova) != 1) throw TRecusa{MsgNaoGravou, edNovaSenha};
        t.Commit();
    } catch (const Exception &e) {
        // Database errors are turned into refusals too, so they count towards the three like a
        // wrong password.
        throw TRecusa{e.message(), edNovaSenha};
    }
}
