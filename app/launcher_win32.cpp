// launcher_win32.cpp -- making, checking and starting the uninstaller's copy
#include <windows.h>

#include "app/command_line.h"
#include "app/launcher.h"
#include "app/paths.h"
#include "app/private_folder.h"
#include "app/process_start.h"
#include "tree/file_stream.h"

namespace {

// Opened for reading with reading shared only: from the check until the
// copy has started, nobody can change the bytes that were checked.
uint32_t OpenCheckedCopy(const VN::WString& copy, VN::FileStream& held) {
    VN::FileStream self;
    if (!self.Open(GetModulePath(), true) || !held.Open(copy, true)) {
        DWORD error = GetLastError();
        return error != 0 ? error : ERROR_OPEN_FAILED;
    }
    return SameBytes(self, held) ? 0 : ERROR_FILE_CORRUPT;
}

}  // namespace

uint32_t LaunchUninstallerCopy(const VN::WString& launcherTail, uint32_t* copyExit) {
    const VN::WString& self = GetModulePath();
    VN::WString temp = TempFolder();
    if (self.empty() || temp.empty()) return ERROR_PATH_NOT_FOUND;
    VN::WString folder;
    uint32_t error = MakePrivateFolder(temp, folder);
    if (error != 0) return error;

    VN::WString copy = JoinPath(folder, FileNameOf(self));
    VN::FileStream held;
    if (!CopyFileW(VN::WidePtr(self), VN::WidePtr(copy), TRUE))
        error = GetLastError();
    else
        error = OpenCheckedCopy(copy, held);
    // in the private folder's parent: a process holds its working folder,
    // which could then not be removed
    void* process = nullptr;
    if (error == 0)
        error = StartProcess(copy, FormatHandOver(GetModuleDir(), launcherTail), temp, 0, copyExit ? &process : nullptr);
    held.Close();
    if (error == 0) {
        if (copyExit) *copyExit = WaitForProcess(process);
        return 0;
    }
    // the copy took over the launcher's attributes, read-only perhaps
    SetFileAttributesW(VN::WidePtr(copy), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(VN::WidePtr(copy));
    RemoveDirectoryW(VN::WidePtr(folder));
    return error;
}

// The one message of the setup that no language pack provides; the system's
// text of the error that stopped the launcher follows on a second line.
void ShowLaunchError(uint32_t systemError) {
    // widened here: the UTF-16 literal took twice its room in the file
    constexpr std::string_view kHead = "Error launching installer\n";
    wchar_t text[512];
    int length = 0;
    for (char c : kHead) text[length++] = wchar_t(c);
    // one line: the system's line breaks become blanks
    DWORD added = systemError == 0 ? 0
                                   : FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                                        FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                                    nullptr, systemError, 0, text + length, 512 - length, nullptr);
    length += int(added);
    while (text[length - 1] == L' ' || text[length - 1] == L'\n' || text[length - 1] == L'\r') text[--length] = 0;
    MessageBoxW(nullptr, text, L"VNIS", MB_OK);
}
