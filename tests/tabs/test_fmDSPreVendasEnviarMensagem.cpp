// The printed message to production, on both engines: the document at 40 columns in a memory
// printer (heading, lines cut hard, pasted control codes blanked, the footer with printer,
// station, user and time), the footer's cuts, and the dialog typed as a cashier types it: a
// wrong password prints and audits nothing, the right one prints on the kitchen's printer and
// writes the audit row, and the printer is proposed again the next time.

#include "JanelaModal.h"
#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "SpoolDeTeste.h"
#include "Teclado.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/db/DataBase.h"
#include "core/db/DataBaseTransacoes.h"
#include "core/values/Utf8.h"
#include "printing/Impressoras.h"
#include "printing/TextPrinter.h"
#include "records/FuncoesInfo.h"
#include "security/Senhas.h"
#include "shell/DBControls.h"
#include "shell/dmVendas.h"
#include "tabs/fmDSPreVendasEnviarMensagem.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString SenhaDoSupervisor = u"Segredo#1"_s;

// 16/12/2026 11:49
TDateTime HoraDaMensagem() { return TDateTime::fromQDateTime(QDateTime(QDate(2026, 12, 16), QTime(11, 49))); }

QStringList LinhasDe(const QString &texto)
{
    QString t = texto;
    if (t.endsWith(u"\r\n"_s)) t.chop(2);
    return t.split(u"\r\n"_s);
}

} // namespace

TEST(MensagemImpressa, TheDocumentAtFortyColumns)
{
    TTextPrinter impressora(u"MEM:;COLUNAS=40"_s);
    // A line break of its own, a line longer than the printer, and a cut and a bell pasted in.
    const QString mensagem = u"MESA 12 SEM CEBOLA\n"_s + QString(45, u'X') + u"\nFIM\x1b"_s + u"i\x07OK"_s;
    const QString auditado = fmDSPreVendasEnviarMensagem::Imprime(impressora, u"COZINHA"_s, u"CAIXA1"_s, u"SUP"_s,
                                                                  mensagem, HoraDaMensagem());
    const QStringList esperado{
        u"--------------- MENSAGEM ---------------"_s,
        u"MESA 12 SEM CEBOLA"_s,
        QString(40, u'X'),
        u"XXXXX"_s,
        u"FIM i OK"_s,
        QString(40, u'='),
        u"COZINHA CAIXA1>SUP **** 16/12/2026 11:49"_s,
    };
    QStringList impresso = LinhasDe(impressora.GetText());
    EXPECT_EQ(impresso, esperado);
    QStringList semARegua = esperado;
    semARegua.removeAt(5);   // the double rule is paper only
    EXPECT_EQ(auditado, semARegua.join(u'\n'));
    EXPECT_FALSE(impressora.GetText().contains(QChar(0x1b)));
    EXPECT_FALSE(impressora.GetText().contains(QChar(0x07)));
    impressora.Abort();
}

TEST(MensagemImpressa, TheFooterCutsTheMiddleToTheWidth)
{
    struct Caso {
        const char *impressora, *computador, *usuario, *rodape;
    };
    for (const Caso &c : {
             Caso{"COZINHA", "CAIXA1", "ANA", "COZINHA CAIXA1>ANA **** 16/12/2026 11:49"},
             // the middle keeps its last 15 characters: the computer's name gives way, and a
             // middle that fills them loses its blank
             Caso{"COZINHA", "CAIXA1", "SUPERVISORA", "COZINHA XA1>SUPERVISORA 16/12/2026 11:49"},
             Caso{"BAR", "ESTACAODOCAIXA", "GERENTE", "BAR ACAODOCAIXA>GERENTE 16/12/2026 11:49"},
             Caso{"BAR", "CX2", "JOÃO", "BAR CX2>JOÃO ********** 16/12/2026 11:49"},
         }) {
        SCOPED_TRACE(c.usuario);
        const QString rodape = fmDSPreVendasEnviarMensagem::Rodape(40, u8(c.impressora), u8(c.computador),
                                                                   u8(c.usuario), HoraDaMensagem());
        EXPECT_EQ(rodape, u8(c.rodape));
        EXPECT_EQ(rodape.size(), 40);
    }
}

// The kitchen's printer (1) and the bar's (2) print into files of a private spool folder at 40
// columns; SUP holds the right to send messages, MARIA, logged in at CAIXA1, does not.
class EnvioDeMensagem : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Constantes::InitConstantes();
        ASSERT_TRUE(spool_.Instala());
        conn().Execute(u8("INSERT INTO Impressoras (Código, Descrição, Configuração) VALUES (1, 'COZINHA', :C), (2, 'BAR', :B)"),
                       {arquivo(1) + u";DRIVER=TEXT;COLUNAS=40"_s, arquivo(2) + u";DRIVER=TEXT;COLUNAS=40"_s});
        for (const char *sql : {"INSERT INTO Regras (Código, Descrição) VALUES (2, 'CAIXAS')",
                                "INSERT INTO Regras (Código, Descrição) VALUES (3, 'SUPERVISORES')"})
            ASSERT_NO_THROW(conn().Execute(u8(sql))) << sql;
        usuario(20, u"SUP"_s, 3);
        usuario(21, u"MARIA"_s, 2);
        conn().Execute(u8("INSERT INTO Regras_Direitos (Regra, Aplicativo, Opção, Status, Direito_0, Direito_1, Direito_2, "
                          "Direito_3, Direito_4, Direito_5, Direito_6) VALUES (3, 1, 'opVendasEMI', 0, 1, 0, 0, 0, 0, 0, 0)"));
        // The server's clock, which the wait after a wrong password is counted by.
        agora_ = TDateTime::now();
        DataBase::SetServerClock([this] { return agora_; });
        Funcoes::TInfoSessao &s = Funcoes::InfoSessao();
        sessao_ = s;
        s.NomeDaRede = u"CAIXA1"_s;
        s.CodigoDoUsuario = u"21"_s;
        s.NomeDoUsuario = u"MARIA"_s;
        TDireitos::UserAccessHook = [this](const QString &opcao, const QString &) {
            return mariaEnvia_ && opcao.compare(u"opVendasEMI"_s, Qt::CaseInsensitive) == 0;
        };
        boxes().clear();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            TDireitos::UserAccessHook = {};
            DataBase::SetServerClock({});
            spool_.Desinstala();
            Funcoes::InfoSessao() = sessao_;
            FuncoesInfo::FinalizaFuncoesInfo();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    void usuario(int codigo, const QString &nome, int regra)
    {
        conn().Execute(u8("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário, Senha) VALUES (:C, :N, 1, 1, :S)"),
                       {codigo, nome, Senhas::HashSenha(SenhaDoSupervisor, 1000)});
        conn().Execute(u8("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, 0)"), {codigo, regra});
    }
    QString arquivo(int impressora) const
    {
        return spool_.Pasta() + (impressora == 1 ? u"/cozinha.prn"_s : u"/bar.prn"_s);
    }
    QString impresso(int impressora) const
    {
        QFile f(arquivo(impressora));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    int mensagensAuditadas()
    {
        return DataBase::ResultQuery(u8("SELECT COUNT(*) FROM Auditoria WHERE Local2 = 'Mensagens' AND Procedimento2 = 'Impressão'"))
            .toInt();
    }
    // The dialog opened as the screen opens it, acao typed into it; true when it printed.
    bool envia(const std::function<void(T_fmDSPreVendasEnviarMensagem *)> &acao)
    {
        bool enviou = false;
        JanelaModal::Com<T_fmDSPreVendasEnviarMensagem>(
            [&] {
                T_fmDSPreVendasEnviarMensagem dialogo;
                dialogo.exec();
                enviou = dialogo.Confirmed;
            },
            acao);
        return enviou;
    }
    static void ok(T_fmDSPreVendasEnviarMensagem *d)
    {
        d->buOK->setFocus(Qt::OtherFocusReason);
        Teclado::Pressiona(Qt::Key_F12);
        QApplication::processEvents();
    }

    SpoolDeTeste spool_;
    Funcoes::TInfoSessao sessao_;
    bool mariaEnvia_ = false;
    TDateTime agora_;
};

TEST_P(EnvioDeMensagem, AWrongPasswordPrintsNothingAndTheRightOnePrintsAndAudits)
{
    const bool enviou = envia([&](T_fmDSPreVendasEnviarMensagem *d) {
        EXPECT_EQ(d->windowTitle(), u8("Enviar mensagem impressa"));
        EXPECT_EQ(d->lcImpressora->currentIndex(), -1) << "nothing chosen before";
        d->lcImpressora->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(u"COZ"_s);
        EXPECT_EQ(d->lcImpressora->currentText(), u8("COZINHA"));
        JanelaModal::Digita(d, u"meMensagem"_s, u8("MESA 12: SEM CEBOLA, URGENTE"));
        JanelaModal::Digita(d, u"edUsuario"_s, u"SUP"_s);
        JanelaModal::Digita(d, u"edSenha"_s, u"errada"_s);
        ok(d);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(boxes().last().text, u8("Desculpe SUP, o usuário ou a senha não conferem."));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->edSenha) << "the password is typed again";
        EXPECT_FALSE(QFile::exists(arquivo(1))) << "nothing printed";
        EXPECT_EQ(mensagensAuditadas(), 0);

        boxes().clear();
        agora_ = agora_ + 1.5 / 86400;   // past the wait a wrong password imposes
        JanelaModal::Digita(d, u"edSenha"_s, SenhaDoSupervisor);
        ok(d);
        EXPECT_EQ(boxes().texts(), QStringList{});
    });
    EXPECT_TRUE(enviou);
    const QString papel = impresso(1);
    EXPECT_TRUE(papel.contains(u" MENSAGEM "_s)) << papel.toStdString();
    EXPECT_TRUE(papel.contains(u"MESA 12: SEM CEBOLA, URGENTE\r\n"_s)) << papel.toStdString();
    EXPECT_TRUE(papel.contains(u"COZINHA CAIXA1>SUP **** "_s)) << papel.toStdString();
    EXPECT_FALSE(QFile::exists(arquivo(2)));
    ASSERT_EQ(mensagensAuditadas(), 1);
    const QStringList auditado =
        DataBase::ResultQuery(u8("SELECT Mensagem FROM Auditoria WHERE Local2 = 'Mensagens'")).toString().split(u'\n');
    ASSERT_EQ(auditado.size(), 3);
    EXPECT_EQ(auditado[0], u"--------------- MENSAGEM ---------------"_s);
    EXPECT_EQ(auditado[1], u8("MESA 12: SEM CEBOLA, URGENTE"));
    EXPECT_TRUE(auditado[2].startsWith(u"COZINHA CAIXA1>SUP **** "_s)) << auditado[2].toStdString();
    EXPECT_EQ(auditado[2].size(), 40);
    EXPECT_EQ(DataBase::ResultQuery(u8("SELECT Usuário FROM Auditoria WHERE Local2 = 'Mensagens'")).toInt(), 20)
        << "the authorising user acts";
}

TEST_P(EnvioDeMensagem, ThePrinterIsProposedAgainAndAUserWithTheRightIsFilledIn)
{
    EXPECT_TRUE(envia([&](T_fmDSPreVendasEnviarMensagem *d) {
        d->lcImpressora->setFocus(Qt::OtherFocusReason);
        Teclado::Digita(u"BA"_s);
        ASSERT_EQ(d->lcImpressora->currentText(), u8("BAR"));
        JanelaModal::Digita(d, u"meMensagem"_s, u"GELO NA MESA 3"_s);
        JanelaModal::Digita(d, u"edUsuario"_s, u"SUP"_s);
        JanelaModal::Digita(d, u"edSenha"_s, SenhaDoSupervisor);
        ok(d);
    }));
    EXPECT_TRUE(impresso(2).contains(u"GELO NA MESA 3"_s));

    // MARIA now holds the right herself: her name is filled in and she types only her password.
    mariaEnvia_ = true;
    EXPECT_FALSE(envia([&](T_fmDSPreVendasEnviarMensagem *d) {
        EXPECT_EQ(d->lcImpressora->currentText(), u8("BAR")) << "the printer used before";
        EXPECT_EQ(d->edUsuario->text(), u8("MARIA"));
        EXPECT_NE(d->edUsuario->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "skipped in the tab order";
        // Empty message: the required field's sentence, nothing printed.
        JanelaModal::Digita(d, u"edSenha"_s, SenhaDoSupervisor);
        QFile::remove(arquivo(2));
        ok(d);
        ASSERT_EQ(boxes().shown().size(), 1);
        EXPECT_TRUE(boxes().last().text.contains(u8("Mensagem"))) << boxes().last().text.toStdString();
        EXPECT_FALSE(QFile::exists(arquivo(2)));
        d->reject();
    }));
    EXPECT_EQ(mensagensAuditadas(), 1);
}

INSTANTIATE_ENGINES(EnvioDeMensagem);
