// self_removal_win32.cpp -- writes the removal script into a private folder and starts it hidden
#include <windows.h>

#include <cstring>

#include "app/paths.h"
#include "app/private_folder.h"
#include "app/process_start.h"
#include "app/self_removal.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "tree/file_stream.h"

namespace {

// A launcher that still runs holds its file, so the uninstallation could not
// delete it; it goes once it is free, if the log says the installation made it.
bool LauncherLeft(const SetupState& state, const VN::WString& launcher) {
    if (!state.completed || launcher.empty()) return false;
    if (GetFileAttributesW(VN::WidePtr(launcher)) == INVALID_FILE_ATTRIBUTES) return false;
    bool recorded = false;
    state.log.ForEachFile([&](const VN::WString& path) { recorded = recorded || platform::SamePathText(path, launcher); });
    return recorded;
}

void SetScriptVariable(const char16_t* name, const VN::WString& value) {
    SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name), value.empty() ? nullptr : VN::WidePtr(value));
}

bool WriteScript(const VN::WString& path) {
    const char* text = RemovalScriptText();
    uint32_t size = uint32_t(strlen(text));
    VN::FileStream file;
    if (!file.Open(path, false)) return false;
    bool written = file.Write(text, size) == size;
    file.Close();
    return written;
}

// cmd.exe from System32, hidden, in the folder's parent: a process holds
// its working folder, which could then not be removed.
bool StartScript(const VN::WString& folder) {
    VN::WString cmd = SystemFile(u"cmd.exe");
    return !cmd.empty() && StartProcess(cmd, RemovalCommand(FileNameOf(folder)), RemoveFileSpec(folder),
                                        CREATE_NO_WINDOW) == 0;
}

}  // namespace

void StartSelfRemoval(bool handedOver) {
    const SetupState& state = GetSetupState();
    const VN::WString& self = GetModulePath();
    VN::WString temp = TempFolder();
    SelfRemovalPlan plan = PlanSelfRemoval(self, temp, handedOver);
    VN::WString launcher = state.launcherPath;
    if (!LauncherLeft(state, launcher)) launcher.clear();
    if (!plan.removeCopy && launcher.empty()) return;

    VN::WString& folder = plan.privateFolder;
    bool madeFolder = folder.empty();
    if (madeFolder && (temp.empty() || MakePrivateFolder(temp, folder) != 0)) return;
    VN::WString script = JoinPath(folder, VN::WString(kScriptName));
    SetScriptVariable(kScriptCopy, plan.removeCopy ? self : VN::WString());
    SetScriptVariable(kScriptLauncher, launcher);
    SetScriptVariable(kScriptAppFolder, launcher.empty() ? launcher : RemoveFileSpec(launcher));
    SetScriptVariable(kScriptPing, SystemFile(u"ping.exe"));
    if (WriteScript(script) && StartScript(folder)) return;
    DeleteFileW(VN::WidePtr(script));
    if (madeFolder) RemoveDirectoryW(VN::WidePtr(folder));
}
