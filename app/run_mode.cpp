// run_mode.cpp -- the start decision, portable
#include "app/run_mode.h"

namespace {

StartDecision Refuse() {
    StartDecision decision;
    decision.action = StartAction::RefuseNoFolder;
    return decision;
}

StartDecision Uninstall(const VN::WString& folder, bool handedOver) {
    if (folder.empty()) return Refuse();
    StartDecision decision;
    decision.uninstallMode = true;
    decision.handedOver = handedOver;
    decision.uninstallFolder = folder;
    return decision;
}

}  // namespace

StartDecision DecideStart(uint32_t modeWord, const CommandLine& commandLine) {
    const CommandArgument* handOver = commandLine.FindSwitch(kUninstallFolderSwitch);
    bool isUpdate = commandLine.Text() == u"update";
    if (modeWord == uint32_t(ModeWord::Launcher) || modeWord == uint32_t(ModeWord::Uninstaller)) {
        if (handOver) return Uninstall(handOver->value, true);
        if (modeWord == uint32_t(ModeWord::Launcher)) {
            StartDecision decision;
            decision.action = StartAction::Launch;
            return decision;
        }
        if (isUpdate) return Refuse();
        return Uninstall(commandLine.Text(), false);
    }
    StartDecision decision;
    decision.updateMode = isUpdate;
    return decision;
}
