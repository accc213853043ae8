// Reading a whole file into memory: bytes for the loaders that decode
// pictures and sounds, text for the content, skin and journal readers. The
// error names the file, so callers can pass it on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rd {

bool ReadFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error);
bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string* error);

}  // namespace rd
