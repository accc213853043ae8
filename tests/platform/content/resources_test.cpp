/*
 * Writes files into a temporary content tree, starts an Engine rooted there and reads text back
 * through its resources by extensionless path. A successful load yields the text and the file it
 * came from. A refused one yields nothing and puts the reason in the error string.
 */
#include "platform/content/resources.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/test_components.h"

namespace rd {
namespace {

class ResourcesTextTest : public ::testing::Test {
 protected:
  test::TempContent content;
};

TEST_F(ResourcesTextTest, LoadTextPrefersXmlOverTxtAndNamesTheFile) {
  content.Write("PrefabList/Resource.xml", "<something/>");
  content.Write("PrefabList/Resource.txt", "plain");
  content.Write("Notes/Credits.txt", "credits");
  Engine engine(EngineOptions{content.root()});

  std::string error;
  auto xml = engine.resources().LoadText("PrefabList/Resource", &error);
  ASSERT_TRUE(xml) << error;
  EXPECT_EQ(xml->text, "<something/>");
  EXPECT_EQ(xml->file, content.root() / "PrefabList/Resource.xml");

  auto txt = engine.resources().LoadText("Notes/Credits", &error);
  ASSERT_TRUE(txt) << error;
  EXPECT_EQ(txt->text, "credits");
}

TEST_F(ResourcesTextTest, LoadTextRefusesUnsafeAndMissingPathsWithAReason) {
  content.Write("PrefabList/Resource.xml", "<something/>");
  // Rooted one level down, so "../PrefabList/Resource" leads to a file that does exist: the
  // refusal must come from the path's form, whereas "Missing" is well formed and fails on lookup.
  Engine engine(EngineOptions{content.root() / "PrefabList"});
  struct Case {
    const char* path;
    const char* reasonPart;
  };
  for (Case c : {Case{"../PrefabList/Resource", "is not a resource path"},
                 Case{"/etc/passwd", "is not a resource path"},
                 Case{"", "is not a resource path"},
                 Case{"Missing", "no resource 'Missing'"}}) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(engine.resources().LoadText(c.path, &error));
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace rd
