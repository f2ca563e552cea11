// The audit report: its criteria dialog driven by keys, the query with every filter bound
// (a typed "%" or "_" is a character, "*" and "?" are wildcards), messages wrapped at 80
// characters with the row's columns on its first line and again on a new page, and the
// tally of rows per user, table and operation on a page of its own.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/FuncoesVariantes.h"
#include "security/fmDLAuditoria.h"
#include "security/fmDLAuditoria_RL.h"
#include "shell/relatorios/R_.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QComboBox>
#include <gtest/gtest.h>

namespace {

// Checks the audit report from its criteria dialog to the printed pages and the tally. The fixture
// writes audit rows and replaces T_fmDLAuditoria::Mostra, so that confirming the dialog prepares
// the report, exports it to a PDF and leaves preparado_, arquivo_ and tally_ for the test to read.
// Printed text is read back through pdftotext, and the parts that need this tool stop early where
// it is not installed. Other tests run the query or the report class directly, and two plain tests
// cover line splitting and tally order without a database.
bool temPdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// Gives one string per page. pdftotext ends a page with a form feed, so two pages split into three
// pieces and the blank last one is dropped; a blank page in the middle stays and keeps the indexes
// right. A failed run records a test failure and returns an empty list, so callers check the size
// before indexing.
QStringList paginasDoPdf(const QString &arquivo)
{
    QProcess p;
    // "-layout" keeps the columns of a row on one text line, which the tests rely on when they
    // look for user and message together. The final "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed";
        return {};
    }
    QStringList paginas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty()) paginas.removeLast();
    return paginas;
}

// Keys go to the focused widget of the active window, so the window is activated first. The
// ASSERTs end only this helper: after a failure here the calling test goes on.
void foca(QWidget *form, QWidget *control)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
}

// Holds what the replaced Mostra captured and the previous values of the settings it changes.
// Those settings are shared by the whole program, so they have to be put back after each test.
class AuditoriaRelatorioDb : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        boxes_ = &ScriptedMessageBoxes::current();
        savedMostra_ = T_fmDLAuditoria::Mostra;
        savedAudit_ = R_::AuditarRelatorios;
        R_::AuditarRelatorios = [] { return false; };
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Two users at two workstations, each with a login of its own.
        for (const auto &[codigo, nome] : {std::pair{10, "ANA"}, std::pair{11, "BETO"}})
            conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (:C, :N, 1, 1)"), {codigo, q(nome)});
        // Only the second workstation is inserted. Login 901 below uses computer 1, which must
        // already be in the database and is printed as "ESTAÇÃO 1".
        conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (2, 'CAIXA DOIS', 'CAIXA2', 1)"));
        // An audit row names just a login, so 901 stands for ANA at computer 1 and 902 for BETO at
        // computer 2.
        conn().Execute(q("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador) VALUES (901, 1, 10, 1)"));
        conn().Execute(q("INSERT INTO Conexões (Código, Aplicativo, Usuário, Computador) VALUES (902, 1, 11, 2)"));
        hoje_ = TDateTime::today();
        // The function captures this fixture, so it must not stay installed once the fixture is
        // gone.
        T_fmDLAuditoria::Mostra = [this](T_R_ &r) {
            preparado_ = r.Prepare();
            // With nothing to print, no file is made and arquivo_ and tally_ keep their earlier
            // values.
            if (!preparado_) return;
            // The counter gives each report of a test its own file: auditoria1.pdf, then
            // auditoria2.pdf.
            arquivo_ = pasta_.filePath(QStringLiteral("auditoria%1.pdf").arg(++relatorios_));
            ASSERT_TRUE(r.qrRelatorio->ExportToPdf(arquivo_));
            // The tally is copied after the export, because the tests read it when the report
            // object may no longer exist.
            if (auto *a = qobject_cast<T_fmDLAuditoria_RL *>(&r)) tally_ = a->Procedimentos;
        };
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            T_fmDLAuditoria::Mostra = savedMostra_;
            R_::AuditarRelatorios = savedAudit_;
            Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
            Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        }
        SchemaDatabaseTest::TearDown();
    }
    // An audit row of a login, at minute `minuto` of today's 10 o'clock.
    void audita(int conexao, const char *local, const char *procedimento, const QString &mensagem, int minuto = 0)
    {
        // Times are fractions of a day of 1440 minutes: minuto 1 gives (600 + 1) / 1440, which is
        // 10:01. Different minutes also give the rows a known order.
        conn().Execute(q("INSERT INTO Auditoria (DataDaInclusão, Status, Conexão, Local2, Procedimento2, Mensagem) "
                         "VALUES (:D, 0, :C, :L, :P, :M)"),
                       {QVariant::fromValue(hoje_ + (10 * 60 + minuto) / 1440.0), conexao, q(local), q(procedimento), mensagem});
    }
    // The dialog, shown; OK pressed with F12 once the test has typed its criteria.
    void confirma(T_fmDLAuditoria &dlg)
    {
        // The report is made while F12 is being handled, so preparado_ and arquivo_ can be read as
        // soon as this returns.
        foca(&dlg, dlg.edContendoTexto);
        Teclado::Pressiona(Qt::Key_F12);
    }
    // The messages the query of the criteria finds, in order.
    QStringList mensagens(const T_fmDLAuditoria::TCriterios &c)
    {
        QVariantMap p;
        TQuery consulta;
        // SQL() returns the text and fills p with the values for it. Every entry of p is then
        // bound by its name, so a new filter needs no change here.
        consulta.SetSQL(T_fmDLAuditoria::SQL(c, p));
        for (auto it = p.cbegin(); it != p.cend(); ++it) consulta.Parameters().ParamByName(it.key()).Value = it.value();
        consulta.Open();
        QStringList m;
        for (consulta.First(); !consulta.Eof(); consulta.Next()) m << consulta.FieldByName(q("Mensagem"))->AsString();
        return m;
    }

    ScriptedMessageBoxes *boxes_ = nullptr;
    TDateTime hoje_;
    QTemporaryDir pasta_;
    QString arquivo_;
    // False both when no report was shown and when Prepare() refused the last one.
    bool preparado_ = false;
    int relatorios_ = 0;
    QList<T_fmDLAuditoria_RL::TProcedimento> tally_;

private:
    std::function<void(T_R_ &)> savedMostra_;
    std::function<bool()> savedAudit_;
    std::pair<bool, bool> savedTyping_;
};

} // namespace

TEST_P(AuditoriaRelatorioDb, LongMessagesWrapAndTheTallyCountsEachRowOnce)
{
    if (!temPdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 200 characters without a space, so the lines have to break inside the word. A different
    // letter for each expected line lets the test find it by content.
    const QString longa = QString(80, u'a') + QString(80, u'b') + QString(40, u'c');
    // The first two rows share user, table and operation, and the first one prints on three lines.
    // The tally must still come to 2.
    audita(901, "Contas", "Exclusão", longa, 1);
    audita(901, "Contas", "Exclusão", q("segunda de O'Brien"), 2);
    audita(902, "Pedidos", "Edição", q("linha um\r\nlinha dois"), 3);
    {
        T_fmDLAuditoria dlg;
        dlg.show();
        confirma(dlg);
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open for the next report";
    }
    ASSERT_TRUE(preparado_);
    const QStringList paginas = paginasDoPdf(arquivo_);
    ASSERT_EQ(paginas.size(), 2) << "rows, then the tally on a page of its own";
    const QStringList linhas = paginas[0].split(u'\n');
    // Finds the first line holding the text, or gives an empty string. An empty result would
    // satisfy the "does not contain" checks, which is why l2 and l3 are also tested for being
    // filled.
    const auto linhaCom = [&](const QString &texto) {
        for (const QString &l : linhas)
            if (l.contains(texto)) return l;
        return QString();
    };
    const QString l1 = linhaCom(QString(80, u'a')), l2 = linhaCom(QString(80, u'b')), l3 = linhaCom(QString(40, u'c'));
    EXPECT_TRUE(l1.contains(q("ANA")) && l1.contains(q("ESTAÇÃO 1")) && l1.contains(q("Contas")) && l1.contains(q("Exclusão")) &&
                l1.contains(Funcoes::FormatDateTime(q("dd/mm/yyyy"), hoje_) + q(" 10:01")))
        << l1.toStdString();
    // None of the other columns of this row has a small "b", so one found here could only come
    // from the second part of the message.
    EXPECT_FALSE(l1.contains(u'b')) << "a line holds 80 characters";
    for (const QString &l : {l2, l3}) {
        EXPECT_FALSE(l.isEmpty());
        // The slash stands for the date: a continuation line repeats neither user, table nor date.
        EXPECT_FALSE(l.contains(q("ANA")) || l.contains(q("Contas")) || l.contains(q("/"))) << l.toStdString();
    }
    EXPECT_FALSE(l3.contains(QString(41, u'c')));
    EXPECT_FALSE(linhaCom(q("linha dois")).contains(q("BETO")));
    EXPECT_TRUE(linhaCom(q("linha um")).contains(q("CAIXA DOIS")));
    // the tally: one line per user, table and operation, "TOTAL:" on the first
    const QStringList total = paginas[1].split(u'\n');
    // Keeping only lines with a table name leaves out headings, and simplified() reduces the
    // column gaps to single blanks so that whole lines can be compared.
    QStringList contagens;
    for (const QString &l : total)
        if (l.contains(q("Contas")) || l.contains(q("Pedidos"))) contagens << l.simplified();
    ASSERT_EQ(contagens.size(), 2) << paginas[1].toStdString();
    EXPECT_EQ(contagens[0], q("ANA TOTAL: Contas Exclusão 2"));
    EXPECT_EQ(contagens[1], q("BETO Pedidos Edição 1"));
}

TEST_P(AuditoriaRelatorioDb, ARowCrossingAPageRepeatsItsColumnsAndCountsOnce)
{
    // Thirty short rows at minute 0 come first, then one row of 40 lines at minute 5. The long row
    // therefore starts on the first page and cannot end there.
    for (int i = 0; i < 30; ++i) audita(902, "Pedidos", "Edição", QStringLiteral("pedido %1").arg(i), 0);
    QStringList linhas;
    for (int i = 1; i <= 40; ++i) linhas << QStringLiteral("parte %1").arg(i);
    audita(901, "Contas", "Cancelamento de Baixa", linhas.join(u'\n'), 5);

    // The report is used without dialog or PDF here, so that the placed bands can be examined
    // control by control.
    T_fmDLAuditoria_RL relatorio;
    QVariantMap p;
    T_fmDLAuditoria::TCriterios c;
    // The parameters in p are not passed on to the query, so this works only while criteria
    // without a period and with no other filter need none.
    c.Periodo = false;
    relatorio.qeRelatorio->SetSQL(T_fmDLAuditoria::SQL(c, p));
    ASSERT_TRUE(relatorio.Prepare());
    const auto &paginas = relatorio.qrRelatorio->Pages();
    // At least two pages of rows and one for the tally; this also covers the indexes 0 and 1 used
    // below.
    ASSERT_GE(paginas.size(), 3u);
    // the detail lines of each page: user column (empty when absent) and message
    struct TLinhaImpressa {
        QString usuario, mensagem;
    };
    // One entry per detail band, in printed order. A column missing from a band leaves its string
    // empty, which tells a continuation line from a line that carries the row's columns.
    const auto detalhes = [](const TPage &pagina) {
        std::vector<TLinhaImpressa> r;
        for (const TPlacedBand &b : pagina.Bands) {
            if (b.Name != u"qrbnDetalhe") continue;
            TLinhaImpressa l;
            for (const TPlacedText &t : b.Texts) {
                if (t.Control->objectName() == u"qrexUsuario") l.usuario = t.Text;
                if (t.Control->objectName() == u"qrexMensagem") l.mensagem = t.Text;
            }
            r.push_back(l);
        }
        return r;
    };
    const auto primeira = detalhes(paginas[0]), segunda = detalhes(paginas[1]);
    ASSERT_FALSE(segunda.empty());
    ASSERT_TRUE(primeira.back().mensagem.startsWith(q("parte "))) << "the long row begins on the first page";
    // Ending the page before "parte 40" proves that the page break falls inside the long row.
    ASSERT_NE(primeira.back().mensagem, q("parte 40"));
    // on the new page the row's columns come again on its first line only
    EXPECT_EQ(segunda[0].usuario, q("ANA"));
    EXPECT_TRUE(segunda[0].mensagem.startsWith(q("parte "))) << segunda[0].mensagem.toStdString();
    // The message has to go on where the first page stopped and not start again.
    EXPECT_NE(segunda[0].mensagem, q("parte 1"));
    ASSERT_GE(segunda.size(), 2u);
    EXPECT_TRUE(segunda[1].usuario.isEmpty());
    // Counting printed lines would give 40 and counting pages at least 2; the row itself counts 1.
    int ana = 0;
    for (const auto &t : relatorio.Procedimentos)
        if (t.Usuario == u"ANA") ana += t.Quantidade;
    EXPECT_EQ(ana, 1);
    // BETO's 30 equal rows fold into one entry, and ANA's single row is the other.
    EXPECT_EQ(relatorio.Procedimentos.size(), 2);
}

TEST_P(AuditoriaRelatorioDb, NoOperationCheckedFindsNothingAndSaysSo)
{
    audita(901, "Contas", "Exclusão", q("uma"));
    audita(901, "Contas", "Edição", q("duas"));
    T_fmDLAuditoria dlg;
    dlg.show();
    ASSERT_EQ(dlg.clProcedimento->count(), 3);
    foca(&dlg, dlg.clProcedimento);
    // Space toggles the current row, so the row has to be set before the key is sent.
    dlg.clProcedimento->setCurrentRow(0);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));   // "(Todos)" off: every operation off
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dlg.clProcedimento->item(i)->checkState(), Qt::Unchecked) << i;
    confirma(dlg);
    // The query came back empty, so Prepare() returned false and the one message box is all the
    // user gets.
    EXPECT_FALSE(preparado_);
    ASSERT_EQ(boxes_->shown().size(), 1);
    EXPECT_TRUE(boxes_->last().text.startsWith(q("Perdão, os critérios do relatório Auditoria resultaram em uma consulta vazia.")))
        << boxes_->last().text.toStdString();
}

TEST_P(AuditoriaRelatorioDb, CheckListFollowsTodosAndRemembersWhatWasLeftOut)
{
    audita(901, "Contas", "Exclusão", q("uma"));
    audita(901, "Contas", "Edição", q("duas"));
    audita(901, "Contas", "Reajuste", q("três"));
    {
        T_fmDLAuditoria dlg;
        dlg.show();
        QStringList itens;
        for (int i = 0; i < dlg.clProcedimento->count(); ++i) itens << dlg.clProcedimento->item(i)->text();
        EXPECT_EQ(itens, (QStringList{q("(Todos)"), q("Edição"), q("Exclusão"), q("Reajuste")}));
        foca(&dlg, dlg.clProcedimento);
        dlg.clProcedimento->setCurrentRow(2);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));   // "Exclusão" off
        EXPECT_EQ(dlg.clProcedimento->item(0)->checkState(), Qt::Unchecked);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));   // on again: all checked
        EXPECT_EQ(dlg.clProcedimento->item(0)->checkState(), Qt::Checked);
        // Off a second time, so that the report runs without "Exclusão" and the dialog closes with
        // that choice.
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));
        confirma(dlg);
        ASSERT_TRUE(preparado_);
        EXPECT_EQ(tally_.size(), 2);
    }
    // The first dialog is already destroyed, so the choice must have been kept outside it.
    T_fmDLAuditoria outro;
    outro.show();
    const Qt::CheckState esperado[] = {Qt::Unchecked, Qt::Checked, Qt::Unchecked, Qt::Checked};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(outro.clProcedimento->item(i)->checkState(), esperado[i]) << i;
}

TEST_P(AuditoriaRelatorioDb, TablesAndOperationsAreListedInAlphabeticalOrder)
{
    // The names are chosen so that ordering by character code would fail: "Áreas" would come after
    // "Zonas", and "contas" too. "Áreas", "Inclusão" and "alteração" occur twice and must be
    // listed once.
    audita(901, "Zonas", "Inclusão", q("uma"));
    audita(901, "Áreas", "Édito", q("duas"));
    audita(901, "contas", "alteração", q("três"));
    audita(901, "Bancos", "Inclusão", q("quatro"));
    audita(901, "Áreas", "alteração", q("cinco"));
    T_fmDLAuditoria dlg;
    dlg.show();
    QStringList tabelas, operacoes;
    for (int i = 0; i < dlg.cbTabela->count(); ++i) tabelas << dlg.cbTabela->itemText(i);
    for (int i = 0; i < dlg.clProcedimento->count(); ++i) operacoes << dlg.clProcedimento->item(i)->text();
    EXPECT_EQ(tabelas, (QStringList{q("(Todas)"), q("Áreas"), q("Bancos"), q("contas"), q("Zonas")}));
    EXPECT_EQ(operacoes, (QStringList{q("(Todos)"), q("alteração"), q("Édito"), q("Inclusão")}));
}

TEST_P(AuditoriaRelatorioDb, TypedTextIsBoundWithPercentAndUnderscoreAsCharacters)
{
    // The texts come in near pairs: "50%" beside "500" and "50_x" beside "50ax". If "%" or "_"
    // acted as a wildcard, a search would find both of a pair.
    const char *textos[] = {"desconto de 50% na conta", "desconto de 500 reais", "cupom 50_x", "cupom 50ax",
                            "nota de O'Brien", "caminho C:\\caixa"};
    for (int i = 0; i < 6; ++i) audita(901, "Contas", "Edição", q(textos[i]), i);
    // "5?0" needs exactly one character between 5 and 0, so it fits "500" but not "50%" or "50_x".
    // "DESCONTO*REAIS" and "o'brien" also show that case is ignored, and "C:\\c" that a backslash
    // is an ordinary character.
    const struct {
        const char *digitado;
        QStringList achados;
    } casos[] = {
        {"50%", {q("desconto de 50% na conta")}},
        {"50_", {q("cupom 50_x")}},
        {"5?0", {q("desconto de 500 reais")}},
        {"DESCONTO*REAIS", {q("desconto de 500 reais")}},
        {"o'brien", {q("nota de O'Brien")}},
        {"C:\\c", {q("caminho C:\\caixa")}},
        {"'; DELETE FROM Auditoria; --", {}},
    };
    for (const auto &c : casos) {
        T_fmDLAuditoria::TCriterios criterios;
        criterios.Periodo = false;
        criterios.Texto = q(c.digitado);
        EXPECT_EQ(mensagens(criterios), c.achados) << c.digitado;
    }
    // the other filters are bound too: a quote in a user's name is a character
    T_fmDLAuditoria::TCriterios criterios;
    criterios.Periodo = false;
    // Placed directly in the SQL text, this name would close its quotes and add a condition that
    // is true for every row. Bound as a value, it is a name that no user has.
    criterios.Usuario = q("ANA' OR 'x' = 'x");
    EXPECT_TRUE(mensagens(criterios).isEmpty());
    criterios.Usuario = q("ANA");
    // The filter takes the workstation's name, not the description "ESTAÇÃO 1" that the report
    // prints.
    criterios.Computador = q("ESTACAO1");
    criterios.Tabela = q("Contas");
    criterios.Todos = false;
    criterios.Procedimentos = {q("Edição")};
    // All six rows fit the four filters together. It also shows that the DELETE typed as search
    // text above removed nothing.
    EXPECT_EQ(mensagens(criterios).size(), 6);

    // typed into the dialog: "50%" finds the one row that holds it
    if (!temPdfToText()) return;
    // Reached only where pdftotext is installed. Elsewhere the test ends normally and keeps the
    // result of the query checks above.
    T_fmDLAuditoria dlg;
    dlg.show();
    foca(&dlg, dlg.edContendoTexto);
    Teclado::Digita(q("50%"));
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_TRUE(preparado_);
    const QStringList paginas = paginasDoPdf(arquivo_);
    ASSERT_FALSE(paginas.isEmpty());
    EXPECT_TRUE(paginas[0].contains(q("desconto de 50% na conta")));
    EXPECT_FALSE(paginas[0].contains(q("500 reais")));
    // The criteria line prints the text as it was typed, whatever form the query gives it.
    EXPECT_TRUE(paginas[0].contains(q("Contendo: 50%")));
}

TEST(AuditoriaRelatorio, LinesOfAMessage)
{
    // 200 characters give 80, 80 and 40. Blank lines and a leading tab disappear, an empty message
    // still gives one line, and a line of exactly 80 followed by a break adds no empty line after
    // it.
    const struct {
        QString mensagem;
        QStringList linhas;
    } casos[] = {
        {QString(200, u'x'), {QString(80, u'x'), QString(80, u'x'), QString(40, u'x')}},
        {q("um\r\ndois\n\n\ttrês"), {q("um"), q("dois"), q("três")}},
        {QString(), {QString()}},
        {QString(80, u'y') + u'\n' + q("z"), {QString(80, u'y'), q("z")}},
    };
    for (const auto &c : casos) {
        QString resto = Funcoes::MyWrapText(c.mensagem, T_fmDLAuditoria_RL::Largura);
        QStringList linhas;
        // ProximaLinha() takes the first line off resto. The body runs before the test, so an
        // empty message yields its single line, and the limit of 10 ends the loop even if resto
        // never became empty.
        do linhas << T_fmDLAuditoria_RL::ProximaLinha(resto);
        while (!resto.isEmpty() && linhas.size() < 10);
        EXPECT_EQ(linhas, c.linhas) << c.mensagem.toStdString();
    }
}

TEST(AuditoriaRelatorio, TallyOrderIgnoresCaseAndFollowsTheAlphabet)
{
    // "ana" and "ANA" count as the same user and "contas" and "Contas" as the same table, so the
    // operation decides between them. They are entered in the wrong order, so a sort that ignored
    // the operation and kept ties in place would fail.
    QList<T_fmDLAuditoria_RL::TProcedimento> l = {
        {q("zé"), q("Contas"), q("Edição"), 1},   {q("Álvaro"), q("Pedidos"), q("Edição"), 1},
        {q("ana"), q("contas"), q("Exclusão"), 1}, {q("ANA"), q("Contas"), q("Edição"), 1},
    };
    T_fmDLAuditoria_RL::SortList(l);
    QStringList ordem;
    for (const auto &p : l) ordem << p.Usuario + u'.' + p.Tabela + u'.' + p.Procedimento;
    EXPECT_EQ(ordem, (QStringList{q("Álvaro.Pedidos.Edição"), q("ANA.Contas.Edição"), q("ana.contas.Exclusão"),
                                  q("zé.Contas.Edição")}));
}

// Only the TEST_P cases of the fixture are covered by this; the two plain TESTs above take no
// engine.
INSTANTIATE_ENGINES(AuditoriaRelatorioDb);
