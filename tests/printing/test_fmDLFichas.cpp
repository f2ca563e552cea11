// The technician's visit slip: its text on a 48-column receipt printer, compared line by line,
// and the dialog as a person fills it in. The printer writes into a file of a private spool
// folder.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "Teclado.h"

#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/values/Codec.h"
#include "core/values/FuncoesTexto.h"
#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "printing/fmDLFichas.h"
#include "shell/DBControls.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace {

// Runs the slip against a real schema with everything that could vary pinned: the clock, the
// session and the printer, which is a file. The tests print and then read the slip back through
// linhas(), which undoes what the driver added. Clock, session and spool are shared by the
// process, so TearDown has to put them back.
class FichaDeVisita : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base class may skip the engine or fail; the steps below need its connection.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        // One fixed moment serves as the date printed on the slip, as the "today" of the login
        // search and as the time Término takes.
        fmDLFichas::SetRelogio([] { return TDateTime::encode(2026, 12, 15, 14, 30); });
        // Copied before the changes below, for TearDown to restore.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        s.TrocaUsuario(QStringLiteral("10"), QStringLiteral("MARIA"), 1);
        s.NomeDoProduto = q("GestãoBar");
        s.Sessao = 42;
        s.CaixaAlta = false;
        // Accents have to survive the session's own settings, as the tests look for "JOÃO" and
        // "BAR DO ZÉ" in print.
        s.SemAcentuacao = false;
        // Carries the code and name of the session's user.
        conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (10, 'MARIA', 1, 1)"));
        ScriptedMessageBoxes::current().clear();
    }
    void TearDown() override
    {
        // After a skip SetUp left before changing anything, so there is nothing to undo.
        if (!IsSkipped()) {
            spool_.Desinstala();
            // An empty function takes the fixed clock away.
            fmDLFichas::SetRelogio({});
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    // False when SetUp was skipped or failed fatally; the tests then return before touching the
    // database or the printer.
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }
    QString spool() const { return spool_.Pasta(); }
    // The path doubles as the port in descricao(), which is how the printer's output lands in a
    // file.
    QString arquivo() const { return spool() + QStringLiteral("/ficha.prn"); }
    // A 48-column thermal printer whose condensed pitch holds 64 columns.
    QString descricao() const { return arquivo() + QStringLiteral(";DRIVER=BEMATECH_TH;COLUNAS=48;CODEPAGE=850"); }

    // What reached the printer, its control codes removed, one entry per line.
    QStringList linhas() const
    {
        // A file that cannot be opened gives an empty list, the same as nothing printed.
        QFile f(arquivo());
        if (!f.open(QIODevice::ReadOnly)) return {};
        // Must match the CODEPAGE in descricao(), or accented letters come back as other
        // characters.
        QString texto = SingleByteCodec::forCodePage(850).decode(f.readAll());
        const Impressoras::TPrinterCode &c = Impressoras::PrinterCodes(Impressoras::PrinterCodeIndex(QStringLiteral("BEMATECH_TH")));
        QStringList codigos{c.Init, c.Final, c.Cut, c.PageEnd, c.Bell, c.Pitch[0], c.Pitch[1], c.Bold[0], c.Bold[1]};
        for (const QString &s : c.Style) codigos << s;
        // Longest first, because one code may begin with another: taking out "AB" before "ABC"
        // would leave a stray "C" in the text.
        std::sort(codigos.begin(), codigos.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        // A code the driver does not have is empty and is passed over.
        for (const QString &codigo : codigos)
            if (!codigo.isEmpty()) texto.remove(codigo);
        // Blank lines inside the slip are kept, so an index here is the line's place on paper; the
        // empty ones after the last text are dropped.
        QStringList resultado = texto.split(QStringLiteral("\r\n"));
        while (!resultado.isEmpty() && resultado.last().isEmpty()) resultado.removeLast();
        return resultado;
    }
    static fmDLFichas::TFicha ficha()
    {
        fmDLFichas::TFicha f;
        f.Produto = q("GestãoBar");
        f.Conexao = 42;
        f.Usuario = QStringLiteral("MARIA");
        f.Empresa = QStringLiteral("BAR DO ZE");
        // 100 characters, long enough to need three lines.
        f.Requisicao = QStringLiteral("IMPRESSORA DA COZINHA NAO IMPRIME AS COMANDAS DO SALAO DESDE ONTEM A NOITE APOS QUEDA DE ENERGIA!!!!");
        f.Solucao = QStringLiteral("CABO TROCADO");
        f.Tecnico = QStringLiteral("JOAO");
        f.Inicio = TDateTime::encode(2026, 12, 15, 8, 5);
        // A time of day without a date: the slip prints the date once, from Inicio, and then both
        // times.
        f.Termino = TDateTime::fromTime(QTime(9, 40));
        // Whole units, not cents: this prints as 1.250,00.
        f.Valor = Currency::fromUnits(1250);
        f.Supervisor = QStringLiteral("CARLOS");
        return f;
    }

    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

TEST_P(FichaDeVisita, TheSlipAt48ColumnsPrintsTwoCopiesOfTheGoldenText)
{
    if (!Pronto()) return;
    TTextPrinter *p = Impressoras::Impressora(descricao());
    ASSERT_NE(p, nullptr);
    // Removed once the printer is at hand, so that the file read back holds what Imprime wrote.
    QFile::remove(arquivo());
    const fmDLFichas::TFicha f = ficha();
    // The wrapped lines below count on it: 35 + 35 + 30 characters.
    ASSERT_EQ(f.Requisicao.size(), 100);
    fmDLFichas::Imprime(*p, f);
    const QStringList impresso = linhas();
    // 64 is the condensed width. "CN: 0000042 MARIA " takes 18 and " 15/12/2026 14:30" takes 17,
    // so 29 asterisks fill the middle and push the date to the right edge.
    const QString cn = QStringLiteral("CN: 0000042 MARIA ") + QString(64 - 18 - 17, u'*') + QStringLiteral(" 15/12/2026 14:30");
    ASSERT_EQ(cn.size(), 64);
    // One copy, top to bottom. The title is centred in 24 columns because expanded print halves
    // the 48, and the signature line of 30 underscores after 18 spaces ends exactly at column 48.
    const QStringList umaVia{
        q("GESTÃOBAR"),
        cn,
        QString(48, u'-'),
        Funcoes::PadC(QStringLiteral("FICHA DE VISITA"), 24),
        QString(48, u'-'),
        QStringLiteral("Cliente....: BAR DO ZE"),
        // Lines of 35 characters, the width less the caption's 13.
        q("Requisição.: IMPRESSORA DA COZINHA NAO IMPRIME A"),
        QString(13, u' ') + QStringLiteral("S COMANDAS DO SALAO DESDE ONTEM A N"),
        QString(13, u' ') + QStringLiteral("OITE APOS QUEDA DE ENERGIA!!!!"),
        q("Solução....: CABO TROCADO"),
        q("Técnico....: JOAO"),
        // This driver prints "à" as its plain letter.
        QStringLiteral("Atendimento: 15/12/2026 de: 08:05 as: 09:40"),
        QStringLiteral("Valor......:  R$ 1.250,00"),
        QString(),
        QString(),
        QString(),
        QString(18, u' ') + QString(30, u'_'),
        QString(18, u' ') + Funcoes::PadC(QStringLiteral("CARLOS"), 30),
        QString(48, u'='),
    };
    // The title occurs once per copy, so counting it counts the copies; only the first copy is
    // then compared line by line.
    EXPECT_EQ(std::count_if(impresso.begin(), impresso.end(),
                            [](const QString &l) { return l.trimmed() == QStringLiteral("FICHA DE VISITA"); }),
              2)
        << impresso.join(u'\n').toStdString();
    // Fatal, so that at(i) stays within the list.
    ASSERT_GE(impresso.size(), umaVia.size());
    // Trimmed, since padding at the ends of a line is not the point here; the checks that follow
    // compare untrimmed the lines whose position matters.
    for (qsizetype i = 0; i < umaVia.size(); ++i) EXPECT_EQ(impresso.at(i).trimmed(), umaVia.at(i).trimmed()) << i;
    for (const qsizetype i : {7, 8, 12}) EXPECT_EQ(impresso.at(i), umaVia.at(i)) << "continuation lines start at column 14";
    EXPECT_EQ(impresso.at(1).trimmed(), cn) << "the date ends at column 64";
    // Entry 16 is the signature line, whose 18 leading spaces a trimmed comparison would miss.
    EXPECT_EQ(impresso.at(16), umaVia.at(16));
}

TEST_P(FichaDeVisita, TheValueLineAndTheStartTimeFollowWhatThereIs)
{
    if (!Pronto()) return;
    // No value: no value line.
    TTextPrinter *p = Impressoras::Impressora(descricao());
    ASSERT_NE(p, nullptr);
    QFile::remove(arquivo());
    fmDLFichas::TFicha f = ficha();
    // A default Currency is zero, which the slip treats as no value.
    f.Valor = Currency();
    fmDLFichas::Imprime(*p, f);
    for (const QString &l : linhas()) EXPECT_FALSE(l.startsWith(QStringLiteral("Valor"))) << l.toStdString();

    // The first connection of today, for this user only.
    EXPECT_EQ(fmDLFichas::PrimeiraConexaoDeHoje(QStringLiteral("10")).value(), 0.0) << "no login today";
    // Yesterday's row is earlier by the hour and must not count. 09:10 is inserted before 08:05,
    // so the answer has to come from the time and not from the order of the rows.
    for (const char *sql : {
             "INSERT INTO Conexões (DataDaInclusão, Usuário, Computador) VALUES ('2026-12-14 07:00:00', 10, 1)",
             "INSERT INTO Conexões (DataDaInclusão, Usuário, Computador) VALUES ('2026-12-15 09:10:00', 10, 1)",
             "INSERT INTO Conexões (DataDaInclusão, Usuário, Computador) VALUES ('2026-12-15 08:05:00', 10, 1)",
         })
        conn().Execute(q(sql));
    EXPECT_DOUBLE_EQ(fmDLFichas::PrimeiraConexaoDeHoje(QStringLiteral("10")).value(), TDateTime::encode(2026, 12, 15, 8, 5).value());
    // Another user's code finds none of these logins; 0 stands for no login.
    EXPECT_EQ(fmDLFichas::PrimeiraConexaoDeHoje(QStringLiteral("11")).value(), 0.0);
}

// The dialog filled from the keyboard: the remembered printer or the cash printer's, the empty
// value shown as not charged, Início left empty without a login today and Término taking the
// time, and OK printing the slip.
TEST_P(FichaDeVisita, TheDialogFilledFromTheKeyboardPrintsTheSlip)
{
    if (!Pronto()) return;
    // Set before the dialog is built, which takes its printer from here when none is remembered.
    Impressoras::SetDefaultDescription(descricao());
    QFile::remove(arquivo());
    T_fmDLFichas d;
    // Shown and not executed, so the test goes on and can type; the keys need the window to be
    // active.
    d.setModal(true);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Fichas"));
    EXPECT_EQ(d.buImpressora->text(), QStringLiteral("Configurar impressora..."));
    EXPECT_EQ(d.edImpressora->text(), descricao());
    EXPECT_EQ(d.edValor->text(), q("(não será cobrado)"));

    // Typing goes to whatever has the focus, so the focus is moved, its events are run and the
    // result is checked first. The fatal check leaves this lambda, not the test.
    const auto preenche = [&](QWidget *w, const char *texto) {
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
        Teclado::Digita(q(texto));
    };
    // Entering Início is what would fill it from today's first login; with no login the field
    // stays null.
    d.edInicio->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(d.tbParametros->FieldByName(q("Início"))->IsNull()) << "no login today";
    EXPECT_EQ(d.edEmpresa->text(), QStringLiteral("MATRIZ")) << "the installation's company name";
    d.edEmpresa->setFocus();
    // Selects the company name already there, so that typing replaces it.
    QTest::keyClick(d.edEmpresa, Qt::Key_A, Qt::ControlModifier);
    Teclado::Digita(q("BAR DO ZÉ"));
    preenche(d.edRequisicao, "TROCA DE CABO");
    // Digits alone, the separators being the field's: 15/12/2026 08:00.
    preenche(d.edInicio, "151220260800");
    d.edTermino->setFocus();
    QApplication::processEvents();
    // Entering the empty Término took the fixed clock's time.
    EXPECT_EQ(d.edTermino->text(), QStringLiteral("14:30"));
    preenche(d.cbTecnico, "JOÃO");
    preenche(d.meSolucao, "CABO NOVO");
    preenche(d.edSupervisor, "CARLOS");
    // Moves on from the supervisor's field, so that F12 is not pressed while it is still being
    // edited.
    d.edImpressora->setFocus();
    QApplication::processEvents();
    Teclado::Pressiona(Qt::Key_F12);
    QApplication::processEvents();
    // A refused field would have left its message here; the texts are printed to show which.
    EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty())
        << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    const QStringList impresso = linhas();
    EXPECT_TRUE(impresso.contains(q("Cliente....: BAR DO ZÉ"))) << impresso.join(u'\n').toStdString();
    EXPECT_TRUE(impresso.contains(QStringLiteral("Atendimento: 15/12/2026 de: 08:00 as: 14:30")));
    for (const QString &l : impresso) EXPECT_FALSE(l.startsWith(QStringLiteral("Valor")));
    // The technician's line stands once in each copy.
    EXPECT_EQ(impresso.count(q("Técnico....: JOÃO")), 2) << "two copies";
    // The printer, the company and the supervisor are remembered for the next slip.
    EXPECT_EQ(Funcoes::ReadLocalConfig(QStringLiteral("fmDLFichas"), QStringLiteral("edEmpresa"), QString()), q("BAR DO ZÉ"));
}

TEST_P(FichaDeVisita, AnEmptyRequiredFieldPrintsNothing)
{
    if (!Pronto()) return;
    Impressoras::SetDefaultDescription(descricao());
    // Starts without the file, so that its existence later can only come from a print.
    QFile::remove(arquivo());
    T_fmDLFichas d;
    d.setModal(true);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.buOK->click();
    QApplication::processEvents();
    // Fatal, because first() needs an entry.
    ASSERT_EQ(ScriptedMessageBoxes::current().texts().size(), 1);
    // One box, naming the empty field or all of them ("o campo ...", "os campos ...").
    EXPECT_TRUE(ScriptedMessageBoxes::current().texts().first().startsWith(QStringLiteral("Por favor, preencha o")))
        << ScriptedMessageBoxes::current().texts().first().toStdString();
    EXPECT_FALSE(QFile::exists(arquivo()));
    // The refusal leaves the dialog open for the fields to be filled in.
    EXPECT_TRUE(d.isVisible());
}

// TEST_P cases run only once instantiated; this gives them their engines.
INSTANTIATE_ENGINES(FichaDeVisita);

} // namespace
