// Reopening a billed tab typed as a cashier types it, on both engines: the supervisor's name
// and password checked against the reopening right, the bill-printed bit cleared with its
// audit row, the "REABERTURA" voucher on a file printer (and the choice remembered), a tab
// never billed, closed or marked for closing refused, and a tab that another station marked, closed or changed after it was
// read left as it was.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataSet.h"
#include "core/values/FuncoesTexto.h"
#include "core/values/Utf8.h"
#include "printing/ImpressoraDoCaixa.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesGravaComum.h"
#include "records/FuncoesInfo.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/dmVendas.h"
#include "tabs/DialogosDoAtendimento.h"
#include "tabs/fmDSPreVendasReabrir.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextEdit>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Both users get this same password, so when a correctly typed login is refused, the missing right
// is the cause and not the password.
const QString SenhaBoa = u"Segredo#1"_s;

} // namespace

// Table 15 with tab 10000, billed (status 96: the service charge and the bill printed), and
// table 16 with tab 10001, never billed. GERENTE holds the reopening right; MARIA, logged in,
// only the right to reopen when she herself confirms. A 40-column text printer in a private
// spool folder.
class Reabertura : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        // Everything below needs the base's connection, so a skipped or failed base set-up ends
        // here.
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        // The two tabs differ in one bit of Status: 96 is 64 + 32, and 10001 has the 64 alone,
        // which is also what a reopened tab must end with. The ASSERT inside the loop stops the
        // set-up at the first statement that throws and names it.
        for (const char *sql : {
                 "INSERT INTO Clientes (Código, Nome, Ativo) VALUES (0, '(GERAL)', 1)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 15, 1, 0)",
                 "INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 16, 1, 0)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status) "
                 "VALUES (10000, 1, 17, 15, '0', 96)",
                 "INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status) "
                 "VALUES (10001, 1, 17, 16, '0', 64)",
                 "INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                 "INSERT INTO Regras (Código, Descrição) VALUES (3, 'GERENTES')",
             })
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        // The third argument ties each user to a rule inserted above; the rights given next hang
        // on the rule, not on the user.
        usuario(20, u"GERENTE"_s, 3);
        usuario(21, u"MARIA"_s, 2);
        direito(3, "opVendasTre");
        direito(2, "opVendasCCa");

        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        // The session record is shared by the whole process, so a full copy is kept before it is
        // overwritten and TearDown puts it back.
        sessao_ = s;
        s.Sessao = 70;
        s.CodigoDoUsuario = u"21"_s;
        s.NomeDoUsuario = u"MARIA"_s;
        // Grants a single option, and only while mariaReabre_ is true. The flag is read at each
        // call, so a test can set it after SetUp. The lambda holds this fixture's address, so
        // TearDown has to clear the hook before the fixture goes away.
        TDireitos::UserAccessHook = [this](const QString &opcao, const QString &) {
            return mariaReabre_ && opcao.compare(u"opVendasCCa"_s, Qt::CaseInsensitive) == 0;
        };

        // The spool comes before the printer because arquivo() builds the printer's path from the
        // spool's folder.
        ASSERT_TRUE(spool_.Instala());
        // The 40 columns set here are what the voucher checks count on: 10 spaces and a 30-wide
        // signature fill one line.
        auto caixa = std::make_unique<TImpressoraDoCaixa_MT>(1, 0, arquivo() + u";DRIVER=TEXT;COLUNAS=40"_s, 1);
        // Same number as the session set above.
        caixa->Sessao = 70;
        ImpressoraDoCaixa::Instala(std::move(caixa));
        // Cleared last, so the tests count only the boxes they cause themselves.
        boxes().clear();
    }
    void TearDown() override
    {
        // A skipped set-up returned before sessao_ was filled, so copying it back would overwrite
        // the session with an empty one.
        if (!IsSkipped()) {
            TDireitos::UserAccessHook = {};
            DialogosDoAtendimento::Restaura();
            ImpressoraDoCaixa::Libera();
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            FuncoesGrava::FinalizaFuncoesGrava();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::Esvazia();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    // Serves both as the text of failure messages and, compared with an empty string, as the check
    // that no box was shown.
    QString caixas() const { return ScriptedMessageBoxes::current().texts().join(u'|'); }

    void usuario(int codigo, const QString &nome, int regra)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {codigo, nome, Senhas::HashSenha(SenhaBoa, 1000)});
        conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {codigo, regra});
    }
    void direito(int regra, const char *opcao)
    {
        conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, Direito_2, "
                          "Direito_3, Direito_4, Direito_5, Direito_6) VALUES (:R, 1, :O, 0, 1, 0, 0, 0, 0, 0, 0)"),
                       {regra, u8(opcao)});
    }
    QString arquivo() const { return spool_.Pasta() + u"/caixa.prn"_s; }
    // A file that can't be opened reads as empty text, so a voucher never printed and a file never
    // created look the same to the callers.
    QString impresso() const
    {
        QFile f(arquivo());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    int status(qint32 lancamento)
    {
        return DataBase::ResultQuery(u8("SELECT Status FROM Lançamentos WHERE Código = :L"), QVariantList{lancamento}).toInt();
    }
    // Counts the reopening rows of every tab, not of one, so the expected numbers hold only while
    // a test accounts for all the reopenings it makes.
    int reaberturas()
    {
        return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria WHERE Procedimento2 = 'Reabertura'")).toInt();
    }

    // The dialog opened through the screen's hook, acao typed into it.
    bool abre(qint32 &numero, bool fixo, const std::function<void(T_fmDSPreVendasReabrir *)> &acao)
    {
        // Reabrir's result is stored by the first lambda, while acao works on the window it
        // opened. numero goes by reference, so the caller sees what the dialog writes back.
        bool reabriu = false;
        JanelaModal::Com<T_fmDSPreVendasReabrir>([&] { reabriu = DialogosDoAtendimento::Reabrir(numero, fixo); }, acao);
        return reabriu;
    }
    static void fecha(QWidget *w)
    {
        // Each Escape is sent only while the window is still visible, so after a successful
        // confirmation this does nothing and no stray key reaches another window.
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
        if (w->isVisible()) Teclado::Pressiona(Qt::Key_Escape);
    }
    // An empty name or reason leaves that field as it stands, which lets a test keep a proposed
    // name or an earlier reason; the password is typed on every call.
    static void autoriza(T_fmDSPreVendasReabrir *w, const QString &nome, const QString &motivo)
    {
        if (!nome.isEmpty()) JanelaModal::Digita(w, u"edUsuario"_s, nome);
        JanelaModal::Digita(w, u"edSenha"_s, SenhaBoa);
        if (!motivo.isEmpty()) JanelaModal::Digita(w, u"edMotivo"_s, motivo);
    }

    bool mariaReabre_ = false;
    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
};

TEST_P(Reabertura, ASupervisorReopensTheTabAndTheVoucherIsPrinted)
{
    if (IsSkipped()) return;
    // Goes in as the service number 15 and comes back as the tab's code, 10000.
    qint32 numero = 15;
    const bool reabriu = abre(numero, true, [&](T_fmDSPreVendasReabrir *w) {
        EXPECT_EQ(w->windowTitle(), u"Reabrir Atendimento"_s);
        EXPECT_EQ(w->edLancamento->text(), u"015"_s);
        EXPECT_FALSE(w->edLancamento->isEnabled());
        EXPECT_FALSE(w->meDescricao->toPlainText().isEmpty());
        EXPECT_FALSE(w->chImprimir->isChecked());
        autoriza(w, u"GERENTE"_s, u8("CLIENTE PEDIU MAIS UMA RODADA"));
        // The box was just seen unchecked, so one Space turns it on; the toggle goes through the
        // keyboard, as the rest of the typing does.
        w->chImprimir->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_Space);
        EXPECT_TRUE(w->chImprimir->isChecked());
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_FALSE(w->isVisible()) << caixas().toStdString();
        fecha(w);
    });
    EXPECT_TRUE(reabriu);
    EXPECT_EQ(caixas(), QString());
    EXPECT_EQ(numero, 10000);
    EXPECT_EQ(status(10000), 64);
    ASSERT_EQ(reaberturas(), 1);
    const TSqlRows linha = conn().Select(u8("SELECT Local2, Usuário, Mensagem FROM Auditoria WHERE Procedimento2 = 'Reabertura'"));
    EXPECT_EQ(linha.rows[0][0].toString(), u8("Lançamentos"));
    // MARIA, code 21, is the one logged in; the audit row must carry the 20 of the user whose
    // password was typed.
    EXPECT_EQ(linha.rows[0][1].toInt(), 20) << "the supervisor who authorised";
    EXPECT_TRUE(linha.rows[0][2].toString().endsWith(u8("\r\nMotivo: CLIENTE PEDIU MAIS UMA RODADA")))
        << linha.rows[0][2].toString().toStdString();

    const QString voucher = impresso();
    EXPECT_TRUE(voucher.contains(u"REABERTURA"_s)) << voucher.toStdString();
    EXPECT_TRUE(voucher.contains(u"Motivo: CLIENTE PEDIU MAIS UMA RODADA"_s)) << voucher.toStdString();
    // the signature line, right-aligned, with the name centred under it
    EXPECT_TRUE(voucher.contains(Funcoes::Space(10) + Funcoes::Repl(u"_"_s, 30))) << voucher.toStdString();
    EXPECT_TRUE(voucher.contains(Funcoes::Space(10) + Funcoes::PadC(u"GERENTE"_s, 30))) << voucher.toStdString();

    // the voucher's choice is proposed next time; a tab billed again is reopened again
    conn().Execute(u8("UPDATE Lançamentos SET Status = 96 WHERE Código = 10000"));
    // numero now holds 10000 and fixo is false, so the tab's field is open to typing this time.
    // The dialog is only looked at and escaped, so its result is ignored.
    abre(numero, false, [&](T_fmDSPreVendasReabrir *w) {
        EXPECT_TRUE(w->chImprimir->isChecked());
        EXPECT_TRUE(w->edLancamento->isEnabled());
        fecha(w);
    });
}

TEST_P(Reabertura, OnlyAnOpenTabWhoseBillWasPrintedIsTaken)
{
    if (IsSkipped()) return;
    // Both extra tabs have Status 96, so the printed bill can't be what refuses them: 10002 is
    // stopped by its closing date and 10003 by connection 99.
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, DataDeEmissão) "
                      "VALUES (10002, 1, 17, 12, '0', 96, '2026-12-16 10:00:00.000')"));
    conn().Execute(u8("INSERT INTO Lançamentos (Código, Unidade, Tipo, Atendimento, Cliente, Status, ConexãoDaEmissão) "
                      "VALUES (10003, 1, 17, 18, '0', 96, 99)"));
    // Service number 17 exists but has no tab, unlike 16, which has one without a printed bill.
    conn().Execute(u8("INSERT INTO Atendimentos (Unidade, Atendimento, Tipo, Status) VALUES (1, 17, 1, 0)"));
    qint32 numero = 0;
    const bool reabriu = abre(numero, false, [&](T_fmDSPreVendasReabrir *w) {
        // Only the two ends of each message are compared; the words between them are left
        // unchecked.
        struct Caso {
            const char *digitado, *inicio, *fim;
        };
        // 16 and 10001 reach the same tab, once by service number and once by code, and must get
        // the same refusal.
        const Caso casos[] = {
            {"16", "Desculpe, ", " sem conta impressa."},
            {"10001", "Desculpe, ", " sem conta impressa."},
            {"17", "Desculpe, ", " não está disponível, por favor confira a sua existência."},
            {"10002", "Desculpe, ", " já foi encerrado."},
            {"10003", "Desculpe, ", " está bloqueado."},   // marked for closing by another station
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.digitado);
            boxes().clear();
            // No F12 is pressed: the refusal must come from filling in the field alone, with
            // exactly one box.
            JanelaModal::Digita(w, u"edLancamento"_s, QString::fromLatin1(c.digitado));
            ASSERT_EQ(boxes().texts().size(), 1);
            EXPECT_TRUE(boxes().texts()[0].startsWith(u8(c.inicio))) << caixas().toStdString();
            EXPECT_TRUE(boxes().texts()[0].endsWith(u8(c.fim))) << caixas().toStdString();
            EXPECT_TRUE(w->meDescricao->toPlainText().isEmpty());
        }
        fecha(w);
    });
    EXPECT_FALSE(reabriu);
    EXPECT_EQ(reaberturas(), 0);
}

// A logged-in user who may reopen only by herself sees her name filled in; without the
// reopening right she is refused until a supervisor's name and password are typed. Nothing is
// printed when the voucher is not asked for.
TEST_P(Reabertura, TheOwnNameIsProposedButTheRightIsStillChecked)
{
    if (IsSkipped()) return;
    // Set before the dialog opens, because the name is expected in its field from the first
    // moment.
    mariaReabre_ = true;
    qint32 numero = 10000;
    const bool reabriu = abre(numero, false, [&](T_fmDSPreVendasReabrir *w) {
        EXPECT_EQ(w->edUsuario->text(), u"MARIA"_s);
        // With the name already there, the focus must not start on it.
        EXPECT_NE(QApplication::focusWidget(), w->edUsuario);
        // the caller's tab proposed as the field is entered
        w->edLancamento->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(w->edLancamento->selectedText(), u"15"_s) << "the tab's service number";
        Teclado::Pressiona(Qt::Key_Tab);
        // The empty name keeps MARIA in the field. Her password is right, so what fails is the
        // right she lacks.
        autoriza(w, {}, u8("ERRO NO PEDIDO"));
        Teclado::Pressiona(Qt::Key_F12);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(boxes().texts().size(), 1);
        EXPECT_TRUE(boxes().texts()[0].startsWith(u8("Desculpe MARIA, você não tem permissão"))) << caixas().toStdString();
        // The refusal puts the focus back on the name, ready for a supervisor's.
        EXPECT_EQ(QApplication::focusWidget(), w->edUsuario);
        EXPECT_EQ(status(10000), 96);
        // The reason typed before the refusal is kept, so only the name and password are entered
        // again.
        autoriza(w, u"GERENTE"_s, {});
        Teclado::Pressiona(Qt::Key_F12);
        fecha(w);
    });
    EXPECT_TRUE(reabriu) << caixas().toStdString();
    EXPECT_EQ(status(10000), 64);
    EXPECT_EQ(reaberturas(), 1);
    EXPECT_TRUE(impresso().isEmpty());
}

// Another station marks the tab for closing, closes it or changes it between its reading and
// the confirmation: the save conflict, the tab as it was, no audit row, and the dialog stays.
TEST_P(Reabertura, ATabChangedAfterItWasReadConflicts)
{
    if (IsSkipped()) return;
    // The third case goes from 96 to 32: the bill still counts as printed, and the changed value
    // alone must raise the conflict.
    const QString casos[] = {
        u8("UPDATE Lançamentos SET ConexãoDaEmissão = 99 WHERE Código = 10000"),
        u8("UPDATE Lançamentos SET DataDeEmissão = '2026-12-16 10:00:00.000' WHERE Código = 10000"),
        u8("UPDATE Lançamentos SET Status = 32 WHERE Código = 10000"),
    };
    // A connection of its own, so the change reaches the table from outside the one the dialog
    // works with.
    auto outraEstacao = db().connect();
    for (const QString &sql : casos) {
        SCOPED_TRACE(sql.toStdString());
        // Undoes the previous case, so each pass starts from the same billed, open and unmarked
        // tab.
        conn().Execute(u8("UPDATE Lançamentos SET Status = 96, ConexãoDaEmissão = NULL, DataDeEmissão = NULL "
                          "WHERE Código = 10000"));
        boxes().clear();
        qint32 numero = 15;
        const bool reabriu = abre(numero, true, [&](T_fmDSPreVendasReabrir *w) {
            autoriza(w, u"GERENTE"_s, u8("TROCA DE MESA"));
            // The order matters: the dialog has already read the tab, and the change lands before
            // F12 tries to save.
            outraEstacao->Execute(sql);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(w->isVisible());
            ASSERT_EQ(boxes().texts().size(), 1);
            EXPECT_TRUE(boxes().texts()[0].contains(u8("Lançamento modificado por outra conexão"))) << caixas().toStdString();
            fecha(w);
        });
        EXPECT_FALSE(reabriu);
        EXPECT_EQ(reaberturas(), 0);
        // Tests the bit and not the whole value, since the cases end in 96 or in 32; a tab
        // reopened by mistake would have 64, and 64 & 32 is 0.
        EXPECT_EQ(status(10000) & 32, 32);
    }
}

// TEST_P bodies run only for the parameters of an instantiation, so without this line none of the
// tests above would run on any engine.
INSTANTIATE_ENGINES(Reabertura);
