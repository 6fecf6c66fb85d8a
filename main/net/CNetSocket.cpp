// CNetSocket: creation and destruction, properties, notifications and the TCP client path.
#include "net/CNetSocket.h"
#include "net/NetLoop.h"
#include "net/SocketAddress.h"
#include "net/modNetSocket.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kurvo {

using namespace modNetSocket;

namespace {

// Alternative 0 is the empty one, which is what an argument defaulted to {} holds.
bool IsGiven(const Variant& v) {
    return v.index() != 0;
}

// A socket bound without an address takes every local address; the system then picks the
// source address for each route, so a host name that maps to loopback (Debian's 127.0.1.1) or
// does not resolve at all costs nothing.
constexpr const char* kAnyAddress = "0.0.0.0";

// The local address of a socket as the system reports it; nothing while it is not bound.
std::optional<sockaddr_in> BoundAddress(int handle) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    // An unbound socket can answer getsockname successfully with port 0, so a zero port counts as
    // no address too.
    if (handle == -1 || getsockname(handle, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_port == 0)
        return std::nullopt;
    return local;
}

} // namespace

// Deleter of the handle given to users. It owns the core, and clears the listener before dropping
// its reference, so a destruction that follows at once raises no event.
struct CNetSocket::Releaser {
    std::shared_ptr<CNetSocket> Core;
    void operator()(CNetSocket* socket) {
        socket->Released();
        Core.reset();
    }
};

std::shared_ptr<CNetSocket> CNetSocket::Create() {
    InitiateProcesses();
    std::shared_ptr<CNetSocket> core(new CNetSocket);
    // The handle handed out is separate from the core: dropping its last copy stops the events
    // at once, while a notification being handled keeps the core alive until it returns.
    CNetSocket* raw = core.get();
    // The raw pointer is read beforehand because core is moved from in this same call. The core
    // stays owned throughout, so shared_from_this keeps following the core's count and not that of
    // the outer handle.
    return std::shared_ptr<CNetSocket>(raw, Releaser{std::move(core)});
}

CNetSocket::~CNetSocket() {
    CancelLookups();
    if (!isAcceptHolder_) {
        // DestroySocket throws when close fails, and an exception leaving a destructor would end
        // the program, so it is dropped here.
        try {
            DestroySocket();
        } catch (const VbError&) {
        }
    } else if (handle_ != -1 && SocketOwner(handle_) == this) {
        // A holder nobody took over leaves its socket open but stops watching it: whoever
        // closes the socket next cannot tell the loop, and the system reuses the number at once.
        UnregisterSocket(handle_);
    }
    ForgetOwner(this);
    // Balances the InitiateProcesses call made in Create.
    FinalizeProcesses();
}

void CNetSocket::WndProc(int32_t uMsg, int32_t wParam, int32_t lParam) {
    auto keep = shared_from_this();
    // No caller waits here: a failure is kept for inspection and goes no further.
    try {
        if (uMsg == kMsgLookupDone)
            LookupCompleted(wParam, HiWord(lParam));
        else if (uMsg == kMsgSocketEvent)
            PostSocket(LoWord(lParam), HiWord(lParam));
    } catch (...) {
        // Listener handlers run inside the calls above, so an exception thrown by a handler ends
        // up here as well, whatever its type.
        RecordInternal(CurrentError("CNetSocket.WndProc"));
    }
}

void CNetSocket::RecordInternal(const VbError& error) {
    lastInternalError_ = error;
}

void CNetSocket::SetRemotePort(int32_t lngPort) {
    // Only TCP is tied to the closed state; a UDP object may change its remote port while it is
    // open.
    if (protocol_ == ProtocolTcp && state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.RemotePort", kTextInvalidOperation);
    if (lngPort < 0 || lngPort > 65535)
        throw VbError(kErrBadArgument, "CNetSocket.RemotePort", kTextOutOfRange);
    remotePort_ = lngPort;
}

void CNetSocket::SetRemoteHost(const std::string& strHost) {
    if (protocol_ == ProtocolTcp && state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.RemoteHost", kTextInvalidOperation);
    remoteHost_ = strHost;
}

void CNetSocket::SetLocalPort(int32_t lngPort) {
    if (state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.LocalPort", kTextInvalidOperation);
    if (lngPort < 0 || lngPort > 65535)
        throw VbError(kErrBadArgument, "CNetSocket.LocalPort", kTextOutOfRange);
    localPort_ = lngPort;
}

void CNetSocket::SetProtocol(SocketProtocol enmProtocol) {
    if (state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Protocol", kTextInvalidOperation);
    protocol_ = enmProtocol;
}

std::string CNetSocket::LocalHostName() const {
    // The buffer is zeroed and gethostname is told it is one byte shorter, so the name stays
    // terminated even if the system cuts it off.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        const int32_t error = LastSocketError();
        ThrowSocketError(error, "CNetSocket.GetLocalHostName");
    }
    return name;
}

std::string CNetSocket::LocalIP() const {
    if (state_ == StateOpen || state_ == StateListening) return localAddress_;
    if (const auto local = BoundAddress(handle_)) return DottedText(local->sin_addr.s_addr);
    const ResolvedAddress local = ResolveAddress(LocalHostName());
    if (local.Error != 0) ThrowSocketError(local.Error, "CNetSocket.GetLocalIP");
    return local.Dotted;
}

int32_t CNetSocket::BytesReceived() const {
    return protocol_ == ProtocolTcp ? static_cast<int32_t>(receiveBuffer_.size()) : BytesWaiting();
}

int32_t CNetSocket::CheckedPort(const Variant& port, const char* source, int32_t lowest) const {
    const std::optional<double> value = VariantNumber(port);
    if (!value) throw VbError(kErrUnsupportedKind, source, kTextUnsupportedKind);
    // Far outside the range (or NaN) is refused before rounding could overflow.
    if (!(std::fabs(*value) < 1e9)) throw VbError(kErrBadArgument, source, kTextOutOfRange);
    // Halves go to the even neighbour: 80.5 becomes 80 and 81.5 becomes 82. The range is tested
    // after rounding, so 0.5 becomes 0 and is refused when lowest is 1, but accepted when it is 0.
    const int32_t rounded = ToInt32HalfEven(*value, source);
    if (rounded < lowest || rounded > 65535)
        throw VbError(kErrBadArgument, source, kTextOutOfRange);
    return rounded;
}

void CNetSocket::Connect(const Variant& remoteHost, const Variant& remotePort) {
    auto keep = shared_from_this();
    if (state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Connect", kTextInvalidOperation);
    // The host is stored before the port is checked, so a refused port leaves the new host in
    // place.
    if (IsGiven(remoteHost)) remoteHost_ = VariantText(remoteHost);
    if (IsGiven(remotePort)) remotePort_ = CheckedPort(remotePort, "CNetSocket.Connect", 1);
    // The socket must exist before a lookup starts: CloseSck returns at once without a handle and
    // could not cancel the lookup.
    if (!SocketExists()) return;
    // UDP has no connection to set up. Binding makes the object usable, and no Connect event
    // follows.
    if (protocol_ == ProtocolUdp) {
        if (BindInternal({}, {})) state_ = StateOpen;
        return;
    }
    // No address means that the lookup is pending and LookupCompleted will continue, or that it
    // could not start and RaiseError has already reported it.
    if (auto address = ResolveIfHostname(remoteHost_)) ConnectToIP(*address, 0);
}

bool CNetSocket::SocketExists() {
    if (handle_ != -1) return true;
    const bool tcp = protocol_ == ProtocolTcp;
    const int fd = socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          tcp ? IPPROTO_TCP : IPPROTO_UDP);
    if (fd < 0) {
        RaiseError(LastSocketError(), "CNetSocket.SocketExists");
        return false;
    }
    // Stored before the options are read, so that CloseSck or the destructor can still close the
    // socket if ProcessOptions throws.
    handle_ = fd;
    ProcessOptions(fd);
    RegisterSocket(fd, this, true);
    return true;
}

void CNetSocket::ProcessOptions(int handle) {
    // A datagram's largest size is that of an IPv4 UDP payload.
    constexpr int32_t kLargestDatagram = 65507;
    if (protocol_ == ProtocolUdp) {
        const int on = 1;
        setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The limit is 65535 bytes less a 20-byte IPv4 header and an 8-byte UDP header, which
        // gives 65507.
        sendChunkSize_ = receiveChunkSize_ = kLargestDatagram;
        return;
    }
    // TCP works in pieces as large as the system's own buffers: RecvDataToBuffer reserves
    // receiveChunkSize_ bytes per call, and SendBufferedData offers at most sendChunkSize_ bytes
    // at a time.
    for (auto [option, size] :
         {std::pair{SO_RCVBUF, &receiveChunkSize_}, std::pair{SO_SNDBUF, &sendChunkSize_}}) {
        int value = 0;
        socklen_t len = sizeof value;
        if (getsockopt(handle, SOL_SOCKET, option, &value, &len) != 0) {
            const int32_t error = LastSocketError();
            ThrowSocketError(error, "CNetSocket.ProcessOptions");
        }
        *size = value;
    }
}

std::optional<uint32_t> CNetSocket::ResolveIfHostname(const std::string& host) {
    if (auto address = NumericAddress(host)) return address;
    // Set before the lookup starts, because LookupCompleted ignores a result that arrives in any
    // other state.
    state_ = StateResolvingHost;
    if (const int32_t request = StartLookup(host, this); request != 0) {
        pendingLookups_.push_back(request);
        return std::nullopt;
    }
    RaiseError(netloop::LastLookupStartError(), "CNetSocket.ResolveIfHostname");
    return std::nullopt;
}

void CNetSocket::LookupCompleted(int32_t request, int32_t error) {
    // A result that comes after the object was closed or has failed is dropped here.
    if (state_ != StateResolvingHost) return;
    std::erase(pendingLookups_, request);
    const std::optional<uint32_t> address = LookupAddress(request);
    // A lookup that ends without an error but also without an address is reported as WSANO_DATA.
    // ConnectToIP turns either number into the Error event.
    if (error != 0 || !address) return ConnectToIP(0, error != 0 ? error : WSANO_DATA);
    state_ = StateHostResolved;
    ConnectToIP(*address, 0);
}

void CNetSocket::ConnectToIP(uint32_t address, int32_t error) {
    if (error != 0) return RaiseError(error, "CNetSocket.ConnectToIP");
    // False means that the Error event was already raised. A throw from the bind reaches the
    // caller of Connect for a numeric host, but ends in LastInternalError after a lookup.
    if (!BindInternal({}, {})) return;
    const sockaddr_in record = MakeAddressRecord(address, remotePort_);
    // PostSocket accepts FD_CONNECT only in this state, so it is set before the attempt begins.
    state_ = StateConnecting;
    // The socket does not block, so EINPROGRESS is the usual answer. Even an immediate success
    // leaves the state at connecting; PostSocket makes the change and raises Connect when
    // FD_CONNECT arrives.
    if (connect(handle_, reinterpret_cast<const sockaddr*>(&record), sizeof record) == 0 ||
        errno == EINPROGRESS || errno == EAGAIN) {
        netloop::ExpectConnect(handle_);
        return;
    }
    const int32_t answer = LastSocketError();
    if (answer == WSAEADDRNOTAVAIL) ThrowSocketError(answer, "CNetSocket.ConnectToIP");
    RaiseError(answer, "CNetSocket.ConnectToIP");
}

bool CNetSocket::BindInternal(const Variant& localPort, const Variant& localIP) {
    // An open socket is already bound. SendData relies on this, as it comes through here for every
    // UDP send.
    if (state_ == StateOpen) return true;
    const char* source = "CNetSocket.BindInternal";
    const int32_t port = IsGiven(localPort) ? CheckedPort(localPort, source, 0) : localPort_;
    std::string text = IsGiven(localIP) ? VariantText(localIP) : "";
    if (text.empty()) text = kAnyAddress;
    const ResolvedAddress local = ResolveAddress(text);
    if (local.Error != 0) throw VbError(kErrBadArgument, source, kTextInvalidArgument);
    if (!SocketExists()) return false;
    const sockaddr_in record = MakeAddressRecord(local.Address, port);
    if (bind(handle_, reinterpret_cast<const sockaddr*>(&record), sizeof record) != 0) {
        const int32_t error = LastSocketError();
        ThrowSocketError(error, source);
    }
    localAddress_ = local.Dotted;
    // A fixed port is remembered in localPort_ and survives CloseSck. For port 0 the system's
    // choice goes to boundPort_ only: if it picks 50123, LocalPort reports 50123 until CloseSck
    // clears it, and the next bind is free to get another port.
    if (port != 0) {
        localPort_ = port;
        return true;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (getsockname(handle_, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        const int32_t error = LastSocketError();
        ThrowSocketError(error, source);
    }
    boundPort_ = ntohs(bound.sin_port);
    return true;
}

void CNetSocket::PostSocket(int32_t event, int32_t error) {
    if (error != 0) return RaiseError(error, "CNetSocket.PostSocket");
    // Each case checks the state first, so a notification that was queued before a state change
    // has no effect.
    switch (event) {
    case FD_READ:
        if (protocol_ == ProtocolUdp) {
            if (state_ == StateOpen) DatagramReadable();
        } else if (state_ == StateConnected && RecvDataToBuffer() > 0 && events_) {
            // The count is everything buffered, not just the new bytes: 100 unread bytes plus 50
            // new ones report 150. A receive of 0 bytes, the end of the stream, raises nothing.
            events_->DataArrival(static_cast<int32_t>(receiveBuffer_.size()));
        }
        break;
    case FD_WRITE:
        // Continues a flush that stopped on a full system buffer.
        if (state_ == StateConnected && !sendBuffer_.empty()) FlushSendBuffer();
        break;
    case FD_ACCEPT:
        if (state_ == StateListening) IncomingConnection();
        break;
    case FD_CONNECT:
        if (state_ == StateConnecting) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            if (getpeername(handle_, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
                remotePort_ = ntohs(peer.sin_port);
                remoteAddress_ = DottedText(peer.sin_addr.s_addr);
            }
            // Changed before the event, so that the handler can already call SendData.
            state_ = StateConnected;
            if (events_) events_->Connect();
        }
        break;
    case FD_CLOSE:
        if (state_ == StateConnected) {
            // The socket itself stays open; CloseSck is still needed to return the object to the
            // closed state.
            state_ = StateClosing;
            if (events_) events_->CloseSck();
        }
        break;
    default:
        break;
    }
}

void CNetSocket::RaiseError(int32_t number, const std::string& source) {
    // Set first, so a handler sees the error state and may call CloseSck to leave it; nothing
    // after the event touches the state again.
    state_ = StateError;
    std::string description = ErrorText(number);
    bool cancelDisplay = true;
    // The description is passed by reference, so a handler can reword the text of the message box.
    // Without a listener cancelDisplay stays true and nothing is shown.
    if (events_) events_->Error(number, description, 0, source, "", 0, cancelDisplay);
    if (!cancelDisplay) ShowMessageBox(description, source);
}

void CNetSocket::CloseSck() {
    if (handle_ == -1) return;
    state_ = StateClosing;
    CancelLookups();
    DestroySocket();
    // Holding ends with the socket held: a socket the object makes later is its own to close.
    isAcceptHolder_ = false;
    // The remote host, the remote port and localPort_ are kept, so a later Connect without
    // arguments uses them again.
    boundPort_ = 0;
    remoteAddress_.clear();
    receiveBuffer_.clear();
    sendBuffer_.clear();
    sendChunkSize_ = receiveChunkSize_ = 0;
    state_ = StateClosed;
}

void CNetSocket::DestroySocket() {
    if (handle_ == -1) return;
    if (close(handle_) != 0) {
        state_ = StateError;
        const int32_t error = LastSocketError();
        ThrowSocketError(error, "CNetSocket.DestroySocket");
    }
    UnregisterSocket(handle_);
    handle_ = -1;
}

void CNetSocket::CancelLookups() {
    for (const int32_t request : pendingLookups_)
        UnregisterLookup(request);
    pendingLookups_.clear();
}

void CNetSocket::GetPeerInfo(int handle) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
        return SetPeerInfo(&peer);
    remotePort_ = 0;
    remoteAddress_.clear();
    remoteHost_.clear();
}

void CNetSocket::SetPeerInfo(const void* sockaddrIn) {
    const auto* record = static_cast<const sockaddr_in*>(sockaddrIn);
    remotePort_ = ntohs(record->sin_port);
    remoteAddress_ = DottedText(record->sin_addr.s_addr);
    // The peer is known by address only, and a host name left from an earlier connection would not
    // belong to it.
    remoteHost_.clear();
}

} // namespace kurvo
