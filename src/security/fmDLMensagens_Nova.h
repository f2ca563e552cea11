#pragma once
// fmDLMensagens_Nova: writing internal mail. A message goes to one user, to every member of a
// group or, with nobody chosen ("(Todos)"), to every user; each recipient gets a row of his
// own in `Mensagens`, and his stations hear of it through station message 50. Nobody writes
// to himself: the sender is passed over when he is among the recipients.

#include "shell/fmDL.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QLineEdit;
class QPlainTextEdit;
class TDBLookupComboBox;
class TDataSource;
class TMemTable;

namespace fmDLMensagens_Nova {

// The station message that tells a recipient's stations that mail waits for him.
constexpr qint32 MensagemNovaMensagem = 50;

// One entry of the recipients list: a user (Tipo -1) or a group (Tipo +1, its name written
// with a leading "*"); Codigo is the user's or the group's code.
struct TDestino {
    int Tipo = 0;
    int Codigo = 0;
    QString Nome;
};
// Every user but the logged-in one, by name, and every group as "*" and its description,
// ordered by that text.
QList<TDestino> Destinos();

// The codes a message goes to: the user's own; every member of the group (enabled
// memberships only); or, for neither (nobody chosen), every user.
QList<int> Destinatarios(const TDestino &Destino);

// The text as it is stored: every line followed by CR LF (nothing for an empty text).
QString TextoGravado(const QStringList &Linhas);

// Writes one row for the recipient, unread and dated by the server, then announces it. False
// (nothing written) when the recipient is the logged-in user.
bool SendMessage(int Recipient, const QString &Assunto, const QString &Mensagem);

} // namespace fmDLMensagens_Nova

class T_fmDLMensagens_Nova : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLMensagens_Nova(QWidget *parent = nullptr);

    TDBLookupComboBox *lcDestinatario;
    QLineEdit *edAssunto;
    QPlainTextEdit *meMensagem;

    // The entry chosen in "Para:" (Tipo 0 for "(Todos)").
    fmDLMensagens_Nova::TDestino Destino() const;

protected:
    void FormCreate() override;
    void FormKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void buOKClick() override;

private:
    TMemTable *tbDestinos;       // the recipients list
    TDataSource *dsDestinos;
    TMemTable *tbParametros;     // one row: the chosen name
    TDataSource *dsParametros;
};
