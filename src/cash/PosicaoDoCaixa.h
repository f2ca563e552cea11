#pragma once
// The cash position: the register's plain-text report of one cash session, of the sessions
// that belong together, or of every session opened in a period. It answers what was in the
// drawer at the start, what was sold per payment form, what else came in or went out, what
// the balance per payment form must be and what the operator counted at closing.
//
// The report is built whole on a memory text printer and returned; printing, showing and
// storing it are the callers' business.

#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "core/values/TDateTime.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <functional>

class TQuery;
class TTextPrinter;

// One payment-form line of the position.
struct TInfoValor {
    qint16 FormaDePagamento = 0;   // 0: a free slot
    QString Descricao;             // the line's label
    Currency Inicial;              // the sessions' initial values
    Currency Informado;            // counted at closing
    Currency Vendido;              // sales received in this payment form
    Currency Sistema;              // initial values plus every signed entry
};
using TAInfoValor = QList<TInfoValor>;

// The sections of a report.
struct TOpcoesDaPosicao {
    bool Abertura = false;              // opening report: sessions, financial position, other entries
    bool Fechamento = false;            // closing report: the closing-report setting picks the rest
    bool Resumo = false;                // other entries summed per history
    bool DetalhamentoDaSessao = false;  // sessions and logins
    bool PosicaoFinanceira = false;     // financial position, conference values, statistics
    bool OutrasEntradas = false;        // the entries that are not sales
    bool Auditoria = false;
    bool Produtos = false;
    bool TabelaDePrecos = false;
    quint8 Agrupar = 0;                 // price list: 0 by category, 1 not grouped
    quint8 Ordenar = 0;                 // price list: 0 by code, 1 by description
};

// What the statistics and listings that follow the conference values need of a run.
struct TContextoDaPosicao {
    int Colunas = 0;
    TOpcoesDaPosicao Opcoes;
    qint32 Sessao = 0;             // the one session asked for; 0 for a list or a period
    QString FiltroDeSessoes;       // condition on Sessões S; its values are in Parametros
    QString Conexoes;              // the logins: numbers, or a subquery on the same values
    QVariantMap Parametros;        // bound values of the conditions above
    TDateTime Inicio, Fim;         // period of the sessions found
    bool Fechamento = false;       // a closing report, or some session found is closed
};

namespace ImpressoraDoCaixa {

// The slots hold 12 payment forms: 0 is cash, 11 "OUTRAS"; 1 to 10 are taken in order of
// appearance. Returns the slot of the code, else the first free slot (given the code and the
// payment form's description), else the last slot.
int GetFormadePagamentoIndex(TAInfoValor &Valores, qint16 FormaDePagamento);

// Opens a query of the report (every dataset of it opens here; the entries, read once and in
// bulk, come straight from the connection a row at a time).
void OpenWithStatistics(TQuery *Query);

// One query of the report or its statistics: its values bound by name from Parametros, opened
// through OpenWithStatistics and closed when it goes.
class TConsulta {
public:
    TConsulta(const QString &Sql, const QVariantMap &Parametros);
    ~TConsulta();
    TConsulta(const TConsulta &) = delete;
    TConsulta &operator=(const TConsulta &) = delete;
    TQuery *operator->() { return &query_; }
    TField *operator[](const QString &Nome);
    TField *operator[](int Indice);

private:
    TQuery query_;
};

// The report at Colunas columns (at least 40) with the codes of text-printer driver Driver.
// Sessao: one session (with the sessions another profile of the same machine held in its span,
// when this workstation has a text cash printer), or 0 to select sessions by the period; the
// other filters count when above 0 or not empty (Usuario is a user's code as text). Lines are
// separated by CR LF, without trailing line breaks. Database errors propagate.
void GetPosicaoDoCaixa(int Colunas, quint8 Driver, qint32 Sessao, qint32 Computador, qint32 Unidade,
                       qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial, TDateTime DataFinal,
                       TOpcoesDaPosicao Opcoes, QString &Texto);
// The same for exactly the sessions listed (none: by the period).
void GetPosicaoDoCaixa(int Colunas, quint8 Driver, const QList<qint32> &Sessoes, qint32 Computador,
                       qint32 Unidade, qint32 ContaCorrente, const QString &Usuario, TDateTime DataInicial,
                       TDateTime DataFinal, TOpcoesDaPosicao Opcoes, QString &Texto);

// The statistics and listings printed after the conference values (src/app installs them;
// without them nothing follows). An empty function removes the one installed.
using TEstatisticasDaPosicao = std::function<void(TTextPrinter &Impressora, const TContextoDaPosicao &Contexto)>;
void SetEstatisticasDaPosicao(TEstatisticasDaPosicao Estatisticas);

} // namespace ImpressoraDoCaixa
