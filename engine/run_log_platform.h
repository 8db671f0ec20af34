// run_log_platform.h -- the system side of the run's log: the file, the clock and the system's error texts
#pragma once

#include <string>

#include "engine/run_log.h"

namespace run_log_platform {

// ERROR_ACCESS_DENIED on Windows; natively EACCES.
extern const uint32_t kNativeAccessDenied;

bool Open(const VN::WString& path);
bool IsOpen();
// One write of the whole line at the file's end.
void Append(const VN::String& line);
void Close();
LogTime Now();
// FormatMessageW's text (strerror natively); empty when unknown.
VN::WString SystemMessage(uint32_t systemError);

}  // namespace run_log_platform
