/*
 * Loads a file whole into a byte vector or a string, replacing the previous content, and reports
 * failure through the return value plus an optional message.
 */
#include "platform/file_bytes.h"

#include <fstream>
#include <iterator>

namespace rd {

bool ReadFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  // On this path `out` still holds what the caller passed in.
  if (!in) {
    if (error) *error = file.string() + ": cannot open";
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = file.string() + ": read failed";
    return false;
  }
  return true;
}

bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string* error) {
  // Binary mode for text too, so CR LF pairs arrive unconverted.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file.string() + ": cannot be read";
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = file.string() + ": read failed";
    return false;
  }
  return true;
}

}  // namespace rd
