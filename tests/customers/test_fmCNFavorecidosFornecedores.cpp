// The register of suppliers, employees and users on both engines: a user's name and the
// "Usuário" flag are an administrator's (or, for the name, the user's own), the last enabled
// administrator cannot go, and a deleted user takes his groups with him.

#include "FixtureFavorecidos.h"

#include "customers/dbFoto.h"
#include "shell/fmDLImageView.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

using namespace Qt::StringLiterals;

namespace {

class CadastroDeFornecedores : public FixtureDeFavorecidos<T_fmCNFavorecidosFornecedores> {
protected:
    void SetUp() override
    {
        FixtureDeFavorecidos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char *sql : {
                 "UPDATE Fornecedores SET Usuário = 1, Apelido = 'MARIA' WHERE Código = 10",
                 "INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo, Usuário) VALUES (11, 'JOAO', 'JOAO', 1, 1), "
                 "(12, 'PEDRO', 'PEDRO', 1, 0)",
                 "INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (10, 1, 0), (11, 2, 0), (11, 3, 0)",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
    // The session of user 11, who is no administrator.
    void comoJoao() { Funcoes::InfoSessao().TrocaUsuario(u"11"_s, u"JOAO"_s, 1u | (1u << 2) | (1u << 3)); }
};

} // namespace

// Somebody who is no administrator may rename a plain supplier and himself, not another user,
// and cannot tick "Usuário".
TEST_P(CadastroDeFornecedores, OnlyAnAdministratorOrTheUserHimselfRenamesAUser)
{
    comoJoao();
    abre();
    busca(10);
    atalho(form->acEditar);
    boxes().answer(Funcoes::IDOK);
    digita(u"edNome"_s, u"MARIA JOSE"_s);
    EXPECT_TRUE(boxes().texts().contains(u"Desculpe, somente um administrador o próprio usuário poderar mudar o campo nome."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(campo("Nome")->AsString(), u"MARIA"_s);
    form->buCancelar->click();

    boxes().clear();
    busca(12);
    atalho(form->acEditar);
    EXPECT_FALSE(form->chUsuario->isEnabled());
    digita(u"edNome"_s, u"PEDRO HENRIQUE"_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(valor(u"SELECT Nome FROM Fornecedores WHERE Código = 12"_s).toString(), u"PEDRO HENRIQUE"_s);

    busca(11);
    atalho(form->acEditar);
    digita(u"edNome"_s, u"JOAO CARLOS"_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(valor(u"SELECT Nome FROM Fornecedores WHERE Código = 11"_s).toString(), u"JOAO CARLOS"_s);
}

// The administrator makes a user of a supplier: the act is audited.
TEST_P(CadastroDeFornecedores, AnAdministratorTicksUsuarioAndTheActIsAudited)
{
    abre();
    busca(12);
    atalho(form->acEditar);
    ASSERT_TRUE(form->chUsuario->isEnabled());
    foca(u"chUsuario"_s);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(valor(u"SELECT Usuário FROM Fornecedores WHERE Código = 12"_s).toBool());
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Auditoria WHERE Mensagem LIKE 'Usuário habilitado%'"_s), 1);
}

// Deleting a user removes his groups; the last enabled administrator can neither be deleted
// nor stop being a user.
TEST_P(CadastroDeFornecedores, TheLastAdministratorStaysAndADeletedUserTakesHisGroups)
{
    abre();
    busca(11);
    EXPECT_TRUE(exclui({})) << "his groups are counted";
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Fornecedores WHERE Código = 11"_s), 0) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Fornecedores_Regras WHERE Fornecedor = 11"_s), 0);

    boxes().clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    busca(10);
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    atalho(form->acExcluir);
    EXPECT_TRUE(boxes().texts().contains(u"Desculpe, o último administrador não pode ser excluído."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Fornecedores WHERE Código = 10"_s), 1);

    boxes().clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    busca(10);
    atalho(form->acEditar);
    foca(u"chAtivo"_s);
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    boxes().answer(Funcoes::IDOK);
    ok();
    EXPECT_TRUE(boxes().texts().contains(u"Desculpe, o último administrador não pode ser desativado."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_TRUE(valor(u"SELECT Ativo FROM Fornecedores WHERE Código = 10"_s).toBool());
}

// What every register of payees shares, here on suppliers: the general row "0" cannot go; a
// cancelled new row gives its code back; the postal code typed with its address is known to
// the next look-up once the row is saved.
TEST_P(CadastroDeFornecedores, TheGeneralRowStaysACancelledCodeReturnsAndATypedCEPIsKept)
{
    conn().Execute(u"INSERT INTO Fornecedores (Código, Nome, Apelido, Ativo) VALUES (0, '(GERAL)', 'GERAL', 1)"_s);
    abre();
    busca(0);
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    atalho(form->acExcluir);
    EXPECT_TRUE(boxes().texts().contains(u"Desculpe, não é permitido a exclusão deste registro."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Fornecedores WHERE Código = 0"_s), 1);

    boxes().clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    novo();
    const int codigo = campo("Código")->AsInteger();
    ASSERT_GT(codigo, 0);
    digita(u"edNome"_s, u"MOINHO SUL"_s);
    digita(u"edApelido"_s, u"MOINHO"_s);
    digita(u"edCEP"_s, u"50000000"_s);
    digita(u"edEndereco"_s, u"RUA DO SOL"_s);
    digita(u"edBairro"_s, u"BOA VISTA"_s);
    digita(u"edCidade"_s, u"RECIFE"_s);
    foca(u"cbUF"_s);
    Teclado::Digita(u"PE"_s);
    Teclado::Pressiona(Qt::Key_Tab);
    ok();
    ASSERT_EQ(conta(u"SELECT COUNT(*) FROM Fornecedores WHERE Código = :C"_s, {codigo}), 1)
        << boxes().texts().join(u'|').toStdString();
    const auto cep = conn().Select(u"SELECT Logradouro, Bairro, Cidade, UF FROM CEPs WHERE Código = 50000000"_s);
    ASSERT_EQ(cep.rows.size(), 1);
    EXPECT_EQ(cep.rows[0][0].toString(), u"RUA DO SOL"_s);
    EXPECT_EQ(cep.rows[0][2].toString(), u"RECIFE"_s);
    EXPECT_EQ(cep.rows[0][3].toString(), u"PE"_s);

    if (form->qeDados->State() != dsInsert) novo();
    const int seguinte = campo("Código")->AsInteger();
    EXPECT_GT(seguinte, codigo);
    form->buCancelar->click();
    ASSERT_EQ(form->qeDados->State(), dsBrowse);
    novo();
    EXPECT_EQ(campo("Código")->AsInteger(), seguinte);
    form->buCancelar->click();
}

// The photo's "···" shows the stored picture whole under "Foto"; "Ajustar" unticked stays so
// the next time the window opens.
TEST_P(CadastroDeFornecedores, ThePhotoButtonShowsThePictureAndAjustarIsRemembered)
{
    QImage imagem(40, 30, QImage::Format_RGB32);
    imagem.fill(QColor(0, 0, 200));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(imagem.save(&buffer, "PNG"));
    conn().Execute(u"UPDATE Fornecedores SET Foto = :F WHERE Código = 12"_s, {png});
    abre();
    busca(12);
    EXPECT_EQ(form->imFoto->Imagem().size(), QSize(40, 30));
    QString titulo;
    QSize mostrada;
    JanelaModal::Com<T_fmDLImageView>([&] { QTest::mouseClick(form->buFoto, Qt::LeftButton); },
                                      [&](T_fmDLImageView *d) {
                                          titulo = d->windowTitle();
                                          mostrada = d->imImageView->pixmap().size();
                                          ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
                                          Teclado::Pressiona(Qt::Key_F12);
                                      });
    EXPECT_EQ(titulo, u"Foto"_s);
    EXPECT_EQ(mostrada, QSize(40, 30));

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_TRUE(form->chAjustar->isChecked());
    form->chAjustar->setFocus();
    Teclado::Pressiona(Qt::Key_Space, Qt::NoModifier, u" "_s);
    EXPECT_FALSE(form->imFoto->Ajustar());
    delete form;
    abre();
    EXPECT_FALSE(form->chAjustar->isChecked());
    EXPECT_FALSE(form->imFoto->Ajustar());
}

INSTANTIATE_ENGINES(CadastroDeFornecedores);
