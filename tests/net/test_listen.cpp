// Listening and handing connections over with Accept, and datagrams.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::nettest;

using NetListen = NetTest;

namespace {

struct Listener {
    Recorder R;
    explicit Listener(const std::string& remoteHost = "") {
        R.Socket->SetRemoteHost(remoteHost);
        R.Socket->Bind(0, "127.0.0.1");
        R.Socket->Listen();
    }
    int Port() const { return R.Socket->LocalPort(); }
};

// A caller's connection to the listener, at the address the listener reports.
int Dial(const Listener& l) {
    return RawConnect(l.Port(), ReachableIP(*l.R.Socket));
}

int LocalPortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

} // namespace

TEST_F(NetListen, BindThenListenOnTheGivenAddressAndAChosenPort) {
    Listener l;
    EXPECT_EQ(l.R.Socket->State(), StateListening);
    EXPECT_GT(l.Port(), 0);
    EXPECT_EQ(l.R.Socket->LocalIP(), "127.0.0.1");
    EXPECT_EQ(Raised([&] { l.R.Socket->Listen(); }).Source, "CNetSocket.Listen");
}

TEST_F(NetListen, ListenWithoutBindTakesEveryAddressAndAChosenPort) {
    Recorder fresh;
    fresh.Socket->Listen();
    EXPECT_EQ(fresh.Socket->State(), StateListening);
    EXPECT_GT(fresh.Socket->LocalPort(), 0);
    EXPECT_EQ(fresh.Socket->LocalIP(), "0.0.0.0");
    Recorder accepted;
    fresh.OnRequest = [&](int32_t requestID) { accepted.Socket->Accept(requestID); };
    const int client = RawConnect(fresh.Socket->LocalPort(), ReachableIP(*fresh.Socket));
    ASSERT_TRUE(Pump([&] { return accepted.Socket->State() == StateConnected; }));
    EXPECT_EQ(accepted.Socket->LocalIP(), "127.0.0.1") << "the address the connection uses";
    close(client);
}

TEST_F(NetListen, AnAcceptedConnectionCarriesDataBothWays) {
    Listener l("before");
    auto accepted = std::make_unique<Recorder>();
    const int client = Dial(l);
    std::string callerDuringEvent;
    l.R.OnRequest = [&](int32_t requestID) {
        callerDuringEvent = l.R.Socket->RemoteHostIP() + ":" +
                            std::to_string(l.R.Socket->RemotePort()) + "/" +
                            l.R.Socket->RemoteHost();
        accepted->Socket->Accept(requestID);
    };
    ASSERT_TRUE(Pump([&] { return l.R.Saw("ConnectionRequest"); }));
    EXPECT_EQ(callerDuringEvent, "127.0.0.1:" + std::to_string(LocalPortOf(client)) + "/");
    EXPECT_EQ(l.R.Socket->RemoteHost(), "before") << "the listener's own values come back";
    EXPECT_EQ(accepted->Socket->State(), StateConnected);
    EXPECT_FALSE(accepted->Socket->IsAcceptHolder());
    EXPECT_EQ(accepted->Socket->RemotePort(), LocalPortOf(client));
    EXPECT_EQ(accepted->Socket->LocalPort(), l.Port());

    RawWrite(client, "hello");
    ASSERT_TRUE(Pump([&] { return accepted->Received == "hello"; }));
    accepted->Socket->SendData("back");
    EXPECT_EQ(RawReadAll(client, 4), "back");
    close(client);
    ASSERT_TRUE(Pump([&] { return accepted->Saw("CloseSck"); }));
    EXPECT_EQ(accepted->Log, std::vector<std::string>({"DataArrival 5", "SendProgress 4 0",
                                                       "SendComplete", "CloseSck"}));
}

TEST_F(NetListen, AcceptDeliversWhatArrivedBeforeIt) {
    Listener l;
    Recorder accepted;
    const int client = Dial(l);
    RawWrite(client, "early");
    close(client);
    l.R.OnRequest = [&](int32_t requestID) {
        Pump([&] { return modNetSocket::GetAcceptHolder(requestID)->State() == StateClosing; });
        accepted.Socket->Accept(requestID);
    };
    ASSERT_TRUE(Pump([&] { return l.R.Saw("ConnectionRequest"); }));
    EXPECT_EQ(accepted.Log, std::vector<std::string>({"DataArrival 5", "CloseSck"}));
    EXPECT_EQ(accepted.Received, "early");
    EXPECT_EQ(accepted.Socket->State(), StateClosing);
}

TEST_F(NetListen, AConnectionNobodyAcceptsIsClosed) {
    Listener l;
    const int client = Dial(l);
    int32_t request = -1;
    l.R.OnRequest = [&](int32_t requestID) {
        request = requestID;
        EXPECT_TRUE(modNetSocket::IsAcceptPending(requestID));
    };
    ASSERT_TRUE(Pump([&] { return l.R.Saw("ConnectionRequest"); }));
    EXPECT_FALSE(modNetSocket::IsAcceptPending(request));
    EXPECT_FALSE(modNetSocket::IsSocketRegistered(request));
    EXPECT_TRUE(RawSeesClose(client)) << "the caller sees the close";
    EXPECT_EQ(l.R.Socket->RemoteHostIP(), "");
    close(client);
}

TEST_F(NetListen, AConnectionRequestHandlerThatFailsStillHasTheCallRefused) {
    Listener l("before");
    l.R.OnRequest = [](int32_t) { throw VbError(5, "Handler", "raised by a handler"); };
    const int client = Dial(l);
    ASSERT_TRUE(Pump([&] { return l.R.Socket->LastInternalError().has_value(); }));
    EXPECT_TRUE(RawSeesClose(client)) << "the caller sees the close";
    EXPECT_EQ(l.R.Socket->RemoteHost(), "before");
    EXPECT_EQ(l.R.Socket->RemoteHostIP(), "");
    close(client);

    Recorder accepted;
    l.R.OnRequest = [&](int32_t requestID) { accepted.Socket->Accept(requestID); };
    const int next = Dial(l);
    RawWrite(next, "next");
    EXPECT_TRUE(Pump([&] { return accepted.Received == "next"; }));
    close(next);
}

TEST_F(NetListen, AcceptAfterAFailedBindDoesNotLeaveTheFirstSocketBehind) {
    Listener l;
    Recorder accepted;
    const VbError inUse = Raised([&] { accepted.Socket->Bind(l.Port(), "127.0.0.1"); });
    ASSERT_EQ(inUse.Number, WSAEADDRINUSE);
    const int32_t first = accepted.Socket->SocketHandle();
    ASSERT_NE(first, -1) << "the socket was made before the bind failed";
    l.R.OnRequest = [&](int32_t requestID) { accepted.Socket->Accept(requestID); };
    const int client = Dial(l);
    ASSERT_TRUE(Pump([&] { return accepted.Socket->State() == StateConnected; }));
    EXPECT_FALSE(modNetSocket::IsSocketRegistered(first));
    EXPECT_EQ(fcntl(first, F_GETFD), -1) << "the first socket is closed";
    close(client);
}

TEST_F(NetListen, RefusedAcceptLeavesTheOwnersSocketAlone) {
    Listener l;
    Recorder owner;
    const int client = Dial(l);
    int32_t request = -1;
    l.R.OnRequest = [&](int32_t requestID) {
        request = requestID;
        owner.Socket->Accept(requestID);
    };
    ASSERT_TRUE(Pump([&] { return owner.Socket->State() == StateConnected; }));
    auto intruder = CNetSocket::Create();
    const VbError e = Raised([&] { intruder->Accept(request); });
    EXPECT_EQ(e.Number, kErrWrongState);
    EXPECT_EQ(e.Source, "CNetSocket.Accept");
    EXPECT_EQ(intruder->SocketHandle(), -1);
    intruder->CloseSck();
    intruder.reset();
    RawWrite(client, "still open");
    ASSERT_TRUE(Pump([&] { return owner.Received == "still open"; }));
    close(client);
}

TEST_F(NetListen, AcceptOfAnUnknownHandleMakesAHolderThatReceives) {
    int port = 0;
    const int listener = RawListen(port);
    const int client = RawConnect(port);
    const int server = RawAccept(listener);
    auto holder = CNetSocket::Create();
    holder->Accept(server);
    EXPECT_EQ(holder->State(), StateConnected);
    EXPECT_TRUE(holder->IsAcceptHolder());
    RawWrite(client, "abc");
    ASSERT_TRUE(Pump([&] { return holder->BytesReceived() == 3; }));
    close(client);
    ASSERT_TRUE(Pump([&] { return holder->State() == StateClosing; }));
    std::string text;
    holder->GetData(text);
    EXPECT_EQ(text, "abc") << "a holder gives its bytes even after the close";
    holder.reset();
    EXPECT_EQ(close(server), 0) << "a holder leaves its socket open";
    close(listener);
}

TEST_F(NetListen, AHolderClosedAndConnectedAgainClosesItsNewSocketWhenReleased) {
    int port = 0;
    const int listener = RawListen(port);
    const int client = RawConnect(port);
    const int server = RawAccept(listener);
    Recorder r;
    r.Socket->Accept(server);
    r.Socket->CloseSck();
    EXPECT_TRUE(RawSeesClose(client));
    r.Socket->Connect("127.0.0.1", port);
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    const int peer = RawAccept(listener);
    r.Socket.reset();
    EXPECT_TRUE(RawSeesClose(peer)) << "the socket of its own connection is closed";
    close(peer);
    close(client);
    close(listener);
}

TEST_F(NetListen, ADescriptorLeftByAReleasedHolderServesItsNextSocket) {
    int port = 0;
    const int rawListener = RawListen(port);
    const int client = RawConnect(port);
    const int server = RawAccept(rawListener);
    auto holder = CNetSocket::Create();
    holder->Accept(server);
    RawWrite(client, "held");
    ASSERT_TRUE(Pump([&] { return holder->BytesReceived() == 4; }));
    Listener l;
    const int caller = Dial(l);
    holder.reset();
    close(server);
    // The system gives the freed number to the next connection at once.
    int32_t request = -1;
    Recorder accepted;
    l.R.OnRequest = [&](int32_t requestID) {
        request = requestID;
        accepted.Socket->Accept(requestID);
    };
    EXPECT_TRUE(Pump([&] { return l.R.Saw("ConnectionRequest"); }, 2000));
    EXPECT_EQ(request, server);
    RawWrite(caller, "next");
    EXPECT_TRUE(Pump([&] { return accepted.Received == "next"; }, 2000));
    close(caller);
    close(client);
    close(rawListener);
}

TEST_F(NetListen, DatagramsToAndFromALocalSocket) {
    int peerPort = 0;
    const int peer = RawUdp(peerPort);
    Recorder u;
    u.Socket->SetProtocol(ProtocolUdp);
    u.Socket->Bind(0, "127.0.0.1");
    ASSERT_EQ(u.Socket->State(), StateOpen);
    EXPECT_EQ(u.Socket->LocalIP(), "127.0.0.1");
    std::string sender;
    u.OnData = [&](int32_t) {
        u.Socket->GetData(u.Received);
        sender = u.Socket->RemoteHostIP() + ":" + std::to_string(u.Socket->RemotePort()) + "/" +
                 u.Socket->RemoteHost();
    };
    RawSendTo(peer, ReachableIP(*u.Socket), u.Socket->LocalPort(), "ping");
    ASSERT_TRUE(Pump([&] { return !u.Log.empty(); }));
    EXPECT_EQ(u.Log, std::vector<std::string>{"DataArrival 4"});
    EXPECT_EQ(u.Received, "ping");
    EXPECT_EQ(sender, "127.0.0.1:" + std::to_string(peerPort) + "/");

    const VbError noHost = Raised([&] { u.Socket->SendData("x"); });
    EXPECT_EQ(noHost.Number, WSAEAFNOSUPPORT) << "after a receive the remote host is empty";
    EXPECT_EQ(noHost.Source, "CNetSocket.SendBufferedDataUDP");
    u.Socket->SetRemoteHost("127.0.0.1");
    u.Socket->SetRemotePort(peerPort);
    u.Socket->SendData("pong");
    EXPECT_EQ(RawReadAll(peer, 4), "pong");
    EXPECT_EQ(u.Log.size(), 1u) << "datagram sends raise no progress";

    u.Socket->SetRemoteHost(kNoSuchHost);
    const VbError badHost = Raised([&] { u.Socket->SendData("x"); });
    EXPECT_EQ(badHost.Number, kErrBadArgument);
    EXPECT_EQ(badHost.Description, "Invalid argument");
    close(peer);
}

TEST_F(NetListen, ADataArrivalHandlerThatFailsDoesNotStopTheDatagrams) {
    int peerPort = 0;
    const int peer = RawUdp(peerPort);
    Recorder u;
    u.Socket->SetProtocol(ProtocolUdp);
    u.Socket->Bind(0, "127.0.0.1");
    u.OnData = [](int32_t) { throw VbError(5, "Handler", "raised by a handler"); };
    RawSendTo(peer, ReachableIP(*u.Socket), u.Socket->LocalPort(), "one");
    ASSERT_TRUE(Pump([&] { return u.Socket->LastInternalError().has_value(); }));
    u.OnData = nullptr;
    RawSendTo(peer, ReachableIP(*u.Socket), u.Socket->LocalPort(), "second");
    EXPECT_TRUE(Pump([&] { return u.Received == "second"; }, 2000));
    EXPECT_EQ(u.Log, std::vector<std::string>({"DataArrival 3", "DataArrival 6"}));
    close(peer);
}

TEST_F(NetListen, ADatagramReadWithLengthZeroIsLost) {
    int peerPort = 0;
    const int peer = RawUdp(peerPort);
    Recorder u;
    u.Socket->SetProtocol(ProtocolUdp);
    u.Socket->Connect("127.0.0.1", peerPort);
    ASSERT_EQ(u.Socket->State(), StateOpen);
    EXPECT_TRUE(u.Log.empty());
    int32_t raised = 0;
    u.OnData = [&](int32_t) {
        Variant data = std::string("unchanged");
        std::optional<int32_t> zero = 0;
        try {
            u.Socket->GetData(data, nullptr, &zero);
        } catch (const VbError& e) {
            raised = e.Number;
        }
        EXPECT_EQ(data, Variant(std::string()));
    };
    EXPECT_EQ(u.Socket->LocalIP(), "0.0.0.0");
    u.Socket->SendData("hi");
    char buffer[8];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    pollfd p{peer, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    ASSERT_EQ(recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len),
              2);
    EXPECT_EQ(std::string(buffer, 2), "hi");
    EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK)) << "the system chose the source";
    EXPECT_EQ(ntohs(from.sin_port), u.Socket->LocalPort());
    RawSendTo(peer, ReachableIP(*u.Socket), u.Socket->LocalPort(), "lost");
    ASSERT_TRUE(Pump([&] { return raised != 0; }));
    EXPECT_EQ(raised, WSAEMSGSIZE);
    EXPECT_EQ(u.Socket->BytesReceived(), 0);
    close(peer);
}
