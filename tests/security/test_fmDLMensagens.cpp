// The mailbox: writing to a user, a group or everybody (the sender and disabled memberships
// left out), the subject's check, the recipient's program asking about unread mail, ticks
// kept on a page change and on closing, and deleting by the row each item stands for after
// the list was ordered, one or several at once.

#include "SchemaDatabase.h"
#include "ScriptedMessageBoxes.h"
#include "Teclado.h"
#include "TestHelpers.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/DataBase.h"
#include "core/values/Funcoes.h"
#include "core/values/FuncoesVariantes.h"
#include "core/values/TDateTime.h"
#include "security/fmDLMensagens.h"
#include "security/fmDLMensagens_Nova.h"
#include "shell/DBControls.h"
#include "shell/Janelas.h"
#include "shell/fm.h"
#include "shell/fmPR.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr int Ana = 10, Beto = 11, Carla = 12, Dani = 13;

class Mensagens : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        sessao_ = Funcoes::InfoSessao();
        for (const auto &[codigo, nome] :
             {std::pair{Ana, "ANA"}, std::pair{Beto, "BETO"}, std::pair{Carla, "CARLA"}, std::pair{Dani, "DANI"}})
            conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (:C, :N, 1, 1)"), {codigo, q(nome)});
        // A customer is no user: nobody writes to him.
        conn().Execute(q("INSERT INTO Fornecedores (Código, Nome, Ativo, Usuário) VALUES (20, 'CLIENTE', 1, 0)"));
        for (const auto &[codigo, nome] : {std::pair{2, "CAIXAS"}, std::pair{3, "D'AVILA' OR 'a' = 'a"}})
            conn().Execute(q("INSERT INTO Regras (Código, Descrição) VALUES (:C, :D)"), {codigo, q(nome)});
        // CAIXAS: the sender, BETO, and CARLA whose membership is disabled.
        for (const auto &[usuario, regra, status] : {std::tuple{Ana, 2, 0}, std::tuple{Beto, 2, 0},
                                                     std::tuple{Carla, 2, 1}, std::tuple{Dani, 3, 0}})
            conn().Execute(q("INSERT INTO Fornecedores_Regras (Fornecedor, Regra, Status) VALUES (:F, :R, :S)"),
                           {usuario, regra, status});
        entra(Ana, "ANA", QStringLiteral("CAIXA1"), Funcoes::InfoSessao().Sessao);
        // What is typed is stored as typed.
        Funcoes::InfoSessao().CaixaAlta = false;
        Funcoes::InfoSessao().SemAcentuacao = false;
        fm::SetMainForm(nullptr);
        Funcoes::SetStationMessenger([this](const QString &linha) { linhas_ << linha; });
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::SetStationMessenger({});
            Janelas::Remove(QStringLiteral("T_fmDLMensagens"));
            fm::SetMainForm(nullptr);
            Funcoes::InfoSessao() = sessao_;
        }
        SchemaDatabaseTest::TearDown();
    }
    static ScriptedMessageBoxes &boxes() { return ScriptedMessageBoxes::current(); }

    // The user logged in at a station.
    static void entra(int codigo, const char *nome, const QString &computador, int sessao)
    {
        Funcoes::InfoSessao().TrocaUsuario(QString::number(codigo), q(nome), 1u);
        Funcoes::InfoSessao().Logado = true;
        Funcoes::InfoSessao().NomeDaRede = computador;
        Funcoes::InfoSessao().Sessao = sessao;
    }
    int novaSessao()
    {
        return int(DataBase::InsertReturningID(q("INSERT INTO Conexões (Aplicativo, Computador) VALUES (1, 1)"), {},
                                               q("Código")));
    }
    int escreve(int de, int para, const char *assunto, TDateTime em, bool lida = false, const char *texto = "")
    {
        return int(DataBase::InsertReturningID(
            q("INSERT INTO Mensagens (DataDaInclusão, Remetente, Destinatário, Assunto, Mensagem, Lida) "
              "VALUES (:E, :R, :D, :A, :M, :L)"),
            QVariantList{QVariant::fromValue(em), de, para, q(assunto), q(texto), lida ? 1 : 0}, q("Código")));
    }
    // "destinatário|remetente|assunto|mensagem|lida" of every row, by recipient and code.
    QStringList linhas()
    {
        QStringList r;
        for (const QVariantList &l :
             conn().Select(q("SELECT Destinatário, Remetente, Assunto, Mensagem, Lida, DataDaInclusão FROM Mensagens "
                             "ORDER BY Destinatário, Código")).rows) {
            EXPECT_FALSE(Funcoes::VarIsNullOrEmpty(l[5])) << "dated by the server";
            r << QStringList{Funcoes::VarAsString(l[0]), Funcoes::VarAsString(l[1]), Funcoes::VarAsString(l[2]),
                             Funcoes::VarAsString(l[3]), Funcoes::VarAsString(l[4])}
                     .join(u'|');
        }
        return r;
    }
    QList<int> codigos(const char *condicao = "1 = 1")
    {
        QList<int> r;
        for (const QVariantList &l : conn().Select(q("SELECT Código FROM Mensagens WHERE ") + q(condicao) + q(" ORDER BY Código")).rows)
            r << Funcoes::VarAsInteger(l[0]);
        return r;
    }
    int lida(int codigo)
    {
        return Funcoes::VarAsInteger(conn().Select(q("SELECT Lida FROM Mensagens WHERE Código = :C"), {codigo}).rows.value(0).value(0));
    }

    static void ativa(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // The operator clicks into the control: its window comes to the front and the control
    // takes the focus (a window still being activated is waited for).
    static void foco(QWidget *w)
    {
        if (!w->window()->isActiveWindow()) w->window()->activateWindow();
        (void)QTest::qWaitFor(
            [w] {
                w->setFocus(Qt::OtherFocusReason);
                return QApplication::focusWidget() == w;
            },
            5000);
        QWidget *f = QApplication::focusWidget();
        ASSERT_EQ(f, w) << w->objectName().toStdString() << " wanted, the focus is on "
                        << (f ? f->metaObject()->className() + std::string(" ") + f->objectName().toStdString() : "nothing")
                        << " in " << (f ? f->window()->metaObject()->className() : "")
                        << ", active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    }
    template <typename W> static W *controle(QWidget *janela, const char *nome)
    {
        auto *w = janela->findChild<W *>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    // The operator clicks the column title, and the page tab.
    static void clicaTitulo(QTreeWidget *lista, int coluna)
    {
        QHeaderView *h = lista->header();
        const QPoint p(h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }
    static void clicaItem(QTreeWidget *lista, int linha)
    {
        const QRect r = lista->visualItemRect(lista->topLevelItem(linha));
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    static void clicaPagina(QTabWidget *paginas, int pagina)
    {
        QTabBar *barra = paginas->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, Qt::NoModifier, barra->tabRect(pagina).center());
    }
    // The list as shown: "subject" of every item, top to bottom.
    static QStringList assuntos(QTreeWidget *lista)
    {
        QStringList r;
        for (int i = 0; i < lista->topLevelItemCount(); ++i) r << lista->topLevelItem(i)->text(T_fmDLMensagens::colAssunto);
        return r;
    }
    // Writes a message in the dialog as the operator does: the keys that choose the recipient
    // (none: "(Todos)"), the subject and the text's lines, then F12.
    static void preenche(T_fmDLMensagens_Nova *d, const QList<int> &teclasPara, const QString &para, const QString &assunto,
                         const QStringList &texto)
    {
        ASSERT_NO_FATAL_FAILURE(foco(d->lcDestinatario));
        for (int tecla : teclasPara) Teclado::Pressiona(tecla);
        Teclado::Digita(para);
        ASSERT_NO_FATAL_FAILURE(foco(d->edAssunto));
        Teclado::Digita(assunto);
        ASSERT_NO_FATAL_FAILURE(foco(d->meMensagem));
        for (qsizetype i = 0; i < texto.size(); ++i) {
            if (i > 0) Teclado::Pressiona(Qt::Key_Return);
            Teclado::Digita(texto[i]);
        }
        Teclado::Pressiona(Qt::Key_F12);
    }
    // Runs f on the modal new-message dialog once it shows; one that never shows fails and
    // whatever modal window holds the test is closed.
    static void quandoAbrir(std::function<void(T_fmDLMensagens_Nova *)> f)
    {
        auto *vigia = new QTimer;
        vigia->setInterval(10);
        auto tentativas = std::make_shared<int>(0);
        QObject::connect(vigia, &QTimer::timeout, [vigia, tentativas, f] {
            auto *d = OpenWindow<T_fmDLMensagens_Nova>();
            if (!d || !d->isModal()) {
                if (++*tentativas > 500) {
                    vigia->stop();
                    vigia->deleteLater();
                    ADD_FAILURE() << "the new-message dialog did not show";
                    if (QWidget *m = QApplication::activeModalWidget()) m->close();
                }
                return;
            }
            vigia->stop();
            vigia->deleteLater();
            d->activateWindow();
            if (!QTest::qWaitForWindowActive(d)) ADD_FAILURE() << "the dialog is not active";
            f(d);
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                d->reject();
            }
        });
        vigia->start();
    }

    Funcoes::TInfoSessao sessao_;
    QStringList linhas_;
};

} // namespace

// Who gets a row: a user, a group's enabled members but the sender, everybody but the sender;
// the subject as typed (leading blanks, quotes) and the text's lines each ending in CR LF; one
// station message 50 per row, naming the recipient and this session.
TEST_P(Mensagens, EachRecipientGetsOneRowAndOneAnnouncement)
{
    const int sessao = Funcoes::InfoSessao().Sessao;
    const struct {
        const char *nome;
        QList<int> teclas;      // keys on "Para:" before the typed text
        const char *para;       // typed on "Para:"
        const char *assunto;
        QStringList texto;
        QList<int> destinatarios;
    } casos[] = {
        {"a user", {}, "B", "  Reunião às 9h", {q("Linha 1"), q("Linha 2")}, {Beto}},
        {"a group, the sender and a disabled membership left out", {}, "*C", "Caixa d'água", {q("Só uma")}, {Beto}},
        {"a group whose name holds quotes", {}, "*D", "Grupo", {}, {Dani}},
        {"nobody chosen: everybody but the sender", {}, "", "Aviso geral", {q("Todos")}, {Beto, Carla, Dani}},
        {"a name chosen, then (Todos) again", {Qt::Key_End, Qt::Key_Home}, "", "De novo", {q("x")}, {Beto, Carla, Dani}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        conn().Execute(q("DELETE FROM Mensagens"));
        linhas_.clear();
        QPointer<T_fmDLMensagens_Nova> d = new T_fmDLMensagens_Nova;
        ASSERT_NO_FATAL_FAILURE(ativa(d));
        EXPECT_EQ(d->lcDestinatario->currentIndex(), -1);
        EXPECT_EQ(d->lcDestinatario->placeholderText(), q("(Todos)"));
        ASSERT_NO_FATAL_FAILURE(preenche(d, c.teclas, q(c.para), q(c.assunto), c.texto));
        EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isNull(); })) << "closed and freed";
        QString texto;
        for (const QString &l : c.texto) texto += l + q("\r\n");
        QStringList esperadas, anuncios;
        for (int para : c.destinatarios) {
            esperadas << QStringLiteral("%1|%2|%3|%4|0").arg(para).arg(Ana).arg(q(c.assunto), texto);
            anuncios << Funcoes::BroadcastLine(q("CAIXA1"), Funcoes::StationMessageClass, 50, sessao, QString::number(para));
        }
        EXPECT_EQ(linhas(), esperadas);
        EXPECT_EQ(linhas_, anuncios);
    }
}

TEST_P(Mensagens, NobodyWritesToHimself)
{
    EXPECT_FALSE(fmDLMensagens_Nova::SendMessage(Ana, q("Eu"), {}));
    EXPECT_TRUE(fmDLMensagens_Nova::SendMessage(Beto, q("Tu"), {}));
    EXPECT_EQ(codigos(("Destinatário = " + std::to_string(Ana)).c_str()), QList<int>{});
    EXPECT_EQ(linhas_.size(), 1);
    // The list offers every other user and every group, the groups marked with "*".
    QStringList nomes;
    for (const auto &d : fmDLMensagens_Nova::Destinos()) nomes << QStringLiteral("%1 %2").arg(d.Tipo).arg(d.Nome);
    EXPECT_EQ(nomes, (QStringList{q("1 *CAIXAS"), q("1 *D'AVILA' OR 'a' = 'a"), q("-1 BETO"), q("-1 CARLA"), q("-1 DANI")}));
}

// Where the table numbers nothing itself, each row takes the next code claimed for it.
TEST_P(Mensagens, WithoutAnIdentityTheCodesAreClaimed)
{
    conn().Execute(q("DROP TABLE Mensagens"));
    conn().Execute(q("CREATE TABLE Mensagens (Código INT NOT NULL PRIMARY KEY, DataDaInclusão TIMESTAMP, Status INT, "
                     "Remetente INT, Destinatário INT, Assunto VARCHAR(100), Mensagem TEXT, Lida SMALLINT)"));
    ASSERT_TRUE(fmDLMensagens_Nova::SendMessage(Beto, q("Um"), {}));
    ASSERT_TRUE(fmDLMensagens_Nova::SendMessage(Dani, q("Dois"), {}));
    const QList<int> feitos = codigos();
    ASSERT_EQ(feitos.size(), 2);
    EXPECT_LT(feitos[0], feitos[1]);
    EXPECT_EQ(Funcoes::VarAsInteger(conn().Select(q("SELECT COUNT(*) FROM Seqüências WHERE Tabela = 'Mensagens'")).rows.value(0).value(0)), 2);
    EXPECT_EQ(linhas(), (QStringList{QStringLiteral("%1|%2|Um||0").arg(Beto).arg(Ana), QStringLiteral("%1|%2|Dois||0").arg(Dani).arg(Ana)}));
}

TEST_P(Mensagens, ABlankSubjectIsRefused)
{
    for (const char *assunto : {"", "   "}) {
        SCOPED_TRACE(std::string("subject '") + assunto + "'");
        boxes().clear();
        QPointer<T_fmDLMensagens_Nova> d = new T_fmDLMensagens_Nova;
        ASSERT_NO_FATAL_FAILURE(ativa(d));
        ASSERT_NO_FATAL_FAILURE(preenche(d, {}, q("B"), q(assunto), {q("Texto")}));
        ASSERT_EQ(boxes().texts(), QStringList{q("Por favor, informe o assunto desta mensagem.")});
        ASSERT_FALSE(d.isNull());
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->edAssunto);
        EXPECT_FALSE(d->Confirmed);
        delete d;
    }
    EXPECT_TRUE(codigos().isEmpty());
    EXPECT_TRUE(linhas_.isEmpty());
}

// The recipient's program, told by the sender's station, asks about the unread message three
// ticks later and opens the mailbox on yes, the message listed with its sender.
TEST_P(Mensagens, TheRecipientsProgramAsksAboutTheNewMessage)
{
    const int sessaoDaAna = Funcoes::InfoSessao().Sessao;
    const int sessaoDoBeto = novaSessao();
    Janelas::Registra(QStringLiteral("T_fmDLMensagens"), [](QWidget *parent) { return new T_fmDLMensagens(parent); },
                      Janelas::TModo::Filha);
    entra(Beto, "BETO", QStringLiteral("CAIXA2"), sessaoDoBeto);
    auto principal = std::make_unique<T_fmPR>();
    principal->resize(900, 600);
    principal->show();
    principal->tmPrincipal->stop();   // ticked here
    for (int i = 0; i < 3; ++i) principal->tmPrincipalTimer();
    EXPECT_TRUE(boxes().shown().isEmpty()) << "nothing unread at start";

    // ANA writes at her station; the messenger carries the line to BETO's.
    entra(Ana, "ANA", QStringLiteral("CAIXA1"), sessaoDaAna);
    ASSERT_TRUE(fmDLMensagens_Nova::SendMessage(Beto, q("Estoque"), q("Conferir\r\n")));
    ASSERT_EQ(linhas_.size(), 1);
    entra(Beto, "BETO", QStringLiteral("CAIXA2"), sessaoDoBeto);
    principal->msMensagensNewLine(linhas_[0]);

    for (int i = 0; i < 2; ++i) principal->tmPrincipalTimer();
    EXPECT_TRUE(boxes().shown().isEmpty());
    boxes().answer(Funcoes::IDYES);
    principal->tmPrincipalTimer();
    ASSERT_EQ(boxes().texts(), QStringList{q("Existe 1 mensagem não lida em sua caixa de mensagens.\n\nVocê quer vê-la agora?")});
    T_fmDLMensagens *caixa = nullptr;
    for (QWidget *w : principal->ChildForms())
        if (auto *m = qobject_cast<T_fmDLMensagens *>(w)) caixa = m;
    ASSERT_NE(caixa, nullptr) << "yes opens the mailbox as a child window";
    ASSERT_EQ(caixa->lvMensagens->topLevelItemCount(), 1);
    const QTreeWidgetItem *item = caixa->lvMensagens->topLevelItem(0);
    EXPECT_EQ(item->text(T_fmDLMensagens::colQuem), q("ANA"));
    EXPECT_EQ(item->text(T_fmDLMensagens::colAssunto), q("Estoque"));
    EXPECT_EQ(item->checkState(T_fmDLMensagens::colLida), Qt::Unchecked);
    principal.reset();
}

// Ticks reach the rows when the page changes and when the window closes; on the sent page they
// are the recipient's flags. Showing a message does not mark it read.
TEST_P(Mensagens, TicksAreSavedOnAPageChangeAndOnClose)
{
    const int primeira = escreve(Beto, Ana, "Primeira", TDateTime::encode(2009, 3, 1, 8), false, "Texto da primeira");
    const int segunda = escreve(Dani, Ana, "Segunda", TDateTime::encode(2009, 3, 2, 8), false, "Texto da segunda");
    const int enviada = escreve(Ana, Beto, "Enviada", TDateTime::encode(2009, 3, 3, 8));
    auto *caixa = new T_fmDLMensagens;
    QPointer<T_fmDLMensagens> vigia = caixa;
    ASSERT_NO_FATAL_FAILURE(ativa(caixa));
    QTreeWidget *lista = controle<QTreeWidget>(caixa, "lvMensagens");
    ASSERT_EQ(assuntos(lista), (QStringList{q("Segunda"), q("Primeira")})) << "newest first";
    EXPECT_EQ(lista->headerItem()->text(T_fmDLMensagens::colQuem), q("Remetente"));
    EXPECT_EQ(lista->topLevelItem(0)->text(T_fmDLMensagens::colQuem), q("DANI"));
    EXPECT_EQ(lista->topLevelItem(0)->text(T_fmDLMensagens::colEm), q("02/03/2009 08:00:00"));

    // "Primeira" shown and ticked; "Segunda" only shown.
    clicaItem(lista, 0);
    EXPECT_EQ(caixa->meMessagem->toPlainText(), q("Texto da segunda"));
    Teclado::Pressiona(Qt::Key_Down);
    EXPECT_EQ(caixa->meMessagem->toPlainText(), q("Texto da primeira"));
    Teclado::Pressiona(Qt::Key_Space);
    EXPECT_EQ(lista->topLevelItem(1)->checkState(T_fmDLMensagens::colLida), Qt::Checked);
    EXPECT_EQ(lida(primeira), 0) << "nothing is written at once";

    clicaPagina(caixa->pcMensagens, 1);
    ASSERT_EQ(caixa->pcMensagens->currentWidget(), caixa->tsEnviadas);
    EXPECT_EQ(lida(primeira), 1);
    EXPECT_EQ(lida(segunda), 0);
    EXPECT_EQ(lista->parentWidget()->parentWidget(), caixa->tsEnviadas) << "the list moves onto the page shown";
    EXPECT_EQ(lista->headerItem()->text(T_fmDLMensagens::colQuem), q("Destinatário"));
    ASSERT_EQ(assuntos(lista), QStringList{q("Enviada")});
    EXPECT_EQ(lista->topLevelItem(0)->text(T_fmDLMensagens::colQuem), q("BETO"));

    // On the sent page the tick is BETO's flag.
    ASSERT_NO_FATAL_FAILURE(foco(lista));
    Teclado::Pressiona(Qt::Key_Home);
    Teclado::Pressiona(Qt::Key_Space);
    clicaPagina(caixa->pcMensagens, 0);
    EXPECT_EQ(lida(enviada), 1);
    ASSERT_EQ(assuntos(lista), (QStringList{q("Segunda"), q("Primeira")}));
    EXPECT_EQ(lista->topLevelItem(1)->checkState(T_fmDLMensagens::colLida), Qt::Checked);

    // "Primeira" cleared and "Segunda" ticked, then Esc closes the window.
    ASSERT_NO_FATAL_FAILURE(foco(lista));
    Teclado::Pressiona(Qt::Key_Home);
    Teclado::Pressiona(Qt::Key_Space);
    Teclado::Pressiona(Qt::Key_Down);
    Teclado::Pressiona(Qt::Key_Space);
    EXPECT_EQ(lida(segunda), 0);
    Teclado::Pressiona(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return vigia.isNull(); })) << "closed and freed";
    EXPECT_EQ(lida(segunda), 1);
    EXPECT_EQ(lida(primeira), 0);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
}

// Ordered by "Em" (the date itself, to the millisecond, not its text), Delete removes the row
// of the item chosen and no other; the item now at its place is chosen and its text shown.
TEST_P(Mensagens, OrderedByDateADeletionRemovesThatRowOnly)
{
    // Newest first as listed: C (1 Feb), A (2 Jan, .500), B (2 Jan, .100).
    const int a = escreve(Beto, Ana, "A", TDateTime::encode(2009, 1, 2, 10, 0, 0, 500), false, "texto A");
    const int b = escreve(Beto, Ana, "B", TDateTime::encode(2009, 1, 2, 10, 0, 0, 100), false, "texto B");
    const int c = escreve(Beto, Ana, "C", TDateTime::encode(2009, 2, 1, 9), false, "texto C");
    auto *caixa = new T_fmDLMensagens;
    ASSERT_NO_FATAL_FAILURE(ativa(caixa));
    QTreeWidget *lista = caixa->lvMensagens;
    ASSERT_EQ(assuntos(lista), (QStringList{q("C"), q("A"), q("B")}));

    clicaTitulo(lista, T_fmDLMensagens::colEm);
    ASSERT_EQ(assuntos(lista), (QStringList{q("B"), q("A"), q("C")}));
    clicaTitulo(lista, T_fmDLMensagens::colEm);
    ASSERT_EQ(assuntos(lista), (QStringList{q("B"), q("A"), q("C")})) << "every click orders ascending";

    ASSERT_NO_FATAL_FAILURE(foco(lista));
    Teclado::Pressiona(Qt::Key_Home);
    Teclado::Pressiona(Qt::Key_Down);   // "A"
    ASSERT_EQ(caixa->meMessagem->toPlainText(), q("texto A"));
    boxes().answer(Funcoes::IDYES);
    Teclado::Pressiona(Qt::Key_F6);
    ASSERT_EQ(boxes().texts(), QStringList{q("A mensagem selecionada será excluída.\n\nVocê quer continuar?")});
    EXPECT_EQ(codigos(), (QList<int>{b, c}));
    EXPECT_EQ(assuntos(lista), (QStringList{q("B"), q("C")}));
    ASSERT_NE(lista->currentItem(), nullptr);
    EXPECT_EQ(T_fmDLMensagens::CodigoDoItem(lista->currentItem()), c) << "the item now at its place";
    EXPECT_TRUE(lista->currentItem()->isSelected());
    EXPECT_EQ(caixa->meMessagem->toPlainText(), q("texto C"));
    EXPECT_EQ(QApplication::focusWidget(), lista);
    (void)a;
    delete caixa;
}

// Several chosen rows go at once after the question, and none when it is answered No; with
// nothing chosen the operator is asked to choose, and nothing is asked.
TEST_P(Mensagens, DeletingSeveralRowsOrNone)
{
    QList<int> todas;
    for (int i = 0; i < 4; ++i)
        todas << escreve(Beto, Ana, QStringLiteral("M%1").arg(i).toUtf8().constData(), TDateTime::encode(2009, 4, 1 + i));
    auto *caixa = new T_fmDLMensagens;
    ASSERT_NO_FATAL_FAILURE(ativa(caixa));
    QTreeWidget *lista = caixa->lvMensagens;
    ASSERT_EQ(assuntos(lista), (QStringList{q("M3"), q("M2"), q("M1"), q("M0")}));

    ASSERT_NO_FATAL_FAILURE(foco(lista));
    lista->clearSelection();
    Teclado::Pressiona(Qt::Key_F6);
    EXPECT_EQ(boxes().texts(), QStringList{q("Por favor, selecione a mensagem a ser excluída.")});
    EXPECT_EQ(codigos(), todas);

    const struct {
        const char *nome;
        int resposta;
        QStringList restam;
    } casos[] = {
        {"answered No", Funcoes::IDNO, {q("M3"), q("M2"), q("M1"), q("M0")}},
        {"answered Yes", Funcoes::IDYES, {q("M0")}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        boxes().clear();
        ASSERT_NO_FATAL_FAILURE(foco(lista));
        Teclado::Pressiona(Qt::Key_Home);
        Teclado::Pressiona(Qt::Key_Down, Qt::ShiftModifier);
        Teclado::Pressiona(Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(lista->selectedItems().size(), 3);
        boxes().answer(c.resposta);
        Teclado::Pressiona(Qt::Key_F6);
        EXPECT_EQ(boxes().shown().size(), 1);
        EXPECT_EQ(assuntos(lista), c.restam);
    }
    EXPECT_EQ(codigos(), QList<int>{todas[0]});
    ASSERT_NE(lista->currentItem(), nullptr);
    EXPECT_EQ(lista->currentItem()->text(T_fmDLMensagens::colAssunto), q("M0")) << "the last item when the list is shorter";
    delete caixa;
}

// F5 writes a new message from the mailbox; on the sent page the list shows it at once.
TEST_P(Mensagens, ANewMessageFromTheSentPageIsListed)
{
    auto *caixa = new T_fmDLMensagens;
    ASSERT_NO_FATAL_FAILURE(ativa(caixa));
    clicaPagina(caixa->pcMensagens, 1);
    ASSERT_TRUE(caixa->Enviadas());
    EXPECT_EQ(caixa->lvMensagens->topLevelItemCount(), 0);
    quandoAbrir([](T_fmDLMensagens_Nova *d) { preenche(d, {}, q("D"), q("Pedido"), {q("Ver")}); });
    ASSERT_NO_FATAL_FAILURE(foco(caixa->lvMensagens));
    Teclado::Pressiona(Qt::Key_F5);
    EXPECT_TRUE(boxes().texts().isEmpty()) << boxes().texts().join(u'|').toStdString();
    ASSERT_EQ(assuntos(caixa->lvMensagens), QStringList{q("Pedido")});
    EXPECT_EQ(caixa->lvMensagens->topLevelItem(0)->text(T_fmDLMensagens::colQuem), q("DANI"));
    delete caixa;
}

INSTANTIATE_ENGINES(Mensagens);
