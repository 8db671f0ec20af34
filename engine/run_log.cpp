// run_log.cpp -- formatting the run's log lines and counting its errors, portable
#include "engine/run_log.h"

#include <atomic>

#include "engine/registry_keys.h"
#include "engine/run_log_platform.h"

namespace {

// Atomic, so errors logged from two threads at once are all counted.
std::atomic<uint32_t> g_errors{0};
std::atomic<bool> g_accessDenied{false};
constexpr uint32_t kAccessDenied = 5;  // ERROR_ACCESS_DENIED; natively EACCES is 13

}  // namespace

VN::String FormatLogLine(const LogTime& time, const VN::WString& text) {
    // the fields in the line's order, each with its digits and what follows it
    const uint16_t fields[] = {time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond};
    static constexpr uint8_t kDigits[] = {4, 2, 2, 2, 2, 2, 3};
    // One character follows each field: dashes after year and month, a blank after the day, colons
    // after hour and minute, a dot before the milliseconds and a blank before the text.
    static constexpr char kAfter[] = "-- ::. ";
    VN::String line;
    for (size_t i = 0; i < sizeof(kDigits); ++i) {
        line += VN::DecimalString(fields[i], kDigits[i]);
        line += kAfter[i];
    }
    VN::WString flat = text;
    // Runs before the closing "\r\n" is added, so only that one line break survives; a break
    // inside the text turns into two blanks.
    for (char16_t& c : flat)
        if (c < 32 || c == 0x7F || c == 0x2028 || c == 0x2029) c = u' ';
    line += VN::Utf16ToUtf8(flat);
    line += "\r\n";
    return line;
}

VN::WString FormatErrorText(const VN::WString& what, uint32_t systemError, const VN::WString& systemMessage) {
    if (systemError == 0) return what;
    VN::WString text = what + u": system error " + VN::DecimalText(systemError);
    VN::WString message = systemMessage;
    // System messages may end in a line break, which would show up as blanks at the end of the log
    // line.
    while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' '))
        message.pop_back();
    if (!message.empty()) text += u": " + message;
    return text;
}

bool OpenRunLog(const VN::WString& path) { return run_log_platform::Open(path); }

void CloseRunLog() { run_log_platform::Close(); }

void LogLine(const VN::WString& text) {
    // Checked first, so without a log neither the clock is read nor the line formatted.
    if (!run_log_platform::IsOpen()) return;
    run_log_platform::Append(FormatLogLine(run_log_platform::Now(), text));
}

void LogError(const VN::WString& what, uint32_t systemError) {
    // Counted before LogLine, which returns early when no log is open.
    ++g_errors;
    // The flag stays set whatever errors follow, until ResetRunLog clears it.
    if (systemError == kAccessDenied || systemError == run_log_platform::kNativeAccessDenied) g_accessDenied = true;
    // For error 0 the system's message is fetched too, but FormatErrorText drops it.
    LogLine(u"error: " + FormatErrorText(what, systemError, run_log_platform::SystemMessage(systemError)));
}

void LogError(const char* what, const VN::WString& subject, uint32_t systemError) {
    LogError(VN::AsciiToWide(what) + subject, systemError);
}

void LogRegistryDeletion(uint32_t systemError, uint32_t root, std::u16string_view key, std::u16string_view value) {
    // Callers can pass a deletion's result straight in, success included.
    if (systemError == 0) return;
    // An unknown root gives an empty record; the error is still logged and counted, but without
    // the key's name.
    VN::WString record = FormatKeyRecord(root, key);
    if (value.empty())
        LogError("cannot delete the registry key ", record, systemError);
    else
        LogError("cannot delete the registry value ", VN::WString(value) + u" of " + record, systemError);
}

uint32_t RunErrorCount() { return g_errors; }

bool RunWasDeniedAccess() { return g_accessDenied; }

void ResetRunLog() {
    CloseRunLog();
    g_errors = 0;
    g_accessDenied = false;
}
