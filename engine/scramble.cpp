// scramble.cpp -- the key-less byte permutation of scrambled payload files
#include "engine/scramble.h"

#include "tree/path_text.h"

void ScrambleBytes(uint8_t* data, uint32_t size) {
    uint32_t half = size / 2;
    for (uint32_t i = 0; i < half; i += 2) {
        uint32_t j = size - 1 - i;
        uint8_t t = data[i];
        data[i] = data[j];
        data[j] = t;
    }
}

bool HasScrambledExtension(const VN::WString& name, const std::vector<VN::WString>& extensions) {
    VN::WString extension = ExtensionOf(name);
    if (extension.empty()) return false;
    for (const VN::WString& listed : extensions)
        if (VN::EqualIgnoringAsciiCase(extension, listed)) return true;
    return false;
}
