// Moving bytes over a connection: delivery before the close, sending in pieces, taking data
// by kind and length, and handlers that re-enter the pump.
#include "NetTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace kurvo;
using namespace kurvo::nettest;

using NetTransfer = NetTest;

namespace {

// One connected object with the raw server side of its connection.
struct Connection {
    Recorder R;
    int Peer = -1;
    Connection() {
        int port = 0;
        const int listener = RawListen(port);
        R.Socket->Connect("127.0.0.1", port);
        Pump([&] { return R.Saw("Connect"); });
        Peer = RawAccept(listener);
        close(listener);
        R.Log.clear();
        R.States.clear();
    }
    ~Connection() { close(Peer); }
};

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

} // namespace

TEST_F(NetTransfer, EveryByteOfAPeerArrivesBeforeItsClose) {
    constexpr size_t kSize = 1 << 20;
    PeerProcess peer({"send-close", std::to_string(kSize)});
    Recorder r;
    r.Socket->Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(Pump([&] { return r.Saw("CloseSck") || r.Socket->State() == StateError; }, 10000));
    EXPECT_EQ(r.Log.front(), "Connect");
    EXPECT_EQ(r.Log.back(), "CloseSck");
    EXPECT_EQ(r.Received.size(), kSize);
    EXPECT_TRUE(r.Received == Pattern(kSize));
    EXPECT_EQ(r.Socket->State(), StateClosing);
    EXPECT_EQ(peer.Result(), "sent " + std::to_string(kSize));
}

TEST_F(NetTransfer, ALargeSendGoesInPiecesWithProgressAtTheTwoPoints) {
    constexpr size_t kSize = 16 << 20;
    const std::string body = Pattern(kSize);
    PeerProcess peer({"sink"});
    Recorder r;
    r.Socket->Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(Pump([&] { return r.Saw("Connect"); }));
    r.Socket->SendData(body);
    ASSERT_EQ(r.Log.size(), 2u) << "the system takes part of it at once";
    EXPECT_EQ(r.Log[1].rfind("SendProgress ", 0), 0u);
    EXPECT_NE(r.Log[1].substr(r.Log[1].rfind(' ')), " 0");
    r.Socket->SendData("tail");
    EXPECT_EQ(r.Log.size(), 2u) << "a send behind waiting bytes only appends";
    peer.GoAhead();
    ASSERT_TRUE(Pump([&] { return r.Saw("SendComplete"); }, 10000));
    int64_t sent = 0;
    for (size_t i = 1; i < r.Log.size(); ++i) {
        int32_t bytes = 0, remaining = 0;
        if (std::sscanf(r.Log[i].c_str(), "SendProgress %d %d", &bytes, &remaining) == 2) {
            sent += bytes;
            EXPECT_EQ(remaining == 0, r.Log[i + 1] == "SendComplete") << r.Log[i];
        }
    }
    EXPECT_EQ(sent, int64_t(kSize) + 4);
    EXPECT_EQ(r.Log.back(), "SendComplete");
    r.Socket->CloseSck();
    EXPECT_EQ(peer.Result(), "received " + std::to_string(kSize + 4) + " " +
                                 Hex(body.substr(0, 8)) + " " +
                                 Hex(body.substr(kSize - 4, 4) + "tail"));
}

TEST_F(NetTransfer, TypedValuesSendAsTheirBytes) {
    struct Case {
        const char* Name;
        Variant Value;
        std::string Hex;
    };
    const Case cases[] = {
        {"integer 258", int16_t{258}, "0201"},
        {"long", int32_t{0x01020304}, "04030201"},
        {"single 1", 1.0f, "0000803f"},
        {"double 1", 1.0, "000000000000f03f"},
        {"currency 1.5", VbCurrency{15000}, "983a000000000000"},
        {"date", VbDate{2.0}, "0000000000000040"},
        {"text", std::string("A\xff\x00z", 4), "41ff007a"},
        {"True", kVbTrue, "ffff"},
        {"False", kVbFalse, "0000"},
        {"byte", uint8_t{7}, "07"},
        {"byte array", Bytes{1, 2, 3}, "010203"},
    };
    Connection c;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        c.R.Log.clear();
        c.R.Socket->SendData(k.Value);
        const size_t n = k.Hex.size() / 2;
        EXPECT_EQ(c.R.Log, std::vector<std::string>(
                               {"SendProgress " + std::to_string(n) + " 0", "SendComplete"}));
        EXPECT_EQ(Hex(RawReadAll(c.Peer, n)), k.Hex);
    }
    c.R.Log.clear();
    c.R.Socket->SendData(std::string());
    c.R.Socket->SendData(Bytes{});
    EXPECT_TRUE(c.R.Log.empty()) << "empty values send nothing";
}

TEST_F(NetTransfer, GetDataAndPeekDataWithALength) {
    Connection c;
    c.R.TakeData = false;
    RawWrite(c.Peer, "0123456789");
    ASSERT_TRUE(Pump([&] { return c.R.Socket->BytesReceived() == 10; }));
    auto& s = *c.R.Socket;
    std::optional<int32_t> three = 3;
    std::string text;
    s.PeekData(text, &three);
    EXPECT_EQ(text, "012");
    EXPECT_EQ(s.BytesReceived(), 10);
    s.GetData(text, &three);
    EXPECT_EQ(text, "012");
    EXPECT_EQ(s.BytesReceived(), 7);

    Variant bytes;
    std::optional<int32_t> notANumber;
    s.PeekData(bytes, nullptr, &notANumber);
    EXPECT_EQ(notANumber, 7) << "a length that is not a number becomes the bytes available";
    EXPECT_EQ(bytes, Variant(Bytes{'3', '4', '5', '6', '7', '8', '9'}));

    Variant text8;
    std::optional<int32_t> kind = vbString;
    std::optional<int32_t> zero = 0;
    s.GetData(text8, &kind, &zero);
    EXPECT_EQ(text8, Variant(Bytes{})) << "an untyped destination with nothing taken";

    std::optional<int32_t> negative = -1;
    try {
        s.GetData(text, &negative);
        ADD_FAILURE() << "a negative length is refused";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, kErrBadArgument);
        EXPECT_EQ(e.Source, "CNetSocket.GetData");
    }
    s.GetData(text);
    EXPECT_EQ(text, "3456789");
    EXPECT_EQ(s.BytesReceived(), 0);
    s.GetData(text);
    EXPECT_EQ(text, "");
}

TEST_F(NetTransfer, FixedSizeKindsTakeExactlyTheirBytes) {
    struct Case {
        const char* Name;
        std::string Bytes;
        Variant Destination;
        Variant Expected;
    };
    const Case cases[] = {
        {"integer", "\x02\x01", int16_t{0}, int16_t{258}},
        {"long", "\x04\x03\x02\x01", int32_t{0}, int32_t{0x01020304}},
        {"Boolean keeps its pattern", std::string("\x01\x00", 2), VbBoolean{}, VbBoolean{1}},
        {"True", "\xff\xff", VbBoolean{}, kVbTrue},
        {"byte", "\x07", uint8_t{0}, uint8_t{7}},
        {"single", std::string("\x00\x00\x80\x3f", 4), 0.0f, 1.0f},
        {"double", std::string("\0\0\0\0\0\0\xf0\x3f", 8), 0.0, 1.0},
        {"currency", std::string("\x98\x3a\0\0\0\0\0\0", 8), VbCurrency{}, VbCurrency{15000}},
        {"date", std::string("\0\0\0\0\0\0\0\x40", 8), VbDate{}, VbDate{2.0}},
    };
    Connection c;
    c.R.TakeData = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        RawWrite(c.Peer, k.Bytes + "!");
        const auto want = static_cast<int32_t>(k.Bytes.size() + 1);
        ASSERT_TRUE(Pump([&] { return c.R.Socket->BytesReceived() == want; }));
        Variant value = k.Destination;
        std::optional<int32_t> kind;
        c.R.Socket->GetData(value, &kind);
        EXPECT_EQ(value, k.Expected);
        EXPECT_EQ(kind, VariantKind(k.Destination)) << "the kind used is written back";
        EXPECT_EQ(c.R.Socket->BytesReceived(), 1);
        std::string rest;
        c.R.Socket->GetData(rest);
    }
    RawWrite(c.Peer, "abc");
    ASSERT_TRUE(Pump([&] { return c.R.Socket->BytesReceived() == 3; }));
    Variant tooShort = int32_t{5};
    c.R.Socket->GetData(tooShort);
    EXPECT_EQ(tooShort, Variant(int32_t{5}));
    EXPECT_EQ(c.R.Socket->BytesReceived(), 3);
    Variant empty;
    std::optional<int32_t> unsupported = 9;
    try {
        c.R.Socket->GetData(empty, &unsupported);
        ADD_FAILURE() << "kind 9 is refused";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, kErrUnsupportedKind);
        EXPECT_EQ(e.Source, "CNetSocket.RecvData");
    }
}

TEST_F(NetTransfer, AnOwnerThatDoesNotReceiveIsNotFloodedWithReadableNotifications) {
    Connection c;
    // A reset reported on the socket puts the object in state 9, where it no longer receives.
    modNetSocket::PostNotification(modNetSocket::kMsgSocketEvent, c.R.Socket->SocketHandle(),
                                   modNetSocket::MakeLParam(modNetSocket::FD_READ, WSAECONNRESET));
    modNetSocket::PumpEvents(0);
    ASSERT_EQ(c.R.Socket->State(), StateError);
    RawWrite(c.Peer, "unread");
    int32_t delivered = 0;
    for (int i = 0; i < 20; ++i)
        delivered += modNetSocket::PumpEvents(10);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(c.R.Log.size(), 1u);
}

TEST_F(NetTransfer, BytesNotTakenAddUpAndStayAfterTheClose) {
    Connection c;
    c.R.TakeData = false;
    RawWrite(c.Peer, "12345");
    ASSERT_TRUE(Pump([&] { return c.R.Saw("DataArrival 5"); }));
    RawWrite(c.Peer, "678");
    ASSERT_TRUE(Pump([&] { return c.R.Saw("DataArrival 8"); }));
    shutdown(c.Peer, SHUT_WR);
    ASSERT_TRUE(Pump([&] { return c.R.Saw("CloseSck"); }));
    EXPECT_EQ(c.R.Log, std::vector<std::string>({"DataArrival 5", "DataArrival 8", "CloseSck"}));
    EXPECT_EQ(c.R.Socket->BytesReceived(), 8);
    std::string text;
    try {
        c.R.Socket->GetData(text);
        ADD_FAILURE() << "GetData after the peer closed";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number, kErrWrongState);
    }
}

TEST_F(NetTransfer, AHandlerThatRunsANestedPumpStillGetsEverythingInOrder) {
    Connection c;
    int depth = 0, deepest = 0;
    c.R.OnData = [&](int32_t) {
        ++depth;
        deepest = std::max(deepest, depth);
        std::string piece;
        c.R.Socket->GetData(piece);
        c.R.Received += piece;
        if (depth == 1) {
            RawWrite(c.Peer, "-second");
            shutdown(c.Peer, SHUT_WR);
            Pump([&] { return c.R.Saw("CloseSck"); }, 3000);
        }
        --depth;
    };
    RawWrite(c.Peer, "first");
    ASSERT_TRUE(Pump([&] { return c.R.Saw("CloseSck"); }));
    EXPECT_EQ(c.R.Received, "first-second");
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(c.R.Log.back(), "CloseSck");
}

TEST_F(NetTransfer, HandlersMayCloseOrCreateObjectsInsideEvents) {
    Connection c;
    std::shared_ptr<CNetSocket> created;
    c.R.OnData = [&](int32_t) {
        created = CNetSocket::Create();
        c.R.Socket->CloseSck();
    };
    RawWrite(c.Peer, "bytes");
    shutdown(c.Peer, SHUT_WR);
    ASSERT_TRUE(Pump([&] { return c.R.Socket->State() == StateClosed; }));
    Pump([] { return false; }, 200);
    EXPECT_EQ(c.R.Log, std::vector<std::string>({"DataArrival 5"}));
    EXPECT_EQ(modNetSocket::LibraryUsers(), 2);
}

TEST_F(NetTransfer, ByteStringsMapEveryByteToOneCharacter) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = static_cast<uint8_t>(i);
    const std::string text = BytesToString(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(static_cast<unsigned char>(text[200]), 200);
    EXPECT_EQ(StringToBytes(text), all);
}

TEST_F(NetTransfer, NotificationsQueuedForAClosedSocketNeverReachTheNextOwnerOfItsNumber) {
    Connection c;
    int port = 0;
    const int listener = RawListen(port);
    Recorder next;
    const int32_t oldHandle = c.R.Socket->SocketHandle();
    c.R.OnData = [&](int32_t) {
        // A reset reported for the old socket is still queued when it closes.
        modNetSocket::PostNotification(
            modNetSocket::kMsgSocketEvent, oldHandle,
            modNetSocket::MakeLParam(modNetSocket::FD_CLOSE, WSAECONNRESET));
        c.R.Socket->CloseSck();
        next.Socket->Connect("127.0.0.1", port);
    };
    RawWrite(c.Peer, "x");
    ASSERT_TRUE(Pump([&] { return next.Saw("Connect"); }));
    EXPECT_EQ(next.Socket->SocketHandle(), oldHandle) << "the system reused the number";
    Pump([] { return false; }, 100);
    EXPECT_EQ(next.Log, std::vector<std::string>{"Connect"});
    EXPECT_EQ(next.Socket->State(), StateConnected);
    close(listener);
}

TEST_F(NetTransfer, ReleasingTheObjectInsideAnyOfItsEventsEndsItThere) {
    const char* events[] = {"Connect", "DataArrival 1", "SendComplete", "CloseSck"};
    for (const std::string releaseIn : events) {
        SCOPED_TRACE(releaseIn);
        int port = 0;
        const int listener = RawListen(port);
        Recorder r;
        std::weak_ptr<CNetSocket> watch = r.Socket;
        int peer = -1;
        const auto release = [&] {
            if (r.Log.back() == releaseIn) r.Socket.reset();
        };
        r.OnConnect = [&] {
            peer = RawAccept(listener);
            release();
            if (r.Socket) RawWrite(peer, "x");
        };
        r.OnData = [&](int32_t) {
            std::string piece;
            r.Socket->GetData(piece);
            release();
            if (r.Socket) r.Socket->SendData("y");
        };
        r.OnComplete = [&] {
            release();
            if (r.Socket) shutdown(peer, SHUT_WR);
        };
        r.OnClose = release;
        r.Socket->Connect("127.0.0.1", port);
        ASSERT_TRUE(Pump([&] { return watch.expired(); }));
        Pump([] { return false; }, 50);
        EXPECT_EQ(r.Log.back(), releaseIn) << "no event after the release";
        EXPECT_EQ(modNetSocket::LibraryUsers(), 0) << "the object is gone";
        close(peer);
        close(listener);
    }
}
