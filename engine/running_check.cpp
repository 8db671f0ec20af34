// running_check.cpp -- the installed executable's path
#include "engine/running_check.h"

#include "engine/setup_state.h"
#include "tree/path_text.h"

// The uninstaller removes what lies in the folder it was started for, which
// need not be the folder its settings name (an update may have installed
// elsewhere): that folder's executable is the one that must not run.
VN::WString InstalledExecutablePath() {
    const SetupState& state = GetSetupState();
    const VN::WString& folder = state.uninstallMode ? state.uninstallFolder : state.installFolder;
    const VN::WString& exe = state.settings.GetWStringRef("exe");
    if (folder.empty() || exe.empty()) return VN::WString();
    return CombinePath(folder, exe);
}
