// The sales and restaurant data modules on a started program: every look-up list opens on the
// engine, the lists show what the user's groups and the cash register allow in the order the
// windows expect, the general supplier exists once however many stations start, the rights
// option list, and the code handlers of customers and suppliers.
#include "Texto.h"
#include "shell/dmDefault.h"
#include "shell/dmVendas.h"

#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/schema/SchemaSync.h"
#include "core/values/Exception.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtCore/QMap>
#include <gtest/gtest.h>
#include <tuple>
#include <memory>

using namespace Funcoes;

namespace {

// Runs the sales data module's start and its look-up lists on the engines the fixture is
// instantiated for, and its code, icon and menu helpers mostly on in-memory tables. The fixture
// writes the connection string to a temporary System.ini and answers the login and the disk query
// through hooks; start() then runs the module's real creation. The user's rights sit in the shared
// InfoSessao().Direitos, so a test changes them and calls codes() to reopen a list under the new
// mask. Hooks, session and schema path are process-wide, so TearDown resets them after the module
// is gone. The two-station test runs StartsUp in child processes, which prepare the same hooks
// themselves.
QString shippedSchemaFile() { return QDir(QCoreApplication::applicationDirPath()).filePath(q("../../schema/GestaoBar.zqs")); }

// Rights are a bit mask compared with a row's Regras: the row belongs to the user when the two
// share a bit. This mask is 1 | 2 = 3.
constexpr quint32 kAdministradores = 1u | (1u << 1);
// The value is 1 | 8 = 9, so a row with Regras 8 matches (9 & 8 = 8) and one with Regras 4 does
// not (9 & 4 = 0).
constexpr quint32 kCaixas = 1u | (1u << 3);   // every user's bit and group 3

// A cash register whose session is open on the account given.
class CaixaAberto : public TInterfaceDoCaixa {
public:
    // Sessao is a member of the base, so it is assigned in the body; a derived class cannot name
    // it in its initialiser list.
    explicit CaixaAberto(int conta) : conta_(conta) { Sessao = 7; }
    int ContaCorrente() const override { return conta_; }

private:
    int conta_;
};

class dmVendasTest : public DatabaseTest {
protected:
    // Everything here has to be in place before start(), because the module's creation logs in,
    // asks for disk space and connects through it.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base's SetUp returns from that function alone, so it is checked again here
        // before the database is touched.
        if (IsSkipped()) return;
        boxes_ = &ScriptedMessageBoxes::install();
        DataBaseCompare::SetShippedSchemaFile(shippedSchemaFile());
        InfoSessao().NomeDaRede = q("CAIXA1");
        InfoSessao().Logado = false;
        InfoSessao().Sessao = 0;
        grupos_ = kAdministradores;
        // The lambda reads grupos_ when the login happens, not when the hook is set, so a test may
        // still change the groups up to its call of start(). It captures the fixture and must be
        // cleared before the fixture goes.
        T_dm::DoLogin = [this] {
            InfoSessao().TrocaUsuario({}, q("OPERADOR"), grupos_);
            return TResultadoLogin::Entrou;
        };
        // A fixed answer keeps the start independent of how full the disk of the test machine is.
        T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
        ini_ = dir_.filePath(q("System.ini"));
        TIniFile(ini_).WriteString(q("ADOConnection"), q("ConnectionString"), db().connectionString());
    }
    void TearDown() override
    {
        // A skipped test set no hooks and built no module, so the base's clean-up is enough.
        if (IsSkipped()) return DatabaseTest::TearDown();
        // The module is destroyed first, while the hooks, the session and the connections it was
        // started with still exist.
        dm_.reset();
        ImpressoraDoCaixa::SetProcura(nullptr);
        ImpressoraDoCaixa::Libera();
        T_dm::DoLogin = nullptr;
        T_dm::EspacoEmDisco = nullptr;
        InfoSessao().TrocaUsuario({}, {}, 0);
        DataBaseCompare::SetShippedSchemaFile({});
        SetApplicationTag(0);
        // The base's clean-up then runs with the fixture's own connection as the default one,
        // whatever the started program had made the default.
        TConnection::SetDefault(&conn());
        DatabaseTest::TearDown();
    }
    // Starts the program's data module; it stays until the next start or the end of the test.
    T_dmDefault &start()
    {
        // Without this reset, make_unique would build the new module while the old one still
        // lived, and two programs would exist at once in this process.
        dm_.reset();
        dm_ = std::make_unique<T_dmDefault>(ini_);
        // EXPECT and not ASSERT, since a function that returns a value cannot use ASSERT. The
        // texts of the message boxes go into the failure because a failed start explains itself
        // there.
        EXPECT_TRUE(dm_->DMCreate()) << boxes_->texts().join(u'|').toStdString();
        return *dm_;
    }
    // The values of the first column of a look-up, reopened for the user of the moment.
    QVariantList codes(TQuery *query, const char *column = "Código")
    {
        // The query is closed first so that it runs again under the present rights. Values come
        // back in the query's own order, so comparing the result checks the sorting as well as the
        // content.
        query->Close();
        query->Open();
        QVariantList values;
        for (query->First(); !query->Eof(); query->Next()) values << query->FieldByName(q(column))->Value();
        return values;
    }
    static QVariantList ints(std::initializer_list<int> list)
    {
        QVariantList v;
        for (int i : list) v << i;
        return v;
    }
    // Engines may return an integer column in different integer types; converting to int makes the
    // comparison with ints() depend on the number alone. A Null becomes 0.
    static QVariantList asInts(const QVariantList &values)
    {
        QVariantList v;
        for (const QVariant &x : values) v << x.toInt();
        return v;
    }

    QTemporaryDir dir_;
    QString ini_;
    quint32 grupos_ = kAdministradores;
    // Borrowed from install(), not owned; it stays null when the test is skipped.
    ScriptedMessageBoxes *boxes_ = nullptr;
    // Declared after dir_, so even without the reset in TearDown it would be destroyed before the
    // folder that holds its ini file.
    std::unique_ptr<T_dmDefault> dm_;
};

TEST_P(dmVendasTest, EveryLookupOpensAndTheStartLeavesOneGeneralSupplier)
{
    // This reference is good until the second start() below, which destroys the module it refers
    // to; nothing after that point may use it.
    T_dmDefault &dm = start();
    EXPECT_TRUE(dm.tbParametros->Active()) << "the settings row is at hand";
    EXPECT_EQ(dm.tbParametros->FieldByName(q("DiasParaDesconto"))->Tag, 1);
    for (TQuery *query : dm.Consultas()) {
        if (query == dm.qeHistoricosDeSaida || query == dm.qeHistoricosDeEntrada) continue;   // a window's SQL
        // Catching inside the loop reports each failing look-up with its SQL and still tries the
        // rest.
        try {
            query->Open();
        } catch (const Exception &e) {
            ADD_FAILURE() << query->objectName().toStdString() << ": " << e.what() << "\n" << query->SQL().toStdString();
        }
        EXPECT_TRUE(query->Active()) << query->objectName().toStdString();
        // value(0) gives null on an empty list, so a look-up without a data source stops here
        // instead of crashing on the index in the next line.
        ASSERT_NE(query->DataSources().value(0), nullptr) << query->objectName().toStdString();
        // The first two letters are exchanged: qeUnidades must be served by dsUnidades.
        EXPECT_EQ(query->DataSources()[0]->objectName(), q("ds") + query->objectName().mid(2));
    }
    // The two look-ups skipped above are counted too. Adding a query to Consultas() or taking one
    // out means changing this number.
    EXPECT_EQ(dm.Consultas().size(), 36);

    // A second start on the same database finds the row and adds none.
    start();
    dm_.reset();
    const TSqlRows geral = conn().Select(q("SELECT Código, Nome, Ativo FROM Fornecedores WHERE Nome = '(GERAL)'"));
    ASSERT_EQ(geral.rows.size(), 1);
    EXPECT_EQ(geral.rows[0][0].toInt(), 0);
    EXPECT_EQ(geral.rows[0][2].toInt(), 1);
    // Covers both starts: neither may have shown a message box.
    EXPECT_TRUE(boxes_->shown().isEmpty()) << boxes_->texts().join(u'|').toStdString();
}

// The stations after a power cut: both start at once on a database without the row.
TEST_P(dmVendasTest, TwoStationsStartingAtOnceLeaveOneGeneralSupplier)
{
    // This first start builds the schema and the row. With the row deleted afterwards, the
    // stations race over that one insert and not over creating tables.
    start();
    dm_.reset();
    conn().Execute(q("DELETE FROM Fornecedores WHERE Código = 0"));
    StationBarrier barrier;
    std::vector<std::unique_ptr<StationProcess>> programs;
    for (int role : {1, 2})
        programs.push_back(std::make_unique<StationProcess>(
            q("dmVendasStation.StartsUp"), db().connectionString(), role,
            QMap<QString, QString>{{q("BANCO"), db().connectionString()}, {q("ESQUEMA"), shippedSchemaFile()}}, &barrier));
    // All the programs are started before the barrier is released; waiting for one to finish first
    // would leave it blocked at the barrier.
    for (auto &p : programs) p->Start();
    ASSERT_TRUE(barrier.Release(2));
    for (auto &p : programs) EXPECT_TRUE(p->Finish()) << p->Output().toStdString();
    EXPECT_EQ(conn().Select(q("SELECT COUNT(*) FROM Fornecedores WHERE Código = 0")).rows[0][0].toInt(), 1);
}

// One of the stations above: the program's whole start on the shared database.
TEST(dmVendasStation, StartsUp)
{
    // The test is also part of the ordinary run, where no parent has supplied a role, a connection
    // string or a barrier.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    QTemporaryDir dir;
    ScopedEnv configHome("XDG_CONFIG_HOME");
    configHome.Set(dir.filePath(q("config")));
    // The configuration file is closed after the variable changes, so that the next access opens
    // it in this station's own folder and the two processes do not share settings.
    CloseConfigIniFile();
    ScriptedMessageBoxes &boxes = ScriptedMessageBoxes::install();
    const QString ini = dir.filePath(q("System.ini"));
    TIniFile(ini).WriteString(q("ADOConnection"), q("ConnectionString"), Station::Var(q("BANCO")));
    DataBaseCompare::SetShippedSchemaFile(Station::Var(q("ESQUEMA")));
    // Role 1 becomes CAIXA1 and role 2 CAIXA2, so the program sees two different machines.
    InfoSessao().NomeDaRede = q("CAIXA%1").arg(Station::Role());
    T_dm::EspacoEmDisco = [] { return T_dm::TEspacoEmDisco{q("/"), 900, 1000}; };
    // The wait comes after the preparation, so that the start itself is what the two processes do
    // at the same time.
    ASSERT_TRUE(Station::WaitForStart());
    {
        // The inner block destroys the module before the hooks below are cleared.
        T_dmDefault dm(ini);
        // Both stations reach the general supplier at the same moment.
        T_dm::DoLogin = [] { return TResultadoLogin::Entrou; };
        EXPECT_TRUE(dm.DMCreate()) << boxes.texts().join(u'|').toStdString();
    }
    T_dm::DoLogin = nullptr;
    T_dm::EspacoEmDisco = nullptr;
    DataBaseCompare::SetShippedSchemaFile({});
}

TEST_P(dmVendasTest, ListsShowWhatTheGroupsAllowInTheirOrder)
{
    // Set before start(), because the login hook copies it into the session during the start.
    grupos_ = kCaixas;
    T_dmDefault &dm = start();
    // Only these rows: the cash the start makes for every group is left out.
    DataBase::SQLExec(q("DELETE FROM FormasDePagamento"));
    // The rules are 4 (bit 2), 8 (bit 3) and 2147483647 (bits 0 to 30). Against the cashier's 9
    // they give 0, 8 and 9, so row 101 drops out.
    DataBase::SQLExec(q("INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Regras, Ativo) VALUES "
                        "(101, 'Só gerentes', 'G', 4, 1), (102, 'Todos', 'T', 2147483647, 1), (103, 'Caixas', 'C', 8, 1)"));
    EXPECT_EQ(asInts(codes(dm.qeFormasDePagamento)), ints({103, 102})) << "by name after the kind";
    // A user sharing no bit with a row's rules: only the rows of every group.
    InfoSessao().Direitos = 1u | (1u << 5);
    // The mask is now 1 | 32 = 33. Since 33 & 8 = 0, row 103 goes too and the row with every bit
    // remains.
    EXPECT_EQ(asInts(codes(dm.qeFormasDePagamento)), ints({102}));
    InfoSessao().Direitos = 0;
    // With rights of 0 no bit can match, so even a row meant for every group is left out.
    EXPECT_TRUE(codes(dm.qeFormasDePagamento).isEmpty());
    InfoSessao().Direitos = kCaixas;

    // The head office and plan 1 first, whatever their names.
    DataBase::SQLExec(q("UPDATE Unidades SET Nome = 'ZZ MATRIZ' WHERE Código = 1"));
    // The UPDATE above touches nothing when unit 1 does not exist, so it is inserted here; either
    // way unit 1 ends up with the name that sorts last.
    if (DataBase::ResultQuery(q("SELECT COUNT(*) FROM Unidades WHERE Código = 1")).toInt() == 0)
        DataBase::SQLExec(q("INSERT INTO Unidades (Código, Nome) VALUES (1, 'ZZ MATRIZ')"));
    DataBase::SQLExec(q("INSERT INTO Unidades (Código, Nome) VALUES (2, 'AA FILIAL')"));
    // By name 'AA FILIAL' would come first, so code 1 in front proves the separate rule for the
    // head office.
    EXPECT_EQ(codes(dm.qeUnidades).value(0).toInt(), 1);
    DataBase::SQLExec(q("DELETE FROM PlanosDePagamento"));
    DataBase::SQLExec(q("INSERT INTO PlanosDePagamento (Código, Descrição, Regras, Ativo) VALUES "
                        "(1, 'Zz à vista', 2147483647, 1), (2, 'Aa 30 dias', 2147483647, 1), (3, 'Ab inativo', 2147483647, 0)"));
    // Plan 1 leads despite its 'Zz'; then 'Aa' comes before 'Ab'. The inactive plan 3 is part of
    // this list and missing from the next.
    EXPECT_EQ(asInts(codes(dm.qePlanosDePagamento)), ints({1, 2, 3}));
    EXPECT_EQ(asInts(codes(dm.qePlanosDePagamentoAtivos)), ints({1, 2}));

    // Waiters and delivery men: active ones only; the sellers' list has the inactive last.
    DataBase::SQLExec(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Vendedor, Garçon, Entregador) VALUES "
                        "(10, 'Bia', 0, 1, 1, 1), (11, 'Ana', 1, 0, 1, 1), (12, 'Caio', 1, 0, 1, 0)"));
    EXPECT_EQ(asInts(codes(dm.qeGarcons)), ints({11, 12}));
    EXPECT_EQ(asInts(codes(dm.qeEntregadores)), ints({11}));
    // By name 'Bia' (10) would stand between 'Ana' and 'Caio'; being inactive, she moves to the
    // end.
    EXPECT_EQ(asInts(codes(dm.qeVendedores)), ints({11, 12, 10}));

    // SQL a window set before the first open stays.
    dm.qeObservacoes->Close();
    dm.qeObservacoes->SetSQL(q("SELECT Código, Descrição FROM Observações WHERE 0 = 1"));
    dm.qeObservacoes->Open();
    // The condition 0 = 1 serves as a marker: if opening put the module's own SQL back, it would
    // be gone.
    EXPECT_TRUE(dm.qeObservacoes->SQL().contains(q("0 = 1")));
}

TEST_P(dmVendasTest, TheSuppliersOfProductsFollowTheAlphabet)
{
    T_dmDefault &dm = start();
    // The products below name category 1, so it has to exist before they are inserted.
    if (DataBase::ResultQuery(q("SELECT COUNT(*) FROM Categorias WHERE Código = 1")).toInt() == 0)
        DataBase::SQLExec(q("INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')"));
    DataBase::SQLExec(q("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES "
                        "(1, 'CHOPE', 'P', 1, 'UN', 'UN'), (2, 'PÃO', 'P', 1, 'UN', 'UN')"));
    DataBase::SQLExec(q("INSERT INTO Fornecedores (Código, Nome, Ativo) VALUES "
                        "(21, 'Zé', 1), (22, 'Ágata', 1), (23, 'abel', 1), (24, 'Érico', 1), (25, 'Ana', 1)"));
    // Each supplier of both products: one row each all the same.
    for (int fornecedor = 21; fornecedor <= 25; ++fornecedor)
        DataBase::SQLExec(q("INSERT INTO Produtos_Fornecedores (Produto, Fornecedor) VALUES (1, :F), (2, :F2)"),
                          QVariantList{fornecedor, fornecedor});
    // The order is abel, Ágata, Ana, Érico, Zé, regardless of case and accents. A plain byte
    // comparison would put 'Ana' and 'Zé' before 'abel' and the accented names last.
    EXPECT_EQ(asInts(codes(dm.qeFornecedoresDeProdutos)), ints({23, 22, 25, 24, 21}));
}

TEST_P(dmVendasTest, AccountsFollowTheCashSessionAndTheRightToSeeThemAll)
{
    grupos_ = kCaixas;
    T_dmDefault &dm = start();
    DataBase::SQLExec(q("INSERT INTO ContasCorrentes (Código, Descrição, Tipo, Regras, Ativo) VALUES "
                        "(51, 'Caixa 1', 'C', 2147483647, 1), (52, 'Banco', 'B', 2147483647, 1), "
                        "(53, 'Caixa 2', 'C', 2147483647, 0)"));
    // Keeps codes above 50, which are this test's own rows, so that accounts the start may have
    // made do not disturb the comparison.
    const auto ours = [](const QVariantList &v) {
        QVariantList r;
        for (const QVariant &x : v)
            if (x.toInt() > 50) r << x.toInt();
        return r;
    };
    // No cash session and no right to every account: nothing.
    EXPECT_TRUE(codes(dm.qeContasCorrentes).isEmpty());
    EXPECT_TRUE(codes(dm.qeCaixas).isEmpty());
    // With the register's session open: its own account only.
    ImpressoraDoCaixa::SetProcura([] { return std::make_unique<CaixaAberto>(51); });
    // Looks for the register through the function just installed. From here on the lists see a
    // session on account 51, although account 52 carries every rule bit as well.
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    EXPECT_EQ(ours(codes(dm.qeContasCorrentes)), ints({51}));
    EXPECT_EQ(ours(codes(dm.qeCaixas)), ints({51}));
    // The administrators hold every option: all the accounts, active first.
    InfoSessao().Direitos = kAdministradores;
    // The active accounts by name are 'Banco' (52) and 'Caixa 1' (51); the inactive 'Caixa 2' (53)
    // follows.
    EXPECT_EQ(ours(codes(dm.qeContasCorrentes)), ints({52, 51, 53}));
    // The same rights on the cash list leave out 52, whose Tipo is 'B'.
    EXPECT_EQ(ours(codes(dm.qeCaixas)), ints({51, 53}));
}

// GoogleTest expands the parameters when it is initialised, so the TEST_P cases further down in
// the file also run on every engine.
INSTANTIATE_ENGINES(dmVendasTest);

TEST(dmVendasDireitos, TheOptionListAndTheAnswersBeforeTheSecuritySubsystem)
{
    const QStringList l = dmVendas::OpcoesDeDireitos();
    // ASSERT guards the fixed indexes below. Those positions pin the order of the list, so
    // inserting a line early in it shifts the checks after it.
    ASSERT_EQ(l.size(), 84);
    EXPECT_EQ(l.first(), q("RECEITAS"));
    EXPECT_EQ(l.last(), q("  Enviar mensagem impressa;opVendasEMI"));
    EXPECT_EQ(l[4], q(" Baixar;opParcRBai_001"));
    EXPECT_EQ(l[10], q("DESPESAS"));
    EXPECT_EQ(l[19], q(" Impressão de Autorização;opParcDAtz"));
    EXPECT_EQ(l[20], q(" Autorização;opParcDAtX"));
    EXPECT_EQ(l[22], q(" Contas correntes além do caixa;opTodasCC"));
    EXPECT_EQ(l[50], q(" "));
    QStringList keys;
    // Lines without a semicolon carry no key. From ' Baixar;opParcRBai_001' this takes
    // 'opParcRBai_001', everything after the first semicolon.
    for (const QString &line : l)
        if (line.contains(u';')) keys << line.section(u';', 1);
    EXPECT_EQ(keys.size(), 66);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 66) << "every option key once";

    // The rights belong to the whole process; they are put back at the end for the tests that
    // follow.
    const quint32 saved = InfoSessao().Direitos;
    QMenu menu, sub;
    QAction *sempre = menu.addAction(q("Sair"));
    FuncoesForm::SetTag(sempre, 1);
    QAction *caixa = menu.addAction(q("Caixa"));
    caixa->setObjectName(q("miCaixa"));
    QAction *cadastros = menu.addMenu(&sub);
    sub.addAction(q("Produtos"))->setObjectName(q("miProdutos"));
    struct Caso { quint32 grupos; bool acesso; int menu; bool caixa, cadastros; };
    // The menu is loaded again for each user, because LoadMenu applies the rights of the moment to
    // the actions and later changes of Direitos do not reach them by themselves.
    for (const Caso &c : {Caso{kAdministradores, true, 127, true, true}, Caso{kCaixas, false, 0, false, false}}) {
        InfoSessao().Direitos = c.grupos;
        EXPECT_EQ(TDireitos::UserAccess(q("opTodasCC")), c.acesso);
        EXPECT_EQ(TDireitos::MenuAccess(q("miCaixa")), c.menu);
        EXPECT_TRUE(TDireitos::LoadMenu(menu.actions())) << "the item of tag 1 is always there";
        EXPECT_TRUE(sempre->isVisible());
        EXPECT_EQ(caixa->isVisible(), c.caixa);
        EXPECT_EQ(caixa->isEnabled(), c.caixa);
        EXPECT_EQ(cadastros->isVisible(), c.cadastros) << "a sub-menu with nothing to show is hidden";
    }
    // A granted option shows its item to a user outside the administrators.
    TDireitos::OpcoesConcedidasHook = [] { return QStringList{q("miProdutos")}; };
    // Direitos still holds the cashier mask from the last pass of the loop, so whatever now
    // appears beyond the tag 1 item comes from the granted option.
    EXPECT_TRUE(TDireitos::LoadMenu(menu.actions()));
    EXPECT_TRUE(cadastros->isVisible());
    EXPECT_FALSE(caixa->isVisible());
    TDireitos::OpcoesConcedidasHook = nullptr;
    InfoSessao().Direitos = saved;
}

TEST(dmVendasCodigos, NumericCodesOnATextColumnAndTheirDisplay)
{
    // The format is static and shared, so the test works on it directly and restores this copy at
    // the end.
    const Constantes::TFormatoDoCodigo saved = Constantes::FormatoDoCliente;
    TMemTable t;
    t.AddFieldDef(q("Cliente"), TFieldType::String, 20);
    t.CreateDataSet();
    TField *f = t.FieldByName(q("Cliente"));
    f->DisplayLabel = q("Cliente");
    f->EditMask = q("99999;0;_");
    f->OnSetText = T_dmVendas::ClienteSetText;
    f->OnGetText = T_dmVendas::ClienteGetText;
    t.Append();

    Constantes::FormatoDoCliente = {};
    Constantes::FormatoDoCliente.SoNumeros = true;
    Constantes::FormatoDoCliente.Mascara = q("99.999");
    // A null 'stored' means the field must be Null, and a null 'refused' means the text must be
    // accepted.
    struct Caso { const char *typed; const char *stored; const char *refused; };
    // A refused code leaves the value typed before it.
    for (const Caso &c : {Caso{"42", "00042", nullptr},
                          Caso{"4 2", "00042", "'4 2' não é um valor válido para o campo 'Cliente'"},
                          Caso{"0", "0", nullptr}, Caso{"1234567", "34567", nullptr}, Caso{"", nullptr, nullptr}}) {
        if (c.refused) {
            try {
                f->SetText(q(c.typed));
                ADD_FAILURE() << c.typed << " was taken";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), q(c.refused));
            }
        } else {
            f->SetText(q(c.typed));
        }
        if (c.stored)
            EXPECT_EQ(f->AsString(), q(c.stored)) << c.typed;
        else
            EXPECT_TRUE(f->IsNull()) << c.typed;
    }
    EXPECT_THROW(f->SetText(q("4x")), EConvertError);

    // Display through the code format's mask; the general code as it is.
    f->SetValue(q("12345"));
    EXPECT_EQ(f->DisplayText(), q("12.345"));
    f->SetValue(q("0"));
    // Through the mask this code would not remain a bare '0'; the display handler lets it pass
    // unchanged.
    EXPECT_EQ(f->DisplayText(), q("0"));
    // Codes that are not only numbers are kept in upper case.
    Constantes::FormatoDoCliente.SoNumeros = false;
    Constantes::FormatoDoCliente.Mascara.clear();
    f->SetText(q("ab 1"));
    EXPECT_EQ(f->AsString(), q("AB 1"));
    Constantes::FormatoDoCliente = saved;
}

TEST(dmVendasCodigos, HistoryCodesShowInTheirMask)
{
    TMemTable t;
    t.AddFieldDef(q("Código"), TFieldType::String, 10);
    t.CreateDataSet();
    TField *f = t.FieldByName(q("Código"));
    // The parts after the semicolons say that the dots are not stored (0) and that a blank marks
    // an empty position. So '10101' is the stored form of '1.01.01'.
    f->EditMask = q("9.99.99;0; ");
    f->DisplayWidth = 7;
    f->OnGetText = T_dmVendas::tbHistoricosCodigoGetText;
    t.Append();
    EXPECT_EQ(f->DisplayText(), QString()) << "Null shows nothing";
    f->SetValue(q("10101"));
    EXPECT_EQ(f->DisplayText(), q("1.01.01"));
    EXPECT_EQ(f->EditText(), q("1.01.01"));
    f->SetValue(q("1"));
    EXPECT_EQ(f->EditText(), q("1.  .  ")) << "while editing the whole mask";
    // Posting ends the editing state. The same value '1' is padded to '1.  .  ' for the editor and
    // cut to '1.' for display.
    t.Post();
    EXPECT_EQ(f->DisplayText(), q("1.")) << "shown up to the first empty position";
}

TEST(dmVendasIcones, ActiveInactiveAndEmptyEntries)
{
    // The module is built but DMCreate() is not called, so the missing ini file does not matter
    // and no database is needed.
    T_dmDefault dm(q("/nonexistent/System.ini"));
    TMemTable t;
    t.AddFieldDef(q("Código"), TFieldType::Integer);
    t.AddFieldDef(q("Ativo"), TFieldType::Boolean);
    t.CreateDataSet();
    t.Append();
    t.FieldByName(q("Código"))->SetAsInteger(1);
    t.FieldByName(q("Ativo"))->SetAsBoolean(true);
    t.Post();

    int margin = 0;
    const QImage normal = dmVendas::IconeDefault(dmVendas::icFavorecido).toImage();
    const QPixmap ativo = dm.GetImage(dmVendas::icFavorecido, &t, false, {}, margin);
    // The icon is 16 pixels wide and 2 more separate it from the text.
    EXPECT_EQ(margin, 18);
    EXPECT_EQ(ativo.toImage(), normal);
    t.Edit();
    t.FieldByName(q("Ativo"))->SetAsBoolean(false);
    t.Post();
    const QPixmap inativo = dm.GetImage(dmVendas::icFavorecido, &t, false, {}, margin);
    const QImage g = inativo.toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(g.pixel(1, 13), qRgb(255, 0, 0)) << "the red mark";
    EXPECT_EQ(g.pixel(0, 12), normal.pixel(0, 12)) << "beside the mark the corner stays as it was";
    const QRgb centre = g.pixel(8, 8);
    EXPECT_TRUE(qRed(centre) == qGreen(centre) && qGreen(centre) == qBlue(centre)) << "greyed";
    // Equal cache keys mean the very same pixmap came back, so the grey version was not drawn a
    // second time.
    EXPECT_EQ(dm.GetImage(dmVendas::icFavorecido, &t, false, {}, margin).cacheKey(), inativo.cacheKey()) << "made once";

    struct Caso { const char *texto; int icone; };
    // For an empty entry the text chooses the icon, not the one passed in. A text without an icon
    // of its own, the empty one included, gives a null pixmap.
    for (const Caso &c : {Caso{"(Todos)", dmVendas::icTodos}, Caso{"(Nenhum)", dmVendas::icNenhum}, Caso{"", -1},
                          Caso{"(Outro)", -1}}) {
        const QPixmap p = dm.GetImage(dmVendas::icSetor, &t, true, q(c.texto), margin);
        if (c.icone < 0)
            EXPECT_TRUE(p.isNull()) << c.texto;
        else
            EXPECT_EQ(p.toImage(), dmVendas::IconeDefault(c.icone).toImage()) << c.texto;
    }
}

TEST(dmVendasIcones, GreyLevelsAndBankLogos)
{
    QImage src(2, 2, QImage::Format_ARGB32);
    src.setPixel(0, 0, qRgb(30, 60, 90));
    src.setPixel(1, 0, qRgb(250, 250, 250));
    src.setPixel(0, 1, qRgba(0, 0, 0, 0));
    src.setPixel(1, 1, qRgb(0, 0, 0));
    const QImage g = dmVendas::GrayBitmap(src, 64);
    // The mean (30 + 60 + 90) / 3 = 60 is raised by 64 to 124. For the next pixel 250 + 64 = 314
    // is capped at 255, and black becomes 64.
    EXPECT_EQ(g.pixel(0, 0), qRgb(124, 124, 124));
    EXPECT_EQ(g.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(g.pixel(0, 1)), 0) << "transparent pixels stay";
    EXPECT_EQ(g.pixel(1, 1), qRgb(64, 64, 64));

    QTemporaryDir home;
    ScopedEnv dataHome("XDG_DATA_HOME");
    dataHome.Set(home.path());
    QPixmap picture(3, 3);
    EXPECT_FALSE(T_dmVendas::LogotipoDoBanco(237, picture));
    EXPECT_EQ(picture.size(), QSize(3, 3)) << "left untouched";
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(q("Bancos"));
    // Stops before anything is written if the redirected data folder is not in use, so the test
    // cannot leave files among the user's own.
    ASSERT_TRUE(folder.startsWith(home.path()));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage logo(20, 10, QImage::Format_ARGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(QDir(folder).filePath(q("237.png"))));
    EXPECT_TRUE(T_dmVendas::LogotipoDoBanco(237, picture));
    EXPECT_EQ(picture.size(), QSize(20, 10));
    // The folder exists by now, but it holds no 1.png: a missing file is enough for the answer to
    // be false.
    EXPECT_FALSE(T_dmVendas::LogotipoDoBanco(1, picture));
}

} // namespace

// An analytic history shows its path in the chart: the descriptions of its upper levels, read
// through brackets and parentheses a code may not hold.
TEST_P(dmVendasTest, AnAnalyticHistoryShowsItsPathInTheChart)
{
    T_dmDefault &dm = start();   // builds the database
    for (const auto &[codigo, descricao, nivel, analitico] :
         {std::tuple{"1", "RECEITAS", "1", 0}, std::tuple{"101", "VENDAS", "101", 0}, std::tuple{"10101", "BEBIDAS", "10101", 1},
          std::tuple{"2", "DESPESAS", "2", 1}})
        conn().Execute(q("INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Regras) "
                         "VALUES (:C, :D, :N, :A, 1, 2147483647)"),
                       {q(codigo), q(descricao), q(nivel), analitico});
    QMap<QString, QString> caminhos;
    dm.qeHistoricosAnaliticos->Close();
    dm.qeHistoricosAnaliticos->Open();
    for (dm.qeHistoricosAnaliticos->First(); !dm.qeHistoricosAnaliticos->Eof(); dm.qeHistoricosAnaliticos->Next())
        caminhos.insert(dm.qeHistoricosAnaliticos->FieldByName(q("Descrição"))->AsString(),
                        dm.qeHistoricosAnaliticos->FieldByName(q("Caminho"))->AsString());
    // Codes 1 and 101 are the beginnings of 10101, so their descriptions form the path; the row's
    // own description is not part of it.
    EXPECT_EQ(caminhos.value(q("BEBIDAS")), q("\\RECEITAS\\VENDAS"));
    EXPECT_EQ(caminhos.value(q("DESPESAS")), QString());
    // value() also gives an empty string for a key that is absent. The size shows that DESPESAS
    // really was read, and that the two rows that are not analytic were not.
    EXPECT_EQ(caminhos.size(), 2);
}

// History rows: the icon tells the nature and the kind of the row, and in a list the chart
// shows indented by level.
TEST_P(dmVendasTest, HistoryRowsShowTheirIconIndentedByLevel)
{
    T_dmDefault &dm = start();   // the history mask of the settings: levels of 1, 3 and 5 characters
    TMemTable t;
    t.AddFieldDef(q("Nível"), TFieldType::String, 10);
    t.AddFieldDef(q("Natureza"), TFieldType::Integer);
    t.AddFieldDef(q("Analítico"), TFieldType::Boolean);
    t.CreateDataSet();
    const auto argb = [](const QPixmap &p) { return p.toImage().convertToFormat(QImage::Format_ARGB32); };
    struct Caso { const char *nivel; int natureza; bool analitico; int icone; int largura; };
    // The width is 16 pixels per level: '1' is level one (16), '101' level two (32) and '10101'
    // level three (48).
    for (const Caso &c : {Caso{"1", 1, false, 26, 16}, Caso{"101", 1, false, 27, 32}, Caso{"10101", 1, true, 28, 48},
                          Caso{"2", -1, false, 29, 16}, Caso{"20101", -1, true, 31, 48}, Caso{"301", 0, false, 33, 32}}) {
        t.Append();
        t.FieldByName(q("Nível"))->SetAsString(q(c.nivel));
        t.FieldByName(q("Natureza"))->SetAsInteger(c.natureza);
        t.FieldByName(q("Analítico"))->SetAsBoolean(c.analitico);
        t.Post();
        EXPECT_EQ(dmVendas::IconeDoHistorico(c.natureza, q(c.nivel), c.analitico), c.icone) << c.nivel;
        int margin = 0;
        const QImage lista = argb(dm.HistoricoGetImage(&t, false, {}, true, margin));
        EXPECT_EQ(lista.width(), c.largura) << c.nivel;
        EXPECT_EQ(margin, c.largura + 2) << c.nivel;
        // the icon at the right end, one pixel down
        EXPECT_EQ(lista.copy(c.largura - 16, 1, 16, 15), argb(dmVendas::IconeDefault(c.icone)).copy(0, 0, 16, 15)) << c.nivel;
        EXPECT_EQ(dm.HistoricoGetImage(&t, false, {}, false, margin).width(), 16) << "a closed combo does not indent";
    }
    int margin = 0;
    EXPECT_EQ(argb(dm.HistoricoGetImage(&t, true, q("(Todos)"), true, margin)), argb(dmVendas::IconeDefault(dmVendas::icTodos)));
    // Unlike GetImage with the sector icon, which draws an icon for '(Nenhum)', a history list
    // shows none.
    EXPECT_TRUE(dm.HistoricoGetImage(&t, true, q("(Nenhum)"), true, margin).isNull());
}
