#pragma once
// "Contas": the accounts report dialog. It chooses payables and receivables by nature,
// position, up to two date ranges, branch, history, result centre, payee, payment form, bank
// account and users, with or without transfers, and prints the detailed list (diContas_RL) or
// a summary grouped by one dimension with two value columns (T_diContas_RL2). It stays open
// after each report.
//
// Its conditions are made here with every value bound; customer and supplier codes travel as
// whole numbers.

#include "core/values/TDateTime.h"
#include "finance/fmDLEdicaoDeContas_LC.h"
#include "shell/di.h"
#include "shell/relatorios/RL_G1.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class TDBEdit;
class TDBLookupComboBox;
class TDataSource;
class TQuery;

namespace diContas {

struct TParametros {
    int Competencia = 3;    // 0 "(Todas)", 1 Inclusão, 2 Edição, 3 Emissão, 4 Vencimento, 5 Recebimento, 6 Pagamento
    TDateTime De, Ate;
    int Competencia2 = 0;   // the same codes; 0 "(Outro filtro)"
    TDateTime De2, Ate2;
    qint16 Unidade = 0;
    QString Historico;
    qint16 CentroDeResultado = 0;
    qint32 Cliente = 0, Fornecedor = 0;
    qint16 FormaDePagamento = 0, ContaCorrente = 0;
    bool Receitas = true, Despesas = true, Transferencias = true;
    bool EmAberto = true, Efetivadas = true;
    int Agrupar = 0;          // 0 the detailed list; 1 branch, 2 history, 3 result centre, 4 payee, 5 payment form, 6 bank account
    int AgruparColunas = 1;   // 1 position, 2 nature
};
// The condition lines ("WHERE" not included, ending with "(C.Natureza <> 0)"), their values
// and the criteria text.
fmDLEdicaoDeContas_LC::TCondicoes Condicoes(const TParametros &P, QString &Criterios);
// The whole statement of the summary layout.
QString SqlDoResumo(const TParametros &P, const QStringList &Condicoes);

} // namespace diContas

class T_diContas_RL2 : public T_RL_G1 {
    Q_OBJECT
public:
    // Colunas: 1 by position, 2 by nature; PorFavorecido prefixes the payee's code.
    T_diContas_RL2(int Colunas, bool PorFavorecido, QObject *parent = nullptr);
};

class T_diContas : public T_di {
    Q_OBJECT
public:
    explicit T_diContas(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *cbCompetencia2, *cbOrdenar, *cbAgrupar, *cbAgruparColunas;
    QDateTimeEdit *dtDe, *dtAte, *dtDe2, *dtAte2;
    TDBLookupComboBox *lcUnidade, *lcHistorico, *lcCentroDeResultado, *lcFormaDePagamento, *lcContaCorrente;
    TDBEdit *edCliente, *edFornecedor;
    QCheckBox *chReceitas, *chDespesas, *chTransferencias, *chEmAberto, *chEfetivadas;

    diContas::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    QList<TQuery *> listas_;
};
