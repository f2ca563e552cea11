#pragma once
// "Clientes": the printed list of customers, one customer or those of a situation, branch,
// group, type, collecting agent, agreement, state, city, district and birthday range, grouped
// by one of nine keys, with credit, inclusion, last purchase and phones, and optionally the
// address, documents, e-mail, group, type and birth date of each.

#include "shell/fmDI.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/RL_G1.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace ListaDeClientes {

struct TOpcoes {
    qint32 Cliente = 0;
    QVariant Situacao, Unidade, Grupo, TipoDeCliente, AgenteCobrador, Convenio;
    QString UF, Cidade, Bairro;
    bool Aniversariantes = false;
    int DiaInicial = 1, MesInicial = 1, DiaFinal = 31, MesFinal = 12;
    int Agrupar = 1;   // 9 none, 1 branch, 2 group, 3 type, 4 agent, 5 agreement, 6 state, 7 state-city, 8 state-city-district
    bool InformacoesComplementares = false;
};
// The statement, every value bound through Condicoes. A birthday range whose first day comes
// after its last wraps over the year's end.
QString Consulta(const TOpcoes &O, DialogosDeVendas::TCondicoes &Condicoes);

} // namespace ListaDeClientes

class T_fmDIClientes_RL : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDIClientes_RL(bool Complementares, QObject *parent = nullptr);
    ~T_fmDIClientes_RL() override;

private:
    int total_ = 0, grupo_ = 0;
    int slot_ = 0;
};

class T_fmDIClientes : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIClientes(QWidget *parent = nullptr);

    QLineEdit *edCliente;
    QComboBox *lcSituacao, *lcUnidade, *lcGrupo, *lcTipoDeCliente, *lcAgenteCobrador, *lcConvenio, *cbUF, *lcCidade, *lcBairro,
        *cbMesInicial, *cbMesFinal, *cbAgrupar;
    QSpinBox *edDiaInicial, *edDiaFinal;
    QCheckBox *chAniversariantes, *chInformacoesComplementares;

    ListaDeClientes::TOpcoes Opcoes() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    void cidades();
    void bairros();
};
