// run_log.h -- the record of a run: the /log file, written line by line as the run goes, and the run's error count
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/text_convert.h"

// A local time as the log prints it.
struct LogTime {
    uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "2025-03-04 05:06:07.089 text\r\n" in UTF-8. Line breaks and other control
// characters inside the text become blanks, so one entry is one line and a
// file name cannot forge another entry.
VN::String FormatLogLine(const LogTime& time, const VN::WString& text);
// "what: system error 5: Access is denied." (the message without its line
// break); "what" alone for error 0.
VN::WString FormatErrorText(const VN::WString& what, uint32_t systemError, const VN::WString& systemMessage);

// Opens (or creates) the file for appending; later lines go to it. False
// when it cannot be opened: the run then has no log. Each line is written
// with its own system call and nothing is buffered, so the lines up to a
// crash are in the file. Safe from the worker and the user-interface thread.
bool OpenRunLog(const VN::WString& path);
void CloseRunLog();
// One line with the time; nothing when no log is open.
void LogLine(const VN::WString& text);
// A failure of the run: logged with the system's text for `systemError`
// (0: none), and counted whether or not a log is open.
void LogError(const VN::WString& what, uint32_t systemError);
// The same for what failed on `subject` (a path, a key): "cannot delete "
// and the path. Joined here rather than by each caller, where every sum
// of texts was code of its own; `what` is ASCII, kept in 8 bits (half the
// bytes of a UTF-16 literal) and widened here.
void LogError(const char* what, const VN::WString& subject, uint32_t systemError);
// A registry key, or the value `value` of it (empty: the key itself), that
// a deletion had to leave: logged and counted as LogError does. Nothing for
// error 0 (deleted, or never there).
void LogRegistryDeletion(uint32_t systemError, uint32_t root, std::u16string_view key, std::u16string_view value);
uint32_t RunErrorCount();
// Whether one of the counted errors was the system's "access denied".
bool RunWasDeniedAccess();
// Back to no log and no errors (tests run many runs in one process).
void ResetRunLog();

namespace platform {
// The calling thread's last system error (GetLastError; errno natively).
uint32_t LastSystemError();
}  // namespace platform
