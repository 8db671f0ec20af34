// zip_records.cpp -- stored names made safe, MS-DOS and Unix attributes, MS-DOS times
#include "engine/zip_records.h"

#include "engine/zip_format.h"
#include "engine/zip_platform.h"
#include "tree/path_text.h"

namespace {

// Index of the character after the first "\..\" (separators in any mix), or npos.
size_t FindParentStep(const VN::WString& s) {
    for (size_t i = 0; i + 3 < s.size(); ++i) {
        if (IsPathSeparator(s[i]) && s[i + 1] == u'.' && s[i + 2] == u'.' && IsPathSeparator(s[i + 3])) return i + 4;
    }
    return VN::WString::npos;
}

bool IsValidDosTime(int year, int month, int day, int hour, int minute, int second) {
    static const uint8_t kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return false;
    return hour <= 23 && minute <= 59 && second <= 59;
}

}  // namespace

VN::WString CleanEntryName(VN::WString name) {
    for (;;) {
        if (StartsWithDrive(name)) {
            name.erase(0, 2);
        } else if (!name.empty() && IsPathSeparator(name[0])) {
            name.erase(0, 1);
        } else if (size_t after = FindParentStep(name); after != VN::WString::npos) {
            name.erase(0, after);
        } else if (name.size() >= 3 && name[0] == u'.' && name[1] == u'.' && IsPathSeparator(name[2])) {
            name.erase(0, 3);
        } else {
            break;
        }
    }
    // What the steps above leave of a parent step is a last ".." element;
    // it names the folder above, so nothing of the name can stay.
    size_t n = name.size();
    if (name == u".." || (n >= 3 && IsPathSeparator(name[n - 3]) && name[n - 2] == u'.' && name[n - 1] == u'.'))
        name.clear();
    return name;
}

uint32_t AttributesFromHost(uint8_t host, uint32_t externalAttributes) {
    using namespace ZipPlatform;
    if (Zip::HostHasDosAttributes(host))
        return externalAttributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive);
    uint32_t attributes = kAttrArchive;
    if (externalAttributes & 0x40000000u) attributes |= kAttrDirectory;
    if (!(externalAttributes & 0x00800000u)) attributes |= kAttrReadOnly;  // owner may not write
    return attributes;
}

uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime) {
    ZipPlatform::LocalTime t;
    t.year = 1980 + (dosDate >> 9);
    t.month = (dosDate >> 5) & 0x0F;
    t.day = dosDate & 0x1F;
    t.hour = dosTime >> 11;
    t.minute = (dosTime >> 5) & 0x3F;
    t.second = (dosTime & 0x1F) * 2;
    if (!IsValidDosTime(t.year, t.month, t.day, t.hour, t.minute, t.second)) return 0;
    return ZipPlatform::LocalTimeToUtcFileTime(t);
}
