#pragma once
// fmDLAuditoria_RL: the audit report. Each audit row prints its message in lines of at most
// 80 characters; the date, user, workstation, table and operation stand on the row's first
// line and again on the first line of a row that goes on over a new page. After the rows, on
// a page of its own, a tally of the rows per user, table and operation.

#include "core/values/TDateTime.h"
#include "shell/relatorios/RL.h"

#include <QtCore/QList>
#include <QtCore/QString>

class T_fmDLAuditoria_RL : public T_RL {
    Q_OBJECT
public:
    explicit T_fmDLAuditoria_RL(QObject *parent = nullptr);

    // One line of the tally.
    struct TProcedimento {
        QString Usuario;
        QString Tabela;
        QString Procedimento;
        int Quantidade = 0;
    };

    static constexpr int Largura = 80;
    // The tally in the order of the text "user.table.operation", ignoring case, as the
    // Portuguese alphabet orders it.
    static void SortList(QList<TProcedimento> &Lista);
    // The next printed line of a message already wrapped: up to its first line feed; Resto
    // keeps what follows, without the control characters it begins with.
    static QString ProximaLinha(QString &Resto);

    QList<TProcedimento> Procedimentos;

    TQRExpr *qrexData;
    TQRExpr *qrexUsuario;
    TQRExpr *qrexComputador;
    TQRExpr *qrexTabela;
    TQRExpr *qrexProcedimento;
    TQRExpr *qrexMensagem;

protected:
    void qrRelatorioBeforePrint(bool &PrintReport) override;
    void qrRelatorioNeedData(bool &MoreData);
    void qrbnDetalheAntesDeImprimir(TQRBand *Sender, bool &PrintBand);

private:
    void contaProcedimento();

    // What the current printed line shows.
    struct TLinha {
        TDateTime Data;
        QString Usuario, Computador, Tabela, Procedimento, Mensagem;
    } linha_;
    QString resto_;            // the rest of the current row's message
    bool emLinha_ = false;     // a row is being printed
    bool inicioDaLinha_ = false;
    int paginaDaLinha_ = 0;    // the page the current row last printed on
    bool totais_ = false;      // the tally phase
    int proximoTotal_ = 0;
    int paginaDoTotal_ = 0;
    double alturaDoDetalhe_ = 4;
    std::function<void(TQRBand *, bool &)> sombreamento_;
};
