// running_check.cpp -- the path comparison and the installed executable's path
#include "engine/running_check.h"

#include "app/paths.h"
#include "engine/setup_state.h"

bool SameFilePath(const VN::WString& a, const VN::WString& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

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
