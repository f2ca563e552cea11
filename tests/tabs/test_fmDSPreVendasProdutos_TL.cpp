// The order entry of deliveries and pre-orders, typed as an operator types it on both engines:
// the customer by telephone, code or name (new ones written once, before the tab), the delivery
// fee as a header item or as a line, the payment at the door, the card kept masked, the
// previous sale repeated with F4, a pre-order's tickets on the day only.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "shell/DocumentoDeModelo.h"
#include "shell/Janelas.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasProdutos_TL.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// These codes match the Produtos rows SetUp inserts: 2 is PIZZA at 40, 10 is REFRI at 6, 91 is
// TAXA BAIRRO at 10. Several tests also type the codes as plain text, such as "2*2" or "1*10", so
// a code changed here must be changed there and in the INSERT as well.
constexpr int TlPizza = 2, TlRefri = 10, TlTaxaBairro = 91;
// Codes of the two Impressoras rows. arquivo() gives TlCozinha the file cozinha.prn and any other
// value bar.prn, so a third printer would need a branch of its own there.
constexpr int TlCozinha = 1, TlBar = 2;
// A product made for no production printer: an order of it prints no ticket.
constexpr int TlEsfiha = 30;

// Types text into a box of the form as the operator does and leaves it with Return.
void tlDigita(QWidget *caixa, const QString &texto)
{
    // An ASSERT leaves only this function: the test is marked as failed, but the caller goes on
    // with its next step. A disabled box therefore shows up first here, by its object name, and
    // may bring further failures after it.
    ASSERT_TRUE(caixa->isEnabled()) << caixa->objectName().toStdString();
    caixa->setFocus(Qt::TabFocusReason);
    // The old content is selected so that the typed text replaces it. Without this a second entry
    // in the same box would be added to the first, and the tests that try several customers in one
    // window depend on the replacement.
    if (auto *ed = qobject_cast<QLineEdit *>(caixa)) ed->selectAll();
    Teclado::DigitaTeclas(texto);
    Teclado::Pressiona(Qt::Key_Return);
}

} // namespace

// A station taking the first delivery of a new customer: his telephone and name, one line and
// the cash typed, then OK as soon as every station has its order typed.
TEST(EntradaDeEntregasEstacao, NovoClienteComPrimeiroPedido)
{
    // TwoStationsWithNewCustomersAtOnceGetACodeAndATabEach starts this test in processes of its
    // own, by its full name written in a string. In an ordinary run it skips itself; a new name
    // for the suite or the test must be carried into that string.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Constantes::InitConstantes();
    // The station is a separate process and gets nothing from the fixture's SetUp, so the
    // operator, the form's registration and the bill hook are set here again, with the same
    // operator MARIA.
    Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;
    Funcoes::InfoSessao().CodigoDoUsuario = u"7"_s;
    Funcoes::InfoSessao().Direitos = 1;
    Janelas::Registra(u"T_fmDSPreVendasProdutos_TL"_s,
                      [](QWidget *parent) { return new T_fmDSPreVendasProdutos_TL(parent); });
    DialogosDoAtendimento::ImprimirConta = [](qint32 &, bool) { return true; };
    qint32 lancamento = 0, pedido = 0;
    bool confirmou = false;
    // The first function opens the window and the second acts on it while it is open. confirmou
    // gets its value only when ProcPedido returns, so it is checked after the window has closed,
    // never inside the action.
    JanelaModal::Com<T_fmDSPreVendasProdutos_TL>(
        [&] { confirmou = DialogosDoAtendimento::ProcPedido(6, 1, lancamento, pedido); },
        [&](T_fmDSPreVendasProdutos_TL *f) {
            tlDigita(f->edCliente, Station::Var(u"TELEFONE"_s));
            EXPECT_TRUE(f->tbPedidos->FieldByName(u"Cliente"_s)->AsString().isEmpty()) << "a new customer";
            tlDigita(f->edClienteNome, Station::Var(u"NOME"_s));
            f->edProduto->setFocus(Qt::TabFocusReason);
            // A new line is opened only if the grid is not already inserting one. These are the
            // steps of paraAsLinhas, repeated because this test does not belong to the fixture.
            if (f->tbProdutos->State() != dsInsert) f->cgProdutos->DoKey(gkInsert);
            f->edProduto->setFocus(Qt::TabFocusReason);
            Teclado::DigitaTeclas(u"1*"_s + QString::number(TlEsfiha));
            Teclado::Pressiona(Qt::Key_Return);
            Teclado::Pressiona(Qt::Key_Down);
            // One ESFIHA costs 5 in the row the parent test inserts before it starts the stations,
            // so 50 in cash covers the delivery and OK has no reason to complain about the
            // payment.
            tlDigita(f->edDinheiro, u"50"_s);
            // Everything is typed before the wait, so that only the save itself falls together
            // with the other station's. Waiting any earlier would let the typing spread the two
            // saves apart and the test would prove little.
            EXPECT_TRUE(Station::WaitForStart());
            f->buOK->click();
            EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty())
                << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
            Teclado::Pressiona(Qt::Key_Escape);
        });
    EXPECT_TRUE(confirmou);
    EXPECT_GT(lancamento, 0);
    Janelas::Remove(u"T_fmDSPreVendasProdutos_TL"_s);
    DialogosDoAtendimento::Restaura();
}

// Fixture for the tests that run on each engine. SetUp fills the tables and puts scripted answers
// in the place of the dialogs; abre opens the order window and keeps it in form_, which
// paraAsLinhas, linha, cab, naLinha and linhaDoItem read. Those helpers therefore belong inside
// the action passed to abre. After it the tests look at the tables with conta and linhaDe, and at
// the paper with impresso.
class EntradaDeEntregas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // The base class may have skipped the test or failed to give a database, and the
        // statements below need one. A fatal failure inside a called function does not stop the
        // caller by itself, hence the explicit check.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        // The session is shared by the whole process, so it is copied before the operator is
        // changed and TearDown puts the copy back. The quote test, which also changes
        // PastaDeTrabalho, relies on the same copy.
        sessao_ = Funcoes::InfoSessao();
        Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;
        Funcoes::InfoSessao().CodigoDoUsuario = u"7"_s;
        Funcoes::InfoSessao().Direitos = 1;
        // Each printer writes plain text of 40 columns to a file in the spool folder. The path
        // comes from arquivo(), the same function impresso uses to read it, so both sides agree on
        // the file. The folder is taken from spool_, which is installed first.
        conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (1, 'COZINHA', :C)"),
                       {arquivo(TlCozinha) + u";DRIVER=TEXT;COLUNAS=40"_s});
        conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (2, 'BAR', :C)"),
                       {arquivo(TlBar) + u";DRIVER=TEXT;COLUNAS=40"_s});
        // The customers are chosen for the telephone cases: 42 has a full address, 43 and 44 share
        // the beginning 8888-1111, and 45 is inactive. Sectors and categories are inserted before
        // the products that name their codes. Later tests count on exactly these customer codes, 0
        // and 42 to 45, when they look for new ones.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor, Ativo) VALUES (7, 'MARIA', 1, 1)",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'COZINHA')",
                 "INSERT INTO Setores (Código, Descrição) VALUES (2, 'BAR')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (2, 'PIZZA', 'P', 1, 'UN', 'UN', 40, 1, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (10, 'REFRI', 'P', 1, 'UN', 'UN', 6, 2, 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (90, 'TAXA CENTRO', 'G', 1, 'UN', 'UN', 5, 2, 2)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Impressora) "
                 "VALUES (91, 'TAXA BAIRRO', 'G', 1, 'UN', 'UN', 10, 2, 2)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones, CEP, Endereço, Número, Bairro, Cidade, UF) "
                 "VALUES (42, 'ANA', 1, '9999-1234', '01001000', 'RUA A', 10, 'CENTRO', 'SAO PAULO', 'SP')",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (43, 'BRUNO', 1, '8888-1111')",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (44, 'CARLA', 1, '8888-1111 R22')",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones) VALUES (45, 'DIEGO', 0, '7777-0000')",
                 "INSERT INTO FormasDePagamento (Código, Descrição, Sigla, Espécie, Ativo, Regras) VALUES (4, 'VISA', 'VI', 3, 1, 1)",
             })
            try {
                // The exception is caught so that the failure names the statement that caused it.
                // FAIL then leaves SetUp, and the remaining statements and hooks are not reached.
                conn().Execute(u8(sql));
            } catch (const std::exception &e) {
                FAIL() << sql << ": " << e.what();
            }
        // The configuration is kept in memory between reads, so values from an earlier test's
        // database must be dropped before the form asks for any.
        Funcoes::ResetConfig();
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        // Replaces the look-up window with a query on the same table, filter and result columns.
        // It returns the values of one row as a list in the order of those columns, or an invalid
        // QVariant when no row fits.
        FuncoesBusca::LookupDialog = [this](QObject *, const QString &tabela, const QString &, const QString &,
                                            const QString &resultado, const QString &, const QString &,
                                            const QString &filtro, const QString &) -> QVariant {
            // The operator picks the last of the rows the look-up offers.
            filtros_.append(filtro);
            // The result columns arrive separated by semicolons, while a SELECT needs commas:
            // "Código;Nome" becomes "Código, Nome".
            QString colunas = resultado;
            colunas.replace(u';', u", "_s);
            // Sorting by code downwards makes the choice predictable: the highest code comes first
            // and is the one returned. For the telephone 88881111 the filter leaves 43 and 44, so
            // CARLA, 44, is picked on both engines.
            const auto linhas = conn().Select(u"SELECT "_s + colunas + u" FROM "_s + tabela
                                                  + (filtro.isEmpty() ? QString() : u" WHERE "_s + filtro)
                                                  + u" ORDER BY Código DESC"_s)
                                    .rows;
            if (linhas.isEmpty()) return {};
            return QVariantList(linhas.first().cbegin(), linhas.first().cend());
        };
        Janelas::Registra(u"T_fmDSPreVendasProdutos_TL"_s,
                          [](QWidget *parent) { return new T_fmDSPreVendasProdutos_TL(parent); });
        // The bill dialog is replaced by a note of the tab's number and the answer true. Tests
        // read contas_ to see which orders went on to a bill and in what order.
        DialogosDoAtendimento::ImprimirConta = [this](qint32 &numero, bool) {
            contas_.append(numero);
            return true;
        };
        // An operation that asks for a password is granted at once in the name of GERENTE with a
        // reason filled in, so no password window can halt a test that runs without an operator.
        fmDLSenha::SetSabeDaSenha([](const QString &local, const QString &procedimento, const QString &mensagem,
                                     const QString &, fmDLSenha::TAutorizacao &a) {
            a.Local = local;
            a.Procedimento = procedimento;
            a.Usuario = u"GERENTE"_s;
            a.Motivo = u"CLIENTE PEDIU"_s;
            a.Mensagem = mensagem;
            return true;
        });
        // Many tests count the messages shown, so each begins with an empty list.
        boxes().clear();
    }

    void TearDown() override
    {
        // When SetUp was skipped no hook, session or spool was put in place, so there is nothing
        // to take back. The base class's TearDown runs in either case.
        if (!IsSkipped()) {
            Janelas::Remove(u"T_fmDSPreVendasProdutos_TL"_s);
            fmDLSenha::SetSabeDaSenha({});
            DialogosDoAtendimento::Restaura();
            FuncoesBusca::FieldForControl = {};
            FuncoesBusca::LookupDialog = {};
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            // These modules keep data between calls and outlive one test. They are finished before
            // the base class's TearDown, so that the next test, on another database or engine,
            // does not meet what this one left.
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::TInfoTipoAtendimento vazio;
            FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Every TEST_P begins by asking this and returns at once when the answer is false, so that no
    // test works on tables that SetUp left unfilled or half filled.
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    // Writes the value to the database and then drops the copy in memory, since otherwise the form
    // could go on with the old value. Call it before abre, and before vendaAnterior too when the
    // setting changes how that sale is typed.
    void configura(const char *chave, int valor, const QString &secao = Funcoes::SC_RESTAURANTE)
    {
        Funcoes::WriteSystemConfig(0, secao, u8(chave), valor);
        Funcoes::ResetConfig();
    }

    QString arquivo(int impressora) const
    {
        return spool_.Pasta() + (impressora == TlCozinha ? u"/cozinha.prn"_s : u"/bar.prn"_s);
    }
    // Reading also removes the file, so each call returns only what was printed since the one
    // before. A printer that printed nothing has no file and gives an empty string; vendaAnterior
    // calls this just to throw the earlier tickets away.
    QString impresso(int impressora)
    {
        QFile f(arquivo(impressora));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QString texto = QString::fromLatin1(f.readAll());
        f.close();
        f.remove();
        return texto;
    }

    // Opens the order window, runs acao on it and returns whether ProcPedido confirmed an order.
    // The tests pass forma 6 for a delivery and 7 for a pre-order, and modo 1 for a new order, 2
    // to edit and 4 to view. lancamento is a reference and brings back the tab's number; pedido is
    // passed by value and brings nothing back.
    bool abre(int forma, int modo, qint32 &lancamento, qint32 pedido,
              const std::function<void(T_fmDSPreVendasProdutos_TL *)> &acao)
    {
        bool confirmou = false;
        JanelaModal::Com<T_fmDSPreVendasProdutos_TL>(
            [&] { confirmou = DialogosDoAtendimento::ProcPedido(forma, modo, lancamento, pedido); },
            [&](T_fmDSPreVendasProdutos_TL *f) {
                // Set before acao runs, because the helpers called within it reach the window
                // through form_. The pointer is not cleared afterwards, so it must not be used
                // once abre has returned.
                form_ = f;
                acao(f);
            });
        return confirmou;
    }
    void digita(QWidget *caixa, const QString &texto) { tlDigita(caixa, texto); }
    // Goes to the product box with a line open for typing. A new line is inserted only if none is
    // open, and the focus is set again afterwards so that the following keys reach the product box
    // whatever the insertion did to it.
    void paraAsLinhas()
    {
        form_->edProduto->setFocus(Qt::TabFocusReason);
        if (form_->tbProdutos->State() != dsInsert) form_->cgProdutos->DoKey(gkInsert);
        form_->edProduto->setFocus(Qt::TabFocusReason);
    }
    // Types one line as quantity, asterisk and product code: "2*2" is two pizzas, "1*10" one soft
    // drink. Return accepts the entry and Down leaves the line, so the next call starts on a new
    // one. The focus is checked first, because the keys go to whatever box holds it.
    void linha(const QString &texto)
    {
        ASSERT_TRUE(form_->edProduto->hasFocus());
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
    }
    TField *cab(const char *nome) { return form_->tbPedidos->FieldByName(u8(nome)); }
    QVariant naLinha(int r, const char *nome) { return form_->tbProdutos->RowValue(r, form_->tbProdutos->FieldByName(u8(nome))); }
    // Finds a line by its item number and not by its place, so that the tests do not depend on the
    // order of the rows in the grid. The result is -1 when no line has that number.
    int linhaDoItem(int item)
    {
        for (int r = 0; r < form_->tbProdutos->RecordCount(); ++r)
            if (naLinha(r, "Seqüencial").toInt() == item) return r;
        return -1;
    }
    // First column of the first row as a whole number, used for counts and also for codes such as
    // MAX(Código). value(0) gives an empty value and not an access outside the list when the query
    // returns no row.
    int conta(const char *sql, const QVariantList &valores = {})
    {
        return Funcoes::VarAsInteger(conn().Select(u8(sql), valores).rows.value(0).value(0));
    }
    // The first row only, or an empty list when there is none. Callers check isEmpty before they
    // index it, or use value(0), which tolerates an empty list.
    QVariantList linhaDe(const char *sql, const QVariantList &valores = {})
    {
        const auto r = conn().Select(u8(sql), valores).rows;
        return r.isEmpty() ? QVariantList() : QVariantList(r.first().cbegin(), r.first().cend());
    }
    static Currency reais(double v) { return Currency::fromDouble(v); }

    // A delivery for ANA (42) with two pizzas and a soft drink, the fee TAXA BAIRRO, paid in
    // cash; its tab then closed, so that it counts as her previous sale.
    qint32 vendaAnterior()
    {
        qint32 lancamento = 0;
        abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
            digita(f->edCliente, u"/42"_s);
            // The fee goes in one of two places: in the header box, or, when it is charged as a
            // service, as the line "1*91" after the products. Either way the sale comes to 2 x 40
            // + 6 + 10 = 96, which the 100 in cash covers.
            if (!Funcoes::FreteEServico()) digita(f->edTaxaDeEntrega, QString::number(TlTaxaBairro));
            paraAsLinhas();
            linha(u"2*2"_s);
            linha(u"1*10"_s);
            if (Funcoes::FreteEServico()) linha(u"1*"_s + QString::number(TlTaxaBairro));
            digita(f->edDinheiro, u"100"_s);
            f->buOK->click();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        // An emission date makes the tab a closed one, and one day is taken off so that it lies
        // before today. The test of the refused save sets this date back to NULL in order to edit
        // the same tab.
        conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = :D WHERE Código = :L"),
                       {QVariant::fromValue(TDateTime::now() - 1.0), lancamento});
        // What this sale printed and billed is thrown away, so that a test sees only the tickets
        // and bills of its own orders.
        impresso(TlCozinha);
        impresso(TlBar);
        contas_.clear();
        return lancamento;
    }

    // The numbers of the tabs handed to the bill dialog, in the order of the calls; vendaAnterior
    // empties it after its own sale.
    QList<qint32> contas_;
    QStringList filtros_;
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
    T_fmDSPreVendasProdutos_TL *form_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The customer

TEST_P(EntradaDeEntregas, TheCustomerIsFoundByTelephoneCodeOrNameOrStartsANewOne)
{
    if (!Pronto()) return;
    // All the cases are typed in one window, so their order counts. 77776666 comes after CARLA was
    // found: expecting an empty code and name there shows that an unknown number also clears the
    // customer before it. /45 comes last and must be refused although its code exists.
    const struct {
        const char *digitado;
        const char *mensagem;   // nullptr: accepted
        const char *cliente;    // the code filled; "" none
        const char *nome;
        const char *telefones;
    } casos[] = {
        {"123", "Perdão, '123' não é um número de telefone válido.", nullptr, nullptr, nullptr},
        {"99991234", nullptr, "42", "ANA", "9999-1234"},
        // Two customers' numbers start so: the look-up, limited to them, picks one.
        {"88881111", nullptr, "44", "CARLA", "8888-1111 R22"},
        {"77776666", nullptr, "", "", "7777-6666"},
        {"/42", nullptr, "42", "ANA", "9999-1234"},
        {"/45", "Desculpe, este cliente está desativado.", nullptr, nullptr, nullptr},
    };
    qint32 lancamento = 0;
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        EXPECT_TRUE(f->edCliente->hasFocus());
        EXPECT_FALSE(f->edCRCS->isVisible());
        for (const auto &c : casos) {
            SCOPED_TRACE(c.digitado);
            boxes().clear();
            filtros_.clear();
            digita(f->edCliente, u8(c.digitado));
            if (c.mensagem) {
                ASSERT_EQ(boxes().shown().size(), 1);
                EXPECT_EQ(boxes().last().text, u8(c.mensagem));
                // After a refusal only the message is compared, not the fields. The next case
                // replaces the refused text, because digita selects the box's content before
                // typing.
                continue;
            }
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
            EXPECT_EQ(cab("Cliente")->AsString(), u8(c.cliente));
            EXPECT_EQ(cab("Nome")->AsString(), u8(c.nome));
            EXPECT_EQ(cab("Telefones")->AsString(), u8(c.telefones));
        }
        Teclado::Pressiona(Qt::Key_Escape);
        // The first Escape may only leave an edit in progress. The second is sent only while the
        // window is still open, as it would otherwise reach whatever has the focus by then.
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes"), 5) << "nothing written without a confirmation";
}

TEST_P(EntradaDeEntregas, AnUnknownTelephoneOrANewNameInsertsACustomerOnConfirmation)
{
    if (!Pronto()) return;
    qint32 lancamento = 0;
    const bool confirmou = abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        digita(f->edCliente, u"77776666"_s);
        digita(f->edClienteNome, u"ZECA"_s);
        EXPECT_TRUE(boxes().shown().isEmpty()) << "a new customer's name asks nothing";
        // The apostrophe would end a text literal in SQL, so this street reaches the table whole
        // only if the value is kept apart from the statement or escaped.
        digita(f->edEndereco, u"RUA O'BRIEN"_s);
        paraAsLinhas();
        linha(u"1*2"_s);
        // Exactly the price of one pizza: the payment may equal the total. After the save the same
        // window takes the next delivery, which is why the test goes on typing without opening it
        // again.
        digita(f->edDinheiro, u"40"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();

        // A known customer renamed, answered Yes: another customer at the same address.
        digita(f->edCliente, u"/42"_s);
        // The answer is queued before the name is typed, since the question comes up while digita
        // is still handling the Return key.
        boxes().answer(Funcoes::IDYES);
        digita(f->edClienteNome, u"ANA MARIA"_s);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u"Trata-se de um novo cliente?"_s);
        // Yes takes away the customer's code but leaves the telephone and address in the header.
        // The save thus inserts a new row with ANA's address, checked below, and leaves row 42
        // alone.
        EXPECT_TRUE(cab("Cliente")->AsString().isEmpty());
        paraAsLinhas();
        linha(u"1*10"_s);
        digita(f->edDinheiro, u"6"_s);
        f->buOK->click();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_TRUE(confirmou);
    const QVariantList zeca = linhaDe("SELECT Código, Ativo, Telefones, Endereço, Unidade FROM Clientes WHERE Nome = 'ZECA'");
    ASSERT_FALSE(zeca.isEmpty());
    // The new code is compared with those of SetUp and not with a fixed number, so the test does
    // not depend on how a code is allotted.
    EXPECT_FALSE(QList<int>({0, 42, 43, 44, 45}).contains(zeca[0].toInt())) << "a code of its own";
    EXPECT_TRUE(Funcoes::VarAsBoolean(zeca[1]));
    EXPECT_EQ(zeca[2].toString(), u"7777-6666"_s);
    EXPECT_EQ(zeca[3].toString(), u"RUA O'BRIEN"_s);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Cliente = :C", {zeca[0]}), 1);
    const QVariantList anaMaria =
        linhaDe("SELECT Código, Telefones, Endereço, CEP FROM Clientes WHERE Nome = 'ANA MARIA'");
    ASSERT_FALSE(anaMaria.isEmpty());
    EXPECT_NE(anaMaria[0].toInt(), 42);
    EXPECT_EQ(anaMaria[1].toString(), u"9999-1234"_s);
    EXPECT_EQ(anaMaria[2].toString(), u"RUA A"_s);
    EXPECT_EQ(anaMaria[3].toString(), u"01001000"_s);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes WHERE Nome = 'ANA'"), 1) << "the first customer stays as she was";
    EXPECT_EQ(contas_.size(), 2) << "each delivery goes to its bill";
}

// The operator's own road through the form, with keys alone: Return from box to box down to the
// lines, F12 without a product names what is missing, then a line, the cash and F12 save it.
TEST_P(EntradaDeEntregas, TheKeyboardAloneLeadsFromTheTelephoneToTheLinesAndSaves)
{
    if (!Pronto()) return;
    qint32 lancamento = 0;
    QStringList caminho;
    const bool confirmou = abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        ASSERT_TRUE(f->edCliente->hasFocus());
        Teclado::DigitaTeclas(u"33334444"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::DigitaTeclas(u"ZECA"_s);
        Teclado::Pressiona(Qt::Key_Return);
        // Return walks the header: every box it stops at, until the product's.
        for (int i = 0; i < 40 && QApplication::focusWidget() != f->edProduto; ++i) {
            QWidget *w = QApplication::focusWidget();
            caminho << (w ? w->objectName() : u"(nada)"_s);
            if (w == f->edEndereco) Teclado::DigitaTeclas(u"RUA DAS FLORES"_s);
            // The cash is typed while the order still has no line. The 50 must stay in place until
            // the pizza of 40 is added and F12 saves the order, as the payment is not visited
            // again.
            if (w == f->edDinheiro) Teclado::DigitaTeclas(u"50"_s);
            Teclado::Pressiona(Qt::Key_Return);
        }
        ASSERT_EQ(QApplication::focusWidget(), f->edProduto) << caminho.join(u' ').toStdString();
        Teclado::Pressiona(Qt::Key_F12);
        ASSERT_EQ(boxes().shown().size(), 1) << "F12 said nothing";
        EXPECT_EQ(boxes().last().text, u"Por favor, informe os produtos/serviços."_s);
        // After the message the focus must still be on the product box, because the line that
        // follows is typed with bare keys and does not set the focus itself.
        ASSERT_EQ(QApplication::focusWidget(), f->edProduto);
        Teclado::DigitaTeclas(u"1*2"_s);
        Teclado::Pressiona(Qt::Key_Return);
        Teclado::Pressiona(Qt::Key_Down);
        boxes().clear();
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_TRUE(confirmou);
    EXPECT_EQ(linhaDe("SELECT Endereço FROM Clientes WHERE Nome = 'ZECA'").value(0).toString(), u"RUA DAS FLORES"_s);
}

// Two stations confirm the first delivery of a new customer each at the same moment: each
// customer gets a code of his own and his tab, and nothing is lost.
TEST_P(EntradaDeEntregas, TwoStationsWithNewCustomersAtOnceGetACodeAndATabEach)
{
    if (!Pronto()) return;
    // The row must be in the table before the processes start, since both type this code. It names
    // no Impressora, so the two stations do not depend on the printer files of this process.
    conn().Execute(u8("INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) "
                      "VALUES (30, 'ESFIHA', 'P', 1, 'UN', 'UN', 5)"));
    // The names are in alphabetical order on purpose: the query below sorts by Nome and its rows
    // are compared with this list index by index.
    const QList<std::pair<QString, QString>> novos{{u"33335555"_s, u"LUCAS"_s}, {u"44446666"_s, u"MARINA"_s}};
    // Declared before the stations, which hold a pointer to it. Locals are destroyed in reverse
    // order, so the barrier outlives them.
    StationBarrier barreira;
    std::vector<std::unique_ptr<StationProcess>> estacoes;
    for (int i = 0; i < novos.size(); ++i) {
        estacoes.push_back(std::make_unique<StationProcess>(
            u"EntradaDeEntregasEstacao.NovoClienteComPrimeiroPedido"_s, db().connectionString(), i + 1,
            QMap<QString, QString>{{u"TELEFONE"_s, novos[i].first}, {u"NOME"_s, novos[i].second}}, &barreira));
        estacoes.back()->Start();
    }
    // Release reports whether all the stations became ready. If not, each one is abandoned and its
    // output collected, so that the failure shows what the stations said and none is left waiting.
    if (!barreira.Release(int(estacoes.size()))) {
        QString saida;
        for (auto &e : estacoes) saida += e->Abandon();
        FAIL() << "the stations were not all ready\n" << saida.toStdString();
    }
    // EXPECT and not ASSERT, so that a station that failed does not keep the loop from finishing
    // the other one.
    for (auto &e : estacoes) EXPECT_TRUE(e->Finish()) << e->Output().toStdString();

    const auto clientes =
        conn().Select(u8("SELECT Código, Nome, Telefones, Ativo FROM Clientes WHERE Código NOT IN (0, 42, 43, 44, 45) "
                         "ORDER BY Nome"))
            .rows;
    ASSERT_EQ(clientes.size(), 2);
    EXPECT_NE(clientes[0][0].toInt(), clientes[1][0].toInt());
    for (int i = 0; i < novos.size(); ++i) {
        SCOPED_TRACE(novos[i].second.toStdString());
        const QString codigo = QString::number(clientes[i][0].toInt());
        EXPECT_EQ(clientes[i][1].toString(), novos[i].second);
        // The number is typed as digits and stored with a hyphen after the fourth: 33335555
        // becomes 3333-5555.
        EXPECT_EQ(clientes[i][2].toString(), novos[i].first.left(4) + u'-' + novos[i].first.mid(4));
        EXPECT_TRUE(Funcoes::VarAsBoolean(clientes[i][3]));
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Cliente = :C", {codigo}), 1);
        // Follows the customer's tab to its orders and their lines. A count of 1 shows that the
        // single esfiha was saved under the right customer, neither lost nor doubled by the two
        // saves.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM (Lançamentos L INNER JOIN Pedidos P ON L.Código = P.Lançamento) "
                        "INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido WHERE (L.Cliente = :C) AND (R.Produto = 30)",
                        {codigo}),
                  1);
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 2);
}

TEST_P(EntradaDeEntregas, TheAddressComesFromThePostalCodeAndTheCustomersCodeIsRegistered)
{
    if (!Pronto()) return;
    // The code is a number in this table, so the postal code 01310100 is stored as 1310100 without
    // its leading zero. The comparisons with the CEP field below use the same form.
    conn().Execute(u8("INSERT INTO CEPs (Código, Tipo, Logradouro, Bairro, Cidade, UF) VALUES "
                      "(1310100, 'AV', 'PAULISTA', 'BELA VISTA', 'SAO PAULO', 'SP')"));
    qint32 lancamento = 0;
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        digita(f->edCliente, u"/43"_s);
        // The postal code is typed in the street box. Eight digits found in CEPs fill the
        // district, city and state, while text that is no postal code, typed next, replaces the
        // street alone and leaves the CEP as it was.
        digita(f->edEndereco, u"01310100"_s);
        EXPECT_EQ(cab("CEP")->AsInteger(), 1310100);
        EXPECT_EQ(cab("Bairro")->AsString(), u"BELA VISTA"_s);
        EXPECT_EQ(cab("Cidade")->AsString(), u"SAO PAULO"_s);
        EXPECT_EQ(cab("UF")->AsString(), u"SP"_s);
        digita(f->edEndereco, u"RUA SEM CEP"_s);
        EXPECT_EQ(cab("Endereço")->AsString(), u"RUA SEM CEP"_s) << "other text stays as the street";
        EXPECT_EQ(cab("CEP")->AsInteger(), 1310100);
        // The order is given up with the address already filled in. The last check of the test
        // reads Bruno's row to see that none of it was saved.
        f->buCancelar->click();
    });
    // Ana's postal code is not in the register yet: her order puts it there.
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        digita(f->edCliente, u"/42"_s);
        paraAsLinhas();
        linha(u"1*10"_s);
        digita(f->edDinheiro, u"6"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // ANA's postal code is the text 01001000 in Clientes and the number 1001000 here. The row is
    // created from the address in her order.
    const QVariantList cep = linhaDe("SELECT Logradouro, Bairro, Cidade, UF FROM CEPs WHERE Código = 1001000");
    ASSERT_FALSE(cep.isEmpty());
    EXPECT_EQ(cep[0].toString(), u"RUA A"_s);
    EXPECT_EQ(cep[3].toString(), u"SP"_s);
    EXPECT_EQ(linhaDe("SELECT CEP FROM Clientes WHERE Código = 43").value(0).toString(), QString())
        << "the abandoned order wrote nothing of Bruno";
}

// ---------------------------------------------------------------------------------------------
// Payment at the door, the fee, the discount

TEST_P(EntradaDeEntregas, CashAndChequeMustCoverTheDeliveryTheFeeAndTheDiscountCount)
{
    if (!Pronto()) return;
    // Set before the window opens, since the discount box is used in it.
    configura("PermitirDescontos", 1);
    qint32 lancamento = 0;
    const bool confirmou = abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        digita(f->edCliente, u"/43"_s);
        EXPECT_TRUE(cab("TaxaDeEntrega")->IsNull()) << "no fee of hers yet";
        digita(f->edTaxaDeEntrega, QString::number(TlTaxaBairro));
        EXPECT_EQ(cab("ValorDaTaxaDeEntrega")->AsCurrency(), reais(10));
        paraAsLinhas();
        linha(u"1*2"_s);
        // One pizza at 40 and the fee of 10 make 50. The amounts that follow are built on this: a
        // discount of 51 is one too many, and 20 in cash leaves 30 to pay.
        EXPECT_EQ(cab("SubTotal3")->AsCurrency(), reais(50));

        boxes().clear();
        digita(f->edDescontos, u"51"_s);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u"Desculpe, o desconto é superior ao valor da conta."_s);
        f->edDescontos->selectAll();
        // digita with an empty text would type nothing and leave the 51 in place, so the discount
        // is erased with the Delete key. The total must then be back at 50.
        Teclado::Pressiona(Qt::Key_Delete);
        Teclado::Pressiona(Qt::Key_Return);
        EXPECT_EQ(cab("SubTotal3")->AsCurrency(), reais(50));

        digita(f->edDinheiro, u"20"_s);
        ASSERT_TRUE(f->edCheque->isEnabled());
        // Entering the box is enough to fill it: the form proposes 50 - 20 = 30. The test erases
        // the proposal to leave the payment short.
        f->edCheque->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(cab("Cheque")->AsCurrency(), reais(30)) << "the rest is proposed as cheque";
        Teclado::Pressiona(Qt::Key_Delete);
        Teclado::Pressiona(Qt::Key_Return);
        EXPECT_TRUE(cab("Cheque")->IsNull() || cab("Cheque")->AsCurrency() == Currency());
        boxes().clear();
        f->buOK->click();
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u"Desculpe, o valor em dinheiro/cheque é inferior ao total da conta."_s);
        EXPECT_TRUE(f->edDinheiro->hasFocus());
        // The payment is checked before anything is written: after the refusal no tab exists, the
        // focus is on the cash and the window is still open for a correction.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 0);

        boxes().clear();
        digita(f->edCheque, u"30"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    ASSERT_TRUE(confirmou);
    const QVariantList tab =
        linhaDe("SELECT Tipo, Cliente, Dinheiro, Cheque, Cartão, Frete, ValorDoFrete, Abatimento FROM Lançamentos");
    ASSERT_FALSE(tab.isEmpty());
    // The stored type is the form's number plus 16, here 22. A pre-order is checked in the same
    // way further down, as 7 + 16.
    EXPECT_EQ(tab[0].toInt(), 6 + 16);
    EXPECT_EQ(tab[1].toInt(), 43);
    EXPECT_EQ(Funcoes::VarAsCurrency(tab[2]), reais(20));
    EXPECT_EQ(Funcoes::VarAsCurrency(tab[3]), reais(30));
    EXPECT_TRUE(Funcoes::VarAsInteger(tab[4]) == 0);
    EXPECT_EQ(tab[5].toInt(), TlTaxaBairro);
    EXPECT_EQ(Funcoes::VarAsCurrency(tab[6]), reais(10));
    EXPECT_EQ(contas_, QList<qint32>{lancamento}) << "the delivery goes on to its bill";
    EXPECT_FALSE(impresso(TlCozinha).isEmpty()) << "a delivery's kitchen ticket is printed at once";
}

TEST_P(EntradaDeEntregas, TheLastFeeIsProposedAndF4RepeatsTheLastSaleAtTodaysPrices)
{
    if (!Pronto()) return;
    vendaAnterior();
    conn().Execute(u8("UPDATE Produtos SET PreçoDeVenda = 45 WHERE Código = 2"));
    // The price was changed in the table alone, so product data still held from the earlier sale
    // is dropped here. Otherwise F4 could reckon with the old price of 40.
    FuncoesInfo::FinalizaFuncoesInfo();
    qint32 lancamento = 0;
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        EXPECT_FALSE(f->buUltimoPedido->isEnabled());
        digita(f->edCliente, u"99991234"_s);
        EXPECT_EQ(cab("TaxaDeEntrega")->AsInteger(), TlTaxaBairro) << "her last fee";
        EXPECT_EQ(cab("ValorDaTaxaDeEntrega")->AsCurrency(), reais(10));
        ASSERT_TRUE(f->buUltimoPedido->isEnabled());
        EXPECT_EQ(f->tvPedidosAnteriores->topLevelItemCount(), 1);
        paraAsLinhas();
        Teclado::Pressiona(Qt::Key_F4);
        // A line still open for insertion counts in RecordCount, though it holds no product yet,
        // so it is subtracted before comparing with the two lines of the earlier sale.
        ASSERT_EQ(f->tbProdutos->RecordCount() - (f->tbProdutos->State() == dsInsert ? 1 : 0), 2);
        EXPECT_EQ(naLinha(linhaDoItem(1), "Produto").toInt(), TlPizza);
        EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(naLinha(linhaDoItem(1), "QDE")), 2);
        EXPECT_EQ(Funcoes::VarAsCurrency(naLinha(linhaDoItem(1), "Total")), reais(90)) << "today's price";
        EXPECT_EQ(naLinha(linhaDoItem(2), "Produto").toInt(), TlRefri);
        // Two pizzas at the new price of 45 make 90, the soft drink adds 6 and the fee in the
        // header 10. With the old price the sum would be 96.
        EXPECT_EQ(cab("SubTotal3")->AsCurrency(), reais(106));
        paraAsLinhas();
        linha(u"1*10"_s);
        EXPECT_EQ(naLinha(linhaDoItem(3), "Produto").toInt(), TlRefri) << "the next line typed is item 3";
        Teclado::Pressiona(Qt::Key_Escape);
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
}

TEST_P(EntradaDeEntregas, AFeeChargedAsServiceIsAddedOnceAsALine)
{
    if (!Pronto()) return;
    // This must come before vendaAnterior, which reads the setting to decide that the fee of the
    // earlier sale is typed as a line and not in the header.
    configura("TaxaDeEntregaÉServiço", 1);
    vendaAnterior();
    qint32 lancamento = 0;
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        EXPECT_FALSE(f->edTaxaDeEntrega->isEnabled());
        digita(f->edCliente, u"/42"_s);
        paraAsLinhas();
        // The lines are left for the customer's box and entered a second time. Entering them is
        // what adds the fee line, and the second time must find it there and add no other.
        f->edCliente->setFocus(Qt::TabFocusReason);
        paraAsLinhas();
        int taxas = 0;
        for (int r = 0; r < f->tbProdutos->RecordCount(); ++r) taxas += naLinha(r, "Produto").toInt() == TlTaxaBairro;
        EXPECT_EQ(taxas, 1);
        Teclado::Pressiona(Qt::Key_Escape);
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
}

// ---------------------------------------------------------------------------------------------
// The card, an edited delivery

TEST_P(EntradaDeEntregas, ACardIsKeptMaskedWithoutItsCodeAndAnEditKeepsAReturnedLine)
{
    if (!Pronto()) return;
    configura("InformaçõesDaFormaDePagamento", 1 << 3, Funcoes::SC_CONFIGURACOES);
    qint32 lancamento = 0;
    abre(6, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
        digita(f->edCliente, u"/43"_s);
        paraAsLinhas();
        linha(u"1*2"_s);
        linha(u"1*10"_s);
        EXPECT_FALSE(f->edCRNumero->isEnabled());
        digita(f->edCR, u"4"_s);
        ASSERT_TRUE(f->edCRNumero->isEnabled());
        // Choosing payment form 4 opens the card's number and makes it required, while the
        // security code stays closed and not required. If it were required, the save further down
        // could not pass without it.
        EXPECT_TRUE(cab("Cartão_Número")->Required);
        EXPECT_FALSE(f->edCRCS->isEnabled());
        EXPECT_FALSE(cab("Cartão_CS")->Required);
        digita(f->edCRNumero, u"4111111111111111"_s);
        digita(f->edCRValidade, u"122030"_s);
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        Teclado::Pressiona(Qt::Key_Escape);
    });
    const QVariantList tab = linhaDe("SELECT Cartão, Cartão_Número, Cartão_Validade FROM Lançamentos");
    ASSERT_FALSE(tab.isEmpty());
    EXPECT_EQ(tab[0].toInt(), 4);
    // Of the 16 digits typed only the last four are stored, behind twelve asterisks. The expiry,
    // typed without a separator, is stored as the number 122030.
    EXPECT_EQ(tab[1].toString(), u"************1111"_s);
    EXPECT_EQ(tab[2].toInt(), 122030);

    // The soft drink returned (quantity 0) by another window; the order edited here.
    const qint32 pedido = conta("SELECT MAX(Código) FROM Pedidos");
    conn().Execute(u8("UPDATE Pedidos_Produtos SET QDE = 0, PreçoTotal = 0 WHERE Produto = 10"));
    abre(6, 2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_TL *f) {
        EXPECT_EQ(cab("Cartão_Número")->AsString(), u"************1111"_s) << "reloaded as stored";
        EXPECT_EQ(cab("Cliente")->AsString(), u"43"_s);
        // OK is pressed with nothing retyped, so the form has to accept the masked number it
        // loaded as a valid entry and write it back unchanged, without asking for the full number.
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
    });
    EXPECT_EQ(linhaDe("SELECT Cartão_Número FROM Lançamentos").value(0).toString(), u"************1111"_s);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos_Produtos WHERE (Produto = 10) AND (QDE = 0)"), 1)
        << "the returned line survives the edit";

    // Viewed only: every box keeps its value and nothing can be confirmed.
    abre(6, 4, lancamento, pedido, [&](T_fmDSPreVendasProdutos_TL *f) {
        EXPECT_EQ(cab("Cliente")->AsString(), u"43"_s);
        // The boxes have different widget types, and a braced list in a for loop needs a single
        // one; the casts to QWidget * give it.
        for (QWidget *w : {static_cast<QWidget *>(f->edCliente), static_cast<QWidget *>(f->edClienteNome),
                           static_cast<QWidget *>(f->edCR), static_cast<QWidget *>(f->edCRNumero),
                           static_cast<QWidget *>(f->edEndereco), static_cast<QWidget *>(f->buUltimoPedido),
                           static_cast<QWidget *>(f->buOK)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(f->buCancelar->text(), u"Fechar"_s);
        EXPECT_TRUE(f->buCancelar->hasFocus());
        f->buCancelar->click();
    });
}

// ---------------------------------------------------------------------------------------------
// Pre-orders, and a save that fails after the customer was written

TEST_P(EntradaDeEntregas, APreOrderPrintsItsTicketsOnlyOnItsDay)
{
    if (!Pronto()) return;
    const QDate hoje = QDate::currentDate();
    const struct {
        QDate dia;
        bool imprime;
    } casos[] = {{hoje.addDays(1), false}, {hoje, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.imprime ? "today" : "tomorrow");
        qint32 lancamento = 0;
        abre(7, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
            EXPECT_FALSE(f->edDinheiro->isEnabled());
            digita(f->edCliente, u"/42"_s);
            // Date and time are typed as digits only, and the boxes' masks give them their form:
            // 2030 becomes 20:30, as the comparison with pedida shows.
            digita(f->edRequisicaoD, c.dia.toString(u"ddMMyyyy"_s));
            digita(f->edRequisicaoH, u"2030"_s);
            digita(f->edPessoas, u"12"_s);
            paraAsLinhas();
            linha(u"3*2"_s);
            f->buOK->click();
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        const QVariantList tab =
            linhaDe("SELECT L.Tipo, L.DataDeRequisição, L.Homens, P.DataDaEntrega FROM Lançamentos L INNER JOIN "
                    "Pedidos P ON L.Código = P.Lançamento WHERE L.Código = :L",
                    {lancamento});
        ASSERT_FALSE(tab.isEmpty());
        EXPECT_EQ(tab[0].toInt(), 7 + 16);
        const QDateTime pedida(c.dia, QTime(20, 30));
        EXPECT_EQ(Funcoes::VarAsDateTime(tab[1]).toQDateTime(), pedida);
        EXPECT_EQ(tab[2].toInt(), 12);
        // Read in both cases, before the branch, since the reading also removes the file.
        const QString cozinha = impresso(TlCozinha);
        if (c.imprime) {
            EXPECT_EQ(Funcoes::VarAsDateTime(tab[3]).toQDateTime(), pedida) << "delivered at the requested time";
            EXPECT_TRUE(cozinha.contains(u"PIZZA"_s));
        } else {
            // With the day still to come the order stays without a delivery date, while an order
            // for today gets the requested date and time at once.
            EXPECT_TRUE(Funcoes::VarIsNullOrEmpty(tab[3]));
            EXPECT_TRUE(cozinha.isEmpty()) << "another day's pre-order prints nothing now";
        }
        EXPECT_TRUE(contas_.isEmpty()) << "a pre-order has no bill dialog";
    }
}

TEST_P(EntradaDeEntregas, APreOrderGivesAQuoteOnlyWhenTheSharedFolderHasItsTemplate)
{
    if (!Pronto()) return;
    QTemporaryDir pastas;
    ASSERT_TRUE(pastas.isValid());
    // The user's data folder is moved into the temporary directory, so that the documents of this
    // test are not written among the real ones.
    ScopedEnv dados("XDG_DATA_HOME");
    dados.Set(pastas.filePath(u"dados"_s));
    // The path ends with a slash because file names are appended to it directly, as the copy of
    // the template does below.
    const QString compartilhada = pastas.filePath(u"rede"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(compartilhada));
    Funcoes::InfoSessao().PastaDeTrabalho = compartilhada;
    // The function that opens a document is kept and replaced by one that only notes the path, so
    // no office program starts during the test. TearDown does not restore this hook, so the test
    // does it itself.
    const auto abriaDocumentos = DocumentoDeModelo::AbreDocumento;
    QStringList abertos;
    DocumentoDeModelo::AbreDocumento = [&](const QString &arquivo) {
        abertos.append(arquivo);
        return true;
    };
    // Enters one complete pre-order and returns its tab. It runs twice, before and after the
    // template is copied, so the template is the only difference between the two runs.
    const auto encomenda = [&] {
        qint32 lancamento = 0;
        abre(7, 1, lancamento, 0, [&](T_fmDSPreVendasProdutos_TL *f) {
            digita(f->edCliente, u"/42"_s);
            // The angle brackets and the ampersand have a meaning of their own in the HTML
            // template, so the contact's name takes them through the filling of the document.
            digita(f->edContato, u"JOAO <CHEF> & CIA"_s);
            digita(f->edRequisicaoD, QDate::currentDate().addDays(3).toString(u"ddMMyyyy"_s));
            digita(f->edRequisicaoH, u"1900"_s);
            digita(f->edPessoas, u"30"_s);
            paraAsLinhas();
            linha(u"5*2"_s);
            f->buOK->click();
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
            Teclado::Pressiona(Qt::Key_Escape);
        });
        return lancamento;
    };
    encomenda();
    EXPECT_TRUE(abertos.isEmpty()) << "no template, no quote";
    // The copy keeps the template's exact name, accent included, since a quote appears only when
    // the shared folder holds that file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QT_TESTCASE_SOURCEDIR) + u"/../../src/tabs/modelos/Orçamento de Encomenda.html"_s,
                            compartilhada + u"Orçamento de Encomenda.html"_s));
    const qint32 lancamento = encomenda();
    DocumentoDeModelo::AbreDocumento = abriaDocumentos;
    ASSERT_EQ(abertos.size(), 1);
    EXPECT_TRUE(abertos[0].startsWith(DocumentoDeModelo::Pasta()));
    EXPECT_TRUE(abertos[0].endsWith(QString::number(lancamento) + u".odt"_s));
    EXPECT_TRUE(QFileInfo(abertos[0]).isFile());
    // The quote carries a customer's data, so neither the group nor other users may read the file.
    // The mask takes out just these two permissions and both must be absent.
    EXPECT_EQ(QFileInfo(abertos[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos"), 2) << "the quote changes nothing of the orders";
}

TEST_P(EntradaDeEntregas, ASaveRefusedAfterTheNewCustomerWasWrittenDoesNotWriteHimTwice)
{
    if (!Pronto()) return;
    const qint32 anterior = vendaAnterior();
    // Without an emission date the tab counts as open again, which the edit below needs.
    conn().Execute(u8("UPDATE Lançamentos SET DataDeEmissão = NULL WHERE Código = :L"), {anterior});
    const qint32 pedido = conta("SELECT MAX(Código) FROM Pedidos");
    qint32 lancamento = anterior;
    abre(6, 2, lancamento, pedido, [&](T_fmDSPreVendasProdutos_TL *f) {
        // An order that belongs to ANA is given to a customer not yet in the table, so one save
        // has to insert a customer and also update an existing tab.
        digita(f->edCliente, u"55554444"_s);
        digita(f->edClienteNome, u"NOVO"_s);
        // Another station takes the tab for closing meanwhile.
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 999 WHERE Código = :L"), {anterior});
        boxes().clear();
        f->buOK->click();
        ASSERT_FALSE(boxes().shown().isEmpty());
        EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes WHERE Telefones = '5555-4444'"), 1);
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = NULL WHERE Código = :L"), {anterior});
        boxes().clear();
        // The second OK comes from the same window, which must remember the code already given to
        // the new customer. If it did not, a second row with the same telephone would appear and
        // the count after the window closes would be 2.
        f->buOK->click();
        EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
        if (f->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes WHERE Telefones = '5555-4444'"), 1);
    const qint32 novo = conta("SELECT Código FROM Clientes WHERE Telefones = '5555-4444'");
    // The tab must name the very row inserted by the first attempt, which shows that the retry
    // used that code and did not leave the order with ANA.
    EXPECT_EQ(conta("SELECT Cliente FROM Lançamentos WHERE Código = :L", {anterior}), novo);
}

// Repeats the fixture's tests for each engine. The station test is a plain TEST of another suite
// and is not multiplied here; it works on the database whose connection string the parent test
// hands it.
INSTANTIATE_ENGINES(EntradaDeEntregas);
