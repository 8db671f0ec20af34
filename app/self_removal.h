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
constexpr const char16_t* kScriptCopy = u"VNU_COPY";             // the copy's file
constexpr const char16_t* kScriptLauncher = u"VNU_LAUNCHER";     // a waiting launcher's file
constexpr const char16_t* kScriptAppFolder = u"VNU_APP_FOLDER";  // its folder, removed when empty
constexpr const char16_t* kScriptPing = u"VNU_PING";             // ping.exe in System32: the pause
constexpr const char16_t* kScriptVariables[] = {kScriptCopy, kScriptLauncher, kScriptAppFolder, kScriptPing};

constexpr std::u16string_view kScriptName = u"remove.cmd";
// The script's bytes, CR LF line ends.
const char* RemovalScriptText();

// cmd.exe's arguments for a private folder of that name (no path), run in
// the folder's parent: the script in it, then the folder.
VN::WString RemovalCommand(const VN::WString& privateFolderName);

// Where the copy stands at its end: the private folder it runs from (empty
// when it runs from anywhere else), and whether it removes its own file.
// It does when it runs from its private folder, or when it is a legacy
// uninstaller (mode word 2, started with the folder as its command line),
// which always removed itself. A launcher's copy elsewhere (started by hand
// with the switch) leaves its file: it may be the installation's own
// uninstaller, and the uninstallation may have been cancelled.
struct SelfRemovalPlan {
    VN::WString privateFolder;
    bool removeCopy = false;
};
SelfRemovalPlan PlanSelfRemoval(const VN::WString& modulePath, const VN::WString& tempFolder, bool handedOver);

// The launcher's file: the installation folder and the copy's own name,
// which the launcher gave it. It goes only after a completed uninstallation
// that recorded it.
VN::WString LauncherPathOf(const VN::WString& modulePath, const VN::WString& uninstallFolder);

#ifdef _WIN32
// Writes the script and starts it hidden; every step is checked, and on a
// failure the script (and a folder made for it) is removed again: the copy
// then stays where it is. Called as the copy's last act.
void StartSelfRemoval(bool handedOver);
#endif
