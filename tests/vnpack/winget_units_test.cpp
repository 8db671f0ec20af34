// winget_units_test.cpp -- the pieces of a winget manifest that need no process: SHA-256, identifiers, YAML scalars
#include <gtest/gtest.h>

#include <string>

#include "tools/vnpack/sha256.h"
#include "tools/vnpack/uninstall_entry.h"
#include "tools/vnpack/winget.h"

using namespace vnpack;

namespace {

std::string Hash(const std::string& data, size_t chunk) {
    Sha256 h;
    for (size_t at = 0; at < data.size(); at += chunk) h.Update(data.data() + at, std::min(chunk, data.size() - at));
    return h.HexDigest();
}

// FIPS 180-4 examples and the lengths around the padding's two cases
// (55 bytes fit one block with the length, 56 need a second), each hashed
// whole and in chunks that straddle the 64-byte blocks.
TEST(Sha256, KnownVectorsWholeAndInPieces) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [data, digest] : cases) {
        for (size_t chunk : {size_t(1) << 30, size_t(1), size_t(63), size_t(65)}) {
            if (data.size() > 100000 && chunk == 1) continue;
            EXPECT_EQ(Hash(data, chunk), digest) << data.size() << " bytes in chunks of " << chunk;
        }
    }
}

TEST(WingetRules, PackageIdentifierAndVersionFollowWingetsPatterns) {
    const std::pair<const char*, bool> ids[] = {
        {"Kestrova.Lumivox", true}, {"A.B.C.D.E.F.G.H", true}, {"Kestrova", false}, {"A.B.C.D.E.F.G.H.I", false},
        {"Kestrova..Lumivox", false}, {".Lumivox", false}, {"Kestrova.Lumi vox", false}, {"Kes/trova.Lumivox", false},
        {"Kestrova.Lumivox:1", false}, {"Kestrova.123456789012345678901234567890123", false},
    };
    for (const auto& [id, ok] : ids) EXPECT_EQ(CheckPackageIdentifier(id).empty(), ok) << id;
    const std::pair<const char*, bool> versions[] = {
        {"2.1.2", true}, {"2.1.2 beta", true}, {"", false}, {"2/1", false}, {"2.1\x01", false},
    };
    for (const auto& [version, ok] : versions) EXPECT_EQ(CheckPackageVersion(version).empty(), ok) << version;
}

// What YAML would read as a number, a boolean, null, a comment, a mapping
// or a flow sequence is quoted; the rest stays plain as winget's files are.
TEST(WingetRules, YamlScalarsReadBackAsTheSameString) {
    const std::pair<const char*, const char*> cases[] = {
        {"Kestrova", "Kestrova"},
        {"Kestrova Lumivox", "Kestrova Lumivox"},
        {"2.1.2", "'2.1.2'"},
        {"2.1", "'2.1'"},
        {"1e3", "'1e3'"},
        {"yes", "'yes'"},
        {"Off", "'Off'"},
        {"null", "'null'"},
        {"", "''"},
        {"/quiet", "'/quiet'"},
        {"/dir=\"<INSTALLPATH>\"", "'/dir=\"<INSTALLPATH>\"'"},
        {"a: b", "'a: b'"},
        {"a #b", "'a #b'"},
        {"[x]", "'[x]'"},
        {"it's", "'it''s'"},
        {"https://example.invalid/x", "'https://example.invalid/x'"},
    };
    for (const auto& [text, yaml] : cases) EXPECT_EQ(YamlString(text), yaml) << text;
}

TEST(WingetRules, EntryKeyNamesAndKeyPaths) {
    const std::pair<const char*, bool> names[] = {
        {"Lumivox", true}, {"{0F3C2A5E-1B7D-4C9A-8E21-6D5B4A3C2B10}", true}, {"", false}, {"a\\b", false},
        {"..", false}, {" ", false}, {"a\tb", false},
    };
    for (const auto& [name, ok] : names) EXPECT_EQ(CheckEntryKeyName(name).empty(), ok) << name;
    EXPECT_TRUE(CheckEntryKeyName(std::string(255, 'k')).empty());
    EXPECT_FALSE(CheckEntryKeyName(std::string(256, 'k')).empty());
    EXPECT_EQ(NormalKeyPath("\\\\SOFTWARE\\Microsoft//Windows\\\\X\\"), "software\\microsoft\\windows\\x");
}

}  // namespace
