// winget.h -- a winget manifest set (version, installer, default locale) for a built setup
#pragma once

#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"

namespace vnpack {

struct WingetOptions {
    fs::path setup;
    fs::path outputDir;
    std::string id;                // PackageIdentifier, "Publisher.Product"
    std::string installerUrl;      // where users download exactly this file
    std::string publisher;         // default: the entry's Publisher
    std::string packageName;       // default: the entry's DisplayName
    std::string license;           // required
    std::string shortDescription;  // required
    std::string locale = "en-US";
};

struct WingetResult {
    std::vector<fs::path> files;  // version, installer, default locale
    std::vector<std::string> notes;
};

// Reads the setup's settings and writes the three manifests into the
// output folder. The installer's SHA-256 is of the file as it is: sign
// first. Throws PackError.
WingetResult WriteWingetManifests(const WingetOptions& options);

// The two patterns of winget's schema that users type by hand; "" when the
// text matches, else what is wrong.
std::string CheckPackageIdentifier(const std::string& id);
std::string CheckPackageVersion(const std::string& version);

// A YAML scalar for `text`: plain where YAML reads it back as the same
// string, single-quoted otherwise (so "2.1" stays a string, not a number).
std::string YamlString(const std::string& text);

}  // namespace vnpack
