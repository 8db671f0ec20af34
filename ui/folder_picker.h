// folder_picker.h -- the system's folder picker, shown from a thread of its own
#pragma once

#include <windows.h>

#include "tree/text_convert.h"

// Asks the user for a folder with the system's picker: the common item
// dialog, or the older folder browser where that is missing. `owner` is
// disabled meanwhile and its thread's windows go on answering. True and
// the folder when the user picked one.
bool PickFolder(HWND owner, const VN::WString& title, const VN::WString& start, VN::WString* picked);
