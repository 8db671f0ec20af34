// pack_error.h -- the one error type of the packager: which file, which line, what is wrong
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vnpack {

// Thrown for anything that stops a build; the command line turns it into
// "FILE:LINE: what" and a non-zero exit code. Line 0 means the problem has
// no line (a missing file, a whole-file check). One error may carry further
// problems of the same file, each with its line, so that an author fixes
// them in one go.
class PackError : public std::runtime_error {
public:
    PackError(std::string file, int line, const std::string& what)
        : std::runtime_error(what), file_(std::move(file)), line_(line) {}

    const std::string& File() const { return file_; }
    int Line() const { return line_; }
    void AddProblem(int line, std::string what) { more_.emplace_back(line, std::move(what)); }
    // "file:line: what", or "file: what", or just "what", one line per
    // problem, with control characters of names shown escaped.
    std::vector<std::string> Lines() const;
    std::string Format() const;

private:
    std::string file_;
    int line_;
    std::vector<std::pair<int, std::string>> more_;
};

}  // namespace vnpack
