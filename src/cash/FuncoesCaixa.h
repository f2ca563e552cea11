#pragma once
// FuncoesCaixa: plain routines the till, the payment split and the cash dialogs share: the
// business date of new launches and the delivery date of new orders, the till's cash account,
// the description of a launch, the connections of cash sessions, the module of a launch type
// and the short telephone format. The authentication of settled accounts is in
// FuncoesCaixaAutenticacao.h.

#include "core/values/TDateTime.h"
#include "records/FuncoesGravaPedidos.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <functional>

namespace FuncoesCaixa {

// The emission date of a new launch. Late in the evening the time stops at 23:59:00; with an
// open cash session and the daily closing on, the session holds the date at its own opening
// day (with Avisar, a warning says so once the next business day has begun); otherwise,
// before the day-turn hour, the launch still belongs to the previous day at 23:59:00. The
// clock is first checked against the server.
TDateTime DataDeEmissaoAjustada(bool Avisar);

// The delivery date of a new order: the same date as DataDeEmissaoAjustada, but once the next
// business day has begun over an open session, Perguntar asks whether to go on with the held
// date; No ends with a silent abort (EAbort), so that the caller's save is abandoned.
TDateTime DataDeEntregaAjustada(bool Perguntar);

// The cash account of the till: the cash printer's account while its cash is open, else 0.
qint32 ContaCorrenteDoCaixa();

// The description of a launch (and of the launches closed in it) at a width of at least 40
// columns, lines joined by CR LF: its header, order rounds, item lines with their notes, the
// service and delivery charges, the total and the payment split. Pedido above 0 keeps that
// order round only, and Item above 0 that line of it. With NumeroDeLinhas above 0, the first
// that many Linhas restrict the items to their products and quantities (the latest rows of a
// product first). The text is also returned in Resultado.
QString DescricaoDoLancamento2(QString &Resultado, int Largura, qint32 Lancamento, qint32 Pedido = 0, qint16 Item = 0,
                               const FuncoesGrava::TAInfoPedido_Produto &Linhas = {}, qint16 NumeroDeLinhas = 0);

// The connections that worked in the sessions: Sessao (when above 0) joined to the comma list
// Sessoes; the answer is a comma list of connection codes, "-1" when there is none. Every item
// of Sessoes must be a whole number; anything else is refused ("Desculpe, ...").
QString ConexoesDaSessao(qint32 Sessao, const QString &Sessoes);

// The module (document kind) of a launch type: 1 purchase (201), 2 sale (16), 3 entry (205),
// 4 exit (206), 5 transfer (210), 6 manufacturing (221), 7 processing (223), 8 stock count
// (215), 9 quotation (200); 0 for any other type.
int ModuloDoTipo(qint16 Tipo);

// A short telephone number (up to 9 characters once trimmed) gets its hyphen before the last
// four digits ("1234 5678" and "12345678" become "1234-5678"); longer texts are only trimmed.
void VerificaTelefone(QString &Telefone);

// The clock the business date is read from (tests put a fixed moment in place; an empty
// function restores the computer's clock).
using TRelogio = std::function<TDateTime()>;
void SetRelogio(TRelogio Relogio);
TDateTime Agora();

} // namespace FuncoesCaixa
