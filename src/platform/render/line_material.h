// Named line materials: small JSON files under content/ that give lines a
// shared look by resource path, so every path drawing (and any later line)
// takes its colour from one file a designer can retint. A LineRenderer names
// one in its `material` field; the line's colour is then its own `color`
// times the material's. Lines are not lit and DrawLine takes a colour only,
// so that is all a line material holds:
//
//   { "comment": "optional", "color": [r, g, b, a] }     components 0 to 1
//
// A material file may be at most 64 KiB. The resource cache
// (Resources::LoadMaterial) reads each file once and keeps the material for
// the engine's life; this file only parses.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <glm/vec4.hpp>

namespace rd {

struct LineMaterial {
  glm::vec4 color{1};
};

// Parses the text of a material file; `where` (the file name) starts every
// error, in the form "FILE: PATH: expected WHAT, found WHAT".
bool ParseLineMaterial(std::string_view text, const std::string& where, LineMaterial& out, std::string* error);

// Reads and parses a whole material file (at most 64 KiB, checked before
// reading); the error names the file.
bool ReadLineMaterialFile(const std::filesystem::path& file, LineMaterial& out, std::string* error);

}  // namespace rd
