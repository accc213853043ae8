#include "platform/core/file_bytes.h"

#include <fstream>
#include <iterator>

namespace rd {

namespace {

// `openError` differs by caller: the picture and sound loaders have always
// said "cannot open", the text readers "cannot be read", and both texts are
// what their callers pass on and their tests expect.
template <class Container>
bool ReadWhole(const std::filesystem::path& file, Container& out, std::string* error, const char* openError) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = file.string() + openError;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = file.string() + ": read failed";
    return false;
  }
  return true;
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& file, std::vector<uint8_t>& out, std::string* error) {
  return ReadWhole(file, out, error, ": cannot open");
}

bool ReadFileText(const std::filesystem::path& file, std::string& out, std::string* error) {
  return ReadWhole(file, out, error, ": cannot be read");
}

}  // namespace rd
