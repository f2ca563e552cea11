// The connection report: grouped by day across a month end the days come in calendar order,
// each with its count; a login without logout says so; the criteria restore from the local
// settings; the day-text builder gives the same texts on every engine.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "security/fmDLConexoes.h"
#include "security/fmDLConexoes_RL.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <gtest/gtest.h>

namespace {

// Converts an exported report to plain text by running the external pdftotext program. A run over
// 30 seconds or a nonzero exit code adds a test failure and returns an empty string, so the caller
// carries on and its text searches fail too.
QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    // The -layout switch keeps the words of one printed row together, which the searches for whole
    // phrases such as "Total de 31/01/2009: 2 conexões" need. The final dash sends the text to
    // standard output, where it is read back.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Seeds two users, a second computer and six logins, then replaces two static hooks so that a
// report requested from the dialog ends up as a PDF in a temporary folder. The hooks outlive the
// test object, so TearDown puts the saved ones back.
class ConexoesDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skipped or failed base setup ends here, before the inserts need a working connection.
        if (IsSkipped() || HasFatalFailure()) return;
        savedMostra_ = T_fmDLConexoes::Mostra;
        savedAudit_ = R_::AuditarRelatorios;
        R_::AuditarRelatorios = [] { return false; };
        for (const auto &[codigo, nome] : {std::pair{10, "ANA"}, std::pair{11, "BETO"}})
            conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (:C, :N, 1, 1)"), {codigo, q(nome)});
        conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (2, 'CAIXA DOIS', 'CAIXA2', 1)"));
        // The period used by the tests, 30/01 to 02/02, takes in five of these logins: one on
        // 30/01, two on 31/01, one on 01/02 and one on 02/02. Login 124 has no exit, and 125
        // leaves after midnight but counts on the day it entered.
        const struct {
            int codigo, usuario, computador;
            TDateTime entrada, saida;
        } logins[] = {
            {123, 10, 1, TDateTime::encode(2009, 1, 30, 8, 0), TDateTime::encode(2009, 1, 30, 18, 5)},
            {124, 11, 2, TDateTime::encode(2009, 1, 31, 9, 0), TDateTime()},
            {125, 10, 1, TDateTime::encode(2009, 1, 31, 22, 0), TDateTime::encode(2009, 2, 1, 1, 0)},
            {126, 11, 2, TDateTime::encode(2009, 2, 1, 10, 0), TDateTime::encode(2009, 2, 1, 11, 0)},
            {127, 10, 2, TDateTime::encode(2009, 2, 2, 11, 0), TDateTime::encode(2009, 2, 2, 12, 0)},
            {128, 10, 1, TDateTime::encode(2009, 2, 3, 11, 0), TDateTime::encode(2009, 2, 3, 12, 0)},   // after the period
        };
        // An exit whose value is zero is bound as NULL, which is how an open login is stored. The
        // report must then print "<não registrada>" for it.
        for (const auto &l : logins)
            conn().Execute(q("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador, DataDaInclusão, DataDaSaída) "
                             "VALUES (:C, 1, :U, :M, :E, :S)"),
                           {l.codigo, l.usuario, l.computador, QVariant::fromValue(l.entrada),
                            l.saida.value() > 0 ? QVariant::fromValue(l.saida) : QVariant()});
        // Stands in for showing the report on screen. The result of Prepare is kept for the test
        // to assert, and a report that could not be prepared leaves no file. A failed ASSERT in
        // here leaves just this lambda, so the test itself runs on.
        T_fmDLConexoes::Mostra = [this](T_R_ &r) {
            preparado_ = r.Prepare();
            if (!preparado_) return;
            arquivo_ = pasta_.filePath(QStringLiteral("conexoes.pdf"));
            ASSERT_TRUE(r.qrRelatorio->ExportToPdf(arquivo_));
        };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            T_fmDLConexoes::Mostra = savedMostra_;
            R_::AuditarRelatorios = savedAudit_;
        }
        SchemaDatabaseTest::TearDown();
    }
    // The dialog's period as the local settings keep it from a previous run.
    static void periodoSalvo(TDateTime inicio, TDateTime fim)
    {
        // Dates and times are stored under separate keys. The times are encoded on 30/12/1899, the
        // zero day of TDateTime, so each value is just the fraction of a day. This must run before
        // the dialog is created, because the dialog takes its period from these keys.
        const QString secao = QStringLiteral("_fmDLConexoes");
        Funcoes::WriteLocalConfig(secao, q("dpDataInicial"), inicio.value());
        Funcoes::WriteLocalConfig(secao, q("dpHoraInicial"), TDateTime::encode(1899, 12, 30, 0, 0, 0, 1).value());
        Funcoes::WriteLocalConfig(secao, q("dpDataFinal"), fim.value());
        Funcoes::WriteLocalConfig(secao, q("dpHoraFinal"), TDateTime::encode(1899, 12, 30, 23, 59, 59, 997).value());
    }

    QTemporaryDir pasta_;
    QString arquivo_;
    bool preparado_ = false;

private:
    std::function<void(T_R_ &)> savedMostra_;
    std::function<bool()> savedAudit_;
};

} // namespace

// Runs the whole path: stored period, dialog, F12, the Mostra hook, the PDF and its text. It is
// skipped where pdftotext is missing, since the printed order can't be read without it.
TEST_P(ConexoesDb, GroupedByDayAcrossAMonthEndInCalendarOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    periodoSalvo(TDateTime::encode(2009, 1, 30), TDateTime::encode(2009, 2, 2));
    T_fmDLConexoes dlg;
    dlg.show();
    EXPECT_TRUE(dlg.cxData->isChecked());
    EXPECT_EQ(dlg.dpDataInicial->date(), QDate(2009, 1, 30));
    EXPECT_EQ(dlg.cbAgrupar->currentText(), q("Data da entrada"));
    dlg.activateWindow();
    // Key presses reach the focused control of the active window, and activation can take a
    // moment, so the test waits for it before setting the focus and pressing F12.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }));
    dlg.cbAgrupar->setFocus(Qt::MouseFocusReason);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_TRUE(preparado_);
    EXPECT_TRUE(dlg.isVisible());
    const QString texto = textoDoPdf(arquivo_);
    const char *dias[] = {"30/01/2009", "31/01/2009", "01/02/2009", "02/02/2009"};
    // Each total must be found further on than the one before. A missing text gives -1, which is
    // never greater than the previous position, so absence fails as well as wrong order. Sorting
    // the printed dates as text would put 01/02/2009 before 30/01/2009.
    qsizetype antes = -1;
    for (const char *dia : dias) {
        const qsizetype aqui = texto.indexOf(q("Total de ") + q(dia) + u':');
        EXPECT_GT(aqui, antes) << dia << "\n" << texto.toStdString();
        antes = aqui;
    }
    EXPECT_TRUE(texto.contains(q("Total de 31/01/2009: 2 conexões"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(q("Total de 30/01/2009: 1 conexão"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(q("Total Geral: 5 conexões")));
    EXPECT_FALSE(texto.contains(q("03/02/2009")));
    // Login 124 is the one row in the period without an exit; a second match would mean that a
    // recorded exit was lost.
    EXPECT_EQ(texto.count(q("<não registrada>")), 1);
    EXPECT_TRUE(texto.contains(Funcoes::MultID(123))) << "the code with five digits at least";
    EXPECT_TRUE(texto.contains(q("Agrupado por Data da entrada")));
    // the choices are kept for the next time
    EXPECT_EQ(Funcoes::ReadLocalConfig(q("_fmDLConexoes"), q("cbAgrupar"), -1), 1);
}

TEST_P(ConexoesDb, GroupingsAndFiltersOrderAndCount)
{
    // With no filter ANA has logins 123, 125 and 127, and BETO has 124 and 126. Filtered by ANA
    // and grouped by computer, 127 comes first under CAIXA DOIS. Without grouping each row carries
    // "." as its group. The last name contains quotes and must be compared as a plain name, so it
    // finds no rows.
    const struct {
        int agrupar;
        const char *usuario;
        const char *computador;
        QStringList grupos;   // in the report's order, one per row
    } casos[] = {
        {T_fmDLConexoes::agUsuario, "", "", {q("ANA"), q("ANA"), q("ANA"), q("BETO"), q("BETO")}},
        {T_fmDLConexoes::agComputador, "ANA", "", {q("CAIXA DOIS"), q("ESTAÇÃO 1"), q("ESTAÇÃO 1")}},
        {T_fmDLConexoes::agNenhum, "", "CAIXA2", {q("."), q("."), q(".")}},
        {T_fmDLConexoes::agData, "ANA' OR 'a' = 'a", "", {}},
    };
    for (const auto &c : casos) {
        T_fmDLConexoes::TCriterios criterios;
        criterios.Inicio = TDateTime::encode(2009, 1, 30);
        criterios.Fim = TDateTime::encode(2009, 2, 2, 23, 59, 59, 997);
        criterios.Agrupar = c.agrupar;
        criterios.Usuario = q(c.usuario);
        criterios.Computador = q(c.computador);
        T_fmDLConexoes_RL relatorio(c.agrupar);
        QVariantMap p;
        relatorio.qeRelatorio->SetSQL(T_fmDLConexoes::SQL(criterios, p));
        // SQL returns the statement and fills the map with the values it refers to by name. They
        // must be bound before Open.
        for (auto it = p.cbegin(); it != p.cend(); ++it) relatorio.qeRelatorio->Parameters().ParamByName(it.key()).Value = it.value();
        relatorio.qeRelatorio->Open();
        QStringList grupos;
        for (relatorio.qeRelatorio->First(); !relatorio.qeRelatorio->Eof(); relatorio.qeRelatorio->Next())
            grupos << relatorio.qeRelatorio->FieldByName(q("Grupo"))->AsString();
        EXPECT_EQ(grupos, c.grupos) << c.agrupar;
        relatorio.qeRelatorio->Close();
        // The query was closed after the rows were read, so Prepare starts from a closed one. A
        // case without rows stops here because there is nothing to lay out.
        if (c.grupos.isEmpty()) continue;
        ASSERT_TRUE(relatorio.Prepare());
        int rodapes = 0;
        for (const TPage &pg : relatorio.qrRelatorio->Pages())
            for (const TPlacedBand &b : pg.Bands) rodapes += b.Name == u"qrbnGrupoRodape";
        // One footer is expected per distinct group, not per row: five rows of ANA and BETO give
        // two. Without grouping the answer is zero, although "." would count as one distinct
        // value.
        EXPECT_EQ(rodapes, c.agrupar == T_fmDLConexoes::agNenhum ? 0 : int(QSet<QString>(grupos.begin(), grupos.end()).size()));
    }
}

TEST_P(ConexoesDb, DayTextOfEveryEngine)
{
    // The first moment lies 3 ms before midnight and must still give 31/01, not round up to the
    // next day. The year-first form sorts properly as text: "2009.01.31" comes before
    // "2009.02.01", while "31/01/2009" would come after "01/02/2009".
    const struct {
        TDateTime quando;
        const char *dia;
        const char *ordenavel;
    } casos[] = {
        {TDateTime::encode(2009, 1, 31, 23, 59, 59, 997), "31/01/2009", "2009.01.31"},
        {TDateTime::encode(2009, 2, 1), "01/02/2009", "2009.02.01"},
        {TDateTime::encode(1999, 12, 5, 12), "05/12/1999", "1999.12.05"},
    };
    for (const auto &c : casos) {
        // The query has no WHERE clause, so the table is emptied on each pass to leave one row,
        // whose two columns come back as a list.
        conn().Execute(q("DELETE FROM Conexões"));
        conn().Execute(q("INSERT INTO Conexões (Aplicativo, DataDaInclusão) VALUES (1, :D)"), {QVariant::fromValue(c.quando)});
        const QVariantList r =
            DataBase::ResultQuery(q("SELECT ") + DataBase::SrvDayText(q("DataDaInclusão"), false) + q(", ") +
                                  DataBase::SrvDayText(q("DataDaInclusão"), true) + q(" FROM Conexões"))
                .toList();
        ASSERT_EQ(r.size(), 2);
        EXPECT_EQ(r[0].toString(), q(c.dia));
        EXPECT_EQ(r[1].toString(), q(c.ordenavel));
    }
}

TEST(Conexoes, CountsSayConexaoOrConexoes)
{
    // The singular is for exactly one, so zero takes the plural, and thousands are separated by a
    // point.
    const struct {
        int n;
        const char *texto;
    } casos[] = {{0, "0 conexões"}, {1, "1 conexão"}, {2, "2 conexões"}, {1234, "1.234 conexões"}};
    for (const auto &c : casos) EXPECT_EQ(T_fmDLConexoes_RL::Conexoes(c.n), q(c.texto)) << c.n;
}

TEST(Conexoes, DialectFormsOfTheDayText)
{
    const struct {
        int provider;
        const char *dia;
        const char *ordenavel;
    } casos[] = {
        {2, "CONVERT(VARCHAR(10), X.D, 103)", "CONVERT(VARCHAR(10), X.D, 102)"},
        {1, "Format(X.D, 'dd/mm/yyyy')", "Format(X.D, 'yyyy.mm.dd')"},
    };
    for (const auto &c : casos) {
        // The provider is switched for one pass of the loop. The expected strings are compared as
        // text and no query is run, so this needs no database.
        DataBase::ScopedProvider p(c.provider);
        EXPECT_EQ(DataBase::SrvDayText(q("X.D"), false), q(c.dia));
        EXPECT_EQ(DataBase::SrvDayText(q("X.D"), true), q(c.ordenavel));
    }
}

// Tests written with TEST_P run only when their suite is instantiated. The plain TEST cases above
// do not depend on this line.
INSTANTIATE_ENGINES(ConexoesDb);
