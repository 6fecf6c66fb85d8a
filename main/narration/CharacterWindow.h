#pragma once
// The character on the desktop: a frameless tool window of the main window, shaped to the
// character's picture and, while it speaks, a speech balloon above it with the spoken text. It
// rises into place when it appears and moves through its pictures while it speaks. It stands
// above its owner (the main window) but not above other programs, goes and comes back when the
// owner is minimised and restored, can be dragged with the mouse, and offers Hide on its
// context menu.
#include "narration/Character.h"

#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

namespace kurvo {

class CharacterWindow : public QWidget {
    Q_OBJECT
  public:
    CharacterWindow(Character character, QWidget* owner);

    // Shows the window with its bottom left corner at place, or else beside the owner, on its
    // right when the screen has room there, else on its left; without either, where it stood.
    void Appear(std::optional<QPoint> place = std::nullopt);
    void BeginSpeaking(const QString& text);
    // The balloon stays up a moment longer, so the last word can still be read.
    void EndSpeaking();

    bool BalloonShown() const { return !balloon_.isNull(); }
    QString BalloonText() const { return balloonText_; }
    const Character& Shown() const { return character_; }

    static constexpr int kBalloonLingerMs = 1200;

  signals:
    // A drag ended with the window's bottom left corner here.
    void Dragged(QPoint place);
    // Hide was chosen on the context menu.
    void HideRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void Tick();
    void HideBalloon();
    // Sizes and shapes the window for the picture and the balloon, its bottom left corner kept.
    void Relayout();
    // The balloon with this text, or none; it is laid out once, here.
    void SetBalloon(const QString& text, bool shown);
    QSize PictureSize() const;
    QRect PictureRect() const;

    Character character_;
    QPointer<QWidget> owner_;
    bool hiddenWithOwner_ = false;
    std::optional<QPoint> grip_; // while dragging: where the pointer holds the window
    // Each frame's opaque part, the window's shape around the picture, worked out once.
    std::vector<QRegion> frameShapes_;
    QString balloonText_;
    QRect balloon_; // null while no balloon is shown
    bool speaking_ = false;
    int rise_ = 0; // how far the picture still stands below its place while appearing
    size_t frame_ = 0;
    unsigned ticks_ = 0;
    QTimer animation_;
    QTimer linger_;
};

} // namespace kurvo
