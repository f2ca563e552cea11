// Commissions and delivery fees on both engines, from their dialogs: the commission split by
// the seller's parts, the summary and the detail per day; the delivery fees of each delivery
// man, a delivery with two sellers counted once, tables and launches not emitted left out.

#include "FixtureFavorecidos.h"
#include "customers/fmDIComissoes.h"
#include "customers/fmDIEntregadores.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QDateEdit>

using namespace Qt::StringLiterals;

namespace {

template <typename Form> class VendasPorVendedor : public FixtureDeFavorecidos<Form> {
protected:
    using Base = FixtureDeFavorecidos<Form>;
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        // JOAO (rate 10, parts 3 and 2) and PEDRO (rate 10) served delivery 50001 of ZECA
        // together; a table launch of ZECA's and a delivery not yet emitted do not count.
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Ativo, Vendedor, Entregador, Comissão, Comissão2, Comissão3) VALUES "
                 "(20, 'JOAO', 1, 1, 0, 10, 3, 2), (21, 'PEDRO', 1, 1, 0, 10, NULL, NULL), (30, 'ZECA', 1, 0, 1, NULL, NULL, NULL)",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'PIZZAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'PIZZA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, Transportador, DataDeEmissão, Status, ValorDoFrete, "
                 "Homens, Mulheres) VALUES "
                 "(50001, 1, 22, '1.01', 7, 30, '2026-11-05 21:00:00', 64, 5, 2, 1), "
                 "(50002, 1, 17, '1.01', 7, 30, '2026-11-05 22:00:00', 64, 9, NULL, NULL), "
                 "(50003, 1, 22, '1.01', 7, 30, NULL, 64, 9, NULL, NULL)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade, Vendedor, Comissão) VALUES "
                 "(501, 50001, -1, 1, 20, 10), (502, 50001, -1, 1, 21, 10), (503, 50002, -1, 1, 20, 10), (504, 50003, -1, 1, 20, 10)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal, Status) VALUES "
                 "(501, 1, 0, 1, 1, 1, 100, 100, 64), (502, 1, 0, 1, 1, 1, 50, 50, 64), (503, 1, 0, 1, 0.5, 1, 40, 20, 64), "
                 "(504, 1, 0, 1, 1, 1, 70, 70, 64)",
             })
            this->conn().Execute(QString::fromUtf8(sql));
        DialogosDeVendas::Mostra = [this](T_R_ &r, int) {
            ++execucoes;
            texto.clear();
            if (r.Prepare()) texto = r.qrRelatorio->AsText();
        };
    }
    void TearDown() override
    {
        DialogosDeVendas::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        Base::TearDown();
    }
    void data(QDateEdit *d, const QString &ddmmyyyy)
    {
        this->foca(d->objectName());
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(ddmmyyyy);
        ASSERT_EQ(d->date().toString(u"ddMMyyyy"_s), ddmmyyyy);
    }
    void novembro()
    {
        data(this->form->dpDataInicial, u"01112026"_s);
        data(this->form->dpDataFinal, u"30112026"_s);
    }
    void visualiza() { Teclado::Pressiona(Qt::Key_F12); }
    QStringList linhasCom(const QString &t) const
    {
        QStringList r;
        for (const QString &l : texto.split(u'\n'))
            if (l.contains(t)) r << l.simplified();
        return r;
    }
    int execucoes = 0;
    QString texto;
};

class ComissoesDistribuidas : public VendasPorVendedor<T_fmDIComissoes> {};
class TaxasDeEntrega : public VendasPorVendedor<T_fmDIEntregadores> {};

} // namespace

// The split of a commission by the seller's parts: the parts 2 to 5 are cut to cents and the
// first takes what is left, so that they always add up to the commission.
TEST(PartesDaComissao, TheFirstShareTakesWhatIsLeft)
{
    struct {
        double Total, Taxa;
        std::array<double, 5> Partes;
        std::array<int, 5> Centavos;
    } casos[] = {
        {10, 10, {0, 3, 2, 0, 0}, {500, 300, 200, 0, 0}},
        {5, 10, {0, 0, 0, 0, 0}, {500, 0, 0, 0, 0}},
        {10, 3, {0, 1, 1, 1, 0}, {1, 333, 333, 333, 0}},
        {7, 0, {0, 0, 0, 0, 0}, {700, 0, 0, 0, 0}},
    };
    for (const auto &c : casos) {
        const auto r = Comissoes::Partes(Currency::fromDouble(c.Total), c.Taxa, c.Partes);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(r[i], Currency::fromDouble(c.Centavos[i] / 100.0)) << c.Total << " / " << c.Taxa << " parte " << i + 1;
    }
}

// JOAO's 10,00 of commission splits into 5,00 / 3,00 / 2,00 / 0,00; PEDRO's 5,00 all goes to
// the waiter. The delivery counts one attendance of three people for each of them; the table
// launch's half pizza counts as one item.
TEST_P(ComissoesDistribuidas, TheCommissionSplitsByTheSellersParts)
{
    this->abre();
    novembro();
    visualiza();
    ASSERT_EQ(execucoes, 1);
    const QStringList joao = linhasCom(u"JOAO"_s);
    ASSERT_GE(joao.size(), 2) << texto.toStdString();
    // summary: sales 120,00 (100 + the table's 20), commission 12,00
    EXPECT_TRUE(joao[0].contains(u"10% 120,00 12,00 6,00 3,60 2,40 0,00 2 60,00 4 30,00 2"_s)) << texto.toStdString();
    const QStringList pedro = linhasCom(u"PEDRO"_s);
    EXPECT_TRUE(pedro.value(0).contains(u"10% 50,00 5,00 5,00 0,00 0,00 0,00 1 50,00 3 16,67 1"_s)) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"RESUMO"_s).size(), 2);   // the heading and its total
    EXPECT_EQ(linhasCom(u"DETALHAMENTO"_s).size(), 1);
    EXPECT_EQ(linhasCom(u"05/11/2026"_s).size(), 2);   // a day of each seller
    EXPECT_TRUE(linhasCom(u"Total de JOAO:"_s).value(0).contains(u"1 Dia"_s));
}

// ZECA carried one delivery of two sellers: one launch, 150,00 sold and 5,00 of fee. The
// table launch and the delivery not emitted stay out, even with "(Todas)".
TEST_P(TaxasDeEntrega, ADeliveryWithTwoSellersCountsOnce)
{
    this->abre();
    novembro();
    visualiza();
    ASSERT_EQ(execucoes, 1);
    QStringList zeca = linhasCom(u"ZECA"_s);
    zeca.removeIf([](const QString &l) { return l.startsWith(u"Total"_s); });
    ASSERT_EQ(zeca.size(), 1) << texto.toStdString();
    EXPECT_TRUE(zeca[0].endsWith(u"ZECA 1 150,00 5,00"_s)) << zeca[0].toStdString();
    EXPECT_TRUE(linhasCom(u"Total de ZECA:"_s).value(0).endsWith(u"1 dia 1 150,00 5,00"_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Total Geral:"_s).value(0).endsWith(u"1 dia 1 150,00 5,00"_s)) << texto.toStdString();

    this->foca(u"cbCompetencia"_s);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    Teclado::Digita(u"(T"_s);
    ASSERT_EQ(this->form->cbCompetencia->currentText(), u"(Todas)"_s);
    EXPECT_FALSE(this->form->dpDataInicial->isEnabled());
    visualiza();
    EXPECT_EQ(execucoes, 2);
    EXPECT_TRUE(linhasCom(u"Total Geral:"_s).value(0).endsWith(u"1 dia 1 150,00 5,00"_s)) << texto.toStdString();
}

INSTANTIATE_ENGINES(ComissoesDistribuidas);
INSTANTIATE_ENGINES(TaxasDeEntrega);
