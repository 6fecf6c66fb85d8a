#pragma once
// An asynchronous IPv4 socket object: it owns at most one socket, never waits on the network
// and reports what happens through events raised while the registry (modNetSocket) hands it
// the notifications of its socket. TCP client, listening/accepting and UDP datagrams.
//
// Objects are made by Create() and live in std::shared_ptr. Dropping the last reference is
// "releasing" the object: from that moment it raises no further event; it is destroyed
// (look-ups cancelled, socket closed and unregistered) as soon as the operation that may be
// raising an event returns. So a handler may drop its last reference inside any event.
//
// Failures: argument and state checks and synchronous socket failures throw kurvo::VbError
// (Number, Source "CNetSocket.<name>", Description). Asynchronous failures become the Error
// event. Failures raised while a notification is handled, where no caller waits, are kept in
// LastInternalError() and never escape into the event loop.
#include "net/NetErrors.h"
#include "net/NetVariant.h"

#include "core/VbError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kurvo {

enum SocketState : int32_t {
    StateClosed = 0,
    StateOpen = 1,
    StateListening = 2,
    StateResolvingHost = 4,
    StateHostResolved = 5,
    StateConnecting = 6,
    StateConnected = 7,
    StateClosing = 8,
    StateError = 9,
};

enum SocketProtocol : int32_t { ProtocolTcp = 0, ProtocolUdp = 1 };

// The events of a socket object. Every handler has an empty default body, so a listener
// overrides only what it needs. Handlers run on the UI thread, one at a time, and may call any
// method of the object, drop their reference to it, create other objects or run a nested
// event pass.
class CNetSocketEvents {
  public:
    virtual ~CNetSocketEvents() = default;

    // The peer closed an established connection.
    virtual void CloseSck() {}
    // An outgoing connection is established.
    virtual void Connect() {}
    // A connection arrives at a listening socket; requestID is the handle to pass to Accept.
    // The caller's address and port are in the listener's RemoteHostIP/RemotePort meanwhile.
    virtual void ConnectionRequest(int32_t /*requestID*/) {}
    // bytesTotal: the number of bytes that GetData can take now.
    virtual void DataArrival(int32_t /*bytesTotal*/) {}
    // An asynchronous failure; the state is already 9. number is the full error number (the
    // object's own 400xx numbers do not fit 16 bits; a 16-bit user substitutes its own).
    // Clearing cancelDisplay makes the object show description in a message box titled with
    // source, through modNetSocket::SetMessageBoxHook.
    virtual void Error(int32_t /*number*/, std::string& /*description*/, int32_t /*sCode*/,
                       const std::string& /*source*/, const std::string& /*helpFile*/,
                       int32_t /*helpContext*/, bool& /*cancelDisplay*/) {}
    // The send buffer has been handed to the system completely.
    virtual void SendComplete() {}
    // Raised when a flush stops on a full system buffer and when it empties the send buffer;
    // bytesSent counts this flush only.
    virtual void SendProgress(int32_t /*bytesSent*/, int32_t /*bytesRemaining*/) {}
};

class CNetSocket : public std::enable_shared_from_this<CNetSocket> {
  public:
    // Starts the socket library (counted); throws its start-up failure.
    static std::shared_ptr<CNetSocket> Create();
    ~CNetSocket();
    CNetSocket(const CNetSocket&) = delete;
    CNetSocket& operator=(const CNetSocket&) = delete;

    // Non-owning; nullptr stops the events. The listener must outlive the object or be unset.
    void SetEvents(CNetSocketEvents* events) { events_ = events; }

    // The registry's entry point: uMsg kMsgLookupDone or kMsgSocketEvent; lParam holds the
    // event code in its low word and the error number in its high word.
    void WndProc(int32_t uMsg, int32_t wParam, int32_t lParam);

    // Properties. A refused set throws kErrInvalidOperation, source "CNetSocket.<property>".
    int32_t RemotePort() const { return remotePort_; }
    void
    SetRemotePort(int32_t lngPort); // TCP only in state 0; outside 0..65535 throws kErrBadArgument
    const std::string& RemoteHost() const { return remoteHost_; }
    void SetRemoteHost(const std::string& strHost); // TCP only in state 0
    const std::string& RemoteHostIP() const { return remoteAddress_; }
    int32_t LocalPort() const { return boundPort_ != 0 ? boundPort_ : localPort_; }
    void SetLocalPort(int32_t lngPort); // only in state 0; outside 0..65535 throws kErrBadArgument
    SocketState State() const { return state_; }
    std::string LocalHostName() const;
    // Bound or listening: the address given to Bind ("0.0.0.0" for none). Any other socket the
    // system has bound (a connection): the address it uses. Else the host name's address.
    std::string LocalIP() const;
    int32_t BytesReceived() const; // TCP: bytes buffered; UDP: bytes of the waiting datagram
    int32_t SocketHandle() const { return handle_; }
    const std::string& Tag() const { return tag_; }
    void SetTag(const std::string& strTag) { tag_ = strTag; }
    SocketProtocol Protocol() const { return protocol_; }
    void SetProtocol(SocketProtocol enmProtocol); // only in state 0

    // Methods. An empty Variant stands for an argument that is not given.
    void CloseSck();
    // remoteHost: any value that reads as text; remotePort: a number or numeric text, 1..65535.
    void Connect(const Variant& remoteHost = {}, const Variant& remotePort = {});
    // localPort: number or numeric text 0..65535; localIP: dotted address or host name.
    void Bind(const Variant& localPort = {}, const Variant& localIP = {});
    void SendData(const Variant& data);

    // GetData/PeekData take bytes from the receive buffer (PeekData leaves them). The kind is
    // the destination's when it holds a value, else *varType when given, else byte array; the
    // kind used is written back to *varType. maxLen: nullptr = not given; pointing at nullopt
    // = given but not a number, overwritten with the number of bytes available.
    void GetData(Variant& data, std::optional<int32_t>* varType = nullptr,
                 std::optional<int32_t>* maxLen = nullptr);
    void PeekData(Variant& data, std::optional<int32_t>* varType = nullptr,
                  std::optional<int32_t>* maxLen = nullptr);
    // A destination declared as text: kind 8 whatever it holds.
    void GetData(std::string& text, std::optional<int32_t>* maxLen = nullptr);
    void PeekData(std::string& text, std::optional<int32_t>* maxLen = nullptr);

    void Listen();
    void Accept(int32_t requestID);

    // The object only holds an accepted connection until its owner takes it with Accept.
    bool IsAcceptHolder() const { return isAcceptHolder_; }
    // The last failure raised inside notification handling, where no caller was waiting.
    const std::optional<VbError>& LastInternalError() const { return lastInternalError_; }

  private:
    CNetSocket() = default;
    struct Releaser;
    void Released() { events_ = nullptr; }

    // Client path (CNetSocket.cpp).
    bool SocketExists();
    void ProcessOptions(int handle);
    std::optional<uint32_t> ResolveIfHostname(const std::string& host);
    void LookupCompleted(int32_t request, int32_t error);
    void ConnectToIP(uint32_t address, int32_t error);
    bool BindInternal(const Variant& localPort, const Variant& localIP);
    void PostSocket(int32_t event, int32_t error);
    void DestroySocket();
    void CancelLookups();
    // The caller of a connection into the remote members; all empty when it cannot be read.
    void GetPeerInfo(int handle);
    void SetPeerInfo(const void* sockaddrIn);
    void RaiseError(int32_t number, const std::string& source);
    void RecordInternal(const VbError& error);
    int32_t CheckedPort(const Variant& port, const char* source, int32_t lowest) const;

    // Data transfer (CNetSocketData.cpp).
    int32_t RecvDataToBuffer();
    void FlushSendBuffer();
    void SendBufferedData();
    void ReceiveInto(Variant& data, bool peek, std::optional<int32_t>* varType,
                     std::optional<int32_t>* maxLen, const char* source);
    void ReceiveText(std::string& text, bool peek, std::optional<int32_t>* maxLen,
                     const char* source);
    int32_t RecvData(Variant& data, bool peek, std::optional<int32_t>* varType,
                     std::optional<int32_t> maxLen);
    // RecvData for a text or a byte array: up to maxLen of the bytes received. With none to
    // take, data is made empty (an empty text where it held a text).
    int32_t RecvBytes(Variant& data, int32_t kind, bool peek, std::optional<int32_t> maxLen);
    Bytes TakeBytes(int32_t n, bool peek, int32_t& failure);

    // Listening, accepting, datagrams (CNetSocketListen.cpp).
    void IncomingConnection();
    void SendBufferedDataUDP();
    int32_t BytesWaiting() const;
    void DatagramReadable();
    void DropDatagram();
    Bytes TakeDatagram(int32_t n, bool peek, int32_t& failure);

    CNetSocketEvents* events_ = nullptr;
    int handle_ = -1;
    SocketState state_ = StateClosed;
    std::string tag_;
    std::string remoteHost_;
    int32_t remotePort_ = 0;
    std::string remoteAddress_;
    int32_t localPort_ = 0;
    int32_t boundPort_ = 0;
    std::string localAddress_;
    SocketProtocol protocol_ = ProtocolTcp;
    int32_t sendChunkSize_ = 0;
    int32_t receiveChunkSize_ = 0;
    std::string sendBuffer_;
    std::string receiveBuffer_;
    bool isAcceptHolder_ = false;
    std::vector<int32_t> pendingLookups_;
    std::optional<VbError> lastInternalError_;
};

} // namespace kurvo
