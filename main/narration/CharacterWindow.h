#pragma once
// The character on the desktop: a frameless window, always on top, shaped to the character's
// picture and, while it speaks, a speech balloon above it with the spoken text. It rises into
// place when it appears and moves through its pictures while it speaks.
#include "narration/Character.h"

#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace kurvo {

class CharacterWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CharacterWindow(Character character);

    // Shows the window beside the given one, on its right when the screen has room there, else
    // on its left; without one, where it stood before.
    void Appear(const QWidget* beside);
    void BeginSpeaking(const QString& text);
    // The balloon stays up a moment longer, so the last word can still be read.
    void EndSpeaking();

    bool BalloonShown() const { return !balloon_.isNull(); }
    QString BalloonText() const { return balloonText_; }
    const Character& Shown() const { return character_; }

    static constexpr int kBalloonLingerMs = 1200;

  protected:
    void paintEvent(QPaintEvent* event) override;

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
