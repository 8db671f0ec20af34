// signing_test.cpp -- signed setups: osslsigncode accepts setup and uninstaller, unsign gives back the unsigned build, errors leave nothing
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <tuple>

#include "tests/support/temp_dir.h"
#include "tests/vnpack/test_project.h"

using namespace vnpack_test;

namespace {

const char kPassword[] = "test pass $1 \"x\"";  // the first line of pass.txt
const char kTokenModule[] = "/usr/lib/softhsm/libsofthsm2.so";
const char kTokenKey[] = "pkcs11:token=vnis-test;object=leaf;type=private";

// One set of throw-away keys for all tests: a CA, a leaf signed by it, the
// leaf as PKCS#12 and on a SoftHSM token.
class VnpackSigning : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        keys_ = new vnis_test::TempDir;
        RunResult r = Shell(std::string("bash ") + TEST_CERTIFICATES_SCRIPT + " " + Quote(Keys()));
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    static void TearDownTestSuite() {
        delete keys_;
        keys_ = nullptr;
    }
    static fs::path Keys() { return keys_->Path(); }
    static std::string Key(const char* name) { return Quote(Keys() / name); }
    static std::string FileKey() { return " --sign-cert " + Key("leaf.pem") + " --sign-key " + Key("leaf.key"); }
    static std::string TokenEnv() { return "SOFTHSM2_CONF=" + Key("softhsm2.conf") + " "; }

    // A project whose stub is a real Windows program, so osslsigncode hashes
    // its sections as it would the setup program's.
    static void UseSignableStub(const TestProject& p) {
        fs::copy_file(SIGNABLE_STUB_PATH, p.Stub(), fs::copy_options::overwrite_existing);
    }

    static RunResult Build(const TestProject& p, const fs::path& out, const std::string& options = "",
                           const std::string& env = "") {
        return Shell(env + "SOURCE_DATE_EPOCH=1700000000 " + Vnpack() + " build " + Quote(p.Dir()) + " -o " +
                         Quote(out) + " --stub " + Quote(p.Stub()) + options,
                     true);
    }
    static RunResult Sign(const fs::path& in, const fs::path& out, const std::string& options,
                          const std::string& env = "") {
        return Shell(env + Vnpack() + " sign " + Quote(in) + " -o " + Quote(out) + options, true);
    }
    static RunResult Unsign(const fs::path& in, const fs::path& out) {
        return Shell(Vnpack() + " unsign " + Quote(in) + " -o " + Quote(out), true);
    }
    // osslsigncode's own check of the signature, against the test CA.
    static bool Verifies(const fs::path& program) {
        RunResult r = Shell("osslsigncode verify -CAfile " + Key("ca.pem") + " -in " + Quote(program));
        return r.exitCode == 0 && r.output.find("Signature verification: ok") != std::string::npos;
    }
    static fs::path Uninstaller(const fs::path& setup) {
        fs::path out = setup;
        out += ".Uninst.exe";
        RunResult r = Shell(Vnpack() + " extract " + Quote(setup) + " Uninst.exe -o " + Quote(out));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return out;
    }

private:
    static vnis_test::TempDir* keys_;
};

vnis_test::TempDir* VnpackSigning::keys_ = nullptr;

TEST_F(VnpackSigning, SignedBuildVerifiesAndUnsignsToTheUnsignedBuild) {
    TestProject p;
    UseSignableStub(p);
    fs::path plain = p.Root() / "out" / "plain.exe", signedSetup = p.Root() / "out" / "signed.exe";
    ASSERT_EQ(Build(p, plain).exitCode, 0);
    RunResult b = Build(p, signedSetup, FileKey() + " --sign-desc Lumivox --sign-url https://example.invalid/");
    ASSERT_EQ(b.exitCode, 0) << b.output;

    EXPECT_TRUE(Verifies(signedSetup));
    EXPECT_TRUE(Verifies(Uninstaller(signedSetup))) << "the uninstaller was signed before it became a member";
    EXPECT_FALSE(Verifies(Uninstaller(plain)));
    RunResult list = Shell(Vnpack() + " list " + Quote(signedSetup));
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("data/sample.dat"), std::string::npos) << list.output;

    // The release check: unsign gives back the unsigned build, byte for byte.
    fs::path back = p.Root() / "out" / "back.exe";
    RunResult u = Unsign(signedSetup, back);
    ASSERT_EQ(u.exitCode, 0) << u.output;
    EXPECT_TRUE(ReadBytes(back) == ReadBytes(plain));

    // Signing the finished setup gives what the signed build gave, apart
    // from the signatures themselves.
    fs::path resigned = p.Root() / "out" / "resigned.exe";
    RunResult s = Sign(plain, resigned, FileKey());
    ASSERT_EQ(s.exitCode, 0) << s.output;
    EXPECT_TRUE(Verifies(resigned));
    EXPECT_TRUE(Verifies(Uninstaller(resigned)));
    ASSERT_EQ(Unsign(resigned, back).exitCode, 0);
    EXPECT_TRUE(ReadBytes(back) == ReadBytes(plain));

    // The signature covers the payload: one changed byte of the packed
    // files, and Windows would refuse it.
    std::vector<uint8_t> bytes = ReadBytes(signedSetup);
    size_t stubSize = ReadBytes(p.Stub()).size();
    bytes[stubSize + (bytes.size() - stubSize) / 2] ^= 1;
    fs::path tampered = p.Root() / "out" / "tampered.exe";
    WriteBytes(tampered, bytes);
    EXPECT_FALSE(Verifies(tampered));
}

TEST_F(VnpackSigning, EachKeySourceSignsSetupAndUninstaller) {
    TestProject p;
    UseSignableStub(p);
    fs::path plain = p.Root() / "out" / "plain.exe";
    ASSERT_EQ(Build(p, plain).exitCode, 0);
    struct Case {
        const char* name;
        std::string options;
        std::string env;
    } cases[] = {
        {"certificate and key, with the chain", FileKey() + " --sign-chain " + Key("ca.pem"), ""},
        {"PKCS#12, password from a file", " --pkcs12 " + Key("leaf.p12") + " --pass-file " + Key("pass.txt"), ""},
        {"PKCS#12, password from the environment", " --pkcs12 " + Key("leaf.p12") + " --pass-env VNIS_TEST_PASS",
         "VNIS_TEST_PASS='" + std::string(kPassword) + "' "},
        {"PKCS#11 token, PIN from a file",
         std::string(" --pkcs11-module ") + kTokenModule + " --pkcs11-key '" + kTokenKey + "' --sign-cert " +
             Key("leaf.pem") + " --pass-file " + Key("pin.txt"),
         TokenEnv()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path out = p.Root() / "out" / "signed.exe";
        RunResult r = Sign(plain, out, c.options, c.env);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(Verifies(out));
        EXPECT_TRUE(Verifies(Uninstaller(out)));
        fs::path back = p.Root() / "out" / "back.exe";
        ASSERT_EQ(Unsign(out, back).exitCode, 0);
        EXPECT_TRUE(ReadBytes(back) == ReadBytes(plain));
    }
}

// An RFC 3161 server of our own on the loopback address: the signatures of
// setup and uninstaller carry its timestamp, which osslsigncode checks.
TEST_F(VnpackSigning, TimestampFromAnRfc3161Server) {
    TestProject p;
    UseSignableStub(p);
    fs::path plain = p.Root() / "out" / "plain.exe", out = p.Root() / "out" / "stamped.exe";
    ASSERT_EQ(Build(p, plain).exitCode, 0);
    std::string server = std::string("python3 ") + TSA_SERVER_SCRIPT + " " + Quote(Keys()) + " 2";
    FILE* tsa = popen(server.c_str(), "r");
    ASSERT_NE(tsa, nullptr);
    char line[256] = {};
    // The server prints its URL once it listens: waiting for the line is
    // waiting for the server.
    bool listening = fgets(line, sizeof line, tsa) != nullptr;
    std::string url(line, strcspn(line, "\n"));
    RunResult r = listening ? Sign(plain, out, FileKey() + " --timestamp " + url) : RunResult{};
    pclose(tsa);
    ASSERT_TRUE(listening);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const fs::path& program : {out, Uninstaller(out)}) {
        RunResult v = Shell("osslsigncode verify -CAfile " + Key("ca.pem") + " -TSA-CAfile " + Key("ca.pem") +
                            " -in " + Quote(program));
        EXPECT_EQ(v.exitCode, 0) << v.output;
        EXPECT_NE(v.output.find("Timestamp Server Signature verification: ok"), std::string::npos) << v.output;
    }
    fs::path back = p.Root() / "out" / "back.exe";
    ASSERT_EQ(Unsign(out, back).exitCode, 0);
    EXPECT_TRUE(ReadBytes(back) == ReadBytes(plain));
}

TEST_F(VnpackSigning, ProjectTableSignsAndTheCommandLineOverridesIt) {
    TestProject p;
    UseSignableStub(p);
    fs::path plain = p.Root() / "out" / "plain.exe", out = p.Root() / "out" / "signed.exe";
    ASSERT_EQ(Build(p, plain).exitCode, 0);
    fs::copy_file(Keys() / "leaf.pem", p.Dir() / "leaf.pem");
    fs::copy_file(Keys() / "leaf.key", p.Dir() / "leaf.key");
    WriteText(p.Dir() / "project.toml", ReadText(p.Dir() / "project.toml") +
                                            "\n[signing]\ncert = \"leaf.pem\"\nkey = \"leaf.key\"\n"
                                            "description = \"Lumivox\"\n");

    RunResult r = Build(p, out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Verifies(out));
    ASSERT_EQ(Build(p, out, " --no-sign").exitCode, 0);
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(plain)) << "--no-sign builds exactly the unsigned setup";

    // The command line's key replaces the project's as a whole: the
    // project's key file is not even looked for.
    fs::remove(p.Dir() / "leaf.key");
    r = Build(p, out, " --pkcs12 " + Key("leaf.p12") + " --pass-file " + Key("pass.txt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Verifies(out));
    EXPECT_TRUE(Verifies(Uninstaller(out)));
}

// osslsigncode is started without a shell: blanks, quotes and "$" in paths
// arrive as they are, and the password arrives on its input, never among
// its arguments (which every user sees in the process list).
TEST_F(VnpackSigning, ArgumentsArriveWholeAndThePasswordOnlyThroughAPipe) {
    TestProject p;
    UseSignableStub(p);
    fs::path odd = p.Root() / "keys $HOME \"a\" b";
    fs::create_directories(odd);
    fs::copy_file(Keys() / "leaf.p12", odd / "leaf $1.p12");
    fs::copy_file(Keys() / "pass.txt", odd / "pass $1.txt");
    fs::path bin = p.Root() / "bin";
    WriteText(bin / "osslsigncode",
              "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$d/args.txt\"\n"
              "cat >\"$d/stdin.txt\"\nexec /usr/bin/osslsigncode \"$@\" <\"$d/stdin.txt\"\n");
    chmod((bin / "osslsigncode").c_str(), 0755);
    fs::path out = odd / "set up $x.exe";

    RunResult r = Build(p, out, " --pkcs12 " + Quote(odd / "leaf $1.p12") + " --pass-file " + Quote(odd / "pass $1.txt"),
                        "PATH=" + Quote(bin) + ":\"$PATH\" ");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Verifies(out));
    std::string args = ReadText(bin / "args.txt");
    EXPECT_NE(args.find("\n-pkcs12\n" + (odd / "leaf $1.p12").string() + "\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\n-readpass\n/dev/stdin\n"), std::string::npos) << args;
    EXPECT_EQ(args.find("test pass"), std::string::npos) << args;
    EXPECT_EQ(ReadText(bin / "stdin.txt"), kPassword);
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The setup with one deflated member claiming a byte more than its data can
// give (deflate makes at most 1032 of one), in both its headers, and the
// trailer's CRC-32 made to match: otherwise in vnpack's form, so only the
// claim itself can stop a reader from allocating for it.
std::vector<uint8_t> WithOverclaimingMember(std::vector<uint8_t> b, const std::string& name) {
    // Local header, then central directory entry: signature, name, packed and unpacked size.
    const std::tuple<const char*, size_t, size_t, size_t> headers[] = {{"PK\3\4", 30, 18, 22}, {"PK\1\2", 46, 20, 24}};
    for (auto [signature, nameAt, packedAt, sizeAt] : headers) {
        for (size_t at = 0; at + nameAt + name.size() < b.size(); ++at) {
            if (memcmp(&b[at], signature, 4) != 0 || memcmp(&b[at + nameAt], name.data(), name.size()) != 0) continue;
            PutU32(b, at + sizeAt, U32At(b, at + packedAt) * 1032 + 65);
            break;
        }
    }
    uint32_t archiveAt = U32At(b, b.size() - 12);
    PutU32(b, b.size() - 8, crc32(0, &b[archiveAt], static_cast<uInt>(b.size() - 12 - archiveAt)));
    return b;
}

TEST_F(VnpackSigning, ErrorsSayWhatToDoAndLeaveNoOutput) {
    TestProject p;
    UseSignableStub(p);
    fs::path plain = p.Root() / "plain.exe", signedSetup = p.Root() / "signed.exe";
    ASSERT_EQ(Build(p, plain).exitCode, 0);
    ASSERT_EQ(Sign(plain, signedSetup, FileKey()).exitCode, 0);
    std::vector<uint8_t> appended = ReadBytes(signedSetup);
    appended.insert(appended.end(), 16, 'x');
    WriteBytes(p.Root() / "appended.exe", appended);
    WriteBytes(p.Root() / "claims.exe", WithOverclaimingMember(ReadBytes(plain), "Lumivox.exe"));
    WriteText(p.Root() / "wrong.txt", "not the password\n");
    fs::create_directories(p.Root() / "empty-bin");
    fs::path out = p.Out();  // alone in its folder, which must stay empty

    std::string sign = Vnpack() + " sign " + Quote(plain) + " -o " + Quote(out);
    std::string build = "SOURCE_DATE_EPOCH=1700000000 " + Vnpack() + " build " + Quote(p.Dir()) + " -o " +
                        Quote(out) + " --stub " + Quote(p.Stub());
    struct Case {
        const char* name;
        std::string command;
        int exitCode;
        const char* what;
    } cases[] = {
        {"wrong password", build + " --pkcs12 " + Key("leaf.p12") + " --pass-file " + Quote(p.Root() / "wrong.txt"),
         1, "password (or PIN) is wrong"},
        {"no password", sign + " --pkcs12 " + Key("leaf.p12"), 1, "password (or PIN) is wrong or missing"},
        {"wrong PIN", TokenEnv() + sign + " --pkcs11-module " + kTokenModule + " --pkcs11-key '" + kTokenKey +
                          "' --sign-cert " + Key("leaf.pem") + " --pass-file " + Quote(p.Root() / "wrong.txt"),
         1, "password (or PIN) is wrong"},
        {"unset variable", sign + " --pkcs12 " + Key("leaf.p12") + " --pass-env VNIS_NOT_SET", 1,
         "VNIS_NOT_SET, which is not set"},
        {"missing key", build + " --sign-cert " + Key("leaf.pem") + " --sign-key " + Key("none.key"), 1,
         "none.key: cannot be read (--sign-key"},
        {"certificate alone", sign + " --sign-cert " + Key("leaf.pem"), 1, "give --sign-cert and --sign-key"},
        {"key of another certificate", sign + " --sign-cert " + Key("leaf.pem") + " --sign-key " + Key("ca.key"), 1,
         "the key does not belong to the certificate"},
        {"two key sources", sign + FileKey() + " --pkcs12 " + Key("leaf.p12"), 1, "more than one key source"},
        {"PIN in the URI", sign + " --pkcs11-module " + kTokenModule +
                               " --pkcs11-key 'pkcs11:token=vnis-test;object=leaf;pin-value=4321' --sign-cert " +
                               Key("leaf.pem"),
         1, "would show in the process list"},
        {"password option", sign + FileKey() + " --pass secret", 2, "shows in the process list"},
        {"no osslsigncode", "PATH=" + Quote(p.Root() / "empty-bin") + " " + build + FileKey(), 1,
         "osslsigncode, which signs for vnpack, was not found on PATH; install it"},
        {"timestamp server away", sign + FileKey() + " --timestamp http://127.0.0.1:1/", 1,
         "the timestamp server did not give a timestamp"},
        {"signed already", Vnpack() + " sign " + Quote(signedSetup) + " -o " + Quote(out) + FileKey(), 1,
         "is signed already; 'vnpack unsign' it first"},
        {"not a setup", Vnpack() + " sign " + Quote(p.Stub()) + " -o " + Quote(out) + FileKey(), 1, "payload"},
        {"member claims more than its data", Vnpack() + " sign " + Quote(p.Root() / "claims.exe") + " -o " +
                                                 Quote(out) + FileKey(),
         1, "'Lumivox.exe' claims more bytes than its data can hold"},
        {"bytes after the signature", Vnpack() + " unsign " + Quote(p.Root() / "appended.exe") + " -o " + Quote(out),
         1, "bytes were added after its signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = Shell(c.command, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.what), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(out.parent_path())) << "no output and no work folder left";
    }

    // Secrets stay out of the project: a password key names its line.
    WriteText(p.Dir() / "project.toml", ReadText(p.Dir() / "project.toml") + "\n[signing]\npassword = \"x\"\n");
    RunResult r = Shell(build, true);
    EXPECT_EQ(r.exitCode, 1);
    std::string where = (p.Dir() / "project.toml").string() + ":" +
                        std::to_string(LineOf(ReadText(p.Dir() / "project.toml"), "password =")) + ":";
    EXPECT_NE(r.output.find(where), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("must not hold a password"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_empty(out.parent_path()));
}

}  // namespace
