/*
 * Draws a character and its speech balloon as a frameless window cut to their outline. The
 * balloon, the current frame and the remaining rise are the shared state: Relayout turns them into
 * size and mask, paintEvent draws from the same values, so a change to one of them must be
 * followed by Relayout. One timer drives Tick for the rise and the speaking pictures; a second
 * takes the balloon down a while after EndSpeaking. The owner's minimising and restoring arrive
 * through the event filter.
 */
#include "narration/CharacterWindow.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace kurvo {
namespace {

constexpr int kBalloonWidth = 190;
constexpr int kPadding = 8;
constexpr int kTail = 14;
constexpr int kGap = 8; // between the main window and the character
constexpr int kTickMs = 60;

// Measuring in SetBalloon and drawing in paintEvent must use this same font, or the text would
// wrap differently from the box made for it.
QFont BalloonFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

// The balloon's outline: a rounded box with a tail pointing down at the character.
QPainterPath BalloonPath(const QRect& box, int tailX) {
    QPainterPath path;
    // The half pixel inset centres the one pixel outline on whole pixels and keeps it inside the
    // box.
    path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    QPainterPath tail;
    const qreal bottom = box.bottom() + 0.5;
    // The tail starts two pixels inside the box so that the union leaves no line between them.
    tail.moveTo(tailX - 7, bottom - 2);
    tail.lineTo(tailX + 7, bottom - 2);
    tail.lineTo(tailX - 2, bottom + kTail);
    tail.closeSubpath();
    return path.united(tail);
}

} // namespace

// No parent widget: the narrator owns the window, which must not go with its owner's children.
// The owner becomes its transient parent when it appears.
CharacterWindow::CharacterWindow(Character character, QWidget* owner)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      character_(std::move(character)), owner_(owner ? owner->window() : nullptr) {
    setObjectName("CharacterWindow");
    setWindowTitle(character_.Name);
    setAttribute(Qt::WA_ShowWithoutActivating);
    animation_.setInterval(kTickMs);
    connect(&animation_, &QTimer::timeout, this, &CharacterWindow::Tick);
    linger_.setSingleShot(true);
    linger_.setInterval(kBalloonLingerMs);
    connect(&linger_, &QTimer::timeout, this, &CharacterWindow::HideBalloon);
    for (const QImage& frame : character_.Frames)
        frameShapes_.emplace_back(QBitmap::fromImage(frame.createAlphaMask()));
    if (owner_) owner_->installEventFilter(this);
    // Appear places the window by its width and height, so it needs a size before then.
    Relayout();
}

QSize CharacterWindow::PictureSize() const {
    return character_.Frames.empty() ? QSize(1, 1) : character_.Frames[0].size();
}

void CharacterWindow::SetBalloon(const QString& text, bool shown) {
    balloonText_ = text;
    balloon_ = {};
    if (!shown) return;
    const QFontMetrics metrics(BalloonFont());
    // Only the height is open: the text wraps at 190 - 16 = 174 pixels, and two lines measuring 32
    // make a balloon 48 high. Even an empty text gives a box that is not null, so it counts as
    // shown.
    const QRect laidOut = metrics.boundingRect(QRect(0, 0, kBalloonWidth - 2 * kPadding, 10000),
                                               Qt::TextWordWrap, text);
    balloon_ = {0, 0, kBalloonWidth, laidOut.height() + 2 * kPadding};
}

QRect CharacterWindow::PictureRect() const {
    // The tail fills the space between: under a balloon 48 high the picture starts at 62.
    const int top = balloon_.isNull() ? 0 : balloon_.height() + kTail;
    return {QPoint(0, top), PictureSize()};
}

void CharacterWindow::Relayout() {
    const QRect picture = PictureRect();
    const QRect& balloon = balloon_;
    const QSize size(std::max(picture.width(), balloon.width()), picture.bottom() + 1);
    // Read before the resize, which keeps the top left corner. With the bottom at 499 and a new
    // height of 190 the window moves to y = 310, so the character stays put while the balloon
    // grows upwards.
    const int bottom = geometry().bottom();
    if (size != this->size()) {
        setFixedSize(size);
        if (isVisible()) move(x(), bottom - size.height() + 1);
    }
    // The picture is shifted down by the remaining rise and cut at its own rectangle, so the
    // character seems to come up from behind the window's bottom edge.
    QRegion shape;
    if (!frameShapes_.empty())
        shape = frameShapes_[frame_]
                    .translated(picture.topLeft() + QPoint(0, rise_))
                    .intersected(picture);
    if (!balloon.isNull())
        shape += QRegion(BalloonPath(balloon, picture.width() / 2).toFillPolygon().toPolygon());
    // At the start of the rise nothing of the picture is inside its rectangle. One pixel stands
    // in, because an empty region would mean no mask at all.
    if (shape.isEmpty()) shape = QRegion(0, 0, 1, 1);
    if (shape != mask()) setMask(shape);
    update();
}

void CharacterWindow::Appear(std::optional<QPoint> place) {
    const QWidget* beside = owner_.data();
    if (place) {
        move(place->x(), place->y() - height() + 1);
    } else if (beside) {
        const QRect main = beside->frameGeometry();
        const QScreen* screen =
            beside->screen() ? beside->screen() : QGuiApplication::primaryScreen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        // With the owner's right edge at 799 the character starts at 808; if it would pass the
        // screen's usable area it goes to the left, but not beyond that area's left edge.
        int left = main.right() + 1 + kGap;
        if (room.isValid() && left + width() > room.right() + 1)
            left = std::max(room.left(), main.left() - kGap - width());
        move(left, main.bottom() - height() + 1);
    }
    // A rise of the full height, set before the window is shown, hides the picture at first;
    // calling Appear again repeats the rise.
    rise_ = PictureSize().height();
    frame_ = 0;
    Relayout();
    if (owner_) {
        winId(); // both native windows must exist to be tied together
        owner_->winId();
        windowHandle()->setTransientParent(owner_->windowHandle());
    }
    hiddenWithOwner_ = false;
    if (owner_ && owner_->isMinimized()) {
        hiddenWithOwner_ = true; // comes up with its owner
    } else {
        show();
        raise();
    }
    animation_.start();
}

bool CharacterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::WindowStateChange) {
        // Only a window that was visible is marked, so restoring the owner does not bring up one
        // that had not been shown.
        if (owner_->isMinimized() && isVisible()) {
            hiddenWithOwner_ = true;
            hide();
        } else if (!owner_->isMinimized() && hiddenWithOwner_) {
            hiddenWithOwner_ = false;
            show();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CharacterWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The pointer's offset from the window's corner stays fixed during the drag: gripped at (50,
    // 100), a pointer at (520, 410) puts the window at (470, 310).
    grip_ = event->globalPosition().toPoint() - pos();
}

void CharacterWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!grip_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - *grip_);
}

void CharacterWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !grip_) return QWidget::mouseReleaseEvent(event);
    grip_.reset();
    // The bottom left corner is what Appear takes back, and unlike the top it does not depend on
    // whether a balloon is up.
    emit Dragged(geometry().bottomLeft());
}

void CharacterWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setObjectName("mnuCharacter");
    const QAction* hideAction = menu.addAction("Hide");
    // A dismissed menu gives null, which matches no action. The menu is still alive here as a
    // child of this window, so a receiver must not delete the window directly from the signal.
    if (menu.exec(event->globalPos()) == hideAction) emit HideRequested();
}

void CharacterWindow::BeginSpeaking(const QString& text) {
    // Otherwise the timer left from the previous speech would take down the new balloon.
    linger_.stop();
    speaking_ = true;
    SetBalloon(text, true);
    Relayout();
    animation_.start();
}

void CharacterWindow::EndSpeaking() {
    speaking_ = false;
    frame_ = 0;
    Relayout();
    if (BalloonShown()) linger_.start();
}

void CharacterWindow::HideBalloon() {
    SetBalloon({}, false);
    Relayout();
}

void CharacterWindow::Tick() {
    ++ticks_;
    // A sixth of the height each tick, at least one pixel: a picture 128 high moves 21 at a time
    // and stands after 7 ticks, about 420 ms.
    if (rise_ > 0) rise_ = std::max(0, rise_ - std::max(1, PictureSize().height() / 6));
    // While speaking, a new picture every other tick: the mouth moves at about 8 a second.
    if (speaking_ && ticks_ % 2 == 0) frame_ = (frame_ + 1) % character_.Frames.size();
    // With nothing left to move the timer stops itself; Appear and BeginSpeaking start it again.
    if (rise_ == 0 && !speaking_) animation_.stop();
    Relayout();
}

void CharacterWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect picture = PictureRect();
    if (!character_.Frames.empty()) {
        p.save();
        // The clip matches the one in Relayout and is lifted again before the balloon, which lies
        // outside it.
        p.setClipRect(picture);
        p.drawImage(picture.topLeft() + QPoint(0, rise_), character_.Frames[frame_]);
        p.restore();
    }
    const QRect& balloon = balloon_;
    if (balloon.isNull()) return;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 225));
    // Box and tail position must equal those used for the mask, or the outline would be cut off.
    p.drawPath(BalloonPath(balloon, picture.width() / 2));
    p.setFont(BalloonFont());
    p.drawText(balloon.adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::TextWordWrap,
               balloonText_);
}

} // namespace kurvo
