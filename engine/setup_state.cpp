// setup_state.cpp -- the process-wide setup state
#include "engine/setup_state.h"

#include "tree/path_text.h"

namespace {
// Made before main, while there is one thread: a function-local static would
// bring the runtime's thread-safe guard, and with it the exception runtime.
SetupState theState;
}  // namespace

SetupState& GetSetupState() { return theState; }

void ResetSetupState() {
    SetupState& state = GetSetupState();
    state.archive.Close();
    state.executable.Close();
    state.settings.Clear();
    state.settings.SetName(VN::String());
    state.installFolder.clear();
    state.storedInstallFolder = false;
    state.uninstallFolder.clear();
    state.defaultFolderName.clear();
    state.payloadVersion.clear();
    state.installedVersion = u"0.0.0.0";
    state.scrambledExtensions.clear();
    state.utf8FileNames = false;
    state.log.StartNew();
    state.logPath.clear();
    state.launcherPath.clear();
    state.components.clear();
    state.updateMode = state.uninstallMode = state.userOnly = state.unattended = false;
    state.running = state.completed = state.failed = false;
    state.launch = true;
}

void SetUninstallFolder(const VN::WString& folder) { GetSetupState().uninstallFolder = AddBackslash(folder); }
