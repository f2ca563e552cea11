// The printed slips, their conference list and the two issue dialogs on both engines: pages per
// layout, the typeable line and bar code each slip carries, a slip whose rows changed printing
// question marks, the accounts marked printed only once the slips went out, and the dialogs
// typed into as an operator does.

#include "FixtureCobranca.h"
#include "JanelaModal.h"
#include "Teclado.h"

#include "cash/CodigoDeBarras.h"
#include "collections/UNCobranca_MG.h"
#include "collections/fmDLCobrancaEnvio.h"
#include "shell/DBControls.h"
#include "shell/DataBaseForm.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <algorithm>

#include "core/config/FuncoesArquivos.h"

namespace TestesDosBoletos {

using namespace UNCobranca;

namespace {

// Puts recording hooks in place of the two that show layouts and conference lists. A test that
// needs the layout itself assigns its own Mostra, which runs inside EnvieCobranca.
class Boletos : public CobrancaDb {
protected:
    void SetUp() override
    {
        CobrancaDb::SetUp();
        if (!Pronto()) return;
        UNCobranca_MG::Instala();
        // The current hooks are copied before being replaced, since TearDown puts these copies
        // back.
        mostra_ = UNCobranca_MG::Mostra;
        conferencia_ = UNCobranca_MG::MostraConferencia;
        // Nothing modal in the tests: the layouts are looked at, not previewed.
        UNCobranca_MG::Mostra = [this](T_UNCobranca_MG &l) {
            impressos << l.Boletos;
            formularios << l.Formulario;
        };
        UNCobranca_MG::MostraConferencia = [this](T_UNCobranca_RL &r) { conferidas << r.Descricao; };
        Funcoes::InfoSessao().CaixaAlta = false;
    }
    void TearDown() override
    {
        // The hooks are global and the lambdas hold this fixture or a test's locals, so they must
        // be replaced before those are used again. A skipped test may have left SetUp before the
        // copies were made, and restoring them would install empty functions.
        if (!IsSkipped()) {
            UNCobranca_MG::Mostra = mostra_;
            UNCobranca_MG::MostraConferencia = conferencia_;
            DataBaseForm::ClearDataForms();
        }
        CobrancaDb::TearDown();
    }
    // Every text placed on every page of the layout.
    static QStringList textos(const TQuickRep *r)
    {
        // Flattened in page, band and text order; callers only ask whether a text is present, not
        // where it stands.
        QStringList t;
        for (const TPage &p : r->Pages())
            for (const TPlacedBand &b : p.Bands)
                for (const TPlacedText &x : b.Texts) t << x.Text;
        return t;
    }
    // One description for each conference list that would have been shown.
    QStringList conferidas;
    std::function<void(T_UNCobranca_MG &)> mostra_;
    std::function<void(T_UNCobranca_RL &)> conferencia_;
};

TEST_P(Boletos, EachLayoutToPdfWithItsPagesLinesAndBarCodes)
{
    if (!Pronto()) return;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    struct Caso {
        int formulario;
        // Three slips fill three pages in layout 1 and two pages in layouts 2 and 3.
        int paginas;
    } const casos[] = {{1, 3}, {2, 2}, {3, 2}};
    // Each round makes new accounts, so the printed status read at its end was set by this layout
    // and not by an earlier one.
    for (const Caso &c : casos) {
        // Customers A, A (another due date) and B.
        QList<qint32> codigos = contas(1);
        TContaNova outra;
        outra.vencimento = QDate(2026, 4, 10);
        codigos << contas(1, outra);
        outra.cliente = 8;
        codigos << contas(1, outra);
        const QString pdf = pasta.filePath(QStringLiteral("boletos%1.pdf").arg(c.formulario));
        // Starts at a count no layout can have, so a hook that was not called shows up as a wrong
        // page count.
        int paginas = -1;
        QStringList placed;
        QStringList digitos;
        // Unlike the fixture's hook this one really sends the layout, and reads pages and texts
        // only after that. It refers to locals of this round, which is sound because the next
        // round replaces it before issuing again.
        UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
            l.Envia();
            paginas = l.qrRelatorio->PageCount();
            placed = textos(l.qrRelatorio);
            // The layout has a single bar code control, so after sending it holds the digits of
            // the last slip placed.
            digitos << l.qrbcCodigo->Digitos;
        };
        TParametrosDeEnvio o;
        o.AgenteCobrador = 1;
        o.Formulario = qint16(c.formulario);
        // The PDF= prefix sends the output to the file named after it instead of a printer.
        o.Destino = u8("PDF=") + pdf;
        const QList<TInfoBoleto> b = EnvieCobranca(codigos, 1, o);
        ASSERT_EQ(b.size(), 3);
        EXPECT_EQ(paginas, c.paginas) << c.formulario;
        ASSERT_TRUE(QFileInfo::exists(pdf)) << c.formulario;
        // Slips carry personal data, so neither the group nor other users may read the file. The
        // mask leaves just those two bits, and both must be off.
        EXPECT_EQ(QFileInfo(pdf).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions())
            << c.formulario;
        // The line and number are worked out again from each returned slip and looked for among
        // the printed texts.
        for (const TInfoBoleto &x : b) {
            QString codigo, linha, nosso, ag;
            CodigosDoBoleto(x, codigo, linha, nosso, ag);
            EXPECT_TRUE(placed.contains(linha)) << c.formulario << ' ' << linha.toStdString();
            EXPECT_TRUE(placed.contains(nosso)) << c.formulario;
        }
        // The bar code of the last slip placed is its code, drawn with these modules.
        QString codigo, linha, nosso, ag;
        CodigosDoBoleto(b.last(), codigo, linha, nosso, ag);
        ASSERT_FALSE(digitos.isEmpty());
        EXPECT_EQ(digitos.last(), codigo);
        EXPECT_EQ(CodigoDeBarras::Interleaved2de5(digitos.last()).size(), CodigoDeBarras::Interleaved2de5(codigo).size());
        EXPECT_FALSE(CodigoDeBarras::Interleaved2de5(codigo).isEmpty());
        // Exported: the accounts are marked printed.
        for (qint32 k : codigos)
            EXPECT_EQ(numero(u8("SELECT Status FROM Contas WHERE Código = :C"), {k}) & StatusImpresso, StatusImpresso);
    }
}

TEST_P(Boletos, AReceiptPrintsRecibo_AndAChangedSlipPrintsQuestionMarks)
{
    if (!Pronto()) return;
    // The checks sit inside the hook, so without this flag a hook that was not called would pass
    // unnoticed.
    bool visto = false;
    UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
        visto = true;
        ASSERT_TRUE(l.Prepare());
        EXPECT_EQ(l.qrlbBanco->Caption, u8("RECIBO"));
        EXPECT_FALSE(l.qrlbNumeroDoBanco->Enabled);
    };
    TParametrosDeEnvio o;
    o.AgenteCobrador = 2;
    EnvieCobranca(contas(1), 2, o);
    EXPECT_TRUE(visto);

    // A preview closed unprinted marks nothing; a slip whose rows changed prints no usable code.
    const QList<qint32> codigos = contas(1);
    UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
        // The row is deleted inside the hook, after the issue has recorded it and before Prepare
        // checks the slip against the tables. Any earlier and there would be nothing to delete.
        conn().Execute(u8("DELETE FROM Contas_CB WHERE Conta = :C"), {codigos[0]});
        ASSERT_TRUE(l.Prepare());
        const QStringList t = textos(l.qrRelatorio);
        // A slip that fails the check shows it in each place a payer or a scanner could use: 64
        // question marks among the texts, the error phrase 34 times over the instructions, and a
        // bar code of just 0. Verificados holds one flag per slip.
        EXPECT_TRUE(t.contains(QString(64, u'?')));
        EXPECT_TRUE(l.qrlbInstrucoes->Caption.startsWith(u8("!? ERRO VERIFICADO ?!")));
        EXPECT_EQ(l.qrlbInstrucoes->Caption.count(u8("!? ERRO VERIFICADO ?!")), 34);
        EXPECT_EQ(l.qrbcCodigo->Digitos, u8("0"));
        EXPECT_EQ(l.Verificados, QList<bool>{false});
    };
    o.AgenteCobrador = 1;
    EnvieCobranca(codigos, 1, o);
    // This hook prepares the layout without sending it, so the printed bit must stay clear; the
    // mask ignores other bits.
    EXPECT_EQ(numero(u8("SELECT Status FROM Contas WHERE Código = :C"), {codigos[0]}) & StatusImpresso, 0);
}

// The financial statement of the one-a-page slip lists the customer's overdue receivables,
// leaving out the card ones by their species, whatever the card form's code.
TEST_P(Boletos, TheFinancialStatementLeavesOutCardsBySpecies)
{
    if (!Pronto()) return;
    // Codes and species are crossed on purpose: the card has code 7 and species 3, the cheque code
    // 3 and species 2. A filter that compared the code with 3 would drop the cheque and keep the
    // card, the reverse of what is expected below.
    conn().Execute(u8("INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES "
                      "(7, 'CARTÃO', 1, 'CAR', 3), (3, 'CHEQUE', 1, 'CHQ', 2)"));
    TContaNova cartao;
    cartao.forma = 7;
    cartao.valor = 33;
    // Each account has its own due date, which identifies it in the printed text. Dates in 2020
    // are overdue on whatever day the test runs.
    cartao.vencimento = QDate(2020, 1, 5);
    contas(1, cartao);
    TContaNova cheque;
    cheque.forma = 3;
    cheque.valor = 44;
    cheque.vencimento = QDate(2020, 1, 6);
    contas(1, cheque);
    TContaNova vencida;
    vencida.vencimento = QDate(2020, 1, 7);
    // Only this account is issued. The card and the cheque just exist as open receivables of the
    // same customer for the statement to find.
    const QList<qint32> codigos = contas(1, vencida);
    QString informativo;
    UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
        ASSERT_TRUE(l.Prepare());
        informativo = l.qrlbInformativo->Caption;
    };
    TParametrosDeEnvio o;
    o.AgenteCobrador = 1;
    o.InformativoFinanceiro = true;
    o.Formulario = 1;
    EnvieCobranca(codigos, 1, o);
    // Only the fixed opening of the heading is compared, not what follows it.
    EXPECT_TRUE(informativo.startsWith(u8("INFORMATIVO FINANCEIRO EM "))) << informativo.toStdString();
    EXPECT_TRUE(informativo.contains(u8("Caso estes títulos tenham sido pagos, favor desconsiderar.")))
        << informativo.toStdString();
    EXPECT_TRUE(informativo.contains(u8("07/01/2020"))) << informativo.toStdString();
    EXPECT_TRUE(informativo.contains(u8("06/01/2020"))) << informativo.toStdString();
    EXPECT_FALSE(informativo.contains(u8("05/01/2020"))) << informativo.toStdString();
}

// The one-a-page letter shows the company's logo when the installation names its file; the
// other layouts and an installation without one show none.
TEST_P(Boletos, TheLetterShowsTheCompanysLogoWhenOneIsSet)
{
    if (!Pronto()) return;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(u8("logo.png"));
    // The unusual size of 40 by 20 is how the picture is recognised once the layout has loaded it.
    QImage imagem(40, 20, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    ASSERT_TRUE(imagem.save(arquivo));
    const QList<qint32> codigos = contas(1, TContaNova{});
    QList<bool> logos;
    UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
        ASSERT_TRUE(l.Prepare());
        // The pointer is tested first, so a layout without a logo control counts as showing none.
        logos << (l.qrimLogo && l.qrimLogo->Picture.size() == QSize(40, 20));
    };
    TParametrosDeEnvio o;
    o.AgenteCobrador = 1;
    o.Formulario = 1;
    EnvieCobranca(codigos, 1, o);
    // The path is written first and LogoFileName(true) called after it, so that the next run works
    // with the new setting.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u8("Logotipo\\Caminho"), arquivo);
    Funcoes::LogoFileName(true);
    EnvieCobranca(codigos, 1, o);
    // The logo is still configured here, so the last false comes from the layout alone. The three
    // runs give no logo, logo, no logo.
    o.Formulario = 2;
    EnvieCobranca(codigos, 1, o);
    Funcoes::LogoFileName(true);
    EXPECT_EQ(logos, (QList<bool>{false, true, false}));
}

// On a printer of 300 dpi or more the one-a-page slip goes on its pre-printed form: the page
// starts 4 mm from the edge, ends right after the compensation part and draws no frame around
// it. The preview and a coarser printer keep the margins and frame the compensation part.
TEST_P(Boletos, AFinePrinterPrintsTheOneAPageSlipOnItsForm)
{
    if (!Pronto()) return;
    const QList<qint32> codigos = contas(1, TContaNova{});
    struct Caso {
        bool visualizar;
        int dpi;
        // 299 and 300 stand on either side of the limit. The first case has 600 dpi and still
        // keeps the margins, because a preview ignores the resolution.
        bool formulario;
    } const casos[] = {{true, 600, false}, {false, 150, false}, {false, 299, false}, {false, 300, true}, {false, 1200, true}};
    for (const Caso &c : casos) {
        // Names the case in failures raised inside the hook, which runs within this scope.
        SCOPED_TRACE(testing::Message() << c.visualizar << " " << c.dpi);
        bool visto = false;
        UNCobranca_MG::Mostra = [&](T_UNCobranca_MG &l) {
            visto = true;
            // Preview and resolution are set before Prepare, since that is where the layout
            // settles its margins and frame.
            l.Info.Visualizar = c.visualizar;
            ASSERT_TRUE(l.Printer());
            l.Printer()->setResolution(c.dpi);
            ASSERT_TRUE(l.Prepare());
            ASSERT_EQ(l.qrRelatorio->PageCount(), 1);
            const TPlacedBand &banda = l.qrRelatorio->Pages().front().Bands.front();
            // The first band starts 4 mm from the top on the form and at the ordinary 10 mm margin
            // otherwise.
            EXPECT_DOUBLE_EQ(banda.Rect.top(), c.formulario ? 4.0 : 10.0);
            // the frame is drawn only where the form has none
            bool moldura = false;
            double fim = 0;
            for (const TPlacedText &t : banda.Texts) {
                // A placed text points to the control it came from, which tells the frame from the
                // rest. The frame is left out of fim, so fim is the lowest edge of the actual
                // contents.
                if (t.Control == l.qrshMoldura) moldura = true;
                else fim = std::max(fim, t.Rect.bottom());
            }
            EXPECT_EQ(moldura, !c.formulario);
            const double pagina = l.qrRelatorio->PageSize.size(QPageSize::Millimeter).height();
            if (c.formulario) {
                // The page height less the bottom margin is where printing ends, and it must meet
                // the end of the band to within 0.01 mm.
                EXPECT_NEAR(pagina - l.qrRelatorio->BottomMargin, banda.Rect.bottom(), 0.01)
                    << "the page ends where the band ends";
                EXPECT_LE(fim, banda.Rect.bottom() + 0.01) << "and the band holds the whole compensation part";
            } else {
                EXPECT_DOUBLE_EQ(l.qrRelatorio->BottomMargin, 10.0);
            }
        };
        TParametrosDeEnvio o;
        o.AgenteCobrador = 1;
        o.Formulario = 1;
        EnvieCobranca(codigos, 1, o);
        EXPECT_TRUE(visto);
    }
}

TEST_P(Boletos, TheConferenceListTotalsItsSlips)
{
    if (!Pronto()) return;
    // The slips are filled in by hand, without accounts or an issue behind them, so the totals
    // depend only on these fields.
    TInfoBoleto a, b;
    a.Cliente = u8("7"), a.ClienteNome = u8("ANA"), a.ValorDaConta = 100, a.Abatimento = Currency::fromRaw(15000);
    a.CodigoCompleto = 100199900010001LL;
    a.DataDeVencimento = TDateTime::encode(2026, 3, 10);
    // b starts as a copy of a, so both share value, code and date; only customer and rebate
    // change.
    b = a;
    b.Cliente = u8("8"), b.ClienteNome = u8("BETO"), b.Abatimento = 2;
    T_UNCobranca_RL r({a, b}, u8("Vencimento em mar/2026"));
    ASSERT_TRUE(r.Prepare());
    // Raw 15000 is 1,50, and with the 2,00 of the second slip the rebates come to 3,50.
    EXPECT_EQ(r.qrlbTotalAbatimento->Caption, u8("3,50"));
    EXPECT_EQ(r.qrlbQuantidade->Caption, u8("2 contas"));
    EXPECT_EQ(r.qrlbTotalValor->Caption, u8("200,00"));
    const QStringList t = textos(r.qrRelatorio);
    // 100199900010001 is printed as its first digit, the next three, and the last eleven in
    // groups.
    EXPECT_TRUE(t.contains(u8("1/001-99.900.010.001")));
    EXPECT_TRUE(t.contains(u8("8 BETO")));
    EXPECT_TRUE(t.contains(u8("Envio de cobrança")) || r.qrRelatorio->ReportTitle == u8("Envio de cobrança"));
    T_UNCobranca_RL vazio({}, QString());
    // With no slips Prepare returns false instead of making an empty report.
    EXPECT_FALSE(vazio.Prepare());
}

TEST_P(Boletos, TheAccountDialogOpensNothingWithoutAgentOrAccounts)
{
    if (!Pronto()) return;
    // The right to issue is given first, so that nothing opening below is due to agent 0 or the
    // empty list and not to a refusal.
    DataBaseForm::AddDataForm(u8("T_fmDLCobrancaEnvio"), nullptr);
    fmDLCobrancaEnvio2::ImprimeBoletos3(0, {1});
    fmDLCobrancaEnvio2::ImprimeBoletos3(1, {});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(impressos.isEmpty());

    // With both: the dialog, typed into, issues the slips of those accounts; a user who may
    // not issue slips is refused on OK.
    const QList<qint32> codigos = contas(2);
    // Takes the right away again, so the dialog opens but OK is refused.
    DataBaseForm::ClearDataForms();
    JanelaModal::Com<T_fmDLCobrancaEnvio2>([&] { fmDLCobrancaEnvio2::ImprimeBoletos3(1, codigos); },
                                           [&](T_fmDLCobrancaEnvio2 *w) {
                                               QTest::mouseClick(w->buOK, Qt::LeftButton);
                                               QApplication::processEvents();
                                               // The refusal leaves the dialog open, so it is
                                               // closed here; otherwise the modal call would not
                                               // return.
                                               w->reject();
                                           });
    ASSERT_EQ(caixas().texts().size(), 1);
    EXPECT_TRUE(caixas().texts()[0].startsWith(u8("Desculpe, "))) << caixas().texts()[0].toStdString();
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(numero(u8("SELECT COUNT(*) FROM Cobranças")), 0);
    // Emptied so that the later check for no messages concerns the second dialog only.
    caixas().clear();
    DataBaseForm::AddDataForm(u8("T_fmDLCobrancaEnvio"), nullptr);
    JanelaModal::Com<T_fmDLCobrancaEnvio2>([&] { fmDLCobrancaEnvio2::ImprimeBoletos3(1, codigos); },
                                           [&](T_fmDLCobrancaEnvio2 *w) {
                                               // The agent came with the call, so its field is
                                               // locked.
                                               EXPECT_FALSE(w->lcAgenteCobrador->isEnabled());
                                               EXPECT_EQ(w->cbDestino->itemText(0), u8("Visualizar..."));
                                               EXPECT_TRUE(w->ckArquivoDaEmpresa->isEnabled());
                                               w->cbFormulario->setFocus();
                                               // Typing 2 in the list chooses layout 2, which takes
                                               // away the company file option that was available
                                               // just before.
                                               Teclado::Digita(u8("2"));
                                               EXPECT_FALSE(w->ckArquivoDaEmpresa->isEnabled());
                                               JanelaModal::Digita(w, u8("edMensagem1"), u8("OBRIGADO"));
                                               EXPECT_TRUE(w->edMensagens[1]->isEnabled());
                                               QTest::mouseClick(w->buOK, Qt::LeftButton);
                                               QApplication::processEvents();
                                           });
    EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
    // The two accounts share customer and due date, so they make a single slip, which carries the
    // typed message.
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(formularios, QList<int>{2});
    EXPECT_TRUE(impressos[0].Instrucoes.contains(u8("OBRIGADO")));
}

TEST_P(Boletos, TheFilterDialogRefusesWithoutTheRightAndUsesTheSecondDates)
{
    if (!Pronto()) return;
    contas(1);   // due 2026-03-10
    // exec() blocks, so the action is queued first and runs inside the dialog's own event loop.
    // The final reject closes a dialog the action left open, letting exec() return.
    const auto abre = [&](const std::function<void(T_fmDLCobrancaEnvio *)> &acao) {
        T_fmDLCobrancaEnvio w;
        QTimer::singleShot(0, &w, [&] {
            (void)QTest::qWaitForWindowActive(&w);
            acao(&w);
            w.reject();
        });
        w.exec();
    };
    const auto preenche = [&](T_fmDLCobrancaEnvio *w) {
        w->lcAgenteCobrador->setFocus();
        Teclado::Digita(u8("B"));
        w->lcHistorico->setFocus();
        Teclado::Digita(u8("R"));
        // Both intervals on the due date: the second pair is the one used.
        w->cbData1->setFocus();
        Teclado::Digita(u8("V"));
        w->edData1De->setFocus();
        // home(false) puts the cursor at the start without selecting, so the eight digits fill the
        // date from its first position.
        w->edData1De->home(false);
        Teclado::Digita(u8("01012020"));
        w->edData1Ate->setFocus();
        w->edData1Ate->home(false);
        Teclado::Digita(u8("31012020"));
        w->cbData2->setFocus();
        Teclado::Digita(u8("V"));
        w->edData2De->setFocus();
        w->edData2De->home(false);
        // March 2026 contains the account's due date, while January 2020 above contains none.
        // Using the first interval, or both together, would find nothing to issue.
        Teclado::Digita(u8("01032026"));
        w->edData2Ate->setFocus();
        w->edData2Ate->home(false);
        Teclado::Digita(u8("31032026"));
        // Confirms that typing B picked agent 1 before F12 confirms the dialog.
        EXPECT_EQ(w->tbParametros->FieldByName(u8("AgenteCobrador"))->AsInteger(), 1);
        Teclado::Pressiona(Qt::Key_F12);
        QApplication::processEvents();
    };
    // Not allowed to issue slips: refused, nothing issued.
    abre(preenche);
    ASSERT_EQ(caixas().texts().size(), 1);
    EXPECT_TRUE(caixas().texts()[0].startsWith(u8("Desculpe, "))) << caixas().texts()[0].toStdString();
    EXPECT_TRUE(impressos.isEmpty());
    caixas().clear();
    DataBaseForm::AddDataForm(u8("T_fmDLCobrancaEnvio"), nullptr);
    UNCobranca::TParametrosDeEnvio usadas;
    abre([&](T_fmDLCobrancaEnvio *w) {
        preenche(w);
        // The options are copied out here because the dialog is a local of abre and is gone when
        // it returns.
        usadas = w->Opcoes;
    });
    EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
    EXPECT_EQ(usadas.Vencimento.De.date(), QDate(2026, 3, 1));
    EXPECT_EQ(usadas.Vencimento.Ate.date(), QDate(2026, 3, 31));
    EXPECT_EQ(usadas.Modo, 1);
    EXPECT_TRUE(usadas.Descricao.contains(u8("Vencimento "))) << usadas.Descricao.toStdString();
    // One account gives one slip, and the run also shows one conference list.
    EXPECT_EQ(impressos.size(), 1);
    EXPECT_EQ(conferidas.size(), 1);
}

INSTANTIATE_ENGINES(Boletos);

} // namespace

} // namespace TestesDosBoletos
