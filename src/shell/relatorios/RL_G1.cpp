/*
 * Puts one group header and footer around the detail rows of the list report, and resets the row
 * colour whenever the header has printed.
 */
#include "shell/relatorios/RL_G1.h"

T_RL_G1::T_RL_G1(QObject *parent) : T_RL(parent)
{
    setObjectName(QStringLiteral("RL_G1"));
    qrgrGrupo = qrRelatorio->AddBand(rbGroupHeader, QStringLiteral("qrgrGrupo"));
    qrgrGrupo->Font = Relatorio::ReportFont(8, true);
    qrgrGrupo->ReprintOnNewPage = true;
    qrbnGrupoRodape = qrRelatorio->AddBand(rbGroupFooter, QStringLiteral("qrbnGrupoRodape"));
    qrgrGrupo->FooterBand = qrbnGrupoRodape;
    qrgrGrupo->AfterPrint = [this](TQRBand *b, bool printed) { qrgrGrupoAfterPrint(b, printed); };
}

void T_RL_G1::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL::qrRelatorioBeforePrint(PrintReport);
    // A report without a group disables the header alone and the footer follows; enabling the
    // header again later does not bring it back.
    if (!qrgrGrupo->Enabled) qrbnGrupoRodape->Enabled = false;
}

void T_RL_G1::qrgrGrupoAfterPrint(TQRBand *, bool BandPrinted)
{
    if (BandPrinted) qrbnDetalhe->Color = Qt::white;
}
