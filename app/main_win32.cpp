// main_win32.cpp -- the process entry: mode word, launcher, process services, run, self-removal
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include "app/paths.h"
#include "app/run_mode.h"
#include "app/run_sequence.h"
#include "app/self_removal.h"
#include "app/system_library.h"
#include "engine/payload_location.h"
#include "engine/setup_state.h"
#include "tree/file_stream.h"

namespace {

// From the trailer the signature covers, not the file's last bytes, which
// are a signature's. 0 (installer) when the file cannot be read or carries
// no payload that can be located; such a payload is then refused.
uint32_t ReadModeWord() {
    PayloadLocation where;
    VN::FileStream self;
    if (!self.Open(GetModulePath(), true) || LocatePayload(self.GetHandle(), &where) != LocateStatus::Ok) return 0;
    return where.trailer.mode;
}

// The uninstaller cannot delete the folder it runs from: a copy in the
// temporary folder does the uninstallation. Nothing here is checked.
void LaunchUninstallerCopy() {
    VN::WString copy = MakeTempName(u"vnu", 0, u"exe");
    CopyFileW(VN::WidePtr(GetModulePath()), VN::WidePtr(copy), FALSE);
    VN::FileStream file;
    if (file.OpenWithFlags(copy, VN::kAccessReadWrite)) {
        file.Seek(-4, VN::SeekEnd);
        file.WriteU32(uint32_t(ModeWord::Uninstaller));
        file.Close();
    }
    VN::WString workFolder = RemoveFileSpec(copy);
    ShellExecuteW(nullptr, nullptr, VN::WidePtr(copy), VN::WidePtr(GetModuleDir()),
                  VN::WidePtr(workFolder), SW_SHOWNORMAL);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    RestrictLibrarySearch();
    VN::WString arguments = VN::FromWide(commandLine);
    StartDecision start = DecideStart(ReadModeWord(), arguments);
    switch (start.action) {
        case StartAction::Launch:
            LaunchUninstallerCopy();
            return 0;
        case StartAction::RefuseNoFolder:
            MessageBoxW(nullptr, L"Error launching installer", L"VNIS", MB_OK);
            return 0;
        case StartAction::Run:
            break;
    }
    SetupState& state = GetSetupState();
    state.uninstallMode = start.uninstallMode;
    state.updateMode = start.updateMode;
    if (start.uninstallMode) SetUninstallFolder(arguments);

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // Only the license page of an installation shows rich text; an update or
    // an uninstallation has no such page and spares the library's memory.
    HMODULE richEdit = start.updateMode || start.uninstallMode
                           ? nullptr
                           : LoadSystemLibrary(L"RICHED20.DLL");

    int exitCode = RunSetup(instance, arguments, showCommand);

    if (richEdit) FreeLibrary(richEdit);
    CoUninitialize();
    if (state.uninstallMode) WriteSelfRemovalScript();
    return exitCode;
}
