#pragma once
// Drives the socket loop from the Qt event loop: a QSocketNotifier on the libuv backend fd
// and a timer for its timeout (started at once when a change to what is watched is due)
// collect readiness; queued notifications are delivered one per posted event, so a nested
// event loop inside a handler (a modal dialog, processEvents) goes on delivering the next
// notifications in order. The GUI creates one for the application, through UseNetworkInGui.
#include <QObject>

class QSocketNotifier;
class QTimer;

namespace kurvo {

class MessagePrompts;

// Lets the Qt event loop drive the socket layer (one driver for the application) and shows the
// socket layer's message boxes through prompts, which must outlive the layer's use. The main
// window calls it with the program's prompts; so may tests, with theirs.
void UseNetworkInGui(MessagePrompts& prompts);

class NetQtDriver : public QObject {
    Q_OBJECT
  public:
    explicit NetQtDriver(QObject* parent = nullptr);
    ~NetQtDriver() override;

  protected:
    bool event(QEvent* e) override;

  private:
    void Collect();
    void ScheduleDelivery();

    QSocketNotifier* notifier_;
    QTimer* timer_;
    bool deliveryPosted_ = false;
};

} // namespace kurvo
