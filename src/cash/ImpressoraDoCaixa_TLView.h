#pragma once
// The text viewer of the cash register: shows a ready text (the cash position, the sessions
// list, stock and kitchen listings) read-only in a fixed-pitch font, and offers to print it on
// the cash printer or save it to a text file. An optional OK button turns it into a
// confirmation ("Encerrar" of the stock count).

#include "shell/dl.h"

#include <QtCore/QDateTime>
#include <functional>

class QPlainTextEdit;
class QPushButton;

class T_ImpressoraDoCaixa_TLView : public T_dl {
    Q_OBJECT
public:
    explicit T_ImpressoraDoCaixa_TLView(QWidget *parent = nullptr);

    QPlainTextEdit *reView;
    QPushButton *buImprimir;
    QPushButton *buSalvar;

    // The file name "Salvar..." proposes now: "PSC", the register's account in 3 digits, the
    // time as yyyymmddhhnnss, ".txt".
    QString NomeProposto() const;
    void buImprimirClick();
    void buSalvarClick();

protected:
    void FormShow() override;
};

namespace ImpressoraDoCaixa_TLView {

// Lines longer than this are cut in the viewer.
constexpr int LarguraMaxima = 128;

// Shows Texto under the caption Titulo, modally. With MostrarOK the OK button is shown (as
// the default button, captioned TextoDoOK when given); true when the viewer was closed by it.
bool View(const QString &Titulo, const QString &Texto, bool MostrarOK = false, const QString &TextoDoOK = {});

// The save dialog: the proposed file's full path in; the chosen path out (empty: cancelled).
// Tests answer it in place of the operator.
extern std::function<QString(QWidget *Parent, const QString &Proposta)> DialogoSalvar;
// The clock of the proposed file name; tests fix it.
extern std::function<QDateTime()> Agora;

} // namespace ImpressoraDoCaixa_TLView
