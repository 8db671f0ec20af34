// run_platform_win32.cpp -- the runs' system side through Win32: folders, files, registry, shell links, the worker thread
#include <windows.h>
#include <objbase.h>
#include <process.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "engine/registry_root_win32.h"
#include "engine/run_platform.h"

namespace platform {

namespace {

// Read, set-value and create-subkey, as the application's key is opened
// everywhere else.
constexpr REGSAM kKeyAccess = 0x2001F;
constexpr DWORD kMaxKeyName = 256;

uint64_t Join(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

FILETIME Split(uint64_t value) {
    FILETIME t;
    t.dwLowDateTime = DWORD(value);
    t.dwHighDateTime = DWORD(value >> 32);
    return t;
}

// Subkeys first, then the key. The names are read before any is deleted,
// so a subkey that resists deletion cannot keep the walk turning.
void DeleteKeyTree(HKEY parent, const wchar_t* name, int depth) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, name, 0, kKeyAccess, &key) != ERROR_SUCCESS) return;
    std::vector<std::wstring> subkeys;
    wchar_t subkey[kMaxKeyName + 1];
    for (DWORD i = 0;; ++i) {
        DWORD length = kMaxKeyName + 1;
        LONG status = RegEnumKeyExW(key, i, subkey, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        subkeys.emplace_back(subkey, length);
    }
    // the registry nests at most 512 levels; this only guards against a loop
    if (depth < 512)
        for (const std::wstring& child : subkeys) DeleteKeyTree(key, child.c_str(), depth + 1);
    RegCloseKey(key);
    RegDeleteKeyW(parent, name);
}

unsigned (*g_threadRoutine)(void*) = nullptr;

unsigned __stdcall ThreadStart(void*) {
    // The shortcuts need COM. The process joined the multithreaded
    // apartment at start; joining it here too keeps the worker independent
    // of how its host started.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    unsigned result = g_threadRoutine(nullptr);
    if (SUCCEEDED(com)) CoUninitialize();
    return result;
}

}  // namespace

VN::WString FileSystemPath(const VN::WString& path) { return path; }

bool CreateFolderTree(const VN::WString& path) {
    return SHCreateDirectoryExW(nullptr, VN::WidePtr(path), nullptr) == ERROR_SUCCESS;
}

void DeleteFileForced(const VN::WString& path) {
    if (path.empty()) return;
    SetFileAttributesW(VN::WidePtr(path), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(VN::WidePtr(path));
}

void RemoveEmptyFolder(const VN::WString& path) {
    if (!path.empty()) RemoveDirectoryW(VN::WidePtr(path));
}

KeptFileState OpenForRewrite(VN::FileStream& file, const VN::WString& path) {
    KeptFileState kept;
    DWORD attributes = GetFileAttributesW(VN::WidePtr(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) return kept;
    kept.known = true;
    kept.attributes = attributes;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(VN::WidePtr(path), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (!file.OpenWithFlags(path, VN::kAccessReadWrite | VN::kNoInherit)) {
        SetFileAttributesW(VN::WidePtr(path), attributes);
        return kept;
    }
    FILETIME creation, access, write;
    if (GetFileTime(file.GetHandle(), &creation, &access, &write)) {
        kept.creationTime = Join(creation);
        kept.accessTime = Join(access);
        kept.writeTime = Join(write);
    }
    return kept;
}

void CloseAfterRewrite(VN::FileStream& file, const VN::WString& path, const KeptFileState& kept) {
    if (kept.known && file.IsOpen() && kept.writeTime != 0) {
        FILETIME creation = Split(kept.creationTime), access = Split(kept.accessTime), write = Split(kept.writeTime);
        SetFileTime(file.GetHandle(), &creation, &access, &write);
    }
    file.Close();
    if (kept.known && (kept.attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(VN::WidePtr(path), kept.attributes);
}

RegistryKeyHandle CreateRegistryKey(uint32_t root, const VN::WString& key) {
    HKEY rootKey = RegistryRootKey(root);
    if (!rootKey) return nullptr;
    HKEY created = nullptr;
    LONG status = RegCreateKeyExW(rootKey, VN::WidePtr(key), 0, nullptr, REG_OPTION_NON_VOLATILE, kKeyAccess, nullptr,
                                  &created, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(DWORD(status));  // the registry answers its error instead of setting it
        return nullptr;
    }
    return created;
}

void SetRegistryDword(RegistryKeyHandle key, const VN::WString& name, uint32_t value) {
    DWORD data = value;
    RegSetValueExW(static_cast<HKEY>(key), VN::WidePtr(name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                   sizeof(data));
}

void SetRegistryString(RegistryKeyHandle key, const VN::WString& name, const VN::WString& text) {
    DWORD bytes = DWORD((text.size() + 1) * sizeof(wchar_t));
    RegSetValueExW(static_cast<HKEY>(key), VN::WidePtr(name), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(VN::WidePtr(text)), bytes);
}

void CloseRegistryKey(RegistryKeyHandle key) {
    if (key) RegCloseKey(static_cast<HKEY>(key));
}

void DeleteRegistryTree(uint32_t root, const VN::WString& key) {
    HKEY rootKey = RegistryRootKey(root);
    if (rootKey && !key.empty()) DeleteKeyTree(rootKey, VN::WidePtr(key), 0);
}

ShortcutStatus SaveShellLink(const VN::WString& target, const VN::WString& description, const VN::WString& linkPath) {
    wchar_t fullTarget[MAX_PATH];
    DWORD length = GetFullPathNameW(VN::WidePtr(target), MAX_PATH, fullTarget, nullptr);
    if (length == 0 || length >= MAX_PATH) return ShortcutStatus::NotMade;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return ShortcutStatus::NotMade;
    IPersistFile* file = nullptr;
    ShortcutStatus status = ShortcutStatus::NotMade;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(link->SetPath(fullTarget)) &&
        (description.empty() || SUCCEEDED(link->SetDescription(VN::WidePtr(description))))) {
        status = SUCCEEDED(file->Save(VN::WidePtr(linkPath), TRUE)) ? ShortcutStatus::Saved : ShortcutStatus::SaveFailed;
    }
    if (file) file->Release();
    link->Release();
    return status;
}

void RepaintDesktop() { InvalidateRect(GetDesktopWindow(), nullptr, FALSE); }

void PauseMilliseconds(uint32_t milliseconds) { Sleep(milliseconds); }

bool StartDetachedThread(unsigned (*routine)(void*)) {
    g_threadRoutine = routine;
    // the runtime's own thread start, so that its per-thread data exists
    uintptr_t thread = _beginthreadex(nullptr, 0, &ThreadStart, nullptr, 0, nullptr);
    if (thread == 0) return false;
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return true;
}

}  // namespace platform
