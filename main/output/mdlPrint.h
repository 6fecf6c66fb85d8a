#pragma once
// The Print command: one page holding the field's persistent image at screen size in the
// printable area's top-left corner, sent to the chosen printer. Without a chosen printer it
// says so and opens the printer dialog instead.
class QWidget;

namespace kurvo {

class Prompts;
class Surface;
struct PlotState;

// The name under which the page is sent to the printing system.
inline constexpr const char* kPrintDocumentName = "Kurvo";

void PrintField(QWidget* owner, Prompts& prompts, PlotState& state, const Surface& field);

} // namespace kurvo
