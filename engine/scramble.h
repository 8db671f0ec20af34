// scramble.h -- the key-less byte permutation of scrambled payload files
#pragma once

#include <cstdint>

// Swaps byte i with byte size-1-i for every even i below size/2. The swaps
// are disjoint, so one call undoes the other: the packager scrambles and the
// setup program unscrambles with the same routine. The length never changes;
// 0 and 1 byte buffers stay as they are.
void ScrambleBytes(uint8_t* data, uint32_t size);
