// The cached business settings: defaults, the cache and its reset, the getters that also write,
// and the installation's place (branch and sector of this workstation).

#include "SchemaDatabase.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/schema/SchemaModel.h"
#include "core/values/Exception.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace Funcoes;

// The real schema on a fresh database; the cache and the installed readers start empty.
class ConfigCacheDb : public DatabaseTest {
protected:
    // Builds the fixture's database from the template named "tabelas", with CreateSchemaTables
    // supplying its tables. The configuration functions keep process-wide state, so a fresh
    // database alone does not separate one test from the next.
    void SetUp() override
    {
        SetUpFromTemplate(QStringLiteral("tabelas"), CreateSchemaTables);
        // GoogleTest records a skip or a fatal failure without unwinding the caller, so the result
        // of the base setup has to be checked here before going on.
        if (IsSkipped() || HasFatalFailure()) return;
        ResetConfig();
    }
    // Undoes each process-wide hook a test here may have installed, then lets the base class
    // finish. A skipped test goes straight to the base, as its body never ran and installed
    // nothing.
    void TearDown() override
    {
        if (IsSkipped()) return DatabaseTest::TearDown();
        // The trace lambda captures this fixture, so it must be removed before the object is
        // destroyed, or the next statement would call into a dead object.
        TConnection::SetStatementTrace({});
        // Computer 0 and empty readers bring back the state a test expects at its start: no
        // workstation registered, no branch replica, no audit address and no history lookup.
        SetComputadorLocal(0);
        SetUnidadeExclusivaReader({});
        SetEMailAuditoriaReader({});
        SetTipoToHistoricoReader({});
        // Comes after the hooks are cleared, so values obtained through them are forgotten too and
        // cannot reach the next test.
        ResetConfig();
        DatabaseTest::TearDown();
    }
    // Counts the statements the default connection runs from now on, by their first word.
    void countStatements()
    {
        // Starting again from zero lets a test write its data first and then measure just the
        // calls that follow.
        selects_ = writes_ = 0;
        // Whatever does not begin with SELECT is counted as a write, so a statement of another
        // kind would also raise writes_. Leading blanks and letter case do not matter.
        TConnection::SetStatementTrace([this](const QString &sql) {
            (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive) ? selects_ : writes_)++;
        });
    }
    int selects_ = 0;
    int writes_ = 0;
};

// One row of the Boolean table. The section is a one-letter tag, "C" or "R", turned into the real
// section name inside the loop; name serves just to label a failure.
struct BoolSetting {
    const char *name;
    std::function<bool()> getter;
    const char *section;
    const char *key;
    bool byDefault;
};

// Every Boolean setting: its default on an empty store, True for a stored 1, False for any
// other number (2 included).
TEST_P(ConfigCacheDb, BooleanSettingsHaveTheirDefaultsAndAreTrueOnlyForOne)
{
    const QString C = SC_CONFIGURACOES, R = SC_RESTAURANTE;
    // Each row has its own section and key, so a value stored for one setting cannot disturb the
    // default check of a later row.
    const std::vector<BoolSetting> settings = {
        {"FechamentoDiario", FechamentoDiario, "C", "FechamentoDeCaixaDiário", true},
        {"AutorizacaoDePagamento", AutorizacaoDePagamento, "C", "AutorizaçãoDePagamento", false},
        {"ChequesPreDatadosEmAberto", ChequesPreDatadosEmAberto, "C", "ChequesPréDatadosEmAberto", false},
        {"EmitirCheques", EmitirCheques, "C", "EmitirCheques", true},
        {"UsaPedidos", UsaPedidos, "C", "Pedidos", true},
        {"UsaReferencia", UsaReferencia, "C", "UsaReferência", false},
        {"ImprimirDadosDaEmpresa", ImprimirDadosDaEmpresa, "C", "ImprimirDadosDaEmpresa", true},
        {"ControlaEstoque", ControlaEstoque, "C", "ControlaEstoque", false},
        {"BaixaComposicoes", BaixaComposicoes, "C", "BaixaComposições", true},
        {"EditarPrecoDeVenda2", EditarPrecoDeVenda2, "C", "EditarPreçoDeVenda", false},
        {"Arredondar2", Arredondar2, "C", "Arredondar", false},
        {"UsaTEF", UsaTEF, "C", "TEF", false},
        {"CMC7Ativado", CMC7Ativado, "C", "CMC7", false},
        {"BaixarSemCaixa", BaixarSemCaixa, "C", "BaixarSemCaixaAberto", true},
        {"KVMTAtivo", KVMTAtivo, "R", "KVMTAtivo", false},
        {"HabilitarQDE", HabilitarQDE, "R", "HabilitarQDE", true},
        {"HabilitarObservacoes", HabilitarObservacoes, "R", "HabilitarObservações", true},
        {"InformaOCliente", InformaOCliente, "R", "InformarOCliente", false},
        {"DispensaTaxaDeServico", DispensaTaxaDeServico, "R", "DispensarTaxaDeServiço", false},
        {"PermiteDescontos", PermiteDescontos, "R", "PermitirDescontos", false},
        {"ConfirmarImpressao", ConfirmarImpressao, "R", "ConfirmarImpressão", false},
        {"ComandaCompleta", ComandaCompleta, "R", "ComandaCompleta", false},
        {"FreteEServico", FreteEServico, "R", "TaxaDeEntregaÉServiço", false},
        {"BloquearAposAConta", BloquearAposAConta, "R", "BloquearApósAConta", true},
    };
    for (const BoolSetting &s : settings) {
        const QString section = *s.section == 'C' ? C : R;
        // Forces the getter to look in the store, where this key has no row yet, and so to answer
        // with its default.
        ResetConfig();
        EXPECT_EQ(s.getter(), s.byDefault) << s.name << " default";
        // 1 must give true whatever the default is. 2 tells "equal to one" apart from "not zero",
        // and 0 shows that a stored value beats a default of true, as for UsaPedidos.
        for (const auto &[stored, expected] : {std::pair{1, true}, {2, false}, {0, false}}) {
            WriteSystemConfig(0, section, q(s.key), stored);
            // The getter already holds the value of the previous round, so without this reset the
            // newly written number would not be seen.
            ResetConfig();
            EXPECT_EQ(s.getter(), expected) << s.name << " stored " << stored;
        }
    }
}

// Like BoolSetting, but the section is spelled out in full, because these rows use more than two
// sections.
struct NumberSetting {
    const char *name;
    // A std::function takes both a plain function and a lambda, which the getters with a parameter
    // need in order to fit the table.
    std::function<int()> getter;
    const char *section;
    const char *key;
    int byDefault;
};

TEST_P(ConfigCacheDb, WholeNumberSettingsHaveTheirDefaultsAndReadTheStoredValue)
{
    // The two Recibo_Modelo rows share one key in different sections: -1 reads "Despesas" and 1
    // reads "Receitas". The first row leaves -7 behind in its section, so the default of 0 in the
    // second also proves that the sections are kept apart.
    const std::vector<NumberSetting> settings = {
        {"CodigoDeBarrasInterno", CodigoDeBarrasInterno, "CONFIGURAÇÕES", "CódigoDeBarrasInterno", 0},
        {"BloqueioLancamentos", BloqueioLancamentos, "CONFIGURAÇÕES", "BloquearLançamentos", 0},
        {"BloqueioRelatorios", BloqueioRelatorios, "CONFIGURAÇÕES", "BloquearRelatórios", 0},
        {"ComprovanteSimples", ComprovanteSimples, "CONFIGURAÇÕES", "ComprovanteDeVendasSimples", 0},
        {"RelatoriosDeFechamento", RelatoriosDeFechamento, "CONFIGURAÇÕES", "RelatóriosDeFechamento", 9249},
        {"ContarOsClientes2", ContarOsClientes2, "RESTAURANTE", "ContarOsClientes", 0},
        {"Recibo_Modelo(-1)", [] { return Recibo_Modelo(-1); }, "Despesas", "Recibo\\Modelo", 0},
        {"Recibo_Modelo(+1)", [] { return Recibo_Modelo(1); }, "Receitas", "Recibo\\Modelo", 0},
        {"Pedido_TempoLimite", [] { return Pedido_TempoLimite(); }, "CONFIGURAÇÕES", "Pedido\\TempoLimite", 15},
        {"Conta_TempoLimite", [] { return Conta_TempoLimite(); }, "CONFIGURAÇÕES", "Fechamento\\TempoLimite", 5},
    };
    for (const NumberSetting &s : settings) {
        ResetConfig();
        EXPECT_EQ(s.getter(), s.byDefault) << s.name << " default";
        WriteSystemConfig(0, q(s.section), q(s.key), -7);   // negative day counts are meaningful
        ResetConfig();
        EXPECT_EQ(s.getter(), -7) << s.name;
    }
}

TEST_P(ConfigCacheDb, ValuesAreKeptUntilResetConfig)
{
    // These first calls find nothing stored and keep the defaults, so a default is cached just as
    // a stored value would be.
    EXPECT_FALSE(UsaTEF());
    EXPECT_EQ(Pedido_TempoLimite(), 15);
    // WriteSystemConfig changes the store and leaves the cached values alone, which is why the
    // getters below still give false and 15.
    WriteSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("TEF"), 1);
    WriteSystemConfig(0, SC_CONFIGURACOES, QStringLiteral("Pedido\\TempoLimite"), 30);
    countStatements();
    EXPECT_FALSE(UsaTEF());
    EXPECT_EQ(Pedido_TempoLimite(), 15);
    // Two getter calls without a single SELECT show that both answers came from memory.
    EXPECT_EQ(selects_, 0);
    ResetConfig();
    EXPECT_TRUE(UsaTEF());
    EXPECT_EQ(Pedido_TempoLimite(), 30);
}

// For this setting -1 is returned but not held: the next call goes back to the store. The first
// other value read, here 12, stays until a reset.
TEST_P(ConfigCacheDb, AStoredMinusOneIsReadOnEveryCall)
{
    WriteSystemConfig(0, SC_CONFIGURACOES, q("CódigoDeBarrasInterno"), -1);
    EXPECT_EQ(CodigoDeBarrasInterno(), -1);
    WriteSystemConfig(0, SC_CONFIGURACOES, q("CódigoDeBarrasInterno"), 12);
    EXPECT_EQ(CodigoDeBarrasInterno(), 12);   // no ResetConfig needed
    WriteSystemConfig(0, SC_CONFIGURACOES, q("CódigoDeBarrasInterno"), 4);
    // The store now holds 4, yet 12 is still the answer.
    EXPECT_EQ(CodigoDeBarrasInterno(), 12);   // now kept
}

// The receipt model exists for the natures -1 and 1. The tested others, 0 and 2, give 0 without
// running a statement, even though a model is stored for -1.
TEST_P(ConfigCacheDb, ReceiptModelOfAnotherNatureIsZeroWithoutReading)
{
    WriteSystemConfig(0, QStringLiteral("Despesas"), QStringLiteral("Recibo\\Modelo"), 16);
    countStatements();
    EXPECT_EQ(Recibo_Modelo(0), 0);
    EXPECT_EQ(Recibo_Modelo(2), 0);
    EXPECT_EQ(selects_ + writes_, 0);
    EXPECT_EQ(Recibo_Modelo(-1), 16);
    // The 16 belongs to "Despesas". Nature 1 looks in "Receitas", finds nothing and gives its own
    // default.
    EXPECT_EQ(Recibo_Modelo(1), 0);
}

// Called without an argument these getters read; given a new value they store it, keep it and
// return it, all in one call.
TEST_P(ConfigCacheDb, GettersWithANewValueWriteOnlyAChange)
{
    EXPECT_EQ(MensagemPromocional2(), QString());
    // The empty text was cached by the line above, so getting the new text back without a reset
    // shows that the write also updates the cache.
    EXPECT_EQ(MensagemPromocional2(q("Volte sempre!")), q("Volte sempre!"));
    countStatements();
    EXPECT_EQ(MensagemPromocional2(q("Volte sempre!")), q("Volte sempre!"));
    // The same text was passed again, so nothing may be written. Reads are not checked here.
    EXPECT_EQ(writes_, 0);
    // With the cache emptied, the next answer has to come from the store, which proves that the
    // text was saved and not just remembered.
    ResetConfig();
    EXPECT_EQ(MensagemPromocional2(), q("Volte sempre!"));

    // Kept to the buffer's length; the whole text is stored.
    const QString longText(60, u'x');
    // Of the 60 characters the caller gets the first 40, while the line below finds all 60 in the
    // store. After a reset the length of the stored text therefore says nothing about the length
    // returned.
    EXPECT_EQ(Producao_Tema(longText), longText.left(40));
    EXPECT_EQ(ReadSystemConfig(0, SC_CONFIGURACOES, q("Produção\\Tema"), QString()), longText);
    EXPECT_EQ(Producao_Mensagem(q("Cozinha")), q("Cozinha"));
    // This text has its own limit: 200 characters go in and 127 come back.
    EXPECT_EQ(MensagemPromocional2(QString(200, u'm')).size(), 127);

    // Minutes: -1 only reads; 0 is written, not deleted.
    EXPECT_EQ(Conta_TempoLimite(-1), 5);
    EXPECT_EQ(Conta_TempoLimite(0), 0);
    // The default is 5, so reading 0 after this reset proves that a row holding 0 really exists.
    ResetConfig();
    EXPECT_EQ(Conta_TempoLimite(), 0);
    EXPECT_EQ(Pedido_TempoLimite(25), 25);
}

TEST_P(ConfigCacheDb, PriceTables)
{
    // With nothing stored there is one price table. Description 0 is the default entry, 1 to 5 are
    // the tables, and the numbers tried outside that range, 6 and -1, give "INVÁLIDO".
    EXPECT_EQ(PrecosDeVenda(), 1);
    EXPECT_EQ(PrecoDeVendaDescricao(0), q("(Padrão)"));
    EXPECT_EQ(PrecoDeVendaDescricao(1), q("Preço 1"));
    EXPECT_EQ(PrecoDeVendaDescricao(6), q("INVÁLIDO"));
    EXPECT_EQ(PrecoDeVendaDescricao(-1), q("INVÁLIDO"));

    // The setting is a list separated by semicolons: first the number of tables, then their names
    // by position. The empty second name keeps its place, so "Delivery" stays the third.
    WriteSystemConfig(0, SC_CONFIGURACOES, q("PreçosDeVenda"), q("3;Balcão;;Delivery"));
    ResetConfig();
    EXPECT_EQ(PrecoDeVendaDescricao(1), q("Balcão"));   // loads the list when asked first
    EXPECT_EQ(PrecosDeVenda(), 3);
    // Table 2 has an empty name and tables 4 and 5 have none, so they fall back to "Preço" and
    // their number. The count of 3 does not make 4 and 5 invalid.
    const QStringList names = {q("Balcão"), q("Preço 2"), q("Delivery"), q("Preço 4"), q("Preço 5")};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(PrecoDeVendaDescricao(i + 1), names[i]);

    // A count that is not a number, is zero or is negative gives one table, so callers can rely on
    // at least one here.
    for (const char *stored : {"abc;X", "0;X", "-4"}) {
        WriteSystemConfig(0, SC_CONFIGURACOES, q("PreçosDeVenda"), q(stored));
        ResetConfig();
        EXPECT_EQ(PrecosDeVenda(), 1) << stored;
    }
    WriteSystemConfig(0, SC_CONFIGURACOES, q("PreçosDeVenda"), q("2;Um nome de tabela longo demais"));
    ResetConfig();
    // The 30-character name is cut to its first 20.
    EXPECT_EQ(PrecoDeVendaDescricao(1), q("Um nome de tabela lo"));
}

TEST_P(ConfigCacheDb, HistoryCodeMask)
{
    // A first 0 becomes c and each later 0 becomes 9, a leading A stays, and a point is escaped
    // with a backslash: "00.000" gives "c9\.999" followed by ";0;_". The null row must come first,
    // since it tests the default while nothing is stored under the key.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {nullptr, "c\\.99\\.99;0;_"},
        {"00.000", "c9\\.999;0;_"},
        {"A0.0", "A9\\.9;0;_"},
        {"00000000000000000000.0000000000", "c9999999999999999999\\.9999999999;0;_"},   // cut at 30
    };
    for (const auto &[format, mask] : cases) {
        if (format) WriteSystemConfig(0, SC_CONFIGURACOES, q("Históricos\\Formato"), q(format));
        ResetConfig();
        // The same cut on the expected text allows the long row to be written out whole. Its mask
        // passes 30 characters before the ending starts, so ";0;_" is lost; the shorter masks are
        // unaffected.
        EXPECT_EQ(HistoricosFormato(), q(mask).left(30)) << (format ? format : "default");
    }
}

TEST_P(ConfigCacheDb, RealSettingsAndPaymentDetails)
{
    EXPECT_EQ(ReajusteDeDespesaToleravel(), 0.0);
    // Times are fractions of a day, so the default of 7/24 is 07:00 and the 0.25 stored further
    // down is 06:00.
    EXPECT_DOUBLE_EQ(HoraInicial().value(), 7.0 / 24.0);
    // The stored value is rounded to a whole number, with halves going to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4. Rounding halves upwards would fail on the first pair.
    for (const auto &[stored, expected] : {std::pair{2.5, 2.0}, {3.5, 4.0}, {-1.4, -1.0}}) {
        WriteSystemConfig(0, SC_CONFIGURACOES, q("ReajusteDeDespesaTolerável"), stored);
        ResetConfig();
        EXPECT_EQ(ReajusteDeDespesaToleravel(), expected) << stored;
    }
    WriteSystemConfig(0, SC_CONFIGURACOES, q("HoraInicial"), 0.25);
    ResetConfig();
    EXPECT_EQ(HoraInicial().time(), QTime(6, 0));

    EXPECT_FALSE(InformacoesDaFormaDePagamento(2));
    // The number is a set of bits, one for each payment form: 4 has just bit 2 set, so form 2 is
    // true and form 3 false. The positions -1 and 40 lie outside the set and must give false.
    WriteSystemConfig(0, SC_CONFIGURACOES, q("InformaçõesDaFormaDePagamento"), 4);
    ResetConfig();
    EXPECT_TRUE(InformacoesDaFormaDePagamento(2));
    EXPECT_FALSE(InformacoesDaFormaDePagamento(3));
    EXPECT_FALSE(InformacoesDaFormaDePagamento(-1));
    EXPECT_FALSE(InformacoesDaFormaDePagamento(40));
}

TEST_P(ConfigCacheDb, BranchAndSectorOfThisWorkstation)
{
    conn().Execute(q("INSERT INTO Unidades (Código, Nome) VALUES (1, 'Matriz'), (3, 'Filial 3'), (4, 'Filial 4')"));
    conn().Execute(q("INSERT INTO Setores (Código, Descrição) VALUES (2, 'Cozinha')"));
    // Computer 5 has both a unit and a sector, while computer 6 leaves both empty, which serves
    // the fallback to 1 further down.
    conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Unidade, Setor) "
                     "VALUES (5, 'CAIXA1', 'CAIXA1', 3, 2), (6, 'CAIXA2', 'CAIXA2', NULL, NULL)"));

    // Not registered: -1, and asked again next time.
    EXPECT_EQ(UnidadeLocal(), -1);
    EXPECT_EQ(SetorLocal(), -1);
    // No reset is needed here, because the -1 given before registration was not kept.
    SetComputadorLocal(5);
    EXPECT_EQ(UnidadeLocal(), 3);
    EXPECT_EQ(SetorLocal(), 2);
    // Working in unit 3 does not by itself make this a branch: the answer turns when the exclusive
    // unit reader below names unit 4.
    EXPECT_TRUE(Local_Matriz());
    EXPECT_FALSE(Local_Filial());

    SetComputadorLocal(6);
    EXPECT_EQ(UnidadeLocal(), 3);   // kept until ResetConfig
    ResetConfig();
    EXPECT_EQ(UnidadeLocal(), 1);   // an empty unit or sector counts as 1
    EXPECT_EQ(SetorLocal(), 1);

    // A branch replica: its unit wins over the computer's row.
    SetUnidadeExclusivaReader([] { return 4; });
    // The unit 1 found for computer 6 is cached, so the new reader takes effect only after this
    // reset.
    ResetConfig();
    EXPECT_EQ(UnidadeLocal(), 4);
    EXPECT_FALSE(Local_Matriz());
    EXPECT_TRUE(Local_Filial());
}

// The history's own address comes first, and the audit address stands in when there is none. The
// reader is asked afresh here, as no reset follows its installation.
TEST_P(ConfigCacheDb, EMailOfAHistory)
{
    conn().Execute(q("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo, EMail) VALUES "
                     "('1.01', 'Aluguel', '101', 1, 0, 'contas@bar.com.br'), "
                     "('1.02', 'Contrato', '102', 1, 70, NULL)"));
    EXPECT_EQ(EMailDestino(q("1.01")), q("contas@bar.com.br"));
    // Neither the history nor a reader offers an address yet, so the result is empty and not an
    // error.
    EXPECT_EQ(EMailDestino(q("1.02")), QString());
    SetEMailAuditoriaReader([] { return q("auditoria@bar.com.br"); });
    EXPECT_EQ(EMailDestino(q("1.02")), q("auditoria@bar.com.br"));
    // A code that does not exist is treated like a history without an address.
    EXPECT_EQ(EMailDestino(q("9.99")), q("auditoria@bar.com.br"));

    // The overload taking a type number needs a reader to turn it into a history code. Without one
    // it throws, where a missing audit address merely gives an empty text.
    EXPECT_THROW(EMailDestino(70), Exception);
    // Type 0 leads to 1.01, which has its own address, and type 70 to 1.02, which falls back to
    // the audit address.
    SetTipoToHistoricoReader([](int tipo) { return tipo == 0 ? q("1.01") : q("1.02"); });
    EXPECT_EQ(EMailDestino(0), q("contas@bar.com.br"));
    EXPECT_EQ(EMailDestino(70), q("auditoria@bar.com.br"));
}

TEST_P(ConfigCacheDb, WithoutAnOpenConnectionAGetterFails)
{
    TConnection *open = TConnection::Default();
    // SetUp emptied the cache, so UsaTEF has to read the store and meets the missing connection. A
    // cached value would have hidden the error.
    TConnection::SetDefault(nullptr);
    try {
        UsaTEF();
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(q("Aplicação não conectada"))) << e.message().toStdString();
        // The message also names the key being read, which tells the user which setting could not
        // be obtained.
        EXPECT_TRUE(e.message().contains(q("TEF")));
    }
    // The fixture's teardown and the later tests use the default connection, so it must be put
    // back.
    TConnection::SetDefault(open);
}

INSTANTIATE_ENGINES(ConfigCacheDb);

// Needs no database, hence a plain TEST. The unit number is padded to two digits: 3 gives "_03"
// and 12 stays "_12".
TEST(ConfigCache, ServiceSectionOfAUnit)
{
    EXPECT_EQ(SC_ATENDIMENTOSX(3), QStringLiteral("ATENDIMENTOS_03"));
    EXPECT_EQ(SC_ATENDIMENTOSX(12), QStringLiteral("ATENDIMENTOS_12"));
    EXPECT_EQ(PrimeiroLancamento(), 10000);
}
