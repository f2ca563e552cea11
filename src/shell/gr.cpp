/*
 * Builds the list window and drives the record dialog from it. The constructor creates the
 * controls and the query without opening it; FormCreate finds the key fields and restores the
 * active page, so the SQL must be set by then. Insert, edit and delete check their conditions, run
 * one short-lived dialog through runDialog and refresh the query; view does the same without the
 * refresh. Failed conditions go to MyExcept_Sorry, and the lines after such a check count on its
 * not returning. The export works on a copy of the shown rows, not on the grid's own dataset.
 */
#include "shell/gr.h"

#include "core/db/DataBase.h"
#include "core/db/DataBaseSchema.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/FuncoesForm.h"
#include "shell/GridLayout.h"
#include "shell/dg.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <memory>

namespace {

const QString PageKeySuffix = QStringLiteral(".AtivePageIndex");

// The grid's shown columns and rows, as a dataset the spreadsheet writer reads: each column
// named by its title in the grid.
class TGridRows : public TMemTable {
public:
    // Copies titles, types and values at once, so the writer no longer depends on the source once
    // this returns.
    TGridRows(TDataSet *source, const QList<TField *> &fields)
    {
        QStringList names;
        for (const TField *f : fields) {
            QString name = f->DisplayName();
            // Column names must differ, without regard to case, but grid titles may repeat:
            // "Total", "total", "Total" become "Total", "total (2)", "Total (3)". The number is
            // always added to the plain title, not to the previous attempt.
            for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) name = f->DisplayName() + QStringLiteral(" (%1)").arg(n);
            names << name;
            defs_.append(TFieldDef{name, f->DataType(), f->Size()});
        }
        const int count = source->RecordCount();
        rows_.reserve(count);
        for (int row = 0; row < count; ++row) {
            QVector<QVariant> values;
            values.reserve(fields.size());
            for (const TField *f : fields) values.append(source->RowValue(row, f));
            rows_.append(std::move(values));
        }
    }

protected:
    void InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows) override
    {
        defs = defs_;
        // The rows are handed over rather than copied, which saves memory on a large grid but
        // leaves this object good for a single opening.
        rows = std::move(rows_);
    }

private:
    QList<TFieldDef> defs_;
    QList<QVector<QVariant>> rows_;
};

// The parent needs its layout before this is called, because the button is appended to it; the
// order of the calls is the order on screen.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    // In a dialog, Qt makes push buttons automatic defaults, and Enter would then press one of
    // them.
    b->setAutoDefault(false);
    parent->layout()->addWidget(b);
    return b;
}

// Unlike button(), leaves the placing to the caller, as the panels go into different layouts.
QFrame *panel(QWidget *parent, const char *name)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromUtf8(name));
    return p;
}

} // namespace

T_gr::T_gr(QWidget *parent) : T_fm(parent)
{
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    pnCampos = panel(this, "pnCampos");
    form->addWidget(pnCampos);
    auto *campos = new QVBoxLayout(pnCampos);
    campos->setContentsMargins(4, 4, 4, 4);

    pnBotoes = panel(pnCampos, "pnBotoes");
    auto *botoes = new QHBoxLayout(pnBotoes);
    botoes->setContentsMargins(0, 0, 0, 0);
    buNovo = button(pnBotoes, "buNovo", "&Novo");
    buEditar = button(pnBotoes, "buEditar", "&Editar");
    buExcluir = button(pnBotoes, "buExcluir", "E&xcluir");
    buVisualizar = button(pnBotoes, "buVisualizar", "Visualizar");
    buExcel = button(pnBotoes, "buExcel", "Analisar com o Excel");
    botoes->addStretch();
    campos->addWidget(pnBotoes);

    auto *meio = new QHBoxLayout;
    meio->setContentsMargins(0, 0, 0, 0);
    pnFiltro = panel(pnCampos, "pnFiltro");
    (new QVBoxLayout(pnFiltro))->setContentsMargins(0, 0, 0, 0);
    meio->addWidget(pnFiltro);
    pnGrade = panel(pnCampos, "pnGrade");
    auto *grade = new QVBoxLayout(pnGrade);
    grade->setContentsMargins(0, 0, 0, 0);
    pcGrade = new QTabWidget(pnGrade);
    pcGrade->setObjectName(QStringLiteral("pcGrade"));
    grade->addWidget(pcGrade);
    tsTodos = new QWidget;
    tsTodos->setObjectName(QStringLiteral("tsTodos"));
    (new QVBoxLayout(tsTodos))->setContentsMargins(0, 0, 0, 0);
    pcGrade->addTab(tsTodos, QStringLiteral("(Todos)"));
    // The stretch gives the spare width to the grid; the filter panel keeps the width its contents
    // ask for.
    meio->addWidget(pnGrade, 1);
    campos->addLayout(meio, 1);

    qeDados = new TQuery(this);
    qeDados->setObjectName(QStringLiteral("qeDados"));
    qeDados->LockType = ltReadOnly;
    dsDados = new TDataSource(this);
    dsDados->setObjectName(QStringLiteral("dsDados"));
    dsDados->AutoEdit = false;
    dsDados->SetDataSet(qeDados);

    // Rows are only browsed here: the record dialog edits them.
    grGrade = new TDBGrid(tsTodos);
    grGrade->setObjectName(QStringLiteral("grGrade"));
    grGrade->SetDataSource(dsDados);
    grGrade->SetReadOnly(true);
    grGrade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grGrade->setSelectionBehavior(QAbstractItemView::SelectRows);
    tsTodos->layout()->addWidget(grGrade);

    // The handlers are connected last: adding the first tab already changes the current page, and
    // pcGradeChange would then have used grGrade before it existed.
    fm::Handle(pcGrade, &QTabWidget::currentChanged, this, [this] { pcGradeChange(); });
    fm::Handle(buNovo, &QPushButton::clicked, this, [this] { buNovoClick(); });
    fm::Handle(buEditar, &QPushButton::clicked, this, [this] { buEditarClick(); });
    fm::Handle(buExcluir, &QPushButton::clicked, this, [this] { buExcluirClick(); });
    fm::Handle(buVisualizar, &QPushButton::clicked, this, [this] { buVisualizarClick(); });
    fm::Handle(buExcel, &QPushButton::clicked, this, [this] { buExcelClick(); });
    // Going through the button means that a disabled buVisualizar also turns the double click off,
    // since click() does nothing on a disabled button.
    fm::Handle(grGrade, &QAbstractItemView::doubleClicked, this, [this] { buVisualizar->click(); });
}

T_gr::~T_gr()
{
    // An embedded browser is never closed: it goes with its owner.
    try {
        // The children still exist in this body, so pcGrade can be read. An exception leaving a
        // destructor would end the program, hence the catch.
        storePage();
    } catch (...) {
        fm::HandleException();
    }
}

void T_gr::FormCreate()
{
    T_fm::FormCreate();
    const QString table = qeDados->MainTable();
    primaryKeyFields_ = table.isEmpty() ? QString() : DataBase::GetPrimaryKeys(table);
    // A value already set by the descendant wins over the primary key.
    if (GridKeyFieldNames.isEmpty()) GridKeyFieldNames = primaryKeyFields_;
    FuncoesForm::CreateGradient2(this, QColor());
    // Maximizes only a stand-alone window with no saved "Window" setting; an embedded browser is
    // not a window and keeps its place.
    if (isWindow() && ReadFormConfig(QStringLiteral("Window"), QString()).isEmpty())
        setWindowState(windowState() | Qt::WindowMaximized);
    const int page = ReadFormConfig(pcGrade->objectName() + PageKeySuffix, pcGrade->currentIndex());
    // The saved index may come from a time with more pages: 3 is ignored when only two pages
    // exist.
    if (page >= 0 && page < pcGrade->count()) pcGrade->setCurrentIndex(page);
    // setCurrentIndex signals nothing when the index stays the same, so the grid is placed
    // explicitly.
    pcGradeChange();
    pageStored_ = false;
}

void T_gr::closeEvent(QCloseEvent *event)
{
    T_fm::closeEvent(event);
    // The base class may refuse the close, so its answer is awaited before the page is stored.
    if (event->isAccepted()) storePage();
}

void T_gr::storePage()
{
    // Runs on closing and again on destruction, but writes once. A window that was never shown
    // leaves the saved page alone.
    if (pageStored_ || !FirstShowDone()) return;
    pageStored_ = true;
    WriteFormConfig(pcGrade->objectName() + PageKeySuffix, pcGrade->currentIndex(), true);
}

void T_gr::pcGradeChange()
{
    QWidget *page = pcGrade->currentWidget();
    if (!page || grGrade->parentWidget() == page) return;
    if (!page->layout()) (new QVBoxLayout(page))->setContentsMargins(0, 0, 0, 0);
    // Adding the grid to another page's layout changes its parent and takes it off the old page;
    // Qt hides a widget when its parent changes, hence the show() below.
    page->layout()->addWidget(grGrade);
    grGrade->show();
}

T_gr::TEditFormClass T_gr::CheckedEditFormClass() const
{
    if (!EditFormClass) Funcoes::MyExcept_Sorry(QStringLiteral("formulário de edição não informado."));
    return EditFormClass;
}

void T_gr::SetMasterField(const QString &FieldName)
{
    // Returning on the same field keeps the suffix from being added twice: "X" with field "ID"
    // becomes "X_ID" and stays so.
    if (FieldName == masterField_) return;
    if (!FieldName.isEmpty()) {
        setObjectName(Name() + u'_' + FieldName);
        GridLayout::HideFieldColumn(grGrade, FieldName);
    }
    masterField_ = FieldName;
}

void T_gr::Reopen()
{
    // The value must be in place before Open. A statement without that parameter is simply run as
    // it is.
    if (!masterField_.isEmpty())
        if (TParameter *p = qeDados->Parameters().FindParam(masterField_)) p->Value = MasterValue;
    qeDados->Close();
    qeDados->Open();
}

TDataSet *T_gr::checkedGridRows(const QString &keyApology) const
{
    if (GridKeyFieldNames.isEmpty()) Funcoes::MyExcept_Sorry(keyApology);
    TDataSet *rows = grGrade->DataSource() ? grGrade->DataSource()->DataSet() : nullptr;
    if (!rows) Funcoes::MyExcept_Sorry(QStringLiteral("dataset do grid não informado."));
    return rows;
}

// The dialog is destroyed when entry returns or throws, so entry must finish all its work with it
// and not keep the pointer.
void T_gr::runDialog(const std::function<void(T_dg *)> &entry)
{
    const TEditFormClass create = CheckedEditFormClass();
    std::unique_ptr<T_dg> dialog(create(this));
    dialog->GridView = grGrade;
    dialog->GridKeyFieldNames = GridKeyFieldNames;
    entry(dialog.get());
}

// The rows again, the focused one kept by its key.
void T_gr::requery()
{
    // A query that is not open stays closed.
    if (qeDados->Active()) qeDados->Refresh();
}

void T_gr::buNovoClick()
{
    CheckedEditFormClass();
    // Passes the master field and its value, so that a record added from a detail list can be tied
    // to the record shown by the owner.
    runDialog([this](T_dg *d) { d->ExecuteInsert(masterField_, masterField_.isEmpty() ? QVariant() : MasterValue, false); });
    requery();
}

void T_gr::buEditarClick()
{
    CheckedEditFormClass();
    TDataSet *rows = checkedGridRows(QStringLiteral("campos da chave de localização não informada."));
    // The key is read before the dialog exists, so it names the row that was current at the click.
    const QVariant keys = rows->FieldValues(GridKeyFieldNames);
    runDialog([&](T_dg *d) { d->ExecuteEdit(GridKeyFieldNames, keys); });
    requery();
}

void T_gr::buExcluirClick()
{
    CheckedEditFormClass();
    TDataSet *rows = checkedGridRows(QStringLiteral("chave de localização não informada."));
    const QVariant keys = rows->FieldValues(GridKeyFieldNames);
    runDialog([&](T_dg *d) { d->ExecuteDelete(GridKeyFieldNames, keys); });
    requery();
}

void T_gr::buVisualizarClick()
{
    // A double click or a press on an empty list has no row to view and ends quietly, before any
    // apology.
    if (grGrade->model()->rowCount() == 0) return;
    CheckedEditFormClass();
    TDataSet *rows = checkedGridRows(QStringLiteral("chave de localização não informada."));
    const QVariant keys = rows->FieldValues(GridKeyFieldNames);
    runDialog([&](T_dg *d) { d->ExecuteView(GridKeyFieldNames, keys); });
}

QString T_gr::ExportGrid()
{
    TDataSet *rows = grGrade->DataSource() ? grGrade->DataSource()->DataSet() : nullptr;
    if (!rows || !rows->Active()) Funcoes::MyExcept_Sorry(QStringLiteral("dataset do grid não informado."));
    const QList<TField *> fields = GridLayout::ShownFields(grGrade);
    const QString title = windowTitle().trimmed().isEmpty() ? QStringLiteral("Planilha") : windowTitle().trimmed();
    // A new file of the spreadsheets' folder: the caption made a file name, the moment and,
    // when that is taken, a number.
    const QString stem = DataBaseForm::ExportFolder() + DataBaseForm::ExportBaseName(title) + u'_' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString fileName = stem + QStringLiteral(".xlsx");
    // exists() is false for a link whose target is missing, so links are tested apart; otherwise
    // the writer could create a file wherever the link points. The first retry ends in "_2.xlsx".
    for (int n = 2; QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink(); ++n)
        fileName = stem + QStringLiteral("_%1.xlsx").arg(n);
    Funcoes::StartWait();
    try {
        TGridRows grid(rows, fields);
        grid.Open();
        DataBaseForm::WriteSpreadsheet(&grid, fileName, title);
    } catch (...) {
        // StopWait must match StartWait on the failing path too, or the wait state would outlast
        // the error.
        Funcoes::StopWait();
        throw;
    }
    Funcoes::StopWait();
    return fileName;
}

void T_gr::buExcelClick()
{
    const QString fileName = ExportGrid();
    // Without an opener, or when it reports failure, the file stays on disk and the user is told
    // where.
    if (DataBaseForm::OpenSpreadsheet && DataBaseForm::OpenSpreadsheet(fileName)) return;
    Funcoes::Alerta(QStringLiteral("A planilha foi gravada em \"%1\", mas nenhum programa de planilhas pôde abri-la. "
                                   "Por favor, abra o arquivo pelo seu programa de planilhas.")
                        .arg(QDir::toNativeSeparators(fileName)));
}
