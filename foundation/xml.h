// XML documents through a handful of free functions: load, save, build and read elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

// A node of a document, or null. Every handle shares the ownership of its document, so a node
// stays usable after the document's own handle is gone. A document handle is a node handle whose
// node is the document itself. Handles are cheap to copy; copies name the same node.
class XmlNode {
 public:
  XmlNode() = default;
  explicit operator bool() const { return node_ != nullptr; }
  bool is_null() const { return node_ == nullptr; }
  bool is_document() const;
  friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.node_ == b.node_; }

  // For the helpers' own use.
  XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node_struct* node);
  pugi::xml_node_struct* node() const { return node_; }
  const std::shared_ptr<pugi::xml_document>& document() const { return document_; }

 private:
  std::shared_ptr<pugi::xml_document> document_;
  pugi::xml_node_struct* node_ = nullptr;
};

// Nothing here throws or logs: failure is a null node, false, 0 or an empty text, and every
// operation accepts a null node. Names match exactly (case-sensitive). Paths are in the internal
// form and may start with a path macro.

XmlNode xml_new_document();
// Null when the file is missing, unreadable, not a regular file, larger than max_size octets
// (never read then) or not well-formed. UTF-8 and UTF-16 (with a byte order mark) are read; text
// nodes of white space only are dropped; comments are kept.
XmlNode xml_load(const std::wstring& path, uint64_t max_size = 256ull << 20);
// Writes UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?>, each element on a
// line of its own, indented by one tab per level, and replaces the file in one step (the old
// file stays when the write fails). False when the node is not a document or the write fails.
[[nodiscard]] bool xml_save(const XmlNode& document, const std::wstring& path);

// Appends a new element as the parent's last child (the parent is an element or a document; a
// document takes one element only). Null on failure or for a name that is no XML name.
XmlNode xml_append_element(const XmlNode& parent, const std::wstring& name);
// Appends the child as the parent's last child and returns it: moved within one document, copied
// from another one. The child handle is given up: it is cleared in every case.
XmlNode xml_append_child(const XmlNode& parent, XmlNode& child);
// The first child whose node name is name. Text, comment and other children carry the reserved
// names "#text", "#comment", "#cdata-section", so they never match an element's name.
XmlNode xml_find_child(const XmlNode& node, const std::wstring& name);
XmlNode xml_child_at(const XmlNode& node, int index);
// The node after this one under the same parent; null after the last. With xml_child_at(node, 0)
// it walks a node's children in one pass, where xml_child_at alone counts from the first each time.
XmlNode xml_next_sibling(const XmlNode& node);
int xml_child_count(const XmlNode& node);
// The element's tag name, or the reserved name of any other node ("#document" for a document).
std::wstring xml_node_name(const XmlNode& node);

// Texts set here (attribute values and node texts) keep every character XML 1.0 can carry; the
// others (control characters but tab, LF and CR; U+FFFE, U+FFFF; lone surrogates) become U+FFFD,
// so a saved document is well-formed for every reader.

// Attributes live on elements; on other nodes setting does nothing and reading fails.
void xml_set_attribute(const XmlNode& node, const std::wstring& name, const std::wstring& value);
// True with out = the value when the attribute exists; otherwise false and out untouched.
bool xml_get_attribute(const XmlNode& node, const std::wstring& name, std::wstring& out);
// An element's children are replaced by one text node (none for an empty text); a text or comment
// node takes the text as its value. False for a null node or a document.
bool xml_set_text(const XmlNode& node, const std::wstring& text);
// The same for a text of printable ASCII (numbers, coordinates) built narrow, without a detour
// through UTF-16; any other octet makes it go the wide way.
bool xml_set_ascii_text(const XmlNode& node, const std::string& text);

void xml_set_bool(const XmlNode& node, const std::wstring& name, bool value);  // "true" / "false"
void xml_set_int(const XmlNode& node, const std::wstring& name, int value);    // "%d"
// True only when the whole value is a truth-value name; out untouched otherwise.
bool xml_get_bool(const XmlNode& node, const std::wstring& name, bool& out);
// The number at the start of the value (after white space and a sign); trailing text is ignored.
// A value with no digit there fails: with out = 0 for letters, untouched when empty, blank or a lone sign.
bool xml_get_int(const XmlNode& node, const std::wstring& name, int& out);
