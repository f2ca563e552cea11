// The bill dialog typed as a cashier types it, on both engines: the discount's percentage and
// value following each other, a discount above the bill refused, the supervisor's
// authorisation written with the bill or not at all, the reprint reason, the guests counted
// in detail and the grouped bill of the tabs held by this station. The cash printer is the
// text printer writing into a file of a private spool folder.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Autorizacao.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/FuncoesRestaurante.h"
#include "tabs/fmDSPreVendasImprimirConta.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DialogosDoAtendimento::TConta;

namespace {

// Expected amounts are written as text with a decimal point, so they compare as exact Currency
// values and never pass through a double. The amounts typed into the dialog use a comma instead.
Currency valorDe(const char *texto) { return Currency::fromString(QString::fromUtf8(texto)); }

} // namespace

// Table 15 (tab 10000, eight beers of 10.00: 80.00) and table 16 (tab 10001, 20.00), both
// with the service charge; the station's open cash session 70 on a 40-column text printer;
// discounts permitted.
class ContaDialogo : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only ends that function, so this one has to
        // return by itself before it touches the connection.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The totals the tests rely on come from the two product lines: 8 x 10 = 80 on tab 10000
        // and 2 x 10 = 20 on tab 10001. Both tabs start with Status 64, the value the tests later
        // expect to find untouched or joined by 32.
        for (const char *sql : {
                 "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Tipo) VALUES ('1.01', 'VENDAS', '101', 1, 16)",
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Fornecedores (Código, Nome, Vendedor) VALUES (8, 'MARIA', 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (1, 'CHOPE', 'P', 1, 'UN', 'UN', 'I', 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 15, 1, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 16, 1, 0)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Histórico, Status) "
                 "VALUES (10000, 1, 17, 15, '0', '1.01', 64)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Histórico, Status) "
                 "VALUES (10001, 1, 17, 16, '0', '1.01', 64)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (1, 10000, -1, 1)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (2, 10001, -1, 1)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Status) "
                 "VALUES (1, 1, 0, 1, 8, 10, 80, 64)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Preço, PreçoTotal, Status) "
                 "VALUES (2, 1, 0, 1, 2, 10, 20, 64)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // Both settings are written before modo(0), because modo ends in ResetConfig and that one
        // call then covers all three.
        Funcoes::WriteSystemConfig(0, Funcoes::SC_ATENDIMENTOSX(1), u"1"_s, u"PREÇO=0"_s);
        Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"PermitirDescontos"_s, 1);
        modo(0);
        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        // s refers to the live session record, while sessao_ is a copy of it taken before the
        // changes below. TearDown assigns the copy back.
        sessao_ = s;
        s.Sessao = 70;
        s.CodigoDoUsuario = u"8"_s;
        s.NomeDoUsuario = u"MARIA"_s;

        // The spool comes before the printer, since arquivo() builds the printer's path from the
        // spool's folder.
        ASSERT_TRUE(spool_.Instala());
        auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40"_s, 1);
        // The printer gets the same session number as InfoSessao above, 70. The grouped bill test
        // also writes 70 into the tabs it wants to be held by this station.
        caixa->Sessao = 70;
        ImpressoraDoCaixa::Instala(std::move(caixa));
        // Stands in for the supervisor's password dialog. Each request is kept in pedidos_ with
        // the right before the message, unlike the parameter order, and a refusal returns without
        // filling the authorisation. The lambda captures this, so TearDown has to remove it before
        // the fixture is gone.
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &a) {
            pedidos_ << QStringList{local, procedimento, direito, mensagem};
            if (!autoriza_) return false;
            a = {local, procedimento, u"GERENTE"_s, u"CLIENTE ANTIGO"_s, mensagem + u"Motivo: CLIENTE ANTIGO"_s};
            return true;
        });
        // Starts the count of message boxes at zero, because several tests compare the complete
        // list of texts.
        boxes().clear();
    }
    void TearDown() override
    {
        // After a skip SetUp returned early and installed nothing, so only the base class has
        // something to undo.
        if (!IsSkipped()) {
            fmDLSenha::SetSabeDaSenha({});
            DialogosDoAtendimento::Restaura();
            // This hook and the password one are static and hold lambdas that point into the
            // fixture. Left in place, they would run in a later test on a destroyed object.
            FuncoesRestaurante::AntesDeGravarAConta = {};
            // The printer writes into a file of the spool folder, so it is released before the
            // folder is uninstalled.
            ImpressoraDoCaixa::Libera();
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesInfo::TInfoTipoAtendimento vazio;
            FuncoesInfo::GetInfoTipoAtendimento(-1, vazio);
            FuncoesGerais::Esvazia();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // An empty result is how the tests state that no message appeared. Otherwise the joined texts
    // serve as the failure output.
    QString caixas() const { return ScriptedMessageBoxes::current().texts().join(u'|'); }

    // SetUp passes 0 and the tests about the guests pass 1. Call it before opening the dialog, as
    // both of those tests do.
    void modo(int contar)
    {
        Funcoes::WriteSystemConfig(0, Funcoes::SC_RESTAURANTE, u"ContarOsClientes"_s, contar);
        Funcoes::ResetConfig();
    }
    QString arquivo() const { return spool_.Pasta() + u"/caixa.prn"_s; }
    // A file that cannot be opened gives an empty string, so "never printed" and "printed nothing"
    // look the same to the tests.
    QString impresso() const
    {
        QFile f(arquivo());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // nome is pasted into the statement and only the tab's code is bound. That is why a test can
    // pass an expression such as CAST(Abatimento * 100 AS INTEGER) as well as a column.
    QVariant coluna(qint32 lancamento, const char *nome)
    {
        return DataBase::ResultQuery(u8("SELECT ") + u8(nome) + u8(" FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento});
    }
    // Counts over the whole table and not per tab, so a test must know of every earlier step that
    // wrote the same procedure name.
    int auditorias(const char *procedimento)
    {
        return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = :P"), QVariantList{u8(procedimento)})
            .toInt();
    }
    // The bills handed to the printing routine instead of printing them.
    void anotaContas()
    {
        // From here on the bills end up in contas_ and not in the spool file, so such tests check
        // contas_ and not impresso(). The hook stays until Restaura in TearDown.
        DialogosDoAtendimento::ImprimaConta = [this](const TConta &c) { contas_ << c; };
    }

    // The bill dialog opened as the screen opens it, acao typed into it.
    bool abre(qint32 &numero, const std::function<void(T_fmDSPreVendasImprimirConta *)> &acao)
    {
        bool impresso = false;
        JanelaModal::Com<T_fmDSPreVendasImprimirConta>(
            [&] { impresso = DialogosDoAtendimento::ImprimirConta(numero, false); }, acao);
        return impresso;
    }
    // Reads the dialog's parameter record and not the edit box, so the tests compare the stored
    // amount and not its formatting.
    static Currency valor(T_fmDSPreVendasImprimirConta *w, const char *campo)
    {
        return w->tbParametros->FieldByName(u8(campo))->AsCurrency();
    }
    // Does nothing once F12 has closed the dialog. The second Escape is for a dialog that is still
    // open after the first. Every action ends with this call, so that the modal call in abre can
    // return.
    static void fecha(QWidget *w)
    {
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }

    // One entry per authorisation asked, in the order local, procedure, right, message. It is not
    // emptied between the steps of a test.
    QList<QStringList> pedidos_;
    QList<TConta> contas_;
    // What the simulated supervisor answers. A test sets it to false to have the request refused.
    bool autoriza_ = true;
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

TEST_P(ContaDialogo, ThePercentageGivesTheDiscountAndTheDiscountAdjustsThePercentage)
{
    if (IsSkipped()) return;
    qint32 numero = 0;
    const bool impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        // The table is typed as 15 and shown padded to three digits. Its total of 80 is the base
        // of every percentage below.
        JanelaModal::Digita(w, u"edAtendimento"_s, u"15"_s);
        EXPECT_EQ(w->edAtendimento->text(), u"015"_s);
        EXPECT_EQ(valor(w, "Total"), valorDe("80"));
        EXPECT_FALSE(w->edTotal->isEnabled());
        EXPECT_FALSE(w->edDesconto->isEnabled()) << "a value is typed after a percentage";
        EXPECT_FALSE(w->edMotivo->isEnabled()) << "a first print asks no reason";

        struct Caso {
            const char *controle, *digitado, *percentual, *desconto;
        };
        // The cases run in this order in one dialog, each starting from the values the previous
        // one left. A percentage has to be first, because the value field is disabled until one is
        // typed. A typed value is kept as it is: 7,00 gives 8.8 %, which would be 7.04 if it were
        // calculated back.
        const Caso casos[] = {
            {"edDescontoPercentual", "10", "10", "8"},
            {"edDesconto", "7,00", "8.8", "7"},       // 8.75 % rounded up to the tenth
            {"edDesconto", "6,66", "8.4", "6.66"},    // 8.325 %
            {"edDescontoPercentual", "12,5", "12.5", "10"},
            {"edDesconto", "80,00", "100", "80"},
            {"edDescontoPercentual", "0,33", "0.33", "0.26"},   // 0.264 cut to the cent
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(std::string(c.controle) + " " + c.digitado);
            JanelaModal::Digita(w, QString::fromLatin1(c.controle), QString::fromUtf8(c.digitado));
            EXPECT_EQ(valor(w, "DescontoPercentual"), valorDe(c.percentual));
            EXPECT_EQ(valor(w, "Desconto"), valorDe(c.desconto));
        }
        EXPECT_EQ(caixas(), QString());

        // more than the bill is refused and the value stays
        JanelaModal::Digita(w, u"edDesconto"_s, u"7,00"_s);
        // The old 7,00 is selected so that 81,00 replaces it, one real above the bill of 80. The
        // Tab that leaves the field brings the refusal.
        w->edDesconto->setFocus(Qt::OtherFocusReason);
        w->edDesconto->selectAll();
        Teclado::Digita(u"81,00"_s);
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_EQ(boxes().texts(), QStringList{u8("Desculpe, o desconto não pode ser superior ao valor da conta")});
        // Both fields return to the last accepted pair, so the refused 81,00 leaves no trace in
        // the percentage either.
        EXPECT_EQ(valor(w, "Desconto"), valorDe("7"));
        EXPECT_EQ(valor(w, "DescontoPercentual"), valorDe("8.8"));
        fecha(w);
    });
    // The dialog was left by Escape. No supervisor was asked although a discount had been typed,
    // so the request belongs to the confirmation and not to the typing.
    EXPECT_FALSE(impressa);
    EXPECT_TRUE(pedidos_.isEmpty());
    EXPECT_EQ(coluna(10000, "Status").toInt(), 64);
}

// The supervisor sees the tab and the discount; the authorisation's audit row goes with the
// bill's changes, and a bill that fails (another station took the tab meanwhile) leaves
// neither the discount nor the audit row, nor anything printed.
TEST_P(ContaDialogo, TheAuthorisedDiscountIsWrittenWithTheBillOrNotAtAll)
{
    if (IsSkipped()) return;
    // Plays the other station: it puts a foreign connection number, 99, on the tab while the bill
    // is being saved.
    FuncoesRestaurante::AntesDeGravarAConta = [this](qint32 lancamento) {
        conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 99 WHERE Código = :L"), {lancamento});
    };
    qint32 numero = 0;
    bool impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        JanelaModal::Digita(w, u"edAtendimento"_s, u"15"_s);
        JanelaModal::Digita(w, u"edDescontoPercentual"_s, u"10"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(boxes().texts().size(), 1) << caixas().toStdString();
        // The dialog stays open with exactly one message, so the cashier can see why the bill was
        // not accepted.
        EXPECT_TRUE(boxes().texts()[0].contains(u8("Lançamento modificado por outra conexão"))) << caixas().toStdString();
        fecha(w);
    });
    EXPECT_FALSE(impressa);
    ASSERT_EQ(pedidos_.size(), 1);
    // The first three parts are compared exactly. Of the message only the end is checked, where 10
    // % of 80.00 appears as 8.00.
    EXPECT_EQ(pedidos_[0].mid(0, 3), (QStringList{u8("Lançamentos"), u"Desconto"_s, u"opVendasDsc"_s}));
    EXPECT_TRUE(pedidos_[0][3].endsWith(u8("DESCONTO:\n10,00% R$       8,00\n"))) << pedidos_[0][3].toStdString();
    // The supervisor had agreed, yet the audit row, the discount and the status change are all
    // absent, and the spool is empty.
    EXPECT_EQ(auditorias("Desconto"), 0);
    EXPECT_TRUE(coluna(10000, "Abatimento").isNull());
    EXPECT_EQ(coluna(10000, "Status").toInt(), 64);
    EXPECT_TRUE(impresso().isEmpty());

    // the same bill once the tab is left alone
    FuncoesRestaurante::AntesDeGravarAConta = {};
    boxes().clear();
    impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        JanelaModal::Digita(w, u"edAtendimento"_s, u"15"_s);
        JanelaModal::Digita(w, u"edDescontoPercentual"_s, u"10"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    EXPECT_TRUE(impressa);
    // numero returns the code of the billed tab, not the table number 15 that was typed.
    EXPECT_EQ(numero, 10000);
    EXPECT_EQ(caixas(), QString());
    // The amount is compared in whole cents, 8.00 x 100 = 800, so the decimal type an engine
    // returns does not matter.
    EXPECT_EQ(coluna(10000, "CAST(Abatimento * 100 AS INTEGER)").toInt(), 800);
    EXPECT_EQ(coluna(10000, "Abatimento_Percentual").toDouble(), 10);
    // Printing adds 32 and keeps 64, which makes 96. The next tests write 96 directly to get a tab
    // that was already billed.
    EXPECT_EQ(coluna(10000, "Status").toInt(), 64 | 32);
    EXPECT_EQ(auditorias("Desconto"), 1);
    // under the logged-in user
    EXPECT_TRUE(DataBase::ResultQuery(u8("SELECT Usuário FROM Auditoria WHERE Procedimento2 = 'Desconto'")).isNull());
    EXPECT_TRUE(impresso().contains(u"CHOPE"_s)) << impresso().toStdString();

    // a refused authorisation keeps the dialog open, silently, and prints nothing
    autoriza_ = false;
    // Replaces the real printing, because the spool file already holds the bill of table 15 and
    // could no longer show that nothing was printed.
    anotaContas();
    boxes().clear();
    impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        JanelaModal::Digita(w, u"edAtendimento"_s, u"16"_s);
        JanelaModal::Digita(w, u"edDescontoPercentual"_s, u"5"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible());
        fecha(w);
    });
    EXPECT_FALSE(impressa);
    EXPECT_EQ(caixas(), QString());
    EXPECT_TRUE(contas_.isEmpty());
}

TEST_P(ContaDialogo, APrintedBillRequiresTheReasonOfTheReprint)
{
    if (IsSkipped()) return;
    anotaContas();
    // The tab is made billed (64 + 32 = 96) and loses its own waiter. The 7 expected at the end
    // can then only come from the round updated below.
    conn().Execute(u8("UPDATE Lançamentos SET Status = 96, Vendedor = NULL WHERE Código = 10000"));
    conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Vendedor, Garçon, Ativo) VALUES (7, 'CARLOS', 1, 1, 1)"));
    conn().Execute(u8("UPDATE Pedidos SET Vendedor = 7 WHERE Código = 1"));
    qint32 numero = 15;
    const bool impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        // the screen's number is proposed, selected
        w->edAtendimento->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(w->edAtendimento->selectedText(), u"15"_s);
        Teclado::Pressiona(Qt::Key_Tab);
        EXPECT_TRUE(w->edMotivo->isEnabled());
        // Confirming without a reason is refused with one message that names the field, and the
        // dialog stays open for the second attempt.
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(boxes().texts().size(), 1);
        EXPECT_TRUE(boxes().texts()[0].contains(u"Motivo"_s)) << caixas().toStdString();
        JanelaModal::Digita(w, u"edMotivo"_s, u8("CLIENTE PERDEU A CONTA"));
        Teclado::Pressiona(Qt::Key_F12);
        fecha(w);
    });
    EXPECT_TRUE(impressa);
    ASSERT_EQ(contas_.size(), 1);
    const TConta &c = contas_[0];
    EXPECT_EQ(c.Lancamento, 10000);
    EXPECT_TRUE(c.Final);
    EXPECT_TRUE(c.ComTaxaDeServico);
    EXPECT_FALSE(c.Detalhado);
    EXPECT_EQ(c.Motivo, u8("CLIENTE PERDEU A CONTA"));
    EXPECT_EQ(c.Vendedor, 7) << "the one waiter of the tab's rounds";
    // No discount was typed, so a reprint carries its reason but no supervisor's authorisation.
    EXPECT_FALSE(c.Autorizacao.has_value());
}

TEST_P(ContaDialogo, GuestsCountedInDetailProposeTheRestAndMustAddUp)
{
    if (IsSkipped()) return;
    anotaContas();
    modo(1);
    qint32 numero = 10000;
    const bool impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        // The field also takes the tab's code: 10000 is resolved to table 15 and shown as 015.
        JanelaModal::Digita(w, u"edAtendimento"_s, u"10000"_s);
        EXPECT_EQ(w->edAtendimento->text(), u"015"_s);
        // The detailed counts are closed until the number of guests is known, so edPessoas has to
        // be typed first.
        EXPECT_FALSE(w->edHomens->isEnabled());
        JanelaModal::Digita(w, u"edPessoas"_s, u"4"_s);
        JanelaModal::Digita(w, u"edHomens"_s, u"2"_s);
        JanelaModal::Digita(w, u"edMulheres"_s, u"1"_s);
        // the children entered empty: the one person left, selected
        EXPECT_EQ(QApplication::focusWidget(), w->edCriancas);
        // The proposal is what is left of the total: 4 - 2 - 1 = 1.
        EXPECT_EQ(w->edCriancas->selectedText(), u"1"_s);
        // Overwriting the proposal with 0 makes the sum 2 + 1 + 0 = 3 against 4 guests, which F12
        // must refuse.
        JanelaModal::Digita(w, u"edCriancas"_s, u"0"_s);
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_EQ(boxes().texts(),
                  QStringList{u8("Perdão, não é possível validar os dados pois o campo 'Pessoas' deve ser igual à soma "
                                 "dos campos 'Homens', 'Mulheres' e 'Crianças'.")});
        EXPECT_TRUE(w->isVisible());
        JanelaModal::Digita(w, u"edCriancas"_s, u"1"_s);
        Teclado::Pressiona(Qt::Key_F12);
        fecha(w);
    });
    EXPECT_TRUE(impressa);
    ASSERT_EQ(contas_.size(), 1);
    EXPECT_EQ(QList<int>({contas_[0].Homens, contas_[0].Mulheres, contas_[0].Criancas}), QList<int>({2, 1, 1}));
}

TEST_P(ContaDialogo, AGroupedBillTakesOnlyTheWaiterAndTheReason)
{
    if (IsSkipped()) return;
    anotaContas();
    modo(1);
    // 70 is this station's session number from SetUp. Written on both tabs, it makes them the ones
    // this station holds and so the content of the grouped bill.
    conn().Execute(u8("UPDATE Lançamentos SET ConexãoDaEmissão = 70 WHERE Código IN (10000, 10001)"));
    conn().Execute(u8("UPDATE Lançamentos SET Status = 96 WHERE Código = 10001"));
    // A numero of -1 asks for the grouped bill instead of a single tab.
    qint32 numero = -1;
    const bool impressa = abre(numero, [&](T_fmDSPreVendasImprimirConta *w) {
        // The guest fields are closed here even though modo(1) turned the detailed count on,
        // because these values belong to a single tab.
        for (QWidget *c : std::initializer_list<QWidget *>{w->edAtendimento, w->chTaxaDeServico, w->edDescontoPercentual,
                                                           w->edDesconto, w->chAnalitica, w->edPessoas, w->edHomens,
                                                           w->edMulheres, w->edCriancas})
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        // one of the tabs was billed before
        EXPECT_TRUE(w->edMotivo->isEnabled());
        JanelaModal::Digita(w, u"edMotivo"_s, u8("CONFERENCIA DA MESA"));
        Teclado::Pressiona(Qt::Key_F12);
        fecha(w);
    });
    EXPECT_TRUE(impressa) << caixas().toStdString();
    // No single tab stands for the group, so both numero and the bill's Lancamento are 0, and the
    // discount is passed on as -1.
    EXPECT_EQ(numero, 0);
    ASSERT_EQ(contas_.size(), 1);
    EXPECT_EQ(contas_[0].Lancamento, 0);
    EXPECT_EQ(contas_[0].PercentualDeDesconto, -1);
    EXPECT_EQ(contas_[0].Motivo, u8("CONFERENCIA DA MESA"));
    EXPECT_TRUE(contas_[0].Final);
}

// The TEST_P cases above are only patterns. This line creates the runs for each engine.
INSTANTIATE_ENGINES(ContaDialogo);
