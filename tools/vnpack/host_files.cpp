// host_files.cpp -- the few file-system calls the packager needs, with UTF-8 paths on every host
#include "tools/vnpack/host_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tools/vnpack/pack_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vnpack {

// Wraps the file-system calls that differ between Windows and POSIX, and turns most failures into
// a PackError that names the file. Paths are converted from and to UTF-8 at the edges and stay
// fs::path in between. TempOutput writes under a temporary name beside the target and moves the
// file into place in Commit; without a Commit its destructor removes the file. WorkFolder does the
// same for a folder, which goes away with the object.
fs::path PathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const fs::path& path) {
    std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

// Returns false for anything but a regular file, such as a folder, and writes to `facts` only once
// the checks have passed.
bool GetFileFacts(const fs::path& path, FileFacts* facts) {
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(path.c_str(), &st) != 0) return false;
    if ((st.st_mode & _S_IFMT) != _S_IFREG) return false;
    facts->readOnly = (st.st_mode & _S_IWRITE) == 0;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return false;
    facts->readOnly = (st.st_mode & S_IWUSR) == 0;
#endif
    facts->size = static_cast<uint64_t>(st.st_size);
    facts->mtime = static_cast<int64_t>(st.st_mtime);
    return true;
}

FILE* OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wmode(mode, mode + strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return fopen(path.c_str(), mode);
#endif
}

std::vector<uint8_t> ReadWholeFile(const fs::path& path, const std::string& shownName) {
    FileFacts facts;
    if (!GetFileFacts(path, &facts))
        throw PackError(shownName, 0, "file not found or not a regular file");
    FILE* f = OpenFile(path, "rb");
    if (!f) throw PackError(shownName, 0, "cannot open the file for reading");
    std::vector<uint8_t> data(static_cast<size_t>(facts.size));
    size_t got = data.empty() ? 0 : fread(data.data(), 1, data.size(), f);
    // Asking for one byte beyond the expected size shows that the file has grown since its size
    // was taken; a short read shows that it has shrunk.
    bool extra = fgetc(f) != EOF;
    fclose(f);
    if (got != data.size() || extra)
        throw PackError(shownName, 0, "the file could not be read whole (did it change while packing?)");
    return data;
}

void WriteWholeFile(const fs::path& path, const std::vector<uint8_t>& bytes, const std::string& shownName) {
    FILE* f = OpenFile(path, "wb");
    if (!f) throw PackError(shownName, 0, "cannot create the file");
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands on the left so that it runs even after a failed write. Its result counts,
    // since buffered bytes may reach the disk only here.
    ok = fclose(f) == 0 && ok;
    if (!ok) throw PackError(shownName, 0, "cannot write the file (disk full?)");
}

bool SeekFile(FILE* file, uint64_t position) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<int64_t>(position), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

fs::path ProgramFolder() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    // A result as large as the buffer means the path was cut short, so it is treated as unknown
    // and gives an empty path.
    if (n == 0 || n >= MAX_PATH * 4) return {};
    return fs::path(std::wstring(buffer, n)).parent_path();
#else
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void GiveDefaultPermissions(const fs::path& path) {
#ifndef _WIN32
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0777
    // & ~022 = 0755.
    mode_t mask = umask(0);
    umask(mask);
    chmod(path.c_str(), 0777 & ~mask);
#else
    (void)path;
#endif
}

void MoveIntoPlace(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    bool ok = MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    bool ok = rename(from.c_str(), to.c_str()) == 0;
#endif
    if (!ok) throw PackError(PathToUtf8(to), 0, "cannot move the finished file into place");
}

// Tries `target.tmp0` to `target.tmp99` and takes the first name that is free. Exclusive creation
// leaves existing files untouched. If the constructor throws, the destructor does not run, so
// nobody else's file is removed.
TempOutput::TempOutput(const fs::path& target) : target_(target) {
    std::string shown = PathToUtf8(target);
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = target;
        temp_ += PathFromUtf8(".tmp" + std::to_string(attempt));
#ifdef _WIN32
        int fd = _wopen(temp_.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) file_ = _fdopen(fd, "w+b");
#else
        int fd = open(temp_.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd >= 0) file_ = fdopen(fd, "w+b");
#endif
        // Only a name already taken is worth another try; other errors would come back for each
        // number.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (!file_)
        throw PackError(shown, 0, std::string("cannot create the output file's temporary twin: ") + strerror(errno) +
                                      "; is the folder writable?");
}

TempOutput::~TempOutput() {
    if (file_) fclose(file_);
    if (!committed_) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

// The order matters: close, so that all bytes are written, then widen the 0600 permissions, then
// move. The target name thus never shows a half-written file.
void TempOutput::Commit() {
    int rc = fclose(file_);
    // Cleared before the possible throw, so that the destructor does not close the file again.
    file_ = nullptr;
    if (rc != 0) throw PackError(PathToUtf8(target_), 0, "cannot finish writing the output file (disk full?)");
    GiveDefaultPermissions(temp_);
    MoveIntoPlace(temp_, target_);
    committed_ = true;
}

WorkFolder::WorkFolder(const fs::path& beside) {
    // A bare file name has no parent path; the folder is then made in the current one.
    fs::path base = beside.parent_path().empty() ? fs::path(".") : beside.parent_path();
    std::string stem = "." + PathToUtf8(beside.filename()) + ".work";
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = base / PathFromUtf8(stem + std::to_string(attempt));
#ifdef _WIN32
        if (CreateDirectoryW(path_.c_str(), nullptr)) return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
#else
        // 0700 from the start: the folder may hold a signed copy in the making.
        if (mkdir(path_.c_str(), 0700) == 0) return;
        if (errno != EEXIST) break;
#endif
    }
    throw PackError(PathToUtf8(base), 0, "cannot make a work folder here; is the folder writable?");
}

WorkFolder::~WorkFolder() {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace vnpack
