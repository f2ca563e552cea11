// Contracts on both engines: the browser's pages and its detail list of one customer, the code
// typed over an existing one (the next free code offered, or kept), the inactive contract that
// needs its end, the synthetic history the look-up lists but the save refuses, and a contract
// typed in as the operator does, showing its product's price while it has no value of its own.

#include "FixtureCobranca.h"

#include "JanelaModal.h"
#include "Teclado.h"
#include "collections/grContratos.h"
#include "core/db/DataSet.h"
#include "core/db/DataSetSQL.h"
#include "shell/DBControls.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>

using namespace Qt::StringLiterals;

namespace TestesDosContratos {

namespace {

class Contratos_ : public CobrancaDb {
protected:
    void SetUp() override
    {
        CobrancaDb::SetUp();
        if (!Pronto()) return;
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'SERVIÇOS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) VALUES "
                 "(50, 'MENSALIDADE', 'S', 1, 'UN', 'UN', 80, 1)",
             })
            conn().Execute(u8(sql));
        for (const auto &[codigo, cliente, ativo] : {std::tuple{1, 7, true}, {2, 7, false}, {3, 8, true}, {5, 8, true}})
            conn().Execute(u8("INSERT INTO Contratos (Código, DataDaInclusão, Status, Cliente, Produto, Histórico, Qde, "
                              "Início, Ativo, Término, PrimeiraConta, DiaDoVencimento) VALUES (:C, :Inc, 0, :Cl, 50, "
                              "'1.70', 1, :I, :A, :T, :P, 0)"),
                           {codigo, QVariant::fromValue(TDateTime::encode(2026, 1, codigo)), cliente,
                            QVariant::fromValue(TDateTime::encode(2026, 1, 1)), ativo,
                            ativo ? QVariant() : QVariant::fromValue(TDateTime::encode(2026, 6, 30)),
                            QVariant::fromValue(TDateTime::encode(2026, 2, 1))});
    }
    static void digita(QWidget *d, const char *nome, const QString &texto)
    {
        JanelaModal::Digita(d, QString::fromLatin1(nome), texto);
    }
    // A list item chosen by its first letter, as a new search of the list's keyboard.
    static void escolhe(QWidget *lista, const QString &letra)
    {
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        lista->setFocus();
        Teclado::Digita(letra);
    }
    // A date typed into a masked edit as the operator does: its digits from the start.
    static void digitaData(QWidget *d, const char *nome, const QString &ddmmaaaa)
    {
        auto *ed = qobject_cast<QLineEdit *>(JanelaModal::Controle(d, QString::fromLatin1(nome)));
        ASSERT_NE(ed, nullptr);
        ASSERT_TRUE(ed->isEnabled()) << nome;
        ed->setFocus(Qt::OtherFocusReason);
        ed->home(false);
        Teclado::Digita(ddmmaaaa);
        Teclado::Pressiona(Qt::Key_Tab);
    }
};

} // namespace

TEST_P(Contratos_, PagesAndTheCustomersDetailList)
{
    if (!Pronto()) return;
    const auto codigos = [&](int pagina, const QString &mestre, const QVariantList &valores) {
        QList<int> r;
        for (const auto &l : conn().Select(Contratos::SQLDosContratos(pagina, mestre) + u8("\nORDER BY C.Código"), valores).rows)
            r << Funcoes::VarAsInteger(l[0]);
        return r;
    };
    EXPECT_EQ(codigos(0, {}, {}), (QList<int>{1, 2, 3, 5}));
    EXPECT_EQ(codigos(1, {}, {}), (QList<int>{1, 3, 5}));
    EXPECT_EQ(codigos(2, {}, {}), (QList<int>{2}));
    EXPECT_EQ(codigos(0, u8("Cliente"), {7}), (QList<int>{1, 2}));
    EXPECT_EQ(codigos(1, u8("Cliente"), {8}), (QList<int>{3, 5}));
    // The next free code: from the latest included contract, or at or above the one typed.
    EXPECT_EQ(Contratos::ProximoCodigo(0), 6);
    EXPECT_EQ(Contratos::ProximoCodigo(1), 4);
    EXPECT_EQ(Contratos::ProximoCodigo(5), 6);
}

// The browser on its own: every contract, then the active and the inactive ones as the pages
// change; a contract without a value shows its product's price.
TEST_P(Contratos_, TheBrowsersPagesRequery)
{
    if (!Pronto()) return;
    conn().Execute(u8("UPDATE Contratos SET Valor = 120 WHERE Código = 3"));
    T_grContratos g;
    g.show();
    QApplication::processEvents();
    const auto codigos = [&] {
        QStringList r;
        for (g.qeDados->First(); !g.qeDados->Eof(); g.qeDados->Next())
            r << g.qeDados->FieldByName(u8("Código"))->AsString() + u8(":") + g.qeDados->FieldByName(u8("Valor"))->DisplayText();
        r.sort();   // the query leaves the order to the grid
        return r;
    };
    ASSERT_TRUE(g.qeDados->Active());
    EXPECT_EQ(codigos().size(), 4);
    // the columns show captions, never the query's names
    QStringList titulos;
    for (int c = 0; c < g.grGrade->model()->columnCount(); ++c)
        titulos << g.grGrade->model()->headerData(c, Qt::Horizontal).toString();
    for (const char *t : {"Nome do cliente", "Descrição do produto", "Dia do vencimento", "Primeira parcela"})
        EXPECT_TRUE(titulos.contains(u8(t))) << t << ": " << titulos.join(u'|').toStdString();
    for (const QString &t : titulos) EXPECT_FALSE(t.contains(u'_')) << t.toStdString();
    g.pcGrade->setCurrentWidget(g.tsAtivos);
    EXPECT_EQ(codigos(), (QStringList{u8("1:(Padrão: R$ 80,00)"), u8("3:120,00"), u8("5:(Padrão: R$ 80,00)")}));
    g.pcGrade->setCurrentWidget(g.tsInativos);
    EXPECT_EQ(codigos(), (QStringList{u8("2:(Padrão: R$ 80,00)")}));
    g.close();
}

// An existing code typed: yes takes the first free code at or above it, no keeps it.
TEST_P(Contratos_, AnExistingCodeOffersTheNextFreeOne)
{
    if (!Pronto()) return;
    T_grContratos_DL dialogo;
    JanelaModal::Com<T_grContratos_DL>([&] { dialogo.ExecuteInsert(u8("Cliente"), 7, true); },
                                       [&](T_grContratos_DL *d) {
                                           EXPECT_EQ(d->qeDados->FieldByName(u8("Código"))->AsInteger(), 6);
                                           caixas().answer(Funcoes::IDYES);
                                           digita(d, "edCodigo", u8("2"));
                                           EXPECT_EQ(d->qeDados->FieldByName(u8("Código"))->AsInteger(), 4);
                                           ASSERT_EQ(caixas().texts().size(), 1);
                                           EXPECT_EQ(caixas().texts().at(0),
                                                     u8("Você já tem um contrato com o código \"2\".\n\nDeseja que o sistema "
                                                        "sugira o primeiro código subseqüente disponível?"));
                                           caixas().answer(Funcoes::IDNO);
                                           digita(d, "edCodigo", u8("5"));
                                           EXPECT_EQ(d->qeDados->FieldByName(u8("Código"))->AsInteger(), 5);
                                           digita(d, "edCodigo", u8("40"));
                                           EXPECT_EQ(caixas().texts().size(), 2) << "a free code asks nothing";
                                           EXPECT_EQ(d->qeDados->FieldByName(u8("Código"))->AsInteger(), 40);
                                           d->reject();
                                       });
}

// A contract typed in: the product's price shows while the value is empty; a synthetic history
// is listed (a contract history lies below it) but refused; an inactive contract needs its end;
// turning it active again empties the end; then it is saved.
TEST_P(Contratos_, TheSaveRefusesASyntheticHistoryAndAnInactiveContractWithoutEnd)
{
    if (!Pronto()) return;
    T_grContratos_DL dialogo;
    JanelaModal::Com<T_grContratos_DL>(
        [&] { dialogo.ExecuteInsert(u8("Cliente"), 7, true); },
        [&](T_grContratos_DL *d) {
            EXPECT_EQ(d->lbClienteNome->text(), u8("ANA"));
            digita(d, "edProduto", u8("50"));
            EXPECT_EQ(d->qeDados->FieldByName(u8("Produto"))->AsInteger(), 50) << caixas().texts().join(u'|').toStdString();
            EXPECT_EQ(d->lbProdutoDescricao->text(), u8("MENSALIDADE"));
            EXPECT_TRUE(d->edValor->placeholderText().contains(u8("80,00"))) << d->edValor->placeholderText().toStdString();
            // the edit itself shows the empty value's text, read again for the new product
            EXPECT_EQ(d->edValor->text(), u8("(Padrão: R$ 80,00)"));
            QStringList historicos;
            for (int i = 0; i < d->lcHistorico->count(); ++i) historicos << d->lcHistorico->itemText(i);
            EXPECT_EQ(historicos, (QStringList{u8("RECEITAS"), u8("MENSALIDADE")}));
            escolhe(d->lcHistorico, u8("R"));
            digitaData(d, "edInicio", u8("01022026"));
            digitaData(d, "edPrimeiraConta", u8("01032026"));
            d->edQde->setFocus();
            caixas().answer(Funcoes::IDOK);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(caixas().texts(), QStringList{u8("Por favor, informe um histórico analítico.")});
            caixas().clear();
            escolhe(d->lcHistorico, u8("M"));
            EXPECT_EQ(d->qeDados->FieldByName(u8("Histórico"))->AsString(), u8("1.70"));
            d->ckAtivo->setFocus();
            Teclado::Pressiona(Qt::Key_Space);
            EXPECT_FALSE(d->qeDados->FieldByName(u8("Ativo"))->AsBoolean());
            EXPECT_TRUE(d->edTermino->isEnabled());
            caixas().answer(Funcoes::IDOK);
            Teclado::Pressiona(Qt::Key_F12);
            ASSERT_EQ(caixas().texts().size(), 1);
            EXPECT_TRUE(caixas().texts().at(0).contains(u8("Término")) || caixas().texts().at(0).contains(u8("término")))
                << caixas().texts().at(0).toStdString();
            caixas().clear();
            digitaData(d, "edTermino", u8("31122026"));
            d->ckAtivo->setFocus();
            Teclado::Pressiona(Qt::Key_Space);
            EXPECT_TRUE(d->qeDados->FieldByName(u8("Término"))->IsNull());
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(caixas().texts().isEmpty()) << caixas().texts().join(u'|').toStdString();
        });
    const auto linha = conn().Select(u8("SELECT Cliente, Produto, Histórico, Valor, Ativo, Término, Qde FROM Contratos WHERE "
                                        "Código = 6"));
    ASSERT_EQ(linha.rows.size(), 1);
    EXPECT_EQ(Funcoes::VarAsInteger(linha.rows[0][0]), 7);
    EXPECT_EQ(Funcoes::VarAsString(linha.rows[0][2]), u8("1.70"));
    EXPECT_TRUE(linha.rows[0][3].isNull()) << "the value stays empty: the product's price is billed";
    EXPECT_TRUE(linha.rows[0][5].isNull());
    EXPECT_EQ(Funcoes::VarAsInteger(linha.rows[0][6]), 1);
}

INSTANTIATE_ENGINES(Contratos_);

} // namespace TestesDosContratos
