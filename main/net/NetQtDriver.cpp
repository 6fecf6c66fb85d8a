#include "net/NetQtDriver.h"
#include "core/MessagePrompts.h"
#include "net/NetLoop.h"
#include "net/modNetSocket.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

namespace kurvo {

namespace {
const QEvent::Type kDeliverEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

void UseNetworkInGui(MessagePrompts& prompts) {
    [[maybe_unused]] static const NetQtDriver* const driver =
        new NetQtDriver(QCoreApplication::instance());
    modNetSocket::SetMessageBoxHook([&prompts](const std::string& text, const std::string& title) {
        prompts.Message(text, vbOKOnly, title);
    });
}

NetQtDriver::NetQtDriver(QObject* parent)
    : QObject(parent),
      notifier_(new QSocketNotifier(netloop::BackendFd(), QSocketNotifier::Read, this)),
      timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    connect(notifier_, &QSocketNotifier::activated, this, &NetQtDriver::Collect);
    connect(timer_, &QTimer::timeout, this, &NetQtDriver::Collect);
    netloop::SetCollectDueHook([this] { timer_->start(0); });
    Collect();
}

NetQtDriver::~NetQtDriver() {
    netloop::SetCollectDueHook(nullptr);
}

void NetQtDriver::Collect() {
    netloop::Collect();
    if (const int wait = netloop::BackendTimeout(); wait >= 0) timer_->start(wait);
    ScheduleDelivery();
}

void NetQtDriver::ScheduleDelivery() {
    if (deliveryPosted_ || !netloop::HasPending()) return;
    deliveryPosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));
}

bool NetQtDriver::event(QEvent* e) {
    if (e->type() != kDeliverEvent) return QObject::event(e);
    deliveryPosted_ = false;
    // The next delivery is posted before this one runs, so a nested event loop inside the
    // handler delivers it, in order.
    netloop::Collect();
    const bool more = netloop::HasPending();
    if (more) {
        deliveryPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));
    }
    modNetSocket::DeliverNext();
    if (!more) ScheduleDelivery();
    return true;
}

} // namespace kurvo
