// language_pack.h -- the languages of the pack, the current language and how it is chosen
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "texts/sorted_table.h"
#include "tree/pointer_slots.h"
#include "tree/data_tree.h"
#include "tree/text_convert.h"

// A wide-text map sorted by UTF-16 code units, such as the settings' "langs"
// (Windows language abbreviation -> pack code) and "zones" (code -> zone).
using WideMap = SortedTable<VN::WString, VN::WString>;

// One section of a language: entry key -> text.
class TextSection {
public:
    explicit TextSection(VN::String name) : name_(std::move(name)) {}

    const VN::String& Name() const { return name_; }
    // A shared empty text when the entry is absent.
    const VN::WString& GetEntry(std::string_view key) const;
    void SetEntry(const VN::String& key, VN::WString text);

private:
    VN::String name_;
    SortedTable<VN::String, VN::WString> entries_;
};

class Language {
public:
    // Sorted by name, byte for byte.
    using SectionMap = SortedTable<VN::String, std::unique_ptr<TextSection>>;

    Language(VN::WString name, VN::WString code) : name_(std::move(name)), code_(std::move(code)) {}

    const VN::WString& Name() const { return name_; }
    const VN::WString& Code() const { return code_; }

    TextSection* FindSection(std::string_view name);
    const TextSection* FindSection(std::string_view name) const;
    // Null when a section of that name exists already.
    TextSection* AddSection(const VN::String& name);
    // A shared empty text when the section or the entry is absent.
    const VN::WString& GetEntry(std::string_view section, std::string_view key) const;
    const SectionMap& Sections() const { return sections_; }

private:
    VN::WString name_;
    VN::WString code_;
    SectionMap sections_;
};

using LanguageList = OwnedList<Language>;

// Builds the list from a decoded pack (root "lang_doc_1.0"); a previous list
// is dropped first. Loading stops at the first gap in "lang_N" and at the
// first language without a name or a code.
void LoadLanguagePack(const DataNode& root);
void UnloadLanguages();

// Makes the first language with exactly this code current and sets the
// language macros; -1 (and nothing changed) when no language has it.
int SelectLanguage(const VN::WString& code);
// False (and nothing changed) for an index outside the list, as the
// language dialog's "no selection" is.
bool SelectLanguageByIndex(int index);

// The pack code for the user's Windows language through "langs", selected
// as a side effect; "en" (not selected) when any step fails.
VN::WString DefaultLanguageCode();
// The same for a given "sLanguage" text (absent: nullopt).
VN::WString DefaultLanguageCodeFor(const std::optional<VN::WString>& userLanguage);
// The stored code of an earlier installation wins over the default one;
// answers SelectLanguage's result.
int ChooseStartupLanguage(const std::optional<VN::WString>& storedCode);

const LanguageList& GetLanguages();
const Language* GetCurrentLanguage();  // null when none is current
VN::WString GetLanguageCode();         // empty when none is current

// The settings' "langs" map, filled by the settings reader.
WideMap& GetLangsMap();

// Fills the map from the WString values of root's child `childName` (keys
// converted from the ANSI code page); nothing changes when the child is
// missing. Existing keys are overwritten.
void LoadWideMap(WideMap& map, const DataNode& settingsRoot, std::string_view childName);

// Platform: the user's "sLanguage" from HKCU "Control Panel\International";
// nullopt when it cannot be read (always on non-Windows builds).
std::optional<VN::WString> ReadUserLanguageAbbreviation();

// Back to the empty start state: no languages, no current one, empty "langs".
void ResetLanguages();
