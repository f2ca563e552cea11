// The register form on small registers like the banks', driven from the keyboard on both
// engines: continuous adding, modifying and deleting, numbering from claims, the key filter,
// the index combo, the look-up queries it reopens and the analysis in a spreadsheet.

#include "Teclado.h"
#include "Planilha.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"
#include "shell/fmDB.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kFiltrado = QString(QChar(0xA0)) + q("[Filtrado]");
const QString kPergunta = q("A exclusão deste registro irá removê-lo definitivamento do arquivo.\r\n\r\n"
                            "Você tem certeza de que deseja excluir este registro ?");

// A table whose single key column the catalogue gives as an unsigned 16-bit integer, as a
// register of postal-code ranges reads it.
class TabelaWord : public TTable {
public:
    using TTable::TTable;

protected:
    void InternalOpen(QList<TFieldDef> &defs, QList<QVector<QVariant>> &rows) override
    {
        TTable::InternalOpen(defs, rows);
        for (TFieldDef &d : defs)
            if (d.primaryKey) d.type = TFieldType::Word;
    }
};

// A register with an edit per listed field, put on the fields' page.
class Registro : public T_fmDB {
public:
    Registro(const QString &table, const QStringList &fields, TTable *tabela = nullptr) : T_fmDB(nullptr, tabela)
    {
        setWindowTitle(table);
        tbDados->SetTableName(table);
        layout = new QVBoxLayout(sbCampos->widget());
        for (const QString &field : fields) {
            auto *ed = new TDBEdit;
            ed->setObjectName(QStringLiteral("ed") + field);
            ed->SetDataSource(dsDados);
            ed->SetDataField(field);
            layout->addWidget(ed);
        }
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    QVBoxLayout *layout;
};

// ---- the rows of the first worksheet of an .xlsx, read back

// Each row's cells joined by "|".
QStringList sheetRows(const QString &fileName)
{
    QStringList shared;
    QXmlStreamReader strings(Planilha::Parte(fileName, q("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t") shared << strings.readElementText();
    QStringList rows;
    QXmlStreamReader xml(Planilha::Parte(fileName, q("xl/worksheets/sheet1.xml")));
    QStringList cells;
    bool sharedCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row") cells.clear();
        if (xml.isEndElement() && xml.name() == u"row") rows << cells.join(u'|');
        if (xml.isStartElement() && xml.name() == u"c") sharedCell = xml.attributes().value(QLatin1String("t")) == u"s";
        if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
            const QString text = xml.readElementText();
            cells << (sharedCell ? shared.value(text.toInt()) : text);
        }
    }
    return rows;
}

class RegisterForm : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        dataHome_.Set(home_.filePath(q("data")));
        configHome_.Set(home_.filePath(q("config")));
        Funcoes::CloseConfigIniFile();
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        DataBase::SetServerClock({});
        savedModule_ = fmDB::DataModule;
        DataBaseForm::OpenSpreadsheet = [this](const QString &file) {
            opened << file;
            return true;
        };
        conn().Execute(q("CREATE TABLE Seqüências (Tabela VARCHAR(60) NOT NULL, Tipo CHAR(1) NOT NULL, ID INTEGER NOT NULL, "
                         "DataHora %1, PRIMARY KEY (Tabela, Tipo, ID))")
                           .arg(isPostgres() ? q("TIMESTAMP(3)") : q("TIMESTAMP")));
        conn().Execute(q("CREATE TABLE Bancos (Código SMALLINT NOT NULL PRIMARY KEY, Nome VARCHAR(40) NOT NULL)"));
        conn().Execute(q("CREATE UNIQUE INDEX UQ_BancosNome ON Bancos (Nome)"));
        conn().Execute(q("CREATE TABLE Faixas (Código INT NOT NULL PRIMARY KEY, Nome VARCHAR(40) NOT NULL)"));
        conn().Execute(q("CREATE TABLE Contatos (Código SMALLINT NOT NULL PRIMARY KEY, Interno INTEGER, Banco SMALLINT, "
                         "A INTEGER, B VARCHAR(10), Nome VARCHAR(40))"));
        conn().Execute(q("CREATE INDEX IX_ContatosAB ON Contatos (A, B)"));
        RegisterCanonicalNames({q("Seqüências"), q("Tabela"), q("Tipo"), q("ID"), q("DataHora"), q("Bancos"), q("Código"),
                                q("Nome"), q("Faixas"), q("Contatos"), q("Interno"), q("Banco"), q("A"), q("B")});
    }
    void TearDown() override
    {
        delete form;
        fmDB::DataModule = savedModule_;
        DataBaseForm::OpenSpreadsheet = {};
        DataBase::SetSqlViewerPolicy({});
        DataBase::SetSqlViewer({});
        Funcoes::InfoSessao().Direitos = 0;
        DataBase::SetServerClock({});
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        dataHome_.Restore();
        DatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    QVariant column(const QString &sql) { return conn().Select(sql).rows.value(0).value(0); }
    QVariant column(const char *sql) { return column(q(sql)); }

    void open(Registro *registro)
    {
        form = registro;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        ASSERT_TRUE(form->tbDados->Active());
    }
    QWidget *control(const QString &name) { return form->findChild<QWidget *>(name); }
    void focus(const QString &name)
    {
        control(name)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control(name)) << name.toStdString();
    }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    // A shortcut as the keyboard gives it to the window.
    void shortcut(QKeySequence keys)
    {
        QTest::keySequence(form, keys);
        QApplication::processEvents();
    }
    static void type(const QString &text)
    {
        Teclado::Digita(text);
    }
    // Selects what an edit holds and types over it.
    void retype(const QString &edit, const QString &text)
    {
        focus(edit);
        QTest::keyClick(control(edit), Qt::Key_A, Qt::ControlModifier);
        type(text);
    }
    TField *field(const char *name) { return form->tbDados->FieldByName(q(name)); }
    QStringList enabledActions()
    {
        QStringList names;
        for (QAction *a : {form->acAdicionar, form->acAdicionarCopia, form->acModificar, form->acExcluir, form->acLocalizar,
                           form->acImprimir, form->acVisualizar, form->acSeguranca})
            if (a->isEnabled()) names << a->objectName();
        return names;
    }
    QList<int> claims(const char *table)
    {
        QList<int> ids;
        for (const auto &row : conn().Select(q("SELECT ID FROM Seqüências WHERE Tabela = :T ORDER BY ID"), {q(table)}).rows)
            ids << row[0].toInt();
        return ids;
    }

    QPointer<Registro> form;
    QStringList opened;
    std::function<QObject *()> savedModule_;

private:
    QTemporaryDir home_;
    ScopedEnv dataHome_{"XDG_DATA_HOME"};
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> savedTyping_{true, true};
};

} // namespace

// An empty register offers only Adicionar; each OK posts a row numbered from a claim and
// starts the next; Cancel on the waiting row gives its claim back.
TEST_P(RegisterForm, AddingGoesOnAfterEachOkAndCancelGivesTheClaimBack)
{
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    EXPECT_EQ(enabledActions(), QStringList{q("acAdicionar")});
    EXPECT_EQ(form->lbRegistro->text(), QString());
    EXPECT_EQ(field("Código")->MinValue, 1);
    EXPECT_EQ(field("Código")->MaxValue, 32767);

    shortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    for (const char *name : {"ITAÚ", "BRADESCO"}) {
        retype(q("edNome"), q(name));
        press(Qt::Key_F12);
        ASSERT_TRUE(form->isVisible());
        ASSERT_EQ(form->tbDados->State(), dsInsert) << name;
    }
    EXPECT_EQ(field("Código")->AsInteger(), 3) << "the third row waits with the next claim";
    EXPECT_EQ(form->ContaClick, 3);
    EXPECT_EQ(claims("Bancos"), (QList<int>{1, 2, 3}));

    form->buCancelar->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->tbDados->State(), dsBrowse);
    EXPECT_EQ(claims("Bancos"), (QList<int>{1, 2})) << "the waiting row's claim is given back";
    EXPECT_EQ(column("SELECT COUNT(*) FROM Bancos").toInt(), 2);
    EXPECT_EQ(column("SELECT Nome FROM Bancos WHERE Código = 1").toString(), q("ITAÚ"));
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 2/2"));
    EXPECT_TRUE(form->TableChanged());

    form->buCancelar->click();   // browsing: closes
    EXPECT_FALSE(form->isVisible());
}

// An unsigned 16-bit key numbers within 1..65535; with the tag bit 8 the operator types it.
TEST_P(RegisterForm, AnUnsignedKeyNumbersInItsWholeRangeAndTagEightIsTyped)
{
    conn().Execute(q("INSERT INTO Seqüências (Tabela, Tipo, ID, DataHora) VALUES ('Faixas', 'S', 40000, NULL)"));
    open(new Registro(q("Faixas"), {q("Código"), q("Nome")}, new TabelaWord));
    ASSERT_EQ(field("Código")->DataType(), TFieldType::Word);
    EXPECT_EQ(field("Código")->MaxValue, 65535);
    form->buAdicionar->click();
    EXPECT_EQ(field("Código")->AsInteger(), 40001) << "past the 16-bit signed range";
    retype(q("edNome"), q("CAIXA"));
    press(Qt::Key_F12);
    form->buCancelar->click();
    EXPECT_EQ(column("SELECT Código FROM Faixas WHERE Nome = 'CAIXA'").toInt(), 40001);

    field("Código")->Tag |= 8;
    form->buAdicionar->click();
    EXPECT_TRUE(field("Código")->IsNull()) << "the bank's number is typed";
    retype(q("edCódigo"), q("237"));
    retype(q("edNome"), q("BRADESCO"));
    press(Qt::Key_F12);
    form->buCancelar->click();
    EXPECT_EQ(column("SELECT Nome FROM Faixas WHERE Código = 237").toString(), q("BRADESCO"));
    EXPECT_EQ(claims("Faixas"), (QList<int>{40000, 40001}));
}

// Modificar offers the current key, each OK posts and offers the next row, from the last row
// on to the first; Cancel after the second round moves back to the row just modified.
TEST_P(RegisterForm, ModifyingWalksTheRowsWrapsAndCancelMovesBack)
{
    conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (1, 'A'), (2, 'B'), (3, 'C')"));
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    EXPECT_EQ(field("Código")->AsInteger(), 3) << "opens on the last row";
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 3/3"));

    shortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_TRUE(form->SearchMode());
    EXPECT_EQ(field("Código")->AsInteger(), 3) << "the search row offers the current key";
    press(Qt::Key_F12);
    ASSERT_EQ(form->tbDados->State(), dsEdit);
    retype(q("edNome"), q("C2"));
    press(Qt::Key_F12);
    EXPECT_EQ(column("SELECT Nome FROM Bancos WHERE Código = 3").toString(), q("C2"));
    ASSERT_TRUE(form->SearchMode());
    EXPECT_EQ(field("Código")->AsInteger(), 1) << "from the last row on to the first";
    EXPECT_EQ(form->ContaClick, 2);

    press(Qt::Key_F12);
    ASSERT_EQ(form->tbDados->State(), dsEdit);
    EXPECT_EQ(field("Nome")->AsString(), q("A"));
    form->buCancelar->click();
    EXPECT_EQ(form->tbDados->State(), dsBrowse);
    EXPECT_EQ(field("Código")->AsInteger(), 3) << "back to the row just modified";
    EXPECT_EQ(form->ContaClick, 0);
    EXPECT_TRUE(form->isVisible());
}

// A register larger than one fetch is read in pages: it still opens on its last row with the
// count, walks from the keyboard to the first and back, changes its order with the index combo
// and modifies row after row across the pages.
TEST_P(RegisterForm, ARegisterLargerThanOneFetchBrowsesAsAWholeOne)
{
    const int whole = TDataSet::WholeFetch(), page = TDataSet::PageFetch();
    TDataSet::SetFetchSizes(10, 4);
    struct Volta {
        int whole, page;
        ~Volta() { TDataSet::SetFetchSizes(whole, page); }
    } volta{whole, page};
    conn().BeginTransaction();
    for (int i = 1; i <= 45; ++i)
        conn().Execute(q("INSERT INTO Contatos (Código, Nome) VALUES (:C, :N)"), {i, q("NOME %1").arg(99 - i, 2, 10, QLatin1Char('0'))});
    conn().Commit();
    conn().Execute(q("CREATE INDEX IX_ContatosNome ON Contatos (Nome)"));
    auto *registro = new Registro(q("Contatos"), {q("Código"), q("Nome")});
    registro->tbDados->SetSQL(q("SELECT Código, Nome FROM Contatos"));
    open(registro);
    EXPECT_TRUE(form->tbDados->Partial());
    EXPECT_EQ(field("Código")->AsInteger(), 45) << "opens on the last row";
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 45/45"));

    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    EXPECT_EQ(field("Código")->AsInteger(), 1);
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 1/45"));
    for (int i = 0; i < 20; ++i) shortcut(QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ(field("Código")->AsInteger(), 21);
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 21/45"));
    shortcut(QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 20/45"));

    // by name: the names run against the keys
    QStringList items;
    for (int i = 0; i < form->cbIndices->count(); ++i) items << form->cbIndices->itemData(i).toString();
    form->cbIndices->setCurrentIndex(int(items.indexOf(q("Nome"))));
    emit form->cbIndices->activated(form->cbIndices->currentIndex());
    EXPECT_EQ(field("Código")->AsInteger(), 20) << "the current row stays";
    EXPECT_EQ(form->lbRegistro->text(), q("Registro: 26/45"));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    EXPECT_EQ(field("Código")->AsInteger(), 1);

    // continuous modification from the last row wraps to the first and goes on page after page
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_TRUE(form->SearchMode());
    for (int i = 0; i < 6; ++i) {
        press(Qt::Key_F12);
        ASSERT_EQ(form->tbDados->State(), dsEdit) << i;
        retype(q("edNome"), q("MUDADO %1").arg(i));
        press(Qt::Key_F12);
    }
    EXPECT_EQ(column("SELECT COUNT(*) FROM Contatos WHERE Nome LIKE 'MUDADO%'").toInt(), 6);
    EXPECT_EQ(column("SELECT Código FROM Contatos WHERE Nome = 'MUDADO 5'").toInt(), 41) << "the sixth by name";
    form->buCancelar->click();
}

// A typing combo lists the values its table holds, read when the operator first reaches it:
// the opening does not wait for a reading of the whole table.
TEST_P(RegisterForm, ATablesValuesFillItsComboWhenTheComboIsFirstUsed)
{
    conn().Execute(q("INSERT INTO Contatos (Código, Nome) VALUES (1, 'SUL'), (2, 'NORTE'), (3, 'SUL')"));
    auto *registro = new Registro(q("Contatos"), {q("Código")});
    registro->tbDados->SetSQL(q("SELECT Código, Nome FROM Contatos"));
    auto *combo = new TDBComboBox;
    combo->setObjectName(q("cbNome"));
    combo->SetDataSource(registro->dsDados);
    combo->SetDataField(q("Nome"));
    registro->layout->addWidget(combo);
    open(registro);
    EXPECT_EQ(combo->count(), 0) << "nothing read at the opening";
    EXPECT_EQ(combo->currentText(), q("SUL")) << "the field's value shows";
    focus(q("cbNome"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), q("NORTE"));
    EXPECT_EQ(combo->itemText(1), q("SUL"));
    EXPECT_EQ(combo->currentText(), q("SUL"));
}

// Excluir asks its question: No on the last row goes on to the first; Yes deletes and offers
// the next; Yes on the only row left returns to browsing the empty table.
TEST_P(RegisterForm, DeletingAsksNoGoesToTheFirstAndTheLastYesLeavesTheTableEmpty)
{
    conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (1, 'A'), (2, 'B')"));
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    boxes().answer({Funcoes::IDNO, Funcoes::IDYES, Funcoes::IDYES});
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ASSERT_TRUE(form->SearchMode());
    press(Qt::Key_F12);   // row 2, the last: No
    ASSERT_EQ(boxes().texts(), QStringList{kPergunta});
    EXPECT_EQ(boxes().last().flags & 3u, unsigned(Funcoes::MB_YESNOCANCEL));
    ASSERT_TRUE(form->SearchMode());
    EXPECT_EQ(field("Código")->AsInteger(), 1) << "No on the last row goes to the first";
    press(Qt::Key_F12);   // row 1: Yes
    ASSERT_TRUE(form->SearchMode());
    EXPECT_EQ(field("Código")->AsInteger(), 2);
    press(Qt::Key_F12);   // row 2, the only one: Yes
    EXPECT_EQ(boxes().shown().size(), 3);
    EXPECT_FALSE(form->SearchMode());
    EXPECT_EQ(form->tbDados->State(), dsBrowse);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(column("SELECT COUNT(*) FROM Bancos").toInt(), 0);
    EXPECT_EQ(enabledActions(), QStringList{q("acAdicionar")});
    EXPECT_EQ(form->lbRegistro->text(), QString());
}

// While browsing, the form's shortcuts win over an edit's own keys: Ctrl+X typed in the
// name's edit asks to delete the record, it does not cut the name.
TEST_P(RegisterForm, TheFormsShortcutsComeBeforeAnEditsKeys)
{
    conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (1, 'A')"));
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    focus(q("edNome"));
    QApplication::clipboard()->clear();
    QTest::keyClick(control(q("edNome")), Qt::Key_End);
    QTest::keyClick(control(q("edNome")), Qt::Key_Home, Qt::ShiftModifier);   // "A" selected
    QTest::keySequence(control(q("edNome")), QKeySequence(Qt::CTRL | Qt::Key_X));
    QApplication::processEvents();
    EXPECT_TRUE(form->SearchMode()) << "Excluir waits for the key of the record to delete";
    EXPECT_EQ(QApplication::clipboard()->text(), QString()) << "nothing was cut";
}

// A read-only register browses, searches and prints, and changes nothing.
TEST_P(RegisterForm, AReadOnlyRegisterBrowsesSearchesAndPrintsOnly)
{
    conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (1, 'A'), (2, 'B')"));
    auto *registro = new Registro(q("Bancos"), {q("Código"), q("Nome")});
    registro->FormReadOnly = true;
    open(registro);
    EXPECT_EQ(enabledActions(), (QStringList{q("acLocalizar"), q("acImprimir"), q("acVisualizar")}));
    EXPECT_FALSE(form->dsDados->AutoEdit);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(form->tbDados->State(), dsBrowse);
    shortcut(QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ(field("Código")->AsInteger(), 1);
    shortcut(QKeySequence(Qt::Key_F3));
    ASSERT_TRUE(form->SearchMode());
    retype(q("edCódigo"), q("2"));
    press(Qt::Key_F12);
    EXPECT_FALSE(form->SearchMode());
    EXPECT_EQ(field("Nome")->AsString(), q("B"));
    EXPECT_EQ(form->PendingAction(), 0);
}

// Two key fields filter with two conditions; each OK finds the posted row again; the caption is
// marked once while filtered and loses the mark with the filter.
TEST_P(RegisterForm, TwoKeyFieldsFilterTheTableAndMarkTheCaptionOnce)
{
    conn().Execute(q("INSERT INTO Contatos (Código, A, B, Nome) VALUES (1, 1, 'x', 'UM'), (2, 1, 'y', 'DOIS'), "
                     "(3, 2, 'x', 'TRÊS'), (4, 1, 'x', 'QUATRO')"));
    auto *registro = new Registro(q("Contatos"), {q("Código"), q("Nome")});
    registro->FormKeyFields = q("A;B");
    registro->FormKeyValues = QVariantList{1, q("x")};
    registro->DefaultFields = q("A;B");
    registro->DefaultValues = QVariantList{1, q("x")};
    open(registro);
    EXPECT_EQ(form->tbDados->Filter(), q("(A=1)AND (B='x')"));
    EXPECT_EQ(form->tbDados->RecordCount(), 2);
    EXPECT_EQ(form->windowTitle(), q("Contatos") + kFiltrado);

    form->buAdicionar->click();
    retype(q("edNome"), q("CINCO"));
    press(Qt::Key_F12);
    form->buCancelar->click();
    EXPECT_EQ(form->tbDados->RecordCount(), 3) << "the new row carries the key values";
    EXPECT_EQ(column("SELECT COUNT(*) FROM Contatos WHERE A = 1 AND B = 'x'").toInt(), 3);

    // modifying: the posted row is found again by both fields before moving on
    form->tbDados->First();
    form->buModificar->click();
    press(Qt::Key_F12);
    retype(q("edNome"), q("UM2"));
    press(Qt::Key_F12);
    EXPECT_EQ(column("SELECT Nome FROM Contatos WHERE Código = 1").toString(), q("UM2"));
    EXPECT_EQ(field("Código")->AsInteger(), 4) << "the next row of the filter";
    form->buCancelar->click();
    form->DoFormFilter();
    EXPECT_EQ(form->windowTitle(), q("Contatos") + kFiltrado) << "marked once";
    form->tbDados->SetFiltered(false);
    form->tbDados->First();
    EXPECT_EQ(form->windowTitle(), q("Contatos"));
    EXPECT_EQ(form->tbDados->RecordCount(), 5);
}

// An index whose fields the dataset lacks is not offered; choosing an index orders the table.
TEST_P(RegisterForm, TheIndexComboOffersOnlyIndexesOfTheDatasetsFields)
{
    conn().Execute(q("INSERT INTO Contatos (Código, A, B, Nome) VALUES (1, 2, 'a', 'X'), (2, 1, 'b', 'Y')"));
    conn().Execute(q("CREATE INDEX IX_ContatosNome ON Contatos (Nome)"));
    auto *registro = new Registro(q("Contatos"), {q("Código"), q("Nome")});
    registro->tbDados->SetSQL(q("SELECT Código, Nome FROM Contatos"));   // the register's own fields only
    open(registro);
    QStringList items;
    for (int i = 0; i < form->cbIndices->count(); ++i) items << form->cbIndices->itemData(i).toString();
    EXPECT_FALSE(items.contains(q("A;B"))) << items.join(u',').toStdString();
    EXPECT_TRUE(items.contains(q("Código")));
    EXPECT_TRUE(items.contains(q("Nome")));
    EXPECT_EQ(form->tbDados->IndexFieldNames(), q("Código")) << "ordered by the primary key";
    EXPECT_EQ(form->cbIndices->currentData().toString(), q("Código"));
    form->cbIndices->setCurrentIndex(int(items.indexOf(q("Nome"))));
    emit form->cbIndices->activated(form->cbIndices->currentIndex());
    EXPECT_EQ(form->tbDados->IndexFieldNames(), q("Nome"));
    form->tbDados->First();
    EXPECT_EQ(field("Nome")->AsString(), q("X"));
}

// After a post, leaving the window reopens the data module's look-up queries of the table.
TEST_P(RegisterForm, LeavingTheFormAfterAPostReopensTheLookUpOfItsTable)
{
    QObject modulo;
    auto *qeBancos = new TQuery(&modulo);
    qeBancos->SetSQL(q("SELECT Código, Nome FROM Bancos ORDER BY Nome"));
    qeBancos->Open();
    auto *qeContatos = new TQuery(&modulo);
    qeContatos->SetSQL(q("SELECT Código, Nome FROM Contatos"));
    qeContatos->Open();
    fmDB::DataModule = [&] { return &modulo; };
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    form->buAdicionar->click();
    retype(q("edNome"), q("SANTANDER"));
    press(Qt::Key_F12);
    form->buCancelar->click();
    EXPECT_EQ(qeBancos->RecordCount(), 0);
    conn().Execute(q("INSERT INTO Contatos (Código, Nome) VALUES (1, 'X')"));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(qeBancos->RecordCount(), 1);
    EXPECT_EQ(qeContatos->RecordCount(), 0) << "another table's look-up stays";
    EXPECT_FALSE(form->TableChanged());
}

// The analysis: hidden leading fields and a lookup column give the statement; the workbook holds
// exactly the rows the filter shows, even when the filter names a hidden field; a filter
// carrying a second statement runs nothing.
TEST_P(RegisterForm, TheAnalysisWritesTheRowsTheFilterShowsAndNeverRunsTheFilter)
{
    conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (1, 'ITAÚ'), (2, 'BRADESCO')"));
    conn().Execute(q("INSERT INTO Contatos (Código, Interno, Banco, Nome) VALUES (1, 7, 1, 'ANA'), (2, 8, 2, 'BIA'), "
                     "(3, 7, 2, 'CAIO'), (4, 7, NULL, 'DÉBORA')"));
    auto *registro = new Registro(q("Contatos"), {q("Nome")});
    auto *qeBancos = new TQuery(registro);
    qeBancos->SetSQL(q("SELECT Código, Nome FROM Bancos"));
    auto *dsBancos = new TDataSource(registro);
    dsBancos->SetDataSet(qeBancos);
    auto *cbBanco = new TDBLookupComboBox;
    cbBanco->setObjectName(q("cbBanco"));
    cbBanco->SetDataSource(registro->dsDados);
    cbBanco->SetDataField(q("Banco"));
    cbBanco->SetListSource(dsBancos);
    cbBanco->SetKeyField(q("Código"));
    cbBanco->SetListField(q("Nome"));
    registro->layout->addWidget(cbBanco);
    open(registro);
    for (const char *name : {"Código", "Interno", "A", "B"}) field(name)->Visible = false;
    EXPECT_EQ(form->AnaliseSQL(),
              q("SELECT TBanco.Nome AS LBanco, Contatos.Nome\nFROM (Contatos LEFT JOIN Bancos AS TBanco ON Contatos.Banco = "
                "TBanco.Código)\nORDER BY Contatos.Código"));
    EXPECT_TRUE(form->buAnalizarComOExcel->isHidden());
    EXPECT_EQ(form->buAnalizarComOExcel->toolTip(), q("Analisar os dados numa planilha"));

    form->tbDados->SetFilter(q("Interno = 7 AND Nome <> 'ANA'"));
    form->tbDados->SetFiltered(true);
    const QString file = form->AnalisarDados();
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_TRUE(file.startsWith(DataBaseForm::ExportFolder()));
    QStringList rows = sheetRows(file);
    ASSERT_FALSE(rows.isEmpty());
    rows[0] = rows[0].toUpper();   // PostgreSQL folds the alias
    EXPECT_EQ(rows, (QStringList{q("LBANCO|NOME"), q("BRADESCO|CAIO"), q("DÉBORA")}));

    // a filter that would carry a statement if it reached the server is read as a text
    form->tbDados->SetFilter(q("Nome = 'X''; DELETE FROM Contatos; --'"));
    const QString none = form->AnalisarDados();
    EXPECT_EQ(sheetRows(none).size(), 1) << "the header only";
    EXPECT_EQ(column("SELECT COUNT(*) FROM Contatos").toInt(), 4);
    EXPECT_THROW(form->tbDados->SetFilter(q("Nome = 'X'; DELETE FROM Contatos")), Exception);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Contatos").toInt(), 4);
}

// A failing analysis shows its statement only to whom the access layer's policy allows.
TEST_P(RegisterForm, AFailingAnalysisShowsItsStatementOnlyAsThePolicyAllows)
{
    open(new Registro(q("Bancos"), {q("Código"), q("Nome")}));
    QStringList viewed;
    DataBase::SetSqlViewer([&](const QString &text) { viewed << text; });
    conn().Execute(q("DROP TABLE Bancos"));
    for (const bool admin : {false, true}) {
        DataBase::SetSqlViewerPolicy([admin] { return admin; });
        EXPECT_THROW(form->AnalisarDados(), Exception);
        EXPECT_EQ(viewed.size(), admin ? 1 : 0);
    }
    ASSERT_EQ(viewed.size(), 1);
    EXPECT_TRUE(viewed[0].startsWith(q("SELECT Bancos.Código, Bancos.Nome\nFROM Bancos"))) << viewed[0].toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

// The counter is in the program's own format when the system speaks another language: a copy
// of the program under the C locale, whose numbers carry no thousands separator, still shows
// the record counts grouped with dots once its start-up has run.
TEST_P(RegisterForm, TheCounterIsInTheProgramsFormatWhateverTheSystemsLanguage)
{
    conn().BeginTransaction();
    for (int n = 1; n <= 1234; ++n)
        conn().Execute(q("INSERT INTO Bancos (Código, Nome) VALUES (:C, :N)"), {n, q("BANCO %1").arg(n)});
    conn().Commit();
    StationProcess estacao(q("RegisterFormStation.CountsInTheProgramsFormat"), db().connectionString(), 1);
    for (const char *variable : {"LANG", "LC_ALL", "LC_NUMERIC", "LC_TIME", "LANGUAGE"})
        estacao.SetSystemVariable(QString::fromLatin1(variable), q("C"));
    estacao.Start();
    EXPECT_TRUE(estacao.Finish()) << qPrintable(estacao.Output());
}

INSTANTIATE_ENGINES(RegisterForm);

TEST(RegisterFormStation, CountsInTheProgramsFormat)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    // Until the program says otherwise, numbers follow the system: here the C locale's "1,234".
    QLocale::setDefault(QLocale::system());
    ASSERT_EQ(QLocale().toString(1234), q("1,234")) << qPrintable(QLocale::system().name());
    Funcoes::InitFunctions();   // the program's start

    TConnection conexao(Station::Var(q("DB")));
    conexao.Open();
    TConnection::SetDefault(&conexao);
    RegisterCanonicalNames({q("Bancos"), q("Código"), q("Nome")});
    {
        Registro registro(q("Bancos"), {q("Código"), q("Nome")});
        registro.SaveWindowState = false;
        registro.show();
        ASSERT_TRUE(registro.tbDados->Active());
        EXPECT_EQ(registro.lbRegistro->text(), q("Registro: 1.234/1.234"));
        EXPECT_EQ(Funcoes::FormatFloat(q(",0.00"), 1234.5), q("1.234,50"));
        EXPECT_EQ(Funcoes::FormatDateTime(q("dd/mm/yyyy"), TDateTime::encode(2026, 3, 5, 0, 0)), q("05/03/2026"));
        registro.hide();
    }
    TConnection::SetDefault(nullptr);
}
