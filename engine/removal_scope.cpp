// removal_scope.cpp -- path normalisation and the places an uninstallation may remove
#include "engine/removal_scope.h"

#include "engine/run_platform.h"
#include "tree/path_text.h"

namespace {

bool IsPlainName(std::u16string_view name) {
    if (name.empty() || name.back() == u'.' || name.back() == u' ' || IsDeviceName(name)) return false;
    for (char16_t c : name)
        if (IsForbiddenNameCharacter(c)) return false;
    return true;
}

// The next element from `at`, which moves past it and its separator.
std::u16string_view NextElement(std::u16string_view path, size_t* at) {
    size_t start = *at;
    while (*at < path.size() && !IsPathSeparator(path[*at])) ++*at;
    std::u16string_view element = path.substr(start, *at - start);
    if (*at < path.size()) ++*at;
    return element;
}

// The root a full path starts with, in normal form without its closing
// backslash ("C:", "\\\\server\\share", "" for "\\"), and where the rest begins.
bool SplitRoot(std::u16string_view path, VN::WString* root, size_t* rest) {
    size_t at = 0;
    if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // "\\?\" and "\\.\" name objects past the normalisation of Win32 paths
        at = 2;
        if (!IsPlainName(NextElement(path, &at)) || !IsPlainName(NextElement(path, &at))) return false;
        root->assign(path.substr(0, at));
        if (IsPathSeparator(root->back())) root->pop_back();
        for (char16_t& c : *root)
            if (c == u'/') c = u'\\';
    } else if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && IsPathSeparator(path[2])) {
        root->assign(path.substr(0, 2));
        at = 3;
    } else if (!path.empty() && IsPathSeparator(path[0])) {
        root->clear();
        at = 1;
    } else {
        return false;  // relative, or relative to a drive's current folder
    }
    *rest = at;
    return true;
}

}  // namespace

std::optional<VN::WString> NormalizePath(std::u16string_view path) {
    VN::WString normal;
    size_t at = 0;
    if (!SplitRoot(path, &normal, &at)) return std::nullopt;
    const size_t rootLength = normal.size();
    while (at < path.size()) {
        std::u16string_view element = NextElement(path, &at);
        if (element.empty() || element == u".") continue;
        if (element == u"..") {
            if (normal.size() == rootLength) return std::nullopt;
            normal.resize(normal.rfind(u'\\'));
            continue;
        }
        if (!IsPlainName(element)) return std::nullopt;
        normal += u'\\';
        normal.append(element);
    }
    if (normal.size() == rootLength) normal += u'\\';
    return normal;
}

std::optional<VN::WString> PathBelow(std::u16string_view folder, std::u16string_view path) {
    if (folder.empty() || path.size() < folder.size()) return std::nullopt;
    if (!platform::SamePathText(path.substr(0, folder.size()), folder)) return std::nullopt;
    if (path.size() == folder.size()) return VN::WString();
    // a root keeps its closing backslash; any other folder is followed by one
    size_t start = folder.size();
    if (folder.back() != u'\\') {
        if (path[start] != u'\\') return std::nullopt;
        ++start;
    }
    return VN::WString(path.substr(start));
}

void RemovalScope::AddFolder(const VN::WString& folder) {
    auto normal = NormalizePath(folder);
    if (!normal) return;
    const VN::WString anything;
    places_.push_back(*normal);
    places_.push_back(anything);
}

void RemovalScope::AddPath(const VN::WString& base, const VN::WString& path) {
    auto normalBase = NormalizePath(base);
    auto normalPath = NormalizePath(path);
    auto below = normalBase && normalPath ? PathBelow(*normalBase, *normalPath) : std::nullopt;
    if (!below || below->empty()) return;
    places_.push_back(*normalBase);
    places_.push_back(*normalPath);
}

std::optional<RemovalScope::Place> RemovalScope::Locate(std::u16string_view recorded) const {
    auto normal = NormalizePath(recorded);
    if (!normal) return std::nullopt;
    for (size_t i = 0; i < FolderCount(); ++i) {
        const VN::WString& path = PathOf(i);
        if (!path.empty() && !platform::SamePathText(path, *normal)) continue;
        // a path of the settings is taken in their own spelling
        if (auto below = PathBelow(Folder(i), path.empty() ? *normal : path)) return Place{i, std::move(*below)};
    }
    return std::nullopt;
}
