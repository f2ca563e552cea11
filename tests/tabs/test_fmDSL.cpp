// The order-line entry window typed as an operator types an order: the product box with its
// quantity, the quantity proposed or weighed, the quantity checks, the newest line on top and
// the order written in item order, the totals, the order without lines, the renumbering by
// product code and the order-line records with the components of a composition, on both
// engines. A small descendant notes what its save was given.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "cash/FuncoesCaixaBalanca.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/DataSet.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesInfo.h"
#include "records/FuncoesPedidos.h"
#include "shell/DBControls.h"
#include "shell/DBCtrlGrid2.h"
#include "shell/FuncoesForm.h"
#include "tabs/fmDSL.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A sale window whose save notes the records it builds from the lines.
class PedidoDeTeste : public T_fmDSL {
public:
    int Gravacoes = 0;
    FuncoesGrava::TAInfoPedido_Produto Gravados;
    Currency TotalGravado;

protected:
    void FormCreate() override
    {
        Finalidade = FuncoesBusca::fiVenda;
        T_fmDSL::FormCreate();
    }
    void Gravar() override
    {
        ++Gravacoes;
        GetItensDoPedido(Gravados, -1, 1, TotalGravado, 0);
    }
};

Currency Reais(double valor) { return Currency::fromDouble(valor); }


} // namespace

class EntradaDePedidos : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                 "(1254, 'CHOPE', 'P', 1, 'UN', 'UN', 8.5)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                 "(10, 'ÁGUA', 'P', 1, 'UN', 'UN', 3)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                 "(20, 'SUCO', 'P', 1, 'UN', 'UN', 6.25)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Fracionado) VALUES "
                 "(30, 'QUEIJO', 'P', 1, 'KG', 'KG', 40, 1)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Status) VALUES "
                 "(40, 'VASILHAME', 'P', 1, 'UN', 'UN', 5, 16384)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda) VALUES "
                 "(50, 'HAMBÚRGUER', 'C', 1, 'UN', 'UN', 18)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Disponível) VALUES "
                 "(51, 'PÃO', 'I', 1, 'UN', 'UN', 0)",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Disponível, Fracionado) VALUES "
                 "(52, 'CARNE', 'I', 1, 'KG', 'KG', 0, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (50, 51, 1)",
                 "INSERT INTO Produtos_Composições (Produto, Produto2, QDE) VALUES (50, 52, 0.15)",
             })
            conn().Execute(u8(sql));
        Funcoes::ResetConfig();
        // The description box shows the product's name as the program wires it.
        FuncoesBusca::FieldForControl = [](QObject *control) -> TField * {
            auto *widget = qobject_cast<QWidget *>(control);
            return widget ? FuncoesForm::FieldForControl(widget) : nullptr;
        };
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            delete form_.data();
            FuncoesBusca::FieldForControl = {};
            FuncoesPedidos::FinalizaFuncoesPedidos();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    PedidoDeTeste *abre(bool perguntarImpressao = false)
    {
        form_ = new PedidoDeTeste;
        form_->PerguntarImpressao = perguntarImpressao;
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_));
        // Into the grid as by Tab: its first line starts at once.
        form_->edProduto->setFocus(Qt::TabFocusReason);
        return form_;
    }
    TField *campo(const char *nome) { return form_->tbProdutos->FieldByName(u8(nome)); }
    QVariant naLinha(int linha, const char *nome) { return form_->tbProdutos->RowValue(linha, campo(nome)); }
    // A product typed into the product box of the line being typed, then Enter.
    void produto(const QString &texto)
    {
        ASSERT_TRUE(form_->edProduto->hasFocus());
        Teclado::DigitaTeclas(texto);
        Teclado::Pressiona(Qt::Key_Return);
    }
    // A whole line as "2*1254": the product with its quantity, then Down ends the line.
    void linha(const QString &texto)
    {
        produto(texto);
        Teclado::Pressiona(Qt::Key_Down);
    }

    QPointer<PedidoDeTeste> form_;
};

TEST_P(EntradaDePedidos, QuantidadeDigitadaComOProdutoOuProposta)
{
    PedidoDeTeste *f = abre();
    ASSERT_EQ(f->tbProdutos->State(), dsInsert);

    // A quantity typed with the product fills the line and the quantity box is skipped.
    produto(u"5*1254"_s);
    EXPECT_EQ(campo("Produto")->AsInteger(), 1254);
    EXPECT_EQ(campo("Descrição")->AsString(), u"CHOPE"_s);
    EXPECT_DOUBLE_EQ(campo("QDE")->AsFloat(), 5);
    EXPECT_EQ(campo("Total")->AsCurrency(), Reais(42.5));
    EXPECT_TRUE(f->edPreco->hasFocus());
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(f->tbProdutos->RecordCount(), 2);

    // The product alone clears the quantity; the quantity box then proposes 1.
    produto(u"1254"_s);
    EXPECT_TRUE(f->edQDE->hasFocus());
    EXPECT_EQ(f->edQDE->text(), u"1"_s);
    EXPECT_EQ(f->edQDE->selectedText(), u"1"_s);
    Teclado::DigitaTeclas(u"3"_s);
    Teclado::Pressiona(Qt::Key_Return);
    EXPECT_TRUE(f->edPreco->hasFocus());
    EXPECT_DOUBLE_EQ(campo("QDE")->AsFloat(), 3);
    EXPECT_EQ(campo("Total")->AsCurrency(), Reais(25.5));
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
}

TEST_P(EntradaDePedidos, QuantidadesRecusadas)
{
    PedidoDeTeste *f = abre();
    const struct {
        const char *produto;
        const char *qde;
        const char *mensagem;   // nullptr: taken
    } casos[] = {
        {"1254", "1,5", "O produto informado não aceita quantidade fracionada."},
        {"1254", "-1", "Desculpe, -1 não é um valor válido para o campo 'QDE'.\nA faixa de valores pemitida é de 0 a "},
        {"30", "1,5", nullptr},   // sold by weight
        {"40", "-1", nullptr},    // a returnable container may be given back
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.produto) + " " + c.qde);
        boxes().clear();
        produto(QString::fromLatin1(c.produto));
        ASSERT_TRUE(f->edQDE->hasFocus());
        f->edQDE->selectAll();
        Teclado::DigitaTeclas(QString::fromLatin1(c.qde));
        Teclado::Pressiona(Qt::Key_Down);
        if (c.mensagem) {
            ASSERT_EQ(boxes().shown().size(), 1);
            EXPECT_TRUE(boxes().last().text.startsWith(u8(c.mensagem))) << boxes().last().text.toStdString();
            EXPECT_EQ(f->tbProdutos->State(), dsInsert);
            // Esc gives the line up and the next product is typed into a fresh one.
            Teclado::Pressiona(Qt::Key_Escape);
            EXPECT_EQ(f->tbProdutos->State(), dsBrowse);
            f->edProduto->setFocus(Qt::TabFocusReason);
            if (f->tbProdutos->State() != dsInsert) f->cgProdutos->DoKey(gkInsert);
            f->edProduto->setFocus(Qt::TabFocusReason);
        } else {
            EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
            EXPECT_EQ(naLinha(1, "Produto").toInt(), QString::fromLatin1(c.produto).toInt());
            EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(naLinha(1, "QDE")), QLocale().toDouble(QString::fromLatin1(c.qde)));
        }
    }
}

TEST_P(EntradaDePedidos, LinhasNoTopoGravadasEmOrdemComTotais)
{
    PedidoDeTeste *f = abre(true);
    linha(u"2*1254"_s);
    linha(u"1*10"_s);
    linha(u"3*20"_s);

    // The newest line on top, under a blank one waiting for the next product.
    ASSERT_EQ(f->tbProdutos->RecordCount(), 4);
    EXPECT_EQ(f->tbProdutos->State(), dsInsert);
    EXPECT_EQ(f->tbProdutos->RecNo(), 1);
    EXPECT_TRUE(f->edProduto->hasFocus());
    EXPECT_TRUE(f->edProduto->text().isEmpty());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(naLinha(i, "Seqüencial").toInt(), 4 - i);
    EXPECT_EQ(f->tbPedidos->FieldByName(u"SubTotal"_s)->AsCurrency(), Reais(38.75));
    EXPECT_EQ(f->tbPedidos->FieldByName(u"Itens"_s)->AsInteger(), 6);
    EXPECT_EQ(f->edItens->text(), u"6"_s);
    EXPECT_EQ(f->UltimoItem, 4);

    // F12 confirms: the blank line is dropped, the question answered No, and the save gets the
    // lines in item order.
    boxes().answer(Funcoes::IDNO);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(f->Gravacoes, 1);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u"Você deseja imprimir a nota de pedido?"_s);
    EXPECT_FALSE(f->ImprimirNota);
    ASSERT_EQ(f->Gravados.size(), 3);
    const struct {
        int produto;
        double qde;
        double total;
    } esperados[] = {{1254, 2, 17}, {10, 1, 3}, {20, 3, 18.75}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f->Gravados[i].Item, i + 1);
        EXPECT_EQ(f->Gravados[i].SubItem, 0);
        EXPECT_EQ(f->Gravados[i].Produto, esperados[i].produto);
        EXPECT_DOUBLE_EQ(f->Gravados[i].Qde, esperados[i].qde);
        EXPECT_EQ(f->Gravados[i].PrecoTotal, Reais(esperados[i].total));
        EXPECT_EQ(f->Gravados[i].Setor, 1);
    }
    EXPECT_EQ(f->TotalGravado, Reais(38.75));

    // Ready for the next order.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->tbProdutos->IsEmpty() || f->tbProdutos->RecordCount() == 1);
    EXPECT_EQ(f->tbPedidos->State(), dsInsert);
    EXPECT_EQ(f->UltimoItem, f->tbProdutos->IsEmpty() ? 0 : 1);
}

TEST_P(EntradaDePedidos, PedidoSemProdutos)
{
    PedidoDeTeste *f = abre();
    // Leaving the blank line's product box with nothing typed drops the line and its number.
    ASSERT_EQ(f->tbProdutos->RecordCount(), 1);
    ASSERT_EQ(f->UltimoItem, 1);
    Teclado::Pressiona(Qt::Key_Tab);
    EXPECT_FALSE(f->edProduto->hasFocus());
    EXPECT_TRUE(f->tbProdutos->IsEmpty());
    EXPECT_EQ(f->UltimoItem, 0);

    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u"Por favor, informe os produtos/serviços."_s);
    EXPECT_EQ(f->Gravacoes, 0);
    EXPECT_EQ(f->tbPedidos->State(), dsInsert);

    // Asked instead: Yes goes back to typing, No saves the order as it is.
    f->ExigirProdutos = 0;
    boxes().clear();
    boxes().answer(Funcoes::IDYES);
    f->buOK->click();
    EXPECT_EQ(f->Gravacoes, 0);
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, u"Você deseja informar os produtos?"_s);
    boxes().answer(Funcoes::IDNO);
    f->buOK->click();
    EXPECT_EQ(f->Gravacoes, 1);
    EXPECT_TRUE(f->Gravados.isEmpty());
}

TEST_P(EntradaDePedidos, RenumeracaoPorCodigoDoProduto)
{
    Funcoes::WriteSystemConfig(0, Funcoes::SC_CONFIGURACOES, u"RenumerarPorCodigo"_s, 1);
    PedidoDeTeste *f = abre();
    linha(u"1*1254"_s);
    linha(u"1*20"_s);
    linha(u"1*10"_s);
    Teclado::Pressiona(Qt::Key_F12);
    ASSERT_EQ(f->Gravados.size(), 3);
    const int esperados[] = {10, 20, 1254};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->Gravados[i].Item, i + 1);
        EXPECT_EQ(f->Gravados[i].Produto, esperados[i]);
    }
}

TEST_P(EntradaDePedidos, RegistrosComOsComponentesDaComposicao)
{
    PedidoDeTeste *f = abre();
    linha(u"2*50"_s);
    // A line filled by code, as the descendants load a saved order: IPI and commission.
    f->Carregando = true;
    f->tbProdutos->Cancel();
    f->tbProdutos->Append();
    for (const auto &[nome, valor] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"Seqüencial", 7}, {"Produto", 10}, {"Tipo", u"S"_s}, {"QDE", 1.0}, {"Preço", 3.0}, {"Total", 3.0},
             {"ValorDoIPI", 0.3}, {"Comissionado", true}, {"Tributação", u"C"_s}, {"Alíquota", 17.0}, {"UNFator", 1.0}})
        campo(nome)->SetValue(valor);
    f->tbProdutos->Post();
    f->Carregando = false;

    FuncoesGrava::TAInfoPedido_Produto itens;
    Currency total;
    f->GetItensDoPedido(itens, -1, 4, total, 0);
    ASSERT_EQ(itens.size(), 4);
    // Lines in the grid's order; the composition's components follow it as its sub-items.
    int hamburguer = itens[0].Produto == 50 ? 0 : 1;
    const FuncoesGrava::TInfoPedido_Produto &h = itens[hamburguer == 0 ? 0 : 1];
    ASSERT_EQ(h.Produto, 50);
    EXPECT_EQ(h.Item, 1);
    EXPECT_EQ(h.PrecoTotal, Reais(36));
    EXPECT_EQ(h.TipoDoProduto, u'C');
    QMap<int, double> componentes;
    const int primeiro = hamburguer == 0 ? 1 : 2;
    for (int i = primeiro; i < primeiro + 2; ++i) {
        EXPECT_EQ(itens[i].Item, 1);
        EXPECT_EQ(itens[i].SubItem, i - primeiro + 1);
        componentes[itens[i].Produto] = itens[i].Qde;
    }
    EXPECT_EQ(componentes.keys(), (QList<int>{51, 52}));
    EXPECT_DOUBLE_EQ(componentes.value(51), 2);
    EXPECT_DOUBLE_EQ(componentes.value(52), 0.3);

    const FuncoesGrava::TInfoPedido_Produto &agua = itens[hamburguer == 0 ? 3 : 0];
    EXPECT_EQ(agua.Produto, 10);
    EXPECT_EQ(agua.Item, 7);
    EXPECT_EQ(agua.Pedido, -1);
    EXPECT_EQ(agua.Setor, 4);
    EXPECT_EQ(agua.PrecoTotal, Reais(3.3));
    EXPECT_EQ(agua.IPI, Reais(0.3));
    EXPECT_EQ(agua.Status, 0x40);
    EXPECT_DOUBLE_EQ(agua.ICMS, 17);
    EXPECT_DOUBLE_EQ(agua.ISS, 0);
    EXPECT_EQ(total, Reais(39.3));

    // Only one order's lines.
    f->GetItensDoPedido(itens, 99, 4, total, 0);
    EXPECT_TRUE(itens.isEmpty());
    EXPECT_EQ(total, Currency());
}

// The scale on the slave side of a pseudo-terminal, streaming its weight as the test writes it.
class EntradaDePedidosComBalanca : public EntradaDePedidos {
protected:
    void SetUp() override
    {
        EntradaDePedidos::SetUp();
        if (IsSkipped()) return;
        ASSERT_EQ(openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
        termios t{};
        tcgetattr(escravo, &t);
        cfmakeraw(&t);
        tcsetattr(escravo, TCSANOW, &t);
        Funcoes::WriteLocalConfig(u"Balanca"_s, u"COM1"_s, QString::fromLocal8Bit(ttyname(escravo)));
        const int computador = Funcoes::InfoSessao().Computador;
        Funcoes::WriteSystemConfig(computador, u8("CONFIGURAÇÕES"), u8("BalançaPorta"), 1);
        Funcoes::WriteSystemConfig(computador, u8("CONFIGURAÇÕES"), u8("BalançaDecimais"), 0);
        FuncoesCaixa::Balanca::Esquece();
        FuncoesCaixa::Balanca::SetPausa([](int) {});
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            FuncoesCaixa::Balanca::SetPausa({});
            FuncoesCaixa::Balanca::Esquece();
            Funcoes::WriteLocalConfig(u"Balanca"_s, u"COM1"_s, QString(), true);
            ::close(mestre);
            ::close(escravo);
        }
        EntradaDePedidos::TearDown();
    }
    void pesa(const QByteArray &leitura) { ASSERT_EQ(::write(mestre, leitura.constData(), leitura.size()), leitura.size()); }

    int mestre = -1, escravo = -1;
};

TEST_P(EntradaDePedidosComBalanca, LinhaPorQuiloTomaOPeso)
{
    PedidoDeTeste *f = abre();
    pesa("  1.250\r  1.250\r  1.250\r");
    produto(u"30"_s);
    ASSERT_TRUE(f->edQDE->hasFocus());
    EXPECT_DOUBLE_EQ(campo("QDE")->AsFloat(), 1.25);
    EXPECT_EQ(f->edQDE->selectedText(), f->edQDE->text());
    EXPECT_EQ(campo("Total")->AsCurrency(), Reais(50));
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(f->tbProdutos->RecordCount(), 2);

    // Nothing on the scale: the box stays empty, and no 1 is proposed for a kilogram line.
    produto(u"30"_s);
    ASSERT_TRUE(f->edQDE->hasFocus());
    EXPECT_TRUE(campo("QDE")->IsNull());
    EXPECT_TRUE(f->edQDE->text().isEmpty());
    EXPECT_TRUE(boxes().shown().isEmpty()) << boxes().last().text.toStdString();
}

INSTANTIATE_ENGINES(EntradaDePedidos);
INSTANTIATE_ENGINES(EntradaDePedidosComBalanca);
