// The registry: counted start and stop, routing notifications to owners, the accept registry,
// look-ups that end or are cancelled.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::modNetSocket;
using namespace kurvo::nettest;

using NetRegistry = NetTest;

namespace {

// Handles far above any real descriptor, registered without watching.
constexpr int32_t kFake = 900000;

const std::string kResetLine = "Error 10054 Connection reset by peer. CNetSocket.PostSocket";

void PostReset(int32_t handle) {
    PostNotification(kMsgSocketEvent, handle, MakeLParam(FD_CLOSE, WSAECONNRESET));
    PumpEvents(0);
}

} // namespace

TEST_F(NetRegistry, TheLibraryIsCountedByTheObjectsAlive) {
    auto a = CNetSocket::Create();
    auto b = CNetSocket::Create();
    EXPECT_EQ(LibraryUsers(), 2);
    a.reset();
    EXPECT_EQ(LibraryUsers(), 1);
    b.reset();
    EXPECT_EQ(LibraryUsers(), 0);
    auto later = CNetSocket::Create();
    EXPECT_EQ(LibraryUsers(), 1) << "a later object starts it again";
}

TEST_F(NetRegistry, ANotificationReachesTheFirstOwnerUntilSetSocketOwner) {
    Recorder first, second;
    RegisterSocket(kFake, first.Socket.get(), false);
    RegisterSocket(kFake, second.Socket.get(), false);
    EXPECT_EQ(SocketOwner(kFake), first.Socket.get());
    PostReset(kFake);
    EXPECT_EQ(first.Log, std::vector<std::string>{kResetLine});
    EXPECT_TRUE(second.Log.empty());

    SetSocketOwner(kFake, second.Socket.get());
    PostReset(kFake);
    EXPECT_EQ(first.Log.size(), 1u);
    EXPECT_EQ(second.Log, std::vector<std::string>{kResetLine});
    SetSocketOwner(kFake + 1, second.Socket.get());
    EXPECT_FALSE(IsSocketRegistered(kFake + 1)) << "only a registered handle changes owner";
    UnregisterSocket(kFake);
}

TEST_F(NetRegistry, NotificationsForNobodyAreDropped) {
    Recorder r;
    RegisterSocket(kFake, r.Socket.get(), false);
    UnregisterSocket(kFake);
    UnregisterSocket(kFake); // a handle that is not there changes nothing
    EXPECT_FALSE(IsSocketRegistered(kFake));
    RegisterSocket(kFake + 1, r.Socket.get(), false);
    PostNotification(kMsgSocketEvent, kFake, MakeLParam(FD_CLOSE, WSAECONNRESET));
    PostNotification(kMsgLookupDone, 4242, MakeLParam(0, WSAHOST_NOT_FOUND));
    PostNotification(7, kFake + 1, MakeLParam(FD_CLOSE, WSAECONNRESET));
    EXPECT_EQ(PumpEvents(0), 3);
    EXPECT_TRUE(r.Log.empty());
    UnregisterSocket(kFake + 1);
}

TEST_F(NetRegistry, AnObjectDestroyedWhileRegisteredIsForgotten) {
    auto owner = CNetSocket::Create();
    RegisterSocket(kFake, owner.get(), false);
    owner.reset();
    EXPECT_FALSE(IsSocketRegistered(kFake));
    PostReset(kFake);
}

TEST_F(NetRegistry, AcceptRegistryIsEmptyBeforeAnyConnection) {
    EXPECT_FALSE(IsAcceptPending(kFake));
    EXPECT_EQ(GetAcceptHolder(kFake), nullptr);
    UnregisterAcceptHolder(kFake);
}

TEST_F(NetRegistry, WordHalvesOfAMessageParameter) {
    const int32_t lParam = MakeLParam(FD_CONNECT, WSAECONNREFUSED);
    EXPECT_EQ(LoWord(lParam), FD_CONNECT);
    EXPECT_EQ(HiWord(lParam), WSAECONNREFUSED);
    EXPECT_EQ(HiWord(-1), 65535);
    EXPECT_EQ(LoWord(-1), 65535);
}

TEST_F(NetRegistry, APumpWithNothingToWatchWaitsItsTimeInsteadOfSpinning) {
    auto idle = CNetSocket::Create();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PumpEvents(150), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(NetRegistry, ACancelledLookupReachesNoObjectWhileOthersFinish) {
    int port = 0;
    const int listener = RawListen(port);
    Recorder first, cancelled, third;
    first.Socket->Connect("localhost", port);
    cancelled.Socket->Connect("localhost", port);
    third.Socket->Connect("localhost", port);
    EXPECT_EQ(RegisteredLookups(), 3);
    cancelled.Socket->CloseSck();
    EXPECT_EQ(RegisteredLookups(), 2);
    ASSERT_TRUE(Pump([&] { return first.Saw("Connect") && third.Saw("Connect"); }));
    Pump([] { return false; }, 100);
    EXPECT_TRUE(cancelled.Log.empty());
    EXPECT_EQ(cancelled.Socket->State(), StateClosed);
    close(listener);
}
