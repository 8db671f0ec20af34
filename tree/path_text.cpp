// path_text.cpp -- Windows paths as text: joining, combining, the parent folder, extensions, device names
#include "tree/path_text.h"

#include <vector>

VN::WString JoinPath(const VN::WString& base, const VN::WString& tail) {
    if (tail.empty()) return base;
    bool baseEnds = !base.empty() && base.back() == u'\\';
    bool tailStarts = tail.front() == u'\\';
    if (baseEnds && tailStarts) return base.substr(0, base.size() - 1) + tail;
    if (baseEnds || tailStarts) return base + tail;
    return base + u'\\' + tail;
}

VN::WString RemoveFileSpec(const VN::WString& path) {
    size_t slash = path.find_last_of(u"\\/");
    if (slash == VN::WString::npos) {
        // "C:name" keeps its drive; a bare name leaves nothing
        return path.size() >= 2 && path[1] == u':' ? path.substr(0, 2) : VN::WString();
    }
    // Keep the root's backslash: "C:\x" -> "C:\", "\x" -> "\".
    bool isRoot = slash == 0 || (slash == 2 && path[1] == u':');
    return path.substr(0, isRoot ? slash + 1 : slash);
}

VN::WString AddBackslash(const VN::WString& path) {
    if (!path.empty() && IsPathSeparator(path.back())) return path;
    return path + u'\\';
}

VN::WString ExtensionOf(const VN::WString& name) {
    size_t dot = VN::WString::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == u'.')
            dot = i;
        else if (IsPathSeparator(name[i]) || name[i] == u' ')
            dot = VN::WString::npos;
    }
    return dot == VN::WString::npos ? VN::WString() : name.substr(dot);
}

bool SameFilePath(std::u16string_view a, std::u16string_view b) { return VN::EqualIgnoringAsciiCase(a, b); }

bool IsDeviceName(std::u16string_view name) {
    // the system cuts the name at its first dot or colon and drops the
    // blanks before it, then compares what is left
    std::u16string_view stem = name.substr(0, name.find_first_of(u".:"));
    while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
    static constexpr std::u16string_view kConsoles[] = {u"CONIN$", u"CONOUT$"};
    for (std::u16string_view console : kConsoles)
        if (VN::EqualIgnoringAsciiCase(stem, console)) return true;
    static constexpr std::u16string_view kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL"};
    for (std::u16string_view device : kDevices)
        if (VN::EqualIgnoringAsciiCase(stem, device)) return true;
    if (stem.size() != 4) return false;
    std::u16string_view port = stem.substr(0, 3);
    if (!VN::EqualIgnoringAsciiCase(port, u"COM") && !VN::EqualIgnoringAsciiCase(port, u"LPT")) return false;
    char16_t digit = stem[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

namespace {

// The root a leading-backslash path is taken against: "C:" of "C:\x",
// nothing for a relative folder.
VN::WString RootOf(const VN::WString& folder) { return StartsWithDrive(folder) ? folder.substr(0, 2) : VN::WString(); }

// Resolves "." and ".." elements; ".." never climbs above the root.
VN::WString Canonicalize(const VN::WString& path) {
    size_t start = 0;
    VN::WString prefix;
    if (StartsWithDrive(path)) {
        prefix = path.substr(0, 2);
        start = 2;
    }
    bool rooted = start < path.size() && path[start] == u'\\';
    if (rooted) {
        prefix += u'\\';
        ++start;
    }
    std::vector<VN::WString> parts;
    size_t i = start;
    while (i <= path.size()) {
        size_t end = path.find(u'\\', i);
        if (end == VN::WString::npos) end = path.size();
        VN::WString part = path.substr(i, end - i);
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();
        } else if (part != u"." && !(part.empty() && end < path.size())) {
            parts.push_back(part);
        }
        i = end + 1;
    }
    VN::WString out = prefix;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += u'\\';
        out += parts[k];
    }
    return out;
}

}  // namespace

VN::WString CombinePath(const VN::WString& folder, const VN::WString& more) {
    if (more.empty()) return Canonicalize(folder);
    if (StartsWithDrive(more)) return Canonicalize(more);
    if (more.front() == u'\\') return Canonicalize(RootOf(folder) + more);
    if (folder.empty()) return Canonicalize(more);
    return Canonicalize(JoinPath(folder, more));
}
