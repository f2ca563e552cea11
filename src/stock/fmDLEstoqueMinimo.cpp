/*
 * Collects recipient, subject, text and attachment path and hands them to FuncoesEmail::Send_Mail
 * as one message. FormShow proposes the attachment, taken from the dynamic property "Anexo" when
 * the caller set it, and buOKClick checks the sender first and the recipient next. Both checks
 * leave by exception, so nothing is sent after a failed one, and Enviado holds the outcome of the
 * latest attempt.
 */
#include "stock/fmDLEstoqueMinimo.h"

#include "core/config/FuncoesEmail.h"
#include "core/values/Funcoes.h"
#include "shell/DataBaseForm.h"
#include "shell/fm.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace fmDLEstoqueMinimo {

// The name is appended directly, so the folder has to come with its trailing separator.
QString AnexoPadrao() { return DataBaseForm::ExportFolder() + u"EstoqueMin.xlsx"_s; }

} // namespace fmDLEstoqueMinimo

namespace {

// Addresses are written in lower case as they are typed.
void emMinusculas(QLineEdit *Edit)
{
    // textEdited fires for the user's typing but not for setText, so the replacement below does
    // not call this handler again.
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [Edit](const QString &texto) {
        const QString baixo = texto.toLower();
        if (baixo == texto) return;
        // setText moves the cursor to the end. Restoring the position lets the operator go on
        // typing in the middle of an address.
        const int cursor = Edit->cursorPosition();
        Edit->setText(baixo);
        Edit->setCursorPosition(cursor);
    });
}

} // namespace

T_fmDLEstoqueMinimo::T_fmDLEstoqueMinimo(QWidget *parent) : T_fmDL(parent)
{
    setObjectName(u"fmDLEstoqueMinimo"_s);
    setWindowTitle(u"Envio de E-Mail"_s);
    buOK->setText(u"&Enviar"_s);
    buCancelar->setText(u"&Fechar"_s);
    edDestinatario = new QLineEdit(pnCampos);
    edDestinatario->setObjectName(u"edDestinatario"_s);
    emMinusculas(edDestinatario);
    edAssunto = new QLineEdit(pnCampos);
    edAssunto->setObjectName(u"edAssunto"_s);
    meMensagem = new QPlainTextEdit(pnCampos);
    meMensagem->setObjectName(u"meMensagem"_s);
    // Tab moves on to the attachment field instead of inserting a tab character into the message.
    meMensagem->setTabChangesFocus(true);
    edAnexos = new QLineEdit(pnCampos);
    edAnexos->setObjectName(u"edAnexos"_s);
    // addresses, a file path and the operator's own words: kept as typed, never in capitals
    for (QWidget *w : std::initializer_list<QWidget *>{edDestinatario, edAssunto, meMensagem, edAnexos}) fm::KeepTypedText(w);
    auto *formulario = new QFormLayout;
    formulario->addRow(u"&Destinatario :"_s, edDestinatario);
    formulario->addRow(u"&Assunto :"_s, edAssunto);
    formulario->addRow(u"&Mensagem:"_s, meMensagem);
    formulario->addRow(u"Ane&xos :"_s, edAnexos);
    // Qt does not replace a widget's existing layout, so the inherited one has to go before
    // setLayout. Deleting a layout leaves the widgets alive.
    delete pnCampos->layout();
    pnCampos->setLayout(formulario);
    resize(520, 320);
}

void T_fmDLEstoqueMinimo::FormCreate()
{
    T_fmDL::FormCreate();
    CloseAfterOK = false;
}

void T_fmDLEstoqueMinimo::FormShow()
{
    T_fmDL::FormShow();
    // the caller's exported file when it names one
    const QString anexo = property("Anexo").toString();
    // Only an empty field is filled, so a path already entered survives when the form is shown
    // again.
    if (edAnexos->text().isEmpty()) edAnexos->setText(anexo.isEmpty() ? fmDLEstoqueMinimo::AnexoPadrao() : anexo);
}

void T_fmDLEstoqueMinimo::buOKClick()
{
    // Reset before anything can throw; otherwise a failed attempt would still show the success of
    // the one before.
    Enviado = false;
    T_fmDL::buOKClick();
    Funcoes::TEMail_Sender remetente;
    Funcoes::Default_Email(remetente);
    // no built-in account stands in for a missing setting
    if (!remetente.Configurado)
        Funcoes::MyExcept_Sorry(u"o envio de e-mail não está configurado. Por favor, informe o remetente e o servidor "
                                "SMTP nas configurações do sistema e tente de novo."_s);
    // Lowered again here because text set by code does not pass through the typing handler.
    const QString destinatarios = edDestinatario->text().trimmed().toLower();
    if (destinatarios.isEmpty()) {
        edDestinatario->setFocus();
        Funcoes::MyExcept_Please(u"informe o destinatário do e-mail."_s);
    }
    QString resultado;
    // The text is escaped before its line breaks become HTML breaks; in the other order the
    // inserted tags would be escaped too and appear as text.
    Enviado = FuncoesEmail::Send_Mail(remetente, destinatarios, edAssunto->text(), QString(),
                                      FuncoesEmail::HtmlEscape(meMensagem->toPlainText()).replace(u'\n', u"<br>"_s), resultado,
                                      edAnexos->text().trimmed(), true);
}
