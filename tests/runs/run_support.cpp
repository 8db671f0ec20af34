// run_support.cpp -- the runs' test fixture: texts, payload, receiver
#include "tests/runs/run_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "texts/language_pack.h"
#include "texts/macros.h"

#ifdef _WIN32
#include "engine/platform.h"
#else
#include "tests/setup/fake_platform.h"
#endif

// Gives the run tests a known starting point and the helpers they share. SetUp clears the global
// state, log, languages and macros, loads a small English pack and registers a receiver that keeps
// progress calls as text; TearDown undoes this. A test then fills SetupState, usually after
// OpenPayload, runs the engine and compares the recorded calls, the files and the log records.
// Paths stay in the runs' backslash form and pass through SystemPath where the standard library
// needs them. Links, shell folders and undeletable files have one implementation for Windows, with
// Wine in mind, and one for Linux.
const char kPlainData[] = "Lumivox data: scrambled in the payload, plain once installed.\n";
const char16_t* const kOutputLabel = u"Output folder:";

void RecordingReceiver::SetRange(uint32_t total) { calls.push_back("range " + std::to_string(total)); }

void RecordingReceiver::AddLine(const VN::WString& text, bool step) {
    calls.push_back((step ? "step " : "line ") + VN::Utf16ToUtf8(text));
}

void RecordingReceiver::End() {
    calls.push_back("end");
    // Set after the push, so a thread that sees ended as true may read calls, which has no lock of
    // its own.
    ended = true;
}

namespace {

// Only CM gets a desc, so the desktop component shows the fallback to its name. #title# stays
// unexpanded in the pack; the macro that SetUp defines supplies Lumivox later.
DataNode MakeEnglishPack() {
    DataNode root("lang_doc_1.0");
    DataNode* lang = root.FindChild("lang_0", true);
    lang->SetWString("language", u"English");
    lang->SetWString("ext", u"en");
    const std::pair<const char*, const char16_t*> texts[] = {
        {"tOutput", kOutputLabel}, {"tExtract", u"Extract:"},       {"tCompleted", u"Completed"},
        {"tDelFile", u"Delete file:"}, {"tDelDir", u"Remove folder:"}, {"CM", u"#title#"},
        {"CDS", u"Desktop shortcut"}, {"tSkip", u"Skipped:"}, {"tSkipped", u"Skipped in all:"},
    };
    for (const auto& [section, text] : texts) lang->FindChild(section, true)->SetWString("text", text);
    lang->FindChild("CM", true)->SetWString("desc", u"The files of #title#");
    return root;
}

}  // namespace

void RunTest::SetUp() {
#ifndef _WIN32
    fake_platform::Reset();
#endif
    ResetSetupState();
    ResetRunLog();
    ResetLanguages();
    ResetMacros();
    LoadLanguagePack(MakeEnglishPack());
    SelectLanguage(u"en");
    SetMacro(u"#title#", u"Lumivox");
    SetProgressReceiver(&receiver_);
}

void RunTest::TearDown() {
    // The receiver is a member of the fixture, so the engine must let go of the pointer before the
    // fixture is destroyed.
    SetProgressReceiver(nullptr);
    ResetSetupState();
    ResetRunLog();
    ResetLanguages();
    ResetMacros();
}

// The archive reads through the executable's handle, so the executable has to be opened first and
// stay open. A failed ASSERT_TRUE returns from this helper only; the calling test is marked failed
// but goes on.
void RunTest::OpenPayload() {
    SetupState& state = GetSetupState();
    VN::WString path = VN::Utf8ToUtf16(VNIS_RUN_FIXTURES "/payload.zip");
    ASSERT_TRUE(state.executable.Open(path, true));
    ASSERT_TRUE(state.archive.Open(state.executable.GetHandle()));
}

VN::WString RunTest::Folder(const std::string& name) const {
    VN::WString folder = dir_.Path().u16string();
    // An empty name gives the scratch folder without a trailing backslash. Natively the result
    // mixes separators: /tmp/x and "a" give /tmp/x\a, which SystemPath must convert before use.
    return name.empty() ? folder : folder + u'\\' + VN::Utf8ToUtf16(name);
}

std::filesystem::path SystemPath(const VN::WString& path) {
    return std::filesystem::path(std::u16string_view(platform::FileSystemPath(path)));
}

// A file that cannot be opened reads as an empty string, so use Exists to tell a missing file from
// an empty one. Binary mode keeps line ends as they are.
std::string RunTest::ReadFile(const VN::WString& path) {
    std::ifstream in(SystemPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool RunTest::Exists(const VN::WString& path) {
    std::error_code error;
    return std::filesystem::exists(SystemPath(path), error);
}

void RunTest::WriteFile(const VN::WString& path, const std::string& content) {
    std::filesystem::create_directories(SystemPath(path).parent_path());
    std::ofstream(SystemPath(path), std::ios::binary) << content;
}

std::vector<VN::WString> RunTest::Records(const DataNode& log, const char* node) {
    std::vector<VN::WString> records;
    const DataNode* child = log.FindChild(node);
    if (!child) return records;
    // Records are values named "0", "1" and so on, so they are fetched by name and the result
    // follows the index.
    for (uint32_t i = 0; i < child->ValueCount(); ++i) records.push_back(child->GetWStringRef(std::to_string(i)));
    return records;
}

std::vector<VN::WString> RunTest::Records(const UninstallLog& log, const char* node) {
    // Whatever is not "f" is read as the folder list.
    bool files = std::string(node) == "f";
    std::vector<VN::WString> records;
    for (uint32_t i = 0; i < (files ? log.FileCount() : log.FolderCount()); ++i)
        records.push_back(files ? log.FileAt(i) : log.FolderAt(i));
    return records;
}

#ifdef _WIN32

VN::WString UseShellFolder(uint32_t csidl, const VN::WString&) { return platform::GetShellFolder(csidl); }

namespace {

// The Unix path Wine keeps for a Windows path; empty outside Wine.
std::string UnixPath(const VN::WString& path) {
    using UnixName = char*(__cdecl*)(const wchar_t*);
    auto toUnix = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = toUnix ? toUnix(VN::WidePtr(path)) : nullptr;
    if (!name) return std::string();
    std::string unix = name;
    // Wine allocates the name on the process heap, so it is copied and then released there.
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

// Starts a Unix program with two path arguments. Wine gives such a program
// no process to wait for (its handle signals at once), so the callers wait
// for what it does to the file system.
bool RunUnixProgram(const wchar_t* program, const wchar_t* options, const std::string& a, const std::string& b) {
    // The options begin with the program's own name, as in "ln -s", because the command line must
    // carry argument zero even though the program is passed separately. The quotes keep paths with
    // spaces whole.
    std::wstring command = std::wstring(options) + L" \"" + std::wstring(VN::WidePtr(VN::Utf8ToUtf16(a))) + L"\"";
    if (!b.empty()) command += L" \"" + std::wstring(VN::WidePtr(VN::Utf8ToUtf16(b))) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into its command line, hence the modifiable buffer of a
    // std::wstring.
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

// Waits until `path` is there (or gone); false when that does not happen
// within 20 s.
bool WaitForPath(const VN::WString& path, bool present) {
    for (int i = 0; i < 2000; ++i) {
        if ((GetFileAttributesW(VN::WidePtr(path)) != INVALID_FILE_ATTRIBUTES) == present) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

bool MakeSymbolicLink(const VN::WString& target, const VN::WString& link) {
    // Wine names only what exists: the link's folder, then the link's name
    size_t slash = link.rfind(u'\\');
    if (slash == VN::WString::npos) return false;
    std::string from = UnixPath(target), to = UnixPath(link.substr(0, slash));
    if (from.empty() || to.empty()) return false;
    // For a link C:\a\b, the folder C:\a is translated to its Unix path and "/b" is added.
    to += "/" + VN::Utf16ToUtf8(link.substr(slash + 1));
    return RunUnixProgram(L"Z:\\bin\\ln", L"ln -s", from, to) && WaitForPath(link, true);
}

bool RemoveSymbolicLink(const VN::WString& link) {
    // The path has to be asked for while the link still exists; afterwards Wine has no name to
    // give.
    std::string path = UnixPath(link);
    return !path.empty() && RunUnixProgram(L"Z:\\bin\\rm", L"rm -f", path, std::string()) &&
           WaitForPath(link, false);
}

VN::WString OnOtherDrive(const VN::WString& path) {
    VN::WString unix = VN::Utf8ToUtf16(UnixPath(path));
    for (char16_t& c : unix)
        if (c == u'/') c = u'\\';
    // A Unix path /home/x becomes Z:\home\x; when there is no Unix path, just "Z:" is returned.
    return u"Z:" + unix;
}

#else

VN::WString UseShellFolder(uint32_t csidl, const VN::WString& folder) {
    fake_platform::SetShellFolder(csidl, folder);
    return folder;
}

bool MakeSymbolicLink(const VN::WString& target, const VN::WString& link) {
    std::error_code error;
    std::filesystem::path from(SystemPath(target)), to(SystemPath(link));
    if (std::filesystem::is_directory(from))
        std::filesystem::create_directory_symlink(from, to, error);
    else
        std::filesystem::create_symlink(from, to, error);
    // is_symlink looks at the link itself, so a link whose target does not exist still counts as
    // made.
    return !error && std::filesystem::is_symlink(to);
}

bool RemoveSymbolicLink(const VN::WString& link) {
    std::error_code error;
    // Removes the link and leaves its target alone; the result is also false when nothing was
    // there.
    return std::filesystem::remove(SystemPath(link), error);
}

VN::WString OnOtherDrive(const VN::WString& path) { return u"Z:" + path; }

#endif

#ifdef _WIN32
UndeletableFile::UndeletableFile(const VN::WString& path) {
    // FILE_SHARE_DELETE is left out on purpose: while this handle is open, deleting the file fails
    // with a sharing violation.
    HANDLE file = CreateFileW(VN::WidePtr(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    holds_ = file != INVALID_HANDLE_VALUE;
    if (holds_) handle_ = reinterpret_cast<intptr_t>(file);
}

UndeletableFile::~UndeletableFile() {
    if (holds_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}
#else
namespace {
bool SetImmutable(int fd, bool on) {
    int flags = 0;
    // The present flags are read first so that changing the immutable bit keeps the others.
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}
}  // namespace

UndeletableFile::UndeletableFile(const VN::WString& path)
    : path_(SystemPath(path).string()) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    holds_ = SetImmutable(fd, true);
    // Kept even when the flag could not be set, so that the destructor closes the descriptor;
    // holds_ alone tells whether there is a flag to clear.
    handle_ = fd;
}

// The flag is cleared through the open descriptor before it is closed. An object of this type must
// end before the scratch folder is cleaned up, or the immutable file could not be deleted.
UndeletableFile::~UndeletableFile() {
    if (handle_ < 0) return;
    if (holds_) SetImmutable(int(handle_), false);
    ::close(int(handle_));
}
#endif
