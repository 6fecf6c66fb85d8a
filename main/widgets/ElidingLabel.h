#pragma once
// A label whose text, where it is wider than the label, is shown up to the width that fits,
// ending in "…"; the whole text is then its tool tip. text() stays the whole text.
#include <QLabel>

namespace kurvo {

class ElidingLabel : public QLabel {
  public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    // What the label shows at its present size and font.
    QString ShownText() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kurvo
