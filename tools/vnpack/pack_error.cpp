// pack_error.cpp -- the one error type of the packager: which file, which line, what is wrong
#include "tools/vnpack/pack_error.h"

#include "tools/vnpack/name_rules.h"

namespace vnpack {

std::string PackError::Format() const {
    std::string out;
    if (!file_.empty()) {
        out = file_;
        if (line_ > 0) out += ":" + std::to_string(line_);
        out += ": ";
    }
    return ShownText(out + what());
}

}  // namespace vnpack
