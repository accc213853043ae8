// Reading a whole file into memory, for the loaders that decode pictures and
// sounds from bytes. The error names the file, so callers can pass it on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rd {

bool ReadFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error);

}  // namespace rd
