// text_message_win32.cpp -- a message box whose text and caption come from the language pack
#include <windows.h>

#include "texts/text_lookup.h"

int ShowTextMessage(HWND owner, std::string_view textSection, std::string_view captionSection,
                    unsigned style) {
    VN::WString text = GetText(textSection);
    VN::WString caption = GetText(captionSection);
    return MessageBoxW(owner, VN::WidePtr(text), VN::WidePtr(caption), style);
}
