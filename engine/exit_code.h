// exit_code.h -- the setup program's exit codes: the wizard's, and those deployment tools read from unattended runs
#pragma once

// A wizard closed on its last page answers 1 with OK and 2 with Cancel
// (which includes the finish page's Finish and Close), and 0 otherwise. The
// runs started with /quiet or /passive (the launcher passes its copy's on)
// answer the codes deployment tools already know from Windows Installer.
enum class ExitCode : int {
    Success = 0,                // also a wizard that ended before its last page
    WizardOk = 1,
    WizardCancelled = 2,
    AccessDenied = 5,           // the product needs administrator rights the run lacks
    Cancelled = 1602,           // never returned: an unattended run cannot be cancelled (nothing rolls back)
    FatalError = 1603,          // a file, folder or registry write failed, damaged payload, program running
    AnotherRunning = 1618,      // a setup of the same product holds its lock
    NewerInstalled = 1638,      // the installed version is equal or newer: nothing changed
    InvalidCommandLine = 1639,  // unknown switch, missing value, refused path: nothing changed
};
