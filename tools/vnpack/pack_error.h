// pack_error.h -- the one error type of the packager: which file, which line, what is wrong
#pragma once

#include <stdexcept>
#include <string>

namespace vnpack {

// Thrown for anything that stops a build; the command line turns it into
// "FILE:LINE: what" and a non-zero exit code. Line 0 means the problem has
// no line (a missing file, a whole-file check).
class PackError : public std::runtime_error {
public:
    PackError(std::string file, int line, const std::string& what)
        : std::runtime_error(what), file_(std::move(file)), line_(line) {}

    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    // "file:line: what", or "file: what", or just "what", with control
    // characters shown escaped.
    std::string Format() const;

private:
    std::string file_;
    int line_;
};

}  // namespace vnpack
