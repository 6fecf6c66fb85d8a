// Start-up to the first shown window, on the X display that DISPLAY names (Xvfb, without a window
// manager): each program is started in turn, the time to the map of its first top-level window
// is taken, and the program is killed. Prints the least and the median of each, and their
// ratios. Usage: kurvo-startup-bench ROUNDS PROGRAM_A PROGRAM_B
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the start of program to the map of its first top-level window; -1 when it
// ended first or took longer than 10 s.
double TimeToWindow(xcb_connection_t* x, xcb_window_t root, const char* program) {
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    double taken = -1;
    const int fd = xcb_get_file_descriptor(x);
    while (Clock::now() - start < std::chrono::seconds(10) && taken < 0) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const auto type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY &&
                reinterpret_cast<xcb_map_notify_event_t*>(event)->event == root &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect)
                taken = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::free(event);
        }
        if (taken >= 0 || waitpid(child, nullptr, WNOHANG) == child) break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 1000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return taken;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ROUNDS PROGRAM_A PROGRAM_B\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);
    std::vector<double> a, b;
    for (int round = 0; round < std::atoi(argv[1]); ++round) {
        a.push_back(TimeToWindow(x, root, argv[2]));
        b.push_back(TimeToWindow(x, root, argv[3]));
    }
    const auto least = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("first window: %s least %.1f ms, median %.1f ms; %s least %.1f ms, median %.1f "
                "ms; ratio least %.2f, median %.2f\n",
                argv[2], least(a), median(a), argv[3], least(b), median(b), least(a) / least(b),
                median(a) / median(b));
    xcb_disconnect(x);
    return 0;
}
