// The plain value tree content files reach the game through: parse errors a
// designer can act on (and never an escaped exception), member order kept for
// dumps, and a hash that sees values, not spellings.
#include "platform/core/value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace rd {
namespace {

using ::testing::HasSubstr;

TEST(ValueTest, ParsesKindsAndKeepsMemberOrder) {
  Value v;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"z": 1, "a": [true, 2.5, "s", null], "m": {"k": -3}})", v, error)) << error;
  ASSERT_TRUE(v.IsObject());
  ASSERT_EQ(v.members().size(), 3u);
  EXPECT_EQ(v.members()[0].first, "z");
  EXPECT_EQ(v.members()[1].first, "a");
  const Value* a = v.Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE((*a)[0].IsBool());
  EXPECT_EQ((*a)[1].AsDouble(), 2.5);
  EXPECT_EQ((*a)[2].AsString(), "s");
  EXPECT_TRUE((*a)[3].IsNull());
  EXPECT_EQ(v.Find("m")->Find("k")->AsInt(), -3);
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(ToJson(v, -1), R"({"z":1,"a":[true,2.5,"s",null],"m":{"k":-3}})");
}

TEST(ValueTest, BadTextFailsWithLineAndColumnAndNeverThrows) {
  struct Case {
    const char* text;
    const char* where;
  } cases[] = {
      {"{\n  \"a\": 1,\n  \"b\": ,\n}", "line 3"},
      {"", "line 1"},
      {"{\"a\": 1e400}", "line 1"},
      {"{\"a\": -1e999}", "line 1"},
      {"[1, 2", "line 1"},
      {"{\"a\": \"\xff\"}", "line 1"},
  };
  for (const Case& c : cases) {
    Value v;
    std::string error;
    bool ok = true;
    EXPECT_NO_THROW(ok = ParseJson(c.text, v, error)) << c.text;
    EXPECT_FALSE(ok) << c.text;
    EXPECT_THAT(error, HasSubstr(c.where)) << c.text;
  }
}

TEST(ValueTest, HugeUnsignedStaysAValueNotAWrappedNegative) {
  Value v;
  std::string error;
  ASSERT_TRUE(ParseJson("[18446744073709551615, 9223372036854775807]", v, error)) << error;
  EXPECT_GT(v[0].AsDouble(), 1.8e19);
  EXPECT_EQ(v[1].AsInt(), INT64_MAX);
}

TEST(ValueTest, HashSeesValuesNotSpellings) {
  auto parse = [](const char* t) {
    Value v;
    std::string e;
    EXPECT_TRUE(ParseJson(t, v, e)) << e;
    return v;
  };
  EXPECT_EQ(HashValue(parse("[1, 0]")), HashValue(parse("[1.0, -0.0]")));
  EXPECT_NE(HashValue(parse("[1, 2]")), HashValue(parse("[2, 1]")));
  EXPECT_NE(HashValue(parse(R"({"a": 1, "b": 2})")), HashValue(parse(R"({"b": 2, "a": 1})")));
  EXPECT_NE(HashValue(parse(R"(["ab", "c"])")), HashValue(parse(R"(["a", "bc"])")));
  EXPECT_NE(HashValue(parse("[true]")), HashValue(parse("[1]")));
  EXPECT_TRUE(parse("[1, 2.0]") == parse("[1.0, 2]"));
}

}  // namespace
}  // namespace rd
