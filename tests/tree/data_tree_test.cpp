// Nodes, values and their accessors.
#include <gtest/gtest.h>

#include "tree/data_tree.h"

namespace {

TEST(DataNode, AccessorsAnswerTheDefaultOnMissingOrMistypedKeys) {
    DataNode node;
    node.SetValue(DataValue::MakeWord("d", DataType::Dword, 7));
    node.SetValue(DataValue::MakeWord("i", DataType::Int, uint32_t(-3)));
    node.SetValue(DataValue::MakeWord("c", DataType::Color, 0xDFDFDF));
    node.SetWString("w", u"text");

    EXPECT_EQ(node.GetDword("d", 99), 7u);
    EXPECT_EQ(node.GetDword("i", 99), 99u);  // an Int is not a Dword
    EXPECT_EQ(node.GetDword("w", 99), 99u);
    EXPECT_EQ(node.GetDword("none", 99), 99u);
    EXPECT_EQ(node.GetInt("i", 0), -3);
    EXPECT_EQ(node.GetColor("c", 0), 0xDFDFDFu);
    EXPECT_EQ(node.GetColor("d", 1), 1u);
    EXPECT_EQ(node.GetWString("w", u"def"), u"text");
    EXPECT_EQ(node.GetWString("d", u"def"), u"def");
    EXPECT_EQ(node.GetWStringRef("w"), u"text");
    EXPECT_EQ(node.GetWStringRef("d"), u"");
    EXPECT_EQ(node.GetWStringRef("none"), u"");
    VN::MemoryStream fallback;
    EXPECT_EQ(node.GetBlob("w", &fallback), &fallback);
    EXPECT_NE(node.FindValue("d"), nullptr);
    EXPECT_EQ(node.FindValue("d", DataType::Int), nullptr);
}

// A key is looked up by its exact units whatever form it comes in: a
// literal (measured by the compiler), a zero-ended text made at run time,
// a view into a longer text (no zero after it), the setup's own string.
TEST(DataNode, KeysFindTheSameEntryInEveryForm) {
    DataNode node;
    node.SetValue(DataValue::MakeWord("root", DataType::Dword, 2));
    node.SetValue(DataValue::MakeWord("ro", DataType::Dword, 1));
    node.FindChild("reg", true)->SetValue(DataValue::MakeWord("root", DataType::Dword, 3));
    char built[] = {'r', 'o', 'o', 't', '\0'};
    const char* pointer = built;
    const char* longer = "rootless";
    VN::String setupString("ro");
    std::string standardString("root");
    struct Case {
        const char* what;
        DataKey key;
        uint32_t expected;  // 0: not found
    } cases[] = {
        {"literal", "root", 2},
        {"zero-ended text", pointer, 2},
        {"view of the first four", std::string_view(longer, 4), 2},
        {"view of the first two", std::string_view(longer, 2), 1},
        {"whole longer text", longer, 0},
        {"setup string", setupString, 1},
        {"standard string", standardString, 2},
        {"empty", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(node.GetDword(c.key, 0), c.expected) << c.what;
    const DataNode* reg = node.FindChild(std::string_view("regedit", 3));
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->GetDword(std::string_view(longer, 4), 0), 3u);
    EXPECT_EQ(node.FindChild(std::string_view("regedit", 4)), nullptr);
}

TEST(DataNode, BoolTestsOnlyTheLowByte) {
    DataNode node;
    node.SetValue(DataValue::MakeWord("high", DataType::Bool, 0x100));
    node.SetValue(DataValue::MakeWord("one", DataType::Bool, 1));
    node.SetValue(DataValue::MakeWord("dword", DataType::Dword, 1));
    EXPECT_FALSE(node.GetBool("high", true));
    EXPECT_TRUE(node.GetBool("one", false));
    EXPECT_TRUE(node.GetBool("dword", true));  // wrong type: the default
    EXPECT_FALSE(node.GetBool("dword", false));
}

TEST(DataNode, FindChildCreatesOnceAndOnlyWhenAsked) {
    DataNode node("root");
    EXPECT_EQ(node.FindChild("x", false), nullptr);
    EXPECT_EQ(node.ChildCount(), 0u);
    DataNode* first = node.FindChild("x", true);
    DataNode* second = node.FindChild("x", true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->Name(), "x");
    EXPECT_EQ(node.ChildCount(), 1u);
}

TEST(DataNode, SetValueReplacesInPlace) {
    DataNode node;
    node.SetWString("a", u"1");
    node.SetWString("b", u"2");
    EXPECT_EQ(node.ValueCount(), 2u);
    node.SetWString("a", u"3");
    EXPECT_EQ(node.ValueCount(), 2u);
    EXPECT_EQ(node.GetWStringRef("a"), u"3");
    EXPECT_EQ(node.Values()[0]->Key(), "a");  // kept its place
    node.SetValue(DataValue::MakeWord("a", DataType::Dword, 5));
    EXPECT_EQ(node.GetDword("a", 0), 5u);
    EXPECT_EQ(node.GetWStringRef("a"), u"");
}

TEST(DataNode, ValueAndChildMayShareAName) {
    DataNode node;
    node.SetWString("reg", u"value");
    node.FindChild("reg", true)->SetWString("k", u"child");
    EXPECT_EQ(node.GetWStringRef("reg"), u"value");
    EXPECT_EQ(node.FindChild("reg", false)->GetWStringRef("k"), u"child");
}

TEST(DataNode, AssignMakesAnIndependentDeepCopy) {
    auto source = std::make_unique<DataNode>("src");
    source->SetValue(DataValue::MakeBlob("blob", "abc", 3));
    source->SetValue(DataValue::MakeDouble("pi", 3.25));
    source->SetValue(DataValue::MakeString("s", "bytes"));
    source->FindChild("child", true)->SetWString("k", u"v");
    source->GetBlob("blob", nullptr)->Seek(2, VN::SeekBegin);

    DataNode copy("old");
    copy.SetWString("gone", u"x");
    copy.Assign(*source);
    EXPECT_EQ(copy.Name(), "src");
    EXPECT_EQ(copy.FindValue("gone"), nullptr);

    // Change, then destroy the source; the copy must not notice.
    source->GetBlob("blob", nullptr)->GetBuffer()[0] = 'Z';
    source->FindChild("child", false)->SetWString("k", u"changed");
    source.reset();

    VN::MemoryStream* blob = copy.GetBlob("blob", nullptr);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->GetPosition(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(blob->GetBuffer()), 3), "abc");
    EXPECT_EQ(copy.FindValue("pi", DataType::Double)->Double(), 3.25);
    EXPECT_EQ(copy.FindValue("s", DataType::String)->String(), "bytes");
    EXPECT_EQ(copy.FindChild("child", false)->GetWStringRef("k"), u"v");
}

TEST(DataNode, ClearKeepsTheName) {
    DataNode node("keep");
    node.SetWString("a", u"1");
    node.FindChild("c", true);
    node.Clear();
    EXPECT_EQ(node.Name(), "keep");
    EXPECT_EQ(node.ValueCount(), 0u);
    EXPECT_EQ(node.ChildCount(), 0u);
    EXPECT_EQ(node.FindChild("c", false), nullptr);
}

// Lookups go through a table once a node has more than a handful of entries;
// the sizes straddle where it is made and where it grows.
TEST(DataNode, LargeNodesFindEveryEntryKeepOrderAndRefuseRepeats) {
    for (int count : {8, 9, 17, 33, 5000}) {
        DataNode node;
        for (int i = 0; i < count; ++i) {
            node.SetValue(DataValue::MakeWord("k" + std::to_string(i), DataType::Dword, uint32_t(i)));
            node.FindChild("c" + std::to_string(i), true)->SetWString("i", VN::WString(1, char16_t('a' + i % 26)));
        }
        // a second set of an existing key replaces, a second FindChild finds
        node.SetValue(DataValue::MakeWord("k0", DataType::Dword, 777));
        EXPECT_EQ(node.FindChild("c1", true), node.Children()[1].get());
        ASSERT_EQ(node.ValueCount(), uint32_t(count)) << count;
        ASSERT_EQ(node.ChildCount(), uint32_t(count)) << count;
        for (int i = 0; i < count; ++i) {
            std::string n = std::to_string(i);
            EXPECT_EQ(node.GetDword("k" + n, 99999), i == 0 ? 777u : uint32_t(i)) << count << " k" << n;
            EXPECT_EQ(node.Values()[i]->Key(), "k" + n);
            const DataNode* child = node.FindChild("c" + n);
            ASSERT_NE(child, nullptr) << count << " c" << n;
            EXPECT_EQ(child->Name(), "c" + n);
        }
        for (const char* missing : {"k", "c", "k-1", "kk0", "c5000", ""}) {
            EXPECT_EQ(node.FindValue(missing), nullptr) << count << " " << missing;
            EXPECT_EQ(node.FindChild(missing), nullptr) << count << " " << missing;
        }
        DataNode copy(node);
        EXPECT_EQ(copy.GetDword("k" + std::to_string(count - 1), 0), uint32_t(count - 1));
        node.Clear();
        EXPECT_EQ(node.FindValue("k1"), nullptr);
        node.SetWString("k1", u"again");
        EXPECT_EQ(node.GetWStringRef("k1"), u"again");
    }
}

}  // namespace
