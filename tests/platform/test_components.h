// Test-only helpers for the engine core tests: a throw-away content folder per
// test, and component types that write every lifecycle hook they receive into
// a journal and can run a per-test script from any hook. The types are
// registered in component_lifecycle_test.cpp; content files name them like any
// game component. Nothing here is linked into the game.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd::test {

// A fresh folder under the system temp directory, removed with the object.
// Scenes go to scenes/NAME.json, templates to RESOURCE.json.
class TempContent {
 public:
  TempContent() {
    static std::atomic<int> counter{0};  // process lifetime: keeps folders of one run apart
    root_ = std::filesystem::temp_directory_path() /
            ("redoubt-core-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
  }
  ~TempContent() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  const std::filesystem::path& root() const { return root_; }

  void Write(std::string_view relative, std::string_view text) const {
    std::filesystem::path p = root_ / std::string(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void Scene(std::string_view name, std::string_view text) const {
    Write("scenes/" + std::string(name) + ".json", text);
  }
  void Template(std::string_view resourcePath, std::string_view text) const {
    Write(std::string(resourcePath) + ".json", text);
  }

 private:
  std::filesystem::path root_;
};

// Journal entries read "<object name>.<hook>", e.g. "Tower.OnCreate".
std::vector<std::string>& Journal();

class HookRecorder : public Component {
  RD_COMPONENT(HookRecorder)
 public:
  // Runs in every hook after the journal entry; `hook` is the bare hook name.
  // Reset by the fixture after each test.
  using Script = std::function<void(HookRecorder& self, std::string_view hook)>;
  static Script& OnHook();

  int number = 0;
  Ref<Object> target;
  static void Describe(Fields<HookRecorder>& f) {
    f.Add("number", &HookRecorder::number);
    f.Add("target", &HookRecorder::target);
  }

 protected:
  void OnCreate() override { Note("OnCreate"); }
  void OnActivate() override { Note("OnActivate"); }
  void OnDeactivate() override { Note("OnDeactivate"); }
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnLateFrame() override { Note("OnLateFrame"); }
  void OnGui() override { Note("OnGui"); }
  void OnDestroyed() override { Note("OnDestroyed"); }

 private:
  void Note(std::string_view hook) {
    Journal().push_back(name() + "." + std::string(hook));
    if (OnHook()) OnHook()(*this, hook);
  }
};

// Same hooks, with a first-frame order before and after the default 0.
class EarlyRecorder final : public HookRecorder {
  RD_COMPONENT(EarlyRecorder)
 public:
  static void Describe(Fields<EarlyRecorder>& f) { f.Inherit<HookRecorder>(); }
};
class LateRecorder final : public HookRecorder {
  RD_COMPONENT(LateRecorder)
 public:
  static void Describe(Fields<LateRecorder>& f) { f.Inherit<HookRecorder>(); }
};

// Journal entries that end with `.hook`, in order.
inline std::vector<std::string> Entries(std::string_view hook) {
  std::vector<std::string> out;
  std::string suffix(1, '.');
  suffix += hook;
  for (const std::string& e : Journal())
    if (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e);
  return out;
}

// Clears the journal and the script around each test.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(EngineOptions{content.root()}) {
    Journal().clear();
    HookRecorder::OnHook() = nullptr;
  }
  ~EngineTest() override {
    HookRecorder::OnHook() = nullptr;
    Journal().clear();
  }

  // Loads a scene written to the temp folder; fails the test on error.
  void Load(std::string_view name, std::string_view text) {
    content.Scene(name, text);
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow(name, &error)) << error;
  }

  TempContent content;
  Engine engine;
};

}  // namespace rd::test
