// language_pack.cpp -- loading the language pack and choosing the current language
#include "texts/language_pack.h"

#include "texts/macros.h"

namespace {

const VN::WString kEmptyText;

// One list per process: built and chosen on the user-interface thread before
// any worker exists, only read afterwards.
struct LanguageState {
    LanguageList languages;
    const Language* current = nullptr;
    bool loaded = false;
    WideMap langs;
};

// Made before main: a function-local static would bring the runtime's
// thread-safe guard, and with it the exception runtime.
LanguageState theState;

LanguageState& State() { return theState; }

std::unique_ptr<Language> LoadLanguage(const DataNode& node) {
    const VN::WString& name = node.GetWStringRef("language");
    const VN::WString& code = node.GetWStringRef("ext");
    if (name.empty() || code.empty()) return nullptr;
    auto language = std::make_unique<Language>(name, code);
    // The language node's own values ("app", "ext", ...) are not entries.
    for (const auto& child : node.Children()) {
        TextSection* section = language->AddSection(child->Name());
        if (!section) continue;
        for (const auto& value : child->Values()) {
            if (value->Is(DataType::WString)) section->SetEntry(value->Key(), value->WString());
        }
    }
    return language;
}

void MakeCurrent(const Language* language) {
    State().current = language;
    SetLanguageMacros(language->Code());
}

}  // namespace

const VN::WString& TextSection::GetEntry(std::string_view key) const {
    const VN::WString* found = entries_.Find(key);
    return found ? *found : kEmptyText;
}

void TextSection::SetEntry(const VN::String& key, VN::WString text) {
    entries_[key] = std::move(text);
}

TextSection* Language::FindSection(std::string_view name) {
    std::unique_ptr<TextSection>* found = sections_.Find(name);
    return found ? found->get() : nullptr;
}

const TextSection* Language::FindSection(std::string_view name) const {
    return const_cast<Language*>(this)->FindSection(name);
}

TextSection* Language::AddSection(const VN::String& name) {
    std::unique_ptr<TextSection>* added = sections_.Insert(name, nullptr);
    if (!added) return nullptr;
    *added = std::make_unique<TextSection>(name);
    return added->get();
}

const VN::WString& Language::GetEntry(std::string_view section, std::string_view key) const {
    const TextSection* found = FindSection(section);
    return found ? found->GetEntry(key) : kEmptyText;
}

void LoadLanguagePack(const DataNode& root) {
    LanguageState& state = State();
    state.current = nullptr;
    state.languages.clear();
    state.loaded = true;
    if (root.Name() != "lang_doc_1.0") return;
    for (unsigned n = 0;; ++n) {
        const DataNode* node = root.FindChild("lang_" + VN::DecimalString(n));
        if (!node) return;
        std::unique_ptr<Language> language = LoadLanguage(*node);
        if (!language) return;
        state.languages.push_back(std::move(language));
    }
}

void UnloadLanguages() {
    LanguageState& state = State();
    if (!state.loaded) return;
    state.current = nullptr;
    state.loaded = false;
    state.languages.clear();
}

int SelectLanguage(const VN::WString& code) {
    const LanguageList& languages = State().languages;
    for (size_t i = 0; i < languages.size(); ++i) {
        if (languages[i]->Code() == code) {
            MakeCurrent(languages[i]);
            return int(i);
        }
    }
    return -1;
}

bool SelectLanguageByIndex(int index) {
    const LanguageList& languages = State().languages;
    if (index < 0 || size_t(index) >= languages.size()) return false;
    MakeCurrent(languages[size_t(index)]);
    return true;
}

VN::WString DefaultLanguageCodeFor(const std::optional<VN::WString>& userLanguage) {
    const VN::WString fallback = u"en";
    if (!userLanguage) return fallback;
    const WideMap& langs = State().langs;
    const VN::WString* found = langs.Find(*userLanguage);
    if (!found) return fallback;
    // Copied: selecting must not depend on the map entry staying put.
    VN::WString code = *found;
    return SelectLanguage(code) < 0 ? fallback : code;
}

VN::WString DefaultLanguageCode() {
    return DefaultLanguageCodeFor(ReadUserLanguageAbbreviation());
}

int ChooseStartupLanguage(const std::optional<VN::WString>& storedCode) {
    // Computed first even when a code is stored: it may select a language,
    // which matters when the stored code names none of the pack's.
    VN::WString defaultCode = DefaultLanguageCode();
    return SelectLanguage(storedCode ? *storedCode : defaultCode);
}

const LanguageList& GetLanguages() { return State().languages; }

const Language* GetCurrentLanguage() { return State().current; }

VN::WString GetLanguageCode() {
    const Language* current = State().current;
    return current ? current->Code() : VN::WString();
}

WideMap& GetLangsMap() { return State().langs; }

void LoadWideMap(WideMap& map, const DataNode& settingsRoot, std::string_view childName) {
    const DataNode* child = settingsRoot.FindChild(childName);
    if (!child) return;
    for (const auto& value : child->Values()) {
        if (value->Is(DataType::WString)) map[VN::AnsiToWide(value->Key())] = value->WString();
    }
}

void ResetLanguages() {
    LanguageState& state = State();
    state.current = nullptr;
    state.loaded = false;
    state.languages.clear();
    state.langs.clear();
}
