#include "fuzz/fuzz_targets.h"

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "level/services/resource_manager.h"
#include "platform/content/xml.h"

namespace rd::fuzz {

namespace {

// Every node and attribute, without recursion: the parser takes deep nesting,
// and a recursive walk here would fail where the reader did not.
void WalkXml(XmlNode root) {
  std::vector<XmlNode> stack{root};
  while (!stack.empty()) {
    XmlNode n = stack.back();
    stack.pop_back();
    n.Kind();
    n.Name();
    n.Value();
    n.Text();
    for (const XmlAttribute& a : n.Attributes()) n.Attribute(a.name);
    for (XmlNode c : n.Children()) stack.push_back(c);
  }
}

}  // namespace

void RunXml(std::span<const uint8_t> input) {
  std::string error;
  auto doc = XmlDocument::Parse(AsText(input), &error);
  if (!doc) {
    ExpectReason("xml", error);
  } else {
    Expect(static_cast<bool>(doc->RootElement()), "xml", "parsed without a root element");
    WalkXml(doc->Root());
  }
  // The same bytes as the resource catalogue, which logs and gives up on
  // anything it cannot use.
  WriteInput("content/" + std::string(ResourceManager::kCataloguePath) + ".xml", input);
  ReadResourceCatalogue(FuzzEngine());
}

}  // namespace rd::fuzz
