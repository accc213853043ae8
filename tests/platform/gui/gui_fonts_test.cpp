// The GUI fonts when the system's DejaVu files are partly or wholly absent:
// the set still measures, says which files it could not use in one log
// line, and the styles fall back as the header says. Each case builds its
// own set from a scratch folder holding some of the system's files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/gui/gui_fonts.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

const fs::path kSystem = GuiFonts::kSystemDir;

struct FallbackCase {
  const char* name;
  std::vector<const char*> present;  // copied from the system's folder
  const char* garbage;               // a file written with text in it, or nullptr
  const char* cut;                   // the system's file cut to its first KiB, or nullptr
  bool builtIn;
  const char* logged;  // the line's end after the folder's paths; nullptr for no line
};

class GuiFontsFallbackTest : public testing::TestWithParam<FallbackCase> {
 protected:
  void SetUp() override {
    if (!fs::exists(kSystem / "DejaVuSans.ttf") || !fs::exists(kSystem / "DejaVuSans-Bold.ttf"))
      GTEST_SKIP() << "DejaVu Sans is not installed in " << kSystem;
    dir_ = fs::path(testing::TempDir()) / ("gui_fonts_" + std::string(GetParam().name));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(GuiFontsFallbackTest, MeasuresAndSaysOnceWhatItCouldNotUse) {
  const FallbackCase& c = GetParam();
  for (const char* f : c.present) fs::copy_file(kSystem / f, dir_ / f);
  if (c.garbage) {
    std::ofstream(dir_ / c.garbage) << "not a font at all";
  }
  if (c.cut) {
    std::ifstream in(kSystem / c.cut, std::ios::binary);
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    std::ofstream(dir_ / c.cut, std::ios::binary) << head;
  }
  LogCapture log;
  const GuiFonts fonts(dir_);
  GuiStyle normal, bold;
  bold.fontStyle = FontStyle::Bold;
  // Measuring more writes nothing more.
  const float thin = fonts.LineWidth("iiii", normal), wide = fonts.LineWidth("WWWW", normal);
  const float boldWidth = fonts.LineWidth("Wave", bold), normalWidth = fonts.LineWidth("Wave", normal);

  EXPECT_EQ(fonts.BuiltIn(), c.builtIn);
  std::vector<std::string> lines;
  for (const std::string& l : log.lines())
    if (l.rfind("GUI fonts:", 0) == 0) lines.push_back(l);
  if (!c.logged) {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(lines[0].rfind(';')), c.logged);
  }
  EXPECT_GT(thin, 0);
  if (c.builtIn) {
    EXPECT_EQ(thin, wide) << "the built-in font has one advance";
    EXPECT_EQ(boldWidth, normalWidth) << "every style is the built-in font";
    return;
  }
  EXPECT_LT(thin, wide);
  const bool boldPresent =
      std::find(c.present.begin(), c.present.end(), std::string_view("DejaVuSans-Bold.ttf")) != c.present.end();
  if (boldPresent) {
    EXPECT_GT(boldWidth, normalWidth);
  } else {
    EXPECT_EQ(boldWidth, normalWidth) << "bold falls back to the normal face";
  }
}

TEST(GuiFontsTest, TheLogLineNamesEachFileAndWhy) {
  const fs::path dir = fs::path(testing::TempDir()) / "gui_fonts_none";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "DejaVuSans-Bold.ttf") << "x";
  LogCapture log;
  const GuiFonts fonts(dir);
  const std::string d = dir.string() + "/";
  EXPECT_TRUE(log.Contains("GUI fonts: cannot use " + d + "DejaVuSans.ttf (missing), " + d +
                           "DejaVuSans-Bold.ttf (not a TrueType font), " + d + "DejaVuSans-Oblique.ttf (missing), " +
                           d + "DejaVuSans-BoldOblique.ttf (missing); every style uses ImGui's built-in 13 px font"))
      << (log.lines().empty() ? std::string("no line") : log.lines().back());
  fs::remove_all(dir);
}

constexpr const char* kNoLine = nullptr;
const char* const kAllFiles[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                 "DejaVuSans-BoldOblique.ttf"};

INSTANTIATE_TEST_SUITE_P(
    Folders, GuiFontsFallbackTest,
    testing::Values(
        FallbackCase{"all", {kAllFiles[0], kAllFiles[1], kAllFiles[2], kAllFiles[3]}, nullptr, nullptr, false, kNoLine},
        FallbackCase{"normal_only", {"DejaVuSans.ttf"}, nullptr, nullptr, false, "; those styles use DejaVu Sans normal"},
        FallbackCase{"bold_only", {"DejaVuSans-Bold.ttf"}, nullptr, nullptr, true,
                     "; every style uses ImGui's built-in 13 px font"},
        FallbackCase{"normal_garbled", {"DejaVuSans-Bold.ttf"}, "DejaVuSans.ttf", nullptr, true,
                     "; every style uses ImGui's built-in 13 px font"},
        FallbackCase{"normal_cut", {"DejaVuSans-Bold.ttf"}, nullptr, "DejaVuSans.ttf", true,
                     "; every style uses ImGui's built-in 13 px font"},
        FallbackCase{"empty", {}, nullptr, nullptr, true, "; every style uses ImGui's built-in 13 px font"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rd
