/*
 * Carries a report from its query to the preview, the printer or a spreadsheet, and records its
 * use. Preview and Print both go through Prepare, which runs the virtual before-print step (paper,
 * query, checks of descendants) and lays out the pages only if that step agrees. The destructor
 * then audits a prepared report, with a PDF copy of its pages. ExportToExcel takes another path
 * and works straight on the query's rows.
 */
#include "shell/relatorios/R_.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Auditoria.h"
#include "core/db/Conexao.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DataBaseForm.h"
#include "shell/ListaTabela.h"
#include "shell/fmAguarde.h"
#include "shell/fmDLMemoView.h"
#include "shell/relatorios/fmPreviewRelatorio.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

namespace R_ {

// Both functions can be replaced, and an empty one is allowed: without AuditarRelatorios nothing
// is audited, and without TextViewer no statement or open error is shown.
std::function<bool()> AuditarRelatorios = [] { return Funcoes::Relatorios_Auditar(); };
std::function<void(const QString &, const QString &)> TextViewer = [](const QString &caption, const QString &text) {
    fmDLMemoView::MemoView(caption, text);
};

QString ParteDaPasta(const QString &Text)
{
    QString part;
    // Dots and slashes drop out, so a title cannot add a folder level: a text that reaches the
    // loop as "Vendas 10/2" leaves "Vendas 102". Titles that differ only in dropped characters
    // share a folder.
    for (const QChar c : Funcoes::PlainText(Text))
        if (c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) part += c;
    // blanks alone would name a folder nobody finds
    return part.trimmed().isEmpty() ? QStringLiteral("Outros") : part;
}

QString PastaDeAuditoria(const QString &Base, const QString &User, const QString &Title)
{
    return Funcoes::AdjustFolderTerm(Base) + QStringLiteral("REPORTS/") + ParteDaPasta(User) + u'/' + ParteDaPasta(Title) + u'/';
}

QString BaseDeAuditoria()
{
    const QString work = Funcoes::InfoSessao().PastaDeTrabalho;
    if (!work.isEmpty()) return Funcoes::AdjustFolderTerm(work);
    return Funcoes::AdjustFolderTerm(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

} // namespace R_

namespace {

// Makes every missing folder of Path, each one enterable by its owner only.
bool makePrivateFolders(const QString &Path)
{
    const QString clean = QDir::cleanPath(Path);
    QStringList missing;
    // Climbs from the full path to the first folder that exists, putting parents in front because
    // mkdir makes one level at a time: with /a present, /a/b/c gives /a/b, then /a/b/c.
    for (QString p = clean; !p.isEmpty() && !QFileInfo::exists(p); p = QFileInfo(p).path()) {
        missing.prepend(p);
        // A root is its own parent; without this stop a missing root would loop forever.
        if (QFileInfo(p).path() == p) break;
    }
    // Only folders made here have their permissions changed; those already present keep theirs.
    for (const QString &p : missing)
        if (!QDir().mkdir(p) || !Funcoes::TornaPrivado(p)) return false;
    // Also catches a plain file that already has this name, for which nothing was missing above.
    return QFileInfo(clean).isDir();
}

// Ties the wait window to a scope, so it also closes when an Exception leaves AuditReport halfway.
struct WaitSection {
    WaitSection() { fmAguarde::Aguarde_Ative(); }
    ~WaitSection() { fmAguarde::Aguarde_Desative(); }
};

} // namespace

T_R_::T_R_(QObject *parent) : QObject(parent), printer_(ListaTabela::NewPrinter())
{
    setObjectName(QStringLiteral("R_"));
    qrRelatorio = new TQuickRep(this);
    qrRelatorio->setObjectName(QStringLiteral("qrRelatorio"));
    qrRelatorio->PageSize = QPageSize(QSizeF(215.9, 279.4), QPageSize::Millimeter, QStringLiteral("Letter"),
                                      QPageSize::FuzzyOrientationMatch);
    qrbnDetalhe = qrRelatorio->AddBand(rbDetail, QStringLiteral("qrbnDetalhe"));
    qeRelatorio = new TQuery(this);
    qeRelatorio->setObjectName(QStringLiteral("qeRelatorio"));
    qeRelatorio->LockType = ltReadOnly;
    qrRelatorio->DataSet = qeRelatorio;
    qrbnDetalhe->AfterPrint = [this](TQRBand *band, bool printed) { qrbnDetalheAfterPrint(band, printed); };
    qeRelatorio->BeforeOpen = [this](TDataSet *d) { qeRelatorioBeforeOpen(d); };
}

T_R_::~T_R_()
{
    // An exception that left a destructor would end the program, so a failed audit is only shown.
    // qrRelatorio is a child object and is deleted after this body, so its pages are still there
    // to copy.
    try {
        AuditReport();
    } catch (const Exception &e) {
        Funcoes::Erro(QStringLiteral("Não foi possível gravar a auditoria do relatório %1: %2").arg(qrRelatorio->ReportTitle, e.message()));
    }
}

bool T_R_::IsHighResolutionPrinter() const { return printer_->resolution() > 150; }

// Grey is used only above 150 dots per inch: at 600 the zebra shows, at 72 both row colours are
// white.
QColor T_R_::AlternateRowColor() const { return IsHighResolutionPrinter() ? QColor(0xE8, 0xE8, 0xE8) : QColor(Qt::white); }

QString T_R_::Criterios() const
{
    // The label belongs to descendants and is found by its object name; renaming it would silently
    // take the criteria out of the audit. A report without one has empty criteria.
    auto *label = qrRelatorio->findChild<TQRLabel *>(QStringLiteral("qrlbDescricao"));
    return label ? label->Caption : QString();
}

void T_R_::qrbnDetalheAfterPrint(TQRBand *, bool BandPrinted)
{
    // Tag counts the detail rows printed in this run; Prepare sets it back to zero.
    if (BandPrinted) ++qrbnDetalhe->Tag;
}

void T_R_::qeRelatorioBeforeOpen(TDataSet *)
{
    if ((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) && DataBase::SqlViewerAllowed() && R_::TextViewer)
        R_::TextViewer(qrRelatorio->ReportTitle, qeRelatorio->SQL());
}

void T_R_::qrRelatorioBeforePrint(bool &)
{
    // Cleared on each run, so the two flags describe the latest run and not the object's whole
    // life.
    Previewed = false;
    Printed = false;
    // Only CustomPaper protects a page size: the A4 that T_RL sets without it gives way to the
    // printer's paper when the two differ.
    if (!qrRelatorio->CustomPaper) {
        const QPageSize paper = printer_->pageLayout().pageSize();
        if (paper.isValid() && !paper.isEquivalentTo(qrRelatorio->PageSize)) qrRelatorio->PageSize = paper;
    }
    // Nothing to open when the rows come from elsewhere, when there is no statement, or when the
    // caller has already opened the query.
    if (qrRelatorio->DataSet != qeRelatorio || qeRelatorio->SQL().isEmpty() || qeRelatorio->Active()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    try {
        qeRelatorio->Open();
    } catch (const Exception &e) {
        // Kept for later so that the wait cursor is restored before the message window appears.
        failure = e.message();
    }
    QGuiApplication::restoreOverrideCursor();
    if (failure.isNull()) return;
    QString text = QStringLiteral("Desculpe, foi verificado um erro ao retornar os dados do relatório ") +
                   qrRelatorio->ReportTitle + QStringLiteral("\nMensagem:\n") + failure;
    // the statement is for an authenticated administrator only
    if (DataBase::SqlViewerAllowed()) text += QStringLiteral("\nInstrução SQL:\n") + qeRelatorio->SQL();
    if (R_::TextViewer) R_::TextViewer(qrRelatorio->ReportTitle, text);
}

bool T_R_::Prepare()
{
    bool print = true;
    qrbnDetalhe->Tag = 0;
    // May open the query and may refuse the run, so it has to come before the layout. False from
    // Prepare makes Preview and Print return without doing anything more.
    qrRelatorioBeforePrint(print);
    if (!print) return false;
    qrRelatorio->Prepare();
    prepared_ = true;
    return qrRelatorio->PageCount() > 0;
}

void T_R_::Preview()
{
    if (!Prepare()) return;
    {
        T_fmPreviewRelatorio preview(this, QApplication::activeWindow());
        preview.exec();
    }
    // Set after the dialog closes, because any Prepare run while it is open clears the flag.
    Previewed = true;
}

void T_R_::Print()
{
    if (!Prepare()) return;
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        // no printer on this computer: the report goes to a PDF file the operator names
        const QString suggested = Funcoes::UserDesktop() + u'/' + DataBaseForm::ExportBaseName(qrRelatorio->ReportTitle) +
                                  QStringLiteral(".pdf");
        const QString file = ListaTabela::PdfFileDialog ? ListaTabela::PdfFileDialog(QApplication::activeWindow(), suggested)
                                                        : QString();
        // A cancelled dialog and a missing dialog function end alike: nothing is printed and
        // Printed stays false.
        if (file.isEmpty()) return;
        printer_->setOutputFileName(file);
    }
    printer_->setDocName(qrRelatorio->ReportTitle);
    if (!qrRelatorio->PrintOn(*printer_))
        Funcoes::MyExcept_Sorry(QStringLiteral("a impressora não aceitou o relatório %1. Verifique a impressora e tente de novo.")
                           .arg(qrRelatorio->ReportTitle));
    // a PDF file named once is not written over by the next print
    if (printer_->outputFormat() == QPrinter::PdfFormat) printer_->setOutputFileName(QString());
    Printed = true;
}

void T_R_::ExportToExcel()
{
    // Opens without the before-print step, so an Exception from Open goes to the caller instead of
    // the text viewer.
    if (!qeRelatorio->Active() && !qeRelatorio->SQL().isEmpty()) qeRelatorio->Open();
    if (qeRelatorio->FieldCount() > 0) DataBaseForm::ExportDatasetToExcel(qeRelatorio, qrRelatorio->ReportTitle);
}

void T_R_::AuditReport()
{
    // AuditCount limits each object to one record, however often it is previewed or printed.
    if (AuditCount != 0 || !prepared_ || !R_::AuditarRelatorios || !R_::AuditarRelatorios()) return;
    const QString title = qrRelatorio->ReportTitle;
    const QString criteria = Criterios();
    // Title "Vendas" with criteria "Loja 1" is recorded as "Vendas;Loja 1".
    const QString description = criteria.isEmpty() ? title : title + u';' + criteria;
    // The latest run decides the word: a print after a preview has cleared Previewed and is
    // recorded as "Impressão".
    dm::NovaAuditagem(QStringLiteral("Relatórios"), Previewed ? QStringLiteral("Visualização") : QStringLiteral("Impressão"),
                      description);
    // Counted before the copy is written, so a failure below does not lead to a second record for
    // the same report.
    ++AuditCount;

    const Funcoes::TInfoSessao &session = Funcoes::InfoSessao();
    QStringList lines;
    lines << QStringLiteral("Relatório: <b>") + title + QStringLiteral("</b>");
    if (!description.isEmpty()) lines << QStringLiteral("Filtro: <b>") + description + QStringLiteral("</b>");
    lines << QStringLiteral(" ") << QStringLiteral("Computador: <b>") + session.NomeDaRede + QStringLiteral("</b>")
          << QStringLiteral("Usuário: <b>") + session.NomeDoUsuario + QStringLiteral("</b>")
          << QStringLiteral("Data e hora: <b>") + Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), TDateTime::now()) +
                 QStringLiteral("</b>");
    WaitSection wait;
    fmAguarde::Aguarde_Processe(QString(), QStringLiteral("Gravando auditoria"), lines.join(u'\n'));

    const QString folder = R_::PastaDeAuditoria(R_::BaseDeAuditoria(), session.NomeDoUsuario, title);
    if (!makePrivateFolders(folder))
        Funcoes::MyExcept_Sorry(QStringLiteral("não é possível criar a pasta \"%1\" da cópia do relatório. Verifique as permissões da pasta de trabalho.")
                           .arg(folder));
    const QString file = Funcoes::ArqTemp(QStringLiteral("pdf"), folder);
    Funcoes::TornaPrivado(file);
    if (!qrRelatorio->ExportToPdf(file))
        Funcoes::MyExcept_Sorry(QStringLiteral("não é possível gravar a cópia do relatório em \"%1\". Verifique o espaço e as permissões da pasta.")
                           .arg(file));
}
