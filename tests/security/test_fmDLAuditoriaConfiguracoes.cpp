// The audit settings dialog: it starts clear, keeps every box and address apart across a
// save (the two "Excluir" boxes of sales and the "Desfazer" box included) and writes only the
// keys that changed.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "security/fmDLAuditoriaConfiguracoes.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace {

// Gives the control the focus as a click would.
void foca(QWidget *form, QWidget *control)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([form] { return QApplication::activeWindow() == form; }));
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), control) << control->objectName().toStdString();
}

// The page of the tab control that holds the widget, made current so that it can be reached.
void mostraAba(T_fmDLAuditoriaConfiguracoes &dlg, QWidget *w)
{
    for (int i = 0; i < dlg.pcAuditoria->count(); ++i)
        if (dlg.pcAuditoria->widget(i)->isAncestorOf(w)) dlg.pcAuditoria->setCurrentIndex(i);
}

QString guardado(const QString &chave)
{
    return DataBase::ResultQuery(q("SELECT ValorString FROM Computadores_Configs WHERE Computador = 0 AND Chave = :C"),
                                 QString(u'\\' + T_fmDLAuditoriaConfiguracoes::Secao + u'\\' + chave))
        .toString();
}

int linhasDeAuditoria()
{
    const QString prefixo = u'\\' + T_fmDLAuditoriaConfiguracoes::Secao + u'\\';
    return DataBase::ResultQuery(q("SELECT COUNT(*) FROM Computadores_Configs WHERE SUBSTR(Chave, 1, %1) = :P")
                                     .arg(prefixo.size()),
                                 prefixo)
        .toInt();
}

class AuditoriaConfiguracoesDb : public SchemaDatabaseTest {};

} // namespace

TEST_P(AuditoriaConfiguracoesDb, StartsClearAndSavingNothingWritesNothing)
{
    T_fmDLAuditoriaConfiguracoes dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), q("Configurações de Auditoria"));
    EXPECT_EQ(dlg.pcAuditoria->currentIndex(), 0);
    QStringList abas;
    for (int i = 0; i < dlg.pcAuditoria->count(); ++i) abas << dlg.pcAuditoria->tabText(i);
    EXPECT_EQ(abas, (QStringList{q("Financeiro"), q("Estoque"), q("Vendas")}));
    QSet<QString> chaves;
    for (const auto &op : dlg.Operacoes) {
        EXPECT_FALSE(op.Caixa->isChecked()) << op.Chave.toStdString();
        EXPECT_TRUE(op.Endereco->text().isEmpty()) << op.Chave.toStdString();
        chaves.insert(op.Chave);
    }
    EXPECT_EQ(chaves.size(), dlg.Operacoes.size()) << "two boxes share a key";
    foca(&dlg, dlg.Operacoes.first().Caixa);
    Teclado::Pressiona(Qt::Key_F12);
    EXPECT_TRUE(dlg.Confirmed);
    EXPECT_EQ(linhasDeAuditoria(), 0);
}

TEST_P(AuditoriaConfiguracoesDb, EveryBoxAndAddressIsKeptApartAcrossASave)
{
    // A setting written by an older version under the order's key stays the order's.
    Funcoes::WriteSystemConfig(0, T_fmDLAuditoriaConfiguracoes::Secao, q("opParcopVendasExc"), q("1;pedidos"));
    QMap<QString, QString> esperado;
    {
        T_fmDLAuditoriaConfiguracoes dlg;
        dlg.show();
        const auto porNome = [&](const char *nome) { return dlg.findChild<QCheckBox *>(q(nome)); };
        ASSERT_NE(porNome("chVExcluir"), nullptr);
        EXPECT_TRUE(porNome("chVExcluir")->isChecked());
        EXPECT_FALSE(porNome("chVExcluirAtend")->isChecked());
        EXPECT_FALSE(porNome("chVDesfazer")->isChecked());
        // Each box gets a state and an address of its own, typed as an operator types them
        // (capitals become lower case); the order's box is left as it was.
        for (int i = 0; i < dlg.Operacoes.size(); ++i) {
            const auto &op = dlg.Operacoes[i];
            if (op.Chave == u"opParcopVendasExc") {
                esperado[op.Chave] = q("1;pedidos");
                continue;
            }
            const bool marcar = i % 3 != 1;
            mostraAba(dlg, op.Caixa);
            if (marcar) {
                foca(&dlg, op.Caixa);
                Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, q(" "));
                ASSERT_TRUE(op.Caixa->isChecked()) << op.Chave.toStdString();
            }
            foca(&dlg, op.Endereco);
            Teclado::Digita(QStringLiteral("Setor%1@Bar.Com").arg(i));
            esperado[op.Chave] = (marcar ? q("1;") : q("0;")) + QStringLiteral("setor%1@bar.com").arg(i);
            EXPECT_EQ(op.Endereco->text(), esperado[op.Chave].mid(2));
        }
        Teclado::Pressiona(Qt::Key_F12);
        ASSERT_TRUE(dlg.Confirmed);
    }
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        EXPECT_EQ(guardado(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(guardado(q("opParcopVendasACa")), esperado[q("opParcopVendasACa")]);
    EXPECT_EQ(guardado(q("opParcopVendasCCa")), esperado[q("opParcopVendasCCa")]);

    // Opened again, every box and edit shows what was saved for it.
    T_fmDLAuditoriaConfiguracoes outro;
    outro.show();
    for (const auto &op : outro.Operacoes) {
        EXPECT_EQ(op.Caixa->isChecked(), esperado[op.Chave].startsWith(u'1')) << op.Chave.toStdString();
        EXPECT_EQ(op.Endereco->text(), esperado[op.Chave].mid(2)) << op.Chave.toStdString();
    }
}

TEST(AuditoriaConfiguracoes, ValueTextReadsBack)
{
    const struct {
        const char *valor;
        bool auditado;
        const char *endereco;
    } casos[] = {{"1;a@b", true, "a@b"}, {"0;x;y", false, "x;y"}, {"", false, ""}, {"1", true, ""}, {"0;", false, ""}};
    for (const auto &c : casos) {
        bool auditado = !c.auditado;
        QString endereco = QStringLiteral("?");
        T_fmDLAuditoriaConfiguracoes::LeValor(q(c.valor), auditado, endereco);
        EXPECT_EQ(auditado, c.auditado) << c.valor;
        EXPECT_EQ(endereco, q(c.endereco)) << c.valor;
    }
    EXPECT_EQ(T_fmDLAuditoriaConfiguracoes::Valor(true, q("a@b")), q("1;a@b"));
}

INSTANTIATE_ENGINES(AuditoriaConfiguracoesDb);
