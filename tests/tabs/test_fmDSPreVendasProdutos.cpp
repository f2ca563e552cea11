// The order entry of the tabs served in the house, typed as a waiter types it on both engines:
// a new table's first round with its tickets on the kitchen's and the bar's file printers, the
// line rules of a tab (kilograms, the highest price of fractional items, related products,
// the cover product), the numbers refused, the supervisor's authorisation and the replacement
// tickets of an edited round, a billed tab, the typist password and a printer failing after
// the round was stored.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "platform/ImpressaoLocal.h"
#include "printing/Impressoras.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasProdutos_MS.h"
#include "tabs/fmDSPreVendasReabrir.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Products: a beer at the bar, a pizza (composed, with its dough) and a soup in the kitchen,
// cheese by the kilogram, half pizzas of the highest price, a burger with related products.
constexpr int MsChope = 1254, MsPizza = 2, MsMassa = 3, MsBatata = 60, MsMolho = 61, MsCouvert = 70;
// These two numbers serve both as sector codes in Setores and as printer codes in Impressoras, so
// the fixture must insert matching rows in both tables. The same constant can then name a printer
// file and check a line's Setor column.
constexpr int MsCozinha = 1, MsBar = 2;


} // namespace

// Fixture that fills a test database with one small restaurant and replaces the application's
// global hooks with scripted ones. A test opens the window with abre, types through the helpers
// while it is up, then reads the tables and printer files after it has closed. The helpers reach
// the window through form_, so they belong inside the action given to abre.
class EntradaDeMesas : public SchemaDatabaseTest {
protected:
    // The steps depend on each other: the spool must be installed before the printer paths are
    // built, the session saved before the user name is changed, and the rows inserted before a
    // window looks them up.
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        // The whole session is copied before the user name is overwritten, so that TearDown can
        // put it back for the tests that follow in the same process.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;
        // The printer's configuration starts with a file path in the spool folder, which makes
        // each ticket a text file that impresso can read back. The path has to come from arquivo,
        // or the writer and the reader would look at different files.
        const QString cozinha = arquivo(MsCozinha) + u";DRIVER=TEXT;COLUNAS=40"_s;
        const QString bar = arquivo(MsBar) + u";DRIVER=TEXT;COLUNAS=40"_s;
        conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (1, 'COZINHA', :C)"), {cozinha});
        conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (2, 'BAR', :C)"), {bar});
        // The rows carry the prices and links the tests calculate with. In
        // AtendimentosRelacionados the fries have 66, which is 64 + 2, the sauce 2 and the gift
        // 64. Table service matches the 2, so a burger at a table brings fries and sauce but no
        // gift. Changing a price or a link here changes expected totals further down.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor, Garçon, Ativo, Comissão, Senha) VALUES "
                 "(7, 'CARLOS', 1, 1, 1, 10, 'GUARDADA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (2, 'PIZZAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (1254, 'CHOPE', 'P', 1, 'UN', 'UN', 8.5, 2, 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (2, 'PIZZA', 'C', 1, 'UN', 'UN', 40, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Disponível, Setor, Impressora) "
                 "VALUES (3, 'MASSA', 'I', 1, 'UN', 'UN', 0, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Fracionado, Setor, "
                 "Impressora) VALUES (30, 'QUEIJO', 'P', 1, 'KG', 'KG', 40, 1, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Fracionado, Status, "
                 "Setor, Impressora) VALUES (40, 'PIZZA CALABRESA', 'P', 2, 'UN', 'UN', 30, 1, 32768, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Fracionado, Status, "
                 "Setor, Impressora) VALUES (41, 'PIZZA CAMARÃO', 'P', 2, 'UN', 'UN', 36, 1, 32768, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (50, 'HAMBÚRGUER', 'C', 1, 'UN', 'UN', 18, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (60, 'BATATA', 'P', 1, 'UN', 'UN', 9, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (61, 'MOLHO', 'P', 1, 'UN', 'UN', 2, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (62, 'BRINDE', 'P', 1, 'UN', 'UN', 1, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (70, 'COUVERT', 'P', 1, 'UN', 'UN', 12, 2, 2)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, Baixar) VALUES (2, 3, 1, 1)",
                 // Fries and a free sauce go with a burger at a table; a gift only with a delivery.
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, ProdutoRelacionado, AtendimentosRelacionados) "
                 "VALUES (50, 60, 1, 1, 66)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, ProdutoRelacionado, AtendimentosRelacionados, "
                 "PreçoZero) VALUES (50, 61, 2, 1, 2, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE, ProdutoRelacionado, AtendimentosRelacionados) "
                 "VALUES (50, 62, 1, 1, 64)",
             })
            try {
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                // FAIL returns from SetUp and prints the statement that was rejected, which the
                // engine's own error text may not show. The hooks below are then not installed,
                // but TearDown still runs.
                FAIL() << sql << ": " << e.what();
            }
        // Tables 5 and 7, table 9 inactive, table 11 opened by check-in, table 12 with a cover
        // charge; number 20 is a room.
        for (const auto &[numero, tipo, status, checkIn, produto] :
             {std::tuple{5, 1, 0, 0, 0}, {7, 1, 0, 0, 0}, {9, 1, 1, 0, 0}, {11, 1, 0, 1, 0}, {12, 1, 0, 0, MsCouvert},
              {20, 2, 0, 0, 0}})
            conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status, CheckIn, Produto) VALUES "
                              "(1, :N, :T, :S, :C, :P)"),
                           {numero, tipo, status, checkIn, produto ? QVariant(produto) : QVariant()});
        // This must follow the inserts and precede the first window. The password option is absent
        // from the list, so the waiter's password box starts disabled in the tests that do not ask
        // for it.
        configuraMesa(u"PREÇO=0"_s);
        Funcoes::ResetConfig();
        // The search functions know controls only as QObject, while the form's lookup wants a
        // QWidget. An object that is not a widget gives a null field instead of a bad cast.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Exactly one typed password matches, and only against the text stored in the waiter's row
        // above. Both sides are compared, so a test also fails if the wrong stored value reaches
        // the check.
        FuncoesBusca::VerificaSenha = [](const QString &senha, const QString &guardada) {
            return senha == u"1234" && guardada == u"GUARDADA";
        };
        // The factory is registered under the form's class name and builds a new window on each
        // call, so no state passes from one opening to the next. TearDown removes the same name.
        Janelas::Registra(u"T_fmDSPreVendasProdutos_MS"_s,
                          [](QWidget *parent) { return new T_fmDSPreVendasProdutos_MS(parent); });
        // Stands in for the supervisor's dialog. It captures this and reads autoriza_ when it is
        // called, so a test can change the answer between two openings of the window.
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &a) {
            // The request is recorded before the answer is decided, so refused requests count too.
            // The callback receives the message before the right, but the struct holds the right
            // before the message. All four are strings, so a swapped pair would compile without
            // complaint.
            autorizacoes_.append({local, procedimento, direito, mensagem});
            if (!autoriza_) return false;
            // The authorisation is filled in only on approval; a refusal returns earlier and
            // leaves the caller's structure untouched.
            a.Local = local;
            a.Procedimento = procedimento;
            a.Usuario = u"GERENTE"_s;
            a.Motivo = u"CLIENTE PEDIU"_s;
            a.Mensagem = mensagem + u"\r\nMotivo: CLIENTE PEDIU"_s;
            return true;
        });
        if (qEnvironmentVariableIsSet("TRACE_SQL"))
            TConnection::SetStatementTrace([](const QString &q) { qWarning().noquote() << q; });
        // Boxes shown during the preparation are dropped, because the tests expect exact counts
        // such as one box or none.
        boxes().clear();
    }

    // The hooks, the session and the configuration are global and outlive the fixture object, so
    // each one replaced by SetUp or by a test is reset here. A new hook set in a test needs its
    // reset in this list.
    void TearDown() override
    {
        if (!IsSkipped()) {
            TConnection::SetStatementTrace({});
            Janelas::Remove(u"T_fmDSPreVendasProdutos_MS"_s);
            fmDLSenha::SetSabeDaSenha({});
            // Undoes the printing function that the failing-printer test replaces; left in place,
            // it would throw in later tests as well.
            DialogosDoAtendimento::Restaura();
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::VerificaSenha = {};
            // SetUp does not set this hook. Only the password test does, and it is cleared here so
            // that the test needs no cleanup of its own, even when an assertion ends it early.
            FuncoesBusca::SenhaAtualizada = {};
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::TInfoTipoAtendimento vazio;
            FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
            Funcoes::ResetConfig();
        }
        // The base class comes last and is called for skipped tests too, since its SetUp has run
        // in either case.
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Each test starts with this guard, because its body relies on the rows and hooks of a SetUp
    // that ran to its end.
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    // Takes the complete list of options for tables, separated by semicolons. A test that adds an
    // option therefore repeats PREÇO=0. Call it before the window is opened, as the password test
    // does.
    void configuraMesa(const QString &valores)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"1"_s, valores);
        // The configuration is reset after the write, so that the next reader sees the new values
        // and not those read before.
        Funcoes::ResetConfig();
        FuncoesInfo::TInfoTipoAtendimento vazio;
        FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
    }

    QString spool() const { return spool_.Pasta(); }
    // Any code other than the kitchen's gives the bar's file, so a third printer would need its
    // own branch here.
    QString arquivo(int impressora) const { return spool() + (impressora == MsCozinha ? u"/cozinha.prn"_s : u"/bar.prn"_s); }
    // Reading also consumes: the file is removed afterwards, so a second call returns an empty
    // text unless something was printed in between. A test that checks the same tickets twice has
    // to keep the text in a variable.
    QString impresso(int impressora)
    {
        QFile f(arquivo(impressora));
        // A missing file means that nothing was printed and is reported as an empty text, not as
        // an error.
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QString texto = QString::fromLatin1(f.readAll());
        f.close();
        f.remove();
        return texto;
    }

    // The order entry of kind Forma opened as the screen opens it, acao typed into it.
    bool abre(int modo, qint32 &lancamento, qint32 pedido, const std::function<void(T_fmDSPreVendasProdutos_MS *)> &acao,
              int forma = 2)
    {
        // The tests use modo 1 for a new round, 2 for an edit and 4 for viewing. A new round
        // passes 0 in both lancamento and pedido, and lancamento returns with the code of the tab
        // that took it. Since the window survives OK in modo 1, acao has to end by leaving it with
        // Escape or the cancel button.
        bool confirmou = false;
        JanelaModal::Com<T_fmDSPreVendasProdutos_MS>(
            [&] { confirmou = DialogosDoAtendimento::ProcPedido(forma, modo, lancamento, pedido); },
            [&](T_fmDSPreVendasProdutos_MS *f) {
                // Stored before acao runs, because linha, campo, naLinha and the other helpers
                // find the window only through this pointer.
                form_ = f;
                acao(f);
            });
        return confirmou;
    }
    // Types into a header box and leaves it with Enter.
    void cabecalho(QWidget *caixa, const QString &texto)
    {
        // A failed assertion returns from this helper only; the calling test goes on with its next
        // step.
        ASSERT_TRUE(caixa->isEnabled()) << caixa->objectName().toStdString();
        caixa->setFocus(Qt::TabFocusReason);
        // The old content is selected so that the typed text replaces it. Without this, typing 9
        // after a refused 20 would extend the old number. A control that is not a line edit is
        // typed into as it is.
        if (auto *ed = qobject_cast<QLineEdit *>(caixa)) ed->selectAll();
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
    }
    void paraAsLinhas()
    {
        form_->edProduto->setFocus(Qt::TabFocusReason);
        // A new line is started only when the grid is not already inserting one, so the helper can
        // be called repeatedly without piling up blank lines.
        if (form_->tbProdutos->State() != dsInsert) form_->cgProdutos->DoKey(gkInsert);
        // The focus is set again after the insert because linha requires the product box to have
        // it.
        form_->edProduto->setFocus(Qt::TabFocusReason);
    }
    // A product typed with its quantity ("2*1254"), the line ended with Down.
    void linha(const QString &texto)
    {
        // Keys go to whichever control has the focus, so a stray focus would put the text
        // somewhere else. Passing this check on consecutive calls also shows that ending one line
        // brings the focus back to the product box for the next.
        ASSERT_TRUE(form_->edProduto->hasFocus());
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
    }
    TField *campo(const char *nome) { return form_->tbProdutos->FieldByName(u8(nome)); }
    // Rows count from 0 here, while SetRecNo counts from 1; callers that move the cursor to a row
    // found this way add one.
    QVariant naLinha(int linha, const char *nome) { return form_->tbProdutos->RowValue(linha, campo(nome)); }
    // The row of a line by its item number.
    int linhaDoItem(int item)
    {
        for (int r = 0; r < form_->tbProdutos->RecordCount(); ++r)
            if (naLinha(r, "Seqüencial").toInt() == item) return r;
        // The tests that look up related products check for this value before they read the row.
        return -1;
    }
    int conta(const char *sql, const QVariantList &valores = {})
    {
        // Uses value(0) twice rather than indexing, so a query without rows yields an empty
        // variant instead of reading past the end of the list.
        return Funcoes::VarAsInteger(conn().Select(u8(sql), valores).rows.value(0).value(0));
    }

    // A first round on table 5 with a beer and a pizza, through the window.
    qint32 primeiraRodada(qint32 &pedido)
    {
        // Leaves one tab with a round worth 57.00 for the tests that edit, view or bill it. The
        // tab's code is the return value and the order's code comes back through pedido.
        qint32 lancamento = 0;
        abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
            cabecalho(f->edAtendimento, u"5"_s);
            cabecalho(f->edVendedor, u"7"_s);
            paraAsLinhas();
            linha(u"2*1254"_s);
            linha(u"1*2"_s);
            f->buOK->click();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        // The highest code is the order just stored, since this is the first round in a newly
        // filled database.
        pedido = Funcoes::VarAsInteger(conn().Select(u8("SELECT MAX(Código) FROM Pedidos")).rows.value(0).value(0));
        // Both files are read only to empty them, so that later checks see just the tickets caused
        // by the action under test.
        impresso(MsCozinha);
        impresso(MsBar);
        return lancamento;
    }

    // The order of the fields must match the braces in the authorisation hook, which fills them by
    // position.
    struct TAutorizacaoPedida {
        QString Local, Procedimento, Direito, Mensagem;
    };
    // Grows in the order in which the requests are made. A test that opens the window several
    // times clears it in between, so that its indexes start from 0 again.
    QList<TAutorizacaoPedida> autorizacoes_;
    bool autoriza_ = true;
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
    T_fmDSPreVendasProdutos_MS *form_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A new table's first round

TEST_P(EntradaDeMesas, ANewTablesRoundOpensItsTabWithTicketsInEachSector)
{
    if (!Pronto()) return;
    qint32 lancamento = 0;
    const bool confirmou = abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        EXPECT_EQ(f->windowTitle(), u"Mesa"_s);
        EXPECT_TRUE(f->edAtendimento->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_FALSE(f->edCliente->isEnabled());
        // The password box is closed because the options written by SetUp do not ask for it; the
        // password test turns it on and expects the opposite.
        EXPECT_FALSE(f->edSenha->isEnabled());
        cabecalho(f->edAtendimento, u"5"_s);
        EXPECT_TRUE(f->edVendedor->hasFocus());
        cabecalho(f->edVendedor, u"7"_s);
        paraAsLinhas();
        linha(u"2*1254"_s);
        linha(u"1*2"_s);
        // Two beers at 8.50 make 17.00 and the pizza adds 40.00, which gives 57.00. The dough adds
        // nothing, as it is a component and not a sold line.
        EXPECT_EQ(f->tbPedidos->FieldByName(u"SubTotal"_s)->AsCurrency(), Currency::fromDouble(57));
        f->buOK->click();
        // The window stays for the next order, empty.
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(f->tbPedidos->FieldByName(u"Atendimento"_s)->IsNull());
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The text after the check is evaluated only on failure, when there is at least one box to
    // read from.
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
    // The result is true although the window was left with Escape, because a round had been stored
    // before.
    ASSERT_TRUE(confirmou);
    const auto tab = conn().Select(u8("SELECT Código, Tipo, Atendimento, Status, ValorDoLançamento, Cliente "
                                      "FROM Lançamentos"))
                         .rows;
    // This stops the test before tab[0] is read from an empty result.
    ASSERT_EQ(tab.size(), 1);
    EXPECT_EQ(tab[0][0].toInt(), lancamento);
    EXPECT_EQ(tab[0][1].toInt(), 17);
    EXPECT_EQ(tab[0][2].toInt(), 5);
    EXPECT_TRUE(tab[0][3].toInt() & 64) << "a table pays the service charge by default";
    EXPECT_EQ(Funcoes::VarAsCurrency(tab[0][4]), Currency::fromDouble(57));
    const auto pedido = conn().Select(u8("SELECT Código, Vendedor, Comissão, Natureza FROM Pedidos")).rows;
    ASSERT_EQ(pedido.size(), 1);
    EXPECT_EQ(pedido[0][1].toInt(), 7);
    // The commission was never typed: the 10 comes from the waiter's row in Fornecedores.
    EXPECT_DOUBLE_EQ(pedido[0][2].toDouble(), 10);
    EXPECT_EQ(pedido[0][3].toInt(), -1);
    const auto linhas = conn().Select(u8("SELECT Item, SubItem, Produto, QDE, Setor FROM Pedidos_Produtos ORDER BY Item, "
                                         "SubItem"))
                            .rows;
    // Two typed lines become three rows, because the pizza's composition adds its dough under the
    // same item. Sorted by item and subitem they are beer, pizza, dough, and the indexes below
    // rely on that order.
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas[0][2].toInt(), MsChope);
    EXPECT_EQ(linhas[0][4].toInt(), MsBar);
    EXPECT_EQ(linhas[1][2].toInt(), MsPizza);
    EXPECT_EQ(linhas[2][1].toInt(), 1) << "the pizza's dough, a component line";
    EXPECT_EQ(linhas[2][2].toInt(), MsMassa);
    EXPECT_TRUE(impresso(MsBar).contains(u"CHOPE"_s));
    // Kept in a variable because two checks need it and reading the file removes it.
    const QString cozinha = impresso(MsCozinha);
    EXPECT_TRUE(cozinha.contains(u"PIZZA"_s));
    EXPECT_FALSE(cozinha.contains(u"CHOPE"_s));

    // The next round of the same table goes to its open tab.
    qint32 segundo = 0;
    abre(1, segundo, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        cabecalho(f->edAtendimento, u"5"_s);
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Vendedor"_s)->AsInteger(), 7) << "the table's waiter is proposed";
        paraAsLinhas();
        linha(u"1*1254"_s);
        f->buOK->click();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The second opening passed 0 as well, so the code it returned shows that the open tab was
    // found through the table number.
    EXPECT_EQ(segundo, lancamento);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos"), 2);
    // The first round's 57.00 plus one more beer at 8.50.
    EXPECT_EQ(Funcoes::VarAsCurrency(conn().Select(u8("SELECT ValorDoLançamento FROM Lançamentos")).rows[0][0]),
              Currency::fromDouble(65.5));
}

TEST_P(EntradaDeMesas, NumbersOfAnotherKindInactiveOrForCheckInAreRefused)
{
    if (!Pronto()) return;
    // Each number fails for a different reason in the rows of SetUp: 20 has the type of a room, 9
    // is inactive, 11 requires a check-in and 33 has no row at all.
    const struct {
        const char *numero;
        const char *mensagem;
    } casos[] = {
        {"20", "Desculpe, o atendimento 00.020 não é mesa."},
        {"9", "Desculpe, o atendimento 00.009 está inativo."},
        {"11", "Desculpe, o atendimento 00.011 não teve check in."},
        {"33", "Desculpe, atendimento 00.033 não encontrado."},
    };
    qint32 lancamento = 0;
    abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        for (const auto &c : casos) {
            SCOPED_TRACE(c.numero);
            // Cleared for each case, so that the count of one below belongs to the current number.
            boxes().clear();
            cabecalho(f->edAtendimento, QString::fromLatin1(c.numero));
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_EQ(boxes().last().text, u8(c.mensagem));
            EXPECT_TRUE(f->edAtendimento->hasFocus());
        }
        // The refused number is deleted before leaving. The second Escape is sent only if the
        // first did not close the window.
        f->edAtendimento->selectAll();
        Teclado::Pressiona(Qt::Key_Delete);
        Teclado::Pressiona(Qt::Key_Escape);
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 0);
}

// ---------------------------------------------------------------------------------------------
// Line rules of a tab

TEST_P(EntradaDeMesas, KilogramsHighestPriceRelatedProductsAndTheCoverCharge)
{
    if (!Pronto()) return;
    qint32 lancamento = 0;
    abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        // Table 12 charges a cover: it is the first line, once, however often the grid is entered.
        cabecalho(f->edAtendimento, u"12"_s);
        cabecalho(f->edVendedor, u"7"_s);
        paraAsLinhas();
        // Moving the focus to the waiter and back enters the grid a second time, which is when a
        // repeated cover line would appear.
        f->edVendedor->setFocus(Qt::TabFocusReason);
        paraAsLinhas();
        int couverts = 0;
        // Each comparison adds 0 or 1, so the sum is the number of cover lines.
        for (int r = 0; r < f->tbProdutos->RecordCount(); ++r) couverts += naLinha(r, "Produto").toInt() == MsCouvert;
        EXPECT_EQ(couverts, 1);

        // "350" for cheese by the kilogram: corrected to 0.350 when the waiter says so.
        ASSERT_TRUE(f->edProduto->hasFocus());
        Teclado::DigitaTeclas(u"30"_s);
        Teclado::Pressiona(Qt::Key_Return);
        ASSERT_TRUE(f->edQDE->hasFocus());
        f->edQDE->selectAll();
        // The answer is queued before the keys are sent, because the question opens while the Down
        // key is still being handled.
        boxes().answer(Funcoes::IDYES);
        Teclado::DigitaTeclas(u"350"_s);
        Teclado::Pressiona(Qt::Key_Down);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u"Você não informou a qde fracionária.\r\n\r\nCorrigir?"_s);
        // The cover holds item 1, so the cheese is item 2. The numbers keep counting below: halves
        // 3 and 4, the whole pizza 5, thirds 6 to 8, the burger 9 and its related products 10 and
        // 11. Inserting a line in this test shifts all later numbers.
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(naLinha(linhaDoItem(2), "QDE")), 0.35);

        // Two halves of the highest price: both at 36.00, 18.00 each; a whole pizza is its own.
        boxes().clear();
        linha(u"0,5*40"_s);
        linha(u"0,5*41"_s);
        // Item 3 was entered at its own price of 30.00 and is read again after item 4, at 36.00,
        // was added. Half of 36.00 is the 18.00 expected for each line.
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(3), "Preço")), Currency::fromDouble(36));
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(3), "Total")), Currency::fromDouble(18));
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(4), "Total")), Currency::fromDouble(18));
        linha(u"1*40"_s);
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(5), "Preço")), Currency::fromDouble(30));
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(3), "Preço")), Currency::fromDouble(36));

        // Thirds: three lines priced together at the highest; a fourth groups with the two
        // before it and the first third keeps its price.
        linha(u"0,333*40"_s);
        linha(u"0,333*41"_s);
        linha(u"0,333*40"_s);
        // The thirds are entered at 30.00, 36.00 and 30.00, and the middle one sets the price of
        // all three.
        for (int item : {6, 7, 8})
            EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(item), "Preço")), Currency::fromDouble(36)) << item;

        // A burger at a table brings its fries and its free sauce (twice its quantity), not the
        // delivery's gift.
        linha(u"1*50"_s);
        const int batata = linhaDoItem(10), molho = linhaDoItem(11);
        ASSERT_GE(batata, 0);
        ASSERT_GE(molho, 0);
        EXPECT_EQ(naLinha(batata, "Produto").toInt(), MsBatata);
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(batata, "Preço")), Currency::fromDouble(9));
        EXPECT_EQ(naLinha(molho, "Produto").toInt(), MsMolho);
        // The composition asks for 2 sauces per burger, so one burger gives 1 × 2 = 2. The total
        // stays zero despite the sauce's price of 2.00, because its link is marked PreçoZero.
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(naLinha(molho, "QDE")), 2);
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(molho, "Total")), Currency());
        for (int r = 0; r < f->tbProdutos->RecordCount(); ++r) EXPECT_NE(naLinha(r, "Produto").toInt(), 62) << "no gift at a table";
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        Teclado::Pressiona(Qt::Key_Escape);
        while (f->isVisible()) f->buCancelar->click();
    });
    // The window was cancelled, so none of the lines typed above may reach the database.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos"), 0);
}

// ---------------------------------------------------------------------------------------------
// Editing a saved round

TEST_P(EntradaDeMesas, EditingARoundIsAuthorisedAuditedWithItAndReprintsTheTouchedSectors)
{
    if (!Pronto()) return;
    qint32 pedido = 0;
    qint32 lancamento = primeiraRodada(pedido);
    ASSERT_GT(lancamento, 0);
    // A returned line of quantity 0 stays with the order through an edit.
    conn().Execute(u8("INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal) VALUES "
                      "(:P, 3, 0, 1254, 0, 8.5, 0)"),
                   {pedido});

    // OK with nothing changed still asks for the "Edição" authorisation.
    abre(2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_MS *f) {
        // The three lines are the beer, the pizza and the returned one. The dough is stored as a
        // fourth row but is not listed, since nobody typed it.
        EXPECT_EQ(f->tbProdutos->RecordCount(), 3) << "every entered line is loaded";
        EXPECT_FALSE(f->edAtendimento->isEnabled());
        EXPECT_EQ(f->tbPedidos->FieldByName(u"Atendimento"_s)->AsInteger(), 5);
        f->buOK->click();
    });
    ASSERT_EQ(autorizacoes_.size(), 1);
    EXPECT_EQ(autorizacoes_[0].Local, u"Pedidos_Produtos"_s);
    EXPECT_EQ(autorizacoes_[0].Procedimento, u8("Edição"));
    EXPECT_EQ(autorizacoes_[0].Direito, u"opVendasMod"_s);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = 3)", {pedido}), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P", {u8("Edição")}), 1);
    EXPECT_TRUE(impresso(MsCozinha).isEmpty()) << "nothing touched, nothing reprinted";

    // The beer changed to three and the pizza deleted: both authorised, both audited, and the
    // replacement tickets of both sectors printed.
    autorizacoes_.clear();
    // Queued for the reprint question, which appears only after OK has been pressed in the window
    // below.
    boxes().answer(Funcoes::IDYES);
    abre(2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_MS *f) {
        // Esc drops a blank line the grid started; the lines are then chosen.
        if (f->tbProdutos->State() == dsInsert) Teclado::Pressiona(Qt::Key_Escape);
        ASSERT_EQ(f->tbProdutos->State(), dsBrowse);
        // The row index starts at 0 and the record number at 1, hence the added one.
        f->tbProdutos->SetRecNo(linhaDoItem(1) + 1);
        f->edQDE->setFocus(Qt::TabFocusReason);
        // Edit mode comes before the typing, and the old quantity is selected so that 3 replaces
        // the 2 instead of being added to it.
        f->cgProdutos->DoKey(gkEditMode);
        f->edQDE->selectAll();
        Teclado::DigitaTeclas(u"3"_s);
        Teclado::Pressiona(Qt::Key_Up);
        f->tbProdutos->SetRecNo(linhaDoItem(2) + 1);
        f->edProduto->setFocus(Qt::TabFocusReason);
        Teclado::Pressiona(Qt::Key_Delete, Qt::ControlModifier);
        f->buOK->click();
    });
    // Order matters here: the changed beer asks first and the deleted pizza second, each with its
    // own right.
    ASSERT_EQ(autorizacoes_.size(), 2);
    EXPECT_TRUE(autorizacoes_[0].Mensagem.contains(u"Novos valores:"_s)) << autorizacoes_[0].Mensagem.toStdString();
    EXPECT_EQ(autorizacoes_[1].Procedimento, u8("Exclusão"));
    EXPECT_EQ(autorizacoes_[1].Direito, u"opVendasExc"_s);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u8("Você deseja reimprimir a produção?"));
    // Before the edit the order had four rows: beer, pizza, dough and the returned line. Deleting
    // the pizza takes its dough along, which leaves two.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE Pedido = :P", {pedido}), 2);
    EXPECT_DOUBLE_EQ(conn().Select(u8("SELECT QDE FROM Pedidos_Produtos WHERE (Pedido = :P) AND (Item = 1)"), {pedido})
                         .rows.value(0)
                         .value(0)
                         .toDouble(),
                     3);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P", {u8("Exclusão")}), 1);
    EXPECT_TRUE(impresso(MsBar).contains(u"SUBSTITUICAO"_s));
    EXPECT_FALSE(impresso(MsCozinha).isEmpty()) << "the kitchen learns the pizza is gone";

    // A supervisor who says no: nothing changes.
    autoriza_ = false;
    abre(2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_MS *f) {
        f->buOK->click();
        // A refused authorisation keeps the window open with the order in it, so the test has to
        // leave through the cancel button.
        EXPECT_TRUE(f->isVisible());
        f->buCancelar->click();
        if (f->isVisible()) f->buCancelar->click();
    });
    // One record comes from the OK without changes and one from the beer's new quantity; the
    // refused attempt adds none.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P", {u8("Edição")}), 2);
}

TEST_P(EntradaDeMesas, ABilledTabIsRefusedWhenNotReopened)
{
    if (!Pronto()) return;
    qint32 pedido = 0;
    qint32 lancamento = primeiraRodada(pedido);
    // Adding 32 sets the bill-printed bit only because a new tab does not have it yet; on a tab
    // already billed the sum would carry into the next bit.
    conn().Execute(u8("UPDATE Lançamentos SET Status = Status + 32 WHERE Código = :C"), {lancamento});
    abre(2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_MS *f) {
        // the reopening is offered for the tab, and given up
        JanelaModal::Com<T_fmDSPreVendasReabrir>([&] { f->buOK->click(); },
                                                 [](T_fmDSPreVendasReabrir *r) { Teclado::Pressiona(Qt::Key_Escape); });
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(boxes().last().text.endsWith(
            u" teve conta impressa.\r\n\r\nUse a opção de reabertura para a liberação do atendimento."_s))
            << boxes().last().text.toStdString();
        EXPECT_TRUE(boxes().last().text.startsWith(u"Desculpe, "_s));
        f->buCancelar->click();
        if (f->isVisible()) f->buCancelar->click();
    });
    // Neither the refused edit nor the abandoned reopening may leave an audit record.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria"), 0);
}

// The reopening offered by the order entry, confirmed by a supervisor: the bill-printed bit
// goes, and the new round is stored on the same tab.
TEST_P(EntradaDeMesas, ABilledTabReopenedByASupervisorTakesTheNewRound)
{
    if (!Pronto()) return;
    qint32 pedido = 0;
    const qint32 lancamento = primeiraRodada(pedido);
    conn().Execute(u8("UPDATE Lançamentos SET Status = Status + 32 WHERE Código = :C"), {lancamento});
    // This supervisor has a real password hash, because the test types credentials into the
    // reopening window itself. The scripted waiter check would not accept this password, so it
    // cannot be what lets the supervisor in.
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (20, 'GERENTE', 1, 1, :S)"),
                   {Senhas::HashSenha(u"Segredo#1"_s, 1000)});
    // The right reaches the supervisor in three steps: the rule exists, employee 20 belongs to it,
    // and the rule grants opVendasTre. Without one of these rows the link is broken.
    for (const char *sql : {"INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
                            "INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (20, 3, 0)",
                            "INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, Direito_2, "
                            "Direito_3, Direito_4, Direito_5, Direito_6) VALUES (3, 1, 'opVendasTre', 0, 1, 0, 0, 0, 0, 0, 0)"})
        conn().Execute(u8(sql));
    qint32 segundo = 0;
    abre(1, segundo, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        cabecalho(f->edAtendimento, u"5"_s);
        // Only the table number is typed, since the waiter of its earlier round is proposed.
        paraAsLinhas();
        linha(u"1*1254"_s);
        JanelaModal::Com<T_fmDSPreVendasReabrir>([&] { f->buOK->click(); }, [](T_fmDSPreVendasReabrir *r) {
            EXPECT_EQ(r->edLancamento->text(), u"005"_s);
            EXPECT_FALSE(r->edLancamento->isEnabled()) << "the order's tab is fixed";
            JanelaModal::Digita(r, u"edUsuario"_s, u"GERENTE"_s);
            JanelaModal::Digita(r, u"edSenha"_s, u"Segredo#1"_s);
            JanelaModal::Digita(r, u"edMotivo"_s, u"MAIS UMA RODADA"_s);
            Teclado::Pressiona(Qt::Key_F12);
        });
        // the window stays for the next order
        EXPECT_TRUE(f->isVisible());
        f->buCancelar->click();
        if (f->isVisible()) f->buCancelar->click();
    });
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
    EXPECT_EQ(segundo, lancamento);
    // Only the bill-printed bit is examined; the tab's other status bits may have any value.
    EXPECT_EQ(conta("SELECT Status FROM Lançamentos WHERE Código = :C", {lancamento}) & 32, 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :C", {lancamento}), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Reabertura'"), 1);
    // The first round's tickets were already removed by primeiraRodada, so this beer belongs to
    // the round stored after the reopening.
    EXPECT_TRUE(impresso(MsBar).contains(u"CHOPE"_s));
}

TEST_P(EntradaDeMesas, ViewModeOnlyShows)
{
    if (!Pronto()) return;
    qint32 pedido = 0;
    qint32 lancamento = primeiraRodada(pedido);
    abre(4, lancamento, pedido, [&](T_fmDSPreVendasProdutos_MS *f) {
        EXPECT_FALSE(f->buOK->isEnabled());
        EXPECT_EQ(f->buCancelar->text(), u"Fechar"_s);
        EXPECT_FALSE(f->edProduto->isEnabled());
        // The beer and the pizza; the dough is not listed here either, as in the edit.
        EXPECT_EQ(f->tbProdutos->RecordCount(), 2);
        f->buCancelar->click();
    });
}

// ---------------------------------------------------------------------------------------------
// The waiter's password and a printer failing after the commit

TEST_P(EntradaDeMesas, TheTypistPasswordIsCheckedAndNotKept)
{
    if (!Pronto()) return;
    // Written before the window opens, as its password box must already be enabled at that point.
    configuraMesa(u"PREÇO=0;SENHADODIGITADOR=1"_s);
    // The waiter's old scrambled password becomes a hash in his own row, never in a customer's
    // of the same code.
    conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Ativo, Senha) VALUES (7, 'CLIENTE SETE', 1, 'DELE')"));
    // Returns the same marker for any password, so the checks at the end can tell which table's
    // row was rewritten.
    FuncoesBusca::SenhaAtualizada = [](const QString &, const QString &) { return u"HASH"_s; };
    qint32 lancamento = 0;
    abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        ASSERT_TRUE(f->edSenha->isEnabled());
        cabecalho(f->edAtendimento, u"5"_s);
        cabecalho(f->edVendedor, u"7"_s);
        cabecalho(f->edSenha, u"9999"_s);
        paraAsLinhas();
        linha(u"1*1254"_s);
        // The password is judged at OK and not when its box is left, so the wrong one passes
        // through the header and the lines without a message.
        f->buOK->click();
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u8("Desculpe, a sua senha não confere."));
        EXPECT_TRUE(f->edVendedor->hasFocus());
        EXPECT_TRUE(f->tbPedidos->FieldByName(u"Senha"_s)->AsString().isEmpty());
        // The refusal emptied the password but kept the table, the waiter and the line, so typing
        // the right one is enough for the second OK to store the round.
        cabecalho(f->edSenha, u"1234"_s);
        f->buOK->click();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos"), 1);
    // The accepted password must not appear in clear text in an audit message.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Auditoria WHERE Mensagem LIKE '%1234%'"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Fornecedores WHERE (Código = 7) AND (Senha = 'HASH')"), 1);
    // The waiter and this customer share code 7, so an update sent to the wrong table would show
    // up here.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes WHERE (Código = 7) AND (Senha = 'DELE')"), 1);
}

TEST_P(EntradaDeMesas, APrinterFailingAfterTheCommitNeitherFailsNorRepeatsTheRound)
{
    if (!Pronto()) return;
    // Replaces the printing of the order with a function that always throws. TearDown restores the
    // original.
    DialogosDoAtendimento::ImprimaPedido2 = [](quint8, qint32, quint8, qint32, qint32, qint32, qint32) {
        throw Exception(u"A impressora da cozinha não responde."_s);
    };
    qint32 lancamento = 0;
    abre(1, lancamento, 0, [&](T_fmDSPreVendasProdutos_MS *f) {
        cabecalho(f->edAtendimento, u"5"_s);
        cabecalho(f->edVendedor, u"7"_s);
        paraAsLinhas();
        linha(u"1*2"_s);
        f->buOK->click();
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains(u"foi gravado, mas não foi impressa a produção do pedido"_s))
            << boxes().last().text.toStdString();
        EXPECT_TRUE(boxes().last().text.contains(u"A impressora da cozinha não responde."_s));
        // The round left the screen: OK again has nothing to save.
        EXPECT_TRUE(f->tbPedidos->FieldByName(u"Atendimento"_s)->IsNull());
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // The printing error must not undo the stored round, and the failed print must not lead to a
    // second copy of it.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos"), 1);
    // The tab's code still comes back to the caller although the tickets failed.
    EXPECT_GT(lancamento, 0);
}

// Supplies the database engines as the parameter of each TEST_P above, so a new test in this
// fixture runs on them without further registration.
INSTANTIATE_ENGINES(EntradaDeMesas);
