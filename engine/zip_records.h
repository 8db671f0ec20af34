// zip_records.h -- what a stored member's fields mean on Windows: a safe name, attributes, times
#pragma once

#include <cstdint>

#include "tree/text_convert.h"

// A stored name made safe to extract: drives, leading separators and parent
// steps removed, so the result is relative and stays inside its folder.
VN::WString CleanEntryName(VN::WString name);

// Win32 attribute bits from the external attributes and the host system in
// the high byte of "version made by".
uint32_t AttributesFromHost(uint8_t host, uint32_t externalAttributes);

// An MS-DOS date and time taken as local time, as UTC FILETIME; 0 when the
// fields are not a valid date.
uint64_t DosTimeToFileTime(uint16_t dosDate, uint16_t dosTime);
