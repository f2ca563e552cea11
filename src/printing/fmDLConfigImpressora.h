#pragma once
// fmDLConfigImpressora: the printer settings dialog. It edits a printer description ("port"
// then ";KEY=value" items) control by control and prints a test page through it:
//   Configurações: device (port), driver, columns, eject lines
//   Avançado:      page length, code page, buffer, wait, serial line, condensed, expanded, cutter
// Items the dialog does not know, and values its lists do not offer, are dropped when the
// description is built again; the items always come back in the same order.

#include "shell/dl.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace fmDLConfigImpressora {

// Opens the dialog modally on a description: the edited description when the operator
// confirms, empty when he cancels. Rede lists the machine's printers by their network name
// ("$\\machine\name").
QString ConfigImpressora(const QString &Descricao, bool Rede);

// What "Testar" prints on: the test page of the text printer (Impressoras::PaginaDeTeste).
// Tests put their own.
extern std::function<void(const QString &Descricao)> PaginaDeTeste;

// The pseudo-ports, always offered beside the machine's printers.
QStringList PseudoPortas();

} // namespace fmDLConfigImpressora

class T_fmDLConfigImpressora : public T_dl {
    Q_OBJECT
public:
    explicit T_fmDLConfigImpressora(QWidget *parent = nullptr);

    // The description being edited: given before the show, the built one after OK.
    QString Descricao;
    // The machine's printers are offered by their network name.
    bool Rede = false;

    QTabWidget *pcPaginas;
    QWidget *tsConfiguracoes, *tsAvancado;
    QComboBox *cbPorta, *cbDriver;
    QSpinBox *cbColunas, *cbEjetar, *cbLinhas;
    QLabel *lbLegenda;
    QComboBox *cbCodePage, *cbBuffer, *cbWait, *cbSerial;
    QCheckBox *chCondensar, *chExpandir, *chGuilhotina;
    QPushButton *buTeste;

    // The description the controls say, items in their fixed order. An empty port focuses the
    // port and raises "Por favor, informe a porta de impressão."; a serial line not written as
    // "baud,bits parity stop" focuses it and raises why.
    QString MontaConfiguracao();
    // Fills the port list with the machine's printers and the pseudo-ports, sorted; what is
    // typed in the port stays.
    void CarregaPortas();

protected:
    void FormShow() override;
    void FormKeyPress(QString &Key, Qt::KeyboardModifiers Shift, bool Keypad) override;
    void buOKClick() override;

private:
    void carregaDescricao();
    void buTesteClick();
    bool shown_ = false;
};
