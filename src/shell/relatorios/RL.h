#pragma once
// RL: the list report. Over R_ it adds the standard page header (business name, title,
// criteria, date and time), the page footer at the page's bottom (program line and page
// number), the column header and summary bands, optional zebra rows and the warning for
// criteria that found nothing.

#include "shell/relatorios/R_.h"

class T_RL : public T_R_ {
    Q_OBJECT
public:
    explicit T_RL(QObject *parent = nullptr);

    TQRBand *qrbnTitulo;
    TQRLabel *qrlbEmpresa;
    TQRSysData *qrsyTitulo;
    TQRLabel *qrlbDescricao;
    TQRLabel *qrlbDataHora;
    TQRBand *qrbnRodape;
    TQRLabel *qrlbSistema;
    TQRSysData *qrsyPagina;
    TQRBand *qrbnCabecalho;
    TQRBand *qrbnSumario;

    // Zebra rows: descendants switch it on.
    bool Shading = false;
    bool BeforePrintDone = false;

    // Each data text and expression of Controls turns red below zero and takes its band's
    // font again otherwise. Call from a detail band's before-print.
    static void HighlightNegatives(const QList<TQRPrintable *> &Controls);

    // Prints on Papel (a landscape page, a definition's own paper) and lays the page header
    // and footer out again over its width; returns the width between the margins.
    double UsaPapel(const QPageSize &Papel);

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;
    void qrRelatorioStartPage(TQuickRep *Sender);
    void qrbnDetalheBeforePrint(TQRBand *Sender, bool &PrintBand);
    void qrsyPaginaPrint(TQRPrintable *Sender, QString &Value);
};
