// self_removal.cpp -- the removal script's text and what it removes, portable
#include "app/self_removal.h"

#include "app/paths.h"
#include "app/private_folder.h"

namespace {

// Each file is tried 30 times, about a second apart: the copy's process
// ends moments after it starts the script, a waiting launcher just after.
// Wine 8 has no timeout.exe; ping waits about a second between its two
// echoes there as on Windows. Its full path comes from the copy: a bare
// "ping" would be searched in the working folder, the temporary folder.
// A label per file, since a loop of "for" would substitute its variable
// inside the expanded paths.
constexpr const char* kScript =
    "@echo off\r\n"
    "set /a vnu_tries=0\r\n"
    ":copy\r\n"
    "if not defined VNU_COPY goto launcher\r\n"
    "del /f /q \"%VNU_COPY%\" >nul 2>&1\r\n"
    "if not exist \"%VNU_COPY%\" goto launcher\r\n"
    "set /a vnu_tries+=1\r\n"
    "if %vnu_tries% geq 30 goto launcher\r\n"
    "\"%VNU_PING%\" -n 2 127.0.0.1 >nul\r\n"
    "goto copy\r\n"
    ":launcher\r\n"
    "if not defined VNU_LAUNCHER goto end\r\n"
    "set /a vnu_tries=0\r\n"
    ":launcher_again\r\n"
    "del /f /q \"%VNU_LAUNCHER%\" >nul 2>&1\r\n"
    "if not exist \"%VNU_LAUNCHER%\" goto app_folder\r\n"
    "set /a vnu_tries+=1\r\n"
    "if %vnu_tries% geq 30 goto end\r\n"
    "\"%VNU_PING%\" -n 2 127.0.0.1 >nul\r\n"
    "goto launcher_again\r\n"
    ":app_folder\r\n"
    "rd \"%VNU_APP_FOLDER%\" >nul 2>&1\r\n"
    ":end\r\n";

}  // namespace

const char* RemovalScriptText() { return kScript; }

// "/d" skips the AutoRun commands of the registry, "/v:off" keeps '!' in
// paths literal; after the script has ended, the same command line
// removes the folder.
VN::WString RemovalCommand(const VN::WString& privateFolderName) {
    VN::WString command = u"/d /q /v:off /c " + privateFolderName + u"\\";
    command += kScriptName;
    return command + u" & rd /s /q " + privateFolderName;
}

VN::WString LauncherPathOf(const SelfRemovalFacts& facts) {
    if (!facts.handedOver || facts.uninstallFolder.empty()) return VN::WString();
    return JoinPath(facts.uninstallFolder, FileNameOf(facts.modulePath));
}

SelfRemovalPlan PlanSelfRemoval(const SelfRemovalFacts& facts) {
    SelfRemovalPlan plan;
    plan.privateFolder = PrivateFolderOf(facts.modulePath, facts.tempFolder);
    if (!plan.privateFolder.empty() || !facts.handedOver) plan.copy = facts.modulePath;
    VN::WString launcher = LauncherPathOf(facts);
    if (facts.launcherLeft && !launcher.empty()) {
        plan.launcher = launcher;
        plan.appFolder = RemoveFileSpec(launcher);
    }
    return plan;
}
