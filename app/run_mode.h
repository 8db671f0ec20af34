// run_mode.h -- what one start does, from the trailer's mode word and the command line
#pragma once

#include <cstdint>

#include "tree/text_convert.h"

enum class ModeWord : uint32_t { Installer = 0, Launcher = 1, Uninstaller = 2 };

enum class StartAction {
    Launch,          // copy to the temporary folder as uninstaller and start the copy
    RefuseNoFolder,  // "Error launching installer"
    Run,             // the run sequence with the flags below
};

struct StartDecision {
    StartAction action = StartAction::Run;
    bool uninstallMode = false;
    bool updateMode = false;
};

// The uninstaller copy's whole command line is the installation folder.
// Started with "update" instead, it has no folder to uninstall: the launcher
// always passes the absolute folder, so this is a hand-made start, and
// taking "update" as a relative folder would uninstall whatever log lies in
// the current folder. It is refused like a missing folder.
StartDecision DecideStart(uint32_t modeWord, const VN::WString& commandLine);
