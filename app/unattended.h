// unattended.h -- the setup's switches, their checks, and the exit codes that deployment tools read
#pragma once

#include <cstdint>

#include "app/command_line.h"
#include "app/run_mode.h"
#include "engine/exit_code.h"
#include "tree/data_tree.h"

enum class UiLevel { Full, Passive, Quiet };

// Which switches a start takes: /dir= means nothing to an uninstallation.
enum class StartKind { Installer, Uninstaller };

struct RunOptions {
    UiLevel ui = UiLevel::Full;
    bool help = false;       // /?: show the switches, do nothing else
    VN::WString folder;      // /dir=, checked, without a trailing backslash
    VN::WString logPath;     // /log=, checked
    VN::WString language;    // /lang=, a code of the language pack
    bool Unattended() const { return ui != UiLevel::Full; }
};

enum class OptionsStatus {
    Ok,
    UnknownSwitch,  // also a word where only switches may stand
    MissingValue,   // /dir, /log, /lang without "=" and text
    UnexpectedValue,
    BadPath,        // /dir= or /log= that is no absolute path this setup writes to
};

struct OptionsResult {
    OptionsStatus status = OptionsStatus::Ok;
    VN::WString argument;  // the refused argument as it was given
};

// Reads every argument; the first that is wrong decides the result and
// `options` must then not be used. Names are compared without regard to
// ASCII case, the later of a repeated switch wins, and /quiet wins over
// /passive (the quieter choice is the one a deployment tool cannot regret).
// The launcher's hand-over switch is skipped for an uninstaller; anywhere
// else it is unknown.
OptionsResult ParseRunOptions(const CommandLine& commandLine, StartKind kind, RunOptions* options);

// The switches of a start that takes them: the launcher and its copy read
// the uninstaller's, an installer the installer's. The legacy starts
// ("update", an uninstaller given its folder as its whole command line) and
// a refused start take none and answer Ok with the default options.
OptionsResult ReadStartOptions(const StartDecision& start, const CommandLine& commandLine, RunOptions* options);

// The message an interactive run shows for a refused command line, and the
// one /? shows. English: no language pack is loaded this early.
VN::WString DescribeRefusal(const OptionsResult& result);
VN::WString SwitchesHelpText();

// A path the setup may install into (`allowNetwork` false) or log to:
// absolute with a drive letter ("C:\x"), or for a log a UNC path
// ("\\server\share\x"); never "\\?\" or "\\.\" forms, device names (CON,
// NUL, COM1, LPT1 ... with or without an extension), "." or ".." elements,
// empty elements, elements ending in a dot or blank (Windows would drop
// them and write elsewhere), the characters < > : " | ? * or controls, a
// bare drive or share root, or MAX_PATH or more characters. Slashes count
// as backslashes. The checked path, without a trailing backslash, or
// empty when refused.
VN::WString CheckedAbsolutePath(const VN::WString& path, bool allowNetwork);

// The rule for exit code 5: a product needs administrator rights when the
// settings write below HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT or HKEY_USERS,
// install into a folder shared by all users (Program Files, the common
// application data, the Windows folder), or make their shortcuts for all
// users ("useronly" false with a desktop or Start-menu shortcut). A
// per-user product never does.
bool NeedsMachineRights(const DataNode& settings);

// The name of the product's lock: "vnis-setup-" and 16 hex digits of a
// 64-bit FNV-1a hash of the product's own registry key (the settings entry
// reg/reg: its root number, a backslash and its key as stored, ASCII
// letters folded to lower case), which stays the same across versions and
// names exactly what two setups of the product would both change. Settings
// without that entry hash their "deffolder" instead. A per-machine product
// locks in the Global\ namespace, seen from every session, because every
// session's setup changes the same machine-wide files and keys; a per-user
// product in Local\, so that another user (in another session) can neither
// block its setup nor be blocked by it.
VN::WString ProductLockName(const DataNode& settings);

// What an unattended run knows before it changes anything.
struct UnattendedFacts {
    bool uninstall = false;
    bool lockTaken = false;        // the product's lock was free
    bool settingsComplete = true;  // a damaged setup has none of "ver", "deffolder", "exe"
    int versionOrder = 1;          // CompareVersions(payload, installed): > 0 the payload is newer
    bool needsMachineRights = false;
    bool elevated = false;
    bool applicationRunning = false;
};

// Success when the run may go on; otherwise the code it ends with,
// having changed nothing. The lock comes first: without it the installed
// state may be changing under the other checks.
ExitCode CheckUnattendedStart(const UnattendedFacts& facts);

// The code of a run that went through: any failure makes it 1603, or 5
// when a failure was a refused access and the process is not elevated
// (a per-user product that writes where only administrators may).
ExitCode UnattendedOutcome(uint32_t errors, bool accessDenied, bool elevated);

// The folder of an unattended installation. An upgrade (the product's
// folder is stored) stays in that folder: the old version's files and its
// uninstall log are there, and installing elsewhere would leave them
// behind, unknown to the uninstaller. A /dir= that names another folder is
// then ignored (and `ignored` set, for the log). A first installation
// takes /dir=, else the settings' default folder (`folder` empty: keep).
struct FolderChoice {
    VN::WString folder;  // empty: keep what the settings chose
    bool ignored = false;
};
FolderChoice ChooseUnattendedFolder(bool upgrade, const VN::WString& storedFolder, const VN::WString& folderSwitch);
