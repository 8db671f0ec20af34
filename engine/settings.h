// settings.h -- reading the settings tree into the setup state; registry read-back; the version gate
#pragma once

#include <optional>
#include <string>

#include "tree/data_tree.h"

// Fills the setup state from the settings tree: macros, the language and
// zone maps, scrambled extensions, the folders, the payload version and the
// user-only flag.
void ReadSettings(const DataNode& settings);

// Stores the installation folder and makes "#InstallDir#" name it; outside
// uninstall mode the uninstall log's path follows it.
void SetInstallFolder(const VN::WString& folder);

// Whether the wizard lets the user choose the installation folder: when the
// settings ask for it ("dirpage"), in a wizard installation only, and not
// when an earlier installation stored its folder (the product stays where
// it is). Every run mode that installs without asking must answer false.
bool OffersFolderChoice();

// The folder a node with "csid" (a shell folder; 0 for none) and "path"
// (macros) names.
VN::WString LocationToPath(const DataNode& location);

// The macro-expanded text of a WString setting; none when it is missing or
// empty. Each call returns its own text (the worker thread calls it too).
std::optional<VN::WString> GetSettingText(const DataNode& node, std::string_view key);

// A string value of the application's own registry key, the key of the
// settings entry reg/reg, taken as stored (no macros); none when the entry,
// the key or the value cannot be read.
std::optional<VN::WString> ReadAppRegistryValue(const VN::WString& name);

// True when the payload's version is newer than the installed one.
bool IsNewerVersion();

// The licence RTF of the current language, or null.
VN::MemoryStream* GetLicenseRtf();

// Bytes of the main files ("fsize").
uint32_t GetMainFilesSize();

// A setup whose settings lack "ver", "deffolder" or "exe" is damaged: it
// would compare against an empty version, install straight into the
// location folder and start nothing. The run refuses such a setup.
bool SettingsAreComplete(const DataNode& settings);
