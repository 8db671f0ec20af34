// The texts' sorted tables: order, lookups and which of two equal keys stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "texts/sorted_table.h"
#include "tree/text_convert.h"

namespace {

using Table = SortedTable<std::string, int>;

std::vector<std::string> KeysOf(const Table& table) {
    std::vector<std::string> keys;
    for (const auto& entry : table) keys.push_back(entry.key);
    return keys;
}

// 41 keys in an order that jumps around, with "10" < "2" as bytes compare.
std::vector<std::string> ScatteredKeys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 41; ++i) keys.push_back(std::to_string(i * 17 % 41));
    return keys;
}

TEST(SortedTable, FindsEveryKeyWhateverTheOrderItCameIn) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;  // set in this order, each to its position here
    } cases[] = {
        {"ascending", {"a", "b", "c", "d", "e"}},
        {"descending", {"e", "d", "c", "b", "a"}},
        {"interleaved", {"c", "a", "e", "b", "d"}},
        {"one", {"only"}},
        {"two", {"z", "y"}},
        {"prefixes", {"abc", "ab", "a", "abcd", ""}},
        {"case", {"b", "B", "a", "A"}},
        {"repeated: the last value wins", {"k", "j", "k", "i", "j", "k"}},
        {"scattered", ScatteredKeys()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Table table;
        for (size_t i = 0; i < c.keys.size(); ++i) table[c.keys[i]] = int(i);

        std::vector<std::string> sorted = c.keys;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        EXPECT_EQ(KeysOf(table), sorted);
        EXPECT_EQ(table.size(), sorted.size());

        for (const std::string& key : sorted) {
            int last = -1;
            for (size_t i = 0; i < c.keys.size(); ++i)
                if (c.keys[i] == key) last = int(i);
            const int* found = std::as_const(table).Find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, last) << key;
        }
        // Probes just beside each key, before and after it in the order, and
        // beyond both ends: found exactly when one of the keys.
        std::vector<std::string> probes = {"\x7f", "zz", "0a", "C"};
        for (const std::string& key : sorted) {
            probes.push_back(key + '\x01');
            if (!key.empty()) probes.push_back(key.substr(0, key.size() - 1));
        }
        for (const std::string& probe : probes) {
            bool present = std::binary_search(sorted.begin(), sorted.end(), probe);
            EXPECT_EQ(table.Find(probe) != nullptr, present) << probe;
        }
    }
}

TEST(SortedTable, InsertKeepsTheFirstValueAndBracketsTheLast) {
    Table table;
    ASSERT_NE(table.Insert("k", 1), nullptr);
    EXPECT_EQ(table.Insert("k", 2), nullptr);
    EXPECT_EQ(*table.Find("k"), 1);
    table["k"] = 3;
    EXPECT_EQ(*table.Find("k"), 3);
    EXPECT_EQ(table["new"], 0);  // made, with a value-initialised value
    EXPECT_EQ(table.size(), 2u);

    // Given all at once, as std::map's list constructor: the first stays.
    Table listed{{"b", 1}, {"a", 2}, {"b", 3}};
    EXPECT_EQ(listed, (Table{{"a", 2}, {"b", 1}}));
    EXPECT_NE(listed, (Table{{"a", 2}, {"b", 3}}));

    listed.clear();
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(listed.Find("a"), nullptr);
}

// A table owns its entries: a move hands them over and leaves the source
// empty and usable; the entries a moved-to table held are freed (the
// sanitizer's leak check sees them otherwise).
TEST(SortedTable, MoveHandsTheEntriesOver) {
    Table target{{"old", 7}, {"older", 8}};
    Table source{{"b", 2}, {"a", 1}};
    target = std::move(source);
    EXPECT_EQ(target, (Table{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(target.Find("old"), nullptr);
    EXPECT_TRUE(source.empty());
    source["c"] = 3;
    EXPECT_EQ(KeysOf(source), (std::vector<std::string>{"c"}));

    Table constructed(std::move(target));
    EXPECT_EQ(KeysOf(constructed), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(target.empty());
}

TEST(SortedTable, WideKeysOrderByUtf16CodeUnit) {
    // Macros are applied in this order: code units, not code points and not
    // letters, so U+10000 (D800 DC00) sorts before U+FF21 and "Z" before "a".
    SortedTable<VN::WString, int> table;
    const VN::WString keys[] = {u"\uFF21", u"a", u"\U00010000", u"Z", u"#", u"", u"\u00E9"};
    for (const VN::WString& key : keys) table[key] = 1;
    std::vector<VN::WString> order;
    for (const auto& entry : table) order.push_back(entry.key);
    EXPECT_EQ(order, (std::vector<VN::WString>{u"", u"#", u"Z", u"a", u"\u00E9", u"\U00010000", u"\uFF21"}));
    EXPECT_NE(table.Find(u"\U00010000"), nullptr);
    EXPECT_EQ(table.Find(u"\xD800"), nullptr);
}

}  // namespace
