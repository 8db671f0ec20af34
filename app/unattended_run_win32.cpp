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

const char16_t* CodeName(ExitCode code) {
    switch (code) {
        case ExitCode::Success: return u"success";
        case ExitCode::AccessDenied: return u"administrator rights needed";
        case ExitCode::Cancelled: return u"cancelled";
        case ExitCode::FatalError: return u"failed";
        case ExitCode::AnotherRunning: return u"another setup of the product is running";
        case ExitCode::NewerInstalled: return u"this or a newer version is installed";
        case ExitCode::InvalidCommandLine: return u"invalid command line";
        case ExitCode::WizardOk:
        case ExitCode::WizardCancelled: break;  // the wizard's, never an unattended run's
    }
    return u"";
}

int EndRun(ExitCode code) {
    FinishRun();
    LogLine(VN::WString(u"exit code ") + VN::DecimalText(uint32_t(code)) + u" (" + CodeName(code) + u")");
    CloseRunLog();
    return int(code);
}

// The language of the switch when the pack has it; otherwise the choice
// of the setup start stands (the stored language, else Windows's).
void SettleLanguage(const RunOptions& options) {
    if (!options.language.empty() && SelectLanguage(options.language) < 0)
        LogLine(u"language " + options.language + u" is not in this setup");
    LogLine(u"language: " + GetLanguageCode());
}

}  // namespace

bool TakeProductLock(const VN::WString& name) {
    // never closed: the system releases it when the process ends, whatever way
    HANDLE lock = CreateMutexW(nullptr, FALSE, VN::WidePtr(name));
    return lock && GetLastError() != ERROR_ALREADY_EXISTS;
}

void StartRunLog(const RunOptions& options, const VN::WString& commandLine) {
    if (options.logPath.empty()) return;
    OpenRunLog(options.logPath);
    LogLine(u"vnis setup " + VN::AsciiToWide(VNIS_VERSION) + u", " + GetModulePath());
    LogLine(u"command line: " + commandLine);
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
    hooks.executablePath = GetModulePath();
    hooks.looseFolder = GetProjectFolder();
    auto takeLockAndFindInstallation = [&]() {
        VN::WString lock = ProductLockName(state.settings);
        facts.lockTaken = TakeProductLock(lock);
        LogLine(u"product lock " + lock + (facts.lockTaken ? u": taken" : u": held by another setup"));
        if (state.uninstallMode || !facts.lockTaken) return;
        // installed before: the update start's way, in the same folder,
        // extending its uninstall log
        if (auto folder = ReadAppRegistryValue(u"InstallDir")) {
            storedFolder = *folder;
            upgrade = state.updateMode = true;
        }
    };
    hooks.CallAfterPayload(takeLockAndFindInstallation);
    InitSetup(hooks);
    facts.settingsComplete = SettingsAreComplete(state.settings);
    if (facts.lockTaken && facts.settingsComplete) {
        SettleLanguage(options);
        AddSectionMacros();
        if (!state.uninstallMode) {
            FolderChoice folder = ChooseUnattendedFolder(upgrade, storedFolder, options.folder);
            if (folder.ignored) LogLine(u"/dir= ignored: the product is installed in " + storedFolder);
            if (!folder.folder.empty()) SetInstallFolder(folder.folder);  // the log's path goes with it
            facts.versionOrder = CompareVersions(state.payloadVersion, state.installedVersion);
            LogLine(u"version " + state.payloadVersion + u", installed " + state.installedVersion);
        }
        facts.needsMachineRights = NeedsMachineRights(state.settings);
        facts.elevated = IsProcessElevated();
        facts.applicationRunning = IsApplicationRunning();
        if (facts.applicationRunning) LogLine(u"the application is running: " + InstalledExecutablePath());
    } else if (!facts.settingsComplete) {
        LogError(u"the setup's settings are damaged", 0);
    }
    ExitCode refusal = CheckUnattendedStart(facts);
    if (refusal != ExitCode::Success) return EndRun(refusal);

    const char16_t* kind = state.uninstallMode ? u"uninstallation" : upgrade ? u"upgrade" : u"installation";
    LogLine(VN::WString(kind) + u" of " + (state.uninstallMode ? state.uninstallFolder : state.installFolder) +
            (options.ui == UiLevel::Quiet ? u", quiet" : u", passive"));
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
    if (!state.completed) LogError(u"the run did not start", platform::LastSystemError());
    return EndRun(UnattendedOutcome(RunErrorCount(), RunWasDeniedAccess(), facts.elevated));
}
