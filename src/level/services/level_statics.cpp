#include "level/services/level_statics.h"

#include <algorithm>

#include "platform/core/global_state.h"

namespace rd {

namespace {
// Process lifetime, built on first use: the macros add to it during static
// initialisation, from files whose order the linker decides.
std::vector<LevelStatics::Entry>& Registry() {
  static std::vector<LevelStatics::Entry> entries;
  return entries;
}
}  // namespace

bool LevelStatics::Add(Entry e) {
  Registry().push_back(std::move(e));
  return true;
}

const std::vector<LevelStatics::Entry>& LevelStatics::Entries() { return Registry(); }

const LevelStatics::Entry* LevelStatics::Find(std::string_view name) {
  for (const Entry& e : Registry())
    if (e.name == name) return &e;
  return nullptr;
}

void LevelStatics::ResetLevel() {
  for (const Entry& e : Registry())
    if (e.lifetime == StaticLifetime::Level && e.reset) e.reset();
}

void LevelStatics::ResetAll() {
  for (const Entry& e : Registry())
    if (e.reset) e.reset();
}

Value LevelStatics::Write(const WriteContext& ctx, bool hashedOnly) {
  // By name, not registration order: that follows the link order, and the
  // state hash must be the same in every build.
  std::vector<const Entry*> shown;
  for (const Entry& e : Registry())
    if (e.write && (e.hashed || !hashedOnly)) shown.push_back(&e);
  std::sort(shown.begin(), shown.end(), [](const Entry* a, const Entry* b) { return a->name < b->name; });
  Value out = Value::MakeObject();
  for (const Entry* e : shown) out.Set(e->name, e->write(ctx));
  return out;
}

namespace {
// Process lifetime: hands the engine the scene-load reset and the listing
// before main (global_state.h stores them constant-initialised, so the
// order of static initialisation does not matter).
const bool installed = (InstallGlobalState({&LevelStatics::ResetLevel, &LevelStatics::Write}), true);
}  // namespace

}  // namespace rd
