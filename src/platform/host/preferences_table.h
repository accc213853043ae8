// Internal to the preferences backends: the key -> value table and the
// one-kind-per-key rule that both backends share, so the rule is written once.
// Game code uses platform/host/preferences.h, never this.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace rd {

class PreferencesTable {
 public:
  // One kind per key: a variant rather than two maps makes holding both kinds
  // under one key unrepresentable.
  using Value = std::variant<int, std::string>;
  // Ordered so that a saved file lists its keys in a stable order, which keeps
  // diffs of a player's file readable; std::less<> allows string_view lookups.
  using Map = std::map<std::string, Value, std::less<>>;

  int GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
  }

  std::string GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
  }

  void Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end())
      values_.emplace(std::string(key), std::move(value));
    else
      it->second = std::move(value);
  }

  bool Has(std::string_view key) const { return values_.find(key) != values_.end(); }

  void Delete(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
  }

  void Clear() { values_.clear(); }

  const Map& values() const { return values_; }

 private:
  Map values_;
};

}  // namespace rd
