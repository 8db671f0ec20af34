// self_removal.cpp -- the removal script's text, portable
#include "app/self_removal.h"

VN::WString FormatRemovalScript(const VN::WString& executablePath, const VN::WString& scriptPath) {
    const VN::WString quote = u"\"";
    return u":Repeat\r\ndel " + quote + executablePath + quote + u"\r\nif exist " + quote +
           executablePath + quote + u" goto Repeat\r\ndel " + quote + scriptPath + quote;
}
