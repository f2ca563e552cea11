#pragma once
// "Posição Financeira": for each payee its register data and, as the caller asks, its
// occurrences, its accounts grouped by nature and position (negotiated ones apart) with the
// cheque or bank-slip line of each, and its orders with their products. The customer and
// supplier registers and the receivables report open it.

#include "core/values/TDateTime.h"
#include "customers/LinhasDoRelatorio.h"
#include "shell/relatorios/RL.h"

#include <QtCore/QVariantList>

class T_fmDIReceitas_RL_Posicao : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDIReceitas_RL_Posicao(QObject *parent = nullptr);

    // -1 suppliers, +1 customers.
    int NaturezaDoFavorecido = 1;
    // A condition on the payee table (alias F) without "WHERE", its values bound by position
    // to the "?" it holds; empty lists every payee.
    QString FiltroDoFavorecido;
    QVariantList ValoresDoFiltro;
    bool InformacoesDoEmitente = false;
    bool MostrarOcorrencias = true;
    QString HistoricoFiltro;
    TDateTime EmissaoInicial, EmissaoFinal;
    bool MostrarContas = true;
    TDateTime VencimentoInicial, VencimentoFinal;
    TDateTime PagamentoInicial, PagamentoFinal;
    bool MostrarPedidos = true;
    bool MostrarPrecos = true;

    // The issuer header used in place of the title band.
    TQRBand *qrbnEmitente;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;

private:
    void favorecido(TQuery *F);
    void ocorrencias(const QVariant &Codigo);
    void contas(const QVariant &Codigo);
    void pedidos(const QVariant &Codigo);
    QString linhaDoCheque(qint32 Conta);
    QString linhaDoBoleto(qint32 Conta);

    LinhasDoRelatorio::TCorpo corpo_;
    double largura_ = 190;
};

namespace PosicaoFinanceira {
// The collection code of a bank slip as 0/000-00.000.000.000.
QString CodigoDeBaixa(qint64 Codigo);
// The collection code of the first of the account's bank-slip rows: the row used for the
// settlement first, then the newest edit; 0 when it has none.
qint64 CodigoDeBaixaDaConta(qint32 Conta);
}
