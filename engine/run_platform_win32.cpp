// run_platform_win32.cpp -- the runs' system side through Win32: folders, files, registry, shell links, the worker thread
#include <windows.h>
#include <objbase.h>
#include <process.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

#include "engine/registry_root_win32.h"
#include "engine/run_platform.h"
#include "tree/path_text.h"

namespace platform {

namespace {

constexpr DWORD kMaxKeyName = 256;

// A deletion's outcome: what is not there is as good as deleted.
uint32_t DeletionError(LONG status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND ? 0 : uint32_t(status);
}

// Subkeys first, then the key. The names are read before any is deleted,
// so a subkey that resists deletion cannot keep the walk turning. Returns
// the first error (a subkey that stays keeps its parent too).
uint32_t DeleteKeyTree(HKEY parent, const wchar_t* name, int depth) {
    HKEY key = nullptr;
    LONG opened = RegOpenKeyExW(parent, name, 0, kKeyAccess, &key);
    if (opened != ERROR_SUCCESS) return DeletionError(opened);
    std::vector<VN::WString> subkeys;
    wchar_t subkey[kMaxKeyName + 1];
    for (DWORD i = 0;; ++i) {
        DWORD length = kMaxKeyName + 1;
        LONG status = RegEnumKeyExW(key, i, subkey, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        // added by copy: vector<WString>'s growth is compiled once, for push_back of a
        // const WString&, where emplace_back and the push_back of a temporary were a
        // copy each, inlined into its caller
        const VN::WString name(reinterpret_cast<const char16_t*>(subkey), std::size_t(length));
        subkeys.push_back(name);
    }
    // the registry nests at most 512 levels; this only guards against a loop
    uint32_t error = 0;
    if (depth < 512) {
        for (const VN::WString& child : subkeys) {
            uint32_t childError = DeleteKeyTree(key, VN::WidePtr(child), depth + 1);
            if (!error) error = childError;
        }
    }
    RegCloseKey(key);
    uint32_t deleted = DeletionError(RegDeleteKeyW(parent, name));
    return error ? error : deleted;
}

// The object itself, never what a link there points to; others may keep
// using it meanwhile.
HANDLE OpenObject(const VN::WString& path, DWORD access) {
    return CreateFileW(VN::WidePtr(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The path of an open object as the file system resolved it, in the form
// the runs use ("C:\...", "\\server\share\..."); empty on failure.
VN::WString ResolvedPath(HANDLE handle) {
    // the runs' paths are at most MAX_PATH long; the prefix \\?\ adds 4
    wchar_t buffer[2 * MAX_PATH];
    DWORD length = GetFinalPathNameByHandleW(handle, buffer, 2 * MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= 2 * MAX_PATH) return VN::WString();
    VN::WString path = VN::FromWide(buffer);
    if (path.starts_with(u"\\\\?\\UNC\\")) return u"\\\\" + path.substr(8);
    if (path.starts_with(u"\\\\?\\")) return path.substr(4);
    return path;
}

// A key that cannot be opened for another reason than its absence (no
// right to read it) exists.
bool KeyExists(HKEY root, const VN::WString& key) {
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(root, VN::WidePtr(key), 0, KEY_QUERY_VALUE, &opened);
    if (status == ERROR_SUCCESS) RegCloseKey(opened);
    return status != ERROR_FILE_NOT_FOUND;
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

bool SamePathText(std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), int(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()), int(b.size()), TRUE) == CSTR_EQUAL;
}

void RemovalBase::Open(const VN::WString& folder, bool mustNotBeLink) {
    path_ = folder;
    resolved_.clear();
    state_ = State::Missing;
    HANDLE handle = OpenObject(folder, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return;
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    bool isFolder = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)) &&
                    (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    resolved_ = ResolvedPath(handle);
    CloseHandle(handle);
    if (!isFolder || resolved_.empty()) return;
    // Wine opens a Unix symbolic link as its target and shows the link only
    // in the path's attributes.
    DWORD attributes = GetFileAttributesW(VN::WidePtr(folder));
    if (attributes == INVALID_FILE_ATTRIBUTES) attributes = 0;
    bool link = (tag.FileAttributes | attributes) & FILE_ATTRIBUTE_REPARSE_POINT;
    state_ = link && mustNotBeLink ? State::Link : State::Usable;
}

RemovalTarget::~RemovalTarget() { Close(); }

void RemovalTarget::Close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

RemovalCheck RemovalTarget::Open(const RemovalBase& base, const VN::WString& relative, bool folder) {
    Close();
    if (base.GetState() == RemovalBase::State::Link) return RemovalCheck::Refused;
    if (base.GetState() != RemovalBase::State::Usable) return RemovalCheck::Missing;
    VN::WString path = relative.empty() ? base.Path() : JoinPath(base.Path(), relative);
    HANDLE handle = OpenObject(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RemovalCheck::Missing
                                                                              : RemovalCheck::Blocked;
    }
    handle_ = reinterpret_cast<intptr_t>(handle);
    // Every link on the way shows in the resolved path: a folder replaced by
    // a junction puts the object below the junction's target.
    VN::WString expected = relative.empty() ? base.Resolved() : JoinPath(base.Resolved(), relative);
    if (!SamePathText(ResolvedPath(handle), expected)) {
        Close();
        return RemovalCheck::Refused;
    }
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)) ||
        bool(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != folder) {
        Close();
        return RemovalCheck::Missing;
    }
    folder_ = folder;
    readOnly_ = !folder && (tag.FileAttributes & FILE_ATTRIBUTE_READONLY);
    return RemovalCheck::Ready;
}

RemovalResult RemovalTarget::Remove() {
    if (handle_ == -1) return RemovalResult::Failed;
    HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    // A read-only file refuses deletion; a folder goes only when empty.
    FILE_BASIC_INFO basic = {};
    if (readOnly_) {
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    bool removed = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    DWORD error = removed ? 0 : GetLastError();
    if (!removed && readOnly_) {
        basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
        SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
    }
    Close();
    if (removed) return RemovalResult::Removed;
    SetLastError(error);
    return folder_ && error == ERROR_DIR_NOT_EMPTY ? RemovalResult::NotEmpty : RemovalResult::Failed;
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
    // the handle's basic information, which the removal reads too, rather
    // than GetFileTime: one import less
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(file.GetHandle(), FileBasicInfo, &basic, sizeof(basic))) {
        kept.creationTime = uint64_t(basic.CreationTime.QuadPart);
        kept.accessTime = uint64_t(basic.LastAccessTime.QuadPart);
        kept.writeTime = uint64_t(basic.LastWriteTime.QuadPart);
    }
    return kept;
}

void CloseAfterRewrite(VN::FileStream& file, const VN::WString& path, const KeptFileState& kept) {
    if (!kept.known) return;
    if (file.IsOpen()) {
        // times the reading could not learn are zero, which leaves them as
        // they are, and so do zero attributes and a zero change time; a
        // handle that may write may also make the file read-only again
        FILE_BASIC_INFO basic;
        basic.CreationTime.QuadPart = LONGLONG(kept.creationTime);
        basic.LastAccessTime.QuadPart = LONGLONG(kept.accessTime);
        basic.LastWriteTime.QuadPart = LONGLONG(kept.writeTime);
        basic.ChangeTime.QuadPart = 0;
        basic.FileAttributes = kept.attributes & FILE_ATTRIBUTE_READONLY ? kept.attributes : 0;
        SetFileInformationByHandle(file.GetHandle(), FileBasicInfo, &basic, sizeof(basic));
        file.Close();
    } else if (kept.attributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(VN::WidePtr(path), kept.attributes);
    }
}

RegistryKeyHandle CreateRegistryKey(uint32_t root, const VN::WString& key, std::vector<VN::WString>* created) {
    HKEY rootKey = RegistryRootKey(root);
    if (!rootKey) return nullptr;
    // The longest part of the key that exists, looked for from the key
    // upwards: a key that is there (an update) answers at once.
    size_t existing = key.size();
    while (created && existing > 0 && !KeyExists(rootKey, key.substr(0, existing))) {
        size_t cut = key.rfind(u'\\', existing - 1);
        existing = cut == VN::WString::npos ? 0 : cut;
    }
    HKEY opened = nullptr;
    LONG status = RegCreateKeyExW(rootKey, VN::WidePtr(key), 0, nullptr, REG_OPTION_NON_VOLATILE, kKeyAccess, nullptr,
                                  &opened, nullptr);
    if (status != ERROR_SUCCESS) {
        SetLastError(DWORD(status));  // the registry answers its error instead of setting it
        return nullptr;
    }
    for (size_t end = existing; created && end < key.size();) {
        end = key.find(u'\\', end + 1);
        if (end == VN::WString::npos) end = key.size();
        const VN::WString made = key.substr(0, end);
        created->push_back(made);  // by copy, as DeleteKeyTree adds its names
    }
    return opened;
}

bool SetRegistryDword(RegistryKeyHandle key, const VN::WString& name, uint32_t value) {
    DWORD data = value;
    return RegSetValueExW(static_cast<HKEY>(key), VN::WidePtr(name), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof(data)) == ERROR_SUCCESS;
}

bool SetRegistryString(RegistryKeyHandle key, const VN::WString& name, const VN::WString& text) {
    DWORD bytes = DWORD((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(static_cast<HKEY>(key), VN::WidePtr(name), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(VN::WidePtr(text)), bytes) == ERROR_SUCCESS;
}

void DeleteRegistryValue(RegistryKeyHandle key, const VN::WString& name) {
    RegDeleteValueW(static_cast<HKEY>(key), VN::WidePtr(name));
}

void CloseRegistryKey(RegistryKeyHandle key) {
    if (key) RegCloseKey(static_cast<HKEY>(key));
}

uint32_t DeleteRegistryTree(uint32_t root, const VN::WString& key) {
    HKEY rootKey = RegistryRootKey(root);
    return rootKey && !key.empty() ? DeleteKeyTree(rootKey, VN::WidePtr(key), 0) : 0;
}

uint32_t DeleteRegistryValue(uint32_t root, const VN::WString& key, const VN::WString& name) {
    HKEY rootKey = RegistryRootKey(root);
    HKEY opened = nullptr;
    if (!rootKey) return 0;
    LONG status = RegOpenKeyExW(rootKey, VN::WidePtr(key), 0, KEY_SET_VALUE, &opened);
    if (status != ERROR_SUCCESS) return DeletionError(status);
    status = RegDeleteValueW(opened, VN::WidePtr(name));
    RegCloseKey(opened);
    return DeletionError(status);
}

uint32_t DeleteRegistryKeyIfEmpty(uint32_t root, const VN::WString& key) {
    HKEY rootKey = RegistryRootKey(root);
    HKEY opened = nullptr;
    if (!rootKey || key.empty()) return 0;
    LONG status = RegOpenKeyExW(rootKey, VN::WidePtr(key), 0, KEY_QUERY_VALUE, &opened);
    if (status != ERROR_SUCCESS) return DeletionError(status);
    DWORD subkeys = 1, values = 1;
    status = RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return uint32_t(status);
    return subkeys == 0 && values == 0 ? DeletionError(RegDeleteKeyW(rootKey, VN::WidePtr(key))) : 0;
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
