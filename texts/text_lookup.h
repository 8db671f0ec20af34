// text_lookup.h -- texts of the current language with their macros expanded
#pragma once

#include <string>

#include "tree/text_convert.h"

// Each answers the expanded entry of the current language, or the empty text
// when no language is current or the section or entry is missing. Results
// are the caller's own copies, safe to use from the worker thread.
VN::WString GetText(const std::string& section);            // entry "text"
VN::WString GetTextById(int id);                            // section named by id in decimal
VN::WString GetDesc(const std::string& section);            // entry "desc"
VN::WString GetSectionText(const std::string& section, const std::string& key);

#ifdef _WIN32
struct HWND__;
// MessageBoxW with GetText(textSection) as text and GetText(captionSection)
// as caption; answers MessageBoxW's result.
int ShowTextMessage(HWND__* owner, const std::string& textSection,
                    const std::string& captionSection, unsigned style);
#endif
