#pragma once
// "Envio de E-Mail": one message with a spreadsheet attached (the products at or below their
// minimum stock that the financial summary exports) sent through the system's mail sender with
// the configured sender. Without a configured sender nothing is sent: the operator is told to
// configure the e-mail first. Recipients are typed in lower case; the dialog stays open after
// sending, with its fields, so that a failure can be corrected and sent again.

#include "shell/fmDL.h"

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace fmDLEstoqueMinimo {
// The attachment the dialog proposes: "EstoqueMin.xlsx" in this user's spreadsheet folder.
QString AnexoPadrao();
} // namespace fmDLEstoqueMinimo

class T_fmDLEstoqueMinimo : public T_fmDL {
    Q_OBJECT
public:
    explicit T_fmDLEstoqueMinimo(QWidget *parent = nullptr);

    QLineEdit *edDestinatario, *edAssunto, *edAnexos;
    QPlainTextEdit *meMensagem;
    // Whether the last "Enviar" sent the message.
    bool Enviado = false;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
};
