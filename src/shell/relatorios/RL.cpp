/*
 * Lays out the page bands of a list report and looks after its row colours, page numbers and
 * negative figures while it prints. The constructor places the controls over the A4 width, and
 * UsaPapel repeats the part that depends on the width when a report takes other paper. The base
 * class opens the query in its before-print step; the override here then checks the result and
 * warns when it is empty. The detail band's own Color holds the zebra state from one row to the
 * next, and each new page resets it.
 */
#include "shell/relatorios/RL.h"

#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"

#include <QtGui/QGuiApplication>

T_RL::T_RL(QObject *parent) : T_R_(parent)
{
    setObjectName(QStringLiteral("RL"));
    qrRelatorio->PageSize = QPageSize(QPageSize::A4);
    qeRelatorio->CursorType = ctStatic;
    const double width = qrRelatorio->PaperSize().width() - qrRelatorio->LeftMargin - qrRelatorio->RightMargin;

    qrbnTitulo = qrRelatorio->AddBand(rbPageHeader, QStringLiteral("qrbnTitulo"));
    qrbnTitulo->Height = 17;
    qrlbEmpresa = qrbnTitulo->Add<TQRLabel>(QStringLiteral("qrlbEmpresa"));
    qrlbEmpresa->Font = Relatorio::ReportFont(12, true);
    qrlbEmpresa->Alignment = Qt::AlignHCenter;
    // Leaves 40 on each side, so the name stays centred on the page and ends where the date box
    // begins: 40 + (width - 80) = width - 40.
    qrlbEmpresa->Left = 40, qrlbEmpresa->Width = width - 80, qrlbEmpresa->Height = 6;
    qrlbDataHora = qrbnTitulo->Add<TQRLabel>(QStringLiteral("qrlbDataHora"));
    qrlbDataHora->Alignment = Qt::AlignRight;
    qrlbDataHora->Left = width - 40, qrlbDataHora->Width = 40;
    qrsyTitulo = qrbnTitulo->Add<TQRSysData>(QStringLiteral("qrsyTitulo"));
    qrsyTitulo->Data = TQRSysData::qrsReportTitle;
    qrsyTitulo->Font = Relatorio::ReportFont(10, true);
    qrsyTitulo->Alignment = Qt::AlignHCenter;
    qrsyTitulo->Top = 6, qrsyTitulo->Width = width, qrsyTitulo->Height = 5;
    qrlbDescricao = qrbnTitulo->Add<TQRLabel>(QStringLiteral("qrlbDescricao"));
    qrlbDescricao->Top = 12, qrlbDescricao->Width = width;

    qrbnCabecalho = qrRelatorio->AddBand(rbColumnHeader, QStringLiteral("qrbnCabecalho"));
    qrbnCabecalho->Font = Relatorio::ReportFont(8, true);
    qrbnSumario = qrRelatorio->AddBand(rbSummary, QStringLiteral("qrbnSumario"));

    qrbnRodape = qrRelatorio->AddBand(rbPageFooter, QStringLiteral("qrbnRodape"));
    qrbnRodape->Height = 5;
    qrlbSistema = qrbnRodape->Add<TQRLabel>(QStringLiteral("qrlbSistema"));
    qrlbSistema->Font = Relatorio::ReportFont(7);
    qrlbSistema->Width = width - 40;
    qrsyPagina = qrbnRodape->Add<TQRSysData>(QStringLiteral("qrsyPagina"));
    qrsyPagina->Alignment = Qt::AlignRight;
    qrsyPagina->Left = width - 40, qrsyPagina->Width = 40;

    const Funcoes::TInfoSessao &session = Funcoes::InfoSessao();
    // These captions are set once, when the report is built: a second print of the same object
    // still shows the time of construction.
    qrlbEmpresa->Caption = session.NomeFantasia;
    qrlbDataHora->Caption = Funcoes::FormatDateTime(QStringLiteral("dd/mmm/yyyy hh:nn"), TDateTime::now());
    qrlbSistema->Caption = Funcoes::FormatDateTime(QStringLiteral("yyyymmddhhnn "), session.DataDoExecutavel) +
                           QStringLiteral(" ") + QGuiApplication::applicationDisplayName() + QStringLiteral(" - ") +
                           session.NomeDoUsuario;

    qrRelatorio->OnStartPage = [this](TQuickRep *r) { qrRelatorioStartPage(r); };
    // A descendant that assigns its own BeforePrint to the detail band replaces this one, and must
    // call qrbnDetalheBeforePrint itself to keep the zebra rows.
    qrbnDetalhe->BeforePrint = [this](TQRBand *b, bool &p) { qrbnDetalheBeforePrint(b, p); };
    qrsyPagina->OnPrint = [this](TQRPrintable *c, QString &v) { qrsyPaginaPrint(c, v); };
}

double T_RL::UsaPapel(const QPageSize &Papel)
{
    qrRelatorio->PageSize = Papel;
    // Without this flag the before-print step of T_R_ would put the printer's own paper in place
    // of Papel.
    qrRelatorio->CustomPaper = true;
    const double largura = qrRelatorio->PaperSize().width() - qrRelatorio->LeftMargin - qrRelatorio->RightMargin;
    // Repeats the constructor's sums with the new width; a control added there that depends on the
    // width needs its line here too.
    qrlbEmpresa->Width = largura - 80;
    qrlbDataHora->Left = largura - 40;
    qrsyTitulo->Width = largura;
    qrlbDescricao->Width = largura;
    qrlbSistema->Width = largura - 40;
    qrsyPagina->Left = largura - 40;
    return largura;
}

void T_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // Must come first: the base step opens the query, and the record count below means something
    // only once it is open. A query that failed to open is not active and gives no warning about
    // criteria.
    T_R_::qrRelatorioBeforePrint(PrintReport);
    if (qrRelatorio->DataSet && qrRelatorio->DataSet->Active() && qrRelatorio->DataSet->RecordCount() == 0 &&
        !qrlbDescricao->Caption.isEmpty())
        Funcoes::Alerta(QStringLiteral("Perdão, os critérios do relatório ") + qrRelatorio->ReportTitle +
                        QStringLiteral(" resultaram em uma consulta vazia.\r\n\r\nCritérios:\r\n") + qrlbDescricao->Caption);
    BeforePrintDone = true;
}

void T_RL::qrRelatorioStartPage(TQuickRep *) { qrbnDetalhe->Color = Qt::white; }

void T_RL::qrbnDetalheBeforePrint(TQRBand *Sender, bool &)
{
    // The colour flips before the row prints, so the first row after a reset to white takes the
    // alternate colour and the second is white. When AlternateRowColor is itself white, all rows
    // stay white.
    if (Shading) Sender->Color = Sender->Color == QColor(Qt::white) ? AlternateRowColor() : QColor(Qt::white);
}

void T_RL::qrsyPaginaPrint(TQRPrintable *, QString &Value)
{
    Value = Relatorio::NumeroDaPagina(qrRelatorio->PageNumber());
    // On the report's own query a "." marks the last page and a ">" the pages before it; with
    // another data source, or none, the number stands alone.
    if (qrRelatorio->DataSet == qeRelatorio) Value += qrRelatorio->LastPage() ? u'.' : u'>';
}

void T_RL::HighlightNegatives(const QList<TQRPrintable *> &Controls)
{
    for (TQRPrintable *c : Controls) {
        if (!qobject_cast<TQRDBText *>(c) && !qobject_cast<TQRExpr *>(c)) continue;
        bool ok = false;
        const double value = c->Value().toDouble(&ok);
        if (ok && value < 0) {
            c->FontColor = Qt::red;
            c->ParentFont = false;
        } else {
            // Zero, positive and non-numeric values all come here. The same control prints every
            // row, so without this reset it would stay red after the first negative one.
            c->Font = c->Band()->Font;
            c->FontColor = Qt::black;
            c->ParentFont = true;
        }
    }
}
