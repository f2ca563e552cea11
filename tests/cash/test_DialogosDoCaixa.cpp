// The cash dialogs as the operator uses them: the opening and closing dialog that collects the
// drawer's values, the cash position dialog and the text viewer. Each is shown modally and
// driven by keys typed into its controls, on both engines.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "cash/ImpressoraDoCaixa_TLMovimento2.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "cash/fmDIPosicaoDoCaixa.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataSet.h"
#include "core/values/Funcoes.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// A text cash printer on memory that notes the free documents it prints.
class CaixaDeTeste : public TImpressoraDoCaixa_MT {
public:
    // The account is a parameter because the viewer test depends on it: account 7 shows up as 007
    // in the file name it proposes.
    CaixaDeTeste(qint32 conta) : TImpressoraDoCaixa_MT(1, 0, QStringLiteral("MEM:"), conta) {}
    // Notes title and text joined by a bar, then lets the base class print, so the real output
    // path is exercised on the memory port.
    void ImprimeDocumento(const QString &Titulo, const QString &Texto, int R1, bool Quebrar, int R2) override
    {
        documentos << Titulo + u'|' + Texto;
        TImpressoraDoCaixa_MT::ImprimeDocumento(Titulo, Texto, R1, Quebrar, R2);
    }
    QStringList documentos;
};

class DialogosDoCaixa : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        FuncoesGerais::Esvazia();
        // The tests start without a cash printer. Those that need one install it themselves, and
        // the plain text report test relies on there being none.
        ImpressoraDoCaixa::Libera();
        Funcoes::InfoSessao().TrocaUsuario(QStringLiteral("7"), u8("MARIA"), 3);
        Funcoes::InfoSessao().CaminhoDoBanco = QStringLiteral("SRV\\BAR");
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        // Account 2 serves as the other side of a movement.
        conn().Execute(u8("INSERT INTO ContasCorrentes (Código, Descrição, Ativo, Tipo) VALUES "
                          "(1, 'CAIXA 1', 1, 'C'), (2, 'BANCO', 1, 'B'), (7, 'CAIXA 7', 1, 'C')"));
        // Form 4 is inactive, for the refusal of such a form. Form 90 is the one the dialog hands
        // back for its last row, edValor13, and form 1 is the cash that the dialog demands before
        // it opens.
        conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                          "(1, 'DINHEIRO', 1, 'DIN', 1), (2, 'CHEQUE', 1, 'CHQ', 2), (3, 'CARTÃO', 1, 'CAR', 0), "
                          "(4, 'VALE ANTIGO', 0, 'VAL', 0), (5, 'TICKET', 1, 'TIC', 0), (90, 'A DEFINIR', 1, 'DEF', 9)"));
        // Messages to other stations are collected here instead of being sent. The function
        // captures this fixture, so TearDown has to take it out again before the object is gone.
        Funcoes::SetStationMessenger([this](const QString &linha) { mensagens << linha; });
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::SetStationMessenger({});
            ImpressoraDoCaixa::Libera();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::Esvazia();
            Funcoes::InfoSessao().TrocaUsuario({}, {}, 0);
            Funcoes::InfoSessao().CaminhoDoBanco.clear();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The function open has to show the window modally and returns once it is closed; whileShown
    // runs in between. A test must therefore close the window itself, and may read the results of
    // open only after this call.
    template <typename W> void comJanela(const std::function<void()> &open, const std::function<void(W *)> &whileShown)
    {
        JanelaModal::Com<W>(open, whileShown);
    }
    static QWidget *controle(QWidget *form, const QString &nome) { return JanelaModal::Controle(form, nome); }
    static void digita(QWidget *form, const QString &nome, const QString &texto) { JanelaModal::Digita(form, nome, texto); }
    // The semicolon is part of the search, so a longer number that merely begins with 201 is not
    // counted.
    int mensagens201() const
    {
        int n = 0;
        for (const QString &l : mensagens) n += l.contains(QStringLiteral("Message=201;")) ? 1 : 0;
        return n;
    }

    QStringList mensagens;
};

// The starting values are the opposite of what a cancelled dialog hands back: account -1 against
// 0, and both flags true against false. A test that finds 0 and false thus knows that the dialog
// wrote them.
struct Resultado {
    bool ok = false;
    qint32 conta = -1;
    TAImpPagamento pagamentos;
    bool relatorio = true, reiniciar = true;
};

// Mode 0 is an opening and is called with session 0; mode 1 is a closing and gets the session to
// be closed. The call blocks until the dialog is gone.
Resultado movimenta(quint8 modo, qint32 sessao)
{
    Resultado r;
    r.ok = ImpressoraDoCaixa_TLMovimento2::MovimentaCaixa2(modo, sessao, 1, 1, r.conta, r.pagamentos, r.relatorio,
                                                           r.reiniciar);
    return r;
}

// Puts the payment lines into one comparable text, form=amount with two decimals, in the order
// handed back: "1=10.00 90=5.50".
QString linhas(const TAImpPagamento &p)
{
    QStringList l;
    for (const TImpPagamento &x : p) l << QString::number(x.FormaDePagamento) + u'=' + QString::number(x.Valor.toDouble(), 'f', 2);
    return l.join(u' ');
}

} // namespace

// =============================================================================================
// Opening and closing dialog

struct CasoDeMovimento {
    // Shown in the trace, so that a failure tells which case it belongs to.
    const char *nome;
    // control name and text typed, in order
    QList<QPair<const char *, const char *>> digitado;
    const char *total;          // "Total" as shown after typing
    const char *mensagem;       // the refusal at OK; empty: accepted
    const char *foco;           // the control focused by the refusal
    const char *pagamentos;     // the lines handed back when accepted
};

TEST_P(DialogosDoCaixa, TheOpeningDialogChecksThePaymentRowsAndHandsBackOneLinePerFilledRow)
{
    // Within a row the form is typed before the amount, because the amount is disabled until a
    // form is chosen. The total is a plain sum made before the rows are checked, so 1 + 3 + 4 + 5
    // + 6 = 19,00 includes the repeated form. The line for form 90 is handed back even when
    // nothing was typed for it, as 90=0.00.
    const QList<CasoDeMovimento> casos = {
        {"cash and other values", {{"edValor1", "10,00"}, {"edValor13", "5,50"}}, "15,50", "", "", "1=10.00 90=5.50"},
        {"a row with a code and no amount still counts",
         {{"edValor1", "1,00"}, {"edFormaDePagamento2", "2"}, {"edValor2", "0"}},
         "1,00", "", "", "1=1.00 2=0.00 90=0.00"},
        {"a payment form repeated in rows 2 and 5",
         {{"edValor1", "1"}, {"edFormaDePagamento2", "2"}, {"edValor2", "3"}, {"edFormaDePagamento3", "3"},
          {"edValor3", "4"}, {"edFormaDePagamento4", "5"}, {"edValor4", "5"}, {"edFormaDePagamento5", "2"},
          {"edValor5", "6"}},
         "19,00", "Perdão, você já informou esta forma de pagamento.", "edFormaDePagamento5", ""},
        {"an inactive payment form", {{"edValor1", "1"}, {"edFormaDePagamento2", "4"}, {"edValor2", "2"}}, "3,00",
         "Por favor, informe uma forma de pagamento ativa.", "edFormaDePagamento2", ""},
    };
    for (const CasoDeMovimento &caso : casos) {
        SCOPED_TRACE(caso.nome);
        boxes().clear();
        const bool aceito = QString::fromUtf8(caso.mensagem).isEmpty();
        // The scripted answer has to fit the box that comes up: a yes for the question that
        // precedes acceptance, an OK for a refusal.
        boxes().answer(aceito ? Funcoes::IDYES : Funcoes::IDOK);
        Resultado r;
        comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(0, 0); },
                                                    [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Abertura do Caixa"));
            EXPECT_FALSE(d->chReiniciarSistema->isVisible());
            for (const auto &[nome, texto] : caso.digitado) digita(d, u8(nome), u8(texto));
            EXPECT_EQ(d->edTotal->text(), u8(caso.total));
            d->buOK->click();
            if (aceito) {
                // An accepted dialog has already closed itself, so there is nothing left to cancel
                // and the function leaves here.
                EXPECT_FALSE(d->isVisible());
                return;
            }
            EXPECT_TRUE(d->isVisible()) << "the refusal keeps the dialog open";
            EXPECT_EQ(boxes().texts(), QStringList{u8(caso.mensagem)});
            // The focus goes to the offending row. For the repeated form that is the later one,
            // row 5, not row 2 where it was first given.
            EXPECT_EQ(QApplication::focusWidget(), controle(d, u8(caso.foco)));
            // After a refusal the dialog is still running modally, and cancelling is what lets
            // movimenta() return.
            d->buCancelar->click();
        });
        EXPECT_EQ(r.ok, aceito);
        if (aceito) {
            EXPECT_EQ(linhas(r.pagamentos), u8(caso.pagamentos));
            EXPECT_EQ(boxes().texts(),
                      QStringList{u8("Você realmente quer iniciar o caixa com as informações dadas?")});
            // No movement account was chosen, which is handed back as 0.
            EXPECT_EQ(r.conta, 0);
            EXPECT_TRUE(r.relatorio);
            EXPECT_FALSE(r.reiniciar) << "opening never restarts";
        } else {
            EXPECT_TRUE(r.pagamentos.isEmpty());
            EXPECT_EQ(r.conta, 0);
            EXPECT_FALSE(r.relatorio);
        }
    }
}

// The dialog shows the time, a field the operator cannot type into, and keeps it running: an
// operator who counts the drawer for a while must find the dialog still there, then open.
TEST_P(DialogosDoCaixa, TheClockKeepsTickingWhileTheOperatorCountsTheDrawer)
{
    boxes().clear();
    boxes().answer(Funcoes::IDYES);
    Resultado r;
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(0, 0); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        TField *data = d->tbParametros->FieldByName(QStringLiteral("Data"));
        const TDateTime antes = data->AsDateTime();
        // The wait spans more than two seconds, so a clock that moves once a second has to change.
        // qWait keeps the event loop running; a plain sleep would block the dialog's timer.
        QTest::qWait(2300);
        EXPECT_GT(data->AsDateTime(), antes) << "the clock moved";
        // Checked after a tick on purpose: the clock writes to a field that is closed to typing,
        // and has to leave it closed.
        EXPECT_TRUE(data->ReadOnly) << "and still cannot be typed into";
        digita(d, u8("edValor1"), u8("10,00"));
        // The dialog must still accept after the clock has run.
        d->buOK->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(linhas(r.pagamentos), u8("1=10.00 90=0.00"));
}

TEST_P(DialogosDoCaixa, ARowsPaymentFormOpensTheNextRowAndClearingItEmptiesEveryRowBelow)
{
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { movimenta(0, 0); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        // nothing remembered: only row 2's payment form can be chosen, rows 6 on are hidden
        EXPECT_TRUE(d->edFormaDePagamento[1]->isEnabled());
        EXPECT_FALSE(d->edValor[1]->isEnabled());
        EXPECT_FALSE(d->edFormaDePagamento[2]->isEnabled());
        // isVisibleTo asks whether the control itself was hidden inside the dialog, independent of
        // whether the dialog is on screen. Rows 1 to 5 are laid out from the start; row 6 shows up
        // later.
        EXPECT_TRUE(d->edFormaDePagamento[4]->isVisibleTo(d));
        EXPECT_FALSE(d->edFormaDePagamento[5]->isVisibleTo(d));
        EXPECT_FALSE(d->edFormaDePagamento[0]->isEnabled()) << "row 1 is always cash";
        // Each form opens the next row, so the rows have to be filled from top to bottom. Form 1
        // in row 6 repeats the cash of row 1 and is still taken here, since repeats are looked for
        // at OK and this test cancels.
        for (const auto &[nome, texto] : QList<QPair<const char *, const char *>>{{"edFormaDePagamento2", "2"},
                                                                                   {"edFormaDePagamento3", "3"},
                                                                                   {"edValor3", "4"},
                                                                                   {"edFormaDePagamento4", "5"},
                                                                                   {"edFormaDePagamento5", "90"},
                                                                                   {"edFormaDePagamento6", "1"}})
            digita(d, u8(nome), u8(texto));
        // The form in row 6 brought row 7 into view.
        EXPECT_TRUE(d->edFormaDePagamento[6]->isVisibleTo(d));
        // Emptying row 3 must cascade: the forms of rows 3 to 6 and the amount 4 of row 3 go, the
        // controls below close and row 6 is hidden again. Row 2, above the change, keeps its form.
        digita(d, QStringLiteral("edFormaDePagamento3"), {});
        TDataSet *t = d->tbParametros;
        for (int i = 3; i <= 6; ++i) EXPECT_TRUE(t->FieldByName(QStringLiteral("FormaDePagamento%1").arg(i))->IsNull()) << i;
        EXPECT_TRUE(t->FieldByName(QStringLiteral("Valor3"))->IsNull());
        EXPECT_FALSE(d->edValor[2]->isEnabled());
        EXPECT_FALSE(d->edFormaDePagamento[3]->isEnabled());
        EXPECT_FALSE(d->edFormaDePagamento[5]->isVisibleTo(d));
        EXPECT_FALSE(t->FieldByName(QStringLiteral("FormaDePagamento2"))->IsNull());
        d->buCancelar->click();
    });
}

TEST_P(DialogosDoCaixa, TheSameAccountOnBothSidesIsRefused)
{
    // The closing keeps its choices under names ending in F. Preloading account 1 makes the
    // movement account equal to the 1 that movimenta() passes, so both sides of the transfer are
    // the same without any typing.
    Funcoes::WriteLocalConfig(u8("_ImpressoraDoCaixa_TLMovimento2"), QStringLiteral("lcContaCorrente_MovimentoF"), 1);
    boxes().answer(Funcoes::IDOK);
    Resultado r;
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(1, 12); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        digita(d, QStringLiteral("edValor1"), QStringLiteral("10"));
        d->buOK->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(boxes().texts(),
                  QStringList{u8("Desculpe, as Contas Correntes de origem e destino devem ser diferentes.")});
        // The focus lands on the movement account, the side the operator can change.
        EXPECT_EQ(QApplication::focusWidget(), d->lcContaCorrente_Movimento);
        d->buCancelar->click();
    });
    EXPECT_FALSE(r.ok);
}

TEST_P(DialogosDoCaixa, WithoutCashAsPaymentFormOneTheDialogIsNotShown)
{
    conn().Execute(u8("DELETE FROM FormasDePagamento WHERE Código = 1"));
    // This timer is a guard: if the dialog did appear, nobody would close it and the test would
    // hang. It fires only while an event loop runs, which is the case when a modal window is up,
    // and then notes the window and closes it.
    QTimer espia;
    bool mostrado = false;
    QObject::connect(&espia, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget()) {
            mostrado = true;
            QApplication::activeModalWidget()->close();
        }
    });
    espia.start(5);
    Resultado r;
    // The exception leaves movimenta() before its result is assigned, so r keeps its initial
    // values.
    EXPECT_EQ(MessageOf<Exception>([&] { r = movimenta(0, 0); }),
              u8("Desculpe, forma de pagamento dinheiro não cadastrada."));
    EXPECT_FALSE(mostrado);
    EXPECT_FALSE(r.ok);
}

// Message 201 ends another program working in the session being closed: it goes at show and
// at OK of a closing, and never at an opening, which has no session of its own yet.
TEST_P(DialogosDoCaixa, ClosingAsksOtherProgramsInTheSessionToEndAtShowAndAtOK)
{
    struct Caso {
        quint8 modo;
        qint32 sessao;
        int aoMostrar, aoConfirmar;
        const char *titulo;
    };
    // The counts are running totals. A closing sends one message when shown and a second at OK,
    // hence 1 and then 2, while an opening stays at 0. Session 12 is written 00.012 in the title.
    for (const Caso &caso : {Caso{0, 0, 0, 0, "Abertura do Caixa"}, Caso{1, 12, 1, 2, "Fechamento do Caixa, Sessão: 00.012"}}) {
        SCOPED_TRACE(int(caso.modo));
        mensagens.clear();
        boxes().clear();
        boxes().answer(Funcoes::IDYES);
        Resultado r;
        comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(caso.modo, caso.sessao); },
                                                    [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
            EXPECT_EQ(d->windowTitle(), u8(caso.titulo));
            EXPECT_EQ(mensagens201(), caso.aoMostrar);
            digita(d, QStringLiteral("edValor1"), QStringLiteral("10"));
            d->buOK->click();
        });
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(mensagens201(), caso.aoConfirmar);
        // An opening has sent nothing, and asking an empty list for its last entry is not allowed,
        // so the message is looked at for the closing alone.
        if (caso.aoConfirmar > 0) {
            // The message names the session being closed, 12, so that programs in other sessions
            // can tell it is not for them.
            EXPECT_TRUE(mensagens.last().contains(QStringLiteral("iParam=12")));
            EXPECT_TRUE(r.reiniciar) << "the closing's restart box starts checked";
        }
    }
}

TEST_P(DialogosDoCaixa, CancelHandsBackNothingAndEachDirectionRemembersItsOwnChoices)
{
    // an opening with row 2 and a movement account
    Funcoes::WriteLocalConfig(u8("_ImpressoraDoCaixa_TLMovimento2"), QStringLiteral("lcContaCorrente_MovimentoA"), 2);
    // One answer is enough for three dialogs: the first is accepted with OK, the other two are
    // cancelled and ask nothing.
    boxes().answer(Funcoes::IDYES);
    Resultado r;
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(0, 0); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        digita(d, QStringLiteral("edValor1"), QStringLiteral("50"));
        digita(d, QStringLiteral("edFormaDePagamento2"), QStringLiteral("3"));
        digita(d, QStringLiteral("edValor2"), QStringLiteral("20"));
        d->buOK->click();
    });
    ASSERT_TRUE(r.ok);
    // The account was not typed; it comes from the remembered choice written above.
    EXPECT_EQ(r.conta, 2);
    EXPECT_EQ(linhas(r.pagamentos), QStringLiteral("1=50.00 3=20.00 90=0.00"));

    // the closing starts from its own (empty) choices; cancelled, it hands back nothing
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(1, 12); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        // The opening just saved form 3 and account 2 under its own names, ending in A. Finding
        // both fields empty here shows that the closing does not read them.
        EXPECT_TRUE(d->tbParametros->FieldByName(QStringLiteral("FormaDePagamento2"))->IsNull());
        EXPECT_TRUE(d->tbParametros->FieldByName(QStringLiteral("ContaCorrente_Movimento"))->IsNull());
        EXPECT_TRUE(d->chReiniciarSistema->isVisible());
        digita(d, QStringLiteral("edFormaDePagamento2"), QStringLiteral("2"));
        d->buCancelar->click();
    });
    EXPECT_FALSE(r.ok);
    // The same r still held account 2 and three payment lines from the opening, so the cancelled
    // dialog must have cleared them.
    EXPECT_EQ(r.conta, 0);
    EXPECT_TRUE(r.pagamentos.isEmpty());
    EXPECT_FALSE(r.relatorio);
    EXPECT_FALSE(r.reiniciar);
    // Form 2 was typed but not confirmed. The default 0 comes back, so a cancel saves no choice.
    EXPECT_EQ(Funcoes::ReadLocalConfig(u8("_ImpressoraDoCaixa_TLMovimento2"), QStringLiteral("edFormaDePagamento2F"), 0), 0);

    // the next opening starts from what the last one chose
    comJanela<T_ImpressoraDoCaixa_TLMovimento2>([&] { r = movimenta(0, 0); }, [&](T_ImpressoraDoCaixa_TLMovimento2 *d) {
        EXPECT_EQ(d->tbParametros->FieldByName(QStringLiteral("FormaDePagamento2"))->AsInteger(), 3);
        EXPECT_EQ(d->tbParametros->FieldByName(QStringLiteral("ContaCorrente_Movimento"))->AsInteger(), 2);
        EXPECT_TRUE(d->tbParametros->FieldByName(QStringLiteral("Valor2"))->IsNull()) << "amounts are never kept";
        d->buCancelar->click();
    });
}

// =============================================================================================
// Text viewer

TEST_P(DialogosDoCaixa, TheViewerCutsLongLinesSavesUnderTheProposedNameAndPrintsOnTheCashPrinter)
{
    auto caixa = std::make_unique<CaixaDeTeste>(7);
    // Taken before the move, since Instala takes over the printer. The pointer stays good while
    // that printer is installed.
    CaixaDeTeste *impressora = caixa.get();
    ImpressoraDoCaixa::Instala(std::move(caixa));
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    Funcoes::InfoSessao().PastaDeTrabalho = pasta.path() + u'/';
    // Clock and save dialog are replaceable functions shared by the whole program. The originals
    // are kept here and put back at the end, also because the replacement refers to the local
    // variable proposta.
    const auto agora = ImpressoraDoCaixa_TLView::Agora;
    const auto salvar = ImpressoraDoCaixa_TLView::DialogoSalvar;
    ImpressoraDoCaixa_TLView::Agora = [] { return QDateTime(QDate(2009, 3, 5), QTime(14, 30, 15)); };
    QString proposta;
    // Stands for an operator who accepts the proposed name: it notes the name and returns it, with
    // no file dialog opened.
    ImpressoraDoCaixa_TLView::DialogoSalvar = [&](QWidget *, const QString &nome) {
        proposta = nome;
        return nome;
    };
    // The limit is 128 characters, so 130 leave two for a line of their own.
    const QString longa = QString(130, u'A');
    // Starts as true so that the false expected after the cancel has to come from View().
    bool confirmado = true;
    comJanela<T_ImpressoraDoCaixa_TLView>(
        [&] { confirmado = ImpressoraDoCaixa_TLView::View(u8("Posição do Caixa"), u8("SALDO\r\n") + longa); },
        [&](T_ImpressoraDoCaixa_TLView *v) {
            // The text edit gives line ends as a single \n, though the text came in with \r\n. The
            // cut is already visible on screen, not just in the file.
            EXPECT_EQ(v->reView->toPlainText(), u8("SALDO\n") + QString(128, u'A') + u8("\nAA"));
            EXPECT_EQ(v->reView->font().family(), QStringLiteral("DejaVu Sans Mono"));
            EXPECT_TRUE(v->reView->isReadOnly());
            EXPECT_FALSE(v->buOK->isVisible());
            EXPECT_TRUE(v->buImprimir->isDefault());
            EXPECT_EQ(QApplication::focusWidget(), v->reView);
            v->buSalvar->click();
            v->buImprimir->click();
            EXPECT_TRUE(v->isVisible()) << "printing keeps the viewer open";
            v->buCancelar->click();
        });
    EXPECT_FALSE(confirmado);
    // The name contains the printer's account, 7 as 007, followed by the frozen time: 2009-03-05
    // 14:30:15 becomes 20090305143015.
    EXPECT_EQ(QFileInfo(proposta).fileName(), QStringLiteral("PSC00720090305143015.txt"));
    EXPECT_EQ(QFileInfo(proposta).absolutePath(), QFileInfo(pasta.path()).absoluteFilePath());
    QFile salvo(proposta);
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly));
    // The file holds the text as cut for the view, 128 and 2 characters, but with \r\n between the
    // lines.
    EXPECT_EQ(QString::fromUtf8(salvo.readAll()), u8("SALDO\r\n") + QString(128, u'A') + u8("\r\nAA"));
    ASSERT_EQ(impressora->documentos.size(), 1);
    // The title is printed in capitals, accented letters included, although the window was given
    // it in mixed case.
    EXPECT_TRUE(impressora->documentos[0].startsWith(u8("POSIÇÃO DO CAIXA|SALDO")));

    // asked for, the OK button confirms under its own caption
    comJanela<T_ImpressoraDoCaixa_TLView>(
        [&] { confirmado = ImpressoraDoCaixa_TLView::View(QStringLiteral("Contagem"), QStringLiteral("X"), true, QStringLiteral("Encerrar")); },
        [&](T_ImpressoraDoCaixa_TLView *v) {
            // The OK button is hidden unless the third argument asks for it, as the first viewer
            // showed; the fourth argument supplies the caption.
            EXPECT_TRUE(v->buOK->isVisible());
            EXPECT_EQ(v->buOK->text(), QStringLiteral("Encerrar"));
            v->buOK->click();
        });
    EXPECT_TRUE(confirmado);
    ImpressoraDoCaixa_TLView::Agora = agora;
    ImpressoraDoCaixa_TLView::DialogoSalvar = salvar;
    Funcoes::InfoSessao().PastaDeTrabalho.clear();
}

// =============================================================================================
// Cash position dialog

class PosicaoDoCaixaDialogo : public DialogosDoCaixa {
protected:
    void SetUp() override
    {
        DialogosDoCaixa::SetUp();
        if (IsSkipped()) return;
        // The real functions are kept before they are replaced. GeraPosicao is then a recorder
        // that writes down what the dialog asked for and returns a fixed text, so these tests
        // check the dialog's requests and not the figures of a report.
        gera_ = fmDIPosicaoDoCaixa::GeraPosicao;
        relatorio_ = fmDIPosicaoDoCaixa::RelatorioDeTexto;
        fmDIPosicaoDoCaixa::GeraPosicao = [this](int Colunas, quint8, const QList<qint32> &Sessoes, qint32 Computador,
                                                 qint32, qint32 ContaCorrente, const QString &, TDateTime, TDateTime,
                                                 TOpcoesDaPosicao Opcoes, QString &Texto) {
            QStringList s;
            for (qint32 x : Sessoes) s << QString::number(x);
            chamadas << QStringLiteral("colunas=%1 sessoes=%2 computador=%3 conta=%4 resumo=%5 outras=%6")
                            .arg(Colunas)
                            .arg(s.join(u','))
                            .arg(Computador)
                            .arg(ContaCorrente)
                            .arg(Opcoes.Resumo)
                            .arg(Opcoes.OutrasEntradas);
            // The dialog passes this text on, so finding RELATORIO in the viewer or in the plain
            // report shows which way it went.
            Texto = QStringLiteral("RELATORIO");
        };
        // Notes the text together with whether it was to be printed or viewed.
        fmDIPosicaoDoCaixa::RelatorioDeTexto = [this](const QString &Texto, bool Imprimir) {
            relatorios << Texto + (Imprimir ? QStringLiteral(" impresso") : QStringLiteral(" visualizado"));
        };
    }
    void TearDown() override
    {
        // After a skip gera_ and relatorio_ were not filled, and putting them back would replace
        // the real functions with empty ones. Otherwise they must go back, as the recorders refer
        // to this object.
        if (!IsSkipped()) {
            fmDIPosicaoDoCaixa::GeraPosicao = gera_;
            fmDIPosicaoDoCaixa::RelatorioDeTexto = relatorio_;
        }
        DialogosDoCaixa::TearDown();
    }
    QStringList chamadas, relatorios;

private:
    fmDIPosicaoDoCaixa::TGeraPosicao gera_;
    std::function<void(const QString &, bool)> relatorio_;
};

TEST_P(PosicaoDoCaixaDialogo, AnOpenSessionStandsForThePeriodAndATypedListReportsExactlyThoseSessions)
{
    auto caixa = std::make_unique<CaixaDeTeste>(7);
    // The session of the installed printer is what the dialog proposes in its session field.
    caixa->Sessao = 12;
    ImpressoraDoCaixa::Instala(std::move(caixa));
    comJanela<T_fmDIPosicaoDoCaixa>([] { fmDIPosicaoDoCaixa::ViewPosicaoDoCaixa(); }, [&](T_fmDIPosicaoDoCaixa *d) {
        EXPECT_EQ(d->tbListagem->FieldByName(u8("Sessão"))->AsString(), QStringLiteral("12"));
        // A session already determines its computer, unit, account and period, so these filters
        // are closed while the field holds one. Emptying it below opens all of them again.
        for (QWidget *w : std::initializer_list<QWidget *>{d->lcComputador, d->lcUnidade, d->lcContaCorrente,
                                                           d->dpDataInicial, d->dpHoraInicial, d->dpDataFinal,
                                                           d->dpHoraFinal})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->lcUsuario->isEnabled()) << "the user filter stays";

        digita(d, QStringLiteral("edSessao"), {});
        for (QWidget *w : std::initializer_list<QWidget *>{d->lcComputador, d->lcUnidade, d->lcContaCorrente,
                                                           d->dpDataInicial, d->dpHoraInicial, d->dpDataFinal,
                                                           d->dpHoraFinal})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

        // A typed list closes the filters just as a single session does, and arrives at the report
        // as 12,13.
        digita(d, QStringLiteral("edSessao"), QStringLiteral("12, 13"));
        EXPECT_FALSE(d->lcComputador->isEnabled());
        // a financial position without its box unchecked gives no summary whatever chResumo shows
        d->chResumo->setChecked(true);
        d->chPosicaoFinanceira->click();
        // The box is checked yet disabled, and the recorded call below has resumo=0: a disabled
        // box does not count.
        EXPECT_FALSE(d->chResumo->isEnabled());
        // The click opens the viewer on top of the dialog and returns when the viewer is closed,
        // so the windows are nested and the inner one must be cancelled first.
        comJanela<T_ImpressoraDoCaixa_TLView>([&] { d->buOK->click(); }, [](T_ImpressoraDoCaixa_TLView *v) {
            EXPECT_EQ(v->windowTitle(), u8("Posição do Caixa"));
            EXPECT_EQ(v->reView->toPlainText(), QStringLiteral("RELATORIO"));
            v->buCancelar->click();
        });
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open for another report";
        d->buCancelar->click();
    });
    // A cash printer gives 48 columns. Computer and account are 0 because the sessions stand in
    // for those filters.
    EXPECT_EQ(chamadas, QStringList{QStringLiteral("colunas=48 sessoes=12,13 computador=0 conta=0 resumo=0 outras=0")});
    // With a cash printer the text goes to the viewer, and the plain report is not called.
    EXPECT_TRUE(relatorios.isEmpty());
}

TEST_P(PosicaoDoCaixaDialogo, WithoutACashPrinterTheTextGoesToThePlainTextReport)
{
    comJanela<T_fmDIPosicaoDoCaixa>([] { fmDIPosicaoDoCaixa::ViewPosicaoDoCaixa(); }, [&](T_fmDIPosicaoDoCaixa *d) {
        EXPECT_TRUE(d->tbListagem->FieldByName(u8("Sessão"))->IsNull());
        EXPECT_EQ(d->tbListagem->FieldByName(QStringLiteral("Computador"))->AsInteger(), 1) << "this workstation";
        EXPECT_TRUE(d->lcComputador->isEnabled());
        // Without a session the period is open to the operator, and its starting time is proposed
        // as 7:00.
        EXPECT_EQ(d->dpHoraInicial->time(), QTime(7, 0));
        d->buOK->click();
        d->buImprimir->click();
        d->buCancelar->click();
    });
    // OK and Print each generate the text anew, hence two equal calls. Without a cash printer the
    // width is 80 columns, the session list is empty and the workstation filter applies.
    EXPECT_EQ(chamadas, QStringList(2, QStringLiteral("colunas=80 sessoes= computador=1 conta=0 resumo=0 outras=1")));
    // The order follows the clicks: OK views, then Print prints.
    EXPECT_EQ(relatorios, (QStringList{QStringLiteral("RELATORIO visualizado"), QStringLiteral("RELATORIO impresso")}));
}

TEST_P(PosicaoDoCaixaDialogo, APeriodBeyondTheReportLockIsRefusedBeforeTheReport)
{
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("BloquearRelatórios"), 30);
    Funcoes::ResetConfig();
    Funcoes::InfoSessao().Direitos = 1;   // not an administrator: the lock holds
    // Reduced to whole days, so that adding and subtracting 30 gives plain dates for the message.
    const double hoje = std::floor(TDateTime::today().value());
    const QString faixa = u8("Por favor, informe uma data entre '%1' e '%2'.")
                              .arg(Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime(hoje - 30)),
                                   Funcoes::FormatDateTime(QStringLiteral("dd/mm/yyyy"), TDateTime(hoje + 30)));
    comJanela<T_fmDIPosicaoDoCaixa>([] { fmDIPosicaoDoCaixa::ViewPosicaoDoCaixa(); }, [&](T_fmDIPosicaoDoCaixa *d) {
        const QDate hojeData = TDateTime(hoje).date();
        // One day beyond the limit is refused, and exactly 30 days back is accepted further down,
        // so the limit itself is part of the allowed range.
        d->dpDataInicial->setDate(hojeData.addDays(-31));
        boxes().answer(Funcoes::IDOK);
        d->buOK->click();
        EXPECT_EQ(boxes().texts(), QStringList{faixa});
        // The refusal has to come before the text is generated, not after.
        EXPECT_TRUE(chamadas.isEmpty());
        d->dpDataInicial->setDate(hojeData.addDays(-30));
        // No cash printer is installed, so the report goes to the recorder and no viewer opens
        // that would have to be closed.
        d->buOK->click();
        EXPECT_EQ(chamadas.size(), 1);
        d->buCancelar->click();
    });
    // The setting goes back to 0 and the remembered configuration is dropped, so the lock does not
    // reach the tests that follow.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("BloquearRelatórios"), 0);
    Funcoes::ResetConfig();
}

INSTANTIATE_ENGINES(DialogosDoCaixa);
INSTANTIATE_ENGINES(PosicaoDoCaixaDialogo);
