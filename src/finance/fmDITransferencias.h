#pragma once
// "Transferências": the stock transfers between branches and sectors in a period. A transfer
// is a launch of type 210 with an origin round (nature -1, the goods leave) and a destination
// round (nature +1, they arrive). The report lists each document with the items of its origin
// round, or sums the transferred products (origin side only, in their base unit) per category
// or per supplier. The dialog stays open after each report.
//
// Every code and date is bound; each document's rounds and items come from pooled statements
// prepared once and run again with the launch's or the round's code.

#include "core/values/Currency.h"
#include "core/values/TDateTime.h"
#include "finance/RelatoriosFinanceiros.h"
#include "shell/fmDI.h"
#include "shell/relatorios/RL_G1.h"

#include <deque>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TDBLookupComboBox;
class TQuery;

namespace fmDITransferencias {

using RelatoriosFinanceiros::TEscolha;

struct TParametros {
    int Competencia = 3;   // 9 "(Todas)", 1 Inclusão, 2 Edição, 3 Emissão
    TDateTime De, Ate;
    TEscolha UnidadeOrigem, SetorOrigem, UnidadeDestino, SetorDestino;
    int Agrupar = 1;       // 0 per document, 1 category, 2 supplier
};
RelatoriosFinanceiros::TCondicoes Condicoes(const TParametros &P);
// The statement of the per-document layout (Agrupar 0) or of the grouped one.
QString Sql(const TParametros &P, const RelatoriosFinanceiros::TCondicoes &C);

} // namespace fmDITransferencias

// Per document: a line for the transfer and, under it, the items of its origin round.
class T_fmDITransferencias_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDITransferencias_RL(QObject *parent = nullptr);
    ~T_fmDITransferencias_RL() override;

    struct TCelula {
        double Left, Width;
        QString Text;
        Qt::Alignment Alignment = Qt::AlignLeft;
    };
    struct TLinha {
        QList<TCelula> Celulas;
        bool Negrito = false;
        bool Sombreada = false;
    };

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void linhasDoDocumento();
    std::deque<TLinha> fila_;
    TLinha atual_;
    QList<TQRExpr *> celulas_;
    int slotOrigem_ = 0, slotDestino_ = 0, slotItens_ = 0;
};

// Grouped: the products summed per category or supplier.
class T_fmDITransferencias_RL2 : public T_RL_G1 {
    Q_OBJECT
public:
    explicit T_fmDITransferencias_RL2(QObject *parent = nullptr);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    struct TSomas {
        int Linhas = 0;
        double QDE = 0;
        Currency Total;
    };
    TSomas grupo_, geral_;
    QString titulo_;
};

class T_fmDITransferencias : public T_fmDI {
    Q_OBJECT
public:
    explicit T_fmDITransferencias(QWidget *parent = nullptr);

    QComboBox *cbCompetencia, *cbAgrupar;
    QDateEdit *dpDataInicial, *dpDataFinal;
    QTimeEdit *dpHoraInicial, *dpHoraFinal;
    TDBLookupComboBox *lcUnidadeOrigem, *lcSetorOrigem, *lcUnidadeDestino, *lcSetorDestino;

    fmDITransferencias::TParametros Parametros() const;

protected:
    void FormCreate() override;
    void buOKClick() override;

private:
    void regras();
    void novoRegistro();
    QList<TQuery *> listas_;
};
