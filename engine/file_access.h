// file_access.h -- positioned reads through an open file handle
#pragma once

#include <cstdint>

#include "tree/file_stream.h"

namespace VN {

// Reads exactly `count` bytes at the absolute `offset`. False when the
// handle is not usable or fewer bytes are there. The handle's file position
// may move: callers never rely on it.
bool ReadFileAt(FileHandle file, uint64_t offset, void* data, uint32_t count);

// False when the handle is not usable.
bool GetFileLength(FileHandle file, uint64_t* length);

}  // namespace VN
