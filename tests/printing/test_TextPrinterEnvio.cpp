// Text printers sending their documents: jobs of the buffer's size, pacing on an injected clock,
// the questions of an outlet that fails, the pseudo-ports' files and the test page.

#include "SaidasDeTeste.h"

#include "core/config/FuncoesArquivos.h"
#include "core/values/FuncoesTexto.h"

#include <QtCore/QDir>
#include <functional>

namespace {

// The number makes a line recognisable and the dots fix its length: linha(1, 100) is "01" and 98
// dots, 102 bytes once WriteLn has ended it with CR LF. The job sizes below rest on that figure.
QString linha(int n, int width) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')).leftJustified(width, u'.'); }

TEST_F(TextPrinterTest, JobsCloseOnceTheyPassTheBufferSize)
{
    // Ten lines make 1020 bytes, still under 1024. The eleventh brings the chunk to 1122 and
    // closes it, so a line is not split between jobs and a job may be larger than BUFFER.
    TTextPrinter p(QStringLiteral("IMP;DRIVER=TEXT;BUFFER=1024"));
    for (int i = 1; i <= 20; ++i) p.WriteLn(linha(i, 100));
    p.EndDoc(1, false, false);
    // Fatal, because the checks below index both jobs.
    ASSERT_EQ(servicos.jobs.size(), 2);
    EXPECT_EQ(servicos.jobs[0].size(), 1122);
    EXPECT_TRUE(servicos.jobs[0].endsWith(linha(11, 100).toLatin1() + "\r\n"));
    EXPECT_TRUE(servicos.jobs[1].startsWith(linha(12, 100).toLatin1() + "\r\n"));
    EXPECT_EQ(servicos.jobs[1].size(), 9 * 102);
    EXPECT_EQ(servicos.nomesDeJob, QStringList(2, Funcoes::ApplicationTitle()));
    // Both jobs go out between the first open and the last close.
    EXPECT_EQ(servicos.chamadas.first(), QStringLiteral("Abre"));
    EXPECT_EQ(servicos.chamadas.last(), QStringLiteral("Fecha"));
}

// WAIT seconds per BUFFER bytes pass between two jobs, at most 30 seconds; the clock moves only
// by the sender's waits, plus what a case lets pass between documents.
TEST_F(TextPrinterTest, PacingWaitsInProportionToTheLastJob)
{
    // One printer description with two documents, the first long enough to set the pace and the
    // second to feel it.
    struct Caso {
        const char *description;
        int firstLine;    // characters of the first job's only line (two more for CR LF)
        qint64 between;   // milliseconds passing before the second document
        qint64 waited;    // milliseconds the second job waited
    };
    // The wait is bytes / BUFFER * WAIT, less the time already gone by. 2046 characters and CR LF
    // are 2048 bytes, two buffers at 2 seconds, so 4000 ms; with 3000 ms gone 1000 remain, and
    // with 5000 gone none. 20000 bytes would give about 39 seconds and are held to 30. 3072 bytes
    // over 2048 give 1.5 seconds.
    const Caso casos[] = {
        {"IMP;DRIVER=TEXT;BUFFER=1024;WAIT=2", 2046, 0, 4000},
        {"IMP;DRIVER=TEXT;BUFFER=1024;WAIT=2", 19998, 0, 30000},
        {"IMP;DRIVER=TEXT;BUFFER=1024;WAIT=2", 2046, 3000, 1000},
        {"IMP;DRIVER=TEXT;BUFFER=1024;WAIT=2", 2046, 5000, 0},
        {"IMP;DRIVER=TEXT;BUFFER=2048;WAIT=1", 3070, 0, 1500},
        {"IMP;DRIVER=TEXT;BUFFER=1024", 2046, 0, 0},
    };
    for (const Caso &c : casos) {
        servicos.jobs.clear();
        // A new printer for each case: the pace of the previous case's last job must not carry
        // over into this one's first.
        TTextPrinter p(QString::fromLatin1(c.description));
        // The first job is never paced.
        esperas.clear();
        p.WriteLn(QString(c.firstLine, u'x'));
        p.EndDoc(1, false, false);
        EXPECT_EQ(esperado(), 0) << c.description;
        // Time that passes between the documents counts towards the wait.
        agora += c.between;
        p.WriteLn(QStringLiteral("segundo"));
        p.EndDoc(1, false, false);
        // The waits are not cleared between the documents. Since the first reading had to be 0,
        // this one is the second job's wait alone.
        EXPECT_EQ(esperado(), c.waited) << c.description << " " << c.firstLine;
        ASSERT_EQ(servicos.jobs.size(), 2) << c.description;
        // The single line is longer than BUFFER and still leaves whole, in one job.
        EXPECT_EQ(servicos.jobs[0].size(), c.firstLine + 2) << c.description;
    }
}

// An outlet that fails: the retries, the questions and what the operator's answers lead to.
TEST_F(TextPrinterTest, AFailingOutletAsksAndShowsTheDocumentWhenGivenUp)
{
    // The wording tells which step failed: this one is for opening, the next for starting the job,
    // and the third for writing, ending the job and closing.
    const QString indisponivel =
        QStringLiteral("A impressora 'Impressora de teste' não está disponível.\n\nVocê quer tentar novamente?");
    const QString selecionar =
        QStringLiteral("Erro ao selecionar a impressora em 'Impressora de teste'.\n\nVocê quer tentar novamente?");
    const QString tento = QStringLiteral("Erro ao imprimir em 'Impressora de teste'.\n\nTento novamente?");
    const QString documento = QStringLiteral("primeira\r\nsegunda\r\n");
    // What the operator sees after No: a heading line and then the text of the document, with its
    // line ends.
    const QString mostrado = QStringLiteral("Erro ao imprimir em: 'Impressora de teste'\n") + documento;
    // falhas arms the outlet, respostas are the operator's answers in order, and the three lists
    // are what must come of them: boxes asked, texts shown and jobs completed.
    struct Caso {
        const char *nome;
        std::function<void(ImpressaoDeTeste &)> falhas;
        QList<int> respostas;
        QStringList perguntas;
        QStringList mostrados;
        QList<QByteArray> jobs;
    };
    const QByteArray inteiro = documento.toLatin1();
    // A step gets four tries before the first question and three more after each Yes. Eight failed
    // opens therefore ask twice: four fail, Yes, three fail, Yes, one fails and the next succeeds.
    // Writes differ: -1 asks at once, while a partial write moves on by the bytes taken. Resuming
    // after Yes yields the document exactly once. A job counts only when it ends, so a failed
    // close leaves the whole job and still shows the document.
    const Caso casos[] = {
        {"three failed opens pass unnoticed", [](auto &s) { s.falhasAbre = 3; }, {}, {}, {}, {inteiro}},
        {"the fourth asks; No shows the document", [](auto &s) { s.falhasAbre = 4; }, {Funcoes::IDNO},
         {indisponivel}, {mostrado}, {}},
        {"Yes gives three more tries", [](auto &s) { s.falhasAbre = 6; }, {Funcoes::IDYES}, {indisponivel}, {},
         {inteiro}},
        {"and asks again after them", [](auto &s) { s.falhasAbre = 8; }, {Funcoes::IDYES, Funcoes::IDYES},
         {indisponivel, indisponivel}, {}, {inteiro}},
        {"a job that cannot start", [](auto &s) { s.falhasInicia = 4; }, {Funcoes::IDNO}, {selecionar},
         {mostrado}, {}},
        {"a write that takes nothing asks at once", [](auto &s) { s.escritas = {-1}; }, {Funcoes::IDNO}, {tento},
         {mostrado}, {}},
        {"a partial write goes on with the rest", [](auto &s) { s.escritas = {5, 3}; }, {}, {}, {}, {inteiro}},
        {"after a partial write, one that takes nothing asks; Yes goes on",
         [](auto &s) { s.escritas = {5, -1}; }, {Funcoes::IDYES}, {tento}, {}, {inteiro}},
        {"the fourth partial write in a row asks", [](auto &s) { s.escritas = {1, 1, 1, 1}; },
         {Funcoes::IDYES}, {tento}, {}, {inteiro}},
        {"a job that cannot end", [](auto &s) { s.falhasTermina = 4; }, {Funcoes::IDNO}, {tento}, {mostrado}, {}},
        {"a printer that cannot close", [](auto &s) { s.falhasFecha = 4; }, {Funcoes::IDNO}, {tento}, {mostrado},
         {inteiro}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ImpressaoDeTeste &s = servicos;
        s.jobs.clear();
        s.chamadas.clear();
        mostrados.clear();
        TTextPrinter p(QStringLiteral("IMP;DRIVER=TEXT"));
        // Armed after the constructor; this driver sends no probe, so the document is the first to
        // meet the failures.
        c.falhas(s);
        // Cleared before the answers are queued, so that texts() holds this case's questions
        // alone.
        caixas().clear();
        for (int resposta : c.respostas) caixas().answer(resposta);
        p.WriteLn(QStringLiteral("primeira"));
        p.WriteLn(QStringLiteral("segunda"));
        p.EndDoc(1, false, false);
        EXPECT_EQ(caixas().texts(), c.perguntas);
        // An answer left over would mean that a question was not asked.
        EXPECT_EQ(caixas().pendingAnswers(), 0);
        EXPECT_EQ(mostrados, c.mostrados);
        EXPECT_EQ(s.jobs, c.jobs);
        // The printer is closed whenever it was opened.
        if (s.chamadas.contains(QStringLiteral("IniciaJob"))) {
            // IniciaJob among the calls stands for a successful open. The case that gives up on
            // opening has no such call and is left out.
            EXPECT_EQ(s.chamadas.last(), QStringLiteral("Fecha"));
        }
    }
}

TEST_F(TextPrinterTest, AGivenUpCopyLetsTheNextOneStartOver)
{
    TTextPrinter p(QStringLiteral("IMP;DRIVER=TEXT"));
    // Just enough for the first copy: its four tries use up the failures, and the second copy
    // opens at once.
    servicos.falhasAbre = 4;
    caixas().answer(Funcoes::IDNO);
    p.WriteLn(QStringLiteral("conta"));
    // The first argument is the number of copies. No gives up one copy, not the document, so one
    // is shown and the other printed.
    p.EndDoc(2, false, false);
    // A one-line document of a printer without a probe job is asked about like any other.
    EXPECT_EQ(caixas().shown().size(), 1);
    EXPECT_EQ(mostrados.size(), 1);
    EXPECT_EQ(servicos.jobs, QList<QByteArray>{"conta\r\n"});
}

TEST_F(TextPrinterTest, AJobThatCannotEndLetsTheNextChunkGoOn)
{
    TTextPrinter p(QStringLiteral("IMP;DRIVER=TEXT;BUFFER=1024"));
    servicos.falhasTermina = 4;
    caixas().answer(Funcoes::IDNO);
    for (int i = 1; i <= 12; ++i) p.WriteLn(linha(i, 100));
    p.EndDoc(1, false, false);
    EXPECT_EQ(mostrados.size(), 1);
    ASSERT_EQ(servicos.jobs.size(), 1);
    EXPECT_TRUE(servicos.jobs[0].startsWith(linha(12, 100).toLatin1()));
}

TEST_F(TextPrinterTest, TheProbeJobIsABellThatAsksNothing)
{
    // The probe goes out while the printer is being constructed, so a case needs just the failures
    // to arm and the jobs they leave.
    struct Caso {
        const char *nome;
        std::function<void(ImpressaoDeTeste &)> falhas;
        QList<QByteArray> jobs;
    };
    // A failure ends differently by step. Without an open there is no job; a refused start does
    // not stop the bell; a refused write still ends its job, which is recorded with no bytes; a
    // job that cannot end is not recorded.
    const Caso casos[] = {
        {"answering", [](auto &) {}, {"\x07"}},
        {"not opening", [](auto &s) { s.falhasAbre = 4; }, {}},
        {"not starting the job: the write is tried anyway", [](auto &s) { s.falhasInicia = 4; }, {"\x07"}},
        {"not writing", [](auto &s) { s.escritas = {-1}; }, {""}},
        {"not ending the job", [](auto &s) { s.falhasTermina = 4; }, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        servicos.jobs.clear();
        mostrados.clear();
        caixas().clear();
        // Must come before the constructor, which sends the probe.
        c.falhas(servicos);
        TTextPrinter p(QStringLiteral("IMP;DRIVER=EPSON_POS"));
        // A failed probe is over as well; it is not left waiting for a later try.
        EXPECT_FALSE(p.ProbePending());
        EXPECT_TRUE(caixas().shown().isEmpty());
        EXPECT_TRUE(mostrados.isEmpty());
        EXPECT_EQ(servicos.jobs, c.jobs);
        // Failures a probe did not use up would otherwise reach the next case, or the document
        // after the loop.
        servicos.falhasAbre = servicos.falhasInicia = servicos.falhasTermina = 0;
        servicos.escritas.clear();
    }
    // A document's last chunk gets the bell when asked.
    servicos.jobs.clear();
    TTextPrinter p(QStringLiteral("IMP;DRIVER=EPSON_POS"));
    p.WriteLn(QStringLiteral("ok"));
    p.EndDoc(1, false, true);
    // last() passes over the probe's own bell, which is the first job of this printer. The third
    // argument of EndDoc adds the bell, after the cut.
    EXPECT_EQ(servicos.jobs.last(), QByteArray("\x1B@ok\x1DV1\r\n\x07"));
}

TEST_F(TextPrinterTest, PseudoPortsShowKeepOrHandOverTheDocument)
{
    {
        TTextPrinter mem(QStringLiteral("MEM:"));
        mem.WriteLn(QStringLiteral("na memória"));
        // The text kept in memory is already what the printer would get, with "ó" folded to its
        // plain letter.
        EXPECT_EQ(mem.GetText(), QStringLiteral("na memoria\r\n"));
        mem.EndDoc(3, false, true);
        // Ending the document empties the text, so a caller has to read it before EndDoc.
        EXPECT_TRUE(mem.GetText().isEmpty());
    }
    {
        TTextPrinter file(QStringLiteral("FILE:"));
        file.WriteLn(QStringLiteral("na tela"));
        file.EndDoc(3, false, true);
        // Three copies and a bell were asked for, yet the text is shown once and without the bell.
        // The list also proves that MEM: showed nothing.
        EXPECT_EQ(mostrados, QStringList{QStringLiteral("na tela\r\n")});
    }
    {
        TTextPrinter text(QStringLiteral("TEXT:"));
        text.WriteLn(QStringLiteral("arquivo"));
        text.EndDoc(1, false, true);
        ASSERT_EQ(servicos.textos.size(), 1);
        const QFileInfo info(servicos.textos[0]);
        EXPECT_EQ(info.absolutePath(), QDir(Funcoes::TempPath()).absolutePath());
        EXPECT_EQ(info.suffix(), QStringLiteral("txt"));
        // The file is private to its owner. Qt reports the current user's rights beside the
        // owner's, hence four flags for read and write.
        EXPECT_EQ(info.permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        EXPECT_EQ(servicos.conteudoEntregue, QByteArray("arquivo\r\n"));
    }
    {
        TTextPrinter rtf(QStringLiteral("RICHTEXT:"));
        rtf.WriteLn(QStringLiteral("Seção {1}"));
        rtf.WriteLn(QStringLiteral("a--b"));
        rtf.EndDoc(1, false, true);
        ASSERT_EQ(servicos.richTexts.size(), 1);
        EXPECT_EQ(QFileInfo(servicos.richTexts[0]).suffix(), QStringLiteral("rtf"));
        EXPECT_EQ(legivel(servicos.conteudoEntregue),
                  legivel("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil Courier New;}"
                          "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20"
                          "Se\xE7\xE3o \\f1\\{\\f0" "1\\f1\\}\\f0\r\n\\par a\\u9472?\\u9472?b}\r\n"));
    }
}

TEST_F(TextPrinterTest, TheTestPageIsPrintedByteForByte)
{
    Impressoras::PaginaDeTeste(QStringLiteral("IMP;DRIVER=EPSON_POS;COLUNAS=48"));
    // The first job is the probe's bell, the second the page itself.
    ASSERT_EQ(servicos.jobs.size(), 2);
    EXPECT_EQ(servicos.jobs[0], QByteArray("\x07"));

    // Built here from the codes: style 3 halves the 48 columns, condensed keeps them.
    const QByteArray nl = "\r\n";
    auto estrela = [](const char *text, int width) { return Funcoes::PadR(QString::fromLatin1(text), width, u'*').toLatin1(); };
    // The title is 18 characters, so centring it in 24 columns leaves six dashes around it.
    QByteArray pagina = "\x1B@\x1B!1" + Funcoes::PadC(QStringLiteral("TESTE DE IMPRESSAO"), 24, u'-').toLatin1();
    pagina += "\x1B!\x01\r" + nl + QByteArray(48, '-');
    // Both passes expect the same codes and widths, because condensed keeps the 48 columns here.
    for (const char *pitch : {"Normal", "Comprimido"}) {
        // A QByteArray, so that + joins text and the == below compares contents, not pointers.
        const QByteArray p(pitch);
        pagina += nl + estrela((p + " ").constData(), 48);
        pagina += "\x1BG1" + nl + estrela((p + " Negrito ").constData(), 48) + "\x1BG0";
        // The literals are split because a hex escape takes in every hex digit that follows:
        // "\x1B4" would be one character.
        pagina += "\x1B" "4" + nl + estrela((p + " Italico ").constData(), 48) + "\x1B" "5";
        // Expanded characters take two columns, so 24 of them fill the line.
        pagina += "\x1B!!\r" + nl + estrela((p + " Expandido ").constData(), 24) + "\x1B!\x01\r";
        // The dashed rule stands between the two pitches, not after the second.
        if (p == "Normal") pagina += nl + QByteArray(48, '-');
    }
    pagina += nl + QByteArray(48, '=');
    // Page end: EJETAR of EPSON_POS is 10 lines; then the cut and the bell.
    for (int i = 0; i < 10; ++i) pagina += nl;
    pagina += "\x1DV1\r\n\x07";
    EXPECT_EQ(legivel(servicos.jobs[1]), legivel(pagina));
}

} // namespace
