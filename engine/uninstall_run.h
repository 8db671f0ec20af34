// uninstall_run.h -- the uninstallation: what the log records, removed only where the installation made it; registry entries undone
#pragma once

#include "engine/removal_scope.h"
#include "engine/uninstall_log.h"
#include "tree/data_tree.h"

struct KeyRecord;
struct SetupState;

// Where this uninstallation may remove what the log records: the folder it
// was started for, and the shortcuts, their Start-menu folders and the
// application's settings file as its own settings make them.
RemovalScope OwnRemovalScope(const SetupState& state);

// The uninstallation branch of the worker: the log's files in their order,
// then its folders from the last down (a folder only when empty), then the
// registry entries. A record that lies outside the scope, or is reached
// through a link, is left alone and shown as skipped, and the count of them
// ends the lines.
void RunUninstallation(SetupState& state, const DataNode* reg);

// Undoes the registry entries of the settings, each under its expanded key:
// the values an entry wrote, then every key the log records as created by
// the installation that lies on the way to an entry's key and is empty now,
// the deepest first. An entry with "delkey" loses its whole key instead of
// its values. What the system refuses to delete is logged and counted as
// an error of the run.
void DeleteRegistryEntries(const DataNode& reg, const UninstallLog& log);

// Deletes, from the last record down, every key the log records as created
// by the installation that `wanted` accepts, when it is empty now; what the
// system refuses is logged and counted. The registry entries and the
// installed-programs entry each pass their own test.
void DeleteEmptyRecordedKeys(const UninstallLog& log, bool (*wanted)(const KeyRecord& record, const void* context),
                             const void* context);
