#include "apps/redoubt/runner.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/redoubt/balance_report.h"
#include "apps/redoubt/desktop_loop.h"
#include "apps/redoubt/level_autoplay.h"
#include "apps/redoubt/pointer_player.h"
#include "level/control/game_control.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/value.h"
#include "platform/gui/gui_headless.h"
#include "platform/host/desktop_host.h"
#include "platform/host/host_bridge_headless.h"
#include "platform/host/preferences.h"
#include "platform/input/input_headless.h"
#include "platform/input/input_journal.h"
#include "platform/render/desktop_window.h"
#include "platform/render/render_headless.h"
#include "waves/spawn_manager.h"

#ifndef REDOUBT_DEFAULT_CONTENT
#define REDOUBT_DEFAULT_CONTENT "content"
#endif

namespace rd {
namespace {

constexpr const char* kHelp =
    "Usage: redoubt [options]\n"
    "\n"
    "Runs Redoubt. With a display it opens a window; with --headless (or no\n"
    "display) it steps the scene without one, as fast as the machine allows.\n"
    "\n"
    "Options:\n"
    "  --headless          run without a window\n"
    "  --autoplay          headless play of a level to its end by a player that\n"
    "                      builds, upgrades and starts waves early: prints each\n"
    "                      wave (life, resources, towers), each build and the\n"
    "                      result (what `make run` does without a display; the\n"
    "                      first level unless --scene names another)\n"
    "  --autoplay-pointer  headless play of a level to its end through the pointer\n"
    "                      alone: a player that clicks Spawn, the time-scale\n"
    "                      button, build points and the build menu's towers, and\n"
    "                      towers and their Upgrade button; prints what --autoplay\n"
    "                      prints. With --record FILE.json it writes the journal\n"
    "                      of exactly the pointer input it made\n"
    "  --seeds A-B         with --autoplay: play seeds A to B (or one seed A), one\n"
    "                      after another, a line each, then the win rate\n"
    "  --report DIR        with --autoplay: write DIR/balance.csv (a row per wave\n"
    "                      per seed) and DIR/balance.png (drawn by gnuplot, when\n"
    "                      installed); DIR is made when missing\n"
    "  --scene NAME        scene to load (default: the first level,\n"
    "                      ExLinearSinglePathUI, in a window and with --autoplay;\n"
    "                      the engine demo, Demo, in other headless runs)\n"
    "  --content DIR       content root holding scenes/ and resources (default: the\n"
    "                      source tree's content/)\n"
    "  --seed N            seed of the level's random stream (default: 1)\n"
    "  --frames N          run N frames, then stop (default: 600 headless, or the\n"
    "                      --input journal's last frame + 60)\n"
    "  --until-end         run until the scene asks to quit or its level is won or\n"
    "                      lost, at most --frames frames (default 1,000,000);\n"
    "                      reaching that cap is an error. A level plays itself:\n"
    "                      the next wave is started whenever the level is clear\n"
    "                      for it, and each wave's start and clear is printed.\n"
    "                      A window plays a level the same way, until the\n"
    "                      interface has its own spawn button\n"
    "  --timescale X       the program's speed, 0 to 100 (default: 1): X times the\n"
    "                      game time per real second, as more fixed steps, never\n"
    "                      longer ones; the game's own pause and fast-forward\n"
    "                      apply on top of it\n"
    "  --size WxH          screen size in pixels: the window's, or the screen a\n"
    "                      headless run lays its GUI out on (default: 1280x720, or\n"
    "                      the --input journal's screen)\n"
    "  --dump FILE.json    write the final state, windowed or headless: frame, time,\n"
    "                      every object with its fields, the log lines and the\n"
    "                      state hash\n"
    "  --input FILE.json   headless: replay this input journal (player input by\n"
    "                      frame; see docs/content.md); with --until-end the\n"
    "                      journal alone plays the level (no spawn presses)\n"
    "  --record FILE.json  windowed: record the session's input as a journal,\n"
    "                      written when the window closes; with\n"
    "                      --autoplay-pointer: the player's input\n"
    "  --screenshot FILE   save frame N of --frames (default 120), GUI included, as a\n"
    "                      PNG; without a display the frame is rendered offscreen\n"
    "                      (SDL's offscreen video driver, software OpenGL)\n"
    "  --list-types        print every component type content files can use, with\n"
    "                      its fields and their defaults, as JSON\n"
    "  --quiet             no progress or result lines\n"
    "  --stats             windowed: start with the renderer's figures (draw calls,\n"
    "                      triangles) shown; F3 toggles them\n"
    "  --signed-in         start signed in to the host: in a window the stand-in\n"
    "                      host stores the sign-in in the preferences (and so\n"
    "                      stays signed in); headless, \"isLogin\" answers true\n"
    "  --help              this text\n"
    "\n"
    "Preferences: $XDG_DATA_HOME/redoubt/preferences.json (default ~/.local/share/redoubt/)\n"
    "Log:         $XDG_STATE_HOME/redoubt/redoubt.log (default ~/.local/state/redoubt/)\n";

struct Options {
  bool headless = false;
  bool autoplay = false;
  bool autoplayPointer = false;  // the level played through the pointer
  bool untilEnd = false;
  bool quiet = false;
  bool stats = false;
  bool signedIn = false;
  std::string scene;  // empty: DefaultScene
  std::string content = REDOUBT_DEFAULT_CONTENT;
  uint64_t seed = 1;
  std::optional<long long> frames;
  float timescale = 1;
  std::optional<glm::ivec2> size;
  std::string dump;
  std::string screenshot;
  std::string input;   // journal to replay (headless)
  std::string record;  // journal to write (windowed)
  // --seeds: the first and last seed played; unset plays `seed` alone.
  std::optional<std::pair<uint64_t, uint64_t>> seeds;
  std::string report;  // balance report folder
};

// More seeds than this in one run is a typing slip, not a report.
constexpr uint64_t kMaxSeeds = 100000;

constexpr const char* kFirstLevel = "ExLinearSinglePathUI";

// The game starts on its first level; a headless run without a scene keeps
// the engine demo, whose state hash is the one pinned for the engine.
std::string DefaultScene(const Options& o, bool windowed) {
  if (!o.scene.empty()) return o.scene;
  return windowed || o.autoplay || o.autoplayPointer ? kFirstLevel : "Demo";
}

// Whole decimal text and nothing else, within the type: no sign, no
// spaces, no clamping (strtoll would turn 99999999999999999999 into its
// largest value and "-1" into a huge unsigned one).
template <typename T>
bool ParseWhole(std::string_view text, T& out) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

// Every registered component type with its designer fields at their
// defaults, read off a freshly made instance.
void ListTypes() {
  WriteContext ctx;
  Value all = Value::MakeObject();
  for (const std::string& name : TypeRegistry::Names()) {
    const TypeInfo* type = TypeRegistry::Find(name);
    if (!type || !type->create) continue;
    std::unique_ptr<Component> c = type->create();
    all.Set(name, type->WriteAll(c.get(), ctx));
  }
  std::cout << ToJson(all) << '\n';
}

// Returns 0 to go on, else the exit code (2 for a usage error).
int Parse(int argc, char** argv, Options& o) {
  auto need = [&](int& i, const char* flag) -> const char* {
    if (i + 1 >= argc) {
      std::cerr << "redoubt: " << flag << " needs a value (see --help)\n";
      return nullptr;
    }
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return -1;
    } else if (a == "--list-types") {
      ListTypes();
      return -1;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
      o.headless = true;
    } else if (a == "--autoplay-pointer") {
      o.autoplayPointer = true;
      o.headless = true;
    } else if (a == "--until-end") {
      o.untilEnd = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--signed-in") {
      o.signedIn = true;
    } else if (a == "--stats") {
      o.stats = true;
    } else if (a == "--scene") {
      const char* v = need(i, "--scene");
      if (!v) return 2;
      o.scene = v;
    } else if (a == "--content") {
      const char* v = need(i, "--content");
      if (!v) return 2;
      o.content = v;
    } else if (a == "--screenshot") {
      const char* v = need(i, "--screenshot");
      if (!v) return 2;
      o.screenshot = v;
    } else if (a == "--input" || a == "--record") {
      const char* v = need(i, argv[i]);
      if (!v) return 2;
      (a == "--input" ? o.input : o.record) = v;
      // A replay has no use for a window: its input comes from the file.
      if (a == "--input") o.headless = true;
    } else if (a == "--seeds") {
      const char* v = need(i, "--seeds");
      if (!v) return 2;
      const std::string_view text = v;
      const size_t dash = text.find('-');
      uint64_t first = 0, last = 0;
      const bool ok = dash == std::string_view::npos
                          ? ParseWhole(text, first) && (last = first, true)
                          : ParseWhole(text.substr(0, dash), first) && ParseWhole(text.substr(dash + 1), last);
      if (!ok || last < first || last - first >= kMaxSeeds) {
        std::cerr << "redoubt: --seeds expects FIRST-LAST (such as 1-50, at most " << kMaxSeeds
                  << " seeds, FIRST not above LAST) or one seed; got '" << v << "'\n";
        return 2;
      }
      o.seeds = std::make_pair(first, last);
    } else if (a == "--report") {
      const char* v = need(i, "--report");
      if (!v) return 2;
      if (!*v) {
        std::cerr << "redoubt: --report needs a folder name, got an empty one\n";
        return 2;
      }
      o.report = v;
    } else if (a == "--dump") {
      const char* v = need(i, "--dump");
      if (!v) return 2;
      o.dump = v;
    } else if (a == "--seed" || a == "--frames") {
      const char* v = need(i, argv[i]);
      if (!v) return 2;
      uint64_t seed = 0;
      long long n = 0;
      if (a == "--seed" ? !ParseWhole(v, seed) : !ParseWhole(v, n)) {
        std::cerr << "redoubt: " << a << " expects a whole number from 0 to "
                  << (a == "--seed" ? std::to_string(std::numeric_limits<uint64_t>::max())
                                    : std::to_string(std::numeric_limits<long long>::max()))
                  << ", got '" << v << "'\n";
        return 2;
      }
      if (a == "--seed") o.seed = seed;
      else o.frames = n;
    } else if (a == "--size") {
      const char* v = need(i, "--size");
      if (!v) return 2;
      const std::string_view text = v;
      const size_t x = text.find('x');
      long long w = 0, h = 0;
      if (x == std::string_view::npos || !ParseWhole(text.substr(0, x), w) || !ParseWhole(text.substr(x + 1), h) ||
          w < 1 || h < 1 || w > 16384 || h > 16384) {
        std::cerr << "redoubt: --size expects WIDTHxHEIGHT in pixels, 1 to 16384 each, such as 1280x720; got '" << v
                  << "'\n";
        return 2;
      }
      o.size = glm::ivec2(static_cast<int>(w), static_cast<int>(h));
    } else if (a == "--timescale") {
      const char* v = need(i, "--timescale");
      if (!v) return 2;
      char* end = nullptr;
      float x = std::strtof(v, &end);
      if (!end || *end || !(x >= 0) || x > Time::kMaxTimeScale) {
        std::cerr << "redoubt: --timescale expects a number from 0 to 100, got '" << v << "'\n";
        return 2;
      }
      o.timescale = x;
    } else {
      std::cerr << "redoubt: unknown option '" << a << "' (see --help)\n";
      return 2;
    }
  }
  if (!o.screenshot.empty() && o.frames == 0) {
    std::cerr << "redoubt: --screenshot saves frame N of --frames, counted from 1; got --frames 0\n";
    return 2;
  }
  if ((o.seeds || !o.report.empty()) && !o.autoplay) {
    std::cerr << "redoubt: " << (o.seeds ? "--seeds" : "--report") << " plays the level with the autoplay; add --autoplay\n";
    return 2;
  }
  if (o.seeds && !o.dump.empty()) {
    std::cerr << "redoubt: --dump writes one run's state; it cannot be combined with --seeds\n";
    return 2;
  }
  if (o.autoplayPointer && (o.autoplay || o.seeds || !o.report.empty() || !o.input.empty())) {
    std::cerr << "redoubt: --autoplay-pointer plays one run through the pointer; it cannot be combined with "
              << (o.autoplay ? "--autoplay" : o.seeds ? "--seeds" : !o.report.empty() ? "--report" : "--input") << "\n";
    return 2;
  }
  if (!o.input.empty() && !o.record.empty()) {
    std::cerr << "redoubt: --input and --record cannot be combined\n";
    return 2;
  }
  // A headless run renders nothing, so a screenshot would silently not be.
  if (o.headless && !o.screenshot.empty()) {
    std::cerr << "redoubt: --screenshot needs rendering; it cannot be combined with "
              << (!o.input.empty()   ? "--input"
                  : o.autoplay       ? "--autoplay"
                  : o.autoplayPointer ? "--autoplay-pointer"
                                     : "--headless")
              << "\n";
    return 2;
  }
  return 0;
}

bool WriteDump(const Engine& engine, const std::string& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "redoubt: cannot write " << file << "\n";
    return false;
  }
  out << ToJson(engine.Dump()) << '\n';
  return static_cast<bool>(out);
}

// One run of the scene with `seed`. `quiet` silences the progress and the
// result lines; `run`, when given, receives the autoplay's record of it.
int RunOne(const Options& o, uint64_t seed, bool quiet, SeedRun* run) {
  if (!o.record.empty() && !o.autoplayPointer)
    std::cerr << "redoubt: --record needs a window; running headless, nothing recorded\n";
  Log::Clear();
  Log::MirrorToFile(Log::DefaultFile());
  EngineOptions eo;
  eo.contentRoot = o.content;
  eo.seed = seed;
  Engine engine(eo);
  if (o.signedIn)
    if (auto* host = dynamic_cast<HeadlessHostBridge*>(&engine.host())) host->Answer("isLogin", true);
  std::string error;
  std::optional<JournalPlayer> player;
  glm::ivec2 screen = o.size.value_or(kDefaultJournalScreen);
  if (!o.input.empty()) {
    InputJournal journal;
    if (!LoadInputJournal(o.input, journal, error)) {
      std::cerr << "redoubt: " << error << "\n";
      return 1;
    }
    // The journal's screen, unless the command line names another.
    if (!o.size) screen = journal.screen;
    // The engine starts with the headless backends; a journal drives exactly those.
    auto* input = dynamic_cast<HeadlessInput*>(&engine.input());
    if (!input) {
      auto owned = std::make_unique<HeadlessInput>();
      input = owned.get();
      engine.SetInput(std::move(owned));
    }
    player.emplace(std::move(journal), *input, dynamic_cast<HeadlessGui*>(&engine.gui()));
  }
  // The GUI's layout and the cameras' aspect follow the screen, as in the window.
  if (auto* gui = dynamic_cast<HeadlessGui*>(&engine.gui()))
    gui->SetScreenSize(static_cast<float>(screen.x), static_cast<float>(screen.y));
  if (auto* renderer = dynamic_cast<HeadlessRenderer*>(&engine.renderer())) renderer->SetScreenSize(screen);
  const std::string scene = DefaultScene(o, false);
  if (!engine.LoadSceneNow(scene, &error)) {
    std::cerr << "redoubt: " << error << "\n";
    return 1;
  }
  const bool autoplayed = o.autoplay || o.autoplayPointer;
  const bool untilEnd = o.untilEnd || (autoplayed && !o.frames);
  constexpr long long kUntilEndCap = 1000000;
  // A replay runs a second past its last event, so the input's effect shows.
  const long long defaultFrames = player ? std::max<long long>(player->journal().LastFrame() + 60, 60) : 600;
  // With --until-end, --frames is the cap.
  long long frames = o.frames.value_or(untilEnd ? kUntilEndCap : defaultFrames);
  const bool progress = !quiet && (autoplayed || frames >= 600);
  // The demo's own lines are its progress report.
  if (autoplayed && !quiet) Log::MirrorToStderr(true);
  // The scene owns the game's time scale (a level sets 1, its controls
  // change it); the option is the host's speed over it.
  engine.SetHostSpeed(o.timescale);
  // Only runs that go to the end, and the autoplay, play the level; a run of
  // N frames keeps the scene as it is, with no one at the controls.
  std::optional<LevelAutoplay> level;
  if (untilEnd || autoplayed) level.emplace(engine, !quiet, o.autoplay, seed);
  // A journal plays the level alone: a press of the runner's own would be
  // input the journal does not hold.
  if (level && player) level->WatchOnly();
  std::optional<PointerPlayer> pointer;
  JournalRecorder recorder;
  recorder.SetScreen(screen);
  if (o.autoplayPointer) {
    auto* input = dynamic_cast<HeadlessInput*>(&engine.input());
    auto* gui = dynamic_cast<HeadlessGui*>(&engine.gui());
    if (!input || !gui) {
      std::cerr << "redoubt: --autoplay-pointer needs the headless input and GUI\n";
      return 1;
    }
    pointer.emplace(engine, *input, *gui, seed, !quiet);
    level->WatchOnly([&pointer] { return pointer->TowerCount(); });
  }  auto ended = [&] { return engine.quitRequested() || (level && level->HasLevel() && level->Ended()); };
  long long ran = 0;
  for (long long f = 0; f < frames; ++f) {
    if (untilEnd && ended()) break;
    ++ran;
    if (player) player->InjectThrough(static_cast<int64_t>(engine.time().frameCount));
    // The autoplay looks at nothing the render pass makes, and the pass
    // changes no game state: its runs (a report's fifty of them) skip it.
    if (autoplayed)
      engine.Simulate();
    else
      engine.RunFrame();
    if (level) level->AfterFrame();
    if (pointer) {
      // What the frame saw, under the frame it ran as (a replay injects a
      // frame's events just before running it); then the next clicks.
      if (!o.record.empty()) recorder.CaptureFrame(static_cast<int64_t>(engine.time().frameCount) - 1, engine.input());
      pointer->AfterFrame();
    }
    if (progress && (f + 1) % 300 == 0)
      std::fprintf(stderr, "frame %lld, game time %.1f s, %zu objects\n", f + 1, engine.time().time,
                   engine.objects().size());
  }
  Log::MirrorToStderr(false);
  const bool isLevel = level && level->HasLevel();
  if (!quiet) {
    const std::string outcome = engine.quitRequested() ? "ended" : isLevel ? level->Outcome() : "still running";
    const std::string life = isLevel ? ", life " + std::to_string(GameControl::GetPlayerLife()) : "";
    std::fprintf(stderr, "result: scene %s %s after %lld frames, game time %.2f s%s, state hash %016llx\n",
                 scene.c_str(), outcome.c_str(), ran, engine.time().time, life.c_str(),
                 static_cast<unsigned long long>(engine.StateHash()));
  }
  if (run) {
    run->seed = seed;
    run->won = isLevel && level->Outcome() == "won";
    run->life = isLevel ? GameControl::GetPlayerLife() : 0;
    run->frames = ran;
    if (level) run->waves = level->Waves();
    if (isLevel)
      for (const Resource& r : GameControl::GetResourceList()) run->resourceNames.push_back(r.name);
  }
  if (!o.dump.empty() && !WriteDump(engine, o.dump)) return 1;
  if (pointer && !o.record.empty()) {
    if (!recorder.Save(o.record, error)) {
      std::cerr << "redoubt: " << error << "\n";
      return 1;
    }
    if (!quiet)
      std::fprintf(stderr, "recorded %zu input events (%d builds, %d upgrades, %d spawns) to %s\n",
                   recorder.journal().events.size(), pointer->Builds(), pointer->Upgrades(), pointer->Spawns(),
                   o.record.c_str());
  }
  if (untilEnd && !ended()) {
    std::cerr << "redoubt: scene " << scene << " did not end within " << ran << " frames (--until-end)";
    if (isLevel)
      std::cerr << "; the level was at wave " << SpawnManager::GetCurrentWaveID() << " with life "
                << GameControl::GetPlayerLife() << " (raise --frames, or check that its creeps can be stopped)";
    std::cerr << "\n";
    return 1;
  }
  return 0;
}

// The autoplay over one seed or many (--seeds), one engine per seed in
// turn, and the balance report (--report) of what they played.
int RunHeadless(const Options& o) {
  if (!o.seeds && o.report.empty()) return RunOne(o, o.seed, o.quiet, nullptr);
  const uint64_t first = o.seeds ? o.seeds->first : o.seed, last = o.seeds ? o.seeds->second : o.seed;
  const bool single = first == last;
  // Before the first run: a report folder that cannot be made fails now,
  // not after the last seed.
  std::string error;
  if (!o.report.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.report, ec);
    if (ec || !std::filesystem::is_directory(o.report)) {
      std::cerr << "redoubt: cannot make the report folder " << o.report << ": "
                << (ec ? ec.message() : "not a folder") << "\n";
      return 1;
    }
    const std::filesystem::path csv = std::filesystem::path(o.report) / "balance.csv";
    if (!std::ofstream(csv, std::ios::binary | std::ios::app)) {
      std::cerr << "redoubt: cannot write " << csv.string() << " (the report folder is not writable)\n";
      return 1;
    }
  }
  std::vector<SeedRun> runs;
  int won = 0;
  for (uint64_t seed = first;; ++seed) {
    SeedRun run;
    const int code = RunOne(o, seed, o.quiet || !single, &run);
    // An error in the run (a scene that does not load) ends the report; a
    // lost level is a result.
    if (code != 0) return code;
    if (run.won) ++won;
    if (!o.quiet && !single) {
      const WaveRecord* lastWave = run.waves.empty() ? nullptr : &run.waves.back();
      std::fprintf(stderr, "seed %llu: %s, life %d, %zu waves, %d towers, %lld frames\n",
                   static_cast<unsigned long long>(seed), run.won ? "won" : "lost", run.life, run.waves.size(),
                   lastWave ? lastWave->towersEnd : 0, run.frames);
    }
    runs.push_back(std::move(run));
    if (seed == last) break;
  }
  if (!o.quiet)
    std::fprintf(stderr, "win rate: %d of %zu seeds won (%.0f%%)\n", won, runs.size(), 100.0 * won / runs.size());
  if (o.report.empty()) return 0;
  const std::vector<std::string>& names = runs.front().resourceNames;
  if (!WriteBalanceCsv(o.report, names, runs, error)) {
    std::cerr << "redoubt: " << error << "\n";
    return 1;
  }
  const std::filesystem::path csv = std::filesystem::path(o.report) / "balance.csv";
  if (!o.quiet) std::fprintf(stderr, "report: %s\n", csv.string().c_str());
  std::string message;
  switch (PlotBalance(o.report, names, message)) {
    case PlotResult::Written:
      if (!o.quiet)
        std::fprintf(stderr, "report: %s (%s)\n", (std::filesystem::path(o.report) / "balance.png").string().c_str(),
                     message.c_str());
      return 0;
    case PlotResult::NoGnuplot:
      std::cerr << "redoubt: " << message << "\n";
      return 0;
    case PlotResult::Failed:
      std::cerr << "redoubt: the balance plot failed: " << message << "\n";
      return 1;
  }
  return 1;
}

}  // namespace

int RunMain(int argc, char** argv) {
  Options o;
  int rc = Parse(argc, argv, o);
  if (rc == -1) return 0;
  if (rc != 0) return rc;
  // A screenshot needs pixels, not a display: without one, SDL's offscreen
  // video driver gives a GL context on Mesa's software rasteriser (EGL).
  const bool offscreen = !o.headless && !o.screenshot.empty() && !DisplayAvailable();
  // Sound is left to SDL's own choice of driver; with no device the desktop
  // audio falls back to silence by itself (audio_sdl.h).
  if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!o.headless && DisplayAvailable()) {
    EngineOptions eo;
    eo.contentRoot = o.content;
    eo.seed = o.seed;
    WindowedOptions w;
    w.frames = o.frames.value_or(-1);
    w.record = o.record;
    w.quiet = o.quiet;
    w.stats = o.stats;
    w.dump = o.dump;
    if (o.size) {
      w.width = o.size->x;
      w.height = o.size->y;
    }
    if (!o.screenshot.empty()) {
      w.screenshot = o.screenshot;
      w.screenshotFrame = o.frames.value_or(120);
      if (!o.frames) w.frames = w.screenshotFrame;
    }
    if (o.signedIn) {
      // The window's host reads the sign-in from the store, as if signed in
      // on an earlier run.
      auto prefs = CreateFilePreferences(DefaultPreferencesPath(), Log::Sink());
      prefs->SetInt(kHostSignedInKey, 1);
      prefs->Save();
    }
    const int code = RunWindowed(eo, DefaultScene(o, true), o.timescale, w);
    if (code != kWindowUnavailable) return code;
    if (!o.screenshot.empty()) {
      std::cerr << "redoubt: no OpenGL context could be made, so no screenshot\n";
      return 1;
    }
    std::cerr << "redoubt: no window could be opened; running headless\n";
  } else if (!o.headless) {
    std::cerr << "redoubt: no display; running headless\n";
  }
  if (o.headless || !o.dump.empty() || o.untilEnd || o.frames) return RunHeadless(o);
  // A plain start without a display is the autoplay, as `make run` does.
  Options demo = o;
  demo.autoplay = true;
  return RunHeadless(demo);
}

}  // namespace rd
