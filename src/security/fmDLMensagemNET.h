#pragma once
// fmDLMensagemNET: the dialog "Mensagem via rede", which sends a short note to the computers
// that the workstation messenger knows (those that announced themselves), one of them or all
// ("(Todos)"). Their main windows show it in a notice naming this computer. The dialog stays
// open after OK, so that several notes go out in a row. What was not sent is told, never
// reported as sent: no computer known, no messenger, a text too long, a failed send.

#include "shell/fmDL.h"

#include <QtCore/QStringList>

class QComboBox;
class QPlainTextEdit;
class TMainMessenger;

namespace fmDLMensagemNET {

inline const QString Todos = QStringLiteral("(Todos)");
inline const QString MsgSemComputador = QStringLiteral("Por favor, especifique um computador para a mensagem.");
inline const QString MsgSemMensagem = QStringLiteral("Por favor, especifique uma mensagem.");
inline const QString MsgEnviada = QStringLiteral("Mensagem enviada com sucesso.");
inline const QString MsgNenhumComputador =
    QStringLiteral("A mensagem não foi enviada: nenhum outro computador da rede foi encontrado.");
inline const QString MsgSemMensageiro =
    QStringLiteral("A mensagem não foi enviada: a comunicação com a rede não está ativa neste computador.");

// The computers a choice stands for: the item itself, or for "(Todos)" every item after it.
QStringList Destinos(const QStringList &Itens, int Escolhido);

// Sends Texto as a note to each computer of Destinos through Messenger; returns the message
// to show: the success text, or what failed and for which computers.
QString Envia(TMainMessenger *Messenger, const QStringList &Destinos, const QString &Texto);

} // namespace fmDLMensagemNET

class T_fmDLMensagemNET : public T_fmDL {
    Q_OBJECT
public:
    // Messenger: the one whose computers are listed and through which notes go (null: the
    // main window's).
    explicit T_fmDLMensagemNET(QWidget *parent = nullptr, TMainMessenger *Messenger = nullptr);

    QComboBox *cbComputador;
    QPlainTextEdit *meMensagem;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    TMainMessenger *messenger_;
};
