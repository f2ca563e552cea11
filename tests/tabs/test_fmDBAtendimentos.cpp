// The service numbers register driven from the keyboard, on both engines: "Adicionar Réplica"
// registering 13 and then 14 from table 12, the number's range, the zeros the default room and
// price level store, "&Ativo" switching the inactive bit alone with a supervisor's
// authorisation (and its audit row), and a branch that only sees its own numbers, read-only.

#include "../cadastros/CadastroTeste.h"
#include "core/db/Autorizacao.h"
#include "core/values/Utf8.h"
#include "shell/DBControls.h"
#include "tabs/fmDBAtendimentos.h"

#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

// Drives the service numbers register with simulated keys, then compares what the controls show,
// what the dataset holds and what the database stores. The fixture seeds a single number, 12, and
// puts a lambda in place of the authorisation prompt: it logs each request in pedidos_ and answers
// according to autoriza_. Every test stops early unless Pronto(), opens the form with abre, acts
// through the base fixture's key helpers and reads the result back with inteiro. The prompt
// handler is installed through a static call, so it has to be removed again when a test ends.
struct TPedidoDeSenha {
    QString local, procedimento, mensagem, direito;
};

class CadastroDeAtendimentos : public CadastroTeste {
protected:
    void SetUp() override
    {
        CadastroTeste::SetUp();
        // This return leaves only SetUp, so each test body has to repeat the Pronto() check.
        if (!Pronto()) return;
        // Number 12 refers to room 2 and product 7, so those rows go in first; the tests recognise
        // them on screen as VARANDA and COUVERT.
        for (const char *sql : {
                 "INSERT INTO Unidades_Ambientes (Unidade, Ambiente, Descrição) VALUES (1, 1, 'SALÃO'), (1, 2, 'VARANDA')",
                 "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'GERAL')",
                 "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, Tributação, Status) "
                 "VALUES (7, 'COUVERT', 'P', 1, 'UN', 'UN', 'I', 0)",
                 // Status 4 is a bit of someone else's: the box must leave it alone.
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Ambiente, Preço, Produto, Status, CheckIn) "
                 "VALUES (1, 12, 1, 2, 0, 7, 4, 0)",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        fmDLSenha::SetSabeDaSenha([this](const QString &local, const QString &procedimento, const QString &mensagem,
                                         const QString &direito, fmDLSenha::TAutorizacao &a) {
            // Logged before the answer is decided, so a refused request counts too.
            pedidos_.append({local, procedimento, mensagem, direito});
            if (!autoriza_) return false;
            a.Local = local;
            a.Procedimento = procedimento;
            a.Usuario = u8("SUPERVISOR");
            a.Motivo = u8("mesa quebrada");
            // The form's own message stays at the start and the reason follows on a second line,
            // which is why the audit check compares only the beginning.
            a.Mensagem = mensagem + u8("\r\nMotivo: mesa quebrada");
            return true;
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        fmDLSenha::SetSabeDaSenha({});
        CadastroTeste::TearDown();
    }
    // The cast is unchecked: it holds only after abre was given a T_fmDBAtendimentos.
    T_fmDBAtendimentos *atendimentos() const { return static_cast<T_fmDBAtendimentos *>(form); }
    static QString texto(const char *sql) { return Funcoes::VarAsString(coluna(u8(sql))); }
    // Ctrl+M and the number of the row to modify (the key the search finds it by).
    void modificaAtendimento(const char *numero)
    {
        atalho(QKeySequence(Qt::CTRL | Qt::Key_M));
        redigita("edAtendimento", numero);
        confirma();
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_EQ(form->tbDados->State(), dsEdit);
        ASSERT_EQ(campo("Atendimento")->AsString(), u8(numero));
    }

    // Grows through a whole test, so the expected sizes are running totals.
    QList<TPedidoDeSenha> pedidos_;
    // Read at each request, so a test can change the answer while the form stays open.
    bool autoriza_ = true;
};

TEST_P(CadastroDeAtendimentos, AReplicaRegistersTheNextNumbersOnEachOK)
{
    if (!Pronto()) return;
    abre(new T_fmDBAtendimentos);
    ASSERT_EQ(campo("Atendimento")->AsInteger(), 12);
    EXPECT_EQ(atendimentos()->cbAmbiente->currentText(), u8("VARANDA"));
    EXPECT_EQ(atendimentos()->acReplica->text(), u8("Adicionar Réplica"));
    ASSERT_TRUE(atendimentos()->acReplica->isEnabled());

    // The copy takes its number from the current row, 12 + 1 = 13, and stays an unsaved insert
    // until OK.
    atalho(QKeySequence(Qt::CTRL | Qt::Key_R));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Atendimento")->AsInteger(), 13);
    EXPECT_EQ(QApplication::focusWidget(), atendimentos()->buOK) << "the copy only waits for OK";
    EXPECT_EQ(atendimentos()->cbTipo->currentText(), u8("Mesa"));
    EXPECT_EQ(atendimentos()->cbAmbiente->currentText(), u8("VARANDA"));
    EXPECT_EQ(atendimentos()->edProdutos_Descricao->text(), u8("COUVERT"));

    confirma();
    // An empty list means that saving raised no message box; checking it first makes a refused
    // save easier to read than a wrong count.
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Atendimentos WHERE Unidade = 1 AND Atendimento = 13 AND Tipo = 1 AND "
                      "Ambiente = 2 AND Preço = 0 AND Produto = 7 AND CheckIn = 0"),
              1);
    // Status 4 is copied as it stands; bit 1 is clear in it, so the copy counts as active.
    EXPECT_EQ(inteiro("Status FROM Atendimentos WHERE Atendimento = 13"), 4) << "the copy keeps the other bits";
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(campo("Atendimento")->AsInteger(), 14) << "OK offers the next number";
    EXPECT_EQ(QApplication::focusWidget(), atendimentos()->buOK);
    EXPECT_TRUE(pedidos_.isEmpty()) << "an active copy needs no authorisation";

    // Cancel ends the copy: 14 is not registered, and the next addition starts blank.
    atalho(QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(atendimentos()->Replicando());
    // Only 12 and 13 exist: the pending 14 went with the cancelled insert.
    EXPECT_EQ(inteiro("COUNT(*) FROM Atendimentos"), 2);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_TRUE(campo("Atendimento")->IsNull());
    EXPECT_EQ(campo("Unidade")->AsInteger(), 1);
    EXPECT_TRUE(atendimentos()->ckAtivo->isChecked());
}

TEST_P(CadastroDeAtendimentos, NumbersOutsideOneTo9999AreRefused)
{
    if (!Pronto()) return;
    abre(new T_fmDBAtendimentos);
    // The values just outside each end of the range.
    for (const char *numero : {"0", "10000"}) {
        SCOPED_TRACE(numero);
        // Emptied on each pass so that the size of 1 below counts this number's message alone.
        boxes().clear();
        atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
        ASSERT_EQ(form->tbDados->State(), dsInsert);
        redigita("edAtendimento", numero);
        // Leaving the field is enough to trigger the range check; OK is never pressed.
        tecla(Qt::Key_Tab);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains(u8("A faixa de valores pemitida é de 1 a 9999")))
            << boxes().last().text.toStdString();
        EXPECT_TRUE(campo("Atendimento")->IsNull());
        // Cancels the insert, so the next pass can start its own with Ctrl+A.
        atalho(QKeySequence(Qt::Key_Escape));
    }
    EXPECT_EQ(inteiro("COUNT(*) FROM Atendimentos"), 1);
}

// The default room and price level are zeros, stored as zeros (not Null); the check-in box is
// offered for cards only; the automatic product shows its description.
TEST_P(CadastroDeAtendimentos, TheDefaultRoomAndPriceAreStoredAsZero)
{
    if (!Pronto()) return;
    abre(new T_fmDBAtendimentos);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_EQ(atendimentos()->cbAmbiente->currentText(), u8("(Padrão)"));
    EXPECT_EQ(atendimentos()->cbPreco->currentText(), u8("(Default)"));
    EXPECT_EQ(atendimentos()->edProdutos_Descricao->text(), u8("(Nenhum)"));
    redigita("edAtendimento", "5");
    foco("cbTipo");
    // Typing the first letters picks the matching item, which stores type 5.
    digita("Car");
    EXPECT_EQ(campo("Tipo")->AsInteger(), 5);
    EXPECT_TRUE(atendimentos()->ckCheckIn->isVisibleTo(form));
    tecla(Qt::Key_Home);
    EXPECT_EQ(campo("Tipo")->AsInteger(), 1);
    EXPECT_FALSE(atendimentos()->ckCheckIn->isVisibleTo(form)) << "a table is never opened through the check-in";
    // The automatic product is typed as a product anywhere; its description is shown, never typed.
    redigita("edProduto", "7");
    tecla(Qt::Key_Tab);
    EXPECT_EQ(campo("Produto")->AsInteger(), 7);
    EXPECT_EQ(atendimentos()->edProdutos_Descricao->text(), u8("COUVERT"));
    EXPECT_FALSE(atendimentos()->edProdutos_Descricao->isEnabled());
    // An emptied product becomes Null, unlike the room and price level, whose defaults are stored
    // as 0.
    apaga("edProduto");
    tecla(Qt::Key_Tab);
    EXPECT_TRUE(campo("Produto")->IsNull());
    EXPECT_EQ(atendimentos()->edProdutos_Descricao->text(), u8("(Nenhum)"));
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    EXPECT_EQ(inteiro("COUNT(*) FROM Atendimentos WHERE Unidade = 1 AND Atendimento = 5 AND Tipo = 1 AND "
                      "Ambiente = 0 AND Preço = 0 AND Status = 0 AND CheckIn = 0 AND Produto IS NULL AND "
                      "DataDaInclusão IS NOT NULL"),
              1);
}

// Unticking "&Ativo" asks for the open-tabs screen's right; refused, nothing changes; granted,
// only bit 1 is set, the audit row goes with the row and the cached number is read again.
TEST_P(CadastroDeAtendimentos, AtivoSwitchesBitOneWithASupervisorsAuthorisation)
{
    if (!Pronto()) return;
    FuncoesInfo::TInfoAtendimento info;
    // Reads 12 while its status is still 4, so the 5 expected after saving shows that an earlier
    // cached value was replaced.
    FuncoesInfo::GetInfoAtendimento(12, true, info);
    ASSERT_EQ(info.Status, 4);
    abre(new T_fmDBAtendimentos);
    QCheckBox *ativo = atendimentos()->ckAtivo;
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_FALSE(ativo->isEnabled()) << "browsing";

    autoriza_ = false;
    modificaAtendimento("12");
    ASSERT_TRUE(ativo->isEnabled());
    foco("ckAtivo");
    tecla(Qt::Key_Space);
    EXPECT_FALSE(ativo->isChecked());
    confirma();
    ASSERT_EQ(pedidos_.size(), 1);
    EXPECT_EQ(pedidos_[0].direito, u8("opVendasASt"));
    // The number is padded to three digits, 12 giving 012.
    EXPECT_EQ(pedidos_[0].mensagem, u8("Mesa: 012 (Bloqueio)"));
    EXPECT_EQ(inteiro("Status FROM Atendimentos WHERE Atendimento = 12"), 4) << "refused: nothing written";
    EXPECT_EQ(inteiro("COUNT(*) FROM Auditoria"), 0);
    // The edit stays open after the refusal, so the second attempt needs no new Ctrl+M.
    EXPECT_EQ(form->tbDados->State(), dsEdit);
    EXPECT_TRUE(ativo->isChecked()) << "the box shows the number as it still is";

    autoriza_ = true;
    foco("ckAtivo");
    // The refusal ticked the box again, so a single Space unticks it.
    tecla(Qt::Key_Space);
    confirma();
    EXPECT_EQ(boxes().texts(), QStringList{});
    ASSERT_EQ(pedidos_.size(), 2);
    // 4 | 1 = 5: the inactive bit is added and the seeded bit survives.
    EXPECT_EQ(inteiro("Status FROM Atendimentos WHERE Atendimento = 12"), 4 | 1);
    EXPECT_EQ(inteiro("COUNT(*) FROM Auditoria WHERE Local2 = 'Atendimento' AND Procedimento2 = 'Status'"), 1);
    EXPECT_TRUE(texto("Mensagem FROM Auditoria").startsWith(u8("Mesa: 012 (Bloqueio)")));
    FuncoesInfo::GetInfoAtendimento(12, true, info);
    EXPECT_EQ(info.Status, 5) << "the cached number was read again";

    // Changing another field of an inactive number asks nothing.
    atalho(QKeySequence(Qt::Key_Escape));
    modificaAtendimento("12");
    EXPECT_FALSE(ativo->isChecked());
    foco("cbAmbiente");
    // Picks SALÃO, room 1, in place of VARANDA.
    digita("SAL");
    confirma();
    // Still the two earlier requests: a change of the inactive bit calls for authorisation, not
    // the bit being set.
    EXPECT_EQ(pedidos_.size(), 2);
    EXPECT_EQ(inteiro("Ambiente FROM Atendimentos WHERE Atendimento = 12"), 1);
    EXPECT_EQ(inteiro("Status FROM Atendimentos WHERE Atendimento = 12"), 5);
}

TEST_P(CadastroDeAtendimentos, ABranchSeesOnlyItsOwnNumbersReadOnly)
{
    if (!Pronto()) return;
    conn().Execute(u8("INSERT INTO Unidades (Código, Nome) VALUES (2, 'FILIAL')"));
    // Two numbers for branch 2, next to number 12 of branch 1, which must not appear in the list.
    conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Ambiente, Preço, Status) "
                      "VALUES (2, 30, 1, 0, 0, 0), (2, 31, 1, 0, 0, 0)"));
    // Called before abre, so the form already opens as the branch.
    Filial();
    abre(new T_fmDBAtendimentos);
    EXPECT_TRUE(form->FormReadOnly);
    EXPECT_FALSE(atendimentos()->acReplica->isEnabled());
    QList<int> vistos;
    // Walks the form's own dataset rather than querying the table, so it sees exactly the rows the
    // user can reach.
    for (form->tbDados->First(); !form->tbDados->Eof(); form->tbDados->Next()) {
        EXPECT_EQ(campo("Unidade")->AsInteger(), 2);
        vistos << campo("Atendimento")->AsInteger();
    }
    // Comparing the whole list also catches a missing, repeated or reordered number.
    EXPECT_EQ(vistos, (QList<int>{30, 31}));
}

// TEST_P bodies run only once instantiated; this gives each of them a run per engine.
INSTANTIATE_ENGINES(CadastroDeAtendimentos);

} // namespace
