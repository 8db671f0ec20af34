// texts_fixture.h -- small language packs built in memory, and a clean module state per test
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "texts/language_pack.h"
#include "texts/macros.h"

struct EntrySpec {
    const char* section;
    const char* key;
    VN::WString text;
};

// A language node as the pack stores it, with the values that are no entries.
inline std::unique_ptr<DataNode> MakeLanguageNode(const char* nodeName, const VN::WString& name,
                                                  const VN::WString& code,
                                                  std::initializer_list<EntrySpec> entries = {}) {
    auto node = std::make_unique<DataNode>(nodeName);
    node->SetWString("app", u"Installer");
    node->SetValue(DataValue::MakeWord("item_count", DataType::Int, uint32_t(entries.size())));
    node->SetWString("language", name);
    node->SetWString("ext", code);
    for (const EntrySpec& e : entries) node->FindChild(e.section, true)->SetWString(e.key, e.text);
    return node;
}

inline DataNode MakePack(std::vector<std::unique_ptr<DataNode>> languages) {
    DataNode root("lang_doc_1.0");
    root.SetWString("app", u"Installer");
    for (auto& language : languages) {
        DataNode* child = root.FindChild(language->Name(), true);
        child->Assign(*language);
    }
    return root;
}

// The usual two-language pack; an extra language may follow as "lang_2".
inline DataNode MakeEnRuPack(std::initializer_list<EntrySpec> en = {},
                             std::initializer_list<EntrySpec> ru = {}) {
    std::vector<std::unique_ptr<DataNode>> languages;
    languages.push_back(MakeLanguageNode("lang_0", u"English", u"en", en));
    languages.push_back(MakeLanguageNode("lang_1", u"Русский", u"ru", ru));
    return MakePack(std::move(languages));
}

// Every test starts from the process's start state and leaves it so.
class TextsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        ResetLanguages();
        ResetMacros();
    }
    static VN::WString CurrentCode() { return GetLanguageCode(); }
};
