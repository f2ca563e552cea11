#pragma once
// Reopening a closed stock document: the user who holds the undo right types his name (filled
// when it is the logged-in user's right), his password, the document (the latest one closed in
// this register's cash session is proposed) and the reason; the document is reopened with an
// audit row and a "REABERTURA" voucher.

#include "shell/fm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class T_fmDSMovimento__Desfazer : public T_fm {
    Q_OBJECT
public:
    // Proposta above 0: that document, fixed.
    explicit T_fmDSMovimento__Desfazer(qint32 Proposta = 0, QWidget *parent = nullptr);

    QLineEdit *edUsuario = nullptr;
    QLineEdit *edSenha = nullptr;
    QLineEdit *edLancamento = nullptr;
    QPlainTextEdit *meMotivo = nullptr;
    QPlainTextEdit *meDescricao = nullptr;
    QPushButton *buOK = nullptr;
    QPushButton *buCancelar = nullptr;
    qint32 Lancamento = 0;   // the document reopened

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool aceitaLancamento();
    void confirma();
};

namespace fmDSMovimento__Desfazer {
// Opens the dialog; true when a document was reopened, Lancamento then holds it.
bool DesfazerEncerramento(qint32 &Lancamento);
// The highest stock document closed by a connection of the register's current cash session
// that is neither grouped nor cancelled; 0 when none.
qint32 UltimoEncerrado();
} // namespace fmDSMovimento__Desfazer
