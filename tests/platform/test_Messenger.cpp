// The workstation messenger between real processes on 127.0.0.1, on the whole schema (the
// installation key and the logins live in the database), both engines: presence, lines and
// notes with their fields, and the datagrams a receiver must drop without a word. This process
// is the computer "ESTACAO1"; station processes are the other computers. A listener on the
// same port sees every datagram, as any computer of the network could.

#include "SchemaDatabase.h"
#include "MensagensDeTeste.h"
#include "StationProcess.h"
#include "Texto.h"
#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesConfig.h"
#include "core/config/FuncoesMensagens.h"
#include "core/db/ChaveDaInstalacao.h"
#include "core/db/DataBase.h"
#include "core/values/FuncoesVariantes.h"
#include "platform/Messenger.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTime>
#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

const QString Caixa = QStringLiteral("CPZQ");

// The database's signing, as the program installs it.
TMessengerAuth authDoBanco()
{
    TMessengerAuth auth;
    auth.Key = [] { return ChaveDaInstalacao::Chave(); };
    auth.Connection = [] { return qint32(Funcoes::InfoSessao().Sessao); };
    auth.ConnectionOpen = [](qint32 c) { return ChaveDaInstalacao::ConexaoAberta(c); };
    return auth;
}

// Every datagram on the port, whoever it is for.
struct Escuta {
    struct Pacote {
        QByteArray bruto;
        QString alvo;
        QStringList linhas;   // the message's lines
    };
    QUdpSocket socket;
    QList<Pacote> pacotes;

    explicit Escuta(quint16 porta)
    {
        EXPECT_TRUE(socket.bind(QHostAddress::AnyIPv4, porta, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                const QByteArray d = socket.receiveDatagram().data();
                QStringList partes = QString::fromUtf8(d).split(q("\r\n"));
                if (partes.size() < 8) continue;
                if (partes.last().isEmpty()) partes.removeLast();
                pacotes << Pacote{d, partes.at(2), partes.mid(7)};
            }
        });
    }
    // Datagrams of this kind, origin and content for alvo.
    int conta(const QString &kind, const QString &origem, const QString &conteudo, const QString &alvo) const
    {
        int n = 0;
        for (const Pacote &p : pacotes)
            if (p.alvo == alvo && p.linhas.size() >= 4 && p.linhas.at(0) == kind && p.linhas.at(2) == origem
                && p.linhas.at(3) == conteudo)
                ++n;
        return n;
    }
    const Pacote *primeiro(const QString &conteudo) const
    {
        for (const Pacote &p : pacotes)
            if (p.linhas.size() >= 4 && p.linhas.at(3) == conteudo) return &p;
        return nullptr;
    }
};

// What the messenger of this process heard.
struct Ouvido {
    QList<QStringList> linhas;   // origin, time, line
    QList<QStringList> memos;    // origin, then the memo lines
    QList<QStringList> listas;   // the user list at each change
    QStringList erros;

    void liga(TMainMessenger &m)
    {
        m.OnNewLine = [this](TMainMessenger *, const QString &o, const QString &t, const QString &l) { linhas << QStringList{o, t, l}; };
        m.OnNewMemo = [this](TMainMessenger *, const QString &o, const QString &, const QStringList &l) {
            memos << (QStringList{o} + l);
        };
        m.OnUserListChange = [this](TMainMessenger *, const QStringList &l) { listas << l; };
        m.OnError = [this](TMainMessenger *, const QString &e) { erros << e; };
    }
    QStringList textos() const
    {
        QStringList l;
        for (const QStringList &x : linhas) l << x.at(2);
        return l;
    }
};

// A message step for a station: one message of these lines to alvo ("{T}": the time).
QJsonObject mensagem(const QStringList &linhas, const QString &alvo = q("*"))
{
    return QJsonObject{{q("alvo"), alvo}, {q("linhas"), QJsonArray::fromStringList(linhas)}};
}
QJsonObject linha(const QString &texto, const QString &origem = q("ESTACAO2"))
{
    return mensagem({q("LINE_MSG"), q("{T}"), origem, texto, q("END_MESSAGE")});
}

} // namespace

class Mensageiro : public SchemaDatabaseTest {
protected:
    void SetUp() override
    {
        SchemaDatabaseTest::SetUp();
        if (IsSkipped()) return;
        if (QFileInfo::exists(Funcoes::ArqSis(q("System.ini")))) GTEST_SKIP() << "a System.ini lies beside the test program";
        computador_ = Funcoes::InfoSessao().NomeDaRede;
        Funcoes::InfoSessao().NomeDaRede = q("ESTACAO1");
        ChaveDaInstalacao::Esquece();
        porta_ = MensagensDeTeste::PortaLivre();
        MensagensDeTeste::ConfiguraRede(porta_);
        ASSERT_TRUE(parar_.isValid());
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Funcoes::InfoSessao().NomeDaRede = computador_;
            ChaveDaInstalacao::Esquece();
        }
        SchemaDatabaseTest::TearDown();
    }

    // A station process "computador" that activates its messenger, sends the steps, and ends
    // once Libera is called.
    std::unique_ptr<StationProcess> estacao(const QString &computador, const QJsonArray &passos)
    {
        return std::make_unique<StationProcess>(q("MensageiroEstacao.Envia"), db().connectionString(), 1,
                                                QMap<QString, QString>{{q("COMPUTADOR"), computador},
                                                                       {q("PORTA"), QString::number(porta_)},
                                                                       {q("PARAR"), parar_.filePath(q("parar"))},
                                                                       {q("PASSOS"), QString::fromUtf8(QJsonDocument(passos).toJson())}});
    }
    void libera() { QFile(parar_.filePath(q("parar"))).open(QIODevice::WriteOnly); }
    std::unique_ptr<TMessenger> ativo(Ouvido &ouvido)
    {
        auto m = std::make_unique<TMessenger>();
        m->SetAuth(authDoBanco());
        m->SetBoxName(Caixa);
        ouvido.liga(*m);
        m->Activate();
        EXPECT_TRUE(m->Active()) << ouvido.erros.join(u'|').toStdString();
        return m;
    }

    quint16 porta_ = 0;
    QString computador_;
    QTemporaryDir parar_;
};

// One computer announcing itself twice is one entry and one change, but answered twice; the
// announcements of this computer's own name and the farewell of a stranger change nothing;
// the farewell of the known one takes it off.
TEST_P(Mensageiro, PresencaDosComputadores)
{
    Escuta escuta(porta_);
    Ouvido ouvido;
    auto a = ativo(ouvido);
    auto b = estacao(q("ESTACAO2"),
                     QJsonArray{QJsonObject{{q("comando"), q("ONLINE_NOTIFY")}},
                                mensagem({q("COMMAND_MSG"), q("{T}"), q("ESTACAO9"), q("OFFLINE_NOTIFY"), q("END_MESSAGE")}),
                                mensagem({q("COMMAND_MSG"), q("{T}"), q("ESTACAO1"), q("ONLINE_NOTIFY"), q("END_MESSAGE")}),
                                linha(q("fim"))});
    b->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvido.textos().contains(q("fim")); }, 60000)) << b->Output().toStdString();
    QTest::qWait(100);   // the answers to the last announcement

    EXPECT_EQ(a->UserList(), QStringList{q("ESTACAO2")});
    EXPECT_EQ(ouvido.listas, QList<QStringList>{{q("ESTACAO2")}});
    // The answers meant for ESTACAO2 reach every socket on the port, this listener too: a reply
    // to one computer reaches all its copies.
    EXPECT_EQ(escuta.conta(q("COMMAND_MSG"), q("ESTACAO1"), q("ONLINE_RESPONSE"), q("ESTACAO2")), 2);
    EXPECT_EQ(escuta.conta(q("COMMAND_MSG"), q("ESTACAO1"), q("ONLINE_RESPONSE"), q("ESTACAO1")), 0)
        << "a command under this computer's own name was answered";
    // B heard this computer's answers and knows it.
    libera();
    ASSERT_TRUE(b->Finish()) << b->Output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return a->UserList().isEmpty(); }, 10000));
    EXPECT_EQ(ouvido.listas, (QList<QStringList>{{q("ESTACAO2")}, {}}));
    EXPECT_TRUE(ouvido.erros.isEmpty()) << ouvido.erros.join(u'|').toStdString();
}

// Lines and notes arrive with their own fields: a line under this computer's own name is
// delivered, a message of three lines is dropped without touching the next, a note of seven
// lines has the lines 5 and 6 as its text, one of five lines none; a station message with a
// text of 300 characters crosses the network whole.
TEST_P(Mensageiro, LinhasENotas)
{
    Ouvido ouvido;
    auto a = ativo(ouvido);
    const QString longo = QString(q("ação ")).repeated(60);
    ASSERT_EQ(longo.size(), 300);
    auto b = estacao(q("ESTACAO2"),
                     QJsonArray{linha(q("de mim mesmo"), q("ESTACAO1")),
                                mensagem({q("LINE_MSG"), q("10:00:00"), q("ESTACAO3")}),
                                mensagem({q("LINE_MSG"), q("10:00:01"), q("ESTACAO2"), q("seguinte"), q("END_MESSAGE")}),
                                mensagem({q("MEMO_MSG"), q("{T}"), q("ESTACAO2"), q("-"), q("linha 5"), q("linha 6"), q("END_MESSAGE")}),
                                mensagem({q("MEMO_MSG"), q("{T}"), q("ESTACAO2"), q("-"), q("END_MESSAGE")}),
                                QJsonObject{{q("difusao"), longo}}, linha(q("fim"))});
    b->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvido.textos().contains(q("fim")); }, 60000)) << b->Output().toStdString();
    libera();
    EXPECT_TRUE(b->Finish()) << b->Output().toStdString();

    ASSERT_EQ(ouvido.linhas.size(), 4);
    EXPECT_EQ(ouvido.linhas.at(0).at(0), q("ESTACAO1"));
    EXPECT_EQ(ouvido.linhas.at(0).at(2), q("de mim mesmo"));
    EXPECT_EQ(ouvido.linhas.at(1), (QStringList{q("ESTACAO2"), q("10:00:01"), q("seguinte")}));
    const QString difusao = ouvido.linhas.at(2).at(2);
    EXPECT_TRUE(difusao.startsWith(q("BROADCAST=Computer=ESTACAO2;"))) << difusao.toStdString();
    EXPECT_EQ(Funcoes::StrParamValue(difusao.mid(10), q("sParam")), longo);
    EXPECT_EQ(ouvido.memos, (QList<QStringList>{{q("ESTACAO2"), q("linha 5"), q("linha 6")}, {q("ESTACAO2")}}));
}

// Datagrams that anyone on the network could make, change or repeat are dropped without a word, and
// the handler never runs for them: each case sends a line named after it, and only the lines
// of the cases that must pass arrive, in order.
TEST_P(Mensageiro, DatagramasSemAutenticidadeSaoDescartados)
{
    const int fechada = int(DataBase::InsertReturningID(
        q("INSERT INTO Conexões (Aplicativo, Computador, DataDaSaída) VALUES (1, 1, GETDATE())"), {}, q("Código")));
    QByteArray outra(ChaveDaInstalacao::Tamanho, Qt::Uninitialized);
    QRandomGenerator::global()->generate(outra.begin(), outra.end());
    struct Caso {
        const char *nome;
        QJsonObject ajuste;
        bool chega;
    };
    const QList<Caso> casos = {
        {"outra chave", {{q("chave"), QString::fromLatin1(outra.toHex())}}, false},
        {"61 s atrasada", {{q("atraso"), -61000}}, false},
        {"61 s adiantada", {{q("atraso"), 61000}}, false},
        {"59 s atrasada", {{q("atraso"), -59000}}, true},
        {"conexão encerrada", {{q("conexao"), fechada}}, false},
        {"conexão inexistente", {{q("conexao"), fechada + 1000}}, false},
        {"outra caixa", {{q("caixa"), q("OUTRA")}}, false},
        {"para outro computador", {{q("alvo"), q("ESTACAO7")}}, false},
        {"para este computador", {{q("alvo"), q("estacao1")}}, true},
    };
    QJsonArray passos{linha(q("original"))};
    QStringList esperadas{q("original")};
    for (const Caso &c : casos) {
        QJsonObject passo = linha(q(c.nome));
        for (auto it = c.ajuste.begin(); it != c.ajuste.end(); ++it) passo.insert(it.key(), it.value());
        passos << passo;
        if (c.chega) esperadas << q(c.nome);
    }
    passos << linha(q("fim"));
    esperadas << q("fim");

    Escuta escuta(porta_);
    Ouvido ouvido;
    auto a = ativo(ouvido);
    auto b = estacao(q("ESTACAO2"), passos);
    b->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ouvido.textos().contains(q("fim")); }, 60000)) << b->Output().toStdString();
    EXPECT_EQ(ouvido.textos(), esperadas);

    // The first line again, byte for byte, as anyone on the network could repeat it.
    const Escuta::Pacote *original = escuta.primeiro(q("original"));
    ASSERT_NE(original, nullptr);
    QUdpSocket repetidor;
    ASSERT_EQ(repetidor.writeDatagram(original->bruto, QHostAddress(q("127.255.255.255")), porta_), original->bruto.size());
    // And changed, with a nonce of its own: the MAC no longer matches.
    QList<QByteArray> partes = original->bruto.split('\n');
    ASSERT_GT(partes.size(), 6);
    partes[5] = QByteArray(32, 'a') + '\r';
    QByteArray adulterado = partes.join('\n');
    adulterado.replace("original", "adulterada");
    ASSERT_EQ(repetidor.writeDatagram(adulterado, QHostAddress(q("127.255.255.255")), porta_), adulterado.size());
    QTest::qWait(300);
    EXPECT_EQ(ouvido.textos(), esperadas) << "a repeated or changed datagram was taken";
    libera();
    EXPECT_TRUE(b->Finish()) << b->Output().toStdString();
}

// The failures the component reports, each with its text and nothing else changed.
TEST_P(Mensageiro, FalhasInformadas)
{
    Ouvido ouvido;
    auto a = ativo(ouvido);
    ouvido.erros.clear();
    a->Activate();
    EXPECT_EQ(ouvido.erros, QStringList{q("You tried to Activate an active TMessenger component")});
    EXPECT_TRUE(a->Active());

    // A message that does not fit one datagram is refused before anything goes out.
    ouvido.erros.clear();
    EXPECT_FALSE(a->SendLine(QString(TMainMessenger::TamanhoMaximo, u'x')));
    ASSERT_EQ(ouvido.erros.size(), 1);
    EXPECT_TRUE(ouvido.erros.at(0).startsWith(q("A mensagem tem "))) << ouvido.erros.at(0).toStdString();
    EXPECT_TRUE(a->SendLine(QString(TMainMessenger::TamanhoMaximo - 100, u'x')));

    a->Deactivate();
    ouvido.erros.clear();
    a->Deactivate();
    EXPECT_EQ(ouvido.erros, QStringList{q("Cannot Deactivate an Inactive TMessenger Component")});

    // The port held by a program that does not share it.
    QUdpSocket dono;
    const quint16 porta = MensagensDeTeste::PortaLivre();
    ASSERT_TRUE(dono.bind(QHostAddress::AnyIPv4, porta, QUdpSocket::DontShareAddress));
    MensagensDeTeste::ConfiguraRede(porta);
    ouvido.erros.clear();
    a->Activate();
    EXPECT_EQ(ouvido.erros, QStringList{q("Could not Create Mail Slot")});
    EXPECT_FALSE(a->Active());

    // Without the installation key nothing goes out.
    TMessenger semChave;
    semChave.OnError = [&](TMainMessenger *, const QString &e) { ouvido.erros << e; };
    ouvido.erros.clear();
    EXPECT_FALSE(semChave.SendLine(q("x")));
    EXPECT_EQ(ouvido.erros, QStringList{TMainMessenger::ErrSemChave});
}

// A new box name while active goes out under the new name; the same name changes nothing.
TEST_P(Mensageiro, NovaCaixaReativa)
{
    Escuta escuta(porta_);
    Ouvido ouvido;
    auto a = ativo(ouvido);
    a->SetBoxName(Caixa);
    a->SetBoxName(q("OUTRA"));
    EXPECT_TRUE(a->Active());
    ASSERT_TRUE(QTest::qWaitFor([&] { return escuta.pacotes.size() >= 3; }, 5000));
    QStringList vistos;
    for (const Escuta::Pacote &p : escuta.pacotes)
        vistos << QString::fromUtf8(p.bruto.split('\r').at(1).mid(1)) + u':' + p.linhas.at(3);
    EXPECT_EQ(vistos, (QStringList{q("CPZQ:ONLINE_NOTIFY"), q("OUTRA:OFFLINE_NOTIFY"), q("OUTRA:ONLINE_NOTIFY")}));
    EXPECT_TRUE(ouvido.erros.isEmpty());
}

INSTANTIATE_ENGINES(Mensageiro);

// One of the other computers: its messenger on the shared database, the steps sent in order,
// then it waits to be let go and says goodbye.
TEST(MensageiroEstacao, Envia)
{
    if (!Station::Active()) GTEST_SKIP() << "only as a station process";
    StationSession session;
    Funcoes::InfoSessao().NomeDaRede = Station::Var(q("COMPUTADOR"));
    MensagensDeTeste::ConfiguraRede(Station::Var(q("PORTA")).toUShort());
    TMessenger m;
    const TMessengerAuth base = authDoBanco();
    m.SetAuth(base);
    m.SetBoxName(Caixa);
    QStringList erros;
    m.OnError = [&](TMainMessenger *, const QString &e) { erros << e; };
    m.Activate();
    ASSERT_TRUE(m.Active()) << erros.join(u'|').toStdString();
    Funcoes::SetStationMessenger([&m](const QString &line) { m.SendLine(line); });
    ASSERT_TRUE(Station::WaitForStart());

    const QJsonArray passos = QJsonDocument::fromJson(Station::Var(q("PASSOS")).toUtf8()).array();
    for (const QJsonValue &v : passos) {
        const QJsonObject p = v.toObject();
        TMessengerAuth auth = base;
        if (p.contains(q("chave"))) {
            const QByteArray chave = QByteArray::fromHex(p.value(q("chave")).toString().toLatin1());
            auth.Key = [chave] { return chave; };
        }
        if (p.contains(q("atraso"))) {
            const qint64 atraso = p.value(q("atraso")).toInteger();
            auth.Clock = [atraso] { return QDateTime::currentMSecsSinceEpoch() + atraso; };
        }
        if (p.contains(q("conexao"))) {
            const qint32 conexao = p.value(q("conexao")).toInt();
            auth.Connection = [conexao] { return conexao; };
        }
        m.SetAuth(auth);
        const QString caixa = p.value(q("caixa")).toString(Caixa);
        QStringList linhas;
        for (const QJsonValue &l : p.value(q("linhas")).toArray())
            linhas << l.toString().replace(q("{T}"), QTime::currentTime().toString(q("HH:mm:ss")));
        if (p.contains(q("comando"))) {
            EXPECT_TRUE(m.SendCommand(p.value(q("alvo")).toString(q("*")), p.value(q("comando")).toString()));
        } else if (p.contains(q("difusao"))) {
            Funcoes::SendBroadcastMessage(nullptr, 100, 7, {}, 0, p.value(q("difusao")).toString());
        } else {
            // Another box name is sent by a messenger of that name.
            TMessenger outra;
            outra.SetAuth(auth);
            outra.SetBoxName(caixa);
            EXPECT_TRUE((caixa == Caixa ? m : outra).SendMessage(p.value(q("alvo")).toString(q("*")), linhas));
        }
        m.SetAuth(base);
        QTest::qWait(5);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(Station::Var(q("PARAR"))); }, 60000));
    m.Deactivate();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(u'|').toStdString();
}
