#pragma once
// Config.XML: the field (bounds, the thirteen formula slots, the view options) that outlives a
// run. Read once at start-up, rewritten whole at exit; nothing else touches the file. The file's
// forms (a mark as "1" or "0", the numbers as decimal text) are met here and nowhere else.
#include "core/Numbers.h"
#include "plot/Field.h"
#include "settings/ConfigLocation.h"

#include <string>

namespace kurvo {

// The files of a program folder (ending in a separator): appFolder & "Config.XML", or the user's
// own file where the folder cannot be written (ChooseConfigLocation, with the environment's
// XDG_CONFIG_HOME and HOME).
ConfigLocation FindConfig(const std::string& appFolder);

// Reads the file at path into the view options (off where ViewConfig or an option is missing or
// odd; never a failure), the slots, then the bounds (MinX, MinY, MaxX, MaxY). The first failure
// throws VbError (91 missing element or unreadable file, 13 not a number, 6 overflow); what was
// assigned before it stays assigned. A mark is on exactly when its strict number is 1. Marks and
// bounds are read in the user's number format.
void LoadConfig(Field& field, const std::string& path,
                char decimalSeparator = UserDecimalSeparator());

// Replaces the file at path atomically with the writer's form (ConfigText); a path outside
// appFolder is a user's own file, whose configuration folders are made first where needed (an
// empty appFolder makes none). A Config.XML that is a symbolic link has its target replaced and
// stays a link; a read-only Config.XML is kept and the save fails. On failure (VbError 75) the old
// file stays whole and no temporary file is left behind.
void SaveConfig(const Field& field, const std::string& path, const std::string& appFolder = {});

// The exact bytes SaveConfig writes: UTF-8, no declaration, no whitespace between elements; a
// ViewConfig element after FieldConfig only when a view option is on.
// Control characters in a formula text are written as character references, so LoadConfig
// gives back every text byte for byte (those XML 1.0 does not allow, U+0001 to U+001F but tab,
// line feed and carriage return, in the XML 1.1 form, which our reader takes but a strict
// XML 1.0 reader refuses); only a NUL cannot be held, and ends the text written.
std::string ConfigText(const Field& field);

} // namespace kurvo
