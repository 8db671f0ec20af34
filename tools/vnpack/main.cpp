// main.cpp -- the vnpack command line: init, check, build, sign, unsign, list, extract, winget
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/payload_view.h"
#include "tools/vnpack/project_template.h"
#include "tools/vnpack/setup_builder.h"
#include "tools/vnpack/signing.h"
#include "tools/vnpack/winget.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

const char kUsage[] =
    "usage:\n"
    "  vnpack init PROJECT_DIR --name NAME --exe FILE [--publisher NAME]\n"
    "  vnpack check PROJECT_DIR [signing options | --no-sign]\n"
    "  vnpack build PROJECT_DIR -o SETUP.exe [--arch x64|x86] [--stub FILE] [signing options | --no-sign]\n"
    "  vnpack sign SETUP.exe [-o SIGNED.exe] signing options\n"
    "  vnpack unsign SIGNED.exe -o SETUP.exe\n"
    "  vnpack list SETUP.exe\n"
    "  vnpack extract SETUP.exe MEMBER -o FILE\n"
    "  vnpack winget SETUP.exe --id Publisher.Product --url URL --license TEXT\n"
    "         --short-description TEXT [--publisher TEXT] [--name TEXT] [--locale en-US] -o DIR\n"
    "\n"
    "init    makes a new project folder that builds at once: project.toml, lang/en.toml, a\n"
    "        placeholder licence to replace, and FILE, the program, in files/.\n"
    "check   reads a project folder as build does and reports what build would refuse,\n"
    "        without writing anything (and without a stub).\n"
    "build   makes a setup from a project folder (project.toml, files/, lang/, license/, skin/).\n"
    "        The stub is the setup program; by default vnsetup-<arch>.exe beside vnpack or in\n"
    "        ../share/vnis/. SOURCE_DATE_EPOCH, when set, gives every member its time.\n"
    "        With signing options or a [signing] table in project.toml, the uninstaller and\n"
    "        then the setup are signed (Authenticode, through osslsigncode).\n"
    "sign    signs a setup built unsigned: its uninstaller member, then the setup (in place\n"
    "        without -o).\n"
    "unsign  removes both signatures: the result is byte for byte the unsigned build.\n"
    "list    shows the trailer words and every member of a setup's payload.\n"
    "extract writes one member of the payload to FILE, read as the setup program reads it.\n"
    "winget  writes the winget manifests (version, installer, default locale; manifest\n"
    "        version 1.10.0) of a built setup into DIR. --url is where users download this\n"
    "        very file; its SHA-256 goes into the manifest, so sign the setup first.\n"
    "        --publisher and --name default to the setup's installed-programs entry.\n"
    "\n"
    "signing options (the key: a certificate and key file, a PKCS#12 file, or a PKCS#11 token):\n"
    "  --sign-cert FILE       certificate, PEM or DER (may hold the chain)\n"
    "  --sign-key FILE        its private key, PEM or DER\n"
    "  --pkcs12 FILE          certificate and key in one PKCS#12 (.pfx/.p12) file\n"
    "  --pkcs11-module FILE   PKCS#11 module of a token or HSM (a shared library)\n"
    "  --pkcs11-key URI       the key on the token, \"pkcs11:token=...;object=...\"\n"
    "  --pkcs11-cert URI      the certificate on the token (or --sign-cert FILE)\n"
    "  --pass-file FILE       the password or PIN: the file's first line\n"
    "  --pass-env NAME        the password or PIN: the environment variable NAME\n"
    "  --sign-chain FILE      further certificates to include (intermediate CAs)\n"
    "  --timestamp URL        RFC 3161 timestamp server\n"
    "  --sign-desc TEXT       program name Windows shows with the signature\n"
    "  --sign-url URL         web page Windows shows with the signature\n"
    "  --no-sign              build unsigned although project.toml has [signing]\n"
    "A password is never an option: it would show in the process list.\n"
    "\n"
    "Exit codes: 0 done, 1 the project, stub or setup is wrong (a message names the file),\n"
    "2 wrong command line.\n";

int Usage(const std::string& problem) {
    fprintf(stderr, "vnpack: %s\n\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

struct Args {
    std::vector<std::string> positional;
    std::string output, arch = "x64", stub;
    vnpack::WingetOptions winget;
    bool wingetOption = false;  // an option only winget takes
    std::string name, publisher, exe;  // init's; --name and --publisher are winget's too
    vnpack::SigningOptions signing;
    bool noSign = false;
    std::string problem;
};

Args ParseArgs(const std::vector<std::string>& argv) {
    using vnpack::PathFromUtf8;
    Args a;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argv.size()) a.problem = s + " needs a value";
            else into = argv[++i];
        };
        auto path = [&](vnpack::fs::path& into) {
            std::string text;
            value(text);
            if (!text.empty()) into = PathFromUtf8(text);
            else if (a.problem.empty()) a.problem = s + " needs a value";
        };
        vnpack::SigningOptions& o = a.signing;
        if (s == "-o" || s == "--output") value(a.output);
        else if (s == "--arch") value(a.arch);
        else if (s == "--stub") value(a.stub);
        else if (s == "--sign-cert") path(o.cert);
        else if (s == "--sign-key") path(o.key);
        else if (s == "--pkcs12") path(o.pkcs12);
        else if (s == "--pkcs11-module") path(o.pkcs11Module);
        else if (s == "--pkcs11-key") value(o.pkcs11Key);
        else if (s == "--pkcs11-cert") value(o.pkcs11Cert);
        else if (s == "--pass-file") path(o.passFile);
        else if (s == "--pass-env") value(o.passEnv);
        else if (s == "--sign-chain") path(o.chain);
        else if (s == "--timestamp") value(o.timestamp);
        else if (s == "--sign-desc") value(o.description);
        else if (s == "--sign-url") value(o.url);
        else if (s == "--no-sign") a.noSign = true;
        else if (s == "--id") value(a.winget.id), a.wingetOption = true;
        else if (s == "--url") value(a.winget.installerUrl), a.wingetOption = true;
        else if (s == "--license") value(a.winget.license), a.wingetOption = true;
        else if (s == "--short-description") value(a.winget.shortDescription), a.wingetOption = true;
        else if (s == "--publisher") value(a.publisher);
        else if (s == "--name") value(a.name);
        else if (s == "--exe") value(a.exe);
        else if (s == "--locale") value(a.winget.locale), a.wingetOption = true;
        else if (s == "--pass" || s == "--password" || s == "--pin")
            a.problem = s + " is not an option: a password on the command line shows in the process list; use "
                            "--pass-file FILE or --pass-env NAME";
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
        return kExitOk;
    }
    if (!a.problem.empty()) return Usage(a.problem);
    if (a.positional.empty()) return Usage("no command given");
    const std::string& command = a.positional[0];
    if (a.wingetOption && command != "winget")
        return Usage("--id, --url, --license, --short-description and --locale belong to winget");
    if (!a.exe.empty() && command != "init") return Usage("--exe belongs to init");
    if ((!a.name.empty() || !a.publisher.empty()) && command != "init" && command != "winget")
        return Usage("--name and --publisher belong to init and winget");
    auto warn = [](const std::vector<std::string>& warnings) {
        for (const std::string& w : warnings) fprintf(stderr, "vnpack: warning: %s\n", ShownText(w).c_str());
    };
    try {
        if (command == "init") {
            if (a.positional.size() != 2) return Usage("init takes one new project folder");
            if (a.name.empty() || a.exe.empty()) return Usage("init needs --name NAME and --exe FILE");
            if (a.signing.Any() || a.noSign || !a.output.empty() || !a.stub.empty())
                return Usage("init takes only --name, --exe and --publisher");
            InitOptions o;
            o.dir = PathFromUtf8(a.positional[1]);
            o.name = a.name;
            o.publisher = a.publisher;
            o.executable = PathFromUtf8(a.exe);
            std::vector<std::string> written = InitProject(o);
            printf("vnpack: made %s:\n", ShownText(a.positional[1]).c_str());
            for (const std::string& w : written)
                printf("  %s%s\n", ShownText(w).c_str(),
                       w == "license/en.rtf" ? "  (a placeholder: replace it with your licence)" : "");
            printf("build it with: vnpack build %s -o setup.exe\n", ShownText(a.positional[1]).c_str());
            return kExitOk;
        }
        if (command == "check") {
            if (a.positional.size() != 2) return Usage("check takes one project folder");
            if (!a.output.empty() || !a.stub.empty() || a.arch != "x64")
                return Usage("check writes nothing and needs no stub");
            if (a.noSign && a.signing.Any()) return Usage("--no-sign and signing options do not go together");
            BuildOptions o;
            o.projectDir = PathFromUtf8(a.positional[1]);
            o.signing = a.signing;
            o.noSign = a.noSign;
            warn(CheckSetup(o).warnings);
            return kExitOk;
        }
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
            if (a.noSign && a.signing.Any()) return Usage("--no-sign and signing options do not go together");
            o.signing = a.signing;
            o.noSign = a.noSign;
            warn(BuildSetup(o).warnings);
            return kExitOk;
        }
        if (command == "sign") {
            if (a.positional.size() != 2) return Usage("sign takes one setup file");
            if (a.noSign) return Usage("--no-sign belongs to build");
            Signer signer(a.signing);
            fs::path setup = PathFromUtf8(a.positional[1]);
            SignSetup(setup, a.output.empty() ? setup : PathFromUtf8(a.output), signer);
            return kExitOk;
        }
        if (command == "unsign") {
            if (a.positional.size() != 2) return Usage("unsign takes one signed setup file");
            if (a.output.empty()) return Usage("unsign needs -o SETUP.exe");
            UnsignSetup(PathFromUtf8(a.positional[1]), PathFromUtf8(a.output));
            return kExitOk;
        }
        if (a.signing.Any() || a.noSign) return Usage("signing options belong to build and sign");
        if (command == "list") {
            if (a.positional.size() != 2) return Usage("list takes one setup file");
            ListSetup(PathFromUtf8(a.positional[1]), stdout);
            return kExitOk;
        }
        if (command == "extract") {
            if (a.positional.size() != 3) return Usage("extract takes a setup file and a member name");
            if (a.output.empty()) return Usage("extract needs -o FILE");
            ExtractMember(PathFromUtf8(a.positional[1]), a.positional[2], PathFromUtf8(a.output));
            return kExitOk;
        }
        if (command == "winget") {
            if (a.positional.size() != 2) return Usage("winget takes one setup file");
            if (a.output.empty()) return Usage("winget needs -o DIR, the folder for the three manifests");
            using Needed = std::pair<const std::string*, const char*>;
            const Needed needed[] = {{&a.winget.id, "--id Publisher.Product"},
                                     {&a.winget.installerUrl, "--url URL"},
                                     {&a.winget.license, "--license TEXT"},
                                     {&a.winget.shortDescription, "--short-description TEXT"}};
            for (const Needed& n : needed)
                if (n.first->empty()) return Usage(std::string("winget needs ") + n.second);
            a.winget.publisher = a.publisher;
            a.winget.packageName = a.name;
            a.winget.setup = PathFromUtf8(a.positional[1]);
            a.winget.outputDir = PathFromUtf8(a.output);
            WingetResult r = WriteWingetManifests(a.winget);
            for (const std::string& note : r.notes) fprintf(stderr, "vnpack: note: %s\n", note.c_str());
            for (const fs::path& file : r.files) printf("%s\n", PathToUtf8(file).c_str());
            return kExitOk;
        }
        return Usage("unknown command '" + command + "'");
    } catch (const PackError& e) {
        for (const std::string& line : e.Lines()) fprintf(stderr, "vnpack: error: %s\n", line.c_str());
    } catch (const std::exception& e) {
        fprintf(stderr, "vnpack: error: %s\n", ShownText(e.what()).c_str());
    }
    return kExitFailed;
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
