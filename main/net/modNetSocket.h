#pragma once
// The process-wide companion of the socket objects: the counted start and stop of the socket
// library, the registry that routes each notification to the object that owns the socket or
// host look-up, the registry of accepted connections waiting for an owner, and the delivery of
// the notifications that the loop (NetLoop.h) collects.
//
// Delivery happens outside uv_run, one notification at a time, so a handler may run a nested
// pump (PumpEvents) or a modal dialog. A GUI drives the loop with NetQtDriver (kurvo_net_qt);
// tools and tests call PumpEvents / PumpUntil.
//
// Everything runs on one thread. Owners are identities only: no registry keeps an owner
// alive; an object removes its entries before it is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kurvo {

class CNetSocket;

namespace modNetSocket {

// The two notification kinds and, for the socket kind, the event codes (lParam low word).
inline constexpr int32_t kMsgLookupDone = 2048;
inline constexpr int32_t kMsgSocketEvent = 2049;
inline constexpr int32_t FD_READ = 1;
inline constexpr int32_t FD_WRITE = 2;
inline constexpr int32_t FD_ACCEPT = 8;
inline constexpr int32_t FD_CONNECT = 16;
inline constexpr int32_t FD_CLOSE = 32;

// Counted start and stop; every socket object calls them once at creation and destruction.
// InitiateProcesses throws when the library cannot start.
void InitiateProcesses();
void FinalizeProcesses();

// Registers (handle, owner); the first owner of a handle stays until SetSocketOwner. With
// wantEvents the socket is watched for readable, writable, incoming connection, connect
// finished and closed; a socket that cannot be watched is not registered (the error is thrown).
void RegisterSocket(int32_t handle, CNetSocket* owner, bool wantEvents);
// Never throws. Also stops watching the socket and drops its undelivered notifications; the
// call that empties the registry also forgets every look-up.
void UnregisterSocket(int32_t handle);
bool IsSocketRegistered(int32_t handle);
// nullptr when the handle is not registered.
CNetSocket* SocketOwner(int32_t handle);
void SetSocketOwner(int32_t handle, CNetSocket* owner);
// Removes every entry of an owner; an object calls it as it is destroyed, so that no
// notification can reach it afterwards whatever path it took.
void ForgetOwner(const CNetSocket* owner);

// Starts an asynchronous IPv4 look-up of host; its completion arrives as kMsgLookupDone with
// the request handle in wParam and the error in the high word of lParam. 0: not started. The
// entry stays after the look-up finished, until UnregisterLookup or the registry empties.
int32_t StartLookup(const std::string& host, CNetSocket* owner);
// The first address (network byte order) delivered by a finished look-up.
std::optional<uint32_t> LookupAddress(int32_t request);
// Cancels the look-up if it still runs and removes its entry: it reaches no object.
void UnregisterLookup(int32_t request);

// Accepted connections that wait for an owner (a holder object per connection).
void RegisterAcceptHolder(int32_t handle);
bool IsAcceptPending(int32_t handle);
std::shared_ptr<CNetSocket> GetAcceptHolder(int32_t handle);
void UnregisterAcceptHolder(int32_t handle);

inline uint16_t HiWord(int32_t value) {
    return static_cast<uint16_t>(uint32_t(value) >> 16);
}
inline uint16_t LoWord(int32_t value) {
    return static_cast<uint16_t>(uint32_t(value) & 0xFFFF);
}
inline int32_t MakeLParam(int32_t low, int32_t high) {
    return static_cast<int32_t>((uint32_t(high) << 16) | (uint32_t(low) & 0xFFFF));
}

// Delivery. PumpEvents waits at most timeoutMs (0: not at all) for socket activity unless
// notifications are already queued, collects what is ready and delivers every queued
// notification; it gives the number delivered. PumpUntil pumps until done() is true or
// timeoutMs has passed, and gives done().
int32_t PumpEvents(int timeoutMs);
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
// Delivers the first queued notification to its owner; false when nothing was queued.
bool DeliverNext();
// Queues a notification as the socket library posts one; it is delivered like any other.
void PostNotification(int32_t uMsg, int32_t wParam, int32_t lParam);

// The message box shown after an Error event whose CancelDisplay was cleared. The GUI sets its
// MsgBox here; without a hook the box is not shown.
using MessageBoxHook = std::function<void(const std::string& text, const std::string& title)>;
void SetMessageBoxHook(MessageBoxHook hook);
void ShowMessageBox(const std::string& text, const std::string& title);

// What is alive and registered, for tools and tests: all 0 once every socket object is gone.
int32_t LibraryUsers();
int32_t RegisteredSockets();
int32_t RegisteredLookups();
int32_t PendingAccepts();

} // namespace modNetSocket
} // namespace kurvo
