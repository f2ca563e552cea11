// The customer listing on both engines, from its dialog: a birthday range over the year's end
// finds the birthdays of both of its ends, a plain range only its own, and a quote typed into
// the city is only text: it finds nobody and changes nothing.

#include "FixtureFavorecidos.h"
#include "customers/fmDIClientes.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QSpinBox>

using namespace Qt::StringLiterals;

namespace {

class ListagemDeClientes : public FixtureDeFavorecidos<T_fmDIClientes> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // ANA born on 20 December in Recife, BETO on 10 January, (GERAL) on 15 June
        for (const char *sql : {
                 "UPDATE Clientes SET DataDeNascimento = '1990-12-20 00:00:00.000', UF = 'PE', Cidade = 'RECIFE' WHERE Código = 7",
                 "UPDATE Clientes SET DataDeNascimento = '1985-01-10 00:00:00.000', UF = 'PE', Cidade = 'OLINDA' WHERE Código = 8",
                 "UPDATE Clientes SET DataDeNascimento = '1980-06-15 00:00:00.000' WHERE Código = 0",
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
    void escolhe(QComboBox *c, const QString &texto)
    {
        foca(c->objectName());
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        Teclado::Digita(texto);
        ASSERT_TRUE(c->currentText().startsWith(texto)) << c->currentText().toStdString();
    }
    void numero(QSpinBox *s, int n)
    {
        foca(s->objectName());
        s->selectAll();
        Teclado::Digita(QString::number(n));
        ASSERT_EQ(s->value(), n);
    }
    void aniversarios(int diaDe, const QString &mesDe, int diaAte, const QString &mesAte)
    {
        if (!form->chAniversariantes->isChecked()) {
            foca(u"chAniversariantes"_s);
            Teclado::Pressiona(Qt::Key_Space);
        }
        escolhe(form->cbMesInicial, mesDe);
        numero(form->edDiaInicial, diaDe);
        escolhe(form->cbMesFinal, mesAte);
        numero(form->edDiaFinal, diaAte);
    }
    int execucoes = 0;
    QString texto;
};

} // namespace

// 15/12 to 15/01 takes ANA's December and BETO's January; 01/01 to 31/01 only BETO.
TEST_P(ListagemDeClientes, ABirthdayRangeOverTheYearsEndTakesBothEnds)
{
    abre();
    aniversarios(15, u"dez"_s, 15, u"jan"_s);
    ok();
    ASSERT_EQ(execucoes, 1);
    EXPECT_TRUE(texto.contains(u"ANA"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"BETO"_s));
    EXPECT_FALSE(texto.contains(u"(GERAL)"_s));
    EXPECT_TRUE(texto.contains(u"Total Geral: 2 Clientes"_s));

    aniversarios(1, u"jan"_s, 31, u"jan"_s);
    ok();
    EXPECT_EQ(execucoes, 2);
    EXPECT_FALSE(texto.contains(u"ANA"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"BETO"_s));
    EXPECT_TRUE(texto.contains(u"Total Geral: 1 Cliente\n"_s) || texto.contains(u"Total Geral: 1 Cliente "_s)) << texto.toStdString();
}

// A city with a quote finds nobody and the table is as it was; the real city finds ANA.
TEST_P(ListagemDeClientes, AQuoteInTheCityIsOnlyText)
{
    abre();
    escolhe(form->cbUF, u"PE"_s);
    foca(u"lcCidade"_s);
    form->lcCidade->lineEdit()->selectAll();
    Teclado::Digita(u"RECIFE' OR '1'='1"_s);
    boxes().answer(Funcoes::IDOK);
    ok();
    EXPECT_TRUE(texto.isEmpty()) << texto.toStdString();
    ASSERT_FALSE(boxes().shown().isEmpty());
    EXPECT_TRUE(boxes().shown().last().text.contains(u"resultaram em uma consulta vazia"_s));
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Clientes"_s), 3);

    foca(u"lcCidade"_s);
    form->lcCidade->lineEdit()->selectAll();
    Teclado::Digita(u"RECIFE"_s);
    ok();
    EXPECT_TRUE(texto.contains(u"ANA"_s)) << texto.toStdString();
    EXPECT_FALSE(texto.contains(u"BETO"_s));
}

INSTANTIATE_ENGINES(ListagemDeClientes);
