// name_rules.cpp -- the rules names in a project follow: Windows file names, versions, folders, roots, extensions
#include "tools/vnpack/name_rules.h"

#include "engine/scramble.h"
#include "tree/path_text.h"

namespace vnpack {

namespace {

struct Named {
    const char* name;
    uint32_t value;
};

// CSIDL numbers of the folders an application can be installed into.
const Named kLocations[] = {
    {"appdata", 0x1A},         {"localappdata", 0x1C},    {"commonappdata", 0x23},
    {"programfiles", 0x26},    {"programfilesx86", 0x2A}, {"documents", 0x05},
    {"commondocuments", 0x2E}, {"profile", 0x28},
};

const Named kRoots[] = {
    {"HKCR", 0}, {"HKEY_CLASSES_ROOT", 0}, {"HKCU", 1}, {"HKEY_CURRENT_USER", 1},
    {"HKLM", 2}, {"HKEY_LOCAL_MACHINE", 2}, {"HKU", 3}, {"HKEY_USERS", 3},
};

std::string Hex(unsigned value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return s;
}

// Length of the well-formed UTF-8 sequence at `i` and its code point; 0 when ill-formed.
size_t Utf8Sequence(const std::string& s, size_t i, uint32_t* cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    uint32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        v = v << 6 | (t & 0x3F);
    }
    // overlong forms, surrogates and values past U+10FFFF are not UTF-8
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    *cp = v;
    return n;
}

}  // namespace

std::string CheckWindowsName(const std::string& name) {
    if (name.empty()) return "empty file name";
    for (size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            uint32_t cp = 0;
            size_t n = Utf8Sequence(name, i, &cp);
            if (n == 0)
                return "the name is not UTF-8 (the byte \\x" + Hex(c, 2) +
                       "); rename it in UTF-8, for example with convmv -f CP1252 -t UTF-8 --notest (with the "
                       "code page it was written in)";
            if (cp < 0xA0) return "the name has a control character (U+" + Hex(cp, 4) + ")";
            i += n;
            continue;
        }
        if (c < 0x20 || c == 0x7F || std::string("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string::npos)
            return std::string("the name has a character Windows does not allow in file names (") +
                   (c < 0x20 || c == 0x7F ? "a control character" : std::string(1, static_cast<char>(c))) + ")";
        ++i;
    }
    if (name == "." || name == "..") return "not a file name";
    if (name.back() == '.' || name.back() == ' ') return "Windows drops a trailing dot or blank from file names";
    if (IsDeviceName(VN::Utf8ToUtf16(name))) return "'" + name + "' is a device name on Windows and cannot be a file";
    return "";
}

bool HasListedExtension(const std::string& path, const std::vector<std::string>& extensions) {
    std::vector<VN::WString> listed;
    listed.reserve(extensions.size());
    for (const std::string& e : extensions) listed.push_back(VN::Utf8ToUtf16(e));
    return HasScrambledExtension(VN::Utf8ToUtf16(path), listed);
}

bool IsPlainVersion(const std::string& v) {
    int parts = 0;
    size_t i = 0;
    while (i <= v.size()) {
        size_t j = i;
        while (j < v.size() && v[j] >= '0' && v[j] <= '9') ++j;
        if (j == i || j - i > 9) return false;
        ++parts;
        if (j == v.size()) break;
        if (v[j] != '.') return false;
        i = j + 1;
    }
    return parts >= 1 && parts <= 4;
}

bool LookupLocation(const std::string& name, uint32_t* csidl) {
    for (const Named& n : kLocations)
        if (name == n.name) {
            *csidl = n.value;
            return true;
        }
    return false;
}

std::string LocationNames() {
    std::string list;
    for (const Named& n : kLocations) list += (list.empty() ? "" : ", ") + std::string(n.name);
    return list;
}

bool LookupRegistryRoot(const std::string& name, uint32_t* root) {
    for (const Named& n : kRoots)
        if (name == n.name) {
            *root = n.value;
            return true;
        }
    return false;
}

std::string ShownText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        size_t n = c >= 0x80 ? Utf8Sequence(text, i, &cp) : 0;
        if (n == 0) {
            out += "\\x" + Hex(c, 2);
            ++i;
        } else if (cp < 0xA0) {
            out += "\\u" + Hex(cp, 4);  // C1 controls, such as the terminal's CSI
            i += n;
        } else {
            out.append(text, i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace vnpack
