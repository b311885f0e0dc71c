// The XML helpers: loading, saving and the rules of the readers and builders.
#include "foundation/xml.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/native_path.h"
#include "platform/text.h"
#include "tests/support/environment.h"
#include "tests/support/temp_home.h"

namespace {

// Exercises the XML helpers on real files in a temporary home folder. A test either writes octets
// and parses them with load, or builds a tree from xml_new_document with the append and set calls,
// saves it and compares the octets on disk. Failure is expected as a null node or a false result,
// and the out parameters are checked along with it. Node handles share their document, so several
// tests look at which handle still works after a call.
class XmlTest : public test_support::TempHomeTest {
 protected:
  void write(const std::string& name, const std::string& octets) const { put(name, octets); }
  std::string read(const std::string& name) const { return get(name); }
  // Goes through a file because xml_load takes a path. Each call overwrites the same in.xml, so
  // that file holds the octets of the latest call.
  XmlNode load(const std::string& octets) const {
    write("in.xml", octets);
    return xml_load(path("in.xml"));
  }
};

TEST_F(XmlTest, MissingOrMalformedFileGivesNull) {
  EXPECT_TRUE(xml_load(path("missing.xml")).is_null());
  // The rows break one rule each: no root element at all, a root left open, a wrong end tag, an
  // unquoted attribute value, bare text, a second root, text after the root, and tags that cross.
  for (const char* text :
       {"", "   \n", "<a>", "<a></b>", "<a x=1/>", "just text", "<a/><b/>", "<a/>tail", "<a><b></a></b>"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(load(text).is_null());
  }
  // A declaration, a comment and white space may stand around the root, so strictness about what
  // lies outside it must not go as far as refusing these.
  EXPECT_FALSE(load("<?xml version=\"1.0\"?>\n<!-- c -->\n<a/>\n").is_null());
}

// The form is pinned down to the octet: one tab for each level, attributes in the order they were
// set, a space before the closing slash of an empty element, and a line end after the root.
TEST_F(XmlTest, SavedDocumentHasOneFixedForm) {
  XmlNode document = xml_new_document();
  XmlNode root = xml_append_element(document, L"Morlenta");
  ASSERT_TRUE(root);
  XmlNode settings = xml_append_element(root, L"Settings");
  xml_set_attribute(settings, L"language", L"Deutsch");
  xml_set_int(settings, L"unit_system", 2);
  XmlNode view = xml_append_element(root, L"View");
  xml_set_bool(view, L"view_icons", true);
  xml_set_int(view, L"view_mode", -1);
  XmlNode note = xml_append_element(root, L"Note");
  // Covers escaping and encoding in one text. The umlaut becomes the two octets C3 BC, the euro
  // sign the three octets E2 82 AC, and the three markup characters become entities.
  EXPECT_TRUE(xml_set_text(note, L"M\u00fcller & <\u20ac>"));
  xml_append_element(root, L"Empty");
  ASSERT_TRUE(xml_save(document, path("Settings.xml")));
  // The Note element stays on one line: white space added inside it would become part of its text.
  EXPECT_EQ(read("Settings.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Morlenta>\n"
            "\t<Settings language=\"Deutsch\" unit_system=\"2\" />\n"
            "\t<View view_icons=\"true\" view_mode=\"-1\" />\n"
            "\t<Note>M\xc3\xbcller &amp; &lt;\xe2\x82\xac&gt;</Note>\n"
            "\t<Empty />\n"
            "</Morlenta>\n");

  XmlNode loaded = xml_load(path("Settings.xml"));
  ASSERT_TRUE(loaded.is_document());
  // xml_load returns the document node and not the root element, so the path down starts with the
  // root's own name.
  XmlNode again = xml_find_child(xml_find_child(loaded, L"Morlenta"), L"View");
  // Both start values differ from the saved ones, true and -1, so a reader that reported success
  // without storing anything would be noticed.
  bool icons = false;
  int mode = 0;
  EXPECT_TRUE(xml_get_bool(again, L"view_icons", icons));
  EXPECT_TRUE(xml_get_int(again, L"view_mode", mode));
  EXPECT_TRUE(icons);
  EXPECT_EQ(mode, -1);
  // Saving the loaded document again gives the same octets.
  ASSERT_TRUE(xml_save(loaded, path("again.xml")));
  // Comparing whole files also covers what was not read back above: the attribute order, the
  // escaped text and the empty element.
  EXPECT_EQ(read("again.xml"), read("Settings.xml"));
}

TEST_F(XmlTest, SingleRootDocument) {
  XmlNode document = xml_new_document();
  // The document is a node with a name of its own, written with the same leading # as the names of
  // text and comment nodes.
  EXPECT_EQ(xml_node_name(document), L"#document");
  XmlNode root = xml_append_element(document, L"Track");
  ASSERT_TRUE(root);
  EXPECT_TRUE(xml_append_element(document, L"Second").is_null());  // one root only
  ASSERT_TRUE(xml_save(document, path("track.xml")));
  EXPECT_EQ(read("track.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Track />\n");
  XmlNode loaded = xml_load(path("track.xml"));
  // The count is 1 although the file begins with an XML declaration, so the declaration is not a
  // child.
  ASSERT_EQ(xml_child_count(loaded), 1);
  EXPECT_EQ(xml_node_name(xml_child_at(loaded, 0)), L"Track");
}

TEST_F(XmlTest, SaveFailsWithoutReplacingAnything) {
  XmlNode document = xml_new_document();
  XmlNode root = xml_append_element(document, L"a");
  EXPECT_FALSE(xml_save(root, path("a.xml")));  // not a document
  EXPECT_FALSE(xml_save(XmlNode(), path("a.xml")));
  // Checked after both refusals, so neither a plain element nor a null node may leave even an
  // empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.xml"));
  // Missing parent folders are not created; the save fails instead.
  EXPECT_FALSE(xml_save(document, path("no/such/folder/a.xml")));

  write("kept.xml", "<old/>");
  ASSERT_TRUE(xml_save(document, path("kept.xml")));  // replaced whole
  EXPECT_EQ(read("kept.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a />\n");
}

TEST_F(XmlTest, EncodingsWithByteOrderMark) {
  // The declaration says UTF-16 without a byte order, so the order has to be taken from the mark
  // in front.
  const std::u16string text =
      u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r name=\"M\u00fcller \u20ac\"/>\r\n";
  // The mark is U+FEFF, which is FF FE with the low octet first and FE FF with the high octet
  // first.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Splitting each unit by shifts keeps the result independent of the byte order of the machine.
  // The euro sign, 0x20AC, is added as AC 20 to le and as 20 AC to be.
  for (char16_t unit : text) {
    le += static_cast<char>(unit & 0xFF);
    le += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit >> 8);
    be += static_cast<char>(unit & 0xFF);
  }
  // EF BB BF is the same mark in UTF-8. This document has no declaration, so nothing else in it
  // names the encoding.
  const std::string utf8 = "\xEF\xBB\xBF<r name=\"M\xc3\xbcller \xe2\x82\xac\"/>";
  for (const std::string& octets : {le, be, utf8}) {
    XmlNode document = load(octets);
    ASSERT_TRUE(document);
    std::wstring name;
    EXPECT_TRUE(xml_get_attribute(xml_find_child(document, L"r"), L"name", name));
    EXPECT_EQ(name, L"M\u00fcller \u20ac");
  }
}

TEST_F(XmlTest, ChildrenAndNames) {
  XmlNode document = load("<r>\n  head<!-- note --><x id=\"1\"/>\n  <X/><x id=\"2\"/>tail\n  <y/>\n</r>");
  XmlNode root = xml_find_child(document, L"r");
  ASSERT_TRUE(root);
  // White-space-only text between the elements is gone; text with content stays.
  ASSERT_EQ(xml_child_count(root), 7);
  // Both x elements and the X between them are listed, at indexes 2, 4 and 3; the lookups below
  // rely on these places.
  const wchar_t* names[] = {L"#text", L"#comment", L"x", L"X", L"x", L"#text", L"y"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(xml_node_name(xml_child_at(root, i)), names[i]) << i;
  EXPECT_TRUE(xml_child_at(root, 7).is_null());
  EXPECT_TRUE(xml_child_at(root, -1).is_null());
  int walked = 0;
  // Walking by sibling and asking by index must agree on each node, and the walk must end by
  // itself with a null node after the seventh.
  for (XmlNode child = xml_child_at(root, 0); child; child = xml_next_sibling(child), ++walked)
    EXPECT_EQ(child, xml_child_at(root, walked));
  EXPECT_EQ(walked, 7);
  EXPECT_TRUE(xml_next_sibling(XmlNode()).is_null());

  // The first child is text, yet the element is found; the match is exact and case-sensitive.
  std::wstring id;
  // Two children are named x, with ids 1 and 2. Getting 1 shows that the first in document order
  // wins.
  EXPECT_TRUE(xml_get_attribute(xml_find_child(root, L"x"), L"id", id));
  EXPECT_EQ(id, L"1");
  EXPECT_EQ(xml_find_child(root, L"X"), xml_child_at(root, 3));
  // The name is not trimmed: a trailing blank is enough to miss the y element.
  EXPECT_TRUE(xml_find_child(root, L"y ").is_null());
  EXPECT_TRUE(xml_find_child(root, L"").is_null());
  EXPECT_TRUE(xml_find_child(root, L"z").is_null());
  EXPECT_FALSE(xml_get_attribute(xml_child_at(root, 2), L"ID", id));  // attribute names too
  // The lookup compares node names, so a comment can be found by its # name just like an element.
  EXPECT_EQ(xml_find_child(root, L"#comment"), xml_child_at(root, 1));
}

TEST_F(XmlTest, NullNodesFailQuietly) {
  XmlNode null;
  // These three start values are compared again after the failed reads, which must leave them as
  // they are.
  std::wstring text = L"kept";
  bool flag = true;
  int number = 5;
  // The document handle is a temporary that is gone after this statement, so child is the handle
  // left on that tree.
  XmlNode child = xml_append_element(xml_new_document(), L"c");
  EXPECT_TRUE(xml_append_element(null, L"a").is_null());
  EXPECT_TRUE(xml_append_child(null, child).is_null());
  EXPECT_TRUE(child.is_null());  // given up even on failure
  EXPECT_TRUE(xml_find_child(null, L"a").is_null());
  EXPECT_TRUE(xml_child_at(null, 0).is_null());
  EXPECT_EQ(xml_child_count(null), 0);
  EXPECT_EQ(xml_node_name(null), L"");
  // The setters return nothing, so for a null node the check is simply that the calls come back.
  xml_set_attribute(null, L"a", L"b");
  xml_set_bool(null, L"a", true);
  xml_set_int(null, L"a", 1);
  EXPECT_FALSE(xml_get_attribute(null, L"a", text));
  EXPECT_FALSE(xml_get_bool(null, L"a", flag));
  EXPECT_FALSE(xml_get_int(null, L"a", number));
  EXPECT_FALSE(xml_set_text(null, L"a"));
  EXPECT_EQ(text, L"kept");
  EXPECT_TRUE(flag);
  EXPECT_EQ(number, 5);
  // Names that would make the file unreadable are refused.
  XmlNode root = xml_append_element(xml_new_document(), L"r");
  // An empty name, a name with a blank and a name that starts with a digit are not XML names. Each
  // must give a null node and add no child, as the count below confirms.
  EXPECT_TRUE(xml_append_element(root, L"").is_null());
  EXPECT_TRUE(xml_append_element(root, L"a b").is_null());
  EXPECT_TRUE(xml_append_element(root, L"1a").is_null());
  xml_set_attribute(root, L"x=\"y", L"v");
  EXPECT_EQ(xml_child_count(root), 0);
}

struct BoolCase {
  const wchar_t* text;
  bool ok;
  // Compared when ok is true. In the failing rows it is a filler, since the out value must then
  // equal its start value.
  bool value;
};

// The accepted texts are complete names: nothing is trimmed, so a leading blank fails, and no
// prefix counts, so "truex" fails too.
TEST_F(XmlTest, GetBoolNeedsAWholeTruthName) {
  XmlNode root = xml_append_element(xml_new_document(), L"r");
  for (BoolCase c : {BoolCase{L"true", true, true},
                     {L"TRUE", true, true},
                     {L"False", true, false},
                     {L"1", true, true},
                     {L"0", true, false},
                     {L"yes", false, false},
                     {L" true", false, false},
                     {L"truex", false, false},
                     {L"", false, false}}) {
    SCOPED_TRACE(testing::Message() << platform::native_path(c.text));
    xml_set_attribute(root, L"v", c.text);
    // Both start values are needed. With false alone, a reader that stored false on failure would
    // look the same as one that left the value untouched.
    for (bool start : {false, true}) {
      bool out = start;
      EXPECT_EQ(xml_get_bool(root, L"v", out), c.ok);
      EXPECT_EQ(out, c.ok ? c.value : start);
    }
  }
  bool out = true;
  // An absent attribute behaves like an unreadable one: false is returned and the caller's default
  // stays.
  EXPECT_FALSE(xml_get_bool(root, L"missing", out));
  EXPECT_TRUE(out);
}

struct IntCase {
  const wchar_t* text;
  bool ok;
  int value;  // out afterwards; it starts at 99
};

TEST_F(XmlTest, GetIntReadsTheLeadingNumber) {
  XmlNode root = xml_append_element(xml_new_document(), L"r");
  // Reading " 42abc" skips the blank, takes 42 and stops at the letter. Failure has two forms that
  // callers can tell apart: "abc" stores 0, while a text with nothing after its blanks or sign
  // keeps the old value.
  for (IntCase c : {IntCase{L" 42abc", true, 42},
                    {L"-7", true, -7},
                    {L"+3", true, 3},
                    {L"abc", false, 0},
                    {L"", false, 99},
                    {L"  ", false, 99},
                    {L"-", false, 99}}) {
    SCOPED_TRACE(testing::Message() << platform::native_path(c.text));
    xml_set_attribute(root, L"n", c.text);
    // Set anew for each row. No row parses to 99, so finding it afterwards means that nothing was
    // stored.
    int out = 99;
    EXPECT_EQ(xml_get_int(root, L"n", out), c.ok);
    EXPECT_EQ(out, c.value);
  }
  int out = 99;
  EXPECT_FALSE(xml_get_int(root, L"missing", out));
  EXPECT_EQ(out, 99);
}

TEST_F(XmlTest, NodeKeepsItsDocumentAlive) {
  XmlNode mark;
  {
    XmlNode document = load("<Track><Marks><Mark name=\"a\"/></Marks></Track>");
    // The handles to Track and Marks are temporaries and document ends with the block, so from
    // then on mark alone must hold the tree. A bare pointer would be dangling at the read below.
    mark = xml_find_child(xml_find_child(xml_find_child(document, L"Track"), L"Marks"), L"Mark");
  }
  std::wstring name;
  EXPECT_TRUE(xml_get_attribute(mark, L"name", name));
  EXPECT_EQ(name, L"a");
}

TEST_F(XmlTest, AppendChildMovesOrCopies) {
  // From another document: copied with its subtree, the source untouched.
  XmlNode old_kml = load("<kml><Document><Placemark><name>p</name></Placemark></Document></kml>");
  XmlNode old_doc = xml_find_child(xml_find_child(old_kml, L"kml"), L"Document");
  // Kept in a variable of its own because xml_append_child takes the handle over and leaves it
  // null.
  XmlNode placemark = xml_find_child(old_doc, L"Placemark");
  XmlNode document = xml_new_document();
  XmlNode target = xml_append_element(xml_append_element(document, L"kml"), L"Document");
  XmlNode appended = xml_append_child(target, placemark);
  EXPECT_TRUE(placemark.is_null());
  ASSERT_TRUE(appended);
  EXPECT_EQ(xml_find_child(target, L"Placemark"), appended);
  // Looks two levels below the copied node, down to its text, to show that the whole subtree came
  // along.
  EXPECT_EQ(xml_node_name(xml_child_at(xml_find_child(appended, L"name"), 0)), L"#text");
  EXPECT_EQ(xml_child_count(old_doc), 1);

  // Within one document: moved to the end.
  XmlNode first = xml_append_element(target, L"first");
  // The node is already the last child, so the order stays Placemark, first, and the new handle is
  // found at index 1.
  XmlNode moved = xml_append_child(target, first);
  EXPECT_EQ(xml_child_at(target, 1), moved);
  XmlNode again = xml_child_at(target, 0);
  // Turns the order Placemark, first into first, Placemark. The count of 2 below shows a move; a
  // copy would make it 3.
  xml_append_child(target, again);
  EXPECT_EQ(xml_node_name(xml_child_at(target, 0)), L"first");
  EXPECT_EQ(xml_child_count(target), 2);
  // A node cannot go inside itself.
  XmlNode self = target;
  // The node at moved is a child of target, so this append would close a cycle. Passing the second
  // handle self means target is not the one given up.
  EXPECT_TRUE(xml_append_child(moved, self).is_null());
}

TEST_F(XmlTest, SetTextReplacesTheContent) {
  // The root starts with three children of different kinds, text, element and comment, and all of
  // them must go.
  XmlNode root = xml_find_child(load("<r>old<a/><!--c--></r>"), L"r");
  EXPECT_TRUE(xml_set_text(root, L"new"));
  ASSERT_EQ(xml_child_count(root), 1);
  EXPECT_EQ(xml_node_name(xml_child_at(root, 0)), L"#text");
  EXPECT_TRUE(xml_set_text(root, L""));
  // An empty text leaves no child at all, not a text node without characters.
  EXPECT_EQ(xml_child_count(root), 0);
}

}  // namespace

TEST_F(XmlTest, OnlyRegularFilesOfASaneSizeAreRead) {
  std::filesystem::create_directory(dir_ / "folder.xml");
  EXPECT_TRUE(xml_load(path("folder.xml")).is_null());
  // Opening a FIFO for reading normally blocks until a writer appears, so without a check of the
  // file type this test would hang.
  ASSERT_EQ(mkfifo((dir_ / "pipe.xml").c_str(), 0600), 0);
  EXPECT_TRUE(xml_load(path("pipe.xml")).is_null());  // refused, not waited on
  write("huge.xml", "<a/>");
  // The size is 268435457 octets, one more than 256 MiB, so it lies just beyond the limit.
  std::filesystem::resize_file(dir_ / "huge.xml", (256ull << 20) + 1);  // sparse: costs no disk
  EXPECT_TRUE(xml_load(path("huge.xml")).is_null());
  // The same content at its natural size loads, so the refusals above do not come from the text.
  write("fine.xml", "<a/>");
  EXPECT_FALSE(xml_load(path("fine.xml")).is_null());
}

// Characters XML 1.0 cannot carry, in element texts and attribute values alike, are saved as
// U+FFFD, so readers that share no code with ours accept the file; the others stay as given.
TEST_F(XmlTest, TextsAreAlwaysWellFormedForOtherReaders) {
  // Everything here must survive: tab, line feed, a surrogate pair and U+FFFD itself. The pair
  // D83D DE00 stands for the single character U+1F600 and must not be taken for two lone halves.
  const std::wstring kept =
      std::wstring(L"tab\there\nline \u00e9 ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L" \uFFFD";
  struct Case {
    const char* what;
    // A wstring and not a pointer, because the first row holds a NUL that would end a plain
    // string.
    std::wstring text;
  } cases[] = {
      {"NUL", std::wstring(1, L'\0')},
      {"control characters", std::wstring(L"\x01\x08\x0B\x0C\x1B\x1F")},
      {"U+FFFE and U+FFFF", std::wstring(L"\uFFFE\uFFFF")},
      {"a lone high surrogate", std::wstring(1, wchar_t(0xD800))},
      {"a lone low surrogate", std::wstring(1, wchar_t(0xDC00))},
      {"surrogates the wrong way round", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XmlNode document = xml_new_document();
    XmlNode root = xml_append_element(document, L"root");
    // The angle brackets mark both ends of the value, so a character lost at either end would
    // show, and they need escaping themselves.
    xml_set_attribute(root, L"a", L"<" + c.text + L">");
    ASSERT_TRUE(xml_set_text(xml_append_element(root, L"t"), kept + L"|" + c.text + L"|"));
    ASSERT_TRUE(xml_save(document, path("odd.xml")));
    int status = 0;
    const std::string file = (dir_ / "odd.xml").string();
    // xmllint parses the file, prints no document and exits with a non-zero status if the file is
    // not well formed.
    std::string out = test_support::run_command("xmllint --noout '" + file + "'", status);
    EXPECT_EQ(status, 0) << out;
    // Expat is a second, separate parser. The True argument says that no more input follows, so an
    // incomplete document is an error too, and the exception gives Python a non-zero exit status.
    out = test_support::run_command(
        "python3 -c \"import sys, xml.parsers.expat as e; e.ParserCreate().Parse(open(sys.argv[1], "
        "'rb').read(), True)\" '" +
            file + "'",
        status);
    EXPECT_EQ(status, 0) << out;

    XmlNode again = xml_find_child(xml_load(path("odd.xml")), L"root");
    ASSERT_FALSE(again.is_null());
    // One U+FFFD is expected for each wchar_t: the two surrogates in the wrong order give two of
    // them, not one for the pair.
    const std::wstring replaced(c.text.size(), L'\uFFFD');
    std::wstring value;
    ASSERT_TRUE(xml_get_attribute(again, L"a", value));
    EXPECT_EQ(value, L"<" + replaced + L">");
    std::string utf8 = test_support::read_file(file);
    // Searches the raw octets of the file, so the check does not depend on the library's own
    // reader. The bars make sure that the run is neither longer nor shorter.
    EXPECT_NE(utf8.find(platform::text::utf16_to_utf8(L"|" + replaced + L"|")), std::string::npos);
    // The surrogate pair must appear as the one four-octet sequence F0 9F 98 80. Encoding each
    // half by itself would give six octets that are not valid UTF-8.
    EXPECT_NE(utf8.find("tab\there\nline \xC3\xA9 \xF0\x9F\x98\x80 \xEF\xBF\xBD"), std::string::npos);
  }
}
