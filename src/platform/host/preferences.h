// The preferences store: a small set of named integers and strings that
// survive between runs (the high score, the player's name, the language...).
// Game code sees only the Preferences interface; the desktop backend keeps the
// values in a JSON file, the headless one in memory. A key holds one kind at a
// time: setting an int under a key drops a string stored under it, and the
// other way round, and reading a key as the other kind gives the fallback.
//
// Nothing is written until Save() (or the file backend's destructor, when
// something changed), so a burst of Sets costs one write. The store is not
// thread-safe; the game uses it from the main thread only. This file does not
// decide which keys exist; the systems that own them do.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/log_sink.h"

namespace rd {

class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual int GetInt(std::string_view key, int fallback = 0) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view fallback = {}) const = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  // True when the key holds a value of either kind.
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;

  // Makes the stored copy match memory. False when that failed; the reason has
  // gone to the log and the values in memory are kept, so a later Save may
  // still succeed.
  virtual bool Save() = 0;
};

// The desktop backend, keeping its values in `file` (a JSON object
// {"ints": {...}, "strings": {...}}). The file is read once, here. A missing
// file is a first run and starts empty. A file that cannot be read or parsed,
// or entries of the wrong type, give defaults for what was lost and one line
// to `log` naming the file and the fault; before the first Save replaces such
// a file, a copy of it is kept beside it as "<file>.corrupt". Saves replace
// the file atomically (temporary file in the same folder, flushed to disk,
// renamed over), creating the folder when missing. The destructor saves when
// something changed since the last successful Save.
std::unique_ptr<Preferences> CreateFilePreferences(std::filesystem::path file, LogSink log);

// The headless backend for tests and tools: same rules, nothing on disk, and
// Save always succeeds.
std::unique_ptr<Preferences> CreateMemoryPreferences();

// $XDG_DATA_HOME/redoubt/preferences.json, else
// ~/.local/share/redoubt/preferences.json.
std::filesystem::path DefaultPreferencesPath();

}  // namespace rd
