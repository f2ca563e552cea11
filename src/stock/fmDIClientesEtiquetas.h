#pragma once
// "Clientes Etiquetas": mailing labels of customers on a letter sheet of three columns, one a
// customer with name, address, district, postal code with city and state, and the code. One
// customer, or the filters: situation, branch, group, type, collecting agent, agreement,
// state, city, district and a range of birthdays, which may run over the new year (from
// 15/12 to 15/01 takes December's and January's). Customers without postal code or street get
// no label.

#include "shell/fmDI.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QVariantList>
#include <functional>

class QCheckBox;
class QComboBox;
class QSpinBox;
class TDBEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDIClientesEtiquetas {

struct TCriterios {
    qint32 Cliente = 0;
    int Situacao = -1;   // -1 all, 1 active, 0 inactive
    qint16 Unidade = 0, TipoDeCliente = 0, AgenteCobrador = 0, Convenio = 0;
    QString Grupo, UF, Cidade, Bairro;
    bool Aniversariantes = false;
    int DiaInicial = 1, MesInicial = 1, DiaFinal = 31, MesFinal = 12;
};

// The labels' statement; every value from outside bound in Valores by position.
QString Sql(const TCriterios &Criterios, QVariantList &Valores);
// The last day a month can have (February 29).
int UltimoDia(int Mes);

} // namespace fmDIClientesEtiquetas

class T_fmDIClientesEtiquetas_RL : public T_R_ {
    Q_OBJECT
public:
    explicit T_fmDIClientesEtiquetas_RL(QObject *parent = nullptr);
    void SetSql(const QString &Sql, const QVariantList &Valores);
    TQRLabel *qrlbNome, *qrlbEndereco, *qrlbBairro, *qrlbCidade, *qrlbCodigo;
};

class T_fmDIClientesEtiquetas : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDIClientesEtiquetas(QWidget *parent = nullptr);

    TDBEdit *edCliente, *edClienteNome;
    QComboBox *lcSituacao, *cbUF, *cbCidade, *cbBairro, *cbMesInicial, *cbMesFinal;
    TDBLookupComboBox *lcUnidade, *lcGrupo, *lcTipoDeCliente, *lcAgenteCobrador, *lcConvenio;
    QCheckBox *chAniversariantes;
    QSpinBox *edDiaInicial, *edDiaFinal;

    fmDIClientesEtiquetas::TCriterios Criterios() const;
    static std::function<void(T_R_ &Relatorio, int Tag)> Mostra;

protected:
    void FormCreate() override;
    void FormShow() override;
    void buOKClick() override;
    void tbListagemBeforePost(TDataSet *DataSet) override;

private:
    void novosParametros();
    void habilita();
    void listaCidades();
    void listaBairros();
    QList<TQuery *> listas_;
    bool abertas_ = false;
    bool carregando_ = false;   // the remembered choices being put back
};
