// command_line.h -- the setup's command-line tail split into switches and words
#pragma once

#include <string_view>

#include "tree/text_convert.h"

// Splitting: blanks and tabs outside double quotes separate arguments;
// quotes only group and are removed, wherever they stand in an argument.
// A backslash is an ordinary character, so a quoted folder may end with
// one ("C:\"), which Windows paths do and which cannot hold a quote.
//
// A switch begins with '/' or '-': "/quiet", "-dir=C:\x",
// /dir="C:\Program Files\x". Its name is compared without regard to ASCII
// letter case; its value is what follows the first '='.
class CommandLine {
public:
    explicit CommandLine(const VN::WString& tail) : text_(tail) {}

    // The tail as the process got it: the legacy starts compare it whole.
    const VN::WString& Text() const { return text_; }
    // The next argument from `position` on, its quotes removed, with
    // `position` moved past it; false when there is none.
    bool Next(size_t& position, VN::WString& argument) const;
    // The first switch of that name (lower-case ASCII): true, with its
    // value ("" for "/dir=" and "/dir" alike) unless `value` is null.
    bool FindSwitch(std::u16string_view name, VN::WString* value) const;

private:
    VN::WString text_;
};

// Where the tail begins in the process's whole command line: after the
// program's name (its first argument, split as above) and the blanks after
// it. The tail keeps its own blanks and quotes.
size_t TailStart(std::u16string_view commandLine);

// An argument as Next gives it: a switch's name without its '/' or '-' and
// without the value (empty for a word), and whether it has a value.
bool IsSwitch(std::u16string_view argument);
std::u16string_view SwitchName(std::u16string_view argument);
bool HasSwitchValue(std::u16string_view argument);

// The switch by which the launcher hands the uninstallation to its copy.
constexpr std::u16string_view kUninstallFolderSwitch = u"uninstall-folder";

// The tail the launcher gives its copy: the folder switch, then the
// launcher's own tail unchanged, so that its switches reach the copy.
VN::WString FormatHandOver(const VN::WString& folder, const VN::WString& launcherTail);
