// Documents read through the field registry: the size bound per format, the
// one error form, and the shared path stack that deep records walk.
#include "platform/core/field_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace rd {
namespace {

struct Node {
  int value = 0;
  std::vector<Node> next;
  static void Describe(Fields<Node>& f) {
    f.Named("a node");
    f.Add("value", &Node::value);
    f.Add("next", &Node::next);
  }
};

constexpr DocumentFormat kTiny{"a test document", 64};

TEST(FieldDocumentTest, AFileOverItsFormatsSizeIsRefusedBeforeItIsRead) {
  const auto dir = std::filesystem::temp_directory_path() / ("redoubt-document-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "big.json";
  std::ofstream(file) << "{\"value\": 1" << std::string(64, ' ') << "}";
  std::string text, error;
  EXPECT_FALSE(ReadDocumentText(file, kTiny, text, error));
  EXPECT_EQ(error, file.string() + ": expected a test document of at most 64 bytes, found 76 bytes");
  EXPECT_TRUE(text.empty());

  Node n;
  EXPECT_FALSE(ReadDocument(std::string(65, ' '), "mem.json", kTiny, RecordType<Node>(), n, error));
  EXPECT_EQ(error, "mem.json: expected a test document of at most 64 bytes, found 65 bytes");
  std::filesystem::remove_all(dir);
}

// A fault 100 levels down names every level on the way, built once when the
// error is recorded from the one stack of parts the walk shares.
TEST(FieldDocumentTest, ADeepFaultNamesTheWholePath) {
  constexpr int kDepth = 100;
  std::string text, path;
  for (int i = 0; i < kDepth; ++i) {
    text += R"({"next": [{}, )";
    path += ".next[1]";
  }
  text += R"({"value": "x"})";
  for (int i = 0; i < kDepth; ++i) text += "]}";
  constexpr DocumentFormat kRoomy{"a test document", 1 << 20};
  Node n;
  n.value = 7;
  std::string error;
  EXPECT_FALSE(ReadDocument(text, "deep.json", kRoomy, RecordType<Node>(), n, error));
  EXPECT_EQ(error, "deep.json: " + path.substr(1) + ".value: expected an integer, found the string \"x\"");
  EXPECT_EQ(n.value, 7) << "a failed read leaves the record as it was";
}

}  // namespace
}  // namespace rd
