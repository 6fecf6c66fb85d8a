// The Qt event loop drives the sockets, also through nested event loops inside handlers.
#include "NetTestSupport.h"
#include "net/NetQtDriver.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::nettest;

using NetQtDriverTest = NetTest;

namespace {

struct App {
    int Argc = 1;
    char Name[32] = "test_net_qt_driver";
    char* Argv[2] = {Name, nullptr};
    QCoreApplication Instance{Argc, Argv};
};

// An event loop that sleeps between events, as the GUI's and a modal dialog's do; it looks at
// done() every few milliseconds and gives up after timeoutMs.
bool RunQtUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= timeoutMs) loop.quit();
    });
    check.start(5);
    if (!done()) loop.exec();
    return done();
}

} // namespace

TEST_F(NetQtDriverTest, DeliversInOrderThroughNestedEventLoops) {
    App app;
    NetQtDriver driver;

    int port = 0;
    const int listener = RawListen(port);
    Recorder r;
    r.Socket->Connect("localhost", port);
    ASSERT_TRUE(RunQtUntil([&] { return r.Saw("Connect"); }));
    const int peer = RawAccept(listener);

    int depth = 0, deepest = 0;
    r.OnData = [&](int32_t) {
        ++depth;
        deepest = std::max(deepest, depth);
        std::string piece;
        r.Socket->GetData(piece);
        r.Received += piece;
        if (depth == 1) {
            RawWrite(peer, "-second");
            shutdown(peer, SHUT_WR);
            RunQtUntil([&] { return r.Saw("CloseSck"); }, 3000);
        }
        --depth;
    };
    RawWrite(peer, "first");
    ASSERT_TRUE(RunQtUntil([&] { return r.Saw("CloseSck"); }));
    EXPECT_EQ(r.Received, "first-second");
    EXPECT_EQ(deepest, 2) << "the nested event loop delivered the next notifications";
    EXPECT_EQ(r.Log.front(), "Connect");
    EXPECT_EQ(r.Log.back(), "CloseSck");
    close(peer);
    close(listener);
}

TEST_F(NetQtDriverTest, AnIdleDriverLetsTheEventLoopSleep) {
    App app;
    NetQtDriver driver;
    auto idle = CNetSocket::Create();
    int wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     [&] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_LT(wakeUps, 30) << "the loop woke up without anything to do";
}

TEST_F(NetQtDriverTest, AConnectStartedOutsideANotificationCompletesWhileOthersAreWatched) {
    App app;
    NetQtDriver driver;
    int port = 0;
    const int listener = RawListen(port);
    Recorder first;
    first.Socket->Connect("127.0.0.1", port);
    ASSERT_TRUE(RunQtUntil([&] { return first.Saw("Connect"); }));
    const int firstPeer = RawAccept(listener);
    // Nothing is due now: the loop sleeps until a watched socket or look-up reports.
    RunQtUntil([] { return false; }, 100);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Recorder next;
        next.Socket->Connect(std::string(host), port);
        EXPECT_TRUE(RunQtUntil([&] { return next.Saw("Connect"); }, 3000));
        close(RawAccept(listener));
    }
    close(firstPeer);
    close(listener);
}
