// CNetSocket: binding, listening, handing incoming connections over with Accept, datagrams.
#include "net/CNetSocket.h"
#include "net/NetLoop.h"
#include "net/SocketAddress.h"
#include "net/modNetSocket.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kurvo {

using namespace modNetSocket;

namespace {
constexpr int kListenBacklog = 5;
}

void CNetSocket::Bind(const Variant& localPort, const Variant& localIP) {
    auto keep = shared_from_this();
    if (state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Bind", kTextInvalidOperation);
    if (BindInternal(localPort, localIP)) state_ = StateOpen;
}

void CNetSocket::Listen() {
    auto keep = shared_from_this();
    if (state_ != StateClosed && state_ != StateOpen)
        throw VbError(kErrInvalidOperation, "CNetSocket.Listen", kTextInvalidOperation);
    if (!SocketExists() || !BindInternal({}, {})) return;
    if (listen(handle_, kListenBacklog) != 0) {
        const int32_t error = LastSocketError();
        ThrowSocketError(error, "CNetSocket.Listen");
    }
    state_ = StateListening;
    netloop::ExpectListen(handle_);
}

void CNetSocket::IncomingConnection() {
    const int fd = accept4(handle_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int32_t error = fd < 0 ? LastSocketError() : 0;
    netloop::ReadTaken(handle_);
    if (fd < 0) ThrowSocketError(error, "CNetSocket.PostSocket");
    try {
        RegisterAcceptHolder(fd);
    } catch (...) {
        close(fd);
        UnregisterSocket(fd);
        throw;
    }
    const int32_t keptPort = remotePort_;
    std::string keptAddress = remoteAddress_;
    std::string keptHost = remoteHost_;
    // Also when the handler fails: the caller is refused and the listener's values return.
    auto finish = [&] {
        if (state_ == StateListening) {
            remotePort_ = keptPort;
            remoteAddress_ = std::move(keptAddress);
            remoteHost_ = std::move(keptHost);
        }
        if (IsAcceptPending(fd)) {
            close(fd);
            UnregisterSocket(fd);
            UnregisterAcceptHolder(fd);
        }
    };
    GetPeerInfo(fd);
    try {
        if (events_) events_->ConnectionRequest(fd);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void CNetSocket::Accept(int32_t requestID) {
    auto keep = shared_from_this();
    if (state_ != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Accept", kTextInvalidOperation);
    const bool takingOver = IsAcceptPending(requestID);
    // The handle becomes ours only after every check, so a refused object never holds (and
    // never closes) a socket that another object owns.
    if (!takingOver && IsSocketRegistered(requestID))
        throw VbError(kErrWrongState, "CNetSocket.Accept", kTextWrongState);
    // A socket left from a Bind or Connect that failed half-way would otherwise stay open and
    // watched under this object with nobody to close it.
    DestroySocket();
    protocol_ = ProtocolTcp;
    ProcessOptions(requestID);
    handle_ = requestID;
    if (!takingOver) {
        state_ = StateConnected;
        // Accepted sockets do not inherit the listener's notifications here: ask for them.
        RegisterSocket(requestID, this, true);
        isAcceptHolder_ = true;
        return;
    }
    const std::shared_ptr<CNetSocket> holder = GetAcceptHolder(requestID);
    UnregisterAcceptHolder(requestID);
    // From here on the socket's notifications reach this object, whatever fails below.
    SetSocketOwner(requestID, this);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (getsockname(requestID, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
        const int32_t error = LastSocketError();
        ThrowSocketError(error, "CNetSocket.Accept");
    }
    boundPort_ = ntohs(local.sin_port);
    localAddress_ = DottedText(local.sin_addr.s_addr);
    GetPeerInfo(requestID);
    state_ = StateConnected;
    receiveBuffer_ += holder->receiveBuffer_;
    holder->receiveBuffer_.clear();
    if (!receiveBuffer_.empty() && events_)
        events_->DataArrival(static_cast<int32_t>(receiveBuffer_.size()));
    if (holder->state_ == StateClosing && handle_ == requestID && state_ == StateConnected) {
        state_ = StateClosing;
        if (events_) events_->CloseSck();
    }
}

void CNetSocket::SendBufferedDataUDP() {
    const char* source = "CNetSocket.SendBufferedDataUDP";
    const ResolvedAddress destination = ResolveAddress(remoteHost_);
    if (destination.Error != 0) {
        sendBuffer_.clear();
        if (destination.Error == WSAEAFNOSUPPORT) ThrowSocketError(WSAEAFNOSUPPORT, source);
        throw VbError(kErrBadArgument, source, kTextInvalidArgument);
    }
    const sockaddr_in record = MakeAddressRecord(destination.Address, remotePort_);
    const std::string datagram = std::move(sendBuffer_);
    sendBuffer_.clear();
    if (sendto(handle_, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&record), sizeof record) < 0)
        RaiseError(LastSocketError(), source);
}

int32_t CNetSocket::BytesWaiting() const {
    int waiting = 0;
    if (handle_ == -1 || ioctl(handle_, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

void CNetSocket::DatagramReadable() {
    // The drop also re-arms the readable notification, so it runs when the handler fails too.
    try {
        if (const int32_t n = BytesWaiting(); n > 0 && events_) events_->DataArrival(n);
    } catch (...) {
        if (handle_ != -1) DropDatagram();
        throw;
    }
    if (handle_ != -1) DropDatagram();
}

void CNetSocket::DropDatagram() {
    char scratch;
    [[maybe_unused]] const ssize_t n = recv(handle_, &scratch, 1, MSG_DONTWAIT);
    netloop::ReadTaken(handle_);
}

Bytes CNetSocket::TakeDatagram(int32_t n, bool peek, int32_t& failure) {
    Bytes bytes(static_cast<size_t>(n), 0);
    sockaddr_in sender{};
    socklen_t len = sizeof sender;
    const ssize_t got = recvfrom(handle_, bytes.data(), bytes.size(),
                                 (peek ? MSG_PEEK : 0) | MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sender), &len);
    if (got < 0)
        failure = LastSocketError();
    else
        SetPeerInfo(&sender);
    if (!peek) netloop::ReadTaken(handle_);
    return bytes;
}

} // namespace kurvo
