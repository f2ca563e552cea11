// Station messages: who receives a local message, and the line a broadcast hands to the
// workstation messenger.

#include "core/config/FuncoesArquivos.h"
#include "core/config/FuncoesMensagens.h"

#include <QtCore/QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace Funcoes;

namespace {

class StationMessages : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int id : ids_) RemoveStationMessageReceiver(id);
        SetStationMainWindow(nullptr);
        SetStationMessenger({});
    }
    // A receiver that notes, under its name, the messages it gets.
    void receiver(const QString &name, QObject *window, const QString &className = {})
    {
        ids_ << AddStationMessageReceiver(window, className, [this, name](const TStationMessage &m) {
            log_ << name + u':' + QString::number(m.Code) + u'/' + QString::number(m.iParam) + u'/'
                        + QString::number(m.Extra) + u'/' + m.Text;
        });
    }
    QList<int> ids_;
    QStringList log_;
};

} // namespace

TEST(StationBroadcastLine, WrittenForTheMessenger)
{
    struct Case {
        const char *text;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"", "BROADCAST=Computer=CAIXA1;System=1;ClassName=T_fm;Message=100;iParam=110"},
        {"João", "BROADCAST=Computer=CAIXA1;System=1;ClassName=T_fm;Message=100;iParam=110;sParam=\"João\""},
        {"diz \"oi\"; já", "BROADCAST=Computer=CAIXA1;System=1;ClassName=T_fm;Message=100;iParam=110;sParam=\"diz oi; já\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BroadcastLine(QStringLiteral("CAIXA1"), QStringLiteral("T_fm"), 100, 110, QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.line));
    EXPECT_EQ(BroadcastLine(QStringLiteral("PC"), QStringLiteral("T_fmX"), -5, -1, {}),
              QStringLiteral("BROADCAST=Computer=PC;System=1;ClassName=T_fmX;Message=-5;iParam=-1"));
}

TEST_F(StationMessages, LocalMessageReachesItsClassAndSkipsAsAsked)
{
    QObject main, other;
    auto gone = std::make_unique<QObject>();
    receiver(QStringLiteral("main"), &main);
    receiver(QStringLiteral("other"), &other, QStringLiteral("T_fm"));
    receiver(QStringLiteral("module"), nullptr);
    receiver(QStringLiteral("foreign"), nullptr, QStringLiteral("T_fmDLMensagens"));
    receiver(QStringLiteral("gone"), gone.get());
    gone.reset();   // a destroyed window receives nothing

    receiver(QStringLiteral("alien"), nullptr, QStringLiteral("TJanelaAvulsa"));

    // No window named and no main window: nobody is skipped. The class is a prefix, so the
    // receivers of "T_fmDLMensagens" hear what goes to "T_fm", and "TJanelaAvulsa" does not.
    EXPECT_EQ(SendLocalMessage(nullptr, 100, 110, false, {}, 7, QStringLiteral("x")), 4);
    EXPECT_EQ(log_, QStringList({"main:100/110/7/x", "other:100/110/7/x", "module:100/110/7/x", "foreign:100/110/7/x"}));

    // The named window is skipped unless included.
    log_.clear();
    EXPECT_EQ(SendLocalMessage(&other, 50, 1), 3);
    EXPECT_EQ(log_, QStringList({"main:50/1/0/", "module:50/1/0/", "foreign:50/1/0/"}));
    EXPECT_EQ(SendLocalMessage(&other, 50, 1, true), 4);

    // No window named skips the main window.
    SetStationMainWindow(&main);
    log_.clear();
    EXPECT_EQ(SendLocalMessage(nullptr, 50, 2), 3);
    EXPECT_EQ(log_, QStringList({"other:50/2/0/", "module:50/2/0/", "foreign:50/2/0/"}));

    // Another class reaches only its own receivers; the text is cut to 255 characters.
    log_.clear();
    EXPECT_EQ(SendLocalMessage(nullptr, 1, 0, false, QStringLiteral("T_fmDLMensagens"), 0, QString(300, u'a')), 1);
    EXPECT_EQ(log_, QStringList({"foreign:1/0/0/" + QString(255, u'a')}));
}

TEST_F(StationMessages, ReceiverMayRemoveItselfWhileMessagesAreDelivered)
{
    QObject a, b;
    int first = 0;
    ids_ << (first = AddStationMessageReceiver(&a, {}, [&](const TStationMessage &) { RemoveStationMessageReceiver(first); }));
    receiver(QStringLiteral("b"), &b);
    EXPECT_EQ(SendLocalMessage(nullptr, 9, 0), 2);
    EXPECT_EQ(SendLocalMessage(nullptr, 9, 0), 1);
    EXPECT_EQ(log_.size(), 2);
}

TEST_F(StationMessages, BroadcastSkipsTheSenderAndTellsTheMessenger)
{
    QObject main, other;
    receiver(QStringLiteral("main"), &main);
    receiver(QStringLiteral("other"), &other);
    SetStationMainWindow(&main);

    // Without a messenger only this program hears it.
    EXPECT_EQ(SendBroadcastMessage(nullptr, 100, 103), 1);
    EXPECT_EQ(log_, QStringList({"other:100/103/0/"}));

    QStringList lines;
    SetStationMessenger([&](const QString &line) { lines << line; });
    log_.clear();
    EXPECT_EQ(SendBroadcastMessage(&other, 50, 12, {}, 0, QStringLiteral("ADMIN")), 1);
    EXPECT_EQ(log_, QStringList({"main:50/12/0/ADMIN"}));
    EXPECT_EQ(lines, QStringList({QStringLiteral("BROADCAST=Computer=") + InfoSessao().NomeDaRede
                                  + QStringLiteral(";System=1;ClassName=T_fm;Message=50;iParam=12;sParam=\"ADMIN\"")}));
}
