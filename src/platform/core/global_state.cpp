#include "platform/core/global_state.h"

namespace rd {

namespace {
// Process lifetime; plain function pointers, so constant-initialised before
// any static initializer runs.
constinit GlobalStateHooks g_hooks{};
}  // namespace

void InstallGlobalState(GlobalStateHooks hooks) { g_hooks = hooks; }

void ResetGlobalStateForScene() {
  if (g_hooks.resetForScene) g_hooks.resetForScene();
}

Value WriteGlobalState(const WriteContext& ctx, bool hashedOnly) {
  return g_hooks.write ? g_hooks.write(ctx, hashedOnly) : Value::MakeObject();
}

}  // namespace rd
