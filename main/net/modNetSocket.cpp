#include "net/modNetSocket.h"
#include "net/CNetSocket.h"
#include "net/NetErrors.h"
#include "net/NetLoop.h"

#include "core/VbError.h"

#include <map>
#include <optional>
#include <vector>

namespace kurvo::modNetSocket {

namespace {

// The dispatcher's view: parallel 1-based slots (stored 0-based) with -1 marking a free slot.
struct DispatchTable {
    std::vector<int32_t> Handles;
    std::vector<CNetSocket*> Owners;

    void Add(int32_t handle, CNetSocket* owner) {
        for (size_t i = 0; i < Handles.size(); ++i) {
            if (Handles[i] == -1) {
                Handles[i] = handle;
                Owners[i] = owner;
                return;
            }
            if (Handles[i] == handle) return;
        }
        Handles.push_back(handle);
        Owners.push_back(owner);
    }
    std::optional<size_t> Find(int32_t handle) const {
        for (size_t i = 0; i < Handles.size(); ++i)
            if (Handles[i] == handle) return i;
        return std::nullopt;
    }
    void Remove(int32_t handle) {
        if (auto i = Find(handle)) {
            Handles[*i] = -1;
            Owners[*i] = nullptr;
        }
    }
    void ForgetOwner(const CNetSocket* owner) {
        for (size_t i = 0; i < Owners.size(); ++i)
            if (Owners[i] == owner) {
                Handles[i] = -1;
                Owners[i] = nullptr;
            }
    }
    CNetSocket* OwnerOf(int32_t handle) const {
        auto i = Find(handle);
        return i ? Owners[*i] : nullptr;
    }
    void Clear() {
        Handles.clear();
        Owners.clear();
    }
};

int32_t g_libraryUsers = 0;
bool g_libraryStarted = false;
int32_t g_messageWindow = 0;
int32_t g_windowsCreated = 0;
std::optional<std::map<int32_t, CNetSocket*>> g_socketRegistry;
std::optional<std::map<int32_t, std::shared_ptr<CNetSocket>>> g_acceptRegistry;
DispatchTable g_sockets;
DispatchTable g_lookups;
MessageBoxHook g_messageBoxHook;

void CreateMessageWindow() {
    g_messageWindow = ++g_windowsCreated;
}

void DetachDispatcher() {
    g_sockets.Clear();
    g_lookups.Clear();
    netloop::DropFinishedLookups();
}

} // namespace

int32_t InitiateProcesses() {
    ++g_libraryUsers;
    if (g_libraryStarted) return 0;
    g_libraryStarted = true;
    // Starting means having the process-wide loop; its backend fd is the proof.
    if (netloop::BackendFd() < 0)
        throw VbError(WSASYSNOTREADY, "modNetSocket.InitiateProcesses", ErrorText(WSASYSNOTREADY));
    return 0;
}

int32_t FinalizeProcesses() {
    --g_libraryUsers;
    if (g_libraryStarted && g_libraryUsers == 0) {
        DetachDispatcher();
        g_libraryStarted = false;
    }
    return 0;
}

bool RegisterSocket(int32_t handle, CNetSocket* owner, bool wantEvents) {
    if (!g_socketRegistry) {
        g_socketRegistry.emplace();
        CreateMessageWindow();
    }
    g_sockets.Add(handle, owner);
    if (wantEvents) {
        if (const int error = netloop::Watch(handle); error != 0) {
            const int32_t number = WinsockErrorFromErrno(error);
            throw VbError(number, "modNetSocket.RegisterSocket", ErrorText(number));
        }
    }
    g_socketRegistry->emplace(handle, owner);
    return true;
}

void UnregisterSocket(int32_t handle) {
    netloop::Unwatch(handle);
    g_sockets.Remove(handle);
    if (g_socketRegistry) g_socketRegistry->erase(handle);
    if (!g_socketRegistry || g_socketRegistry->empty()) {
        g_socketRegistry.reset();
        DetachDispatcher();
        DestroyWinsockMessageWindow();
    }
}

bool IsSocketRegistered(int32_t handle) {
    return g_socketRegistry && g_socketRegistry->contains(handle);
}

void SetSocketOwner(int32_t handle, CNetSocket* owner) {
    if (auto i = g_sockets.Find(handle)) g_sockets.Owners[*i] = owner;
    if (g_socketRegistry) {
        if (auto it = g_socketRegistry->find(handle); it != g_socketRegistry->end())
            it->second = owner;
    }
}

int32_t StartLookup(const std::string& host, CNetSocket* owner) {
    const int32_t request = netloop::StartLookup(host);
    if (request != 0) g_lookups.Add(request, owner);
    return request;
}

std::optional<uint32_t> LookupAddress(int32_t request) {
    return netloop::TakeLookupAddress(request);
}

void UnregisterLookup(int32_t request) {
    netloop::CancelLookup(request);
    g_lookups.Remove(request);
}

void RegisterAcceptHolder(int32_t handle) {
    if (!g_acceptRegistry) g_acceptRegistry.emplace();
    auto holder = CNetSocket::Create();
    holder->Accept(handle);
    g_acceptRegistry->emplace(handle, std::move(holder));
}

bool IsAcceptPending(int32_t handle) {
    return g_acceptRegistry && g_acceptRegistry->contains(handle);
}

std::shared_ptr<CNetSocket> GetAcceptHolder(int32_t handle) {
    if (!g_acceptRegistry) return nullptr;
    auto it = g_acceptRegistry->find(handle);
    return it == g_acceptRegistry->end() ? nullptr : it->second;
}

void UnregisterAcceptHolder(int32_t handle) {
    if (!g_acceptRegistry) return;
    // The holder may be destroyed by the erase; keep it until the registry is consistent.
    auto holder = GetAcceptHolder(handle);
    g_acceptRegistry->erase(handle);
    if (g_acceptRegistry->empty()) g_acceptRegistry.reset();
}

int32_t DestroyWinsockMessageWindow() {
    g_messageWindow = 0;
    return 0;
}

void ForgetOwner(const CNetSocket* owner) {
    g_sockets.ForgetOwner(owner);
    g_lookups.ForgetOwner(owner);
}

bool DeliverNext() {
    const auto n = netloop::PopNext();
    if (!n) return false;
    const DispatchTable* table = n->Message == kMsgLookupDone    ? &g_lookups
                                 : n->Message == kMsgSocketEvent ? &g_sockets
                                                                 : nullptr;
    if (!table) return true;
    if (CNetSocket* owner = table->OwnerOf(n->WParam))
        owner->WndProc(g_messageWindow, n->Message, n->WParam, n->LParam);
    return true;
}

bool HasPendingNotifications() {
    return netloop::HasPending();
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
bool LibraryStarted() {
    return g_libraryStarted;
}
int32_t MessageWindow() {
    return g_messageWindow;
}
int32_t WindowsCreated() {
    return g_windowsCreated;
}
int32_t SocketTableCount() {
    return static_cast<int32_t>(g_sockets.Handles.size());
}
int32_t LookupTableCount() {
    return static_cast<int32_t>(g_lookups.Handles.size());
}
int32_t SocketSlot(int32_t handle) {
    auto i = g_sockets.Find(handle);
    return i ? static_cast<int32_t>(*i) + 1 : 0;
}
CNetSocket* SocketOwner(int32_t handle) {
    return g_sockets.OwnerOf(handle);
}

} // namespace kurvo::modNetSocket
