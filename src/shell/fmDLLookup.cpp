/*
 * Finds one row of a table and hands back its values, from memory where it can and from the server
 * otherwise. LookupResult fills the dialog's public fields, and these must be set before the first
 * query because query() builds its SQL from them. Each text change goes through edLookupChange,
 * which either filters the loaded rows or records the pattern in LastText and reopens qeLookup.
 * LastText thus describes what is loaded, and Narrows compares against it. buOKClick gathers
 * Result, whether the operator chose the row or a query left just one.
 */
#include "shell/fmDLLookup.h"

#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/db/FuncoesServidor.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/ds.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QSignalBlocker>
#include <QtCore/QThread>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <memory>

using namespace DataBase;

namespace fmDLLookup {

// Can be replaced as a whole. wait() tests it before the call, so an empty function switches the
// waiting off.
std::function<void(int ms)> Sleep = [](int ms) { QThread::msleep(ulong(ms)); };

// The hourglass for a block, put back on the way out (exceptions included).
struct Ampulheta {
    Ampulheta() { Funcoes::StartWait(); }
    ~Ampulheta() { Funcoes::StopWait(); }
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

namespace {

QVariant valuesOf(TDataSet *dataSet, const QStringList &names)
{
    // One name gives the bare value and several give a list in the order of the names, the same
    // shapes buOKClick produces for a chosen row.
    if (names.size() == 1) return dataSet->FieldByName(names.first())->Value();
    QVariantList values;
    for (const QString &name : names) values << dataSet->FieldByName(name)->Value();
    return values;
}

} // namespace

QVariant LookupResult(QWidget *Control, const QString &Table, const QString &SearchField, const QString &Text,
                      const QString &ResultFields, const QString &DisplayFields, const QString &Labels,
                      const QString &Filter, const TFormClass &FormClass)
{
    T_fm *form = fm::FormOf(Control);
    // Guarded pointers, because the form or its focused widget may be destroyed while a modal
    // dialog runs. The focused widget is noted on entry, before the dialogs can move the focus.
    QPointer<T_fm> callingForm = form;
    QPointer<QWidget> active = form ? form->focusWidget() : nullptr;
    QVariant Result = Funcoes::VarNull();
    // The caller moves the focus on: it leaves the form, unless it stood in a row of an item grid.
    const auto releaseFocus = qScopeGuard([&] {
        // Runs on each way out, the "+" branch and exceptions included. With no calling form, or
        // one destroyed meanwhile, it does nothing.
        if (callingForm && (!active || !TDBCtrlGrid::GridOf(active)))
            if (QWidget *f = callingForm->focusWidget()) f->clearFocus();
    });

    if (Text == QStringLiteral("+")) {
        // Result is still Null here and stays so unless the new record is confirmed.
        Novo(Control, FormClass, {}, {}, ResultFields, Result);
        return Result;
    }
    // The dialog and the record dialogs it opens are windows of their own, freed here: a
    // modal window parented to the calling form is not given the activation by every
    // window system (the keys would stay with the calling form).
    std::unique_ptr<T_fmDLLookup> dialog(new T_fmDLLookup);
    dialog->Control = Control;
    dialog->Table = Table;
    dialog->SearchField = SearchField;
    dialog->Text = Text;
    dialog->ResultFields = ResultFields;
    dialog->DisplayFields = DisplayFields.isEmpty() ? ResultFields : DisplayFields;
    dialog->Labels = Labels;
    dialog->Filter = Filter;
    dialog->FormClass = FormClass;
    if (!SearchField.isEmpty()) {
        // Setting a non-empty text fires edLookupChange at once, so the query runs inside this
        // call. That is why the table, fields, filter and FormClass are assigned above it.
        dialog->edLookup->setText(Text);
    } else {
        dialog->edLookup->hide();
        dialog->edLookup->clear();
    }
    // An empty text changes nothing: the query opens here all the same, before the show.
    if (!dialog->qeLookup->Active()) dialog->edLookupChange();
    // Confirmed is tested first, so that a single row already answered by edLookupChange is not
    // confirmed a second time.
    if (!dialog->Confirmed && dialog->qeLookup->Active() && dialog->qeLookup->RecordCount() == 1)
        dialog->buOK->click();
    // An answer found before the show skips exec() altogether, so no window appears. Result is
    // copied only when Confirmed is set; otherwise the caller gets Null.
    if (dialog->Confirmed || dialog->exec() == QDialog::Accepted) {
        if (dialog->Confirmed) Result = dialog->Result;
    }
    return Result;
}

void Novo(QWidget *Control, const TFormClass &FormClass, const QString &DefaultFieldName, const QString &DefaultText,
          const QString &ResultFields, QVariant &Result)
{
    // Without a record class Result keeps whatever the caller put in it, as it does when the
    // insert is not confirmed.
    if (!FormClass) return;
    std::unique_ptr<T_ds> form;
    {
        // The inner block ends the hourglass once the form is built, before ExecuteInsert hands
        // over to the operator.
        fmDLLookup::Ampulheta hourglass;
        form.reset(FormClass.Create(nullptr));
    }
    if (form->ExecuteInsert(DefaultFieldName, DefaultText.isEmpty() ? QVariant() : QVariant(DefaultText), true))
        Result = valuesOf(form->FormDataSet(), T_fmDLLookup::PlainNames(ResultFields));
}

void Instala()
{
    ds::LookupDialog = [](QWidget *Control, const QString &Table, const QString &SearchField, const QString &ShowFields,
                          const QString &ResultFields) {
        // Text is empty, so the search opens on the unfiltered list, and without a FormClass
        // FormShow hides Novo and Editar. Mind the order: ResultFields comes before the shown
        // fields here, the reverse of the hook's parameters.
        return LookupResult(Control, Table, SearchField, {}, ResultFields, ShowFields);
    };
}

} // namespace fmDLLookup

// =============================================================================================

T_fmDLLookup::T_fmDLLookup(QWidget *parent) : T_dl(parent)
{
    setObjectName(QStringLiteral("fmDLLookup"));
    setWindowTitle(QStringLiteral("Localizar"));
    SetBorderStyle(bsNone);
    // place() works out the position and width at each show, so there is no state worth keeping.
    SaveWindowState = false;
    // Always shown modally; modal from the start, so that an answer found before the show
    // (one row) leaves the dialog to LookupResult instead of freeing it.
    setModal(true);
    resize(568, 324);

    pnCampos->setFrameShape(QFrame::StyledPanel);
    pnCampos->setFrameShadow(QFrame::Raised);
    edLookup = new QLineEdit(pnCampos);
    edLookup->setObjectName(QStringLiteral("edLookup"));
    grLookup = new TDBGrid(pnCampos);
    grLookup->setObjectName(QStringLiteral("grLookup"));
    FuncoesForm::SetTag(grLookup, 1);   // its layout is never stored
    grLookup->SetReadOnly(true);
    grLookup->setSelectionBehavior(QAbstractItemView::SelectRows);
    grLookup->setSelectionMode(QAbstractItemView::SingleSelection);
    grLookup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grLookup->setShowGrid(false);
    grLookup->verticalHeader()->setVisible(true);
    auto *campos = new QVBoxLayout(pnCampos);
    campos->setContentsMargins(8, 8, 8, 8);
    campos->setSpacing(6);
    campos->addWidget(edLookup);
    campos->addWidget(grLookup, 1);

    qeLookup = new TQuery(this);
    qeLookup->setObjectName(QStringLiteral("qeLookup"));
    qeLookup->LockType = ltReadOnly;
    qeLookup->CursorType = ctStatic;
    dsLookup = new TDataSource(this);
    dsLookup->setObjectName(QStringLiteral("dsLookup"));
    dsLookup->SetDataSet(qeLookup);
    grLookup->SetDataSource(dsLookup);

    buNovo = new QPushButton(QStringLiteral("Novo"), pnConfirmacao);
    buNovo->setObjectName(QStringLiteral("buNovo"));
    buEditar = new QPushButton(QStringLiteral("Editar"), pnConfirmacao);
    buEditar->setObjectName(QStringLiteral("buEditar"));
    buVisualizar = new QPushButton(QStringLiteral("Visualizar"), pnConfirmacao);
    buVisualizar->setObjectName(QStringLiteral("buVisualizar"));
    buVisualizar->hide();
    lbProgresso = new QLabel(pnConfirmacao);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    buNovo->setFixedWidth(69);
    buEditar->setFixedWidth(69);
    buVisualizar->setFixedWidth(85);
    // The bar's row (after the separator line): the record buttons and the progress on the left.
    if (auto *row = qobject_cast<QHBoxLayout *>(pnConfirmacao->layout()->itemAt(1)->layout())) {
        row->setContentsMargins(6, 0, 0, 0);
        // Positions 0 to 3 put these ahead of whatever the row already holds.
        row->insertWidget(0, buNovo);
        row->insertWidget(1, buEditar);
        row->insertWidget(2, buVisualizar);
        row->insertWidget(3, lbProgresso);
    }
    setTabOrder(edLookup, grLookup);

    fm::Handle(edLookup, &QLineEdit::textChanged, this, [this] { edLookupChange(); });
    fm::Handle(grLookup, &QAbstractItemView::doubleClicked, this, [this] { buOKClick(); });
    fm::Handle(buNovo, &QPushButton::clicked, this, [this] { buNovoClick(); });
    fm::Handle(buEditar, &QPushButton::clicked, this, [this] { buEditarClick(); });
    fm::Handle(buVisualizar, &QPushButton::clicked, this, [this] { buEditarClick(); });
}

void T_fmDLLookup::FormCreate()
{
    lbProgresso->clear();
    T_dl::FormCreate();
}

// ---------------------------------------------------------------------------------------------
// Rules

QStringList T_fmDLLookup::PlainNames(const QString &fields)
{
    static const QRegularExpression desc(QStringLiteral("\\s+desc\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (QString name : fields.split(u';', Qt::SkipEmptyParts)) {
        // The suffix goes first and the prefix second: "C.NOME desc; ID" gives "C.NOME" and then
        // "NOME" for the first item. "ID" has no dot, so lastIndexOf answers -1 and mid(0) keeps
        // it whole.
        name = name.trimmed().remove(desc);
        names << name.mid(name.lastIndexOf(u'.') + 1);
    }
    return names;
}

QString T_fmDLLookup::PatternOf(const QString &text)
{
    QString pattern = text;
    // Characters are replaced one for one, so the pattern is as long as the typed text.
    for (QChar &c : pattern) c = SrvWildCard(c);
    return pattern;
}

bool T_fmDLLookup::Narrows(const QString &lastText, const QString &pattern)
{
    // A pattern with a wildcard is left to a new query.
    if (pattern.contains(u'%') || pattern.contains(u'_')) return false;
    // The comparison is with the last queried pattern, not with the previous keystroke. After a
    // query for "AN", typing "ANA" and deleting back to "AN" both stay in memory, while "A" needs
    // rows that were not loaded. An empty lastText means the unsearched list is loaded, so any
    // text without wildcards narrows it.
    return TextoDeBusca(pattern).startsWith(TextoDeBusca(lastText));
}

void T_fmDLLookup::Narrow(TDataSet *dataSet, const QString &SearchField, const QString &Pattern)
{
    if (Pattern.isEmpty()) {
        dataSet->SetFiltered(false);
        dataSet->OnFilterRecord = {};
        return;
    }
    // The field is looked up once and captured by the filter. query() removes the filter before it
    // loads other rows, so the captured pointer serves just the rows it was looked up for.
    TField *field = dataSet->FieldByName(PlainNames(SearchField).value(0));
    const QString folded = TextoDeBusca(Pattern) + u'%';
    dataSet->OnFilterRecord = [field, folded](TDataSet *, bool &accept) {
        // Both sides are folded, so the match ignores the same differences on each. Rows with a
        // null search column are rejected.
        accept = !field->IsNull() && LikeMatch(folded, TextoDeBusca(field->AsString()));
    };
    // When filtering is already on, the new condition has to be applied again to the rows;
    // otherwise switching it on does so.
    if (dataSet->Filtered()) dataSet->Refilter();
    else dataSet->SetFiltered(true);
}

// Builds the statement one clause per line. Table, the field lists and Filter go in as written, so
// they must already be valid SQL for the current server. With Table "CLIENTE", ResultFields
// "ID;NOME", SearchField "NOME" and Pattern "AN" it yields SELECT ID,NOME, FROM CLIENTE and a
// WHERE holding the search for "AN%".
QString T_fmDLLookup::LookupSQL(const QString &Table, const QString &SearchField, const QString &ResultFields,
                                const QString &DisplayFields, const QString &Filter, const QString &Pattern,
                                const QStringList &textColumns)
{
    static const QRegularExpression desc(QStringLiteral("\\s+desc\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endsAnd(QStringLiteral("\\bAND$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression startsAnd(QStringLiteral("^AND\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    // A sort suffix is not valid in a select list. The expression is not tied to the end of the
    // text, because the whole list is cleaned at once: "NOME desc;ID" becomes "NOME,ID".
    lines << QStringLiteral("SELECT ") + QString(ResultFields).replace(u';', u',').remove(desc);
    lines << QStringLiteral("FROM ") + Table;
    const QString filter = Filter.trimmed();
    // A lone "%" counts as no search. A LIKE with it would still drop the rows whose search column
    // is null.
    const bool search = !SearchField.isEmpty() && !Pattern.isEmpty() && Pattern != QStringLiteral("%");
    if (!filter.isEmpty() || search) {
        lines << QStringLiteral("WHERE");
        const bool before = endsAnd.match(filter).hasMatch();
        if (before) lines << filter;
        // A filter such as "ATIVO = 1 AND" needs something after it, and one that starts with AND
        // needs something before it. Without a search the always-true condition fills that place.
        lines << (search ? u'(' + SrvLikeFolded(SearchField, Pattern + u'%') + u')' : SrvEverCond());
        if (!filter.isEmpty() && !before) {
            // A filter that brings its own AND is written as it is.
            if (startsAnd.match(filter).hasMatch()) lines << filter;
            else lines << QStringLiteral("AND") << u'(' + filter + u')';
        }
    }
    QStringList order;
    const QStringList items = DisplayFields.split(u';', Qt::SkipEmptyParts);
    for (const QString &item : items) {
        // The plain name serves only to look the column up among the text columns. The item itself
        // is sorted by with its prefix and "desc" intact, so "C.NOME desc" still sorts downwards.
        const QString name = PlainNames(item).value(0);
        const bool text = textColumns.contains(name, Qt::CaseInsensitive);
        order << (text ? SrvOrderText(item.trimmed()) : item.trimmed());
    }
    if (!order.isEmpty()) lines << QStringLiteral("ORDER BY ") + order.join(QStringLiteral(", "));
    return lines.join(u'\n');
}

int T_fmDLLookup::OpeningWait(int recordCount, bool active)
{
    if (Grupo_Administradores()) return 0;
    // For 900 rows this gives 299 ms when active (299.7 rounded down) and 90 ms when not.
    return active ? int(std::floor(recordCount * 0.333)) : recordCount / 10;
}

// ---------------------------------------------------------------------------------------------
// Typing and querying

void T_fmDLLookup::edLookupChange()
{
    const QString text = edLookup->text();
    // "+" is a command and not a search, so it returns without a query even where Novo is hidden
    // or disabled.
    if (text == QStringLiteral("+")) {
        if (buNovo->isVisible() && buNovo->isEnabled()) buNovo->click();
        return;
    }
    const QString pattern = PatternOf(text);
    if (qeLookup->Active() && !SearchField.isEmpty() && Narrows(LastText, pattern)) {
        {
            std::unique_ptr<fmDLLookup::Ampulheta> hourglass;
            // The count is taken before narrowing, since those are the rows the filter has to go
            // through.
            if (qeLookup->RecordCount() > 500) hourglass = std::make_unique<fmDLLookup::Ampulheta>();
            Narrow(qeLookup, SearchField, pattern);
        }
        // Based on the rows left after narrowing: 250 rows wait 25 ms, fewer than 10 not at all.
        if (!Grupo_Administradores()) wait(qeLookup->RecordCount() / 10);
        // Narrowing to one row just moves the focus to OK, so the operator can go on typing or
        // confirm. A new query that finds one row, below, answers it at once.
        if (qeLookup->RecordCount() == 1) buOK->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Must come before query(), which builds its search from LastText.
    LastText = pattern;
    query();
    if (qeLookup->RecordCount() == 1) buOKClick();
}

// The names of the shown columns that hold text: they are ordered alphabetically. SQLite
// takes the collation on any column (numbers keep their order); PostgreSQL only on text, so
// there the columns' types are read once, from a statement that returns no rows.
QStringList T_fmDLLookup::textColumns()
{
    if (typesRead_) return textColumns_;
    // Set before the probe runs, so that a probe that fails is not repeated at each keystroke. The
    // list then stays empty and the columns are ordered without the text collation.
    typesRead_ = true;
    const QStringList names = PlainNames(DisplayFields);
    if (ProviderID() != prPostgreSQL) return textColumns_ = names;
    // The never-true filter returns the columns without rows. Display fields and text columns are
    // passed empty, which leaves out the ORDER BY that would need the very list being built here.
    TConsultaAvulsa probe(LookupSQL(Table, {}, ResultFields, {}, SrvNeverCond(), {}, {}));
    for (const QString &name : names)
        if (TField *f = probe->FindField(name); f && (f->DataType() == TFieldType::String || f->DataType() == TFieldType::Memo))
            textColumns_ << name;
    return textColumns_;
}

void T_fmDLLookup::query()
{
    fmDLLookup::Ampulheta hourglass;
    // The filter left by an earlier narrowing has to go first, or it would hide rows of the new
    // result.
    qeLookup->OnFilterRecord = {};
    qeLookup->SetFiltered(false);
    if (qeLookup->Active()) {
        FechaDataSet(qeLookup);
        qeLookup->Close();
    }
    qeLookup->SetSQL(LookupSQL(Table, SearchField, ResultFields, DisplayFields, Filter, LastText, textColumns()));
    AbreDataSet(qeLookup);
    // Needs the opened query, because it works on the fields of the result.
    prepareColumns();
    // Before the show the dialog is not visible, so the lighter rate applies: 300 rows wait 30 ms,
    // against 99 ms once the window is active.
    wait(OpeningWait(qeLookup->RecordCount(), isVisible() && isActiveWindow()));
}

// Columns: only the display fields, in their order, with their captions, widths and formats.
void T_fmDLLookup::prepareColumns()
{
    for (TField *f : qeLookup->Fields()) {
        // All fields start hidden. Result fields that are not display fields stay in the dataset
        // for buOKClick but get no column.
        f->Visible = false;
        if (f->IsNumeric()) f->DisplayWidth = 12;
        // A default, set before the labels are read so that a DF given there replaces it.
        if (f->DataType() == TFieldType::BCD) f->DisplayFormat = QStringLiteral(",0.00;(,0.00);-");
    }
    const QStringList names = PlainNames(DisplayFields);
    // pos is the place reached in Labels and moves on by one caption for each column found.
    // position numbers the shown fields from 0, which puts them ahead of the hidden ones.
    int pos = 1;
    int position = 0;
    for (const QString &name : names) {
        TField *f = qeLookup->FindField(name);
        if (!f) continue;
        f->SetIndex(position++);
        f->Visible = true;
        if (Labels.isEmpty()) continue;
        QString label;
        if (!Funcoes::ExtractStrDelim(Labels, label, pos, QStringLiteral(";"))) continue;
        const qsizetype colon = label.indexOf(u':');
        // The text after the colon holds the parameters: Nome:"DW=30" gives the caption Nome and a
        // width of 30 characters.
        if (colon >= 0) {
            QString params = label.mid(colon + 1).trimmed();
            // The size test keeps a lone quote from being taken as both the opening and the
            // closing one.
            if (params.size() >= 2 && params.startsWith(u'"') && params.endsWith(u'"')) params = params.mid(1, params.size() - 2);
            label = label.left(colon);
            const QString df = Funcoes::StrParamValue(params, QStringLiteral("DF"));
            if (!df.isEmpty()) (f->IsNumeric() ? f->DisplayFormat : f->EditMask) = df;
            bool ok = false;
            // A missing, non-numeric or non-positive DW leaves the width as it was.
            const int dw = Funcoes::StrParamValue(params, QStringLiteral("DW")).toInt(&ok);
            if (ok && dw > 0) f->DisplayWidth = dw;
        }
        f->DisplayLabel = label;
    }
    // Applied last, so it also limits the widths asked for in Labels: DW=80 ends as 60.
    for (TField *f : qeLookup->Fields())
        if (f->DisplayWidth > 60) f->DisplayWidth = 60;
    grLookup->SetDataSource(dsLookup);   // the columns as they are now
    grLookup->ApplyFieldWidths();
}

void T_fmDLLookup::wait(int ms)
{
    if (ms > 0 && fmDLLookup::Sleep) fmDLLookup::Sleep(ms);
}

// ---------------------------------------------------------------------------------------------
// Showing

void T_fmDLLookup::FormShow()
{
    if (FormClass) {
        // -1 allows both actions; otherwise bit 2 allows Novo and bit 4 Editar, so 6 shows both
        // and 2 just Novo. Hiding a button also turns off its key, and "+" for Novo, since those
        // handlers test the visibility.
        const int access = TDireitos::MyFormAccess(FormClass.Name);
        buNovo->setVisible(access == -1 || (access & 2));
        buEditar->setVisible(access == -1 || (access & 4));
    } else {
        buNovo->hide();
        buEditar->hide();
    }
    // LookupResult has normally queried by now; this covers a dialog shown with its query still
    // closed.
    if (!qeLookup->Active()) {
        LastText = PatternOf(edLookup->text());
        query();
    }
    T_dl::FormShow();
    // Comes after the query, because the width is computed from the grid's columns.
    place();
    // The edit is hidden when there is no search field, and then the grid takes the keys.
    if (edLookup->isVisible()) edLookup->setFocus(Qt::OtherFocusReason);
    else grLookup->setFocus(Qt::OtherFocusReason);
}

void T_fmDLLookup::place()
{
    QScreen *screen = Control ? Control->screen() : this->screen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QList<int> widths;
    // At most the first three columns count towards the width; further ones are reached by
    // scrolling.
    for (int c = 0; c < grLookup->Model()->columnCount() && widths.size() < 3; ++c) widths << grLookup->columnWidth(c);
    int w = 52;
    for (int width : widths) w += width;
    const int controlWidth = Control ? Control->width() : 0;
    // On a screen 1920 wide, columns of 600, 500 and 400 ask for 1552 and are cut to 1440. A
    // control at least as wide as the columns ask for is not limited.
    if (controlWidth < w && w > area.width() * 3 / 4) w = area.width() * 3 / 4;
    const int width = std::max(w, controlWidth);
    if (w < controlWidth && !widths.isEmpty()) {
        int others = 0;
        for (int i = 1; i < widths.size(); ++i) others += widths[i];
        // The first column takes the slack when the control is wider. With columns of 100 and 80
        // (w = 232) under a control of 400, it becomes 400 - 52 - 80 = 268.
        grLookup->setColumnWidth(0, width - 52 - others);
    }
    resize(width, height());
    if (auto *edit = qobject_cast<QLineEdit *>(Control)) {
        edLookup->setFont(edit->font());
        grLookup->setFont(edit->font());
    }
    QPoint at = Control ? Control->mapToGlobal(QPoint(0, 0)) : pos();
    // A dialog larger than the screen is not shifted, as no position would fit it.
    if (width <= area.width() && height() <= area.height()) {
        // QRect::right() is the last pixel inside, hence the + 1. With a screen of 0 to 1919 and a
        // width of 600, x = 1500 moves back to 1320. The bottom edge is handled alike but keeps 32
        // pixels free.
        if (at.x() + width > area.right() + 1) at.setX(area.right() + 1 - width);
        if (at.y() + height() > area.bottom() + 1 - 32) at.setY(area.bottom() + 1 - 32 - height());
    }
    move(at);
}

void T_fmDLLookup::ControlEnter(QWidget *Sender)
{
    if (Sender == edLookup) {
        // The caret goes after the text with nothing selected, so that further typing extends the
        // search instead of replacing it.
        edLookup->deselect();
        edLookup->setCursorPosition(int(edLookup->text().size()));
    }
}

void T_fmDLLookup::FormKeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        buOKClick();
        return;
    }
    if (Key == Qt::Key_F5 || Key == Qt::Key_F2) {
        // The button is picked before Key is zeroed, since the choice depends on it.
        QPushButton *button = Key == Qt::Key_F5 ? buNovo : buEditar;
        Key = 0;
        if (button->isVisible() && button->isEnabled()) button->click();
        return;
    }
    T_dl::FormKeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------------------------
// Choosing, adding, editing

void T_fmDLLookup::buOKClick()
{
    const QStringList names = PlainNames(ResultFields);
    // A single column is read by position, so its name does not matter. Several are read by plain
    // name, in the order of ResultFields.
    if (qeLookup->Active() && qeLookup->FieldCount() == 1) {
        Result = qeLookup->Fields().first()->Value();
    } else if (qeLookup->Active()) {
        QVariantList values;
        for (const QString &name : names) values << qeLookup->FieldByName(name)->Value();
        Result = values;
    }
    // Result has to be complete before the base class confirms the dialog.
    T_dl::buOKClick();
}

void T_fmDLLookup::buNovoClick()
{
    if (!FormClass) return;
    std::unique_ptr<T_ds> form;
    {
        fmDLLookup::Ampulheta hourglass;
        form.reset(FormClass.Create(nullptr));
    }
    // "+" is the command that led here, so it must not become the new record's text.
    const QString typed = edLookup->text() == QStringLiteral("+") ? QString() : edLookup->text();
    QString text;
    if (form->ExecuteInsert(SearchField.isEmpty() ? QString() : PlainNames(SearchField).value(0),
                            typed.isEmpty() ? QVariant() : QVariant(typed), true) &&
        !SearchField.isEmpty())
        text = form->FormDataSet()->FieldByName(PlainNames(SearchField).value(0))->AsString();
    form.reset();
    if (text.isEmpty()) return;
    // With the query closed edLookupChange cannot narrow. It has to ask the server, which is
    // needed because the new row is not among the loaded ones.
    qeLookup->Close();
    {
        // Signals are held back so that the search runs once, through the explicit call below.
        // That call also covers a text equal to the one already there, which would send no signal.
        const QSignalBlocker quiet(edLookup);
        edLookup->setText(text);
    }
    edLookupChange();   // finds the new row
    // Reached unconfirmed when the text did not lead to a single row; the operator still has to
    // choose.
    if (!Confirmed) SelectNextControl(pnConfirmacao, true);
}

void T_fmDLLookup::buEditarClick()
{
    if (!FormClass || !qeLookup->Active() || qeLookup->RecordCount() == 0) return;
    QString keys;
    QVariant values;
    try {
        keys = GetTableInfo(GetTableName(qeLookup)).PrimaryIndexFields;
        if (keys.isEmpty()) return;
        values = qeLookup->FieldValues(keys);
        // A one-column key comes as a bare value and is wrapped, so that one loop can check both
        // shapes.
        const QVariantList list = values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
        for (const QVariant &v : list)
            if (Funcoes::VarIsNull(v)) return;
    } catch (const Exception &) {
        return;   // the key cannot be read: nothing opens
    }
    std::unique_ptr<T_ds> form;
    {
        fmDLLookup::Ampulheta hourglass;
        form.reset(FormClass.Create(nullptr));
    }
    if (!form->ExecuteEdit(keys, values)) return;
    const QString field = PlainNames(SearchField).value(0);
    // Taken before the form is freed, as it is needed to find the row again.
    const QString text = field.isEmpty() ? QString() : form->FormDataSet()->FieldByName(field)->AsString();
    form.reset();
    // Repeats the last server search, which shows the edited values and drops any narrowing done
    // since.
    query();
    // Stops when the edited row is found in the refreshed list, or when there is no search field
    // to look by. If the edit moved the row out of the search, the code below searches for its new
    // text.
    if (field.isEmpty() || qeLookup->Locate(field, text, loCaseInsensitive)) return;
    qeLookup->Close();
    {
        const QSignalBlocker quiet(edLookup);
        edLookup->setText(text);
    }
    // This is a full search like that of a typed text, so a single match confirms the dialog.
    edLookupChange();
    grLookup->setFocus(Qt::OtherFocusReason);
}
