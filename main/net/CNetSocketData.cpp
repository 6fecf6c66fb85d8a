// CNetSocket: the send and receive buffers and the typed values that pass through them.
#include "net/CNetSocket.h"
#include "net/NetLoop.h"
#include "net/modNetSocket.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <sys/socket.h>

namespace kurvo {

using modNetSocket::ThrowSocketError;

namespace {

// Appends the low `size` bytes of bits, lowest first, whatever the machine's own byte order: 258
// in two bytes goes out as 02 01.
void AppendLittleEndian(std::string& out, uint64_t bits, int size) {
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// Walks from the last byte to the first, so the first byte ends up lowest: 02 01 gives 1, then 1 *
// 256 + 2 = 258. An empty array gives 0.
uint64_t ReadLittleEndian(const Bytes& in) {
    uint64_t bits = 0;
    for (size_t i = in.size(); i-- > 0;)
        bits = (bits << 8) | in[i];
    return bits;
}

// The bytes that a value sends as; nothing for a kind that cannot be sent.
std::optional<std::string> EncodeValue(const Variant& data) {
    std::string out;
    // False only for a kind none of the branches handles. An empty text is still a known kind with
    // nothing to send, and SendData treats the two differently.
    const bool known = std::visit(
        [&out](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Text and byte arrays go out as they are, with no length or type mark. The other
            // kinds take their fixed width: an int16_t of -2 has the bits FFFE and goes out as FE
            // FF.
            if constexpr (std::is_same_v<T, std::string>)
                out = x;
            else if constexpr (std::is_same_v<T, Bytes>)
                out = BytesToString(x);
            else if constexpr (std::is_same_v<T, VbBoolean>)
                AppendLittleEndian(out, uint16_t(x.Bits), 2);
            else if constexpr (std::is_same_v<T, VbCurrency>)
                AppendLittleEndian(out, uint64_t(x.Count), 8);
            else if constexpr (std::is_same_v<T, VbDate>)
                AppendLittleEndian(out, std::bit_cast<uint64_t>(x.Days), 8);
            else if constexpr (std::is_same_v<T, float>)
                AppendLittleEndian(out, std::bit_cast<uint32_t>(x), 4);
            else if constexpr (std::is_same_v<T, double>)
                AppendLittleEndian(out, std::bit_cast<uint64_t>(x), 8);
            else if constexpr (std::is_integral_v<T>)
                AppendLittleEndian(out, uint64_t(std::make_unsigned_t<T>(x)), sizeof(T));
            else
                return false;
            return true;
        },
        data);
    if (!known) return std::nullopt;
    return out;
}

// The size of a fixed-size kind; 0 for every other kind.
int32_t FixedSize(int32_t kind) {
    switch (kind) {
    case vbByte:
        return 1;
    case vbInteger:
    case vbBoolean:
        return 2;
    case vbLong:
    case vbSingle:
        return 4;
    case vbDouble:
    case vbCurrency:
    case vbDate:
        return 8;
    default:
        return 0;
    }
}

// The reverse of EncodeValue for the fixed-size kinds: FE FF read as vbInteger gives 65534, which
// narrows to -2. The default case stands for vbDate, as RecvData has turned away every kind
// without a fixed size.
Variant DecodeValue(int32_t kind, const Bytes& bytes) {
    const uint64_t bits = ReadLittleEndian(bytes);
    switch (kind) {
    case vbByte:
        return static_cast<uint8_t>(bits);
    case vbInteger:
        return static_cast<int16_t>(bits);
    case vbBoolean:
        return VbBoolean{static_cast<int16_t>(bits)};
    case vbLong:
        return static_cast<int32_t>(bits);
    case vbSingle:
        return std::bit_cast<float>(static_cast<uint32_t>(bits));
    case vbDouble:
        return std::bit_cast<double>(bits);
    case vbCurrency:
        return VbCurrency{static_cast<int64_t>(bits)};
    default:
        return VbDate{std::bit_cast<double>(bits)};
    }
}

// The kind a receive gives: the kind of the variable handed in, which varType then reports,
// else the kind varType asks for, else a byte array.
int32_t ReceivedKind(const Variant& data, std::optional<int32_t>* varType) {
    // A kind asked for through varType is passed on unchecked; RecvData refuses those it cannot
    // give.
    const int32_t kind = VariantKind(data);
    if (kind == vbEmpty) return varType && varType->has_value() ? **varType : vbByteArray;
    if (varType) *varType = kind;
    return kind;
}

} // namespace

void CNetSocket::SendData(const Variant& data) {
    // Handlers raised during the flush may drop the last reference to this object; this one keeps
    // it alive until the method returns.
    auto keep = shared_from_this();
    if (protocol_ == ProtocolTcp) {
        if (state_ != StateConnected)
            throw VbError(kErrWrongState, "CNetSocket.SendData", kTextWrongState);
    } else {
        // UDP has no connection to require, so the socket is bound here with no port or address
        // given. If either step returns false, the data is not queued.
        if (!SocketExists() || !BindInternal({}, {})) return;
        state_ = StateOpen;
    }
    // Encoded before the buffer is touched, so a refused kind leaves the bytes already queued as
    // they were.
    const std::optional<std::string> bytes = EncodeValue(data);
    if (!bytes) throw VbError(kErrUnsupportedKind, "CNetSocket.SendData", kTextUnsupportedKind);
    if (bytes->empty()) return;
    // Bytes still in the TCP buffer mean that an earlier flush stopped on a full system buffer.
    // The new ones join the end, which keeps the order, and no second flush starts.
    const bool wasEmpty = sendBuffer_.empty();
    sendBuffer_ += *bytes;
    if (wasEmpty) FlushSendBuffer();
}

void CNetSocket::FlushSendBuffer() {
    if (protocol_ == ProtocolTcp)
        SendBufferedData();
    else
        SendBufferedDataUDP();
}

// Sends until the buffer is empty or the system takes no more. With 2500 bytes and a chunk size of
// 1000 the pieces are 1000, 1000 and 500; if the third would block, 2000 bytes are erased and
// SendProgress reports 2000 sent, 500 remaining. The outer loop goes round again for bytes that a
// handler queued, and ends if a handler closed the socket.
void CNetSocket::SendBufferedData() {
    int32_t sent = 0;
    while (!sendBuffer_.empty() && handle_ != -1) {
        const size_t chunk = sendChunkSize_ > 0 ? size_t(sendChunkSize_) : sendBuffer_.size();
        size_t offset = 0;
        int32_t error = 0;
        while (offset < sendBuffer_.size()) {
            const size_t piece = std::min(chunk, sendBuffer_.size() - offset);
            // MSG_NOSIGNAL turns a broken connection into an error code instead of a SIGPIPE that
            // would end the process; MSG_DONTWAIT keeps the calling thread from blocking.
            const ssize_t n =
                send(handle_, sendBuffer_.data() + offset, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                error = LastSocketError();
                break;
            }
            offset += size_t(n);
            sent += static_cast<int32_t>(n);
        }
        // Dropping the sent bytes once per flush keeps a large buffer from being moved per piece.
        sendBuffer_.erase(0, offset);
        if (error == WSAEWOULDBLOCK) {
            // Told to the loop before the event is raised, since the handler may close the socket
            // and change handle_.
            netloop::SendBlocked(handle_);
            if (sent > 0 && events_)
                events_->SendProgress(sent, static_cast<int32_t>(sendBuffer_.size()));
            return;
        }
        if (error != 0) return RaiseError(error, "CNetSocket.SendBufferedData");
        if (events_) events_->SendProgress(sent, 0);
        // events_ is tested again because the SendProgress handler may have unset the listener or
        // released the object.
        if (events_) events_->SendComplete();
        sent = 0;
    }
}

// Grows the buffer by one chunk, reads into the new tail and cuts off what was not filled: with 10
// bytes held and a chunk of 1000, a read of 100 goes from 1010 back to 110. A result of 0 means
// that the peer has closed its side.
int32_t CNetSocket::RecvDataToBuffer() {
    const size_t old = receiveBuffer_.size();
    // At least 1, because a read of length 0 would return 0 and look like the end of the
    // connection.
    const size_t chunk = size_t(std::max(receiveChunkSize_, 1));
    receiveBuffer_.resize(old + chunk);
    const ssize_t n = recv(handle_, receiveBuffer_.data() + old, chunk, MSG_DONTWAIT);
    // Fetched at once, before the calls below can overwrite the system's error value.
    const int32_t error = n < 0 ? LastSocketError() : 0;
    receiveBuffer_.resize(old + size_t(std::max<ssize_t>(n, 0)));
    netloop::ReadTaken(handle_);
    if (n < 0) {
        state_ = StateError;
        ThrowSocketError(error, "CNetSocket.RecvDataToBuffer");
    }
    return static_cast<int32_t>(n);
}

void CNetSocket::GetData(Variant& data, std::optional<int32_t>* varType,
                         std::optional<int32_t>* maxLen) {
    ReceiveInto(data, false, varType, maxLen, "CNetSocket.GetData");
}

void CNetSocket::PeekData(Variant& data, std::optional<int32_t>* varType,
                          std::optional<int32_t>* maxLen) {
    ReceiveInto(data, true, varType, maxLen, "CNetSocket.PeekData");
}

void CNetSocket::GetData(std::string& text, std::optional<int32_t>* maxLen) {
    ReceiveText(text, false, maxLen, "CNetSocket.GetData");
}

void CNetSocket::PeekData(std::string& text, std::optional<int32_t>* maxLen) {
    ReceiveText(text, true, maxLen, "CNetSocket.PeekData");
}

// Lends the text to ReceiveInto inside a Variant. As it holds a text, ReceivedKind settles on text
// without a varType, and RecvBytes stores only texts back, so std::get finds one on both ways out.
void CNetSocket::ReceiveText(std::string& text, bool peek, std::optional<int32_t>* maxLen,
                             const char* source) {
    // A text destination stays a text whatever happens, so the text goes back on failure too.
    Variant data{std::move(text)};
    try {
        ReceiveInto(data, peek, nullptr, maxLen, source);
    } catch (...) {
        text = std::move(std::get<std::string>(data));
        throw;
    }
    text = std::move(std::get<std::string>(data));
}

void CNetSocket::ReceiveInto(Variant& data, bool peek, std::optional<int32_t>* varType,
                             std::optional<int32_t>* maxLen, const char* source) {
    if (protocol_ == ProtocolUdp) {
        if (state_ != StateOpen) throw VbError(kErrWrongState, source, kTextWrongState);
        // With no datagram waiting the destination keeps its value, whereas an empty TCP buffer
        // makes a text or byte array empty.
        if (BytesWaiting() == 0) return;
    } else if (state_ != StateConnected && (peek || !isAcceptHolder_)) {
        throw VbError(kErrWrongState, source, kTextWrongState);
    }
    std::optional<int32_t> wanted;
    if (maxLen) {
        // A length that was given but is not a number becomes all that is available, and the
        // caller sees that figure.
        if (!maxLen->has_value()) *maxLen = BytesReceived();
        if (**maxLen < 0) throw VbError(kErrBadArgument, source, kTextOutOfRange);
        wanted = **maxLen;
    }
    RecvData(data, peek, varType, wanted);
}

int32_t CNetSocket::RecvData(Variant& data, bool peek, std::optional<int32_t>* varType,
                             std::optional<int32_t> maxLen) {
    const int32_t kind = ReceivedKind(data, varType);
    if (kind == vbString || kind == vbByteArray) return RecvBytes(data, kind, peek, maxLen);
    const int32_t size = FixedSize(kind);
    if (size == 0) throw VbError(kErrUnsupportedKind, "CNetSocket.RecvData", kTextUnsupportedKind);
    // A fixed-size value is taken whole or not at all, and maxLen plays no part: a vbLong with 3
    // bytes buffered returns 0 and leaves both data and buffer unchanged.
    if (BytesReceived() < size) return 0;
    int32_t failure = 0;
    data = DecodeValue(kind, TakeBytes(size, peek, failure));
    if (failure != 0) ThrowSocketError(failure, "CNetSocket.RecvData");
    return size;
}

int32_t CNetSocket::RecvBytes(Variant& data, int32_t kind, bool peek,
                              std::optional<int32_t> maxLen) {
    const int32_t available = BytesReceived();
    if (available == 0 || (maxLen && *maxLen == 0)) {
        // Goes by what data holds, not by kind: an empty Variant asked for as text through varType
        // becomes an empty byte array here.
        if (std::holds_alternative<std::string>(data))
            data = std::string{};
        else
            data = Bytes{};
        // A limit of 0 on UDP drops the datagram and raises WSAEMSGSIZE, with data already
        // emptied. On TCP it just returns 0 and the buffered bytes stay.
        if (protocol_ == ProtocolUdp && maxLen && *maxLen == 0) {
            DropDatagram();
            ThrowSocketError(WSAEMSGSIZE, "CNetSocket.RecvData");
        }
        return 0;
    }
    const int32_t n = maxLen ? std::min(*maxLen, available) : available;
    int32_t failure = 0;
    Bytes bytes = TakeBytes(n, peek, failure);
    if (kind == vbString)
        data = BytesToString(bytes);
    else
        data = std::move(bytes);
    // Raised only after the bytes are stored, so the caller has them along with the error.
    if (failure != 0) ThrowSocketError(failure, "CNetSocket.RecvData");
    return n;
}

// For TCP, n must not exceed the bytes buffered, which both callers ensure through BytesReceived;
// failure is then left as it was, since only the datagram path is given it.
Bytes CNetSocket::TakeBytes(int32_t n, bool peek, int32_t& failure) {
    if (protocol_ == ProtocolUdp) return TakeDatagram(n, peek, failure);
    const auto count = static_cast<size_t>(n);
    Bytes bytes(receiveBuffer_.begin(), receiveBuffer_.begin() + static_cast<ptrdiff_t>(count));
    if (!peek) receiveBuffer_.erase(0, count);
    return bytes;
}

} // namespace kurvo
