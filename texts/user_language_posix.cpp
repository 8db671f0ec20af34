// user_language_posix.cpp -- native builds have no Windows language setting
#include "texts/language_pack.h"

std::optional<VN::WString> ReadUserLanguageAbbreviation() { return std::nullopt; }
