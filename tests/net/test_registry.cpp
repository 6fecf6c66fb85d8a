// The registry: counted start and stop, the message window, the dispatch tables, error texts.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::modNetSocket;
using namespace kurvo::nettest;

namespace {

// Handles far above any real descriptor, registered without watching.
constexpr int32_t kFake = 900000;

} // namespace

TEST(NetRegistry, TheLibraryStartsWithTheFirstObjectAndStopsWithTheLast) {
    const int32_t before = LibraryUsers();
    auto a = CNetSocket::Create();
    auto b = CNetSocket::Create();
    EXPECT_EQ(LibraryUsers(), before + 2);
    EXPECT_TRUE(LibraryStarted());
    a.reset();
    EXPECT_TRUE(LibraryStarted());
    b.reset();
    EXPECT_EQ(LibraryUsers(), before);
    EXPECT_EQ(LibraryStarted(), before > 0);
}

TEST(NetRegistry, TheWindowFollowsTheRegisteredSockets) {
    auto owner = CNetSocket::Create();
    ASSERT_EQ(MessageWindow(), 0);
    const int32_t created = WindowsCreated();
    RegisterSocket(kFake + 1, owner.get(), false);
    const int32_t first = MessageWindow();
    EXPECT_NE(first, 0);
    RegisterSocket(kFake + 2, owner.get(), false);
    UnregisterSocket(kFake + 1);
    EXPECT_EQ(MessageWindow(), first);
    EXPECT_TRUE(IsSocketRegistered(kFake + 2));
    UnregisterSocket(kFake + 2);
    EXPECT_EQ(MessageWindow(), 0);
    EXPECT_EQ(SocketTableCount(), 0) << "emptying the registry empties the tables";
    EXPECT_FALSE(IsSocketRegistered(kFake + 2));
    RegisterSocket(kFake + 3, owner.get(), false);
    EXPECT_NE(MessageWindow(), 0);
    EXPECT_EQ(WindowsCreated(), created + 2);
    UnregisterSocket(kFake + 3);
    UnregisterSocket(kFake + 3); // a handle that is not there changes nothing
}

TEST(NetRegistry, SlotsKeepTheFirstOwnerAndAreReusedBeforeTheTableGrows) {
    auto first = CNetSocket::Create();
    auto second = CNetSocket::Create();
    for (int32_t i = 1; i <= 3; ++i)
        RegisterSocket(kFake + i, first.get(), false);
    RegisterSocket(kFake + 2, second.get(), false);
    EXPECT_EQ(SocketOwner(kFake + 2), first.get());
    SetSocketOwner(kFake + 2, second.get());
    EXPECT_EQ(SocketOwner(kFake + 2), second.get());
    SetSocketOwner(kFake + 99, second.get());
    EXPECT_EQ(SocketSlot(kFake + 99), 0);

    UnregisterSocket(kFake + 2);
    RegisterSocket(kFake + 4, first.get(), false);
    EXPECT_EQ(SocketSlot(kFake + 4), 2);
    EXPECT_EQ(SocketTableCount(), 3);
    RegisterSocket(kFake + 5, first.get(), false);
    EXPECT_EQ(SocketSlot(kFake + 5), 4);
    for (int32_t i : {1, 3, 4, 5})
        UnregisterSocket(kFake + i);
}

TEST(NetRegistry, NotificationsReachOnlyTheRegisteredOwner) {
    Recorder r;
    RegisterSocket(kFake + 1, r.Socket.get(), false);
    RegisterSocket(kFake + 2, r.Socket.get(), false);
    const int32_t reset = MakeLParam(FD_CLOSE, 10054);
    PostNotification(kMsgSocketEvent, kFake + 1, reset);
    PumpEvents(0);
    EXPECT_EQ(r.Log, std::vector<std::string>{"Error 10054 Connection reset by peer. "
                                              "CNetSocket.PostSocket"});
    UnregisterSocket(kFake + 1);
    PostNotification(kMsgSocketEvent, kFake + 1, reset);
    PostNotification(kMsgLookupDone, 4242, MakeLParam(0, 11001));
    PostNotification(7, kFake + 2, reset);
    EXPECT_EQ(PumpEvents(0), 3);
    EXPECT_EQ(r.Log.size(), 1u);
    UnregisterSocket(kFake + 2);
}

TEST(NetRegistry, AcceptRegistryIsEmptyBeforeAnyConnection) {
    EXPECT_FALSE(IsAcceptPending(kFake));
    EXPECT_EQ(GetAcceptHolder(kFake), nullptr);
    UnregisterAcceptHolder(kFake);
}

TEST(NetRegistry, WordHalvesOfAMessageParameter) {
    const int32_t lParam = MakeLParam(FD_CONNECT, 10061);
    EXPECT_EQ(LoWord(lParam), FD_CONNECT);
    EXPECT_EQ(HiWord(lParam), 10061);
    EXPECT_EQ(HiWord(-1), 65535);
    EXPECT_EQ(LoWord(-1), 65535);
}

TEST(NetRegistry, APumpWithNothingToWatchWaitsItsTimeInsteadOfSpinning) {
    auto idle = CNetSocket::Create();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PumpEvents(150), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST(NetRegistry, ALookupKeepsItsSlotAfterItFinishesAndFreesItWhenCancelled) {
    int port = 0;
    const int listener = RawListen(port);
    Recorder first;
    first.Socket->Connect("localhost", port);
    ASSERT_EQ(LookupTableCount(), 1);
    ASSERT_TRUE(Pump([&] { return first.Saw("Connect"); }));
    Recorder second;
    second.Socket->Connect("localhost", port);
    EXPECT_EQ(LookupTableCount(), 2) << "the finished look-up still holds slot 1";
    second.Socket->CloseSck();
    Recorder third;
    third.Socket->Connect("localhost", port);
    EXPECT_EQ(LookupTableCount(), 2) << "the cancelled look-up's slot is reused";
    ASSERT_TRUE(Pump([&] { return third.Saw("Connect"); }));
    Pump([] { return false; }, 100);
    EXPECT_TRUE(second.Log.empty()) << "a cancelled look-up reaches no object";
    close(listener);
}
