// Sectors: other workstations empty their sector cache after a post, and the number of sectors
// is counted again when the register closes.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/config/FuncoesMensagens.h"
#include "shell/cadastros/fmDBSetores.h"

#include <QtCore/QPointer>

namespace {

using Setores = CadastroTeste;

TEST_P(Setores, APostReachesTheOtherReceiversAndClosingCountsTheSectorsAgain)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO Setores (Código, Descrição) VALUES (1, 'BAR')"));
    EXPECT_EQ(FuncoesGerais::NumeroDeSetores(true), 1);
    QList<std::pair<int, int>> ouvidas;
    QObject outra;
    const int receptor = Funcoes::AddStationMessageReceiver(
        &outra, {}, [&](const Funcoes::TStationMessage &m) { ouvidas << std::pair{int(m.Code), int(m.iParam)}; });

    abre(new T_fmDBSetores);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    redigita("edCodigo", "2");
    redigita("edDescricao", "COZINHA");
    confirma();
    EXPECT_EQ(ouvidas, (QList<std::pair<int, int>>{{100, 102}}));
    EXPECT_EQ(FuncoesGerais::NumeroDeSetores(), 1);   // kept until the register closes
    // a closed register frees itself
    QPointer<T_fmDBSimples> aberto(form);
    form->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form = aberto.data();
    EXPECT_EQ(FuncoesGerais::NumeroDeSetores(), 2);
    Funcoes::RemoveStationMessageReceiver(receptor);
}

INSTANTIATE_ENGINES(Setores);

} // namespace
