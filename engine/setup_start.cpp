// setup_start.cpp -- InitSetup and FinishRun
#include "engine/setup_start.h"

#include "engine/components.h"
#include "engine/payload_loader.h"
#include "engine/platform.h"
#include "engine/settings.h"
#include "engine/setup_state.h"
#include "texts/language_pack.h"
#include "texts/skin.h"
#include "tree/path_text.h"

namespace {

void PrepareLog(SetupState& state) {
    if (state.uninstallMode) {
        state.logPath = CombinePath(state.uninstallFolder, UninstallLog::kFileName);
        state.log.Load(state.logPath);
        return;
    }
    // The log's path follows the installation folder (SetInstallFolder).
    if (state.updateMode) {
        state.log.Load(state.logPath);
        return;
    }
    state.log.StartNew();
    CreateComponents(state);
}

}  // namespace

void InitSetup(const SetupStartHooks& hooks) {
    SetupState& state = GetSetupState();
    PayloadTrees trees = LoadPayload(state, hooks.executablePath, hooks.looseFolder);
    if (hooks.afterPayload) hooks.afterPayload(hooks.afterPayloadContext);
    if (trees.language) LoadLanguagePack(*trees.language);
#ifdef _WIN32
    // The skin is made of GDI objects; native builds (tests, tools) have none.
    LoadSkin(trees.skin.get());
#endif
    ReadSettings(state.settings);
    PrepareLog(state);
    ChooseStartupLanguage(ReadAppRegistryValue(u"Language"));
    state.installedVersion = ReadAppRegistryValue(u"Version").value_or(u"0.0.0.0");
}

void FinishRun() {
    SetupState& state = GetSetupState();
    state.archive.Close();
    state.executable.Close();
#ifdef _WIN32
    UnloadSkin();
#endif
    UnloadLanguages();
    DestroyComponents(state);
    if (!state.uninstallMode && state.completed && state.launch && !state.installFolder.empty())
        platform::StartProgram(CombinePath(state.installFolder, state.settings.GetWStringRef("exe")));
    state.settings.Clear();
}
