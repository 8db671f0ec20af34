// run_mode.cpp -- the start decision, portable
#include "app/run_mode.h"

StartDecision DecideStart(uint32_t modeWord, const VN::WString& commandLine) {
    StartDecision decision;
    bool isUpdate = commandLine == u"update";
    if (modeWord == uint32_t(ModeWord::Launcher)) {
        decision.action = StartAction::Launch;
        return decision;
    }
    if (modeWord == uint32_t(ModeWord::Uninstaller)) {
        if (commandLine.empty() || isUpdate) {
            decision.action = StartAction::RefuseNoFolder;
            return decision;
        }
        decision.uninstallMode = true;
        return decision;
    }
    decision.updateMode = isUpdate;
    return decision;
}
