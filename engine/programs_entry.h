// programs_entry.h -- the product's entry among the installed programs: composed from the settings, written after a run, removed by the uninstallation
#pragma once

#include <cstdint>
#include <optional>
#include "engine/uninstall_log.h"
#include "tree/data_tree.h"

/* The settings node "arp" describes the entry:
     "key"          WString  the entry's name below kUninstallKey, the same in every version
     "root"         Dword    1 HKEY_CURRENT_USER (a per-user product), 2 HKEY_LOCAL_MACHINE
     "uninstaller"  WString  the uninstaller, relative to the installation folder
     "DisplayName", "Publisher", "URLInfoAbout", "HelpLink"  WString, macros
     "DisplayIcon"  WString, macros: relative to the installation folder
   The run adds what only it knows: the folder, the version and the size.
   Names are ASCII, kept in 8 bits (half the bytes of UTF-16 literals) and
   widened where they are written. */
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct ProgramsEntryValue {
    enum class Kind {
        Text,    // REG_SZ
        Number,  // REG_DWORD
        Absent,  // removed: an earlier version may have written it
    };
    const char* name = nullptr;
    Kind kind = Kind::Absent;
    VN::WString text;
    uint32_t number = 0;
};

// Every entry has the same values, each written or removed.
constexpr size_t kProgramsEntryValueCount = 12;

struct ProgramsEntry {
    uint32_t root = 0;  // 1 or 2
    VN::WString key;    // below the root: kUninstallKey, a backslash and the entry's name
    ProgramsEntryValue values[kProgramsEntryValueCount];
};

// The entry's key below its root, or none: only HKEY_CURRENT_USER or
// HKEY_LOCAL_MACHINE, and a name that is one plain key (not empty, no
// backslash, no control character, at most 255 characters, not all dots
// or blanks). Anything else could address the Uninstall key itself, whose
// deletion would take every product's entry with it, or another's entry.
std::optional<VN::WString> ProgramsEntryKey(const DataNode& arp, uint32_t* root);

// Every value of the entry, macros expanded, in a fixed order; none when
// the key is not usable.
std::optional<ProgramsEntry> ComposeProgramsEntry(const DataNode& arp, const VN::WString& installFolder,
                                                  const VN::WString& version, uint64_t installedBytes);

// KiB rounded up, held at the largest REG_DWORD.
uint32_t SizeInKiB(uint64_t bytes);

// The bytes of every file the log records, as the files are now: after an
// update that is the whole installation, not only what this run wrote. A
// file that is gone counts nothing.
uint64_t InstalledBytes(const UninstallLog& log);

// Creates the entry's key before the run saves its log, recording in the
// state's log the keys it had to make (the Uninstall key itself, on a fresh
// profile), so that the uninstallation removes them once empty.
bool CreateProgramsEntryKey(const DataNode& arp);
// Writes the entry of the setup state's installation; false when it could
// not be composed or any value could not be written (the run then failed).
bool WriteProgramsEntry(const DataNode& arp);
// Deletes the whole entry (the key is the product's own), then the keys on
// its way that the installation created, while they are empty; a deletion
// the system refuses is logged and counted as an error of the run.
void DeleteProgramsEntry(const DataNode& arp, const UninstallLog& log);
