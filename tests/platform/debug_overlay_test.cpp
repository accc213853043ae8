// The program's debug overlay: drawn over every component's GUI, kept across
// scene loads, and outside the state hash, so a windowed run that shows the
// renderer's figures keeps the hash of a headless one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/gui/gui_headless.h"

namespace rd::test {

class SceneLabel final : public Component {
  RD_COMPONENT(SceneLabel)
 public:
  static void Describe(Fields<SceneLabel>&) {}

 protected:
  void OnGui() override { Engine::Current().gui().Label(Rect{0, 0, 100, 20}, "scene"); }
};
RD_REGISTER_COMPONENT(SceneLabel)

namespace {

uint64_t HashAfterFrames(bool overlay, std::vector<std::string>* texts) {
  Engine engine(EngineOptions{});
  engine.CreateObject("Hud")->AddComponent<SceneLabel>();
  if (overlay) engine.SetDebugOverlay([&engine] { engine.gui().Label(Rect{0, 30, 100, 20}, "debug"); });
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  if (texts) *texts = dynamic_cast<HeadlessGui&>(engine.gui()).Texts(HeadlessGui::CallKind::Label);
  return engine.StateHash();
}

TEST(DebugOverlayTest, DrawsAfterTheSceneAndLeavesTheStateHashAlone) {
  std::vector<std::string> texts;
  const uint64_t with = HashAfterFrames(true, &texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"scene", "debug"}));
  EXPECT_EQ(with, HashAfterFrames(false, nullptr));
}

}  // namespace
}  // namespace rd::test
