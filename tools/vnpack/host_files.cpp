// host_files.cpp -- the few file-system calls the packager needs, with UTF-8 paths on every host
#include "tools/vnpack/host_files.h"

#include <sys/stat.h>

#include <cstring>

#include "tools/vnpack/pack_error.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vnpack {

std::string PackError::Format() const {
    std::string out;
    if (!file_.empty()) {
        out = file_;
        if (line_ > 0) out += ":" + std::to_string(line_);
        out += ": ";
    }
    return out + what();
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string PathToUtf8(const fs::path& path) {
    std::u8string u = path.u8string();
    return std::string(u.begin(), u.end());
}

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
    bool extra = fgetc(f) != EOF;
    fclose(f);
    if (got != data.size() || extra)
        throw PackError(shownName, 0, "the file could not be read whole (did it change while packing?)");
    return data;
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
    mode_t mask = umask(0);
    umask(mask);
    chmod(path.c_str(), 0777 & ~mask);
#else
    (void)path;
#endif
}

}  // namespace vnpack
