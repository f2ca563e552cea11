/*
 * Carries the order, width and visibility of grid columns between the grid's header and a text in
 * the layouts file. RestoreGridLayouts parses the stored text and hands it to a TColumnArranger, a
 * child of the grid, which applies it and then follows the header's signals. StoreGridLayouts asks
 * the same object for its columns and writes them back. Between the two, the arranger's own list
 * outlives model resets: capture copies the header into it, apply copies it onto the header, and
 * two flags stop capture while the header is being reset or rearranged. HideFieldColumn uses the
 * same arranger, before or after a restore.
 */
#include "shell/GridLayout.h"

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataSet.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/fm.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <memory>

namespace GridLayout {

namespace {

const QString LayoutKey = QStringLiteral("Colunas");

// One column as the operator left it.
struct Column {
    QString field;
    bool visible = true;
    int width = 0;   // 0: the grid's own width
};

// "Código,1,80;Nome,0,200": the columns in the order shown, each its field, shown (1) or
// hidden (0) and width. Read from the right, so a field name may hold a comma.
QString layoutText(const QList<Column> &columns)
{
    QStringList items;
    for (const Column &c : columns) items << QStringLiteral("%1,%2,%3").arg(c.field).arg(c.visible ? 1 : 0).arg(c.width);
    return items.join(u';');
}

QList<Column> parseLayout(const QString &text)
{
    QList<Column> columns;
    for (const QString &item : text.split(u';', Qt::SkipEmptyParts)) {
        // In "A,B,1,80" second is 5 and first is 3, giving the field "A,B", the flag "1" and the
        // width 80. The test second > 0 matters because lastIndexOf counts a negative start from
        // the end of the text.
        const int second = int(item.lastIndexOf(u','));
        const int first = second > 0 ? int(item.lastIndexOf(u',', second - 1)) : -1;
        // An item with fewer than two commas or with an empty name is dropped alone; the items
        // after it are still read.
        if (first <= 0) continue;
        bool ok = false;
        const int width = item.mid(second + 1).toInt(&ok);
        if (!ok) continue;
        // Any flag other than "0" counts as shown, and a negative width becomes 0.
        columns.append({item.left(first), item.mid(first + 1, second - first - 1).trimmed() != QStringLiteral("0"), qMax(width, 0)});
    }
    return columns;
}

// What a grid keeps of its arrangement: the operator's columns and the fields its form keeps
// out. The header forgets hidden and moved sections whenever the model is reset (each
// reopening of the dataset), so the arrangement is applied again after each reset, after the
// grid's own column widths.
class TColumnArranger : public QObject {
public:
    explicit TColumnArranger(TDBGrid *grid) : QObject(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("GridLayout"));
        // From here until modelReset the header does not reflect the operator's choice, so capture
        // must not copy it into columns_.
        connect(grid->Model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { resetting_ = true; });
        connect(grid->Model(), &QAbstractItemModel::modelReset, this, [this] {
            resetting_ = false;
            apply();
        });
    }

    static TColumnArranger *Of(TDBGrid *grid, bool create)
    {
        // The class declares no Q_OBJECT, so its type alone would match any QObject child; the
        // object name set in the constructor is what identifies the arranger.
        auto *a = grid->findChild<TColumnArranger *>(QStringLiteral("GridLayout"), Qt::FindDirectChildrenOnly);
        if (!a && create) a = new TColumnArranger(grid);
        return a;
    }

    bool Arranging() const { return arranging_; }

    // The operator may move, widen, show and hide the columns from now on.
    void StartArranging(const QList<Column> &stored)
    {
        // A second call changes nothing: the signals stay connected once and the operator's
        // changes are not replaced by the stored columns.
        if (arranging_) return;
        arranging_ = true;
        columns_ = stored;
        QHeaderView *header = grid_->horizontalHeader();
        header->setSectionsMovable(true);
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this, &TColumnArranger::showMenu);
        connect(header, &QHeaderView::sectionMoved, this, &TColumnArranger::capture);
        connect(header, &QHeaderView::sectionResized, this, &TColumnArranger::capture);
        apply();
    }

    void Lock(const QString &field)
    {
        // Works before StartArranging too: apply then has no columns to place and just hides the
        // locked ones.
        if (!locked_.contains(field, Qt::CaseInsensitive)) locked_ << field;
        apply();
    }

    QList<Column> Columns()
    {
        // When capture declines, for example because the model has no columns, the last
        // arrangement captured or restored is returned.
        capture();
        return columns_;
    }

private:
    bool isLocked(const QString &field) const { return locked_.contains(field, Qt::CaseInsensitive); }

    int columnOf(const QString &field) const
    {
        const TDataSetModel *model = grid_->Model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (const TField *f = model->FieldAt(c); f && f->FieldName().compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }

    // The header as it stands becomes the arrangement (the fields the dataset lacks now keep
    // theirs, after the others).
    void capture()
    {
        if (resetting_ || applying_ || !arranging_) return;
        const TDataSetModel *model = grid_->Model();
        const QHeaderView *header = grid_->horizontalHeader();
        // A model without columns says nothing about the arrangement; going on would only rebuild
        // the list from the old entries.
        if (model->columnCount() == 0) return;
        QList<Column> now;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            const TField *f = model->FieldAt(logical);
            if (!f || isLocked(f->FieldName())) continue;
            Column c{f->FieldName(), !header->isSectionHidden(logical), header->sectionSize(logical)};
            if (!c.visible) {
                // A hidden section has no size of its own: it keeps the one it had.
                c.width = 0;
                // The width comes from the field's previous entry: one restored as hidden with
                // width 200 stays at 200. Without such an entry it stays 0.
                for (const Column &old : columns_)
                    if (old.field.compare(c.field, Qt::CaseInsensitive) == 0) c.width = old.width;
            }
            now.append(c);
        }
        for (const Column &old : columns_) {
            const bool present = std::any_of(now.cbegin(), now.cend(), [&](const Column &c) {
                return c.field.compare(old.field, Qt::CaseInsensitive) == 0;
            });
            // With A, B, C kept and a dataset that now has only A and C, the result is A, C, B.
            // Locked fields are left out, so they also disappear from what is stored.
            if (!present && columnOf(old.field) < 0 && !isLocked(old.field)) now.append(old);
        }
        columns_ = now;
    }

    void apply()
    {
        if (resetting_) return;
        // moveSection and resizeSection emit the signals connected to capture, which would replace
        // columns_ while the loop below walks it.
        const QScopedValueRollback guard(applying_, true);
        QHeaderView *header = grid_->horizontalHeader();
        int target = 0;
        for (const Column &c : std::as_const(columns_)) {
            const int logical = columnOf(c.field);
            if (logical < 0) continue;
            // target counts only the fields found, so a missing one leaves no gap. With the header
            // at Código, Nome and the list at Nome, Código, Nome moves from 1 to 0 and Código
            // already stands at 1.
            if (const int from = header->visualIndex(logical); from != target) header->moveSection(from, target);
            ++target;
            if (c.width > 0) {
                header->setSectionHidden(logical, false);
                header->resizeSection(logical, c.width);
            }
            header->setSectionHidden(logical, !c.visible);
        }
        // Comes last so that a lock wins over an entry in columns_ that says the same field is
        // shown.
        for (const QString &field : std::as_const(locked_))
            if (const int logical = columnOf(field); logical >= 0) header->setSectionHidden(logical, true);
    }

    // The columns' menu: a tick per column the operator may show; the last shown one stays.
    void showMenu(const QPoint &pos)
    {
        QHeaderView *header = grid_->horizontalHeader();
        const TDataSetModel *model = grid_->Model();
        auto *menu = new QMenu(grid_);
        menu->setObjectName(QStringLiteral("pmColunas"));
        // popup returns at once, so the menu must outlive this method; it deletes itself when
        // closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            const TField *f = model->FieldAt(logical);
            if (!f || isLocked(f->FieldName())) continue;
            QAction *action = menu->addAction(model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
            action->setObjectName(f->FieldName());
            action->setCheckable(true);
            // The tick is set before the handler is attached, so building the menu changes no
            // column.
            action->setChecked(!header->isSectionHidden(logical));
            fm::Handle(action, &QAction::toggled, this, [this, logical](bool checked) {
                QHeaderView *h = grid_->horizontalHeader();
                // With 5 sections and 4 hidden, 5 - 4 = 1 and the request is ignored. The next
                // menu takes its ticks from the header again.
                if (!checked && h->count() - h->hiddenSectionCount() <= 1) return;
                capture();   // a shown column's width, kept while it is hidden
                h->setSectionHidden(logical, !checked);
                capture();
            });
        }
        menu->popup(header->viewport()->mapToGlobal(pos));
    }

    TDBGrid *grid_;
    QList<Column> columns_;
    QStringList locked_;
    bool arranging_ = false;
    bool resetting_ = false;
    bool applying_ = false;
};

// The grids a form arranges: its own, not those of a form nested in it.
QList<TDBGrid *> gridsOf(QWidget *form)
{
    QList<TDBGrid *> grids;
    for (TDBGrid *grid : form->findChildren<TDBGrid *>())
        if (fm::FormOf(grid) == form) grids << grid;
    return grids;
}

QString sectionOf(const QString &formName, const TDBGrid *grid) { return formName + u'.' + grid->objectName(); }

} // namespace

QString GetGridFileName()
{
    const Funcoes::TIniFile *config = Funcoes::ConfigIniFile();
    if (!config) return {};
    return Funcoes::AdjustFolderTerm(QFileInfo(config->FileName()).absolutePath()) + QStringLiteral("dxGrids.ini");
}

void RestoreGridLayouts(QWidget *Form, const QString &FormName)
{
    QList<TDBGrid *> grids;
    for (TDBGrid *grid : gridsOf(Form)) {
        // A grid without an object name has no section of its own to read or write, so it is not
        // arranged.
        if (FuncoesForm::Tag(grid) == 1 || grid->objectName().isEmpty()) continue;
        if (TColumnArranger *a = TColumnArranger::Of(grid, false); a && a->Arranging()) continue;
        grids << grid;
    }
    if (grids.isEmpty()) return;
    const QString fileName = GetGridFileName();
    std::unique_ptr<Funcoes::TIniFile> file;
    // Without a file name the grids still become arrangeable, starting from an empty list.
    if (!fileName.isEmpty()) file = std::make_unique<Funcoes::TIniFile>(fileName);
    for (TDBGrid *grid : grids) {
        const QString text = file ? file->ReadString(sectionOf(FormName, grid), LayoutKey, QString()) : QString();
        TColumnArranger::Of(grid, true)->StartArranging(parseLayout(text));
    }
}

void StoreGridLayouts(QWidget *Form, const QString &FormName)
{
    const QString fileName = GetGridFileName();
    if (fileName.isEmpty()) return;
    std::unique_ptr<Funcoes::TIniFile> file;
    for (TDBGrid *grid : gridsOf(Form)) {
        TColumnArranger *a = TColumnArranger::Of(grid, false);
        if (!a || !a->Arranging() || FuncoesForm::Tag(grid) == 1) continue;
        const QList<Column> columns = a->Columns();
        // An empty list is not written, so a text stored earlier stays as it is.
        if (columns.isEmpty()) continue;
        if (!file) {
            // Column names of this workstation's grids: private like the settings beside it.
            if (!QFileInfo::exists(fileName)) {
                QFile created(fileName);
                // NewOnly makes the open fail if the file has appeared since the check, so its
                // contents are not truncated. TornaPrivado is called on the still empty file,
                // before the first WriteString.
                if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                    created.close();
                    Funcoes::TornaPrivado(fileName);
                }
            }
            file = std::make_unique<Funcoes::TIniFile>(fileName);
        }
        file->WriteString(sectionOf(FormName, grid), LayoutKey, layoutText(columns));
    }
}

void HideFieldColumn(TDBGrid *Grid, const QString &FieldName)
{
    if (!Grid || FieldName.isEmpty()) return;
    TColumnArranger::Of(Grid, true)->Lock(FieldName);
}

QList<TField *> ShownFields(const TDBGrid *Grid)
{
    QList<TField *> fields;
    const QHeaderView *header = Grid->horizontalHeader();
    // Walks visual positions, which gives the order on screen; sections without a field are passed
    // over. Grid must not be null.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (header->isSectionHidden(logical)) continue;
        if (TField *f = Grid->Model()->FieldAt(logical)) fields << f;
    }
    return fields;
}

} // namespace GridLayout
