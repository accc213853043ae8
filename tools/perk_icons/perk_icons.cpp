// Draws the perk window's icons (content/Textures/PerkIcons/*.png): one
// glyph per perk family on a rounded tile coloured by the family's group,
// each in three states, normal, unavailable (grey, darkened) and unlocked
// (a bright rim). The glyphs are unions of a few distance-field shapes, so
// edges are anti-aliased without any drawing library; the PNG encoder is
// stb's (libstb-dev, which the game uses already). The output is
// deterministic: running it twice leaves git with nothing to commit.
//
//   perk_icons DIR          writes every icon into DIR
//   perk_icons --list       prints the icon names in perkIconList order
//   perk_icons --energy F   writes the energy's icon (the ability list's
//                           resource) to F
//
// The order of kGlyphs is the order of perkIconList in
// content/PrefabList/IconList.json (three entries per glyph: normal,
// unavailable, unlocked), which the catalogue's icon indexes refer to; add
// new glyphs at the end only.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "sdf_shapes.h"

namespace {

using namespace icons;

constexpr int kSize = 32;

// The perk window's groups and their tile colours.
constexpr Rgb kTowers{0.22f, 0.40f, 0.62f};
constexpr Rgb kEconomy{0.70f, 0.52f, 0.12f};
constexpr Rgb kLife{0.66f, 0.18f, 0.20f};
constexpr Rgb kEnergy{0.10f, 0.55f, 0.58f};
constexpr Rgb kAbilities{0.45f, 0.24f, 0.62f};

struct Glyph {
  const char* name;
  Rgb tile;
  std::vector<Shape> shapes;
};

const std::vector<Glyph>& Glyphs() {
  // Process lifetime: built on first use, read by both commands.
  static const std::vector<Glyph> glyphs = {
      {"tower_new", kTowers,
       {Box(-0.55f, -0.65f, 0.05f, 0.25f), Box(-0.6f, 0.25f, -0.45f, 0.5f), Box(-0.32f, 0.25f, -0.18f, 0.5f),
        Box(-0.05f, 0.25f, 0.1f, 0.5f), Seg(0.5f, 0.05f, 0.5f, 0.65f, 0.16f), Seg(0.2f, 0.35f, 0.8f, 0.35f, 0.16f)}},
      {"tower_level", kTowers,
       {Seg(-0.5f, -0.35f, 0.0f, 0.05f, 0.18f), Seg(0.0f, 0.05f, 0.5f, -0.35f, 0.18f),
        Seg(-0.5f, 0.15f, 0.0f, 0.55f, 0.18f), Seg(0.0f, 0.55f, 0.5f, 0.15f, 0.18f)}},
      {"tower_hp", kTowers, {Box(-0.15f, -0.55f, 0.15f, 0.55f), Box(-0.55f, -0.15f, 0.55f, 0.15f)}},
      {"tower_attack", kTowers,
       {Seg(-0.5f, -0.5f, 0.45f, 0.45f, 0.16f), Tri(0.6f, 0.6f, 0.2f, 0.5f, 0.5f, 0.2f),
        Seg(-0.55f, -0.2f, -0.2f, -0.55f, 0.14f)}},
      {"tower_defence", kTowers,
       {Box(-0.5f, -0.05f, 0.5f, 0.6f), Tri(-0.5f, 0.02f, 0.5f, 0.02f, 0.0f, -0.7f)}},
      {"tower_critical", kTowers,
       {Tri(0.0f, 0.7f, -0.2f, 0.0f, 0.2f, 0.0f), Tri(0.0f, -0.7f, -0.2f, 0.0f, 0.2f, 0.0f),
        Tri(0.7f, 0.0f, 0.0f, 0.2f, 0.0f, -0.2f), Tri(-0.7f, 0.0f, 0.0f, 0.2f, 0.0f, -0.2f), Circle(0, 0, 0.22f)}},
      {"tower_range", kTowers, {Circle(0, 0, 0.14f), Ring(0, 0, 0.38f, 0.1f), Ring(0, 0, 0.62f, 0.1f)}},
      {"tower_stun", kTowers,
       {Tri(0.15f, 0.7f, -0.45f, -0.05f, 0.05f, -0.05f), Tri(-0.15f, -0.7f, 0.45f, 0.05f, -0.05f, 0.05f)}},
      {"tower_slow", kTowers,
       {Seg(0, -0.65f, 0, 0.65f, 0.12f), Seg(-0.56f, -0.32f, 0.56f, 0.32f, 0.12f),
        Seg(-0.56f, 0.32f, 0.56f, -0.32f, 0.12f), Circle(0, 0, 0.16f)}},
      {"cost_cut", kEconomy,
       {Ring(-0.1f, 0.1f, 0.45f, 0.14f), Circle(-0.1f, 0.1f, 0.18f), Box(0.2f, -0.72f, 0.75f, -0.5f)}},
      {"resource", kEconomy,
       {Box(-0.5f, -0.6f, 0.5f, -0.35f), Box(-0.45f, -0.25f, 0.55f, 0.0f), Box(-0.55f, 0.1f, 0.45f, 0.35f),
        Box(-0.45f, 0.45f, 0.5f, 0.7f)}},
      {"resource_gain", kEconomy,
       {Ring(-0.2f, -0.1f, 0.4f, 0.14f), Seg(0.5f, -0.2f, 0.5f, 0.55f, 0.14f),
        Tri(0.5f, 0.75f, 0.28f, 0.45f, 0.72f, 0.45f)}},
      {"life_heart", kLife,
       {Circle(-0.25f, 0.2f, 0.3f), Circle(0.25f, 0.2f, 0.3f), Tri(-0.54f, 0.1f, 0.54f, 0.1f, 0.0f, -0.6f)}},
      {"life_regen", kLife,
       {Circle(-0.32f, 0.25f, 0.22f), Circle(0.02f, 0.25f, 0.22f), Tri(-0.53f, 0.17f, 0.23f, 0.17f, -0.15f, -0.35f),
        Seg(0.5f, -0.7f, 0.5f, -0.1f, 0.14f), Seg(0.2f, -0.4f, 0.8f, -0.4f, 0.14f)}},
      {"energy", kEnergy,
       {Ring(0, 0, 0.6f, 0.12f), Tri(0.1f, 0.5f, -0.3f, -0.05f, 0.05f, -0.05f),
        Tri(-0.1f, -0.5f, 0.3f, 0.05f, -0.05f, 0.05f)}},
      {"energy_gain", kEnergy,
       {Tri(0.05f, 0.7f, -0.35f, -0.05f, 0.0f, -0.05f), Tri(-0.15f, -0.6f, 0.25f, 0.05f, -0.1f, 0.05f),
        Seg(0.55f, -0.6f, 0.55f, 0.1f, 0.14f), Tri(0.55f, 0.35f, 0.33f, 0.05f, 0.77f, 0.05f)}},
      {"ability_new", kAbilities,
       {Tri(0.0f, 0.75f, -0.18f, 0.0f, 0.18f, 0.0f), Tri(0.0f, -0.75f, -0.18f, 0.0f, 0.18f, 0.0f),
        Tri(0.75f, 0.0f, 0.0f, 0.18f, 0.0f, -0.18f), Tri(-0.75f, 0.0f, 0.0f, 0.18f, 0.0f, -0.18f),
        Seg(-0.4f, -0.4f, 0.4f, 0.4f, 0.1f), Seg(-0.4f, 0.4f, 0.4f, -0.4f, 0.1f)}},
      {"ability_cost", kAbilities,
       {Circle(-0.1f, 0.15f, 0.42f), Box(0.15f, -0.72f, 0.75f, -0.5f)}},
      {"ability_cooldown", kAbilities,
       {Ring(0, 0, 0.55f, 0.12f), Seg(0, 0, 0, 0.38f, 0.12f), Seg(0, 0, 0.3f, -0.15f, 0.12f)}},
  };
  return glyphs;
}

enum class State { Normal, Unavailable, Unlocked };


std::vector<uint8_t> Draw(const Glyph& g, State state) {
  const float pixel = 2.0f / kSize;
  std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      const float x = -1 + (static_cast<float>(px) + 0.5f) * pixel;
      const float y = 1 - (static_cast<float>(py) + 0.5f) * pixel;  // rows top to bottom
      const float tile = Coverage(Distance(Box(-0.78f, -0.78f, 0.78f, 0.78f), x, y) - 0.14f, pixel);
      float mark = 1;
      for (const Shape& s : g.shapes) mark = std::min(mark, Distance(s, x, y));
      const float ink = Coverage(mark, pixel);
      // The rim: a band just inside the tile's edge.
      const float edge = Distance(Box(-0.78f, -0.78f, 0.78f, 0.78f), x, y) - 0.14f;
      const float rim = state == State::Unlocked ? Coverage(std::fabs(edge + 0.07f) - 0.06f, pixel) : 0.0f;
      Rgb base = g.tile;
      Rgb fore{0.96f, 0.96f, 0.94f};
      if (state == State::Unavailable) {
        const float grey = 0.3f * base.r + 0.59f * base.g + 0.11f * base.b;
        base = {grey * 0.6f, grey * 0.6f, grey * 0.6f};
        fore = {0.55f, 0.55f, 0.55f};
      }
      // A soft top-to-bottom shade gives the flat tile some depth.
      const float shade = 0.85f + 0.15f * (y + 1) * 0.5f;
      Rgb c{base.r * shade, base.g * shade, base.b * shade};
      c = {c.r + (fore.r - c.r) * ink, c.g + (fore.g - c.g) * ink, c.b + (fore.b - c.b) * ink};
      const Rgb gold{1.0f, 0.84f, 0.25f};
      c = {c.r + (gold.r - c.r) * rim, c.g + (gold.g - c.g) * rim, c.b + (gold.b - c.b) * rim};
      uint8_t* out = &rgba[(static_cast<size_t>(py) * kSize + px) * 4];
      out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
      out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
      out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
      out[3] = static_cast<uint8_t>(std::lround(tile * 255));
    }
  }
  return rgba;
}

// The energy's own icon, shown beside the resource counts: a bolt with a
// dark rim on a clear ground, in the energy group's teal, so that it never
// reads as the gold coin beside it.
std::vector<uint8_t> DrawEnergyBadge() {
  const float pixel = 2.0f / kSize;
  const std::vector<Shape> bolt = {Tri(0.2f, 0.9f, -0.5f, -0.08f, 0.08f, -0.08f),
                                   Tri(-0.2f, -0.9f, 0.5f, 0.08f, -0.08f, 0.08f)};
  const Rgb fill{0.35f, 0.92f, 0.95f}, rim{0.04f, 0.32f, 0.36f};
  std::vector<uint8_t> rgba(static_cast<size_t>(kSize) * kSize * 4);
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      const float x = -1 + (static_cast<float>(px) + 0.5f) * pixel;
      const float y = 1 - (static_cast<float>(py) + 0.5f) * pixel;
      float d = 1;
      for (const Shape& s : bolt) d = std::min(d, Distance(s, x, y));
      const float outer = Coverage(d - 0.12f, pixel);  // the rim reaches 0.12 beyond the bolt
      const float inner = Coverage(d, pixel);
      const Rgb c{rim.r + (fill.r - rim.r) * inner, rim.g + (fill.g - rim.g) * inner,
                  rim.b + (fill.b - rim.b) * inner};
      uint8_t* out = &rgba[(static_cast<size_t>(py) * kSize + px) * 4];
      out[0] = static_cast<uint8_t>(std::lround(c.r * 255));
      out[1] = static_cast<uint8_t>(std::lround(c.g * 255));
      out[2] = static_cast<uint8_t>(std::lround(c.b * 255));
      out[3] = static_cast<uint8_t>(std::lround(outer * 255));
    }
  }
  return rgba;
}

constexpr std::array<std::pair<State, const char*>, 3> kStates = {
    {{State::Normal, ""}, {State::Unavailable, "_unavailable"}, {State::Unlocked, "_unlocked"}}};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--energy") {
    stbi_write_png_compression_level = 9;
    const std::vector<uint8_t> rgba = DrawEnergyBadge();
    if (!stbi_write_png(argv[2], kSize, kSize, 4, rgba.data(), kSize * 4)) {
      std::fprintf(stderr, "perk_icons: could not write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: perk_icons DIR | --list | --energy FILE\n");
    return 2;
  }
  const std::string arg = argv[1];
  // The strongest deflate setting: the icons are written once and shipped,
  // so a smaller file is worth the extra time.
  stbi_write_png_compression_level = 9;
  for (const Glyph& g : Glyphs()) {
    for (const auto& [state, suffix] : kStates) {
      const std::string name = std::string(g.name) + suffix;
      if (arg == "--list") {
        std::printf("%s\n", name.c_str());
        continue;
      }
      const std::vector<uint8_t> rgba = Draw(g, state);
      const std::string file = arg + "/" + name + ".png";
      if (!stbi_write_png(file.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4)) {
        std::fprintf(stderr, "perk_icons: could not write %s\n", file.c_str());
        return 1;
      }
    }
  }
  return 0;
}
