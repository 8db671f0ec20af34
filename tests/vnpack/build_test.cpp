// build_test.cpp -- vnpack run as a user runs it: the setup it writes, read back by zip tools and the setup's reader
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <zlib.h>

#include <functional>
#include <memory>

#include "engine/payload_location.h"
#include "engine/pe_format.h"
#include "engine/scramble.h"
#include "engine/zip_archive.h"
#include "engine/zip_format.h"
#include "tests/support/temp_dir.h"
#include "tests/vnpack/test_project.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/setup_builder.h"
#include "tools/vnpack/zip_writer.h"
#include "tree/file_stream.h"

using namespace vnpack_test;

namespace {

RunResult Build(const TestProject& p, const std::string& env = "") {
    return Shell(env + " " + Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(p.Out()) + " --stub " +
                   Quote(p.Stub()),
               true);
}

// Opens a setup (or a bare archive) with the setup program's own reader.
class Payload {
public:
    explicit Payload(const fs::path& path) {
        EXPECT_TRUE(file_.Open(path.u16string(), true));
        // A setup's payload where its trailer says, else a bare archive.
        PayloadLocation where;
        bool opened = LocatePayload(file_.GetHandle(), &where) == LocateStatus::Ok && zip_.Open(file_.GetHandle(), where);
        EXPECT_TRUE(opened || zip_.Open(file_.GetHandle()));
    }
    ~Payload() {
        zip_.Close();
        file_.Close();
    }
    std::vector<uint8_t> Member(const std::string& name) {
        ZipEntry e;
        if (!zip_.FindEntry(VN::Utf8ToUtf16(name), &e)) return {};
        VN::MemoryStream m;
        EXPECT_EQ(zip_.ExtractEntryToMemory(uint32_t(e.index), m), ExtractStatus::Ok) << name;
        return std::vector<uint8_t>(m.GetBuffer(), m.GetBuffer() + m.Size());
    }
    std::unique_ptr<DataNode> Tree(const std::string& name) { return zip_.LoadTree(VN::AsciiToWide(name)); }

private:
    VN::FileStream file_;
    ZipArchive zip_;
};

// The setup begins with the stub, whose PE checksum is made anew for the whole file.
bool BeginsWithStub(const std::vector<uint8_t>& file, std::vector<uint8_t> stub) {
    Pe::Headers h;
    if (!Pe::ParseHeaders(stub.data(), stub.size(), &h) || file.size() < stub.size()) return false;
    std::copy(file.begin() + h.checksumOffset, file.begin() + h.checksumOffset + 4, stub.begin() + h.checksumOffset);
    return std::equal(stub.begin(), stub.end(), file.begin());
}

Zip::Trailer TrailerOf(const std::vector<uint8_t>& file) {
    Zip::Trailer t;
    EXPECT_GE(file.size(), 12u);
    Zip::ParseTrailer(file.data() + file.size() - 12, 12, &t);
    return t;
}

TEST(VnpackBuild, WritesASetupThatZipToolsAndTheSetupReaderAccept) {
    TestProject p;
    RunResult r = Build(p);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, "") << "quiet when stderr is not a terminal";

    RunResult t = Shell("unzip -t " + Quote(p.Out()));
    EXPECT_EQ(t.exitCode, 0) << t.output;
    EXPECT_NE(t.output.find("No errors detected"), std::string::npos) << t.output;
    // Info-ZIP warns about "extra bytes" when offsets are relative to the archive.
    EXPECT_EQ(t.output.find("extra bytes"), std::string::npos) << t.output;

    // Python's reader: names in order, CRCs, attributes, the stored names.
    std::string script = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(' '.join(i.filename for i in z.infolist()))
for i in z.infolist():
    print(i.filename, i.create_system, i.external_attr & 0xFF, i.compress_type)
)";
    RunResult py = Shell("python3 -c \"" + script + "\" " + Quote(p.Out()));
    ASSERT_EQ(py.exitCode, 0) << py.output;
    EXPECT_EQ(py.output.substr(0, py.output.find('\n')),
              "set.vndt lng.lngp res.vndt Lumivox.exe Uninst.exe data/sample.dat readme.txt");
    EXPECT_NE(py.output.find("readme.txt 0 33 "), std::string::npos) << "read-only, archive, MS-DOS host\n"
                                                                     << py.output;
    EXPECT_NE(py.output.find("Lumivox.exe 0 32 8"), std::string::npos) << py.output;

    // Layout: stub, archive with offsets from the file's start, trailer.
    std::vector<uint8_t> setup = ReadBytes(p.Out());
    std::vector<uint8_t> stub = ReadBytes(p.Stub());
    ASSERT_GT(setup.size(), stub.size() + 12);
    EXPECT_TRUE(BeginsWithStub(setup, stub));
    Zip::Trailer trailer = TrailerOf(setup);
    EXPECT_EQ(trailer.archivePosition, stub.size());
    EXPECT_EQ(trailer.mode, Zip::kModeInstaller);
    // The trailer ends 8-byte aligned, where a signature would begin; the
    // archive's comment of blanks pads it.
    EXPECT_EQ(setup.size() % 8, 0u);
    EXPECT_EQ(trailer.archiveCrc,
              crc32(0, setup.data() + stub.size(), static_cast<uInt>(setup.size() - 12 - stub.size())));
    Zip::EndRecord end;
    size_t endAt = setup.size() - 12;
    while (endAt > 0 && !Zip::ParseEndRecord(setup.data() + endAt, Zip::kEndRecordSize, &end)) --endAt;
    EXPECT_EQ(endAt + Zip::kEndRecordSize + end.commentLength, setup.size() - 12);
    EXPECT_EQ(end.directoryOffset + end.directorySize, endAt);
    EXPECT_LT(end.commentLength, 8);
    EXPECT_EQ(std::string(setup.begin() + endAt + Zip::kEndRecordSize, setup.end() - 12),
              std::string(end.commentLength, ' '));
    Zip::LocalHeader first;
    EXPECT_TRUE(Zip::ParseLocalHeader(setup.data() + stub.size(), Zip::kLocalHeaderSize, &first));
}

// Names in any script: stored in UTF-8 with the UTF-8 flag, so that
// Info-ZIP, Python and the setup read the same names; ASCII names keep
// the form they always had. The settings tell the setup to read the file
// tree's names as UTF-8.
TEST(VnpackBuild, NamesInAnyScriptAreUtf8ForEveryReader) {
    TestProject p;
    const char* const unicode[] = {"Документы/Отчёт за год.txt", "café déjà vu.txt", "日本語/説明書.txt"};
    for (const char* name : unicode) WriteText(p.Dir() / "files" / name, std::string("bytes of ") + name);
    RunResult r = Build(p);
    ASSERT_EQ(r.exitCode, 0) << r.output;

    RunResult listed = Shell("LC_ALL=C.UTF-8 unzip -l " + Quote(p.Out()));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    for (const char* name : unicode) EXPECT_NE(listed.output.find(std::string(" ") + name + "\n"), std::string::npos) << name << "\n" << listed.output;
    RunResult tested = Shell("LC_ALL=C.UTF-8 unzip -t " + Quote(p.Out()));
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

    std::string script = R"(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    sys.stdout.buffer.write(('%s %d\n' % (i.filename, i.flag_bits & 0x800)).encode('utf-8'))
)";
    RunResult py = Shell("python3 -c \"" + script + "\" " + Quote(p.Out()));
    ASSERT_EQ(py.exitCode, 0) << py.output;
    for (const char* name : unicode) EXPECT_NE(py.output.find(std::string(name) + " 2048\n"), std::string::npos) << name << "\n" << py.output;
    for (const char* name : {"set.vndt", "Lumivox.exe", "data/sample.dat"})
        EXPECT_NE(py.output.find(std::string(name) + " 0\n"), std::string::npos) << name << "\n" << py.output;

    Payload payload(p.Out());
    for (const char* name : unicode) EXPECT_EQ(payload.Member(name), ReadBytes(p.Dir() / "files" / name)) << name;
    std::unique_ptr<DataNode> set = payload.Tree("set.vndt");
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->GetBool("utf8names", false));
    const DataNode* files = set->FindChild("files");
    ASSERT_TRUE(files && files->FindChild("Документы") && files->FindChild("日本語"));
    EXPECT_EQ(files->FindChild("Документы")->GetWString("Отчёт за год.txt", u""), u"Документы/Отчёт за год.txt");
    EXPECT_EQ(files->FindChild("日本語")->GetWString("説明書.txt", u""), u"日本語/説明書.txt");
    EXPECT_EQ(files->GetWString("café déjà vu.txt", u""), u"café déjà vu.txt");
}

TEST(VnpackBuild, TreesCarryTheProjectsSettingsTextsAndSkin) {
    TestProject p;
    ASSERT_EQ(Build(p).exitCode, 0);
    Payload payload(p.Out());

    std::unique_ptr<DataNode> set = payload.Tree("set.vndt");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetWString("ver", u""), u"2.1.2");
    EXPECT_EQ(set->GetWString("exe", u""), u"Lumivox.exe");
    EXPECT_TRUE(set->GetBool("useronly", false));
    EXPECT_TRUE(set->GetBool("dirpage", false));
    uint32_t uninstSize = static_cast<uint32_t>(payload.Member("Uninst.exe").size());
    EXPECT_EQ(set->GetDword("fsize", 0), 3000u + 8 + 20 + uninstSize) << "files folder plus uninstaller";
    EXPECT_EQ(set->GetDword("fcount", 0), 4u) << "one step per extracted file";
    const DataNode* files = set->FindChild("files");
    ASSERT_TRUE(files);
    EXPECT_EQ(files->GetWString("Lumivox.exe", u""), u"Lumivox.exe");
    EXPECT_EQ(files->GetWString("Uninst.exe", u""), u"Uninst.exe");
    ASSERT_TRUE(files->FindChild("data"));
    EXPECT_EQ(files->FindChild("data")->GetWString("sample.dat", u""), u"data/sample.dat");
    ASSERT_TRUE(files->FindChild("empty")) << "empty folders are made too";
    EXPECT_EQ(files->FindChild("empty")->ValueCount(), 0u);
    EXPECT_FALSE(set->FindValue("utf8names")) << "ASCII names read alike in every code page";
    EXPECT_EQ(set->FindChild("location")->GetDword("csid", 0), 0x1Au);
    EXPECT_EQ(set->FindChild("crypt")->GetWString("0", u""), u".DAT");
    const DataNode* reg = set->FindChild("reg")->FindChild("reg");
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->GetDword("root", 9), 1u);
    EXPECT_EQ(reg->GetWString("key", u""), u"SOFTWARE\\Kestrova\\Lumivox");
    EXPECT_EQ(reg->FindChild("values")->GetWString("InstallDir", u""), u"#InstallDir#")
        << "the product's key holds what later runs read back";
    EXPECT_TRUE(reg->GetBool("delkey", false)) << "delete_registry_key";
    const DataNode* options = set->FindChild("reg")->FindChild("r1");
    ASSERT_TRUE(options);
    EXPECT_EQ(options->GetWString("key", u""), u"SOFTWARE\\Kestrova\\Lumivox\\Options");
    EXPECT_TRUE(options->FindChild("values")->FindValue("Flags", DataType::Dword));
    EXPECT_FALSE(options->FindValue("delkey")) << "values only, unless asked";
    EXPECT_EQ(set->FindChild("cds")->GetWString("n", u""), u"#title#.lnk") << ".lnk added to the name";
    EXPECT_EQ(set->FindChild("cp")->FindChild("d0")->FindChild("s0")->GetWString("d", u""), u"Starts it");
    DataNode* license = const_cast<DataNode*>(set->FindChild("license"));
    ASSERT_TRUE(license && license->GetBlob("en", nullptr));
    EXPECT_EQ(license->GetBlob("en", nullptr)->Size(), 15u);

    std::unique_ptr<DataNode> lng = payload.Tree("lng.lngp");
    ASSERT_TRUE(lng);
    EXPECT_EQ(lng->Name(), "lang_doc_1.0");
    ASSERT_TRUE(lng->FindChild("lang_0") && lng->FindChild("lang_1"));
    EXPECT_EQ(lng->FindChild("lang_0")->GetWString("ext", u""), u"en");
    EXPECT_EQ(lng->FindChild("lang_1")->GetWString("language", u""), u"Русский");
    const DataNode* ps = lng->FindChild("lang_0")->FindChild("PS");
    ASSERT_TRUE(ps);
    ASSERT_EQ(ps->ValueCount(), 3u);
    EXPECT_EQ(ps->Values()[1]->Key(), "1011") << "entries keep their order in the file";

    std::unique_ptr<DataNode> res = payload.Tree("res.vndt");
    ASSERT_TRUE(res);
    DataNode* images = res->FindChild("images", false);
    ASSERT_TRUE(images && images->GetBlob("bg", nullptr));
    EXPECT_EQ(images->GetBlob("bg", nullptr)->Size(), 11u);
    EXPECT_EQ(res->FindChild("fonts")->FindChild("welcome")->GetInt("Height", 0), 18);
    EXPECT_TRUE(res->FindChild("fonts")->FindChild("welcome")->GetBool("Bold", false));
    EXPECT_EQ(res->FindChild("colors")->GetColor("button0", 0), 0x302010u) << "COLORREF: red in the low byte";
}

// The settings node the setup writes the installed-programs entry from, in
// the project's variants: its defaults from [product], a per-machine product
// with its own folder name, the uninstaller in a subfolder, every value
// given, no table at all.
TEST(VnpackBuild, TheUninstallEntryBecomesTheSettingsNodeArp) {
    struct Case {
        const char* name;
        std::function<std::string(std::string)> edit;
        std::vector<std::pair<const char*, const char16_t*>> texts;  // null text: no such value
        uint32_t root;
    } cases[] = {
        {"defaults", [](std::string t) { return t; },
         {{"key", u"Lumivox"}, {"uninstaller", u"Uninst.exe"}, {"DisplayName", u"#title#"},
          {"Publisher", u"Kestrova"}, {"DisplayIcon", u"#exe#"}, {"URLInfoAbout", nullptr},
          {"HelpLink", nullptr}},
         1},
        {"per machine, own folder, publisher from the product",
         [](std::string t) {
             t.replace(t.find("per_user = true"), 15, "per_user = false\nfolder = \"Lumivox 2\"\npublisher = \"K\"");
             t.replace(t.find("[uninstall_entry]\npublisher = \"Kestrova\""), 40, "[uninstall_entry]");
             return t;
         },
         {{"key", u"Lumivox 2"}, {"DisplayName", u"#title#"}, {"Publisher", u"#pub#"}},
         2},
        {"uninstaller in a folder, every value given",
         [](std::string t) {
             t.replace(t.find("publisher = \"Kestrova\""), 22,
                       "publisher = \"Kestrova\"\nkey = \"{0F3C2A5E-1B7D-4C9A-8E21-6D5B4A3C2B10}\"\n"
                       "display_name = \"Lumivox Studio\"\nurl = \"https://example.invalid\"\n"
                       "help_url = \"https://example.invalid/help\"\nicon = \"data/sample.dat,-2\"");
             t.replace(t.find("[setup]"), 7, "[setup]\nuninstaller = \"tools/Uninst.exe\"");
             return t;
         },
         {{"key", u"{0F3C2A5E-1B7D-4C9A-8E21-6D5B4A3C2B10}"}, {"uninstaller", u"tools\\Uninst.exe"},
          {"DisplayName", u"Lumivox Studio"}, {"URLInfoAbout", u"https://example.invalid"},
          {"HelpLink", u"https://example.invalid/help"}, {"DisplayIcon", u"data\\sample.dat,-2"}},
         1},
        {"no table",
         [](std::string t) {
             return t.replace(t.find("[uninstall_entry]\npublisher = \"Kestrova\""), 40,
                              "[[registry]]\nroot = \"HKCU\"\n"
                              "key = 'SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumivox'\n"
                              "[registry.values]\nX = 1\n");
         },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestProject p;
        fs::path file = p.Dir() / "project.toml";
        WriteText(file, c.edit(ReadText(file)));
        RunResult r = Build(p);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::unique_ptr<DataNode> set = Payload(p.Out()).Tree("set.vndt");
        ASSERT_TRUE(set);
        const DataNode* arp = set->FindChild("arp");
        if (c.root == 0) {
            EXPECT_FALSE(arp) << "no table, no entry; a hand-written one is the project's own business then";
            continue;
        }
        ASSERT_TRUE(arp);
        EXPECT_EQ(arp->GetDword("root", 0), c.root);
        for (const auto& [key, text] : c.texts) {
            if (text)
                EXPECT_EQ(arp->GetWString(key, u"(missing)"), VN::WString(text)) << key;
            else
                EXPECT_FALSE(arp->FindValue(key)) << key;
        }
    }
}

TEST(VnpackBuild, ScrambledMemberAndUninstaller) {
    TestProject p;
    ASSERT_EQ(Build(p).exitCode, 0);
    Payload payload(p.Out());

    std::vector<uint8_t> source = ReadBytes(p.Dir() / "files/data/sample.dat");
    std::vector<uint8_t> stored = payload.Member("data/sample.dat");
    ASSERT_EQ(stored.size(), source.size());
    EXPECT_NE(stored, source) << ".dat matches the listed .DAT without regard to case";
    ScrambleBytes(stored.data(), uint32_t(stored.size()));
    EXPECT_EQ(stored, source);
    EXPECT_EQ(payload.Member("readme.txt"), ReadBytes(p.Dir() / "files/readme.txt")) << "not listed: as it is";

    // The uninstaller: the same stub, the three trees, mode word 1.
    std::vector<uint8_t> uninst = payload.Member("Uninst.exe");
    std::vector<uint8_t> stub = ReadBytes(p.Stub());
    ASSERT_GT(uninst.size(), stub.size());
    EXPECT_TRUE(BeginsWithStub(uninst, stub));
    Zip::Trailer t = TrailerOf(uninst);
    EXPECT_EQ(t.mode, Zip::kModeLauncher);
    EXPECT_EQ(t.archivePosition, stub.size());
    fs::path uninstPath = p.Root() / "Uninst.exe";
    WriteBytes(uninstPath, uninst);
    Payload inner(uninstPath);
    for (const char* tree : {"lng.lngp", "res.vndt"}) EXPECT_EQ(inner.Member(tree), payload.Member(tree)) << tree;
    // Its settings are the setup's without the file tree, which it never reads.
    std::unique_ptr<DataNode> setupSettings = payload.Tree("set.vndt");
    std::unique_ptr<DataNode> uninstSettings = inner.Tree("set.vndt");
    ASSERT_TRUE(setupSettings && uninstSettings);
    EXPECT_EQ(uninstSettings->FindChild("files"), nullptr);
    EXPECT_EQ(uninstSettings->ChildCount() + 1, setupSettings->ChildCount());
    EXPECT_EQ(uninstSettings->ValueCount(), setupSettings->ValueCount());
    EXPECT_EQ(uninstSettings->GetWStringRef("ver"), setupSettings->GetWStringRef("ver"));
    EXPECT_NE(uninstSettings->FindChild("reg"), nullptr);
    RunResult list = Shell("unzip -Z1 " + Quote(uninstPath));
    EXPECT_EQ(list.output, "set.vndt\nlng.lngp\nres.vndt\n");
}

TEST(VnpackBuild, SameProjectGivesIdenticalBytes) {
    unsetenv("SOURCE_DATE_EPOCH");  // the builds without it take the files' times
    TestProject p;
    ASSERT_EQ(Build(p).exitCode, 0);
    std::vector<uint8_t> first = ReadBytes(p.Out());
    ASSERT_EQ(Build(p).exitCode, 0);
    EXPECT_EQ(ReadBytes(p.Out()), first);

    // New file times change the setup, unless SOURCE_DATE_EPOCH fixes them.
    ASSERT_EQ(Build(p, "SOURCE_DATE_EPOCH=1700000000").exitCode, 0);
    std::vector<uint8_t> pinned = ReadBytes(p.Out());
    Shell("touch -d '2001-02-03 04:05:06' " + Quote(p.Dir() / "files/Lumivox.exe") + " " + Quote(p.Dir() / "lang/en.toml"));
    ASSERT_EQ(Build(p).exitCode, 0);
    EXPECT_NE(ReadBytes(p.Out()), first);
    ASSERT_EQ(Build(p, "SOURCE_DATE_EPOCH=1700000000").exitCode, 0);
    EXPECT_EQ(ReadBytes(p.Out()), pinned);

    RunResult info = Shell("unzip -Z -l " + Quote(p.Out()) + " Lumivox.exe");
    EXPECT_NE(info.output.find("23-Nov-14 22:13"), std::string::npos) << "DOS time of 1700000000 in UTC\n"
                                                                     << info.output;
}

TEST(VnpackBuild, ListAndExtractUseTheSetupsReader) {
    TestProject p;
    ASSERT_EQ(Build(p).exitCode, 0);
    RunResult list = Shell(Vnpack() + " list " + Quote(p.Out()));
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("trailer: archive at 1024, archive CRC-32 "), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("deflate"), std::string::npos);
    EXPECT_NE(list.output.find("data/sample.dat"), std::string::npos);

    fs::path out = p.Root() / "readme.out";
    RunResult ex = Shell(Vnpack() + " extract " + Quote(p.Out()) + " README.TXT -o " + Quote(out));
    ASSERT_EQ(ex.exitCode, 0) << ex.output;
    EXPECT_EQ(ReadText(out), "read me\n");

    RunResult missing = Shell(Vnpack() + " extract " + Quote(p.Out()) + " nope.txt -o " + Quote(out));
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("has no member 'nope.txt'"), std::string::npos) << missing.output;
}

TEST(VnpackSigned, ListRefusesAPayloadSlippedIntoOrAppendedAfterTheSignature) {
    TestProject p;
    ASSERT_EQ(Build(p).exitCode, 0);
    // The payload an attacker wants installed under the publisher's signature.
    fs::path other = p.Root() / "other.exe";
    WriteText(p.Dir() / "files/readme.txt", "not what the publisher shipped\n");
    ASSERT_EQ(Shell(Vnpack() + " build " + Quote(p.Dir()) + " -o " + Quote(other) + " --stub " + Quote(p.Stub()),
                    true)
                  .exitCode,
              0);
    fs::path signedDir = p.Root() / "signed";
    RunResult made = Shell("python3 " + Quote(fs::path(VNIS_SOURCE_DIR) / "tests/support/signed_setups.py") + " " +
                           Quote(p.Out()) + " " + Quote(other) + " " + Quote(signedDir));
    ASSERT_EQ(made.exitCode, 0) << made.output;  // signed, and the smuggled copy still verifies

    struct Case {
        const char* file;
        int exitCode;
        const char* says;
    } cases[] = {
        {"signed.exe", 0, "payload check: the archive matches the trailer's CRC-32"},
        {"smuggled.exe", 1, "carries bytes inside its signature's certificate table"},
        {"appended.exe", 1, "has a signature that does not end the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult list = Shell(Vnpack() + " list " + Quote(signedDir / c.file));
        EXPECT_EQ(list.exitCode, c.exitCode) << list.output;
        EXPECT_NE(list.output.find(c.says), std::string::npos) << list.output;
        fs::path readme = p.Root() / "readme.out";
        fs::remove(readme);
        RunResult extract = Shell(Vnpack() + " extract " + Quote(signedDir / c.file) + " readme.txt -o " + Quote(readme));
        EXPECT_EQ(extract.exitCode, c.exitCode) << extract.output;
        EXPECT_EQ(ReadText(readme), c.exitCode == 0 ? "read me\n" : "");
    }
}

// A source that says it has `announced` bytes but yields `actual`.
class ChangingSource : public vnpack::ByteSource {
public:
    ChangingSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    size_t Read(void* data, size_t count) override {
        size_t n = std::min(count, bytes_.size() - position_);
        std::copy_n(bytes_.data() + position_, n, static_cast<uint8_t*>(data));
        position_ += n;
        return n;
    }
    void Rewind() override { position_ = 0; }

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

TEST(ZipWriterMembers, EachKindOfContentReadsBackThroughTheSetupsReader) {
    std::string text;
    while (text.size() < 300000) text += "the quick brown fox jumps over the lazy dog " + std::to_string(text.size()) + "\n";
    std::vector<uint8_t> noise(70000);
    uint32_t x = 12345;
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t method;
    } cases[] = {
        {"text.txt", std::vector<uint8_t>(text.begin(), text.end()), Zip::kMethodDeflate},
        {"noise.bin", noise, Zip::kMethodStored},  // deflate would not shrink it
        {"one", {'x'}, Zip::kMethodStored},
        {"empty", {}, Zip::kMethodStored},
    };
    vnpack::MemorySink sink;
    vnpack::ZipWriter writer(sink, "test.exe");
    for (const Case& c : cases) {
        vnpack::MemorySource source(c.bytes.data(), c.bytes.size());
        writer.AddMember(c.name, source, c.bytes.size(), {});
    }
    writer.Finish();
    ASSERT_EQ(writer.Members().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(writer.Members()[i].method, cases[i].method) << cases[i].name;
    EXPECT_LT(writer.Members()[0].compressedSize, text.size() / 4);

    vnis_test::TempDir dir;
    fs::path file = dir.Path() / "test.exe";
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fwrite(sink.Bytes().data(), 1, sink.Bytes().size(), out), sink.Bytes().size());
    fclose(out);
    Payload payload(file);
    for (const Case& c : cases) EXPECT_EQ(payload.Member(c.name), c.bytes) << c.name;
}

// The UTF-8 flag (bit 11) in the local header and the directory entry of
// exactly the members whose names are not ASCII; the setup's reader finds
// and names each of them, folding ASCII letters only, as it always has.
TEST(ZipWriterMembers, NamesBeyondAsciiCarryTheUtf8FlagInBothHeaders) {
    struct Case {
        const char* name;
        bool utf8;
    } cases[] = {{"plain.txt", false}, {"Отчёт.txt", true}, {"日本語/説明書.txt", true}, {"sub/é", true}};
    vnpack::MemorySink sink;
    vnpack::ZipWriter writer(sink, "test.zip");
    for (const Case& c : cases) {
        vnpack::MemorySource source(reinterpret_cast<const uint8_t*>(c.name), strlen(c.name));
        writer.AddMember(c.name, source, strlen(c.name), {});
    }
    writer.Finish();
    const std::vector<uint8_t>& bytes = sink.Bytes();
    Zip::EndRecord end;
    ASSERT_TRUE(Zip::ParseEndRecord(bytes.data() + bytes.size() - Zip::kEndRecordSize, Zip::kEndRecordSize, &end));
    size_t central = end.directoryOffset;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Zip::LocalHeader local;
        ASSERT_TRUE(Zip::ParseLocalHeader(bytes.data() + writer.Members()[i].localHeaderOffset, Zip::kLocalHeaderSize, &local));
        EXPECT_EQ((local.flags & Zip::kFlagUtf8) != 0, c.utf8) << c.name;
        Zip::CentralEntry entry;
        ASSERT_TRUE(Zip::ParseCentralEntry(bytes.data() + central, bytes.size() - central, &entry));
        EXPECT_EQ((entry.flags & Zip::kFlagUtf8) != 0, c.utf8) << c.name;
        EXPECT_EQ(std::string(bytes.begin() + central + Zip::kCentralEntrySize,
                              bytes.begin() + central + Zip::kCentralEntrySize + entry.nameLength), c.name);
        central += entry.RecordSize();
    }

    vnis_test::TempDir dir;
    fs::path file = dir.Path() / "test.zip";
    WriteBytes(file, bytes);
    VN::FileStream stream;
    ASSERT_TRUE(stream.Open(file.u16string(), true));
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(stream.GetHandle()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZipEntry e;
        ASSERT_TRUE(zip.FindEntry(VN::Utf8ToUtf16(cases[i].name), &e)) << cases[i].name;
        EXPECT_EQ(e.index, int32_t(i));
        EXPECT_EQ(e.name, VN::Utf8ToUtf16(cases[i].name));
    }
    ZipEntry e;
    EXPECT_TRUE(zip.FindEntry(u"PLAIN.TXT", &e));
    EXPECT_TRUE(zip.FindEntry(u"Отчёт.TXT", &e));
    EXPECT_FALSE(zip.FindEntry(u"ОТЧЁТ.txt", &e)) << "the setup folds A-Z only";
    zip.Close();
    stream.Close();
}

TEST(ZipWriterMembers, ASourceThatChangedSizeStopsTheBuild) {
    std::vector<uint8_t> bytes(5000, 'a');
    for (uint64_t announced : {4999u, 5001u}) {
        for (bool deflate : {true, false}) {
            vnpack::MemorySink sink;
            vnpack::ZipWriter writer(sink, "test.exe");
            ChangingSource source(bytes);
            vnpack::MemberOptions options;
            options.tryDeflate = deflate;
            try {
                writer.AddMember("a.txt", source, announced, options);
                ADD_FAILURE() << "accepted " << announced << " bytes announced for 5000, deflate " << deflate;
            } catch (const vnpack::PackError& e) {
                EXPECT_NE(std::string(e.what()).find("changed size"), std::string::npos) << e.what();
            }
        }
    }
}

}  // namespace

// vnpack init's project builds at once: the product's key, its entry among
// the installed programs, both shortcuts and the folder page; its English
// texts are the example's, every one of them.
TEST(VnpackInit, MakesAProjectThatBuildsWithTheExamplesEnglishTexts) {
    TestProject p;
    fs::path dir = p.Root() / "new";
    WriteText(p.Root() / "Initium.exe", std::string(2000, 'x'));
    RunResult init = Shell(Vnpack() + " init " + Quote(dir) + " --name Initium --exe " + Quote(p.Root() / "Initium.exe"));
    ASSERT_EQ(init.exitCode, 0) << init.output;
    RunResult build = Shell(Vnpack() + " build " + Quote(dir) + " -o " + Quote(p.Out()) + " --stub " + Quote(p.Stub()),
                            true);
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_NE(build.output.find("warning: " + (dir / "license/en.rtf").string() + " is the placeholder licence"),
              std::string::npos)
        << build.output;

    Payload payload(p.Out());
    std::unique_ptr<DataNode> set = payload.Tree("set.vndt");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetWString("deffolder", u""), u"Initium");
    EXPECT_TRUE(set->GetBool("dirpage", false));
    const DataNode* reg = set->FindChild("reg")->FindChild("reg");
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg->GetWString("key", u""), u"Software\\Initium\\Initium") << "the publisher defaults to the name";
    EXPECT_TRUE(reg->GetBool("delkey", false));
    ASSERT_TRUE(set->FindChild("arp"));
    EXPECT_EQ(set->FindChild("arp")->GetWString("key", u""), u"Initium");
    EXPECT_EQ(set->FindChild("cds")->GetWString("f", u""), u"#exe#");
    EXPECT_EQ(set->FindChild("cp")->FindChild("s0")->GetWString("n", u""), u"#title#.lnk");
    EXPECT_EQ(payload.Member("Initium.exe"), ReadBytes(p.Root() / "Initium.exe"));

    // the same sections and texts as the example's lang/en.toml
    fs::path example = p.Root() / "example";
    fs::create_directories(example);
    fs::copy(fs::path(VNIS_SOURCE_DIR) / "examples/lumivox", example, fs::copy_options::recursive);
    WriteText(example / "files/Lumivox.exe", "MZ");
    fs::remove_all(example / "skin");  // its pictures are made at build time
    ASSERT_EQ(Shell(Vnpack() + " build " + Quote(example) + " -o " + Quote(p.Root() / "example.exe") + " --stub " +
                    Quote(p.Stub())).exitCode, 0);
    std::unique_ptr<DataNode> exampleTexts = Payload(p.Root() / "example.exe").Tree("lng.lngp");
    std::unique_ptr<DataNode> initTexts = payload.Tree("lng.lngp");
    ASSERT_TRUE(exampleTexts && initTexts);
    EXPECT_EQ(vnpack::EncodeTree(*initTexts->FindChild("lang_0")), vnpack::EncodeTree(*exampleTexts->FindChild("lang_0")));
}

// What init refuses, and that a refused init leaves no folder behind.
TEST(VnpackInit, RefusesAndLeavesNothing) {
    TestProject p;
    WriteText(p.Root() / "app.exe", "MZ");
    WriteText(p.Root() / "used/file.txt", "x");
    const struct {
        const char* name;
        std::string args;
        const char* message;
    } cases[] = {
        {"folder in use", Quote(p.Root() / "used") + " --name A --exe " + Quote(p.Root() / "app.exe"), "is not empty"},
        {"no program", Quote(p.Root() / "n1") + " --name A --exe " + Quote(p.Root() / "gone.exe"), "names no readable file"},
        {"macro in the name", Quote(p.Root() / "n2") + " --name 'A#B' --exe " + Quote(p.Root() / "app.exe"), "macro"},
        {"name no folder can have", Quote(p.Root() / "n3") + " --name 'A:B' --exe " + Quote(p.Root() / "app.exe"),
         "cannot name the installation folder"},
        {"no name", Quote(p.Root() / "n4") + " --exe " + Quote(p.Root() / "app.exe"), "init needs --name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Shell(Vnpack() + " init " + c.args, true);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    for (const char* made : {"n1", "n2", "n3", "n4"}) EXPECT_FALSE(fs::exists(p.Root() / made)) << made;
    EXPECT_TRUE(fs::exists(p.Root() / "used/file.txt"));
}
