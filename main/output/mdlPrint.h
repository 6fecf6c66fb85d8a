#pragma once
// The Print command: one page holding the field's persistent image at screen size in the
// printable area's top-left corner, sent to the chosen printer. Without a chosen printer it
// says so and opens the printer dialog instead.
#include <optional>
#include <string>

class QWidget;

namespace kurvo {

class Prompts;
class Surface;

// The name under which the page is sent to the printing system.
inline constexpr const char* kPrintDocumentName = "Kurvo";

// selected: the session's chosen printer, which the printer choice sets when there is none.
void PrintField(QWidget* owner, Prompts& prompts, std::optional<std::string>& selected,
                const Surface& field);

} // namespace kurvo
