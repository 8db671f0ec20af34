// fake_platform.cpp -- the system services of the setup start, in memory
#include "tests/setup/fake_platform.h"

#include "engine/platform.h"

namespace {

using RegistryKey = std::tuple<uint32_t, VN::WString, VN::WString>;
std::map<RegistryKey, VN::WString> g_registry;
std::map<uint32_t, VN::WString> g_folders;
std::vector<VN::WString> g_started;

}  // namespace

namespace fake_platform {

void Reset() {
    g_registry.clear();
    g_folders.clear();
    g_started.clear();
}

void SetRegistryString(uint32_t root, const VN::WString& key, const VN::WString& name, const VN::WString& value) {
    g_registry[{root, key, name}] = value;
}

void SetShellFolder(uint32_t csidl, const VN::WString& path) { g_folders[csidl] = path; }

const std::vector<VN::WString>& StartedPrograms() { return g_started; }

}  // namespace fake_platform

namespace platform {

std::optional<VN::WString> ReadRegistryString(uint32_t root, const VN::WString& key, const VN::WString& name) {
    auto it = g_registry.find({root, key, name});
    if (it == g_registry.end()) return std::nullopt;
    return it->second;
}

VN::WString GetShellFolder(uint32_t csidl) {
    auto it = g_folders.find(csidl);
    return it == g_folders.end() ? VN::WString() : it->second;
}

void StartProgram(const VN::WString& path) { g_started.push_back(path); }

}  // namespace platform
