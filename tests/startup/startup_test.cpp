// The setup program started as a user would, under Wine: the launcher, the
// uninstaller copy, the version gate, the language dialog, damaged settings
// and a library planted beside the setup. Argument: the folder with the
// setups that run.sh built.
#include <windows.h>
#include <winternl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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
        std::vector<HWND> found;
        std::wstring error;
        if (Driver::FindTopLevel(query, found, error) && !found.empty()) return found.front();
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

std::set<std::wstring> TempFiles(const wchar_t* pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((TempFolder() + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.insert(data.cFileName);
    while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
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
    // Uninst.exe is a launcher (mode word 1); its copy has mode word 2.
    std::string copy = ReadBytes(WorkFile(L"Uninst.exe"));
    ASSERT_GT(copy.size(), 12u);
    copy.replace(copy.size() - 4, 4, std::string("\x02\x00\x00\x00", 4));
    std::wstring path = TempFolder() + L"\\uninstaller-copy.exe";
    std::ofstream(path.c_str(), std::ios::binary) << copy;
    std::set<std::wstring> scriptsBefore = TempFiles(L"vnu*.bat");

    for (const wchar_t* arguments : {L"", L"update"}) {
        Process uninstaller;
        Start(uninstaller, path, arguments);
        ExpectMessage(uninstaller, L"VNIS", L"Error launching installer");
        EXPECT_EQ(uninstaller.WaitExit(), 0);
    }
    EXPECT_EQ(TempFiles(L"vnu*.bat"), scriptsBefore);  // no uninstallation: no removal script
    DeleteFileW(path.c_str());
}

TEST_F(Startup, TheLauncherStartsAMarkedCopyWithItsFolder) {
    std::wstring launcher = CopyAs(L"Uninst.exe", L"C:\\Program Files\\Lumivox Test\\Uninst.exe");
    std::set<std::wstring> before = TempFiles(L"vnu*.exe");
    Process process;
    Start(process, launcher);
    EXPECT_EQ(process.WaitExit(), 0);

    std::set<std::wstring> after = TempFiles(L"vnu*.exe");
    std::vector<std::wstring> made;
    for (const auto& name : after)
        if (!before.count(name)) made.push_back(name);
    ASSERT_EQ(made.size(), 1u) << "no new vnu*.exe in the temporary folder";
    std::wstring copyPath = TempFolder() + L"\\" + made[0];
    std::string original = ReadBytes(launcher);
    std::string copy = ReadBytes(copyPath);
    ASSERT_EQ(copy.size(), original.size());
    EXPECT_EQ(copy.substr(copy.size() - 4), std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(copy.substr(0, copy.size() - 4), original.substr(0, original.size() - 4));

    // The copy runs as uninstaller; nothing is stored, so it asks for the
    // language. Its command line carries the folder whole, blanks included.
    HWND dialog = WaitWindow(0, L"#32770", L"Installer Language");
    ASSERT_NE(dialog, nullptr) << "the copy did not start";
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    HANDLE copyProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(copyProcess, nullptr);
    std::wstring commandLine = CommandLineOf(copyProcess);
    EXPECT_NE(commandLine.find(L" C:\\Program Files\\Lumivox Test"), std::wstring::npos)
        << std::string(commandLine.begin(), commandLine.end());

    // Cancelled, the copy ends and its removal script deletes it and itself.
    Click(dialog, IDCANCEL);
    EXPECT_EQ(WaitForSingleObject(copyProcess, kTimeoutMs), WAIT_OBJECT_0);
    CloseHandle(copyProcess);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = GetFileAttributesW(copyPath.c_str()) == INVALID_FILE_ATTRIBUTES && TempFiles(L"vnu*.bat").empty();
        if (!gone) Sleep(200);
    }
    EXPECT_TRUE(gone) << "the copy or its script is still in the temporary folder";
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
