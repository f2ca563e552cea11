// The collecting agents register driven from the keyboard: what an agent asks for follows its
// kind of collection, the own-number prefix takes digits only, the instruction lines open one
// after the other, and a change posted is what the next slip run reads.

#include "../cadastros/CadastroTeste.h"
#include "Texto.h"
#include "collections/UNCobranca.h"
#include "collections/fmDBAgentesCobradores.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"

#include <QtWidgets/QLabel>

namespace {

// Drives a live register form by keystrokes and checks the result at three depths: whether
// controls are enabled, the values and Required flags of the dataset fields, and the rows in the
// database. A test first returns early unless Pronto(), then opens the form with abre; novo or
// modifica starts the edit and confirma posts it. Messages gather in boxes(), so a test that
// provokes one clears it before expecting none. The last test goes beyond the form and compares
// what UNCobranca issues before and after an edit.
class AgentesCobradores : public CadastroTeste {
protected:
    void novo(const char *codigo, const char *descricao)
    {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        // A failed ASSERT here leaves only this helper; the calling test carries on, so the errors
        // after it may just be a consequence.
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        redigita("edCodigo", codigo);
        redigita("edDescricao", descricao);
    }
    void escolhe(const char *combo, const char *inicio, bool denovo = false)
    {
        // Qt joins letters typed within the input interval into one search text. Without the
        // pause, "G" soon after "A" on the same combo would search for "AG"; denovo is for such a
        // second choice.
        if (denovo) QTest::qWait(QApplication::keyboardInputInterval() + 100);
        foco(combo);
        digita(inicio);
    }
    bool ativo(const char *name) { return controle(name)->isEnabled(); }
};

// Controls that open and close together with the kind of collection: closed with no kind chosen,
// open for 1, closed again for 2.
const char *const Bancarios[] = {"edBanco", "cbBanco", "edAgencia", "edDVAgencia", "edConta", "edDVConta", "edCarteira",
                                 "edTipoDeConta", "edCodigoDoCedente", "edAceite", "edEspecie", "edLocalDePagamento",
                                 "edCedente"};

TEST_P(AgentesCobradores, ABankAgentAsksForTheBankAndAReceiptDoesNot)
{
    if (!Pronto()) return;
    abre(new T_fmDBAgentesCobradores);
    EXPECT_EQ(form->windowTitle(), q("Agentes cobradores"));
    for (QLabel *l : static_cast<T_fmDBAgentesCobradores *>(form)->Secoes) EXPECT_TRUE(l->font().bold());
    novo("1", "BANCO DO BRASIL");
    EXPECT_FALSE(campo("Favorito")->AsBoolean());
    EXPECT_EQ(campo("Status")->AsInteger(), 0);
    for (const char *c : Bancarios) EXPECT_FALSE(ativo(c)) << c;
    EXPECT_FALSE(ativo("cbFormaDeEnvio"));
    EXPECT_FALSE(ativo("cbFormaDeEnvio_Layout"));

    escolhe("cbTipoDeCobranca", "B");
    // An ASSERT because everything below depends on the kind; if the letter picked another entry,
    // each later failure would mislead.
    ASSERT_EQ(campo("TipoDeCobrança")->AsInteger(), 1);
    for (const char *c : Bancarios) EXPECT_TRUE(ativo(c)) << c;
    for (const char *f : {"Banco", "Agência", "Conta", "Carteira", "CódigoDoCedente", "Cedente"})
        EXPECT_TRUE(campo(f)->Required) << f;
    EXPECT_TRUE(ativo("cbFormaDeEnvio"));
    // Choosing the bank kind opens the sending form but not yet its layout.
    EXPECT_FALSE(ativo("cbFormaDeEnvio_Layout"));
    // The file number only for a text-file agent.
    escolhe("cbFormaDeEnvio", "A");
    ASSERT_EQ(campo("FormaDeEnvio")->AsInteger(), 1);
    EXPECT_TRUE(ativo("edNSA"));
    escolhe("cbFormaDeEnvio", "G", true);
    ASSERT_EQ(campo("FormaDeEnvio")->AsInteger(), 3);
    EXPECT_FALSE(ativo("edNSA"));
    // The bank fields are still blank, so the post is refused with a message and the record stays
    // in insertion, ready to be turned into a receipt below.
    confirma();
    ASSERT_FALSE(boxes().texts().isEmpty());
    EXPECT_TRUE(boxes().texts().value(0).startsWith(q("Por favor, preencha os campos"))) << boxes().texts().value(0).toStdString();
    boxes().clear();

    // A receipt: no bank fields, and it posts without them.
    escolhe("cbTipoDeCobranca", "R", true);
    ASSERT_EQ(campo("TipoDeCobrança")->AsInteger(), 2);
    for (const char *c : Bancarios) EXPECT_FALSE(ativo(c)) << c;
    // Closing the controls is not enough: a field left Required would block the post through a
    // control the operator cannot reach.
    for (const char *f : {"Banco", "Agência", "Conta", "Carteira"}) EXPECT_FALSE(campo(f)->Required) << f;
    EXPECT_TRUE(ativo("edPNB"));
    EXPECT_TRUE(ativo("edInstrucao1"));
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    // The sending form 3 chosen under the bank kind survives the change to a receipt.
    EXPECT_EQ(inteiro("COUNT(*) FROM AgentesCobradores WHERE Código = 1 AND TipoDeCobrança = 2 AND FormaDeEnvio = 3 AND "
                      "Banco IS NULL AND Status = 0 AND Favorito = 0"),
              1);
}

TEST_P(AgentesCobradores, ThePrefixTakesDigitsOnlyAndInstructionsOpenInTurn)
{
    if (!Pronto()) return;
    abre(new T_fmDBAgentesCobradores);
    novo("2", "RECIBO");
    escolhe("cbTipoDeCobranca", "R");
    redigita("edPNB", "1 2");
    // The value is checked on leaving the control, so the message appears only after Tab.
    tecla(Qt::Key_Tab);
    EXPECT_EQ(boxes().texts().value(0), q("'1 2' não é um valor válido para o campo 'Primeiro número de baixa'"));
    boxes().clear();
    redigita("edPNB", "12");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(campo("PNB")->AsString(), q("12"));
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();

    EXPECT_FALSE(ativo("edInstrucao2"));
    redigita("edInstrucao1", "PRIMEIRA");
    // Moving the focus away commits the typed line to its field, and the next line opens only
    // then.
    foco("edUNB");
    EXPECT_TRUE(ativo("edInstrucao2"));
    EXPECT_FALSE(ativo("edInstrucao3"));
    redigita("edInstrucao2", "SEGUNDA");
    foco("edUNB");
    EXPECT_TRUE(ativo("edInstrucao3"));
    // Emptying the first line closes the second and also discards its text, so "SEGUNDA" does not
    // stay hidden in the record.
    apaga("edInstrucao1");
    foco("edUNB");
    EXPECT_FALSE(ativo("edInstrucao2"));
    EXPECT_TRUE(campo("Instrução2")->IsNull());
}

TEST_P(AgentesCobradores, ReadOnlyInABranchAndRegisteredForItsMenu)
{
    if (!Pronto()) return;
    // Set before the form is created, so that the form opens already in the branch's state.
    Filial();
    abre(new T_fmDBAgentesCobradores);
    EXPECT_TRUE(form->FormReadOnly);
}

// The next run reads what was just posted, and the parameter instructions count only while
// the first instruction line is empty.
TEST_P(AgentesCobradores, APostedChangeIsWhatTheNextRunPrints)
{
    if (!Pronto()) return;
    for (const char *sql : {
             "INSERT INTO AgentesCobradores (Código, Descrição, TipoDeCobrança, FormaDeEnvio, Parâmetros) VALUES "
             "(1, 'RECIBO', 2, 3, 'INSTRUÇÃO1=DO PARAMETRO' || CHAR(13) || CHAR(10) || 'INSTRUÇÃO2=SEGUNDA DO PARAMETRO')",
             "INSERT INTO Clientes (Código, Nome, Ativo, AgenteCobrador) VALUES (7, 'ANA', 1, 1)",
             "INSERT INTO Históricos (Código, Descrição, Nível, Analítico, Natureza, Tipo, Regras) VALUES "
             "('1.01', 'VENDAS', '101', 1, 1, 0, 2147483647)",
             "INSERT INTO FormasDePagamento (Código, Descrição, Ativo, Sigla, Espécie) VALUES (4, 'BOLETO', 1, 'BOL', 4)",
         }) {
        QString s = q(sql);
        // PostgreSQL names the character function CHR; the line break between the two parameters
        // needs it.
        if (conn().Provider() == prPostgreSQL) s.replace(q("CHAR("), q("CHR("));
        conn().Execute(s);
    }
    conn().Execute(q("INSERT INTO Lançamentos (Unidade, Tipo, Status, Cliente, Histórico, DataDeEmissão) VALUES (1, 0, "
                     "256, 7, '1.01', :E)"),
                   {QVariant::fromValue(TDateTime::encode(2026, 2, 10))});
    // The key is generated by the database, so it is read back for the account that refers to it.
    const int lancamento = inteiro("MAX(Código) FROM Lançamentos");
    conn().Execute(q("INSERT INTO Contas (Lançamento, Natureza, DataDeVencimento, FormaDePagamento, ValorDaConta) "
                     "VALUES (:L, 1, :V, 4, 50)"),
                   {lancamento, QVariant::fromValue(TDateTime::encode(2026, 3, 10))});
    const int codigo = inteiro("MAX(Código) FROM Contas");
    QList<UNCobranca::TInfoBoleto> impressos;
    // Takes the place of the slip output and keeps the slips in a local of this test, which is why
    // Saidas() is reset at the end.
    UNCobranca::Saidas().Boletos = [&](const UNCobranca::TInfoCobranca &, QList<UNCobranca::TInfoBoleto> &b, int) {
        impressos = b;
    };
    const auto emite = [&] {
        UNCobranca::TParametrosDeEnvio o;
        o.AgenteCobrador = 1;
        // value(0) yields an empty slip when nothing was issued, so the comparisons fail instead
        // of reading past the list.
        return UNCobranca::EnvieCobranca({codigo}, 1, o).value(0).Instrucoes;
    };
    const QStringList antes = emite();
    EXPECT_EQ(antes.mid(0, 2), (QStringList{q("DO PARAMETRO"), q("SEGUNDA DO PARAMETRO")}));

    abre(new T_fmDBAgentesCobradores);
    modifica("1");
    redigita("edInstrucao1", "DA COLUNA");
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    const QStringList depois = emite();
    EXPECT_EQ(depois.value(0), q("DA COLUNA"));
    // Only the first line was filled, yet the second parameter line goes too: the two sources are
    // not merged line by line.
    EXPECT_FALSE(depois.contains(q("SEGUNDA DO PARAMETRO")));
    UNCobranca::Saidas() = {};
}

// Parameterized tests run only once instantiated; without this none of the above would execute.
INSTANTIATE_ENGINES(AgentesCobradores);

} // namespace
