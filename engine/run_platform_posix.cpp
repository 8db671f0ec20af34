// run_platform_posix.cpp -- the runs' system side natively: real files and folders; no registry, no shell links
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "engine/run_platform.h"

namespace platform {

// Only the separators change, so `data\img` becomes `data/img` and the length stays the same.
VN::WString FileSystemPath(const VN::WString& path) {
    VN::WString native = path;
    for (char16_t& c : native)
        if (c == u'\\') c = u'/';
    return native;
}

// The path as UTF-8 bytes with slashes, for the calls here that take a narrow string.
static VN::String NativeBytes(const VN::WString& path) { return VN::Utf16ToUtf8(FileSystemPath(path)); }

bool CreateFolderTree(const VN::WString& path) {
    // The error_code overload reports a failure through `error` instead of throwing, so a failure
    // and an existing folder both answer false.
    std::error_code error;
    return std::filesystem::create_directories(NativeBytes(path).c_str(), error);
}

bool SamePathText(std::u16string_view a, std::u16string_view b) { return VN::EqualIgnoringAsciiCase(a, b); }

void RemovalBase::Open(const VN::WString& folder, bool mustNotBeLink) {
    // Nothing is resolved here: RemovalTarget::Open looks for links at each step of its walk
    // instead of comparing resolved paths.
    path_ = resolved_ = folder;
    struct stat info;
    state_ = State::Missing;
    if (::lstat(NativeBytes(folder).c_str(), &info) != 0) return;
    if (S_ISLNK(info.st_mode)) {
        if (mustNotBeLink) {
            state_ = State::Link;
            return;
        }
        // A permitted link is judged by what it points to: stat overwrites `info` with the
        // target's data, and a link leading nowhere leaves the state Missing.
        if (::stat(NativeBytes(folder).c_str(), &info) != 0) return;
    }
    if (S_ISDIR(info.st_mode)) state_ = State::Usable;
}

RemovalTarget::~RemovalTarget() { Close(); }

void RemovalTarget::Close() {
    if (handle_ >= 0) ::close(int(handle_));
    handle_ = -1;
}

namespace {

// What a failed look at an object means: not there, or there but not to be
// reached (errno stays for the caller).
RemovalCheck UnreachableObject() {
    // Reads errno, so it must run straight after the failed call, before a Close() can change it.
    return errno == ENOENT || errno == ENOTDIR ? RemovalCheck::Missing : RemovalCheck::Blocked;
}

}  // namespace

// Walks down from the base one folder at a time, each opened without
// following a link, so the object found is the one below the base.
RemovalCheck RemovalTarget::Open(const RemovalBase& base, const VN::WString& relative, bool folder) {
    Close();
    if (base.GetState() == RemovalBase::State::Link) return RemovalCheck::Refused;
    if (base.GetState() != RemovalBase::State::Usable) return RemovalCheck::Missing;
    VN::String path = NativeBytes(base.Path());
    std::vector<VN::String> parts;
    if (relative.empty()) {
        // the base itself: its parent and its name
        size_t slash = path.find_last_of('/');
        // Without a slash, or with one at the end, there is no parent and name to split.
        if (slash == VN::String::npos || slash + 1 == path.size()) return RemovalCheck::Missing;
        parts.push_back(path.substr(slash + 1));
        // `/opt/app` gives the folder `/opt` and the name `app`; for `/app` the cut would leave an
        // empty path, so the root is named outright.
        path = slash == 0 ? "/" : path.substr(0, slash);
    } else {
        VN::String rest = NativeBytes(relative);
        // `a/b.txt` (7 characters) gives `a` from 0 to 1, then `b.txt` from 2 to 7; start becomes
        // 8 and the loop ends.
        for (size_t start = 0; start <= rest.size();) {
            size_t end = std::min(rest.find('/', start), rest.size());
            parts.push_back(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    // Links are followed here because a usable base may itself be a link; the parts below it are
    // checked one by one.
    int folderFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return UnreachableObject();
    // From here the member owns the descriptor, so Close() releases it on every early return.
    handle_ = folderFd;
    for (size_t i = 0; i < parts.size(); ++i) {
        struct stat info;
        if (::fstatat(int(handle_), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            RemovalCheck check = UnreachableObject();
            Close();
            return check;
        }
        if (S_ISLNK(info.st_mode)) {
            Close();
            return RemovalCheck::Refused;
        }
        bool last = i + 1 == parts.size();
        if (last) {
            if (S_ISDIR(info.st_mode) != folder) {
                Close();
                return RemovalCheck::Missing;
            }
            break;
        }
        // O_NOFOLLOW makes the open fail if the entry became a link after the look above. The next
        // folder is opened relative to the current one, which can be closed only afterwards.
        int next = ::openat(int(handle_), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        RemovalCheck check = next < 0 ? UnreachableObject() : RemovalCheck::Ready;
        Close();
        if (next < 0) return check;
        handle_ = next;
    }
    // The handle stays on the containing folder, because Remove() unlinks by name within it.
    name_ = parts.back();
    folder_ = folder;
    return RemovalCheck::Ready;
}

RemovalResult RemovalTarget::Remove() {
    if (handle_ < 0) return RemovalResult::Failed;
    // Unlinking depends on the folder's rights, not the file's, so a read-only file needs no
    // preparation.
    bool removed = ::unlinkat(int(handle_), name_.c_str(), folder_ ? AT_REMOVEDIR : 0) == 0;
    // Saved because Close() may change errno, which the caller reads after a failure.
    int error = errno;
    Close();
    if (removed) return RemovalResult::Removed;
    errno = error;
    // Systems may report a folder that is not empty with either code.
    return folder_ && (error == ENOTEMPTY || error == EEXIST) ? RemovalResult::NotEmpty : RemovalResult::Failed;
}

KeptFileState OpenForRewrite(VN::FileStream& file, const VN::WString& path) {
    KeptFileState kept;
    struct stat info;
    VN::String native = NativeBytes(path);
    if (::stat(native.c_str(), &info) != 0) return kept;
    kept.known = true;
    // The mask drops the file type and keeps the mode bits: 0100444 is kept as 0444, and the chmod
    // below makes it 0644.
    kept.attributes = info.st_mode & 07777;
    // Seconds and nanoseconds are packed into one count: 5 s and 20 ns become 5000000020, which
    // CloseAfterRewrite splits again.
    kept.accessTime = uint64_t(info.st_atim.tv_sec) * 1000000000ull + uint64_t(info.st_atim.tv_nsec);
    kept.writeTime = uint64_t(info.st_mtim.tv_sec) * 1000000000ull + uint64_t(info.st_mtim.tv_nsec);
    ::chmod(native.c_str(), kept.attributes | S_IWUSR);
    // After a failed open `known` is still true, so success shows only in the stream being open.
    if (!file.OpenWithFlags(FileSystemPath(path), VN::kAccessReadWrite | VN::kNoInherit))
        ::chmod(native.c_str(), kept.attributes);
    return kept;
}

void CloseAfterRewrite(VN::FileStream& file, const VN::WString& path, const KeptFileState& kept) {
    // The times are set after the caller's writes, which would otherwise move the modification
    // time, and while the descriptor is still open.
    if (kept.known && file.IsOpen()) {
        struct timespec times[2];
        times[0].tv_sec = time_t(kept.accessTime / 1000000000ull);
        times[0].tv_nsec = long(kept.accessTime % 1000000000ull);
        times[1].tv_sec = time_t(kept.writeTime / 1000000000ull);
        times[1].tv_nsec = long(kept.writeTime % 1000000000ull);
        ::futimens(int(file.GetHandle()), times);
    }
    file.Close();
    if (kept.known) ::chmod(NativeBytes(path).c_str(), kept.attributes);
}

// There is no registry here: nothing is written or deleted.
RegistryKeyHandle CreateRegistryKey(uint32_t, const VN::WString&, std::vector<VN::WString>*) { return nullptr; }
bool SetRegistryDword(RegistryKeyHandle, const VN::WString&, uint32_t) { return false; }
bool SetRegistryString(RegistryKeyHandle, const VN::WString&, const VN::WString&) { return false; }
void DeleteRegistryValue(RegistryKeyHandle, const VN::WString&) {}
void CloseRegistryKey(RegistryKeyHandle) {}
// Zero counts as already gone, so a run records no registry errors here.
uint32_t DeleteRegistryTree(uint32_t, const VN::WString&) { return 0; }
uint32_t DeleteRegistryValue(uint32_t, const VN::WString&, const VN::WString&) { return 0; }
uint32_t DeleteRegistryKeyIfEmpty(uint32_t, const VN::WString&) { return 0; }

ShortcutStatus SaveShellLink(const VN::WString&, const VN::WString&, const VN::WString&) {
    return ShortcutStatus::NotMade;
}

void RepaintDesktop() {}

void PauseMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool StartDetachedThread(unsigned (*routine)(void*)) {
    // The routine receives a null argument and its result is dropped, since nothing joins the
    // thread.
    std::thread(routine, nullptr).detach();
    return true;
}

}  // namespace platform
