// project_template.h -- vnpack init: a new project folder that builds at once
#pragma once

#include <string>
#include <vector>

#include "tools/vnpack/host_files.h"

namespace vnpack {

// Words of the licence init writes; a build warns while a licence holds them.
inline constexpr char kLicensePlaceholderMark[] = "placeholder licence written by vnpack init";

struct InitOptions {
    fs::path dir;           // made when missing; must be empty
    std::string name;       // the product's name
    std::string publisher;  // empty: the name
    fs::path executable;    // copied into files/
};

// Writes project.toml, lang/en.toml, license/en.rtf and files/<executable>,
// then reads the project back as a build would. Returns the files written,
// relative to the folder. Throws PackError and leaves nothing behind.
std::vector<std::string> InitProject(const InitOptions& options);

}  // namespace vnpack
