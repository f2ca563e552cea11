// The daily turnover on both engines, from its dialog: the days kept by the weekday boxes and
// the averages over the days with receipts, a species chosen in no column counted in the
// sixth, one day without a summary, and choices that leave no day.

#include "FixtureFavorecidos.h"
#include "customers/fmDIFaturamento.h"
#include "shell/relatorios/DialogosDeVendas.h"
#include "shell/relatorios/Relatorio.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>

using namespace Qt::StringLiterals;

namespace {

class FaturamentoDiario : public FixtureDeFavorecidos<T_fmDIFaturamento> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Sunday 22/11: 100,00 in cash; Wednesday 25/11: 50,00; Sunday 29/11: 20,00 in cash and
        // 30,00 in a voucher; a cancelled sale on the 29th does not count.
        for (const char *sql : {
                 "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (8, 'CONTRA-VALE', 1, 'CV', 8)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Histórico, Cliente, DataDeEmissão, Status, Encargos) VALUES "
                 "(60001, 1, 16, '1.01', 7, '2026-11-22 20:00:00', 0, 2), (60002, 1, 16, '1.01', 7, '2026-11-25 20:00:00', 0, 0), "
                 "(60003, 1, 16, '1.01', 7, '2026-11-29 20:00:00', 0, 0), (60004, 1, 16, '1.01', 7, '2026-11-29 21:00:00', 1, 0)",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta) VALUES "
                 "(61, 60001, 1, 0, 1, '2026-11-22', 100), (62, 60002, 1, 0, 1, '2026-11-25', 50), "
                 "(63, 60003, 1, 0, 1, '2026-11-29', 20), (64, 60003, 1, 0, 8, '2026-11-29', 30), (65, 60004, 1, 0, 1, '2026-11-29', 999)",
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
    void periodo(const QString &de, const QString &ate)
    {
        data(form->dpDataInicial, de);
        data(form->dpDataFinal, ate);
    }
    void alterna(QCheckBox *c)
    {
        foca(c->objectName());
        Teclado::Pressiona(Qt::Key_Space);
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

} // namespace

// The whole week: eight rows, the voucher in the sixth column "(Outras)", averages over the
// three days with receipts.
TEST_P(FaturamentoDiario, AVoucherGoesToTheSixthColumnAndTheAveragesCountDaysWithReceipts)
{
    abre();
    periodo(u"22112026"_s, u"29112026"_s);
    visualiza();
    ASSERT_EQ(execucoes, 1);
    EXPECT_EQ(linhasCom(u"/11/2026"_s).size(), 8) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"(Outras)"_s).size(), 1);
    const QString dia29 = linhasCom(u"29/11/2026"_s).value(0);
    EXPECT_TRUE(dia29.contains(u" 20,00 0,00 0,00 0,00 0,00 30,00 0,00 0,00 50,00 "_s)) << dia29.toStdString();
    EXPECT_TRUE(linhasCom(u"22/11/2026"_s).value(0).contains(u" 2,00 0,00 100,00 "_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Total:"_s).value(0).contains(u" 200,00 "_s)) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Média:"_s).value(0).contains(u" 66,67 "_s)) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"(3 dias)"_s).size(), 1);
}

// Only Sundays: the two Sundays print and the averages divide by them; then one day alone has
// no summary; then no weekday at all leaves nothing to print, without a division by zero.
TEST_P(FaturamentoDiario, TheWeekdayBoxesChooseTheDaysAndTheSummaryNeedsTwo)
{
    abre();
    periodo(u"22112026"_s, u"29112026"_s);
    alterna(form->chSTodos);
    for (QCheckBox *c : form->cbDias) EXPECT_FALSE(c->isChecked());
    alterna(form->cbDias[6]);
    EXPECT_EQ(form->chSTodos->checkState(), Qt::PartiallyChecked);
    visualiza();
    EXPECT_EQ(linhasCom(u"/11/2026"_s).size(), 2) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Média:"_s).value(0).contains(u" 75,00 "_s)) << texto.toStdString();
    EXPECT_EQ(linhasCom(u"(2 dias)"_s).size(), 1);

    periodo(u"22112026"_s, u"22112026"_s);
    visualiza();
    EXPECT_EQ(linhasCom(u"/11/2026"_s).size(), 1) << texto.toStdString();
    EXPECT_TRUE(linhasCom(u"Total:"_s).isEmpty());
    EXPECT_TRUE(linhasCom(u"Média:"_s).isEmpty());

    periodo(u"23112026"_s, u"24112026"_s);
    boxes().answer(Funcoes::IDOK);
    visualiza();
    EXPECT_EQ(execucoes, 3);
    EXPECT_TRUE(texto.isEmpty());
    ASSERT_FALSE(boxes().shown().isEmpty());
    EXPECT_TRUE(boxes().shown().last().text.contains(u"resultaram em uma consulta vazia"_s));
}

INSTANTIATE_ENGINES(FaturamentoDiario);
