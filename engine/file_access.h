// file_access.h -- positioned reads through an open file handle, leaving its file position alone
#pragma once

#include <cstdint>

#include "tree/file_stream.h"

namespace VN {

// Reads exactly `count` bytes at the absolute `offset`. False when the
// handle is not usable or fewer bytes are there.
bool ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t count);

// False when the handle is not usable.
bool GetFileLength(FileHandle file, uint64_t* length);

}  // namespace VN
