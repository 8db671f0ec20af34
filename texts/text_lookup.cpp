// text_lookup.cpp -- texts of the current language with their macros expanded
#include "texts/text_lookup.h"

#include "texts/language_pack.h"
#include "texts/macros.h"

VN::WString GetSectionText(std::string_view section, std::string_view key) {
    const Language* language = GetCurrentLanguage();
    if (!language) return VN::WString();
    return ExpandMacros(language->GetEntry(section, key));
}

VN::WString GetText(std::string_view section) { return GetSectionText(section, "text"); }

VN::WString GetTextById(int id) { return GetText(std::to_string(id)); }

VN::WString GetDesc(std::string_view section) { return GetSectionText(section, "desc"); }
