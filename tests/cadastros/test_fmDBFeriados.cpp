// Holidays: whole days, seen by the business-day routine as soon as they are posted.

#include "CadastroTeste.h"
#include "Texto.h"
#include "core/values/FuncoesDatas.h"
#include "shell/cadastros/fmDBFeriados.h"

#include <QtCore/QTime>
#include <QtWidgets/QCheckBox>

namespace {

// Esc until the record action in progress ends (a changed edit takes the first to restore
// itself).
void cancela(T_fmDBSimples *form)
{
    for (int i = 0; i < 3 && form->tbDados->State() != dsBrowse; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : form, &down);
        QApplication::processEvents();
    }
}

class Feriados : public CadastroTeste {
protected:
    void SetUp() override
    {
        CadastroTeste::SetUp();
        if (Pronto()) Funcoes::SetHolidayReader(DataBase::Feriados);
    }
    void TearDown() override
    {
        Funcoes::SetHolidayReader({});
        CadastroTeste::TearDown();
    }
};

TEST_P(Feriados, AHolidayWithATimeIsStoredAtMidnightAndCountsAtOnce)
{
    if (!Pronto()) return;
    const TDateTime natal = TDateTime::encode(2030, 12, 25);   // a Wednesday
    EXPECT_EQ(Funcoes::DiaUtil(natal).value(), natal.value());   // the list is read and kept

    abre(new T_fmDBFeriados);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_A));
    ASSERT_EQ(form->tbDados->State(), dsInsert);
    EXPECT_TRUE(controle<QCheckBox>("ckFuncional")->isChecked());
    EXPECT_TRUE(controle<QCheckBox>("ckBancario")->isChecked());
    // entering the empty date box proposes today
    foco("edDescricao");
    foco("edData");
    EXPECT_EQ(campo("Código")->AsDateTime().value(), TDateTime::today().value());
    tecla(Qt::Key_Home);
    digita("25122030");
    redigita("edDescricao", "NATAL");
    EXPECT_EQ(campo("Código")->AsDateTime().value(), natal.value());
    // the date box takes no time; a time of day reaches the key from elsewhere (the calendar
    // keeps the one a row had)
    campo("Código")->SetAsDateTime(natal + TDateTime::fromTime(QTime(10, 30)).value());
    confirma();
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM Feriados WHERE Descrição = 'NATAL'"))), 1);
    const std::vector<TDateTime> lidos = DataBase::Feriados();
    ASSERT_EQ(lidos.size(), 1u);
    EXPECT_EQ(lidos[0].value(), natal.value());
    EXPECT_EQ(Funcoes::DiaUtil(natal).value(), (natal + 1).value());

    // deleting it gives the day back at once too
    cancela(form);
    ASSERT_EQ(form->tbDados->State(), dsBrowse);
    boxes().answer(Funcoes::IDYES);
    atalho(QKeySequence(Qt::CTRL | Qt::Key_X));
    confirma();
    EXPECT_EQ(Funcoes::VarAsInteger(coluna(q("COUNT(*) FROM Feriados"))), 0);
    EXPECT_EQ(Funcoes::DiaUtil(natal).value(), natal.value());
}

INSTANTIATE_ENGINES(Feriados);

} // namespace
