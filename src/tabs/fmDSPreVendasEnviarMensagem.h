#pragma once
// "Enviar mensagem impressa": a free message printed on one of the production printers
// (kitchen, bar...), framed by a heading and a footer that names the printer, the workstation,
// the user and the time. A user who holds the right confirms with his name and password; the
// message is written to the audit trail. The printer chosen is proposed the next time.
//
// The message is operator text: its control characters are printed as blanks, so that a
// pasted code cannot cut the paper or open a drawer.

#include "core/values/TDateTime.h"
#include "shell/dt.h"

class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
class TQuery;
class TTextPrinter;

namespace fmDSPreVendasEnviarMensagem {

// The footer at Colunas characters: the printer's description and a blank, then
// Computador + ">" + the user's name, a blank and "*" up to the date and time
// ("dd/mm/yyyy hh:nn"), which closes the line after a blank.
QString Rodape(int Colunas, const QString &Impressora, const QString &Computador, const QString &Usuario,
               TDateTime Agora);
// Writes the document into Printer (its document is left open for the caller to end): the
// " MENSAGEM " heading in condensed, expanded print, the message in lines of the printer's
// columns (its own line breaks kept, longer lines cut), a double rule and the footer. Returns
// the text the audit trail keeps: the heading at the normal width, the lines and the footer.
QString Imprime(TTextPrinter &Printer, const QString &Impressora, const QString &Computador, const QString &Usuario,
                const QString &Mensagem, TDateTime Agora);

} // namespace fmDSPreVendasEnviarMensagem

class T_fmDSPreVendasEnviarMensagem : public T_dt {
    Q_OBJECT
public:
    explicit T_fmDSPreVendasEnviarMensagem(QWidget *parent = nullptr);
    ~T_fmDSPreVendasEnviarMensagem() override;

    TDBLookupComboBox *lcImpressora;
    TDBMemo *meMensagem;
    TDBEdit *edUsuario;
    TDBEdit *edSenha;

protected:
    void FormShow() override;
    void tbParametrosNewRecord(TDataSet *DataSet) override;
    void tbParametrosBeforePost(TDataSet *DataSet) override;

private:
    TQuery *qeImpressoras_ = nullptr;
};
