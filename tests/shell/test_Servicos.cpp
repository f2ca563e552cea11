// The interfaces later subsystems fill: the window registry, finance's services and this
// computer's cash printer. Until a subsystem fills them they say so, or answer "none".

#include "TestHelpers.h"
#include "shell/Financas.h"
#include "shell/ImpressoraDoCaixa.h"
#include "shell/Janelas.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <gtest/gtest.h>

// The refusal must carry the requested class name in parentheses, so the operator can report which
// window was asked for.
TEST(Janelas, ARegisteredWindowOpensByItsClassNameAndAnUnregisteredOneSaysSo)
{
    EXPECT_EQ(MessageOf([] { Janelas::Abre(QStringLiteral("T_fmDLFluxoDeCaixa")); }),
              QString::fromUtf8("Desculpe, esta janela ainda não está disponível nesta versão do sistema (T_fmDLFluxoDeCaixa)."));

    int criadas = 0;
    // The second pass registers the same name again. Its dialog rejects, so the expected 0 is
    // reached only if the new factory has replaced the first, which would accept and give 1.
    for (const bool aceita : {true, false}) {
        // The factory holds criadas and aceita by reference, so it may be opened only within its
        // own pass of the loop.
        Janelas::Registra(QStringLiteral("T_dlTeste"), [&](QWidget *parent) {
            ++criadas;
            auto *d = new QDialog(parent);
            d->setObjectName(QStringLiteral("_dlTeste"));
            // A zero timer fires only once an event loop runs, so the dialog closes itself after
            // Abre has shown it modally. The inner lambda copies d and aceita because it runs
            // after the factory has returned.
            QTimer::singleShot(0, d, [d, aceita] { aceita ? d->accept() : d->reject(); });
            return d;
        });
        EXPECT_TRUE(Janelas::Registrada(QStringLiteral("T_dlTeste")));
        // These are QDialog's own result codes: Accepted is 1, Rejected is 0.
        EXPECT_EQ(Janelas::Abre(QStringLiteral("T_dlTeste")), aceita ? 1 : 0);
    }
    EXPECT_EQ(criadas, 2);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("_dlTeste")) << "the modal window is released";
    Janelas::Remove(QStringLiteral("T_dlTeste"));
    EXPECT_FALSE(Janelas::Registrada(QStringLiteral("T_dlTeste")));
}

TEST(Financas, UntilFinanceIsInstalledEveryCallSaysTheWindowIsNotAvailable)
{
    Financas::TServicos &s = Financas::Servicos();
    qint32 codigo = 0;
    const QString contas = QString::fromUtf8("Desculpe, a janela 'Contas' ainda não está disponível nesta versão do sistema.");
    EXPECT_EQ(MessageOf([&] { s.InsereConta({QStringLiteral("Lançamento")}, {12}, codigo); }), contas);
    EXPECT_EQ(MessageOf([&] { s.EditaConta(3); }), contas);
    // Here the message quotes the title passed by the caller, not 'Contas'.
    EXPECT_EQ(MessageOf([&] { s.VisualizaConta(3, QString::fromUtf8("Autorização de pagamento"), Qt::darkBlue); }),
              QString::fromUtf8("Desculpe, a janela 'Autorização de pagamento' ainda não está disponível nesta versão do sistema."));
    EXPECT_TRUE(MessageOf([&] { s.BaixaContas(4, {1, 2}); }).contains(QStringLiteral("'Baixar'")));
    EXPECT_TRUE(MessageOf([&] { s.Transfere(codigo); }).contains(QStringLiteral("'Transferir'")));
    EXPECT_TRUE(MessageOf([&] { s.TransferirValores(-1); }).contains(QStringLiteral("'Transferir'")));

    // Installed services answer instead; removing them brings the stand-in back.
    struct Instalados : Financas::TServicos {
        bool InsereConta(const QStringList &campos, const QVariantList &, qint32 &conta) override
        {
            // Two fields give 200, which proves both that the list arrived and that the code came
            // back through the reference.
            conta = int(campos.size()) * 100;
            return true;
        }
    };
    // From here the services are fetched again through Servicos(), since s was bound before this
    // installation.
    Financas::InstalaServicos(std::make_unique<Instalados>());
    EXPECT_TRUE(Financas::Servicos().InsereConta({QStringLiteral("A"), QStringLiteral("B")}, {1, 2}, codigo));
    EXPECT_EQ(codigo, 200);
    Financas::InstalaServicos(nullptr);
    EXPECT_EQ(MessageOf([&] { Financas::Servicos().InsereConta({}, {}, codigo); }), contas);
}

TEST(ImpressoraDoCaixa, NoneUntilThePrintersSubsystemFindsOne)
{
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    EXPECT_EQ(ImpressoraDoCaixa::Atual(), nullptr);

    struct Impressora : TInterfaceDoCaixa {
        bool EhFiscal() const override { return true; }
    };
    // The explicit base-class pointer in the return makes the lambda's type match what the search
    // must deliver.
    ImpressoraDoCaixa::SetProcura([] {
        auto i = std::make_unique<Impressora>();
        i->Computador = 7;
        return std::unique_ptr<TInterfaceDoCaixa>(std::move(i));
    });
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    ASSERT_NE(ImpressoraDoCaixa::Atual(), nullptr);
    EXPECT_TRUE(ImpressoraDoCaixa::Atual()->EhFiscal());
    EXPECT_EQ(ImpressoraDoCaixa::Atual()->Computador, 7);
    EXPECT_FALSE(ImpressoraDoCaixa::Atual()->CaixaAberto()) << "no session open";
    // CaixaAberto follows the session: false on the newly found printer, true once Sessao is 4.
    ImpressoraDoCaixa::Atual()->Sessao = 4;
    EXPECT_TRUE(ImpressoraDoCaixa::Atual()->CaixaAberto());

    // Clearing the search is followed by another search, after which the earlier printer must be
    // gone; this also leaves none for later tests.
    ImpressoraDoCaixa::SetProcura({});
    ImpressoraDoCaixa::ProcureAImpressoraDoCaixa();
    EXPECT_EQ(ImpressoraDoCaixa::Atual(), nullptr);
}
