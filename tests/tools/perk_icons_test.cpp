// The painted perk icons: the painter writes the same bytes on every run, the
// committed icons are its current output, every icon is a 32 x 32 picture
// whose unavailable state is grey, and the shipped icon list names them in
// the painter's order (the order the perk catalogue's indexes rely on).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/value.h"
#include "platform/render/image_file.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

#ifdef REDOUBT_PERK_ICONS

// A file that can't be opened yields an empty string rather than an error, so a caller comparing
// two files must first check that one of them isn't empty.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Asks the painter itself for its icon names, one per output line, so the tests hold no list of
// their own. The order of the output is kept, and a failed popen gives an empty list.
std::vector<std::string> ListedNames() {
  std::vector<std::string> out;
  FILE* p = ::popen((std::string("\"") + REDOUBT_PERK_ICONS + "\" --list").c_str(), "r");
  if (!p) return out;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    // fgets keeps the line ending, which would otherwise end up inside the file names built from
    // this.
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    out.push_back(s);
  }
  ::pclose(p);
  return out;
}

// The painter runs twice for the whole suite, into folders "a" and "b" under root_. Only the byte
// comparison needs both; the picture checks read "a".
class PerkIconsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test programs running at the same time out of each other's folders.
    root_ = new fs::path(fs::temp_directory_path() / ("redoubt-perk-icons-" + std::to_string(::getpid())));
    // Clears what an earlier process with the same id may have left, so stale icons can't stand in
    // for new output.
    fs::remove_all(*root_);
    for (const char* run : {"a", "b"}) {
      fs::create_directories(*root_ / run);
      const std::string cmd = std::string("\"") + REDOUBT_PERK_ICONS + "\" \"" + (*root_ / run).string() + "\"";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
    root_ = nullptr;
  }
  // Suite lifetime: made in SetUpTestSuite, removed in TearDownTestSuite.
  static fs::path* root_;
};
fs::path* PerkIconsTest::root_ = nullptr;

TEST_F(PerkIconsTest, TwoRunsWriteTheCommittedBytes) {
  const std::vector<std::string> names = ListedNames();
  ASSERT_FALSE(names.empty());
  const fs::path shipped = fs::path(REDOUBT_CONTENT_DIR) / "Textures/PerkIcons";
  for (const std::string& n : names) {
    const std::string a = ReadBytes(*root_ / "a" / (n + ".png"));
    // Without this, icons missing from all three folders would compare equal as empty strings.
    ASSERT_FALSE(a.empty()) << n;
    // Comparing inside EXPECT_TRUE keeps raw PNG bytes out of the failure message.
    EXPECT_TRUE(a == ReadBytes(*root_ / "b" / (n + ".png"))) << n;
    EXPECT_TRUE(a == ReadBytes(shipped / (n + ".png"))) << n << ": rerun tools/make-perk-icons.sh";
  }
}

TEST_F(PerkIconsTest, EveryIconIsASmallTileAndTheUnavailableOneIsGrey) {
  for (const std::string& n : ListedNames()) {
    SCOPED_TRACE(n);
    Image image;
    std::string error;
    ASSERT_TRUE(ReadPng(*root_ / "a" / (n + ".png"), image, &error)) << error;
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 32);
    const uint8_t* centre = image.At(16, 16);
    EXPECT_EQ(centre[3], 255);
    const uint8_t* corner = image.At(0, 0);
    EXPECT_LT(corner[3], 128);  // the tile's corners are rounded off
    if (n.ends_with("_unavailable")) {
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const uint8_t* px = image.At(x, y);
          // Grey means equal red, green and blue; the assertion stops at the first coloured pixel
          // instead of reporting up to 1024.
          ASSERT_TRUE(px[0] == px[1] && px[1] == px[2]) << x << "," << y;
        }
    }
  }
}

TEST_F(PerkIconsTest, TheShippedIconListNamesEveryIconInThePaintersOrder) {
  Value doc;
  std::string error;
  const fs::path file = fs::path(REDOUBT_CONTENT_DIR) / "PrefabList/IconList.json";
  ASSERT_TRUE(ParseJson(ReadBytes(file), doc, error)) << error;
  const Value* components = doc.Find("components");
  ASSERT_NE(components, nullptr);
  const Value* icons = components->Find("IconList");
  ASSERT_NE(icons, nullptr);
  const Value* list = icons->Find("perkIconList");
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> names = ListedNames();
  // Must be fatal, since the loop below indexes the list by the painter's count.
  ASSERT_EQ(list->size(), names.size());
  // Entries carry no ".png", and two swapped names fail at both positions.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ((*list)[i].AsString(), "Textures/PerkIcons/" + names[i]) << i;
}

#endif

}  // namespace
}  // namespace rd
