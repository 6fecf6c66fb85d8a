#include "widgets/ElidingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace kurvo {

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // A status text may hold anything a file or a server said; none of it is markup.
    setTextFormat(Qt::PlainText);
}

QString ElidingLabel::ShownText() const {
    const int room = contentsRect().width() - 2 * margin();
    return fontMetrics().elidedText(text(), Qt::ElideRight, room);
}

bool ElidingLabel::event(QEvent* event) {
    // Asked when the pointer rests on the label, so the tip follows every change of text,
    // size and font.
    if (event->type() == QEvent::ToolTip) setToolTip(ShownText() == text() ? QString() : text());
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                          palette(), isEnabled(), ShownText(), foregroundRole());
}

} // namespace kurvo
