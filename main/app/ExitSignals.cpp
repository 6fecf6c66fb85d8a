#include "app/ExitSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kurvo {
namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_received{false};

extern "C" void OnExitSignal(int signal) {
    if (g_received.exchange(true)) {
        // The exit sequence is already running: the sender insists, so end as it asks.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

ExitSignals::ExitSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe2 failed");
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        while (read(g_pipe[0], &byte, 1) == 1) {
        }
        notifier_->setEnabled(false);
        answered_ = true;
        onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

ExitSignals::~ExitSignals() {
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    close(g_pipe[0]);
    close(g_pipe[1]);
}

std::unique_ptr<ExitSignals> EndOnExitSignals(QWidget& mainWindow) {
    return std::make_unique<ExitSignals>([&mainWindow] {
        mainWindow.close();
        QApplication::exit(0);
    });
}

} // namespace kurvo
