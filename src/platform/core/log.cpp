#include "platform/core/log.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>

namespace rd {
namespace {

// Process-lifetime log state; the game is single-threaded, so no locking.
struct LogState {
  RecentWindow<std::string> lines{Log::kMaxLines};
  uint64_t totalAtClear = 0;  // lines.Total() when last cleared
  bool toStderr = false;
  std::ofstream file;
  std::vector<LogCapture*> captures;
  const uint64_t* frames = nullptr;
};

std::string MakeRunId() {
  using namespace std::chrono;
  // Microseconds tell apart runs in one second; the pid, runs started in the
  // same microsecond. Mixed (not printed side by side) to keep the prefix short.
  const auto us = static_cast<uint64_t>(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
  uint64_t h = (us ^ (static_cast<uint64_t>(::getpid()) << 40)) * 0x9E3779B97F4A7C15ull;
  char id[9];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(h >> 32));
  return id;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Write(std::string_view line) {
  LogState& s = State();
  s.lines.PushReused().assign(line);
  for (LogCapture* c : s.captures) c->lines_.emplace_back(line);
  if (s.toStderr) std::cerr << line << '\n';
  if (s.file.is_open()) {
    s.file << '[' << RunId() << " f";
    if (s.frames)
      s.file << *s.frames;
    else
      s.file << '-';
    s.file << "] " << line << '\n' << std::flush;
  }
}

const RecentWindow<std::string>& Log::Lines() { return State().lines; }
size_t Log::DroppedLines() {
  const LogState& s = State();
  return static_cast<size_t>(s.lines.Total() - s.totalAtClear) - s.lines.size();
}
void Log::Clear() {
  LogState& s = State();
  s.lines.clear();
  s.totalAtClear = s.lines.Total();
}
void Log::SetLineWindow(size_t lines) { State().lines.SetCapacity(lines); }
size_t Log::LineWindow() { return State().lines.Capacity(); }
void Log::MirrorToStderr(bool on) { State().toStderr = on; }

void Log::MirrorToFile(const std::filesystem::path& file) {
  LogState& s = State();
  s.file.close();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Runs append; past kMaxFileBytes the file moves to NAME.1 (replacing the
  // older one), so a log kept for years stays two files of bounded size.
  auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > kMaxFileBytes) {
    std::filesystem::path old = file;
    old += ".1";
    std::filesystem::rename(file, old, ec);
  }
  s.file.open(file, std::ios::app);
  if (!s.file.is_open()) {
    std::cerr << "redoubt: cannot open log file " << file.string() << '\n';
    return;
  }
  s.file << '[' << RunId() << "] run " << RunId() << " started " << UtcNow() << ", pid " << ::getpid() << '\n'
         << std::flush;
}

void Log::CloseFile() { State().file.close(); }

std::filesystem::path Log::DefaultFile() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    return std::filesystem::path(state) / "redoubt" / "redoubt.log";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "state" / "redoubt" / "redoubt.log";
}

const std::string& Log::RunId() {
  // Process lifetime: one id per run, however often the file is reopened.
  static const std::string id = MakeRunId();
  return id;
}

void Log::FollowFrames(const uint64_t* frameCount) { State().frames = frameCount; }
const uint64_t* Log::FollowedFrames() { return State().frames; }

LogCapture::LogCapture() { State().captures.push_back(this); }
LogCapture::~LogCapture() {
  auto& c = State().captures;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::Contains(std::string_view line) const { return Count(line) > 0; }
size_t LogCapture::Count(std::string_view line) const {
  return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace rd
