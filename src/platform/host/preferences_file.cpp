#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/data_dirs.h"
#include "platform/host/preferences.h"
#include "platform/host/preferences_table.h"

namespace rd {
namespace {

using Json = nlohmann::json;

constexpr const char* kIntsSection = "ints";
constexpr const char* kStringsSection = "strings";
// A file with thousands of bad entries must still give one readable line.
constexpr size_t kMaxListedProblems = 8;

std::string ErrnoText(int err) { return std::strerror(err); }

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ";
// the player reading the log needs only what follows.
std::string StripJsonPrefix(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

std::string QuotedKey(const std::string& key) { return Json(key).dump(); }

// What a rejected entry held, short enough for a log line.
std::string Describe(const Json& value) {
  if (value.is_number()) return value.dump();
  return value.type_name();
}

bool FitsInt(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
  if (value.is_number_integer()) {
    std::int64_t v = value.get<std::int64_t>();
    return v >= INT_MIN && v <= INT_MAX;
  }
  return false;
}

// Writes all of `data`, retrying short writes and interrupted calls.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

class FilePreferences final : public Preferences {
 public:
  FilePreferences(std::filesystem::path file, LogSink log) : file_(std::move(file)), log_(std::move(log)) { Load(); }

  ~FilePreferences() override {
    if (dirty_) Save();
  }

  int GetInt(std::string_view key, int fallback) const override { return table_.GetInt(key, fallback); }
  std::string GetString(std::string_view key, std::string_view fallback) const override {
    return table_.GetString(key, fallback);
  }
  void SetInt(std::string_view key, int value) override {
    table_.Set(key, value);
    dirty_ = true;
  }
  void SetString(std::string_view key, std::string_view value) override {
    table_.Set(key, std::string(value));
    dirty_ = true;
  }
  bool HasKey(std::string_view key) const override { return table_.Has(key); }
  void DeleteKey(std::string_view key) override {
    table_.Delete(key);
    dirty_ = true;
  }
  void DeleteAll() override {
    table_.Clear();
    dirty_ = true;
  }

  bool Save() override;

 private:
  void Load();
  void LoadJson(const std::string& text);
  void LoadSection(const Json& section, const char* name, std::vector<std::string>& problems);
  void Report(const std::string& line) const {
    if (log_) log_(line);
  }
  void ReportUnusable(const std::string& what) const {
    Report("Preferences: cannot use " + file_.string() + ": " + what + "; starting with defaults");
  }
  bool KeepDamagedCopy();
  std::string Serialize() const;
  bool WriteAtomically(const std::string& text);

  std::filesystem::path file_;
  LogSink log_;
  PreferencesTable table_;
  bool dirty_ = false;
  // The file on disk held something this store could not take in (it was
  // unreadable, not JSON, or had entries of the wrong type). Replacing it as
  // it is would lose that for good, so the first Save copies it aside.
  bool damaged_ = false;
};

void FilePreferences::Load() {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(file_, ec);
  if (status.type() == std::filesystem::file_type::not_found) return;
  damaged_ = true;
  if (ec) return ReportUnusable(ec.message());
  if (status.type() != std::filesystem::file_type::regular) return ReportUnusable("not a regular file");

  std::ifstream in(file_, std::ios::binary);
  if (!in) return ReportUnusable("cannot open it: " + ErrnoText(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return ReportUnusable("read failed: " + ErrnoText(errno));
  damaged_ = false;
  LoadJson(text.str());
}

void FilePreferences::LoadJson(const std::string& text) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::exception& e) {
    // Not only syntax: a number beyond a double ("2e308") is an out_of_range
    // error, and escaping here would end the game at every launch.
    damaged_ = true;
    return ReportUnusable("not valid JSON: " + StripJsonPrefix(e.what()));
  }
  if (!root.is_object()) {
    damaged_ = true;
    return ReportUnusable(std::string("the top level is ") + root.type_name() + ", expected an object");
  }

  std::vector<std::string> problems;
  // Ints first, so a key found in both sections keeps its int; either choice
  // loses one value, and the .corrupt copy keeps the other.
  for (const char* name : {kIntsSection, kStringsSection}) {
    auto it = root.find(name);
    if (it != root.end()) LoadSection(*it, name, problems);
  }
  for (const auto& [name, value] : root.items()) {
    if (name != kIntsSection && name != kStringsSection) problems.push_back("unknown section " + QuotedKey(name));
  }
  if (problems.empty()) return;

  damaged_ = true;
  std::string line = "Preferences: " + file_.string() + ": dropped ";
  for (size_t i = 0; i < problems.size() && i < kMaxListedProblems; ++i) line += (i ? "; " : "") + problems[i];
  if (problems.size() > kMaxListedProblems)
    line += "; and " + std::to_string(problems.size() - kMaxListedProblems) + " more";
  size_t kept = table_.values().size();
  line += "; kept " + std::to_string(kept) + (kept == 1 ? " other entry" : " other entries");
  Report(line);
}

void FilePreferences::LoadSection(const Json& section, const char* name, std::vector<std::string>& problems) {
  const bool ints = std::strcmp(name, kIntsSection) == 0;
  if (!section.is_object()) {
    problems.push_back(std::string("section \"") + name + "\" (" + section.type_name() + ", expected an object)");
    return;
  }
  for (const auto& [key, value] : section.items()) {
    std::string where = std::string(name) + "." + QuotedKey(key);
    if (table_.Has(key)) {
      problems.push_back(where + " (the key is also an int)");
    } else if (ints && FitsInt(value)) {
      table_.Set(key, value.get<int>());
    } else if (!ints && value.is_string()) {
      table_.Set(key, value.get<std::string>());
    } else {
      problems.push_back(where + " (" + Describe(value) + ", expected " + (ints ? "an int" : "a string") + ")");
    }
  }
}

bool FilePreferences::Save() {
  if (damaged_ && !KeepDamagedCopy()) return false;

  const std::filesystem::path folder = file_.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      Report("Preferences: cannot save " + file_.string() + ": cannot create " + folder.string() + ": " +
             ec.message());
      return false;
    }
  }
  if (!WriteAtomically(Serialize())) return false;
  dirty_ = false;
  return true;
}

bool FilePreferences::KeepDamagedCopy() {
  std::error_code ec;
  if (std::filesystem::symlink_status(file_, ec).type() == std::filesystem::file_type::not_found) {
    damaged_ = false;
    return true;
  }
  std::filesystem::path backup = file_;
  backup += ".corrupt";
  std::filesystem::copy_file(file_, backup, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    Report("Preferences: not saving over damaged " + file_.string() + ": cannot keep a copy as " + backup.string() +
           ": " + ec.message());
    return false;
  }
  Report("Preferences: kept a copy of damaged " + file_.string() + " as " + backup.string());
  damaged_ = false;
  return true;
}

std::string FilePreferences::Serialize() const {
  Json ints = Json::object();
  Json strings = Json::object();
  for (const auto& [key, value] : table_.values()) {
    if (const int* i = std::get_if<int>(&value))
      ints[key] = *i;
    else
      strings[key] = std::get<std::string>(value);
  }
  Json root = {{kIntsSection, std::move(ints)}, {kStringsSection, std::move(strings)}};
  // JSON text must be UTF-8, and a strict dump throws on anything else. A
  // string that came from outside the game's own text input could carry stray
  // bytes; saving it with replacement characters beats losing the whole file.
  try {
    return root.dump(2) + "\n";
  } catch (const Json::type_error&) {
    Report("Preferences: " + file_.string() + ": a key or string is not valid UTF-8; its bad bytes are saved as U+FFFD");
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
  }
}

bool FilePreferences::WriteAtomically(const std::string& text) {
  // The temporary file lives beside the target so the rename cannot cross
  // file systems, which would make it a non-atomic copy. mkostemp makes it
  // mode 0600, which is right for a player's private settings.
  std::string temp = file_.string() + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    Report("Preferences: cannot save " + file_.string() + ": cannot create a temporary file: " + ErrnoText(errno));
    return false;
  }
  const char* step = nullptr;
  if (!WriteAll(fd, text))
    step = "write";
  else if (::fsync(fd) != 0)
    step = "fsync";
  int saved_errno = errno;
  if (::close(fd) != 0 && !step) {
    step = "close";
    saved_errno = errno;
  }
  if (!step && std::rename(temp.c_str(), file_.c_str()) != 0) {
    step = "rename";
    saved_errno = errno;
  }
  if (step) {
    ::unlink(temp.c_str());
    Report("Preferences: cannot save " + file_.string() + ": " + step + " failed: " + ErrnoText(saved_errno));
    return false;
  }
  // Flush the folder entry too, so the rename itself survives a power cut.
  // Some file systems refuse fsync on folders; the data is written by then,
  // so that failure is not worth reporting.
  const std::filesystem::path folder = file_.parent_path().empty() ? "." : file_.parent_path();
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

std::unique_ptr<Preferences> CreateFilePreferences(std::filesystem::path file, LogSink log) {
  return std::make_unique<FilePreferences>(std::move(file), std::move(log));
}

std::filesystem::path DefaultPreferencesPath() { return UserDataDir() / "preferences.json"; }

}  // namespace rd
