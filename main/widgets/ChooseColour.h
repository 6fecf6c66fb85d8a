#pragma once
// The system colour dialog as the formula editor's swatch uses it: solid colours only, nothing
// preselected, a fresh set of custom colours each time, white when the user cancels.
#include "core/Colour.h"

#include <QColor>
#include <functional>
#include <optional>

class QWidget;

namespace kurvo {

Colour ChooseColour(QWidget* owner);

// Tests answer the colour dialog through this hook: the colour chosen, or nothing for Cancel.
using ColourDialogAnswerer = std::function<std::optional<QColor>()>;
void SetColourDialogAnswerer(ColourDialogAnswerer answerer);

} // namespace kurvo
