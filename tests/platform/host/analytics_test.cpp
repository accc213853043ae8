// Analytics: the headless record, and the desktop file's lines being valid
// JSON whatever the texts hold (quotes, backslashes, line breaks, control
// bytes, invalid UTF-8), one line per event, parameters in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/host/analytics.h"
#include "platform/host/analytics_headless.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

// Runs the analytics backends through CustomEvent and checks what each keeps: an event list in
// memory for the headless one, a line of JSON per event for the file one. ReadLines reopens the
// written file and splits it at line breaks, so a raw newline leaking out of an event's text would
// show as an extra line. One file test reads while its backend is still alive, so an event has to
// be in the file by the time CustomEvent returns. The file tests clear their temp directory at the
// start as well as at the end, because a failed ASSERT skips the last cleanup.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(AnalyticsTest, HeadlessRecordsEventsInOrder) {
  Engine engine;
  auto owned = std::make_unique<HeadlessAnalytics>();
  // The plain pointer is taken before the move; from then on the engine owns the backend, and the
  // pointer is good only while the engine keeps it.
  HeadlessAnalytics* analytics = owned.get();
  engine.SetAnalytics(std::move(owned));
  engine.analytics().CustomEvent("ad_stage", {{"AdUnitID_ANDROID", "inter load"}});
  engine.analytics().CustomEvent("ad_stage", {{"AdUnitID_ANDROID", "inter show"}});
  engine.analytics().CustomEvent("menu");
  ASSERT_EQ(analytics->Events().size(), 3u);
  EXPECT_EQ(analytics->Events()[1], (AnalyticsEvent{"ad_stage", {{"AdUnitID_ANDROID", "inter show"}}}));
  EXPECT_EQ(analytics->Count("ad_stage"), 2u);
  EXPECT_TRUE(analytics->Events()[2].params.empty());
}

TEST(AnalyticsTest, FileLinesAreValidJsonWithEscaping) {
  // Neither directory level exists after the removal, so CreateFileAnalytics has to create the
  // missing parents itself.
  const fs::path dir = fs::temp_directory_path() / "rd_analytics_test" / "nested";
  fs::remove_all(dir.parent_path());
  const fs::path file = dir / "analytics.jsonl";
  auto analytics = CreateFileAnalytics(file);

  const std::string nasty = "quote\" back\\slash\nnew line\ttab\x01 ctl \xc3\xa9";
  analytics->CustomEvent("ad_stage", {{"AdUnitID_ANDROID", "rewarded show"}, {"second", "2"}});
  analytics->CustomEvent(nasty, {{nasty, nasty}});
  // The literal is split before the b because b is a hex digit and would otherwise be read as part
  // of the \xfe escape.
  analytics->CustomEvent("broken utf8", {{"v", std::string("a\xff\xfe" "b")}});

  const std::vector<std::string> lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 3u);
  // ordered_json keeps the keys in the order of the file, where plain json would sort them, so the
  // check on the first parameter's key sees the written order.
  std::vector<nlohmann::ordered_json> parsed;
  for (const std::string& l : lines) {
    ASSERT_TRUE(nlohmann::json::accept(l)) << l;
    parsed.push_back(nlohmann::ordered_json::parse(l));
  }
  EXPECT_EQ(parsed[0]["event"], "ad_stage");
  EXPECT_TRUE(parsed[0]["time"].is_number());
  EXPECT_GT(parsed[0]["time"].get<double>(), 1.5e9);
  ASSERT_EQ(parsed[0]["params"].size(), 2u);
  EXPECT_EQ(parsed[0]["params"].begin().key(), "AdUnitID_ANDROID");
  EXPECT_EQ(parsed[0]["params"]["AdUnitID_ANDROID"], "rewarded show");
  EXPECT_EQ(parsed[1]["event"], nasty);
  EXPECT_EQ(parsed[1]["params"][nasty], nasty);
  EXPECT_EQ(parsed[2]["params"]["v"], "a\xef\xbf\xbd\xef\xbf\xbd" "b");  // each bad byte becomes U+FFFD

  fs::remove_all(dir.parent_path());
}

TEST(AnalyticsTest, LineHasTheDocumentedShape) {
  // The fraction .125 is exact in binary, so the expected text needs no allowance for rounding.
  EXPECT_EQ(AnalyticsLine({"ad_stage", {{"AdUnitID_ANDROID", "inter load"}}}, 1718000000.125),
            R"({"time":1718000000.125,"event":"ad_stage","params":{"AdUnitID_ANDROID":"inter load"}})");
}

TEST(AnalyticsTest, FullFileMovesAside) {
  const fs::path dir = fs::temp_directory_path() / "rd_analytics_rotate";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "analytics.jsonl";
  // The file is filled to exactly the limit, so reaching the limit is already enough to move it
  // aside. The temporary stream closes at the end of the statement, which puts all the bytes on
  // disk before the backend looks.
  std::ofstream(file) << std::string(kMaxAnalyticsFileBytes, 'x');
  CreateFileAnalytics(file)->CustomEvent("after");
  EXPECT_EQ(fs::file_size(fs::path(file.string() + ".1")), kMaxAnalyticsFileBytes);
  ASSERT_EQ(ReadLines(file).size(), 1u);
  EXPECT_TRUE(nlohmann::json::accept(ReadLines(file)[0]));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rd
