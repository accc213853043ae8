// The headless runner as a program: its command line, its dump and the
// determinism of its state hash, run against the shipped demo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "platform/core/value.h"

namespace {

using rd::test::ReadDump;
using rd::test::TempFile;
using ExecResult = rd::test::ProgramRun;

ExecResult Exec(const std::string& args) { return rd::test::RunProgram(args); }

std::string Base() { return std::string("--headless --quiet --content ") + REDOUBT_CONTENT_DIR; }

TEST(Runner, DumpHoldsFramesObjectsFieldsAndLog) {
  auto file = TempFile("demo.json");
  ExecResult r = Exec(Base() + " --scene Demo --frames 120 --dump " + file.string());
  ASSERT_EQ(r.code, 0) << r.output;
  rd::Value d = ReadDump(file);
  EXPECT_EQ(d.Find("frame")->AsInt(), 120);
  EXPECT_NEAR(d.Find("time")->AsDouble(), 2.0, 1e-9);
  const rd::Value* objects = d.Find("objects");
  ASSERT_TRUE(objects && objects->IsArray());
  bool sawDirector = false, sawOrb = false;
  for (const rd::Value& o : objects->items()) {
    ASSERT_TRUE(o.Find("name") && o.Find("active") && o.Find("layer") && o.Find("position") && o.Find("components"));
    if (o.Find("name")->AsString() == "Director") {
      const rd::Value* dir = o.Find("components")->Find("DemoDirector");
      ASSERT_TRUE(dir);
      EXPECT_EQ(dir->Find("orbTemplate")->AsString(), "@Demo/Orb");
      EXPECT_EQ(dir->Find("beacon")->AsString(), "Beacon");
      EXPECT_GT(dir->Find("spawned")->AsInt(), 0);
      sawDirector = true;
    }
    if (o.Find("name")->AsString() == "Orb") sawOrb = true;
  }
  EXPECT_TRUE(sawDirector);
  EXPECT_TRUE(sawOrb);
  ASSERT_TRUE(d.Find("log") && d.Find("log")->IsArray());
  ASSERT_TRUE(d.Find("stateHash") && d.Find("stateHash")->IsString());
}

TEST(Runner, SameSceneSeedAndFramesGiveTheSameHash) {
  auto a = TempFile("a.json"), b = TempFile("b.json"), c = TempFile("c.json");
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 300 --seed 7 --dump " + a.string()).code, 0);
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 300 --seed 7 --dump " + b.string()).code, 0);
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 300 --seed 8 --dump " + c.string()).code, 0);
  std::string ha = ReadDump(a).Find("stateHash")->AsString();
  EXPECT_EQ(ha, ReadDump(b).Find("stateHash")->AsString());
  EXPECT_NE(ha, ReadDump(c).Find("stateHash")->AsString());
}

TEST(Runner, FastForwardRunsMoreStepsNotLongerOnes) {
  auto file = TempFile("ff.json");
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 60 --timescale 4 --dump " + file.string()).code, 0);
  rd::Value d = ReadDump(file);
  EXPECT_EQ(d.Find("frame")->AsInt(), 60);
  EXPECT_EQ(d.Find("steps")->AsInt(), 240);
  EXPECT_NEAR(d.Find("time")->AsDouble(), 4.0, 1e-9);
  // The option is the program's speed; the game's own scale is the scene's.
  EXPECT_EQ(d.Find("timeScale")->AsDouble(), 1);
}

TEST(Runner, DemoPlaysToTheEnd) {
  ExecResult r = Exec(Base() + " --scene Demo --until-end --timescale 8");
  ASSERT_EQ(r.code, 0) << r.output;
  auto file = TempFile("end.json");
  ASSERT_EQ(Exec(Base() + " --scene Demo --until-end --timescale 8 --dump " + file.string()).code, 0);
  rd::Value d = ReadDump(file);
  bool finished = false;
  for (const rd::Value& line : d.Find("log")->items()) finished |= line.AsString() == "Demo finished";
  EXPECT_TRUE(finished);
}

TEST(Runner, BadCommandLinesAndScenesFailClearly) {
  struct Case {
    std::string args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"--frames abc", 2, "--frames expects a whole number"},
      {"--frames -3", 2, "--frames expects a whole number from 0 to 9223372036854775807, got '-3'"},
      {"--frames 9223372036854775808", 2, "--frames expects a whole number"},
      {"--frames 5x", 2, "--frames expects a whole number"},
      {"--frames +5", 2, "--frames expects a whole number"},
      {"--seed -1", 2, "--seed expects a whole number from 0 to 18446744073709551615, got '-1'"},
      {"--seed 18446744073709551616", 2, "--seed expects a whole number"},
      {"--seed 7seven", 2, "--seed expects a whole number"},
      {"--seed ''", 2, "--seed expects a whole number"},
      {"--seed 0x10", 2, "--seed expects a whole number"},
      {"--screenshot shot.png", 2, "--screenshot needs rendering; it cannot be combined with --headless"},
      {"--timescale -1", 2, "--timescale expects a number from 0 to 100"},
      {"--size 1280", 2, "--size expects WIDTHxHEIGHT in pixels, 1 to 16384 each, such as 1280x720; got '1280'"},
      {"--size 0x720", 2, "--size expects WIDTHxHEIGHT"},
      {"--size 1280x-720", 2, "--size expects WIDTHxHEIGHT"},
      {"--size 20000x720", 2, "--size expects WIDTHxHEIGHT"},
      {"--size 1280x720x3", 2, "--size expects WIDTHxHEIGHT"},
      {"--bogus", 2, "unknown option '--bogus'"},
      {"--scene", 2, "--scene needs a value"},
      {"--scene NoSuchScene --frames 1", 1, "no scene 'NoSuchScene'"},
      {"--scene ../etc --frames 1", 1, "is not a scene name"},
  };
  for (const Case& c : cases) {
    ExecResult r = Exec(Base() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(Runner, SeedTakesTheWholeUnsignedRange) {
  auto top = TempFile("seed-top.json"), wrapped = TempFile("seed-wrapped.json");
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 60 --seed 18446744073709551615 --dump " + top.string()).code, 0);
  // Where a parse that clamps would have put it.
  ASSERT_EQ(Exec(Base() + " --scene Demo --frames 60 --seed 9223372036854775807 --dump " + wrapped.string()).code, 0);
  EXPECT_NE(ReadDump(top).Find("stateHash")->AsString(), ReadDump(wrapped).Find("stateHash")->AsString());
}

// A scene that never asks to quit.
std::filesystem::path EndlessContent() {
  auto root = TempFile("endless-content");
  std::filesystem::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Endless.json") << R"({"objects": [{"name": "Nothing"}]})";
  return root;
}

TEST(Runner, ResultLineUnlessQuietAndUntilEndOwnsUpToItsCap) {
  const std::string run = "--headless --content " + EndlessContent().string() + " --scene Endless";
  struct Case {
    std::string args;
    int code;
    std::string says;  // empty: says nothing at all
  };
  const Case cases[] = {
      {run + " --frames 12", 0, "result: scene Endless still running after 12 frames, game time 0.20 s, state hash "},
      {run + " --frames 12 --quiet", 0, ""},
      {run + " --until-end --frames 30 --quiet", 1, "scene Endless did not end within 30 frames (--until-end)"},
      {Base() + " --scene Demo --until-end --frames 20", 1, "did not end within 20 frames"},
  };
  for (const Case& c : cases) {
    ExecResult r = Exec(c.args);
    EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
    if (c.says.empty()) EXPECT_EQ(r.output, "") << c.args;
    else EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// The GL driver keeps a few allocations for the life of a windowed program
// that a leak checker in the child would report as the game's and fail the
// run on (the in-process tests exempt them the same way, gl_test_window.h).
void ExemptGlDriverLeaks() { setenv("ASAN_OPTIONS", "detect_leaks=0", 0); }

// Windowed runs go to SDL's offscreen driver when there is no display; a
// machine with no OpenGL at all skips.
TEST(Runner, ScreenshotThatIsNotWrittenFails) {
  ExemptGlDriverLeaks();
  const std::string window = "--quiet --content " + std::string(REDOUBT_CONTENT_DIR) + " --scene Demo";
  auto good = TempFile("shot.png");
  std::filesystem::remove(good);
  ExecResult ok = Exec(window + " --frames 3 --screenshot " + good.string());
  if (ok.output.find("no OpenGL context") != std::string::npos) GTEST_SKIP() << ok.output;
  ASSERT_EQ(ok.code, 0) << ok.output;
  EXPECT_TRUE(std::filesystem::exists(good));
  // No sound device is no error: nothing on the console but what was asked.
  EXPECT_EQ(ok.output, "");

  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--frames 3 --screenshot " + TempFile("no-such-dir").string() + "/shot.png", "no-such-dir/shot.png"},
      // The demo ends long before frame 100000 at a hundred times the speed.
      {"--timescale 100 --frames 100000 --screenshot " + TempFile("never.png").string(),
       "before frame 100000, so no screenshot"},
  };
  for (const Case& c : cases) {
    ExecResult r = Exec(window + " " + c.args);
    EXPECT_EQ(r.code, 1) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

TEST(Runner, ContentRootMovesEveryLookup) {
  // A copy of the shipped content elsewhere, with the orb template renamed:
  // if any lookup still went to the source tree the run would find it there.
  auto root = TempFile("moved-content");
  std::filesystem::remove_all(root);
  std::filesystem::copy(REDOUBT_CONTENT_DIR, root, std::filesystem::copy_options::recursive);
  std::filesystem::rename(root / "Demo", root / "Moved");
  auto scene = root / "scenes" / "Demo.json";
  std::ifstream in(scene);
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  std::string text = ss.str();
  auto at = text.find("@Demo/Orb");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "@Moved/Orb");
  std::ofstream(scene) << text;

  auto file = TempFile("moved.json");
  ExecResult r = Exec("--headless --quiet --content " + root.string() + " --scene Demo --frames 60 --dump " +
                      file.string());
  ASSERT_EQ(r.code, 0) << r.output;
  bool sawOrb = false;
  rd::Value dump = ReadDump(file);
  for (const rd::Value& o : dump.Find("objects")->items()) sawOrb |= o.Find("name")->AsString() == "Orb";
  EXPECT_TRUE(sawOrb);

  ExecResult stale = Exec("--headless --quiet --content " + root.string() + " --scene Missing --frames 1");
  EXPECT_NE(stale.output.find(root.string()), std::string::npos) << stale.output;
}

TEST(Runner, ProgramKnowsTheEngineComponentTypes) {
  // Types only content names (nothing in the program calls into them) are
  // still linked in and registered.
  auto root = TempFile("types-content");
  std::filesystem::create_directories(root / "scenes");
  std::ofstream(root / "scenes" / "Types.json") << R"({"objects": [{"name": "All", "components": {
      "Animation": {}, "ParticleEmitter": {}, "LineRenderer": {}, "TrailRenderer": {}, "AudioSource": {},
      "Camera": {}, "MeshRenderer": {}, "SphereCollider": {}, "BoxCollider": {}, "CapsuleCollider": {}}}]})";
  ExecResult r = Exec("--headless --quiet --content " + root.string() + " --scene Types --frames 2");
  EXPECT_EQ(r.code, 0) << r.output;
}

std::string HashOf(const std::filesystem::path& dump) { return ReadDump(dump).Find("stateHash")->AsString(); }

TEST(Runner, InputJournalReplaysDeterministicallyAndChangesTheGame) {
  // Space makes the demo spawn an extra orb, so the journal shows in the hash.
  auto space = TempFile("space-journal.json"), other = TempFile("other-journal.json");
  std::ofstream(space) << R"({"version": 1, "events": [{"frame": 30, "type": "keyDown", "key": "Space"},
                                                         {"frame": 31, "type": "keyUp", "key": "Space"}]})";
  // The same input a frame later.
  std::ofstream(other) << R"({"version": 1, "events": [{"frame": 31, "type": "keyDown", "key": "Space"},
                                                         {"frame": 32, "type": "keyUp", "key": "Space"}]})";
  auto a = TempFile("ja.json"), b = TempFile("jb.json"), none = TempFile("jnone.json"), late = TempFile("jlate.json");
  const std::string run = Base() + " --scene Demo --frames 120 --seed 3";
  ASSERT_EQ(Exec(run + " --input " + space.string() + " --dump " + a.string()).code, 0);
  ASSERT_EQ(Exec(run + " --input " + space.string() + " --dump " + b.string()).code, 0);
  ASSERT_EQ(Exec(run + " --dump " + none.string()).code, 0);
  ASSERT_EQ(Exec(run + " --input " + other.string() + " --dump " + late.string()).code, 0);
  EXPECT_EQ(HashOf(a), HashOf(b));
  EXPECT_NE(HashOf(a), HashOf(none));
  EXPECT_NE(HashOf(a), HashOf(late));

  // Without --frames a replay runs to a second past its last event.
  auto d = TempFile("jdefault.json");
  ASSERT_EQ(Exec(Base() + " --scene Demo --input " + space.string() + " --dump " + d.string()).code, 0);
  EXPECT_EQ(ReadDump(d).Find("frame")->AsInt(), 31 + 60);
}

long long ExtraOrbs(const std::filesystem::path& dump) {
  const rd::Value state = ReadDump(dump);
  for (const rd::Value& o : state.Find("objects")->items())
    if (const rd::Value* d = o.Find("components")->Find("DemoDirector")) return d->Find("extraOrbs")->AsInt();
  return -1;
}

TEST(Runner, AReplayLaysTheGuiOutOnTheJournalsScreenUnlessSizeNamesAnother) {
  // A click on "Spawn an orb" (GUI rectangle 10, 50, 160, 34) on an 800 x 480
  // screen; on a 1280 x 720 one the same point is below the button.
  auto journal = TempFile("small-screen-journal.json");
  std::ofstream(journal) << R"({"version": 1, "screen": {"width": 800, "height": 480}, "events": [
      {"frame": 10, "type": "pointerDown", "x": 90, "y": 413}, {"frame": 12, "type": "pointerUp"}]})";
  auto own = TempFile("own-screen.json"), big = TempFile("big-screen.json");
  const std::string run = Base() + " --scene Demo --frames 30 --input " + journal.string();
  ASSERT_EQ(Exec(run + " --dump " + own.string()).code, 0);
  ASSERT_EQ(Exec(run + " --size 1280x720 --dump " + big.string()).code, 0);
  EXPECT_EQ(ExtraOrbs(own), 1);
  EXPECT_EQ(ExtraOrbs(big), 0);
}

// The window's --dump is the headless one's: the same scene, seed and frames
// without input end in the same state, and so does a replay of the window's
// journal, which names the window's screen. Skipped where no OpenGL context
// opens.
TEST(Runner, AWindowedRunDumpsItsFinalStateAsAHeadlessOneDoes) {
  // SDL's offscreen driver works with or without a display; no sound card needed.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ExemptGlDriverLeaks();
  auto windowed = TempFile("windowed-dump.json"), headless = TempFile("headless-dump.json");
  auto journal = TempFile("windowed-journal.json"), replayed = TempFile("replayed-dump.json");
  std::filesystem::remove(windowed);
  const std::string args = " --content " + std::string(REDOUBT_CONTENT_DIR) + " --scene Demo --frames 40 --seed 2";
  ExecResult w =
      Exec("--quiet" + args + " --size 640x360 --dump " + windowed.string() + " --record " + journal.string());
  if (w.output.find("no OpenGL context") != std::string::npos) GTEST_SKIP() << w.output;
  ASSERT_EQ(w.code, 0) << w.output;
  ASSERT_TRUE(std::filesystem::exists(windowed)) << w.output;
  ASSERT_EQ(Exec("--headless --quiet" + args + " --size 640x360 --dump " + headless.string()).code, 0);
  EXPECT_EQ(ReadDump(windowed).Find("frame")->AsInt(), 40);
  EXPECT_EQ(HashOf(windowed), HashOf(headless));

  const rd::Value recorded = ReadDump(journal);
  ASSERT_NE(recorded.Find("screen"), nullptr);
  EXPECT_EQ(recorded.Find("screen")->Find("width")->AsInt(), 640);
  EXPECT_EQ(recorded.Find("screen")->Find("height")->AsInt(), 360);
  ASSERT_EQ(Exec("--headless --quiet" + args + " --input " + journal.string() + " --dump " + replayed.string()).code, 0);
  EXPECT_EQ(HashOf(replayed), HashOf(windowed));
}

// The window opens on the first level and runs it as a headless run does;
// the level's interface has the Spawn button, so the window's autoplayer
// stands aside.
TEST(Runner, AWindowStartsOnTheFirstLevelAndPlaysItAsHeadlessDoes) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ExemptGlDriverLeaks();
  auto windowed = TempFile("level-windowed.json"), headless = TempFile("level-headless.json");
  const std::string args = " --quiet --content " + std::string(REDOUBT_CONTENT_DIR) + " --frames 90";
  ExecResult w = Exec(args + " --dump " + windowed.string());
  if (w.output.find("no OpenGL context") != std::string::npos) GTEST_SKIP() << w.output;
  ASSERT_EQ(w.code, 0) << w.output;
  // The level has its interface, so the window leaves the Spawn button to
  // the player: no wave starts by itself, as in a headless run that plays
  // nothing.
  EXPECT_EQ(Exec("--headless --scene ExLinearSinglePathUI" + args + " --dump " + headless.string()).code, 0);
  const rd::Value dump = ReadDump(windowed);
  const rd::Value* wave = nullptr;
  for (const rd::Value& o : dump.Find("objects")->items())
    if (const rd::Value* sm = o.Find("components")->Find("SpawnManager")) wave = sm->Find("currentWave");
  ASSERT_NE(wave, nullptr) << "no level in the window";
  EXPECT_EQ(wave->AsInt(), 0);
  EXPECT_EQ(HashOf(windowed), HashOf(headless));
}

TEST(Runner, BadInputJournalsFailWithTheirPath) {
  auto bad = TempFile("bad-journal.json");
  std::ofstream(bad) << R"({"version": 1, "events": [{"frame": 3, "type": "keyDown", "key": "Spce"}]})";
  ExecResult r = Exec(Base() + " --scene Demo --input " + bad.string());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find(bad.string() + ": events[0].key: expected a key name"), std::string::npos) << r.output;
  ExecResult both = Exec(Base() + " --input " + bad.string() + " --record x.json");
  EXPECT_EQ(both.code, 2);
  EXPECT_NE(both.output.find("--input and --record cannot be combined"), std::string::npos) << both.output;
}

// Runs append to one log; the run line and each entry's prefix tell them
// apart, and the frame says when in the run a line was written.
TEST(Runner, TwoRunsInOneLogFileCanBeToldApart) {
  auto state = TempFile("log-state");
  std::filesystem::remove_all(state);
  const std::string env = "XDG_STATE_HOME=" + state.string() + " ";
  for (int run = 0; run < 2; ++run) {
    std::string cmd = env + REDOUBT_BINARY + " " + Base() + " --scene Demo --frames 240 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::ifstream in(state / "redoubt" / "redoubt.log");
  ASSERT_TRUE(in) << state;
  std::vector<std::string> runs;
  std::vector<std::vector<long>> frames(2);
  std::string line;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.rfind('[', 0), 0u) << line;
    const std::string id = line.substr(1, 8);
    if (line.compare(9, 6, "] run ") == 0) {
      EXPECT_EQ(line.substr(15, 8), id) << line;
      runs.push_back(id);
      continue;
    }
    ASSERT_FALSE(runs.empty()) << "entry before any run line: " << line;
    EXPECT_EQ(id, runs.back()) << line;
    ASSERT_EQ(line.compare(9, 2, " f"), 0) << line;
    const size_t close = line.find("] ", 11);
    ASSERT_NE(close, std::string::npos) << line;
    // The text after the prefix is the line the game wrote.
    if (line.compare(close + 2, 6, "Demo: ") == 0 && runs.size() <= 2)
      frames[runs.size() - 1].push_back(std::stol(line.substr(11, close - 11)));
  }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[0], runs[1]);
  // Both runs are the same game, so their progress lines fall on the same
  // frames, and later lines on later frames.
  ASSERT_FALSE(frames[0].empty());
  EXPECT_EQ(frames[0], frames[1]);
  EXPECT_TRUE(std::is_sorted(frames[0].begin(), frames[0].end()));
  EXPECT_GT(frames[0].back(), 0);
  EXPECT_LT(frames[0].back(), 240);
  std::filesystem::remove_all(state);
}

// What `make run` does without a display: the first level, played to its
// end with a line per wave; a headless run that names no scene stays on the
// demo, whose state hash is the engine's pinned one.
TEST(Runner, AutoplayPlaysTheFirstLevelAndPlainHeadlessRunsKeepTheDemo) {
  const std::string content = std::string(" --content ") + REDOUBT_CONTENT_DIR;
  ExecResult play = Exec("--autoplay" + content);
  ASSERT_EQ(play.code, 0) << play.output;
  // The autoplay builds, so the first level is won.
  for (const char* line : {"wave 1 of 12 started: ", "result: scene ExLinearSinglePathUI won after "})
    EXPECT_NE(play.output.find(line), std::string::npos) << line << "\n" << play.output;

  auto file = TempFile("plain.json");
  ASSERT_EQ(Exec(Base() + " --frames 2 --dump " + file.string()).code, 0);
  const rd::Value dump = ReadDump(file);
  bool director = false;
  for (const rd::Value& o : dump.Find("objects")->items())
    director |= o.Find("name")->AsString() == "Director";
  EXPECT_TRUE(director);
}

TEST(Runner, HelpDocumentsEveryOption) {
  ExecResult r = Exec("--help");
  ASSERT_EQ(r.code, 0);
  for (const char* opt : {"--headless", "--scene", "--content", "--seed", "--frames", "--until-end", "--timescale",
                          "--size", "--dump", "--autoplay", "--seeds", "--report", "--input", "--record"})
    EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

}  // namespace
