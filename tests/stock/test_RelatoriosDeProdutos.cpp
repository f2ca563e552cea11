// The product and purchase reports in the window registry, on both engines: each class the
// report menus and the financial summary name opens its dialog with its caption, each Alt
// letter reaching one control, shown and kept as a picture in the test's output folder; none
// stays registered once they are removed.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesConfigCache.h"
#include "core/db/Constantes.h"
#include "core/values/Utf8.h"
#include "records/FuncoesGerais.h"
#include "records/FuncoesInfo.h"
#include "shell/Janelas.h"
#include "stock/RelatoriosDeProdutos.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QWidget>
#include <QtCore/QMap>
#include <QtGui/QKeySequence>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace registro {

class RelatoriosRegistrados : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        FuncoesInfo::FinalizaFuncoesInfo();
        Constantes::InitConstantes();
        Funcoes::ResetConfig();
        RelatoriosDeProdutos::Instala();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            RelatoriosDeProdutos::Desinstala();
            FuncoesInfo::FinalizaFuncoesInfo();
            FuncoesGerais::Esvazia();
            Funcoes::ResetConfig();
        }
        SchemaDatabaseTest::TearDown();
    }
};

TEST_P(RelatoriosRegistrados, EachMenuClassOpensItsDialog)
{
    if (IsSkipped()) return;
    ScriptedMessageBoxes::install();
    const struct {
        const char *classe, *titulo;
    } janelas[] = {
        {"T_fmDIProdutos", "Produtos"},
        {"T_fmDITabelaDePrecos", "Tabela de Preços"},
        {"T_fmDIProdutosEtiquetas", "Etiquetas de Produtos"},
        {"T_fmDISugestaoDeCompras", "Sugestão de compras"},
        {"T_fmDICurvaABC_Compras", "Curva ABC de compras"},
        {"T_fmDIVariacaoDePrecos", "Variação de Preços"},
        {"T_fmDIClientesEtiquetas", "Clientes Etiquetas"},
        {"T_fmDLEstoqueMinimo", "Envio de E-Mail"},
    };
    const QString pasta = qEnvironmentVariable("GESTAOBAR_ARTEFATOS", QDir::tempPath());
    for (const auto &j : janelas) {
        const QString classe = QString::fromLatin1(j.classe);
        ASSERT_TRUE(Janelas::Registrada(classe)) << j.classe;
        std::unique_ptr<QWidget> w(Janelas::Cria(classe, nullptr));
        ASSERT_TRUE(w) << j.classe;
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get())) << j.classe;
        EXPECT_EQ(w->windowTitle(), u8(j.titulo)) << j.classe;
        // Alt and a letter reaches one control: a letter shared by two makes Qt only move the
        // focus between them, and the keyboard user types into the wrong one.
        QMap<QKeySequence, QStringList> atalhos;
        const auto anota = [&](const QString &texto) {
            const QKeySequence tecla = QKeySequence::mnemonic(texto);
            if (!tecla.isEmpty()) atalhos[tecla] << texto;
        };
        for (const QLabel *l : w->findChildren<QLabel *>())
            if (l->buddy() && l->isVisibleTo(w.get())) anota(l->text());
        for (const QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(w.get())) anota(b->text());
        for (const QTabWidget *t : w->findChildren<QTabWidget *>())
            for (int i = 0; i < t->count(); ++i) anota(t->tabText(i));
        for (auto it = atalhos.cbegin(); it != atalhos.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << j.classe << ": " << it.value().join(u" | "_s).toStdString();
        const QString arquivo = QDir(pasta).filePath(classe + u'-' + (isPostgres() ? u"pg"_s : u"sqlite"_s) + u".png"_s);
        if (w->grab().save(arquivo)) std::printf("dialog image: %s\n", qPrintable(arquivo));
        w->close();
    }
    EXPECT_TRUE(ScriptedMessageBoxes::current().shown().isEmpty()) << ScriptedMessageBoxes::current().texts().join(u'|').toStdString();
    RelatoriosDeProdutos::Desinstala();
    for (const auto &j : janelas) EXPECT_FALSE(Janelas::Registrada(QString::fromLatin1(j.classe))) << j.classe;
}

INSTANTIATE_ENGINES(RelatoriosRegistrados);

} // namespace registro
