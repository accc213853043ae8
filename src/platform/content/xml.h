// Read-only XML documents, for the game's catalogues (resource kinds, perks).
// A document is parsed once and then walked through XmlNode handles; nothing
// here edits or writes XML. The reader keeps everything a catalogue rule may
// look at: the XML declaration, comments and processing instructions are
// nodes in document order, and attributes keep their order in the element.
// Text that is only whitespace (the indentation between elements) is dropped
// at parse time, so it never shows up as a node. The five predefined entities
// and character references are expanded; an unknown entity stays as written. What a catalogue means is up to its reader, not this file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Forward declaration only, so that nodes can be plain typed handles into the
// parser's tree; the parser's header stays inside xml_pugi.cpp.
namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace rd {

enum class XmlNodeKind {
  Document,     // the root returned by XmlDocument::Root()
  Element,      // <name attr="...">
  Declaration,  // <?xml version="1.0"?>; its pseudo-attributes are attributes
  Comment,      // <!-- ... -->; Value() is the comment's text
  Text,         // character data or CDATA; Value() is the text
  Other,        // processing instruction, DOCTYPE, or a null handle
};

struct XmlAttribute {
  std::string_view name;
  std::string_view value;
};

// A handle into an XmlDocument: cheap to copy, never owning. Every handle and
// every string_view it returns stays valid while the document lives (moving
// the document keeps them valid). A default or missing node is null: it
// converts to false, has no children or attributes and empty strings.
class XmlNode {
 public:
  XmlNode() = default;

  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const XmlNode& other) const { return node_ == other.node_; }

  XmlNodeKind Kind() const;
  // The element's or declaration's name ("xml"); empty for other kinds.
  std::string_view Name() const;
  // The node's own text: the character data of a Text node, the body of a
  // comment or processing instruction; empty for elements.
  std::string_view Value() const;
  // For an element, the value of its first Text child (empty when none); for
  // a Text node, its own value.
  std::string_view Text() const;

  // Every child, of every kind, in document order.
  std::vector<XmlNode> Children() const;
  XmlNode FirstChild() const;
  // The first child element with this name, or a null node.
  XmlNode Child(std::string_view name) const;
  XmlNode Parent() const;

  // Attributes in the order written. Indexing walks the list (O(i)); prefer
  // Attributes() for a full pass.
  size_t AttributeCount() const;
  // Empty for an index past the end.
  std::string_view AttributeName(size_t i) const;
  std::string_view AttributeValue(size_t i) const;
  std::vector<XmlAttribute> Attributes() const;
  // The value of the first attribute with this name.
  std::optional<std::string_view> Attribute(std::string_view name) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_attribute_struct* AttributeAt(size_t i) const;

  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  // Parses `text` (UTF-8, or UTF-16/32 with a byte-order mark). On failure
  // returns nothing and, when `error` is given, sets it to a message with the
  // line, column and byte offset of the fault, e.g.
  // "line 3, column 7 (byte 41): Start-end tags mismatch". Input without
  // exactly one root element (empty input included), text outside it and an
  // attribute name repeated within an element are failures too.
  static std::optional<XmlDocument> Parse(std::string_view text, std::string* error);
  // Reads and parses a file; messages start with the file's path.
  static std::optional<XmlDocument> Load(const std::filesystem::path& path, std::string* error);

  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // The document node. Its children are everything at top level in order:
  // the declaration, comments, processing instructions and the root element.
  XmlNode Root() const;
  // The top-level element (the document's "root element"), skipping any
  // declaration or comment before it.
  XmlNode RootElement() const;

 private:
  struct Impl;
  explicit XmlDocument(std::unique_ptr<Impl> impl);
  // On the heap so that node handles survive a move of the document.
  std::unique_ptr<Impl> impl_;
};

// What a node is, for an error that says what was found instead of the
// expected element: "the element <name>", "a comment", "nothing"...
std::string DescribeXmlNode(XmlNode n);

}  // namespace rd
