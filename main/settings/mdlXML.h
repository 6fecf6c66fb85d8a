#pragma once
// Config.XML: the field bounds and the thirteen formula slots that outlive a run. Read once at
// start-up, rewritten whole at exit; nothing else touches the file.
#include "core/Numbers.h"
#include "core/PlotState.h"

#include <string>

namespace kurvo {

// ConfigPath = AppFolder & "Config.XML", or the user's own file where the program folder
// cannot be written (ChooseConfigLocation); ConfigReadPath is the file start-up reads.
void SetConfigPath(PlotState& state);

// Reads ConfigReadPath (ConfigPath when it is empty) into the view options (off where ViewConfig
// or an option is missing or odd; never a failure), the slots, then the bounds (MinX, MinY,
// MaxX, MaxY). The first failure throws VbError (91 missing element or unreadable file, 13 not a
// number, 6 overflow); what was assigned before it stays assigned. Marks and bounds are read in
// the user's number format.
void LoadConfig(PlotState& state, char decimalSeparator = UserDecimalSeparator());

// Replaces ConfigPath atomically, making a user's configuration folder first where needed, with the
// writer's form (ConfigText). A Config.XML that is a symbolic link has its target replaced and
// stays a link; a read-only Config.XML is kept and the save fails. On failure (VbError 75) the old
// file stays whole and no temporary file is left behind.
void SaveConfig(const PlotState& state);

// The exact bytes SaveConfig writes: UTF-8, no declaration, no whitespace between elements; a
// ViewConfig element after FieldConfig only when a view option is on.
// Control characters in a formula text are written as character references, so LoadConfig
// gives back every text byte for byte (those XML 1.0 does not allow, U+0001 to U+001F but tab,
// line feed and carriage return, in the XML 1.1 form, which our reader takes but a strict
// XML 1.0 reader refuses); only a NUL cannot be held, and ends the text written.
std::string ConfigText(const PlotState& state);

} // namespace kurvo
