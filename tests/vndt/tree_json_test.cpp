// The JSON form of trees: exact round trips, the forms people write, and errors with their positions.
#include <gtest/gtest.h>

#include "tests/vndt/fixtures.h"
#include "tools/vndt/tree_json.h"

namespace {

using namespace vndt_test;

// Both directions are checked against fixed texts. A round trip alone would not notice a mistake
// that dumping and building make in the same way.
TEST(TreeJson, TheExampleTreeDumpsToItsJsonAndBuildsBack) {
    DataNode root;
    ASSERT_TRUE(Decode(kExampleBytes, root));
    EXPECT_EQ(DumpJson(root), kExampleJson);

    DataNode built;
    JsonError error;
    ASSERT_TRUE(BuildFromJson(kExampleJson, built, error)) << error.message;
    EXPECT_EQ(Encode(built), kExampleBytes);
}

// Bytes are decoded, dumped, built and encoded again. Comparing the bytes shows that nothing is
// lost on the way; dumping the built tree once more shows that the JSON is stable too.
TEST(TreeJson, EveryTypeCodeRoundTripsByteForByte) {
    const std::string original = EveryTypeTreeBytes();
    DataNode decoded;
    ASSERT_TRUE(Decode(original, decoded));
    const std::string json = DumpJson(decoded);

    DataNode built;
    JsonError error;
    ASSERT_TRUE(BuildFromJson(json, built, error)) << error.message << " at offset " << error.offset;
    EXPECT_EQ(Encode(built), original);
    EXPECT_EQ(DumpJson(built), json);

    // The fallbacks are only used where readable text cannot carry the bytes.
    EXPECT_NE(json.find("{\"key_hex\": \"fffe\", \"type\": \"dword\", \"value\": 8}"), std::string::npos);
    EXPECT_NE(json.find("\"value\": \"h\u00E9llo \U0001F600\""), std::string::npos);
    // The dump holds the six characters of the escape, since an unpaired surrogate has no valid
    // UTF-8 form. The paired units in the line above appear as ordinary text instead.
    EXPECT_NE(json.find("\"value\": \"\\ud800\""), std::string::npos);
    EXPECT_NE(json.find("\"value_hex\": \"c0af\""), std::string::npos);
    // The sign of zero is part of the stored bits, and a plain 0 would lose it. The closing brace
    // in the searched text shows that no further member follows the value.
    EXPECT_NE(json.find("\"type\": \"double\", \"value\": -0.0}"), std::string::npos);
    // A NaN has no JSON number, so its 64 bits are written as 16 hex digits.
    EXPECT_NE(json.find("\"bits\": \"7ff0000000000001\""), std::string::npos);
    // The stored word 0x00302010 has red in the low byte: 10 is printed first, then green 20 and
    // blue 30.
    EXPECT_NE(json.find("\"type\": \"color\", \"value\": \"#102030\""), std::string::npos);
    // Written as true, this word would come back as 1, so it is dumped as a number.
    EXPECT_NE(json.find("\"type\": \"bool\", \"value\": 256"), std::string::npos);
    EXPECT_NE(json.find("{\"key\": \"code200\", \"type\": 200}"), std::string::npos);
}

struct WrittenCase {
    const char* value;  // one value object as a person writes it
    uint32_t code;
    uint32_t word;  // for codes 0-4
};

TEST(TreeJson, FormsPeopleWriteGiveTheStoredWords) {
    // A type may be given by name or by number. The int -2147483648 is stored as its two's
    // complement word 0x80000000. A color may also be a plain number: 16909060 is 0x01020304,
    // which keeps the high byte that #RRGGBB cannot express.
    const WrittenCase cases[] = {
        {R"({"key": "c", "type": "color", "value": "#102030"})", 4, 0x302010},  // red in the low byte
        {R"({"key": "c", "type": "color", "value": "#dfdfdf"})", 4, 0xDFDFDF},
        {R"({"key": "c", "type": "color", "value": 16909060})", 4, 0x01020304},
        {R"({"key": "b", "type": "bool", "value": true})", 2, 1},
        {R"({"key": "b", "type": "bool", "value": false})", 2, 0},
        {R"({"key": "i", "type": "int", "value": -2147483648})", 1, 0x80000000},
        {R"({"key": "d", "type": 0, "value": 4294967295})", 0, 0xFFFFFFFF},
        {R"({"key": "w", "type": 3, "value": 0})", 3, 0},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.value);
        DataNode root;
        JsonError error;
        // The value object is wrapped in a root node with one value, so each row needs to spell
        // out only the part it is about.
        ASSERT_TRUE(BuildFromJson(std::string(R"({"name": "r", "values": [)") + c.value + "]}", root, error))
            << error.message;
        // Stops the test before the first value is accessed if none was built.
        ASSERT_EQ(root.ValueCount(), 1u);
        EXPECT_EQ(root.Values()[0]->TypeCode(), c.code);
        EXPECT_EQ(root.Values()[0]->Word(), c.word);
    }
}

TEST(TreeJson, TextsAreReadAsTheUnitsAndBytesTheyDescribe) {
    const char* json = R"({"name": "\u00fc", "values": [
        {"key": "w", "type": 7, "value": "\u00e9\ud83d\ude00\udc00"},
        {"key": "s", "type": "string", "value": "gr\u00fc\u00df"},
        {"key": "h", "type": "string", "value_hex": "00FF"},
        {"key": "d", "type": "double", "value": 1e2},
        {"key": "b", "type": "blob", "base64": "QUI="}]})";
    DataNode root;
    JsonError error;
    ASSERT_TRUE(BuildFromJson(json, root, error)) << error.message;
    // One escape in the JSON becomes two bytes here, because names are kept as UTF-8.
    EXPECT_EQ(root.Name(), "\xC3\xBC");
    // In a wstring the surrogate pair stays two units and the lone DC00 after it is kept. The
    // parentheses around the operand protect its commas from the macro.
    EXPECT_EQ(root.GetWStringRef("w"), (VN::WString{0xE9, 0xD83D, 0xDE00, 0xDC00}));
    EXPECT_EQ(root.FindValue("s")->String(), "gr\xC3\xBC\xC3\x9F");
    // Hex digits may be upper case, and the result may begin with a zero byte, hence the explicit
    // length.
    EXPECT_EQ(root.FindValue("h")->String(), std::string("\0\xFF", 2));
    EXPECT_EQ(root.FindValue("d")->Double(), 100.0);
    const VN::MemoryStream* blob = root.FindValue("b")->Blob();
    ASSERT_NE(blob, nullptr);
    // The size comes from the blob, as its bytes have no terminator to rely on. "QUI=" decodes to
    // the two bytes "AB".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetBuffer()), blob->Size()), "AB");
}

struct ErrorCase {
    std::string json;
    const char* at;       // the text the error position must point at
    const char* message;  // part of the message
};

// Deep(n) puts the leaf n levels below the root, so Deep(1) is one node with one leaf in it. Each
// level opens an object and an array: Deep(257) nests about 515 brackets, well within the 1024
// allowed for JSON itself, and so reaches the separate limit of 256 for nodes.
std::string Deep(int levels) {
    std::string json;
    for (int i = 0; i < levels; ++i) json += R"({"name": "n", "children": [)";
    json += R"({"name": "leaf"})";
    for (int i = 0; i < levels; ++i) json += "]}";
    return json;
}

// The text is pasted between the array brackets unchanged, so it may also hold two objects
// separated by a comma, as the row with a repeated key does.
std::string WithValue(const std::string& value) { return R"({"name": "r", "values": [)" + value + "]}"; }

TEST(TreeJson, BadInputIsRefusedWithItsPositionAndReason) {
    // The position depends on the kind of error. A member that is absent is reported at the start
    // of its object, an unknown or repeated one at its name, and a bad value at the value. An
    // unterminated string is reported at its opening quote.
    const ErrorCase cases[] = {
        {R"({"name": "r" "values": []})", "\"values\"", "expected ',' or '}'"},
        {R"({"name": "r)", "\"r", "unterminated string"},
        {R"({"name": "r"} x)", "x", "after the end"},
        {"{\"name\": \"\xFF\"}", "\xFF", "invalid UTF-8"},
        {R"({"name": "a", "name": "b"})", "\"name\": \"b\"", "occurs twice"},
        {R"([])", "[]", "a node must be an object"},
        {R"({"values": []})", "{\"values\"", "\"name\" (or \"name_hex\") is missing"},
        {R"({"name": "r", "vaules": []})", "\"vaules\"", "unknown member \"vaules\""},
        {R"({"name": "r", "values": {}})", "{}", "must be an array"},
        {WithValue(R"({"key": "k", "type": "wstrin", "value": "x"})"), "\"wstrin\"", "unknown type \"wstrin\""},
        {WithValue(R"({"key": "k", "type": 256})"), "256", "out of range"},
        {WithValue(R"({"key": "k", "type": "dword", "value": 4294967296})"), "4294967296", "out of range"},
        {WithValue(R"({"key": "k", "type": "dword", "value": -1})"), "-1", "out of range"},
        {WithValue(R"({"key": "k", "type": "int", "value": 2147483648})"), "2147483648", "out of range"},
        {WithValue(R"({"key": "k", "type": "dword", "value": 1.5})"), "1.5", "whole number"},
        {WithValue(R"({"key": "k", "type": "double", "value": 1e400})"), "1e400", "out of range"},
        {WithValue(R"({"key": "k", "type": "double", "value": 1, "bits": "0000000000000000"})"), "\"0000",
         "not both"},
        {WithValue(R"({"key": "k", "type": "double", "bits": "7ff8"})"), "\"7ff8\"", "16 hex digits"},
        {WithValue(R"({"key": "k", "type": "wstring", "value": 5})"), "5}", "must be a string"},
        {WithValue(R"({"type": "dword", "value": 1})"), "{\"type\"", "\"key\" (or \"key_hex\") is missing"},
        {WithValue(R"({"key": "k", "key_hex": "6b", "type": 200})"), "\"key_hex\"", "not both"},
        {WithValue(R"({"key": "\udc00", "type": 200})"), "\"\\udc00\"", "unpaired surrogate"},
        {WithValue(R"({"key_hex": "6", "type": 200})"), "\"6\"", "hex digits"},
        {WithValue(R"({"key": "k", "type": "string", "value_hex": "zz"})"), "\"zz\"", "hex digits"},
        {WithValue(R"({"key": "k", "type": "blob", "base64": "QUI"})"), "\"QUI\"", "base64"},
        {WithValue(R"({"key": "k", "type": "blob", "base64": "Q*I="})"), "\"Q*I=\"", "base64"},
        {WithValue(R"({"key": "k", "type": "color", "value": "#12345"})"), "\"#12345\"", "#RRGGBB"},
        {WithValue(R"({"key": "k", "type": 200, "value": 1})"), "\"value\": 1", "unknown member \"value\""},
        {WithValue(R"({"key": "k", "type": "dword"})"), "{\"key\"", "\"value\" is missing"},
        {WithValue(R"({"key": "k", "type": 200}, {"key": "k", "type": 9})"), "{\"key\": \"k\", \"type\": 9",
         "occurs twice"},
        {R"({"name": "r", "children": [{"name": "c"}, {"name": "c"}]})", "{\"name\": \"c\"}]", "one child per name"},
        {R"({"name": "r", "children": [1]})", "1]", "a node must be an object"},
        {std::string(1100, '[') + std::string(1100, ']'), "[[", "deeper than 1024"},
        {Deep(257), "{\"name\": \"leaf\"}", "deeper than 256"},
    };
    for (const ErrorCase& c : cases) {
        // Some inputs run to thousands of characters, so only the first 120 go into a failure
        // message.
        SCOPED_TRACE(c.json.substr(0, 120));
        DataNode root;
        JsonError error;
        ASSERT_FALSE(BuildFromJson(c.json, root, error));
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        // An offset equal to the size is allowed and means the end of the text. Beyond that,
        // substr would throw, so the test stops here first.
        ASSERT_LE(error.offset, c.json.size());
        // Compares the input from the reported offset with the expected text, so rows need no
        // counted offsets.
        EXPECT_EQ(c.json.substr(error.offset, std::strlen(c.at)), c.at) << error.message;
    }
    // The deepest tree the setup program reads is still accepted.
    DataNode root;
    JsonError error;
    EXPECT_TRUE(BuildFromJson(Deep(256), root, error)) << error.message;
}

TEST(TreeJson, PositionsCountLinesAndCharacters) {
    const std::string text = "{\n  \"\xC3\xBC\xC3\xBC\": x";
    TextPosition at = PositionOf(text, text.find('x'));
    EXPECT_EQ(at.line, 2u);
    EXPECT_EQ(at.column, 9u);
}

}  // namespace
