/*
 * Builds the audit report on landscape A4 and feeds its detail band by hand instead of letting the
 * band walk the query. Before printing, the query is opened and the phase flags are reset; after
 * that, a request for data copies a record into linha_ when a new one is due and cuts one printed
 * line off its wrapped message. Records are counted in Procedimentos on the way, and once they run
 * out the same band and the same linha_ print the sorted tally. The expressions read linha_ at
 * print time, so it must be filled before the band prints.
 */
#include "security/fmDLAuditoria_RL.h"

#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <algorithm>

namespace {

// One column: nome completes the object names of both the heading (qrlb...) and the data
// expression (qrex...), and the two share the same left edge and width.
struct TColuna {
    const char *nome;
    const char *titulo;
    double esquerda, largura;
};

// Millimetres on A4 landscape (274.5 mm between the margins). The message column is
// fixed-pitch so that its 80 characters and the tally's 12 keep their width.
const TColuna colunas[] = {
    {"Data", "Data", 0, 24},           {"Usuario", "Usuário", 25, 30},
    {"Computador", "Computador", 56, 30}, {"Tabela", "Tabela", 87, 30},
    {"Procedimento", "Procedimento", 118, 28}, {"Mensagem", "Mensagem", 147, 127.5},
};

} // namespace

T_fmDLAuditoria_RL::T_fmDLAuditoria_RL(QObject *parent) : T_RL(parent)
{
    setObjectName(QStringLiteral("_fmDLAuditoria_RL"));
    qrRelatorio->ReportTitle = QStringLiteral("Auditoria");
    // A4 measures 210 by 297 mm upright; passing height and width swapped gives a sheet 297 wide
    // and 210 high. ExactMatch keeps Qt from taking the swapped size for the standard upright one.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    UsaPapel(QPageSize(QSizeF(a4.height(), a4.width()), QPageSize::Millimeter, QStringLiteral("A4"), QPageSize::ExactMatch));
    Shading = true;

    qrbnCabecalho->Height = 5;
    qrbnDetalhe->Height = alturaDoDetalhe_;
    // The pointers stand in the same order as the rows of colunas, and the loop pairs them by
    // index; a column added or moved in one list needs the same change in the other.
    TQRExpr **dados[] = {&qrexData, &qrexUsuario, &qrexComputador, &qrexTabela, &qrexProcedimento, &qrexMensagem};
    for (int i = 0; i < 6; ++i) {
        const TColuna &c = colunas[i];
        auto *titulo = qrbnCabecalho->Add<TQRLabel>(QStringLiteral("qrlb") + QString::fromLatin1(c.nome));
        titulo->Caption = QString::fromUtf8(c.titulo);
        titulo->Left = c.esquerda, titulo->Width = c.largura;
        auto *dado = qrbnDetalhe->Add<TQRExpr>(QStringLiteral("qrex") + QString::fromLatin1(c.nome));
        dado->Left = c.esquerda, dado->Width = c.largura, dado->Height = alturaDoDetalhe_;
        *dados[i] = dado;
    }
    qrexMensagem->Font = Relatorio::FixedFont(7);
    qrexMensagem->ParentFont = false;
    // A date whose value is not above zero prints as blank instead of as a day near the calendar's
    // origin.
    qrexData->Expression = [this] { return linha_.Data.value() > 0 ? Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), linha_.Data) : QString(); };
    qrexUsuario->Expression = [this] { return linha_.Usuario; };
    qrexComputador->Expression = [this] { return linha_.Computador; };
    qrexTabela->Expression = [this] { return linha_.Tabela; };
    qrexProcedimento->Expression = [this] { return linha_.Procedimento; };
    qrexMensagem->Expression = [this] { return linha_.Mensagem; };

    qrRelatorio->OnNeedData = [this](TQuickRep *, bool &more) { qrRelatorioNeedData(more); };
    // The zebra of the list report, taken once per audit row so that a row's lines share it.
    sombreamento_ = qrbnDetalhe->BeforePrint;
    qrbnDetalhe->BeforePrint = [this](TQRBand *b, bool &p) { qrbnDetalheAntesDeImprimir(b, p); };
    // The data come through NeedData, so the page mark says itself whether more pages follow.
    qrsyPagina->OnPrint = [this](TQRPrintable *, QString &v) {
        v = Relatorio::NumeroDaPagina(qrRelatorio->PageNumber()) + (qrRelatorio->LastPage() ? u'.' : u'>');
    };
}

// Compares one joined text per entry, so the user decides first, then the table, then the
// operation. Entries that differ only in case compare as equal, and the stable sort leaves them in
// the order in which the records first brought them.
void T_fmDLAuditoria_RL::SortList(QList<TProcedimento> &Lista)
{
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto chave = [](const TProcedimento &p) { return p.Usuario + u'.' + p.Tabela + u'.' + p.Procedimento; };
    std::stable_sort(Lista.begin(), Lista.end(),
                     [&](const TProcedimento &a, const TProcedimento &b) { return collator.compare(chave(a), chave(b)) < 0; });
}

// Cuts at the first line feed or at 80 characters, whichever comes first. For "abc\r\ndef" the
// feed is at 4: the line becomes "abc" and Resto "def". A text of 200 characters without a feed
// gives 80, 80 and 40.
QString T_fmDLAuditoria_RL::ProximaLinha(QString &Resto)
{
    qsizetype fim = Resto.indexOf(u'\n');
    if (fim < 0 || fim > Largura) fim = std::min<qsizetype>(Resto.size(), Largura);
    QString linha = Resto.left(fim);
    // Skips the line feed itself and any control characters after it, so "a\n\nb" yields two
    // lines, not three. Since a cut at position 0 happens only on a line feed or on an empty text,
    // this step also guarantees that Resto shrinks.
    qsizetype i = fim;
    while (i < Resto.size() && Resto[i].unicode() < 32) ++i;
    Resto = Resto.mid(i);
    // a carriage return before the line feed is not printed
    while (!linha.isEmpty() && linha.back().unicode() < 32) linha.chop(1);
    return linha;
}

void T_fmDLAuditoria_RL::qrRelatorioBeforePrint(bool &PrintReport)
{
    // The base opens the query and warns about criteria that found nothing; rows found are
    // then handed out line by line through NeedData.
    qrRelatorio->DataSet = qeRelatorio;
    T_RL::qrRelatorioBeforePrint(PrintReport);
    Procedimentos.clear();
    // Clearing the flags, counters and tally here lets the same report object be run again from
    // the first record.
    emLinha_ = totais_ = false;
    proximoTotal_ = paginaDoTotal_ = paginaDaLinha_ = 0;
    qrbnDetalhe->Height = alturaDoDetalhe_;
    if (!PrintReport || !qeRelatorio->Active() || qeRelatorio->RecordCount() == 0) return;
    qeRelatorio->First();
    // With no data set attached, the report asks OnNeedData for its lines. This must come after
    // the base call, which needs the query attached, and after the early return for an empty
    // result.
    qrRelatorio->DataSet = nullptr;
}

// Looks for the current user, table and operation by exact, case-sensitive comparison and adds one
// to the entry found; a new combination is appended and starts at 1. It reads linha_, so the
// record must already be copied there.
void T_fmDLAuditoria_RL::contaProcedimento()
{
    for (TProcedimento &p : Procedimentos)
        if (p.Usuario == linha_.Usuario && p.Tabela == linha_.Tabela && p.Procedimento == linha_.Procedimento) {
            ++p.Quantidade;
            return;
        }
    Procedimentos.append({linha_.Usuario, linha_.Tabela, linha_.Procedimento, 0});
    ++Procedimentos.last().Quantidade;
}

// Hands out one printed line per call, in two phases. While totais_ is false it continues the
// current record or takes the next one; afterwards it walks Procedimentos by proximoTotal_ and
// ends the report when that list is used up.
void T_fmDLAuditoria_RL::qrRelatorioNeedData(bool &MoreData)
{
    if (!totais_) {
        if (!emLinha_ && !qeRelatorio->Eof()) {
            linha_.Data = qeRelatorio->FieldByName(QStringLiteral("DataDaInclusão"))->AsDateTime();
            linha_.Usuario = qeRelatorio->FieldByName(QStringLiteral("Usuário"))->AsString();
            linha_.Computador = qeRelatorio->FieldByName(QStringLiteral("Computador"))->AsString();
            linha_.Tabela = qeRelatorio->FieldByName(QStringLiteral("Local2"))->AsString();
            linha_.Procedimento = qeRelatorio->FieldByName(QStringLiteral("Procedimento2"))->AsString();
            resto_ = Funcoes::MyWrapText(qeRelatorio->FieldByName(QStringLiteral("Mensagem"))->AsString(), Largura);
            // Counted here, where the record is taken, and not where its lines are handed out: a
            // message of five lines still adds one to the tally.
            contaProcedimento();
            emLinha_ = true;
            inicioDaLinha_ = true;
        }
        if (emLinha_) {
            linha_.Mensagem = ProximaLinha(resto_);
            // An empty message still gives one blank line, because this test follows the cut. The
            // query moves on before the band has printed the last line, which is why the columns
            // come from the copies in linha_ and not from the fields.
            if (resto_.isEmpty()) {
                emLinha_ = false;
                qeRelatorio->Next();
            }
            MoreData = true;
            return;
        }
        // The rows are over: the tally starts on a new page.
        totais_ = true;
        SortList(Procedimentos);
        proximoTotal_ = 0;
        qrbnDetalhe->Height = 10000;   // does not fit: the band goes to a new page (height restored before it prints)
    }
    if (proximoTotal_ >= Procedimentos.size()) {
        MoreData = false;
        return;
    }
    const TProcedimento &p = Procedimentos[proximoTotal_++];
    // The tally borrows the message column for its count, padded on the left to 12 characters so
    // that the digits line up in the fixed-pitch font. The workstation stays empty until the
    // band's handler knows the page.
    linha_ = {TDateTime(), p.Usuario, QString(), p.Tabela, p.Procedimento,
              Funcoes::MyFormatInt(p.Quantidade).rightJustified(12)};
    MoreData = true;
}

// Decides at print time what the line shows, since only then is its page known. A record of three
// lines that breaks after the second shows its columns on lines one and three, and on line two
// just the message.
void T_fmDLAuditoria_RL::qrbnDetalheAntesDeImprimir(TQRBand *Sender, bool &PrintBand)
{
    qrbnDetalhe->Height = alturaDoDetalhe_;
    const int pagina = qrRelatorio->PageNumber();
    if (totais_) {
        // Puts "TOTAL:" on the first tally line of a page and leaves the workstation column blank
        // on the others.
        linha_.Computador = pagina != paginaDoTotal_ ? QStringLiteral("TOTAL:") : QString();
        paginaDoTotal_ = pagina;
        qrexData->Enabled = false;
        qrexUsuario->Enabled = qrexComputador->Enabled = qrexTabela->Enabled = qrexProcedimento->Enabled = true;
        if (sombreamento_) sombreamento_(Sender, PrintBand);
        return;
    }
    const bool colunas = inicioDaLinha_ || pagina != paginaDaLinha_;
    // The inherited shading handler runs on a record's first line and is skipped on the following
    // ones, so the shade changes per record; in the tally it runs on every line.
    if (inicioDaLinha_ && sombreamento_) sombreamento_(Sender, PrintBand);
    inicioDaLinha_ = false;
    paginaDaLinha_ = pagina;
    qrexData->Enabled = qrexUsuario->Enabled = qrexComputador->Enabled = qrexTabela->Enabled =
        qrexProcedimento->Enabled = colunas;
}
