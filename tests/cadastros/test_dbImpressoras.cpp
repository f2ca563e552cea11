// The printers register: a new printer belongs to this installation's unit, the unit box is
// closed in a one-unit installation, the description is decoded into the value labels and
// the "..." button edits it through the settings dialog, or says it is not there.

#include "CadastroTeste.h"
#include "Texto.h"
#include "shell/DBControls.h"
#include "shell/cadastros/dbImpressoras.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Follows a printer's description from the edit to the field, through the Decodifica hook and into
// four value labels, and from the "..." button through the ConfigImpressora hook back into the
// field. SetUp registers a workstation in unit 1 and installs a small decoder; a test that needs
// the settings dialog assigns ConfigImpressora itself. Both hooks and the workstation number
// outlive a test, so TearDown puts them back along with the tables changed here.
class Impressoras : public CadastroTeste {
protected:
    void SetUp() override
    {
        CadastroTeste::SetUp();
        if (!Pronto()) return;
        // This workstation is registered in unit 1, the only one.
        conn().Execute(q("INSERT INTO Computadores (Código, Descrição, Computador, Unidade) VALUES (5, 'CAIXA', 'CAIXA', 1)"));
        // Read before the next line overwrites it, so that TearDown can restore it.
        computadorAnterior_ = Funcoes::ComputadorLocal();
        Funcoes::SetComputadorLocal(5);
        Funcoes::ResetConfig();
        FuncoesGerais::NumeroDeUnidades(true);
        // What the printing subsystem decodes, for the descriptions these tests use.
        dbImpressoras::Decodifica = [](const QString &descricao) {
            // The text before the first ';' is the port and the rest are KEY=value pairs in any
            // order: "COM3;COLUNAS=0;EJETAR=-1" gives Porta COM3, Colunas 0 and Ejetar -1. Keys
            // must be in capitals, unknown ones are ignored, and a missing one leaves that member
            // at its default.
            dbImpressoras::TDescricaoDaImpressora d;
            const QStringList partes = descricao.split(u';');
            d.Porta = partes.value(0);
            for (const QString &par : partes.mid(1)) {
                // The value runs from the first '=' to the end, so it may hold further '=' signs.
                // A number that cannot be read becomes 0 through toInt().
                const QString chave = par.section(u'=', 0, 0), valor = par.section(u'=', 1);
                if (chave == u"DRIVER") d.Driver = valor.toUpper();
                else if (chave == u"COLUNAS") d.Colunas = valor.toInt();
                else if (chave == u"EJETAR") d.Ejetar = valor.toInt();
            }
            return d;
        };
    }
    void TearDown() override
    {
        // The hooks are cleared even after a skip; ConfigImpressora may hold references to locals
        // of a test that has ended.
        dbImpressoras::Decodifica = {};
        dbImpressoras::ConfigImpressora = {};
        // After a skip SetUp never saved the workstation number, so restoring it would write the
        // initial 0.
        if (!IsSkipped()) {
            Funcoes::SetComputadorLocal(computadorAnterior_);
            // Printers go before units because a printer row names its unit in Unidade. The count
            // of units is then taken again for the next test.
            conn().Execute(q("DELETE FROM Impressoras"));
            conn().Execute(q("DELETE FROM Unidades WHERE Código <> 1"));
            FuncoesGerais::NumeroDeUnidades(true);
        }
        CadastroTeste::TearDown();
    }
    // The cast is unchecked: it holds only after abre() was given a T_dbImpressoras.
    T_dbImpressoras *impressoras() const { return static_cast<T_dbImpressoras *>(form); }
    // The texts come in a fixed order that the expected lists follow: device, driver, columns,
    // eject lines.
    QStringList valores() const
    {
        const T_dbImpressoras *f = impressoras();
        return {f->lbDispositivoValor->text(), f->lbDriverValor->text(), f->lbColunasValor->text(),
                f->lbEjetarValor->text()};
    }
    int computadorAnterior_ = 0;
};

TEST_P(Impressoras, ANewPrinterTakesTheOnlyUnitWithItsBoxClosed)
{
    if (!Pronto()) return;
    abre(new T_dbImpressoras);
    EXPECT_FALSE(impressoras()->buConfiguracao->isEnabled()) << "browsing";
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Unidade")->AsInteger(), 1);
    EXPECT_FALSE(impressoras()->cbUnidade->isEnabled());
    EXPECT_TRUE(impressoras()->buConfiguracao->isEnabled());
    redigita("edDescricao", "COZINHA");
    confirma();
    EXPECT_EQ(boxes().texts().value(0), q("Por favor, preencha o campo 'Configuração'"));
    redigita("edConfiguracao", "LPT1");
    // redigita() leaves the focus in the edit. Moving it away hands the typed text over, and only
    // then are the labels compared.
    foco("edDescricao");
    EXPECT_EQ(valores(), (QStringList{q("LPT1"), {}, {}, {}})) << "a port alone";
    confirma();
    // The boxes were not cleared after the refused OK, so a size still at 1 means that the second
    // OK raised no message.
    EXPECT_EQ(boxes().texts().size(), 1) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM Impressoras WHERE Código = 1 AND Unidade = 1 AND "
                                             "Configuração = 'LPT1' AND Status = 0"))),
              1);
    // The next printer is started at once, in the same unit.
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Código")->AsInteger(), 2);
    EXPECT_EQ(campo("Unidade")->AsInteger(), 1);

    // A second unit opens the box.
    atalho(QKeySequence(Qt::Key_Escape));
    ASSERT_EQ(form->tbDados->State(), dsBrowse);
    conn().Execute(q("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    // The form stays open while the unit is added. Once the units are counted again, the next
    // insert finds the box enabled.
    FuncoesGerais::NumeroDeUnidades(true);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_TRUE(impressoras()->cbUnidade->isEnabled());
}

TEST_P(Impressoras, TheValueLabelsShowTheDecodedDescription)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES "
                     "(1, 'BAR', 'COM2;DRIVER=bematech;COLUNAS=1200;EJETAR=4'), "
                     "(2, 'COPA', 'COM3;COLUNAS=0;EJETAR=-1')"));
    abre(new T_dbImpressoras);
    // The register opens on code 2, so COPA is checked first and First() then moves to code 1.
    ASSERT_EQ(campo("Código")->AsInteger(), 2);
    EXPECT_EQ(valores(), (QStringList{q("COM3"), {}, {}, {}})) << "no columns or eject lines above 0";
    EXPECT_FALSE(impressoras()->lbDispositivoValor->isVisible()) << "this layout keeps them hidden";
    form->tbDados->First();
    // The decoder puts the driver in capitals, and the label groups thousands: 1200 is shown as
    // 1.200.
    EXPECT_EQ(valores(), (QStringList{q("COM2"), q("BEMATECH"), q("1.200"), q("4")}));

    modifica("2");
    redigita("edConfiguracao", "/dev/usb/lp0;COLUNAS=48");
    foco("edDescricao");
    // The new text has neither DRIVER nor EJETAR, so those two labels must be blank and keep
    // nothing from an earlier description.
    EXPECT_EQ(valores(), (QStringList{q("/dev/usb/lp0"), {}, q("48"), {}}));
}

TEST_P(Impressoras, TheSettingsButtonEditsTheDescriptionOrSaysItIsNotThere)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (1, 'BAR', 'COM2')"));
    abre(new T_dbImpressoras);
    modifica("1");
    foco("buConfiguracao");
    // Space presses the focused button. No ConfigImpressora is assigned yet, so the message
    // appears and the field keeps COM2.
    tecla(Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(boxes().texts(), QStringList{q("Desculpe, a configuração de impressoras ainda não está disponível.")});
    EXPECT_EQ(campo("Configuração")->AsString(), q("COM2"));

    QStringList pedidos;
    QString resposta = q("COM2;DRIVER=epson;EJETAR=3");
    // Both locals are captured by reference: pedidos collects what the form asks, and changing
    // resposta later changes the answer without a new hook.
    dbImpressoras::ConfigImpressora = [&](const QString &descricao, bool opcao) {
        pedidos << descricao + (opcao ? q(" (opção)") : QString());
        return resposta;
    };
    foco("buConfiguracao");
    tecla(Qt::Key_Space);
    QApplication::processEvents();
    // The hook received the field's current text, and the missing suffix shows that opcao was
    // false.
    EXPECT_EQ(pedidos, QStringList{q("COM2")});
    EXPECT_EQ(campo("Configuração")->AsString(), resposta);
    EXPECT_EQ(valores(), (QStringList{q("COM2"), q("EPSON"), {}, q("3")}));
    EXPECT_EQ(QApplication::focusWidget(), impressoras()->edConfiguracao);

    // Cancelled: nothing changes.
    resposta.clear();
    foco("buConfiguracao");
    tecla(Qt::Key_Space);
    QApplication::processEvents();
    // An empty answer means that the dialog was cancelled, so the field must keep the earlier
    // answer and not be emptied.
    EXPECT_EQ(campo("Configuração")->AsString(), q("COM2;DRIVER=epson;EJETAR=3"));
    confirma();
    EXPECT_EQ(Funcoes::VarAsString(coluna(q("Configuração FROM Impressoras WHERE Código = 1"))),
              q("COM2;DRIVER=epson;EJETAR=3"));
}

INSTANTIATE_ENGINES(Impressoras);

} // namespace
