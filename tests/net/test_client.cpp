// The TCP client path: connecting, the state sequence, errors, properties, closing, release.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::nettest;

using NetClient = NetTest;

namespace {

// A listener the kernel completes connections for; Accept gives the server side.
struct RawServer {
    int Port = 0;
    // Must stay below Port: members are initialised in the order they are declared, and RawListen
    // writes the chosen number into Port. The other way round, Port's own initialiser would set it
    // back to 0.
    int Listener = RawListen(Port);
    ~RawServer() { close(Listener); }
};

// The distinct states an object passes through while the pump runs until done.
std::vector<int32_t> StatesUntil(const CNetSocket& s, const std::function<bool()>& done) {
    // Begins with the state at the time of the call, so a state entered inside Connect itself is
    // included. After that the state is sampled each time the pump asks whether it is done, and
    // repeats are folded into one entry.
    std::vector<int32_t> seen{s.State()};
    Pump([&] {
        if (seen.back() != s.State()) seen.push_back(s.State());
        return done();
    });
    return seen;
}

} // namespace

TEST_F(NetClient, ConnectsByAddressAndByNameWithTheirStateSequences) {
    struct Case {
        const char* Host;
        std::vector<int32_t> States;
    };
    // A numeric address needs no look-up and goes straight to connecting, 6 then 7. A name passes
    // through 4, resolving, first.
    for (const Case& c : {Case{"127.0.0.1", {6, 7}}, Case{"localhost", {4, 6, 7}}}) {
        SCOPED_TRACE(c.Host);
        RawServer server;
        Recorder r;
        r.Socket->Connect(std::string(c.Host), server.Port);
        EXPECT_EQ(StatesUntil(*r.Socket, [&] { return !r.Log.empty(); }), c.States);
        EXPECT_EQ(r.Log, std::vector<std::string>{"Connect"});
        EXPECT_EQ(r.States, std::vector<int32_t>{StateConnected});
        EXPECT_EQ(r.Socket->RemoteHostIP(), "127.0.0.1");
        EXPECT_EQ(r.Socket->RemotePort(), server.Port);
        // RemoteHost keeps the text given to Connect, even where RemoteHostIP shows the address it
        // resolved to.
        EXPECT_EQ(r.Socket->RemoteHost(), c.Host);
    }
}

TEST_F(NetClient, LocalPortAfterConnectIsThePortTheSystemChose) {
    RawServer server;
    Recorder r;
    r.Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    const int peer = RawAccept(server.Listener);
    // The port as the server sees it, in network byte order until ntohs, is a check independent of
    // what the object says about itself.
    EXPECT_EQ(r.Socket->LocalPort(), ntohs(PeerAddress(peer).sin_port));
    EXPECT_NE(r.Socket->LocalPort(), 0);
    close(peer);
}

TEST_F(NetClient, FailuresToConnectBecomeOneErrorEvent) {
    struct Case {
        std::string Host;
        int Port;
        std::string Line;
    };
    // Lives through the whole loop, so the port stays bound and keeps refusing.
    const RefusingPort refusing;
    // The last word of each line tells which step failed: a refused connection is reported from
    // PostSocket, a failed look-up from ConnectToIP.
    const Case cases[] = {
        {"127.0.0.1", refusing.Port(), "Error 10061 Connection refused. CNetSocket.PostSocket"},
        {kNoSuchHost, 80, "Error 11001 Host not found. CNetSocket.ConnectToIP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Host);
        Recorder r;
        const auto start = std::chrono::steady_clock::now();
        r.Socket->Connect(c.Host, c.Port);
        ASSERT_TRUE(Pump([&] { return !r.Log.empty(); }));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        // Pumps for the full 100 ms, as the condition is never true, so that a second event would
        // have time to show up in the log.
        Pump([] { return false; }, 100);
        EXPECT_EQ(r.Log, std::vector<std::string>{c.Line});
        EXPECT_EQ(r.Socket->State(), StateError);
        EXPECT_NE(r.Socket->SocketHandle(), -1) << "the socket stays until CloseSck";
    }
}

TEST_F(NetClient, ErrorMessageBoxOnlyWhenAHandlerClearsCancelDisplay) {
    std::vector<std::string> boxes;
    // The hook is shared by the whole process and refers to the local boxes, so it has to be taken
    // out again before this test returns.
    modNetSocket::SetMessageBoxHook([&](const std::string& text, const std::string& title) {
        boxes.push_back(text + "|" + title);
    });
    const RefusingPort refusing;
    for (bool show : {false, true}) {
        Recorder r;
        r.ShowBox = show;
        r.Socket->Connect("127.0.0.1", refusing.Port());
        ASSERT_TRUE(Pump([&] { return !r.Log.empty(); }));
        // True in both rounds, because the recorder notes the flag before ShowBox clears it.
        EXPECT_EQ(r.ErrorExtras, "0||0|True");
    }
    modNetSocket::SetMessageBoxHook(nullptr);
    // One box for two failures: the first round leaves cancelDisplay set and shows nothing.
    EXPECT_EQ(boxes, std::vector<std::string>{"Connection refused.|CNetSocket.PostSocket"});
}

TEST_F(NetClient, ArgumentAndStateChecksRaiseWithTheirSources) {
    RawServer server;
    Recorder connected;
    connected.Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return connected.Saw("Connect"); }));
    auto fresh = CNetSocket::Create();
    auto s = connected.Socket;
    struct Case {
        const char* Name;
        std::function<void()> Call;
        int32_t Number;
        const char* Source;
    };
    const Case cases[] = {
        {"port 0", [&] { fresh->Connect("127.0.0.1", 0); }, kErrBadArgument, "CNetSocket.Connect"},
        {"port 65536", [&] { fresh->Connect("127.0.0.1", 65536); }, kErrBadArgument,
         "CNetSocket.Connect"},
        {"port text abc", [&] { fresh->Connect("127.0.0.1", "abc"); }, kErrUnsupportedKind,
         "CNetSocket.Connect"},
        {"port as bytes", [&] { fresh->Connect("127.0.0.1", Bytes{1}); }, kErrUnsupportedKind,
         "CNetSocket.Connect"},
        {"connect when connected", [&] { s->Connect(); }, kErrInvalidOperation,
         "CNetSocket.Connect"},
        {"RemotePort when connected", [&] { s->SetRemotePort(1); }, kErrInvalidOperation,
         "CNetSocket.RemotePort"},
        {"RemoteHost when connected", [&] { s->SetRemoteHost("x"); }, kErrInvalidOperation,
         "CNetSocket.RemoteHost"},
        {"LocalPort when connected", [&] { s->SetLocalPort(1); }, kErrInvalidOperation,
         "CNetSocket.LocalPort"},
        {"Protocol when connected", [&] { s->SetProtocol(ProtocolUdp); }, kErrInvalidOperation,
         "CNetSocket.Protocol"},
        {"Bind when connected", [&] { s->Bind(); }, kErrInvalidOperation, "CNetSocket.Bind"},
        {"Listen when connected", [&] { s->Listen(); }, kErrInvalidOperation, "CNetSocket.Listen"},
        {"Accept when connected", [&] { s->Accept(12345); }, kErrInvalidOperation,
         "CNetSocket.Accept"},
        {"RemotePort -1", [&] { fresh->SetRemotePort(-1); }, kErrBadArgument,
         "CNetSocket.RemotePort"},
        {"LocalPort 65536", [&] { fresh->SetLocalPort(65536); }, kErrBadArgument,
         "CNetSocket.LocalPort"},
        {"SendData when closed", [&] { fresh->SendData("x"); }, kErrWrongState,
         "CNetSocket.SendData"},
        {"GetData when closed",
         [&] {
             std::string t;
             fresh->GetData(t);
         },
         kErrWrongState, "CNetSocket.GetData"},
        {"PeekData when closed",
         [&] {
             std::string t;
             fresh->PeekData(t);
         },
         kErrWrongState, "CNetSocket.PeekData"},
        {"unsupported send kind", [&] { s->SendData(Variant{}); }, kErrUnsupportedKind,
         "CNetSocket.SendData"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const VbError e = Raised(c.Call);
        EXPECT_EQ(e.Number, c.Number);
        EXPECT_EQ(e.Source, c.Source);
        EXPECT_EQ(e.Description,
                  c.Number == kErrBadArgument
                      ? std::string("The argument passed to a function was not in the "
                                    "correct format or in the specified range.")
                  : c.Number == kErrUnsupportedKind ? std::string("Unsupported variant type.")
                  : c.Number == kErrInvalidOperation
                      ? std::string("Invalid operation at current state")
                      : std::string("Wrong protocol or connection state for the "
                                    "requested transaction or request"));
    }
    EXPECT_EQ(fresh->State(), StateClosed);
    fresh->SetRemotePort(0);
    EXPECT_EQ(fresh->RemotePort(), 0) << "the property accepts 0";
}

TEST_F(NetClient, ConnectWithANumericTextPortAndInStateNine) {
    RawServer server;
    Recorder r;
    r.Socket->Connect("127.0.0.1", std::to_string(server.Port));
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    EXPECT_EQ(r.Socket->RemotePort(), server.Port);

    const RefusingPort refusing;
    Recorder failed;
    failed.Socket->Connect("127.0.0.1", refusing.Port());
    ASSERT_TRUE(Pump([&] { return failed.Socket->State() == StateError; }));
    EXPECT_EQ(Raised([&] { failed.Socket->Connect(); }).Number, kErrInvalidOperation);
}

TEST_F(NetClient, CloseSckRaisesNothingKeepsTheTargetAndAllowsConnectAgain) {
    RawServer server;
    Recorder r;
    // Closing an object that never connected is allowed and changes nothing.
    r.Socket->CloseSck();
    EXPECT_EQ(r.Socket->State(), StateClosed);
    r.Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    r.Socket->CloseSck();
    EXPECT_EQ(r.Socket->State(), StateClosed);
    EXPECT_EQ(r.Socket->SocketHandle(), -1);
    // The target survives the closing, but the handle and the resolved address don't. That is what
    // lets Connect below work without arguments.
    EXPECT_EQ(r.Socket->RemoteHost(), "127.0.0.1");
    EXPECT_EQ(r.Socket->RemotePort(), server.Port);
    EXPECT_EQ(r.Socket->RemoteHostIP(), "");
    r.Socket->Connect();
    ASSERT_TRUE(Pump([&] { return r.Log.size() == 2; }));
    // Two connects and no "CloseSck" between them: that event is not raised when the program
    // itself closes the socket.
    EXPECT_EQ(r.Log, (std::vector<std::string>{"Connect", "Connect"}));
}

TEST_F(NetClient, LocalIPOfAnUnboundSocketIsTheHostNamesAddress) {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    auto s = CNetSocket::Create();
    EXPECT_EQ(s->LocalHostName(), name);
    // Some machines map the host name to an address, some do not resolve it at all.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &result) != 0) {
        const VbError e = Raised([&] { s->LocalIP(); });
        EXPECT_EQ(e.Number, WSAHOST_NOT_FOUND);
        EXPECT_EQ(e.Source, "CNetSocket.GetLocalIP");
        return;
    }
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr, dotted,
              sizeof dotted);
    freeaddrinfo(result);
    EXPECT_EQ(s->LocalIP(), dotted);
}

TEST_F(NetClient, AConnectionGoesOutFromTheAddressTheSystemChoosesAndLocalIPTellsIt) {
    RawServer server;
    Recorder r;
    r.Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    const int peer = RawAccept(server.Listener);
    const sockaddr_in from = PeerAddress(peer);
    char dotted[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &from.sin_addr, dotted, sizeof dotted);
    EXPECT_STREQ(dotted, "127.0.0.1") << "the source address of the route to 127.0.0.1";
    // Compares the object's own answer with the source address that the accepted connection shows
    // on the server's side.
    EXPECT_EQ(r.Socket->LocalIP(), dotted);
    close(peer);
}

TEST_F(NetClient, ReleasingInsideAnEventEndsTheObjectAfterTheHandler) {
    RawServer server;
    auto r = std::make_unique<Recorder>();
    // A weak pointer sees the object end without keeping it alive.
    std::weak_ptr<CNetSocket> watch = r->Socket;
    r->Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return r->Saw("Connect"); }));
    const int peer = RawAccept(server.Listener);
    // Drops the test's only strong reference while the object is still delivering its event. The
    // Recorder itself lives on, so its log and Received can still be read afterwards.
    r->OnData = [&](int32_t) {
        std::string piece;
        r->Socket->GetData(piece);
        r->Received += piece;
        r->Socket.reset();
        EXPECT_EQ(r->Received, "first");
    };
    RawWrite(peer, "first");
    ASSERT_TRUE(Pump([&] { return watch.expired(); }));
    // More data and the end of the stream would normally raise DataArrival and CloseSck; the log
    // below must show neither, as the object is gone.
    RawWrite(peer, "second");
    shutdown(peer, SHUT_WR);
    Pump([] { return false; }, 200);
    EXPECT_EQ(r->Log, std::vector<std::string>({"Connect", "DataArrival 5"}));
    // The object's side closed before "second" arrived, so the peer may see a reset as well as an
    // orderly end; RawSeesClose accepts both.
    EXPECT_TRUE(RawSeesClose(peer)) << "the peer sees the connection closed";
    close(peer);
}

TEST_F(NetClient, ReleasingInsideTheErrorEventAndDuringALookup) {
    auto failing = std::make_unique<Recorder>();
    std::weak_ptr<CNetSocket> watchFailing = failing->Socket;
    // Releases the object from inside its own error event, the last one it raises.
    failing->OnError = [&] { failing->Socket.reset(); };
    const RefusingPort refusing;
    failing->Socket->Connect("127.0.0.1", refusing.Port());

    auto resolving = std::make_unique<Recorder>();
    std::weak_ptr<CNetSocket> watchResolving = resolving->Socket;
    // The port does not matter, because the object is released before the look-up has given an
    // address to connect to.
    resolving->Socket->Connect("localhost", 9);
    ASSERT_EQ(resolving->Socket->State(), StateResolvingHost);
    resolving->Socket.reset();
    // Gone at once, without pumping, so the running look-up holds no strong reference to the
    // object.
    EXPECT_TRUE(watchResolving.expired());

    ASSERT_TRUE(Pump([&] { return watchFailing.expired(); }));
    // Leaves time for the look-up's answer to come in, which must then find no object to report
    // to.
    Pump([] { return false; }, 200);
    EXPECT_EQ(failing->Log.size(), 1u);
    EXPECT_TRUE(resolving->Log.empty()) << "a cancelled look-up reaches no object";
    // Both recorders still exist here, but each has given up its socket, so the count has to be 0
    // already.
    EXPECT_EQ(modNetSocket::LibraryUsers(), 0);
}

TEST_F(NetClient, AFailureInsideNotificationHandlingStaysInTheObject) {
    struct Case {
        const char* Name;
        std::function<void()> Raise;
        const char* Source;
    };
    // A VbError keeps the source it was thrown with. Other exceptions have none, so they are
    // recorded under the object's own "CNetSocket.WndProc".
    const Case cases[] = {
        {"VbError", [] { throw VbError(5, "Handler", "raised by a handler"); }, "Handler"},
        {"standard exception", [] { throw std::runtime_error("raised by a handler"); },
         "CNetSocket.WndProc"},
        {"anything else", [] { throw 5; }, "CNetSocket.WndProc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RawServer server;
        Recorder r;
        r.Socket->Connect("127.0.0.1", server.Port);
        ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
        const int peer = RawAccept(server.Listener);
        r.OnData = [&](int32_t) { c.Raise(); };
        RawWrite(peer, "x");
        // The handler's exception must not pass through the pump into the caller; the object
        // stores it, and that is what ends this wait.
        EXPECT_NO_THROW(Pump([&] { return r.Socket->LastInternalError().has_value(); }));
        ASSERT_TRUE(r.Socket->LastInternalError());
        EXPECT_EQ(r.Socket->LastInternalError()->Source, c.Source);
        // The event is in the log although its handler threw, because Recorder notes it first. No
        // Error event follows, and the connection stays open.
        EXPECT_EQ(r.Log, std::vector<std::string>({"Connect", "DataArrival 1"}));
        EXPECT_EQ(r.Socket->State(), StateConnected);
        close(peer);
    }
}

TEST_F(NetClient, PlatformFailuresArriveAsWindowsSocketsNumbers) {
    RawServer server;
    Recorder r;
    r.Socket->Connect("127.0.0.1", server.Port);
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    const int peer = RawAccept(server.Listener);
    const linger abort{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(peer);
    ASSERT_TRUE(Pump([&] { return r.Log.size() == 2; }));
    EXPECT_EQ(r.Log[1], "Error 10054 Connection reset by peer. CNetSocket.PostSocket");
    EXPECT_EQ(r.Socket->State(), StateError);

    auto taken = CNetSocket::Create();
    const VbError inUse = Raised([&] { taken->Bind(server.Port, "127.0.0.1"); });
    EXPECT_EQ(inUse.Number, WSAEADDRINUSE);
    EXPECT_EQ(inUse.Description, "Address already in use.");
    EXPECT_EQ(inUse.Source, "CNetSocket.BindInternal");

    const VbError badAddress = Raised([&] { taken->Bind(0, kNoSuchHost); });
    EXPECT_EQ(badAddress.Number, kErrBadArgument);
    EXPECT_EQ(badAddress.Description, "Invalid argument");
}
