#pragma once
// A horizontal progress bar 12 pixels high, painted from three 4-pixel-wide pictures of one of
// six skins: a left end, a middle slice stretched to Value / Max of the width between the ends,
// and a right end that follows the middle. Max stays 1 or more and Value never above it: a
// write that would break that is refused with a message box and changes nothing.
#include "widgets/SkinPictures.h"

#include <QImage>
#include <QWidget>
#include <cstdint>

namespace kurvo {

class Prompts;

class SkinProgressBar : public QWidget {
    Q_OBJECT
  public:
    // prompts shows the refusals' message boxes.
    explicit SkinProgressBar(Prompts& prompts, QWidget* parent = nullptr);

    int32_t Max() const { return max_; }
    // Lowers Value to the new maximum when it is larger.
    void SetMax(int32_t value);
    int32_t Value() const { return value_; }
    // Negative values are taken; the middle then grows leftwards, as a mirrored stretch does.
    void SetValue(int32_t value);
    int32_t Skin() const { return skin_; }
    // Any number is taken; one outside 0 to 5 keeps the pictures of the last valid skin.
    void SetSkin(int32_t value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void PaintBar();

    Prompts& prompts_;
    int32_t max_ = 100;
    int32_t value_ = 50;
    int32_t skin_ = 0;
    SkinPictures working_ = SkinPicturesOf(0);
    QImage image_; // what PaintBar drew, shown until the next repaint
};

} // namespace kurvo
