/*
 * Nests a second group, with its own footer, inside the group of T_RL_G1 and shares that class's
 * handler for resetting the row colour.
 */
#include "shell/relatorios/RL_G2.h"

T_RL_G2::T_RL_G2(QObject *parent) : T_RL_G1(parent)
{
    setObjectName(QStringLiteral("RL_G2"));
    // added after the outer group's header, so it nests inside it
    qrgr2 = qrRelatorio->AddBand(rbGroupHeader, QStringLiteral("qrgr2"));
    qrgr2->Font = Relatorio::ReportFont(8, true);
    qrgr2->ReprintOnNewPage = true;
    qrbnRodape2 = qrRelatorio->AddBand(rbGroupFooter, QStringLiteral("qrbnRodape2"));
    qrgr2->FooterBand = qrbnRodape2;
    qrgr2->AfterPrint = [this](TQRBand *b, bool printed) { qrgrGrupoAfterPrint(b, printed); };
}

void T_RL_G2::qrRelatorioBeforePrint(bool &PrintReport)
{
    T_RL_G1::qrRelatorioBeforePrint(PrintReport);
    // The base call settles the outer pair; this one is tested apart, so either group can be off
    // alone.
    if (!qrgr2->Enabled) qrbnRodape2->Enabled = false;
}
