// child_process.h -- starts a program with an argument vector (no shell), feeds its input and collects its output
#pragma once

#include <string>
#include <vector>

namespace vnpack {

struct ChildResult {
    int startError = 0;   // errno when the program could not be started, else 0
    int exitCode = -1;    // -1 when it ended by a signal
    std::string output;   // standard output and standard error together
};

// Runs `program` (a path) with `arguments` (argv[1...]) and waits for it.
// `input` is written to its standard input, which is then closed; it must be
// small (a password), since it is written before the output is read. Not
// available in the Windows build: startError is then ENOSYS.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input);

// The first executable file called `name` in the folders of PATH, or "".
std::string FindOnPath(const std::string& name);

}  // namespace vnpack
