// self_removal.h -- the batch script that deletes the uninstaller copy after it has ended
#pragma once

#include "tree/text_convert.h"

// The script text: a label, a delete, a jump back while the copy still
// exists, and the script deleting itself. CR LF between lines, none after
// the last.
VN::WString FormatRemovalScript(const VN::WString& executablePath, const VN::WString& scriptPath);

// Writes the script for the running executable into the temporary folder
// (ANSI code page, no byte-order mark) and starts it hidden. Nothing is
// checked: if it fails, the copy stays in the temporary folder.
void WriteSelfRemovalScript();
