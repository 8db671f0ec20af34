// signing.cpp -- Authenticode signatures through osslsigncode: the signer, and signing and unsigning finished setups
#include "tools/vnpack/signing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/zip_format.h"
#include "tools/vnpack/child_process.h"
#include "tools/vnpack/name_rules.h"
#include "tools/vnpack/pack_error.h"
#include "tools/vnpack/sealed_executable.h"
#include "tree/data_tree.h"

namespace vnpack {

namespace {

// Enough for any password; the password goes down a pipe before osslsigncode's
// output is read, so it must fit the pipe's buffer.
constexpr size_t kMaxPassword = 4096;
constexpr uint32_t kHeaderBytes = 4096;
const char* const kTreeNames[3] = {"set.vndt", "lng.lngp", "res.vndt"};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// What to do, from osslsigncode's own messages (which its versions word
// differently); its messages follow the hint in the error.
std::string Hint(const std::string& output) {
    std::string o = Lower(output);
    if (Contains(o, "mac verify failure") || Contains(o, "wrong password") || Contains(o, "bad decrypt") ||
        Contains(o, "pin incorrect") || Contains(o, "pin_incorrect") || Contains(o, "bad password"))
        return "the password (or PIN) is wrong or missing; give it with --pass-file FILE or --pass-env NAME";
    if (Contains(o, "no such engine") || (Contains(o, "engine") && Contains(o, "dso not found")))
        return "PKCS#11 signing needs OpenSSL's pkcs11 engine: install libengine-pkcs11-openssl";
    if (Contains(o, "timestamp"))
        return "the timestamp server did not give a timestamp; check the --timestamp URL and the network, or "
               "sign without a timestamp";
    if (Contains(o, "consistency of a private key"))
        return "the key does not belong to the certificate; name the matching key and certificate";
    if (Contains(o, "certificate") || Contains(o, "key"))
        return "the certificate or key could not be read; check that the files are what the options say "
               "(PEM or DER) and that a PKCS#11 URI names an object on the token";
    return "see osslsigncode's messages";
}

std::string Indented(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line != "\r") out += "\n  osslsigncode: " + line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

void CheckReadable(const fs::path& path, const char* option) {
    FileFacts facts;
    if (!GetFileFacts(path, &facts))
        throw PackError(PathToUtf8(path), 0, std::string("cannot be read (") + option + "); name an existing file");
}

void CheckTokenUri(const std::string& uri, const char* option) {
    if (uri.rfind("pkcs11:", 0) != 0)
        throw PackError("", 0, std::string(option) + " must be a PKCS#11 URI beginning with \"pkcs11:\", such as "
                                                    "\"pkcs11:token=Signing;object=release\"");
    // The URI goes on osslsigncode's command line, which every user of the
    // machine can read in the process list.
    if (Contains(Lower(uri), "pin-value"))
        throw PackError("", 0, std::string(option) +
                                   " carries the PIN (pin-value), which would show in the process list; take it "
                                   "out and give the PIN with --pass-file FILE or --pass-env NAME");
}

// The password's first line: a trailing line end is not part of it.
std::string ReadPasswordFile(const fs::path& path) {
    CheckReadable(path, "--pass-file");
    std::vector<uint8_t> bytes = ReadWholeFile(path, PathToUtf8(path));
    std::string text(bytes.begin(), bytes.end());
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

fs::path Absolute(const fs::path& p) { return p.empty() ? p : fs::absolute(p); }

}  // namespace

bool SigningOptions::NamesKey() const {
    return !cert.empty() || !key.empty() || !pkcs12.empty() || !pkcs11Module.empty() || !pkcs11Key.empty() ||
           !pkcs11Cert.empty();
}

bool SigningOptions::Any() const {
    return NamesKey() || !passFile.empty() || !passEnv.empty() || !chain.empty() || !timestamp.empty() ||
           !description.empty() || !url.empty();
}

SigningOptions SigningOptions::OverriddenBy(const SigningOptions& over) const {
    SigningOptions o = *this;
    if (over.NamesKey()) {
        o.cert = over.cert;
        o.key = over.key;
        o.pkcs12 = over.pkcs12;
        o.pkcs11Module = over.pkcs11Module;
        o.pkcs11Key = over.pkcs11Key;
        o.pkcs11Cert = over.pkcs11Cert;
    }
    if (!over.passFile.empty() || !over.passEnv.empty()) {
        o.passFile = over.passFile;
        o.passEnv = over.passEnv;
    }
    if (!over.chain.empty()) o.chain = over.chain;
    if (!over.timestamp.empty()) o.timestamp = over.timestamp;
    if (!over.description.empty()) o.description = over.description;
    if (!over.url.empty()) o.url = over.url;
    return o;
}

Signer::Signer(const SigningOptions& options) : options_(options) {
#ifdef _WIN32
    throw PackError("", 0,
                    "this Windows build of vnpack does not sign (it cannot start osslsigncode); build with "
                    "--no-sign here and sign on Linux with 'vnpack sign'");
#endif
    SigningOptions& o = options_;
    bool byFile = !o.cert.empty() || !o.key.empty();
    bool byPkcs12 = !o.pkcs12.empty();
    bool byToken = !o.pkcs11Module.empty() || !o.pkcs11Key.empty() || !o.pkcs11Cert.empty();
    int sources = int(byFile && !byToken) + int(byPkcs12) + int(byToken);
    if (sources == 0)
        throw PackError("", 0,
                        "signing needs a key: --sign-cert with --sign-key, --pkcs12, or --pkcs11-module with "
                        "--pkcs11-key (or the same in the project's [signing] table)");
    if (sources > 1 || (byPkcs12 && byFile))
        throw PackError("", 0,
                        "more than one key source was given; name either a certificate and key file, a PKCS#12 "
                        "file, or a PKCS#11 module and key");
    if (byToken) {
        if (o.pkcs11Module.empty() || o.pkcs11Key.empty())
            throw PackError("", 0, "PKCS#11 signing needs both --pkcs11-module and --pkcs11-key");
        if (o.cert.empty() == o.pkcs11Cert.empty())
            throw PackError("", 0,
                            "PKCS#11 signing needs the certificate: --sign-cert FILE or --pkcs11-cert URI (one of them)");
        if (!o.key.empty())
            throw PackError("", 0, "--sign-key names a key file; with PKCS#11 the key is --pkcs11-key URI");
        CheckReadable(o.pkcs11Module, "--pkcs11-module");
        CheckTokenUri(o.pkcs11Key, "--pkcs11-key");
        if (!o.pkcs11Cert.empty()) CheckTokenUri(o.pkcs11Cert, "--pkcs11-cert");
    } else if (byFile && (o.cert.empty() || o.key.empty())) {
        throw PackError("", 0, "a certificate file and a key file go together: give --sign-cert and --sign-key");
    }
    if (!o.cert.empty()) CheckReadable(o.cert, "--sign-cert");
    if (!o.key.empty()) CheckReadable(o.key, "--sign-key");
    if (byPkcs12) CheckReadable(o.pkcs12, "--pkcs12");
    if (!o.chain.empty()) CheckReadable(o.chain, "--sign-chain");
    if (!o.timestamp.empty() && o.timestamp.rfind("http://", 0) != 0 && o.timestamp.rfind("https://", 0) != 0)
        throw PackError("", 0, "--timestamp must be an http:// or https:// URL of an RFC 3161 timestamp server");

    if (!o.passFile.empty() && !o.passEnv.empty())
        throw PackError("", 0, "give the password one way: --pass-file or --pass-env");
    if (!o.passFile.empty()) {
        password_ = ReadPasswordFile(o.passFile);
        hasPassword_ = true;
    } else if (!o.passEnv.empty()) {
        const char* value = getenv(o.passEnv.c_str());
        if (!value)
            throw PackError("", 0, "--pass-env names the environment variable " + o.passEnv +
                                       ", which is not set; set it to the password");
        password_ = value;
        hasPassword_ = true;
    }
    if (password_.size() > kMaxPassword) throw PackError("", 0, "the password is longer than 4096 bytes");

    program_ = FindOnPath("osslsigncode");
    if (program_.empty())
        throw PackError("", 0, "osslsigncode, which signs for vnpack, was not found on PATH; install it (Debian: "
                               "apt-get install osslsigncode)");
    // Absolute paths: a relative name beginning with "-" would read as an option.
    for (fs::path* p : {&o.cert, &o.key, &o.pkcs12, &o.pkcs11Module, &o.chain}) *p = Absolute(*p);
}

void Signer::SignFile(const fs::path& in, const fs::path& out, const std::string& shown) const {
    const SigningOptions& o = options_;
    std::vector<std::string> args = {"sign", "-h", "sha256"};
    auto add = [&args](const char* option, const std::string& value) {
        if (value.empty()) return;
        args.push_back(option);
        args.push_back(value);
    };
    if (!o.pkcs11Module.empty()) {
        add("-pkcs11module", PathToUtf8(o.pkcs11Module));
        add("-pkcs11cert", o.pkcs11Cert);
        add("-certs", PathToUtf8(o.cert));
        add("-key", o.pkcs11Key);
    } else {
        add("-pkcs12", PathToUtf8(o.pkcs12));
        add("-certs", PathToUtf8(o.cert));
        add("-key", PathToUtf8(o.key));
    }
    // The password travels through a pipe: on the command line every user
    // could read it.
    if (hasPassword_) add("-readpass", "/dev/stdin");
    add("-ac", PathToUtf8(o.chain));
    add("-n", o.description);
    add("-i", o.url);
    add("-ts", o.timestamp);
    add("-in", PathToUtf8(fs::absolute(in)));
    add("-out", PathToUtf8(fs::absolute(out)));

    ChildResult r = RunChild(program_, args, password_);
    std::error_code ec;
    if (r.startError != 0)
        throw PackError(shown, 0, "cannot start " + program_ + ": " + strerror(r.startError) +
                                      "; is osslsigncode installed (apt-get install osslsigncode)?");
    if (r.exitCode != 0 || !fs::is_regular_file(out, ec)) {
        fs::remove(out, ec);
        throw PackError(shown, 0, "osslsigncode could not sign it: " + Hint(r.output) + Indented(r.output));
    }
    // The signature must have been appended and nothing else changed: the
    // payload still ends just before the certificate table, whole.
    try {
        if (!SealedExecutable(out).IsSigned()) throw PackError(shown, 0, "osslsigncode added no signature");
    } catch (const PackError& e) {
        fs::remove(out, ec);
        throw PackError(shown, 0, "osslsigncode's signed program is not as expected: " + e.Format());
    }
}

std::vector<uint8_t> Signer::SignBytes(const std::vector<uint8_t>& program, const WorkFolder& work,
                                       const std::string& shown) const {
    fs::path in = work.File("unsigned.exe"), out = work.File("signed.exe");
    WriteWholeFile(in, program, PathToUtf8(in));
    SignFile(in, out, shown);
    std::vector<uint8_t> bytes = ReadWholeFile(out, PathToUtf8(out));
    std::error_code ec;
    fs::remove(in, ec);
    fs::remove(out, ec);
    return bytes;
}

const PackedMember& FindUninstaller(const SealedExecutable& setup, const fs::path& extracted) {
    const PackedMember* found = nullptr;
    std::vector<uint8_t> foundBytes;
    for (const PackedMember& m : setup.Members()) {
        std::vector<uint8_t> head = setup.Unpack(m, kHeaderBytes);
        Pe::Headers h;
        if (!Pe::ParseHeaders(head.data(), head.size(), &h)) continue;
        std::vector<uint8_t> bytes = setup.Unpack(m);
        WriteWholeFile(extracted, bytes, PathToUtf8(extracted));
        try {
            SealedExecutable program(extracted);
            if (program.Trailer().mode != Zip::kModeLauncher) continue;
            bool trees = true;
            for (const char* name : kTreeNames) {
                const PackedMember* tree = program.Find(name);
                if (!tree) {
                    trees = false;
                    break;
                }
                std::vector<uint8_t> data = program.Unpack(*tree);
                VN::MemoryStream stream;
                stream.Write(data.data(), static_cast<uint32_t>(data.size()));
                stream.Seek(0, VN::SeekBegin);
                DataNode node;
                trees = trees && node.ReadFrom(stream);
            }
            if (!trees) continue;
        } catch (const PackError&) {
            continue;  // an application's own program, not an uninstaller
        }
        if (found)
            throw PackError(setup.Name(), 0, "has two members that are uninstallers, '" + found->record.name +
                                                 "' and '" + m.record.name + "'; vnpack cannot tell which is the setup's");
        found = &m;
        foundBytes = std::move(bytes);
    }
    if (!found)
        throw PackError(setup.Name(), 0,
                        "has no uninstaller member (a Windows program with a launcher trailer and the three "
                        "trees); is it a setup built by vnpack?");
    WriteWholeFile(extracted, foundBytes, PathToUtf8(extracted));
    return *found;
}

void SignSetup(const fs::path& setupPath, const fs::path& output, const Signer& signer) {
    std::string outName = PathToUtf8(output);
    WorkFolder work(output);
    fs::path unsignedSetup = work.File("setup.exe");
    {
        SealedExecutable setup(setupPath);
        if (setup.IsSigned())
            throw PackError(setup.Name(), 0, "is signed already; 'vnpack unsign' it first to sign it anew");
        fs::path uninstaller = work.File("uninstaller.exe");
        const PackedMember& member = FindUninstaller(setup, uninstaller);
        if (SealedExecutable(uninstaller).IsSigned())
            throw PackError(setup.Name(), 0, "has a signed uninstaller already; 'vnpack unsign' it first");
        fs::path signedUninstaller = work.File("uninstaller-signed.exe");
        signer.SignFile(uninstaller, signedUninstaller, setup.Name() + ": uninstaller '" + member.record.name + "'");
        std::vector<uint8_t> bytes = ReadWholeFile(signedUninstaller, PathToUtf8(signedUninstaller));
        FILE* f = OpenFile(unsignedSetup, "w+b");
        if (!f) throw PackError(PathToUtf8(unsignedSetup), 0, "cannot create the file");
        std::unique_ptr<FILE, int (*)(FILE*)> closer(f, fclose);
        FileSink sink(f, outName);
        RewriteExecutable(setup, &member, bytes, sink, outName);
        if (fclose(closer.release()) != 0) throw PackError(outName, 0, "cannot write the file (disk full?)");
    }
    fs::path signedSetup = work.File("setup-signed.exe");
    signer.SignFile(unsignedSetup, signedSetup, outName);
    GiveDefaultPermissions(signedSetup);
    MoveIntoPlace(signedSetup, output);
}

void UnsignSetup(const fs::path& setupPath, const fs::path& output) {
    std::string outName = PathToUtf8(output);
    WorkFolder work(output);
    TempOutput out(output);
    {
        SealedExecutable setup(setupPath);
        fs::path uninstaller = work.File("uninstaller.exe");
        const PackedMember& member = FindUninstaller(setup, uninstaller);
        SealedExecutable program(uninstaller);
        FileSink sink(out.File(), outName);
        if (program.IsSigned()) {
            MemorySink plain;
            RewriteExecutable(program, nullptr, {}, plain, outName);
            RewriteExecutable(setup, &member, plain.Bytes(), sink, outName);
        } else {
            // Kept packed as it is: a setup made by the Windows vnpack was
            // deflated by zlib, and deflating it again here would differ.
            RewriteExecutable(setup, nullptr, {}, sink, outName);
        }
    }
    out.Commit();
}

}  // namespace vnpack
