// running_check.h -- whether the installed application is running, so its files are not replaced or deleted under it
#pragma once

#include "tree/path_text.h"

// The installed executable: the installation folder combined with the
// settings' "exe"; empty when either is unknown.
VN::WString InstalledExecutablePath();

// The two below exist only on Windows.

// Processes whose main module is `path` (SameFilePath); 0 for an empty path
// or when the process list cannot be read. Looks at the first 1024
// processes; those it may not open are not counted.
int CountRunningInstances(const VN::WString& path);

// CountRunningInstances(InstalledExecutablePath()) > 0. The components and
// uninstall pages ask it before they let the run start.
bool IsApplicationRunning();
