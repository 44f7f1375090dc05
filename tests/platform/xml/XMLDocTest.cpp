/*
 * Exercises the platform's XML DOM over files in a temporary prefix whose platform.ini sets code
 * page 936, so strings read back are ANSI text in that page. Tables drive decoding files by their
 * declared or detected encoding, saving them back in that encoding, and putting CDATA, mixed
 * content and UTF-16 files through xml(), loadXML, save and load until they read the same each
 * time. Plain tests cover parse errors and their positions, entity and DTD handling, XPath
 * selection, walking and editing attributes, building documents in code, insertion rules, detached
 * nodes, white space and nil handles.
 */
#include "platform/xml/XMLDoc.h"
#include "tests/support/CaseName.h"

#include "platform/rtl/SysUtils.h"
#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Sets the process page to 936 explicitly, so every expected string here is read in that page
// whatever the default is.
const std::string Platform936 = "[Platform]\r\nACP=936\r\n";

class XmlTest : public testing::Test {
protected:
  // Declared before Doc, so the prefix exists when the document is created and is destroyed after
  // it.
  TTempPrefix Prefix{{"platform.ini", Platform936}};
  IXMLDOMDocument Doc = CoDOMDocument::Create();
};

// ---- Encodings of files ---------------------------------------------------------------

struct TEncodingCase {
  const char* Name;
  std::string FileBytes;
  const char* Expected;  // the attribute's value as the process reads it (code page 936)
};

std::ostream& operator<<(std::ostream& os, const TEncodingCase& c) { return os << c.Name; }

// Each row is a whole file. The rows cover the declaration in upper and lower case, no declaration
// at all (read as UTF-8), and a UTF-8 byte order mark before a declaration without an encoding.
const TEncodingCase EncodingCases[] = {
    {"GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><L Caption=\"\xBB\xF9\xB1\xBE\xD1\xA1\xCF\xEE\"/>",
     "基本选项"},
    // Windows reads a declared GB2312 as code page 936, so GBK characters come through.
    {"GB2312WithGbkOnlyCharacter", "<?xml version=\"1.0\" encoding=\"gb2312\"?><L Caption=\"\x88\xD2\"/>", "堃"},
    {"GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><L Caption=\"\xB4\x5F\xB6\xA8\"/>", "確定"},
    {"BIG5", "<?xml version=\"1.0\" encoding=\"BIG5\"?><L Caption=\"\xB0\xF2\xA5\xBB\xBF\xEF\xB6\xB5\"/>",
     "基本選項"},
    {"UTF8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><L Caption=\"\xE5\x8F\x96\xE6\xB6\x88\"/>", "取消"},
    {"UTF8WithoutDeclaration", "<L Caption=\"\xE8\xAF\xAD\xE8\xA8\x80\"/>", "语言"},
    {"UTF8WithByteOrderMark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><L Caption=\"\xE8\xAF\xAD\"/>", "语"},
};

class EncodingTest : public testing::TestWithParam<TEncodingCase> {
protected:
  TTempPrefix Prefix{{"platform.ini", Platform936}};
};

TEST_P(EncodingTest, FileIsDecodedAsDeclared) {
  const TEncodingCase& c = GetParam();
  // Written as drive_c/Lang/T.Lng but loaded as C:\lang\t.lng, so the load also depends on drive C
  // mapping to drive_c and on paths matching without case.
  Prefix.WriteFile("drive_c/Lang/T.Lng", c.FileBytes);
  IXMLDOMDocument doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc.load("C:\\lang\\t.lng")) << doc.parseError().reason;
  EXPECT_EQ(VarToStr(doc.documentElement().getAttribute("Caption")), c.Expected);
  // The same value must come back through an XPath attribute node's text.
  EXPECT_EQ(doc.selectSingleNode("//L/@Caption").text(), c.Expected);
}

TEST_P(EncodingTest, SaveWritesTheDeclaredEncodingBack) {
  const TEncodingCase& c = GetParam();
  Prefix.WriteFile("drive_c/In.xml", c.FileBytes);
  IXMLDOMDocument doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc.load("C:\\In.xml"));
  doc.save("C:\\Out.xml");
  const std::string saved = Prefix.ReadFile("drive_c/Out.xml");
  // The value's bytes are those of the original file (no byte order mark is written).
  std::string original = c.FileBytes;
  if (original.rfind("\xEF\xBB\xBF", 0) == 0) original.erase(0, 3);
  // value runs from Caption=" to the end of the file, and cutting one past the '"' before "/>"
  // keeps Caption="…" with its closing quote. The saved file must contain those bytes verbatim,
  // which only holds if it is written in the declared encoding.
  const std::string value = original.substr(original.find("Caption=\""));
  EXPECT_NE(saved.find(value.substr(0, value.find("\"/>") + 1)), std::string::npos) << saved;
  IXMLDOMDocument again = CoDOMDocument::Create();
  // Reloading the saved file shows that its declaration and bytes still decode to Expected.
  ASSERT_TRUE(again.load("C:\\Out.xml")) << again.parseError().reason;
  EXPECT_EQ(VarToStr(again.documentElement().getAttribute("Caption")), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, EncodingTest, testing::ValuesIn(EncodingCases),
                         CaseName);

TEST_F(XmlTest, TextIsAlreadyDecodedWhateverItsDeclarationSays) {
  // ANSI text in the process code page; the declaration names another encoding.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<?xml version=\"1.0\" encoding=\"BIG5\"?><R A=\"基本选项\"/>")))
      << Doc.parseError().reason;
  // An AnsiString is taken as text already in the process page, so the BIG5 declaration does not
  // change how the value is read.
  EXPECT_EQ(VarToStr(Doc.documentElement().getAttribute("A")), "基本选项");
  ASSERT_TRUE(Doc.loadXML(WideString(u"<R A=\"確定\"/>")));
  EXPECT_EQ(VarToStr(Doc.documentElement().getAttribute("A")), "確定");
}

// An encoding the platform cannot map fails the load with a nonzero errorCode, and reason names
// the encoding.
TEST_F(XmlTest, UnknownEncodingIsAParseError) {
  Prefix.WriteFile("drive_c/x.xml", "<?xml version=\"1.0\" encoding=\"X-NOWHERE\"?><R/>");
  EXPECT_FALSE(Doc.load("C:\\x.xml"));
  EXPECT_NE(Doc.parseError().errorCode, 0);
  EXPECT_NE(Doc.parseError().reason.find("X-NOWHERE"), std::string::npos) << Doc.parseError().reason;
}

// ---- Parse errors ---------------------------------------------------------------------

TEST_F(XmlTest, ParseErrorCarriesReasonAndPosition) {
  // A document is loaded first so the checks at the end can show that the failed load discarded
  // it.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<Old/>")));
  EXPECT_FALSE(Doc.loadXML(AnsiString("<?xml version=\"1.0\"?>\r\n<a>\r\n  <b></c>\r\n</a>")));
  const IXMLDOMParseError e = Doc.parseError();
  EXPECT_EQ(e.errorCode & 0xFFFFF000, XML_E_PARSE_BASE);
  EXPECT_NE(e.errorCode, XML_E_PARSE_BASE);
  EXPECT_NE(e.reason.find("b"), std::string::npos);
  EXPECT_EQ(e.reason.find('\n'), std::string::npos);
  EXPECT_EQ(e.line, 3);
  EXPECT_GT(e.linepos, 0);
  // A failed load leaves the document empty.
  EXPECT_FALSE(Doc.documentElement());
  EXPECT_FALSE(Doc.selectSingleNode("//Old"));
}

TEST_F(XmlTest, SuccessClearsTheParseError) {
  // An empty string is itself a parse error; the following good load resets both errorCode and
  // reason.
  EXPECT_FALSE(Doc.loadXML(AnsiString("")));
  EXPECT_NE(Doc.parseError().errorCode, 0);
  EXPECT_TRUE(Doc.loadXML(AnsiString("<R/>")));
  EXPECT_EQ(Doc.parseError().errorCode, 0);
  EXPECT_EQ(Doc.parseError().reason, "");
}

TEST_F(XmlTest, MissingFileIsReportedWithItsName) {
  // A missing file reports XML_E_OBJECT_NOT_FOUND, with url set to the path as given and the path
  // quoted in reason. An empty path and a folder fail as well, and the folder gives the same code.
  EXPECT_FALSE(Doc.load("C:\\Nowhere\\TfrmBaseGene.Lng"));
  EXPECT_EQ(Doc.parseError().errorCode, XML_E_OBJECT_NOT_FOUND);
  EXPECT_EQ(Doc.parseError().url, "C:\\Nowhere\\TfrmBaseGene.Lng");
  EXPECT_NE(Doc.parseError().reason.find("C:\\Nowhere\\TfrmBaseGene.Lng"), std::string::npos);
  EXPECT_FALSE(Doc.load(""));
  EXPECT_FALSE(Doc.load("C:\\"));  // a folder
  EXPECT_EQ(Doc.parseError().errorCode, XML_E_OBJECT_NOT_FOUND);
}

TEST_F(XmlTest, InternalEntityIsExpandedWithoutValidation) {
  // With validation off, the entity is expanded once. Its replacement &amp;stdd; is parsed where
  // it is used, &amp; becoming '&', so the result is the literal text &stdd; and nothing expands
  // again. Text and attribute therefore both end with &stdd;.
  Doc.put_validateOnParse(false);
  ASSERT_TRUE(Doc.loadXML(AnsiString("<?xml version=\"1.0\" encoding=\"GB2312\"?>"
                                     "<!DOCTYPE SC[<!ENTITY stdd \"&amp;stdd;\">]><R A=\"x&stdd;\">&stdd;</R>")))
      << Doc.parseError().reason;
  EXPECT_EQ(Doc.documentElement().text(), "&stdd;");
  EXPECT_EQ(VarToStr(Doc.documentElement().getAttribute("A")), "x&stdd;");
}

TEST_F(XmlTest, DocumentTypeIsCheckedWhenValidating) {
  // Validation is on by default. A DOCTYPE named SC that never declares R fails and fills reason,
  // while one that names R and declares it EMPTY loads.
  ASSERT_TRUE(Doc.validateOnParse());
  EXPECT_FALSE(Doc.loadXML(AnsiString("<!DOCTYPE SC[<!ENTITY stdd \"x\">]><R/>")));
  EXPECT_NE(Doc.parseError().reason, "");
  EXPECT_TRUE(Doc.loadXML(AnsiString("<!DOCTYPE R[<!ELEMENT R EMPTY>]><R/>"))) << Doc.parseError().reason;
}

TEST_F(XmlTest, ExternalEntitiesAreNotFetched) {
  // An external entity pointing at a real file in the prefix must not pull in its content. Either
  // a failed load or a load without the file's text passes.
  Prefix.WriteFile("secret.txt", "SECRET");
  Doc.put_validateOnParse(false);
  const AnsiString text = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + Prefix.Path("secret.txt") + "\">]><r>&x;</r>";
  const bool loaded = Doc.loadXML(text);
  const AnsiString content = loaded ? Doc.documentElement().text() : AnsiString();
  EXPECT_EQ(content.find("SECRET"), std::string::npos);
}

// ---- XPath ----------------------------------------------------------------------------

const char* const Language =
    "<TfrmBaseGene Caption=\"Options\">"
    "<Panel1><btnOk Caption=\"OK\" Hint=\"Confirm\"/></Panel1>"
    "<btnOk Caption=\"Second\"/>"
    "<sExeVer Msg=\"[Exe]\"/><sNoMsg Other=\"x\"/>"
    "<Record><Field name=\"Id\" value=\"7\"/><Field name=\"Name\" value=\"Li\"/></Record>"
    "<Record><Field name=\"Id\" value=\"8\"/></Record>"
    "</TfrmBaseGene>";

// Two btnOk elements exist, and the one inside Panel1 comes first in document order. //btnOk
// therefore picks the one with Caption OK, while selectNodes counts both.
TEST_F(XmlTest, DescendantPatternFindsTheFirstElementInDocumentOrder) {
  ASSERT_TRUE(Doc.loadXML(AnsiString(Language)));
  const IXMLDOMNode ok = Doc.selectSingleNode("//btnOk");
  ASSERT_TRUE(ok);
  EXPECT_EQ(VarToStr(IXMLDOMElement(ok).getAttribute("Caption")), "OK");
  EXPECT_EQ(ok.parentNode().nodeName(), "Panel1");
  EXPECT_EQ(Doc.selectNodes("//btnOk").length(), 2);
}

TEST_F(XmlTest, AttributePatternSelectsTheAttributeNode) {
  ASSERT_TRUE(Doc.loadXML(AnsiString(Language)));
  // Format builds //sExeVer/@Msg from its arguments. The attribute node carries its name and value
  // but has no parentNode. An element lacking the attribute and a missing element both give a nil
  // node rather than an exception.
  const IXMLDOMNode msg = Doc.selectSingleNode(Format("//%s/@%s", {"sExeVer", "Msg"}));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg.nodeType(), NODE_ATTRIBUTE);
  EXPECT_EQ(msg.nodeName(), "Msg");
  EXPECT_EQ(msg.text(), "[Exe]");
  EXPECT_EQ(VarToStr(msg.nodeValue()), "[Exe]");
  EXPECT_FALSE(msg.parentNode());
  EXPECT_FALSE(Doc.selectSingleNode("//sNoMsg/@Msg"));
  EXPECT_FALSE(Doc.selectSingleNode("//sMissing/@Msg"));
}

TEST_F(XmlTest, RelativePatternsAndNodeLists) {
  ASSERT_TRUE(Doc.loadXML(AnsiString(Language)));
  // Patterns run from a list item are relative to that node, so each Record is searched only for
  // its own Field children, and the second, having no Name field, gives nil. item() outside
  // 0..length-1 returns nil instead of throwing.
  const IXMLDOMNodeList records = Doc.selectNodes("//Record");
  ASSERT_EQ(records.length(), 2);
  EXPECT_EQ(VarToStr(IXMLDOMElement(records.item(0).selectSingleNode("Field[@name='Name']")).getAttribute("value")),
            "Li");
  EXPECT_EQ(VarToStr(IXMLDOMElement(records.item(1).selectSingleNode("Field[@name='Id']")).getAttribute("value")),
            "8");
  EXPECT_FALSE(records.item(1).selectSingleNode("Field[@name='Name']"));
  EXPECT_FALSE(records.item(2));
  EXPECT_FALSE(records.item(-1));
}

TEST_F(XmlTest, BadPatternsRaise) {
  ASSERT_TRUE(Doc.loadXML(AnsiString(Language)));
  // A malformed pattern, and an expression that yields a number rather than nodes, both raise
  // EOleException.
  EXPECT_THROW(Doc.selectSingleNode("//["), EOleException);
  EXPECT_THROW(Doc.selectNodes("count(//Record)"), EOleException);
}

// ---- Walking and changing -------------------------------------------------------------

TEST_F(XmlTest, AttributesAreWalkedInDocumentOrder) {
  // Names with digits, underscores and dots are kept, and item(i) follows the written order, so
  // item(3) of three is nil. A text node has no attribute map, so attributes() on it is nil.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<R Caption=\"A\" Items_3=\"D\" Font.Name=\"Tahoma\">t</R>")));
  const IXMLDOMNamedNodeMap attrs = Doc.documentElement().attributes();
  ASSERT_TRUE(attrs);
  ASSERT_EQ(attrs.length(), 3);
  EXPECT_EQ(attrs.item(1).nodeName(), "Items_3");
  EXPECT_EQ(attrs.item(2).nodeName(), "Font.Name");
  EXPECT_EQ(attrs.item(2).text(), "Tahoma");
  EXPECT_FALSE(attrs.item(3));
  EXPECT_EQ(attrs.getNamedItem("Caption").text(), "A");
  EXPECT_FALSE(Doc.documentElement().firstChild().attributes());
}

TEST_F(XmlTest, SetAttributeReplacesInPlaceAndGetAttributeIsNullWhenMissing) {
  ASSERT_TRUE(Doc.loadXML(AnsiString("<R A=\"1\" B=\"2\"/>")));
  IXMLDOMElement root = Doc.documentElement();
  // Setting an existing name keeps its place, so A stays first and the new C is appended, with the
  // number stored as its decimal text. Serialising escapes &, < and quotes in the value, while
  // getAttribute returns it unescaped.
  root.setAttribute("A", "a&b<\"c\"");
  root.setAttribute("C", 3);
  EXPECT_EQ(root.xml(), "<R A=\"a&amp;b&lt;&quot;c&quot;\" B=\"2\" C=\"3\"/>");
  EXPECT_EQ(VarToStr(root.getAttribute("A")), "a&b<\"c\"");
  // Names are case-sensitive, so 'a' is missing and yields a null variant, as does a removed
  // attribute.
  EXPECT_TRUE(VarIsNull(root.getAttribute("a")));
  root.removeAttribute("B");
  EXPECT_TRUE(VarIsNull(root.getAttribute("B")));
  EXPECT_EQ(root.attributes().length(), 2);
  // A name containing a space is invalid and raises EOleException.
  EXPECT_THROW(root.setAttribute("bad name", "x"), EOleException);
}

TEST_F(XmlTest, BuildAndSerialiseADocument) {
  // Loaded from text so the document keeps the GB2312 declaration, which then decides how
  // Doc.xml() and the saved file are written.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root/>")));
  IXMLDOMElement root = Doc.documentElement();
  for (int i = 1; i <= 2; ++i) {
    IXMLDOMElement r = Doc.createElement("R" + IntToStr(i));
    r.setAttribute("ID", "u" + IntToStr(i));
    r.setAttribute("Name", i == 1 ? "王小明" : "");
    root.appendChild(r);
  }
  IXMLDOMElement note = Doc.createElement("Note");
  note.put_text("一 & 二");
  root.appendChild(note);
  // An empty value is written as Name="" and '&' in text is escaped. Doc.xml() adds the
  // declaration, with a CRLF after it and after the root.
  EXPECT_EQ(root.xml(), "<Root><R1 ID=\"u1\" Name=\"王小明\"/><R2 ID=\"u2\" Name=\"\"/><Note>一 &amp; 二</Note></Root>");
  EXPECT_EQ(Doc.xml(), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n" + root.xml() + "\r\n");

  Doc.save("C:\\Notify.xml");
  const std::string bytes = Prefix.ReadFile("drive_c/Notify.xml");
  // The saved file starts with the declaration and stores the name in the declared encoding;
  // loading it back must give the same root markup.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Root>", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("Name=\"\xCD\xF5\xD0\xA1\xC3\xF7\""), std::string::npos) << bytes;
  IXMLDOMDocument again = CoDOMDocument::Create();
  ASSERT_TRUE(again.load("C:\\Notify.xml")) << again.parseError().reason;
  EXPECT_EQ(again.documentElement().xml(), root.xml());
}

TEST_F(XmlTest, DocumentBuiltInCodeHasNoDeclarationAndSavesAsUtf8) {
  // A created element stays outside the document until it is appended, so documentElement is nil
  // until then.
  IXMLDOMElement root = Doc.createElement("Root");
  EXPECT_FALSE(Doc.documentElement());
  Doc.appendChild(root);
  EXPECT_TRUE(Doc.documentElement() == root);
  root.appendChild(Doc.createTextNode("语言"));
  root.setAttribute("A", "语");
  // With no declaration, xml() gives the bare markup plus a CRLF, and save writes UTF-8, so each
  // of these characters takes three bytes.
  EXPECT_EQ(Doc.xml(), "<Root A=\"语\">语言</Root>\r\n");
  Doc.save("C:\\u.xml");
  EXPECT_EQ(Prefix.ReadFile("drive_c/u.xml"), "<Root A=\"\xE8\xAF\xAD\">\xE8\xAF\xAD\xE8\xA8\x80</Root>\r\n");
}

TEST_F(XmlTest, CharactersOutsideTheCodePageStayExactInMarkup) {
  // When loaded from wide text, a character the process page cannot hold is written in xml() as a
  // hexadecimal character reference, while one the page has becomes its ANSI byte. text() has no
  // markup to escape into, so the character it cannot hold becomes '?'.
  ASSERT_TRUE(Doc.loadXML(WideString(u"<R A=\"\U0001F600\">\u00DF\u20AC</R>")));
  EXPECT_EQ(Doc.documentElement().xml(), "<R A=\"&#x1F600;\">&#xDF;\x80</R>");
  EXPECT_EQ(Doc.documentElement().text(), "?\x80");
}

// ---- Round trips ----------------------------------------------------------------------

// The text of every element, in document order: what a reader of the document gets.
std::string ElementTexts(const IXMLDOMDocument& doc) {
  std::string r;
  for (const IXMLDOMNode& n : doc.selectNodes("//*")) r += n.nodeName() + "=" + n.text() + "|";
  return r;
}

struct TRoundTrip {
  const char* Name;
  std::string FileBytes;
};

std::ostream& operator<<(std::ostream& os, const TRoundTrip& c) { return os << c.Name; }

// Little-endian with a byte order mark, as Windows writes UTF-16 files.
std::string Utf16File(const std::u16string& text) {
  // Each unit is written low byte first after the FF FE mark, so U+4E2D gives 2D 4E. Characters
  // beyond U+FFFF must already be surrogate pairs in the u16string.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

// Each row is a whole file whose element texts must survive xml(), loadXML, save and load
// unchanged. Blank text beside other text, or under xml:space="preserve", has to be kept.
const TRoundTrip RoundTrips[] = {
    // U+D55C is outside code page 936: a character reference cannot stand in a CDATA section.
    {"CdataOutsideTheCodePage", "<R><![CDATA[a<\xED\x95\x9C>b]]></R>"},
    {"CdataInBig5File", "<?xml version=\"1.0\" encoding=\"BIG5\"?><R><![CDATA[x]]></R>"},
    {"BlanksBesideTextInMixedContent", "<R>t\n  <A/>\n  <B/>\n</R>"},
    {"BlanksKeptUnderXmlSpace", "<R xml:space=\"preserve\">\n  <A/> </R>"},
    {"Utf16File", Utf16File(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><R A=\"\u4E2D\"><![CDATA[\uD55C]]></R>")},
};

class RoundTripTest : public testing::TestWithParam<TRoundTrip> {
protected:
  TTempPrefix Prefix{{"platform.ini", Platform936}};
};

TEST_P(RoundTripTest, XmlAndSaveLoadAgainWithTheSameTexts) {
  Prefix.WriteFile("drive_c/In.xml", GetParam().FileBytes);
  IXMLDOMDocument doc = CoDOMDocument::Create();
  ASSERT_TRUE(doc.load("C:\\In.xml")) << doc.parseError().reason;
  // A BIG5 document edited on a GB system: the text holds characters BIG5 lacks.
  if (IXMLDOMNode cdata = doc.selectSingleNode("//R/node()"); cdata && cdata.nodeType() == NODE_CDATA_SECTION &&
                                                              cdata.text() == "x")
    cdata.put_text("简体]]>字");
  const std::string texts = ElementTexts(doc);
  const AnsiString markup = doc.xml();

  IXMLDOMDocument fromText = CoDOMDocument::Create();
  // Reloading the markup must give the same texts, and serialising again must give identical
  // markup.
  ASSERT_TRUE(fromText.loadXML(markup)) << fromText.parseError().reason << "\n" << markup;
  EXPECT_EQ(ElementTexts(fromText), texts);
  EXPECT_EQ(fromText.xml(), markup);

  // The saved file must reload with the same texts, and saving that reload again must give
  // byte-identical output, so the saved form is stable after one pass.
  doc.save("C:\\Out.xml");
  IXMLDOMDocument fromFile = CoDOMDocument::Create();
  ASSERT_TRUE(fromFile.load("C:\\Out.xml")) << fromFile.parseError().reason << "\n" << Prefix.ReadFile("drive_c/Out.xml");
  EXPECT_EQ(ElementTexts(fromFile), texts);
  fromFile.save("C:\\Again.xml");
  EXPECT_EQ(Prefix.ReadFile("drive_c/Again.xml"), Prefix.ReadFile("drive_c/Out.xml"));
}

INSTANTIATE_TEST_SUITE_P(Xml, RoundTripTest, testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(XmlTest, TextWithBytesInvalidInTheCodePageIsAParseError) {
  EXPECT_FALSE(Doc.loadXML(AnsiString("<R>\r\n<A n\x94=\"1\"/></R>")));
  const IXMLDOMParseError e = Doc.parseError();
  EXPECT_NE(e.errorCode, 0);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.linepos, 5);
  EXPECT_FALSE(e.reason.empty());
  EXPECT_FALSE(Doc.documentElement());
}

TEST_F(XmlTest, InsertionRulesAreEnforced) {
  // Each illegal change raises: an ancestor under its descendant, a node under itself, a second
  // root element, text at document level, an element from another document, a name starting with a
  // digit, and removing a node that is not a direct child. The union pattern matches no attribute,
  // so appendChild receives a nil node and raises EAccessViolation.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<Root><A><B/></A></Root>")));
  IXMLDOMNode a = Doc.selectSingleNode("//A");
  IXMLDOMNode b = Doc.selectSingleNode("//B");
  EXPECT_THROW(b.appendChild(a), EOleException);      // below itself
  EXPECT_THROW(a.appendChild(a), EOleException);
  EXPECT_THROW(Doc.appendChild(Doc.createElement("Second")), EOleException);
  EXPECT_THROW(Doc.appendChild(Doc.createTextNode("x")), EOleException);
  EXPECT_THROW(b.appendChild(Doc.selectSingleNode("//A/@x | //B/@y")), EAccessViolation);
  IXMLDOMDocument other = CoDOMDocument::Create();
  EXPECT_THROW(a.appendChild(other.createElement("X")), EOleException);
  EXPECT_THROW(Doc.createElement("1st"), EOleException);
  EXPECT_THROW(b.removeChild(a), EOleException);
  // Moving a node keeps one copy of it.
  Doc.documentElement().appendChild(b);
  EXPECT_EQ(Doc.documentElement().xml(), "<Root><A/><B/></Root>");
}

TEST_F(XmlTest, DetachedNodesStayUsable) {
  // removeChild returns A with its attribute and text. After put_text the old text handle keeps
  // its value with no parent, and A can be appended again, this time after B.
  ASSERT_TRUE(Doc.loadXML(AnsiString("<Root><A x=\"1\">text</A><B/></Root>")));
  IXMLDOMElement root = Doc.documentElement();
  IXMLDOMNode a = root.removeChild(Doc.selectSingleNode("//A"));
  IXMLDOMNode text = a.firstChild();
  a.put_text("new");                       // detaches the old text node
  EXPECT_EQ(text.text(), "text");
  EXPECT_FALSE(text.parentNode());
  EXPECT_EQ(root.xml(), "<Root><B/></Root>");
  root.appendChild(a);
  EXPECT_EQ(root.xml(), "<Root><B/><A x=\"1\">new</A></Root>");
  // A node outlives its document's reload and the document handle itself.
  IXMLDOMNode kept = Doc.selectSingleNode("//B");
  ASSERT_TRUE(Doc.loadXML(AnsiString("<Other/>")));
  // After the reload, Doc is reset to an empty handle, yet kept still reports its old parent and
  // reaches the reloaded document through ownerDocument.
  Doc = IXMLDOMDocument();
  EXPECT_EQ(kept.nodeName(), "B");
  EXPECT_EQ(kept.parentNode().nodeName(), "Root");
  EXPECT_EQ(kept.ownerDocument().documentElement().nodeName(), "Other");
}

TEST_F(XmlTest, WhiteSpaceOnlyTextIsDroppedUnlessPreserved) {
  // By default the three blank runs between elements are dropped, leaving A and B, while B's " x "
  // is kept because it is not only blank. With preserveWhiteSpace on, the runs stay as #text
  // nodes, giving 5 children and starting with one.
  const AnsiString text = "<R>\r\n  <A/>\r\n  <B> x </B>\r\n</R>";
  ASSERT_TRUE(Doc.loadXML(text));
  EXPECT_EQ(Doc.documentElement().childNodes().length(), 2);
  EXPECT_EQ(Doc.selectSingleNode("//B").text(), " x ");
  Doc.put_preserveWhiteSpace(true);
  ASSERT_TRUE(Doc.loadXML(text));
  EXPECT_EQ(Doc.documentElement().childNodes().length(), 5);
  EXPECT_EQ(Doc.documentElement().firstChild().nodeType(), NODE_TEXT);
  EXPECT_EQ(Doc.documentElement().firstChild().nodeName(), "#text");
}

TEST_F(XmlTest, NilHandlesRaiseInsteadOfCrashing) {
  // A default handle is false and equal to any other nil handle, and using it raises
  // EAccessViolation. Casting it, or a text node, to IXMLDOMElement gives a nil element, and a
  // document has no ownerDocument.
  IXMLDOMNode nil;
  EXPECT_FALSE(nil);
  EXPECT_TRUE(nil == IXMLDOMNode());
  EXPECT_THROW(nil.text(), EAccessViolation);
  EXPECT_THROW(nil.selectSingleNode("//x"), EAccessViolation);
  EXPECT_THROW(IXMLDOMDocument().load("C:\\x.xml"), EAccessViolation);
  EXPECT_FALSE(IXMLDOMElement(nil));
  ASSERT_TRUE(Doc.loadXML(AnsiString("<R>t</R>")));
  EXPECT_FALSE(IXMLDOMElement(Doc.documentElement().firstChild()));  // a text node
  EXPECT_FALSE(Doc.ownerDocument());
}

}  // namespace
