// run_sequence_win32.cpp -- the run: setup start, language choice, version gate, wizard, run end
#include <windows.h>

#include "app/launcher.h"
#include "app/run_sequence.h"
#include "app/unattended_run.h"
#include "engine/settings.h"
#include "engine/setup_start.h"
#include "engine/setup_state.h"
#include "texts/language_pack.h"
#include "texts/macros.h"
#include "texts/text_lookup.h"
#include "ui/lang_dialog.h"
#include "ui/main_dialog.h"
#include "ui/window/message_loop.h"
#include "ui/window/window_module.h"

namespace {

// Modeless and without owner. The frame joins the thread's message loop as
// a filter itself, for the dialog keys. In update mode it ends within its
// own creation, which then reports no window.
HWND CreateWizardFrame(CMainDlg& frame) { return frame.Create(nullptr); }

void ShowOldVersionMessage() {
    VN::WString text = GetText("tOldVer");
    VN::WString caption = GetText("title");
    MessageBoxW(nullptr, VN::WidePtr(text), VN::WidePtr(caption), MB_OK | MB_ICONERROR);
}

// First use: no language stored by an earlier installation, and none given
// by /lang= that the pack has.
bool LanguageIsSettled(const RunOptions& options) {
    if (!options.language.empty() && SelectLanguage(options.language) >= 0) return true;
    if (GetSetupState().updateMode || ReadAppRegistryValue(u"Language")) return true;
    CLangDlg dialog;
    return dialog.DoModal(GetActiveWindow()) == IDOK;
}

int RunWithLoop(CMessageLoop& loop, const RunOptions& options, int showCommand) {
    SetupStartHooks hooks;
    // held, not waited for: an unattended setup started meanwhile sees it
    // and ends with 1618; the wizard itself goes on as it always did
    auto takeLock = []() { TakeProductLock(ProductLockName(GetSetupState().settings)); };
    hooks.CallAfterPayload(takeLock);
    StartSetup(hooks);
    SetupState& state = GetSetupState();

    if (!SettingsAreComplete(state.settings)) {
        ShowLaunchError(0);
        FinishRun();
        return int(ExitCode::Success);
    }
    if (!LanguageIsSettled(options)) {
        FinishRun();
        return int(ExitCode::Success);
    }
    AddSectionMacros();
    if (!state.uninstallMode && !IsNewerVersion()) {
        ShowOldVersionMessage();
        FinishRun();
        return int(ExitCode::Success);
    }

    CMainDlg frameDialog;
    HWND frame = CreateWizardFrame(frameDialog);
    if (!frame) {
        FinishRun();
        return int(ExitCode::Success);
    }
    if (!state.updateMode) ShowWindow(frame, showCommand);
    int result = loop.Run();
    FinishRun();
    return result;
}

}  // namespace

int RunSetup(HINSTANCE instance, const RunOptions& options, int showCommand) {
    WindowModule().Init(instance);
    if (options.Unattended()) return RunUnattended(options);
    CMessageLoop loop;
    WindowModule().AddMessageLoop(&loop);
    int result = RunWithLoop(loop, options, showCommand);
    WindowModule().RemoveMessageLoop();
    return result;
}
