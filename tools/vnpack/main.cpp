// main.cpp -- the vnpack command line: build, list, extract
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/payload_view.h"
#include "tools/vnpack/setup_builder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] =
    "usage:\n"
    "  vnpack build PROJECT_DIR -o SETUP.exe [--arch x64|x86] [--stub FILE]\n"
    "  vnpack list SETUP.exe\n"
    "  vnpack extract SETUP.exe MEMBER -o FILE\n"
    "\n"
    "build   makes a setup from a project folder (project.toml, files/, lang/, license/, skin/).\n"
    "        The stub is the setup program; by default vnsetup-<arch>.exe beside vnpack or in\n"
    "        ../share/vnis/. SOURCE_DATE_EPOCH, when set, gives every member its time.\n"
    "list    shows the trailer words and every member of a setup's payload.\n"
    "extract writes one member of the payload to FILE, read as the setup program reads it.\n";

int Usage(const std::string& problem) {
    fprintf(stderr, "vnpack: %s\n\n%s", problem.c_str(), kUsage);
    return 2;
}

struct Args {
    std::vector<std::string> positional;
    std::string output, arch = "x64", stub;
    std::string problem;
};

Args ParseArgs(const std::vector<std::string>& argv) {
    Args a;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argv.size()) a.problem = s + " needs a value";
            else into = argv[++i];
        };
        if (s == "-o" || s == "--output") value(a.output);
        else if (s == "--arch") value(a.arch);
        else if (s == "--stub") value(a.stub);
        else if (s == "-h" || s == "--help") a.problem = "help";
        else if (s.size() > 1 && s[0] == '-') a.problem = "unknown option " + s;
        else a.positional.push_back(s);
        if (!a.problem.empty()) break;
    }
    return a;
}

int Run(const std::vector<std::string>& argv) {
    using namespace vnpack;
    Args a = ParseArgs(argv);
    if (a.problem == "help") {
        fputs(kUsage, stdout);
        return 0;
    }
    if (!a.problem.empty()) return Usage(a.problem);
    if (a.positional.empty()) return Usage("no command given");
    const std::string& command = a.positional[0];
    try {
        if (command == "build") {
            if (a.positional.size() != 2) return Usage("build takes one project folder");
            if (a.output.empty()) return Usage("build needs -o SETUP.exe");
            if (a.arch != "x64" && a.arch != "x86") return Usage("--arch must be x64 or x86");
            BuildOptions o;
            o.projectDir = PathFromUtf8(a.positional[1]);
            o.output = PathFromUtf8(a.output);
            o.arch = a.arch == "x64" ? Arch::X64 : Arch::X86;
            if (!a.stub.empty()) o.stub = PathFromUtf8(a.stub);
            o.sourceDateEpoch = ReadSourceDateEpoch();
            o.showProgress = StderrIsTerminal();
            BuildResult r = BuildSetup(o);
            for (const std::string& w : r.warnings) fprintf(stderr, "vnpack: warning: %s\n", w.c_str());
            return 0;
        }
        if (command == "list") {
            if (a.positional.size() != 2) return Usage("list takes one setup file");
            ListSetup(PathFromUtf8(a.positional[1]), stdout);
            return 0;
        }
        if (command == "extract") {
            if (a.positional.size() != 3) return Usage("extract takes a setup file and a member name");
            if (a.output.empty()) return Usage("extract needs -o FILE");
            ExtractMember(PathFromUtf8(a.positional[1]), a.positional[2], PathFromUtf8(a.output));
            return 0;
        }
        return Usage("unknown command '" + command + "'");
    } catch (const PackError& e) {
        fprintf(stderr, "vnpack: error: %s\n", e.Format().c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "vnpack: error: %s\n", e.what());
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string s(n > 0 ? n - 1 : 0, '\0');
        if (n > 1) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, s.data(), n, nullptr, nullptr);
        args.push_back(s);
    }
    return Run(args);
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
