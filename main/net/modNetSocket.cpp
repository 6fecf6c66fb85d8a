#include "net/modNetSocket.h"
#include "net/CNetSocket.h"
#include "net/NetErrors.h"
#include "net/NetLoop.h"

#include "core/VbError.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <poll.h>

namespace kurvo::modNetSocket {

namespace {

using Owners = std::map<int32_t, CNetSocket*>;

int32_t g_libraryUsers = 0;
Owners g_sockets;
Owners g_lookups;
std::map<int32_t, std::shared_ptr<CNetSocket>> g_acceptHolders;
MessageBoxHook g_messageBoxHook;

CNetSocket* OwnerIn(const Owners& owners, int32_t handle) {
    const auto it = owners.find(handle);
    return it == owners.end() ? nullptr : it->second;
}

// Finished look-ups leave their entries until then.
void ForgetLookups() {
    g_lookups.clear();
    netloop::DropFinishedLookups();
}

} // namespace

void InitiateProcesses() {
    if (++g_libraryUsers > 1) return;
    // Starting means having the process-wide loop; its backend fd is the proof. A failed start
    // leaves the count raised, so later objects do not try again.
    if (netloop::BackendFd() < 0)
        ThrowSocketError(WSASYSNOTREADY, "modNetSocket.InitiateProcesses");
}

void FinalizeProcesses() {
    if (--g_libraryUsers == 0) {
        g_sockets.clear();
        ForgetLookups();
    }
}

void RegisterSocket(int32_t handle, CNetSocket* owner, bool wantEvents) {
    if (wantEvents) {
        if (const int error = netloop::Watch(handle); error != 0) {
            const int32_t number = WinsockErrorFromErrno(error);
            ThrowSocketError(number, "modNetSocket.RegisterSocket");
        }
    }
    g_sockets.emplace(handle, owner);
}

void UnregisterSocket(int32_t handle) {
    netloop::Unwatch(handle);
    g_sockets.erase(handle);
    if (g_sockets.empty()) ForgetLookups();
}

bool IsSocketRegistered(int32_t handle) {
    return g_sockets.contains(handle);
}

CNetSocket* SocketOwner(int32_t handle) {
    return OwnerIn(g_sockets, handle);
}

void SetSocketOwner(int32_t handle, CNetSocket* owner) {
    if (const auto it = g_sockets.find(handle); it != g_sockets.end()) it->second = owner;
}

void ForgetOwner(const CNetSocket* owner) {
    for (Owners* owners : {&g_sockets, &g_lookups})
        std::erase_if(*owners, [owner](const auto& entry) { return entry.second == owner; });
}

int32_t StartLookup(const std::string& host, CNetSocket* owner) {
    const int32_t request = netloop::StartLookup(host);
    if (request != 0) g_lookups.emplace(request, owner);
    return request;
}

std::optional<uint32_t> LookupAddress(int32_t request) {
    return netloop::TakeLookupAddress(request);
}

void UnregisterLookup(int32_t request) {
    netloop::CancelLookup(request);
    g_lookups.erase(request);
}

void RegisterAcceptHolder(int32_t handle) {
    auto holder = CNetSocket::Create();
    holder->Accept(handle);
    g_acceptHolders.emplace(handle, std::move(holder));
}

bool IsAcceptPending(int32_t handle) {
    return g_acceptHolders.contains(handle);
}

std::shared_ptr<CNetSocket> GetAcceptHolder(int32_t handle) {
    const auto it = g_acceptHolders.find(handle);
    return it == g_acceptHolders.end() ? nullptr : it->second;
}

void UnregisterAcceptHolder(int32_t handle) {
    // The holder may be destroyed by the erase; keep it until the registry is consistent.
    const auto holder = GetAcceptHolder(handle);
    g_acceptHolders.erase(handle);
}

int32_t PumpEvents(int timeoutMs) {
    if (!netloop::HasPending() && timeoutMs > 0) {
        const int libuvTimeout = netloop::BackendTimeout();
        pollfd p{netloop::BackendFd(), POLLIN, 0};
        poll(&p, 1, libuvTimeout < 0 ? timeoutMs : std::min(timeoutMs, libuvTimeout));
    }
    netloop::Collect();
    int32_t delivered = 0;
    while (DeliverNext())
        ++delivered;
    return delivered;
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return done();
        PumpEvents(static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    return true;
}

bool DeliverNext() {
    const auto n = netloop::PopNext();
    if (!n) return false;
    const Owners* owners = n->Message == kMsgLookupDone    ? &g_lookups
                           : n->Message == kMsgSocketEvent ? &g_sockets
                                                           : nullptr;
    // The search ends before the owner runs, so a handler may change the registry.
    if (CNetSocket* owner = owners ? OwnerIn(*owners, n->WParam) : nullptr)
        owner->WndProc(n->Message, n->WParam, n->LParam);
    return true;
}

void PostNotification(int32_t uMsg, int32_t wParam, int32_t lParam) {
    netloop::Post({uMsg, wParam, lParam});
}

void SetMessageBoxHook(MessageBoxHook hook) {
    g_messageBoxHook = std::move(hook);
}
void ShowMessageBox(const std::string& text, const std::string& title) {
    if (g_messageBoxHook) g_messageBoxHook(text, title);
}

int32_t LibraryUsers() {
    return g_libraryUsers;
}
int32_t RegisteredSockets() {
    return static_cast<int32_t>(g_sockets.size());
}
int32_t RegisteredLookups() {
    return static_cast<int32_t>(g_lookups.size());
}
int32_t PendingAccepts() {
    return static_cast<int32_t>(g_acceptHolders.size());
}

} // namespace kurvo::modNetSocket
