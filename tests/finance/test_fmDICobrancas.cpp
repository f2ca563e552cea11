// The collection report on both engines: one letter per customer with the sentence in the
// singular or the plural and the table of its accounts, two customers of one name each with a
// whole letter, card accounts never chased, the delay and instalment ranges, a missing template
// asked about before anything is written, the letters and the spreadsheet read back, a value
// holding markup printed as text, and the dialog's own right asked before a run.

#include "AjudaDosRelatorios.h"
#include "FixtureFinanceira.h"
#include "Planilha.h"
#include "TestHelpers.h"
#include "core/db/DataSetSQL.h"
#include "finance/fmDICobrancas.h"
#include "shell/DataBaseForm.h"
#include "shell/DocumentoDeModelo.h"
#include "shell/fmProgresso.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {

// Checks the collection dialog by its products: the letters and the spreadsheet are written to
// disk, unpacked and searched as XML. SetUp seeds accounts due a number of days around today, and
// swaps the hooks that open documents, open spreadsheets and answer rights for lambdas, so a run
// ends with a path in aberto_ instead of an opened program. executa operates the dialog and keeps
// the path it produced in documento_. Two tests go past the dialog and call the text helpers or
// run the generated SQL directly.
class Cobrancas : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const TDateTime hoje = TDateTime::today();
        // Gives a quoted SQL literal for midnight that many days before today; a negative count
        // lies ahead, so dia(-5) is five days from now.
        const auto dia = [hoje](int antes) {
            return u8("'") + Funcoes::FormatDateTime(u8("yyyy-mm-dd"), hoje - antes) + u8(" 00:00:00.000'");
        };
        // Overdue and chased are accounts 1, 2 and 3 of customer 7 (40, 35 and 31 days), 4 of
        // customer 9 (45), 5 of customer 8 (100) and 7 of customer 10 (2), six in all. Account 6
        // has payment form 3, the card, and account 8 is not yet due. The tests count on these
        // numbers, so a new row can change their expected values.
        for (const QString &sql : {
                 u8("INSERT INTO Clientes (Código, Nome, Ativo, Endereço, Número, Bairro, Cidade, UF, CEP) VALUES "
                    "(9, 'ANA', 1, 'RUA B', 20, 'CENTRO', 'SANTOS', 'SP', '11010000'), (10, 'CAIO <b>FORTE</b>', 1, NULL, "
                    "NULL, NULL, NULL, NULL, NULL)"),
                 u8("UPDATE Clientes SET Endereço = 'RUA A', Número = 10, Cidade = 'SANTOS', UF = 'SP' WHERE Código = 7"),
                 u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) VALUES "
                    "(700, 1, '1.01', 7, ") + dia(60) + u8("), (701, 1, '1.01', 9, ") + dia(60) + u8("), "
                    "(702, 1, '1.01', 8, ") + dia(120) + u8("), (703, 1, '1.01', 10, ") + dia(10) + u8(")"),
                 u8("INSERT INTO Contas (Código, Lançamento, Natureza, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                    "Descontos) VALUES "
                    "(1, 700, 1, 1, ") + dia(40) + u8(", 100, NULL), (2, 700, 1, 1, ") + dia(35) + u8(", 50, 5), "
                    "(3, 700, 1, 1, ") + dia(31) + u8(", 1234.5, NULL), (4, 701, 1, 1, ") + dia(45) + u8(", 10, NULL), "
                    "(5, 702, 1, 1, ") + dia(100) + u8(", 70, NULL), (6, 702, 1, 3, ") + dia(50) + u8(", 999, NULL), "
                    "(7, 703, 1, 1, ") + dia(2) + u8(", 5, NULL), (8, 700, 1, 1, ") + dia(-5) + u8(", 8, NULL)"),
             })
            conn().Execute(sql);
        ASSERT_TRUE(pasta_.isValid());
        // the operator holds the menu item's rights
        TDireitos::MyFormAccessHook = [](const QString &) { return -1; };
        DocumentoDeModelo::AbreDocumento = [this](const QString &f) {
            aberto_ = f;
            return true;
        };
        DataBaseForm::OpenSpreadsheet = [this](const QString &f) {
            aberto_ = f;
            return true;
        };
    }
    void TearDown() override
    {
        DocumentoDeModelo::AbreDocumento = {};
        DataBaseForm::OpenSpreadsheet = {};
        // One test sets this to a lambda over its own local variables, which are gone by now, so
        // it must not stay behind for the next test.
        fmDICobrancas::ClientesDevedores = {};
        TDireitos::MyFormAccessHook = {};
        FinanceiroDb::TearDown();
    }
    // The bar between name and sentence lets a test match both in one string and so tell whose
    // letter it is reading; the pre block is for the columns of Parcelas.
    QString modelo(const QString &html = u8("<html><body><p>{{Nome}}|{{EmAberto}}</p><pre>{{Parcelas}}</pre></body></html>"))
    {
        const QString f = pasta_.filePath(u8("modelo.html"));
        QFile arquivo(f);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
        // Nothing closes the file by hand: QFile's destructor flushes and closes it on return,
        // before the caller uses the path.
        arquivo.write(html.toUtf8());
        return f;
    }
    // The dialog with the output and the template typed, every date, then "&Visualizar".
    void executa(const QString &relatorio, const QString &arquivo, const std::function<void(T_fmDICobrancas &)> &mais = {})
    {
        T_fmDICobrancas d;
        d.show();
        // A failure here leaves executa but not the test, which goes on with documento_ as it was.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();
        AjudaDosRelatorios::Escolhe(&d, "cbCompetencia", u8("(Todas)"));
        AjudaDosRelatorios::Escolhe(&d, "cbRelatorio", relatorio);
        if (!arquivo.isEmpty()) digita(&d, "edArquivo", arquivo);
        if (mais) mais(d);
        d.buOK->click();
        documento_ = d.Documento;
    }
    static QString conteudo(const QString &odt)
    {
        // An odt is a zip package whose text sits in content.xml. The string keeps its XML
        // escapes, so an angle bracket in a name has to be searched for in escaped form.
        return QString::fromUtf8(Planilha::Parte(odt, u8("content.xml")));
    }
    QTemporaryDir pasta_;
    QString aberto_, documento_;
};

TEST_P(Cobrancas, OneWholeLetterPerCustomerWithItsAccounts)
{
    if (IsSkipped()) return;
    executa(u8("Cartas de cobrança"), modelo());
    EXPECT_EQ(caixas().texts(), QStringList());
    ASSERT_FALSE(documento_.isEmpty());
    EXPECT_EQ(aberto_, documento_);
    // The letters carry names and debts, so group and others must have no access: the mask keeps
    // their read and write bits, and the result has to be empty.
    EXPECT_EQ(QFileInfo(documento_).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QString x = conteudo(documento_);
    // ANA (7) owes three, the other ANA (9) one: each letter is whole
    const QString plural = u8("ANA|encontram-se em aberto os lançamentos que vencem em ");
    // Customers 7 and 9 have the same name, so grouping by name would merge them; one plural and
    // one singular letter show that they were kept apart.
    ASSERT_EQ(x.count(plural), 1) << x.toStdString();
    EXPECT_EQ(x.count(u8("ANA|encontra-se em aberto o lançamento que vence em ")), 1) << x.toStdString();
    const TDateTime hoje = TDateTime::today();
    const auto dia = [](TDateTime d) {
        // The months are written out here so the expected text does not follow the machine's
        // locale; month() runs from 1 to 12, hence the - 1.
        static const char *const meses[] = {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
        return d.date().toString(u8("dd/")) + QString::fromLatin1(meses[d.date().month() - 1]) + d.date().toString(u8("/yyyy"));
    };
    EXPECT_TRUE(x.contains(plural + dia(hoje - 40) + u8(", ") + dia(hoje - 35) + u8(", ") + dia(hoje - 31))) << x.toStdString();
    // the card account is never chased; BETO's other one is
    EXPECT_FALSE(x.contains(u8("999,00"))) << x.toStdString();
    EXPECT_TRUE(x.contains(u8("BETO|encontra-se em aberto o lançamento que vence em ") + dia(hoje - 100)));
    // a value holding markup is text
    EXPECT_TRUE(x.contains(u8("CAIO &lt;b&gt;FORTE&lt;/b&gt;|"))) << x.toStdString();
    // four pages of letters
    EXPECT_EQ(x.count(u8("|encontra")), 4);
}

TEST_P(Cobrancas, TheLetterSentenceAndTableOfAccounts)
{
    if (IsSkipped()) return;
    const TDateTime d1 = TDateTime::encode(2026, 3, 5), d2 = TDateTime::encode(2026, 4, 5), d3 = TDateTime::encode(2026, 5, 5);
    EXPECT_EQ(fmDICobrancas::EmAberto({d1}), u8("encontra-se em aberto o lançamento que vence em 05/mar/2026"));
    EXPECT_EQ(fmDICobrancas::EmAberto({d1, d2, d3}),
              u8("encontram-se em aberto os lançamentos que vencem em 05/mar/2026, 05/abr/2026, 05/mai/2026"));
    // The value column is right-aligned over 13 characters: 100,00 gets seven spaces before it,
    // 45,00 eight and 1.234,50 five. Splitting into exactly four strings also shows that there is
    // no line break after the last row.
    const QString t = fmDICobrancas::Parcelas({1, 2, 3}, {d1, d2, d3}, {Currency(100), Currency(45), Currency::fromDouble(1234.5)});
    EXPECT_EQ(t.split(u8("\r\n")),
              (QStringList{u8("Código  Vencimento Valor"), u8(" 00.001 05/mar/2026       100,00"),
                           u8(" 00.002 05/abr/2026        45,00"), u8(" 00.003 05/mai/2026     1.234,50")}));
}

TEST_P(Cobrancas, AMissingTemplateIsAskedAboutAndNoWritesNothing)
{
    if (IsSkipped()) return;
    const QString novo = pasta_.filePath(u8("novo.html"));
    // The answer is set before the run, because the question comes up inside the click on OK, when
    // the test has no chance to reply.
    caixas().answer(Funcoes::IDNO);
    executa(u8("Cartas de cobrança"), novo);
    ASSERT_EQ(caixas().shown().size(), 1);
    EXPECT_EQ(caixas().shown().first().text, u8("Criar um novo documento de cobrança?"));
    EXPECT_FALSE(QFileInfo::exists(novo));
    EXPECT_TRUE(documento_.isEmpty());
    EXPECT_TRUE(aberto_.isEmpty());

    caixas().clear();
    caixas().answer(Funcoes::IDYES);
    executa(u8("Cartas de cobrança"), novo);
    EXPECT_TRUE(QFileInfo::exists(novo));
    ASSERT_FALSE(documento_.isEmpty());
    EXPECT_TRUE(conteudo(documento_).contains(u8("Prezado(a) cliente BETO")));
}

TEST_P(Cobrancas, TheSpreadsheetHasTheCriteriaFirstAndOneRowPerAccount)
{
    if (IsSkipped()) return;
    executa(u8("Planilha de cobrança"), {}, [](T_fmDICobrancas &d) {
        d.lcSituacao->setFocus();
        Teclado::Digita(u8("Ativos"));
        Teclado::Pressiona(Qt::Key_Tab);
    });
    EXPECT_EQ(caixas().texts(), QStringList());
    ASSERT_FALSE(documento_.isEmpty());
    EXPECT_EQ(aberto_, documento_);
    EXPECT_TRUE(documento_.endsWith(u8(".xlsx")));
    const QByteArray folha = Planilha::Parte(documento_, u8("xl/worksheets/sheet1.xml"));
    QByteArray textos;
    for (const QByteArray &parte : Planilha::Partes(documento_)) textos += parte;
    // the criteria line in A1, the titles in the second row, then the six chased accounts
    EXPECT_TRUE(folha.contains("<autoFilter ref=\"A2:")) << folha.left(1500).constData();
    EXPECT_TRUE(folha.contains("<c r=\"A1\" t=\"inlineStr\"><is><t>Situação: Ativos</t>")) << folha.left(3000).constData();
    // One row of criteria, one of titles, and accounts 1, 2, 3, 4, 5 and 7.
    EXPECT_EQ(folha.count("<row "), 2 + 6) << folha.constData();
    for (const char *s : {"ValorPrincipal", "FormaDePagamento_Sigla", "BETO", "CAIO"}) EXPECT_TRUE(textos.contains(s)) << s;
    EXPECT_FALSE(textos.contains("999")) << "the card account";
}

TEST_P(Cobrancas, DelayAndInstalmentRangesChooseTheCustomers)
{
    if (IsSkipped()) return;
    const TDateTime hoje = TDateTime::today();
    // A range of 0 to 0 switches that filter off: the first two cases restrict the delay alone and
    // the last two the number of instalments alone.
    struct TCaso {
        const char *nome;
        int diasDe, diasAte, parcelasDe, parcelasAte, competencia;
        QList<int> clientes;
    } casos[] = {
        // the oldest open receivable of each: ANA 40, the other ANA 45, BETO 100, CAIO 2
        {"atraso de 30 a 60", 30, 60, 0, 0, 0, {7, 9}},
        {"atraso de exatamente 45", 45, 45, 0, 0, 0, {9}},
        // open accounts due in the picker dates, whatever the basis: ANA 3 of them, BETO 2 (his card's too)
        {"de 2 a 3 parcelas", 0, 0, 2, 3, 0, {7, 8}},
        {"uma parcela", 0, 0, 1, 1, 0, {9, 10}},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.nome);
        fmDICobrancas::TParametros p;
        p.Competencia = c.competencia;
        // Ending yesterday takes in the overdue accounts and leaves out account 8, due in five
        // days, so customer 7 counts 3 instalments and not 4.
        p.De = hoje - 400, p.Ate = hoje - 1;
        p.DiasInicial = c.diasDe, p.DiasFinal = c.diasAte;
        p.ParcelasInicial = c.parcelasDe, p.ParcelasFinal = c.parcelasAte;
        p.Hoje = hoje;
        RelatoriosFinanceiros::TCondicoes condicoes;
        TQuery q;
        // Sql fills condicoes with the values to bind while it builds the text, so AplicaValores
        // has to come after it, and the opening of the query after both.
        q.SetSQL(fmDICobrancas::Sql(p, condicoes));
        RelatoriosFinanceiros::AplicaValores(&q, condicoes.Valores);
        DataBase::AbreDataSet(&q);
        QList<int> clientes;
        // A customer with several accounts comes in several rows; each customer is kept once and
        // the list then sorted, since the query's own order is not what is checked here.
        for (q.First(); !q.Eof(); q.Next()) {
            const int cliente = q.FieldByName(u8("Cliente"))->AsInteger();
            if (!clientes.contains(cliente)) clientes << cliente;
        }
        std::sort(clientes.begin(), clientes.end());
        EXPECT_EQ(clientes, c.clientes);
    }
}

TEST_P(Cobrancas, TheDialogAsksItsOwnRightAndTheDebtorsLayout)
{
    if (IsSkipped()) return;
    // without the right: refused before anything runs
    TDireitos::MyFormAccessHook = [](const QString &classe) { return classe == u8("T_fmDICobrancas") ? 16 : -1; };
    executa(u8("Planilha de cobrança"), {});
    ASSERT_EQ(caixas().shown().size(), 1);
    EXPECT_TRUE(caixas().shown().first().text.startsWith(u8("Desculpe, você não tem permissão"))) << caixas().shown().first().text.toStdString();
    EXPECT_TRUE(documento_.isEmpty());

    // viewing is enough for the list, which waits for its layout
    caixas().clear();
    // The right is still 16 here, which gets this report past the check that stopped the
    // spreadsheet; what ends the run is that ClientesDevedores has not been set.
    executa(u8("Clientes devedores"), {});
    ASSERT_EQ(caixas().shown().size(), 1);
    EXPECT_TRUE(caixas().shown().first().text.contains(u8("não está disponível")));

    caixas().clear();
    QString sql, criterios;
    QVariantMap valores;
    // Runs during the click inside executa, while the locals it refers to are alive, and keeps the
    // query, its values and the criteria for the checks below.
    fmDICobrancas::ClientesDevedores = [&](const QString &s, const QVariantMap &v, const QString &c, int tag) {
        sql = s, valores = v, criterios = c;
        EXPECT_EQ(tag, 0);
    };
    executa(u8("Clientes devedores"), {}, [](T_fmDICobrancas &d) {
        d.edDiasInicial->setFocus();
        d.edDiasInicial->selectAll();
        Teclado::Digita(u8("30"));
        d.edDiasFinal->setFocus();
        d.edDiasFinal->selectAll();
        Teclado::Digita(u8("60"));
    });
    EXPECT_EQ(caixas().texts(), QStringList());
    EXPECT_TRUE(sql.contains(u8("ORDER BY O.Nome, Cl.Nome, L.Cliente"))) << sql.toStdString();
    EXPECT_EQ(criterios, u8("maior atraso de 30 a 60 dias"));
    EXPECT_TRUE(valores.contains(u8("AtrasoMaisAntigo")));
}

// Letters and spreadsheet are long runs over many debtors: the progress window shows what is
// being prepared while the rows are read, and it is gone before the document opens.
TEST_P(Cobrancas, LettersAndSpreadsheetShowTheirProgressUntilTheDocumentOpens)
{
    if (IsSkipped()) return;
    struct TCaso {
        const char *relatorio;
        bool modelo;
        QString texto;
    } casos[] = {
        {"Cartas de cobrança", true, u8("Preparando as cartas de cobrança...")},
        {"Planilha de cobrança", false, u8("Preparando a planilha de cobrança...")},
    };
    for (const TCaso &c : casos) {
        SCOPED_TRACE(c.relatorio);
        QStringList textos;
        // Starts as true so that a run that never reaches the opening hook fails the check below.
        bool abertaAoAbrir = true;
        const auto anota = [&] {
            if (T_fmProgresso *w = fmProgresso::Window(); w && w->isVisible() && !textos.contains(w->lbProgresso->text()))
                textos << w->lbProgresso->text();
        };
        // the window's texts as they are painted, read while the run goes on
        QTimer espia;
        QObject::connect(&espia, &QTimer::timeout, anota);
        // An interval of 0 fires whenever the event loop has handled its pending events, so the
        // window is sampled each time the run lets events through.
        espia.start(0);
        const auto abre = [&](const QString &f) {
            abertaAoAbrir = fmProgresso::Window() && fmProgresso::Window()->isVisible();
            aberto_ = f;
            return true;
        };
        DocumentoDeModelo::AbreDocumento = abre;
        DataBaseForm::OpenSpreadsheet = abre;
        const QString m = c.modelo ? modelo() : QString();
        executa(u8(c.relatorio), m, [&](T_fmDICobrancas &) { anota(); });
        anota();
        EXPECT_EQ(caixas().texts(), QStringList());
        ASSERT_FALSE(aberto_.isEmpty());
        EXPECT_TRUE(textos.contains(c.texto)) << textos.join(u8(" | ")).toStdString();
        EXPECT_FALSE(abertaAoAbrir);
        EXPECT_EQ(fmProgresso::Window(), nullptr);
        // Otherwise the second case could pass its ASSERT on the path left by the first.
        aberto_.clear();
    }
}

INSTANTIATE_ENGINES(Cobrancas);

} // namespace
