// Occurrence kinds: the three date boxes own only their bits of Status, and every
// workstation hears that the kinds changed.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/config/FuncoesMensagens.h"
#include "shell/cadastros/fmDBTiposDeOcorrencia.h"

#include <QtWidgets/QCheckBox>

namespace {

using TiposDeOcorrencia = CadastroTeste;

// A plain TEST: StatusComDatas is static and works on numbers alone, so this needs neither a form
// nor a database.
TEST(TiposDeOcorrenciaStatus, TheBoxesReplaceOnlyTheDateBits)
{
    struct Caso {
        int status;
        bool requisicao, inicio, conclusao;
        int esperado;
    };
    // The boxes stand for 32 (request), 64 (start) and 128 (conclusion), 224 together. The result
    // is the status without those three bits plus the ones ticked: 33 loses 32, keeps 1 and gains
    // 64, giving 65.
    const Caso casos[] = {
        {33, false, true, false, 65},    // bit 1 kept, request dropped, start set
        {0, false, false, true, 128},
        {224, false, false, false, 0},
        {1 + 2 + 256 + 32, true, true, true, 1 + 2 + 256 + 224},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(T_fmDBTiposDeOcorrencia::StatusComDatas(c.status, c.requisicao, c.inicio, c.conclusao), c.esperado)
            << c.status;
}

// Takes the first case above, 33 to 65, through the real form and the table.
TEST_P(TiposDeOcorrencia, EditingKeepsTheOtherStatusBitsAndTellsEveryWorkstation)
{
    if (!Pronto()) return;
    conn().Execute(q("INSERT INTO TiposDeOcorrência (Código, Descrição, Sigla, Tipo, Status) "
                     "VALUES (1, 'REUNIÃO', 'REU', 10, 33)"));
    QList<std::pair<int, int>> ouvidas;
    QObject outra;
    // Listens as a receiver separate from the form and keeps each message as a pair of code and
    // parameter.
    const int receptor = Funcoes::AddStationMessageReceiver(
        &outra, {}, [&](const Funcoes::TStationMessage &m) { ouvidas << std::pair{int(m.Code), int(m.iParam)}; });

    abre(new T_fmDBTiposDeOcorrencia);
    auto *requisicao = controle<QCheckBox>("ckRequisicao");
    auto *inicio = controle<QCheckBox>("ckInicio");
    auto *conclusao = controle<QCheckBox>("ckConclusao");
    // browsing: the boxes show the bits but cannot be changed
    EXPECT_TRUE(requisicao->isChecked());
    EXPECT_FALSE(inicio->isChecked());
    EXPECT_FALSE(requisicao->isEnabled());

    atalho(QKeySequence(Qt::CTRL | Qt::Key_M));
    ASSERT_TRUE(form->SearchMode());   // the search row offers the current kind
    // Search mode only picks the row, so the boxes stay closed until confirming opens it for
    // editing.
    EXPECT_FALSE(inicio->isEnabled());
    confirma();
    ASSERT_EQ(form->tbDados->State(), dsEdit);
    EXPECT_TRUE(requisicao->isEnabled() && inicio->isEnabled() && conclusao->isEnabled());
    foco("ckRequisicao");
    // Request was on and start off, so one Space on each swaps them; conclusion is left alone.
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    foco("ckInicio");
    tecla(Qt::Key_Space, Qt::NoModifier, q(" "));
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("Status FROM TiposDeOcorrência WHERE Código = 1"))), 65);
    // Looks for the pair among those heard, so further messages would not fail the test.
    EXPECT_TRUE(ouvidas.contains(std::pair{100, 117}));
    // The receiver's lambda refers to the local list, so it is removed before that list goes out
    // of scope.
    Funcoes::RemoveStationMessageReceiver(receptor);
}

INSTANTIATE_ENGINES(TiposDeOcorrencia);

} // namespace
