// The payment split without its windows: instalments of a plan with the remainder on the
// first, the re-spread after an edit, card instalments on working days, the cash slot's one
// line, and the account records GetContas makes with the change taken out of the cash lines;
// then the business date and the till's cash account it reads.

#include "Dinheiro.h"
#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "TestHelpers.h"
#include "cash/FuncoesCaixa.h"
#include "cash/UNPagamento.h"
#include "cash/UNPagamento_DL.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesGravaContas.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"

#include <memory>

namespace {

using FuncoesGrava::TAInfoConta;
using FuncoesGrava::TInfoConta;
using FuncoesInfo::TInfoPlanoDePagamento;

TDateTime dia(int a, int m, int d, int h = 0, int n = 0) { return TDateTime::encode(a, m, d, h, n); }

// A cash register with an open session and a cash account.
class CaixaAberto : public TInterfaceDoCaixa {
public:
    // Takes the session's opening time as a parameter, so a test can open the register today or on
    // an earlier day. The account given here is what ContaCorrente() returns for the register's
    // lifetime.
    CaixaAberto(int conta, TDateTime abertura) : conta_(conta)
    {
        Computador = 1;
        Sessao = 1;
        AberturaDaSessao = abertura;
    }
    int ContaCorrente() const override { return conta_; }

private:
    int conta_;
};

// Payment forms 1 cash, 2 cheque (change allowed), 3 card, 4 voucher, 5 slip.
class UNPagamentoTeste : public SchemaDatabaseTest {
protected:
    // The base SetUp may skip the test, and GoogleTest does not leave this function by itself when
    // that happens, so the IsSkipped() check has to come before anything that uses conn().
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (1, 'CAIXA 1', 1, 'C')"));
        // The form code is not the species. Forms 1 to 3 have species 1 to 3, but the voucher,
        // form 4, has species 7, and the slip, form 5, has species 4. The tests pass form codes to
        // plano(), while their comments speak of species.
        conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Troco) VALUES "
                          "(1, 'DINHEIRO', 'DIN', 1, 1), (2, 'CHEQUE', 'CHQ', 2, 1), (3, 'CARTÃO', 'CAR', 3, 0), "
                          "(4, 'TÍQUETE', 'TIQ', 7, 0), (5, 'BOLETO', 'BOL', 4, 0)"));
        // State held outside the fixture is reset here, after the rows are inserted and before the
        // payment module is built, so a test does not start with what an earlier one left.
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        Funcoes::ResetFeriados();
        ImpressoraDoCaixa::Libera();
        m = std::make_unique<T_UNPagamento>();
        // Replaces the real dialog with a counter. No window opens, and a test can check how many
        // times the module asked for one.
        m->MostraDialogo = [this](T_UNPagamento &) { ++dialogos; };
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            m.reset();
            ImpressoraDoCaixa::Libera();
            // The test of the business date installs a clock that captures an element of its local
            // array by reference. Putting an empty function back here keeps a later test from
            // calling it once that array is gone.
            FuncoesCaixa::SetRelogio({});
            Funcoes::SetHolidayReader({});
            Funcoes::ResetFeriados();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGrava::FinalizaFuncoesGrava();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The form number also serves as the plan code. Dias is the wait before the first instalment
    // and Dias2 the gap between the following ones: with 1 and 3, a sale on the 11th falls due on
    // the 12th, 15th and 18th.
    static TInfoPlanoDePagamento plano(qint16 forma, qint16 parcelas, qint16 dias = 0, qint16 dias2 = 30,
                                       bool contas = true)
    {
        TInfoPlanoDePagamento p;
        p.Codigo = forma;
        p.Descricao = QStringLiteral("PLANO");
        p.Ativo = true;
        p.Contas = contas;
        p.Parcelas = parcelas;
        p.Dias = dias;
        p.Dias2 = dias2;
        p.FormaDePagamento = forma;
        return p;
    }
    // Returns a reference into infos, so a test can change the slot in place and define it again.
    // The number indexes an array of four and must stay between 0 and 3. Natureza is 1 for a
    // receivable and -1 for a payable.
    TInfoPagamento &slot(quint8 sp, const TInfoPlanoDePagamento &p, const char *valor, qint16 natureza = 1)
    {
        TInfoPagamento &i = infos[sp];
        // Starts from an empty record, so a holder or a window field left by an earlier use of the
        // same slot does not carry over.
        i = TInfoPagamento();
        i.SP = sp;
        i.Natureza = natureza;
        i.Valor = cur(valor);
        i.Plano = p;
        return i;
    }
    // Value and due day of each line of a slot, in table order.
    QList<Currency> valores(quint8 sp) const
    {
        // Rows are read by index, counted from 0, rather than by moving the table's current
        // record. That matters to the test that checks RecNo() after calling this.
        QList<Currency> r;
        TMemTable *t = m->tbPagamentos;
        for (int i = 0; i < t->RecordCount(); ++i)
            if (t->RowValue(i, t->FieldByName(UNPagamento::fSP)).toInt() == sp)
                r << t->RowValue(i, t->FieldByName(UNPagamento::fValor)).value<Currency>();
        return r;
    }
    QList<QDate> vencimentos(quint8 sp) const
    {
        QList<QDate> r;
        TMemTable *t = m->tbPagamentos;
        for (int i = 0; i < t->RecordCount(); ++i)
            if (t->RowValue(i, t->FieldByName(UNPagamento::fSP)).toInt() == sp)
                r << t->RowValue(i, t->FieldByName(UNPagamento::fDataDeVencimento)).value<TDateTime>().date();
        return r;
    }
    // The operator edits line n (1-based) of the table to a value and posts it.
    void edita(int n, const char *valor)
    {
        // SetRecNo counts from 1, unlike RowValue, which counts from 0. The new value only takes
        // effect with Post, and it is after the Post that the tests look for the re-spread on the
        // other lines.
        m->tbPagamentos->SetRecNo(n);
        m->tbPagamentos->Edit();
        m->Campo(UNPagamento::fValor)->SetAsCurrency(cur(valor));
        m->tbPagamentos->Post();
    }
    void abreCaixa(int conta = 1)
    {
        // The default account 1 is the one SetUp inserts. Opening the session now keeps it on the
        // current day, and Instala takes over ownership of the register.
        ImpressoraDoCaixa::Instala(std::make_unique<CaixaAberto>(conta, TDateTime::now()));
    }

    std::unique_ptr<T_UNPagamento> m;
    // Kept in the fixture so that the references returned by slot() stay valid for the whole test.
    TInfoPagamento infos[4];
    int dialogos = 0;
};

// The share is cut down to whole cents and what is missing goes on the first line. 0.05 in three
// gives 0.01 each with 0.02 over, so the first gets 0.03; rounding to the nearest cent would have
// given 0.02 each and a total of 0.06.
TEST_P(UNPagamentoTeste, InstalmentsGiveTheRemainderOfTheDivisionToTheFirst)
{
    struct Caso {
        const char *valor;
        QList<Currency> parcelas;
    } casos[] = {
        {"100.00", {cur("33.34"), cur("33.33"), cur("33.33")}},
        {"0.05", {cur("0.03"), cur("0.01"), cur("0.01")}},
        {"90.00", {cur("30.00"), cur("30.00"), cur("30.00")}},
    };
    for (const Caso &c : casos) {
        m->Limpa();
        m->DefinePagamento(slot(1, plano(4, 3), c.valor));
        EXPECT_EQ(valores(1), c.parcelas) << c.valor;
        // The lines must add up to the slot's value exactly, however uneven the division was.
        EXPECT_EQ(m->ValorDasParcelas({}, 1), cur(c.valor)) << c.valor;
    }
    // vouchers never need the dialog
    EXPECT_EQ(dialogos, 0);
}

// With 50.00 on the first of three lines, the other 50.00 is split into 25.00 and 25.00. With
// 120.00 nothing is left to spread, so the later lines keep 33.33 each. An edit of the last line
// has no line after it, and the sum simply becomes 76.67.
TEST_P(UNPagamentoTeste, AnEditedInstalmentSpreadsWhatIsLeftOverTheLinesAfterIt)
{
    struct Caso {
        const char *nome;
        int linha;
        const char *valor;
        QList<Currency> esperado;
        // Tells whether the edit also moves the due dates of the later lines. In these cases that
        // goes together with a new spread of the values.
        bool redatado;
    } casos[] = {
        {"first to 50.00", 1, "50.00", {cur("50.00"), cur("25.00"), cur("25.00")}, true},
        {"first to 120.00", 1, "120.00", {cur("120.00"), cur("33.33"), cur("33.33")}, false},
        {"last lower", 3, "10.00", {cur("33.34"), cur("33.33"), cur("10.00")}, false},
    };
    for (const Caso &c : casos) {
        m->Limpa();
        TInfoPagamento &i = slot(1, plano(4, 3, 0, 10), "100.00");
        m->DefinePagamento(i);
        const QList<QDate> antes = vencimentos(1);
        // the operator moves the first due date; the spread counts from the posted line
        m->tbPagamentos->SetRecNo(c.linha);
        m->tbPagamentos->Edit();
        // Moves the date by 5 days while the plan's gap is 10, so dates counted from the posted
        // line, 15 and 25 days after the old first date, differ from the old ones at 10 and 20.
        m->Campo(UNPagamento::fDataDeVencimento)->SetAsDateTime(TDateTime::fromDate(antes[0].addDays(5)));
        m->Campo(UNPagamento::fValor)->SetAsCurrency(cur(c.valor));
        m->tbPagamentos->Post();
        EXPECT_EQ(valores(1), c.esperado) << c.nome;
        const QList<QDate> depois = vencimentos(1);
        if (c.redatado) {
            EXPECT_EQ(depois[1], depois[0].addDays(10)) << c.nome;
            EXPECT_EQ(depois[2], depois[0].addDays(20)) << c.nome;
        } else {
            // Only the second line is compared, because in the last case the third is the one the
            // test itself has redated.
            EXPECT_EQ(depois[1], antes[1]) << c.nome;
        }
        EXPECT_EQ(m->tbPagamentos->RecNo(), c.linha) << c.nome << ": the posted line stays current";
    }
}

// Two card instalments of 50.00 with the first edited to 70.00: the receivable keeps 50.00 on the
// second, so the sum becomes 120.00, while the payable lowers it to 30.00 and still totals 100.00.
TEST_P(UNPagamentoTeste, AReceivableCardSlotIsNeverSpreadAgainButAPayableOneIs)
{
    for (qint16 natureza : {1, -1}) {
        m->Limpa();
        m->DefinePagamento(slot(1, plano(3, 2), "100.00", natureza));
        edita(1, "70.00");
        EXPECT_EQ(valores(1), (QList<Currency>{cur("70.00"), natureza == 1 ? cur("50.00") : cur("30.00")}))
            << natureza;
    }
}

// The plain dates are the 12th, 15th and 18th. Saturday the 12th moves to Monday the 14th and the
// holiday on the 15th to the 16th. Counting from the moved dates would have put the second on the
// 17th, so each move must leave the next count alone.
TEST_P(UNPagamentoTeste, CardInstalmentsFallOnWorkingDaysCountingFromTheUnmovedDate)
{
    // Friday 11/12/2026 at ten; the plan's first instalment a day later (Saturday), then
    // every three days; Tuesday 15/12 is a holiday.
    FuncoesCaixa::SetRelogio([] { return dia(2026, 12, 11, 10); });
    // The holiday list has to be in place before DefinePagamento, which works out the due dates.
    Funcoes::SetHolidayReader([] { return std::vector<TDateTime>{dia(2026, 12, 15)}; });
    m->DefinePagamento(slot(1, plano(3, 3, 1, 3), "90.00"));
    EXPECT_EQ(vencimentos(1), (QList<QDate>{QDate(2026, 12, 14), QDate(2026, 12, 16), QDate(2026, 12, 18)}));
    // other species keep the plain dates
    m->DefinePagamento(slot(2, plano(5, 3, 1, 3), "90.00"));
    EXPECT_EQ(vencimentos(2), (QList<QDate>{QDate(2026, 12, 12), QDate(2026, 12, 15), QDate(2026, 12, 18)}));
    // species 3 and 4 number their instalments
    TMemTable *t = m->tbPagamentos;
    // Row 2 is the third line of the card slot, which was defined first, so it must read
    // instalment 3 of 3.
    EXPECT_EQ(t->RowValue(2, t->FieldByName(UNPagamento::fParcela)).toInt(), 3);
    EXPECT_EQ(t->RowValue(2, t->FieldByName(UNPagamento::fParcelas)).toInt(), 3);
}

TEST_P(UNPagamentoTeste, ACashSlotKeepsOneLineAndAPlanWithoutAccountsNone)
{
    // A one-field table in memory plays the part of the sale window's value field. The appended
    // record is left open so that the field can be written.
    TMemTable janela;
    janela.AddFieldDef(QStringLiteral("Valor"), TFieldType::Currency);
    janela.CreateDataSet();
    janela.Append();
    TField *campo = janela.FieldByName(QStringLiteral("Valor"));

    FuncoesCaixa::SetRelogio([] { return dia(2026, 12, 11, 10); });
    TInfoPagamento &dinheiro = slot(1, plano(1, 1), "30.00");
    dinheiro.Campo = campo;
    m->DefinePagamento(dinheiro);
    // Changes the same slot and defines it again. The earlier line of 30.00 must be replaced by
    // one of 45.00, not joined by a second.
    dinheiro.Valor = cur("45.00");
    m->DefinePagamento(dinheiro);
    EXPECT_EQ(valores(1), QList<Currency>{cur("45.00")});
    EXPECT_EQ(vencimentos(1), QList<QDate>{QDate(2026, 12, 11)});
    // The test has not written to this field yet, so the 45.00 can only have come from
    // DefinePagamento.
    EXPECT_EQ(campo->AsCurrency(), cur("45.00"));

    TInfoPagamento &convenio = slot(2, plano(5, 2, 0, 30, false), "20.00");
    // The field gets 20.00 by hand first. With no lines in the slot their sum would be zero, and
    // the check below shows that this zero is not written over the value.
    campo->SetAsCurrency(cur("20.00"));
    convenio.Campo = campo;
    m->DefinePagamento(convenio);
    EXPECT_TRUE(valores(2).isEmpty());
    EXPECT_EQ(campo->AsCurrency(), cur("20.00"));
    // The plan without accounts uses the slip form too, yet it opens no dialog: the slip's
    // question depends on the plan making accounts.
    EXPECT_EQ(dialogos, 0);

    // a slip plan always asks for its details
    m->DefinePagamento(slot(3, plano(5, 1), "10.00"));
    EXPECT_EQ(dialogos, 1);
}

// The change of 20.00 uses up the first line's 10.00 and takes the other 10.00 from the second,
// leaving 40.00. The emptied line still yields a record, with nature 0, zero values and the lowest
// status bit set, so callers must expect such entries in the list.
TEST_P(UNPagamentoTeste, ChangeComesOutOfTheCashLinesFirst)
{
    abreCaixa();
    m->DefinePagamento(slot(1, plano(1, 1), "10.00"));
    m->DefinePagamento(slot(2, plano(1, 1), "50.00"));
    TAInfoConta contas;
    m->GetContas(contas, 1, cur("20.00"), {});
    ASSERT_EQ(contas.size(), 2);
    EXPECT_EQ(contas[0].Status & 1, 1);
    EXPECT_EQ(contas[0].Natureza, 0);
    EXPECT_EQ(contas[0].ValorDaConta, Currency());
    EXPECT_EQ(contas[0].ValorPago, Currency());
    EXPECT_EQ(contas[1].Natureza, 1);
    EXPECT_EQ(contas[1].ValorDaConta, cur("40.00"));
    EXPECT_EQ(contas[1].ValorPago, cur("40.00"));
    // The account comes from the register installed by abreCaixa, and cash counts as paid at once,
    // so the payment date is filled in as well.
    EXPECT_EQ(contas[1].ContaCorrente, 1);
    EXPECT_FALSE(contas[1].DataDePagamento.isNull());
}

// A cheque cannot be reduced, so it keeps its full 100.00 and the change of 10.00 becomes a second
// record: cash form, nature -1, out of the register's account. With no register there is no
// account to take it from, and GetContas throws.
TEST_P(UNPagamentoTeste, ChangeOverAChequeIsPaidOutOfTheDrawerOnlyWithACashAccount)
{
    for (bool comCaixa : {true, false}) {
        // The pass without a register comes second, so the one installed by the first pass must be
        // released here.
        ImpressoraDoCaixa::Libera();
        if (comCaixa) abreCaixa(1);
        m->Limpa();
        m->DefinePagamento(slot(1, plano(2, 1), "100.00"));
        TAInfoConta contas;
        if (!comCaixa) {
            try {
                m->GetContas(contas, 1, cur("10.00"), {});
                ADD_FAILURE() << "change was paid without a cash account";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), u8("Desculpe, troco não habilitado para computadores sem caixa configurado."));
            }
            // After the exception there are no records to check.
            continue;
        }
        m->GetContas(contas, 1, cur("10.00"), {});
        ASSERT_EQ(contas.size(), 2);
        EXPECT_EQ(contas[0].ValorDaConta, cur("100.00"));
        const TInfoConta &t = contas[1];
        EXPECT_EQ(t.Natureza, -1);
        EXPECT_EQ(t.Status, 16384);
        EXPECT_EQ(t.FormaDePagamento, 1);
        EXPECT_EQ(t.ValorDaConta, cur("10.00"));
        EXPECT_EQ(t.ValorPago, cur("10.00"));
        EXPECT_EQ(t.ContaCorrente, 1);
    }
}

// The code mixes leading zeros with a letter, so treating it as a number anywhere between the
// field, the account record and the table would change it.
TEST_P(UNPagamentoTeste, ACardAuthorisationWithLettersAndLeadingZerosReachesTheCardRowWhole)
{
    abreCaixa();
    m->DefinePagamento(slot(1, plano(3, 1), "25.00"));
    m->tbPagamentos->First();
    m->tbPagamentos->Edit();
    m->Campo(UNPagamento::fTitular)->SetAsString(QStringLiteral("JOSE"));
    m->Campo(UNPagamento::fAutorizacao)->SetText(QStringLiteral("00A123"));
    m->tbPagamentos->Post();
    TAInfoConta contas;
    m->GetContas(contas, 1, {}, {});
    ASSERT_EQ(contas.size(), 1);
    ASSERT_TRUE(contas[0].TemCartao);
    EXPECT_EQ(contas[0].CC.Autorizacao, u8("00A123"));

    conn().Execute(u8("INSERT INTO Históricos (Código, Descrição, Nível, Analítico) VALUES ('1', 'VENDAS', '1', 1)"));
    // The entry and the history it refers to are inserted before the account, which is linked to
    // entry 20000 below.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Histórico, Tipo) VALUES (20000, 1, '1', 16)"));
    contas[0].Lancamento = 20000;
    FuncoesGrava::SetConta(1, contas[0]);
    // Reads the column back from the database, so the check covers what was stored and not just
    // the record in memory.
    DataBase::TConsultaAvulsa q(u8("SELECT Autorização FROM Contas_CC WHERE Conta = :C"), {contas[0].Codigo});
    EXPECT_EQ(q->FieldByName(u8("Autorização"))->AsString(), u8("00A123"));
}

// At 06:00 the date is still the day before, at 23:59, and half a minute past 23:59 is held at
// 23:59. A session opened the day before keeps its own date: at 02:00 this happens silently, at
// 09:00 the operator is told with a message.
TEST_P(UNPagamentoTeste, TheBusinessDateFollowsTheDayTurnAndTheOpenSession)
{
    struct Caso {
        const char *nome;
        TDateTime agora;
        TDateTime abertura;   // 0: no open session
        TDateTime esperado;
        bool avisa;
    } casos[] = {
        {"day time", dia(2026, 12, 11, 10), {}, dia(2026, 12, 11, 10), false},
        {"before the day turn", dia(2026, 12, 11, 6), {}, dia(2026, 12, 10, 23, 59), false},
        {"late evening", TDateTime(dia(2026, 12, 11).value() + (23 * 60 + 59.5) / 1440.0), {}, dia(2026, 12, 11, 23, 59),
         false},
        {"session of today", dia(2026, 12, 11, 10), dia(2026, 12, 11, 8), dia(2026, 12, 11, 10), false},
        {"session of yesterday, night", dia(2026, 12, 12, 2), dia(2026, 12, 11, 8), dia(2026, 12, 11, 23, 59), false},
        {"session of yesterday, next day", dia(2026, 12, 12, 9), dia(2026, 12, 11, 8), dia(2026, 12, 11, 23, 59), true},
    };
    for (const Caso &c : casos) {
        ImpressoraDoCaixa::Libera();
        // Account 7 differs from the 0 expected when no register is installed, so the last check
        // of the loop can tell the two apart.
        if (!c.abertura.isNull()) ImpressoraDoCaixa::Instala(std::make_unique<CaixaAberto>(7, c.abertura));
        FuncoesCaixa::SetRelogio([&c] { return c.agora; });
        boxes().clear();
        const TDateTime d = FuncoesCaixa::DataDeEmissaoAjustada(true);
        // Dates are counted in days, so the tolerance is under a tenth of a second. That is fine
        // enough to tell 23:59:30 from 23:59.
        EXPECT_NEAR(d.value(), c.esperado.value(), 1e-6) << c.nome;
        EXPECT_EQ(boxes().shown().size(), c.avisa ? 1 : 0) << c.nome;
        // EXPECT_EQ does not stop the test, so the list is checked again before last() is read.
        if (c.avisa && !boxes().shown().isEmpty()) {
            EXPECT_EQ(boxes().last().text, u8("Os lançamentos terão a data de emissão em 11/12/2026 23:59."));
        }
        EXPECT_EQ(FuncoesCaixa::ContaCorrenteDoCaixa(), c.abertura.isNull() ? 0 : 7) << c.nome;
    }
}

// The instalment dialog as the operator types cheques into it.
class UNPagamentoDialogo : public UNPagamentoTeste {
protected:
    void SetUp() override
    {
        UNPagamentoTeste::SetUp();
        // The return in the parent's SetUp leaves only that function, so the skip has to be
        // checked again here.
        if (IsSkipped()) return;
        conn().Execute(u8("INSERT INTO Bancos (Código, Descrição) VALUES (341, 'ITAU')"));
        // With the session's upper-case option off, the series typed as "a" and expected as "A"
        // shows that the conversion does not depend on that option.
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Puts the real dialog in place of the counter set by the parent, so dialogos does not
        // count here.
        m->MostraDialogo = [](T_UNPagamento &modulo) { UNPagamento_DL::Mostra(modulo); };
    }
    QVariant valor(const char *campo) const { return m->Campo(u8(campo))->Value(); }
};

TEST_P(UNPagamentoDialogo, ChequeDetailsAreRequiredWithAHolderAndRememberedForTheNextCheque)
{
    // A plan with 0 instalments fixes no number of cheques. Lines are added as they are confirmed,
    // until the value is covered: 60.00 first, then the 40.00 left.
    TInfoPagamento &i = slot(1, plano(2, 0), "100.00");
    // The slot's holder differs from the one typed, so finding JOSE on the second cheque shows
    // that it was copied from the first cheque and not from the slot.
    i.Titular = QStringLiteral("ANA");
    // DefinePagamento does not return while the dialog is open, so the keystrokes and the checks
    // made during the entry go in the second function.
    JanelaModal::Com<T_UNPagamento_DL>([&] { m->DefinePagamento(i); },
                                       [&](T_UNPagamento_DL *w) {
                                           EXPECT_EQ(w->windowTitle(), u8("CHEQUE"));
                                           EXPECT_EQ(valor("Valor").value<Currency>(), cur("100.00"));
                                           EXPECT_EQ(valor("NúmeroDoCheque").toInt(), 1);
                                           EXPECT_FALSE(w->edBanco->isEnabled()) << "no holder yet";
                                           JanelaModal::Digita(w, QStringLiteral("edValor"), QStringLiteral("60"));
                                           // The holder is typed before the bank details because
                                           // the bank box stays disabled until there is one.
                                           JanelaModal::Digita(w, QStringLiteral("edTitular"), QStringLiteral("JOSE"));
                                           JanelaModal::Digita(w, QStringLiteral("edAgencia"), QStringLiteral("1234"));
                                           JanelaModal::Digita(w, QStringLiteral("edSerie"), QStringLiteral("a"));
                                           JanelaModal::Digita(w, QStringLiteral("edNumeroDaConta"), QStringLiteral("123456"));
                                           JanelaModal::Digita(w, QStringLiteral("edDVConta2"), QStringLiteral("7"));
                                           JanelaModal::Digita(w, QStringLiteral("edNumero"), QStringLiteral("10"));
                                           JanelaModal::Digita(w, QStringLiteral("edDVNumero"), QStringLiteral("8"));
                                           // F12 confirms the line. The bank is missing, so a
                                           // message appears and the line stays open with what was
                                           // typed; only the bank has to be added before the
                                           // second F12.
                                           Teclado::Pressiona(Qt::Key_F12);
                                           EXPECT_EQ(boxes().texts(), QStringList{u8("Por favor, preencha o campo 'Banco'")});
                                           JanelaModal::Digita(w, QStringLiteral("edBanco"), QStringLiteral("341"));
                                           Teclado::Pressiona(Qt::Key_F12);
                                           // the second cheque: what is left, the same holder and account, the next number
                                           EXPECT_EQ(boxes().texts().size(), 1) << boxes().texts().join(u'|').toStdString();
                                           ASSERT_TRUE(m->tbPagamentos->isEditing());
                                           EXPECT_EQ(valor("Valor").value<Currency>(), cur("40.00"));
                                           EXPECT_EQ(valor("Titular").toString(), u8("JOSE"));
                                           EXPECT_EQ(valor("Banco").toInt(), 341);
                                           EXPECT_EQ(valor("Agência").toInt(), 1234);
                                           EXPECT_EQ(valor("Série").toString(), u8("A"));
                                           EXPECT_EQ(valor("NúmeroDaConta").toInt(), 123456);
                                           EXPECT_EQ(valor("NúmeroDoCheque").toInt(), 11);
                                           // each cheque's check digit is its own
                                           EXPECT_TRUE(valor("DVNúmeroDoCheque").isNull());
                                           JanelaModal::Digita(w, QStringLiteral("edDVNumero"), QStringLiteral("3"));
                                           // 60.00 and 40.00 make up the 100.00, so this
                                           // confirmation must not bring up a third cheque; the
                                           // values checked after the dialog show two lines.
                                           Teclado::Pressiona(Qt::Key_F12);
                                       });
    EXPECT_EQ(boxes().texts(), QStringList{u8("Por favor, preencha o campo 'Banco'")});
    EXPECT_EQ(valores(1), (QList<Currency>{cur("60.00"), cur("40.00")}));
    TMemTable *t = m->tbPagamentos;
    for (int r = 0; r < t->RecordCount(); ++r)
        EXPECT_TRUE(t->RowValue(r, t->FieldByName(UNPagamento::fConfirmado)).toBool()) << r;
}

TEST_P(UNPagamentoDialogo, ClosingWithUnconfirmedChequesAsksAndNoDeletesThem)
{
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("InformaçõesDaFormaDePagamento"), 1 << 2);
    // Comes after the write so that the dialog works with the new setting and not with one read
    // earlier.
    Funcoes::ResetConfig();
    // The answer must be queued before the dialog opens, because the question comes up while
    // DefinePagamento is still running.
    boxes().answer(Funcoes::IDNO);
    JanelaModal::Com<T_UNPagamento_DL>([&] { m->DefinePagamento(slot(1, plano(2, 2), "100.00")); },
                                       [&](T_UNPagamento_DL *) {
                                           Teclado::Pressiona(Qt::Key_Escape);
                                           Teclado::Pressiona(Qt::Key_Escape);
                                       });
    // The two presses of Escape must lead to one question only.
    EXPECT_EQ(boxes().texts(),
              QStringList{u8("Perdão, existem parcelamentos não confirmados.\r\nVocê deseja confirmá-los?")});
    // Answering No removes both unconfirmed lines, so the slot ends with no instalments although
    // its value is 100.00.
    EXPECT_TRUE(valores(1).isEmpty());
}

} // namespace

INSTANTIATE_ENGINES(UNPagamentoTeste);
// The derived fixture is a suite of its own to GoogleTest. Without this line its tests would not
// run, even though the parent is instantiated above.
INSTANTIATE_ENGINES(UNPagamentoDialogo);
