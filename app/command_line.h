// command_line.h -- the setup's command-line tail split into switches and words
#pragma once

#include <string_view>
#include <vector>

#include "tree/text_convert.h"

// One argument of the tail. A switch begins with '/' or '-': "/quiet",
// "-dir=C:\x", "/dir="C:\Program Files\x"". Its name is compared without
// regard to ASCII letter case; the value is what follows the first '='.
struct CommandArgument {
    bool isSwitch = false;
    bool hasValue = false;  // "/dir=" has an empty value, "/dir" none
    VN::WString name;       // a switch's name without its '/' or '-'; a word's text
    VN::WString value;
};

// Splitting: blanks and tabs outside double quotes separate arguments;
// quotes only group and are removed, wherever they stand in an argument.
// A backslash is an ordinary character, so a quoted folder may end with
// one ("C:\"), which Windows paths do and which cannot hold a quote.
class CommandLine {
public:
    CommandLine() = default;
    explicit CommandLine(const VN::WString& tail);

    // The tail as the process got it: the legacy starts compare it whole.
    const VN::WString& Text() const { return text_; }
    const std::vector<CommandArgument>& Arguments() const { return arguments_; }
    // The first switch of that name (lower-case ASCII), or null.
    const CommandArgument* FindSwitch(std::u16string_view name) const;

private:
    VN::WString text_;
    std::vector<CommandArgument> arguments_;
};

// The switch by which the launcher hands the uninstallation to its copy.
constexpr std::u16string_view kUninstallFolderSwitch = u"uninstall-folder";

// The tail the launcher gives its copy: the folder switch, then the
// launcher's own tail unchanged, so that its switches reach the copy.
VN::WString FormatHandOver(const VN::WString& folder, const VN::WString& launcherTail);
