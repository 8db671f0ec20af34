// fixtures.h -- trees the vndt tests share: the small example and one holding every type code
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tree/data_tree.h"
#include "tree/tree_writer.h"

namespace vndt_test {

// Root 'a' with WString 'k' = "hi" and an empty child 'c'.
inline const std::string kExampleBytes(
    "\x56\x4E\x44\x54\x01\x61\x01\x00\x00\x00\x01\x6B\x07\x02\x68\x00\x69\x00"
    "\x01\x00\x00\x00\x56\x4E\x44\x54\x01\x63\x00\x00\x00\x00\x00\x00\x00\x00",
    36);

// Used in both directions: as the exact dump of kExampleBytes and as input that must build those
// bytes again. Spacing and the final newline therefore count.
inline const char kExampleJson[] =
    "{\n"
    "  \"name\": \"a\",\n"
    "  \"values\": [\n"
    "    {\"key\": \"k\", \"type\": \"wstring\", \"value\": \"hi\"}\n"
    "  ],\n"
    "  \"children\": [\n"
    "    {\"name\": \"c\", \"values\": [], \"children\": []}\n"
    "  ]\n"
    "}\n";

// The bytes go into a std::string so that tests can compare them, cut them with substr and write
// them to files.
inline std::string Encode(const DataNode& node) {
    std::vector<uint8_t> bytes = TreeEncoding::ToBytes(node);
    return std::string(bytes.begin(), bytes.end());
}

inline bool Decode(const std::string& bytes, DataNode& node) {
    VN::MemoryStream s;
    // An empty input leaves the stream empty and skips the write.
    if (!bytes.empty()) s.Write(bytes.data(), uint32_t(bytes.size()));
    // Reading has to begin at byte 0, not behind the bytes just written.
    s.Seek(0, VN::SeekBegin);
    return node.ReadFrom(s);
}

// Copying the bits gives exact control over NaN payloads, which no decimal literal can express.
inline double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Every type code, with the payloads that are hard to carry through JSON:
// words beyond their usual range, every kind of double, 8-bit text that is
// not UTF-8, UTF-16 with unpaired surrogates, blobs of each padding length.
inline std::string EveryTypeTreeBytes() {
    DataNode root("Root");
    // Stores the raw 32-bit word under any type code, so a row can hold words outside the type's
    // usual range, such as a bool of 0x100.
    auto word = [&](const char* key, DataType type, uint32_t w) { root.SetValue(DataValue::MakeWord(key, type, w)); };
    word("dword0", DataType::Dword, 0);
    word("dwordMax", DataType::Dword, 0xFFFFFFFF);
    word("intMin", DataType::Int, 0x80000000);
    word("intMinus1", DataType::Int, 0xFFFFFFFF);
    word("bool0", DataType::Bool, 0);
    word("bool1", DataType::Bool, 1);
    word("bool256", DataType::Bool, 0x100);
    word("three", DataType::Word3, 0xDEADBEEF);
    word("color", DataType::Color, 0x00302010);  // red 0x10
    // The top byte is set, which the #RRGGBB form has no digits for.
    word("colorHighByte", DataType::Color, 0x01020304);

    const double doubles[] = {1.5, -0.0, 0.1, 1e300, 5e-324, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              DoubleFromBits(0x7FF0000000000001), DoubleFromBits(0xFFF8000000000123), 123456789.0};
    for (size_t i = 0; i < std::size(doubles); ++i) {
        root.SetValue(DataValue::MakeDouble("double" + std::to_string(i), doubles[i]));
    }

    // The invalid ones each break UTF-8 differently: C0 AF is an overlong form, ED A0 80 encodes a
    // surrogate, and F4 90 80 80 lies above U+10FFFF.
    const std::string strings[] = {"", "plain", "gr\xC3\xBC\xC3\x9F", std::string("nul\0in", 6), "\xC0\xAF",
                                   "\xED\xA0\x80", "\xF4\x90\x80\x80", "quote\" back\\ tab\t"};
    for (size_t i = 0; i < std::size(strings); ++i) {
        root.SetValue(DataValue::MakeString("string" + std::to_string(i), strings[i]));
    }

    // DC00 followed by D800 is a pair in the wrong order, so both units stay unpaired. The
    // explicit lengths keep the zero unit in the last text.
    const VN::WString wstrings[] = {u"", u"h\u00E9llo \U0001F600", VN::WString(1, char16_t(0xD800)),
                                    VN::WString(u"end") + char16_t(0xDC00), VN::WString{char16_t(0xDC00), char16_t(0xD800)},
                                    VN::WString(u"ctl\x01\x1F\x7F", 6), VN::WString(u"nul\0", 4)};
    for (size_t i = 0; i < std::size(wstrings); ++i) {
        root.SetValue(DataValue::MakeWString("wstring" + std::to_string(i), wstrings[i]));
    }

    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = char(i);
    // Base64 works in groups of three bytes, so sizes 0 and 3 need no padding, 1 and 256 need two
    // signs, and 2 needs one.
    for (size_t size : {0, 1, 2, 3, 256}) {
        root.SetValue(DataValue::MakeBlob("blob" + std::to_string(size), all.data(), uint32_t(size)));
    }
    // These codes carry no payload, only a key and the code itself.
    for (uint32_t code : {9u, 200u, 255u}) root.SetValue(std::make_unique<DataValue>("code" + std::to_string(code), code));

    root.SetValue(DataValue::MakeWord(std::string(300, 'k'), DataType::Dword, 7));  // escaped count
    root.SetValue(DataValue::MakeWord("\xFF\xFE", DataType::Dword, 8));
    // The length is given because the literal alone would end at its zero and make an empty key.
    root.SetValue(DataValue::MakeWord(std::string("\0", 1), DataType::Dword, 9));

    // The second argument has FindChild create the child, which the chained calls below depend on.
    DataNode* child = root.FindChild("child", true);
    child->SetWString("k", u"v");
    child->FindChild("", true)->FindChild("\x80 not utf-8", true)->SetWString("deep", u"x");
    // This child stays empty; its name holds a quote, a backslash and a newline, which JSON must
    // escape.
    root.FindChild("name \"quoted\" \\ \n", true);
    return Encode(root);
}

}  // namespace vndt_test
