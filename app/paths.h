// paths.h -- the running executable's path and folder
#pragma once

#include "tree/path_text.h"

// Full path of the running executable; empty when the platform call failed
// (it is asked again on the next call). Cached for the life of the process.
const VN::WString& GetModulePath();
// Its folder, derived from the path on each call.
VN::WString GetModuleDir();
// The module folder's folder Project, with its closing backslash: where a
// development build without a payload reads its trees.
VN::WString GetProjectFolder();
