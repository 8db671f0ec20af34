// unattended_run_win32.cpp -- the /quiet and /passive runs: lock, checks, the run without a wizard, the exit code
#include <windows.h>

#include "app/paths.h"
#include "app/private_folder.h"
#include "app/unattended_run.h"
#include "engine/install_run.h"
#include "engine/run_log.h"
#include "engine/running_check.h"
#include "engine/settings.h"
#include "engine/setup_start.h"
#include "engine/setup_state.h"
#include "engine/version.h"
#include "texts/language_pack.h"
#include "texts/macros.h"
#include "texts/text_lookup.h"
#include "ui/update_dialog.h"

namespace {

// The version of vnis that built this program, for the log's header.
#ifndef VNIS_VERSION
#define VNIS_VERSION "dev"
#endif

// The uninstallation's progress window says what it does: the update
// dialog's caption speaks of updating.
class CUninstallProgressDlg : public CUpdateDlg {
protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        bool handled = CUpdateDlg::HandleMessage(msg, wParam, lParam, result);
        if (msg == WM_INITDIALOG) SetWindowTextW(Handle(), VN::WidePtr(GetText("titleU")));
        return handled;
    }
};

// The log's texts are ASCII, kept 8-bit and widened when written: as
// UTF-16 literals they took twice their room in the file.
void LogAround(const char* head, const VN::WString& middle, const char* tail = "") {
    LogLine(VN::AsciiToWide(head) + middle + VN::AsciiToWide(tail));
}

// the exit code's meaning as the log's last line ends: " (success)"
const char* CodeNote(ExitCode code) {
    switch (code) {
        case ExitCode::Success: return " (success)";
        case ExitCode::AccessDenied: return " (administrator rights needed)";
        case ExitCode::Cancelled: return " (cancelled)";
        case ExitCode::FatalError: return " (failed)";
        case ExitCode::AnotherRunning: return " (another setup of the product is running)";
        case ExitCode::NewerInstalled: return " (this or a newer version is installed)";
        case ExitCode::InvalidCommandLine: return " (invalid command line)";
        case ExitCode::WizardOk:
        case ExitCode::WizardCancelled: break;  // the wizard's, never an unattended run's
    }
    return " ()";
}

int EndRun(ExitCode code) {
    FinishRun();
    LogAround("exit code ", VN::DecimalText(uint32_t(code)), CodeNote(code));
    CloseRunLog();
    return int(code);
}

// The language of the switch when the pack has it; otherwise the choice
// of the setup start stands (the stored language, else Windows's).
void SettleLanguage(const RunOptions& options) {
    if (!options.language.empty() && SelectLanguage(options.language) < 0)
        LogAround("language ", options.language, " is not in this setup");
    LogAround("language: ", GetLanguageCode());
}

}  // namespace

bool TakeProductLock(const VN::WString& name) {
    // never closed: the system releases it when the process ends, whatever way
    HANDLE lock = CreateMutexW(nullptr, FALSE, VN::WidePtr(name));
    return lock && GetLastError() != ERROR_ALREADY_EXISTS;
}

void StartSetup(SetupStartHooks& hooks) {
    hooks.executablePath = GetModulePath();
    hooks.looseFolder = GetProjectFolder();
    InitSetup(hooks);
}

void StartRunLog(const RunOptions& options, const VN::WString& commandLine) {
    if (options.logPath.empty()) return;
    OpenRunLog(options.logPath);
    LogAround("vnis setup " VNIS_VERSION ", ", GetModulePath());
    LogAround("command line: ", commandLine);
}

int RunUnattended(const RunOptions& options) {
    SetupState& state = GetSetupState();
    state.unattended = true;
    state.launch = false;
    UnattendedFacts facts;
    facts.uninstall = state.uninstallMode;
    bool upgrade = false;
    VN::WString storedFolder;

    SetupStartHooks hooks;
    auto takeLockAndFindInstallation = [&]() {
        VN::WString lock = ProductLockName(state.settings);
        facts.lockTaken = TakeProductLock(lock);
        LogAround("product lock ", lock, facts.lockTaken ? ": taken" : ": held by another setup");
        if (state.uninstallMode || !facts.lockTaken) return;
        // installed before: the update start's way, in the same folder,
        // extending its uninstall log
        if (auto folder = ReadAppRegistryValue(u"InstallDir")) {
            storedFolder = *folder;
            upgrade = state.updateMode = true;
        }
    };
    hooks.CallAfterPayload(takeLockAndFindInstallation);
    StartSetup(hooks);
    facts.settingsComplete = SettingsAreComplete(state.settings);
    if (facts.lockTaken && facts.settingsComplete) {
        SettleLanguage(options);
        AddSectionMacros();
        if (!state.uninstallMode) {
            FolderChoice folder = ChooseUnattendedFolder(upgrade, storedFolder, options.folder);
            if (folder.ignored) LogAround("/dir= ignored: the product is installed in ", storedFolder);
            if (!folder.folder.empty()) SetInstallFolder(folder.folder);  // the log's path goes with it
            facts.versionOrder = CompareVersions(state.payloadVersion, state.installedVersion);
            LogAround("version ", state.payloadVersion + u", installed " + state.installedVersion);
        }
        facts.needsMachineRights = NeedsMachineRights(state.settings);
        facts.elevated = IsProcessElevated();
        facts.applicationRunning = IsApplicationRunning();
        if (facts.applicationRunning) LogAround("the application is running: ", InstalledExecutablePath());
    } else if (!facts.settingsComplete) {
        LogError(VN::AsciiToWide("the setup's settings are damaged"), 0);
    }
    ExitCode refusal = CheckUnattendedStart(facts);
    if (refusal != ExitCode::Success) return EndRun(refusal);

    const char* kind = state.uninstallMode ? "uninstallation of " : upgrade ? "upgrade of " : "installation of ";
    LogAround(kind, state.uninstallMode ? state.uninstallFolder : state.installFolder,
              options.ui == UiLevel::Quiet ? ", quiet" : ", passive");
    if (options.ui == UiLevel::Quiet) {
        SetProgressReceiver(nullptr);  // the lines go to the log only
        SetupWorker();
    } else if (state.uninstallMode) {
        CUninstallProgressDlg progress;
        progress.DoModal(nullptr);
    } else {
        CUpdateDlg progress;
        progress.DoModal(nullptr);
    }
    // a progress window that could not be made started no run
    if (!state.completed) LogError(VN::AsciiToWide("the run did not start"), platform::LastSystemError());
    return EndRun(UnattendedOutcome(RunErrorCount(), RunWasDeniedAccess(), facts.elevated));
}
