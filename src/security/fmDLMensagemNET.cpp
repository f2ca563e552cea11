/*
 * Sends a typed note to one or several workstations through TMainMessenger and turns the outcome
 * into one text for the operator. FormCreate fills the combo with the all-computers entry followed
 * by the messenger's user list. On OK, buOKClick checks the input, has Destinos turn the chosen
 * position into names and hands them to Envia, whose returned text it compares with MsgEnviada to
 * pick between Mensagem and Erro.
 */
#include "security/fmDLMensagemNET.h"

#include "core/values/Funcoes.h"
#include "platform/Messenger.h"
#include "security/MensageiroDaEstacao.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <algorithm>

namespace fmDLMensagemNET {

QStringList Destinos(const QStringList &Itens, int Escolhido)
{
    if (Escolhido < 0 || Escolhido >= Itens.size()) return {};
    if (Itens.at(Escolhido) == Todos) return Itens.mid(Escolhido + 1);
    return {Itens.at(Escolhido)};
}

QString Envia(TMainMessenger *Messenger, const QStringList &Destinos, const QString &Texto)
{
    if (!Messenger) return MsgSemMensageiro;
    if (Destinos.isEmpty()) return MsgNenhumComputador;
    // CRLF is folded to LF first, since the character class would otherwise cut it twice and put
    // an empty line between "a" and "b" in "a\r\nb".
    const QStringList linhas = QString(Texto).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QRegularExpression(QStringLiteral("[\r\n]")));
    // The messenger tells why a send failed through its error event: heard for this send only.
    QString motivo;
    const TMainMessenger::TNEError anterior = Messenger->OnError;
    // The lambda refers to the local motivo, so the former handler must be back before this
    // function returns.
    Messenger->OnError = [&motivo](TMainMessenger *, const QString &erro) { motivo = erro; };
    QStringList falharam;
    for (const QString &destino : Destinos)
        if (!Messenger->SendMemo(destino, linhas)) falharam << destino;
    Messenger->OnError = anterior;
    if (falharam.isEmpty()) return MsgEnviada;
    if (motivo == TMainMessenger::ErrEnvio) motivo = QStringLiteral("a rede não aceitou o envio.");
    if (falharam.size() == Destinos.size()) return QStringLiteral("A mensagem não foi enviada: ") + motivo;
    return QStringLiteral("A mensagem não foi enviada para %1: %2").arg(falharam.join(QStringLiteral(", ")), motivo);
}

} // namespace fmDLMensagemNET

T_fmDLMensagemNET::T_fmDLMensagemNET(QWidget *parent, TMainMessenger *Messenger)
    : T_fmDL(parent), messenger_(Messenger ? Messenger : MensageiroDaEstacao::Atual())
{
    setObjectName(QStringLiteral("fmDLMensagemNET"));
    setWindowTitle(QStringLiteral("Mensagem via rede"));
    resize(420, 260);
    CloseAfterOK = false;

    cbComputador = new QComboBox;
    cbComputador->setObjectName(QStringLiteral("cbComputador"));
    meMensagem = new QPlainTextEdit;
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setTabChangesFocus(true);
    auto rotulo = [](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto);
        l->setBuddy(buddy);
        return l;
    };
    auto *layout = new QVBoxLayout(pnCampos);
    layout->addWidget(rotulo(QStringLiteral("&Computador destinatário:"), cbComputador));
    layout->addWidget(cbComputador);
    layout->addWidget(rotulo(QStringLiteral("&Mensagem:"), meMensagem));
    layout->addWidget(meMensagem, 1);
    setTabOrder(cbComputador, meMensagem);
}

void T_fmDLMensagemNET::FormCreate()
{
    T_fmDL::FormCreate();
    cbComputador->clear();
    cbComputador->addItem(fmDLMensagemNET::Todos);
    if (messenger_) cbComputador->addItems(messenger_->UserList());
    // Adding to an empty combo selects its first entry; without this the all-computers choice
    // would be preselected and the check in buOKClick would not catch a forgotten choice.
    cbComputador->setCurrentIndex(-1);
}

void T_fmDLMensagemNET::buOKClick()
{
    if (cbComputador->currentIndex() < 0) {
        cbComputador->setFocus();
        Funcoes::MyExcept(fmDLMensagemNET::MsgSemComputador);
    }
    const QString texto = meMensagem->toPlainText();
    // all_of is true for an empty string, so this one test refuses both no text and text of blanks
    // and control characters only.
    if (std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.unicode() <= 0x20; })) {
        meMensagem->setFocus();
        Funcoes::MyExcept(fmDLMensagemNET::MsgSemMensagem);
    }
    T_fmDL::buOKClick();
    QStringList itens;
    for (int i = 0; i < cbComputador->count(); ++i) itens << cbComputador->itemText(i);
    const QString resultado =
        fmDLMensagemNET::Envia(messenger_, fmDLMensagemNET::Destinos(itens, cbComputador->currentIndex()), texto);
    if (resultado == fmDLMensagemNET::MsgEnviada)
        Funcoes::Mensagem(resultado);
    else
        Funcoes::Erro(resultado);
    cbComputador->setFocus();
}
