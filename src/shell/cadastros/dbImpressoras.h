#pragma once
// dbImpressoras: the production printers of the branches and sectors, each with the printer
// description string its tickets are printed through, the title of those tickets and their
// messages. The description is read and edited by the printing subsystem, which the program
// plugs in through the hooks below.

#include "shell/cadastros/fmDBSimples.h"

#include <functional>

class QLabel;
class QPushButton;
class TDBEdit;
class TDBLookupComboBox;

namespace dbImpressoras {

// What the register shows of a decoded printer description.
struct TDescricaoDaImpressora {
    QString Porta;
    QString Driver;
    int Colunas = 0;
    int Ejetar = 0;
};

// Decodes a printer description (none: nothing is shown).
inline std::function<TDescricaoDaImpressora(const QString &Descricao)> Decodifica;
// The printer settings dialog on a description: the edited description when confirmed, empty
// when cancelled. Without it the "..." button says the dialog is not available.
inline std::function<QString(const QString &Descricao, bool Opcao)> ConfigImpressora;

} // namespace dbImpressoras

class T_dbImpressoras : public T_fmDBSimples {
    Q_OBJECT
public:
    explicit T_dbImpressoras(QWidget *parent = nullptr);

    TDBLookupComboBox *cbUnidade, *cbSetor;
    TDBEdit *edConfiguracao;
    QPushButton *buConfiguracao;
    // The decoded description: port, driver, columns and eject lines.
    QLabel *lbDispositivoValor, *lbDriverValor, *lbColunasValor, *lbEjetarValor;

protected:
    void dsDadosDataChange(TField *Field) override;
    void dsDadosStateChange() override;
    void tbDadosNewRecord(TDataSet *DataSet) override;

private:
    void buConfiguracaoClick();
    void mostraDescricao();
};
