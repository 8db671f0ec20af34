// The setup program started as a user would, under Wine: the launcher and
// its copy in a private folder, the removal of the copy and of a launcher
// that waits, the version gate, the language dialog, damaged settings and a
// library planted beside the setup. Argument: the folder with the setups
// that run.sh built.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/uninstall_log.h"
#include "tests/driver/driver_windows.h"

namespace {

std::wstring g_work;
const wchar_t* kAppKey = L"SOFTWARE\\Kestrova\\Lumivox";
constexpr DWORD kTimeoutMs = 30000;

std::wstring WorkFile(const wchar_t* name) { return g_work + L"\\" + name; }

struct Process {
    PROCESS_INFORMATION info = {};
    bool started = false;
    ~Process() {
        if (!started) return;
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
    // The exit code, or -1 when the process did not end in time.
    long WaitExit(DWORD ms = kTimeoutMs) {
        if (WaitForSingleObject(info.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        return long(code);
    }
};

// Starts `program` with `arguments` as its command-line tail, as Explorer
// or ShellExecute would: the program's quoted path, a blank, the arguments.
void Start(Process& process, const std::wstring& program, const std::wstring& arguments = L"") {
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    process.started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &process.info) != 0;
    ASSERT_TRUE(process.started) << "cannot start " << std::string(program.begin(), program.end());
}

// The first visible top-level window of the process with that class whose
// title is `title` (any title when empty); null after the timeout.
HWND WaitWindow(DWORD pid, const std::wstring& className, const std::wstring& title = L"", DWORD ms = kTimeoutMs) {
    Driver::WindowQuery query;
    query.className = className;
    query.title = title;
    query.pid = pid;
    for (DWORD waited = 0; waited < ms; waited += 100) {
        std::vector<HWND> found = Driver::FindTopLevel(query);
        if (!found.empty()) return found.front();
        Sleep(100);
    }
    return nullptr;
}

void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    PostMessageW(button, BM_CLICK, 0, 0);
}

void SetUserString(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
    HKEY opened;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

std::wstring TempFolder() {
    wchar_t path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    std::wstring folder = path;
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// The names in the temporary folder that begin with "vnu": the launcher's
// private folders, and in earlier versions its copies and scripts.
std::set<std::wstring> TempEntries() {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((TempFolder() + L"\\vnu*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

std::vector<std::wstring> NewTempEntries(const std::set<std::wstring>& before) {
    std::vector<std::wstring> made;
    for (const auto& name : TempEntries())
        if (!before.count(name)) made.push_back(name);
    return made;
}

bool ProcessRunning(const wchar_t* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = _wcsicmp(entry.szExeFile, name) == 0;
    CloseHandle(snapshot);
    return found;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Polls `done` until it holds or the time is up: what is awaited (a process
// ending, a script removing files) gives no event this process can wait on.
template <class Done>
bool WaitUntil(Done done, DWORD ms = kTimeoutMs) {
    for (DWORD waited = 0; !done(); waited += 100) {
        if (waited >= ms) return false;
        Sleep(100);
    }
    return true;
}

std::string Narrow(const std::wstring& text) {
    std::string out(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()), nullptr, nullptr);
    return out;
}

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::wstring CopyAs(const wchar_t* source, const std::wstring& target) {
    CreateDirectoryW(target.substr(0, target.rfind(L'\\')).c_str(), nullptr);
    EXPECT_TRUE(CopyFileW(WorkFile(source).c_str(), target.c_str(), FALSE));
    return target;
}

// The command line another process was started with, read from its
// process parameters.
std::wstring CommandLineOf(HANDLE process) {
    using QueryFn = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic = {};
    if (!query || query(process, ProcessBasicInformation, &basic, sizeof(basic), nullptr) != 0) return L"?";
    PEB peb;
    RTL_USER_PROCESS_PARAMETERS parameters;
    if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof(parameters), nullptr))
        return L"?";
    std::wstring text(parameters.CommandLine.Length / sizeof(wchar_t), L'\0');
    ReadProcessMemory(process, parameters.CommandLine.Buffer, text.data(), parameters.CommandLine.Length, nullptr);
    return text;
}

class Startup : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey); }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kAppKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sLanguage");
    }
    void StoreInstalled(const wchar_t* version) {
        SetUserString(kAppKey, L"Language", L"en");
        SetUserString(kAppKey, L"Version", version);
    }
    // Answers the message box the process shows and checks its texts.
    void ExpectMessage(Process& process, const std::wstring& caption, const std::wstring& text) {
        HWND box = WaitWindow(process.info.dwProcessId, L"#32770", caption);
        ASSERT_NE(box, nullptr) << "no message box";
        EXPECT_EQ(Driver::MessageText(box), text);
        Click(box, IDOK);
    }
};

TEST_F(Startup, AnEqualInstalledVersionIsRefusedAlsoInUpdateMode) {
    StoreInstalled(L"2.1.2");
    for (const wchar_t* arguments : {L"", L"update"}) {
        Process setup;
        Start(setup, WorkFile(L"setup.exe"), arguments);
        ExpectMessage(setup, L"Lumivox 2.1.2 Setup",
                      L"Lumivox 2.1.2 or a newer version is already installed on this computer.");
        EXPECT_EQ(setup.WaitExit(), 0);
    }
}

TEST_F(Startup, AnOlderInstalledVersionPassesTheGate) {
    StoreInstalled(L"2.1.1");
    Process setup;
    Start(setup, WorkFile(L"setup.exe"));
    // Language stored, version older: straight to the wizard's start page.
    HWND frame = WaitWindow(setup.info.dwProcessId, L"#32770", L"Lumivox 2.1.2 Setup");
    ASSERT_NE(frame, nullptr) << "the wizard did not open";
    EXPECT_EQ(Driver::ReadText(GetDlgItem(frame, IDOK)), L"Next >");
}

TEST_F(Startup, FirstUseAsksForTheLanguageAndCancelEndsTheRun) {
    SetUserString(L"Control Panel\\International", L"sLanguage", L"RUS");
    Process setup;
    Start(setup, WorkFile(L"setup.exe"));
    HWND dialog = WaitWindow(setup.info.dwProcessId, L"#32770", L"Язык установки");
    ASSERT_NE(dialog, nullptr) << "no language dialog in Russian";
    int selected = -1;
    std::vector<std::wstring> items = Driver::ComboItems(GetDlgItem(dialog, 1000), selected);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[selected], L"Русский");
    Click(dialog, IDCANCEL);
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST_F(Startup, DamagedSettingsAreRefused) {
    SetUserString(kAppKey, L"Language", L"en");
    Process setup;
    Start(setup, WorkFile(L"damaged-setup.exe"));
    ExpectMessage(setup, L"VNIS", L"Error launching installer");
    EXPECT_EQ(setup.WaitExit(), 0);
}

TEST_F(Startup, TheUninstallerCopyNeedsAFolder) {
    // A legacy uninstaller (mode word 2) takes its command line as the
    // folder; a launcher's copy takes it from the folder switch.
    std::string copy = ReadBytes(WorkFile(L"Uninst.exe"));
    ASSERT_GT(copy.size(), 12u);
    std::wstring launcher = TempFolder() + L"\\hand-started.exe";
    ASSERT_TRUE(CopyFileW(WorkFile(L"Uninst.exe").c_str(), launcher.c_str(), FALSE));
    copy.replace(copy.size() - 4, 4, std::string("\x02\x00\x00\x00", 4));
    std::wstring legacy = TempFolder() + L"\\uninstaller-copy.exe";
    std::ofstream(legacy.c_str(), std::ios::binary) << copy;
    std::set<std::wstring> before = TempEntries();

    struct Case {
        std::wstring program;
        const wchar_t* arguments;
    } cases[] = {{legacy, L""}, {legacy, L"update"}, {launcher, L"/uninstall-folder="}, {launcher, L"/uninstall-folder"}};
    for (const auto& c : cases) {
        Process uninstaller;
        Start(uninstaller, c.program, c.arguments);
        ExpectMessage(uninstaller, L"VNIS", L"Error launching installer");
        EXPECT_EQ(uninstaller.WaitExit(), 0);
    }
    // no uninstallation: no private folder, no removal script
    EXPECT_EQ(TempEntries(), before);
    EXPECT_TRUE(Exists(legacy) && Exists(launcher));
    DeleteFileW(legacy.c_str());
    DeleteFileW(launcher.c_str());
}

void HandOverAndCancel(const wchar_t* uninstaller, const wchar_t* keptCopy) {
    std::wstring launcher = CopyAs(uninstaller, L"C:\\Program Files\\Lumivox Test\\Uninst.exe");
    SetUserString(kAppKey, L"Language", L"en");
    std::set<std::wstring> before = TempEntries();
    const std::wstring arguments = L"/lang=\"en\" -NoRestart";
    Process process;
    Start(process, launcher, arguments);
    EXPECT_EQ(process.WaitExit(), 0);

    std::vector<std::wstring> made = NewTempEntries(before);
    ASSERT_EQ(made.size(), 1u) << "no new private folder in the temporary folder";
    std::wstring folder = TempFolder() + L"\\" + made[0];
    EXPECT_EQ(made[0].size(), 19u) << Narrow(made[0]);
    EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    std::wstring copyPath = folder + L"\\Uninst.exe";
    std::string copyBytes = ReadBytes(copyPath);
    EXPECT_EQ(copyBytes, ReadBytes(launcher)) << "the copy differs from the launcher";
    if (keptCopy) std::ofstream(WorkFile(keptCopy).c_str(), std::ios::binary) << copyBytes;

    HWND wizard = WaitWindow(0, L"#32770", L"Lumivox Uninstall");
    ASSERT_NE(wizard, nullptr) << "the copy did not start as the uninstaller";
    DWORD pid = 0;
    GetWindowThreadProcessId(wizard, &pid);
    HANDLE copyProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(copyProcess, nullptr);
    EXPECT_EQ(Narrow(CommandLineOf(copyProcess)),
              Narrow(L"\"" + copyPath + L"\" /uninstall-folder=\"C:\\Program Files\\Lumivox Test\" " + arguments));

    Click(wizard, IDCANCEL);
    EXPECT_EQ(WaitForSingleObject(copyProcess, kTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(copyProcess);
    EXPECT_TRUE(WaitUntil([&] { return !Exists(folder); })) << "the private folder is still there";
    EXPECT_EQ(NewTempEntries(before), std::vector<std::wstring>()) << "left in the temporary folder";
    EXPECT_EQ(ReadBytes(launcher).size(), ReadBytes(WorkFile(uninstaller)).size()) << "the launcher went";
}

// The copy is the launcher's file unchanged, in a new private folder, under
// the launcher's name; it runs as the uninstaller for the launcher's folder
// and gets the launcher's own arguments behind the folder switch. Cancelled,
// it leaves the launcher alone and takes its folder with it. A signed
// uninstaller's copy carries the signature along: its bytes, read while it
// runs, go to signed-copy.exe, which run.sh verifies with osslsigncode.
TEST_F(Startup, TheLauncherHandsAnIdenticalCopyItsFolder) {
    struct Case {
        const wchar_t* uninstaller;
        const wchar_t* keptCopy;  // where the running copy's bytes go; null: nowhere
    } cases[] = {{L"Uninst.exe", nullptr}, {L"Uninst-signed.exe", L"signed-copy.exe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.uninstaller));
        HandOverAndCancel(c.uninstaller, c.keptCopy);
    }
}

// When the copy cannot be made, nothing starts, nothing stays, and the
// message says why.
TEST_F(Startup, ALauncherThatCannotMakeItsCopyStartsNothing) {
    std::wstring launcher = CopyAs(L"Uninst.exe", L"C:\\Program Files\\Lumivox Test\\Uninst.exe");
    const wchar_t* missing = L"C:\\no such folder\\Temp";
    wchar_t tmp[MAX_PATH] = {}, temp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    SetEnvironmentVariableW(L"TMP", missing);
    SetEnvironmentVariableW(L"TEMP", missing);
    Process process;
    Start(process, launcher);
    SetEnvironmentVariableW(L"TMP", tmp[0] ? tmp : nullptr);
    SetEnvironmentVariableW(L"TEMP", temp[0] ? temp : nullptr);

    wchar_t reason[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                   ERROR_PATH_NOT_FOUND, 0, reason, 512, nullptr);
    std::wstring line = reason;
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r' || line.back() == L' ')) line.pop_back();
    ASSERT_FALSE(line.empty());
    ExpectMessage(process, L"VNIS", L"Error launching installer\n" + line);
    EXPECT_EQ(process.WaitExit(), 0);
    EXPECT_FALSE(Exists(L"C:\\no such folder"));
    EXPECT_FALSE(ProcessRunning(L"Uninst.exe")) << "a copy was started";
}

// A launcher that waits for its copy (as an unattended uninstallation
// does) holds its own file, so the uninstallation cannot delete it: the
// copy's removal script deletes it once it is free, and then the emptied
// installation folder. After a cancelled uninstallation both stay.
TEST_F(Startup, AWaitingLauncherGoesOnceFreeAfterACompletedUninstallation) {
    const std::wstring installed = L"C:\\Waiting Lumivox";
    const std::wstring launcher = installed + L"\\Uninst.exe";
    struct Case {
        bool complete;
        const wchar_t* folderName;
    } cases[] = {{false, L"vnu0123456789abcdef"}, {true, L"vnu0123456789abcde0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.complete ? "completed" : "cancelled");
        SetUserString(kAppKey, L"Language", L"en");
        CopyAs(L"Uninst.exe", launcher);
        UninstallLog log;
        log.StartNew();
        log.RecordFolder(reinterpret_cast<const char16_t*>(installed.c_str()));
        log.RecordFile(reinterpret_cast<const char16_t*>(launcher.c_str()));
        std::wstring logPath = installed + L"\\uninst.dat";
        log.RecordFile(reinterpret_cast<const char16_t*>(logPath.c_str()));
        ASSERT_TRUE(log.Save(reinterpret_cast<const char16_t*>(logPath.c_str())));
        std::wstring folder = TempFolder() + L"\\" + c.folderName;
        std::wstring copy = CopyAs(L"Uninst.exe", folder + L"\\Uninst.exe");

        // the launcher's file in use, as a running launcher's is
        HANDLE held = CreateFileW(launcher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        Process process;
        Start(process, copy, L"/uninstall-folder=\"" + installed + L"\"");
        HWND wizard = WaitWindow(process.info.dwProcessId, L"#32770", L"Lumivox Uninstall");
        ASSERT_NE(wizard, nullptr) << "the copy did not start as the uninstaller";
        if (c.complete) {
            Click(wizard, IDOK);
            EXPECT_TRUE(WaitUntil([&] {
                HWND page = Driver::FindChildWithControl(wizard, L"#32770", 1019);
                return page && IsWindowVisible(page);
            })) << "no uninstall page";
            Click(wizard, IDOK);
            EXPECT_TRUE(WaitUntil([&] { return Driver::ReadText(GetDlgItem(wizard, IDCANCEL)) == L"Close"; }))
                << "the uninstallation did not finish";
        }
        Click(wizard, IDCANCEL);
        EXPECT_EQ(process.WaitExit(), 2);
        if (c.complete) {
            // the script pauses between its tries while the file is held
            EXPECT_TRUE(WaitUntil([] { return ProcessRunning(L"ping.exe"); })) << "no pause";
            EXPECT_TRUE(Exists(launcher)) << "deleted while in use";
        }
        CloseHandle(held);
        EXPECT_TRUE(WaitUntil([&] { return !Exists(folder); })) << "the private folder is still there";
        if (c.complete) {
            EXPECT_TRUE(WaitUntil([&] { return !Exists(installed); })) << "the launcher or its folder is still there";
        } else {
            EXPECT_TRUE(Exists(launcher) && Exists(logPath)) << "a cancelled uninstallation removed files";
        }
    }
    RemoveDirectoryW(installed.c_str());
}

TEST_F(Startup, ALibraryPlantedBesideTheSetupIsNotLoaded) {
    // The planted RICHED20.DLL lies beside setup.exe in the work folder.
    std::wstring marker = WorkFile(L"planted-library-loaded.txt");
    DeleteFileW(marker.c_str());
    StoreInstalled(L"2.1.2");
    // Wine prefers its own riched20 whatever the search order; told to
    // prefer a native one, it loads the planted file wherever the setup
    // searches beside itself.
    const wchar_t* overrides = L"Software\\Wine\\DllOverrides";
    SetUserString(overrides, L"riched20", L"native,builtin");
    Process setup;
    Start(setup, WorkFile(L"setup.exe"));
    ExpectMessage(setup, L"Lumivox 2.1.2 Setup",
                  L"Lumivox 2.1.2 or a newer version is already installed on this computer.");
    EXPECT_EQ(setup.WaitExit(), 0);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, overrides, L"riched20");
    EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the planted library was loaded";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: startup_tests WORK_FOLDER\n");
        return 2;
    }
    std::string work = argv[1];
    g_work.assign(work.begin(), work.end());
    return RUN_ALL_TESTS();
}
