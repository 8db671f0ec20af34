// private_folder.cpp -- private folder names, portable
#include "app/private_folder.h"

#include "app/paths.h"

namespace {
constexpr std::u16string_view kPrefix = u"vnu";
constexpr size_t kNameLength = 3 + 2 * kPrivateFolderRandomBytes;

bool IsLowerHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }
}  // namespace

VN::WString PrivateFolderName(const uint8_t (&random)[kPrivateFolderRandomBytes]) {
    // spelt out in place and made a string once
    char16_t name[kNameLength];
    kPrefix.copy(name, kPrefix.size());
    for (size_t i = 0; i < kPrivateFolderRandomBytes; ++i) {
        name[kPrefix.size() + 2 * i] = "0123456789abcdef"[random[i] >> 4];
        name[kPrefix.size() + 2 * i + 1] = "0123456789abcdef"[random[i] & 15];
    }
    return VN::WString(name, kNameLength);
}

bool IsPrivateFolderName(std::u16string_view name) {
    if (name.size() != kNameLength || name.substr(0, kPrefix.size()) != kPrefix) return false;
    for (char16_t c : name.substr(kPrefix.size()))
        if (!IsLowerHex(c)) return false;
    return true;
}

VN::WString FileNameOf(const VN::WString& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == VN::WString::npos ? path : path.substr(slash + 1);
}

VN::WString PrivateFolderOf(const VN::WString& path, const VN::WString& tempFolder) {
    VN::WString folder = RemoveFileSpec(path);
    if (tempFolder.empty() || !IsPrivateFolderName(FileNameOf(folder))) return VN::WString();
    // Both sides come from GetTempPathW, in the launcher and in its copy,
    // so they are spelt alike.
    return AddBackslash(RemoveFileSpec(folder)) == AddBackslash(tempFolder) ? folder : VN::WString();
}
