/*
 * Shows the rows of a query in a modal grid and hands back one field of the row the operator
 * confirms. abre opens the dataset through a read-only connection; after that each change of
 * EditSearch, whether typed there, typed over the grid or set on choosing another field, goes
 * through EditSearchChange, which files the text under the current field in ObjFiltros and
 * rebuilds the dataset filter from the texts kept there. escolheCampo keeps the combo box, the
 * bold title and the text in step. filtrando_ tells cursor moves caused by filtering from the
 * operator's own.
 */
#include "shell/relatorios/UFormSearch.h"

#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/relatorios/AdoScript.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Column titles in the normal font but for one, in bold: the column the filter text is for.
class TCabecalho : public QHeaderView {
public:
    explicit TCabecalho(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}
    // Logical index of the bold column; -1 matches none. Changing it paints nothing, so the
    // viewport must be updated as well, as escolheCampo does.
    int negrito = -1;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        QFont font = painter->font();
        font.setBold(logicalIndex == negrito);
        painter->setFont(font);
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
    }
};

// "name=value" lines, names compared without case, as the filter texts are kept.
int linhaDe(const QStringList &lines, const QString &name)
{
    // Only the first '=' splits a line, so a filter text may hold more of them: "Nome=a=b" is the
    // text a=b of Nome. A line without '=' is skipped.
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0 && QStringView(lines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A filter literal: the text between quotes, a quote in it doubled.
QString literal(const QString &text)
{
    // O'Brien becomes 'O''Brien', so a typed quote cannot end the literal early.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

const QString kDataInvalida = QStringLiteral(
    "Data de data inválida. Verifique também no painel de controle se a data está no formato dd/MM/yyyy.");
const QString kNumeroInvalido = QStringLiteral("Número inválido.");

} // namespace

TFormSearch::TFormSearch(const QString &Caption, const QString &KeyField, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSearch"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    rs = new TQuery(this);
    rs->setObjectName(QStringLiteral("rs"));
    rs->LockType = ltReadOnly;
    ds = new TDataSource(this);
    ds->setObjectName(QStringLiteral("ds"));
    ds->SetDataSet(rs);
    ObjCampoChave = new TObjStrings(this);
    ObjCampoChave->setObjectName(QStringLiteral("ObjCampoChave"));
    ObjCampoChave->Lines() = QStringList{KeyField};
    ObjFiltros = new TObjStrings(this);
    ObjFiltros->setObjectName(QStringLiteral("ObjFiltros"));

    DBGrid1 = new TDBGrid;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The header has to be a TCabecalho: escolheCampo, ColunaEmNegrito and EditSearchChange cast
    // to it without a check.
    DBGrid1->setHorizontalHeader(new TCabecalho(DBGrid1));
    DBGrid1->SetReadOnly(true);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->SetDataSource(ds);
    // Lets eventFilter see the grid's keys first, so typing over the grid edits the filter text
    // instead of starting the view's own keyboard search.
    DBGrid1->installEventFilter(this);

    Label1 = new QLabel(QStringLiteral("Campos para Filtro:"));
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboFields = new QComboBox;
    ComboFields->setObjectName(QStringLiteral("ComboFields"));
    Label1->setBuddy(ComboFields);
    Label2 = new QLabel(QStringLiteral("Texto do Filtro:"));
    Label2->setObjectName(QStringLiteral("Label2"));
    EditSearch = new QLineEdit;
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setToolTip(
        QStringLiteral("Digite o valor a procurar no campo escolhido ao lado e pressione a tecla <enter>"));
    EditSearch->installEventFilter(this);
    Label2->setBuddy(EditSearch);
    btnOk = new QPushButton(QStringLiteral("Confirmar"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Cancelar"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("bar"));
    bar->setSizeGripEnabled(false);
    barPanel = new QLabel;
    barPanel->setObjectName(QStringLiteral("barPanel"));
    barPanel->setFixedWidth(550);
    bar->addWidget(barPanel);

    auto *filtros = new QGridLayout;
    filtros->addWidget(Label1, 0, 0);
    filtros->addWidget(Label2, 0, 1);
    filtros->addWidget(ComboFields, 1, 0);
    filtros->addWidget(EditSearch, 1, 1);
    filtros->setColumnStretch(1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(filtros);
    layout->addLayout(botoes);
    layout->addWidget(bar);
    resize(600, 400);
    setTabOrder(DBGrid1, ComboFields);
    setTabOrder(ComboFields, EditSearch);
    setTabOrder(EditSearch, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click confirms under the same condition as the button, so an empty result cannot be
    // accepted this way either.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (btnOk->isEnabled()) accept();
    });
    // Entering a column or clicking a cell chooses its field; choosing it in the list does
    // not move the grid.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Moving up or down within a column keeps the chosen field. Moves made while
                // filtrando_ is set come from EditSearchChange and must not choose one.
                if (filtrando_ || !current.isValid() || current.column() == previous.column()) return;
                escolheCampo(current.column());
            });
    // Clicking the cell that is already current raises no currentChanged, so this second
    // connection is what brings its field back after another was picked in the list.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid()) escolheCampo(index.column());
    });
    // activated fires on the operator's choice only, so the setCurrentIndex inside escolheCampo
    // does not call it again.
    connect(ComboFields, &QComboBox::activated, this, [this](int index) { escolheCampo(index); });
    // textChanged also fires for setText and clear, so texts set by DBGrid1KeyPress and
    // escolheCampo are filtered by the same path as typed ones.
    connect(EditSearch, &QLineEdit::textChanged, this, &TFormSearch::EditSearchChange);
    rs->AfterScroll = [this](TDataSet *) { rsAfterScroll(); };
}

TFormSearch::~TFormSearch()
{
    // leitura_, which may hold the connection rs reads through, is destroyed as soon as this body
    // ends, so the dataset is closed first.
    rs->Close();
}

bool TFormSearch::Busca(TConnection *Connection, QString &Result, const QString &Caption, const QString &KeyField,
                        const QString &Statement, QWidget *parent)
{
    TFormSearch form(Caption, KeyField, parent);
    // The opening is passed as a function so that it runs inside the try of mostra, and a failure
    // there ends in its message and false.
    return form.mostra(Result, [&] { form.abre(Connection, Statement); });
}

bool TFormSearch::Busca(funcoes2::TConexaoLeitura &Leitura, QString &Result, const QString &Caption,
                        const QString &KeyField, const QString &Statement, const QVariantList &Values, QWidget *parent)
{
    TFormSearch form(Caption, KeyField, parent);
    return form.mostra(Result, [&] { form.abre(Leitura, Statement, Values); });
}

bool TFormSearch::mostra(QString &Result, const std::function<void()> &Abre)
{
    try {
        Abre();
        if (exec() != QDialog::Accepted) return false;
        // The dataset is still open after exec returns, and its current row is the answer. Result
        // is assigned last, so an Exception while opening or reading leaves it untouched.
        Result = rs->FieldByName(ObjCampoChave->Lines().value(0))->AsString().trimmed();
        return true;
    } catch (const Exception &) {
        Funcoes::Erro(QStringLiteral("Erro na abertura do form de busca."));
        return false;
    }
}

void TFormSearch::abre(TConnection *connection, const QString &statement)
{
    // Tested before *connection is dereferenced below. mostra catches this error and shows its own
    // general message in place of this text.
    if (!connection) throw EDatabaseError(QStringLiteral("Desculpe, não há conexão com o banco de dados."));
    // refused before a connection is opened for it
    if (!funcoes2::SomenteConsulta(statement))
        throw EDatabaseError(QStringLiteral("Desculpe, a busca só aceita uma consulta (SELECT)."), EDatabaseError::Other,
                             statement);
    // Kept in a member, not a local, because rs goes on pointing at its connection after this
    // method returns.
    leitura_ = std::make_unique<funcoes2::TConexaoLeitura>(*connection);
    abre(*leitura_, statement, {});
}

void TFormSearch::abre(funcoes2::TConexaoLeitura &leitura, const QString &statement, const QVariantList &values)
{
    // Checked here too, because the Busca that takes an open connection comes straight to this
    // overload.
    if (!funcoes2::SomenteConsulta(statement))
        throw EDatabaseError(QStringLiteral("Desculpe, a busca só aceita uma consulta (SELECT)."), EDatabaseError::Other,
                             statement);
    rs->Connection = leitura.Connection();
    rs->SetSQL(statement);
    // Binds by position up to the shorter of the two lists: with three values and two parameters
    // the third value is ignored, and a parameter without a value is left as it is.
    for (int i = 0; i < values.size() && i < rs->Parameters().Count(); ++i) rs->Parameters().Items(i).Value = values[i];
    // The rows are read inside the read-only transaction and kept in memory: filtering and
    // moving afterwards run no statement.
    leitura.Le([this] { rs->Open(); });
    ComboFields->clear();
    // Added in the order of rs->Fields(), after the open that makes the fields known. escolheCampo
    // later goes from the item's text back to the field.
    for (TField *field : rs->Fields()) ComboFields->addItem(field->FieldName());
    if (ComboFields->count() > 0) escolheCampo(0);
    // Called directly so that the counter and btnOk are right from the start, without relying on a
    // scroll, even when the query gave no rows.
    rsAfterScroll();
    DBGrid1->setFocus();
}

QString TFormSearch::FiltroDe(const QString &field) const
{
    const int i = linhaDe(ObjFiltros->Lines(), field);
    return i < 0 ? QString() : ObjFiltros->Lines()[i].mid(ObjFiltros->Lines()[i].indexOf(u'=') + 1);
}

int TFormSearch::ColunaEmNegrito() const
{
    return static_cast<const TCabecalho *>(DBGrid1->horizontalHeader())->negrito;
}

void TFormSearch::escolheCampo(int index)
{
    if (index < 0 || index >= ComboFields->count()) return;
    // Must come before the setText below: EditSearchChange files the text under the combo's
    // current field, so in the other order it would overwrite the filter of the field being left.
    ComboFields->setCurrentIndex(index);
    auto *header = static_cast<TCabecalho *>(DBGrid1->horizontalHeader());
    TField *field = rs->FindField(ComboFields->itemText(index));
    // The bold column is asked of the grid's model, since a field's place there need not be its
    // place in the list; the list index serves only when the field is not found.
    header->negrito = field ? DBGrid1->Model()->ColumnOf(field) : index;
    header->viewport()->update();
    const QString kept = FiltroDe(ComboFields->itemText(index));
    // Brings back the text kept for this field. Going from Nome with "ana" to a field without a
    // filter empties the box, while the line of Nome stays in ObjFiltros and still applies.
    if (EditSearch->text() != kept) EditSearch->setText(kept);
}

void TFormSearch::rsAfterScroll()
{
    // Runs after scrolls and after each new filter. With zero rows btnOk is disabled, which also
    // stops the double click and makes focaBotao go to btnCancel.
    const int count = rs->Active() ? rs->RecordCount() : 0;
    barPanel->setText(QString::number(count) + QStringLiteral(" registros encontrados."));
    btnOk->setEnabled(count != 0);
}

void TFormSearch::EditSearchChange()
{
    // Until the rows are open and a field is chosen there is nothing to file the text under.
    if (!rs->Active() || ComboFields->currentIndex() < 0) return;
    const QString current = ComboFields->currentText();
    const QString text = EditSearch->text();
    // A reference, so the edits below change ObjFiltros itself, which FiltroDe reads again in the
    // loop.
    QStringList &lines = ObjFiltros->Lines();
    const int at = linhaDe(lines, current);
    // An emptied text drops its line, as a string list's Values do.
    if (text.isEmpty()) {
        if (at >= 0) lines.removeAt(at);
    } else if (at >= 0) {
        lines[at] = current + u'=' + text;
    } else {
        lines << current + u'=' + text;
    }
    ComboFields->setToolTip(QStringLiteral("FILTROS UTILIZADOS:\n") + ObjFiltros->Text());

    // Accepts 12, -3.5 and also "12.", so a decimal still being typed passes the check; .5 and
    // 1.000.5 do not.
    static const QRegularExpression numero(QStringLiteral(R"(^-?\d+(\.\d*)?$)"));
    QStringList conditions;
    QString message;          // the one for the last date or number condition built
    bool refused = false;     // a number text that is no number: refused as the dataset would
    for (TField *field : rs->Fields()) {
        const QString kept = FiltroDe(field->FieldName());
        // A lone wildcard means any value, so it adds no condition, though its line is kept.
        if (kept.isEmpty() || kept == u"%" || kept == u"*") continue;
        const QString name = u'[' + field->FieldName() + u']';
        switch (field->DataType()) {
        case TFieldType::Date:
        case TFieldType::DateTime:
            // Only a whole dd/mm/yyyy: shorter texts are still being typed.
            if (kept.size() != 10) break;
            // The length is the only check made on a date here; message is set in case SetFilter
            // refuses the text.
            conditions << name + u'=' + literal(kept);
            message = kDataInvalida;
            break;
        case TFieldType::Smallint:
        case TFieldType::Integer:
        case TFieldType::Float:
        case TFieldType::Currency:
        case TFieldType::BCD:
        case TFieldType::AutoInc:
        case TFieldType::LargeInt: {
            // A decimal comma is taken as a point: 12,5 becomes 12.5.
            const QString number = QString(kept).replace(u',', u'.');
            // Only a number reaches the expression: any other text would be read as names
            // and operators of the filter.
            if (!numero.match(number).hasMatch()) refused = true;
            // Added even when the text was refused; the throw below comes before SetFilter, so the
            // condition is never applied.
            conditions << name + u'=' + number;
            message = kNumeroInvalido;
            break;
        }
        case TFieldType::String:
            // "ana" gives like 'ana%', a match at the start of the value; typing "%ana" gives
            // '%ana%', a match anywhere in it.
            conditions << name + QStringLiteral(" like ") + literal(kept + u'%');
            break;
        default:
            break;
        }
    }

    const QString previous = rs->Filter();
    auto *header = static_cast<TCabecalho *>(DBGrid1->horizontalHeader());
    // Taken before the filter moves the cursor. Without a current cell the bold column is used,
    // and 0 when none is bold yet.
    const int column = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().column() : qMax(0, header->negrito);
    // Stays set until the cell is back in its column. Otherwise the grid's jump to the first
    // column would choose that field and swap the text under the operator's typing.
    filtrando_ = true;
    bool failed = false;
    try {
        // Thrown inside the try so that a refused number takes the same way back as a filter the
        // dataset rejects.
        if (refused) throw EDatabaseError(message);
        // Two fields give, for example, [Nome] like 'ana%' AND [Idade]=30; with no conditions the
        // filter is empty.
        rs->SetFilter(conditions.join(QStringLiteral(" AND ")));
        rs->SetFiltered(true);
    } catch (const Exception &) {
        failed = true;
        try {
            rs->SetFilter(previous);
        } catch (const Exception &) {
            // If even the previous filter fails, the form falls back to none.
            rs->SetFilter(QString());
        }
    }
    // New rows reset the grid's current cell to the first column: it comes back to its own.
    if (rs->RecNo() > 0) DBGrid1->setCurrentIndex(DBGrid1->model()->index(rs->RecNo() - 1, column));
    filtrando_ = false;
    rsAfterScroll();
    if (failed) {
        // clear fires textChanged, so this method runs again inside the call: it drops the refused
        // line and filters by the remaining ones before the message appears. filtrando_ is already
        // false here, so the inner run can set and reset it freely.
        EditSearch->clear();
        Funcoes::Erro(message);
    }
}

void TFormSearch::focaBotao()
{
    if (btnOk->isEnabled()) btnOk->setFocus();
    else btnCancel->setFocus();
}

bool TFormSearch::DBGrid1KeyPress(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool backspace = event->key() == Qt::Key_Backspace;
    const QString typed = event->text();
    // Enter and Backspace carry control characters as their text, so they have to be let through
    // ahead of the test below.
    if (!enter && !backspace) {
        // Keys without text (arrows, pages) move in the grid; control characters (Tab, Esc)
        // keep their usual meaning.
        if (typed.isEmpty() || typed[0].unicode() < 31 || typed[0].unicode() == 127) return false;
    }
    QString text = EditSearch->text();
    // Edits at the end of the text, wherever the cursor of EditSearch stands; chop on an empty
    // text does nothing.
    if (backspace) text.chop(1);
    else if (!enter) text += typed;
    // Fires EditSearchChange, so the rows narrow with each key typed over the grid.
    if (text != EditSearch->text()) EditSearch->setText(text);
    if (enter) focaBotao();
    return true;
}

bool TFormSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // False hands the key back to the grid, which is how arrows and page keys still move in
        // it.
        if (watched == DBGrid1) return DBGrid1KeyPress(key);
        if (watched == EditSearch && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Enter only moves the focus to a button. Passed on, it would reach QDialog, which
            // presses the default button at once; this way a second Enter is needed.
            focaBotao();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
