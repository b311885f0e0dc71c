// XML documents over pugixml. Texts are UTF-16 outside and UTF-8 inside the library.
#include "foundation/xml.h"

#include <pugixml.hpp>
#include <string_view>

#include "foundation/path.h"
#include "foundation/text.h"
#include "platform/file.h"
#include "platform/native_path.h"
#include "platform/text.h"

using platform::text::utf16_to_utf8;
using platform::text::utf8_to_utf16;

namespace {

// Comments stay in the tree as the system's DOM kept them; the declaration, processing
// instructions and the document type are dropped. White-space-only text is dropped by default.
// As a fragment the parser keeps text beside the root element instead of dropping it silently,
// so that well_formed can refuse it.
constexpr unsigned parse_options = pugi::parse_default | pugi::parse_comments | pugi::parse_fragment;

pugi::xml_node as_pugi(const XmlNode& node) {
  return pugi::xml_node(node.node());
}

XmlNode handle(const XmlNode& owner, pugi::xml_node node) {
  if (!node) return XmlNode();
  return XmlNode(owner.document(), node.internal_object());
}

// A document holds one element and, beside it, only comments: text or a second element there is
// not well-formed, though the parser lets them through.
bool well_formed(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return false;
  }
  return elements == 1;
}

// pugixml writes any name as given, so the helpers check that the names they create are XML names
// and a saved file always loads again. Characters beyond ASCII pass, as the name rules allow most.
bool is_xml_name(std::string_view name) {
  if (name.empty()) return false;
  unsigned char first = static_cast<unsigned char>(name[0]);
  if (first == '-' || first == '.' || (first >= '0' && first <= '9')) return false;
  for (unsigned char c : name) {
    if (c >= 0x80) continue;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == ':' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// A document takes one element, and comments and processing instructions beside it: nothing
// else, so that what is saved stays well-formed.
bool document_may_take(pugi::xml_node document, pugi::xml_node_type type) {
  if (type == pugi::node_comment || type == pugi::node_pi) return true;
  if (type != pugi::node_element) return false;
  for (pugi::xml_node child : document.children()) {
    if (child.type() == pugi::node_element) return false;
  }
  return true;
}

const char* reserved_name(pugi::xml_node node) {
  switch (node.type()) {
    case pugi::node_document:
      return "#document";
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_comment:
      return "#comment";
    case pugi::node_declaration:
      return "xml";
    case pugi::node_doctype:
      return "#doctype";
    default:
      return nullptr;  // elements and processing instructions carry their own names
  }
}

const char* node_name(pugi::xml_node node) {
  const char* reserved = reserved_name(node);
  return reserved ? reserved : node.name();
}

class StringWriter : public pugi::xml_writer {
 public:
  std::string octets;
  void write(const void* data, size_t size) override { octets.append(static_cast<const char*>(data), size); }
};

std::string native(const std::wstring& path) {
  return platform::native_path(os::expand_path(path));
}

bool is_surrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}
bool is_high_surrogate(wchar_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(wchar_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Characters XML 1.0 cannot carry, even escaped (control characters other than tab, LF and CR,
// U+FFFE, U+FFFF, lone surrogates), become U+FFFD, so every reader accepts what is saved.
std::string xml_text(const std::wstring& text) {
  std::wstring clean = text;
  for (size_t i = 0; i < clean.size(); ++i) {
    wchar_t c = clean[i];
    if (is_high_surrogate(c) && i + 1 < clean.size() && is_low_surrogate(clean[i + 1])) {
      ++i;  // a pair stands for one character beyond U+FFFF
      continue;
    }
    bool control = c < 0x20 && c != L'\t' && c != L'\n' && c != L'\r';
    if (control || c == 0xFFFE || c == 0xFFFF || is_surrogate(c)) clean[i] = 0xFFFD;
  }
  return utf16_to_utf8(clean);
}

}  // namespace

XmlNode::XmlNode(std::shared_ptr<pugi::xml_document> document, pugi::xml_node_struct* node)
    : document_(node ? std::move(document) : nullptr), node_(node) {}

bool XmlNode::is_document() const {
  return node_ != nullptr && as_pugi(*this).type() == pugi::node_document;
}

XmlNode xml_new_document() {
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = *document;
  return XmlNode(std::move(document), root.internal_object());
}

XmlNode xml_load(const std::wstring& path, uint64_t max_size) {
  // Read here rather than by the library, which would take a folder's size for a file's.
  std::string octets;
  if (!platform::file::read_whole(os::expand_path(path), max_size, octets)) return XmlNode();
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result result =
      document->load_buffer(octets.data(), octets.size(), parse_options, pugi::encoding_auto);
  if (!result || !well_formed(*document)) return XmlNode();
  pugi::xml_node root = *document;
  return XmlNode(std::move(document), root.internal_object());
}

bool xml_save(const XmlNode& document, const std::wstring& path) {
  if (!document.is_document()) return false;
  StringWriter writer;
  // Our own declaration, so it always names the encoding that is written.
  writer.octets = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  as_pugi(document).print(writer, "\t", pugi::format_indent | pugi::format_no_declaration,
                          pugi::encoding_utf8);
  return platform::write_file_atomically(native(path), writer.octets);
}

XmlNode xml_append_element(const XmlNode& parent, const std::wstring& name) {
  pugi::xml_node node = as_pugi(parent);
  if (!node) return XmlNode();
  std::string utf8 = utf16_to_utf8(name);
  if (!is_xml_name(utf8)) return XmlNode();
  if (node.type() == pugi::node_document && !document_may_take(node, pugi::node_element)) return XmlNode();
  return handle(parent, node.append_child(utf8.c_str()));
}

XmlNode xml_append_child(const XmlNode& parent, XmlNode& child) {
  XmlNode given = child;
  child = XmlNode();
  pugi::xml_node node = as_pugi(parent);
  pugi::xml_node moved = as_pugi(given);
  if (!node || !moved) return XmlNode();
  if (node.type() == pugi::node_document && !document_may_take(node, moved.type())) return XmlNode();
  // Nodes cannot move between documents: one from elsewhere is copied, with its whole subtree.
  bool same_document = given.document() == parent.document();
  return handle(parent, same_document ? node.append_move(moved) : node.append_copy(moved));
}

XmlNode xml_find_child(const XmlNode& node, const std::wstring& name) {
  std::string utf8 = utf16_to_utf8(name);
  for (pugi::xml_node child : as_pugi(node).children()) {
    if (node_name(child) == std::string_view(utf8)) return handle(node, child);
  }
  return XmlNode();
}

XmlNode xml_child_at(const XmlNode& node, int index) {
  if (index < 0) return XmlNode();
  for (pugi::xml_node child : as_pugi(node).children()) {
    if (index-- == 0) return handle(node, child);
  }
  return XmlNode();
}

XmlNode xml_next_sibling(const XmlNode& node) {
  return handle(node, as_pugi(node).next_sibling());
}

int xml_child_count(const XmlNode& node) {
  int count = 0;
  for (pugi::xml_node child : as_pugi(node).children()) {
    (void)child;
    ++count;
  }
  return count;
}

std::wstring xml_node_name(const XmlNode& node) {
  if (!node) return std::wstring();
  return utf8_to_utf16(node_name(as_pugi(node)));
}

void xml_set_attribute(const XmlNode& node, const std::wstring& name, const std::wstring& value) {
  pugi::xml_node element = as_pugi(node);
  if (element.type() != pugi::node_element) return;
  std::string utf8 = utf16_to_utf8(name);
  if (!is_xml_name(utf8)) return;
  pugi::xml_attribute attribute = element.attribute(utf8.c_str());
  if (!attribute) attribute = element.append_attribute(utf8.c_str());
  attribute.set_value(xml_text(value).c_str());
}

bool xml_get_attribute(const XmlNode& node, const std::wstring& name, std::wstring& out) {
  pugi::xml_node element = as_pugi(node);
  std::string utf8 = utf16_to_utf8(name);
  if (element.type() != pugi::node_element || !is_xml_name(utf8)) return false;
  pugi::xml_attribute attribute = element.attribute(utf8.c_str());
  if (!attribute) return false;
  out = utf8_to_utf16(attribute.value());
  return true;
}

namespace {

bool set_utf8_text(pugi::xml_node target, const std::string& utf8) {
  switch (target.type()) {
    case pugi::node_element:
      target.remove_children();
      return utf8.empty() || target.append_child(pugi::node_pcdata).set_value(utf8.c_str());
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
      return target.set_value(utf8.c_str());
    default:
      return false;
  }
}

}  // namespace

bool xml_set_text(const XmlNode& node, const std::wstring& text) {
  return set_utf8_text(as_pugi(node), xml_text(text));
}

bool xml_set_ascii_text(const XmlNode& node, const std::string& text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return xml_set_text(node, std::wstring(text.begin(), text.end()));
  return set_utf8_text(as_pugi(node), text);
}

void xml_set_bool(const XmlNode& node, const std::wstring& name, bool value) {
  std::wstring text;
  liba::bool_to_text(value ? 1 : 0, text);
  xml_set_attribute(node, name, text);
}

void xml_set_int(const XmlNode& node, const std::wstring& name, int value) {
  std::wstring text;
  liba::int_to_text(value, text);
  xml_set_attribute(node, name, text);
}

bool xml_get_bool(const XmlNode& node, const std::wstring& name, bool& out) {
  std::wstring text;
  return xml_get_attribute(node, name, text) && liba::text_to_bool(text, out);
}

bool xml_get_int(const XmlNode& node, const std::wstring& name, int& out) {
  std::wstring text;
  return xml_get_attribute(node, name, text) && liba::text_to_int(text, out);
}
