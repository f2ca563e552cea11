// The report helpers: System.ini readers, the typed ini reader, the replace-all of report
// statements, the read-only second connection and its one-value query, and the search form
// driven by the keyboard, on both engines.

#include "FormTestSupport.h"
#include "QtPrinters.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Currency.h"
#include "shell/DBControls.h"
#include "shell/relatorios/AdoScript.h"
#include "shell/relatorios/SQLSearch.h"
#include "shell/relatorios/UFormSearch.h"
#include "shell/relatorios/funcoes2.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <string>

namespace {

// A System.ini of the test's own, where the program finds it: the settings folder of a
// private configuration home.
class SystemIniPrivado {
public:
    // Writes the text into the ini file at once, so a test only has to keep the object alive and
    // check valido() before it reads settings. The text goes out as UTF-8, which keeps accented
    // folder names intact.
    explicit SystemIniPrivado(const QString &text)
    {
        // The variable has to be set before the next line asks for the file name: the name is
        // worked out from the configuration home, and in the other order it would point outside
        // the temporary folder.
        configHome_.Set(home_.path());
        path_ = Funcoes::SystemIniFileName();
        QDir().mkpath(QFileInfo(path_).path());
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    }
    // The last condition proves that the name really resolved inside the temporary folder. Without
    // it a test could pass on a System.ini that belongs to the machine.
    bool valido() const { return home_.isValid() && QFile::exists(path_) && path_.startsWith(home_.path()); }

private:
    // Members are destroyed in reverse order of declaration, so the folder is removed only after
    // configHome_ has gone. Keep it declared first.
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    QString path_;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// System.ini and ini readers

TEST(RelatoriosSystemIni, ReportsFolderAndConnectionString)
{
    // The folder must really exist, because ReportsPath answers an empty text for one that does
    // not, while fnGetPathReports gives back whatever is stored.
    QTemporaryDir reports;
    ASSERT_TRUE(reports.isValid());
    const QString folder = reports.path();
    const QString missing = folder + q("/não-existe");
    // In each row the two readers get the same ini line. With two blanks on either side of the
    // folder, ReportsPath trims them and answers the folder plus a slash; fnGetPathReports keeps
    // them, so its slash lands after the trailing blanks. A slash already there is not doubled,
    // and an empty or absent setting gives "/" from fnGetPathReports.
    const struct {
        QString section;          // the [Reports] section's lines, or none
        QString reportsPath;      // ReportsPath: trimmed, an existing folder
        QString pathReports;      // fnGetPathReports: as stored
    } cases[] = {
        {{}, {}, q("/")},
        {q("ReportsPath="), {}, q("/")},
        {q("ReportsPath=") + folder, folder + u'/', folder + u'/'},
        {q("ReportsPath=") + folder + u'/', folder + u'/', folder + u'/'},
        {q("ReportsPath=  ") + folder + q("  "), folder + u'/', q("  ") + folder + q("  /")},
        {q("ReportsPath=") + missing, {}, missing + u'/'},
    };
    for (const auto &c : cases) {
        // The blank after the equals sign is deliberate: fnGetStrConnect must hand it back, which
        // shows that the connection string is not trimmed.
        QString ini = q("[ADOConnection]\nConnectionString= Provider=SQLite;Data Source=/x/y.db\n");
        if (!c.section.isEmpty()) ini += q("[Reports]\n") + c.section + u'\n';
        SystemIniPrivado file(ini);
        ASSERT_TRUE(file.valido());
        EXPECT_EQ(funcoes2::ReportsPath(), c.reportsPath) << c.section.toStdString();
        EXPECT_EQ(funcoes2::fnGetPathReports(), c.pathReports) << c.section.toStdString();
        EXPECT_EQ(funcoes2::fnGetStrConnect(), q(" Provider=SQLite;Data Source=/x/y.db")) << "as stored";
    }
    // ArqSis builds its path from the program's own folder, even for a name that SystemIniFileName
    // places in the settings folder.
    EXPECT_EQ(funcoes2::ArqSis(q("System.ini")), QCoreApplication::applicationDirPath() + q("/System.ini"));
}

// The type of the default decides how the stored text is read and which type comes back. Text that
// does not convert, such as "abc" for an integer, gives the default, as a missing key does.
TEST(RelatoriosIni, ReadIniFileReadsTheTypeOfTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(q("teste.ini"));
    {
        // The inner block closes the file before the first read, so the buffered text is on disk
        // by then.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Geral]\nInteiro= 42\nVirgula=1,5\nPonto=2.25\nZero=0\nUm=1\nTexto= com brancos \nLixo=abc\n");
    }
    // The result does not always have the default's own type: short stays short, but float and
    // Currency defaults both come back as a double (2.25). Both "1,5" and "2.25" are accepted as
    // decimals, and blanks around a text value are kept.
    const struct {
        const char *key;
        QVariant fallback;
        QVariant expected;
    } cases[] = {
        {"Inteiro", QVariant(7), QVariant(42)},
        {"Inteiro", QVariant::fromValue(short(7)), QVariant::fromValue(short(42))},
        {"Virgula", QVariant(0.0), QVariant(1.5)},
        {"Ponto", QVariant(float(0)), QVariant(2.25)},
        {"Ponto", QVariant::fromValue(Currency()), QVariant(2.25)},
        {"Zero", QVariant(true), QVariant(false)},
        {"Um", QVariant(false), QVariant(true)},
        {"Texto", QVariant(q("x")), QVariant(q(" com brancos "))},
        {"Lixo", QVariant(7), QVariant(7)},           // not an integer: the default
        {"Lixo", QVariant(true), QVariant(true)},
        {"Falta", QVariant(q("padrão")), QVariant(q("padrão"))},
        {"Falta", QVariant(3.5), QVariant(3.5)},
    };
    for (const auto &c : cases) {
        // Starting from an unrelated text shows that the reader assigns the value in each case,
        // also when it falls back to the default.
        QVariant value = q("antes");
        // The section is asked for as "geral" while the file says [Geral], so this call also
        // checks that the case of section names does not matter.
        funcoes2::ReadIniFile(path, q("geral"), q(c.key), value, c.fallback);
        EXPECT_EQ(value, c.expected) << c.key << " " << c.fallback.typeName();
        // Comparing the values is not enough: QVariant converts between numeric types when it
        // compares, so an int 42 would equal a short 42. The type is therefore checked by itself.
        EXPECT_EQ(value.metaType(), c.expected.metaType()) << c.key << " " << c.fallback.typeName();
    }
    // Types the reader does not know, a wide text above all, are refused whatever the file says.
    for (const QVariant &fallback : {QVariant::fromValue(std::wstring(L"texto")), QVariant(qint64(1)), QVariant()}) {
        // A refused type must leave the value as it was. The key exists and holds readable text,
        // so the refusal can come only from the type of the default; even a 64-bit integer is
        // refused where an int is accepted.
        QVariant value = q("antes");
        EXPECT_EQ(MessageOf([&] { funcoes2::ReadIniFile(path, q("Geral"), q("Texto"), value, fallback); }),
                  q("Unknow variant type"))
            << fallback.typeName();
        EXPECT_EQ(value, QVariant(q("antes")));
    }
}

// ---------------------------------------------------------------------------------------------
// Statements

TEST(RelatoriosTexto, BuscaTrocaReplacesEveryOccurrenceIgnoringCaseAndNeverItsOwnReplacement)
{
    // The replacement contains the search mark itself and is much longer than it. A replace-all
    // that searched its own output again would find the mark each time and not end.
    const QString longo = QString(300, u'#') + q("$P$");
    // Searching resumes after the text just matched, in the original. In "aaaa" the pairs at 0 and
    // 2 each become "a", giving "aa"; a second pass over the result would have given "a". The
    // accented row shows that ignoring case covers letters outside ASCII.
    const struct {
        QString text, search, replace, expected;
    } cases[] = {
        {q("a$X$b$X$"), q("$x$"), q("[$X$]"), q("a[$X$]b[$X$]")},
        {q("WHERE A = $p$ AND B = $P$"), q("$P$"), longo, q("WHERE A = ") + longo + q(" AND B = ") + longo},
        {q("$Nome$$nome$"), q("$NOME$"), q("'x'"), q("'x''x'")},
        {q("aaaa"), q("aa"), q("a"), q("aa")},
        {q("sem marcas"), q("$X$"), q("1"), q("sem marcas")},
        {q("Ação $Çé$"), q("$çÉ$"), q("ok"), q("Ação ok")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AdoScript::BuscaTroca(c.text, c.search, c.replace), c.expected) << c.text.toStdString() << " / " << c.search.toStdString();
}

TEST(RelatoriosTexto, SomenteConsultaAcceptsOneQueryOnly)
{
    // A semicolon counts only outside quotes and comments, and then only blanks or comments may
    // follow it. In "SELECT 'a'''; DELETE ..." the doubled quote is a character and the third one
    // closes the text, so the semicolon separates two statements and the whole is refused.
    // "SELECTED" shows that the first word must match entirely, and an unclosed quote or comment
    // is refused as well.
    const struct {
        const char *sql;
        bool accepted;
    } cases[] = {
        {"select * from Produtos", true},
        {"  -- comentário\n WITH x AS (SELECT 1 AS a) SELECT a FROM x", true},
        {"/* ; */ (SELECT 1)", true},
        {"SELECT 1;", true},
        {"SELECT 1 ;  -- fim\n", true},
        {"SELECT ';' AS a, 'it''s; ok' AS b, \"x;y\" FROM t", true},
        {"SELECT 1 - 2 / 3", true},
        {"SELECT 1; DELETE FROM Produtos", false},
        {"SELECT 'a'''; DELETE FROM Produtos", false},
        {"DELETE FROM Produtos", false},
        {"UPDATE Produtos SET Nome = 'x'", false},
        {"INSERT INTO Produtos SELECT * FROM Produtos", false},
        {"PRAGMA query_only = OFF", false},
        {"SELECTED", false},
        {"SELECT 'sem fim", false},
        {"SELECT 1 /* sem fim", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(funcoes2::SomenteConsulta(q(c.sql)), c.accepted) << c.sql;
}

// ---------------------------------------------------------------------------------------------
// The read-only connection and the one-value query

namespace {

class RelatoriosBanco : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be checked
        // here before the connection is used.
        if (IsSkipped()) return;
        conn().Execute(q("CREATE TABLE Produtos (Código %1, Nome VARCHAR(40) NOT NULL, Peso DOUBLE PRECISION, "
                         "Validade DATE)")
                           .arg(identityKey()));
        RegisterCanonicalNames({q("Produtos"), q("Código"), q("Nome"), q("Peso"), q("Validade")});
        conn().Execute(q("INSERT INTO Produtos (Nome, Peso, Validade) VALUES ('ABACAXI', 1.5, '2009-03-12'), "
                         "('Abóbora', 2, '2009-03-13'), ('Banana', 1.5, '2010-01-01'), ('O''BRIEN', 3, NULL)"));
    }
    QStringList nomes()
    {
        QStringList list;
        for (const auto &row : conn().Select(q("SELECT Nome FROM Produtos ORDER BY Código")).rows) list << row.value(0).toString();
        return list;
    }
    // The keys are generated by the engine, so tests look them up by name instead of assuming
    // numbers.
    QVariant codigoDe(const char *nome)
    {
        return conn().Select(q("SELECT Código FROM Produtos WHERE Nome = :N"), {q(nome)}).rows.value(0).value(0);
    }
    // Must list the names exactly as SetUp inserts them, in the same order.
    const QStringList todos{q("ABACAXI"), q("Abóbora"), q("Banana"), q("O'BRIEN")};
};

} // namespace

TEST_P(RelatoriosBanco, TheReadOnlyConnectionRefusesEveryWrite)
{
    funcoes2::TConexaoLeitura leitura(conn());
    // A successful read comes first, so that the errors expected below cannot be explained by a
    // connection that does not work at all.
    EXPECT_EQ(leitura.Select(q("SELECT Nome FROM Produtos WHERE Peso = 3")).rows.value(0).value(0).toString(), q("O'BRIEN"));
    for (const char *sql : {"DELETE FROM Produtos", "UPDATE Produtos SET Nome = 'X'", "INSERT INTO Produtos (Nome) VALUES ('Y')",
                            "CREATE TABLE Outra (A INTEGER)", "DROP TABLE Produtos"}) {
        // Each write is tried by two routes: straight on the underlying connection inside a
        // reading transaction, and through Select. Closing only one of them would leave the other
        // open to writes.
        EXPECT_THROW(leitura.Le([&] { leitura.Connection()->Execute(q(sql)); }), EDatabaseError) << sql;
        EXPECT_THROW(leitura.Select(q(sql)), EDatabaseError) << sql;
    }
    if (isPostgres()) {
        // A query may change the session's defaults; each reading transaction is declared
        // read-only by itself, so the next one still cannot write.
        leitura.Select(q("SELECT set_config('default_transaction_read_only', 'off', false)"));
        // The last argument of set_config above is false, which makes the setting last for the
        // whole session and not just that transaction. It is therefore still in force when this
        // DELETE is tried.
        EXPECT_THROW(leitura.Le([&] { leitura.Connection()->Execute(q("DELETE FROM Produtos")); }), EDatabaseError);
        // A WITH can carry a DELETE and still begin and answer rows like a query, so its first
        // word says nothing about whether it writes.
        EXPECT_THROW(leitura.Select(q("WITH d AS (DELETE FROM Produtos RETURNING Código) SELECT Código FROM d")),
                     EDatabaseError);
    }
    // Read through the program's own connection, which would see any row removed, renamed or added
    // by a write that got through.
    EXPECT_EQ(nomes(), todos);
    EXPECT_FALSE(conn().Select(q("SELECT Nome FROM Produtos")).rows.isEmpty()) << "the program's own connection still works";
}

TEST_P(RelatoriosBanco, LookUpValueAnswersTheFirstRowOrLeavesTheValue)
{
    const QVariant antes = q("antes");
    // An empty field name takes the first column, and " nome " finds Nome, so blanks and case are
    // ignored. With 1.5 and descending keys, Banana comes before ABACAXI and is the answer. No
    // row, an unknown field, a failing statement and a refused write all look the same to the
    // caller: the value stays as it was.
    const struct {
        const char *sql;
        const char *field;
        QVariant expected;
    } cases[] = {
        {"SELECT Código, Nome FROM Produtos WHERE Peso = 1.5 ORDER BY Código DESC", "Nome", q("Banana")},
        {"SELECT Nome, Código FROM Produtos ORDER BY Código", "", q("ABACAXI")},
        {"SELECT Nome FROM Produtos WHERE Peso = 3", " nome ", q("O'BRIEN")},
        {"SELECT Nome FROM Produtos WHERE Peso = 99", "Nome", antes},
        {"SELECT Nome FROM Produtos", "Inexistente", antes},
        {"SELECT Nome FROM Inexistente", "", antes},
        {"DELETE FROM Produtos", "", antes},
        {"SELECT Nome FROM Produtos; DELETE FROM Produtos", "", antes},
        {"UPDATE Produtos SET Nome = 'X' WHERE Código > 0 RETURNING Nome", "", antes},
    };
    for (const auto &c : cases) {
        QVariant value = antes;
        // The function reports failure only by leaving the value alone, so a caller has to put its
        // default there before the call.
        funcoes2::fnQrLookUpValue(&conn(), q(c.sql), q(c.field), value);
        EXPECT_EQ(value.toString(), c.expected.toString()) << c.sql;
    }
    // A null connection is accepted and counts as one more case without an answer.
    QVariant value = antes;
    funcoes2::fnQrLookUpValue(nullptr, q("SELECT 1"), {}, value);
    EXPECT_EQ(value, antes);
    EXPECT_EQ(nomes(), todos);
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << "nothing is reported";
}

// ---------------------------------------------------------------------------------------------
// The search form

namespace {

// Drives the real search form through key presses. The search call blocks while the form is open,
// so the test's steps run from a timer inside run() and must end by closing the form.
class FormSearchTeste : public RelatoriosBanco {
protected:
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Teclado::Pressiona(key, mods, text);
    }
    static void type(const QString &text) { Teclado::Digita(text); }
    static QString focusName()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : q("(nenhum)");
    }

    // Runs search; whileShown runs once the form is on screen and active and must close it.
    // shown: whether the form ever showed.
    template <typename S, typename F> void run(S search, F whileShown, bool *shown = nullptr)
    {
        if (shown) *shown = false;
        // Keeps a form that is left open from hanging the whole test program: after 15 seconds the
        // test fails and the form is rejected, which lets the blocked search return.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the search form did not close";
            if (auto *form = OpenWindow<TFormSearch>()) form->reject();
        });
        guard.start(15000);
        // Polls every 5 ms, because the form comes into being inside the search call and there is
        // nothing to connect to beforehand. If the search ends without a form, this timer dies
        // with run() and whileShown is not called.
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            TFormSearch *form = OpenWindow<TFormSearch>();
            if (!form) return;
            // Has to stop before anything below processes events: waiting for the window and
            // pressing keys both do, and a timer still running would start whileShown again inside
            // itself.
            starter.stop();
            if (shown) *shown = true;
            form->activateWindow();
            // Key presses go to the widget with the focus, so they are of use only once the window
            // is active.
            if (!QTest::qWaitForWindowActive(form)) ADD_FAILURE() << "the search form never became active";
            whileShown(form);
            // Closing the form is the job of whileShown. If it did not, the form is rejected here
            // at once, so that the failure names the cause and the guard need not run out.
            if (form->isVisible()) {
                ADD_FAILURE() << "the search form stayed open";
                form->reject();
            }
        });
        starter.start();
        // Comes last because it returns only when the form has closed or could not open. Both
        // timers and the captured references live on this stack frame and stay valid until then.
        search();
    }
    // The order of the columns here is the order of the constants cNome to cValidade and of the
    // entries in ComboFields; change them together.
    const QString sql = q("SELECT Nome, Código, Peso, Validade FROM Produtos ORDER BY Código");
    bool busca(QString &result, const QString &statement)
    {
        return TFormSearch::Busca(&conn(), result, q("Produtos"), q("Código"), statement);
    }

    // The grid column the operator moves to with the arrows, the grid focused.
    static void vaiParaColuna(TFormSearch *form, int column)
    {
        // Arrow keys are used and not a direct change of the current cell, so the form reacts as
        // it does for an operator: the field being filtered follows the grid's column.
        form->DBGrid1->setFocus();
        while (form->DBGrid1->currentIndex().column() > column) press(Qt::Key_Left);
        while (form->DBGrid1->currentIndex().column() < column) press(Qt::Key_Right);
    }
    // Replaces the filter text as the operator does: select all, erase, type.
    static void digitaFiltro(TFormSearch *form, const QString &text)
    {
        // Each key press reaches the form, so the filter is also worked out for the unfinished
        // texts on the way, not just for the final one.
        form->EditSearch->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Backspace);
        type(text);
    }
    static QString status(TFormSearch *form) { return form->barPanel->text(); }
};

// Positions in the fixture's statement, used both for grid columns and for entries of ComboFields.
constexpr int cNome = 0, cCodigo = 1, cPeso = 2, cValidade = 3;

} // namespace

TEST_P(FormSearchTeste, TheFormShowsTheRowsAndTheFieldsToFilter)
{
    QString result = q("antes");
    bool shown = false;
    // The blanks and the line break around the statement check that it opens all the same.
    run([&] { EXPECT_FALSE(busca(result, q("  ") + sql + q("\n"))); }, [&](TFormSearch *form) {
        EXPECT_EQ(form->windowTitle(), q("Produtos"));
        EXPECT_EQ(form->rs->RecordCount(), 4);
        EXPECT_EQ(status(form), q("4 registros encontrados."));
        EXPECT_TRUE(form->btnOk->isEnabled());
        EXPECT_EQ(form->btnOk->text(), q("Confirmar"));
        EXPECT_EQ(form->btnCancel->text(), q("Cancelar"));
        EXPECT_EQ(form->Label1->text(), q("Campos para Filtro:"));
        EXPECT_EQ(form->Label2->text(), q("Texto do Filtro:"));
        QStringList fields;
        // Compared in lower case, since engines differ in how they spell unquoted names in a
        // result.
        for (int i = 0; i < form->ComboFields->count(); ++i) fields << form->ComboFields->itemText(i).toLower();
        EXPECT_EQ(fields, (QStringList{q("nome"), q("código"), q("peso"), q("validade")}));
        EXPECT_EQ(form->ComboFields->currentIndex(), 0);
        EXPECT_EQ(form->ColunaEmNegrito(), 0);
        press(Qt::Key_Escape);
    }, &shown);
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, q("antes")) << "a cancelled search answers nothing";
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_P(FormSearchTeste, EachTypedTextBecomesTheConditionOfItsFieldType)
{
    // The field's type picks the form of the condition: dates are quoted, numbers are written with
    // a point (so "1,5" becomes [Peso]=1.5), and texts become a like with a trailing %. The like
    // ignores case, so "ab" finds both ABACAXI and Abóbora. A quote is doubled, which keeps typed
    // SQL inside the text, and a lone % or * sets no filter.
    const struct {
        int column;
        const char *typed;
        const char *filter;   // the expression, field names as the statement has them
        QStringList rows;
    } cases[] = {
        {cValidade, "12/03/2009", "[Validade]='12/03/2009'", {q("ABACAXI")}},
        {cValidade, "12/3/2009", "", todos},   // 9 characters: still being typed
        {cPeso, "1,5", "[Peso]=1.5", {q("ABACAXI"), q("Banana")}},
        {cCodigo, "999", "[Código]=999", {}},
        {cNome, "ab", "[Nome] like 'ab%'", {q("ABACAXI"), q("Abóbora")}},
        {cNome, "o'b", "[Nome] like 'o''b%'", {q("O'BRIEN")}},   // a quote is a character
        {cNome, "o' OR 'x'='x", "[Nome] like 'o'' OR ''x''=''x%'", {}},
        {cNome, "%", "", todos},
        {cNome, "*", "", todos},
    };
    run([&] { QString r; busca(r, sql); }, [&](TFormSearch *form) {
        for (const auto &c : cases) {
            vaiParaColuna(form, c.column);
            EXPECT_EQ(form->ColunaEmNegrito(), c.column) << c.typed;
            digitaFiltro(form, q(c.typed));
            EXPECT_EQ(form->rs->Filter().toLower(), q(c.filter).toLower()) << c.typed;
            QStringList rows;
            // Walks the filtered record set itself, so the rows are checked as well as their
            // number.
            for (form->rs->First(); !form->rs->Eof(); form->rs->Next()) rows << form->rs->FieldByName(q("Nome"))->AsString();
            EXPECT_EQ(rows, c.rows) << c.typed;
            EXPECT_EQ(status(form), QString::number(c.rows.size()) + q(" registros encontrados.")) << c.typed;
            EXPECT_EQ(form->btnOk->isEnabled(), !c.rows.isEmpty()) << c.typed;
            // Each field keeps its text when the column changes, so a filter left here would be
            // combined with the next case's.
            digitaFiltro(form, {});
            EXPECT_EQ(form->rs->RecordCount(), 4) << c.typed;
        }
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().texts().join(u'|').toStdString();
        press(Qt::Key_Escape);
    });
}

TEST_P(FormSearchTeste, ARefusedTextPutsBackThePreviousFilterAndSaysWhy)
{
    const QString data = q("Data de data inválida. Verifique também no painel de controle se a data está no formato dd/MM/yyyy.");
    // A date is judged only when its tenth character arrives, hence one message and not one for
    // each key. In "1+" the 1 is accepted and the plus refused; the field then loses its whole
    // text and does not go back to "1".
    const struct {
        int column;
        const char *typed;
        QString message;
    } cases[] = {
        {cPeso, "x", q("Número inválido.")},
        {cCodigo, "1+", q("Número inválido.")},
        {cValidade, "99/99/9999", data},
        {cValidade, "aa/bb/cccc", data},
    };
    run([&] { QString r; busca(r, sql); }, [&](TFormSearch *form) {
        vaiParaColuna(form, cNome);
        // Leaves ABACAXI and Abóbora, the two rows that must still be there after each refusal.
        digitaFiltro(form, q("a"));
        const QString previous = form->rs->Filter();
        for (const auto &c : cases) {
            // Emptied for each case, so the comparison below also proves that exactly one message
            // was shown.
            boxes().clear();
            vaiParaColuna(form, c.column);
            form->EditSearch->setFocus();
            // Typed without erasing first: Peso, Código and Validade hold no text at this point,
            // and each refusal empties the field again.
            type(q(c.typed));
            EXPECT_EQ(boxes().texts(), QStringList{c.message}) << c.typed;
            EXPECT_EQ(form->EditSearch->text(), QString()) << c.typed;
            EXPECT_EQ(form->FiltroDe(form->ComboFields->itemText(c.column)), QString()) << c.typed;
            EXPECT_EQ(form->rs->Filter(), previous) << c.typed;
            EXPECT_EQ(form->rs->RecordCount(), 2) << c.typed;
        }
        press(Qt::Key_Escape);
    });
}

TEST_P(FormSearchTeste, EachFieldKeepsItsTextAndAllApplyTogether)
{
    run([&] { QString r; busca(r, sql); }, [&](TFormSearch *form) {
        vaiParaColuna(form, cNome);
        digitaFiltro(form, q("a"));
        vaiParaColuna(form, cPeso);
        EXPECT_EQ(form->EditSearch->text(), QString()) << "no text kept for Peso yet";
        EXPECT_EQ(form->ComboFields->currentIndex(), cPeso);
        // The "a" on Nome leaves weights 1.5 and 2, so adding 2 on Peso leaves one row. Only the
        // two conditions together can be told from the first alone.
        digitaFiltro(form, q("2"));
        EXPECT_EQ(form->rs->RecordCount(), 1);
        EXPECT_EQ(form->rs->FieldByName(q("Nome"))->AsString(), q("Abóbora"));
        EXPECT_TRUE(form->rs->Filter().contains(q(" AND "))) << form->rs->Filter().toStdString();
        EXPECT_EQ(form->ComboFields->toolTip().toLower(), q("filtros utilizados:\nnome=a\npeso=2"));

        // Going back to the column brings its kept text into the edit box, while the filter on
        // Peso stays in force.
        vaiParaColuna(form, cNome);
        EXPECT_EQ(form->EditSearch->text(), q("a"));
        EXPECT_EQ(form->ColunaEmNegrito(), cNome);

        // Choosing in the list changes the field, not the grid's column.
        form->ComboFields->setFocus();
        // Two steps down the list, from Nome over Código to Peso.
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        EXPECT_EQ(form->ComboFields->currentIndex(), cPeso);
        EXPECT_EQ(form->ColunaEmNegrito(), cPeso);
        EXPECT_EQ(form->EditSearch->text(), q("2"));
        EXPECT_EQ(form->DBGrid1->currentIndex().column(), cNome);
        press(Qt::Key_Escape);
    });
}

TEST_P(FormSearchTeste, TypingInTheGridEditsTheFilterAndEnterGoesToConfirm)
{
    // Declared outside run() because the answer is read from it after the form has closed. The
    // statement comes in two lines with spare blanks, and the key field has a trailing blank, all
    // of which must be tolerated.
    TLookupSQL lookup;
    lookup.ConStr = &conn();
    lookup.SQL = QStringList{q("SELECT Nome, Código"), q("  FROM Produtos ORDER BY Código  ")};
    lookup.CampoChave = q("Código ");
    run([&] { lookup.Executa(); }, [&](TFormSearch *form) {
        EXPECT_EQ(form->windowTitle(), QString());
        form->DBGrid1->setFocus();
        type(q("a"));
        type(q("b"));
        EXPECT_EQ(form->FiltroDe(q("Nome")), q("ab"));
        EXPECT_EQ(form->EditSearch->text(), q("ab"));
        EXPECT_EQ(focusName(), q("DBGrid1")) << "typing stays in the grid";
        EXPECT_EQ(form->rs->RecordCount(), 2);
        // The key carries its text "\r", as a real key event does. The grid turns typed characters
        // into filter text, so the next line checks that this one was not added.
        press(Qt::Key_Return, Qt::NoModifier, q("\r"));
        EXPECT_EQ(form->FiltroDe(q("Nome")), q("ab"));
        EXPECT_EQ(focusName(), q("btnOk"));

        // No row left: Enter goes to Cancelar; backspace takes the last character back.
        form->DBGrid1->setFocus();
        // The filter becomes "abx", which matches nothing. Confirming is then impossible, and
        // Enter has to lead to the other button.
        type(q("x"));
        EXPECT_EQ(status(form), q("0 registros encontrados."));
        EXPECT_FALSE(form->btnOk->isEnabled());
        press(Qt::Key_Return, Qt::NoModifier, q("\r"));
        EXPECT_EQ(focusName(), q("btnCancel"));
        form->DBGrid1->setFocus();
        // Backspace also carries a character, "\b"; it must shorten the filter from "abx" to "ab"
        // and not be appended to it.
        press(Qt::Key_Backspace, Qt::NoModifier, q("\b"));
        EXPECT_EQ(form->EditSearch->text(), q("ab"));
        EXPECT_TRUE(form->btnOk->isEnabled());
        // Moves from ABACAXI to Abóbora, the second filtered row, so that the answer checked after
        // closing is not simply the first row's.
        press(Qt::Key_Down);
        EXPECT_EQ(form->rs->FieldByName(q("Nome"))->AsString(), q("Abóbora"));
        EXPECT_EQ(form->FiltroDe(q("Nome")), q("ab")) << "moving between rows is no typing";
        form->EditSearch->setFocus();
        press(Qt::Key_Return, Qt::NoModifier, q("\r"));
        EXPECT_EQ(focusName(), q("btnOk"));
        // The first Enter only moved the focus to btnOk; this second one presses it and closes the
        // form.
        press(Qt::Key_Return, Qt::NoModifier, q("\r"));
    });
    EXPECT_EQ(lookup.retorno(), codigoDe("Abóbora").toString());

    // fnLookupSQL: a cancelled search answers an empty text.
    QString value = q("antes");
    // Unlike Busca, which leaves its result alone when cancelled, this function overwrites the
    // caller's value with an empty text.
    run([&] { SQLSearch::fnLookupSQL(&conn(), sql, q("Código"), value, q("Escolha")); }, [&](TFormSearch *form) {
        EXPECT_EQ(form->windowTitle(), q("Escolha"));
        press(Qt::Key_Escape);
    });
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(boxes().shown().isEmpty());
}

TEST_P(FormSearchTeste, AStatementThatCannotOpenShowsTheErrorAndNoForm)
{
    // The first four statements must fail before a form appears: an unknown table, two writes, and
    // a query with a write behind it. The last one opens, but lacks the key field Código that
    // busca asks for.
    QStringList statements{q("SELECT * FROM Inexistente"), q("DELETE FROM Produtos"),
                           q("SELECT Nome FROM Produtos; DELETE FROM Produtos"), q("UPDATE Produtos SET Nome = 'X'"),
                           q("SELECT Nome FROM Produtos")};   // the key field is missing
    if (isPostgres()) statements << q("WITH d AS (DELETE FROM Produtos RETURNING Código) SELECT Código FROM d");
    for (const QString &statement : statements) {
        boxes().clear();
        QString result = q("antes");
        bool shown = false;
        // A statement without the key field opens: the failure comes when the row is confirmed.
        run([&] { EXPECT_FALSE(busca(result, statement)); }, [&](TFormSearch *form) {
            // Reached only by the statement without the key field. Confirming must fail and still
            // close the form, since run() reports a form that stays open.
            form->btnOk->setFocus();
            press(Qt::Key_Return, Qt::NoModifier, q("\r"));
        },
            &shown);
        EXPECT_EQ(shown, statement == q("SELECT Nome FROM Produtos")) << statement.toStdString();
        EXPECT_EQ(result, q("antes")) << statement.toStdString();
        // Failures at opening and at confirming show the same single message, so only the shown
        // flag tells them apart.
        EXPECT_EQ(boxes().texts(), QStringList{q("Erro na abertura do form de busca.")}) << statement.toStdString();
    }
    EXPECT_EQ(nomes(), todos);
}

// Parameterized tests run only for suites that are instantiated, and a derived fixture is a suite
// of its own, so each of the two needs its line.
INSTANTIATE_ENGINES(RelatoriosBanco);
INSTANTIATE_ENGINES(FormSearchTeste);
