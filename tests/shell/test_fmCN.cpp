// The master-record form on a register of partners that two tables refer to (3 accounts and
// 1 order of partner 1), and the deletion confirmation that offers to move those rows to
// another partner: driven by the keyboard, on both engines.
//
// Partners by code: 1 DIEGO, 2 ANA, 3 ELISA, 4 BRUNO, 5 CARLA; along the name the order is
// ANA(2), BRUNO(4), CARLA(5), DIEGO(1), ELISA(3), so a move along the name is told from one
// along the code.

#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestDatabase.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/db/DataBase.h"
#include "core/db/DataSetSQL.h"
#include "core/values/Funcoes.h"
#include "shell/DBControls.h"
#include "shell/FuncoesForm.h"
#include "shell/dmVendas.h"
#include "shell/fmCN.h"
#include "shell/fmCNZExclusao.h"

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The register of partners. Its search routine stands for the business ones: "*" asks the
// list of every record (what `escolhido` answers), "/n" is the code n.
class CadastroParceiros : public T_fmCN {
public:
    CadastroParceiros()
    {
        SaveWindowState = false;
        TField *code = SetCodeField(q("Código"), TFieldType::Integer);
        code->OnSetText = [this](TField *f, const QString &text) { busca(f, text); };
        code->ValidChars = q("0123456789/*");   // search marks are typed into the code
        qeDados->SetSQL(q("SELECT Código, Nome, Cidade FROM Parceiros WHERE Código = :Código"));
        auto *layout = new QVBoxLayout(tsCampos);
        for (auto [name, field] : {std::pair{"edNome", "Nome"}, std::pair{"edCidade", "Cidade"}}) {
            auto *ed = new TDBEdit;
            ed->setObjectName(q(name));
            ed->SetDataSource(dsDados);
            ed->SetDataField(q(field));
            layout->addWidget(ed);
        }
    }
    QStringList buscas;
    QVariant escolhido = Funcoes::VarNull();

private:
    void busca(TField *f, const QString &text)
    {
        buscas << text;
        QVariant code = Funcoes::VarNull();
        if (text == u"*") code = escolhido;
        else if (text.startsWith(u'/')) code = text.mid(1).toInt();
        if (Funcoes::VarIsNull(code)) {
            f->Clear();
            tbParametrosDescricao->Clear();
            return;
        }
        f->SetValue(code);
        tbParametrosDescricao->SetValue(DataBase::LookupQuery(q("Parceiros"), q("Código"), code, q("Nome")));
    }
};

class MasterRecord : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(home_.isValid());
        configHome_.Set(home_.path());
        Funcoes::CloseConfigIniFile();
        savedTyping_ = {Funcoes::InfoSessao().CaixaAlta, Funcoes::InfoSessao().SemAcentuacao};
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        ScriptedMessageBoxes::current().clear();
        DataBase::SetServerClock({});
        TDireitos::MyFormAccessHook = [this](const QString &) { return direitos; };
        const QString id = identityKey();
        conn().Execute(q("CREATE TABLE Parceiros (Código %1, Nome VARCHAR(40) NOT NULL, Cidade VARCHAR(30))").arg(id));
        conn().Execute(q("CREATE UNIQUE INDEX UQ_ParceirosNome ON Parceiros (Nome)"));
        conn().Execute(q("CREATE UNIQUE INDEX UQ_ParceirosCidadeNome ON Parceiros (Cidade, Nome)"));
        conn().Execute(q("CREATE TABLE Contas (Código %1, Parceiro INTEGER REFERENCES Parceiros (Código))").arg(id));
        conn().Execute(q("CREATE TABLE Pedidos (Código %1, Parceiro INTEGER REFERENCES Parceiros (Código))").arg(id));
        RegisterCanonicalNames({q("Parceiros"), q("Contas"), q("Pedidos"), q("Código"), q("Nome"), q("Cidade"), q("Parceiro")});
        for (const char *name : {"DIEGO", "ANA", "ELISA", "BRUNO", "CARLA"})
            conn().Execute(q("INSERT INTO Parceiros (Nome, Cidade) VALUES (:N, 'SANTOS')"), {q(name)});
        conn().Execute(q("INSERT INTO Contas (Parceiro) VALUES (1), (1), (1)"));
        conn().Execute(q("INSERT INTO Pedidos (Parceiro) VALUES (1)"));
    }
    void TearDown() override
    {
        delete form;
        TDireitos::MyFormAccessHook = {};
        DataBase::SetServerClock({});
        Funcoes::InfoSessao().CaixaAlta = savedTyping_.first;
        Funcoes::InfoSessao().SemAcentuacao = savedTyping_.second;
        Funcoes::CloseConfigIniFile();
        configHome_.Restore();
        DatabaseTest::TearDown();
    }

    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }
    QVariant column(const char *sql) { return conn().Select(q(sql)).rows.value(0).value(0); }

    void open()
    {
        form = new CadastroParceiros;
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }
    QWidget *control(const char *name) { return form->findChild<QWidget *>(q(name)); }
    void focus(const char *name)
    {
        control(name)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control(name)) << name;
    }
    static QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { Teclado::Pressiona(key, mods); }
    static void type(const QString &text) { Teclado::Digita(text); }
    void shortcut(QKeySequence keys)
    {
        QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : form.data(), keys);
        QApplication::processEvents();
    }
    // The record asked for in the search row, as the operator types it.
    void search(const QString &text)
    {
        focus("dbedbCodigo");
        QTest::keyClick(control("dbedbCodigo"), Qt::Key_A, Qt::ControlModifier);
        type(text);
        press(Qt::Key_Return);
    }
    QString shownName() const
    {
        return form->qeDados->Active() && !form->qeDados->IsEmpty() ? form->qeDados->FieldByName(q("Nome"))->AsString()
                                                                     : QString();
    }
    QStringList enabledActions() const
    {
        QStringList names;
        for (QAction *a : {form->acNovo, form->acNovoCopia, form->acEditar, form->acExcluir, form->acImprimir, form->acMSExcel})
            if (a->isEnabled()) names << a->objectName();
        return names;
    }

    int direitos = -1;
    QPointer<CadastroParceiros> form;

private:
    QTemporaryDir home_;
    ScopedEnv configHome_{"XDG_CONFIG_HOME"};
    std::pair<bool, bool> savedTyping_{true, true};
};

} // namespace

// Entering the empty search row offers "*": Enter lists every record; "/5" asks for a code;
// the search button lists them again.
TEST_P(MasterRecord, TheSearchRowListsEveryRecordOrTakesACode)
{
    open();
    EXPECT_EQ(form->windowTitle(), q("Consulta"));
    EXPECT_TRUE(form->pnTopo->isVisible());
    ASSERT_EQ(focusName(), q("dbedbCodigo"));
    auto *code = static_cast<QLineEdit *>(control("dbedbCodigo"));
    EXPECT_EQ(code->text(), q("*"));
    EXPECT_EQ(code->selectedText(), q("*"));
    EXPECT_EQ(form->tbParametrosDescricao->AsString(), q("(Digite um código, ou uma descrição para busca)"));
    EXPECT_FALSE(control("dbedbDescricao")->isEnabled());
    EXPECT_EQ(enabledActions(), (QStringList{q("acNovo"), q("acMSExcel")})) << "no record yet";

    form->escolhido = 3;
    press(Qt::Key_Return);
    EXPECT_EQ(shownName(), q("ELISA"));
    EXPECT_EQ(form->tbParametrosDescricao->AsString(), q("ELISA"));

    search(q("/5"));
    EXPECT_EQ(shownName(), q("CARLA"));
    EXPECT_EQ(form->CodeField()->AsInteger(), 5);

    form->escolhido = 2;
    static_cast<QToolButton *>(control("buLocalizar"))->click();
    EXPECT_EQ(shownName(), q("ANA"));
    EXPECT_EQ(form->buscas, (QStringList{q("*"), q("/5"), q("*")}));
    EXPECT_EQ(form->buCancelar->text(), q("Fechar"));
    EXPECT_FALSE(form->buOK->isEnabled());
}

// After Novo every OK posts and starts the next new record, until Cancel ends the run on the
// empty one; the search row then takes codes again.
TEST_P(MasterRecord, NovoKeepsAddingUntilCancel)
{
    open();
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ASSERT_EQ(form->qeDados->State(), dsInsert);
    EXPECT_EQ(form->Mode(), ds::mdInsert);
    EXPECT_EQ(focusName(), q("edNome"));
    EXPECT_FALSE(control("dbedbCodigo")->isEnabled());
    EXPECT_TRUE(form->buOK->isEnabled());
    EXPECT_EQ(form->buCancelar->text(), q("Cancelar"));
    for (const char *name : {"FÁBIO", "GÉRSON"}) {
        focus("edNome");
        type(q(name));
        press(Qt::Key_F12);
        ASSERT_TRUE(form->isVisible());
        ASSERT_EQ(form->qeDados->State(), dsInsert) << name;
        EXPECT_EQ(focusName(), q("edNome")) << name;
    }
    EXPECT_TRUE(form->buscas.isEmpty()) << "no search ran on the way";
    form->buCancelar->click();
    EXPECT_EQ(form->qeDados->State(), dsBrowse);
    EXPECT_EQ(form->Mode(), ds::mdNone);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(column("SELECT COUNT(*) FROM Parceiros").toInt(), 7);
    EXPECT_EQ(column("SELECT COUNT(*) FROM Parceiros WHERE Nome IN ('FÁBIO', 'GÉRSON')").toInt(), 2);
    search(q("/4"));
    EXPECT_EQ(shownName(), q("BRUNO"));
}

// The rights bits on the window decide the record actions and whether typing edits the record;
// a window not registered for rights (-1) may do everything.
TEST_P(MasterRecord, RightsBitsGovernTheActions)
{
    const struct {
        int direitos;
        QStringList acoes;
        bool edita;
    } casos[] = {
        {-1, {q("acNovo"), q("acNovoCopia"), q("acEditar"), q("acExcluir"), q("acImprimir"), q("acMSExcel")}, true},
        {0, {}, false},
        {2, {q("acNovo"), q("acNovoCopia")}, false},
        {4 | 8, {q("acEditar"), q("acExcluir")}, true},
        {32 | 64, {q("acImprimir"), q("acMSExcel")}, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.direitos);
        direitos = caso.direitos;
        open();
        EXPECT_EQ(form->FormAccess(), caso.direitos);
        search(q("/2"));
        ASSERT_EQ(shownName(), q("ANA"));
        EXPECT_EQ(enabledActions(), caso.acoes);
        focus("edCidade");
        type(q("X"));
        EXPECT_EQ(form->qeDados->State(), caso.edita ? dsEdit : dsBrowse);
        // Ctrl+N without the right starts nothing
        if (!(caso.direitos & 2)) {
            form->acNovo->trigger();
            EXPECT_NE(form->qeDados->State(), dsInsert);
        }
        if (form->qeDados->isEditing()) form->buCancelar->click();
        delete form;
    }
}

// Closing while a record is being edited is refused with a word on what to do; after Cancel
// the window closes.
TEST_P(MasterRecord, CloseIsRefusedWhileEditing)
{
    open();
    search(q("/1"));
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ASSERT_EQ(form->qeDados->State(), dsEdit);
    EXPECT_EQ(form->Mode(), ds::mdEdit);
    focus("edCidade");
    type(q("X"));
    boxes().answer(Funcoes::IDOK);
    form->close();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(boxes().texts(), QStringList{q("Há uma edição de dados pendente.\n"
                                             "Por favor, confirme ou cancele esta operação para que esta tela possa ser fechada.")});
    EXPECT_EQ(form->qeDados->State(), dsEdit);
    // OK posts and returns to the search row
    press(Qt::Key_F12);
    EXPECT_EQ(form->qeDados->State(), dsBrowse);
    EXPECT_EQ(form->Mode(), ds::mdNone);
    EXPECT_EQ(focusName(), q("dbedbCodigo"));
    EXPECT_EQ(column("SELECT Cidade FROM Parceiros WHERE Código = 1").toString(), q("SANTOSX"));
    form->buCancelar->click();
    QApplication::processEvents();
    EXPECT_TRUE(!form || !form->isVisible());
}

// Along the chosen index each step is one look-up; at either end nothing changes; an index of
// two fields is not offered, and chosen anyway it moves nothing.
TEST_P(MasterRecord, NavigationFollowsTheChosenIndexAndStopsAtBothEnds)
{
    open();
    ASSERT_EQ(form->cbIndices->count(), 2) << "the two-field index is not offered";
    EXPECT_EQ(form->cbIndices->itemText(0), q("Código"));
    EXPECT_EQ(form->cbIndices->itemText(1), q("Nome"));
    EXPECT_EQ(form->cbIndices->currentIndex(), 0) << "the primary key is chosen";
    search(q("/2"));
    shortcut(QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ(shownName(), q("ELISA")) << "next along the code";

    shortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    ASSERT_EQ(focusName(), q("cbIndices"));
    type(q("N"));
    ASSERT_EQ(form->cbIndices->currentText(), q("Nome"));
    form->buscas.clear();
    const struct {
        QKeySequence keys;
        const char *nome;
    } passos[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), "ANA"},   {QKeySequence(Qt::Key_PageDown), "BRUNO"},
        {QKeySequence(Qt::Key_PageDown), "CARLA"},          {QKeySequence(Qt::CTRL | Qt::Key_PageDown), "ELISA"},
        {QKeySequence(Qt::Key_PageDown), "ELISA"},          {QKeySequence(Qt::Key_PageUp), "DIEGO"},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), "ANA"},   {QKeySequence(Qt::Key_PageUp), "ANA"},
    };
    for (const auto &passo : passos) {
        shortcut(passo.keys);
        EXPECT_EQ(shownName(), q(passo.nome)) << passo.keys.toString().toStdString();
    }
    EXPECT_EQ(form->buscas, (QStringList{q("/2"), q("/4"), q("/5"), q("/3"), q("/1"), q("/2")}))
        << "the ends look up nothing new";

    // an index of two fields, put in the list as a descendant could: nothing moves
    form->cbIndices->addItem(q("Região"), q("Cidade;Nome"));
    form->buscas.clear();
    QTest::qWait(QApplication::keyboardInputInterval() + 50);   // a new search in the list, not "NR"
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    type(q("R"));
    ASSERT_EQ(form->cbIndices->currentText(), q("Região"));
    for (int key : {Qt::Key_PageDown, Qt::Key_PageUp}) shortcut(QKeySequence(key));
    EXPECT_EQ(shownName(), q("ANA"));
    EXPECT_TRUE(form->buscas.isEmpty());
}

// Excluir asks first; a free record goes and the search row is emptied; one that other tables
// refer to stays, and the refusal names them.
TEST_P(MasterRecord, ExcluirAsksAndRelatedRowsKeepTheRecord)
{
    open();
    search(q("/2"));
    boxes().answer(Funcoes::IDNO);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ASSERT_EQ(boxes().shown().size(), 1);
    EXPECT_EQ(boxes().last().text, q("A exclusão deste registro irá removê-lo definitivamento do arquivo.\n\n"
                                     "Você tem certeza de que deseja excluir este registro?"));
    EXPECT_EQ(shownName(), q("ANA"));

    boxes().answer(Funcoes::IDYES);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Parceiros WHERE Código = 2").toInt(), 0);
    EXPECT_TRUE(form->CodeField()->IsNull());
    EXPECT_TRUE(form->tbParametrosDescricao->IsNull());

    search(q("/1"));
    boxes().clear();
    boxes().answer({Funcoes::IDYES, Funcoes::IDOK});
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    ASSERT_EQ(boxes().shown().size(), 2);
    EXPECT_EQ(boxes().last().text,
              q("Desculpe, não é possível a exclusão do registro solicitado pois violaria as seguintes regras de relacionamento:"
                "\n\n  *3 registros relacionados na tabela 'Contas'.\n  *1 registro relacionado na tabela 'Pedidos'."));
    EXPECT_EQ(shownName(), q("DIEGO"));
    EXPECT_EQ(column("SELECT COUNT(*) FROM Parceiros WHERE Código = 1").toInt(), 1);
}

// ---------------------------------------------------------------------------------------------
// The deletion confirmation

namespace {

class DeletionTransfer : public MasterRecord {
protected:
    // Runs ConfirmarExclusao on partner `key`; whileShown acts on the dialog once it is
    // active (a guard fails and closes a dialog that stays). shown tells whether it appeared.
    bool confirm(const QVariant &key, QVariant &target, const std::function<void(T_fmCNZExclusao *)> &whileShown,
                 bool &shown)
    {
        shown = false;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto *d = FuncoesForm::FindForm<T_fmCNZExclusao>()) {
                ADD_FAILURE() << "the dialog did not close";
                d->reject();
            }
        });
        guard.start(8000);
        QTimer starter;
        starter.setInterval(5);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            auto *d = FuncoesForm::FindForm<T_fmCNZExclusao>();
            if (!d || !d->isVisible() || !d->tbParametros->isEditing()) return;
            starter.stop();
            shown = true;
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the dialog never became active";
            whileShown(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
        starter.start();
        return fmCNZExclusao::ConfirmarExclusao(q("Parceiros"), q("Código"), key, q("Excluir o parceiro?"), q("DIEGO"),
                                                target);
    }
};

} // namespace

TEST_P(DeletionTransfer, ARecordNothingRefersToNeedsNoDialog)
{
    QVariant target = q("intocado");
    bool shown = true;
    EXPECT_TRUE(confirm(2, target, [](T_fmCNZExclusao *) {}, shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(target, QVariant(q("intocado")));
}

// Every referring table is listed; a transfer to the record itself is refused and the dialog
// waits; another key is handed back.
TEST_P(DeletionTransfer, TheDialogListsEachTableAndRefusesATransferToItself)
{
    QVariant target;
    bool shown = false;
    const bool confirmed = confirm(1, target, [&](T_fmCNZExclusao *d) {
        EXPECT_EQ(d->windowTitle(), q("Transferência"));
        EXPECT_EQ(d->lbMensagem->text(), q("Excluir o parceiro?\n3 registros relacionados na tabela 'Contas'.\n"
                                          "1 registro relacionado na tabela 'Pedidos'."));
        EXPECT_EQ(d->edOrigem->text(), q("DIEGO"));
        EXPECT_FALSE(d->edOrigem->isEnabled());
        EXPECT_EQ(d->tbParametrosDescricao->AsString(), q("(Não transferir)"));
        EXPECT_FALSE(d->edDescricao->isEnabled());
        ASSERT_EQ(focusName(), q("edCodigo"));
        boxes().answer(Funcoes::IDOK);
        type(q("1"));
        press(Qt::Key_F12);
        ASSERT_TRUE(d->isVisible());
        EXPECT_EQ(boxes().texts(), QStringList{q("Desculpe, não é possível transferir um registro para ele mesmo.")});
        EXPECT_EQ(focusName(), q("edCodigo"));
        QTest::keyClick(d->edCodigo, Qt::Key_A, Qt::ControlModifier);
        type(q("4"));
        press(Qt::Key_F12);
    }, shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(Funcoes::VarAsInteger(target), 4);
}

// Left empty, the target reads "(Não transferir)" and the deletion goes on with Null; Cancel
// stops it.
TEST_P(DeletionTransfer, AnEmptyTargetConfirmsWithoutTransferAndCancelStops)
{
    QVariant target = 99;
    bool shown = false;
    EXPECT_TRUE(confirm(1, target, [&](T_fmCNZExclusao *d) {
        type(q("4"));
        QTest::keyClick(d->edCodigo, Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Delete);
        press(Qt::Key_F12);
        EXPECT_EQ(d->tbParametrosDescricao->AsString(), q("(Não transferir)"));
    }, shown));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Funcoes::VarIsNull(target));

    target = 99;
    EXPECT_FALSE(confirm(1, target, [&](T_fmCNZExclusao *d) {
        EXPECT_EQ(d->tbParametrosDescricao->AsString(), q("(Não transferir)"));
        press(Qt::Key_Escape);
    }, shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(target.toInt(), 99);
}

INSTANTIATE_ENGINES(MasterRecord);
INSTANTIATE_ENGINES(DeletionTransfer);
