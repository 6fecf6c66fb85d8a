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
    if (m_state != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Bind", kTextInvalidOperation);
    if (BindInternal(localPort, localIP)) m_state = StateOpen;
}

void CNetSocket::Listen() {
    auto keep = shared_from_this();
    if (m_state != StateClosed && m_state != StateOpen)
        throw VbError(kErrInvalidOperation, "CNetSocket.Listen", kTextInvalidOperation);
    if (!SocketExists() || !BindInternal({}, {})) return;
    if (listen(m_handle, kListenBacklog) != 0) {
        const int32_t error = LastSocketError();
        throw VbError(error, "CNetSocket.Listen", ErrorText(error));
    }
    m_state = StateListening;
    netloop::ExpectListen(m_handle);
}

void CNetSocket::IncomingConnection() {
    const int fd = accept4(m_handle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int32_t error = fd < 0 ? LastSocketError() : 0;
    netloop::ReadTaken(m_handle);
    if (fd < 0) throw VbError(error, "CNetSocket.PostSocket", ErrorText(error));
    try {
        RegisterAcceptHolder(fd);
    } catch (...) {
        close(fd);
        UnregisterSocket(fd);
        throw;
    }
    const int32_t keptPort = m_remotePort;
    std::string keptAddress = m_remoteAddress;
    std::string keptHost = m_remoteHost;
    // Also when the handler fails: the caller is refused and the listener's values return.
    auto finish = [&] {
        if (m_state == StateListening) {
            m_remotePort = keptPort;
            m_remoteAddress = std::move(keptAddress);
            m_remoteHost = std::move(keptHost);
        }
        if (IsAcceptPending(fd)) {
            close(fd);
            UnregisterSocket(fd);
            UnregisterAcceptHolder(fd);
        }
    };
    GetPeerInfo(fd);
    try {
        if (m_events) m_events->ConnectionRequest(fd);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void CNetSocket::Accept(int32_t requestID) {
    auto keep = shared_from_this();
    if (m_state != StateClosed)
        throw VbError(kErrInvalidOperation, "CNetSocket.Accept", kTextInvalidOperation);
    const bool takingOver = IsAcceptPending(requestID);
    // The handle becomes ours only after every check, so a refused object never holds (and
    // never closes) a socket that another object owns.
    if (!takingOver && IsSocketRegistered(requestID))
        throw VbError(kErrWrongState, "CNetSocket.Accept", kTextWrongState);
    // A socket left from a Bind or Connect that failed half-way would otherwise stay open and
    // watched under this object with nobody to close it.
    DestroySocket();
    m_protocol = ProtocolTcp;
    ProcessOptions(requestID);
    m_handle = requestID;
    if (!takingOver) {
        m_state = StateConnected;
        // Accepted sockets do not inherit the listener's notifications here: ask for them.
        RegisterSocket(requestID, this, true);
        m_isAcceptHolder = true;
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
        throw VbError(error, "CNetSocket.Accept", ErrorText(error));
    }
    m_boundPort = ntohs(local.sin_port);
    m_localAddress = DottedText(local.sin_addr.s_addr);
    GetPeerInfo(requestID);
    m_state = StateConnected;
    m_receiveBuffer += holder->m_receiveBuffer;
    holder->m_receiveBuffer.clear();
    if (!m_receiveBuffer.empty() && m_events)
        m_events->DataArrival(static_cast<int32_t>(m_receiveBuffer.size()));
    if (holder->m_state == StateClosing && m_handle == requestID && m_state == StateConnected) {
        m_state = StateClosing;
        if (m_events) m_events->CloseSck();
    }
}

void CNetSocket::SendBufferedDataUDP() {
    const char* source = "CNetSocket.SendBufferedDataUDP";
    const ResolvedAddress destination = ResolveAddress(m_remoteHost);
    if (destination.Error != 0) {
        m_sendBuffer.clear();
        if (destination.Error == WSAEAFNOSUPPORT)
            throw VbError(WSAEAFNOSUPPORT, source, ErrorText(WSAEAFNOSUPPORT));
        throw VbError(kErrBadArgument, source, kTextInvalidArgument);
    }
    const sockaddr_in record = MakeAddressRecord(destination.Address, m_remotePort);
    const std::string datagram = std::move(m_sendBuffer);
    m_sendBuffer.clear();
    if (sendto(m_handle, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
               reinterpret_cast<const sockaddr*>(&record), sizeof record) < 0)
        RaiseError(LastSocketError(), source);
}

int32_t CNetSocket::BytesWaiting() const {
    int waiting = 0;
    if (m_handle == -1 || ioctl(m_handle, FIONREAD, &waiting) != 0) return 0;
    return waiting;
}

void CNetSocket::DatagramReadable() {
    // The drop also re-arms the readable notification, so it runs when the handler fails too.
    try {
        if (const int32_t n = BytesWaiting(); n > 0 && m_events) m_events->DataArrival(n);
    } catch (...) {
        if (m_handle != -1) DropDatagram();
        throw;
    }
    if (m_handle != -1) DropDatagram();
}

void CNetSocket::DropDatagram() {
    char scratch;
    [[maybe_unused]] const ssize_t n = recv(m_handle, &scratch, 1, MSG_DONTWAIT);
    netloop::ReadTaken(m_handle);
}

Bytes CNetSocket::TakeDatagram(int32_t n, bool peek, int32_t& failure) {
    Bytes bytes(static_cast<size_t>(n), 0);
    sockaddr_in sender{};
    socklen_t len = sizeof sender;
    const ssize_t got = recvfrom(m_handle, bytes.data(), bytes.size(),
                                 (peek ? MSG_PEEK : 0) | MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&sender), &len);
    if (got < 0)
        failure = LastSocketError();
    else
        SetPeerInfo(&sender);
    if (!peek) netloop::ReadTaken(m_handle);
    return bytes;
}

} // namespace kurvo
