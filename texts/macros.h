// macros.h -- the macro table, its filling and the expansion of macro names in texts
#pragma once

#include "texts/language_pack.h"

// Inserts or overwrites. The table is sorted by name in UTF-16 code units,
// which is the order ExpandMacros applies the macros in.
void SetMacro(const VN::WString& name, const VN::WString& value);

// One pass over the table in name order: every occurrence of a name is
// replaced by its value and the search goes on after the inserted value.
// So a value may be expanded further only by macros that sort later, and a
// value holding its own name does not loop.
VN::WString ExpandMacros(const VN::WString& text);

// The WString values of the settings child "macros", stored unexpanded.
void LoadSettingsMacros(const DataNode& settingsRoot);
// "#lang#" = code, "#zone#" = its zone from the zones map, else "com".
void SetLanguageMacros(const VN::WString& code);
// Every section of the current language whose name begins with '#' becomes
// a macro with the section's "text" entry; nothing without a current language.
void AddSectionMacros();

// The settings' "zones" map, filled by the settings reader.
WideMap& GetZonesMap();

// Back to the empty start state: no macros, empty zones map.
void ResetMacros();
