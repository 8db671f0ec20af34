// run_mode.cpp -- the start decision, portable
#include "app/run_mode.h"

StartDecision DecideStart(uint32_t modeWord, const CommandLine& commandLine) {
    StartDecision decision;
    bool isUpdate = commandLine.Text() == u"update";
    if (modeWord != Zip::kModeLauncher && modeWord != Zip::kModeUninstaller) {
        decision.updateMode = isUpdate;
        return decision;
    }
    bool handedOver = commandLine.FindSwitch(kUninstallFolderSwitch, &decision.uninstallFolder);
    if (!handedOver) {
        if (modeWord == Zip::kModeLauncher) {
            decision.action = StartAction::Launch;
            return decision;
        }
        if (!isUpdate) decision.uninstallFolder = commandLine.Text();
    }
    decision.uninstallMode = !decision.uninstallFolder.empty();
    decision.handedOver = handedOver && decision.uninstallMode;
    if (!decision.uninstallMode) decision.action = StartAction::RefuseNoFolder;
    return decision;
}
