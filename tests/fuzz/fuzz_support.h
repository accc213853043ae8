// What every reader harness shares: the invariant checks that route a broken
// one to the installed ViolationHandler, the work folder the readers write
// into (the XDG variables point there too, so nothing reaches the user's
// data or state folders) and one headless engine over that folder's content
// root. The harnesses are the only users; no game code includes this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace rd {
class Engine;
}

namespace rd::fuzz {

// Reports `what` for `target` when `holds` is false.
void Expect(bool holds, std::string_view target, const std::string& what);
// A refusal must say why and, when the reader was given a file name, where.
void ExpectReason(std::string_view target, const std::string& error, std::string_view fileName = {});

inline std::string_view AsText(std::span<const uint8_t> input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// The work folder, made on first use and removed at a normal exit (a crash
// leaves it for whoever reproduces the input).
const std::filesystem::path& WorkDir();
// Writes `input` to WorkDir() / relative, creating folders; returns the path.
std::filesystem::path WriteInput(const std::filesystem::path& relative, std::span<const uint8_t> input);
// A headless engine whose content root is WorkDir() / "content".
Engine& FuzzEngine();

}  // namespace rd::fuzz
