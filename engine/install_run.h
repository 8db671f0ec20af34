// install_run.h -- the worker of a run: installation (files, components, registry, log) or uninstallation
#pragma once

#include <cstdint>

#include "tree/data_tree.h"

// Where a run reports: the installing page, or the update dialog in update
// mode. The worker calls these from its own thread. A line's text is the
// caller's only until the call returns, so a receiver that hands it to its
// window must send it (the installing page does); what needs no text may be
// posted instead (the update dialog posts its bar's positions, so that the
// worker does not wait for each repaint).
class CProgressReceiver {
public:
    virtual ~CProgressReceiver() = default;
    // The bar's range: 0 to total steps.
    virtual void SetRange(uint32_t total) = 0;
    // One line; a step line advances the bar.
    virtual void AddLine(const VN::WString& text, bool step) = 0;
    // The run is over: the page presses Next, the update dialog closes.
    virtual void End() = 0;
};

// Set before StartSetupWorker; without a receiver the run reports nothing.
void SetProgressReceiver(CProgressReceiver* receiver);
void ReportProgress(const VN::WString& text, bool step);

// Starts SetupWorker on a detached thread (once per process); false when
// no thread could start.
bool StartSetupWorker();
// The whole run, on the calling thread: the uninstallation when the
// uninstall-mode flag is set, the installation otherwise. Sets running
// while it works, then completed, and ends with the receiver's End. Tests
// call it directly.
unsigned SetupWorker();

// Extracts the settings' file tree into `folder`: each folder is recorded
// and made before its files, each file's line and record come before it is
// written. False (nothing done) when no archive is open.
bool ExtractFiles(const VN::WString& folder, const DataNode& files);
// Undoes the scrambling of an extracted file whose extension the settings
// list (compared without regard to case).
void UnscrambleFile(const VN::WString& folder, const VN::WString& name);
// Writes the values of every entry of the settings node "reg" under its
// macro-expanded key.
void WriteRegistryEntries(const DataNode& reg);
// Deletes the key of every entry, with its subkeys, under the same expanded
// name that WriteRegistryEntries wrote.
void DeleteRegistryEntries(const DataNode& reg);
// Writes the application's settings file named by the settings node
// "vndtset" and records it (and its folder) for the uninstallation.
void WriteApplicationSettings(const DataNode& vndtset);
