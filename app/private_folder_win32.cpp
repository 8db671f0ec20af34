// private_folder_win32.cpp -- making a private folder: the system's random generator, the folder's access list
#include <windows.h>
#include <sddl.h>

#include "app/paths.h"
#include "app/private_folder.h"

namespace {

// RtlGenRandom, exported by advapi32 as SystemFunction036 on every Windows
// since XP; looked up at run time because no import library declares it.
bool FillRandom(uint8_t* bytes, ULONG count) {
    using GenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
    HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    auto generate = reinterpret_cast<GenRandomFn>(
        reinterpret_cast<void*>(advapi ? GetProcAddress(advapi, "SystemFunction036") : nullptr));
    return generate && generate(bytes, count);
}

}  // namespace

bool IsProcessElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

void* MakeAdminsOnlyDescriptor() {
    // Full access for SYSTEM and the administrators, inherited by what is
    // made inside, and nothing inherited from the temporary folder: an
    // elevated copy must not run a file that the unelevated user could swap.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                              SDDL_REVISION_1, &descriptor, nullptr))
        return nullptr;
    return descriptor;
}

VN::WString TempFolder() {
    wchar_t buffer[kMaxPath + 1];
    DWORD length = GetTempPathW(kMaxPath + 1, buffer);
    return length == 0 || length > kMaxPath ? VN::WString() : VN::FromWide(buffer);
}

uint32_t MakePrivateFolder(const VN::WString& parent, VN::WString& made) {
    uint8_t random[kPrivateFolderRandomBytes];
    if (!FillRandom(random, sizeof(random))) return ERROR_NOT_SUPPORTED;
    VN::WString folder = JoinPath(parent, PrivateFolderName(random));

    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, FALSE};
    if (IsProcessElevated() && !(security.lpSecurityDescriptor = MakeAdminsOnlyDescriptor())) return GetLastError();
    // Fails on an existing name, whoever made it: a folder is never reused.
    BOOL created = CreateDirectoryW(VN::WidePtr(folder), &security);
    DWORD error = created ? 0 : GetLastError();
    if (security.lpSecurityDescriptor) LocalFree(security.lpSecurityDescriptor);
    if (created) made = folder;
    return error;
}
