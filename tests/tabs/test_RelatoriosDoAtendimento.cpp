// The tab screen's three text reports driven through their dialogs on both engines, the text
// caught in the viewer (a memory printer at the cash printer's width) and compared with the
// report as it must read at 40 and 48 columns:
// - the delivery fees of the closed deliveries per delivery man, cancelled tabs left out;
// - the open tabs summary per service kind and tab, or per tab for one product;
// - the production schedule of the open pre-orders and their labels.

#include "AtendimentoDeTeste.h"
#include "JanelaModal.h"
#include "Teclado.h"
#include "cash/ImpressoraDoCaixa_TLView.h"
#include "core/db/DataSet.h"
#include "core/values/FuncoesDatas.h"
#include "core/values/FuncoesTexto.h"
#include "shell/DBControls.h"
#include "tabs/fmDSPreVendasRL_AgendaDeProducao.h"
#include "tabs/fmDSPreVendasRL_ResumoPorAtendimento.h"
#include "tabs/fmDSPreVendasRL_TaxasDeEntrega.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using atendimento_de_teste::AtendimentoDeTeste;
using atendimento_de_teste::CaixaDeDocumentos;
using namespace Qt::StringLiterals;

namespace {

// Common ground of the three report fixtures below: people, the cash printer, ways to insert
// launches, and the reading of the text a report shows or prints. It has no tests of its own, so
// each derived class is instantiated separately.
class RelatoriosDoAtendimento : public AtendimentoDeTeste {
protected:
    void SetUp() override
    {
        AtendimentoDeTeste::SetUp();
        // The base may have skipped or failed, and the inserts need what it prepares. The derived
        // fixtures repeat the check for the same reason.
        if (!Pronto()) return;
        // The delivery men are in reverse alphabetical order by code, so the order BETO, JOÃO in
        // the fees report cannot come from the codes. Of the customers only ANA has a telephone,
        // and the schedule prints it after her name.
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Entregador) VALUES (30, 'JOÃO', 1, 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Entregador) VALUES (31, 'BETO', 1, 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (7, 'ANA', 1, '3333-4444')",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (8, 'BIA', 1)",
             })
            conn().Execute(u8(sql));
        // 40 columns is the starting width; tests that need 48 call colunas again before opening
        // the dialog.
        colunas(40);
    }

    // The cash printer, a text printer of that width writing into the spool; its session was
    // opened at midnight.
    void colunas(int n)
    {
        // The previous printer is released before the next one is created on the same spool path.
        ImpressoraDoCaixa::Libera();
        auto caixa = std::make_unique<CaixaDeDocumentos>(
            1, 0, arquivoDoCaixa() + u";DRIVER=TEXT;COLUNAS=%1;CODEPAGE=850"_s.arg(n), 1);
        caixa->Sessao = 1;
        caixa->AberturaDaSessao = TDateTime::today();
        // Ownership goes to ImpressoraDoCaixa in the next step and this pointer merely observes.
        // Each call replaces it, so a pointer kept from before the call must not be used.
        caixa_ = caixa.get();
        ImpressoraDoCaixa::Instala(std::move(caixa));
    }

    // Built from the current date, so the rows belong to the day of the run and the reports print
    // predictable times.
    static QDateTime hoje(int hora, int minuto) { return QDateTime(QDate::currentDate(), QTime(hora, minuto)); }

    // A tab with its own code; Null values stay Null.
    void lancamento(qint32 codigo, int tipo, int status, const QVariant &inclusao, const QVariant &emissao,
                    const QVariant &envio = {}, const QVariant &transportador = {}, const QVariant &frete = {},
                    int cliente = 0, const QVariant &requisicao = {}, const QString &memorando = {},
                    int atendimento = 5)
    {
        // The inclusion date also serves as the edit date. The service number is written for tabs,
        // type 17, and is 0 for the other types. Leaving out the issue date makes the launch an
        // open one.
        conn().Execute(u8("INSERT INTO Lançamentos (Código, Tipo, Unidade, Atendimento, Status, Cliente, Histórico, "
                          "DataDaInclusão, DataDeEdição, DataDeEmissão, DataDeEnvio, Transportador, ValorDoFrete, "
                          "DataDeRequisição, Memorando) VALUES (:C, :T, 1, :A, :S, :K, '1.01', :I, :I2, :E, :V, :R, :F, "
                          ":Q, :M)"),
                       {codigo, tipo, tipo == 17 ? atendimento : 0, status, cliente, inclusao, inclusao, nulo(emissao),
                        nulo(envio), nulo(transportador), nulo(frete), nulo(requisicao),
                        memorando.isEmpty() ? QVariant() : QVariant(memorando)});
    }
    // A default QVariant carries no type; this turns it into a typed Null for the binding and lets
    // a real value through unchanged.
    static QVariant nulo(const QVariant &v) { return v.isValid() ? v : QVariant(QMetaType(QMetaType::Int)); }
    qint32 rodada(qint32 lancamento, double comissao = 0)
    {
        // The commission is a percentage of the round and is written only when above zero. The
        // code returned is the one the item lines are attached to.
        const qint32 p = pedido(lancamento);
        if (comissao > 0) conn().Execute(u8("UPDATE Pedidos SET Comissão = :C WHERE Código = :P"), {comissao, p});
        return p;
    }

    // The text the viewer shows when `botao` runs the report, and its caption.
    QString visualiza(QPushButton *botao, QString *titulo = nullptr)
    {
        QString texto;
        // The click does not return while the viewer is open, so it goes in the first lambda and
        // the second reads the text. The text is copied before the cancel button closes the
        // viewer.
        JanelaModal::Com<T_ImpressoraDoCaixa_TLView>([&] { botao->click(); }, [&](T_ImpressoraDoCaixa_TLView *v) {
            texto = v->reView->toPlainText();
            if (titulo) *titulo = v->windowTitle();
            v->buCancelar->click();
        });
        // back in the dialog, as the operator is once the viewer closes
        QWidget *dialogo = botao->window();
        // Typed keys go to the active window, so a test that goes on typing in the dialog needs it
        // to be active again first.
        dialogo->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo));
        return texto;
    }
    // The report after its criteria block ("C R I T É R I O S", the criteria, a blank line).
    static QString semCriterios(const QString &texto)
    {
        // Only the first empty line ends the criteria; later ones belong to the report. Without
        // any empty line indexOf gives -1 and mid(0) returns the whole text, so the comparison
        // fails with everything visible.
        QStringList linhas = texto.split(u'\n');
        EXPECT_EQ(linhas.value(0), u"C R I T É R I O S"_s) << texto.toStdString();
        const qsizetype branca = linhas.indexOf(QString());
        return linhas.mid(branca + 1).join(u'\n');
    }
    static QString criterios(const QString &texto)
    {
        const QStringList linhas = texto.split(u'\n');
        return linhas.mid(1, linhas.indexOf(QString()) - 1).join(u'\n');
    }
    // Joined without a newline at the end, so a report with an extra last line does not compare
    // equal.
    static QString linhas(std::initializer_list<QString> l) { return QStringList(l).join(u'\n'); }
    QString impressoNoCaixa()
    {
        QFile f(arquivoDoCaixa());
        // No file means nothing was printed and gives an empty text, which the label test relies
        // on.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The same code page as the printer's setting in colunas; otherwise names such as JOÃO
        // would not match.
        return SingleByteCodec::forCodePage(850).decode(f.readAll());
    }
};

// =============================================================================================
// Delivery fees

class TaxasDeEntrega : public RelatoriosDoAtendimento {
protected:
    void SetUp() override
    {
        RelatoriosDoAtendimento::SetUp();
        if (!Pronto()) return;
        // After the status come the dates of inclusion, issue and sending, then the delivery man
        // and the fee. Of the seven rows, 10001, 10002, 10005 and 10006 should be listed: 5,00 +
        // 7,50 + 3,00 + 2,50 = 18,00. Each of the others differs in one respect that must keep it
        // out.
        lancamento(10001, 22, 0, hoje(0, 1), hoje(0, 1), {}, {}, 5.0);                 // no delivery man, not sent
        // A pre-order, type 23, counts along with the deliveries of type 22.
        lancamento(10002, 23, 0, hoje(0, 1), hoje(0, 3), hoje(0, 2), 30, 7.5);
        lancamento(10003, 22, 1, hoje(0, 1), hoje(0, 3), hoje(0, 2), 30, 9.0);         // cancelled
        lancamento(10004, 6, 0, hoje(0, 1), hoje(0, 3), hoje(0, 2), 30, 4.0);          // not from the tab screen
        lancamento(10005, 22, 0, hoje(0, 1), hoje(0, 4), hoje(0, 4), 31, 3.0);
        lancamento(10006, 22, 0, hoje(0, 1), hoje(0, 5), hoje(0, 5), 30, 2.5);
        lancamento(10007, 22, 0, hoje(0, 1), {}, hoje(0, 5), 30, 6.0);                 // still open
    }
    template <typename F> void comDialogo(F &&acao)
    {
        // The action may run the report more than once, because the dialog stays open; the cancel
        // button then ends exec().
        JanelaModal::Com<T_fmDSPreVendasRL_TaxasDeEntrega>(
            [] {
                T_fmDSPreVendasRL_TaxasDeEntrega d;
                d.exec();
            },
            [&](T_fmDSPreVendasRL_TaxasDeEntrega *d) {
                acao(d);
                d->buCancelar->click();
            });
    }
};

TEST_P(TaxasDeEntrega, TheFeesOfTheClosedDeliveriesByDeliveryManWithTheirTotalsAndTheSignatureLine)
{
    struct Caso {
        int colunas;
        QString esperado;
    };
    // The separators between the groups span the full width of the paper, so they are built from
    // the column count.
    const QString r40 = Funcoes::Repl(u"-"_s, 40);
    const QString r48 = Funcoes::Repl(u"-"_s, 48);
    // The group without a delivery man comes first, with nothing after "Total de", then the names
    // in order. JOÃO has 7,50 + 2,50 = 10,00. Launch 10001 has no sending time and shows 00:01,
    // the time of its other dates. At 48 columns the amounts keep their places, while the heading
    // rule, the separators and the signature line grow.
    const Caso casos[] = {
        {40, linhas({u"Lançamento Envio            Valor"_s,
                     u"---------- ---------------- ------------"_s,
                     u"    10.001 00:01                    5,00"_s,
                     u"Total de             :    1         5,00"_s,
                     r40,
                     u"BETO"_s,
                     u"    10.005 00:04                    3,00"_s,
                     u"Total de BETO        :    1         3,00"_s,
                     r40,
                     u"JOÃO"_s,
                     u"    10.002 00:02                    7,50"_s,
                     u"    10.006 00:05                    2,50"_s,
                     u"Total de JOÃO        :    2        10,00"_s,
                     r40,
                     u"Total Geral          :    4        18,00"_s,
                     QString(), QString(), QString(),
                     u"          ______________________________"_s,
                     u"                    ASSINATURA          "_s})},
        {48, linhas({u"Lançamento Envio            Valor"_s,
                     u"---------- ---------------- ------------ -------"_s,
                     u"    10.001 00:01                    5,00"_s,
                     u"Total de             :    1         5,00"_s,
                     r48,
                     u"BETO"_s,
                     u"    10.005 00:04                    3,00"_s,
                     u"Total de BETO        :    1         3,00"_s,
                     r48,
                     u"JOÃO"_s,
                     u"    10.002 00:02                    7,50"_s,
                     u"    10.006 00:05                    2,50"_s,
                     u"Total de JOÃO        :    2        10,00"_s,
                     r48,
                     u"Total Geral          :    4        18,00"_s,
                     QString(), QString(), QString(),
                     u"          ______________________________________"_s,
                     u"                        ASSINATURA              "_s})},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.colunas);
        // Installed before the dialog is opened, so the report is run with the width of this case.
        colunas(c.colunas);
        comDialogo([&](T_fmDSPreVendasRL_TaxasDeEntrega *d) {
            EXPECT_FALSE(d->lcUnidade->isEnabled()) << "a single branch";
            QString titulo;
            const QString texto = visualiza(d->buOK, &titulo);
            EXPECT_EQ(titulo, u"TAXAS DE ENTREGA"_s);
            EXPECT_EQ(semCriterios(texto), c.esperado) << texto.toStdString();
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open for another run";
        });
    }
}

TEST_P(TaxasDeEntrega, ADeliveryManChosenListsOnlyHisTabsAndNamesHimInTheCriteria)
{
    comDialogo([&](T_fmDSPreVendasRL_TaxasDeEntrega *d) {
        d->lcEntregador->setFocus();
        // Typing the first letter is enough for the lookup to settle on JOÃO, the one delivery man
        // beginning with J.
        Teclado::Digita(u"J"_s);
        const QString texto = visualiza(d->buOK);
        EXPECT_TRUE(criterios(texto).endsWith(u";JOÃO"_s)) << texto.toStdString();
        // Skips the two heading lines and takes the next four: no group for the launch without a
        // delivery man and none for BETO, and JOÃO's total as in the full report.
        EXPECT_EQ(semCriterios(texto).split(u'\n').mid(2, 4),
                  (QStringList{u"JOÃO"_s, u"    10.002 00:02                    7,50"_s,
                               u"    10.006 00:05                    2,50"_s,
                               u"Total de JOÃO        :    2        10,00"_s}));
    });
    // the choice is proposed at the next opening
    comDialogo([&](T_fmDSPreVendasRL_TaxasDeEntrega *d) {
        // A new dialog object, so the code 30 found here has to come from something kept when the
        // first one ran.
        EXPECT_EQ(d->tbListagem->FieldByName(u"Entregador"_s)->AsInteger(), 30);
    });
}

TEST_P(TaxasDeEntrega, PrintedOnTheCashPrinterUnderItsHeaderOrHandedToTheFiscalPrinter)
{
    // Printing opens no viewer, so the button is clicked directly, without visualiza.
    comDialogo([&](T_fmDSPreVendasRL_TaxasDeEntrega *d) { d->buImprimir->click(); });
    const QString impresso = impressoNoCaixa();
    EXPECT_TRUE(impresso.contains(u"TAXAS DE ENTREGA"_s)) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(u"Total de JOÃO        :    2        10,00"_s)) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(u"ASSINATURA"_s));
    EXPECT_TRUE(caixa_->documentos.isEmpty()) << "printed on its text printer, not as a free document";

    modelo2();
    // The helper can fail with a fatal assertion, which ends the helper but not this test; without
    // the check the next steps would use a fiscal printer that is not ready.
    ASSERT_FALSE(HasFatalFailure());
    comDialogo([&](T_fmDSPreVendasRL_TaxasDeEntrega *d) { d->buImprimir->click(); });
    // The paper roll of the emulated printer is the evidence that the same report text arrived
    // there.
    const QString bobina = Plataforma::TImpressoraFiscalEmulada::Da(fiscal_)->Bobina();
    EXPECT_TRUE(bobina.contains(u"Total Geral          :    4        18,00"_s)) << bobina.toStdString();
    EXPECT_TRUE(bobina.contains(u"ASSINATURA"_s)) << bobina.toStdString();
}

INSTANTIATE_ENGINES(TaxasDeEntrega);

// =============================================================================================
// Open tabs summary

class ResumoPorAtendimento : public RelatoriosDoAtendimento {
protected:
    void SetUp() override
    {
        // Two open launches that must appear, one of each kind, and two that must not. The
        // expected reports below follow from these numbers.
        RelatoriosDoAtendimento::SetUp();
        if (!Pronto()) return;
        // table 5 charges the service: 10% of the beer, the fries do not count for it
        lancamento(10010, 17, 64, hoje(0, 10), {});
        qint32 p = rodada(10010, 10);
        // 2 x 8,50 is 17,00, and 10% of it is the 1,70 of service. This line ends with 64 and the
        // fries' line does not, and only the beer enters the service.
        linha(p, 1, Chope, 2, 8.5, Bar, 0, 64);
        linha(p, 2, Batata, 1, 9, Cozinha);
        // a delivery with its fee of 5,00 and 20,00 of items
        lancamento(10011, 22, 0, hoje(0, 20), {}, {}, {}, 5.0);
        p = rodada(10011, 10);
        // 2 x 10,00 is 20,00. The round has a commission of 10 and its line ends with 64 like the
        // beer's, yet the delivery is expected to show no service charge, just its delivery fee.
        linha(p, 1, Batata, 2, 10, Cozinha, 0, 64);
        // neither a cancelled tab nor a closed one
        lancamento(10012, 17, 65, hoje(0, 30), {}, {}, {}, {}, 0, {}, {}, 7);
        // Status 65 is 64 with bit 1 added, the bit that also marks the cancelled delivery in the
        // fees test. Counted by mistake, it would add 8,50 to the MESA total.
        linha(rodada(10012), 1, Chope, 1, 8.5, Bar);
        lancamento(10013, 17, 64, hoje(0, 40), hoje(1, 0));
        // Closed at 01:00, so its 3 x 8,50 = 25,50 must stay out as well.
        linha(rodada(10013), 1, Chope, 3, 8.5, Bar);
    }
    template <typename F> void comDialogo(F &&acao)
    {
        // As in the fees test: the dialog is opened, the action works on it, and cancelling closes
        // it once the action is done.
        JanelaModal::Com<T_fmDSPreVendasRL_ResumoPorAtendimento>(
            [] {
                T_fmDSPreVendasRL_ResumoPorAtendimento d;
                d.exec();
            },
            [&](T_fmDSPreVendasRL_ResumoPorAtendimento *d) {
                acao(d);
                d->buCancelar->click();
            });
    }
};

TEST_P(ResumoPorAtendimento, EachTabWithItsItemsChargesAndTotalsPerKindTheFeeOutsideTheTabsTotal)
{
    // Two report lines in one string, joined to the rest by linhas; the expected text below starts
    // with them.
    const QString cabeca40 = u"Produto               Qde     Prç. Total\n--------------------- ------- ----------"_s;
    const QString r40 = Funcoes::Repl(u"-"_s, 40);
    // MESA: 9,00 + 17,00 + 1,70 = 27,70. The delivery's own total stays at 20,00, while the total
    // of its kind takes in the 5,00 fee and gives 25,00, so the grand total is 52,70. The items
    // come by code, 0060 before 1254, although the beer was entered first. The lines between the
    // kinds hold one space and are not empty.
    const QString esperado40 = linhas({cabeca40,
                                       u"MESA"_s,
                                       r40,
                                       u"MS: 005 (10.010) 00:10"_s,
                                       u"0060 BATATA                 1       9,00"_s,
                                       u"1254 CHOPE                  2      17,00"_s,
                                       u"Taxa de Serviço:                    1,70"_s,
                                       u"Total:                             27,70"_s,
                                       r40,
                                       u"Total de MESA:              -      27,70"_s,
                                       u" "_s,
                                       u"DELIVERY"_s,
                                       r40,
                                       u"DE: 10.011 00:20"_s,
                                       u"0060 BATATA                 2      20,00"_s,
                                       u"Taxa de Entrega:                    5,00"_s,
                                       u"Total:                             20,00"_s,
                                       r40,
                                       u"Total de DELIVERY:          -      25,00"_s,
                                       u" "_s,
                                       u"Total Geral:                -      52,70"_s});
    const QString r48 = Funcoes::Repl(u"-"_s, 48);
    // The same report with eight more columns, all of them given to the description; the quantity
    // and price columns keep their widths.
    const QString esperado48 = linhas({u"Produto                       Qde     Prç. Total"_s,
                                       u"----------------------------- ------- ----------"_s,
                                       u"MESA"_s,
                                       r48,
                                       u"MS: 005 (10.010) 00:10"_s,
                                       u"0060 BATATA                         1       9,00"_s,
                                       u"1254 CHOPE                          2      17,00"_s,
                                       u"Taxa de Serviço:                            1,70"_s,
                                       u"Total:                                     27,70"_s,
                                       r48,
                                       u"Total de MESA:                      -      27,70"_s,
                                       u" "_s,
                                       u"DELIVERY"_s,
                                       r48,
                                       u"DE: 10.011 00:20"_s,
                                       u"0060 BATATA                         2      20,00"_s,
                                       u"Taxa de Entrega:                            5,00"_s,
                                       u"Total:                                     20,00"_s,
                                       r48,
                                       u"Total de DELIVERY:                  -      25,00"_s,
                                       u" "_s,
                                       u"Total Geral:                        -      52,70"_s});
    for (const auto &[n, esperado] : {std::pair{40, esperado40}, std::pair{48, esperado48}}) {
        SCOPED_TRACE(n);
        // A new printer for each width, which also starts with an empty list of documents.
        colunas(n);
        comDialogo([&](T_fmDSPreVendasRL_ResumoPorAtendimento *d) {
            QString titulo;
            EXPECT_EQ(visualiza(d->buOK, &titulo), esperado);
            EXPECT_EQ(titulo, u"RESUMO POR ATENDIMENTO"_s);
        });
    }
    // printed, the same text goes to the cash printer as a document of that title
    comDialogo([&](T_fmDSPreVendasRL_ResumoPorAtendimento *d) { d->buImprimir->click(); });
    // The loop ended at 48 columns, so that is the width printed. One document also shows that
    // viewing the report before had sent none to the printer.
    ASSERT_EQ(caixa_->documentos.size(), 1);
    EXPECT_EQ(caixa_->documentos.first().first, u"RESUMO POR ATENDIMENTO"_s);
    EXPECT_EQ(caixa_->documentos.first().second, esperado48);
}

TEST_P(ResumoPorAtendimento, OneProductListsHowMuchOfItEachTabHoldsAndASingleKindHasNoGrandTotal)
{
    comDialogo([&](T_fmDSPreVendasRL_ResumoPorAtendimento *d) {
        // The code is typed without leading zeros, while the report prints it as 0060.
        JanelaModal::Digita(d, u"edProduto"_s, u"60"_s);
        EXPECT_EQ(d->edProduto_Descricao->text(), u"BATATA"_s);
        EXPECT_FALSE(d->lcCategoria->isEnabled()) << "a product chosen leaves no category to choose";
        const QString r40 = Funcoes::Repl(u"-"_s, 40);
        // With one product each tab takes a single line, its title cut to the 21 characters of the
        // first column: "00:10" ends as "00:1". MESA has the 9,00 of the fries without service,
        // the delivery kind still adds its fee, 20,00 + 5,00 = 25,00, and the quantities now add
        // up too: 1 + 2 = 3.
        EXPECT_EQ(visualiza(d->buOK), linhas({u"Condições: Produto: BATATA"_s,
                                              r40,
                                              u"Produto               Qde     Prç. Total"_s,
                                              u"--------------------- ------- ----------"_s,
                                              u"MESA"_s,
                                              r40,
                                              u"MS: 005 (10.010) 00:1       1       9,00"_s,
                                              r40,
                                              u"Total de MESA:              1       9,00"_s,
                                              u" "_s,
                                              u"DELIVERY"_s,
                                              r40,
                                              u"DE: 10.011 00:20            2      20,00"_s,
                                              r40,
                                              u"Total de DELIVERY:          2      25,00"_s,
                                              u" "_s,
                                              u"Total Geral:                3      34,00"_s}));

        // the bar's lines only: the beer of table 5, one kind
        JanelaModal::Digita(d, u"edProduto"_s, {});
        // Clearing the product makes the category available again, and the sector filter that
        // follows runs without a product condition.
        EXPECT_TRUE(d->lcCategoria->isEnabled());
        d->lcSetor->setFocus();
        // Typed into the lookup to choose BAR by its first letter.
        Teclado::Digita(u"B"_s);
        const QString texto = visualiza(d->buOK);
        EXPECT_TRUE(texto.startsWith(u"Condições: Setor: BAR\n"_s)) << texto.toStdString();
        // The beer's 17,00 and its service of 1,70. The delivery holds kitchen lines alone and
        // drops out, which leaves a single kind, and a grand total would only repeat it.
        EXPECT_TRUE(texto.endsWith(u"Total de MESA:              -      18,70"_s)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(u"Total Geral"_s));
    });
}

INSTANTIATE_ENGINES(ResumoPorAtendimento);

// =============================================================================================
// Production schedule

class AgendaDeProducao : public RelatoriosDoAtendimento {
protected:
    void SetUp() override
    {
        RelatoriosDoAtendimento::SetUp();
        if (!Pronto()) return;
        // the pizza's recipe has a third input that is no product any more, as a database kept
        // from before the recipes referred to the products may hold
        const bool pg = conn().Provider() == prPostgreSQL;
        conn().Execute(pg ? u"SET session_replication_role = replica"_s : u"PRAGMA foreign_keys = OFF"_s);
        // Each pizza takes 2 of the missing product, so the 3 pizzas ordered below need 6.
        conn().Execute(u8("INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (2, 999, 2, 1)"));
        // Switched on again at once, so the later inserts are checked as usual.
        conn().Execute(pg ? u"SET session_replication_role = DEFAULT"_s : u"PRAGMA foreign_keys = ON"_s);
        // stock: last month closed with 10 doughs and 4 portions of fries
        const QDate mesPassado = QDate::currentDate().addMonths(-1);
        // The period code is year, month and two zeros: May 2024 gives 20240500. In January the
        // month before is December of the previous year, which addMonths takes care of.
        const int periodo = mesPassado.year() * 10000 + mesPassado.month() * 100;
        // The period is inserted before the inventory rows that name it.
        conn().Execute(u8("INSERT INTO Períodos (Código) VALUES (:P)"), {periodo});
        // Only these two products get a balance; the others are expected to show a dash in the
        // stock column.
        for (const auto &[produto, qde] : {std::pair{Massa, 10}, std::pair{Batata, 4}})
            conn().Execute(u8("INSERT INTO Produtos_Inventários (Produto, Período, Unidade, Setor, QDE) "
                              "VALUES (:P, :D, 1, 1, :Q)"),
                           {produto, periodo, qde});
    }
    // Called by the test and not by SetUp, because the label test needs a day with no other order.
    void encomendas()
    {
        // ANA's order for 12:00 has a note for the whole order, printed under the customer in the
        // details, unlike the remark on a single item set below.
        lancamento(10020, 23, 0, hoje(0, 1), {}, {}, {}, {}, 7, hoje(12, 0), u"SEM CEBOLA"_s);
        qint32 p = rodada(10020);
        linha(p, 1, Pizza, 2, 40, Cozinha);
        linha(p, 2, Batata, 3, 9, Cozinha);
        // The remark belongs to item 2 alone, so the fries carry it in the report and the pizzas
        // do not.
        conn().Execute(u8("UPDATE Pedidos_Produtos SET Observações = 'BEM FRITA' WHERE Pedido = :P AND Item = 2"), {p});
        lancamento(10021, 23, 0, hoje(0, 1), {}, {}, {}, {}, 8, hoje(13, 30));
        // With ANA's 2 this makes 3 pizzas, split over two customers and two times.
        linha(rodada(10021), 1, Pizza, 1, 40, Cozinha);
        // a delivery of the same day is no pre-order
        lancamento(10022, 22, 0, hoje(0, 1), {}, {}, {}, {}, 7, hoje(12, 0));
        // Were this delivery counted, the fries would come to 8 and not 3.
        linha(rodada(10022), 1, Batata, 5, 9, Cozinha);
    }
    template <typename F> void comDialogo(F &&acao)
    {
        // The action gets the open dialog and may both view and print with it; the cancel button
        // closes it afterwards.
        JanelaModal::Com<T_fmDSPreVendasRL_AgendaDeProducao>(
            [] {
                T_fmDSPreVendasRL_AgendaDeProducao d;
                d.exec();
            },
            [&](T_fmDSPreVendasRL_AgendaDeProducao *d) {
                acao(d);
                d->buCancelar->click();
            });
    }
};

TEST_P(AgendaDeProducao, ProductionSummaryInputsAndDetailsCountEachOrderedLineOnce)
{
    encomendas();
    const QString data = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    const QString r40 = Funcoes::Repl(u"-"_s, 40);
    // The 3 pizzas need 3 of dough, 0,900 KG of cheese, that is 0,300 each, and 6 of the missing
    // product, which prints as unknown and without a unit. The stock column repeats last month's
    // balances, 10 and 4. In the summary the first column has 21 characters, so "BEM FRITA" is cut
    // there but written in full in the details. The order's note goes with the details only.
    const QString esperado40 = linhas({
        u"P R O D U Ç Ã O"_s,
        u"Requisição/Observação/Cliente Qde"_s,
        u"----------------------------- ----------"_s,
        u"GERAL"_s,
        QString(),
        u"PIZZA"_s,
        u"12:00 para ANA                      2 UN"_s,
        u"13:30 para BIA                      1 UN"_s,
        u"Total de PIZZA:                     3 UN"_s,
        QString(),
        u"BATATA"_s,
        u"12:00 BEM FRITA para ANA            3 UN"_s,
        u"Total de BATATA:                    3 UN"_s,
        QString(),
        u"Produto               Estoque Qde"_s,
        u"--------------------- ------- ----------"_s,
        u"R E S U M O"_s,
        u"0002 PIZZA                  -       3 UN"_s,
        u"0060 BATATA (BEM FRIT       4       3 UN"_s,
        QString(),
        u"I N S U M O S"_s,
        u"0003 MASSA                 10       3 UN"_s,
        u"0004 QUEIJO                 -   0,900 KG"_s,
        u"0999 (desconhecido)         -          6"_s,
        QString(),
        u"D E T A L H A M E N T O"_s,
        r40,
        u"Requisição: 10.020 "_s + data + u" 12:00"_s,
        u"Cliente...: ANA (3333-4444)"_s,
        u"Memorando.: SEM CEBOLA"_s,
        u"0002 PIZZA                          2 UN"_s,
        u"0060 BATATA (BEM FRITA)             3 UN"_s,
        r40,
        u"Requisição: 10.021 "_s + data + u" 13:30"_s,
        u"Cliente...: BIA"_s,
        u"0002 PIZZA                          1 UN"_s,
    });
    comDialogo([&](T_fmDSPreVendasRL_AgendaDeProducao *d) {
        EXPECT_FALSE(d->edImpressora->isEnabled()) << "no labels asked for";
        QString titulo;
        const QString texto = visualiza(d->buOK, &titulo);
        EXPECT_EQ(titulo, u"AGENDA DE PRODUÇÃO"_s);
        EXPECT_EQ(semCriterios(texto), esperado40) << texto.toStdString();
    });

    // at 48 columns the descriptions take the extra width; printed, it goes to the cash printer
    colunas(48);
    comDialogo([&](T_fmDSPreVendasRL_AgendaDeProducao *d) {
        const QString texto = semCriterios(visualiza(d->buOK));
        const QStringList l = texto.split(u'\n');
        // The positions are those of the 40-column list, as a wider paper changes the columns and
        // not the number of lines. value() gives an empty string beyond the end, so a shorter
        // report fails the comparison without an invalid access.
        EXPECT_EQ(l.value(1), u"Requisição/Observação/Cliente         Qde"_s);
        EXPECT_EQ(l.value(6), u"12:00 para ANA                              2 UN"_s);
        EXPECT_EQ(l.value(21), u"0003 MASSA                         10       3 UN"_s);
        EXPECT_EQ(l.value(22), u"0004 QUEIJO                         -   0,900 KG"_s);
        // Printed from the same dialog after viewing, which also shows that the first run left it
        // usable.
        d->buImprimir->click();
    });
    const QString impresso = impressoNoCaixa();
    EXPECT_TRUE(impresso.contains(u"AGENDA DE PRODUÇÃO"_s)) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(u"0999 (desconhecido)"_s)) << impresso.toStdString();
}

TEST_P(AgendaDeProducao, FiveLinesOfOneCustomerGiveLabelsOneToFiveTheFifthAlone)
{
    // The note contains an escape character, with which printer commands begin. The labels below
    // are expected without it and with the plain "@" that followed it.
    lancamento(10030, 23, 0, hoje(0, 1), {}, {}, {}, {}, 8, hoje(12, 0), u"PORTA\x1B" "@DOS FUNDOS"_s);
    const qint32 p = rodada(10030);
    // Each item's quantity equals its number, so "Qde: 5" identifies the fifth label and a swapped
    // pair would be noticed.
    for (int item = 1; item <= 5; ++item) linha(p, item, Batata, item, 9, Cozinha);
    conn().Execute(u8("UPDATE Pedidos_Produtos SET Observações = 'SEM SAL' WHERE Pedido = :P AND Item = 1"), {p});
    comDialogo([&](T_fmDSPreVendasRL_AgendaDeProducao *d) {
        // The three parts of the schedule start checked, as the previous test relies on, so a
        // click on each turns them off. The casts give the list one common element type.
        for (QCheckBox *ch : {static_cast<QCheckBox *>(d->chProducao), static_cast<QCheckBox *>(d->chResumo),
                              static_cast<QCheckBox *>(d->chDetalhamento)})
            ch->click();
        d->chEtiqueta->click();
        // no printer for the labels: refused before anything runs
        boxes().answer(Funcoes::IDOK);
        d->buOK->click();
        EXPECT_EQ(boxes().texts(), QStringList{u"Por favor, informe a impressora das etiquetas."_s});
        // Emptied so that the check at the end covers the second run alone.
        boxes().clear();
        // With a printer given, the same button runs the labels; MEM: is the destination typed for
        // them.
        JanelaModal::Digita(d, u"edImpressora"_s, u"MEM:"_s);

        // only the labels: one viewer, at 70 columns
        QString titulo;
        const QStringList l = visualiza(d->buOK, &titulo).split(u'\n');
        EXPECT_EQ(titulo, u"AGENDA DE PRODUÇÃO"_s);
        const QString quando = Funcoes::MyFormatDateTime(TDateTime::fromQDateTime(hoje(12, 0)));
        // A label is 33 characters wide: the date padded to 32 and one space. With a gap of 3 the
        // right-hand label starts at position 36, and the pair takes 69 of the 70 columns.
        const QString segunda = Funcoes::PadR(quando, 32) + u' ';
        // The first label joins the item's remark and the order's note with "*>"; the second item
        // has no remark, so its label shows the note alone.
        EXPECT_EQ(l.mid(0, 6), (QStringList{QString(),
                                            u"BIA                         (1/5)   BIA                         (2/5)"_s,
                                            segunda + u"   "_s + segunda,
                                            u"Qde: 1 BATATA                       Qde: 2 BATATA"_s,
                                            u"SEM SAL *>PORTA @DOS FUNDOS         PORTA @DOS FUNDOS"_s,
                                            QString()}));
        // Each row of labels takes six lines, so the customer's name is found at 1, 7 and 13.
        EXPECT_EQ(l.value(7), u"BIA                         (3/5)   BIA                         (4/5)"_s);
        // The fifth label has no neighbour: its lines end after the left half, with no gap or
        // empty label on the right.
        EXPECT_EQ(l.mid(12, 5), (QStringList{QString(), u"BIA                         (5/5)"_s, segunda,
                                             u"Qde: 5 BATATA"_s, u"PORTA @DOS FUNDOS"_s}));
        EXPECT_EQ(boxes().texts(), QStringList());
    });
    // The labels have a printer of their own, so the cash printer's spool must not even have been
    // written to.
    EXPECT_TRUE(impressoNoCaixa().isEmpty()) << "no schedule asked for: nothing on the cash printer";
}

INSTANTIATE_ENGINES(AgendaDeProducao);

} // namespace
