// The platform log: captured lines, the bounded run buffer and the log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace rd {
namespace {

// Exercises the log through its static calls: scoped captures, the in-memory line window with its
// drop count, the mirror file, and the frame counter followed by pointer. The tests share that one
// state, so those that count lines clear it first, and those that change the window, the file or
// the followed pointer put it back before they end. File tests work in a directory that is emptied
// first and carries the process id, so runs side by side don't collide.
std::filesystem::path TempDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("redoubt-log-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A file that can't be opened gives an empty string, so the callers' checks on its text fail
// instead.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(LogTest, NestedCapturesSeeEveryLineInOrder) {
  LogCapture outer;
  Log::Write("one");
  {
    LogCapture inner;
    Log::Write("two");
    Log::Write("two");
    EXPECT_EQ(inner.lines(), (std::vector<std::string>{"two", "two"}));
    EXPECT_EQ(inner.Count("two"), 2u);
  }
  Log::Write("three");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "two", "two", "three"}));
  EXPECT_FALSE(outer.Contains("four"));
}

TEST(LogTest, RunBufferDropsTheOldestAndCountsThem) {
  Log::Clear();
  for (size_t i = 0; i < Log::kMaxLines + 5; ++i) Log::Write("line " + std::to_string(i));
  // The buffer may hold fewer lines than the limit, so only the sum of kept and dropped is exact.
  // Indices run from 0 to kMaxLines + 4.
  EXPECT_LE(Log::Lines().size(), Log::kMaxLines);
  EXPECT_EQ(Log::Lines().size() + Log::DroppedLines(), Log::kMaxLines + 5);
  EXPECT_EQ(Log::Lines().back(), "line " + std::to_string(Log::kMaxLines + 4));
  Log::Clear();
  EXPECT_TRUE(Log::Lines().empty());
  EXPECT_EQ(Log::DroppedLines(), 0u);
}

// A shrunk window keeps the newest lines and counts the rest as dropped.
TEST(LogTest, ShrinkingTheWindowDropsTheOldest) {
  Log::Clear();
  for (int i = 0; i < 10; ++i) Log::Write("line " + std::to_string(i));
  Log::SetLineWindow(3);
  EXPECT_EQ(Log::Lines(), (std::vector<std::string>{"line 7", "line 8", "line 9"}));
  EXPECT_EQ(Log::DroppedLines(), 7u);
  Log::Write("line 10");
  EXPECT_EQ(Log::Lines().front(), "line 8");
  EXPECT_EQ(Log::DroppedLines(), 8u);
  // The window size outlasts this test, so the full size is put back for later ones.
  Log::SetLineWindow(Log::kMaxLines);
  Log::Clear();
  EXPECT_EQ(Log::DroppedLines(), 0u);
}

std::string RunLine() { return "[" + Log::RunId() + "] run " + Log::RunId() + " started "; }

TEST(LogTest, FileEntriesCarryTheRunAndFrameAndRotateWhenLarge) {
  auto dir = TempDir("file");
  auto file = dir / "sub" / "redoubt.log";
  const std::string id = Log::RunId();
  ASSERT_EQ(id.size(), 8u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;

  LogCapture capture;
  Log::MirrorToFile(file);
  Log::Write("before any engine");
  uint64_t frame = 42;
  // The log keeps the address, so the change to 43 shows without another call. It must be given
  // nullptr before this local goes.
  Log::FollowFrames(&frame);
  Log::Write("first run");
  frame = 43;
  Log::Write("next frame");
  Log::FollowFrames(nullptr);
  Log::CloseFile();
  std::istringstream in(Slurp(file));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line.rfind(RunLine(), 0), 0u) << line;
  EXPECT_NE(line.find(" UTC, pid " + std::to_string(::getpid())), std::string::npos) << line;
  for (const char* want : {"f-] before any engine", "f42] first run", "f43] next frame"}) {
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "[" + id + " " + want);
  }
  EXPECT_FALSE(std::getline(in, line)) << line;
  // The bare texts stay what the game wrote.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"before any engine", "first run", "next frame"}));
  EXPECT_EQ(Log::Lines().back(), "next frame");

  // A file past the limit moves aside when the next run opens it.
  {
    std::ofstream big(file, std::ios::app);
    big << std::string(Log::kMaxFileBytes, 'x') << '\n';
  }
  Log::MirrorToFile(file);
  Log::Write("second run");
  Log::CloseFile();
  const std::string fresh = Slurp(file);
  EXPECT_EQ(fresh.rfind(RunLine(), 0), 0u) << fresh;
  EXPECT_NE(fresh.find("\n[" + id + " f-] second run\n"), std::string::npos) << fresh;
  auto old = file;
  // Appending with += gives redoubt.log.1 beside the file, where / would add a folder level.
  old += ".1";
  EXPECT_TRUE(std::filesystem::exists(old));
  std::filesystem::remove_all(dir);
}

TEST(LogTest, EngineLendsItsFrameCountWhileItLives) {
  {
    Engine engine{EngineOptions{}};
    ASSERT_NE(Log::FollowedFrames(), nullptr);
    engine.Simulate();
    engine.Simulate();
    EXPECT_EQ(*Log::FollowedFrames(), 2u);
  }
  // The pointer has to go with the engine, or the next file entry would read a dead counter.
  EXPECT_EQ(Log::FollowedFrames(), nullptr);
}

TEST(LogTest, UnopenableFileNeverStopsLogging) {
  auto dir = TempDir("blocked");
  // A plain file stands where a folder is needed, so the mirror can't open.
  std::ofstream(dir / "not-a-folder") << "x";
  Log::MirrorToFile(dir / "not-a-folder" / "redoubt.log");
  LogCapture capture;
  Log::Write("still here");
  Log::CloseFile();
  EXPECT_TRUE(capture.Contains("still here"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rd
