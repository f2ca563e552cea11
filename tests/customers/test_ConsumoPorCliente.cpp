// The consumption per customer on both engines, from its dialog: the same product on two days
// under each day, the whole last day counted, cancelled and open tabs left out, and a code
// typed with a quote that finds nobody and changes nothing.

#include "FixtureFavorecidos.h"
#include "customers/fmDICurvaABCConsumoCliente.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QDateEdit>

using namespace Qt::StringLiterals;

namespace {

class ConsumoDoCliente : public FixtureDeFavorecidos<T_fmDICurvaABCConsumoCliente> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // ANA: beer on the 3rd and late on the 30th; a cancelled sale and an open tab of hers
        for (const char *sql : {
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'BEBIDAS')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE) VALUES (1, 'CERVEJA', 'P', 1, 'UN', 'UN')",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDeEmissão, Status) VALUES "
                 "(90001, 1, 17, '1.01', 7, '2026-11-03 20:00:00', 0), (90002, 1, 17, '1.01', 7, '2026-11-30 23:59:00', 0), "
                 "(90003, 1, 17, '1.01', 7, '2026-11-10 20:00:00', 1), (90004, 1, 17, '1.01', 7, NULL, 0)",
                 "INSERT INTO Pedidos (Código, Lançamento, Natureza, Unidade) VALUES (901, 90001, -1, 1), (902, 90002, -1, 1), "
                 "(903, 90003, -1, 1), (904, 90004, -1, 1)",
                 "INSERT INTO Pedidos_Produtos (Pedido, Item, SubItem, Produto, QDE, Fator, Preço, PreçoTotal) VALUES "
                 "(901, 1, 0, 1, 2, 1, 10, 20), (902, 1, 0, 1, 3, 1, 10, 30), (903, 1, 0, 1, 9, 1, 10, 90), (904, 1, 0, 1, 9, 1, 10, 90)",
             })
            conn().Execute(QString::fromUtf8(sql));
        DialogosDeVendas::Mostra = [this](T_R_ &r, int) {
            ++execucoes;
            texto.clear();
            if (r.Prepare()) texto = r.qrRelatorio->AsText();
        };
    }
    void TearDown() override
    {
        DialogosDeVendas::Mostra = [](T_R_ &r, int t) { t == 1 ? r.Print() : r.Preview(); };
        FixtureDeFavorecidos::TearDown();
    }
    void data(QDateEdit *d, const QString &ddmmyyyy)
    {
        foca(d->objectName());
        d->setSelectedSection(QDateTimeEdit::DaySection);
        Teclado::Digita(ddmmyyyy);
        ASSERT_EQ(d->date().toString(u"ddMMyyyy"_s), ddmmyyyy);
    }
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

} // namespace

TEST_P(ConsumoDoCliente, EachDayHasItsLinesAndAQuotedCodeFindsNobody)
{
    abre();
    data(form->dpDataInicial, u"01112026"_s);
    data(form->dpDataFinal, u"30112026"_s);
    escreve(u"edCliente"_s, u"7"_s);
    EXPECT_EQ(form->edCliente_Nome->text(), u"ANA"_s);
    ok();
    ASSERT_EQ(execucoes, 1);
    EXPECT_EQ(linhasCom(u"CERVEJA"_s).size(), 2) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"03/11/2026"_s).size(), 1);
    EXPECT_EQ(linhasCom(u"30/11/2026"_s).size(), 1);
    EXPECT_TRUE(linhasCom(u"Total do Grupo:"_s).value(0).endsWith(u"5 50,00"_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Total da Data:"_s).value(0).contains(u"1 Item"_s));

    // a quote typed into the code goes through the customer lookup as any text: it finds
    // nobody, says so, and the box keeps the customer it held; no statement changes
    escreve(u"edCliente"_s, u"7' OR '1'='1"_s);
    boxes().answer({Funcoes::IDOK, Funcoes::IDOK});
    ok();
    ASSERT_FALSE(boxes().shown().isEmpty());
    EXPECT_EQ(boxes().shown().first().text, u"Cliente '7' OR '1'='1' não encontrado."_s);
    EXPECT_EQ(form->edCliente->text(), u"7"_s);
    EXPECT_EQ(form->edCliente_Nome->text(), u"ANA"_s);
    // a run that followed is ANA's alone
    if (execucoes == 2) {
        EXPECT_EQ(linhasCom(u"CERVEJA"_s).size(), 2) << texto.toStdString();
    }
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Pedidos_Produtos"_s), 4);
}

INSTANTIATE_ENGINES(ConsumoDoCliente);
