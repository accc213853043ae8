#include <cerrno>
#include <cstring>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/content/xml.h"

namespace rd {
namespace {

// Declarations, comments, processing instructions and DOCTYPEs are parsed as
// nodes because catalogue rules reject a file whose first node is any of
// them; skipping them silently would accept what the rules refuse. Fragment
// mode keeps text outside the root element as nodes instead of dropping it
// unseen, so FindLeniencyFault can reject it; that check also restores the
// root-element requirement which fragment mode lifts.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                 pugi::parse_pi | pugi::parse_doctype | pugi::parse_fragment;

pugi::xml_node Wrap(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

std::string_view View(const pugi::char_t* s) { return s ? std::string_view(s) : std::string_view(); }

// Lines and columns count from 1; columns count bytes, which is what an editor
// shows for the ASCII that catalogues are written in.
std::string DescribeFault(std::string_view text, std::ptrdiff_t at, std::string_view what) {
  size_t offset = at < 0 ? 0 : static_cast<size_t>(at);
  if (offset > text.size()) offset = text.size();
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1) + " (byte " +
         std::to_string(offset) + "): " + std::string(what);
}

struct Fault {
  std::ptrdiff_t offset;
  std::string what;
};

// The parser accepts some input that is not XML: no root element or a second
// one, text outside the root element, and an attribute name repeated within
// one element. The perk catalogue depends on attribute names being distinct, so
// these are rejected here rather than left to each reader.
std::optional<Fault> FindLeniencyFault(const pugi::xml_document& doc, std::string_view text) {
  bool seen_root = false;
  for (pugi::xml_node top : doc.children()) {
    if (top.type() == pugi::node_pcdata || top.type() == pugi::node_cdata)
      return Fault{top.offset_debug(), "text outside the root element"};
    if (top.type() == pugi::node_element) {
      if (seen_root) return Fault{top.offset_debug(), "a second root element <" + std::string(top.name()) + ">"};
      seen_root = true;
    }
  }
  if (!seen_root) return Fault{static_cast<std::ptrdiff_t>(text.size()), "no root element"};
  // An explicit stack: nesting depth comes from the file, and a deep enough
  // file must not be able to exhaust the call stack.
  std::vector<pugi::xml_node> pending = {doc.document_element()};
  // One set reused for every element: comparing every pair of attributes made
  // a 1.5 MB element of 100k attributes take about a minute. The views point
  // into the document's own strings, which outlive this walk.
  std::unordered_set<std::string_view> seen;
  while (!pending.empty()) {
    pugi::xml_node node = pending.back();
    pending.pop_back();
    seen.clear();
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (!seen.insert(View(a.name())).second)
        return Fault{node.offset_debug(), "attribute \"" + std::string(a.name()) + "\" repeated in <" +
                                              std::string(node.name()) + ">"};
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) pending.push_back(child);
    }
  }
  return std::nullopt;
}

}  // namespace

struct XmlDocument::Impl {
  pugi::xml_document doc;
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

std::optional<XmlDocument> XmlDocument::Parse(std::string_view text, std::string* error) {
  auto impl = std::make_unique<Impl>();
  // load_buffer copies the text, so the caller's buffer may go away.
  pugi::xml_parse_result result = impl->doc.load_buffer(text.data(), text.size(), kParseFlags);
  if (!result) {
    if (error) *error = DescribeFault(text, result.offset, result.description());
    return std::nullopt;
  }
  if (std::optional<Fault> fault = FindLeniencyFault(impl->doc, text)) {
    if (error) *error = DescribeFault(text, fault->offset, fault->what);
    return std::nullopt;
  }
  return XmlDocument(std::move(impl));
}

std::optional<XmlDocument> XmlDocument::Load(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path.string() + ": cannot open: " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = path.string() + ": read failed";
    return std::nullopt;
  }
  std::optional<XmlDocument> doc = Parse(text.str(), error);
  if (!doc && error) *error = path.string() + ": " + *error;
  return doc;
}

XmlNode XmlDocument::Root() const { return XmlNode(impl_->doc.internal_object()); }

XmlNode XmlDocument::RootElement() const { return XmlNode(impl_->doc.document_element().internal_object()); }

XmlNodeKind XmlNode::Kind() const {
  switch (Wrap(node_).type()) {
    case pugi::node_document:
      return XmlNodeKind::Document;
    case pugi::node_element:
      return XmlNodeKind::Element;
    case pugi::node_declaration:
      return XmlNodeKind::Declaration;
    case pugi::node_comment:
      return XmlNodeKind::Comment;
    case pugi::node_pcdata:
    case pugi::node_cdata:
      return XmlNodeKind::Text;
    default:
      return XmlNodeKind::Other;
  }
}

std::string_view XmlNode::Name() const {
  pugi::xml_node node = Wrap(node_);
  if (node.type() != pugi::node_element && node.type() != pugi::node_declaration) return {};
  return View(node.name());
}

std::string_view XmlNode::Value() const {
  pugi::xml_node node = Wrap(node_);
  if (node.type() == pugi::node_element || node.type() == pugi::node_declaration) return {};
  return View(node.value());
}

std::string_view XmlNode::Text() const {
  pugi::xml_node node = Wrap(node_);
  if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return View(node.value());
  if (node.type() != pugi::node_element) return {};
  return View(node.child_value());
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> out;
  for (pugi::xml_node child : Wrap(node_).children()) out.push_back(XmlNode(child.internal_object()));
  return out;
}

XmlNode XmlNode::FirstChild() const { return XmlNode(Wrap(node_).first_child().internal_object()); }

XmlNode XmlNode::Child(std::string_view name) const {
  // Compared as string_views: pugi's own lookup wants a NUL-terminated name.
  for (pugi::xml_node child : Wrap(node_).children()) {
    if (child.type() == pugi::node_element && View(child.name()) == name) return XmlNode(child.internal_object());
  }
  return {};
}

XmlNode XmlNode::Parent() const { return XmlNode(Wrap(node_).parent().internal_object()); }

size_t XmlNode::AttributeCount() const {
  size_t n = 0;
  for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute()) ++n;
  return n;
}

pugi::xml_attribute_struct* XmlNode::AttributeAt(size_t i) const {
  pugi::xml_attribute a = Wrap(node_).first_attribute();
  for (; a && i > 0; --i) a = a.next_attribute();
  return a.internal_object();
}

std::string_view XmlNode::AttributeName(size_t i) const {
  pugi::xml_attribute a(AttributeAt(i));
  return a ? View(a.name()) : std::string_view();
}

std::string_view XmlNode::AttributeValue(size_t i) const {
  pugi::xml_attribute a(AttributeAt(i));
  return a ? View(a.value()) : std::string_view();
}

std::vector<XmlAttribute> XmlNode::Attributes() const {
  std::vector<XmlAttribute> out;
  for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute())
    out.push_back({View(a.name()), View(a.value())});
  return out;
}

std::optional<std::string_view> XmlNode::Attribute(std::string_view name) const {
  for (pugi::xml_attribute a = Wrap(node_).first_attribute(); a; a = a.next_attribute()) {
    if (View(a.name()) == name) return View(a.value());
  }
  return std::nullopt;
}

std::string DescribeXmlNode(XmlNode n) {
  switch (n.Kind()) {
    case XmlNodeKind::Element: return "the element <" + std::string(n.Name()) + ">";
    case XmlNodeKind::Declaration: return "an XML declaration";
    case XmlNodeKind::Comment: return "a comment";
    case XmlNodeKind::Text: return "text";
    default: return n ? "another kind of node" : "nothing";
  }
}

}  // namespace rd
