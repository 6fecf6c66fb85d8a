#pragma once
// Drives a dialog as a person does: through the window's own mouse and key events, so that
// events reach whatever widget lies under the pointer or has the focus.
#include "QtTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace kurvo::test {

inline QWindow* WindowOf(QWidget* widget) {
    return widget->window()->windowHandle();
}

inline QPoint InWindow(QWidget* widget, QPoint pos) {
    return widget->mapTo(widget->window(), pos);
}

inline void Click(QWidget* widget, QPoint pos = {}) {
    if (pos.isNull()) pos = widget->rect().center();
    QTest::mouseClick(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

inline void DoubleClick(QWidget* widget, QPoint pos) {
    QTest::mouseDClick(WindowOf(widget), Qt::LeftButton, {}, InWindow(widget, pos));
}

// Keys go to the widget that has the focus, as the window would send them.
inline QWidget* KeyTarget() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : QApplication::activeWindow();
}

inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(KeyTarget(), key, modifiers);
}

// Characters outside ASCII arrive as text without a key code, as from an input method.
inline void Type(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(KeyTarget(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, KeyTarget(), Qt::Key_unknown, QString(c), {});
    }
}

// Clicks into the box, selects what it holds and types the text over it.
inline void TypeInto(QLineEdit* box, const QString& text) {
    Click(box);
    Key(Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        Key(Qt::Key_Delete);
    else
        Type(text);
}

// Shows the dialog as exec() would and waits until it is the active window.
inline void Open(QWidget* dialog) {
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
}

} // namespace kurvo::test
