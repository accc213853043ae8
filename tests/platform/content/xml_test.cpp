/*
 * Parses small XML strings into documents and walks their nodes to pin down which nodes are kept,
 * how attributes and text read, and what a lookup that finds nothing returns. Nodes and string
 * views are handles into the XmlDocument they came from, so each test keeps the document alive
 * while using them. Failed parses are checked for the position in their message, and the last test
 * repeats that through files on disk.
 */
#include "platform/content/xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace rd {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Reduces nodes to their kinds, so that one comparison checks order, number and type together.
std::vector<XmlNodeKind> KindsOf(const std::vector<XmlNode>& nodes) {
  std::vector<XmlNodeKind> kinds;
  for (const XmlNode& n : nodes) kinds.push_back(n.Kind());
  return kinds;
}

XmlDocument MustParse(std::string_view text) {
  std::string error;
  std::optional<XmlDocument> doc = XmlDocument::Parse(text, &error);
  // ADD_FAILURE marks the test failed but carries on, since a fatal assertion cannot return from a
  // function with a result. The stand-by <empty/> document gives callers a root element to walk,
  // so they report further mismatches instead of dereferencing an empty optional.
  if (!doc) ADD_FAILURE() << error;
  return doc ? std::move(*doc) : *XmlDocument::Parse("<empty/>", nullptr);
}

TEST(XmlTest, TopLevelKeepsDeclarationCommentsAndInstructionsInOrder) {
  XmlDocument doc = MustParse(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- resource kinds -->\n"
      "<?editor layout=\"grid\"?>\n"
      "<something><a/></something>\n"
      "<!-- trailing -->\n");
  XmlNode root = doc.Root();
  EXPECT_EQ(root.Kind(), XmlNodeKind::Document);
  std::vector<XmlNode> top = root.Children();
  // The <?editor?> instruction is reported as Other, and the line breaks between top-level items
  // produce no nodes.
  EXPECT_EQ(KindsOf(top), (std::vector<XmlNodeKind>{XmlNodeKind::Declaration, XmlNodeKind::Comment,
                                                    XmlNodeKind::Other, XmlNodeKind::Element,
                                                    XmlNodeKind::Comment}));
  EXPECT_EQ(top[0].Name(), "xml");
  EXPECT_EQ(top[0].Attribute("version"), "1.0");
  EXPECT_EQ(top[0].Attribute("encoding"), "utf-8");
  EXPECT_EQ(top[1].Value(), " resource kinds ");
  EXPECT_EQ(top[1].Name(), "");
  EXPECT_EQ(top[3].Name(), "something");
  EXPECT_EQ(top[4].Value(), " trailing ");
  // Node equality means the same place in the tree: different routes to one node compare equal.
  EXPECT_EQ(root.FirstChild(), top[0]);
  EXPECT_EQ(doc.RootElement(), top[3]);
  EXPECT_EQ(top[3].Parent(), root);
}

TEST(XmlTest, ElementChildrenKeepEveryKindButDropIndentation) {
  XmlDocument doc = MustParse(
      "<something>\n"
      "  <r name=\"gold\"/>\n"
      "  <!-- between -->\n"
      "  stray text\n"
      "  <r name=\"gem\"><![CDATA[raw <b>]]></r>\n"
      "</something>");
  std::vector<XmlNode> kids = doc.RootElement().Children();
  EXPECT_EQ(KindsOf(kids), (std::vector<XmlNodeKind>{XmlNodeKind::Element, XmlNodeKind::Comment,
                                                     XmlNodeKind::Text, XmlNodeKind::Element}));
  // Whitespace is dropped only where it forms a whole run between tags. A run with other
  // characters keeps its line breaks and indentation untrimmed, and CDATA below counts as Text
  // with its markup unparsed.
  EXPECT_EQ(kids[2].Value(), "\n  stray text\n  ");
  EXPECT_EQ(kids[2].Text(), kids[2].Value());
  EXPECT_EQ(kids[3].Text(), "raw <b>");
  EXPECT_EQ(kids[3].Children().at(0).Kind(), XmlNodeKind::Text);
  EXPECT_EQ(kids[0].Text(), "");
}

TEST(XmlTest, AttributesInOrderByIndexAndByName) {
  XmlDocument doc = MustParse(
      "<p ID=\"3\" valueCount=\"2\" v0=\"1.5\" v1=\"-2\" desp=\"fish &amp; chips &lt;3\" empty=\"\"/>");
  XmlNode p = doc.RootElement();
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"ID", "3"}, {"valueCount", "2"}, {"v0", "1.5"}, {"v1", "-2"}, {"desp", "fish & chips <3"}, {"empty", ""}};
  ASSERT_EQ(p.AttributeCount(), expected.size());
  std::vector<XmlAttribute> all = p.Attributes();
  // Fatal, because the loop indexes the vector by the expected size and would read past the end of
  // a shorter one.
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(p.AttributeName(i), expected[i].first);
    EXPECT_EQ(p.AttributeValue(i), expected[i].second);
    EXPECT_EQ(all[i].name, expected[i].first);
    EXPECT_EQ(all[i].value, expected[i].second);
    EXPECT_EQ(p.Attribute(expected[i].first), expected[i].second);
  }
  // An index equal to the count is the first one out of range and gives an empty view. By index,
  // that looks the same as an empty value; by name, nullopt means absent and "" means present but
  // empty.
  EXPECT_EQ(p.AttributeName(expected.size()), "");
  EXPECT_EQ(p.AttributeValue(99), "");
  EXPECT_EQ(p.Attribute("missing"), std::nullopt);
  EXPECT_EQ(p.Attribute("id"), std::nullopt) << "names are case-sensitive";
  EXPECT_EQ(p.Attribute("empty"), std::optional<std::string_view>(""));
}

TEST(XmlTest, ChildByNameAndNullNodes) {
  XmlDocument doc = MustParse("<list><!--tower--><tower id=\"1\">Cannon</tower><tower id=\"2\"/><ability/></list>");
  XmlNode list = doc.RootElement();
  // Child skips the comment and returns the first of the two towers, hence id 1 and the text
  // "Cannon".
  XmlNode tower = list.Child("tower");
  ASSERT_TRUE(tower);
  EXPECT_EQ(tower.Attribute("id"), "1");
  EXPECT_EQ(tower.Text(), "Cannon");
  EXPECT_TRUE(list.Child("ability"));

  // A failed lookup gives a null node that still answers every call made here with an empty
  // result, so lookups can be chained without a test at each step.
  XmlNode missing = list.Child("creep");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Kind(), XmlNodeKind::Other);
  EXPECT_EQ(missing.Name(), "");
  EXPECT_TRUE(missing.Children().empty());
  EXPECT_FALSE(missing.Child("x"));
  EXPECT_EQ(missing.AttributeCount(), 0u);
  EXPECT_EQ(missing.Attribute("id"), std::nullopt);
  EXPECT_FALSE(XmlNode().Parent());
}

TEST(XmlTest, NodesStayValidWhenTheDocumentMoves) {
  std::optional<XmlDocument> doc = XmlDocument::Parse("<a><b k=\"v\"/></a>", nullptr);
  ASSERT_TRUE(doc);
  // Both handles are taken before the move and used after the source is destroyed, so moving a
  // document must leave its nodes and text at the same addresses.
  XmlNode b = doc->RootElement().Child("b");
  std::string_view value = *b.Attribute("k");
  XmlDocument moved = std::move(*doc);
  doc.reset();
  EXPECT_EQ(moved.RootElement().Child("b"), b);
  EXPECT_EQ(value, "v");
}

TEST(XmlTest, MalformedInputGivesAPositionedError) {
  struct Case {
    const char* name;
    std::string text;
    const char* where;  // the position the message must name
  };
  // Positions count from 1. In "second root element" two spaces and '<' fill columns 1 to 3, so
  // column 4 is the name b, while "<a/>" fills four columns and puts junk at column 5. A repeated
  // attribute is reported at its element's name, p in column 2, not at the second ID.
  const std::vector<Case> cases = {
      {"empty", "", "line 1"},
      {"whitespace only", "  \n  ", "line"},
      {"comment only", "<!-- nothing -->", "line 1"},
      {"unclosed", "<a>", "line 1"},
      {"mismatched on line 3", "<a>\n<b>\n</c></a>", "line 3, column"},
      {"unquoted attribute", "<a b=1/>", "line 1, column"},
      {"unclosed comment", "<a><!-- x </a>", "line 1, column"},
      {"second root element", "<a/>\n  <b/>", "line 2, column 4"},
      {"text after the root", "<a/>junk", "line 1, column 5"},
      {"repeated attribute", "<a>\n<p ID=\"1\" x=\"2\" ID=\"3\"/></a>", "line 2, column 2"},
      {"nul inside", std::string("<a>\0</a>", 8), "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(XmlDocument::Parse(c.text, &error));
    EXPECT_THAT(error, HasSubstr(c.where));
    EXPECT_THAT(error, HasSubstr("(byte "));
    EXPECT_FALSE(XmlDocument::Parse(c.text, nullptr)) << "a null error pointer is allowed";
  }
}

// Repeated attribute names were found by comparing every pair, which took
// about a minute for one element of 100k attributes. The bound below is
// generous; the pairwise check would miss it by a wide margin.
TEST(XmlTest, RepeatedAttributeAmongManyIsFoundQuickly) {
  std::string text = "<a>\n<p";
  for (int i = 0; i < 100000; ++i) text += " a" + std::to_string(i) + "=\"\"";
  // With no repeat to stop at, the distinct text makes the check go through all 100,000 names. The
  // other adds its repeat at the very end, so an early exit cannot hide a slow search there
  // either.
  const std::string distinct = text + "/></a>";
  const std::string repeated = text + " a99999=\"\"/></a>";

  const auto start = std::chrono::steady_clock::now();
  std::string error;
  EXPECT_TRUE(XmlDocument::Parse(distinct, &error)) << error;
  EXPECT_FALSE(XmlDocument::Parse(repeated, &error));
  EXPECT_THAT(error, HasSubstr("line 2, column 2"));
  EXPECT_THAT(error, HasSubstr("attribute \"a99999\" repeated in <p>"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(XmlTest, LoadReadsAFileAndNamesItInErrors) {
  std::string pattern = (fs::temp_directory_path() / "redoubt-xml-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer, and the
  // directory name may be read only afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  fs::path dir = pattern;
  // Each stream is a temporary that closes at the end of its statement, so the contents are on
  // disk before Load opens the file.
  std::ofstream(dir / "good.xml") << "<something><r name=\"gold\"/></something>";
  std::ofstream(dir / "bad.xml") << "<something>\n<r>";

  std::string error;
  std::optional<XmlDocument> good = XmlDocument::Load(dir / "good.xml", &error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->RootElement().Child("r").Attribute("name"), "gold");

  EXPECT_FALSE(XmlDocument::Load(dir / "bad.xml", &error));
  EXPECT_THAT(error, HasSubstr((dir / "bad.xml").string() + ": line 2"));
  EXPECT_FALSE(XmlDocument::Load(dir / "missing.xml", &error));
  EXPECT_THAT(error, HasSubstr((dir / "missing.xml").string()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rd
