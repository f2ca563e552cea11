/*
 * Prints plain text lines with no query behind them: the need-data handler puts the next line into
 * the detail band's single label until Lines runs out. StringReport splits a text into such lines
 * and prints or previews them.
 */
#include "shell/relatorios/RS.h"

#include "core/values/Exception.h"
#include "core/values/Funcoes.h"

T_RS::T_RS(QObject *parent) : T_RL(parent)
{
    setObjectName(QStringLiteral("RS"));
    // the lines carry their own layout: no query, the detail band asks for the next line
    qrRelatorio->DataSet = nullptr;
    qrRelatorio->Font = Relatorio::FixedFont();
    qrbnDetalhe->Font = qrRelatorio->Font;
    qrbnDetalhe->Height = 4;
    qrlbLinha = qrbnDetalhe->Add<TQRLabel>(QStringLiteral("qrlbLinha"));
    qrlbLinha->Width = qrRelatorio->PaperSize().width() - qrRelatorio->LeftMargin - qrRelatorio->RightMargin;
    qrRelatorio->OnNeedData = [this](TQuickRep *r, bool &more) { qrRelatorioNeedData(r, more); };
}

void T_RS::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    // With no lines the report is refused, so neither a preview nor a print follows.
    PrintReport = PrintReport && !Lines.isEmpty();
    // Starts from the first line again, so the same object can be run more than once.
    LineIndex = 0;
}

void T_RS::qrRelatorioNeedData(TQuickRep *, bool &MoreData)
{
    MoreData = LineIndex < Lines.size();
    if (MoreData) qrlbLinha->Caption = Lines.at(LineIndex++);
}

namespace RS {

void StringReport(const QString &Text, bool Print)
{
    T_RS report;
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops one final line break: "a\nb\n" gives two rows instead of two and a blank one.
    if (text.endsWith(u'\n')) text.chop(1);
    report.Lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    try {
        if (Print) report.Print();
        else report.Preview();
    } catch (const Exception &e) {
        Funcoes::Erro(e.message());
    }
}

} // namespace RS
