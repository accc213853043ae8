// Test-only helpers for the level-control suites: a throw-away content folder
// that starts as a copy of the shipped resource catalogue, icon list and the
// resource and perk icons (so catalogue files can be swapped per test), the
// reset of the process statics a level leaves behind, and a builder for the
// level controller's object whose designer fields are set before its
// creation step runs, as the content loader does.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "level/control/game_control.h"
#include "level/control/score_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"

namespace rd::test {

class LevelContent {
 public:
  LevelContent() {
    static std::atomic<int> counter{0};  // process lifetime: keeps the folders of one run apart
    root_ = std::filesystem::temp_directory_path() /
            ("redoubt-level-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "scenes");
    const std::filesystem::path shipped = REDOUBT_CONTENT_DIR;
    // The icon list loads only with every picture it names, the perk icons too.
    for (const char* part : {"PrefabList/Resource.xml", "PrefabList/IconList.json", "Textures/ResourceIcons",
                             "Textures/PerkIcons"}) {
      std::filesystem::create_directories((root_ / part).parent_path());
      std::filesystem::copy(shipped / part, root_ / part, std::filesystem::copy_options::recursive);
    }
  }
  ~LevelContent() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  LevelContent(const LevelContent&) = delete;
  LevelContent& operator=(const LevelContent&) = delete;

  const std::filesystem::path& root() const { return root_; }

  void Write(std::string_view relative, std::string_view text) const {
    std::filesystem::path p = root_ / std::string(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void Remove(std::string_view relative) const { std::filesystem::remove(root_ / std::string(relative)); }
  // Copies every scene of tests/level/data/scenes in.
  void AddTestScenes() const {
    const std::filesystem::path scenes = std::filesystem::path(REDOUBT_TEST_DATA).parent_path() / "level/data/scenes";
    std::filesystem::copy(scenes, root_ / "scenes",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::filesystem::path root_;
};

// Each test plays a fresh game: every static back to its declared start,
// the carried values and settings included.
inline void ResetLevelStatics() { LevelStatics::ResetAll(); }

// Counts the raises of an event while it lives.
template <typename... Args>
class EventCounter {
 public:
  explicit EventCounter(Event<Args...>& e, std::function<void(Args...)> also = nullptr)
      : subscription_(e.Subscribe([this, also](Args... args) {
          ++count;
          if (also) also(args...);
        })) {}
  EventCounter(const EventCounter&) = delete;
  EventCounter& operator=(const EventCounter&) = delete;

  int count = 0;

 private:
  Subscription subscription_;
};

// The controller's object with a GameControl, a ResourceManager and a
// LayerManager; `setup` fills designer fields before the creation step.
inline GameControl* MakeLevel(Engine& engine, const std::function<void(GameControl&, ResourceManager&)>& setup = {}) {
  Object* o = engine.CreateObject("GameControl");
  o->SetActive(false);
  auto* gc = o->AddComponent<GameControl>();
  auto* rm = o->AddComponent<ResourceManager>();
  o->AddComponent<LayerManager>();
  if (setup) setup(*gc, *rm);
  o->SetActive(true);
  return gc;
}

}  // namespace rd::test
