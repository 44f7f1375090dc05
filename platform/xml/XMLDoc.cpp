/*
 * Wraps libxml2 behind DOM-style handles that take and give ANSI code-page strings, converting to
 * UTF-8 on the way in and back on the way out. A document handle owns a shared TXmlDocState whose
 * TXmlTree holds the libxml2 document plus every node unlinked from it, so node handles, which
 * share that tree, keep pointing at live memory until the last handle goes. Loading runs through
 * Parse, which records the declaration as written and fills the parse-error record on failure.
 * xml() and save() serialise through DumpNode, which cuts CDATA sections around characters the
 * target cannot write. Helpers reach a handle's state, tree and node only through TXmlAccess.
 */
#include "platform/xml/XMLDoc.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win/Files.h"
#include "platform/win/Windows.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <cctype>
#include <functional>
#include <mutex>
#include <new>
#include <regex>
#include <unordered_set>

// ---- The library ----------------------------------------------------------------------

namespace {

// Documents come from files and texts the module names; nothing they refer to is fetched,
// so a document cannot make the process read other files or reach the network.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// Reached from CoDOMDocument::Create; call_once makes a second or concurrent call wait for the
// first and then do nothing, so the aliases and loader are set once per process.
void InitLibXml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // Windows reads a declared GB2312 as its code page 936 (GBK) and BIG5 as 950, and
    // the files written on Windows rely on that.
    xmlAddEncodingAlias("CP936", "GB2312");
    // A declared GBK goes to the same code page 936 converter as GB2312.
    xmlAddEncodingAlias("CP936", "GBK");
    xmlAddEncodingAlias("CP950", "BIG5");
    // The loader is a process-wide libxml2 setting, so from here on every parse in the process
    // gets no external entities, not only this module's.
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  });
}

// Collects what libxml2 reports while it is installed, instead of letting it print.
class TErrorCapture {
public:
  // Keeps the previous global handler and context so the destructor can put them back; a capture
  // made inside another reports to itself until it goes, then the outer one receives again.
  TErrorCapture() : FOldHandler(xmlStructuredError), FOldContext(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &TErrorCapture::Handler);
  }
  ~TErrorCapture() { xmlSetStructuredErrorFunc(FOldContext, FOldHandler); }
  TErrorCapture(const TErrorCapture&) = delete;
  TErrorCapture& operator=(const TErrorCapture&) = delete;

  bool HasError() const { return FHasError; }
  int Code = 0;
  std::string Message;  // UTF-8
  int Line = 0;
  int Column = 0;

private:
  static void Handler(void* data, xmlErrorPtr error) {
    auto* self = static_cast<TErrorCapture*>(data);
    // Warnings are dropped, and once one error is held later ones are ignored, so Code, Message
    // and position all describe the first error.
    if (!error || error->level < XML_ERR_ERROR || self->FHasError) return;
    self->FHasError = true;
    self->Code = error->code;
    self->Message = error->message ? error->message : "";
    // The trailing line break is cut so the message can be placed inside a longer sentence, as
    // Parse and Select do.
    while (!self->Message.empty() && (self->Message.back() == '\n' || self->Message.back() == '\r'))
      self->Message.pop_back();
    self->Line = error->line;
    // The column is taken from int2 only for parser errors; for other domains it stays 0.
    self->Column = error->domain == XML_FROM_PARSER ? error->int2 : 0;
  }

  xmlStructuredErrorFunc FOldHandler;
  void* FOldContext;
  bool FHasError = false;
};

// The pointer is valid only while s lives and is not changed, so it must not be kept past the call
// it is passed to.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// ---- Text between the interface (ANSI) and libxml2 (UTF-8) ---------------------------

std::string ToUtf8(const AnsiString& ansi) { return WideToAnsi(AnsiToWide(ansi), CP_UTF8); }
// The ANSI overload above goes through UTF-16 first, since WideToAnsi is the only conversion that
// targets UTF-8.
std::string ToUtf8(const WideString& wide) { return WideToAnsi(wide, CP_UTF8); }

AnsiString FromUtf8(const char* utf8) {
  // A null or empty input gives an empty string without calling the converter.
  if (!utf8 || !*utf8) return AnsiString();
  return WideToAnsi(AnsiToWide(utf8, CP_UTF8));
}

// Markup in the ANSI code page; a character the code page lacks becomes a character
// reference, which means the same character to any XML reader.
AnsiString MarkupFromUtf8(const std::string& utf8) {
  // The whole text is tried at once first; only when a character is lost is it rebuilt one
  // character at a time.
  const WideString wide = AnsiToWide(utf8, CP_UTF8);
  bool lossy = false;
  AnsiString ansi = WideToAnsi(wide, CP_ACP, &lossy);
  if (!lossy) return ansi;
  ansi.clear();
  for (size_t i = 0; i < wide.size();) {
    size_t units = 1;
    // A high surrogate followed by a low one is taken as a single character, so the pair becomes
    // one reference rather than two halves.
    if (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF)
      units = 2;
    const WideString one = wide.substr(i, units);
    bool missing = false;
    AnsiString bytes = WideToAnsi(one, CP_ACP, &missing);
    if (missing) {
      char32_t cp = one[0];
      // Example: the pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
      // "&#x1F600;".
      if (units == 2) cp = 0x10000 + ((char32_t(one[0]) - 0xD800) << 10) + (char32_t(one[1]) - 0xDC00);
      ansi += "&#x" + IntToHex(static_cast<uint32_t>(cp), 1) + ";";
    } else {
      ansi += bytes;
    }
    i += units;
  }
  return ansi;
}

// A string libxml2 allocated, freed when it goes.
struct TXmlString {
  // Takes ownership of s; the string is released with xmlFree when the holder goes out of scope.
  explicit TXmlString(xmlChar* s) : Value(s) {}
  ~TXmlString() { xmlFree(Value); }
  TXmlString(const TXmlString&) = delete;
  TXmlString& operator=(const TXmlString&) = delete;
  xmlChar* Value;
};

// Every error this module reports itself is thrown as EOleException carrying the message.
[[noreturn]] void Raise(const AnsiString& message) { throw EOleException(message); }

}  // namespace

// ---- Trees and documents --------------------------------------------------------------

// One parsed or built libxml2 document with the nodes detached from it. Detached nodes
// are never freed while a handle may still point at them: they live until the tree goes.
struct TXmlTree {
  // Takes ownership of doc; the tree frees it and every still-detached node in its destructor.
  explicit TXmlTree(xmlDocPtr doc) : Doc(doc) {}
  ~TXmlTree() {
    // Only nodes that are still detached; one inserted again goes with its new parent.
    // Collected first, since freeing one frees the detached nodes inserted below it.
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr node : Detached)
      if (!node->parent) roots.push_back(node);
    // Before the document: their names may live in its dictionary.
    for (xmlNodePtr node : roots) {
      // An attribute is freed with xmlFreeProp, since attribute and element nodes are released by
      // different libxml2 calls.
      if (node->type == XML_ATTRIBUTE_NODE)
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
      else
        xmlFreeNode(node);
    }
    // Freeing the document frees every node still attached to it, including attributes and text
    // children.
    xmlFreeDoc(Doc);
  }
  TXmlTree(const TXmlTree&) = delete;
  TXmlTree& operator=(const TXmlTree&) = delete;

  xmlNodePtr DocNode() const { return reinterpret_cast<xmlNodePtr>(Doc); }

  xmlDocPtr Doc;
  // Each node made by createElement or createTextNode and each node removed with Detach; entries
  // are never erased, so a node inserted again stays here and the destructor skips it by its
  // parent.
  std::unordered_set<xmlNodePtr> Detached;
  // The declaration as written (UTF-8 texts); a document built in code has none.
  bool HasDeclaration = false;
  // Kept when a declaration omits version, so DeclarationText always writes one.
  std::string Version = "1.0";
  std::string Encoding;
  std::string Standalone;
};

// Shared by a document handle and every node handle made from it. Tree is replaced on each load,
// so handles made before a load keep their own shared pointer to the old tree while the document
// handle moves on to the new one.
struct TXmlDocState {
  std::shared_ptr<TXmlTree> Tree;
  bool Async = true;
  // Consulted by Parse only when the document has a DTD.
  bool ValidateOnParse = true;
  // When false, Parse drops blank text nodes outside xml:space="preserve".
  bool PreserveWhiteSpace = false;
  IXMLDOMParseError ParseError;
};

namespace {

// The tree keeps the declared encoding itself; libxml2's own field only steers its
// serialiser, which escapes every non-ASCII character in attributes while it is unset.
void SerialiseAsUtf8(xmlDocPtr doc) {
  // The old string is freed before it is replaced so that it is not lost.
  if (doc->encoding) xmlFree(const_cast<xmlChar*>(doc->encoding));
  doc->encoding = xmlStrdup(BAD_CAST "UTF-8");
}

// A fresh tree has no declaration, so xml() of a new document gives an empty string until nodes
// are appended.
std::shared_ptr<TXmlTree> NewEmptyTree() {
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc) throw std::bad_alloc();
  SerialiseAsUtf8(doc);
  return std::make_shared<TXmlTree>(doc);
}

// An HTML document node counts as a document too.
bool IsDocumentNode(const _xmlNode* node) {
  return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE;
}

AnsiString QualifiedName(const _xmlNode* node) {
  // The prefix is left off for a document type node; every other node with a prefixed namespace
  // gets "prefix:name".
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns && node->ns->prefix && node->type != XML_DOCUMENT_TYPE_NODE)
    name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return FromUtf8(name.c_str());
}

// The UTF-8 name with its prefix for every node type, used only for attribute lookups.
std::string QualifiedNameUtf8(const _xmlNode* node) {
  std::string name = node->name ? reinterpret_cast<const char*>(node->name) : "";
  if (node->ns && node->ns->prefix) name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

xmlAttrPtr FindAttribute(const _xmlNode* element, const std::string& utf8Name) {
  // Compares the written prefixed name, not the namespace URI, so "a:b" finds only an attribute
  // written with prefix a; the first match in attribute order wins.
  for (xmlAttrPtr a = element->properties; a; a = a->next)
    if (QualifiedNameUtf8(reinterpret_cast<const _xmlNode*>(a)) == utf8Name) return a;
  return nullptr;
}

std::string ContentOf(const _xmlNode* node) {
  // For an element this is the text of all descendants joined; a null result from libxml2 becomes
  // an empty string.
  TXmlString s(xmlNodeGetContent(node));
  return s.Value ? reinterpret_cast<const char*>(s.Value) : "";
}

void ValidateName(const std::string& utf8Name, const AnsiString& name) {
  // The empty name is refused before libxml2 is asked; the message shows the caller's ANSI name,
  // not the UTF-8 one.
  if (utf8Name.empty() || xmlValidateName(X(utf8Name), 0) != 0)
    Raise(Format("'%s' is not a valid XML name", {name}));
}

// Links child as the last child of parent, without the merging of adjacent text nodes
// libxml2's own insertion does (which would free a node a handle holds).
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  // The child must already be unlinked, since its old siblings are not updated; its document and
  // namespace pointers are left as they are.
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last;
  if (parent->last)
    parent->last->next = child;
  else
    parent->children = child;
  parent->last = child;
}

void Detach(TXmlTree& tree, xmlNodePtr node) {
  // Unlinked rather than freed, because a handle may still hold the node; recording it lets the
  // tree free it later if it is still parentless.
  xmlUnlinkNode(node);
  tree.Detached.insert(node);
}

void SetAttributeValue(TXmlTree& tree, xmlAttrPtr attr, const std::string& utf8) {
  // The old text children are never handed out, so they can go at once.
  xmlFreeNodeList(attr->children);
  // The pointers are cleared at once so the attribute never refers to the freed list, even if the
  // allocation below throws.
  attr->children = attr->last = nullptr;
  xmlNodePtr text = xmlNewDocText(tree.Doc, X(utf8));
  if (!text) throw std::bad_alloc();
  // The text node is owned by the attribute and is not recorded in Detached, so it goes with the
  // attribute.
  text->parent = reinterpret_cast<xmlNodePtr>(attr);
  attr->children = attr->last = text;
}

void SetElementText(TXmlTree& tree, xmlNodePtr element, const std::string& utf8) {
  while (element->children) Detach(tree, element->children);
  // An empty value leaves the element with no children at all rather than with an empty text node.
  if (utf8.empty()) return;
  xmlNodePtr text = xmlNewDocText(tree.Doc, X(utf8));
  if (!text) throw std::bad_alloc();
  LinkLast(element, text);
}

// The pseudo-attributes of a leading "<?xml ...?>", as written.
void ReadDeclaration(const std::string& text, TXmlTree& tree) {
  size_t start = 0;
  // A UTF-8 byte order mark before the declaration is skipped.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  // "<?xml" must be followed by white space, so a processing instruction whose target merely
  // starts with "xml" is not taken for the declaration.
  if (text.compare(start, 5, "<?xml") != 0 || text.size() <= start + 5 ||
      !std::isspace(static_cast<unsigned char>(text[start + 5])))
    return;
  const size_t end = text.find("?>", start);
  if (end == std::string::npos) return;
  tree.HasDeclaration = true;
  const std::string decl = text.substr(start + 5, end - start - 5);
  // Example: ` version="1.0" encoding='GBK'` gives Version "1.0" and Encoding "GBK"; unknown names
  // are ignored and a repeated name keeps its last value.
  static const std::regex pseudo(R"re(([A-Za-z]+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re");
  for (auto it = std::sregex_iterator(decl.begin(), decl.end(), pseudo); it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    const std::string value = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
    if (name == "version")
      tree.Version = value;
    else if (name == "encoding")
      tree.Encoding = value;
    else if (name == "standalone")
      tree.Standalone = value;
  }
}

std::string DeclarationText(const TXmlTree& tree) {
  // Example: Version "1.0", Encoding "GBK" and an empty Standalone give `<?xml version="1.0"
  // encoding="GBK"?>`; values are always put in double quotes.
  if (!tree.HasDeclaration) return "";
  std::string decl = "<?xml version=\"" + tree.Version + "\"";
  if (!tree.Encoding.empty()) decl += " encoding=\"" + tree.Encoding + "\"";
  if (!tree.Standalone.empty()) decl += " standalone=\"" + tree.Standalone + "\"";
  return decl + "?>";
}

// Whether the target of a markup text can write a character as it is.
using TEncodable = std::function<bool(const WideString& character)>;

// The UTF-16 characters of a UTF-8 text, a surrogate pair as one.
std::vector<WideString> Characters(const std::string& utf8) {
  // A lone surrogate is kept as a one-unit character, so the pieces always join back to the whole
  // text.
  const WideString wide = AnsiToWide(utf8, CP_UTF8);
  std::vector<WideString> chars;
  for (size_t i = 0; i < wide.size();) {
    const size_t units = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] <= 0xDFFF)
                             ? 2
                             : 1;
    chars.push_back(wide.substr(i, units));
    i += units;
  }
  return chars;
}

bool CdataNeedsSplit(xmlNodePtr node, const TEncodable& encodable) {
  // Scans depth first and stops at the first CDATA character the target cannot write, so DumpNode
  // copies a node only when something must change.
  if (node->type == XML_CDATA_SECTION_NODE) {
    for (const WideString& c : Characters(ContentOf(node)))
      if (!encodable(c)) return true;
    return false;
  }
  // Attribute and entity-reference children are not visited, matching what SplitCdata skips.
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_ENTITY_REF_NODE) return false;
  for (xmlNodePtr child = node->children; child; child = child->next)
    if (CdataNeedsSplit(child, encodable)) return true;
  return false;
}

// A character reference means nothing inside a CDATA section, so a section holding a
// character the target cannot write is cut around it, the character going between the
// pieces as text (which the serialiser then writes as a reference).
void SplitCdata(xmlDocPtr doc, xmlNodePtr node, const TEncodable& encodable) {
  // Only ever given the copy DumpNode makes, so it frees replaced sections at once: no handle
  // points into that copy.
  if (node->type == XML_ATTRIBUTE_NODE || node->type == XML_ENTITY_REF_NODE) return;
  for (xmlNodePtr child = node->children; child;) {
    // The next sibling is taken first because the current child may be freed below.
    xmlNodePtr next = child->next;
    if (child->type != XML_CDATA_SECTION_NODE) {
      SplitCdata(doc, child, encodable);
      child = next;
      continue;
    }
    std::vector<std::pair<bool, std::string>> pieces;  // (is CDATA, UTF-8 text)
    for (const WideString& c : Characters(ContentOf(child))) {
      const bool cdata = encodable(c);
      // Runs are grouped by whether they can stay CDATA. Example: "ab" then an unwritable
      // character X then "c" give (CDATA "ab"), (text "X"), (CDATA "c").
      if (pieces.empty() || pieces.back().first != cdata) pieces.emplace_back(cdata, "");
      pieces.back().second += WideToAnsi(c, CP_UTF8);
    }
    // A section that stays one CDATA run, or an empty one with no runs, is left unchanged.
    if (pieces.size() > 1 || (pieces.size() == 1 && !pieces[0].first)) {
      for (const auto& [cdata, text] : pieces) {
        xmlNodePtr piece = cdata ? xmlNewCDataBlock(doc, X(text), static_cast<int>(text.size()))
                                 : xmlNewDocText(doc, X(text));
        if (!piece || !xmlAddPrevSibling(child, piece)) throw std::bad_alloc();
      }
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    }
    child = next;
  }
}

// The markup of one node in UTF-8.
std::string DumpNode(const TXmlTree& tree, xmlNodePtr node, const TEncodable& encodable) {
  xmlNodePtr copy = nullptr;
  // Document, attribute and DTD nodes are dumped as they are, without the CDATA check.
  if (!IsDocumentNode(node) && node->type != XML_ATTRIBUTE_NODE && node->type != XML_DTD_NODE &&
      CdataNeedsSplit(node, encodable)) {
    // A deep copy is changed instead of the node, so the live tree that handles point into stays
    // untouched.
    copy = xmlDocCopyNode(node, tree.Doc, 1);
    if (!copy) throw std::bad_alloc();
    // The copy's namespaces resolve as the original's: it hangs beside it, unlinked.
    copy->parent = node->parent;
    SplitCdata(tree.Doc, copy, encodable);
  }
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) throw std::bad_alloc();
  // Level 0 and format 0 write the node with no indentation or added line breaks.
  xmlNodeDump(buffer, tree.Doc, copy ? copy : node, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  if (copy) {
    // The borrowed parent is dropped before the copy is freed.
    copy->parent = nullptr;
    xmlFreeNode(copy);
  }
  // libxml2 writes an attribute with a leading space, as ` name="value"`; it is removed so an
  // attribute's xml() starts with its name.
  if (node->type == XML_ATTRIBUTE_NODE && !text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

// The test used by xml(), whose result is ANSI text: a character is writable if the code page
// converts it without loss.
bool EncodableInTheCodePage(const WideString& c) {
  bool lossy = false;
  WideToAnsi(c, CP_ACP, &lossy);
  return !lossy;
}

}  // namespace

// Builds handles; a friend of the handle classes.
struct TXmlAccess {
  static IXMLDOMNode Wrap(const std::shared_ptr<TXmlDocState>& doc, const std::shared_ptr<TXmlTree>& tree,
                          xmlNodePtr node) {
    // A null node gives an empty handle. The document node of the state's current tree comes back
    // as the document handle, so walking up from the root yields a handle equal to the owner; a
    // document node of a replaced tree stays a plain node handle.
    if (!node) return IXMLDOMNode();
    if (IsDocumentNode(node) && doc->Tree == tree) return IXMLDOMDocument(doc);
    return IXMLDOMNode(doc, tree, node);
  }
  static IXMLDOMDocument Document(const std::shared_ptr<TXmlDocState>& doc) { return IXMLDOMDocument(doc); }
  static void Add(IXMLDOMNodeList& list, IXMLDOMNode node) { list.FItems.push_back(std::move(node)); }
  static const std::shared_ptr<TXmlDocState>& State(const IXMLDOMNode& n) { return n.FDoc; }
  static std::shared_ptr<TXmlTree> Tree(const IXMLDOMNode& n) {
    // A node handle keeps the tree it was made in; a document handle, whose node is null, follows
    // the state's current tree, so it sees each new load.
    if (n.FNode) return n.FTree;
    if (n.FDoc) return n.FDoc->Tree;
    throw EAccessViolation("Access violation: the XML node is nil");
  }
  static xmlNodePtr Node(const IXMLDOMNode& n) {
    // An empty handle has no state, and any use of it throws EAccessViolation here.
    if (n.FNode) return n.FNode;
    if (n.FDoc) return n.FDoc->Tree->DocNode();
    throw EAccessViolation("Access violation: the XML node is nil");
  }
};

// ---- IXMLDOMNode ----------------------------------------------------------------------

IXMLDOMNode::IXMLDOMNode(std::shared_ptr<TXmlDocState> doc, std::shared_ptr<TXmlTree> tree, _xmlNode* node)
    : FDoc(std::move(doc)), FTree(std::move(tree)), FNode(node) {}

// A document handle has a null node but does have state, so only a default-made handle is empty.
IXMLDOMNode::operator bool() const { return FDoc != nullptr; }

bool IXMLDOMNode::operator==(const IXMLDOMNode& other) const {
  // Two empty handles are equal and an empty one never equals a full one; otherwise handles are
  // equal when they reach the same libxml2 node, so a document handle equals a plain handle to its
  // own document node.
  if (!*this || !other) return !*this && !other;
  return TXmlAccess::Node(*this) == TXmlAccess::Node(other);
}

DOMNodeType IXMLDOMNode::nodeType() const {
  switch (TXmlAccess::Node(*this)->type) {
    case XML_ELEMENT_NODE: return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE: return NODE_ATTRIBUTE;
    case XML_TEXT_NODE: return NODE_TEXT;
    case XML_CDATA_SECTION_NODE: return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE: return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return NODE_ENTITY;
    case XML_PI_NODE: return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE: return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return NODE_DOCUMENT;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE: return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE: return NODE_NOTATION;
    case XML_ELEMENT_DECL:
    case XML_ATTRIBUTE_DECL:
    case XML_NAMESPACE_DECL:
    case XML_XINCLUDE_START:
    case XML_XINCLUDE_END:
#ifdef LIBXML_DOCB_ENABLED
    case XML_DOCB_DOCUMENT_NODE:
#endif
      // libxml2 declaration and include markers have no DOM type here and report NODE_INVALID.
      return NODE_INVALID;
  }
  return NODE_INVALID;
}

AnsiString IXMLDOMNode::nodeName() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  // Text, CDATA, comment, document and fragment nodes have fixed names; every other type gives its
  // qualified name.
  switch (nodeType()) {
    case NODE_TEXT: return "#text";
    case NODE_CDATA_SECTION: return "#cdata-section";
    case NODE_COMMENT: return "#comment";
    case NODE_DOCUMENT: return "#document";
    case NODE_DOCUMENT_FRAGMENT: return "#document-fragment";
    case NODE_INVALID:
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE:
    case NODE_ENTITY_REFERENCE:
    case NODE_ENTITY:
    case NODE_PROCESSING_INSTRUCTION:
    case NODE_DOCUMENT_TYPE:
    case NODE_NOTATION: break;
  }
  return QualifiedName(node);
}

namespace {

// Whether a node of that type has a value (its text); the others' value is Null.
bool HasNodeValue(DOMNodeType type) {
  switch (type) {
    case NODE_ATTRIBUTE:
    case NODE_TEXT:
    case NODE_CDATA_SECTION:
    case NODE_COMMENT:
    case NODE_PROCESSING_INSTRUCTION: return true;
    case NODE_INVALID:
    case NODE_ELEMENT:
    case NODE_ENTITY_REFERENCE:
    case NODE_ENTITY:
    case NODE_DOCUMENT:
    case NODE_DOCUMENT_TYPE:
    case NODE_DOCUMENT_FRAGMENT:
    case NODE_NOTATION: break;
  }
  return false;
}

}  // namespace

Variant IXMLDOMNode::nodeValue() const {
  // Example: for <a>x</a> the element's nodeValue is Null while its text() is "x"; the text node
  // below it has the value "x".
  if (HasNodeValue(nodeType())) return Variant(text());
  return Null();
}

void IXMLDOMNode::put_nodeValue(const Variant& value) {
  if (HasNodeValue(nodeType())) {
    // The variant is turned into a string with VarToStr and stored through put_text, so the same
    // per-type rules apply.
    put_text(VarToStr(value));
    return;
  }
  Raise(Format("The value of a node of type %s cannot be set", {nodeName()}));
}

// For an element or document this is all descendant text joined, in document order.
AnsiString IXMLDOMNode::text() const { return FromUtf8(ContentOf(TXmlAccess::Node(*this)).c_str()); }

void IXMLDOMNode::put_text(const AnsiString& value) {
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  const xmlNodePtr node = TXmlAccess::Node(*this);
  const std::string utf8 = ToUtf8(value);
  switch (nodeType()) {
    case NODE_ELEMENT:
    // An element or fragment loses its children, which are detached, not freed, and gets a single
    // text node; an empty value leaves it with none.
    case NODE_DOCUMENT_FRAGMENT: SetElementText(*tree, node, utf8); return;
    case NODE_ATTRIBUTE: SetAttributeValue(*tree, reinterpret_cast<xmlAttrPtr>(node), utf8); return;
    case NODE_TEXT:
    case NODE_CDATA_SECTION:
    case NODE_COMMENT:
    // These leaf types get their content replaced in place, so handles to them stay valid.
    case NODE_PROCESSING_INSTRUCTION: xmlNodeSetContent(node, X(utf8)); return;
    case NODE_INVALID:
    case NODE_ENTITY_REFERENCE:
    case NODE_ENTITY:
    case NODE_DOCUMENT:
    case NODE_DOCUMENT_TYPE:
    case NODE_NOTATION: break;
  }
  Raise(Format("The text of a node of type %s cannot be set", {nodeName()}));
}

AnsiString IXMLDOMNode::xml() const {
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  const xmlNodePtr node = TXmlAccess::Node(*this);
  // A node other than the document is written on its own, with no declaration, and converted to
  // the code page.
  if (!IsDocumentNode(node)) return MarkupFromUtf8(DumpNode(*tree, node, EncodableInTheCodePage));
  // Example: a document read from `<?xml version="1.0"?><a/>` gives `<?xml version="1.0"?>`, CRLF,
  // `<a/>`, CRLF; each top-level node is followed by CRLF.
  std::string text = DeclarationText(*tree);
  if (!text.empty()) text += "\r\n";
  for (xmlNodePtr child = node->children; child; child = child->next)
    text += DumpNode(*tree, child, EncodableInTheCodePage) + "\r\n";
  return MarkupFromUtf8(text);
}

IXMLDOMNode IXMLDOMNode::parentNode() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  // In libxml2 an attribute's parent is its element, but as in the DOM an attribute reports no
  // parent here.
  return TXmlAccess::Wrap(FDoc, TXmlAccess::Tree(*this), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->parent);
}

namespace {
// Attribute values are exposed as text only: their text children stay inside.
bool HasVisibleChildren(const _xmlNode* node) {
  // Entity references are also shown without children, so the entity's own content is not reached
  // through them.
  return node->type != XML_ATTRIBUTE_NODE && node->type != XML_ENTITY_REF_NODE;
}
}  // namespace

IXMLDOMNode IXMLDOMNode::firstChild() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  return TXmlAccess::Wrap(FDoc, TXmlAccess::Tree(*this), HasVisibleChildren(node) ? node->children : nullptr);
}

IXMLDOMNode IXMLDOMNode::lastChild() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  return TXmlAccess::Wrap(FDoc, TXmlAccess::Tree(*this), HasVisibleChildren(node) ? node->last : nullptr);
}

IXMLDOMNode IXMLDOMNode::previousSibling() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  // Attributes are never reported as siblings of one another.
  return TXmlAccess::Wrap(FDoc, TXmlAccess::Tree(*this), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->prev);
}

IXMLDOMNode IXMLDOMNode::nextSibling() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  return TXmlAccess::Wrap(FDoc, TXmlAccess::Tree(*this), node->type == XML_ATTRIBUTE_NODE ? nullptr : node->next);
}

IXMLDOMNodeList IXMLDOMNode::childNodes() const {
  // The list is a snapshot of handles made at the call; later insertions or removals do not show
  // in it.
  const xmlNodePtr node = TXmlAccess::Node(*this);
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  IXMLDOMNodeList list;
  if (HasVisibleChildren(node))
    for (xmlNodePtr child = node->children; child; child = child->next)
      TXmlAccess::Add(list, TXmlAccess::Wrap(FDoc, tree, child));
  return list;
}

bool IXMLDOMNode::hasChildNodes() const {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  return HasVisibleChildren(node) && node->children != nullptr;
}

IXMLDOMNamedNodeMap IXMLDOMNode::attributes() const {
  // Only elements have an attribute map; other nodes get an empty one. The map reads the element's
  // attributes live on each call.
  if (nodeType() != NODE_ELEMENT) return IXMLDOMNamedNodeMap();
  return IXMLDOMNamedNodeMap(IXMLDOMElement(*this));
}

IXMLDOMDocument IXMLDOMNode::ownerDocument() const {
  // The document itself has no owner; any other node reports the state's document, even a node
  // from a tree replaced by a later load.
  if (IsDocumentNode(TXmlAccess::Node(*this))) return IXMLDOMDocument();
  return TXmlAccess::Document(FDoc);
}

IXMLDOMNode IXMLDOMNode::appendChild(const IXMLDOMNode& newChild) {
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  const xmlNodePtr parent = TXmlAccess::Node(*this);
  const xmlNodePtr child = TXmlAccess::Node(newChild);
  // A node from an earlier load of the same document object counts as belonging to another
  // document, since the trees differ.
  if (TXmlAccess::Tree(newChild) != tree) Raise("The node to insert belongs to another document");
  const DOMNodeType parentType = nodeType();
  const DOMNodeType childType = newChild.nodeType();
  if (parentType != NODE_ELEMENT && parentType != NODE_DOCUMENT && parentType != NODE_DOCUMENT_FRAGMENT)
    Raise(Format("A node of type %s cannot have children", {nodeName()}));
  if (childType == NODE_ATTRIBUTE || childType == NODE_DOCUMENT || childType == NODE_INVALID ||
      childType == NODE_ENTITY || childType == NODE_NOTATION || childType == NODE_DOCUMENT_TYPE)
    Raise(Format("A node of type %s cannot be inserted", {newChild.nodeName()}));
  // Walking up from the new parent catches an attempt to insert an ancestor, or the node itself,
  // below itself.
  for (xmlNodePtr p = parent; p; p = p->parent)
    if (p == child) Raise("A node cannot be inserted below itself");
  if (parentType == NODE_DOCUMENT) {
    if (childType == NODE_TEXT || childType == NODE_CDATA_SECTION || childType == NODE_ENTITY_REFERENCE)
      Raise("Text cannot be inserted at the top level of a document");
    // A second element at the top level is refused; appending the existing root element again is
    // allowed and moves it to the end.
    if (childType == NODE_ELEMENT)
      for (xmlNodePtr c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c != child)
          Raise("Only one top level element is allowed in an XML document");
  }
  // The node is taken from its old place first; a node with no parent, such as one just created,
  // needs no unlinking.
  if (child->parent) xmlUnlinkNode(child);
  LinkLast(parent, child);
  // The argument handle itself is returned, not a new one.
  return newChild;
}

IXMLDOMNode IXMLDOMNode::removeChild(const IXMLDOMNode& child) {
  const xmlNodePtr parent = TXmlAccess::Node(*this);
  const xmlNodePtr node = TXmlAccess::Node(child);
  // Attributes and the hidden children of attributes and entity references cannot be removed this
  // way.
  if (node->parent != parent || node->type == XML_ATTRIBUTE_NODE || !HasVisibleChildren(parent))
    Raise("The node to remove is not a child of this node");
  // The removed node stays valid and can be appended again; the tree frees it only if it is still
  // parentless when the tree goes.
  Detach(*TXmlAccess::Tree(*this), node);
  return child;
}

namespace {

std::vector<xmlNodePtr> Select(const TXmlTree& tree, xmlNodePtr context, const AnsiString& pattern) {
  // The capture is made before evaluation so a syntax error's message can be put into the
  // exception.
  TErrorCapture errors;
  xmlXPathContextPtr ctx = xmlXPathNewContext(tree.Doc);
  if (!ctx) throw std::bad_alloc();
  // Relative paths start at the handle's node; for a document handle this is the document node.
  ctx->node = context;
  xmlXPathObjectPtr result = xmlXPathEvalExpression(X(ToUtf8(pattern)), ctx);
  xmlXPathFreeContext(ctx);
  if (!result) {
    const AnsiString why = errors.HasError() ? FromUtf8(errors.Message.c_str()) : AnsiString("invalid expression");
    Raise(Format("Invalid XPath pattern '%s': %s", {pattern, why}));
  }
  std::vector<xmlNodePtr> nodes;
  // An expression that yields a number, string or boolean, such as count(), is refused.
  if (result->type != XPATH_NODESET) {
    xmlXPathFreeObject(result);
    Raise(Format("The XPath pattern '%s' does not select nodes", {pattern}));
  }
  if (xmlNodeSetPtr set = result->nodesetval)
    for (int i = 0; i < set->nodeNr; ++i)
      if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) nodes.push_back(set->nodeTab[i]);
  xmlXPathFreeObject(result);
  return nodes;
}

}  // namespace

IXMLDOMNode IXMLDOMNode::selectSingleNode(const AnsiString& pattern) const {
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  const std::vector<xmlNodePtr> nodes = Select(*tree, TXmlAccess::Node(*this), pattern);
  // An empty handle when nothing matches; otherwise the first node of the set.
  return nodes.empty() ? IXMLDOMNode() : TXmlAccess::Wrap(FDoc, tree, nodes.front());
}

IXMLDOMNodeList IXMLDOMNode::selectNodes(const AnsiString& pattern) const {
  const std::shared_ptr<TXmlTree> tree = TXmlAccess::Tree(*this);
  IXMLDOMNodeList list;
  for (xmlNodePtr node : Select(*tree, TXmlAccess::Node(*this), pattern))
    TXmlAccess::Add(list, TXmlAccess::Wrap(FDoc, tree, node));
  return list;
}

// ---- IXMLDOMElement -------------------------------------------------------------------

IXMLDOMElement::IXMLDOMElement(const IXMLDOMNode& node) {
  // A handle that is empty or not an element gives an empty element handle, so callers test it
  // before use.
  if (node && node.nodeType() == NODE_ELEMENT) IXMLDOMNode::operator=(node);
}

AnsiString IXMLDOMElement::tagName() const { return nodeName(); }

Variant IXMLDOMElement::getAttribute(const AnsiString& name) const {
  const xmlAttrPtr attr = FindAttribute(TXmlAccess::Node(*this), ToUtf8(name));
  // A missing attribute gives Null, which callers can tell from an empty value.
  if (!attr) return Null();
  return Variant(FromUtf8(ContentOf(reinterpret_cast<xmlNodePtr>(attr)).c_str()));
}

void IXMLDOMElement::setAttribute(const AnsiString& name, const Variant& value) {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  const std::string utf8Name = ToUtf8(name);
  const std::string utf8Value = ToUtf8(VarToStr(value));
  // An existing attribute has its value replaced in place, so handles to it see the new value; the
  // name is validated only when a new attribute is made.
  if (xmlAttrPtr attr = FindAttribute(node, utf8Name)) {
    SetAttributeValue(*TXmlAccess::Tree(*this), attr, utf8Value);
    return;
  }
  ValidateName(utf8Name, name);
  if (!xmlNewProp(node, X(utf8Name), X(utf8Value))) throw std::bad_alloc();
}

void IXMLDOMElement::removeAttribute(const AnsiString& name) {
  const xmlNodePtr node = TXmlAccess::Node(*this);
  // A missing name does nothing; a removed attribute is kept until the tree goes, so handles to it
  // stay valid.
  if (xmlAttrPtr attr = FindAttribute(node, ToUtf8(name)))
    Detach(*TXmlAccess::Tree(*this), reinterpret_cast<xmlNodePtr>(attr));
}

IXMLDOMNode IXMLDOMElement::getAttributeNode(const AnsiString& name) const {
  const xmlAttrPtr attr = FindAttribute(TXmlAccess::Node(*this), ToUtf8(name));
  // An empty handle when there is no such attribute.
  return TXmlAccess::Wrap(TXmlAccess::State(*this), TXmlAccess::Tree(*this), reinterpret_cast<xmlNodePtr>(attr));
}

// ---- Lists ----------------------------------------------------------------------------

IXMLDOMNode IXMLDOMNodeList::item(int index) const {
  // An index out of range gives an empty handle rather than throwing.
  if (index < 0 || index >= length()) return IXMLDOMNode();
  return FItems[static_cast<size_t>(index)];
}

int IXMLDOMNamedNodeMap::length() const {
  int count = 0;
  // Counted afresh on each call by walking the element's attribute list.
  for (xmlAttrPtr a = TXmlAccess::Node(FElement)->properties; a; a = a->next) ++count;
  return count;
}

IXMLDOMNode IXMLDOMNamedNodeMap::item(int index) const {
  if (index < 0) return IXMLDOMNode();
  xmlAttrPtr a = TXmlAccess::Node(FElement)->properties;
  // Example: with two attributes, index 5 runs off the list and a is null, so the result is an
  // empty handle.
  for (; a && index > 0; a = a->next) --index;
  return TXmlAccess::Wrap(TXmlAccess::State(FElement), TXmlAccess::Tree(FElement), reinterpret_cast<xmlNodePtr>(a));
}

IXMLDOMNode IXMLDOMNamedNodeMap::getNamedItem(const AnsiString& name) const { return FElement.getAttributeNode(name); }

// ---- IXMLDOMDocument ------------------------------------------------------------------

IXMLDOMDocument::IXMLDOMDocument(std::shared_ptr<TXmlDocState> doc) : IXMLDOMNode(std::move(doc), nullptr, nullptr) {}

// The only place in this code that runs the one-time library set-up, so documents are made here
// before anything is parsed.
IXMLDOMDocument CoDOMDocument::Create() {
  InitLibXml();
  auto state = std::make_shared<TXmlDocState>();
  state->Tree = NewEmptyTree();
  return IXMLDOMDocument(state);
}

namespace {
TXmlDocState& StateOf(const std::shared_ptr<TXmlDocState>& doc) {
  // Every document accessor goes through here, so an empty document handle throws
  // EAccessViolation.
  if (!doc) throw EAccessViolation("Access violation: the XML document is nil");
  return *doc;
}

// Text nodes made only of blanks go, except below xml:space="preserve".
void DropBlankText(xmlNodePtr element) {
  // Below xml:space="preserve" nothing is visited, so a nested element cannot turn dropping back
  // on.
  if (!element || xmlNodeGetSpacePreserve(element) == 1) return;
  for (xmlNodePtr child = element->children; child;) {
    xmlNodePtr next = child->next;
    // Freed at once: Parse calls this on a freshly read tree to which no handle points yet.
    if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    } else if (child->type == XML_ELEMENT_NODE) {
      DropBlankText(child);
    }
    child = next;
  }
}

// Parses text into a new tree of the document; on failure the document is left empty.
bool Parse(TXmlDocState& state, const std::string& bytes, bool decoded, const AnsiString& url) {
  // The error record and tree are reset first, so any failure leaves an empty document with a
  // fresh error.
  state.ParseError = IXMLDOMParseError();
  state.ParseError.url = url;
  state.Tree = NewEmptyTree();

  TErrorCapture errors;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) throw std::bad_alloc();
  // Blank text is dropped below, by one rule: libxml2's own guess depends on the
  // neighbouring nodes, so a document would lose other blanks each time it is read.
  const int options = XML_PARSE_NONET | XML_PARSE_NOENT | (decoded ? XML_PARSE_IGNORE_ENC : 0);
  // NONET refuses network access and NOENT puts internal entities' replacement text in place; text
  // from loadXML is already UTF-8, so IGNORE_ENC stops a declared encoding from reinterpreting
  // those bytes, while a file's bytes are left for libxml2 to detect.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                    decoded ? "UTF-8" : nullptr, options);
  xmlFreeParserCtxt(ctxt);

  // Validation runs only when the document has a DTD; a document without one loads even with
  // ValidateOnParse set.
  if (doc && state.ValidateOnParse && (doc->intSubset || doc->extSubset)) {
    xmlValidCtxtPtr valid = xmlNewValidCtxt();
    const bool ok = valid && xmlValidateDocument(valid, doc) == 1;
    xmlFreeValidCtxt(valid);
    if (!ok) {
      xmlFreeDoc(doc);
      doc = nullptr;
    }
  }
  if (!doc) {
    // The libxml2 error code is added to XML_E_PARSE_BASE; with no captured error the offset is 1.
    state.ParseError.errorCode = XML_E_PARSE_BASE + (errors.HasError() ? errors.Code : 1);
    state.ParseError.reason =
        errors.HasError() ? FromUtf8(errors.Message.c_str()) : AnsiString("The document is not well formed");
    state.ParseError.line = errors.Line;
    state.ParseError.linepos = errors.Column;
    return false;
  }
  // Blank text is dropped before the tree is made, so no handle can yet point at it.
  if (!state.PreserveWhiteSpace) DropBlankText(xmlDocGetRootElement(doc));
  auto tree = std::make_shared<TXmlTree>(doc);
  // libxml2's own encoding is read before SerialiseAsUtf8 overwrites it.
  const std::string libraryEncoding = doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "";
  SerialiseAsUtf8(doc);
  // UTF-16 input is told apart by its byte order mark, as the declaration's bytes there are not
  // ASCII and ReadDeclaration cannot find them.
  const bool utf16 = bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                           (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  if (!utf16) {
    // For loadXML this reads the UTF-8 converted text, so an encoding written in its declaration
    // is kept and save writes in it.
    ReadDeclaration(bytes, *tree);
  } else if (!libraryEncoding.empty()) {
    tree->HasDeclaration = true;
    // For UTF-16 only the encoding libxml2 saw is kept; version and standalone stay at their
    // defaults.
    tree->Encoding = libraryEncoding;
  }
  state.Tree = std::move(tree);
  return true;
}
}  // namespace

bool IXMLDOMDocument::async() const { return StateOf(FDoc).Async; }
void IXMLDOMDocument::put_async(bool value) { StateOf(FDoc).Async = value; }
bool IXMLDOMDocument::validateOnParse() const { return StateOf(FDoc).ValidateOnParse; }
void IXMLDOMDocument::put_validateOnParse(bool value) { StateOf(FDoc).ValidateOnParse = value; }
bool IXMLDOMDocument::preserveWhiteSpace() const { return StateOf(FDoc).PreserveWhiteSpace; }
void IXMLDOMDocument::put_preserveWhiteSpace(bool value) { StateOf(FDoc).PreserveWhiteSpace = value; }

bool IXMLDOMDocument::load(const AnsiString& fileName) {
  TXmlDocState& state = StateOf(FDoc);
  AnsiString bytes;
  bool read = false;
  try {
    // An empty name, a missing file, a failed read and an exception during the read all end as the
    // same not-found error.
    read = !fileName.empty() && FileExists(fileName) && ReadFileBytes(fileName, bytes);
  } catch (const Exception&) {
    read = false;
  }
  if (!read) {
    // The old tree is replaced, so the document is left empty after a failed load.
    state.Tree = NewEmptyTree();
    state.ParseError = IXMLDOMParseError();
    state.ParseError.errorCode = XML_E_OBJECT_NOT_FOUND;
    state.ParseError.reason = Format("The system cannot locate the object specified: %s", {fileName});
    state.ParseError.url = fileName;
    return false;
  }
  // The file's bytes are parsed as they are, letting libxml2 detect their encoding.
  return Parse(state, bytes, false, fileName);
}

namespace {

bool ValidAnsi(const char* bytes, size_t length) {
  // MB_ERR_INVALID_CHARS makes the call return 0 on any invalid sequence; an empty text counts as
  // valid.
  return length == 0 ||
         MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), nullptr, 0) > 0;
}

// Text that is not valid in the code page is refused like a file with bad bytes: read
// with substitutes, it would give a document whose markup cannot be read again.
bool ReportInvalidAnsi(TXmlDocState& state, const AnsiString& text) {
  int line = 1, column = 1;
  for (size_t i = 0; i < text.size();) {
    // A lead byte and its trail are checked as one character; a lead byte at the very end is
    // checked alone.
    const size_t n = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (!ValidAnsi(text.data() + i, n)) {
      state.Tree = NewEmptyTree();
      state.ParseError = IXMLDOMParseError();
      state.ParseError.errorCode = XML_E_PARSE_BASE + XML_ERR_INVALID_CHAR;
      state.ParseError.reason = "Input is not proper text in the code page";
      state.ParseError.line = line;
      state.ParseError.linepos = column;
      return false;
    }
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    i += n;
  }
  return true;
}

}  // namespace

bool IXMLDOMDocument::loadXML(const AnsiString& text) {
  TXmlDocState& state = StateOf(FDoc);
  // The whole text is checked at once; only when that fails is it scanned to locate the bad
  // character.
  if (!ValidAnsi(text.data(), text.size()) && !ReportInvalidAnsi(state, text)) return false;
  return Parse(state, ToUtf8(text), true, "");
}

// Wide text needs no code-page check and goes straight to the parser.
bool IXMLDOMDocument::loadXML(const WideString& text) { return Parse(StateOf(FDoc), ToUtf8(text), true, ""); }

namespace {

// Writes markup in a document's declared encoding: GB2312 and GBK as code page 936 and
// BIG5 as 950, as they are read; UTF-16 little-endian with a byte order mark, as Windows
// writes it. A character the encoding lacks becomes a character reference.
class TEncoder {
public:
  explicit TEncoder(const std::string& encoding) {
    // Names are compared without regard to case; UTF-8 needs no converter, and every character
    // counts as writable.
    const std::string name = UpperCase(encoding);
    if (name == "UTF-8" || name == "UTF8") {
      FUtf8 = true;
      return;
    }
    const char* icuName = name.c_str();
    if (name == "GB2312" || name == "GBK" || name == "CP936") icuName = "windows-936";
    if (name == "BIG5" || name == "CP950") icuName = "windows-950";
    // "UTF-16" is written little-endian with a byte order mark; other names, such as UTF-16BE, go
    // to ICU as given and get no mark.
    if (name == "UTF-16" || name == "UTF16") {
      icuName = "UTF-16LE";
      FByteOrderMark = "\xFF\xFE";
    }
    UErrorCode e = U_ZERO_ERROR;
    FConverter = ucnv_open(icuName, &e);
    // An unknown encoding throws here, so save fails before any file is written.
    if (U_FAILURE(e) || !FConverter) {
      if (FConverter) ucnv_close(FConverter);
      Raise(Format("Cannot save in the encoding %s", {FromUtf8(encoding.c_str())}));
    }
  }
  ~TEncoder() {
    if (FConverter) ucnv_close(FConverter);
  }
  TEncoder(const TEncoder&) = delete;
  TEncoder& operator=(const TEncoder&) = delete;

  bool Encodable(const WideString& c) const {
    if (FUtf8) return true;
    UErrorCode e = U_ZERO_ERROR;
    // The reset clears state left by the previous conversion, since one converter serves every
    // call.
    ucnv_reset(FConverter);
    // The stop callback makes an unmappable character an error instead of a substitute byte.
    ucnv_setFromUCallBack(FConverter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    char out[16];
    e = U_ZERO_ERROR;
    ucnv_fromUChars(FConverter, out, sizeof out, reinterpret_cast<const UChar*>(c.data()),
                    static_cast<int32_t>(c.size()), &e);
    // A warning that the output was not terminated still means the character converted.
    return U_SUCCESS(e) || e == U_STRING_NOT_TERMINATED_WARNING;
  }

  std::string Encode(const std::string& utf8) const {
    if (FUtf8) return utf8;
    const WideString wide = AnsiToWide(utf8, CP_UTF8);
    UErrorCode e = U_ZERO_ERROR;
    ucnv_reset(FConverter);
    // An unmappable character is written as a hexadecimal character reference, such as "&#x4E00;".
    ucnv_setFromUCallBack(FConverter, UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_HEX, nullptr, nullptr, &e);
    // Room for ten bytes per UTF-16 unit plus sixteen; example: 100 units give a 1016-byte buffer.
    // Running out of room is reported as an error below.
    std::string out(wide.size() * 10 + 16, '\0');
    e = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(FConverter, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(wide.data()), static_cast<int32_t>(wide.size()), &e);
    if (U_FAILURE(e)) Raise("Cannot save the document: " + AnsiString(u_errorName(e)));
    out.resize(static_cast<size_t>(n));
    // The byte order mark, if any, goes before the converted bytes.
    return FByteOrderMark + out;
  }

private:
  bool FUtf8 = false;
  std::string FByteOrderMark;
  UConverter* FConverter = nullptr;
};

}  // namespace

void IXMLDOMDocument::save(const AnsiString& fileName) const {
  const TXmlTree& tree = *StateOf(FDoc).Tree;
  // A document without a declared encoding, such as one built in code, is saved as UTF-8 with no
  // declaration line.
  const std::string encoding = tree.Encoding.empty() ? "UTF-8" : tree.Encoding;
  const TEncoder encoder(encoding);
  // CDATA is split against the target encoding, not the code page used by xml().
  const TEncodable encodable = [&encoder](const WideString& c) { return encoder.Encodable(c); };
  std::string text = DeclarationText(tree);
  if (!text.empty()) text += "\r\n";
  // The same layout as xml(): the declaration, then each top-level node followed by CRLF.
  for (xmlNodePtr child = tree.Doc->children; child; child = child->next)
    text += DumpNode(tree, child, encodable) + "\r\n";
  // The whole text is encoded at once; characters the encoding lacks become references here.
  const std::string bytes = encoder.Encode(text);
  bool written = false;
  try {
    written = WriteFileBytes(fileName, bytes);
  } catch (const Exception& e) {
    // A library exception is rethrown as EOleException with the file name added.
    Raise(Format("Cannot write %s: %s", {fileName, e.Message}));
  }
  // A plain false result is reported with the system's last error code.
  if (!written) Raise(Format("Cannot write %s (error %d)", {fileName, static_cast<int>(GetLastError())}));
}

IXMLDOMParseError IXMLDOMDocument::parseError() const { return StateOf(FDoc).ParseError; }

IXMLDOMElement IXMLDOMDocument::documentElement() const {
  const std::shared_ptr<TXmlTree>& tree = StateOf(FDoc).Tree;
  // An empty element handle when the document has no root element.
  return IXMLDOMElement(TXmlAccess::Wrap(FDoc, tree, xmlDocGetRootElement(tree->Doc)));
}

IXMLDOMElement IXMLDOMDocument::createElement(const AnsiString& tagName) {
  TXmlTree& tree = *StateOf(FDoc).Tree;
  const std::string name = ToUtf8(tagName);
  // The name is checked before anything is made; the element is created without a namespace.
  ValidateName(name, tagName);
  xmlNodePtr node = xmlNewDocNode(tree.Doc, nullptr, X(name), nullptr);
  if (!node) throw std::bad_alloc();
  // Recorded so the tree frees it if it is never inserted; it belongs to the current tree, so
  // after a later load it counts as belonging to another document.
  tree.Detached.insert(node);
  return IXMLDOMElement(TXmlAccess::Wrap(FDoc, FDoc->Tree, node));
}

IXMLDOMNode IXMLDOMDocument::createTextNode(const AnsiString& data) {
  TXmlTree& tree = *StateOf(FDoc).Tree;
  // Any text is accepted; nothing is checked, and the data is converted to UTF-8 for libxml2.
  xmlNodePtr node = xmlNewDocText(tree.Doc, X(ToUtf8(data)));
  if (!node) throw std::bad_alloc();
  tree.Detached.insert(node);
  return TXmlAccess::Wrap(FDoc, FDoc->Tree, node);
}
