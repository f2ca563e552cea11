// The sales and restaurant settings dialogs: the checks of OK, the keys written only when
// changed and in one transaction, the bits of the boxes, the readers seeing the new values, and
// the restaurant edition's page and hidden pages.

#include "ConfiguracoesTeste.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/values/FuncoesTexto.h"
#include "security/fmDLConfiguracoesRestaurante.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

using namespace ConfiguracoesTeste;

namespace {

// Section names for the keys read back below; words and copy counts sit in sections of their own,
// passed as literals.
const QString Config = Funcoes::SC_CONFIGURACOES;
const QString Restaurante = Funcoes::SC_RESTAURANTE;

// Fixture for the tests that need a database, run once per engine. A test seeds rows or reads the
// defaults, opens a dialog, works it by keyboard and clicks, and confirms. It then looks at the
// stored rows (guardado, existe, linhasDeConfiguracao) and at what the Funcoes readers return,
// since a correct row does not prove that a reader has noticed it.
class ConfiguracoesVendas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then both text switches go off: the tests compare typed
        // words such as "Balcão" with their exact case and accents.
        SchemaDatabaseTest::SetUp();
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
    }
    void TearDown() override
    {
        // One test stores "Atendente" for "Garçom"; a word still cached would reach the next test,
        // whose database has no such row.
        Funcoes::ResetNomenclaturaCache();
        SchemaDatabaseTest::TearDown();
    }
    // As a member it is built before SetUp touches the session and destroyed only after TearDown
    // has ended.
    SessaoGuardada sessao_;
};

// Chooses an item of a combo by typing its text, as the keyboard search of a list does.
void escolhe(T_fmDLConfiguracoes &dlg, QWidget *pagina, QComboBox *combo, int indice)
{
    // The page must be showing before the combo can take the focus, and the typed letters go to
    // whatever has the focus.
    paraPagina(dlg, pagina);
    foca(combo);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new search, not the last one's end
    Teclado::Digita(combo->itemText(indice));
    // A failed ASSERT leaves only this helper; the calling test goes on, so its later checks may
    // fail as well.
    ASSERT_EQ(combo->currentIndex(), indice) << combo->objectName().toStdString();
}

} // namespace

// Each case opens a new dialog over the same database, so what an accepted case saves is there for
// the cases after it. The accepted mask comes last because the final check reads it back.
TEST_P(ConfiguracoesVendas, PriceTablesAndHistoryMasksAreCheckedBeforeAnythingIsWritten)
{
    const QString formato = T_fmDLConfiguracoesVendas::MensagemDeFormatoInvalido();
    // Each row fills either precos or mascara, and the trace below relies on it: with both null it
    // would be handed a null text. The word "formato" in mensagem stands for the message asked of
    // the dialog class.
    const struct {
        const char *precos;         // typed into the count (nullptr: left alone)
        int nomeVazio;              // price name emptied (0: none)
        const char *mascara;        // typed into the history mask (nullptr: left alone)
        const char *mensagem;       // nullptr: accepted
    } casos[] = {
        {"6", 0, nullptr, "Perdão, o valor do campo 'Preços' deve estar entre 1 e 5."},
        {"0", 0, nullptr, "Perdão, o valor do campo 'Preços' deve estar entre 1 e 5."},
        {"3", 3, nullptr, "Por favor, preencha o campo 'Preço 3'."},
        {"2", 0, nullptr, nullptr},
        {nullptr, 0, "0..00", "formato"},
        {nullptr, 0, ".00", "formato"},
        {nullptr, 0, "00.", "formato"},
        {nullptr, 0, "", "formato"},
        {nullptr, 0, "0.0.00.0000", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.precos ? c.precos : c.mascara);
        ScriptedMessageBoxes::current().clear();
        // Counted again for each case, since the accepted count of "2" may have added rows.
        const int antes = linhasDeConfiguracao();
        T_fmDLConfiguracoesVendas dlg;
        dlg.show();
        if (c.precos) digita(dlg, dlg.tsPedidos, dlg.edPrecos, q(c.precos));
        // nomeVazio counts from 1 and the boxes from 0, so 3 empties edPreco[2]. The count is
        // typed first because boxes beyond it are disabled.
        if (c.nomeVazio) digita(dlg, dlg.tsPedidos, dlg.edPreco[c.nomeVazio - 1], QString());
        if (c.mascara) digita(dlg, dlg.tsFinanceiro, dlg.edHistoricosFormato, q(c.mascara));
        confirma(dlg);
        EXPECT_EQ(dlg.Confirmed, c.mensagem == nullptr);
        if (!c.mensagem) {
            EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
            if (c.mascara) {
                EXPECT_EQ(guardado(Config, q("Históricos\\Formato")), q(c.mascara));
            }
            continue;
        }
        const QString esperada = qstrcmp(c.mensagem, "formato") == 0 ? formato : q(c.mensagem);
        EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{esperada});
        EXPECT_EQ(linhasDeConfiguracao(), antes) << "a refusal writes nothing";
        EXPECT_TRUE(dlg.isVisible());
        dlg.buCancelar->click();
    }
    // Drops the kept settings so that the reader fetches the mask just saved: in "0.0.00.0000"
    // each 0 becomes 9, each dot is escaped, and the result goes between "c" and ";0;_".
    Funcoes::ResetConfig();
    EXPECT_EQ(Funcoes::HistoricosFormato(), q("c\\.9\\.99\\.9999;0;_"));
}

TEST_P(ConfiguracoesVendas, BoxesStoreTheirBitsAndAWordSetBackToItsTermIsDeleted)
{
    Funcoes::WriteSystemConfig(0, q("NOMENCLATURAS"), q("Garçom"), q("Atendente"));
    // 3 is bits 1 and 2 together, so both receipt boxes open ticked. Unticking the first disables
    // the second, and 0 is stored, not the 2 left over.
    Funcoes::WriteSystemConfig(0, Config, q("ComprovanteDeVendasSimples"), 3);
    // 45 is not one of the listed cost formulas, so the combo falls back to its first item.
    Funcoes::WriteSystemConfig(0, Config, q("CálculoDoPreçoDeCusto"), 45);
    {
        T_fmDLConfiguracoesVendas dlg;
        dlg.show();
        // The grid: the term and the site's word; "Garçom" typed back over "Atendente".
        paraPagina(dlg, dlg.tsNomenclaturas);
        ASSERT_EQ(dlg.sgNomenclaturas->item(4, 0)->text(), q("Garçom"));
        EXPECT_EQ(dlg.sgNomenclaturas->item(4, 1)->text(), q("Atendente"));
        EXPECT_EQ(dlg.sgNomenclaturas->item(5, 1)->text(), q("Garçons"));
        foca(dlg.sgNomenclaturas);
        dlg.sgNomenclaturas->setCurrentCell(4, 1);
        // Typing over the cell opens its editor with the first letter.
        Teclado::Digita(q("Garçom"));
        // Makes sure a cell editor took the letters; otherwise the check of the cell's text
        // further down would fail with no hint of the cause.
        ASSERT_NE(qobject_cast<QLineEdit *>(QApplication::focusWidget()), nullptr)
            << QApplication::focusWidget()->metaObject()->className();
        // Leaving the cell keeps what was typed.
        foca(dlg.tvPaginas);
        EXPECT_EQ(dlg.sgNomenclaturas->item(4, 1)->text(), q("Garçom"));

        paraPagina(dlg, dlg.tsCaixa);
        EXPECT_TRUE(dlg.chComprovanteSimples->isChecked());
        EXPECT_TRUE(dlg.chSimplificadoAoMaximo->isChecked());
        EXPECT_TRUE(dlg.chSimplificadoAoMaximo->isEnabled());
        marca(dlg, dlg.tsCaixa, dlg.chComprovanteSimples);
        EXPECT_FALSE(dlg.chSimplificadoAoMaximo->isEnabled());
        EXPECT_FALSE(dlg.chCMC7->isEnabled()) << "the cheque box is not ticked";
        // Closing reports: all four by default; only "Produtos" left.
        EXPECT_TRUE(dlg.chPosicaoFinanceira->isChecked() && !dlg.chPosicaoFinanceira->isEnabled());
        // marca clicks the box, so a box that starts ticked is unticked here. Two of the four
        // report bits go and 1024 + 1 = 1025 stays.
        marca(dlg, dlg.tsCaixa, dlg.chOutrosLancamentos);
        marca(dlg, dlg.tsCaixa, dlg.chAuditoria);

        paraPagina(dlg, dlg.tsPedidos);
        EXPECT_EQ(dlg.cbCustos->currentText(), q("(Último preço)"));
        // Moving away and back ends on the item shown at the start, yet counts as a change: the
        // stored 45 is replaced by 1, the formula of the first item.
        escolhe(dlg, dlg.tsPedidos, dlg.cbCustos, 2);
        escolhe(dlg, dlg.tsPedidos, dlg.cbCustos, 0);

        marca(dlg, dlg.tsBalanca, dlg.chCodigoComDigito);
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    }
    // A word equal to its own term needs no row: the row is deleted and the reader falls back to
    // the term.
    EXPECT_FALSE(existe(q("NOMENCLATURAS"), q("Garçom")));
    EXPECT_EQ(Funcoes::Nomenclatura2(q("Garçom")), q("Garçom"));
    EXPECT_EQ(guardado(Config, q("ComprovanteDeVendasSimples")), q("0"));
    EXPECT_EQ(guardado(Config, q("RelatóriosDeFechamento")), q("1025"));
    EXPECT_EQ(guardado(Config, q("CálculoDoPreçoDeCusto")), q("1"));
    EXPECT_EQ(guardado(Config, q("CódigoDeBarrasInterno")), q("4"));
    // Keys of controls not changed were not written.
    for (const char *chave : {"InformaçõesDaFormaDePagamento", "Arredondar", "PreçosDeVenda", "HoraInicial", "TEF"})
        EXPECT_FALSE(existe(Config, q(chave))) << chave;
    EXPECT_FALSE(existe(q("NÚMERODEVIAS"), q("Recibo")));
}

// The first three changes are valid, so if any of them outlived the bad copy count "x", the number
// of rows would differ at the end.
TEST_P(ConfiguracoesVendas, AFailureMidWriteRollsEverythingBack)
{
    const int antes = linhasDeConfiguracao();
    T_fmDLConfiguracoesVendas dlg;
    dlg.show();
    marca(dlg, dlg.tsFinanceiro, dlg.chArredondar);
    marca(dlg, dlg.tsTeclas, dlg.chCaixaAlta);
    digita(dlg, dlg.tsPedidos, dlg.edPrecos, q("2"));
    digita(dlg, dlg.tsPedidos, dlg.edVias[1], q("x"));
    confirma(dlg);
    EXPECT_FALSE(dlg.Confirmed);
    EXPECT_EQ(ScriptedMessageBoxes::current().texts(), QStringList{q("'x' não é um valor inteiro válido.")});
    EXPECT_EQ(linhasDeConfiguracao(), antes);
    // Both conditions must be false: no transaction counted by DataBase and none open on the
    // connection itself.
    EXPECT_FALSE(DataBase::TransactionDepth() > 0 || conn().InTransaction());
    dlg.buCancelar->click();
}

// Reading the defaults first is essential: it fills whatever the readers keep. ResetConfig is not
// called after OK, so the new values can only show if saving makes the readers let go of the old
// ones.
TEST_P(ConfiguracoesVendas, AfterOkTheReadersSeeTheNewValues)
{
    // The readers have read (and kept) the defaults.
    EXPECT_FALSE(Funcoes::Arredondar2());
    EXPECT_EQ(Funcoes::PrecosDeVenda(), 1);
    EXPECT_EQ(Funcoes::NumeroDeVias(q("Compra")), 1);
    EXPECT_EQ(Funcoes::NumeroDeVias(q("Recibo")), 2);
    EXPECT_EQ(Funcoes::CalculoDoPrecoDeCusto(), 30);
    EXPECT_FALSE(Funcoes::InformacoesDaNF());
    EXPECT_EQ(Funcoes::Recibo_Modelo(1), 0);
    EXPECT_FALSE(Funcoes::InformacoesDaFormaDePagamento(3));
    EXPECT_EQ(Funcoes::MensagemPromocional2(), QString());
    {
        T_fmDLConfiguracoesVendas dlg;
        dlg.show();
        marca(dlg, dlg.tsFinanceiro, dlg.chArredondar);
        // cbRecibo[0] belongs to receipt 1. The stored model is not the list position: item 1 is
        // read back as model 8.
        escolhe(dlg, dlg.tsFinanceiro, dlg.cbRecibo[0], 1);
        digita(dlg, dlg.tsPedidos, dlg.edPrecos, q("2"));
        // Tab leaves the count box, and the name boxes then follow the new count: with 2, the
        // second is enabled and the third is not.
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_TRUE(dlg.edPreco[1]->isEnabled());
        EXPECT_FALSE(dlg.edPreco[2]->isEnabled());
        digita(dlg, dlg.tsPedidos, dlg.edPreco[0], q("Balcão"));
        digita(dlg, dlg.tsPedidos, dlg.edPreco[1], q("Mesa"));
        // edVias[1] holds the copies of "Compra", which go from 1 to 3.
        digita(dlg, dlg.tsPedidos, dlg.edVias[1], q("3"));
        escolhe(dlg, dlg.tsPedidos, dlg.cbCustos, 2);
        marca(dlg, dlg.tsCaixa, dlg.chInformacoesDaNF);
        marca(dlg, dlg.tsCaixa, dlg.chInformacoesDoCartao);
        digita(dlg, dlg.tsCaixa, dlg.edMensagem, q("Volte sempre!"));
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    }
    // The count comes first, then only that many names, each in quotes and parted by semicolons.
    EXPECT_EQ(guardado(Config, q("PreçosDeVenda")), q("2;\"Balcão\";\"Mesa\""));
    EXPECT_TRUE(Funcoes::Arredondar2());
    EXPECT_EQ(Funcoes::PrecosDeVenda(), 2);
    EXPECT_EQ(Funcoes::PrecoDeVendaDescricao(1), q("Balcão"));
    EXPECT_EQ(Funcoes::PrecoDeVendaDescricao(2), q("Mesa"));
    EXPECT_EQ(Funcoes::NumeroDeVias(q("Compra")), 3);
    EXPECT_EQ(Funcoes::CalculoDoPrecoDeCusto(), 60);
    EXPECT_TRUE(Funcoes::InformacoesDaNF());
    EXPECT_EQ(Funcoes::Recibo_Modelo(1), 8);
    EXPECT_TRUE(Funcoes::InformacoesDaFormaDePagamento(3));
    EXPECT_EQ(Funcoes::MensagemPromocional2(), q("Volte sempre!"));

    // Opened again, the pages show what was saved.
    T_fmDLConfiguracoesVendas outro;
    outro.show();
    paraPagina(outro, outro.tsPedidos);
    EXPECT_EQ(outro.edPrecos->text(), q("2"));
    EXPECT_EQ(outro.edPreco[0]->text(), q("Balcão"));
    // Only two names were stored, so the third box shows its default text and stays disabled.
    EXPECT_EQ(outro.edPreco[2]->text(), q("Preço 3"));
    EXPECT_FALSE(outro.edPreco[2]->isEnabled());
    EXPECT_EQ(outro.cbCustos->currentIndex(), 2);
}

// Both seeded rows must come through OK unchanged: the 3 because its boxes are not touched, the
// word because its page is hidden in this edition.
TEST_P(ConfiguracoesVendas, TheRestaurantPageWritesItsSwitchesAndHiddenPagesAreNeverLoaded)
{
    Funcoes::WriteSystemConfig(0, Restaurante, q("ContarOsClientes"), 3);
    Funcoes::WriteSystemConfig(0, q("NOMENCLATURAS"), q("Garçom"), q("Atendente"));
    {
        T_fmDLConfiguracoesRestaurante dlg;
        dlg.show();
        QStringList nos;
        for (int i = 0; i < dlg.tvPaginas->topLevelItemCount(); ++i) nos << dlg.tvPaginas->topLevelItem(i)->text(0);
        EXPECT_EQ(nos, (QStringList{q("Teclas"), q("E-mail"), q("Financeiro"), q("Pedidos"), q("Caixa"), q("Geral")}))
            << "the outgoing mail is set up here: no other dialog of this edition has the page";
        // Visits every node, so every page that can be reached gets its chance to load; a page
        // without a node must still be unloaded afterwards.
        for (int i = 0; i < dlg.tvPaginas->topLevelItemCount(); ++i) {
            foca(dlg.tvPaginas);
            dlg.tvPaginas->setCurrentItem(dlg.tvPaginas->topLevelItem(i));
        }
        for (QWidget *oculta : {dlg.tsSeguranca, dlg.tsNomenclaturas, dlg.tsBalanca})
            EXPECT_FALSE(dlg.Carregada(oculta)) << oculta->objectName().toStdString();
        EXPECT_EQ(dlg.chKVMTAtivo->text(), q("Comandas eletrônicas"));
        EXPECT_EQ(dlg.chSemAcentuacao->text(), q("Usar acentuacao"));
        EXPECT_EQ(dlg.lbPrecos->text(), q("QTD Preços de venda (1 a 5)."));
        EXPECT_FALSE(dlg.edHistoricosFormato->isVisible());
        EXPECT_FALSE(dlg.cbCustos->isVisible());
        EXPECT_TRUE(dlg.chContarOsClientes->isChecked());
        EXPECT_TRUE(dlg.chNaoDiferenciar->isChecked());
        EXPECT_TRUE(dlg.chBloquearAposAConta->isChecked()) << "on by default";
        EXPECT_TRUE(dlg.chHabilitarQDE->isChecked());
        // This box is ticked without any stored row, so one click unticks it and an explicit 0 has
        // to be written to override the default.
        marca(dlg, dlg.tsGeral, dlg.chBloquearAposAConta);
        marca(dlg, dlg.tsGeral, dlg.chKVMTAtivo);
        confirma(dlg);
        ASSERT_TRUE(dlg.Confirmed) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    }
    EXPECT_EQ(guardado(Restaurante, q("BloquearApósAConta")), q("0"));
    EXPECT_EQ(guardado(Restaurante, q("KVMTAtivo")), q("1"));
    EXPECT_EQ(guardado(Restaurante, q("ContarOsClientes")), q("3"));
    // Ticked by default and left alone, so no row appears, unlike the box that was unticked.
    EXPECT_FALSE(existe(Restaurante, q("HabilitarQDE")));
    EXPECT_EQ(guardado(q("NOMENCLATURAS"), q("Garçom")), q("Atendente"));
    EXPECT_FALSE(existe(Config, q("EMAIL")));
    EXPECT_FALSE(Funcoes::BloquearAposAConta());
    EXPECT_TRUE(Funcoes::KVMTAtivo());

    // The second choice counts only together with the first: alone it gives 0, with it 3, so 2 is
    // never stored.
    const struct {
        bool contar, naoDiferenciar;
        int valor;
    } contagens[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 3}};
    for (const auto &c : contagens)
        EXPECT_EQ(T_fmDLConfiguracoesRestaurante::ValorDaContagem(c.contar, c.naoDiferenciar), c.valor);
}

// Calls the static rules directly, with neither dialog nor database, which is why it is a plain
// TEST.
TEST(ConfiguracoesVendasRegras, StoredFormsOfPricesCostsAndMasks)
{
    // A count of 2 drops the third name, and a quote inside a name is doubled: Me"sa becomes
    // "Me""sa".
    EXPECT_EQ(T_fmDLConfiguracoesVendas::ValorDosPrecos(2, {q("Balcão"), q("Me\"sa"), q("x")}),
              q("2;\"Balcão\";\"Me\"\"sa\""));
    // Formula to list position and back. 30, 60 and 90 return as they were; values outside the
    // list, such as 45 and 0, land on position 0 and come back as 1.
    const struct {
        int formula, posicao, volta;
    } custos[] = {{1, 0, 1}, {30, 1, 30}, {60, 2, 60}, {90, 3, 90}, {45, 0, 1}, {0, 0, 1}};
    for (const auto &c : custos) {
        EXPECT_EQ(T_fmDLConfiguracoesVendas::PosicaoDoCusto(c.formula), c.posicao) << c.formula;
        EXPECT_EQ(T_fmDLConfiguracoesVendas::FormulaDoCusto(c.posicao), c.volta) << c.formula;
    }
    // A mask is one or more groups of digits with single dots between them; the digits need not be
    // zeros, as "99.0" shows.
    for (const char *ok : {"0", "0.00.00", "0.0.00.0000", "99.0"})
        EXPECT_TRUE(T_fmDLConfiguracoesVendas::FormatoDeHistoricoValido(q(ok))) << ok;
    for (const char *ruim : {"", ".", "0..0", ".0", "0.", "0a0", "0,0"})
        EXPECT_FALSE(T_fmDLConfiguracoesVendas::FormatoDeHistoricoValido(q(ruim))) << ruim;
}

// The TEST_P cases above run only through this line, which supplies the engines; the plain TEST
// does not need it.
INSTANTIATE_ENGINES(ConfiguracoesVendas);
