// The sessions list as a supervisor uses it: the pending sessions and the filters, the rights
// that enable its buttons, the cash position of a row and the closing of another register's
// session from a workstation without a cash printer, on both engines.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "cash/ImpressoraDoCaixa_TLMovimento2.h"
#include "cash/SessoesDoCaixa.h"
#include "cash/fmDLSessoes.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the real sessions window with mouse and keyboard over a small database of two registers
// and three sessions, then checks the list, the buttons and the rows written. SetUp fills the
// tables, removes the cash printer and replaces the rights lookup, the station messenger and the
// text report with hooks. A test usually opens the window with abre, picks a row with escolhe and
// presses a button, which acts on the query's current record. The hooks and caches are global, so
// TearDown destroys the window before clearing them. User data goes to a temporary folder, where
// filters can outlive a window but not the test.
class ListaDeSessoes : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dados_.isValid());
        dadosAnteriores_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dados_.path().toUtf8());
        // Rows cached by an earlier test, perhaps on the other engine, would otherwise hide the
        // ones inserted below.
        esquece();
        ImpressoraDoCaixa::Libera();
        ImpressoraDoCaixa::SetSessoes(std::make_unique<TSessoesDoCaixaBD>());
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Register 1 uses account 5 and register 2 uses account 6; account 2 is the destination
        // when a session is closed.
        for (const char *sql :
             {"INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES (5, 'CAIXA 1', 1, 'C'), "
              "(6, 'CAIXA 2', 1, 'C'), (2, 'COFRE', 1, 'C')",
              "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
              "(1, 'DINHEIRO', 1, 'DIN', 1), (90, 'A DEFINIR', 1, 'DEF', 9)",
              "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo, Regras) VALUES "
              "('1.09', 'TRANSFERÊNCIAS', '109', 1, 210, 2147483647)",
              "INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
              "UPDATE Computadores SET ContaCorrente = 5, Caixa = 1 WHERE Código = 1",
              "INSERT INTO Computadores (Código, Descrição, Computador, Unidade, ContaCorrente, Caixa) VALUES "
              "(2, 'CAIXA DO SALÃO', 'SALAO', 1, 6, 1)"})
            conn().Execute(u8(sql));
        // sessions of this month: 12 open here, 13 closed and 14 open on the other register
        const TDateTime hoje = TDateTime::fromDate(QDate::currentDate());
        // Dates count in days, so a minute is 1/1440. Session 13 opens at 00:01, 12 at 00:02 and
        // 14 at 00:03, which makes the opening order differ from the order of the codes.
        const double minuto = 1.0 / 1440;
        sessao(12, 1, hoje + 2 * minuto, {});
        sessao(13, 2, hoje + minuto, hoje + 90 * minuto);
        sessao(14, 2, hoje + 3 * minuto, {});
        conn().Execute(u8("INSERT INTO Sessões_Valores (Sessão, FormaDePagamento, ValorInicial) VALUES (14, 1, 50)"));
        Funcoes::SetStationMessenger([](const QString &) {});
        // The map is read at each call, so a test may change a right before opening the window; an
        // option not in the map gives 0, no right.
        TDireitos::MenuAccessHook = [this](const QString &opcao) { return direitos.value(opcao, 0); };
        fmDLSessoes::RelatorioDeTexto = [this](const QString &texto) { relatorios << texto; };
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            // The window goes first because the hooks it may call capture this fixture.
            janela.reset();
            fmDLSessoes::RelatorioDeTexto = {};
            TDireitos::MenuAccessHook = {};
            Funcoes::SetStationMessenger({});
            ImpressoraDoCaixa::Libera();
            ImpressoraDoCaixa::SetSessoes(nullptr);
            esquece();
            // A null value means the variable was not set at all, which differs from set but
            // empty, so it is removed rather than restored.
            if (dadosAnteriores_.isNull()) qunsetenv("XDG_DATA_HOME");
            else qputenv("XDG_DATA_HOME", dadosAnteriores_);
        }
        SchemaDatabaseTest::TearDown();
    }
    static void esquece()
    {
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGrava::FinalizaFuncoesGrava();
        FuncoesGerais::Esvazia();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    void sessao(int codigo, int computador, TDateTime abertura, TDateTime encerramento)
    {
        // A null closing time is stored as NULL, which is what makes a session pending.
        conn().Execute(u8("INSERT INTO Sessões (Código, Computador, DataDaInclusão, DataDoEncerramento) "
                          "VALUES (:C, :M, :A, :E)"),
                       {codigo, computador, QVariant::fromValue(abertura),
                        encerramento.isNull() ? QVariant() : QVariant::fromValue(encerramento)});
    }

    T_fmDLSessoes *abre()
    {
        // The new window is built before the assignment destroys the old one, so a test that
        // reopens the list resets janela first.
        janela = std::make_unique<T_fmDLSessoes>();
        janela->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        return janela.get();
    }
    // The sessions the list shows, in order.
    QList<int> listadas() const
    {
        QList<int> r;
        TQuery *q = janela->qeSessoes;
        if (!q->Active()) return r;
        for (int i = 0; i < janela->gvSessoes->model()->rowCount(); ++i) {
            // Records count from 1 and grid rows from 0. Walking them moves the query's current
            // record and leaves it on the last row, so a selection made earlier is lost.
            q->SetRecNo(i + 1);
            r << q->FieldByName(u8("Código"))->AsInteger();
        }
        return r;
    }
    // Clicks the row of a session in the grid.
    void escolhe(int sessao)
    {
        const QList<int> l = listadas();
        // A session that is not listed gives -1. The assertion then leaves only this helper, and
        // the calling test carries on with its failure recorded.
        const int linha = int(l.indexOf(sessao));
        ASSERT_GE(linha, 0) << sessao;
        TDBGrid *g = janela->gvSessoes;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(linha, 0)).center());
        // Proves that the click moved the query too, since the buttons work on its current record
        // and not on the grid's row.
        ASSERT_EQ(janela->qeSessoes->FieldByName(u8("Código"))->AsInteger(), sessao);
    }
    static void clica(QCheckBox *c)
    {
        c->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u8(" "));
    }
    qint64 valor(const char *sql)
    {
        // No row gives -1, which cannot be confused with a count of zero.
        const TSqlRows r = conn().Select(u8(sql));
        return r.rows.isEmpty() ? -1 : Funcoes::VarAsInteger(r.rows[0][0]);
    }

    QMap<QString, int> direitos{{u8("meArqCxaFecharOCaixa"), 16}, {u8("meArqCxaPosicaoDoCaixa"), 16}};
    QStringList relatorios;
    std::unique_ptr<T_fmDLSessoes> janela;
    QTemporaryDir dados_;
    QByteArray dadosAnteriores_;
};

// "Pendentes" lists the open sessions whatever the filters, which it disables; unchecked, the
// period counts, and the filters typed are there again when the window opens next.
TEST_P(ListaDeSessoes, PendingDisablesTheFiltersAndTheChosenPeriodIsKept)
{
    T_fmDLSessoes *w = abre();
    EXPECT_TRUE(w->chPendentes->isChecked());
    EXPECT_TRUE(w->chDataInicial->isChecked());
    for (QWidget *c : QList<QWidget *>{w->chDataInicial, w->dpDataInicial, w->dpDataFinal, w->lcComputador,
                                        w->lcContaCorrente})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(listadas(), (QList<int>{12, 14}));

    clica(w->chPendentes);
    EXPECT_FALSE(w->chPendentes->isChecked());
    for (QWidget *c : QList<QWidget *>{w->chDataInicial, w->dpDataInicial, w->dpDataFinal, w->lcComputador,
                                        w->lcContaCorrente})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_EQ(w->dpDataInicial->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(w->dpDataFinal->date(), QDate::currentDate());
    w->buConsultar->click();
    // Ordered by opening time, not by code: 13 at 00:01, 12 at 00:02, 14 at 00:03.
    EXPECT_EQ(listadas(), (QList<int>{13, 12, 14}));

    // A period of past days finds nothing.
    const QDate antes = QDate::currentDate().addDays(-40);
    // Forty days back is always before the current month, so today's sessions fall outside. Typing
    // starts at the day section and the eight digits run on through month and year.
    for (QDateEdit *d : {w->dpDataInicial, w->dpDataFinal}) {
        d->setFocus(Qt::OtherFocusReason);
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(antes.toString(u8("ddMMyyyy")));
    }
    EXPECT_EQ(w->dpDataFinal->date(), antes);
    w->buConsultar->click();
    EXPECT_EQ(listadas(), QList<int>{});
    // Without the period, everything.
    clica(w->chDataInicial);
    EXPECT_FALSE(w->dpDataInicial->isEnabled());
    w->buConsultar->click();
    EXPECT_EQ(listadas(), (QList<int>{13, 12, 14}));

    janela.reset();
    w = abre();
    EXPECT_FALSE(w->chPendentes->isChecked());
    EXPECT_FALSE(w->chDataInicial->isChecked());
    EXPECT_EQ(w->dpDataInicial->date(), antes);
    EXPECT_EQ(w->dpDataFinal->date(), antes);
    // The list is filled on opening, without the button, and the past dates kept in the fields do
    // not filter because the period is unchecked.
    EXPECT_EQ(listadas(), (QList<int>{13, 12, 14}));
}

TEST_P(ListaDeSessoes, TheRightsEnableTheButtons)
{
    // Zero disables a button and each nonzero value tried enables it, not just 16: the last case
    // uses 1 and 32.
    const struct {
        int fechar, posicao;
        bool encerrar, posicaoHabilitada;
    } casos[] = {{0, 16, false, true}, {16, 0, true, false}, {0, 0, false, false}, {1, 32, true, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(testing::Message() << c.fechar << ' ' << c.posicao);
        direitos[u8("meArqCxaFecharOCaixa")] = c.fechar;
        direitos[u8("meArqCxaPosicaoDoCaixa")] = c.posicao;
        T_fmDLSessoes *w = abre();
        // The filters survive from one round to the next, so a blind click would check the box
        // again in the second round.
        if (w->chPendentes->isChecked()) clica(w->chPendentes);
        w->buConsultar->click();
        for (int s : {12, 13, 14}) {
            escolhe(s);
            // Session 13 is already closed, so no right enables its closing, while its position
            // can still be asked for.
            EXPECT_EQ(w->buEncerrar->isEnabled(), c.encerrar && s != 13) << s;
            EXPECT_EQ(w->buPosicao->isEnabled(), c.posicaoHabilitada) << s;
        }
        janela.reset();
    }
}

// Without a cash printer, the position of a row comes at 80 columns in the plain-text report.
TEST_P(ListaDeSessoes, ThePositionWithoutACashPrinterIsAnEightyColumnReport)
{
    T_fmDLSessoes *w = abre();
    escolhe(14);
    w->buPosicao->click();
    ASSERT_EQ(relatorios.size(), 1);
    const QString &texto = relatorios.first();
    EXPECT_TRUE(texto.contains(u8("SE: 00.014"))) << texto.toStdString();
    // The line breaks on both sides make the width exact: 79 or 81 dashes would not match.
    EXPECT_TRUE(texto.contains(u8("\r\n") + QString(80, u'-') + u8("\r\n"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u8(" VALORES DE CONFERENCIA "))) << texto.toStdString();
}

// A workstation without a cash printer closes the other register's session: the takings leave
// that register's account for the account chosen, and the list reads the sessions again.
TEST_P(ListaDeSessoes, AWorkstationWithoutACashPrinterClosesAnotherRegistersSession)
{
    ASSERT_EQ(ImpressoraDoCaixa::Global(), nullptr);
    // Stored before the dialog opens, so that it proposes account 2 as the destination without the
    // test choosing it.
    Funcoes::WriteLocalConfig(u8("_ImpressoraDoCaixa_TLMovimento2"), u8("lcContaCorrente_MovimentoF"), 2);
    T_fmDLSessoes *w = abre();
    escolhe(14);
    boxes().answer(Funcoes::IDYES);
    // The click blocks while the dialog is modal, so the second function works on the dialog from
    // inside that wait.
    JanelaModal::Com<T_ImpressoraDoCaixa_TLMovimento2>([&] { w->buEncerrar->click(); },
                                                       [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        EXPECT_EQ(d->windowTitle(), u8("Fechamento do Caixa, Sessão: 00.014"));
        JanelaModal::Digita(d, u8("edValor1"), u8("120,50"));
        d->buOK->click();
    });
    EXPECT_EQ(boxes().texts(), QStringList{u8("Você realmente quer encerrar o caixa com as informações dadas?")});
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Sessões WHERE (Código = 14) AND (DataDoEncerramento IS NOT NULL)"), 1);
    // Of the three sessions, 13 was closed from the start and 14 has just been.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Sessões WHERE DataDoEncerramento IS NULL"), 1) << "12 stays open";
    const TSqlRows contas = conn().Select(
        u8("SELECT Natureza, ContaCorrente, ValorDaConta FROM Contas ORDER BY Natureza, ContaCorrente"));
    // One transfer gives two entries. Natureza sorts the outgoing one, -1, first, from account 6,
    // followed by the incoming one to account 2.
    ASSERT_EQ(contas.rows.size(), 2);
    EXPECT_EQ(Funcoes::VarAsInteger(contas.rows[0][0]), -1);
    EXPECT_EQ(Funcoes::VarAsInteger(contas.rows[0][1]), 6) << "the session's register's account";
    EXPECT_EQ(Funcoes::VarAsInteger(contas.rows[1][1]), 2);
    // The amount is the one typed, 120,50; the opening value of 50 is neither added nor taken off.
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(contas.rows[1][2]), 120.5);
    EXPECT_EQ(listadas(), QList<int>{12}) << "the list is read again";
}

// Closed elsewhere after the list was read: the closing fails and the row stays until the
// list is read again.
TEST_P(ListaDeSessoes, ASessionClosedElsewhereIsNotFound)
{
    T_fmDLSessoes *w = abre();
    escolhe(14);
    // Changes the table behind the window, whose loaded row still shows 14 as open and leaves the
    // button enabled.
    conn().Execute(u8("UPDATE Sessões SET DataDoEncerramento = :E WHERE Código = 14"),
                   {QVariant::fromValue(DataBase::ServerNow())});
    // The answers are used in order: yes to the confirmation, then OK to the error, whose text is
    // therefore at index 1.
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    JanelaModal::Com<T_ImpressoraDoCaixa_TLMovimento2>([&] { w->buEncerrar->click(); },
                                                       [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        JanelaModal::Digita(d, u8("edValor1"), u8("10"));
        d->buOK->click();
    });
    // With value, a missing second box gives an empty text and a plain failure instead of an index
    // out of range.
    EXPECT_TRUE(boxes().texts().value(1).contains(u8("Registro não encontrado.")))
        << boxes().texts().join(u'|').toStdString();
    // The failed closing must leave no entry behind, not even one half of the transfer.
    EXPECT_EQ(valor("SELECT COUNT(*) FROM Contas"), 0);
    EXPECT_EQ(listadas(), (QList<int>{12, 14}));
    w->buConsultar->click();
    EXPECT_EQ(listadas(), QList<int>{12});
}

INSTANTIATE_ENGINES(ListaDeSessoes);

} // namespace
