// run_sequence.h -- one run of the installer, updater or uninstaller, from the setup start to the exit code
#pragma once

#include "engine/exit_code.h"

struct HINSTANCE__;

struct RunOptions;

// The wizard's run, or with /quiet or /passive the unattended one
// (unattended_run.h); the result is an ExitCode.
int RunSetup(HINSTANCE__* instance, const RunOptions& options, int showCommand);
