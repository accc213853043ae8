#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fuzz/fuzz_targets.h"
#include "platform/core/engine.h"

namespace rd::fuzz {

namespace fs = std::filesystem;

namespace {

// Process lifetime: the corpus test swaps it for one that fails the test.
ViolationHandler& Handler() {
  static ViolationHandler handler = [](const std::string& what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what.c_str());
    std::abort();
  };
  return handler;
}

// Process lifetime, see WorkDir().
class WorkFolder {
 public:
  WorkFolder() {
    root_ = fs::temp_directory_path() / ("redoubt-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "content" / "scenes");
    for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
      ::setenv(name, root_.c_str(), 1);
  }
  ~WorkFolder() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

}  // namespace

void SetViolationHandler(ViolationHandler handler) { Handler() = handler; }

void Expect(bool holds, std::string_view target, const std::string& what) {
  if (!holds) Handler()(std::string(target) + ": " + what);
}

void ExpectReason(std::string_view target, const std::string& error, std::string_view fileName) {
  Expect(!error.empty(), target, "refused without a reason");
  if (!fileName.empty())
    Expect(error.find(fileName) != std::string::npos, target, "reason does not name the file: " + error);
}

const fs::path& WorkDir() {
  static WorkFolder folder;
  return folder.root();
}

fs::path WriteInput(const fs::path& relative, std::span<const uint8_t> input) {
  fs::path file = WorkDir() / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(AsText(input).data(), static_cast<std::streamsize>(input.size()));
  return file;
}

Engine& FuzzEngine() {
  // Process lifetime and never destroyed, so its teardown cannot run after
  // the component registry's at exit; leak checking still reaches it here.
  static Engine* engine = new Engine(EngineOptions{WorkDir() / "content"});
  return *engine;
}

}  // namespace rd::fuzz
