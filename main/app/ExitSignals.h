#pragma once
// The signals that ask a program to end (SIGTERM at log-out, SIGHUP from a closed terminal,
// SIGINT from Ctrl+C) turned into a call on the event loop. The handler itself only writes a
// byte to a pipe, which is all a signal handler may safely do; a second signal while the first
// is being handled ends the program at once.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class QWidget;

namespace kurvo {

class ExitSignals : public QObject {
  public:
    // onSignal runs on the event loop, once, after the first of the signals arrives.
    explicit ExitSignals(std::function<void()> onSignal);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

    // Whether onSignal has run. An event pass before the program's event loop starts (a
    // message box of start-up's) may run it; the loop's end it asks for is then lost, so the
    // program ends without starting the loop.
    bool Answered() const { return answered_; }

  private:
    std::function<void()> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool answered_ = false;
};

// The program's answer to them: the main window closed, which runs the exit sequence, then
// every event loop ended, those of open dialogs too, so that each unwinds and cleans up.
std::unique_ptr<ExitSignals> EndOnExitSignals(QWidget& mainWindow);

} // namespace kurvo
