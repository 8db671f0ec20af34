// pack_error.cpp -- the one error type of the packager: which file, which line, what is wrong
#include "tools/vnpack/pack_error.h"

#include "tools/vnpack/name_rules.h"

namespace vnpack {

namespace {

std::string MessageLine(const std::string& file, int line, const std::string& what) {
    std::string out;
    if (!file.empty()) {
        out = file;
        if (line > 0) out += ":" + std::to_string(line);
        out += ": ";
    }
    return ShownText(out + what);
}

}  // namespace

std::vector<std::string> PackError::Lines() const {
    std::vector<std::string> lines = {MessageLine(file_, line_, what())};
    for (const auto& [line, what] : more_) lines.push_back(MessageLine(file_, line, what));
    return lines;
}

std::string PackError::Format() const {
    std::string out;
    for (const std::string& line : Lines()) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace vnpack
