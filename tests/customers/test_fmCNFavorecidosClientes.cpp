// The customer register driven from the keyboard on both engines: the defaults of a new
// customer, the rules of the address and the documents, the password kept as a hash, the
// phone the delivery screen finds, the code given back by a cancelled insert, and the
// deletion that moves every reference to the customer chosen. Then the accounts page and
// the undoing of a negotiation.

#include "FixtureFavorecidos.h"

#include "collections/grContratos.h"
#include "shell/Janelas.h"

#include <QtCore/QScopeGuard>
#include "core/values/Exception.h"
#include "customers/dbFoto.h"
#include "security/fmDLSenha.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>

#include <QtCore/QScopeGuard>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>


using namespace Qt::StringLiterals;

namespace {

class CadastroDeClientes : public FixtureDeFavorecidos<T_fmCNFavorecidosClientes_DL> {
protected:
    // A new customer typed with the required fields.
    void digitaNovo(const QString &nome)
    {
        novo();
        digita(u"edNome"_s, nome);
        digita(u"edEndereco"_s, u"RUA DAS FLORES"_s);
        digita(u"edBairro"_s, u"CENTRO"_s);
        digita(u"edCidade"_s, u"RECIFE"_s);
        foca(u"cbUF"_s);
        Teclado::Digita(u"PE"_s);
        Teclado::Pressiona(Qt::Key_Tab);
    }

};

} // namespace

// A new customer in a single-branch installation: the branch is set and its list disabled,
// the only group is taken though not the favourite, the favourite type is taken, the code is
// proposed; the phone typed short is kept as the delivery screen searches it, and finds him.
TEST_P(CadastroDeClientes, ANewCustomerTakesTheDefaultsAndIsFoundByHisPhone)
{
    abre();
    digitaNovo(u"CARLOS"_s);
    EXPECT_EQ(campo("Unidade")->AsInteger(), 1);
    EXPECT_FALSE(form->cbUnidade->isEnabled());
    EXPECT_EQ(campo("Grupo")->AsString(), u"G1"_s);
    EXPECT_EQ(campo("TipoDeCliente")->AsInteger(), 2);
    EXPECT_EQ(campo("AgenteCobrador")->AsInteger(), 1);
    const int codigo = campo("Código")->AsInteger();
    EXPECT_GT(codigo, 0);
    EXPECT_FALSE(QList<int>({0, 7, 8}).contains(codigo));
    digita(u"edTelefones"_s, u"33334444"_s);
    ok();
    ASSERT_EQ(conta(u"SELECT COUNT(*) FROM Clientes WHERE (Código = :C) AND (Nome = 'CARLOS')"_s, {codigo}), 1)
        << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(valor(u"SELECT Telefones FROM Clientes WHERE Código = :C"_s, {codigo}).toString(), u"3333-4444"_s);

    QVariant resultado;
    FuncoesBusca::ClienteSetText(nullptr, nullptr, u"3333-4444"_s, false, {}, {}, {}, {}, resultado);
    EXPECT_EQ(Funcoes::VarAsInteger(resultado.toList().value(0)), codigo);
    EXPECT_EQ(Funcoes::VarAsString(resultado.toList().value(1)), u"CARLOS"_s);
}

// The dates of inclusion and edition show whole, the date's first digit included.
TEST_P(CadastroDeClientes, TheRecordsDatesShowWhole)
{
    abre();
    for (QLineEdit *ed : {static_cast<QLineEdit *>(form->edDataDaInclusao), static_cast<QLineEdit *>(form->edDataDeEdicao)})
        EXPECT_GE(ed->width(), ed->fontMetrics().horizontalAdvance(u"17/12/2026 02:51:48"_s) + 12) << ed->objectName().toStdString();
}

// Clearing the street clears and disables the rest of the address; a CNPJ makes the company
// fields required and clears the person's documents.
TEST_P(CadastroDeClientes, TheAddressAndTheCompanyRulesFollowWhatIsTyped)
{
    conn().Execute(u"UPDATE Clientes SET Endereço = 'RUA A', Bairro = 'B', Cidade = 'C', UF = 'SP', Número = 10, CPF = "
                   "12345678901, RG = 1234567, Sexo = 2 WHERE Código = 7"_s);
    abre();
    busca(7);
    atalho(form->acEditar);
    ASSERT_EQ(form->qeDados->State(), dsEdit);
    digita(u"edCNPJ"_s, u"12345678000199"_s);
    for (const char *nome : {"RazãoSocial", "Contato", "Cargo"}) EXPECT_TRUE(campo(nome)->Required) << nome;
    for (const char *nome : {"CPF", "RG", "Sexo"}) EXPECT_TRUE(campo(nome)->IsNull()) << nome;
    EXPECT_FALSE(form->edCPF->isEnabled());
    EXPECT_FALSE(form->cbSexo->isEnabled());

    digita(u"edEndereco"_s, QString());
    for (const char *nome : {"Número", "Bairro", "Cidade", "UF"}) EXPECT_TRUE(campo(nome)->IsNull()) << nome;
    EXPECT_FALSE(form->edBairro->isEnabled());
    EXPECT_FALSE(campo("Bairro")->Required);
}

// The password: three characters refuse the save and write nothing; one typed twice is kept
// as a hash the login accepts; both left empty keep it.
TEST_P(CadastroDeClientes, APasswordIsKeptAsAHashAndShortOnesAreRefused)
{
    abre();
    busca(7);
    atalho(form->acEditar);
    escreve(u"edConfirmaSenha"_s, u"abc"_s);
    escreve(u"edSenha"_s, u"abc"_s);
    boxes().answer(Funcoes::IDOK);
    ok();
    EXPECT_EQ(boxes().texts(), QStringList{u"O campo de senha deve conter pelo menos 4 caracteres."_s});
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    EXPECT_TRUE(valor(u"SELECT Senha FROM Clientes WHERE Código = 7"_s).isNull());

    boxes().clear();
    escreve(u"edSenha"_s, u"segredo"_s);
    escreve(u"edConfirmaSenha"_s, u"segredo"_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    const QString guardada = valor(u"SELECT Senha FROM Clientes WHERE Código = 7"_s).toString();
    EXPECT_TRUE(Senhas::EhHash(guardada)) << guardada.toStdString();
    EXPECT_TRUE(Senhas::VerificaSenha(u"segredo"_s, guardada));
    FuncoesInfo::TInfoFavorecido ana;
    FuncoesInfo::GetInfoCliente(u"7"_s, ana);
    EXPECT_NO_THROW(FuncoesBusca::ConfirmPassword(ana, u"segredo"_s));

    atalho(form->acEditar);
    EXPECT_TRUE(form->edSenha->text().isEmpty()) << "the password is never shown";
    digita(u"edNome"_s, u"ANA MARIA"_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsBrowse) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(valor(u"SELECT Senha FROM Clientes WHERE Código = 7"_s).toString(), guardada);
}

// A new row cancelled gives its code back: the next new row is offered the same code.
TEST_P(CadastroDeClientes, CancellingANewCustomerReleasesItsCode)
{
    abre();
    digitaNovo(u"PRIMEIRO"_s);
    ok();
    ASSERT_EQ(form->qeDados->State(), dsInsert) << "the next new row starts";
    const int codigo = campo("Código")->AsInteger();
    ASSERT_GT(codigo, 0);
    form->buCancelar->click();
    ASSERT_EQ(form->qeDados->State(), dsBrowse);
    novo();
    EXPECT_EQ(campo("Código")->AsInteger(), codigo);
}

// The general row cannot go; a customer with launches, histories, occurrences, a contract and
// a negotiation goes once every one of them moved to the customer chosen.
TEST_P(CadastroDeClientes, DeletingMovesEveryReferenceToTheChosenCustomer)
{
    for (const char *sql : {
             "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, Status) VALUES (100, 1, '1.01', 7, 0)",
             "INSERT INTO Ocorrências (Cliente, Memorando) VALUES (7, 'LIGOU')",
             "INSERT INTO Contratos (Código, Cliente, Observações) VALUES (1, 7, 'MENSAL')",
             "INSERT INTO Negociações (Código, Cliente, Válido) VALUES (1, 7, 1)",
         })
        conn().Execute(QString::fromUtf8(sql));
    abre();
    busca(0);
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    atalho(form->acExcluir);
    EXPECT_TRUE(boxes().texts().contains(u"Desculpe, não é permitido a exclusão deste registro."_s))
        << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Clientes WHERE Código = 0"_s), 1);

    boxes().clear();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    busca(7);
    const bool mostrado = exclui(u"/8"_s);
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(conta(u"SELECT COUNT(*) FROM Clientes WHERE Código = 7"_s), 0) << boxes().texts().join(u'|').toStdString();
    for (const char *tabela : {"Lançamentos", "Ocorrências", "Contratos", "Negociações", "Históricos"})
        EXPECT_EQ(conta(u"SELECT COUNT(*) FROM "_s + QString::fromUtf8(tabela) + u" WHERE Cliente = 8"_s), 1) << tabela;
}

// The photo: a click on the empty box reads a bitmap through the file dialog and the save keeps
// it; copied, cleared and pasted back it is the same picture; a file that is no picture is
// refused and leaves the row alone.
TEST_P(CadastroDeClientes, ThePhotoIsReadFromAFileClearedAndPastedBack)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    QImage imagem(30, 20, QImage::Format_RGB32);
    imagem.fill(QColor(200, 30, 40));
    const QString arquivo = pasta.filePath(u"foto.bmp"_s);
    ASSERT_TRUE(imagem.save(arquivo, "BMP"));
    const auto gravada = [this] { return QImage::fromData(valor(u"SELECT Foto FROM Clientes WHERE Código = 7"_s).toByteArray()); };
    const auto escolheArquivo = [](const QString &caminho) {
        return [caminho](QFileDialog *d) {
            auto *nome = d->findChild<QLineEdit *>(u"fileNameEdit"_s);
            ASSERT_NE(nome, nullptr);
            d->activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
            nome->setFocus();
            Teclado::Digita(caminho);
            auto *botoes = d->findChild<QDialogButtonBox *>(u"buttonBox"_s);
            ASSERT_NE(botoes, nullptr);
            QPushButton *abrir = botoes->button(QDialogButtonBox::Open);
            ASSERT_TRUE(abrir && abrir->isEnabled())
                << "typed: " << nome->text().toStdString() << " visible: " << nome->isVisible() << " active: "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                << " focus: "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
            QTest::mouseClick(abrir, Qt::LeftButton);
        };
    };

    abre();
    busca(7);
    JanelaModal::Com<QFileDialog>([&] { QTest::mouseClick(form->imFoto, Qt::LeftButton); }, escolheArquivo(arquivo));
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ok();
    ASSERT_EQ(gravada().size(), QSize(30, 20)) << boxes().texts().join(u'|').toStdString();
    EXPECT_EQ(gravada().pixelColor(5, 5), QColor(200, 30, 40));

    form->imFoto->acCopiar->trigger();
    form->imFoto->acLimpar->trigger();
    ok();
    EXPECT_TRUE(valor(u"SELECT Foto FROM Clientes WHERE Código = 7"_s).isNull());
    form->imFoto->acColar->trigger();
    ok();
    EXPECT_EQ(gravada().size(), QSize(30, 20));
    EXPECT_EQ(gravada().pixelColor(29, 19), QColor(200, 30, 40));

    const QString texto = pasta.filePath(u"nota.bmp"_s);
    QFile nota(texto);
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.write("isto não é uma imagem");
    nota.close();
    boxes().answer(Funcoes::IDOK);
    JanelaModal::Com<QFileDialog>([&] { form->imFoto->acLerDoArquivo->trigger(); }, escolheArquivo(texto));
    EXPECT_EQ(boxes().texts(),
              QStringList{u"Desculpe, o arquivo \"nota.bmp\" não contém uma imagem que possa ser lida."_s});
    EXPECT_EQ(form->qeDados->State(), dsBrowse);
    EXPECT_EQ(gravada().size(), QSize(30, 20));
}

// With the contracts window installed, the register's contracts page lists the contracts of
// the customer shown, and only his.
TEST_P(CadastroDeClientes, TheContractsPageListsTheCustomersContracts)
{
    Janelas::Registra(u"T_grContratos"_s, [](QWidget *parent) { return new T_grContratos(parent); }, Janelas::TModo::Filha);
    const auto remove = qScopeGuard([] { Janelas::Remove(u"T_grContratos"_s); });
    for (const char *sql : {
             "INSERT INTO Categorias (Código, Descrição) VALUES (1, 'SERVIÇOS')",
             "INSERT INTO Produtos (Código, Descrição, Tipo, Categoria, UNA, UNE, PreçoDeVenda, Ativo) VALUES "
             "(50, 'MENSALIDADE', 'S', 1, 'UN', 'UN', 80, 1)",
             "INSERT INTO Contratos (Código, Cliente, Produto, Histórico, Qde, Ativo, DiaDoVencimento) VALUES "
             "(1, 7, 50, '1.01', 1, 1, 0), (2, 7, 50, '1.01', 1, 0, 5), (3, 8, 50, '1.01', 1, 1, 0)",
         })
        conn().Execute(QString::fromUtf8(sql));
    abre();
    ASSERT_NE(form->grContratos, nullptr);
    busca(7);
    form->pcCampos->setCurrentWidget(form->tsContratos);
    QApplication::processEvents();
    QList<int> codigos;
    TQuery *q = form->grContratos->qeDados;
    for (q->First(); !q->Eof(); q->Next()) codigos << q->FieldByName(u"Código"_s)->AsInteger();
    EXPECT_EQ(codigos, (QList<int>{1, 2}));
}

INSTANTIATE_ENGINES(CadastroDeClientes);

// ---------------------------------------------------------------------------------------------
// The accounts page

namespace {

class ContasDoCliente : public CadastroDeClientes {
protected:
    void SetUp() override
    {
        CadastroDeClientes::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Launch 20000 of ANA: account 1 open, 2 paid, 3 negotiated, 4 cancelled; launch 20001 a
        // payable of hers; launch 20002 of BETO.
        for (const char *sql : {
                 "INSERT INTO Lançamentos (Código, Unidade, Histórico, Cliente, DataDeEmissão) VALUES "
                 "(20000, 1, '1.01', 7, '2026-11-01'), (20001, 1, '2.01', 7, '2026-11-02'), (20002, 1, '1.01', 8, "
                 "'2026-11-03')",
                 "INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta, "
                 "DataDePagamento, ValorPago) VALUES "
                 "(1, 20000, 1, 0, 1, '2026-12-01', 100, NULL, NULL), "
                 "(2, 20000, 1, 0, 1, '2026-11-01', 50, '2026-11-01', 50), "
                 "(3, 20000, 0, 128, 1, '2026-11-15', 30, NULL, NULL), "
                 "(4, 20000, 0, 0, 1, '2026-11-20', 20, NULL, NULL), "
                 "(5, 20001, -1, 0, 1, '2026-12-05', 40, NULL, NULL), "
                 "(6, 20002, 1, 0, 1, '2026-12-05', 70, NULL, NULL)",
             })
            conn().Execute(QString::fromUtf8(sql));
    }
    void paginaDeContas(int subpagina)
    {
        abre();
        busca(7);
        form->pcCampos->setCurrentWidget(form->tsContas);
        form->pcContas->setCurrentIndex(subpagina);
        QApplication::processEvents();
        ASSERT_TRUE(form->qeContas->Active());
    }
    QList<int> contasListadas()
    {
        QList<int> l;
        for (form->qeContas->First(); !form->qeContas->Eof(); form->qeContas->Next())
            l << form->qeContas->FieldByName(u"Conta"_s)->AsInteger();
        form->qeContas->First();
        std::sort(l.begin(), l.end());
        return l;
    }
    // Selects the grid rows of the accounts given with Ctrl+click, as the operator does, in
    // the order given: the last one is the focused row.
    void seleciona(const QList<int> &contas)
    {
        QList<int> linhas;
        for (int conta : contas)
            for (int r = 0; r < form->qeContas->RecordCount(); ++r) {
                form->qeContas->SetRecNo(r + 1);
                if (form->qeContas->FieldByName(u"Conta"_s)->AsInteger() == conta) linhas << r;
            }
        form->grContas->setFocus();
        form->grContas->clearSelection();
        for (int i = 0; i < linhas.size(); ++i) {
            const QRect celula = form->grContas->visualRect(form->grContas->model()->index(linhas[i], 0));
            QTest::mouseClick(form->grContas->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                              celula.center());
        }
        QApplication::processEvents();
    }
};

} // namespace

// Each sub-page lists its accounts of the payee only: the negotiated one under "&Todas" with
// its value positive and in purple, the cancelled one nowhere.
TEST_P(ContasDoCliente, EachSubPageListsItsAccountsAndACancelledOneNowhere)
{
    struct Caso {
        int subpagina;
        QList<int> contas;
    };
    const Caso casos[] = {
        {T_fmCNFavorecidos::spTodas, {1, 2, 3, 5}},
        {T_fmCNFavorecidos::spEmAberto, {1, 5}},
        {T_fmCNFavorecidos::spEfetivadas, {2}},
        {T_fmCNFavorecidos::spNegociadas, {3}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.subpagina);
        paginaDeContas(c.subpagina);
        EXPECT_EQ(contasListadas(), c.contas);
        if (c.subpagina == T_fmCNFavorecidos::spTodas) {
            ASSERT_TRUE(form->qeContas->Locate(u"Conta"_s, 3));
            EXPECT_EQ(form->qeContas->FieldByName(u"ValorDaConta"_s)->AsCurrency(), Currency::fromDouble(30));
            const int linha = form->qeContas->RecNo() - 1;
            EXPECT_EQ(form->CorDoTexto(linha, 1), QColor(128, 0, 128));
            ASSERT_TRUE(form->qeContas->Locate(u"Conta"_s, 5));
            EXPECT_EQ(form->qeContas->FieldByName(u"ValorDaConta"_s)->AsCurrency(), Currency::fromDouble(-40));
        }
        delete form;
    }
}

// Two accounts selected: "Editar" asks for one; "Negociar" on a payable refuses.
TEST_P(ContasDoCliente, EditingTwoAccountsOrNegotiatingAPayableIsRefused)
{
    paginaDeContas(T_fmCNFavorecidos::spEmAberto);
    seleciona({1, 5});
    ASSERT_EQ(form->grContas->selectionModel()->selectedRows().size(), 2);
    boxes().answer(Funcoes::IDOK);
    atalho(form->acSubEditar);
    EXPECT_EQ(boxes().texts(), QStringList{u"Por favor, selecione apenas uma conta para esta operação."_s});

    boxes().clear();
    seleciona({5});
    boxes().answer(Funcoes::IDOK);
    atalho(form->acNegociarContas);
    EXPECT_EQ(boxes().texts(), QStringList{u"Desculpe, só é permitido a negociação de receitas."_s});
}

// The accounts page's buttons in a narrow window: each shows its whole caption (the window
// widens instead), and the key with no caption of its own has no button.
TEST_P(ContasDoCliente, TheAccountButtonsKeepTheirWholeCaptions)
{
    paginaDeContas(T_fmCNFavorecidos::spTodas);
    form->resize(600, form->height());
    QApplication::processEvents();
    QStringList cortados, vazios;
    for (QToolButton *b : form->pnFerramentas->findChildren<QToolButton *>()) {
        if (!b->isVisible()) continue;
        if (b->text().isEmpty()) vazios << b->objectName();
        if (b->width() < b->sizeHint().width()) cortados << b->text();
    }
    EXPECT_EQ(cortados, QStringList{});
    EXPECT_EQ(vazios, QStringList{});
    ASSERT_FALSE(form->pnFerramentas->findChildren<QToolButton *>().isEmpty());
}

// Undoing a negotiation: its new accounts are cancelled and the accounts it closed open again
// with the discount they had; with a new account paid nothing changes.
TEST_P(ContasDoCliente, CancellingANegotiationReopensItsAccountsOrRollsBack)
{
    for (const char *sql : {
             "UPDATE Contas SET Natureza = 0, Status = 128, Descontos = 5, DataDePagamento = '2026-11-10', ValorPago = 95 "
             "WHERE Código = 1",
             "INSERT INTO Contas (Código, Lançamento, Natureza, Status, FormaDePagamento, DataDeVencimento, ValorDaConta) "
             "VALUES (7, 20000, 1, 0, 1, '2027-01-10', 95)",
             "INSERT INTO Negociações (Código, Cliente, Válido) VALUES (1, 7, 1)",
             "INSERT INTO Negociações_Contas (Negociação, Conta, Tipo) VALUES (1, 1, 'N'), (1, 7, 'S')",
         })
        conn().Execute(QString::fromUtf8(sql));

    conn().Execute(u"UPDATE Contas SET DataDePagamento = '2026-12-01', ValorPago = 95 WHERE Código = 7"_s);
    try {
        T_fmCNFavorecidosClientes::CancelaNegociacao(1);
        ADD_FAILURE() << "a paid new account must stop the undoing";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"Desculpe, esta negociação não pode ser desfeita pois há novas contas pagas."_s);
    }
    EXPECT_TRUE(valor(u"SELECT Válido FROM Negociações WHERE Código = 1"_s).toBool());
    EXPECT_EQ(conta(u"SELECT Natureza FROM Contas WHERE Código = 1"_s), 0);

    conn().Execute(u"UPDATE Contas SET DataDePagamento = NULL, ValorPago = NULL WHERE Código = 7"_s);
    T_fmCNFavorecidosClientes::CancelaNegociacao(1);
    EXPECT_FALSE(valor(u"SELECT Válido FROM Negociações WHERE Código = 1"_s).toBool());
    EXPECT_EQ(conta(u"SELECT Natureza FROM Contas WHERE Código = 7"_s), 0);
    const auto reaberta = conn().Select(u"SELECT Natureza, Status, DataDePagamento, ValorPago, Descontos FROM Contas WHERE "
                                        "Código = 1"_s);
    ASSERT_EQ(reaberta.rows.size(), 1);
    EXPECT_EQ(reaberta.rows[0][0].toInt(), 1);
    EXPECT_EQ(reaberta.rows[0][1].toInt() & 128, 0);
    EXPECT_TRUE(reaberta.rows[0][2].isNull());
    EXPECT_TRUE(reaberta.rows[0][3].isNull());
    EXPECT_EQ(Funcoes::VarAsFloat(reaberta.rows[0][4]), 5.0) << "no automatic discount: the one it had stays";
}

// "Excluir" on one open and one paid account: after the question the supervisor dialog asks
// the operator's password and reason; cancelled, nothing changes; confirmed, only the open
// account goes, with an audit row naming her and her reason.
TEST_P(ContasDoCliente, DeletingAccountsPassesTheSupervisorDialogAndSkipsThePaidOne)
{
    const QString senha = u"Caixa#2026"_s;
    conn().Execute(u"UPDATE Fornecedores SET Usuário = 1, Senha = :S WHERE Código = 10"_s, {Senhas::HashSenha(senha, 1000)});
    fmDLSenha::Instala();
    const auto desinstala = qScopeGuard([] { fmDLSenha::SetSabeDaSenha({}); });
    paginaDeContas(T_fmCNFavorecidos::spEmAberto);
    form->pcContas->setCurrentIndex(T_fmCNFavorecidos::spTodas);
    QApplication::processEvents();

    struct Caso {
        const char *nome;
        bool confirma;
        int naturezaDaAberta;
    };
    const Caso casos[] = {{"cancelled", false, 1}, {"confirmed", true, 0}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        seleciona({2, 1});   // the open one focused, as "Excluir" asks
        ASSERT_EQ(form->grContas->selectionModel()->selectedRows().size(), 2);
        boxes().clear();
        boxes().answer(Funcoes::IDYES);
        QString usuario;
        JanelaModal::Com<T_fmDLSenha>([&] { atalho(form->acSubExcluir); }, [&](T_fmDLSenha *d) {
            ASSERT_TRUE(QTest::qWaitFor([d] { return QApplication::activeWindow() == d; }));
            usuario = d->edUsuario->text();
            if (!c.confirma) {
                QTest::mouseClick(d->buCancelar, Qt::LeftButton);
                return;
            }
            d->edSenha->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), d->edSenha);
            Teclado::Digita(senha);
            d->edMotivo->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), d->edMotivo);
            Teclado::Digita(u"digitada em dobro"_s);
            Teclado::Pressiona(Qt::Key_F12);
        });
        EXPECT_EQ(boxes().texts(), QStringList{u"A exclusão dos registros selecionados irá removê-los definitivamente do "
                                               "arquivo.\r\n\r\nExcluir registros?"_s});
        EXPECT_EQ(usuario, u"MARIA"_s) << "she holds the right: only her password is asked";
        EXPECT_EQ(conta(u"SELECT Natureza FROM Contas WHERE Código = 1"_s), c.naturezaDaAberta);
        EXPECT_EQ(conta(u"SELECT Natureza FROM Contas WHERE Código = 2"_s), 1) << "a paid account is never deleted";
        const auto auditoria = conn().Select(u"SELECT Procedimento2, Mensagem FROM Auditoria WHERE Local2 = 'Contas'"_s);
        ASSERT_EQ(auditoria.rows.size(), c.confirma ? 1 : 0);
        if (c.confirma) {
            EXPECT_EQ(auditoria.rows[0][0].toString(), u"Exclusão"_s);
            EXPECT_TRUE(auditoria.rows[0][1].toString().contains(u"Motivo: digitada em dobro"_s, Qt::CaseInsensitive))
                << auditoria.rows[0][1].toString().toStdString();
        }
    }
    EXPECT_FALSE(contasListadas().contains(1)) << "the grid was read again";
}

INSTANTIATE_ENGINES(ContasDoCliente);
