/*
 * Keeps preferences in a PreferencesTable owned by the object, so they last only as long as it
 * does. A read of a missing key, or of one holding the other kind, gives the fallback.
 */
#include "platform/host/preferences.h"
#include "platform/host/preferences_table.h"

namespace rd {
namespace {

class MemoryPreferences final : public Preferences {
 public:
  int GetInt(std::string_view key, int fallback) const override { return table_.GetInt(key, fallback); }
  std::string GetString(std::string_view key, std::string_view fallback) const override {
    return table_.GetString(key, fallback);
  }
  void SetInt(std::string_view key, int value) override { table_.Set(key, value); }
  // string_view does not convert implicitly to the table's variant, so the string is built here.
  void SetString(std::string_view key, std::string_view value) override { table_.Set(key, std::string(value)); }
  bool HasKey(std::string_view key) const override { return table_.Has(key); }
  void DeleteKey(std::string_view key) override { table_.Delete(key); }
  void DeleteAll() override { table_.Clear(); }
  // Nothing is stored outside the table, so there is nothing to fail.
  bool Save() override { return true; }

 private:
  PreferencesTable table_;
};

}  // namespace

std::unique_ptr<Preferences> CreateMemoryPreferences() { return std::make_unique<MemoryPreferences>(); }

}  // namespace rd
