/*
 * Exercises a key-value store for player settings and the lookup of the folder its file belongs
 * in. One suite runs the same expectations against the in-memory and the file-backed store, and
 * the fixture tests look closely at the JSON file and the log lines of the file-backed one. Values
 * go from the setters through Save or the destructor to disk, and a second store opened on the
 * same path reads them back, so the order of closing and reopening matters. The last tests cover
 * how environment values and the home folder turn into a path.
 */
#include "platform/host/preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/data_dirs.h"

namespace rd {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Binary mode keeps the bytes as they are, which the comparisons with damaged content need. A file
// that can't be opened gives an empty string, so a missing file and an empty one read the same
// here.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream closes on return, so a store opened by the next
// statement sees the full text. The parent folder must exist already, because a stream creates
// none.
void WriteFile(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Directory iteration has no fixed order, so the names are sorted to let callers compare them with
// a literal list. Subfolders appear as plain names and are not entered.
std::vector<std::string> ListDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder per test, removed afterwards, and the log lines a store wrote.
class PreferencesFileTest : public ::testing::Test {
 protected:
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and pattern
  // holds the real folder name afterwards. A fatal failure here keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "redoubt-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "preferences.json";
  }
  // The owner's rights are added back first because a test may have made the folder read-only,
  // which would stop the removal of its contents. The error_code overloads keep a failed cleanup
  // from throwing.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // Each line is copied into a string, since a view need not stay valid after the callback
  // returns. The callback holds this, so a store must not outlive the fixture; the local stores in
  // the test bodies end before it does.
  std::unique_ptr<Preferences> Open(const fs::path& file) {
    return CreateFilePreferences(file, [this](std::string_view line) { log_.emplace_back(line); });
  }
  std::unique_ptr<Preferences> Open() { return Open(file_); }

  fs::path dir_;
  fs::path file_;
  // Shared by every store a test opens, in the order the lines arrived. A test that counts the
  // lines of a later step clears it first.
  std::vector<std::string> log_;
};

// The rules every backend must keep, run against both.
struct BackendCase {
  // Becomes the last part of the generated test name, so it must be unique and made of letters and
  // digits.
  const char* name;
  // Gets the test's own folder. The memory backend ignores it, the file backend puts its file
  // there.
  std::function<std::unique_ptr<Preferences>(const fs::path& dir)> make;
};

class PreferencesContractTest : public ::testing::TestWithParam<BackendCase> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "redoubt-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    prefs_ = GetParam().make(dir_);
  }
  // The store goes first because a file store with unsaved changes writes them when destroyed.
  // Left to the member destructor, that write would come after the removal and could create the
  // folder again.
  void TearDown() override {
    prefs_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::unique_ptr<Preferences> prefs_;
};

TEST_P(PreferencesContractTest, MissingKeysGiveTheFallback) {
  EXPECT_FALSE(prefs_->HasKey("highscore"));
  // Without a second argument the fallback is 0 for integers and an empty string for text.
  EXPECT_EQ(prefs_->GetInt("highscore"), 0);
  EXPECT_EQ(prefs_->GetInt("highscore", -4), -4);
  EXPECT_EQ(prefs_->GetString("NameId"), "");
  EXPECT_EQ(prefs_->GetString("NameId", "Enter Name"), "Enter Name");
}

// Setting a key under one type removes its value of the other type. After 5 and then "five",
// GetInt returns the fallback 7, neither the old 5 nor a number parsed from the text, and the same
// holds in the other direction.
TEST_P(PreferencesContractTest, AKeyHoldsOneKindAtATime) {
  prefs_->SetInt("k", 5);
  prefs_->SetString("k", "five");
  EXPECT_TRUE(prefs_->HasKey("k"));
  EXPECT_EQ(prefs_->GetString("k"), "five");
  EXPECT_EQ(prefs_->GetInt("k", 7), 7);

  prefs_->SetInt("k", 6);
  EXPECT_EQ(prefs_->GetInt("k", 7), 6);
  EXPECT_EQ(prefs_->GetString("k", "none"), "none");
}

TEST_P(PreferencesContractTest, DeleteKeyAndDeleteAll) {
  prefs_->SetInt("a", 1);
  prefs_->SetString("b", "x");
  prefs_->SetInt("c", 3);
  prefs_->DeleteKey("a");
  // Deleting a key that was never set is allowed and must not disturb the others.
  prefs_->DeleteKey("never-set");
  EXPECT_FALSE(prefs_->HasKey("a"));
  EXPECT_EQ(prefs_->GetString("b"), "x");

  prefs_->DeleteAll();
  EXPECT_FALSE(prefs_->HasKey("b"));
  EXPECT_FALSE(prefs_->HasKey("c"));
  // Saving a store that has just been emptied counts as a success in both backends.
  EXPECT_TRUE(prefs_->Save());
}

INSTANTIATE_TEST_SUITE_P(
    Preferences, PreferencesContractTest,
    ::testing::Values(BackendCase{"Memory", [](const fs::path&) { return CreateMemoryPreferences(); }},
                      BackendCase{"File",
                                  [](const fs::path& dir) {
                                    // These tests look at values alone, so no log callback is
                                    // given, and the file backend has to work with a null one.
                                    return CreateFilePreferences(dir / "preferences.json", nullptr);
                                  }}),
    [](const ::testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

TEST(PreferencesMemoryTest, WritesNothingToDisk) {
  std::string pattern = (fs::temp_directory_path() / "redoubt-prefs-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path cwd = fs::current_path();
  // Makes the empty folder the working directory, so a file written under a relative path would
  // show up in it. The inner scope then ends the store before the check, which covers its
  // destructor as well.
  fs::current_path(pattern);
  {
    auto prefs = CreateMemoryPreferences();
    prefs->SetInt("highscore", 10);
    EXPECT_TRUE(prefs->Save());
  }
  EXPECT_TRUE(fs::is_empty(pattern));
  // The process has to leave the folder before it is deleted, or later tests would run in a
  // working directory that no longer exists.
  fs::current_path(cwd);
  fs::remove_all(pattern);
}

TEST_F(PreferencesFileTest, ValuesSurviveAcrossInstances) {
  // The explicit length keeps all three bytes; built from the literal alone, the string would end
  // at the NUL and hold just "a".
  const std::string nul_inside("a\0b", 3);
  struct Case {
    std::string key;
    // Decides the kind of the case: with a value the key is stored as an integer and s is unused,
    // without one s is stored as text.
    std::optional<int> i;
    std::string s;
  };
  // Picks values that are easy to lose on the way through JSON: both ends of the int range, a zero
  // and an empty text that look like defaults, an empty key, quotes and control characters, text
  // outside ASCII and an embedded NUL.
  const std::vector<Case> cases = {
      {"highscore", INT_MAX, {}},     {"Total_money", INT_MIN, {}},
      {"Total_gem", 0, {}},           {"TournaMentId", -17, {}},
      {"", 42, {}},                   {"NameId", std::nullopt, "Zoë \"the wall\" Ng\n\ttab"},
      {"ScoreId", std::nullopt, ""},  {"language_select", std::nullopt, "日本語"},
      {"key with spaces", std::nullopt, nul_inside},
  };
  {
    auto prefs = Open();
    for (const Case& c : cases) {
      if (c.i)
        prefs->SetInt(c.key, *c.i);
      else
        prefs->SetString(c.key, c.s);
    }
    ASSERT_TRUE(prefs->Save());
  }
  auto again = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(again->HasKey(c.key));
    if (c.i) {
      // The fallbacks 1 and "fb" match no stored value, so a lost 0 or empty text can't pass for a
      // correct read. The second read of each pair checks that the kind survived too.
      EXPECT_EQ(again->GetInt(c.key, 1), *c.i);
      EXPECT_EQ(again->GetString(c.key, "fb"), "fb");
    } else {
      EXPECT_EQ(again->GetString(c.key, "fb"), c.s);
      EXPECT_EQ(again->GetInt(c.key, 1), 1);
    }
  }
  // The message is built only when the expectation fails, which is exactly when the log has a
  // first line to show.
  EXPECT_TRUE(log_.empty()) << log_.front();
}

// No Save call appears here: each scope ends its store, and the destructor does the writing. The
// second store deletes one key and switches another from integer to text, so both kinds of change
// must count as unsaved work.
TEST_F(PreferencesFileTest, DestructorSavesOnlyWhatChanged) {
  {
    auto prefs = Open();
    prefs->SetInt("highscore", 120);
    prefs->SetString("NameId", "Ann");
  }
  {
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("highscore"), 120);
    prefs->DeleteKey("NameId");
    prefs->SetString("highscore", "switched");
  }
  auto prefs = Open();
  EXPECT_FALSE(prefs->HasKey("NameId"));
  EXPECT_EQ(prefs->GetString("highscore"), "switched");
  EXPECT_EQ(prefs->GetInt("highscore", -1), -1);

  // Opening and closing without a change must not rewrite the file.
  fs::file_time_type before = fs::last_write_time(file_);
  // Moving the time back an hour makes any rewrite visible, even where file times are too coarse
  // to tell two quick writes apart.
  fs::last_write_time(file_, before - std::chrono::hours(1));
  // Read back instead of computed, because the file system may round the time it was given.
  before = fs::last_write_time(file_);
  // This store has only been read from. The next statement does the same with one that is opened
  // and closed straight away.
  prefs.reset();
  Open().reset();
  EXPECT_EQ(fs::last_write_time(file_), before);
}

TEST_F(PreferencesFileTest, FileHasTheDocumentedShapeBothWays) {
  WriteFile(file_, R"({"ints": {"highscore": 120, "PolicyAccepted": 1}, "strings": {"NameId": "Ann"}})");
  {
    auto prefs = Open();
    EXPECT_EQ(prefs->GetInt("highscore"), 120);
    EXPECT_EQ(prefs->GetInt("PolicyAccepted"), 1);
    EXPECT_EQ(prefs->GetString("NameId"), "Ann");
    prefs->SetString("ScoreId", "300");
    ASSERT_TRUE(prefs->Save());
  }
  // Compared as parsed values, so key order and white space in the saved file don't matter.
  nlohmann::json saved = nlohmann::json::parse(ReadFile(file_));
  EXPECT_EQ(saved, nlohmann::json::parse(R"({"ints": {"highscore": 120, "PolicyAccepted": 1},
                                             "strings": {"NameId": "Ann", "ScoreId": "300"}})"));
  EXPECT_TRUE(log_.empty());
  // A file that loads without complaint is overwritten by Save with no copy kept aside.
  EXPECT_FALSE(fs::exists(dir_ / "preferences.json.corrupt"));
}

TEST_F(PreferencesFileTest, SaveCreatesTheFolderAndLeavesNoTemporaryFiles) {
  // Two folder levels are missing, so Save has to create the whole chain.
  fs::path nested = dir_ / "a" / "b" / "preferences.json";
  auto prefs = Open(nested);
  for (int i = 0; i < 5; ++i) {
    prefs->SetInt("n", i);
    ASSERT_TRUE(prefs->Save());
  }
  // The exact list catches a temporary file left by any of the five saves.
  EXPECT_EQ(ListDir(nested.parent_path()), std::vector<std::string>{"preferences.json"});
  EXPECT_EQ(Open(nested)->GetInt("n"), 4);
}

// Each kind of damage goes through two rounds: a store that changes nothing and must leave the
// file as it was, then one that saves and must first put the damaged content aside.
TEST_F(PreferencesFileTest, UnusableFileGivesDefaultsOneLogLineAndABackup) {
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  // The binary text has an explicit length because it contains a NUL. The deep case is valid JSON
  // with 100000 nested arrays, so it must be parsed without running out of stack and then refused
  // for its top-level type.
  const std::vector<Case> cases = {
      {"truncated", R"({"ints": {"highscore": 12)", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"binary", std::string("\xff\xfe\x00garbage", 10), "not valid JSON"},
      {"array", "[1, 2, 3]", "top level is array"},
      {"number", "17", "top level is number"},
      // Out of a double's range: once an exception that ended every launch.
      {"overflow", "2e308", "not valid JSON"},
      {"overflow inside", R"({"ints": {"highscore": -1e999}})", "not valid JSON"},
      {"deep", std::string(100000, '[') + std::string(100000, ']'), "top level is array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file_, c.content);
    // The previous case left a backup and log lines behind, which would spoil the checks below.
    // Removing a file that doesn't exist is no error, so the first case passes through as well.
    fs::remove(dir_ / "preferences.json.corrupt");
    log_.clear();

    // Opening and closing without a change leaves the damaged file alone.
    Open().reset();
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_THAT(log_[0], HasSubstr(file_.string()));
    EXPECT_THAT(log_[0], HasSubstr(c.reason));
    EXPECT_EQ(ReadFile(file_), c.content);
    EXPECT_FALSE(fs::exists(dir_ / "preferences.json.corrupt"));

    auto prefs = Open();
    EXPECT_FALSE(prefs->HasKey("highscore"));
    prefs->SetInt("highscore", 5);
    ASSERT_TRUE(prefs->Save());
    // The first save after a failed load keeps the original bytes under the .corrupt name.
    EXPECT_EQ(ReadFile(dir_ / "preferences.json.corrupt"), c.content);
    EXPECT_THAT(log_.back(), HasSubstr("preferences.json.corrupt"));

    // Only the damaged original is kept aside, not later good versions.
    prefs->SetInt("highscore", 6);
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(ReadFile(dir_ / "preferences.json.corrupt"), c.content);
    prefs.reset();
    EXPECT_EQ(Open()->GetInt("highscore"), 6);
  }
}

// Bad entries cost only themselves. In ints, "c" has a fraction, "big" exceeds the int maximum of
// 2147483647 and "flag" is a boolean. "b" appears in both sections, and the integer 3 wins over
// the text. The unknown section "floats" is dropped whole.
TEST_F(PreferencesFileTest, WrongEntriesAreDroppedAndTheRestKept) {
  const std::string content = R"({
    "ints": {"a": "x", "b": 3, "c": 2.5, "big": 10000000000, "neg": -2, "flag": true},
    "strings": {"s": "ok", "t": 4, "b": "also an int key"},
    "floats": {"f": 1.5}
  })";
  WriteFile(file_, content);
  auto prefs = Open();
  EXPECT_EQ(prefs->GetInt("b"), 3);
  EXPECT_EQ(prefs->GetInt("neg"), -2);
  EXPECT_EQ(prefs->GetString("s"), "ok");
  for (const char* dropped : {"a", "c", "big", "flag", "t", "f"}) EXPECT_FALSE(prefs->HasKey(dropped)) << dropped;

  // All dropped entries share one log line, named by section and quoted key.
  ASSERT_EQ(log_.size(), 1u);
  for (const char* mention : {"ints.\"a\"", "ints.\"big\"", "strings.\"t\"", "strings.\"b\"", "\"floats\""})
    EXPECT_THAT(log_[0], HasSubstr(mention));
  EXPECT_THAT(log_[0], HasSubstr(file_.string()));

  // Nothing was set since the file was opened, yet this Save still keeps the original aside, so
  // the dropped entries remain readable there.
  ASSERT_TRUE(prefs->Save());
  EXPECT_EQ(ReadFile(dir_ / "preferences.json.corrupt"), content);
}

TEST_F(PreferencesFileTest, InvalidUtf8IsSavedReplacedNotThrown) {
  {
    auto prefs = Open();
    // The byte 0xFF can't occur in UTF-8, and JSON text must be UTF-8. The saved file gets the
    // replacement character U+FFFD in its place, which is the three bytes EF BF BD expected below.
    prefs->SetString("NameId", "Ann\xff");
    prefs->SetInt("highscore", 9);
    EXPECT_TRUE(prefs->Save());
    prefs->SetInt("highscore", 10);  // the destructor's save must not throw either
  }
  ASSERT_FALSE(log_.empty());
  EXPECT_THAT(log_[0], HasSubstr("UTF-8"));
  auto prefs = Open();
  EXPECT_EQ(prefs->GetString("NameId"), "Ann\xEF\xBF\xBD");
  EXPECT_EQ(prefs->GetInt("highscore"), 10);
}

// An array where an object belongs makes the integers unusable, but the text section still loads.
TEST_F(PreferencesFileTest, WrongSectionTypeKeepsTheOtherSection) {
  WriteFile(file_, R"({"ints": [1, 2], "strings": {"NameId": "Ann"}})");
  auto prefs = Open();
  EXPECT_EQ(prefs->GetString("NameId"), "Ann");
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr("\"ints\""));
}

TEST_F(PreferencesFileTest, SaveFailuresReturnFalseAndLog) {
  // A regular file where the folder should be: no amount of privilege lets
  // the store create its folder there.
  WriteFile(dir_ / "blocker", "");
  auto prefs = Open(dir_ / "blocker" / "preferences.json");
  prefs->SetInt("highscore", 1);
  EXPECT_FALSE(prefs->Save());
  ASSERT_FALSE(log_.empty());
  EXPECT_THAT(log_.back(), HasSubstr((dir_ / "blocker").string()));

  // The final rename fails once the temporary file is written: it must not
  // be left behind.
  log_.clear();
  // Opened while the path is still free, so loading logs nothing and the single line expected
  // below comes from the failed save.
  auto second = Open();
  second->SetInt("highscore", 2);
  // A folder with something in it now sits at the target path, and a regular file can't be renamed
  // over it.
  fs::create_directory(file_);
  WriteFile(file_ / "inside", "");
  EXPECT_FALSE(second->Save());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr("rename"));
  EXPECT_EQ(ListDir(dir_), (std::vector<std::string>{"blocker", "preferences.json"}));
  // With the obstacle gone the same store can save again, which works only if the failed attempt
  // left its values marked as unsaved.
  fs::remove_all(file_);
  EXPECT_TRUE(second->Save()) << "a failed save keeps the values for a retry";
  EXPECT_EQ(Open()->GetInt("highscore"), 2);
}

TEST_F(PreferencesFileTest, ReadOnlyFolderMakesSaveFail) {
  // Root passes the permission checks, so the save would succeed and the test would mean nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Read and execute rights still allow lookups in the folder but not new files. TearDown restores
  // the write right.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto prefs = Open();
  prefs->SetInt("highscore", 1);
  EXPECT_FALSE(prefs->Save());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], HasSubstr(file_.string()));
}

TEST(DataDirsTest, FollowsTheXdgRules) {
  struct Case {
    UserDirKind kind;
    std::string_view xdg, home;
    const char* expected;
  };
  // An absolute XDG value is used with the game's folder added. An empty or relative one is
  // ignored in favour of the default below the home folder, .local/share for data and .local/state
  // for state. With no home either, the path starts at the current folder.
  const Case cases[] = {
      {UserDirKind::Data, "/xdg/data", "/home/p", "/xdg/data/redoubt"},
      {UserDirKind::Data, "", "/home/p", "/home/p/.local/share/redoubt"},
      {UserDirKind::Data, "relative/data", "/home/p", "/home/p/.local/share/redoubt"},
      {UserDirKind::State, "/xdg/state", "/home/p", "/xdg/state/redoubt"},
      {UserDirKind::State, "", "/home/p", "/home/p/.local/state/redoubt"},
      {UserDirKind::Data, "", "", "./.local/share/redoubt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveUserDir(c.kind, c.xdg, c.home), fs::path(c.expected)) << c.xdg << " | " << c.home;
  }
}

TEST(DataDirsTest, DefaultPreferencesPathReadsTheEnvironment) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer from getenv. An empty optional stands
  // for an unset variable, which is not the same as one set to an empty text.
  std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/somewhere/data", 1);
  // A non-fatal check, so the variable is restored even when it fails.
  EXPECT_EQ(DefaultPreferencesPath(), fs::path("/somewhere/data/redoubt/preferences.json"));
  if (saved)
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace rd
