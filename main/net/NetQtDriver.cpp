#include "net/NetQtDriver.h"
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

NetQtDriver::NetQtDriver(QObject* parent)
    : QObject(parent),
      m_notifier(new QSocketNotifier(netloop::BackendFd(), QSocketNotifier::Read, this)),
      m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetQtDriver::Collect);
    connect(m_timer, &QTimer::timeout, this, &NetQtDriver::Collect);
    netloop::SetCollectDueHook([this] { m_timer->start(0); });
    Collect();
}

NetQtDriver::~NetQtDriver() {
    netloop::SetCollectDueHook(nullptr);
}

void NetQtDriver::Collect() {
    netloop::Collect();
    if (const int wait = netloop::BackendTimeout(); wait >= 0) m_timer->start(wait);
    ScheduleDelivery();
}

void NetQtDriver::ScheduleDelivery() {
    if (m_deliveryPosted || !netloop::HasPending()) return;
    m_deliveryPosted = true;
    QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));
}

bool NetQtDriver::event(QEvent* e) {
    if (e->type() != kDeliverEvent) return QObject::event(e);
    m_deliveryPosted = false;
    // The next delivery is posted before this one runs, so a nested event loop inside the
    // handler delivers it, in order.
    netloop::Collect();
    const bool more = netloop::HasPending();
    if (more) {
        m_deliveryPosted = true;
        QCoreApplication::postEvent(this, new QEvent(kDeliverEvent));
    }
    modNetSocket::DeliverNext();
    if (!more) ScheduleDelivery();
    return true;
}

} // namespace kurvo
