// launcher.h -- the launcher: a byte-identical copy in a private folder, started with the folder switch
#pragma once

#include <cstdint>

#include "tree/stream.h"

// True when both streams hold the same bytes, read from their starts. The
// launcher's check that its copy is itself: since no byte changes, a
// signed uninstaller's copy keeps its valid signature.
bool SameBytes(VN::Stream& a, VN::Stream& b);

#ifdef _WIN32
// The uninstaller cannot delete the folder it runs from: a copy of it in a
// new private folder (private_folder.h) does the uninstallation. The copy
// keeps the launcher's file name and is started with
// "/uninstall-folder="FOLDER"" and then the launcher's own tail. Each step
// is checked; on a failure nothing is started, what was made is removed,
// and the system error code is answered (0 on success). With `copyExit`
// the launcher waits for the copy to end and stores its exit code there.
uint32_t LaunchUninstallerCopy(const VN::WString& launcherTail, uint32_t* copyExit = nullptr);

// "Error launching installer", with the system's text of `systemError`
// on a second line unless it is 0: a launcher that failed, and a setup
// whose settings are damaged (no language pack to speak for it then).
void ShowLaunchError(uint32_t systemError);
#endif
