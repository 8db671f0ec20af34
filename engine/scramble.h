// scramble.h -- the key-less byte permutation of scrambled payload files
#pragma once

#include <cstdint>
#include <vector>

#include "tree/text_convert.h"

// Swaps byte i with byte size-1-i for every even i below size/2. The swaps
// are disjoint, so one call undoes the other: the packager scrambles and the
// setup program unscrambles with the same routine. The length never changes;
// 0 and 1 byte buffers stay as they are.
void ScrambleBytes(uint8_t* data, uint32_t size);

// Whether a file is stored scrambled: the extension of its name as
// ExtensionOf finds it equals one of `extensions` with A-Z folded. The
// packager scrambles and the setup unscrambles by this one rule, so they
// cannot disagree about a file (a file scrambled and not unscrambled, or
// the other way round, arrives garbled).
bool HasScrambledExtension(const VN::WString& name, const std::vector<VN::WString>& extensions);
