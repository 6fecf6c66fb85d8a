#pragma once
// The process-wide companion of the socket objects: the counted start and stop of the socket
// library, the dispatch tables that route each notification to the object that owns the
// socket or host look-up, the registry of accepted connections waiting for an owner, the
// error texts, and the event loop that collects socket readiness and delivers notifications.
//
// The loop: one libuv loop for the process. uv_run only collects readiness into a FIFO of
// notifications; delivery happens outside uv_run, one notification at a time, so a handler
// may run a nested pump (PumpEvents) or a modal dialog. A GUI drives it with NetQtDriver
// (kurvo_net_qt); tools and tests call PumpEvents / PumpUntil.
//
// Everything runs on one thread. Owners are identities only: no table keeps an owner alive;
// an object removes its entries before it is destroyed.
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
int32_t InitiateProcesses();
int32_t FinalizeProcesses();

// Adds (handle, owner) to the socket table (the first owner of a handle stays) and, with
// wantEvents, watches the socket for readable, writable, incoming connection, connect
// finished and closed. The first registration creates the message window.
bool RegisterSocket(int32_t handle, CNetSocket* owner, bool wantEvents);
// Never throws. Also stops watching the socket and drops its undelivered notifications; the
// registration that empties the registry destroys the message window and empties the tables.
void UnregisterSocket(int32_t handle);
bool IsSocketRegistered(int32_t handle);
void SetSocketOwner(int32_t handle, CNetSocket* owner);
// Removes every table entry of an owner; an object calls it as it is destroyed, so that no
// notification can reach it afterwards whatever path it took.
void ForgetOwner(const CNetSocket* owner);

// Starts an asynchronous IPv4 look-up of host; its completion arrives as kMsgLookupDone with
// the request handle in wParam and the error in the high word of lParam. 0: not started.
int32_t StartLookup(const std::string& host, CNetSocket* owner);
// The first address (network byte order) delivered by a finished look-up.
std::optional<uint32_t> LookupAddress(int32_t request);
// Cancels the look-up if it still runs and removes it from the look-up table: a cancelled
// look-up reaches no object.
void UnregisterLookup(int32_t request);

// Accepted connections that wait for an owner (a holder object per connection).
void RegisterAcceptHolder(int32_t handle);
bool IsAcceptPending(int32_t handle);
std::shared_ptr<CNetSocket> GetAcceptHolder(int32_t handle);
void UnregisterAcceptHolder(int32_t handle);

int32_t DestroyWinsockMessageWindow();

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
// The pieces a foreign event loop needs: the fd to watch for readability, the longest wait
// before CollectReady must run again (-1: none), collecting, and delivering one notification.
int BackendFd();
int BackendTimeout();
void CollectReady();
// Called when collecting is due before the next sleep on BackendFd: changes to what is watched
// reach the system only when CollectReady runs. nullptr: no hook.
void SetCollectDueHook(std::function<void()> hook);
bool DeliverNext(); // false when nothing was queued
bool HasPendingNotifications();
// Queues a notification as the socket library posts one; it is delivered like any other.
void PostNotification(int32_t uMsg, int32_t wParam, int32_t lParam);

// The message box shown after an Error event whose CancelDisplay was cleared. The GUI sets its
// MsgBox here; without a hook the box is not shown.
using MessageBoxHook = std::function<void(const std::string& text, const std::string& title)>;
void SetMessageBoxHook(MessageBoxHook hook);
void ShowMessageBox(const std::string& text, const std::string& title);

// Introspection of the registry for tools and tests.
int32_t LibraryUsers();
bool LibraryStarted();
int32_t MessageWindow();    // 0 when there is none; a new window gets a new number
int32_t WindowsCreated();   // message windows created so far by this process
int32_t SocketTableCount(); // slots in use or free; returns to 0 when the tables empty
int32_t LookupTableCount();
int32_t SocketSlot(int32_t handle); // 1-based slot of the handle, 0 when not in the table
CNetSocket* SocketOwner(int32_t handle);

} // namespace modNetSocket
} // namespace kurvo
