// command_line.cpp -- splitting the command-line tail, portable
#include "app/command_line.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

CommandArgument MakeArgument(const VN::WString& text) {
    CommandArgument argument;
    if (text.empty() || (text[0] != u'/' && text[0] != u'-')) {
        argument.name = text;
        return argument;
    }
    argument.isSwitch = true;
    size_t equals = text.find(u'=');
    argument.name = text.substr(1, equals == VN::WString::npos ? VN::WString::npos : equals - 1);
    if (equals != VN::WString::npos) {
        argument.hasValue = true;
        argument.value = text.substr(equals + 1);
    }
    return argument;
}

}  // namespace

CommandLine::CommandLine(const VN::WString& tail) : text_(tail) {
    size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && IsBlank(tail[i])) ++i;
        if (i == tail.size()) break;
        VN::WString text;
        bool quoted = false;
        for (; i < tail.size() && (quoted || !IsBlank(tail[i])); ++i) {
            if (tail[i] == u'"')
                quoted = !quoted;
            else
                text += tail[i];
        }
        arguments_.push_back(MakeArgument(text));
    }
}

const CommandArgument* CommandLine::FindSwitch(std::u16string_view name) const {
    for (const CommandArgument& argument : arguments_)
        if (argument.isSwitch && SameName(argument.name, name)) return &argument;
    return nullptr;
}

VN::WString FormatHandOver(const VN::WString& folder, const VN::WString& launcherTail) {
    VN::WString tail = u"/";
    tail += kUninstallFolderSwitch;
    tail += u"=\"" + folder + u"\"";
    if (!launcherTail.empty()) tail += u" " + launcherTail;
    return tail;
}
