// fake_platform.h -- an in-memory registry and shell folders for native tests of the setup start
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "tree/text_convert.h"

namespace fake_platform {

void Reset();
void SetRegistryString(uint32_t root, const VN::WString& key, const VN::WString& name, const VN::WString& value);
void SetShellFolder(uint32_t csidl, const VN::WString& path);
// Programs started, in order.
const std::vector<VN::WString>& StartedPrograms();

}  // namespace fake_platform
