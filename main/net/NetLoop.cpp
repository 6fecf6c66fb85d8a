#include "net/NetLoop.h"
#include "net/NetErrors.h"
#include "net/modNetSocket.h"

#include <cerrno>
#include <deque>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unordered_map>
#include <uv.h>

namespace kurvo::netloop {

namespace {

using namespace modNetSocket;

struct Watcher {
    uv_poll_t Poll;
    int Fd;
    bool Datagram = false;
    bool Listening = false;
    bool Connecting = false;
    bool ReadArmed = false;
    bool WriteArmed = false;
    int Mask = 0;
};

struct Lookup {
    uv_getaddrinfo_t Request;
    int32_t Id;
    bool Cancelled = false;
};

uv_loop_t* TheLoop() {
    static uv_loop_t* loop = [] {
        auto* l = new uv_loop_t;
        uv_loop_init(l);
        return l;
    }();
    return loop;
}

std::deque<Notification> g_queue;
std::unordered_map<int, Watcher*> g_watchers;
std::unordered_map<int32_t, Lookup*> g_runningLookups;
std::unordered_map<int32_t, uint32_t> g_lookupAddresses;
int32_t g_nextLookupId = 1;
int32_t g_lastLookupStartError = 0;
std::function<void()> g_collectDue;

void CollectDue() {
    if (g_collectDue) g_collectDue();
}

void PostSocketEvent(int fd, int32_t event, int32_t error) {
    Post({kMsgSocketEvent, fd, MakeLParam(event, error)});
}

void OnPoll(uv_poll_t* handle, int status, int events);

void Rearm(Watcher& w, bool force = false) {
    const int mask =
        (w.ReadArmed ? UV_READABLE : 0) | (w.WriteArmed || w.Connecting ? UV_WRITABLE : 0);
    if (mask == w.Mask && !force) return;
    w.Mask = mask;
    if (mask == 0)
        uv_poll_stop(&w.Poll);
    else
        uv_poll_start(&w.Poll, mask, OnPoll);
    CollectDue();
}

int32_t PendingSocketError(int fd) {
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    return error == 0 ? 0 : WinsockErrorFromErrno(error);
}

void ReadableReady(Watcher& w) {
    w.ReadArmed = false;
    if (w.Listening) return PostSocketEvent(w.Fd, FD_ACCEPT, 0);
    if (w.Datagram) return PostSocketEvent(w.Fd, FD_READ, 0);
    char probe;
    const ssize_t n = recv(w.Fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return PostSocketEvent(w.Fd, FD_READ, 0);
    if (n == 0) return PostSocketEvent(w.Fd, FD_CLOSE, 0);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        w.ReadArmed = true;
        return;
    }
    PostSocketEvent(w.Fd, FD_CLOSE, WinsockErrorFromErrno(errno));
}

void OnPoll(uv_poll_t* handle, int status, int events) {
    Watcher& w = *static_cast<Watcher*>(handle->data);
    // On an error condition libuv has stopped the handle and reports no events: let every
    // armed interest look at the socket itself, which tells the error.
    if (status < 0) events = UV_READABLE | UV_WRITABLE;
    if (w.Connecting && (events & UV_WRITABLE)) {
        w.Connecting = false;
        const int32_t error = PendingSocketError(w.Fd);
        w.ReadArmed = error == 0;
        PostSocketEvent(w.Fd, FD_CONNECT, error);
    }
    if (w.ReadArmed && (events & UV_READABLE)) ReadableReady(w);
    if (w.WriteArmed && (events & UV_WRITABLE)) {
        w.WriteArmed = false;
        PostSocketEvent(w.Fd, FD_WRITE, 0);
    }
    Rearm(w, status < 0);
}

Watcher* Find(int fd) {
    auto it = g_watchers.find(fd);
    return it == g_watchers.end() ? nullptr : it->second;
}

void OnLookup(uv_getaddrinfo_t* request, int status, addrinfo* result) {
    auto* lookup = static_cast<Lookup*>(request->data);
    if (!lookup->Cancelled && status != UV_ECANCELED) {
        g_runningLookups.erase(lookup->Id);
        int32_t error = status == 0 ? 0 : WinsockErrorFromLookup(status);
        if (error == 0) {
            error = WSANO_DATA;
            for (const addrinfo* a = result; a; a = a->ai_next) {
                if (a->ai_family != AF_INET) continue;
                g_lookupAddresses[lookup->Id] =
                    reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
                error = 0;
                break;
            }
        }
        Post({kMsgLookupDone, lookup->Id, MakeLParam(0, error)});
    }
    uv_freeaddrinfo(result);
    delete lookup;
}

} // namespace

void Post(const Notification& n) {
    g_queue.push_back(n);
}

std::optional<Notification> PopNext() {
    if (g_queue.empty()) return std::nullopt;
    Notification n = g_queue.front();
    g_queue.pop_front();
    return n;
}

bool HasPending() {
    return !g_queue.empty();
}

int Watch(int fd) {
    if (Find(fd)) return 0;
    auto* w = new Watcher{};
    w->Fd = fd;
    if (const int rc = uv_poll_init_socket(TheLoop(), &w->Poll, fd); rc != 0) {
        delete w;
        return -rc;
    }
    w->Poll.data = w;
    g_watchers[fd] = w;
    int type = 0;
    socklen_t len = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len);
    w->Datagram = type == SOCK_DGRAM;
    sockaddr_in peer{};
    len = sizeof peer;
    w->ReadArmed = w->Datagram || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0;
    Rearm(*w);
    return 0;
}

void Unwatch(int fd) {
    std::erase_if(g_queue, [fd](const Notification& n) {
        return n.Message == kMsgSocketEvent && n.WParam == fd;
    });
    Watcher* w = Find(fd);
    if (!w) return;
    g_watchers.erase(fd);
    uv_close(reinterpret_cast<uv_handle_t*>(&w->Poll),
             [](uv_handle_t* h) { delete static_cast<Watcher*>(h->data); });
    CollectDue();
}

void ExpectConnect(int fd) {
    if (Watcher* w = Find(fd)) {
        w->Connecting = true;
        Rearm(*w);
    }
}

void ExpectListen(int fd) {
    if (Watcher* w = Find(fd)) {
        w->Listening = true;
        w->ReadArmed = true;
        Rearm(*w);
    }
}

void ReadTaken(int fd) {
    if (Watcher* w = Find(fd); w && !w->Connecting) {
        w->ReadArmed = true;
        Rearm(*w);
    }
}

void SendBlocked(int fd) {
    if (Watcher* w = Find(fd)) {
        w->WriteArmed = true;
        Rearm(*w);
    }
}

int32_t StartLookup(const std::string& host) {
    auto* lookup = new Lookup{};
    lookup->Id = g_nextLookupId++;
    lookup->Request.data = lookup;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (const int rc =
            uv_getaddrinfo(TheLoop(), &lookup->Request, OnLookup, host.c_str(), nullptr, &hints);
        rc != 0) {
        g_lastLookupStartError = WinsockErrorFromLookup(rc);
        delete lookup;
        return 0;
    }
    g_runningLookups[lookup->Id] = lookup;
    CollectDue();
    return lookup->Id;
}

int32_t LastLookupStartError() {
    return g_lastLookupStartError;
}

std::optional<uint32_t> TakeLookupAddress(int32_t request) {
    auto it = g_lookupAddresses.find(request);
    if (it == g_lookupAddresses.end()) return std::nullopt;
    const uint32_t address = it->second;
    g_lookupAddresses.erase(it);
    return address;
}

void CancelLookup(int32_t request) {
    g_lookupAddresses.erase(request);
    auto it = g_runningLookups.find(request);
    if (it == g_runningLookups.end()) return;
    it->second->Cancelled = true;
    uv_cancel(reinterpret_cast<uv_req_t*>(&it->second->Request));
    g_runningLookups.erase(it);
}

void DropFinishedLookups() {
    g_lookupAddresses.clear();
}

int BackendFd() {
    return uv_backend_fd(TheLoop());
}
int BackendTimeout() {
    // libuv answers 0 for a loop with nothing active (uv_run would return at once); here that
    // means there is nothing to wait for, not that collecting is due again at once.
    uv_loop_t* loop = TheLoop();
    return uv_loop_alive(loop) ? uv_backend_timeout(loop) : -1;
}
void Collect() {
    uv_run(TheLoop(), UV_RUN_NOWAIT);
}
void SetCollectDueHook(std::function<void()> hook) {
    g_collectDue = std::move(hook);
}

} // namespace kurvo::netloop
