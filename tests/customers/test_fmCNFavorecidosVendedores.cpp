// Sellers and their targets on both engines: the targets page lists the seller's own targets
// and those of every seller, newest first, without those left out; a new target proposes each
// empty day from the day before; the restaurant's commission is the sum of its shares.

#include "FixtureFavorecidos.h"

using namespace Qt::StringLiterals;

namespace {

template <typename Form> class VendedoresBase : public FixtureDeFavorecidos<Form> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos<Form>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        for (const char *sql : {
                 "INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo, Vendedor) VALUES (20, 'LUCAS', 'LUCAS', 1, 1), "
                 "(21, 'RITA', 'RITA', 1, 1)",
                 "INSERT INTO Metas (Código, Status, Unidade, Fornecedor, Início, Conclusão, Valor_1) VALUES "
                 "(1, 0, 1, 20, '2026-10-01', '2026-10-31', 1), (2, 0, 1, 20, '2026-12-01', '2026-12-31', 1), "
                 "(3, 0, 1, NULL, '2026-11-01', '2026-11-30', 1), (4, 1, 1, 20, '2027-01-01', '2027-01-31', 1), "
                 "(5, 0, 1, 21, '2026-12-01', '2026-12-31', 1)",
             })
            this->conn().Execute(QString::fromUtf8(sql));
    }
};

class CadastroDeVendedores : public VendedoresBase<T_fmCNFavorecidosVendedores> {};
class CadastroDeGarcons : public VendedoresBase<T_fmCNFavorecidosVendedores2> {};

} // namespace

// His own targets and the general one, newest start first; the one marked left out is not
// listed; with no seller loaded the list is empty.
TEST_P(CadastroDeVendedores, TheTargetsPageListsHisAndTheGeneralTargetsNewestFirst)
{
    abre();
    busca(20);
    form->pcCampos->setCurrentWidget(form->tsMetas);
    QApplication::processEvents();
    ASSERT_TRUE(form->qeMetas->Active());
    QList<int> metas;
    for (form->qeMetas->First(); !form->qeMetas->Eof(); form->qeMetas->Next())
        metas << form->qeMetas->FieldByName(u"Código"_s)->AsInteger();
    EXPECT_EQ(metas, (QList<int>{2, 3, 1}));

    EXPECT_EQ(conn().Select(T_fmCNFavorecidosVendedores::SQLDasMetas(QString())).rows.size(), 0);
}

// Monday's 100 is proposed on Tuesday; the saved target has value 0 and status 0.
TEST_P(CadastroDeVendedores, AnEmptyDayTakesThePreviousDaysValue)
{
    abre();
    busca(20);
    form->pcCampos->setCurrentWidget(form->tsMetas);
    QApplication::processEvents();
    qint32 feita = 0;
    JanelaModal::Com<T_fmCNFavorecidosVendedores_Metas>(
        [&] { form->buMetasNovo->click(); },
        [&](T_fmCNFavorecidosVendedores_Metas *d) {
            const auto digitaEm = [d](TDBEdit *e, const QString &t) {
                if (!d->isActiveWindow()) {
                    d->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
                }
                e->setFocus();
                e->selectAll();
                Teclado::Digita(t);
                Teclado::Pressiona(Qt::Key_Tab);
            };
            digitaEm(d->edInicio, u"01/02/2027"_s);

            digitaEm(d->edConclusao, u"28/02/2027"_s);
            digitaEm(d->edDias[0], u"100"_s);
            EXPECT_EQ(QApplication::focusWidget(), d->edDias[1]);
            EXPECT_EQ(d->qeDados->FieldByName(u"Valor_3"_s)->AsCurrency(), Currency::fromDouble(100));
            EXPECT_EQ(d->edDias[1]->selectedText(), d->edDias[1]->text());
            // Tab through the rest of the week: each day takes the one before it.
            for (int i = 2; i < 7; ++i) Teclado::Pressiona(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), d->edDias[6]);
            Teclado::Pressiona(Qt::Key_F12);
            EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        });
    feita = form->qeMetas->FieldByName(u"Código"_s)->AsInteger();
    const auto linha = conn().Select(u"SELECT Valor, Status, Valor_1, Valor_2, Fornecedor FROM Metas WHERE Código = :C"_s, {feita});
    ASSERT_EQ(linha.rows.size(), 1) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(Funcoes::VarAsFloat(linha.rows[0][0]), 0.0);
    EXPECT_EQ(linha.rows[0][1].toInt(), 0);
    EXPECT_EQ(Funcoes::VarAsFloat(linha.rows[0][2]), 100.0) << "Sunday takes Saturday's";
    EXPECT_EQ(Funcoes::VarAsFloat(linha.rows[0][3]), 100.0);
    EXPECT_EQ(linha.rows[0][4].toInt(), 20);
}

// The restaurant's commission is the sum of the four shares; a new row is a seller.
TEST_P(CadastroDeGarcons, TheCommissionIsTheSumOfTheFourShares)
{
    abre();
    busca(20);
    atalho(form->acEditar);
    foca(u"chGarcon"_s);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    ASSERT_TRUE(campo("Garçon")->AsBoolean());
    const char *partes[] = {"5", "3", "2", "0"};
    for (int i = 0; i < 4; ++i) digita(u"edComissao"_s + QString::number(i + 1), QString::fromLatin1(partes[i]));
    EXPECT_DOUBLE_EQ(campo("Comissão")->AsFloat(), 10.0);
    EXPECT_FALSE(form->edComissao->isEnabled());
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(Funcoes::VarAsFloat(valor(u"SELECT Comissão FROM Fornecedores WHERE Código = 20"_s)), 10.0);
}

INSTANTIATE_ENGINES(CadastroDeVendedores);
INSTANTIATE_ENGINES(CadastroDeGarcons);

// "e-mail" has Ctrl+M: no two enabled actions of the window share a shortcut, so none is
// lost; the seller's occurrences page lists his occurrences only.
TEST_P(CadastroDeVendedores, NoTwoActionsShareAShortcutAndTheOccurrencesAreHis)
{
    conn().Execute(u"INSERT INTO TiposDeOcorrência (Código, Descrição, Status, Tipo) VALUES (1, 'VISITA', 192, 10)"_s);
    const int sessao = Funcoes::InfoSessao().Sessao;
    conn().Execute(u"UPDATE Fornecedores SET Usuário = 1 WHERE Código = 10"_s);
    conn().Execute(u"UPDATE Conexões SET Usuário = 10 WHERE Código = :X"_s, {sessao});
    for (const int fornecedor : {20, 21})
        conn().Execute(u"INSERT INTO Ocorrências (DataDaInclusão, Conexão, TipoDeOcorrência, Fornecedor, Unidade, Memorando) "
                       "VALUES (:D, :X, 1, :F, 1, 'M')"_s,
                       {QVariant::fromValue(TDateTime::now()), sessao, fornecedor});
    abre();
    busca(20);
    EXPECT_EQ(form->acEMail->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    for (QWidget *pagina : {form->tsCampos, form->tsContas, form->tsOcorrencias}) {
        form->pcCampos->setCurrentWidget(pagina);
        QApplication::processEvents();
        QMap<QString, QString> atalhos;
        for (QAction *a : form->findChildren<QAction *>()) {
            if (!a->isEnabled() || a->shortcut().isEmpty()) continue;
            const QString tecla = a->shortcut().toString();
            EXPECT_FALSE(atalhos.contains(tecla)) << tecla.toStdString() << " " << a->objectName().toStdString() << " "
                                                  << atalhos.value(tecla).toStdString();
            atalhos.insert(tecla, a->objectName());
        }
    }
    form->pcCampos->setCurrentWidget(form->tsOcorrencias);
    QApplication::processEvents();
    ASSERT_TRUE(form->grOcorrencias->qeDados->Active());
    EXPECT_EQ(form->grOcorrencias->qeDados->RecordCount(), 1);
}
