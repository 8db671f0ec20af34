// signing.h -- Authenticode signatures through osslsigncode: the signer, and signing and unsigning finished setups
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"

namespace vnpack {

class SealedExecutable;
struct PackedMember;

// Where the key comes from, and what the signature carries. Exactly one key
// source: a certificate and key file, a PKCS#12 file, or a PKCS#11 module
// with a key URI (and the certificate from a file or the token). Secrets are
// never options: a password or PIN is read from a file or an environment
// variable and handed to osslsigncode through a pipe.
struct SigningOptions {
    fs::path cert;            // certificate file, PEM or DER (may hold the chain)
    fs::path key;             // key file, PEM or DER
    fs::path pkcs12;          // certificate and key in one PKCS#12 file
    fs::path pkcs11Module;    // the token's PKCS#11 module (a shared library)
    std::string pkcs11Key;    // "pkcs11:..." URI of the key on the token
    std::string pkcs11Cert;   // "pkcs11:..." URI of the certificate on the token
    fs::path passFile;        // the password (or PIN): the file's first line
    std::string passEnv;      // ... or the value of this environment variable
    fs::path chain;           // further certificates to include (intermediates)
    std::string timestamp;    // RFC 3161 timestamp server URL
    std::string description;  // shown by Windows as the program's name
    std::string url;          // shown by Windows as the publisher's web page

    bool NamesKey() const;
    // True when any option is given (a signature is asked for).
    bool Any() const;
    // `over` wins: its key source replaces this one's as a whole (a key file
    // and a token never mix), every other option one by one.
    SigningOptions OverriddenBy(const SigningOptions& over) const;
};

// Runs osslsigncode. Made once per run: it checks the options, finds
// osslsigncode and reads the password before anything is built.
class Signer {
public:
    // Throws PackError telling what is missing or wrong.
    explicit Signer(const SigningOptions& options);

    // Signs the program `in` into `out` (a new file); errors name `shown`.
    void SignFile(const fs::path& in, const fs::path& out, const std::string& shown) const;
    // Signs a program held in memory, through files in `work`.
    std::vector<uint8_t> SignBytes(const std::vector<uint8_t>& program, const WorkFolder& work,
                                   const std::string& shown) const;

private:
    SigningOptions options_;
    std::string program_;
    std::string password_;
    bool hasPassword_ = false;
};

// Signs an unsigned setup built by vnpack: its uninstaller member, which is
// written back into the payload, then the setup. `output` may be `setup`.
void SignSetup(const fs::path& setup, const fs::path& output, const Signer& signer);

// Removes the setup's signature and its uninstaller's: the result is byte for
// byte the unsigned build.
void UnsignSetup(const fs::path& setup, const fs::path& output);

// The member that is the setup's uninstaller, found by what it is: a
// Windows program whose trailer says launcher and whose payload holds the
// three trees. Its bytes are written to `extracted`.
const PackedMember& FindUninstaller(const SealedExecutable& setup, const fs::path& extracted);

}  // namespace vnpack
