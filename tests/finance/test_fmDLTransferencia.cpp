// Transfers between bank and cash accounts on both engines: one launch with a settled debit and
// credit per line with a value, the refusals that write nothing, the lines that follow the one
// before them, and a cash withdrawal typed into the dialog as the operator does, with its
// voucher on the cash printer and one fiscal withdrawal per line.

#include "FixtureFinanceira.h"
#include "TestHelpers.h"
#include "core/db/DataBase.h"
#include "finance/ServicosFinanceiros.h"
#include "finance/fmDLTransferencia.h"
#include "platform/BibliotecaFiscal.h"
#include "platform/ImpressoraFiscalEmulada.h"
#include "printing/ImpressoraDoCaixa.h"
#include "printing/ImpressoraDoCaixa_IF.h"
#include "printing/ImpressoraDoCaixa_IFBM.h"
#include "printing/Impressoras.h"
#include "records/InfoRecebimento.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

using fmDLTransferencia::TLinhaDeValor;
using fmDLTransferencia::TTransferencia;

namespace {

// A cash printer on memory that notes the free documents it prints and the withdrawals and
// supplies it is asked to register as a fiscal one.
class CaixaDaTransferencia : public TImpressoraDoCaixa_MT {
public:
    // The MEM: device keeps the output in memory, and the flag decides what EhFiscal() answers, so
    // one class can play a fiscal or a plain printer.
    CaixaDaTransferencia(bool fiscal) : TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), 1), fiscal_(fiscal) {}
    // Notes the document as "title|text" and then lets the base class print it, so the normal
    // printing path still runs.
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int R1, bool Quebrar, int R2) override
    {
        documentos << Titulo + u'|' + Texto;
        TImpressoraDoCaixa_MT::ImprimeDocumento(Titulo, Texto, R1, Quebrar, R2);
    }
    bool EhFiscal() const override { return fiscal_; }
    // Records one entry per payment form, such as "Sangria 1 50.25", and does not call the base,
    // so the list holds exactly what was asked for, in order.
    void Sangria(const TAInfoRecebimento &Valores) override
    {
        for (const auto &v : Valores) fiscais << QStringLiteral("Sangria %1 %2").arg(v.FormaDePagamento).arg(v.Valor.toString());
    }
    // Counterpart for supplies. Its entries share the list with the withdrawals, so a supply
    // registered by mistake would break a comparison of fiscais.
    void Suprimento(const TAInfoRecebimento &Valores) override
    {
        for (const auto &v : Valores)
            fiscais << QStringLiteral("Suprimento %1 %2").arg(v.FormaDePagamento).arg(v.Valor.toString());
    }
    QStringList documentos, fiscais;

private:
    bool fiscal_;
};

// Fixture for the transfer tests: it adds a bank account as destination and the supplier a launch
// refers to, and offers helpers to build a transfer, count launches and catch a refusal. The
// transfer history is left out of SetUp on purpose, because one test needs to see what happens
// without it.
class Transferencia : public FinanceiroDb {
protected:
    void SetUp() override
    {
        FinanceiroDb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The installed cash printer is shared by the whole process; dropping it here and again in
        // TearDown keeps one test's printer out of the next.
        ImpressoraDoCaixa::Libera();
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (2, 'BANCO', 1, 'B')"));
        // the general supplier the program ensures at start-up: a transfer's launch names it
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (0, 'GERAL', 1)"));
    }
    void TearDown() override
    {
        // After a skip nothing was installed, so there is nothing to release.
        if (!IsSkipped()) ImpressoraDoCaixa::Libera();
        FinanceiroDb::TearDown();
    }
    // Called by the tests that need a transfer to go through. Without this row Grava refuses,
    // which the refusal test checks first.
    void historicoDeTransferencia()
    {
        conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
                          "('1.90', 'TRANSFERÊNCIA', '190', 1, 0, 210, 2147483647)"));
    }
    // Builds a valid transfer from account 1 to account 2 at a fixed time; a test changes just the
    // part it is about, such as equal accounts to provoke a refusal.
    static TTransferencia transferencia(QList<TLinhaDeValor> linhas, qint16 origem = 1, qint16 destino = 2)
    {
        TTransferencia t;
        t.Origem = origem, t.Destino = destino;
        t.Data = TDateTime::encode(2026, 12, 10, 9, 30);
        t.Memorando = u8("DEPÓSITO DO DIA");
        t.Linhas = std::move(linhas);
        return t;
    }
    int lancamentos() { return Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Lançamentos"))); }
    // Runs the action and returns the message of the Exception it throws. When nothing is thrown
    // the result is empty, so comparing it with the expected message fails instead of passing
    // unnoticed. Exceptions of other types go through to the test.
    template <typename F> static QString recusa(F f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return {};
    }
};

TEST_P(Transferencia, EachLineWithAValueWritesASettledPairUnderOneLaunch)
{
    if (IsSkipped()) return;
    historicoDeTransferencia();
    // Three lines with the middle one at zero: the outer two must be written and the gap must not
    // stop the third.
    const auto r = fmDLTransferencia::Grava(
        transferencia({{1, Currency::fromString(u8("100"))}, {2, Currency()}, {3, Currency::fromString(u8("20.5"))}}));
    EXPECT_EQ(lancamentos(), 1);
    // Two lines with a value times a debit and a credit each make four accounts, under the single
    // launch counted above.
    EXPECT_EQ(conta(), 4) << "the zero line writes nothing";
    // Grava hands back one debit per line written, so the zero line leaves no entry here either.
    ASSERT_EQ(r.Debitos.size(), 2);
    // The filter on DataDePagamento is part of the test: an account written without a payment date
    // would drop out and the list below would come up short.
    const TSqlRows linhas = conn().Select(
        u8("SELECT C.Natureza, C.ContaCorrente, C.FormaDePagamento, C.ValorDaConta, C.ValorPago, L.Histórico, L.Status "
           "FROM Contas C JOIN Lançamentos L ON C.Lançamento = L.Código WHERE C.DataDePagamento IS NOT NULL "
           "ORDER BY C.Código"));
    QStringList vistas;
    for (const auto &l : linhas.rows)
        vistas << QStringLiteral("%1 cc%2 fp%3 %4/%5 %6 %7")
                      .arg(Funcoes::VarAsInteger(l[0]))
                      .arg(Funcoes::VarAsInteger(l[1]))
                      .arg(Funcoes::VarAsInteger(l[2]))
                      .arg(Funcoes::VarAsCurrency(l[3]).toString(), Funcoes::VarAsCurrency(l[4]).toString(),
                           Funcoes::VarAsString(l[5]))
                      .arg(Funcoes::VarAsInteger(l[6]));
    // Read in code order, each debit on account 1 is followed by its credit on account 2 with the
    // same payment form, and the amount due equals the amount paid, as in 20.5/20.5.
    EXPECT_EQ(vistas, (QStringList{u8("-1 cc1 fp1 100/100 1.90 256"), u8("1 cc2 fp1 100/100 1.90 256"),
                                   u8("-1 cc1 fp3 20.5/20.5 1.90 256"), u8("1 cc2 fp3 20.5/20.5 1.90 256")}));
    // The transfer passed here has just the line of 100, while r comes from the two-line one. The
    // total of 100,00 therefore follows the lines given and not the 120,50 that was written.
    const QString relatorio = fmDLTransferencia::Relatorio(transferencia({{1, Currency::fromString(u8("100"))}}), r,
                                                           u8("CAIXA"), u8("BANCO"));
    EXPECT_TRUE(relatorio.contains(u8("SAQUE    001 CAIXA"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(u8("DEPÓSITO 002 BANCO"))) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains(u8("Valor Total:       100,00"))) << relatorio.toStdString();
}

// The steps are ordered so that one obstacle at a time is in the way: first no history, then equal
// accounts, then the missing right. The counts at the end cover all the attempts together.
TEST_P(Transferencia, RefusalsWriteNothing)
{
    if (IsSkipped()) return;
    const auto cem = Currency::fromString(u8("100"));
    // Must run before historicoDeTransferencia(), since this refusal depends on the history being
    // absent.
    EXPECT_EQ(recusa([&] { fmDLTransferencia::Grava(transferencia({{1, cem}})); }),
              u8("Por favor, informe um histórico analítico do tipo 'Transferência' na tabela de históricos."));
    historicoDeTransferencia();
    EXPECT_EQ(recusa([&] { fmDLTransferencia::Grava(transferencia({{1, cem}}, 1, 1)); }),
              u8("As Contas Correntes de origem e destino devem ser diferentes."));
    // without the right to settle, the dialog does not open and the program goes on
    Negados() << u8("opParcDBai_001");
    // The refusal has to come before the dialog is shown; a modal window that opened here would
    // wait for an operator who is not there.
    EXPECT_EQ(recusa([&] { fmDLTransferencia::TransferirValores(0); }),
              u8("Desculpe, usuário/computador não habilitado para baixar contas."));
    // Grava checks the right by itself, so code that writes a transfer without going through the
    // dialog is refused as well.
    EXPECT_EQ(recusa([&] { fmDLTransferencia::Grava(transferencia({{1, cem}})); }),
              u8("Desculpe, usuário/computador não habilitado para baixar contas."));
    // Neither a launch nor an account may remain, which also rules out a launch written before its
    // accounts were refused.
    EXPECT_EQ(lancamentos(), 0);
    EXPECT_EQ(conta(), 0);
}

TEST_P(Transferencia, ACashWithdrawalTypedIntoTheDialogPrintsItsVoucherAndTheFiscalWithdrawals)
{
    if (IsSkipped()) return;
    historicoDeTransferencia();
    conn().Execute(u8("INSERT INTO Conexões (Código) VALUES (95)"));
    // Login 95 gets its row in Conexões first, so the accounts that record ConexãoDoPagamento have
    // a login to refer to.
    Funcoes::InfoSessao().Sessao = 95;
    auto caixa = std::make_unique<CaixaDaTransferencia>(true);
    // Instala takes ownership of the printer, so this plain pointer is kept to read its lists
    // afterwards. It is valid as long as the printer stays installed, which is until TearDown.
    CaixaDaTransferencia *impressora = caixa.get();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    impressora->Sessao = 1;
    // Grants each option except those listed in Negados(), so the outcome does not depend on
    // rights stored in the database.
    TDireitos::UserAccessHook = [](const QString &opcao, const QString &) { return !Negados().contains(opcao); };
    // Queued before the dialog opens, because the question about the voucher is asked while the
    // call is still running.
    caixas().answer(Funcoes::IDYES);
    ServicosFinanceiros::TServicosFinanceiros servicos;
    // The first function opens the modal dialog and blocks until it closes; the second acts as the
    // operator while it is open. Passing -1 asks for a withdrawal, hence the title and the fixed
    // origin.
    JanelaModal::Com<T_fmDLTransferencia>([&] { servicos.TransferirValores(-1); }, [&](T_fmDLTransferencia *w) {
        EXPECT_EQ(w->windowTitle(), u8("Sangria"));
        EXPECT_FALSE(w->lcContaCorrenteOrigem->isEnabled()) << "the cash register's account is the origin";
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ContaCorrenteOrigem"))->AsInteger(), 1);
        // lines 3 to 7 wait for the line before them
        EXPECT_TRUE(w->lcFormaDePagamento[1]->isEnabled());
        EXPECT_FALSE(w->lcFormaDePagamento[2]->isEnabled());
        w->lcContaCorrenteDestino->setFocus();
        // Typing the first letter picks BANCO, and Tab leaves the box so that the choice reaches
        // the field checked next.
        Teclado::Digita(u8("B"));
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ContaCorrenteDestino"))->AsInteger(), 2);
        w->edData->setFocus();
        EXPECT_FALSE(w->tbParametros->FieldByName(u8("Data"))->IsNull()) << "entering the date fills it";
        digita(w, "edValor1", u8("50,25"));
        w->lcFormaDePagamento[1]->setFocus();
        Teclado::Digita(u8("C"));   // CHEQUE
        Teclado::Pressiona(Qt::Key_Tab);
        // The amount can be typed once its line has a payment form, so the form has to be chosen
        // first.
        EXPECT_TRUE(w->edValor[1]->isEnabled());
        digita(w, "edValor2", u8("10"));
        EXPECT_EQ(w->edTotal->text(), u8("60,25"));
        // lines 3 and 4 chosen, then line 3 cleared: line 4 goes with it, line 2 stays
        w->tbParametros->FieldByName(u8("FormaDePagamento3"))->SetAsInteger(3);
        w->tbParametros->FieldByName(u8("FormaDePagamento4"))->SetAsInteger(1);
        EXPECT_TRUE(w->lcFormaDePagamento[4]->isEnabled());
        w->tbParametros->FieldByName(u8("FormaDePagamento3"))->Clear();
        EXPECT_TRUE(w->tbParametros->FieldByName(u8("FormaDePagamento4"))->IsNull());
        for (int i = 4; i < 7; ++i) EXPECT_FALSE(w->lcFormaDePagamento[i]->isEnabled()) << i;
        EXPECT_FALSE(w->edValor[2]->isEnabled());
        EXPECT_EQ(w->tbParametros->FieldByName(u8("FormaDePagamento2"))->AsInteger(), 2);
        EXPECT_EQ(w->edTotal->text(), u8("60,25"));
        // Confirms the dialog: the transfer is written, the messages appear and the printing
        // follows, all before Com returns.
        w->buOK->click();
    });
    // Two boxes in this order: the success message, then the offer of a voucher. The ASSERT guards
    // first() and last() below.
    ASSERT_EQ(caixas().texts().size(), 2) << caixas().texts().join(u'|').toStdString();
    EXPECT_TRUE(caixas().texts().first().startsWith(u8("Transferência efetuada com sucesso.")));
    EXPECT_EQ(caixas().texts().last(), u8("Você quer imprimir um comprovante?"));
    ASSERT_EQ(impressora->documentos.size(), 1);
    EXPECT_TRUE(impressora->documentos.first().startsWith(u8("SANGRIA|"))) << impressora->documentos.first().toStdString();
    EXPECT_TRUE(impressora->documentos.first().contains(u8("RESPONSÁVEL")));
    // One entry per line with a value, under its payment form: 1 for the first line and 2 for the
    // cheque.
    EXPECT_EQ(impressora->fiscais, (QStringList{u8("Sangria 1 50.25"), u8("Sangria 2 10")}));
    EXPECT_EQ(conta(), 4);
    // the cash side is marked with this login so the session counts it
    EXPECT_EQ(Funcoes::VarAsInteger(valor(u8("SELECT COUNT(*) FROM Contas WHERE Natureza = -1 AND ContaCorrente = 1 "
                                              "AND ConexãoDoPagamento IS NOT NULL"))),
              2);
}

// The same withdrawal on the emulated fiscal printer: the voucher as a management report, then
// one withdrawal per line with a value, after the transfer was written.
TEST_P(Transferencia, ACashWithdrawalReachesTheEmulatedFiscalPrinterOncePerLine)
{
    if (IsSkipped()) return;
    historicoDeTransferencia();
    conn().Execute(u8("INSERT INTO Conexões (Código) VALUES (95)"));
    Funcoes::InfoSessao().Sessao = 95;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.path();
    {
        // The library's configuration file, written into the temporary folder so that the emulated
        // printer works entirely there.
        QFile ini(pasta + u8("/BEMAFI32.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Encoded with the codec of the fiscal libraries and not as UTF-8, because the path is
        // read back through that side.
        ini.write(Plataforma::CodecDasBibliotecas().encode(u8("[Sistema]\r\nPath=") + pasta + u8("\r\n")));
        // Closing flushes the text to disk before anything else opens the file.
        ini.close();
        ini.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Whatever library is asked for, the answer is the temporary folder, which leads the driver to
    // the emulator.
    Plataforma::TBibliotecaFiscal::DefineLocalizador([pasta](const QString &) { return pasta; });
    // Replaces the driver's waits with nothing, so the test does not sleep between commands.
    TImpressoraDoCaixa_IFBM::SetEspera([](int) {});
    ImpressoraDoCaixa_IF::SetRelogio([] { return TDateTime::now(); });
    Impressoras::EsvaziaCache();
    auto emulada = Plataforma::TImpressoraFiscalEmulada::Da(pasta);
    auto programacao = emulada->Programacao();
    programacao.FormasDePagamento[0] = u8("Dinheiro");
    programacao.FormasDePagamento[1] = u8("Cheque");
    // The payment forms were changed on a local object; they reach the emulator when it is handed
    // back here.
    emulada->Programa(programacao);
    ImpressoraDoCaixa::Instala(TImpressoraDoCaixa_IFBM::Cria(1, u8("MEM:"), 1));
    // Runs on any way out, including a failed ASSERT. The printer is released before its emulator
    // is forgotten, and since the guard is declared after dir, it runs before the folder is
    // deleted.
    const auto limpa = qScopeGuard([pasta] {
        ImpressoraDoCaixa::Libera();
        Plataforma::TImpressoraFiscalEmulada::Esquece(pasta);
        Plataforma::TBibliotecaFiscal::DefineLocalizador({});
        TImpressoraDoCaixa_IFBM::SetEspera({});
        ImpressoraDoCaixa_IF::SetRelogio({});
        Impressoras::EsvaziaCache();
    });

    caixas().answer(Funcoes::IDYES);
    ServicosFinanceiros::TServicosFinanceiros servicos;
    JanelaModal::Com<T_fmDLTransferencia>([&] { servicos.TransferirValores(-1); }, [&](T_fmDLTransferencia *w) {
        EXPECT_EQ(w->tbParametros->FieldByName(u8("ContaCorrenteOrigem"))->AsInteger(), 1);
        w->lcContaCorrenteDestino->setFocus();
        Teclado::Digita(u8("B"));
        Teclado::Pressiona(Qt::Key_Tab);
        // Entering the date box is enough, as it fills itself with a date on focus.
        w->edData->setFocus();
        digita(w, "edValor1", u8("50,25"));
        w->lcFormaDePagamento[1]->setFocus();
        Teclado::Digita(u8("C"));   // CHEQUE
        Teclado::Pressiona(Qt::Key_Tab);
        digita(w, "edValor2", u8("10"));
        w->buOK->click();
    });
    // The accounts are counted first, with the messages shown on failure, so a refused transfer is
    // not mistaken for a printing problem.
    EXPECT_EQ(conta(), 4) << caixas().texts().join(u'|').toStdString();
    // Da() with the same folder reaches the same emulator, whose paper roll holds what the driver
    // sent.
    const QString bobina = Plataforma::TImpressoraFiscalEmulada::Da(pasta)->Bobina();
    // Counting, and not just searching, catches a withdrawal registered twice as well as one that
    // is missing.
    EXPECT_EQ(bobina.count(u8("SANGRIA 50,25")), 1) << bobina.toStdString();
    EXPECT_EQ(bobina.count(u8("SANGRIA 10,00")), 1) << bobina.toStdString();
    // the voucher comes first, as a management report
    const qsizetype relatorio = bobina.indexOf(u8("RELATORIO GERENCIAL"));
    // Needed before the comparison: a missing report gives -1, which is less than any position and
    // would let the order check pass.
    ASSERT_GE(relatorio, 0) << bobina.toStdString();
    EXPECT_LT(relatorio, bobina.indexOf(u8("SANGRIA 50,25")));
}

// Runs the tests of this suite once per engine; without it none of them would run.
INSTANTIATE_ENGINES(Transferencia);

} // namespace
