// Occurrences on both engines: the stress moved to the nearest ten, exactly one party, the
// bare "hh:nn" of the conclusion read on the start's day, and the appointment an occurrence
// with an employee and a start keeps on the agenda (written with it, gone with it).

#include "FixtureFavorecidos.h"

using namespace Qt::StringLiterals;

namespace {

class Ocorrencias : public FixtureDeFavorecidos<T_grOcorrencias> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conn().Execute(u"INSERT INTO TiposDeOcorrência (Código, Descrição, Status, Tipo) VALUES (1, 'VISITA', 192, 10), "
                       "(2, 'LIGAÇÃO', 224, 30)"_s);
    }
    static void digitaEm(QWidget *d, const char *nome, const QString &texto)
    {
        JanelaModal::Digita(d, QString::fromLatin1(nome), texto);
    }
};

} // namespace

TEST(StressDasOcorrencias, MovesToTheNearestTenHalvesUp)
{
    const std::pair<int, int> casos[] = {{95, 100}, {44, 40}, {45, 50}, {5, 10}, {4, 0}, {100, 100}};
    for (const auto &[dado, esperado] : casos) EXPECT_EQ(T_grOcorrencias_DL::StressArredondado(dado), esperado) << dado;
}

// An occurrence made from an employee's slot of the agenda: neither party, then both, are
// refused; "14:30" in "Conclusão" is the start's day at 14:30; the save writes one Agendas row
// for it, and its deletion takes the row away.
TEST_P(Ocorrencias, AnAgendaSlotMakesAnOccurrenceWithOneAppointment)
{
    const TDateTime inicio = TDateTime::encode(2026, 12, 20, 9, 0);
    const TDateTime fim = TDateTime::encode(2026, 12, 20, 10, 0);
    qint32 codigo = 0;
    T_grOcorrencias_DL dialogo;
    JanelaModal::Com<T_grOcorrencias_DL>(
        [&] {
            dialogo.ExecuteInsert(u"Funcionário;Início;Conclusão"_s,
                                  QVariantList{10, QVariant::fromValue(inicio), QVariant::fromValue(fim)}, true);
        },
        [&](T_grOcorrencias_DL *d) {
            EXPECT_EQ(d->qeDados->FieldByName(u"Funcionário"_s)->AsInteger(), 10);
            digitaEm(d, "edTipoDeOcorrencia", u"1"_s);
            digitaEm(d, "edStress", u"95"_s);
            boxes().answer(Funcoes::IDOK);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(boxes().texts(), QStringList{u"Por favor, preencha o campo \"Cliente\" ou o campo \"Fornecedor\"."_s});
            boxes().clear();
            digitaEm(d, "edCliente", u"/7"_s);
            digitaEm(d, "edFornecedor", u"/10"_s);
            boxes().answer(Funcoes::IDOK);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_EQ(boxes().texts(), QStringList{u"Por favor, preencha o campo \"Cliente\" ou o campo \"Fornecedor\"."_s});
            boxes().clear();
            digitaEm(d, "edFornecedor", QString());
            digitaEm(d, "edConclusao", u"14:30"_s);
            EXPECT_EQ(d->qeDados->FieldByName(u"Conclusão"_s)->AsDateTime().toQDateTime(),
                      QDateTime(QDate(2026, 12, 20), QTime(14, 30)));
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
            codigo = d->qeDados->FieldByName(u"Código"_s)->AsInteger();
        });
    ASSERT_GT(codigo, 0);
    const auto linha = conn().Select(u"SELECT Stress, Cliente, Fornecedor FROM Ocorrências WHERE Código = :C"_s, {codigo});
    ASSERT_EQ(linha.rows.size(), 1);
    EXPECT_EQ(linha.rows[0][0].toInt(), 100);
    EXPECT_EQ(linha.rows[0][1].toInt(), 7);
    EXPECT_TRUE(linha.rows[0][2].isNull());
    const auto agenda = conn().Select(u"SELECT Funcionário, Início, Fim FROM Agendas WHERE Ocorrência = :C"_s, {codigo});
    ASSERT_EQ(agenda.rows.size(), 1);
    EXPECT_EQ(agenda.rows[0][0].toInt(), 10);
    EXPECT_EQ(Funcoes::VarAsDateTime(agenda.rows[0][2]).toQDateTime(), QDateTime(QDate(2026, 12, 20), QTime(14, 30)));

    T_grOcorrencias_DL exclusao;
    JanelaModal::Com<T_grOcorrencias_DL>([&] { exclusao.ExecuteDelete(u"Código"_s, codigo); },
                                         [&](T_grOcorrencias_DL *) {
                                             boxes().answer(Funcoes::IDYES);
                                             Teclado::Pressiona(Qt::Key_F12);
                                         });
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Ocorrências WHERE Código = :C"_s, {codigo}), 0) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Agendas WHERE Ocorrência = :C"_s, {codigo}), 0);
}

INSTANTIATE_ENGINES(Ocorrencias);
