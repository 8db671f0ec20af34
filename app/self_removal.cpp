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
// A loop of labels, since "for" would substitute its variable inside the
// expanded paths.
constexpr const char* kScript =
    "set \"file=%VNU_COPY%\"\r\n"
    "call :remove\r\n"
    "set \"file=%VNU_LAUNCHER%\"\r\n"
    "call :remove\r\n"
    "if defined file if not exist \"%file%\" rd \"%VNU_APP_FOLDER%\"\r\n"
    "goto :eof\r\n"
    ":remove\r\n"
    "set /a tries=0\r\n"
    ":again\r\n"
    "if not defined file goto :eof\r\n"
    "del /f /q \"%file%\"\r\n"
    "if not exist \"%file%\" goto :eof\r\n"
    "set /a tries+=1\r\n"
    "if %tries% geq 30 goto :eof\r\n"
    "\"%VNU_PING%\" -n 2 127.0.0.1\r\n"
    "goto again\r\n";

}  // namespace

const char* RemovalScriptText() { return kScript; }

// "/d" skips the AutoRun commands of the registry, "/q" keeps commands
// from being echoed (nobody sees the hidden console anyway), "/v:off" keeps
// '!' in paths literal; after the script has ended, the same command line
// removes the folder.
VN::WString RemovalCommand(const VN::WString& privateFolderName) {
    VN::WString command = u"/d /q /v:off /c ";
    command += privateFolderName;
    command += u'\\';
    command += kScriptName;
    command += u" & rd /s /q ";
    command += privateFolderName;
    return command;
}

SelfRemovalPlan PlanSelfRemoval(const VN::WString& modulePath, const VN::WString& tempFolder, bool handedOver) {
    SelfRemovalPlan plan;
    plan.privateFolder = PrivateFolderOf(modulePath, tempFolder);
    plan.removeCopy = !plan.privateFolder.empty() || !handedOver;
    return plan;
}

VN::WString LauncherPathOf(const VN::WString& modulePath, const VN::WString& uninstallFolder) {
    return JoinPath(uninstallFolder, FileNameOf(modulePath));
}
