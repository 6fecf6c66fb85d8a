#pragma once
// Helpers of the widget tests: bounded waits, acting in a modal dialog the way a person would,
// and readable QStrings in failure messages.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kurvo::test {

// Waits (bounded) until the condition holds, letting events run meanwhile.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Arms the action for the next modal dialog of type D; call it before the code that shows it.
// It looks for the dialog from a timer, so the action also reaches a dialog that opens inside
// the event loop of another one. A dialog that never shows, or stays open after the action,
// fails the test after a few seconds instead of hanging it.
template <class D> void WhenModal(std::function<void(D&)> act) {
    auto* poll = new QTimer(QApplication::instance());
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, act = std::move(act)] {
        D* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() <= 5000) return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (!dialog) {
            ADD_FAILURE() << "the expected dialog did not open";
            return;
        }
        act(*dialog);
        QTimer::singleShot(5000, dialog, [dialog] {
            if (!dialog->isVisible()) return;
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        });
    });
    poll->start(10);
}

} // namespace kurvo::test
