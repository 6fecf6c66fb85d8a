#pragma once
// The system colour dialog as the formula editor's swatch uses it: solid colours only, nothing
// preselected, a fresh set of custom colours each time, white when the user cancels.
#include "core/Colour.h"

#include <QColor>
#include <optional>

class QWidget;

namespace kurvo {

class Prompts;

// The colour the user chose through the prompts' colour dialog; white on Cancel.
Colour ChooseColour(Prompts& prompts, QWidget* owner);

// The real dialog behind the prompts: the colour chosen, or nothing for Cancel.
std::optional<QColor> RunColourDialog(QWidget* owner);

} // namespace kurvo
