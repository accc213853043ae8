// The platform log: plain English diagnostic lines, never shown to the player.
// Game code writes through Log::Write; the texts are the game's own and tests
// compare them exactly. The log keeps the lines of the current run in memory
// (for `--dump` and for tests), optionally mirrors them to a file and to
// stderr, and lets tests capture lines with a scoped LogCapture.
//
// Runs append to one file, so each file entry is "[RUN fFRAME] line": RUN
// names this process (its start time and pid, see RunId) and FRAME is the
// engine's frame count when the line was written ("f-" with no engine). The
// file opens each run with a line "[RUN] run RUN started ...". Only the file
// carries the prefix: the memory buffer, the dump and stderr keep the bare
// lines that tests and docs quote. The frame is read, never written: the log
// stays outside the simulation and its hash.
//
// This is process state: the line buffer lives for the process and is cleared
// by the runner at start-up and by LogCapture users as they need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log_sink.h"
#include "platform/core/recent_window.h"

namespace rd {

class Log {
 public:
  static void Write(std::string_view line);

  // Lines written since the last Clear, oldest first. The buffer holds the
  // newest LineWindow() lines (kMaxLines unless changed); older lines are
  // dropped and counted. Once full, a new line reuses the oldest one's
  // string, so a long run's log costs no memory and no allocation more.
  static const RecentWindow<std::string>& Lines();
  static size_t DroppedLines();
  static void Clear();
  // Shrinking drops the oldest lines at once (they count as dropped). For
  // soak tests that must see the buffer full within a few thousand frames.
  static void SetLineWindow(size_t lines);
  static size_t LineWindow();

  static void MirrorToStderr(bool on);
  // Appends every line to `file` (created with its directories). An unopenable
  // file is reported on stderr once and otherwise ignored: logging must never
  // stop the game.
  static void MirrorToFile(const std::filesystem::path& file);
  static void CloseFile();

  // $XDG_STATE_HOME/redoubt/redoubt.log, else ~/.local/state/redoubt/redoubt.log.
  static std::filesystem::path DefaultFile();

  // Eight hex digits from the wall clock and the pid, fixed for the life of
  // the process.
  static const std::string& RunId();
  // The frame count file entries carry; the engine points it at its own
  // while it lives and clears it (null) as it goes. Not owned.
  static void FollowFrames(const uint64_t* frameCount);
  static const uint64_t* FollowedFrames();

  static LogSink Sink() { return [](std::string_view l) { Write(l); }; }

  // As the recorders' windows (recent_window.h). It was 200000: the demo
  // logs a line a second, and at about 100 bytes a line the process grew by
  // some 2 bytes a frame for 55 hours of play before the buffer was full.
  static constexpr size_t kMaxLines = RecentWindow<std::string>::kDefaultCapacity;
  static constexpr uintmax_t kMaxFileBytes = 4u << 20;
};

// Collects the lines written while it lives, in order. Nested captures each
// see every line.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool Contains(std::string_view line) const;
  size_t Count(std::string_view line) const;
  void Clear() { lines_.clear(); }

 private:
  friend class Log;
  std::vector<std::string> lines_;
};

}  // namespace rd
