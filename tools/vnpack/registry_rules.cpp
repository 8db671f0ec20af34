// registry_rules.cpp -- the shared-key rules for whole-key deletion
#include "tools/vnpack/registry_rules.h"

#include <initializer_list>
#include <vector>

#include "tools/vnpack/name_rules.h"

namespace vnpack {

namespace {

using Parts = std::vector<std::string>;

bool IsOneOf(const std::string& part, std::initializer_list<const char*> names) {
    std::string lower = Lower(part);
    for (const char* name : names)
        if (lower == Lower(name)) return true;
    return false;
}

Parts Split(const std::string& key) {
    Parts parts;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        if (end > start) parts.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Keys below Classes that every program extends: registries of ids, the
// shell's own classes, MIME and protocol tables.
bool IsClassRoot(const std::string& part) {
    return IsOneOf(part, {"*", "AllFilesystemObjects", "AppID", "Applications", "CLSID", "DesktopBackground",
                          "Directory", "Drive", "Folder", "Interface", "MIME", "Network", "Protocols",
                          "SystemFileAssociations", "TypeLib", "Unknown"});
}

// Lists of verbs and handlers that a class collects from many programs.
bool IsHandlerList(const std::string& part) {
    return IsOneOf(part, {"shell", "shellex", "Background", "ContextMenuHandlers", "PropertySheetHandlers",
                          "DragDropHandlers", "CopyHookHandlers", "ColumnHandlers", "IconHandler", "OpenWithProgids",
                          "OpenWithList", "Database", "Content Type", "Handler", "Filter"});
}

WholeKeyRule CheckClassesKey(Parts below) {
    if (!below.empty() && IsOneOf(below[0], {"Wow6432Node"})) below.erase(below.begin());
    if (below.empty() || below[0][0] == '.' || IsHandlerList(below.back())) return WholeKeyRule::SharedClass;
    if (IsClassRoot(below[0]) && below.size() == 1) return WholeKeyRule::SharedClass;
    return WholeKeyRule::Allowed;
}

// Below Microsoft only what a product registers as its own entry:
// ...\Windows\CurrentVersion\Uninstall\NAME and ...\App Paths\NAME.
WholeKeyRule CheckMicrosoftKey(const Parts& below) {
    bool ownEntry = below.size() >= 5 && IsOneOf(below[1], {"Windows"}) && IsOneOf(below[2], {"CurrentVersion"}) &&
                    IsOneOf(below[3], {"Uninstall", "App Paths"});
    return ownEntry ? WholeKeyRule::Allowed : WholeKeyRule::SystemKey;
}

}  // namespace

WholeKeyRule CheckWholeKeyDeletion(uint32_t root, const std::string& key) {
    Parts parts = Split(key);
    Parts path;
    if (root == 0) {
        path = {"Software", "Classes"};
    } else if (root == 3) {
        // HKU\<user>\Software... and HKU\<user>_Classes, the user's classes
        if (parts.size() < 2) return WholeKeyRule::Root;
        std::string user = Lower(parts[0]);
        if (user.size() > 8 && user.compare(user.size() - 8, 8, "_classes") == 0) path = {"Software", "Classes"};
        parts.erase(parts.begin());
    } else if (root > 3) {
        return WholeKeyRule::Root;
    }
    path.insert(path.end(), parts.begin(), parts.end());
    if (path.empty()) return WholeKeyRule::Root;
    if (!IsOneOf(path[0], {"Software"})) return WholeKeyRule::OutsideSoftware;
    Parts below(path.begin() + 1, path.end());
    if (!below.empty() && IsOneOf(below[0], {"Wow6432Node"})) below.erase(below.begin());
    if (below.empty()) return WholeKeyRule::TooShallow;
    if (IsOneOf(below[0], {"Classes"})) return CheckClassesKey(Parts(below.begin() + 1, below.end()));
    if (below.size() < 2) return WholeKeyRule::TooShallow;
    if (IsOneOf(below[0], {"Microsoft"})) return CheckMicrosoftKey(below);
    if (IsOneOf(below[0], {"Policies"})) return WholeKeyRule::SystemKey;
    // Clients\Mail, Clients\StartMenuInternet: lists of every program of a kind
    if (IsOneOf(below[0], {"Clients"}) && below.size() < 3) return WholeKeyRule::TooShallow;
    return WholeKeyRule::Allowed;
}

}  // namespace vnpack
