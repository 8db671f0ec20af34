// run_mode.cpp -- the start decision, portable
#include "app/run_mode.h"

StartDecision DecideStart(uint32_t modeWord, const CommandLine& commandLine) {
    StartDecision decision;
    bool isUpdate = commandLine.Text() == u"update";
    if (modeWord != uint32_t(ModeWord::Launcher) && modeWord != uint32_t(ModeWord::Uninstaller)) {
        decision.updateMode = isUpdate;
        return decision;
    }
    bool handedOver = commandLine.FindSwitch(kUninstallFolderSwitch, &decision.uninstallFolder);
    if (!handedOver) {
        if (modeWord == uint32_t(ModeWord::Launcher)) {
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
