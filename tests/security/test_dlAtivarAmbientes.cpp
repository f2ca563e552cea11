// The import of the rooms of the old setting: what the dialog reads, what the import writes in
// every branch, the printer rows it finds again, and the imports that must change nothing.

#include "RegistroTeste.h"

#include "Texto.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "security/dlAtivarAmbientes.h"

#include <QtWidgets/QTreeWidget>

namespace {

class AtivarAmbientes : public RegistroTeste {
protected:
    void SetUp() override
    {
        RegistroTeste::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (3, 'ADEGA')",
                 "INSERT INTO Unidades (Código, Nome, Sigla) VALUES (7, 'FILIAL 7', 'F7')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'DIVERSOS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Estoque) "
                 "VALUES (1, 'FILÉ', 'P', 1, 'UN', 'UN', 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Estoque) "
                 "VALUES (2, 'CHOPE', 'P', 1, 'UN', 'UN', 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Estoque) "
                 "VALUES (3, 'VINHO', 'P', 1, 'UN', 'UN', 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Estoque, Setor) "
                 "VALUES (4, 'CHARUTO', 'P', 1, 'UN', 'UN', 3, 3)",
                 // What the rooms register held before: a room of branch 1 and its product row,
                 // and an order taken in it.
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 9, 'ANTIGO')",
                 "INSERT INTO Produtos_Ambientes (Produto, Unidade, Ambiente, Status) VALUES (1, 1, 9, 0)",
                 "INSERT INTO Lançamentos (Código, Tipo, Unidade) VALUES (10001, 1, 1)",
                 "INSERT INTO Pedidos (Código, Lançamento, Unidade, Ambiente) VALUES (10001, 10001, 1, 9)",
             })
            ASSERT_NO_THROW(conn().Execute(q(sql))) << sql;
    }
    void TearDown() override
    {
        dlAtivarAmbientes::AntesDoComando = {};
        RegistroTeste::TearDown();
    }
    // The old setting of the edge cases: room 1 with two stocks, room 2 with one valid stock
    // and one out of range, room 3 with a name only, room 5 whose stock has no printer.
    static void configuracaoAntiga()
    {
        grava(0, "AMBIENTES", "Descrições", q("1:Cozinha;2:Bebidas;3:Charutos"));
        grava(0, "AMBIENTES", "1", q("Salão|ESTOQUE=1;SETOR=1;IMPRESSORA=\"LPT1;DRIVER=EPSON\"|ESTOQUE=2;SETOR=2;IMPRESSORA=\"LPT2\""));
        grava(0, "AMBIENTES", "2", q("Bar|ESTOQUE=2;SETOR=3;IMPRESSORA=\"LPT2\"|ESTOQUE=40;SETOR=1|SETOR=2"));
        grava(0, "AMBIENTES", "3", q("Varanda"));
        grava(0, "AMBIENTES", "5", q("Adega|ESTOQUE=3;SETOR=0"));
    }
    static int impressora(const char *descricao)
    {
        return Funcoes::VarAsInteger(DataBase::ResultQuery(q("SELECT Código FROM Impressoras WHERE Descrição = :D"), q(descricao)));
    }
    // What the import must leave untouched when it changes nothing.
    static void nadaMudou()
    {
        EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes"), 1);
        EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes WHERE Ambiente = 9"), 1);
        EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Ambientes"), 1);
        EXPECT_EQ(inteiro("Ambiente FROM Pedidos WHERE Código = 10001"), 9);
        EXPECT_EQ(inteiro("COUNT(*) FROM Impressoras"), 0);
        EXPECT_EQ(inteiro("COUNT(*) FROM Produtos WHERE Setor IS NOT NULL"), 1);
    }
    void importa()
    {
        TMemTable tabela;
        const dlAtivarAmbientes::TConfiguracao c = dlAtivarAmbientes::Carrega(&tabela);
        dlAtivarAmbientes::Importa(c, &tabela);
    }
};

TEST_P(AtivarAmbientes, TheDialogShowsTheRoomsAndImportsThemIntoEveryBranch)
{
    if (!Pronto()) return;
    configuracaoAntiga();
    auto *d = new T_dlAtivarAmbientes;
    std::unique_ptr<T_dlAtivarAmbientes> dono(d);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Importar ambientes"));
    const QList<dlAtivarAmbientes::TCodigoNome> ambientes{{1, q("Salão")}, {2, q("Bar")}, {3, q("Varanda")}, {5, q("Adega")}};
    EXPECT_EQ(d->Configuracao().Ambientes, ambientes);
    EXPECT_EQ(d->tbAmbientes->RecordCount(), 4) << "the stock out of range and the part without one are skipped";
    ASSERT_EQ(d->grAmbientesTV->topLevelItemCount(), 3) << "a room without stocks has no group";
    EXPECT_EQ(d->grAmbientesTV->topLevelItem(0)->text(0), q("Salão"));
    EXPECT_EQ(d->grAmbientesTV->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(d->grAmbientesTV->topLevelItem(0)->child(0)->text(0), q("1 - Cozinha"));
    EXPECT_EQ(d->grAmbientesTV->topLevelItem(0)->child(0)->text(1), q("1 - COZINHA"));
    EXPECT_EQ(d->grAmbientesTV->topLevelItem(0)->child(0)->text(2), q("LPT1;DRIVER=EPSON"));
    EXPECT_TRUE(d->grAmbientesTV->topLevelItem(2)->isExpanded());

    d->setModal(true);
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    // "No" leaves everything as it was.
    boxes().answer(Funcoes::IDNO);
    tecla(Qt::Key_F12);
    nadaMudou();
    EXPECT_TRUE(d->isVisible());
    boxes().clear();
    boxes().answer(Funcoes::IDYES);
    tecla(Qt::Key_F12);
    ASSERT_EQ(boxes().texts().size(), 2) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(boxes().texts().at(0).startsWith(q("Os novos ambientes serão eliminados")));
    EXPECT_EQ(boxes().texts().at(1), QStringLiteral("Ambientes importados com sucesso!"));
    EXPECT_FALSE(d->isVisible());

    // Rooms: every room of the setting in every branch, named with the branch after branch 1.
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes"), 8);
    const struct {
        int unidade, ambiente;
        const char *descricao;
    } salas[] = {{1, 1, "Salão"}, {7, 1, "Salão.7"}, {1, 3, "Varanda"}, {7, 5, "Adega.7"}};
    for (const auto &s : salas)
        EXPECT_EQ(Funcoes::VarAsString(DataBase::ResultQuery(
                      q("SELECT Descrição FROM Unidades_Ambientes WHERE Unidade = :U AND Ambiente = :A"),
                      QVariantList{s.unidade, s.ambiente})),
                  q(s.descricao));
    EXPECT_EQ(inteiro("COUNT(*) FROM Produtos_Ambientes"), 4 * 8);
    EXPECT_EQ(inteiro("COUNT(*) FROM Pedidos WHERE Ambiente IS NULL"), 1);

    // Printers: one row per room and stock of the same description, "1.Bebidas" and "2.Bebidas".
    EXPECT_EQ(inteiro("COUNT(*) FROM Impressoras"), 3);
    const int cozinha = impressora("1.Cozinha"), bebidas1 = impressora("1.Bebidas"), bebidas2 = impressora("2.Bebidas");
    EXPECT_GT(cozinha, 0);
    EXPECT_GT(bebidas1, 0);
    EXPECT_GT(bebidas2, 0);
    EXPECT_NE(bebidas1, bebidas2);

    // Room 1 sets the products' own sector and printer; other rooms only their room rows.
    const struct {
        int produto;
        int setor;
        int impressora;
    } produtos[] = {{1, 1, cozinha}, {2, 2, bebidas1}, {3, 2, bebidas1}, {4, 3, 0}};
    for (const auto &p : produtos) {
        const QVariantList v = DataBase::ResultQuery(q("SELECT Setor, Impressora FROM Produtos WHERE Código = :C"), p.produto).toList();
        EXPECT_EQ(Funcoes::VarAsInteger(v.value(0)), p.setor) << p.produto;
        EXPECT_EQ(Funcoes::VarAsInteger(v.value(1)), p.impressora) << p.produto;
    }
    const struct {
        int produto, ambiente;
        QVariant setor, impressora;
    } linhas[] = {{2, 1, 2, bebidas1}, {3, 2, 3, bebidas2}, {1, 2, QVariant(), QVariant()},
                  // SETOR=0 is no sector, and an empty printer keeps the column as it was.
                  {4, 5, QVariant(), QVariant()}};
    for (const auto &l : linhas)
        for (int unidade : {1, 7}) {
            const QVariantList v = DataBase::ResultQuery(
                q("SELECT Setor, Impressora FROM Produtos_Ambientes WHERE Produto = :P AND Unidade = :U AND Ambiente = :A"),
                QVariantList{l.produto, unidade, l.ambiente}).toList();
            EXPECT_EQ(Funcoes::VarAsInteger(v.value(0)), Funcoes::VarAsInteger(l.setor)) << l.produto << "/" << unidade;
            EXPECT_EQ(Funcoes::VarIsNull(v.value(0)), !l.setor.isValid()) << l.produto << "/" << unidade;
            EXPECT_EQ(Funcoes::VarAsInteger(v.value(1)), Funcoes::VarAsInteger(l.impressora)) << l.produto << "/" << unidade;
        }

    // A second import finds the printer rows again.
    importa();
    EXPECT_EQ(inteiro("COUNT(*) FROM Impressoras"), 3);
    EXPECT_EQ(inteiro("COUNT(*) FROM Unidades_Ambientes"), 8);
}

TEST_P(AtivarAmbientes, AnEmptySettingOrAFailureAtTheLastStatementChangesNothing)
{
    if (!Pronto()) return;
    // No room: refused before the question, whether through the dialog or the routine.
    grava(0, "AMBIENTES", "Descrições", q("1:Cozinha"));
    {
        T_dlAtivarAmbientes d;
        d.setModal(true);
        d.show();
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        tecla(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(), QStringList{q("Desculpe, a antiga configuração não tem nenhum ambiente; nada foi alterado.")});
        EXPECT_EQ(boxes().pendingAnswers(), 0);
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_EQ(MessageOf([&] { importa(); }), q("Desculpe, a antiga configuração não tem nenhum ambiente; nada foi alterado."));
    nadaMudou();

    // The last statement of the import fails: everything before it is rolled back.
    configuracaoAntiga();
    int atualizacoes = 0;
    dlAtivarAmbientes::AntesDoComando = [&](const QString &sql) {
        if (sql.startsWith(QStringLiteral("UPDATE Produtos_Ambientes")) && ++atualizacoes == 4)
            throw Exception(QStringLiteral("falha injetada"));
    };
    EXPECT_EQ(MessageOf([&] { importa(); }), QStringLiteral("falha injetada"));
    EXPECT_EQ(DataBase::TransactionDepth(), 0);
    nadaMudou();
}

// "%" and "_" of a stock name stand for themselves: another row that the unescaped pattern
// would match is not taken for this stock's printer.
TEST_P(AtivarAmbientes, AStockNameWithWildcardsFindsOnlyItsOwnPrinter)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (900, '1.50abX', 'LPT3')"));
    DataBase::TTransacao t;
    const int nova = dlAtivarAmbientes::SubImpressora(1, q("50%_X"), QStringLiteral("LPT3"));
    EXPECT_NE(nova, 900);
    EXPECT_GT(nova, 0);
    EXPECT_EQ(impressora("1.50%_X"), nova);
    EXPECT_EQ(dlAtivarAmbientes::SubImpressora(1, q("50%_X"), QStringLiteral("LPT3")), nova) << "found again";
    EXPECT_EQ(dlAtivarAmbientes::SubImpressora(1, q("50%_X"), QString()), 0);
    // The same name with another description is another row, under the next free name.
    const int outra = dlAtivarAmbientes::SubImpressora(1, q("50%_X"), QStringLiteral("LPT4"));
    EXPECT_EQ(impressora("1.50%_X.B"), outra);
    t.Commit();
}

INSTANTIATE_ENGINES(AtivarAmbientes);

} // namespace
