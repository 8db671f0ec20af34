// text_lookup.h -- texts of the current language with their macros expanded
#pragma once

#include <string>

#include "tree/text_convert.h"

// Each answers the expanded entry of the current language, or the empty text
// when no language is current or the section or entry is missing. Results
// are the caller's own copies, safe to use from the worker thread.
VN::WString GetText(std::string_view section);            // entry "text"
VN::WString GetTextById(int id);                            // section named by id in decimal
VN::WString GetDesc(std::string_view section);            // entry "desc"
VN::WString GetSectionText(std::string_view section, std::string_view key);

#ifdef _WIN32
struct HWND__;
// MessageBoxW with GetText(textSection) as text and GetText(captionSection)
// as caption; answers MessageBoxW's result.
int ShowTextMessage(HWND__* owner, std::string_view textSection,
                    std::string_view captionSection, unsigned style);
#endif
