// The byte encoding of trees: the example, every type code, damaged input, files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tree/data_tree.h"
#include "tree/file_stream.h"
#include "tree/tree_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The reference encoding that the first test checks in both directions. Later tests reuse it as a
// small valid tree, so a change to these bytes affects the file and trailing-byte tests too.
const Bytes kExample = {0x56, 0x4E, 0x44, 0x54, 0x01, 0x61, 0x01, 0x00, 0x00, 0x00, 0x01, 0x6B,
                        0x07, 0x02, 0x68, 0x00, 0x69, 0x00, 0x01, 0x00, 0x00, 0x00, 0x56, 0x4E,
                        0x44, 0x54, 0x01, 0x63, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

Bytes Encode(const DataNode& node) { return TreeEncoding::ToBytes(node); }

// Puts the bytes into a memory stream, rewinds it and reads one tree. The consumed count is the
// stream position afterwards and is set on failure too; both out parameters may be left null.
bool Decode(const Bytes& bytes, DataNode& node, uint32_t* consumed = nullptr,
            TreeReadStatus* status = nullptr) {
    VN::MemoryStream s;
    if (!bytes.empty()) s.Write(bytes.data(), uint32_t(bytes.size()));
    s.Seek(0, VN::SeekBegin);
    bool ok = node.ReadFrom(s, status);
    if (consumed) *consumed = s.GetPosition();
    return ok;
}

// Decodes into a node that already has a value, so old content that survives a refused decode is
// noticed. The checks do not stop the test, and the status still goes back to the caller for its
// own comparison.
TreeReadStatus StatusOf(const Bytes& bytes) {
    DataNode node("before");
    node.SetWString("stale", u"x");
    // Starting with Ok means that a failure which forgets to set the status is caught by the check
    // below.
    TreeReadStatus status = TreeReadStatus::Ok;
    bool ok = Decode(bytes, node, nullptr, &status);
    EXPECT_EQ(ok, status == TreeReadStatus::Ok);
    // a refused tree leaves the node empty
    if (!ok) {
        EXPECT_EQ(node.ValueCount() + node.ChildCount(), 0u);
    }
    return status;
}

// A chain of nodes `levels` deep below the root, each level a node with an
// empty name, no values and one child.
Bytes Chain(int levels) {
    // Thirteen bytes: the magic, an empty name, a value count of 0 and a child count of 1.
    // Children follow the child count directly and nothing closes a node, so a chain is simply
    // these blocks in a row, ended by one with no children.
    const Bytes inner = {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 1, 0, 0, 0};
    const Bytes leaf = {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes bytes;
    // The first block is the root, so the leaf ends up exactly `levels` below it. With 0 levels
    // the leaf is itself the root.
    for (int i = 0; i < levels; ++i) bytes.insert(bytes.end(), inner.begin(), inner.end());
    bytes.insert(bytes.end(), leaf.begin(), leaf.end());
    return bytes;
}

TEST(TreeCodec, TheExampleDecodesAndEncodesToTheSameBytes) {
    DataNode node;
    ASSERT_TRUE(Decode(kExample, node));
    EXPECT_EQ(node.Name(), "a");
    EXPECT_EQ(node.ValueCount(), 1u);
    EXPECT_EQ(node.GetWStringRef("k"), u"hi");
    ASSERT_EQ(node.ChildCount(), 1u);
    const DataNode* child = node.FindChild("c");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->ValueCount() + child->ChildCount(), 0u);
    EXPECT_EQ(Encode(node), kExample);

    DataNode built("a");
    built.SetWString("k", u"hi");
    built.FindChild("c", true);
    // Building the same tree through the setters must give the same bytes, which ties the encoding
    // to the public calls and not only to what a decode happened to keep.
    EXPECT_EQ(Encode(built), kExample);
}

// Trees are compared by encoding them again, so each value is covered without a check of its own.
// The few direct checks at the end look at values that are easily normalized or lost on the way.
TEST(TreeCodec, EveryTypeCodeRoundTripsUnchanged) {
    DataNode root("Root");
    root.SetValue(DataValue::MakeWord("dword", DataType::Dword, 0xFFFFFFFF));
    root.SetValue(DataValue::MakeWord("int", DataType::Int, uint32_t(-5)));
    // A bool with a value other than 0 or 1 is stored as its whole word, so 0x100 must not be
    // reduced to a truth value.
    root.SetValue(DataValue::MakeWord("bool", DataType::Bool, 0x100));
    // All four bytes have to survive, even the highest, as the check on Word() below confirms.
    root.SetValue(DataValue::MakeWord("three", DataType::Word3, 0x01020304));
    root.SetValue(DataValue::MakeWord("color", DataType::Color, 0x00DFDFDF));
    root.SetValue(DataValue::MakeDouble("double", -0.125));
    // The literal is split so that the digit 8 and the letter b do not join the hex escape. Its
    // length of 6 is given because the text begins with a zero byte.
    root.SetValue(DataValue::MakeString("string", std::string("\x00\xFF" "8bit", 6)));
    root.SetValue(DataValue::MakeWString("wstring", u"Русский \xD800"));
    root.SetValue(DataValue::MakeBlob("blob", "\x00\x01\x02", 3));
    root.SetValue(DataValue::MakeBlob("empty", nullptr, 0));
    // A type code without a value constructor here. Such a value consists of its key and code
    // alone, and both have to be written back.
    root.SetValue(std::make_unique<DataValue>("none", 200));
    root.FindChild("nested", true)->FindChild("deeper", true)->SetWString("x", u"y");

    Bytes first = Encode(root);
    DataNode decoded;
    uint32_t consumed = 0;
    ASSERT_TRUE(Decode(first, decoded, &consumed));
    EXPECT_EQ(consumed, first.size());
    EXPECT_EQ(Encode(decoded), first);
    EXPECT_EQ(decoded.FindValue("three")->Word(), 0x01020304u);
    EXPECT_EQ(decoded.FindValue("none")->TypeCode(), 200u);
    EXPECT_EQ(decoded.FindValue("string")->String().size(), 6u);
    EXPECT_EQ(decoded.GetBlob("empty", nullptr)->GetSize(), 0u);
}

TEST(TreeCodec, PrefixesOfLongKeysAndTexts) {
    DataNode node;
    // A key of 255 bytes is the shortest whose count no longer fits the one-byte form.
    node.SetValue(DataValue::MakeWord(std::string(255, 'k'), DataType::Dword, 1));
    Bytes key = Encode(node);
    // magic, empty name, value count, then the key's count
    EXPECT_EQ(Bytes(key.begin() + 9, key.begin() + 12), (Bytes{0xFF, 0xFF, 0x00}));

    DataNode text;
    text.SetWString("t", VN::WString(300, u'x'));
    Bytes wide = Encode(text);
    // magic, name, count, key 't', type 7, then FF 2C 01 and 600 bytes
    EXPECT_EQ(wide[11], 7);
    // 300 is 0x012C, stored with the low byte first behind the FF marker. The count is in units,
    // so the text itself takes 600 bytes, and the last 4 bytes of the tree are its child count.
    EXPECT_EQ(Bytes(wide.begin() + 12, wide.begin() + 15), (Bytes{0xFF, 0x2C, 0x01}));
    EXPECT_EQ(wide.size(), 15u + 600u + 4u);
}

TEST(TreeCodec, EmptyNameTextAndBlob) {
    DataNode node;
    node.SetWString("w", u"");
    node.SetValue(DataValue::MakeBlob("b", nullptr, 0));
    Bytes bytes = Encode(node);
    // An empty wide string shrinks to a single count byte, while an empty blob keeps its four-byte
    // length. The eight zeros at the end are that blob length followed by the child count.
    Bytes expected = {'V', 'N', 'D', 'T', 0x00, 2, 0, 0, 0, 1, 'w', 7, 0x00,
                      1, 'b', 8, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(TreeCodec, RepeatedKeysAndNamesKeepTheFirst) {
    // The second k and the second c are dropped, but their bytes must still be read in full, or
    // the next field would start at the wrong place. The value v is present in the first c alone
    // and so tells which one was kept.
    Bytes bytes = {'V', 'N', 'D', 'T', 0, 2, 0, 0, 0,
                   1, 'k', 0, 1, 0, 0, 0,   // k = 1
                   1, 'k', 0, 2, 0, 0, 0,   // k = 2, discarded
                   2, 0, 0, 0,
                   'V', 'N', 'D', 'T', 1, 'c', 1, 0, 0, 0, 1, 'v', 0, 1, 0, 0, 0, 0, 0, 0, 0,
                   'V', 'N', 'D', 'T', 1, 'c', 0, 0, 0, 0, 0, 0, 0, 0};
    DataNode node;
    ASSERT_TRUE(Decode(bytes, node));
    EXPECT_EQ(node.ValueCount(), 1u);
    EXPECT_EQ(node.GetDword("k", 0), 1u);
    EXPECT_EQ(node.ChildCount(), 1u);
    EXPECT_EQ(node.FindChild("c")->GetDword("v", 0), 1u);
}

TEST(TreeCodec, NestedWrongMagicBecomesAnEmptyUnnamedChild) {
    // A wrong magic is fatal for the root but not for a child. The reader takes the four bytes as
    // an empty child and goes on right behind them, where the intact sibling c begins.
    Bytes bytes = {'V', 'N', 'D', 'T', 1, 'r', 0, 0, 0, 0, 2, 0, 0, 0,
                   'X', 'X', 'X', 'X',  // damaged child: only its magic is read
                   'V', 'N', 'D', 'T', 1, 'c', 0, 0, 0, 0, 0, 0, 0, 0};
    DataNode node;
    ASSERT_TRUE(Decode(bytes, node));
    EXPECT_EQ(node.ChildCount(), 2u);
    EXPECT_NE(node.FindChild(""), nullptr);
    EXPECT_NE(node.FindChild("c"), nullptr);
}

struct DamagedCase {
    const char* what;
    Bytes bytes;
    TreeReadStatus status;
};

// Each of these must end the decode with its one outcome and an empty node,
// without reading unset memory or allocating what the input cannot hold.
TEST(TreeCodec, DamagedInputIsRefused) {
    using S = TreeReadStatus;
    // CountTooLarge means that a declared count or length cannot fit into the bytes left,
    // Truncated that the input ended inside or before a field. So a child cut off inside its magic
    // fails on the count, as 1 child needs 4 bytes and 2 are left, while one with a whole magic
    // gets past the count and is Truncated.
    const DamagedCase cases[] = {
        {"empty input", {}, S::Truncated},
        {"wrong root magic", {'V', 'N', 'D', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0}, S::BadMagic},
        {"ends after the magic", {'V', 'N', 'D', 'T'}, S::Truncated},
        {"ends inside the value count", {'V', 'N', 'D', 'T', 0, 1, 0}, S::Truncated},
        {"huge value count", {'V', 'N', 'D', 'T', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, S::CountTooLarge},
        {"huge child count", {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}, S::CountTooLarge},
        {"name longer than the input", {'V', 'N', 'D', 'T', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         S::CountTooLarge},
        {"ends inside a value", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 1, 'k', 0, 1, 0}, S::Truncated},
        {"wstring longer than the input", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 1, 'k', 7, 0xFF, 0xFE, 0xFF, 0, 0, 0, 0},
         S::CountTooLarge},
        {"blob longer than the input", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 1, 'k', 8, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0},
         S::CountTooLarge},
        {"double cut short", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 1, 'k', 5, 0, 0, 0, 0, 0, 0, 0}, S::Truncated},
        {"missing child count", {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0}, S::Truncated},
        {"child cut short", {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 1, 0, 0, 0, 'V', 'N', 'D', 'T', 0, 0}, S::Truncated},
        {"child's magic cut short", {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 1, 0, 0, 0, 'V', 'N'}, S::CountTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusOf(c.bytes), c.status);
    }
}

// A count or length of exactly what is left passes its check (the decode
// then goes on, or runs out of bytes at the next field); one more fails it.
// A value takes at least 2 bytes (empty key, type), a child at least 4 (its
// magic, when that is wrong).
TEST(TreeCodec, CountsAndLengthsAreCheckedAgainstExactlyTheBytesLeft) {
    using S = TreeReadStatus;
    // Three values need at least 3 * 2 = 6 bytes, which are there, so reading goes on until the
    // child count is missing. Four need 8 and have 7, and are refused at once. In the same way
    // three children fit into 12 bytes but not into 11.
    const DamagedCase cases[] = {
        {"name of the bytes left", {'V', 'N', 'D', 'T', 3, 'a', 'b', 'c'}, S::Truncated},
        {"name one longer", {'V', 'N', 'D', 'T', 4, 'a', 'b', 'c'}, S::CountTooLarge},
        {"values filling the bytes left", {'V', 'N', 'D', 'T', 0, 3, 0, 0, 0, 0, 200, 0, 200, 0, 200}, S::Truncated},
        {"values one byte more", {'V', 'N', 'D', 'T', 0, 4, 0, 0, 0, 0, 200, 0, 200, 0, 200, 0}, S::CountTooLarge},
        {"blob of the bytes left", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 0, 8, 2, 0, 0, 0, 'x', 'y'}, S::Truncated},
        {"blob one longer", {'V', 'N', 'D', 'T', 0, 1, 0, 0, 0, 0, 8, 3, 0, 0, 0, 'x', 'y'}, S::CountTooLarge},
        {"children filling the bytes left",
         {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 3, 0, 0, 0, 'X', 'X', 'X', 'X', 'Y', 'Y', 'Y', 'Y', 'Z', 'Z', 'Z', 'Z'},
         S::Ok},
        {"children one byte more",
         {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 3, 0, 0, 0, 'X', 'X', 'X', 'X', 'Y', 'Y', 'Y', 'Y', 'Z', 'Z', 'Z'},
         S::CountTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StatusOf(c.bytes), c.status);
    }
}

TEST(TreeCodec, DeepNestingIsRefusedNotOverflowed) {
    // Each level: magic, empty name, no values, one child.
    const Bytes level = {'V', 'N', 'D', 'T', 0, 0, 0, 0, 0, 1, 0, 0, 0};
    Bytes deep;
    // Every level but the last has enough bytes behind it for its one child, so the count check
    // does not end the descent early. Reading one call deeper per level without a limit could use
    // up the stack.
    for (int i = 0; i < 100000; ++i) deep.insert(deep.end(), level.begin(), level.end());
    DataNode node;
    EXPECT_FALSE(Decode(deep, node));

    DataNode shallow;
    DataNode* at = &shallow;
    // The pointer moves down to each newly created child, which belongs to its parent; only the
    // root is held here.
    for (int i = 0; i < 50; ++i) at = at->FindChild("d", true);
    DataNode back;
    Bytes bytes = Encode(shallow);
    EXPECT_TRUE(Decode(bytes, back));
    EXPECT_EQ(Encode(back), bytes);
}

TEST(TreeCodec, NestingStopsAtExactlyTheLimit) {
    // kMaxDepth levels below the root are read and written back unchanged;
    // one more is refused.
    Bytes deepest = Chain(DataNode::kMaxDepth);
    DataNode node;
    ASSERT_TRUE(Decode(deepest, node));
    EXPECT_EQ(Encode(node), deepest);
    // The chain is complete and well formed, so depth is the one reason left to refuse it.
    EXPECT_EQ(StatusOf(Chain(DataNode::kMaxDepth + 1)), TreeReadStatus::TooDeep);
}

TEST(TreeCodec, BytesAfterTheRootAreNotRead) {
    Bytes bytes = kExample;
    bytes.push_back(0xAA);
    DataNode node;
    uint32_t consumed = 0;
    ASSERT_TRUE(Decode(bytes, node, &consumed));
    // Trees can thus sit inside a longer stream, with the position left at the first byte after
    // the root.
    EXPECT_EQ(consumed, kExample.size());
}

TEST(TreeCodec, LoadAndSaveFiles) {
    vnis_test::TempDir dir;
    VN::WString path = dir.File("tree.vndt");

    DataNode node("keep");
    node.SetWString("v", u"1");
    // A file that cannot be opened leaves the node alone, whereas a file with bad content empties
    // it, as the end of this test shows.
    EXPECT_FALSE(node.LoadFile(dir.File("missing.vndt")));
    EXPECT_EQ(node.GetWStringRef("v"), u"1");  // unchanged when not opened

    VN::FileStream big;
    ASSERT_TRUE(big.Open(path, false));
    // The junk is much longer than the example, so a save that overwrote the start without cutting
    // off the rest would fail the size check.
    std::vector<uint8_t> junk(1000, 0xAB);
    big.Write(junk.data(), uint32_t(junk.size()));
    big.Close();

    DataNode example;
    ASSERT_TRUE(Decode(kExample, example));
    ASSERT_TRUE(example.SaveFile(path));  // replaces the whole content
    VN::FileStream check;
    ASSERT_TRUE(check.Open(path, true));
    EXPECT_EQ(check.GetSize(), kExample.size());
    check.Close();

    ASSERT_TRUE(node.LoadFile(path));
    EXPECT_EQ(Encode(node), kExample);

    VN::FileStream bad;
    ASSERT_TRUE(bad.Open(path, false));
    // Whether or not opening cuts the file, its first four bytes are now a wrong magic, and the
    // load must fail.
    bad.Write("NOPE", 4);
    bad.Close();
    EXPECT_FALSE(node.LoadFile(path));
    EXPECT_EQ(node.ValueCount() + node.ChildCount(), 0u);
}

TEST(TreeCodec, SaveFileWritesLargeTreesWholeAndReportsShortWrites) {
    DataNode node("big");
    DataNode* child = node.FindChild("f", true);
    // The texts alone take 3000 * 80 = 240000 bytes, more than the 196608 asserted below, so the
    // file cannot be written as one small piece.
    for (int i = 0; i < 3000; ++i) child->SetWString(std::to_string(i), VN::WString(40, char16_t(u'a' + i % 26)));
    Bytes expected = Encode(node);
    ASSERT_GT(expected.size(), 3u * 64 * 1024);

    vnis_test::TempDir dir;
    ASSERT_TRUE(node.SaveFile(dir.File("big.vndt")));
    VN::FileStream file;
    ASSERT_TRUE(file.Open(dir.File("big.vndt"), true));
    Bytes written(file.GetSize());
    file.Read(written.data(), uint32_t(written.size()));
    // The in-memory encoding serves as the reference: pieces lost, doubled or out of order on the
    // way to the file would show here.
    EXPECT_EQ(written, expected);
#ifndef _WIN32
    // This device can be opened but takes no data, so the failure comes from writing and must
    // reach the return value.
    EXPECT_FALSE(node.SaveFile(u"/dev/full"));  // every write fails: no space
#endif
}

}  // namespace
