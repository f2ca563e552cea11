// The agenda on both engines: a double click on an employee's free slot makes an occurrence
// with him, that start and that finish; its appointment then shows, and deleting it from the
// agenda removes the occurrence and the appointment.

#include "FixtureFavorecidos.h"

using namespace Qt::StringLiterals;

namespace {

// Each test starts with two rows the agenda needs: an occurrence type, whose code 1 is typed into
// the dialog later, and a second employee besides the logged-in user.
class Agenda : public FixtureDeFavorecidos<T_fmAgenda> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so without
        // this check the inserts would still run.
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(u"INSERT INTO TiposDeOcorrência (Código, Descrição, Status, Tipo) VALUES (1, 'VISITA', 192, 10)"_s);
        conn().Execute(u"INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo, Funcionário) VALUES (30, 'ZECA', 'ZECA', 1, 1)"_s);
    }
};

} // namespace

TEST_P(Agenda, AnEmployeesSlotMakesAnOccurrenceWithHimAndDeletingItRemovesBoth)
{
    abre();
    // Stops the test here if the list is empty, since the next line reads its first entry. ZECA is
    // registered too, so a single column shows that he is left out.
    ASSERT_EQ(form->Visiveis().size(), 1) << "only the logged-in user's column at first";
    EXPECT_EQ(form->Funcionarios[form->Visiveis()[0]].Codigo, 10);
    EXPECT_EQ(form->TextoDoStatus(), u"Crie um compromisso"_s);

    const QRect horario = form->agDia->Retangulo(0, 0, 2);   // today 09:00
    qint32 codigo = 0;
    // The first lambda opens the modal dialog and the second drives it while it is open. The code
    // is copied out there for the queries that follow; if it stays 0, the ASSERT_GT below ends the
    // test.
    JanelaModal::Com<T_grOcorrencias_DL>(
        [&] { QTest::mouseDClick(form->agDia, Qt::LeftButton, Qt::NoModifier, horario.center()); },
        [&](T_grOcorrencias_DL *d) {
            EXPECT_EQ(d->qeDados->FieldByName(u"Funcionário"_s)->AsInteger(), 10);
            EXPECT_EQ(d->qeDados->FieldByName(u"Início"_s)->AsDateTime().toQDateTime(),
                      QDateTime(QDate::currentDate(), QTime(9, 0)));
            EXPECT_EQ(d->qeDados->FieldByName(u"Conclusão"_s)->AsDateTime().toQDateTime(),
                      QDateTime(QDate::currentDate(), QTime(9, 30)));
            JanelaModal::Digita(d, u"edTipoDeOcorrencia"_s, u"1"_s);
            JanelaModal::Digita(d, u"edCliente"_s, u"/7"_s);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
            codigo = d->qeDados->FieldByName(u"Código"_s)->AsInteger();
        });
    ASSERT_GT(codigo, 0);
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Agendas WHERE (Ocorrência = :O) AND (Funcionário = 10)"_s, {codigo}), 1);
    ASSERT_EQ(form->Compromissos.size(), 1);
    EXPECT_EQ(form->TextoDoStatus(), u"Contém 1 compromisso"_s);

    // The appointment fills the slot that was double-clicked, so the same rectangle selects it,
    // and Delete then acts on that selection.
    QTest::mouseClick(form->agDia, Qt::LeftButton, Qt::NoModifier, horario.center());
    ASSERT_EQ(form->Selecionado, 0);
    JanelaModal::Com<T_grOcorrencias_DL>([&] { QTest::keyClick(form->agDia, Qt::Key_Delete); },
                                         [&](T_grOcorrencias_DL *) {
                                             // The answer is queued before F12 because the
                                             // question comes up while that key is being handled.
                                             boxes().answer(Funcoes::IDYES);
                                             Teclado::Pressiona(Qt::Key_F12);
                                         });
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Ocorrências WHERE Código = :C"_s, {codigo}), 0) << boxes().texts().join(u'|').toStdString();
    // Counts without a filter, so an appointment left under any occurrence or employee would also
    // fail.
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Agendas"_s), 0);
    EXPECT_TRUE(form->Compromissos.isEmpty());
}

INSTANTIATE_ENGINES(Agenda);
