// run_mode.h -- what one start does, from the trailer's mode word (Zip::kMode...) and the command line
#pragma once

#include <cstdint>

#include "app/command_line.h"
#include "engine/zip_format.h"

enum class StartAction {
    Launch,          // copy to a private temporary folder and start the copy with the folder switch
    RefuseNoFolder,  // "Error launching installer"
    Run,             // the run sequence with the flags below
};

struct StartDecision {
    StartAction action = StartAction::Run;
    bool uninstallMode = false;
    bool updateMode = false;
    // Started with the folder switch by a launcher; a legacy uninstaller
    // (mode word 2) gets the folder as its whole command line instead.
    bool handedOver = false;
    VN::WString uninstallFolder;
};

// A launcher (mode word 1) started with "/uninstall-folder=FOLDER" is the
// launcher's copy and uninstalls FOLDER; it never launches again, so no
// chain of copies can start. A legacy uninstaller (mode word 2) takes its
// whole command line as the folder, as copies made by earlier launchers
// were started; it accepts the switch too. An uninstaller without a
// folder, or with "update" instead of one, is refused: the launcher always
// passes the absolute folder, so this is a hand-made start, and taking
// "update" as a relative folder would uninstall whatever log lies in the
// current folder. Anything else is an installer, which updates silently
// when the whole tail is exactly "update".
StartDecision DecideStart(uint32_t modeWord, const CommandLine& commandLine);
