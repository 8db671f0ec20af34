// unattended_run.h -- a run without questions: /quiet without any window, /passive behind the update dialog's progress window
#pragma once

#include "app/unattended.h"

struct SetupStartHooks;

// After the process services are up, in place of the wizard's run: the
// setup start, the lock, the checks of CheckUnattendedStart, the run on
// this thread (/quiet) or behind the progress window (/passive), the run's
// end. Never asks, never starts the application or a web page. Answers the
// process's exit code.
int RunUnattended(const RunOptions& options);

// The log's first lines: the time comes with every line; then the setup's
// version, the command line and the run's kind. Nothing when no /log=.
void StartRunLog(const RunOptions& options, const VN::WString& commandLine);

// The setup start of both runs, the wizard's and the unattended one:
// InitSetup from this program's file, or from the loose files beside a
// development build; `hooks` brings the call after the payload.
void StartSetup(SetupStartHooks& hooks);

// The product's named lock, held until the process ends. False when
// another process holds it (or it cannot be made or opened).
bool TakeProductLock(const VN::WString& name);
