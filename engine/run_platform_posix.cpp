// run_platform_posix.cpp -- the runs' system side natively: real files and folders; no registry, no shell links
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "engine/run_platform.h"

namespace platform {

VN::WString FileSystemPath(const VN::WString& path) {
    VN::WString native = path;
    for (char16_t& c : native)
        if (c == u'\\') c = u'/';
    return native;
}

static std::string NativeBytes(const VN::WString& path) { return VN::Utf16ToUtf8(FileSystemPath(path)); }

bool CreateFolderTree(const VN::WString& path) {
    std::error_code error;
    return std::filesystem::create_directories(NativeBytes(path), error);
}

void DeleteFileForced(const VN::WString& path) {
    if (!path.empty()) ::unlink(NativeBytes(path).c_str());
}

void RemoveEmptyFolder(const VN::WString& path) {
    if (!path.empty()) ::rmdir(NativeBytes(path).c_str());
}

KeptFileState OpenForRewrite(VN::FileStream& file, const VN::WString& path) {
    KeptFileState kept;
    struct stat info;
    std::string native = NativeBytes(path);
    if (::stat(native.c_str(), &info) != 0) return kept;
    kept.known = true;
    kept.attributes = info.st_mode & 07777;
    kept.accessTime = uint64_t(info.st_atim.tv_sec) * 1000000000ull + uint64_t(info.st_atim.tv_nsec);
    kept.writeTime = uint64_t(info.st_mtim.tv_sec) * 1000000000ull + uint64_t(info.st_mtim.tv_nsec);
    ::chmod(native.c_str(), kept.attributes | S_IWUSR);
    if (!file.OpenWithFlags(FileSystemPath(path), VN::kAccessReadWrite | VN::kNoInherit))
        ::chmod(native.c_str(), kept.attributes);
    return kept;
}

void CloseAfterRewrite(VN::FileStream& file, const VN::WString& path, const KeptFileState& kept) {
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
RegistryKeyHandle CreateRegistryKey(uint32_t, const VN::WString&) { return nullptr; }
bool SetRegistryDword(RegistryKeyHandle, const VN::WString&, uint32_t) { return false; }
bool SetRegistryString(RegistryKeyHandle, const VN::WString&, const VN::WString&) { return false; }
void DeleteRegistryValue(RegistryKeyHandle, const VN::WString&) {}
void CloseRegistryKey(RegistryKeyHandle) {}
void DeleteRegistryTree(uint32_t, const VN::WString&) {}

ShortcutStatus SaveShellLink(const VN::WString&, const VN::WString&, const VN::WString&) {
    return ShortcutStatus::NotMade;
}

void RepaintDesktop() {}

void PauseMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool StartDetachedThread(unsigned (*routine)(void*)) {
    std::thread(routine, nullptr).detach();
    return true;
}

}  // namespace platform
