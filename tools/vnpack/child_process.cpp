// child_process.cpp -- starts a program with an argument vector (no shell), feeds its input and collects its output
#include "tools/vnpack/child_process.h"

#include <cerrno>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace vnpack {

#ifdef _WIN32

ChildResult RunChild(const std::string&, const std::vector<std::string>&, const std::string&) {
    ChildResult r;
    r.startError = ENOSYS;
    return r;
}

std::string FindOnPath(const std::string&) { return ""; }

#else

namespace {

// Closes what it holds on every way out.
struct Fd {
    int fd = -1;
    ~Fd() { Close(); }
    // Resetting to -1 makes a second call harmless; otherwise the destructor could close a number
    // that has since been given to another file.
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

bool MakePipe(Fd& readEnd, Fd& writeEnd) {
    int fds[2];
    // Close-on-exec, so that the child inherits only what dup2 gives it.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return true;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input) {
    ChildResult r;
    Fd inRead, inWrite, outRead, outWrite;
    if (!MakePipe(inRead, inWrite) || !MakePipe(outRead, outWrite)) {
        r.startError = errno;
        return r;
    }
    // Borrows the callers' strings, which outlive the spawn. The program path serves as argv[0],
    // and the list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 stay open in the child.
    posix_spawn_file_actions_adddup2(&actions, inRead.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 2);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    inRead.Close();
    // While this process held a write end, the read loop below would never see end of file.
    outWrite.Close();
    if (rc != 0) {
        r.startError = rc;
        return r;
    }

    // A child that ends without reading its input must not end us by SIGPIPE.
    struct sigaction ignore {}, previous {};
    // Set after the spawn, because an ignored signal would stay ignored in the child.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    for (size_t done = 0; done < input.size();) {
        ssize_t n = write(inWrite.fd, input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    inWrite.Close();
    sigaction(SIGPIPE, &previous, nullptr);

    char buffer[4096];
    for (;;) {
        ssize_t n = read(outRead.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        r.output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    // Waiting comes after reading: a child blocked on a full pipe would never end.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string FindOnPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    // With <= an empty entry after a trailing colon is still tried; like other empty entries it
    // means the current folder.
    while (start <= folders.size()) {
        size_t colon = folders.find(':', start);
        std::string folder = folders.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return "";
}

#endif

}  // namespace vnpack
