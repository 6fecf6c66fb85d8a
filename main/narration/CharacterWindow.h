#pragma once
// The character on the desktop: a frameless window, always on top, shaped to the character's
// picture and, while it speaks, a speech balloon above it with the spoken text. It rises into
// place when it appears and moves through its pictures while it speaks.
#include "narration/Character.h"

#include <QTimer>
#include <QWidget>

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

    bool BalloonShown() const { return balloonShown_; }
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
    QSize PictureSize() const;
    QRect BalloonRect() const;
    QRect PictureRect() const;

    Character character_;
    QString balloonText_;
    bool balloonShown_ = false;
    bool speaking_ = false;
    int rise_ = 0; // how far the picture still stands below its place while appearing
    size_t frame_ = 0;
    unsigned ticks_ = 0;
    QTimer animation_;
    QTimer linger_;
};

} // namespace kurvo
