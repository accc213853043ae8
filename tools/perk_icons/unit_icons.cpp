// Draws the level interface's pictures of the roster: one icon per tower
// template (content/Textures/TowerIcons, 64 x 64, the build menu's buttons),
// one per creep template (content/Textures/CreepIcons, 48 x 48, the wave
// preview's badges) and two per ability of the ability list
// (content/Textures/AbilityIcons, 64 x 64, normal and <Name>Unavailable, the
// greyed copy the ability bar shows while it cools down). Each is a few
// coloured layers of distance-field shapes (sdf_shapes.h) on a rounded tile,
// the colours taken from the unit's model so that a button and the thing it
// builds look alike. The energy's icon in the same folder is perk_icons'
// and is not written here. The output is deterministic: running it twice
// leaves git with nothing to commit.
//
//   unit_icons DIR       writes DIR/TowerIcons, DIR/CreepIcons, DIR/AbilityIcons
//   unit_icons --list    prints the file names it would write, one a line
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "sdf_shapes.h"

namespace {

using namespace icons;

constexpr int kTowerSize = 64;
constexpr int kCreepSize = 48;
constexpr int kAbilitySize = 64;

// One colour over the union of its shapes; layers paint in order, so a later
// layer in the tile's colour can cut a notch into an earlier one.
struct Layer {
  Rgb colour;
  std::vector<Shape> shapes;
};

struct Icon {
  const char* name;
  Rgb tile;
  Rgb outline;  // a band round the union of every layer, so the glyph reads on any tile
  std::vector<Layer> layers;
};

constexpr Rgb kWhite{0.96f, 0.96f, 0.94f};
constexpr Rgb kInk{0.08f, 0.08f, 0.10f};
constexpr Rgb kCream{0.92f, 0.90f, 0.84f};

// Outline width in tile units: about one pixel at the wave preview's 28 px
// (2 / 28 = 0.071), so it survives the smallest scaling.
constexpr float kOutline = 0.08f;

// A creep seen from the side, as the models are built: a body, a head in
// front, two visible legs. s scales about the tile's centre, dy lifts it.
std::vector<Layer> Critter(Rgb body, Rgb legs, Rgb head, float s = 1, float dy = 0) {
  const auto X = [s](float v) { return v * s; };
  const auto Y = [s, dy](float v) { return v * s + dy; };
  return {
      {legs,
       {Seg(X(-0.32f), Y(-0.1f), X(-0.36f), Y(-0.6f), 0.16f * s), Seg(X(0.2f), Y(-0.1f), X(0.24f), Y(-0.6f), 0.16f * s)}},
      {body, {RoundBox(X(-0.62f), Y(-0.3f), X(0.4f), Y(0.3f), 0.2f * s)}},
      {head, {Circle(X(0.5f), Y(0.22f), 0.24f * s)}},
      {kInk, {Circle(X(0.58f), Y(0.27f), 0.06f * s)}},
  };
}

template <typename T>
std::vector<T> Join(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Six spokes with a tick pair on each, the frost tower's and frost field's mark.
std::vector<Shape> Snowflake(float cx, float cy, float r, float w) {
  std::vector<Shape> out;
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) * 3.14159265f / 3 + 3.14159265f / 2;
    const float ca = std::cos(a), sa = std::sin(a);
    out.push_back(Seg(cx, cy, cx + r * ca, cy + r * sa, w));
    const float bx = cx + 0.6f * r * ca, by = cy + 0.6f * r * sa;
    for (float turn : {0.7f, -0.7f}) {
      const float ta = a + turn;
      out.push_back(Seg(bx, by, bx + 0.32f * r * std::cos(ta), by + 0.32f * r * std::sin(ta), w));
    }
  }
  out.push_back(Circle(cx, cy, w * 1.2f));
  return out;
}

// A teardrop flame standing on (cx, base); h is its height.
std::vector<Shape> Flame(float cx, float base, float h) {
  const float r = h * 0.34f;
  return {Circle(cx, base + r, r), Tri(cx - r * 0.96f, base + r * 1.25f, cx + r * 0.96f, base + r * 1.25f, cx + h * 0.08f, base + h)};
}

// A meteor falling from the upper left: a round head and a tapering tail.
std::vector<Layer> Meteor(float cx, float cy, float r) {
  return {
      {{1.0f, 0.55f, 0.15f},
       {Circle(cx, cy, r), Tri(cx - r * 0.7f, cy - r * 0.7f, cx + r * 0.7f, cy + r * 0.7f, cx - r * 2.2f, cy + r * 2.2f)}},
      {{1.0f, 0.9f, 0.4f}, {Circle(cx + r * 0.15f, cy - r * 0.15f, r * 0.55f)}},
  };
}

const std::vector<Icon>& Towers() {
  // Process lifetime: built on first use.
  static const std::vector<Icon> towers = {
      {"Cannon", {0.40f, 0.45f, 0.52f}, kCream,
       {{{0.2f, 0.21f, 0.24f}, {Seg(-0.3f, -0.15f, 0.5f, 0.38f, 0.34f), Seg(0.44f, 0.34f, 0.6f, 0.45f, 0.44f)}},
        {{0.62f, 0.46f, 0.30f}, {Circle(-0.22f, -0.32f, 0.32f)}},
        {{0.30f, 0.22f, 0.14f}, {Circle(-0.22f, -0.32f, 0.11f)}}}},
      {"MissileRack", {0.30f, 0.36f, 0.26f}, kInk,
       {{{0.88f, 0.88f, 0.82f},
         {Box(-0.42f, -0.4f, -0.14f, 0.3f), Box(0.14f, -0.4f, 0.42f, 0.3f), Tri(-0.58f, -0.62f, -0.42f, -0.62f, -0.42f, -0.2f),
          Tri(0.58f, -0.62f, 0.42f, -0.62f, 0.42f, -0.2f), Box(-0.36f, -0.6f, -0.2f, -0.4f), Box(0.2f, -0.6f, 0.36f, -0.4f)}},
        {{0.88f, 0.26f, 0.20f}, {Tri(-0.42f, 0.3f, -0.14f, 0.3f, -0.28f, 0.68f), Tri(0.14f, 0.3f, 0.42f, 0.3f, 0.28f, 0.68f)}}}},
      {"FrostTower", {0.20f, 0.38f, 0.58f}, {0.06f, 0.14f, 0.26f},
       {{{0.85f, 0.95f, 1.0f}, Snowflake(0, 0, 0.66f, 0.13f)}}},
      {"VenomTower", {0.18f, 0.26f, 0.14f}, {0.06f, 0.10f, 0.04f},
       {{{0.45f, 0.85f, 0.25f}, {Circle(0, -0.2f, 0.44f), Tri(-0.4f, -0.02f, 0.4f, -0.02f, 0, 0.72f)}},
        {{0.80f, 1.0f, 0.60f}, {Circle(-0.16f, -0.12f, 0.11f)}}}},
      {"BeamTower", {0.22f, 0.25f, 0.38f}, {0.06f, 0.07f, 0.14f},
       {{{0.4f, 0.95f, 1.0f}, {Seg(-0.45f, -0.45f, 0.7f, 0.7f, 0.3f)}},
        {{0.9f, 0.9f, 1.0f}, {Seg(-0.45f, -0.45f, 0.7f, 0.7f, 0.1f)}},
        {{0.6f, 0.65f, 0.8f}, {Circle(-0.45f, -0.45f, 0.28f)}},
        {{0.4f, 0.95f, 1.0f}, {Circle(-0.45f, -0.45f, 0.12f)}}}},
      {"LanceTower", {0.22f, 0.25f, 0.38f}, {0.10f, 0.04f, 0.12f},
       {{{1.0f, 0.6f, 1.0f}, {Ring(-0.12f, -0.12f, 0.3f, 0.1f)}},
        {{0.9f, 0.9f, 1.0f}, {Seg(-0.62f, -0.62f, 0.3f, 0.3f, 0.14f)}},
        {{1.0f, 0.45f, 1.0f}, {Tri(0.68f, 0.68f, 0.12f, 0.42f, 0.42f, 0.12f)}}}},
      {"PulseTower", {0.30f, 0.22f, 0.36f}, {0.10f, 0.06f, 0.12f},
       {{{1.0f, 0.6f, 1.0f}, {Circle(0, 0, 0.17f)}},
        {{0.9f, 0.5f, 0.9f}, {Ring(0, 0, 0.4f, 0.11f)}},
        {{0.75f, 0.42f, 0.78f}, {Ring(0, 0, 0.64f, 0.1f)}}}},
      {"Scorcher", {0.36f, 0.20f, 0.14f}, {0.12f, 0.05f, 0.03f},
       {{{1.0f, 0.55f, 0.15f}, Flame(0, -0.66f, 1.36f)}, {{1.0f, 0.9f, 0.35f}, Flame(0.02f, -0.6f, 0.78f)}}},
      {"Beacon", {0.22f, 0.28f, 0.24f}, {0.05f, 0.10f, 0.06f},
       {{{0.35f, 1.0f, 0.5f},
         {Tri(0.0f, 0.72f, -0.2f, 0.0f, 0.2f, 0.0f), Tri(0.0f, -0.72f, -0.2f, 0.0f, 0.2f, 0.0f),
          Tri(0.72f, 0.0f, 0.0f, 0.2f, 0.0f, -0.2f), Tri(-0.72f, 0.0f, 0.0f, 0.2f, 0.0f, -0.2f),
          Tri(0.42f, 0.42f, -0.1f, 0.1f, 0.1f, -0.1f), Tri(-0.42f, -0.42f, -0.1f, 0.1f, 0.1f, -0.1f),
          Tri(0.42f, -0.42f, 0.1f, 0.1f, -0.1f, -0.1f), Tri(-0.42f, 0.42f, 0.1f, 0.1f, -0.1f, -0.1f)}},
        {kWhite, {Circle(0, 0, 0.15f)}}}},
      {"Mint", {0.42f, 0.22f, 0.12f}, {0.16f, 0.07f, 0.03f},
       {{{0.55f, 0.25f, 0.15f}, {Box(-0.66f, 0.5f, 0.66f, 0.68f), Box(-0.1f, 0.3f, 0.1f, 0.52f)}},
        {{1.0f, 0.82f, 0.2f}, {Circle(0, -0.18f, 0.5f)}},
        {{0.78f, 0.58f, 0.08f}, {Ring(0, -0.18f, 0.34f, 0.08f), Box(-0.07f, -0.38f, 0.07f, 0.02f)}}}},
      {"Mine", {0.56f, 0.50f, 0.36f}, kInk,
       {{{0.75f, 0.70f, 0.2f},
         {Circle(0, 0.5f, 0.12f), Circle(0, -0.5f, 0.12f), Circle(0.5f, 0, 0.12f), Circle(-0.5f, 0, 0.12f)}},
        {{0.3f, 0.3f, 0.28f}, {Circle(0, 0, 0.44f)}},
        {{0.9f, 0.15f, 0.1f}, {Circle(0, 0, 0.17f)}}}},
      {"Barricade", {0.32f, 0.30f, 0.28f}, kInk,
       {{{0.72f, 0.70f, 0.64f},
         {Box(-0.66f, -0.62f, 0.66f, 0.14f), Box(-0.66f, 0.1f, -0.36f, 0.48f), Box(-0.15f, 0.1f, 0.15f, 0.48f),
          Box(0.36f, 0.1f, 0.66f, 0.48f)}},
        {{0.36f, 0.34f, 0.30f},
         {Seg(-0.66f, -0.24f, 0.66f, -0.24f, 0.07f), Seg(-0.2f, 0.14f, -0.2f, -0.24f, 0.07f),
          Seg(0.3f, 0.14f, 0.3f, -0.24f, 0.07f), Seg(0.05f, -0.24f, 0.05f, -0.62f, 0.07f),
          Seg(-0.45f, -0.24f, -0.45f, -0.62f, 0.07f), Seg(0.5f, -0.24f, 0.5f, -0.62f, 0.07f)}}}},
  };
  return towers;
}

// The wave preview's badges share one dark ground, so the creep's own colour
// is what tells them apart; the light outline keeps dark creeps visible on it.
constexpr Rgb kCreepTile{0.16f, 0.17f, 0.20f};

const std::vector<Icon>& Creeps() {
  // Process lifetime: built on first use.
  static const std::vector<Icon> creeps = {
      {"Basic", kCreepTile, kCream, Critter({0.86f, 0.34f, 0.22f}, {0.36f, 0.2f, 0.16f}, {0.96f, 0.78f, 0.36f})},
      {"Fast", kCreepTile, kCream,
       Join({{{0.9f, 0.45f, 0.1f}, {Tri(-0.5f, 0.18f, 0.1f, 0.18f, -0.42f, 0.62f)}}},
            Join(Critter({0.98f, 0.8f, 0.16f}, {0.2f, 0.16f, 0.1f}, {0.98f, 0.8f, 0.16f}, 0.9f, -0.05f),
                 {{{0.98f, 0.8f, 0.16f}, {Seg(-0.86f, 0.08f, -0.68f, 0.08f, 0.08f), Seg(-0.86f, -0.14f, -0.72f, -0.14f, 0.08f)}}}))},
      {"Armored", kCreepTile, kCream,
       Join(Critter({0.55f, 0.58f, 0.62f}, {0.22f, 0.23f, 0.25f}, {0.55f, 0.58f, 0.62f}),
            {{{0.34f, 0.37f, 0.41f}, {RoundBox(-0.66f, 0.14f, 0.36f, 0.48f, 0.12f)}},
             {{0.70f, 0.72f, 0.76f}, {Circle(-0.42f, 0.31f, 0.06f), Circle(-0.14f, 0.31f, 0.06f), Circle(0.14f, 0.31f, 0.06f)}}})},
      {"Shielded", kCreepTile, kCream,
       Join({{{0.75f, 0.95f, 1.0f}, {Ring(0, 0, 0.74f, 0.1f)}}},
            Critter({0.16f, 0.55f, 0.6f}, {0.1f, 0.25f, 0.3f}, {0.75f, 0.95f, 1.0f}, 0.72f, 0.02f))},
      {"Flying", kCreepTile, kInk,
       {{{0.45f, 0.68f, 0.95f},
         {Tri(-0.2f, 0.05f, 0.2f, 0.05f, -0.32f, 0.76f), Tri(-0.2f, -0.05f, 0.2f, -0.05f, -0.32f, -0.76f),
          Tri(-0.4f, 0, -0.74f, 0.24f, -0.74f, -0.24f)}},
        {{0.86f, 0.92f, 0.98f}, {Seg(-0.5f, 0, 0.36f, 0, 0.34f)}},
        {{0.98f, 0.7f, 0.3f}, {Circle(0.48f, 0, 0.18f)}}}},
      {"Boss", kCreepTile, kCream,
       Join(Critter({0.5f, 0.1f, 0.24f}, {0.2f, 0.06f, 0.1f}, {0.32f, 0.08f, 0.16f}, 1.0f, -0.08f),
            {{{1.0f, 0.8f, 0.25f},
              {Box(-0.5f, 0.28f, 0.2f, 0.42f), Tri(-0.5f, 0.4f, -0.3f, 0.4f, -0.5f, 0.7f),
               Tri(-0.26f, 0.4f, -0.04f, 0.4f, -0.15f, 0.74f), Tri(0.0f, 0.4f, 0.2f, 0.4f, 0.2f, 0.7f)}}})},
      {"Splitter", kCreepTile, kCream,
       {{{0.35f, 0.62f, 0.18f}, {Circle(-0.34f, -0.22f, 0.34f)}},
        {{0.38f, 0.68f, 0.2f}, {Circle(0.34f, -0.24f, 0.32f)}},
        {{0.42f, 0.72f, 0.22f}, {Circle(-0.26f, 0.3f, 0.32f)}},
        {{0.56f, 0.84f, 0.32f}, {Circle(0.28f, 0.28f, 0.3f)}},
        {{0.5f, 0.78f, 0.28f}, {Circle(0, 0, 0.36f)}},
        {{0.12f, 0.08f, 0.1f}, {Circle(-0.13f, 0.08f, 0.08f), Circle(0.13f, 0.08f, 0.08f)}}}},
      {"SplitterChild", kCreepTile, kCream,
       {{{0.62f, 0.88f, 0.36f}, {Circle(0, -0.06f, 0.46f)}},
        {{0.12f, 0.08f, 0.1f}, {Circle(0.06f, 0.06f, 0.13f)}},
        {kWhite, {Circle(0.1f, 0.1f, 0.04f)}}}},
      {"LoopRunner", kCreepTile, kCream,
       {{{0.86f, 0.22f, 0.72f}, {Circle(0, 0, 0.62f)}},
        {{0.3f, 0.95f, 0.95f},
         {Ring(0, 0, 0.48f, 0.08f), Seg(-0.44f, 0, 0.44f, 0, 0.12f), Seg(0, -0.44f, 0, 0.44f, 0.12f), Circle(0, 0, 0.17f)}}}},
  };
  return creeps;
}

// In the order of the ability list's IDs (content/PrefabList/PrefabListAbility.json).
const std::vector<Icon>& Abilities() {
  // Process lifetime: built on first use.
  static const Rgb repairTile{0.18f, 0.44f, 0.30f};
  static const std::vector<Icon> abilities = {
      {"FireStrike", {0.62f, 0.22f, 0.10f}, {0.22f, 0.06f, 0.02f}, Meteor(0.2f, -0.2f, 0.32f)},
      {"FrostField", {0.16f, 0.36f, 0.62f}, {0.04f, 0.10f, 0.22f},
       {{{0.62f, 0.82f, 0.96f}, {RoundBox(-0.72f, -0.7f, 0.72f, -0.46f, 0.1f)}},
        {{0.85f, 0.95f, 1.0f}, Snowflake(0, 0.12f, 0.5f, 0.12f)}}},
      {"Shock", {0.36f, 0.26f, 0.58f}, {0.12f, 0.06f, 0.22f},
       {{{1.0f, 0.92f, 0.35f},
         {Tri(0.18f, 0.78f, -0.46f, -0.06f, 0.08f, -0.06f), Tri(-0.18f, -0.78f, 0.46f, 0.06f, -0.08f, 0.06f)}}}},
      {"PlagueCloud", {0.26f, 0.36f, 0.16f}, {0.08f, 0.12f, 0.04f},
       {{{0.45f, 0.75f, 0.2f},
         {Circle(-0.36f, -0.5f, 0.1f), Circle(0.02f, -0.64f, 0.1f), Circle(0.38f, -0.48f, 0.1f)}},
        {{0.72f, 0.9f, 0.42f},
         {Circle(-0.34f, 0.04f, 0.28f), Circle(0.04f, 0.22f, 0.36f), Circle(0.38f, 0.0f, 0.28f),
          RoundBox(-0.62f, -0.24f, 0.66f, 0.06f, 0.14f)}}}},
      {"BurningGround", {0.40f, 0.18f, 0.08f}, {0.14f, 0.05f, 0.02f},
       {{{0.30f, 0.18f, 0.10f}, {RoundBox(-0.74f, -0.72f, 0.74f, -0.46f, 0.08f)}},
        {{1.0f, 0.55f, 0.15f}, Join(Flame(-0.44f, -0.5f, 0.72f), Join(Flame(0.0f, -0.5f, 1.14f), Flame(0.44f, -0.5f, 0.72f)))},
        {{1.0f, 0.9f, 0.35f}, Join(Flame(-0.43f, -0.48f, 0.36f), Join(Flame(0.01f, -0.48f, 0.6f), Flame(0.45f, -0.48f, 0.36f)))}}},
      {"ArmourBreak", {0.40f, 0.42f, 0.48f}, {0.12f, 0.12f, 0.15f},
       {{{0.78f, 0.80f, 0.85f}, {Box(-0.52f, -0.05f, 0.52f, 0.62f), Tri(-0.52f, 0.0f, 0.52f, 0.0f, 0.0f, -0.74f)}},
        {{0.15f, 0.15f, 0.18f},
         {Seg(0.1f, 0.66f, -0.08f, 0.26f, 0.1f), Seg(-0.08f, 0.26f, 0.14f, -0.06f, 0.1f),
          Seg(0.14f, -0.06f, -0.04f, -0.42f, 0.1f)}}}},
      {"Rally", {0.62f, 0.48f, 0.12f}, {0.22f, 0.14f, 0.02f},
       {{{0.36f, 0.22f, 0.12f}, {Seg(-0.46f, -0.72f, -0.46f, 0.68f, 0.13f)}},
        {{0.88f, 0.2f, 0.2f}, {Tri(-0.42f, 0.68f, -0.42f, 0.0f, 0.62f, 0.34f)}},
        {kWhite, {Circle(-0.06f, 0.34f, 0.1f)}}}},
      {"FieldRepair", repairTile, {0.05f, 0.16f, 0.10f},
       {{{0.86f, 0.88f, 0.9f}, {Seg(-0.52f, -0.52f, 0.16f, 0.16f, 0.22f), Circle(0.32f, 0.32f, 0.34f)}},
        {repairTile, {Circle(0.46f, 0.46f, 0.2f), Seg(0.42f, 0.42f, 0.7f, 0.7f, 0.22f)}},
        {{0.35f, 1.0f, 0.5f}, {Box(-0.66f, 0.36f, -0.22f, 0.5f), Box(-0.51f, 0.21f, -0.37f, 0.65f)}}}},
      {"GreaterFireStrike", {0.52f, 0.08f, 0.08f}, {0.20f, 0.02f, 0.02f},
       Join(Meteor(0.44f, 0.4f, 0.17f), Meteor(0.08f, -0.3f, 0.36f))},
  };
  return abilities;
}

std::vector<uint8_t> Draw(const Icon& icon, int size) {
  const float pixel = 2.0f / static_cast<float>(size);
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const float x = -1 + (static_cast<float>(px) + 0.5f) * pixel;
      const float y = 1 - (static_cast<float>(py) + 0.5f) * pixel;  // rows top to bottom
      const float tile = Coverage(Distance(Box(-0.78f, -0.78f, 0.78f, 0.78f), x, y) - 0.14f, pixel);
      // A soft top-to-bottom shade, as on the perk tiles.
      const float shade = 0.85f + 0.15f * (y + 1) * 0.5f;
      Rgb c{icon.tile.r * shade, icon.tile.g * shade, icon.tile.b * shade};
      const auto over = [&c](Rgb f, float a) {
        c = {c.r + (f.r - c.r) * a, c.g + (f.g - c.g) * a, c.b + (f.b - c.b) * a};
      };
      float all = 1;
      for (const Layer& l : icon.layers)
        for (const Shape& s : l.shapes) all = std::min(all, Distance(s, x, y));
      over(icon.outline, Coverage(all - kOutline, pixel));
      for (const Layer& l : icon.layers) {
        float d = 1;
        for (const Shape& s : l.shapes) d = std::min(d, Distance(s, x, y));
        over(l.colour, Coverage(d, pixel));
      }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
      out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
      out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
      out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
      out[3] = static_cast<uint8_t>(std::lround(tile * 255));
    }
  }
  return rgba;
}

// The cooling-down copy: grey by luminance and darkened, but with the same
// shapes, so the player still sees which ability is waiting.
std::vector<uint8_t> Unavailable(std::vector<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const float grey = 0.3f * rgba[i] + 0.59f * rgba[i + 1] + 0.11f * rgba[i + 2];
    const auto v = static_cast<uint8_t>(std::lround(grey * 0.5f));
    rgba[i] = rgba[i + 1] = rgba[i + 2] = v;
  }
  return rgba;
}

struct Output {
  std::string file;  // relative to the output folder
  int size;
  std::vector<uint8_t> rgba;
};

std::vector<Output> Everything(bool paint) {
  std::vector<Output> out;
  const auto add = [&](const std::string& folder, const Icon& icon, int size, bool greyed) {
    const std::string name = std::string(icon.name) + (greyed ? "Unavailable" : "");
    std::vector<uint8_t> rgba;
    if (paint) rgba = greyed ? Unavailable(Draw(icon, size)) : Draw(icon, size);
    out.push_back({folder + "/" + name + ".png", size, std::move(rgba)});
  };
  for (const Icon& i : Towers()) add("TowerIcons", i, kTowerSize, false);
  for (const Icon& i : Creeps()) add("CreepIcons", i, kCreepSize, false);
  for (const Icon& i : Abilities()) {
    add("AbilityIcons", i, kAbilitySize, false);
    add("AbilityIcons", i, kAbilitySize, true);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unit_icons DIR | --list\n");
    return 2;
  }
  const std::string arg = argv[1];
  if (arg == "--list") {
    for (const Output& o : Everything(false)) std::printf("%s\n", o.file.c_str());
    return 0;
  }
  // The strongest deflate setting, as for the perk icons: written once, shipped.
  stbi_write_png_compression_level = 9;
  for (const Output& o : Everything(true)) {
    const std::filesystem::path file = std::filesystem::path(arg) / o.file;
    std::filesystem::create_directories(file.parent_path());
    if (!stbi_write_png(file.string().c_str(), o.size, o.size, 4, o.rgba.data(), o.size * 4)) {
      std::fprintf(stderr, "unit_icons: could not write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
