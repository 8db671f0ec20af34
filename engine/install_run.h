// install_run.h -- the worker of a run: installation (files, components, registry, log) or uninstallation
#pragma once

#include <cstdint>
#include <optional>

#include "engine/run_platform.h"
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
void ReportRange(uint32_t total);
void ReportProgress(const VN::WString& text, bool step);
// A progress line of the label, one blank and the path or name: joined
// here rather than at each step, where every join was code of its own.
void ReportProgress(const VN::WString& label, const VN::WString& detail, bool step);

// Starts SetupWorker on a detached thread (once per process); false when
// no thread could start.
bool StartSetupWorker();
// Starts the run, once per process, reporting to `receiver`: on its own
// thread, or when no thread can be had on this one, whose windows then
// show nothing new until the run is over.
void StartRun(CProgressReceiver* receiver);
// The whole run, on the calling thread: the uninstallation when the
// uninstall-mode flag is set, the installation otherwise. Sets running
// while it works, then completed, and ends with the receiver's End. Tests
// call it directly.
unsigned SetupWorker();

// Extracts the settings' file tree into `folder`: each folder is recorded
// and made before its files, each file's line and record come before it is
// written. Names are cleaned as the archive cleans member names (no drive,
// no leading separator, no parent step), and a name that would still not
// give a plain path inside `folder` is passed over with all it holds.
// False (nothing done) when no archive is open.
bool ExtractFiles(const VN::WString& folder, const DataNode& files);
// Undoes the scrambling of an extracted file whose extension the settings
// list (compared without regard to case).
void UnscrambleFile(const VN::WString& folder, const VN::WString& name);
// The key a registry entry is written and deleted under, macros expanded
// and normalised (NormalizeKey), and its root; none for an entry without a
// root 0-3, or whose key names no subkey (it would address the root itself).
std::optional<VN::WString> RegistryEntryKey(const DataNode& entry, uint32_t* root);
// Opens the key for writing values, creating it with its missing parents,
// and records in the setup state's log each key it had to make, a parent
// before its subkeys; null when it cannot be created. An update finds the
// keys of the first installation there and records none of them again:
// their records stay in its log.
platform::RegistryKeyHandle CreateRecordedKey(uint32_t root, const VN::WString& key);
// Writes the values of every entry of the settings node "reg" under its
// macro-expanded key, and records in the log each key it had to create.
void WriteRegistryEntries(const DataNode& reg);
// Writes the application's settings file named by the settings node
// "vndtset" and records it (and its folder) for the uninstallation.
void WriteApplicationSettings(const DataNode& vndtset);
