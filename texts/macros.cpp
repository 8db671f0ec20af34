// macros.cpp -- the macro table and the expansion of macro names in texts
#include "texts/macros.h"

namespace {

struct MacroState {
    WideMap macros;  // sorted by char16_t units, the order expansion needs
    WideMap zones;
};

// Made before main: a function-local static would bring the runtime's
// thread-safe guard, and with it the exception runtime.
MacroState theState;

MacroState& State() { return theState; }

void ReplaceAll(VN::WString& text, const VN::WString& name, const VN::WString& value) {
    size_t pos = text.find(name);
    while (pos != VN::WString::npos) {
        text.replace(pos, name.size(), value);
        pos = text.find(name, pos + value.size());
    }
}

}  // namespace

void SetMacro(const VN::WString& name, const VN::WString& value) {
    State().macros[name] = value;
}

VN::WString ExpandMacros(const VN::WString& text) {
    VN::WString result = text;
    for (const auto& macro : State().macros) {
        if (!macro.key.empty()) ReplaceAll(result, macro.key, macro.value);
    }
    return result;
}

void LoadSettingsMacros(const DataNode& settingsRoot) {
    const DataNode* macros = settingsRoot.FindChild("macros");
    if (!macros) return;
    for (const auto& value : macros->Values()) {
        if (value->Is(DataType::WString)) SetMacro(VN::AnsiToWide(value->Key()), value->WString());
    }
}

void SetLanguageMacros(const VN::WString& code) {
    // 8-bit literals, widened here: half the bytes of UTF-16 ones
    SetMacro(VN::AsciiToWide("#lang#"), code);
    const WideMap& zones = State().zones;
    const VN::WString* zone = zones.Find(code);
    SetMacro(VN::AsciiToWide("#zone#"), zone ? *zone : VN::AsciiToWide("com"));
}

void AddSectionMacros() {
    const Language* language = GetCurrentLanguage();
    if (!language) return;
    for (const auto& section : language->Sections()) {
        const VN::String& name = section.key;
        if (!name.empty() && name[0] == '#') SetMacro(VN::AnsiToWide(name), section.value->GetEntry("text"));
    }
}

WideMap& GetZonesMap() { return State().zones; }

void ResetMacros() {
    MacroState& state = State();
    state.macros.clear();
    state.zones.clear();
}
