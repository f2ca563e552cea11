// Cheque deposits on both engines: the bank's file against one written by hand; the rows of one
// cheque summed into one detail dated by the latest cheque date (the due date without one); the
// file named after the cash session and remittance; a cheque sent before moved but not written;
// the refusals, and a failure after the file was written, that leave neither a moved account nor
// a file; and the dialog as the operator fills it, with its voucher on the cash printer.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "collections/BankUtils.h"
#include "core/config/DadosDaEmpresa.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "finance/GanchosDeCobranca.h"
#include "finance/fmDLTransferencia_CH.h"
#include "printing/ImpressoraDoCaixa.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the cash printer. It notes title and text joined by '|' and then lets the base
// class print as usual, so a test can compare a whole voucher with a single string.
class CaixaDoDeposito : public TImpressoraDoCaixa_MT {
public:
    CaixaDoDeposito() : TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), 1) {}
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int R1, bool Quebrar, int R2) override
    {
        // The note is taken before the base class is called, so the document is on record whatever
        // the base then does with it.
        documentos << Titulo + u'|' + Texto;
        TImpressoraDoCaixa_MT::ImprimeDocumento(Titulo, Texto, R1, Quebrar, R2);
    }
    QStringList documentos;
};

// Both codes are exactly 34 characters long, delimiters included. The file tests read them back
// with mid(17, 34), so a code of another length would shift that comparison.
const QString kCMC7a = u"<00112345<0180001234>123456789012:"_s;
const QString kCMC7b = u"<23712345<0180005678>987654321098:"_s;

// The path starts from this source file, not from the working directory of the run, so the
// fixtures folder must still lie beside the tests folder's sources when the program is executed.
QString goldenFile() { return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(u"../fixtures/deposito/remessa_de_cheques.txt"_s); }

// Prepares what Deposita reads from outside its argument: the work folder, the check digit hooks,
// the registered form, two banks with their accounts, and the company's data. The rows for a
// deposit come from cheque() and the request itself from deposito().
class DepositoDeCheques_ : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // asked for here. Without this line the inserts below would run with no database ready.
        if (IsSkipped() || HasFatalFailure()) return;
        ImpressoraDoCaixa::Libera();
        ASSERT_TRUE(pasta_.isValid());
        // The trailing slash belongs to the setting. Files are expected below this folder, in
        // CH/001/ and the day, and arquivos() lists the same folder to see what a deposit left.
        Funcoes::InfoSessao().PastaDeTrabalho = pasta_.path() + u'/';
        // The digits are reached through replaceable hooks, which are globals. TearDown empties
        // all three again, so no later test finds them filled by this one.
        GanchosDeCobranca::DVAgencia = BankUtils::DVAgencia;
        GanchosDeCobranca::DVConta = BankUtils::DVConta;
        GanchosDeCobranca::DVAgencia_Conta = BankUtils::DVAgencia_Conta;
        // The registered form name stands for the operator's right to transfer cheques. When the
        // refusal test clears it, Deposita answers that the user is not enabled.
        DataBaseForm::AddDataForm(u"T_fmDLTransferencia_CH"_s, nullptr);
        conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (1, 'BANCO DO BRASIL'), (237, 'BRADESCO')"));
        // Account 2 has the agreement number 123456 on the second line of its parameters, after an
        // unrelated one, so the value has to be found by its key. Account 3 has no parameters and
        // serves the refusal of a bank not prepared for cheques.
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo, Banco, Agência, Conta, Parâmetros) "
                          "VALUES (2, 'BANCO', 1, 'B', 1, 1234, 56789, 'GERENTE=X\nREMESSA DE CHEQUES=123456'), "
                          "(3, 'OUTRO BANCO', 1, 'B', 237, 99, 4321, NULL)"));
        conn().Execute(u8("UPDATE Unidades SET RazãoSocial = 'BAR DO ZÉ LTDA', CNPJ = 12345678000195 WHERE Código = 1"));
        // Must follow the UPDATE above: company data read earlier would otherwise still be served
        // from memory, without the new name and CNPJ.
        Funcoes::EsqueceDadosDaEmpresa();
    }
    void TearDown() override
    {
        // A skipped test never got as far as installing these globals. The base TearDown below
        // runs in either case.
        if (!IsSkipped()) {
            ImpressoraDoCaixa::Libera();
            DataBaseForm::ClearDataForms();
            GanchosDeCobranca::DVAgencia = {};
            GanchosDeCobranca::DVConta = {};
            GanchosDeCobranca::DVAgencia_Conta = {};
            Funcoes::EsqueceDadosDaEmpresa();
        }
        FinanceiroDb::TearDown();
    }
    // A received, uncleared cheque in the cash account.
    qint32 cheque(const QString &cmc7, double quantia, QDate vencimento, QDate data = {}, int status = 0)
    {
        conn().Execute(u8("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) VALUES "
                          "(1, 0, 256, 7, '1.01', :E)"),
                       {QVariant::fromValue(TDateTime::encode(2026, 12, 1))});
        // The highest code is the row just inserted, because nobody else writes to the test's
        // database. This reads the same on both engines, with no engine-specific call for the last
        // key.
        const qint32 l = Funcoes::VarAsInteger(valor(u8("SELECT MAX(Código) FROM Lançamentos")));
        conn().Execute(u8("INSERT INTO Contas (Lançamento, Natureza, Status, DataDeVencimento, DataDeRecebimento, "
                          "FormaDePagamento, ContaCorrente, ValorDaConta) VALUES (:L, 1, 0, :V, :R, 2, 1, :Va)"),
                       {l, QVariant::fromValue(TDateTime::fromDate(vencimento)),
                        QVariant::fromValue(TDateTime::encode(2026, 12, 1)), quantia});
        const qint32 c = Funcoes::VarAsInteger(valor(u8("SELECT MAX(Código) FROM Contas")));
        // Bank, agency and number are the same for every cheque made here, so the CMC7 is what
        // tells two cheques apart. An omitted date is stored as NULL, which makes the due date
        // count, and status 32 marks a cheque as already sent.
        conn().Execute(u8("INSERT INTO Contas_CH (Conta, Status, CMC7, Banco, Agência, Número, Data) VALUES "
                          "(:C, :S, :M, 1, 1234, 1234567, :D)"),
                       {c, status, cmc7, data.isValid() ? QVariant::fromValue(TDateTime::fromDate(data)) : QVariant()});
        return c;
    }
    // The defaults describe the ordinary case: from account 1 to account 2 in cash session 12. A
    // session of 0 means none is open, and the file name then carries the time and the origin's
    // name instead.
    static DepositoDeCheques::TDeposito deposito(QList<qint32> contas, qint16 destino = 2, qint32 sessao = 12)
    {
        DepositoDeCheques::TDeposito d;
        d.Origem = 1;
        d.Destino = destino;
        d.Contas = std::move(contas);
        d.NomeDaOrigem = u"CAIXA 1"_s;
        d.SessaoDoCaixa = sessao;
        return d;
    }
    QStringList arquivos() const
    {
        QStringList r;
        // Hidden files and subfolders are included, so a temporary file left beside the real one
        // would show up and break the comparisons.
        QDirIterator it(pasta_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) r << QDir(pasta_.path()).relativeFilePath(it.next());
        return r;
    }
    int enviados() { return Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Contas_CH WHERE Status = 32"))); }
    // Gives the message of the refusal, or an empty text when nothing was thrown, so a deposit
    // that wrongly goes through fails the comparison with the expected message. Exceptions of
    // other types pass on to the test framework.
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
    // The framework builds a new fixture object for each test, so each one starts with an empty
    // folder, removed again with the object.
    QTemporaryDir pasta_;
};

} // namespace

// The bank's layout, field by field, against a file written by hand.
TEST(DepositoDeChequesArquivo, TheRecordsMatchTheFileWrittenByHand)
{
    Funcoes::TDadosDaEmpresa e;
    e.RazaoSocial = u"Bar do Zé Ltda"_s;
    e.Endereco = u"Rua das Flores"_s;
    e.Numero = 120;
    e.Complemento = u"Loja 2"_s;
    e.Cidade = u"São Paulo"_s;
    e.UF = u"SP"_s;
    // The postal code is a number, so its leading zero is not kept. Writing it as 01310100 would
    // make it an octal literal with another value.
    e.CEP = 1310100;
    e.CNPJ = 12345678000195;
    DepositoDeCheques::TRemessa r;
    r.Banco = 1;
    r.Agencia = 1234;
    r.Conta = 56789;
    // The digits are given ready-made because this test has no fixture and the hooks are not set.
    // An X for the account also covers a digit that is not a number.
    r.DVAgencia = u'3';
    r.DVConta = u'X';
    r.DescricaoDoBanco = u"Banco do Brasil"_s;
    r.Convenio = 123456;
    r.Numero = 37;
    r.Agora = TDateTime::encode(2026, 12, 10, 14, 30, 5);
    r.Cheques = {{kCMC7a, Currency::fromDouble(150.75), TDateTime::encode(2026, 12, 15)},
                 {kCMC7b, Currency::fromUnits(1000), TDateTime::encode(2026, 12, 20)}};
    QFile golden(goldenFile());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenFile().toStdString();
    // Latin-1 turns each byte into one character, so positions in the text are the byte columns of
    // the file, accents included.
    const QString esperado = QString::fromLatin1(golden.readAll());
    // Registros returns lines without their ends. The join puts CR LF between them and the last
    // one is added by hand, so the comparison covers the end of the file too.
    EXPECT_EQ(DepositoDeCheques::Registros(r, e).join(u"\r\n"_s) + u"\r\n"_s, esperado);

    // With a session the name is the remittance in six digits and the session in eight: 37 and 12
    // give 000037 and 00000012. Without one, the remittance is followed by the time to the minute,
    // 202612101430, and the origin stripped of spaces, hyphen and accents.
    const struct {
        qint32 remessa, sessao;
        const char *origem, *nome;
    } nomes[] = {
        {37, 12, "CAIXA 1", "zq_00003700000012.txt"},
        {1, 0, "Caixa 1 - Térreo", "zq_000001202612101430Caixa1Terreo.txt"},
    };
    for (const auto &n : nomes)
        EXPECT_EQ(DepositoDeCheques::NomeDoArquivo(n.remessa, n.sessao, r.Agora, QString::fromUtf8(n.origem)),
                  QString::fromUtf8(n.nome));
}

// Two accounts paid with one cheque are one detail of their sum, dated by the latest cheque
// date (the due date where the cheque has none); every cheque is marked sent and moved; the
// file is named after the session and the remittance number and ends its lines with CR LF.
TEST_P(DepositoDeCheques_, OneChequeOfTwoAccountsIsOneDetailAndEverythingMoves)
{
    if (IsSkipped()) return;
    // The first two rows share a CMC7 and should give 100 + 50.25 = 150.25, dated the 22nd, the
    // later of the 15th (cheque date) and the 22nd (due date). The third is dated the 6th by its
    // cheque, not the 5th when it falls due.
    const qint32 a = cheque(kCMC7a, 100, {2026, 12, 20}, {2026, 12, 15});
    const qint32 b = cheque(kCMC7a, 50.25, {2026, 12, 22});   // no cheque date: the due date counts
    const qint32 c = cheque(kCMC7b, 30, {2026, 12, 5}, {2026, 12, 6});
    // The deposit draws its remittance number from this sequence, so the next one is 37. The
    // dialog test leaves the sequence alone and gets 1.
    DataBase::Seq_ID(u"#DPCH"_s, QString(), 36, 0);   // the last remittance was 36
    const QString nome = DepositoDeCheques::Deposita(deposito({a, b, c}));
    const QString dia = QDate::currentDate().toString(u"yyyy.MM.dd"_s);
    EXPECT_EQ(arquivos(), QStringList{u"CH/001/"_s + dia + u"/zq_00003700000012.txt"_s});
    EXPECT_EQ(QFileInfo(nome).fileName(), u"zq_00003700000012.txt"_s);
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromLatin1(f.readAll());
    ASSERT_TRUE(texto.endsWith(u"\r\n"_s));
    // The final CR LF is cut off first, or the split would add an empty seventh element.
    const QStringList linhas = texto.chopped(2).split(u"\r\n"_s);
    // Two lines come before the details and two after them, so two cheques make six lines.
    ASSERT_EQ(linhas.size(), 6);
    for (const QString &l : linhas) EXPECT_EQ(l.size(), 240);
    EXPECT_EQ(linhas[1].mid(32, 9), u"000123456"_s) << "the agreement of the account's parameters";
    EXPECT_EQ(linhas[0].mid(52, 20), u"0123430000000567892 "_s) << "agency, account and their digits";
    EXPECT_EQ(linhas[2].mid(17, 34), kCMC7a);
    // Fifteen digits of amount in cents are followed by eight of date as day, month and year:
    // 000000000015025 and 22122026.
    EXPECT_EQ(linhas[2].mid(65, 23), u"00000000001502522122026"_s) << "150.25 on the latest date";
    EXPECT_EQ(linhas[3].mid(17, 34), kCMC7b);
    EXPECT_EQ(linhas[3].mid(65, 23), u"00000000000300006122026"_s);
    // The total is 150.25 + 30 = 180.25, in cents. The closing 2 counts details, not the three
    // accounts, and the opening 4 agrees with the lines from linhas[1] to linhas[4].
    EXPECT_EQ(linhas[4].mid(17, 30), u"000004000000000000018025000002"_s);
    // The mark goes on the cheque row of each account, so the two accounts behind one detail are
    // both marked.
    EXPECT_EQ(enviados(), 3);
    // A transfer changes the account where the cheque is held and nothing else here: it stays
    // unpaid and remains a receivable.
    EXPECT_EQ(conta("ContaCorrente = 2 AND DataDePagamento IS NULL AND Natureza = 1"), 3);
    EXPECT_EQ(conta("ContaCorrente = 1"), 0);
    EXPECT_TRUE(DepositoDeCheques::Mensagem(nome).startsWith(u"Transferência de cheques efetuada com sucesso.\r\n\r\n"
                                                             "Arquivo remessa gravado em:\r\n'"_s));
}

// A cheque sent in an earlier file moves with the others but is not written again; with only
// sent cheques ticked they move and no file is written.
TEST_P(DepositoDeCheques_, AChequeSentBeforeMovesButIsNotWrittenAgain)
{
    if (IsSkipped()) return;
    const qint32 a = cheque(kCMC7a, 100, {2026, 12, 20}, {}, 32);
    const qint32 b = cheque(kCMC7b, 40, {2026, 12, 20});
    // Session 0 makes the name end in the origin, CAIXA 1 without its space, which is checked
    // below because the time in the middle is not fixed.
    const QString nome = DepositoDeCheques::Deposita(deposito({a, b}, 2, 0));
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    const QStringList linhas = QString::fromLatin1(f.readAll()).chopped(2).split(u"\r\n"_s);
    // Four fixed lines and one detail. The cheque that entered with status 32 adds none.
    ASSERT_EQ(linhas.size(), 5);
    EXPECT_EQ(linhas[2].mid(17, 34), kCMC7b);
    EXPECT_TRUE(QFileInfo(nome).fileName().endsWith(u"CAIXA1.txt"_s)) << nome.toStdString();
    EXPECT_EQ(conta("ContaCorrente = 2"), 2);

    const qint32 c = cheque(kCMC7a, 10, {2026, 12, 20}, {}, 32);
    // An empty name tells the caller that nothing was written, and Mensagem then leaves out the
    // part about the file.
    EXPECT_EQ(DepositoDeCheques::Deposita(deposito({c})), QString());
    EXPECT_EQ(arquivos().size(), 1);
    EXPECT_EQ(conta("ContaCorrente = 2"), 3);
    EXPECT_EQ(DepositoDeCheques::Mensagem(QString()), u"Transferência de cheques efetuada com sucesso."_s);
}

// Each refusal, and a failure after the file was built (an account settled by another station
// meanwhile), moves nothing, marks nothing and leaves no file behind.
TEST_P(DepositoDeCheques_, RefusalsAndAFailureAfterTheFileLeaveNothing)
{
    if (IsSkipped()) return;
    const qint32 a = cheque(kCMC7a, 100, {2026, 12, 20});
    const qint32 b = cheque(kCMC7b, 40, {2026, 12, 20});
    // Account b is settled directly in the database, so the list handed to Deposita still names an
    // account that is no longer open.
    conn().Execute(u8("UPDATE Contas SET DataDePagamento = :D, ValorPago = ValorDaConta WHERE Código = :C"),
                   {QVariant::fromValue(TDateTime::encode(2026, 12, 9)), b});
    struct Caso {
        DepositoDeCheques::TDeposito d;
        bool semDireito;
        QString mensagem;
    };
    // The first four cases stop at a condition of the request itself. In the last, a is open and
    // only b is not, so the check that no account reached account 2 shows that a was not left
    // moved on its own.
    const Caso casos[] = {
        {deposito({a}, 3), false, u"Desculpe, banco não preparado para o envio de cheques."_s},
        {deposito({a}, 1), false, u"Por favor, informe as contas correntes origem e destino dever ser diferentes."_s},
        {deposito({}), false, u"Por favor, selecione as contas para a baixa."_s},
        {deposito({a}), true, u"Desculpe, usuário não habilitado para transferir cheques."_s},
        {deposito({a, b}), false,
         u"Desculpe, a conta "_s + FuncoesGerais::MultID(b)
             + u" não está mais em aberto na conta corrente de origem. Nenhum cheque foi transferido."_s},
    };
    for (const Caso &c : casos) {
        // The right to transfer is set anew for each case, so the one without it does not affect
        // the next. Since no case may move anything, all but the empty one can use the same cheque
        // a.
        DataBaseForm::ClearDataForms();
        if (!c.semDireito) DataBaseForm::AddDataForm(u"T_fmDLTransferencia_CH"_s, nullptr);
        EXPECT_EQ(recusa([&] { DepositoDeCheques::Deposita(c.d); }), c.mensagem);
        // An open transaction left by a refusal would swallow the work of the next case and could
        // hide a partial change.
        EXPECT_FALSE(conn().InTransaction());
        EXPECT_EQ(arquivos(), QStringList()) << c.mensagem.toStdString();
        EXPECT_EQ(enviados(), 0);
        EXPECT_EQ(conta("ContaCorrente = 2"), 0);
    }
}

// The operator picks the origin, lists its cheques with "+", unticks one, picks the bank and
// confirms: one cheque moves, the message names the file and the open session's cash printer
// prints the same text.
TEST_P(DepositoDeCheques_, TheDialogDepositsTheTickedChequesAndPrintsTheVoucher)
{
    if (IsSkipped()) return;
    cheque(kCMC7a, 100, {2026, 12, 20});
    const qint32 b = cheque(kCMC7b, 40.5, {2026, 12, 21});
    conn().Execute(u8("INSERT INTO Conexões (Código) VALUES (95)"));
    Funcoes::InfoSessao().Sessao = 95;
    auto caixa = std::make_unique<CaixaDoDeposito>();
    // The plain pointer is taken before ownership passes to Instala. It stays usable until
    // TearDown calls Libera, after the last check.
    CaixaDoDeposito *impressora = caixa.get();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    // The printer's session supplies the 00000012 in the file name expected at the end.
    impressora->Sessao = 12;
    T_fmDLTransferencia_CH dialogo;
    // exec() does not return while the dialog is open, so the operator's steps run in the second
    // function, which receives the window. The dialog object outlives exec(), and its ticked
    // accounts and file name are read afterwards.
    JanelaModal::Com<T_fmDLTransferencia_CH>([&] { dialogo.exec(); },
                                             [&](T_fmDLTransferencia_CH *w) {
                                                 EXPECT_EQ(w->tbParametros->FieldByName(u"ContaCorrenteOrigem"_s)->AsInteger(), 1)
                                                     << "the cash register's account";
                                                 EXPECT_FALSE(w->edData->text().isEmpty());
                                                 QTest::mouseClick(w->buBuscar, Qt::LeftButton);
                                                 ASSERT_EQ(w->lbContas->count(), 2);
                                                 EXPECT_TRUE(w->lbContas->item(0)->text().startsWith(kCMC7a));
                                                 // Both cheques come ticked: 100 + 40.50. Unticking
                                                 // the first below leaves 40.50, and the caption
                                                 // changes to the singular.
                                                 EXPECT_EQ(w->lbSelecionado->text(), u"Selecionados: 2   140,50"_s);
                                                 w->lbContas->setFocus();
                                                 w->lbContas->setCurrentRow(0);
                                                 Teclado::Pressiona(Qt::Key_Space);
                                                 EXPECT_EQ(w->lbSelecionado->text(), u"Selecionado: 1   40,50"_s);
                                                 w->lcContaCorrenteDestino->setFocus();
                                                 // Of the two bank accounts set up here, BANCO begins
                                                 // with B and OUTRO BANCO does not. The Tab then
                                                 // leaves the field before the parameter is read.
                                                 Teclado::Digita(u"B"_s);
                                                 Teclado::Pressiona(Qt::Key_Tab);
                                                 ASSERT_EQ(w->tbParametros->FieldByName(u"ContaCorrenteDestino"_s)->AsInteger(), 2);
                                                 // The answer is queued before the click because the
                                                 // message box opens inside click(), which would
                                                 // otherwise wait for a reply.
                                                 caixas().answer(Funcoes::IDOK);
                                                 w->buOK->click();
                                             });
    ASSERT_EQ(caixas().texts().size(), 1) << caixas().texts().join(u'|').toStdString();
    EXPECT_TRUE(caixas().texts().first().contains(u"zq_"_s));
    EXPECT_EQ(dialogo.Marcadas(), QList<qint32>{b});
    EXPECT_EQ(conta("ContaCorrente = 2"), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT ContaCorrente FROM Contas WHERE Código = :C"), {b})), 2);
    ASSERT_EQ(impressora->documentos.size(), 1);
    // The voucher's body must be the very text shown in the box, so the expected value is built
    // from the box and not typed again.
    EXPECT_EQ(impressora->documentos.first(), u"TRANSFERÊNCIA|"_s + caixas().texts().first());
    EXPECT_TRUE(dialogo.Arquivo.endsWith(u"zq_00000100000012.txt"_s)) << dialogo.Arquivo.toStdString();
}

// Runs the fixture's tests once per engine. The layout test above is a plain TEST, needs no
// database and runs once.
INSTANTIATE_ENGINES(DepositoDeCheques_);
