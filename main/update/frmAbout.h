#pragma once
// About Kurvo: title, version, a one-sentence description and a warranty disclaimer, at a
// fixed place on the screen. Its Update button starts the update client.
#include "core/PlotState.h"

#include <QDialog>

namespace kurvo {

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    frmAbout(QWidget* parent, PlotState& state);

    static const char* const kDisclaimer;

  private:
    PlotState& state_;
};

} // namespace kurvo
