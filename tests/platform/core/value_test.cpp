// The plain value tree content files reach the game through: parse errors a
// designer can act on (and never an escaped exception), member order kept for
// dumps, and a hash that sees values, not spellings.
#include "platform/core/value.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

std::string Nested(size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Conversion used to recurse once per level, so ~21,000 brackets overflowed
// the stack. 100,000 is far past that, so a recursive path anywhere in
// parsing or in dropping the half-built value crashes this test.
TEST(ValueTest, NestingIsCappedAndTooDeepTextFailsInsteadOfCrashing) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::string where;  // part of the error when refused
  };
  const size_t cap = kMaxJsonDepth;
  const std::vector<Case> cases = {
      {"arrays at the cap", Nested(cap, "[", "1", "]"), true, ""},
      {"objects at the cap", Nested(cap - 1, R"({"a":)", "[]", "}"), true, ""},
      {"one array past the cap", Nested(cap + 1, "[", "", "]"), false,
       "line 1, column " + std::to_string(cap + 1) + ": nested deeper than 256"},
      {"100k arrays", Nested(100000, "[", "", "]"), false, "nested deeper than 256"},
      {"100k arrays, unclosed", Nested(100000, "[", "", ""), false, "nested deeper than 256"},
      {"100k objects", Nested(100000, R"({"k":)", "0", "}"), false, "nested deeper than 256"},
      {"brackets in strings do not count", "[\"" + std::string(100000, '[') + "\"]", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value v;
    std::string error;
    bool ok = false;
    EXPECT_NO_THROW(ok = ParseJson(c.text, v, error));
    EXPECT_EQ(ok, c.ok) << error;
    if (!c.ok) {
      EXPECT_THAT(error, HasSubstr(c.where));
    }
  }
}

// A repeated key used to stay twice in the tree: Find saw the first value,
// while the writer kept only the last, so a dump read back as another value
// and hashed apart from the scene it came from.
TEST(ValueTest, RepeatedKeyKeepsItsFirstPlaceAndTheLastValue) {
  Value v;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"a": 1, "b": {"c": 1, "c": [2]}, "a": 3})", v, error)) << error;
  ASSERT_EQ(v.members().size(), 2u);
  EXPECT_EQ(v.members()[0].first, "a");
  EXPECT_EQ(v.Find("a")->AsInt(), 3);
  ASSERT_EQ(v.Find("b")->members().size(), 1u);
  EXPECT_TRUE(v.Find("b")->Find("c")->IsArray());
  Value again;
  ASSERT_TRUE(ParseJson(ToJson(v), again, error)) << error;
  EXPECT_TRUE(again == v);
  EXPECT_EQ(HashValue(again), HashValue(v));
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
