// The customers' mailing labels on both engines, from the dialog: birthdays from 15/12 to
// 15/01 take December's and January's; February proposes the 29th; a chosen customer stands
// alone but still needs postal code and street; a number 0 prints no number.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesBusca.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"
#include "stock/fmDIClientesEtiquetas.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace clientesetiquetas {

// UltimoDia takes the month from 1 to 12 and no year, so February has a fixed answer of 29. With
// 28 a period ending in February would leave out customers born on the 29th.
TEST(UltimoDiaDoMes, FebruaryHasTwentyNine)
{
    const int dias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(fmDIClientesEtiquetas::UltimoDia(m), dias[m - 1]) << m;
}

// ANA born 20/12, BETO 10/01, CAIO 20/06, DORA 15/01 without postal code, EVA (inactive)
// 16/12 at number 0.
class ClientesEtiquetas : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the fatal failure
        // has to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::InitConstantes();
        const struct {
            int codigo;
            const char *nome, *nascimento, *cep;
            int numero, ativo;
        } clientes[] = {{1, "ANA", "1980-12-20", "01310100", 12, 1}, {2, "BETO", "1975-01-10", "20040002", 7, 1},
                        {3, "CAIO", "1990-06-20", "30130000", 1, 1},   {4, "DORA", "1985-01-15", nullptr, 3, 1},
                        {5, "EVA", "1970-12-16", "40020000", 0, 0}};
        // The birth date is written into the statement and the other values are bound. A null
        // postal code in the table above becomes a null QVariant, which is how DORA gets none.
        for (const auto &c : clientes)
            ASSERT_NO_THROW(conn().Execute(u8("INSERT INTO Clientes (Código, Nome, Ativo, Endereço, Número, Bairro, Cidade, UF, CEP, "
                                              "DataDeNascimento) VALUES (:C, :N, :A, 'RUA DAS FLORES', :Nu, 'CENTRO', 'SAO PAULO', "
                                              "'SP', :CEP, '%1 00:00:00')")
                                               .arg(QString::fromLatin1(c.nascimento)),
                                           QVariantList{c.codigo, u8(c.nome), c.ativo, c.numero,
                                                        c.cep ? QVariant(u8(c.cep)) : QVariant()}));
        // Closed and reset here and again in TearDown, so that settings held in memory by another
        // test do not reach the dialog.
        Funcoes::CloseConfigIniFile();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
        // Mostra is shared by the whole program. The replacement captures this fixture, so the
        // earlier function is kept and put back in TearDown.
        salvo_ = T_fmDIClientesEtiquetas::Mostra;
        // Stands in for showing the report: it lays the report out and collects the texts. The
        // list is added even when Prepare returns false, so the size of relatorios counts the
        // reports asked for and an empty entry means a report without labels.
        T_fmDIClientesEtiquetas::Mostra = [this](T_R_ &r, int) {
            QStringList etiquetas;
            if (r.Prepare())
                for (const TPage &p : r.qrRelatorio->Pages())
                    for (const TPlacedBand &b : p.Bands) {
                        // One placed band makes one entry, its texts joined by a bar in the order
                        // in which they were placed.
                        QStringList t;
                        for (const TPlacedText &x : b.Texts) t << x.Text;
                        etiquetas << t.join(u'|');
                    }
            relatorios << etiquetas;
        };
    }
    void TearDown() override
    {
        RelatoriosDeProdutos::Desinstala();
        T_fmDIClientesEtiquetas::Mostra = salvo_;
        if (!IsSkipped()) {
            FuncoesBusca::FinalizaFuncoesBusca();
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::CloseConfigIniFile();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    void abre(const std::function<void(T_fmDIClientesEtiquetas *)> &acao)
    {
        // Opened by class name through Janelas, so the registration of the window is exercised
        // together with the dialog.
        JanelaModal::Com<T_fmDIClientesEtiquetas>([] { Janelas::Abre(u"T_fmDIClientesEtiquetas"_s); }, acao);
    }
    // Presses the button by keyboard: it takes the focus first, because the space goes to the
    // control that has it. A missing button fails the ASSERT, which leaves only this helper and
    // not the calling test.
    static void visualiza(QWidget *w)
    {
        auto *b = qobject_cast<QPushButton *>(JanelaModal::Controle(w, u"buOK"_s));
        ASSERT_NE(b, nullptr);
        b->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    }
    static void foco(QWidget *w, const QString &nome)
    {
        QWidget *c = JanelaModal::Controle(w, nome);
        ASSERT_NE(c, nullptr);
        c->setFocus(Qt::OtherFocusReason);
    }
    // The names on the labels of a report.
    static QStringList nomes(const QStringList &etiquetas)
    {
        QStringList r;
        // The name is the first text of a label, so "EVA|RUA DAS FLORES|..." gives "EVA".
        for (const QString &e : etiquetas) r << e.section(u'|', 0, 0);
        return r;
    }
    QList<QStringList> relatorios;

private:
    std::function<void(T_R_ &, int)> salvo_;
};

TEST_P(ClientesEtiquetas, BirthdaysOverTheNewYearAndFebruarysLastDay)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([this](T_fmDIClientesEtiquetas *w) {
        foco(w, u"chAniversariantes"_s);
        // The space ticks the box, and only then are the month fields expected to be enabled.
        Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
        ASSERT_TRUE(w->cbMesInicial->isEnabled());
        // February: the final day proposed is the 29th
        foco(w, u"cbMesInicial"_s);
        // Typing the letter selects February in the list. The choice also proposes the end of the
        // period, which the next two checks read as day 29 and month 2.
        Teclado::Digita(u"f"_s);
        EXPECT_EQ(w->edDiaFinal->value(), 29);
        EXPECT_EQ(w->cbMesFinal->currentData().toInt(), 2);
        // from 15/12 to 15/01
        JanelaModal::Digita(w, u"edDiaInicial"_s, u"15"_s);
        foco(w, u"cbMesInicial"_s);
        // End selects the last month, December. This has to come before the final day and month
        // are entered, because choosing the initial month proposes new values for both.
        Teclado::Pressiona(Qt::Key_End);
        JanelaModal::Digita(w, u"edDiaFinal"_s, u"15"_s);
        foco(w, u"cbMesFinal"_s);
        // Home selects January, so the final month lies before the initial one and the period runs
        // over the turn of the year.
        Teclado::Pressiona(Qt::Key_Home);
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // Inside the period are ANA (20/12), EVA (16/12) and BETO (10/01). CAIO, born in June, is
    // outside. DORA's 15/01 falls on the last day, so only her address can keep her out.
    ASSERT_EQ(relatorios.size(), 1);
    // DORA has no postal code
    EXPECT_EQ(nomes(relatorios[0]), (QStringList{u"ANA"_s, u"BETO"_s, u"EVA"_s}));
    // number 0: no number in the address
    EXPECT_EQ(relatorios[0][2], u"EVA|RUA DAS FLORES|CENTRO|40.020-000   SAO PAULO-SP|(5)"_s.replace(u"(5)"_s, u'(' + FuncoesGerais::NumeroDoCliente(u"5"_s) + u')'));
    // The counterpart of number 0: ANA's 12 follows the street after a comma.
    EXPECT_TRUE(relatorios[0][0].contains(u"RUA DAS FLORES, 12"_s)) << relatorios[0][0].toStdString();
}

TEST_P(ClientesEtiquetas, AChosenCustomerStandsAloneButNeedsPostalCodeAndStreet)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    abre([](T_fmDIClientesEtiquetas *w) {
        // only the inactive ones: EVA; yet the chosen one is printed
        foco(w, u"lcSituacao"_s);
        Teclado::Pressiona(Qt::Key_End);
        // Choosing a customer by code fills in the name and disables the situation filter, which
        // would otherwise leave out ANA, who is active.
        JanelaModal::Digita(w, u"edCliente"_s, u"1"_s);
        EXPECT_EQ(w->edClienteNome->text(), u"ANA"_s);
        EXPECT_FALSE(w->lcSituacao->isEnabled());
        visualiza(w);
        // DORA has a street but no postal code, so choosing her directly must still print nothing.
        JanelaModal::Digita(w, u"edCliente"_s, u"4"_s);
        visualiza(w);
        Teclado::Pressiona(Qt::Key_Escape);
    });
    // Both requests are counted, the one without labels too, since the scripted Mostra adds its
    // list whatever Prepare returns.
    ASSERT_EQ(relatorios.size(), 2);
    EXPECT_EQ(nomes(relatorios[0]), QStringList{u"ANA"_s});
    EXPECT_TRUE(relatorios[1].isEmpty()) << relatorios[1].join(u'\n').toStdString();
}

INSTANTIATE_ENGINES(ClientesEtiquetas);

} // namespace clientesetiquetas
