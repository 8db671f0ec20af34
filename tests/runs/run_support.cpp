// run_support.cpp -- the runs' test fixture: texts, payload, receiver
#include "tests/runs/run_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/run_log.h"
#include "engine/run_platform.h"
#include "engine/setup_state.h"
#include "texts/language_pack.h"
#include "texts/macros.h"

const char kPlainData[] = "Lumivox data: scrambled in the payload, plain once installed.\n";
const char16_t* const kOutputLabel = u"Output folder:";

void RecordingReceiver::SetRange(uint32_t total) { calls.push_back("range " + std::to_string(total)); }

void RecordingReceiver::AddLine(const VN::WString& text, bool step) {
    calls.push_back((step ? "step " : "line ") + VN::Utf16ToUtf8(text));
}

void RecordingReceiver::End() {
    calls.push_back("end");
    ended = true;
}

namespace {

DataNode MakeEnglishPack() {
    DataNode root("lang_doc_1.0");
    DataNode* lang = root.FindChild("lang_0", true);
    lang->SetWString("language", u"English");
    lang->SetWString("ext", u"en");
    const std::pair<const char*, const char16_t*> texts[] = {
        {"tOutput", kOutputLabel}, {"tExtract", u"Extract:"},       {"tCompleted", u"Completed"},
        {"tDelFile", u"Delete file:"}, {"tDelDir", u"Remove folder:"}, {"CM", u"#title#"},
        {"CDS", u"Desktop shortcut"},
    };
    for (const auto& [section, text] : texts) lang->FindChild(section, true)->SetWString("text", text);
    lang->FindChild("CM", true)->SetWString("desc", u"The files of #title#");
    return root;
}

}  // namespace

void RunTest::SetUp() {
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
    SetProgressReceiver(nullptr);
    ResetSetupState();
    ResetRunLog();
    ResetLanguages();
    ResetMacros();
}

void RunTest::OpenPayload() {
    SetupState& state = GetSetupState();
    VN::WString path = VN::Utf8ToUtf16(VNIS_RUN_FIXTURES "/payload.zip");
    ASSERT_TRUE(state.executable.Open(path, true));
    ASSERT_TRUE(state.archive.Open(state.executable.GetHandle()));
}

VN::WString RunTest::Folder(const std::string& name) const {
    VN::WString folder = dir_.Path().u16string();
    return name.empty() ? folder : folder + u'\\' + VN::Utf8ToUtf16(name);
}

static std::filesystem::path SystemPath(const VN::WString& path) {
    return std::filesystem::path(platform::FileSystemPath(path));
}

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
    for (uint32_t i = 0; i < child->ValueCount(); ++i) records.push_back(child->GetWStringRef(std::to_string(i)));
    return records;
}

std::vector<VN::WString> RunTest::Records(const UninstallLog& log, const char* node) {
    bool files = std::string(node) == "f";
    std::vector<VN::WString> records;
    for (uint32_t i = 0; i < (files ? log.FileCount() : log.FolderCount()); ++i)
        records.push_back(files ? log.FileAt(i) : log.FolderAt(i));
    return records;
}
