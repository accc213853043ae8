// State the simulation keeps outside every scene: the game's statics. The
// engine cannot name them (they are declared on the floors above it), so
// their one owner, the game's statics registry, installs two hooks here
// before main and the engine calls them: ResetForScene when a scene loads,
// after the old scene's objects are gone and before any of the new one's go
// live, and Write for the dump and the state hash, which list the values
// under "statics" in every scene. A program of the engine alone installs
// nothing, and both then do nothing.
//
// This file owns only the two function pointers; what they reset and write
// is the owner's business.
#pragma once

#include "platform/core/value.h"

namespace rd {

struct WriteContext;

struct GlobalStateHooks {
  void (*resetForScene)() = nullptr;
  // name -> value; with `hashedOnly`, just what the state hash takes.
  Value (*write)(const WriteContext& ctx, bool hashedOnly) = nullptr;
};

// Replaces the hooks. Called from a static initializer: the storage is
// constant-initialised, so the call is safe in any initialisation order.
void InstallGlobalState(GlobalStateHooks hooks);

void ResetGlobalStateForScene();
// An empty object when nothing is installed.
Value WriteGlobalState(const WriteContext& ctx, bool hashedOnly);

}  // namespace rd
