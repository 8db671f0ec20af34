// setup_state.h -- the one process-wide record of what this run installs, where, and how far it is
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/components.h"
#include "engine/uninstall_log.h"
#include "engine/zip_archive.h"
#include "tree/data_tree.h"
#include "tree/file_stream.h"

// Built on the user-interface thread before the worker exists and only read
// afterwards, except for the flags that the worker sets (running, completed)
// and the log that only the worker changes during a run.
struct SetupState {
    VN::FileStream executable;  // the running executable, open from the start to FinishRun
    ZipArchive archive;         // the payload, when the executable carries one
    DataNode settings;          // the decoded settings tree

    VN::WString installFolder;    // empty until the settings or the registry name it
    bool storedInstallFolder = false;  // the registry named it: an earlier installation went there
    VN::WString uninstallFolder;  // in uninstall mode; always ends with a separator
    VN::WString defaultFolderName;
    VN::WString payloadVersion;
    VN::WString installedVersion = u"0.0.0.0";
    std::vector<VN::WString> scrambledExtensions;
    bool utf8FileNames = false;  // how the file tree's names are encoded (FileTreeName)

    UninstallLog log;
    VN::WString logPath;
    // A handed-over copy's launcher: an unattended one waits for the copy,
    // holding its file, which the copy's removal script deletes afterwards.
    VN::WString launcherPath;

    // In list order; only a normal installation has any.
    ComponentList components;

    bool updateMode = false;
    bool uninstallMode = false;
    bool userOnly = false;
    // /quiet or /passive: no question, no final pause, no application start
    bool unattended = false;
    // Written by the worker, read by the user-interface thread.
    std::atomic<bool> running = false;
    std::atomic<bool> completed = false;
    // A write the run must make failed (the installed-programs entry): the
    // run still completes, and an unattended run reports the failure.
    std::atomic<bool> failed = false;
    bool launch = true;
};

SetupState& GetSetupState();

// Back to the state of a new process (tests run many starts in one).
void ResetSetupState();

// Stores the folder with a trailing backslash added unless a separator ends it.
void SetUninstallFolder(const VN::WString& folder);
