// run_support.h -- a recording progress receiver and a set-up state with texts and the test payload
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/install_run.h"
#include "engine/uninstall_log.h"
#include "tests/support/temp_dir.h"

// Every call as one line of text: "range 3", "step Extract: app.exe",
// "line Output folder: F", "end".
class RecordingReceiver : public CProgressReceiver {
public:
    void SetRange(uint32_t total) override;
    void AddLine(const VN::WString& text, bool step) override;
    void End() override;
    std::vector<std::string> calls;
    // Set after "end" is recorded, for runs on the worker thread.
    std::atomic<bool> ended = false;
};

// The English labels the runs use.
extern const char16_t* const kOutputLabel;  // "Output folder:"

// A fresh setup state with an English language pack of the runs' texts, the
// macro #title# = Lumivox, and a recording receiver; cleared afterwards.
class RunTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the payload written at build time as the state's archive.
    void OpenPayload();
    // A path inside the scratch folder in the runs' own form (backslashes
    // joined on), and the same as the system takes it.
    VN::WString Folder(const std::string& name) const;
    static std::string ReadFile(const VN::WString& path);
    static bool Exists(const VN::WString& path);
    static void WriteFile(const VN::WString& path, const std::string& content);
    // The log's records of "f" or "d" by index, in the runs' path form.
    static std::vector<VN::WString> Records(const DataNode& log, const char* node);
    static std::vector<VN::WString> Records(const UninstallLog& log, const char* node);

    RecordingReceiver receiver_;
    vnis_test::TempDir dir_;
};

// A path of the runs as the standard library's file functions take it.
std::filesystem::path SystemPath(const VN::WString& path);

// The shell folder `csidl` as the runs see it: natively the fake's, set to
// `folder`; under Wine the prefix's own (`folder` is not used).
VN::WString UseShellFolder(uint32_t csidl, const VN::WString& folder);

// A symbolic link at `link` to `target`. Under Wine a Unix link inside the
// prefix's drive: Wine 8 makes no junctions (FSCTL_SET_REPARSE_POINT is
// refused) and CreateSymbolicLinkW reports success but makes nothing.
// False when no link is there afterwards.
bool MakeSymbolicLink(const VN::WString& target, const VN::WString& link);
// Removes the link itself; false when it is still there.
bool RemoveSymbolicLink(const VN::WString& link);

// The same file reached through another drive: under Wine Z:, the Unix
// root; natively a drive letter in front, which reaches nothing.
VN::WString OnOtherDrive(const VN::WString& path);

// A file that nobody can delete while this lives: under Windows held open
// without sharing its deletion (as a program using it would), natively made
// immutable (the tests may run as root, whom permissions do not stop).
class UndeletableFile {
public:
    explicit UndeletableFile(const VN::WString& path);
    ~UndeletableFile();
    UndeletableFile(const UndeletableFile&) = delete;
    UndeletableFile& operator=(const UndeletableFile&) = delete;
    // False when the file could not be made so (a file system without the
    // immutable flag).
    bool Holds() const { return holds_; }

private:
    std::string path_;
    intptr_t handle_ = -1;
    bool holds_ = false;
};

// The text of the scrambled payload members once unscrambled.
extern const char kPlainData[];
