// Runs the game program as a player or a script would, for the tests of its
// command line: the output (stdout and stderr together) and the exit code,
// a per-process scratch folder for dumps and screenshots, and the dump read
// back as a value. Nothing here knows what a test expects of the program.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/file_bytes.h"
#include "platform/core/value.h"

namespace rd::test {

struct ProgramRun {
  int code = -1;  // the exit status; -1 when the program could not run or was killed
  std::string output;
};

// The game program with `args` after its name.
inline ProgramRun RunProgram(const std::string& args) {
  // Appended rather than summed: GCC 12 misreads the inlined sum of a
  // short literal and a long string as an out-of-bounds copy.
  std::string cmd = REDOUBT_BINARY;
  cmd.append(" ").append(args).append(" 2>&1");
  ProgramRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// `name` in a scratch folder of this test process.
inline std::filesystem::path TempFile(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("redoubt-apps-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

inline Value ReadDump(const std::filesystem::path& file) {
  std::string text;
  std::string error;
  Value v;
  EXPECT_TRUE(ReadFileText(file, text, &error)) << error;
  EXPECT_TRUE(ParseJson(text, v, error)) << error;
  return v;
}

}  // namespace rd::test
