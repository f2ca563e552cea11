// The TEF exchange files: encodings of the lines, and requests exchanged with the simulated
// manager (acknowledgement, response, activation, stale and local responses).

#include "ScriptedMessageBoxes.h"
#include "SimuladorTEF.h"
#include "cash/TEF.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits a tenth of what is asked, so that the 7-second tries take 0.7 s.
class RelogioRapido : public TEF::TRelogioTEF {
public:
    // The floor of 1 matters for short waits: 7000 ms becomes 700, but 5 ms would divide to 0, and
    // a polling loop would then pass no wait at all to the base clock.
    void Espera(int ms) override { TEF::TRelogioTEF::Espera(std::max(1, ms / 10)); }
};

// The component with the program's end recorded instead of done.
class TEFTeste : public TEF::TTEF {
public:
    using TEF::TTEF::TTEF;
    // One entry for each time the component wanted to end the program; a test that expects one end
    // compares the whole list.
    QStringList Fins;
    // Pairs of transaction identification and new status, in the order the component reported
    // them.
    QList<std::pair<qint32, int>> Status;
    QList<int> Comandos;

protected:
    // Throwing EAbort keeps the caller from running on after a fatal end, so Requisita is left
    // just as it is with the real component. The opening and closing words are added here, so
    // tests that read Fins check only the middle part as the component's own text.
    void Finaliza(const QString &Texto) override
    {
        Fins << u8("Desculpe, ") + Texto + u8("\r\nO aplicativo será finalizado.");
        throw EAbort();
    }
    // Only the operation code is kept; the transaction and its lines are dropped, because the
    // tests compare just which operations were logged and how many.
    void RegistraComando(const TEF::TInfoTEF &Info, int Operacao, const QStringList &) override
    {
        Comandos << Operacao;
        Q_UNUSED(Info);
    }
    void RegistraStatus(qint32 Identificacao, int S) override { Status << std::pair(Identificacao, S); }
};

// Writes the lines in Latin-1, each ended by CR LF, the last one too. The file is closed when f
// leaves scope, so it is whole on return. A failed open returns from this helper only, not from
// the test that called it.
void Grava(const QString &Arquivo, const QStringList &Linhas)
{
    QFile f(Arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write((Linhas.join(u8("\r\n")) + u8("\r\n")).toLatin1());
}

// Wraps the given fields as a complete response with identification 7. A test that reads it
// through LeResposta must therefore ask for 7, or the answer counts as someone else's.
QStringList Resposta(const QStringList &Meio)
{
    return QStringList{u8("000-000 = CRT"), u8("001-000 = 7")} + Meio + QStringList{u8("999-999 = 0")};
}

class TEFArquivos : public ::testing::Test {
protected:
    // Installing a clock returns the one in use before; it is kept so that TearDown can put it
    // back and the fast waits do not leak into other tests.
    void SetUp() override { anterior_ = TEF::InstalaRelogioTEF(std::make_shared<RelogioRapido>()); }
    void TearDown() override { TEF::InstalaRelogioTEF(anterior_); }

    // The raw value counts ten-thousandths, so the default of 100000 is 10.00 and goes out as
    // "003-000 = 1000".
    TEF::TInfoTEF Cartao(qint32 Id, Currency Valor = Currency::fromRaw(100000))
    {
        TEF::TInfoTEF i;
        i.Gestor = 1;
        i.Cabecalho = u8("CRT");
        i.Identificacao = Id;
        i.COO = 55;
        i.Valor = Valor;
        return i;
    }

    std::shared_ptr<TEF::TRelogioTEF> anterior_;
};

// ---------------------------------------------------------------------------------------------
// Encodings

TEST_F(TEFArquivos, Encodings)
{
    // Amounts travel in hundredths without a separator: 10.00 becomes 1000. Raw 500 is 0.05, that
    // is 5 hundredths, padded with zeros to three digits as 005.
    EXPECT_EQ(TEF::TEF_ParamItemCurrency(3, Currency(10)), u8("003-000 = 1000"));
    EXPECT_EQ(TEF::TEF_ParamItemCurrency(3, Currency::fromRaw(500)), u8("003-000 = 005"));

    // Field 016 carries day, month, hour, minute and second but no year, so the decoder has to
    // supply the current one and the expected date is built from today's.
    const int ano = QDate::currentDate().year();
    struct Caso {
        const char *nome;
        QStringList meio;
        std::function<void(const TEF::TInfoTEF &)> confere;
    };
    // Each case gives only the middle lines; the loop below wraps them with Resposta, decodes them
    // into a fresh TInfoTEF and runs the case's own check on it.
    const QList<Caso> casos = {
        {"currency read", {u8("003-000 = 1234")},
         [](const TEF::TInfoTEF &i) { EXPECT_EQ(i.Valor, Currency::fromRaw(123400)); }},
        {"NSU written back with its zeros", {u8("012-000 = 000123")},
         [](const TEF::TInfoTEF &i) {
             // The number alone would be 123; the digit count of 6 is what lets the field be
             // written back as 000123.
             EXPECT_EQ(i.NSU.Digitos, 6);
             EXPECT_EQ(TEF::TEF_ParamItemFloat(12, i.NSU), u8("012-000 = 000123"));
         }},
        {"ten digits keep their count", {u8("015-000 = 2512143005")},
         [](const TEF::TInfoTEF &i) {
             // 2512143005 is above 2147483647, the largest signed 32-bit integer, so the value has
             // to be held in a wider type; here it is compared as a double.
             EXPECT_EQ(i.DataHora.Digitos, 10);
             EXPECT_EQ(i.DataHora.Valor, 2512143005.0);
         }},
        {"date-time of this year", {u8("016-000 = 2512143005")},
         [ano](const TEF::TInfoTEF &i) {
             EXPECT_EQ(i.Campo016.toQDateTime(), QDateTime(QDate(ano, 12, 25), QTime(14, 30, 5)));
         }},
        {"quoted receipt line and empty line", {u8("028-000 = 2"), u8("029-001 = \"  TOTAL  \""), u8("029-002 = ")},
         [](const TEF::TInfoTEF &i) {
             // Blanks inside the quotes are kept on the left, where they place the text on the
             // receipt, and cut on the right.
             EXPECT_EQ(i.Linha[1], u8("  TOTAL"));
             // An empty line is decoded as one blank rather than an empty string, so it still
             // takes its place among the receipt lines.
             EXPECT_EQ(i.Linha[2], u8(" "));
         }},
        {"text before the line count is the message", {u8("030-000 = NEGADA"), u8("028-000 = 0")},
         [](const TEF::TInfoTEF &i) {
             EXPECT_EQ(i.Mensagem, u8("NEGADA"));
             EXPECT_EQ(i.Texto, u8("NEGADA"));
         }},
        {"network sets the manager", {u8("010-000 = HCARD")},
         [](const TEF::TInfoTEF &i) { EXPECT_EQ(i.Gestor, 2); }},
    };
    // Default managers without folders are enough here, since decoding works on the lines passed
    // in and sends no request.
    TEFTeste tef(std::array<TEF::TGestorTEF, 3>{});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TEF::TInfoTEF i;
        ASSERT_TRUE(tef.Decodifica(i, u8("r.001"), Resposta(c.meio)));
        c.confere(i);
    }

    QTemporaryDir dir;
    QStringList linhas;
    // Without the closing 999-999 line the file may still be in the middle of being written, so
    // the reader reports -1 even though the identification can already be read.
    Grava(dir.filePath(u8("sem-fim")), {u8("000-000 = CRT"), u8("001-000 = 7"), u8("009-000 = 0")});
    EXPECT_EQ(tef.LeIdentificacao(dir.filePath(u8("sem-fim")), linhas), -1) << "not yet a response";
    Grava(dir.filePath(u8("inteira")), Resposta({}));
    EXPECT_EQ(tef.LeIdentificacao(dir.filePath(u8("inteira")), linhas), 7);
    // This file is whole but its identification is not a number, which gives -2 and so stays apart
    // from the -1 of an unfinished file.
    Grava(dir.filePath(u8("id-ruim")), {u8("000-000 = CRT"), u8("001-000 = x"), u8("999-999 = 0")});
    EXPECT_EQ(tef.LeIdentificacao(dir.filePath(u8("id-ruim")), linhas), -2);

    TEF::TInfoTEF i;
    try {
        // The path is only a label for the error text: the lines are passed directly and no such
        // file is read. ADD_FAILURE is reached only if the bad amount is accepted.
        tef.Decodifica(i, u8("/x/IntPos.001"), Resposta({u8("003-000 = 12a")}));
        ADD_FAILURE() << "a bad value decoded";
    } catch (const EConvertError &e) {
        EXPECT_TRUE(e.message().startsWith(u8("Erro ao decodificar o arquivo TEF '/x/IntPos.001':\r\n\r\n"))) << e.what();
        EXPECT_TRUE(e.message().contains(u8("12a"))) << e.what();
    }
}

TEST_F(TEFArquivos, RequestLines)
{
    // Cartao fills in an amount of 10.00, yet the expected CNF lines hold no 003 field: the header
    // decides which fields are written, and they go out in ascending order.
    TEF::TInfoTEF cnf = Cartao(17);
    cnf.Cabecalho = u8("CNF");
    cnf.Rede = u8("REDECARD");
    cnf.NSU = {123, 6};
    cnf.Finalizacao = u8("FIN1");
    EXPECT_EQ(TEF::LinhasDaRequisicao(cnf),
              (QStringList{u8("000-000 = CNF"), u8("001-000 = 17"), u8("002-000 = 55"), u8("010-000 = REDECARD"),
                           u8("012-000 = 000123"), u8("027-000 = FIN1"), u8("999-999 = 0")}));
    TEF::TInfoTEF atv;
    atv.Cabecalho = u8("ATV");
    EXPECT_EQ(TEF::LinhasDaRequisicao(atv), (QStringList{u8("000-000 = ATV"), u8("001-000 = 0"), u8("999-999 = 0")}));
    // Fields never filled in are still sent for a cheque: an unset date goes out as 30121899, day
    // zero of this date type, and 039 with an empty value.
    TEF::TInfoTEF chq = Cartao(3);
    chq.Cabecalho = u8("CHQ");
    const QStringList l = TEF::LinhasDaRequisicao(chq);
    EXPECT_TRUE(l.contains(u8("008-000 = 30121899"))) << l.join(u8("|")).toStdString();
    EXPECT_TRUE(l.contains(u8("039-000 = ")));
}

// ---------------------------------------------------------------------------------------------
// Exchange

TEST_F(TEFArquivos, ApprovedRequestWholeAndPrivate)
{
    // The simulator must exist first, because Gestores hands the component the folders and the
    // program that the simulator itself uses.
    SimuladorTEF sim;
    sim.Inicia();
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(41);
    ASSERT_TRUE(tef.Requisita(i));
    EXPECT_EQ(i.Status, u8("0"));
    EXPECT_EQ(i.Linha[1], u8("  COMPROVANTE"));
    EXPECT_EQ(i.Linhas, 3);
    EXPECT_EQ(tef.Comandos, QList<int>{TEF::OpCRT});
    ASSERT_EQ(sim.Requisicoes().size(), 1);
    EXPECT_TRUE(sim.Requisicoes()[0].Completa);
    // Mode 0600 lets only the owner read or write the request, which carries payment data.
    EXPECT_EQ(sim.Requisicoes()[0].Modo, 0600u);
    EXPECT_TRUE(sim.Requisicoes()[0].Linhas.contains(u8("003-000 = 1000")));
    // The acknowledgement file must be gone once the exchange ends, or a later request could take
    // it for its own.
    EXPECT_FALSE(QFile::exists(sim.Resposta() + u8("IntPos.sts")));
    // The local copy of the response, the user's only.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(sim.Local() + u8("IntPos.001")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Many requests in a row: the simulator never takes a partial one.
    for (int n = 0; n < 10; ++n) {
        // Identifications 100 to 109 are all different, so an answer left from an earlier round
        // would show up as a wrong number below.
        TEF::TInfoTEF j = Cartao(100 + n);
        ASSERT_TRUE(tef.Requisita(j));
        EXPECT_EQ(j.Identificacao, 100 + n);
    }
    for (const auto &r : sim.Requisicoes()) EXPECT_TRUE(r.Completa) << r.Linhas.join(u8("|")).toStdString();

    // A CNF marks its transaction's log row (its identification less 10).
    TEF::TInfoTEF cnf = i;
    cnf.Cabecalho = u8("CNF");
    // 51 less 10 gives 41, the card request made at the top of this test, so status 1 must be
    // reported for 41 and not for 51.
    cnf.Identificacao = 51;
    ASSERT_TRUE(tef.Requisita(cnf));
    EXPECT_EQ(tef.Status, (QList<std::pair<qint32, int>>{{41, 1}}));
}

TEST_F(TEFArquivos, BusyRequestFile)
{
    auto &caixas = ScriptedMessageBoxes::current();
    SimuladorTEF sim;
    sim.Inicia();
    // Requests are first written under the name IntPos.tmp. With that name already taken the
    // component cannot create its file, so it shows one box and returns false without sending
    // anything.
    Grava(sim.Requisicao() + u8("IntPos.tmp"), {u8("000-000 = CRT")});
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(5);
    EXPECT_FALSE(tef.Requisita(i));
    ASSERT_EQ(caixas.shown().size(), 1);
    EXPECT_EQ(caixas.shown()[0].text,
              u8("Desculpe, o arquivo '%1' não pode ser criado agora.\r\n\r\nNão é possível fazer uma requisição neste momento.")
                  .arg(sim.Requisicao() + u8("IntPos.tmp")));
    EXPECT_TRUE(sim.Requisicoes().isEmpty());
}

TEST_F(TEFArquivos, SilentManagerIsStarted)
{
    auto &caixas = ScriptedMessageBoxes::current();
    SimuladorTEF sim;
    // With false the simulated manager stays silent until its program is started, which drives the
    // component through its activation path.
    sim.Inicia(false);
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(8);
    ASSERT_TRUE(tef.Requisita(i));
    EXPECT_EQ(sim.Inicios(), 1);
    ASSERT_FALSE(caixas.shown().isEmpty());
    EXPECT_EQ(caixas.shown()[0].text, u8("O gerenciador padrão não está ativo e será ativado automaticamente."));
    const auto reqs = sim.Requisicoes();
    // The activation goes ahead of the payment: the manager has to answer ATV before the CRT is
    // handed over, and the CRT must arrive only once.
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].Linhas.first(), u8("000-000 = ATV"));
    EXPECT_EQ(reqs[1].Linhas.first(), u8("000-000 = CRT"));
}

TEST_F(TEFArquivos, NeverAcknowledgingManagerEndsAfterThreeStarts)
{
    SimuladorTEF sim;
    // The scenario is chosen before Inicia so that even the first start already belongs to a
    // manager that never acknowledges.
    sim.Cenario = SimuladorTEF::NuncaConfirma;
    sim.Inicia(false);
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(9);
    EXPECT_THROW(tef.Requisita(i), EAbort);
    EXPECT_EQ(tef.Fins, QStringList{u8("Desculpe, o Gerenciador Padrão não pode ser ativado.\r\nO aplicativo será finalizado.")});
    QThread::msleep(100);   // the last start's mark
    EXPECT_EQ(sim.Inicios(), TEF::TTEF::MaxInicios);
    // The unanswered request must be withdrawn, or a manager started later would find it and
    // process a payment the till has given up.
    EXPECT_FALSE(QFile::exists(sim.Requisicao() + u8("IntPos.001")));
}

// The real end of the program, in a child process: its last box, then out with the count of
// starts as the exit code.
TEST_F(TEFArquivos, NeverAcknowledgingManagerEndsTheProgram)
{
    // The threadsafe style runs the test binary anew for the child instead of only forking, which
    // avoids inheriting locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner block destroys the component and the simulator before std::_Exit, which runs no
    // destructors. If any condition fails the child leaves with 100, which differs from the
    // expected number of starts.
    EXPECT_EXIT(
        {
            TEF::InstalaRelogioTEF(std::make_shared<RelogioRapido>());
            auto &caixas = ScriptedMessageBoxes::current();
            int inicios = 0;
            bool fim = false;
            {
                SimuladorTEF sim;
                sim.Cenario = SimuladorTEF::NuncaConfirma;
                sim.Inicia(false);
                TEF::TTEF tef(sim.Gestores());
                TEF::TInfoTEF i = Cartao(9);
                try {
                    // This is TTEF itself and not TEFTeste, so the component's own Finaliza runs,
                    // shows its box and marks the application as terminating.
                    tef.Requisita(i);
                } catch (const EAbort &) {
                    fim = true;
                }
                QThread::msleep(100);
                inicios = sim.Inicios();
            }
            const bool texto = !caixas.shown().isEmpty() &&
                               caixas.shown().last().text ==
                                   u8("Desculpe, o Gerenciador Padrão não pode ser ativado.\r\nO aplicativo será finalizado.");
            std::_Exit(fim && texto && Funcoes::ApplicationTerminating() ? inicios : 100);
        },
        ::testing::ExitedWithCode(TEF::TTEF::MaxInicios), "");
}

TEST_F(TEFArquivos, UntrustedProgramIsNotStarted)
{
    SimuladorTEF sim;
    sim.Inicia(false);
    ::chmod(QFile::encodeName(sim.Programa()).constData(), 0772);
    // Mode 0772 lets the group and all other users write the program file. The component then
    // refuses to run it and ends as if no manager had been found, with no start counted.
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(9);
    EXPECT_THROW(tef.Requisita(i), EAbort);
    ASSERT_EQ(tef.Fins.size(), 1);
    EXPECT_TRUE(tef.Fins[0].contains(u8("não é possível encontrar o aplicativo de Gerenciador Padrão:"))) << tef.Fins[0].toStdString();
    EXPECT_EQ(sim.Inicios(), 0);
    // ProgramaConfiavel returns the reason for a refusal as text, so a relative path must give a
    // non-empty result.
    EXPECT_FALSE(TEF::TTEF::ProgramaConfiavel(u8("gerenciador")).isEmpty()) << "a relative path";
}

TEST_F(TEFArquivos, StaleResponseIsDeleted)
{
    SimuladorTEF sim;
    sim.DeixaRespostaVelha(3);
    TEFTeste tef(sim.Gestores());
    TEF::TInfoTEF i = Cartao(12);
    // The file in the folder answers identification 3 while 12 is asked for, so the read fails and
    // the file is removed instead of being left to block the next exchange.
    EXPECT_FALSE(tef.LeResposta(i, 12));
    EXPECT_FALSE(QFile::exists(sim.Resposta() + u8("IntPos.001")));
    // The first stale file has just been deleted, so another is left to show that a whole request
    // also gets past it and returns the answer for 12.
    sim.DeixaRespostaVelha(3);
    sim.Inicia();
    ASSERT_TRUE(tef.Requisita(i));
    EXPECT_EQ(i.Identificacao, 12);
    EXPECT_EQ(i.Linhas, 3);
}

TEST_F(TEFArquivos, LocalCopyIsReadAfterACrash)
{
    SimuladorTEF sim;
    TEFTeste tef(sim.Gestores());
    // The simulator is never started and only the local copy exists, so the answer can come from
    // nowhere else. Reading it also puts the response back into the manager's folder, as the last
    // check shows.
    Grava(sim.Local() + u8("IntPos.001"), Resposta({u8("009-000 = 0"), u8("012-000 = 000777")}));
    TEF::TInfoTEF i = Cartao(7);
    ASSERT_TRUE(tef.LeResposta(i, 7));
    EXPECT_EQ(i.NSU, (TEF::TNumeroTEF{777, 6}));
    EXPECT_TRUE(QFile::exists(sim.Resposta() + u8("IntPos.001")));
}

TEST_F(TEFArquivos, LinkedOrForeignResponseIsIgnored)
{
    SimuladorTEF sim;
    TEFTeste tef(sim.Gestores());
    // The target is a well-formed response with the right identification, so the symbolic link is
    // the only reason left for refusing it.
    const QString alvo = sim.Pasta() + u8("/forjada");
    Grava(alvo, Resposta({u8("009-000 = 0")}));
    ASSERT_EQ(::symlink(QFile::encodeName(alvo).constData(),
                        QFile::encodeName(sim.Resposta() + u8("IntPos.001")).constData()), 0);
    TEF::TInfoTEF i = Cartao(7);
    EXPECT_FALSE(tef.LeResposta(i, 7));
    // Removing the path deletes the link and not its target, so the next file written there is a
    // regular one.
    QFile::remove(sim.Resposta() + u8("IntPos.001"));

    Grava(sim.Resposta() + u8("IntPos.001"), Resposta({u8("009-000 = 0")}));
    // Picks a user other than the one running the test: 65534 when running as root, otherwise 0.
    // Giving a file away normally needs root, hence the skip when chown fails. A group of -1
    // leaves the group as it is.
    const uid_t outro = ::getuid() == 0 ? 65534 : 0;
    if (::chown(QFile::encodeName(sim.Resposta() + u8("IntPos.001")).constData(), outro, gid_t(-1)) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_FALSE(tef.LeResposta(i, 7));
}

TEST_F(TEFArquivos, FileNameForSettingAside)
{
    SimuladorTEF sim;
    TEFTeste tef(sim.Gestores());
    const QString n = tef.NomeDeArquivo(1);
    EXPECT_TRUE(n.startsWith(sim.Resposta() + u8("~zq_")));
    EXPECT_TRUE(n.endsWith(u8(".tmp")));
    // The length after the folder is 25: 4 for "~zq_", 17 for the part that varies and 4 for
    // ".tmp".
    EXPECT_EQ(n.size() - sim.Resposta().size(), 4 + 17 + 4);
    EXPECT_EQ(TEF::TTEF::CodigoDaOperacao(u8("NCN")), TEF::OpNCN);
    // An unknown header gives -1 rather than an error, so callers must check for it.
    EXPECT_EQ(TEF::TTEF::CodigoDaOperacao(u8("XYZ")), -1);
}

} // namespace
