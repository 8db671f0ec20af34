// self_removal.h -- removing the uninstaller's copy, its folder and a waiting launcher after the copy has ended
#pragma once

#include <string_view>

#include "tree/text_convert.h"

/* The copy cannot delete its own running file, so at its end it writes a
   batch script into a private folder and starts cmd.exe hidden, in that
   folder's parent: cmd runs the script, which waits for the files to be
   free and deletes them, and then removes the private folder with the
   script (Wine's cmd holds a script open until it ends, so the script
   cannot remove its own folder). The text is fixed and pure ASCII: every
   path reaches the script through an environment variable, which cmd reads
   as Unicode and does not expand again, so no temporary folder name
   (non-ASCII letters, '%', '&', '^', blanks) can be misread, and cmd's
   command line names the private folder relative to its working folder. */

// The environment variables the script reads: each a path, or unset.
constexpr std::u16string_view kScriptCopy = u"VNU_COPY";             // the copy's file
constexpr std::u16string_view kScriptLauncher = u"VNU_LAUNCHER";     // a waiting launcher's file
constexpr std::u16string_view kScriptAppFolder = u"VNU_APP_FOLDER";  // its folder, removed when empty
constexpr std::u16string_view kScriptPing = u"VNU_PING";             // ping.exe in System32: the pause
constexpr std::u16string_view kScriptVariables[] = {kScriptCopy, kScriptLauncher, kScriptAppFolder, kScriptPing};

constexpr std::u16string_view kScriptName = u"remove.cmd";
// The script's bytes, CR LF line ends.
const char* RemovalScriptText();

// cmd.exe's arguments for a private folder of that name (no path), run in
// the folder's parent: the script, then the folder.
VN::WString RemovalCommand(const VN::WString& privateFolderName);

// What the copy knows at its end.
struct SelfRemovalFacts {
    VN::WString modulePath;       // the running copy
    VN::WString tempFolder;       // the user's temporary folder
    bool handedOver = false;      // started by a launcher with the folder switch
    VN::WString uninstallFolder;  // the folder it uninstalled
    // The uninstallation completed, the launcher's file is among the
    // recorded files of the log and still there: a launcher waits for us.
    bool launcherLeft = false;
};

struct SelfRemovalPlan {
    VN::WString copy;           // removed when free; empty: left alone
    VN::WString launcher;       // removed when free, then appFolder if empty
    VN::WString appFolder;
    VN::WString privateFolder;  // the copy's own, which takes the script; empty: make one
};

// The launcher's file: the installation folder and the copy's own name,
// which the launcher gave it. Empty for a legacy start.
VN::WString LauncherPathOf(const SelfRemovalFacts& facts);

// The copy removes its own file when it runs from its private folder, or
// when it is a legacy uninstaller (mode word 2, started with the folder as
// its command line), which always removed itself. A launcher's copy
// elsewhere (started by hand with the switch) leaves its file: it may be
// the installation's own uninstaller, and the uninstallation may have been
// cancelled. A launcher's file goes only after a completed uninstallation
// that recorded it.
SelfRemovalPlan PlanSelfRemoval(const SelfRemovalFacts& facts);

#ifdef _WIN32
// Writes the script and starts it hidden; every step is checked, and on a
// failure the script (and a folder made for it) is removed again: the copy
// then stays where it is. Called as the copy's last act.
void StartSelfRemoval(bool handedOver);
#endif
