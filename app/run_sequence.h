// run_sequence.h -- one run of the installer, updater or uninstaller, from the setup start to the exit code
#pragma once

#include "tree/text_convert.h"

struct HINSTANCE__;

// Exit codes: 1 the wizard closed with OK on its last page, 2 with Cancel
// (which includes the finish page's Finish and Close), 0 otherwise.
enum RunResult : int { kRunEnded = 0, kRunOk = 1, kRunCancelled = 2 };

struct RunOptions;

// The wizard's run, or with /quiet or /passive the unattended one
// (unattended_run.h), whose result is an ExitCode.
int RunSetup(HINSTANCE__* instance, const RunOptions& options, int showCommand);
