// main_win32.cpp -- the process entry: mode word and command line, launcher, process services, run, self-removal
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "app/command_line.h"
#include "app/launcher.h"
#include "app/paths.h"
#include "app/run_mode.h"
#include "app/run_sequence.h"
#include "app/self_removal.h"
#include "app/unattended_run.h"
#include "engine/payload_location.h"
#include "engine/setup_state.h"
#include "tree/file_stream.h"
#include "tree/system_library.h"

namespace {

// From the trailer the signature covers, not the file's last bytes, which
// are a signature's. An installer's when the file cannot be read or carries
// no payload that can be located; such a payload is then refused.
uint32_t ReadModeWord() {
    PayloadLocation where;
    VN::FileStream self;
    if (!self.Open(GetModulePath(), true) || LocatePayload(self.GetHandle(), &where) != LocateStatus::Ok)
        return Zip::kModeInstaller;
    return where.trailer.mode;
}

// False when the start ends here: a refused command line (1639, a message
// box only when someone may read it) or /? (the switches, 0).
bool OptionsLetRun(const OptionsResult& parsed, const RunOptions& options, const CommandLine& commandLine,
                   int* exitCode) {
    if (parsed.status != OptionsStatus::Ok) {
        *exitCode = int(ExitCode::InvalidCommandLine);
        // the switch that failed may have been the one that asked for quiet
        if (!commandLine.FindSwitch(u"quiet", nullptr) && !commandLine.FindSwitch(u"passive", nullptr))
            MessageBoxW(nullptr, VN::WidePtr(DescribeRefusal(parsed)), L"VNIS", MB_OK | MB_ICONERROR);
        return false;
    }
    if (options.help) {
        *exitCode = int(ExitCode::Success);
        MessageBoxW(nullptr, VN::WidePtr(SwitchesHelpText()), L"VNIS", MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// A launcher asked for an unattended uninstallation waits for its copy and
// answers the copy's code: a deployment tool must know when and how the
// uninstallation ended. Interactively it returns at once, as it always did.
int Launch(const VN::WString& arguments, const RunOptions& options) {
    uint32_t copyExit = 0;
    uint32_t error = LaunchUninstallerCopy(arguments, options.Unattended() ? &copyExit : nullptr);
    if (error == 0) return int(copyExit);
    if (!options.Unattended()) {
        ShowLaunchError(error);
        return 0;
    }
    return int(ExitCode::FatalError);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
    RestrictLibrarySearch();
    VN::WString arguments = VN::FromWide(commandLine);
    CommandLine parsedLine(arguments);
    StartDecision start = DecideStart(ReadModeWord(), parsedLine);
    RunOptions options;
    int refusedCode = 0;
    if (!OptionsLetRun(ReadStartOptions(start, parsedLine, &options), options, parsedLine, &refusedCode))
        return refusedCode;
    switch (start.action) {
        case StartAction::Launch:
            return Launch(arguments, options);
        case StartAction::RefuseNoFolder:
            ShowLaunchError(0);
            return 0;
        case StartAction::Run:
            break;
    }
    SetupState& state = GetSetupState();
    state.uninstallMode = start.uninstallMode;
    state.updateMode = start.updateMode;
    if (start.uninstallMode) SetUninstallFolder(start.uninstallFolder);
    if (start.handedOver) state.launcherPath = LauncherPathOf(GetModulePath(), state.uninstallFolder);
    StartRunLog(options, arguments);

    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // Only the license page of an installation shows rich text; an update or
    // an uninstallation has no such page and spares the library's memory.
    HMODULE richEdit = start.updateMode || start.uninstallMode
                           ? nullptr
                           : LoadSystemLibrary(L"RICHED20.DLL");

    int exitCode = RunSetup(instance, options, showCommand);

    if (richEdit) FreeLibrary(richEdit);
    CoUninitialize();
    if (state.uninstallMode) StartSelfRemoval(start.handedOver);
    return exitCode;
}
