// command_line.cpp -- splitting the command-line tail, portable
#include "app/command_line.h"

namespace {

// switch names are compared without regard to ASCII case
bool SameName(std::u16string_view a, std::u16string_view b) { return VN::EqualIgnoringAsciiCase(a, b); }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }


}  // namespace

bool IsSwitch(std::u16string_view argument) {
    return !argument.empty() && (argument[0] == u'/' || argument[0] == u'-');
}

std::u16string_view SwitchName(std::u16string_view argument) {
    return IsSwitch(argument) ? argument.substr(1, argument.find(u'=') - 1) : std::u16string_view();
}

bool HasSwitchValue(std::u16string_view argument) {
    return IsSwitch(argument) && argument.find(u'=') != std::u16string_view::npos;
}

bool CommandLine::Next(size_t& position, VN::WString& argument) const {
    size_t i = position;
    while (i < text_.size() && IsBlank(text_[i])) ++i;
    if (i == text_.size()) return false;
    argument.clear();
    for (bool quoted = false; i < text_.size() && (quoted || !IsBlank(text_[i])); ++i) {
        if (text_[i] == u'"')
            quoted = !quoted;
        else
            argument += text_[i];
    }
    position = i;
    return true;
}

size_t TailStart(std::u16string_view commandLine) {
    size_t i = 0;
    for (bool quoted = false; i < commandLine.size() && (quoted || !IsBlank(commandLine[i])); ++i)
        if (commandLine[i] == u'"') quoted = !quoted;
    while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
    return i;
}

bool CommandLine::FindSwitch(std::u16string_view name, VN::WString* value) const {
    VN::WString argument;
    for (size_t position = 0; Next(position, argument);) {
        if (!IsSwitch(argument) || !SameName(SwitchName(argument), name)) continue;
        if (value) *value = argument.substr(HasSwitchValue(argument) ? argument.find(u'=') + 1 : argument.size());
        return true;
    }
    return false;
}

VN::WString FormatHandOver(const VN::WString& folder, const VN::WString& launcherTail) {
    VN::WString tail = u"/";
    tail += kUninstallFolderSwitch;
    tail += u"=\"";
    tail += folder;
    tail += u'"';
    if (!launcherTail.empty()) {
        tail += u' ';
        tail += launcherTail;
    }
    return tail;
}
