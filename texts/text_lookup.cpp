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

VN::WString GetTextById(int id) {
    // a negative id's key keeps its sign, as the language files write it
    return GetText(id < 0 ? "-" + VN::DecimalString(0u - uint32_t(id)) : VN::DecimalString(uint32_t(id)));
}

VN::WString GetDesc(std::string_view section) { return GetSectionText(section, "desc"); }
