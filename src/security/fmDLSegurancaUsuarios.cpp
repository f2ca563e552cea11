/*
 * Edits one user of the visit through a small form. The constructor fills the fields from the
 * record that the code names; OK compares the two passwords and hands the values to the shared
 * TDadosDeSeguranca, which either adds a user and yields his code or changes the existing one. The
 * base class's OK runs last, so a refusal raised on the way leaves the dialog unconfirmed.
 */
#include "security/fmDLSegurancaUsuarios.h"

#include "core/values/Exception.h"
#include "security/fmDLSeguranca.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace fmDLSeguranca;

T_fmDLSegurancaUsuarios::T_fmDLSegurancaUsuarios(TDadosDeSeguranca &Dados, int Codigo, QWidget *parent)
    : T_dl(parent), dados_(Dados), codigo_(Codigo)
{
    setObjectName(QStringLiteral("_fmDLSegurancaUsuarios"));
    setWindowTitle(QStringLiteral("Usuários"));
    auto edit = [](const char *nome, int tamanho) {
        auto *e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    edIdentificacao = edit("edIdentificacao", 20);
    edIdentificacao->setReadOnly(true);
    edIdentificacao->setFocusPolicy(Qt::NoFocus);
    edNome = edit("edNome", 60);
    // Both password fields take the same length: a password the first takes can be confirmed.
    edSenha = edit("edSenha", TamanhoMaximoDaSenha);
    edConfirma = edit("edConfirma", TamanhoMaximoDaSenha);
    for (QLineEdit *e : {edSenha, edConfirma}) e->setEchoMode(QLineEdit::Password);
    ckAtivo = new QCheckBox(QStringLiteral("A&tivo"));
    ckAtivo->setObjectName(QStringLiteral("ckAtivo"));
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *layout = new QFormLayout(pnCampos);
    layout->addRow(rotulo(QStringLiteral("&Identificação:"), edIdentificacao), edIdentificacao);
    layout->addRow(rotulo(QStringLiteral("&Nome:"), edNome), edNome);
    layout->addRow(rotulo(QStringLiteral("&Senha:"), edSenha), edSenha);
    layout->addRow(rotulo(QStringLiteral("&Confirmar:"), edConfirma), edConfirma);
    layout->addRow(QString(), ckAtivo);

    if (const TUsuario *u = Codigo ? Dados.Usuario(Codigo) : nullptr) {
        // Only a code above 0 is shown: 12 appears as "12", while -1, a user not yet written,
        // leaves the field blank.
        edIdentificacao->setText(u->Codigo > 0 ? QString::number(u->Codigo) : QString());
        edNome->setText(u->Nome);
        ckAtivo->setChecked(u->Ativo);
    } else {
        ckAtivo->setChecked(true);
    }
}

void T_fmDLSegurancaUsuarios::FormShow()
{
    T_dl::FormShow();
    edNome->setFocus();
}

void T_fmDLSegurancaUsuarios::buOKClick()
{
    // Two empty fields compare equal and pass, so a name can be changed without typing a password.
    if (edSenha->text() != edConfirma->text()) {
        edConfirma->clear();
        edSenha->setFocus();
        throw Exception(MsgSenhasDiferentes);
    }
    try {
        // The new code is kept in codigo_, so a further OK would change this same user instead of
        // adding a second one.
        if (codigo_ == 0) codigo_ = dados_.NovoUsuario(edNome->text(), edSenha->text());
        else dados_.AlteraUsuario(codigo_, edNome->text(), ckAtivo->isChecked(), edSenha->text());
    } catch (const Exception &e) {
        (e.message() == MsgSenhaCurta ? edSenha : edNome)->setFocus();
        // The same exception goes on to the caller, and the base class's OK below is not reached.
        throw;
    }
    T_dl::buOKClick();
}
