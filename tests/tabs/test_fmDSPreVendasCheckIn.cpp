// The check-in at the door, typed as the doorman types it, on both engines: card 100 with the
// ticketed type and a new customer opens the card's tab with the type, the customer's new code
// and the ticket as its first round; a table, an inactive card, a card already checked in or
// unregistered are refused on the card; a short number is no telephone; a customer already on
// an open tab (by code, name or telephone) is refused while a new one passes beside the tabs
// without customer; a type outside the doorman's groups needs an authoriser of its groups and a
// reason, kept as the tab's memo. Two doors checking in card 100 at once leave one tab and one
// new customer; a type changed at another station reaches the next check-in.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "StationProcess.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Conexao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Exception.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendas.h"
#include "tabs/fmDBCheckIns.h"
#include "tabs/fmDSPreVendasCheckIn.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <iostream>

using namespace Qt::StringLiterals;

namespace {

using DialogoDeCheckIn = T_fmDSPreVendasCheckIn;

// The password of every user that SetUp registers. Since JOSE shares it with GERENTE, his refusal
// with this password can only come from his groups, not from a mistyped password.
const QString ciSenhaBoa = u"Segredo#1"_s;
// Must stay equal to the product code 900 written literally in SetUp's INSERT statements for
// Produtos and CheckIns.
constexpr int ciIngressoPista = 900;

// The doorman's session: MARIA, of the cashiers' group (2).
void ciSessaoDaPortaria()
{
    Funcoes::InfoSessao().NomeDoUsuario = u"MARIA"_s;
    Funcoes::InfoSessao().CodigoDoUsuario = u"21"_s;
    // Bit n stands for group n, so this is 1 + 4 = 5. Type 1 carries the mask 4 (1 << 2) and 5 & 4
    // is not zero, so MARIA may use it; type 2 carries 8 (1 << 3) and 5 & 8 is 0, so it needs an
    // authoriser.
    Funcoes::InfoSessao().Direitos = 1u | (1u << 2);
}

// The till of the open-tabs screen: open, with a session.
struct CaixaDaPortaria : TInterfaceDoCaixa {
    CaixaDaPortaria() { Sessao = 3; }
    int Colunas() const override { return 48; }
};

// A confirmed check-in leaves the dialog open for the next customer, so each script has to close
// it itself before the modal call can return. The second Escape goes out only if the first left
// the window visible, so no stray key reaches the window behind.
void ciFecha(QWidget *w)
{
    if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
}

} // namespace

// A number typed for the customer is a telephone of 7 to 12 characters, written with its hyphen
// before the last four digits.
TEST(CheckInTelefone, ANumberBecomesATelephoneWithItsHyphen)
{
    // The lengths count digits only: "3333 4444" has eight once the blank is dropped, and a number
    // already hyphenated comes back unchanged. Only the last four digits are split off, so ten
    // digits give "113333-4444" with no separate area code. Six digits and thirteen fall just
    // outside the limits at both ends.
    const struct {
        const char *digitado, *telefone;   // nullptr: refused
    } casos[] = {
        {"33334444", "3333-4444"}, {"3334444", "333-4444"},       {"1133334444", "113333-4444"},
        {"3333 4444", "3333-4444"}, {"3333-4444", "3333-4444"},   {"123456", nullptr},
        {"1234567890123", nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.digitado);
        // A fresh copy for each case, because the check rewrites its argument in place; the
        // expected message below quotes c.digitado, the text as typed.
        QString texto = u8(c.digitado);
        if (!c.telefone) {
            try {
                // A refusal is an exception, so reaching the next line means the number was
                // accepted. ADD_FAILURE records that without leaving the loop, and the remaining
                // cases still run.
                fmDSPreVendasCheckIn::SubVerificaTelefone(texto);
                ADD_FAILURE() << "accepted";
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), u"Perdão, '"_s + u8(c.digitado) + u"' não é um número de telefone válido."_s);
            }
            continue;
        }
        fmDSPreVendasCheckIn::SubVerificaTelefone(texto);
        EXPECT_EQ(texto, u8(c.telefone));
    }
}

// Card numbers 100 to 103 (101 blocked) and table 5; table 5 has an open tab without customer
// and card 102 one of ANA (41). Type 1 "PISTA" (the cashiers' group) sells ticket 900 at 20.00
// for men; type 2 "CAMAROTE" (the managers' group) has no ticket and is for women. GERENTE
// manages; MARIA, at the door, and JOSE are cashiers.
class CheckInNaPorta : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure inside the base's SetUp returns only from that function. Without
        // this test the inserts below would run with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // Saved before ciSessaoDaPortaria overwrites the global session; TearDown puts this copy
        // back.
        sessao_ = Funcoes::InfoSessao();
        ciSessaoDaPortaria();
        // Rows come before those that refer to them: sector and category before product 900,
        // customers before the tabs. CheckIns.Regras is a bit mask and not a group code: 4 is 1 <<
        // 2 for group 2, 8 is 1 << 3 for group 3. Status 1 makes card 101 the inactive one, and
        // Sexo is 1 for men and 2 for women. The two tabs have no DataDeEmissão, which is what the
        // tests' queries take as open.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Setores (Código, Descrição) VALUES (1, 'PORTARIA')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Setor, Comissionado) "
                 "VALUES (900, 'INGRESSO PISTA', 'P', 1, 'UN', 'UN', 20, 1, 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones, Sexo) VALUES (40, 'JOAO DA SILVA', 1, '5555-1212', 1)",
                 "INSERT INTO Clientes (Código, Nome, Ativo, Telefones, Sexo) VALUES (41, 'ANA', 1, '6666-1212', 2)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 5, 1, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 100, 5, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 101, 5, 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 102, 5, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 103, 5, 0)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Histórico) "
                 "VALUES (20000, 1, 17, 5, 0, 64, '1.01')",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, Histórico) "
                 "VALUES (20001, 1, 21, 102, 41, 0, '1.01')",
                 "INSERT INTO CheckIns (Código, Descrição, Ativo, Regras, Tipo, Ingresso, Ingresso_Preço, Consumação, Crédito, "
                 "Sexo, Status) VALUES (1, 'PISTA', 1, 4, 5, 900, 20, 50, 300, 1, 0)",
                 "INSERT INTO CheckIns (Código, Descrição, Ativo, Regras, Tipo, Consumação, Crédito, Sexo, Status) "
                 "VALUES (2, 'CAMAROTE', 1, 8, 5, 200, 1000, 2, 0)",
                 "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        usuario(20, u"GERENTE"_s, 3);
        // Code 21 is also the CodigoDoUsuario that ciSessaoDaPortaria puts in the session, so the
        // two must change together.
        usuario(21, u"MARIA"_s, 2);
        usuario(22, u"JOSE"_s, 2);
        Funcoes::ResetConfig();
        // The search code knows controls only as QObject; this hook lets it reach the field behind
        // a widget through the form layer. Anything that is not a widget has no field and gives
        // nullptr. TearDown empties the hook again, as it is global to the process.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        DialogosDoAtendimento::Restaura();
        // Starts from an empty list, so that a box left by the setup or an earlier test is not
        // counted by caixas().
        boxes().clear();
    }
    void TearDown() override
    {
        // A skipped test never got as far as changing the globals, and its sessao_ was never
        // filled, so there is nothing to put back. The base's TearDown runs in either case.
        if (!IsSkipped()) {
            DialogosDoAtendimento::Restaura();
            FuncoesBusca::FieldForControl = {};
            Funcoes::InfoSessao() = sessao_;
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
    // The texts of the boxes shown since the last clear, joined by a bar. An empty string
    // therefore means that no box appeared, and equality with one message also proves that no
    // second box followed it.
    static QString caixas() { return ScriptedMessageBoxes::current().texts().join(u'|'); }
    bool Pronto() const { return !IsSkipped() && !HasFatalFailure(); }

    void usuario(int codigo, const QString &nome, int regra)
    {
        // Users are rows of Fornecedores with Usuário = 1, and the password is stored only as its
        // hash. The group goes into Fornecedores_Regras by its plain code (2 or 3), unlike the bit
        // masks of CheckIns.Regras.
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {codigo, nome, Senhas::HashSenha(ciSenhaBoa, 1000)});
        conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {codigo, regra});
    }
    // The dialog opened from the screen's hook, acao typed into it; the tab given back.
    bool abre(qint32 &lancamento, const std::function<void(DialogoDeCheckIn *)> &acao)
    {
        bool confirmou = false;
        // CheckIn blocks while the dialog is open, and acao runs in that time against the live
        // window. confirmou and lancamento are thus settled only after acao has closed the dialog,
        // and a test must read them after abre returns.
        JanelaModal::Com<DialogoDeCheckIn>([&] { confirmou = DialogosDoAtendimento::CheckIn(lancamento); }, acao);
        return confirmou;
    }
    int conta(const char *sql, const QVariantList &valores = {})
    {
        // value() gives an empty QVariant when there is no such row or column, so an empty result
        // does not index out of range.
        return Funcoes::VarAsInteger(conn().Select(u8(sql), valores).rows.value(0).value(0));
    }
    QVariantList linhaDe(const char *sql, const QVariantList &valores = {})
    {
        // Copies the first row out of the local result. No row gives an empty list, which is why
        // the tests assert the size before indexing the columns.
        const auto r = conn().Select(u8(sql), valores).rows;
        return r.isEmpty() ? QVariantList() : QVariantList(r.first().cbegin(), r.first().cend());
    }
    // What the tables of tabs and customers hold, to compare before and after a refusal.
    QString tabelas()
    {
        // One line for each row, its cells joined by bars. The ORDER BY makes two snapshots of
        // unchanged tables equal as text; the rounds and their items enter only as counts, so a
        // change inside an existing item would not show here.
        QStringList r;
        for (const char *sql : {"SELECT Código, Atendimento, Cliente, CheckIn FROM Lançamentos ORDER BY Código",
                                "SELECT Código, Nome, Telefones FROM Clientes ORDER BY Código",
                                "SELECT COUNT(*) FROM Pedidos", "SELECT COUNT(*) FROM Pedidos_Produtos"})
            for (const QVariantList &l : conn().Select(u8(sql)).rows) {
                QStringList c;
                for (const QVariant &v : l) c << Funcoes::VarAsString(v);
                r << c.join(u'|');
            }
        return r.join(u'\n');
    }

    // The session found by SetUp, to be restored by TearDown.
    Funcoes::TInfoSessao sessao_;
};

TEST_P(CheckInNaPorta, ACardWithATicketAndANewCustomerOpensTheTabWithTheTicketAsItsFirstRound)
{
    if (!Pronto()) return;
    // Zero stands for no tab yet; CheckIn receives it by reference and leaves the new tab's code
    // in it.
    qint32 lancamento = 0;
    const bool confirmou = abre(lancamento, [&](DialogoDeCheckIn *w) {
        EXPECT_EQ(w->windowTitle(), u"Check In"_s);
        EXPECT_TRUE(w->edAtendimento->hasFocus());
        EXPECT_EQ(w->lcCheckIn->count(), 2) << "the active types";
        EXPECT_EQ(w->lcCheckIn->toolTip(), u"Selecione o check in."_s);
        EXPECT_FALSE(w->edUsuario->isEnabled());
        JanelaModal::Digita(w, u"edAtendimento"_s, u"100"_s);
        // Typing the code alone must fill the whole detail from the type's row and its ticket
        // product, as the expectations that follow read the fields without any further key.
        JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
        // the type's detail, shown and never typed
        EXPECT_EQ(w->lcCheckIn->currentText(), u"PISTA"_s);
        EXPECT_EQ(w->edIngresso_Descricao->text(), u"INGRESSO PISTA"_s);
        EXPECT_EQ(w->edIngresso_Preco->text(), u"20,00"_s);
        EXPECT_EQ(w->edConsumacao->text(), u"50,00"_s);
        EXPECT_EQ(w->edCredito->text(), u"300,00"_s);
        for (QWidget *c : {static_cast<QWidget *>(w->edIngresso), static_cast<QWidget *>(w->edIngresso_Preco),
                           static_cast<QWidget *>(w->edConsumacao), static_cast<QWidget *>(w->edCredito)})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // The session's mask 5 and the type's mask 4 share a bit, so no authoriser is asked for.
        EXPECT_FALSE(w->edUsuario->isEnabled()) << "a type of the doorman's group";
        EXPECT_EQ(w->edCodigo->text(), u"(Novo Cliente)"_s);
        // A bare number in this box is looked up as a telephone, while a customer's code is typed
        // with a slash, as "/40" in the tests below. 33334444 is formatted to 3333-4444, matches
        // neither 5555-1212 nor 6666-1212, and so starts a new customer.
        JanelaModal::Digita(w, u"edCodigo"_s, u"33334444"_s);
        EXPECT_EQ(w->edTelefones->text(), u"3333-4444"_s) << "nobody has the number: a new customer";
        EXPECT_EQ(w->lcSexo->currentText(), u"Masculino"_s) << "the type's sex";
        JanelaModal::Digita(w, u"edNome"_s, u"PEDRO"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(caixas(), QString());
        // ready for the next customer
        EXPECT_TRUE(w->isVisible());
        // After F12 the row of parameters must be blank, or the next customer would inherit this
        // one's card and name.
        EXPECT_TRUE(w->tbParametros->FieldByName(u"Atendimento"_s)->IsNull());
        EXPECT_TRUE(w->tbParametros->FieldByName(u"Nome"_s)->IsNull());
        EXPECT_EQ(w->edCodigo->text(), u"(Novo Cliente)"_s);
        EXPECT_TRUE(w->edAtendimento->hasFocus());
        ciFecha(w);
    });
    // The dialog was left with Escape after a successful F12. The result must still be true,
    // because a tab was opened before the closing.
    ASSERT_TRUE(confirmou);
    // Searching by the hyphenated form also proves that the formatted number is what was stored,
    // not the digits as typed.
    const QVariantList cliente = linhaDe("SELECT Código, Nome, Ativo, Sexo FROM Clientes WHERE Telefones = '3333-4444'");
    ASSERT_EQ(cliente.size(), 4) << "the customer with his telephone";
    // Zero is the (GERAL) customer and 40 an existing one; a new customer must get a code of his
    // own.
    EXPECT_GT(cliente[0].toInt(), 0);
    EXPECT_NE(cliente[0].toInt(), 40);
    EXPECT_EQ(cliente[1].toString(), u"PEDRO"_s);
    EXPECT_EQ(cliente[2].toInt(), 1);
    // Nobody typed the sex: the 1 comes from the type's Sexo through the dialog's proposal.
    EXPECT_EQ(cliente[3].toInt(), 1);
    const QVariantList tab = linhaDe("SELECT Código, Tipo, CheckIn, Cliente, Unidade, Status, ValorDoLançamento, Memorando "
                                     "FROM Lançamentos WHERE (Atendimento = 100) AND (DataDeEmissão IS NULL)");
    ASSERT_EQ(tab.size(), 8);
    EXPECT_EQ(tab[0].toInt(), lancamento) << "the caller moves to the tab opened";
    // The same type as the open tab seeded for card 102; the table's tab has 17.
    EXPECT_EQ(tab[1].toInt(), 21);
    EXPECT_EQ(tab[2].toInt(), 1);
    EXPECT_EQ(tab[3].toInt(), cliente[0].toInt()) << "the tab carries the new customer's code";
    EXPECT_EQ(tab[4].toInt(), 1);
    // Table 5's seeded tab has 64 here, so the status must follow the kind of place and not be
    // copied from other tabs.
    EXPECT_EQ(tab[5].toInt(), 0) << "no service charge on cards";
    // Only the ticket is charged, 1 x 20.00. The type's Consumação of 50 and Crédito of 300 are
    // not added to the tab's value.
    EXPECT_EQ(Funcoes::VarAsCurrency(tab[6]), Currency::fromDouble(20));
    EXPECT_TRUE(Funcoes::VarAsString(tab[7]).isEmpty());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE (Lançamento = :L) AND (Natureza = -1) AND (Unidade = 1)", {lancamento}),
              1);
    // The values are checked by position, so the column order here and the indexes 0 to 7 below
    // must change together.
    const QVariantList ingresso = linhaDe("SELECT R.Item, R.SubItem, R.Produto, R.QDE, R.Preço, R.PreçoTotal, R.Setor, "
                                          "R.Status FROM Pedidos P INNER JOIN Pedidos_Produtos R ON P.Código = R.Pedido "
                                          "WHERE P.Lançamento = :L",
                                          {lancamento});
    ASSERT_EQ(ingresso.size(), 8);
    EXPECT_EQ(ingresso[0].toInt(), 1);
    EXPECT_EQ(ingresso[1].toInt(), 0);
    EXPECT_EQ(ingresso[2].toInt(), ciIngressoPista);
    EXPECT_EQ(ingresso[3].toDouble(), 1.0);
    EXPECT_EQ(Funcoes::VarAsCurrency(ingresso[4]), Currency::fromDouble(20));
    EXPECT_EQ(Funcoes::VarAsCurrency(ingresso[5]), Currency::fromDouble(20));
    EXPECT_EQ(ingresso[6].toInt(), 1);
    // Follows from Comissionado = 1 on product 900 in SetUp.
    EXPECT_EQ(ingresso[7].toInt(), 0x40) << "the ticket pays commission";
}

TEST_P(CheckInNaPorta, TheCardMustBeAnActiveCardNotCheckedInYet)
{
    if (!Pronto()) return;
    // Taken before the dialog opens and compared after it closes, so one comparison covers all
    // four refusals.
    const QString antes = tabelas();
    const struct {
        const char *cartao, *mensagem;
    } casos[] = {
        {"5", "Desculpe, o atendimento 005 não é cartão."},
        {"101", "Desculpe, o atendimento 101 está inativo."},
        {"102", "Desculpe, o atendimento 102 já fez o procedimento de check in."},
        {"999", "Desculpe, atendimento 999 não cadastrado."},
    };
    qint32 lancamento = 0;
    const bool confirmou = abre(lancamento, [&](DialogoDeCheckIn *w) {
        // All cases run in one open dialog: each refusal must give the focus back to the card,
        // ready for the next number to be typed. The boxes are cleared first, otherwise caixas()
        // would still hold the previous message. The number appears padded to three digits, 5 as
        // 005.
        for (const auto &c : casos) {
            SCOPED_TRACE(c.cartao);
            boxes().clear();
            JanelaModal::Digita(w, u"edAtendimento"_s, u8(c.cartao));
            EXPECT_EQ(caixas(), u8(c.mensagem));
            EXPECT_TRUE(w->edAtendimento->hasFocus());
        }
        ciFecha(w);
    });
    // Leaving without any confirmed customer reports false, so the caller has no tab to move to.
    EXPECT_FALSE(confirmou);
    EXPECT_EQ(tabelas(), antes);
}

TEST_P(CheckInNaPorta, ACustomerAlreadyOnAnOpenTabIsRefusedAndANewOnePassesBesideTabsWithoutCustomer)
{
    if (!Pronto()) return;
    const QString antes = tabelas();
    qint32 lancamento = 0;
    abre(lancamento, [&](DialogoDeCheckIn *w) {
        // a short number is no telephone
        JanelaModal::Digita(w, u"edCodigo"_s, u"123456"_s);
        EXPECT_EQ(caixas(), u"Perdão, '123456' não é um número de telefone válido."_s);
        boxes().clear();
        // a registered customer by his telephone
        JanelaModal::Digita(w, u"edCodigo"_s, u"55551212"_s);
        EXPECT_EQ(caixas(), QString());
        EXPECT_EQ(w->tbParametros->FieldByName(u"Código"_s)->AsString(), u"40"_s);
        EXPECT_EQ(w->edNome->text(), u"JOAO DA SILVA"_s);
        EXPECT_EQ(w->edTelefones->text(), u"5555-1212"_s);

        // A null nome or telefone leaves what the dialog filled in from the customer. foco names
        // the control that must take the focus, the one holding the value in conflict.
        struct Caso {
            const char *cliente, *nome, *telefone, *mensagem, *foco;
        };
        // ANA (41) is on card 102's open tab, and each case meets her by one key alone. "/41" is
        // her code; 77778888 is an unknown number given her name; "/40" is JOAO, who is on no tab,
        // with his telephone replaced by her 6666-1212.
        const Caso casos[] = {
            {"/41", nullptr, nullptr, "Desculpe, você já tem um cliente com esse código nas vendas pendentes.", "edCodigo"},
            {"77778888", "ANA", nullptr, "Desculpe, você já tem um cliente com esse nome nas vendas pendentes.", "edNome"},
            {"/40", "JOAO DA SILVA", "6666-1212", "Desculpe, você já tem um cliente com esse telefone nas vendas pendentes.",
             "edTelefones"},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.cliente);
            boxes().clear();
            // Card, type and customer are typed again for each case, since a refusal leaves the
            // earlier values in the dialog.
            JanelaModal::Digita(w, u"edAtendimento"_s, u"100"_s);
            JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
            JanelaModal::Digita(w, u"edCodigo"_s, u8(c.cliente));
            if (c.telefone) JanelaModal::Digita(w, u"edTelefones"_s, u8(c.telefone));
            if (c.nome) JanelaModal::Digita(w, u"edNome"_s, u8(c.nome));
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(caixas(), u8(c.mensagem));
            EXPECT_EQ(QApplication::focusWidget(), JanelaModal::Controle(w, u8(c.foco)));
            // This covers the customers too: the second case describes a new one, and he must not
            // remain registered when the tab is refused.
            EXPECT_EQ(tabelas(), antes) << "nothing written";
        }
        // Table 5's open tab carries customer 0: a new customer is nobody on it.
        boxes().clear();
        // Card 100 and type 1 are still in the dialog from the last refused case, so only the
        // customer is replaced.
        JanelaModal::Digita(w, u"edCodigo"_s, u"77778888"_s);
        JanelaModal::Digita(w, u"edNome"_s, u"BIA"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(caixas(), QString());
        ciFecha(w);
    });
    // Joins the tab to the customer, so it proves at once that BIA was registered, with her number
    // formatted, and that card 100 carries her code.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos L INNER JOIN Clientes C ON L.Cliente = C.Código WHERE "
                    "(L.Atendimento = 100) AND (C.Nome = 'BIA') AND (C.Telefones = '7777-8888')"),
              1);
}

TEST_P(CheckInNaPorta, ATypeOutsideTheDoormansGroupsNeedsAnAuthoriserOfItsGroupsAndAReason)
{
    if (!Pronto()) return;
    qint32 lancamento = 0;
    const bool confirmou = abre(lancamento, [&](DialogoDeCheckIn *w) {
        JanelaModal::Digita(w, u"edAtendimento"_s, u"103"_s);
        JanelaModal::Digita(w, u"edCheckIn"_s, u"2"_s);
        // The session's mask 5 and CAMAROTE's mask 8 have no bit in common, which enables the
        // three authorisation fields.
        EXPECT_TRUE(w->edUsuario->isEnabled());
        EXPECT_TRUE(w->edSenha->isEnabled());
        EXPECT_TRUE(w->edMotivo->isEnabled());
        EXPECT_TRUE(w->edIngresso_Preco->text().isEmpty()) << "no ticket";
        JanelaModal::Digita(w, u"edCodigo"_s, u"99990000"_s);
        JanelaModal::Digita(w, u"edNome"_s, u"CARLA"_s);
        EXPECT_EQ(w->lcSexo->currentText(), u"Feminino"_s);
        // Confirmed with the authoriser still blank: some box must mention the missing user. Only
        // that word is checked, not the full message.
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(caixas().contains(u"Usuário"_s)) << caixas().toStdString();

        struct Caso {
            const char *usuario;
            QString senha;
            const char *mensagem;
        };
        // JOSE's right password fails on the group: his group 2 gives bit 4, and the type asks for
        // 8. The case with the right password has to precede the wrong one because of the wait
        // that follows a wrong password. An unknown name gets the same words as a wrong password.
        const Caso casos[] = {
            {"JOSE", ciSenhaBoa, "Desculpe, acesso não permitido para o usuário \"JOSE\" no check in: \"CAMAROTE\"."},
            // (a wrong password makes its user wait before the next try: not the authoriser's)
            {"JOSE", u"errada"_s, "Desculpe JOSE, o usuário ou a senha não conferem."},
            {"NINGUEM", ciSenhaBoa, "Desculpe NINGUEM, o usuário ou a senha não conferem."},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.usuario);
            boxes().clear();
            JanelaModal::Digita(w, u"edUsuario"_s, u8(c.usuario));
            JanelaModal::Digita(w, u"edSenha"_s, c.senha);
            JanelaModal::Digita(w, u"edMotivo"_s, u"ANIVERSARIANTE"_s);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(caixas(), u8(c.mensagem));
            EXPECT_TRUE(w->edUsuario->hasFocus());
            // SetUp gives card 103 no tab, so any row here would have come from a refused attempt.
            EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE Atendimento = 103"), 0);
        }
        boxes().clear();
        // Only the user and the password are typed again. The reason stays from the last refused
        // attempt, and it is the one expected in the memo below.
        JanelaModal::Digita(w, u"edUsuario"_s, u"GERENTE"_s);
        JanelaModal::Digita(w, u"edSenha"_s, ciSenhaBoa);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(caixas(), QString());
        // the next customer's row starts without an authoriser
        EXPECT_FALSE(w->edUsuario->isEnabled());
        EXPECT_TRUE(w->edUsuario->text().isEmpty());
        ciFecha(w);
    });
    ASSERT_TRUE(confirmou);
    const QVariantList tab = linhaDe("SELECT Código, CheckIn, Memorando FROM Lançamentos WHERE Atendimento = 103");
    ASSERT_EQ(tab.size(), 3);
    EXPECT_EQ(tab[0].toInt(), lancamento);
    EXPECT_EQ(tab[1].toInt(), 2);
    EXPECT_EQ(tab[2].toString(), u"ANIVERSARIANTE"_s) << "the reason is the tab's memo";
    // Type 2 has no Ingresso, so the tab opens without a round, unlike type 1's.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Pedidos WHERE Lançamento = :L", {lancamento}), 0) << "no ticket, no round";
}

// "H" on the open-tabs screen is the doorman's way in: the check-in typed there, the screen
// shows the card's new tab.
TEST_P(CheckInNaPorta, KeyHOnTheOpenTabsScreenChecksInAndTheScreenMovesToTheNewTab)
{
    if (!Pronto()) return;
    // Written before the screen is created, and the cached configuration is dropped straight
    // after, so that the screen reads this setting and not an older copy.
    Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"5"_s, u"PREÇO=0"_s);
    Funcoes::ResetConfig();
    FuncoesInfo::TInfoTipoAtendimento tipo;
    FuncoesInfo::GetInfoTipoAtendimento(-1, tipo);
    // Grants every access, so the outcome does not hang on MARIA's rights to the screen. Like the
    // till and the clock set below, it is global and is undone at the end of the test.
    TDireitos::UserAccessHook = [](const QString &, const QString &) { return true; };
    ImpressoraDoCaixa::Instala(std::make_unique<CaixaDaPortaria>());
    // A fixed clock keeps whatever the screen times independent of how fast the test runs.
    T_fmDSPreVendas::Relogio = [] { return qint64(1000); };
    auto *tela = new T_fmDSPreVendas;
    tela->show();
    tela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tela));
    // The key goes to the focused widget, so the tree must have the focus before H is pressed.
    tela->tvLancamentos->setFocus();
    qint32 aberto = 0;
    // Here the key press itself is the blocking call: it opens the dialog and returns only after
    // the script below has closed it.
    JanelaModal::Com<DialogoDeCheckIn>([&] { Teclado::Pressiona(Qt::Key_H, Qt::NoModifier, u"h"_s); },
                                       [&](DialogoDeCheckIn *w) {
                                           JanelaModal::Digita(w, u"edAtendimento"_s, u"100"_s);
                                           JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
                                           JanelaModal::Digita(w, u"edCodigo"_s, u"/40"_s);
                                           // the open till's day holds the ticket's date: go on
                                           boxes().answer(Funcoes::IDYES);
                                           Teclado::Pressiona(Qt::Key_F12);
                                           // The question about the orders' date may or may not
                                           // appear, so either no box or just that one is
                                           // accepted. The isEmpty test comes first so that last()
                                           // is never taken from an empty list.
                                           EXPECT_TRUE(boxes().shown().size() <= 1
                                                       && (boxes().shown().isEmpty()
                                                           || boxes().last().text.startsWith(u"Os pedidos terão"_s)))
                                               << caixas().toStdString();
                                           // The screen keeps the result to itself, so the tab's
                                           // code is read from the dialog while it is still open.
                                           aberto = w->Lancamento;
                                           ciFecha(w);
                                       });
    ASSERT_GT(aberto, 0);
    // The new tab is searched for under the first top-level node and must also be the current
    // item: showing it is not enough, the screen has to move to it.
    QTreeWidgetItem *no = tela->SubNodeFromLancamento2(tela->tvLancamentos->topLevelItem(0), aberto);
    ASSERT_NE(no, nullptr) << "the card's tab is on the screen";
    EXPECT_EQ(tela->tvLancamentos->currentItem(), no);
    // The screen goes before the clock, the till and the access hook that it may still use.
    delete tela;
    T_fmDSPreVendas::Relogio = [] { return qint64(1); };
    ImpressoraDoCaixa::Libera();
    TDireitos::UserAccessHook = {};
}

// ---------------------------------------------------------------------------------------------
// Two workstations

// A door checking card 100 in for the customer of TELEFONE and NOME: both doors have typed
// everything before either confirms. Prints whether it opened the tab or was told another
// connection did.
TEST(CheckInNaPortaEstacao, FazOCheckInDoCartao100)
{
    // This body runs in a child process started by StationProcess. In an ordinary run of the test
    // program it has no partner to wait for, so it skips.
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    // Declared first so that it is destroyed last, after all that uses the session. The child
    // inherits none of the parent's globals, so constants, session and dialogs are set up again
    // here.
    StationSession sessao;
    Constantes::InitConstantes();
    ciSessaoDaPortaria();
    DialogosDoAtendimento::Restaura();
    qint32 lancamento = 0;
    bool confirmou = false;
    JanelaModal::Com<DialogoDeCheckIn>([&] { confirmou = DialogosDoAtendimento::CheckIn(lancamento); },
                        [&](DialogoDeCheckIn *w) {
                            JanelaModal::Digita(w, u"edAtendimento"_s, u"100"_s);
                            JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
                            JanelaModal::Digita(w, u"edCodigo"_s, Station::Var(u"TELEFONE"_s));
                            JanelaModal::Digita(w, u"edNome"_s, Station::Var(u"NOME"_s));
                            // Both doors wait here with card 100 already typed and accepted, since
                            // neither has written yet. The clash can thus only show at F12, which
                            // is the moment under test.
                            EXPECT_TRUE(Station::WaitForStart());
                            Teclado::Pressiona(Qt::Key_F12);
                            const QString caixas = ScriptedMessageBoxes::current().texts().join(u'|');
                            // The parent looks for these exact words with the station's number,
                            // such as "station 1 ABRIU", so the text must change in both places.
                            // No box at all counts as the tab opened.
                            std::cout << "station " << Station::Role() << (caixas.isEmpty() ? " ABRIU" : " RECUSADA")
                                      << std::endl;
                            if (!caixas.isEmpty()) {
                                EXPECT_TRUE(caixas.contains(u"Lançamento modificado por outra conexão"_s))
                                    << caixas.toStdString();
                            }
                            ciFecha(w);
                        });
    // Holds for both outcomes: the winner returns true with a tab's code, the refused door false
    // with lancamento still 0.
    EXPECT_EQ(confirmou, lancamento > 0);
    FuncoesGrava::FinalizaFuncoesGrava();
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(CheckInNaPorta, TwoDoorsCheckingInOneCardAtOnceLeaveOneTabAndOneNewCustomer)
{
    if (!Pronto()) return;
    // Counted before the stations start; only the growth by one is checked afterwards.
    const int clientes = conta("SELECT COUNT(*) FROM Clientes");
    StationBarrier largada;
    // The two doors bring different telephones and names, so the rules on repeated customers
    // cannot refuse either one. The card is the only thing they contend for.
    StationProcess a(u"CheckInNaPortaEstacao.FazOCheckInDoCartao100"_s, db().connectionString(), 1,
                     {{u"TELEFONE"_s, u"11112222"_s}, {u"NOME"_s, u"LUCAS"_s}}, &largada);
    StationProcess b(u"CheckInNaPortaEstacao.FazOCheckInDoCartao100"_s, db().connectionString(), 2,
                     {{u"TELEFONE"_s, u"33335555"_s}, {u"NOME"_s, u"MARINA"_s}}, &largada);
    a.Start();
    b.Start();
    // Lets the doors go only once both have reached their wait. If one never arrives, both are
    // abandoned and their output is shown.
    ASSERT_TRUE(largada.Release(2)) << qPrintable(a.Abandon()) << qPrintable(b.Abandon());
    EXPECT_TRUE(a.Finish()) << qPrintable(a.Output());
    EXPECT_TRUE(b.Finish()) << qPrintable(b.Output());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE (Atendimento = 100) AND (DataDeEmissão IS NULL)"), 1);
    // Both doors had a new customer to register. The refused one's must vanish with its tab, which
    // gives + 1 and not + 2.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Clientes"), clientes + 1) << "the door refused keeps no new customer";
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos L INNER JOIN Clientes C ON L.Cliente = C.Código "
                    "WHERE (L.Atendimento = 100) AND (C.Nome IN ('LUCAS', 'MARINA'))"),
              1);
    // Either door may win, so the two outcomes are summed: one opened and one refused, whichever
    // station it was.
    const int abriram = int(a.Output().contains(u"station 1 ABRIU"_s)) + int(b.Output().contains(u"station 2 ABRIU"_s));
    const int recusadas =
        int(a.Output().contains(u"station 1 RECUSADA"_s)) + int(b.Output().contains(u"station 2 RECUSADA"_s));
    EXPECT_EQ(abriram, 1) << qPrintable(a.Output()) << qPrintable(b.Output());
    EXPECT_EQ(recusadas, 1);
}

// Another workstation raising type 1's ticket to 25.00 in the register.
TEST(CheckInNaPortaEstacao, MudaOPrecoDoIngresso)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession sessao;
    Constantes::InitConstantes();
    Funcoes::InfoSessao().CaixaAlta = false;
    // Waits before opening the register. The parent has by then read type 1 at 20.00 and starts
    // this station only afterwards.
    ASSERT_TRUE(Station::WaitForStart());
    auto *registro = new T_fmDBCheckIns;
    // The form is deleted by hand below, so closing it must not delete it as well.
    registro->setAttribute(Qt::WA_DeleteOnClose, false);
    registro->show();
    registro->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(registro));
    // Ctrl+M, the code and F12 bring type 1 into editing. The state is asserted before the price
    // is touched, so that a failed search is not mistaken for a failed save.
    QTest::keySequence(registro, QKeySequence(Qt::CTRL | Qt::Key_M));
    QApplication::processEvents();
    registro->edCodigo->setFocus(Qt::OtherFocusReason);
    registro->edCodigo->selectAll();
    Teclado::Digita(u"1"_s);
    Teclado::Pressiona(Qt::Key_F12);
    QApplication::processEvents();
    ASSERT_EQ(registro->tbDados->State(), dsEdit) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    registro->edIngresso_Preco->setFocus(Qt::OtherFocusReason);
    // Selects the old price so that 25 replaces it instead of being added to its digits.
    registro->edIngresso_Preco->selectAll();
    Teclado::Digita(u"25"_s);
    // The second F12 saves the record; the first one only fetched it. A refusal would show as a
    // box, which the next check rules out.
    Teclado::Pressiona(Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_TRUE(ScriptedMessageBoxes::current().texts().isEmpty())
        << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    delete registro;
    FuncoesInfo::FinalizaFuncoesInfo();
}

TEST_P(CheckInNaPorta, ATypeChangedAtAnotherStationReachesTheNextCheckIn)
{
    if (!Pronto()) return;
    // This station reads type 1 first, at 20.00.
    qint32 lancamento = 0;
    // Makes this process load type 1 while it still costs 20.00, so that an old copy is there to
    // be mistaken for the current one. The dialog is left without confirming, so card 100 stays
    // free.
    abre(lancamento, [&](DialogoDeCheckIn *w) {
        JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
        EXPECT_EQ(w->edIngresso_Preco->text(), u"20,00"_s);
        ciFecha(w);
    });
    StationBarrier largada;
    StationProcess outra(u"CheckInNaPortaEstacao.MudaOPrecoDoIngresso"_s, db().connectionString(), 1, {}, &largada);
    outra.Start();
    ASSERT_TRUE(largada.Release(1)) << qPrintable(outra.Abandon());
    ASSERT_TRUE(outra.Finish()) << qPrintable(outra.Output());
    // Checks the stored price first, so that a station that failed to save is told apart from a
    // check-in that shows a stale price.
    ASSERT_EQ(Funcoes::VarAsCurrency(linhaDe("SELECT Ingresso_Preço FROM CheckIns WHERE Código = 1").value(0)),
              Currency::fromDouble(25));

    const bool confirmou = abre(lancamento, [&](DialogoDeCheckIn *w) {
        JanelaModal::Digita(w, u"edAtendimento"_s, u"100"_s);
        JanelaModal::Digita(w, u"edCheckIn"_s, u"1"_s);
        // The test resets no cache between the two dialogs, so the check-in itself has to notice
        // the change.
        EXPECT_EQ(w->edIngresso_Preco->text(), u"25,00"_s);
        JanelaModal::Digita(w, u"edCodigo"_s, u"/40"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(caixas(), QString());
        ciFecha(w);
    });
    ASSERT_TRUE(confirmou);
    // The price charged is read as well as the one displayed: 1 x 25.00 must reach the ticket's
    // item in the tab.
    EXPECT_EQ(Funcoes::VarAsCurrency(linhaDe("SELECT R.PreçoTotal FROM Pedidos P INNER JOIN Pedidos_Produtos R ON "
                                             "P.Código = R.Pedido WHERE P.Lançamento = :L",
                                             {lancamento})
                                         .value(0)),
              Currency::fromDouble(25));
    EXPECT_EQ(conta("SELECT COUNT(*) FROM Lançamentos WHERE (Código = :L) AND (Cliente = 40)", {lancamento}), 1);
}

// Gives the TEST_P bodies above their engines; without it they would not run. The
// CheckInNaPortaEstacao tests are plain TESTs, so a StationProcess can start them by a fixed name
// with no engine in it.
INSTANTIATE_ENGINES(CheckInNaPorta);
