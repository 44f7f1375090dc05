/*
 * Parses form resources written in the textual object format into a tree of objects, properties
 * and values. It keeps two registries: resource texts by class name, and readers for values that
 * are not published properties. TParser reads one token ahead and builds the tree recursively.
 * TReader walks the tree, creating or finding components and setting properties through runtime
 * type information, and resolves component references only after the whole tree is read.
 * InitInheritedComponent reads the resources of a class and its ancestors, oldest first, into one
 * instance, then calls Loaded on every component it touched.
 */
#include "platform/vcl/FormResource.h"

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

namespace {

// Converts only ASCII a–z; other bytes, including code-page letters, stay as they are, so Same
// compares names case-insensitively for ASCII only.
AnsiString Upper(const AnsiString& s) {
  AnsiString r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool Same(const AnsiString& a, const AnsiString& b) { return Upper(a) == Upper(b); }

[[noreturn]] void Fail(const AnsiString& resource, int line, const AnsiString& what) {
  throw EReadError(resource + ", line " + std::to_string(line) + ": " + what);
}

// ---- Tokens ---------------------------------------------------------------------------

enum TTokenKind { tkEof, tkIdent, tkInt, tkFloatNum, tkStr, tkSymbol };

// The one token of lookahead; only the field that matches Kind is meaningful, and Line is the line
// on which the token starts, after skipped blanks.
struct TToken {
  TTokenKind Kind = tkEof;
  AnsiString Text;  // identifier, symbol, or the decoded string
  int64_t Int = 0;
  double Float = 0;
  int Line = 1;
};

class TParser {
public:
  // The first token is read at construction, so Tok always holds the current unconsumed token. Src
  // is kept by reference, so the text must outlive the parser.
  TParser(const AnsiString& text, const AnsiString& name) : Src(text), Name(name) { Next(); }

  TResourceObject ParseRoot() {
    TResourceObject root = ParseObject();
    // Without this check, text after the root's closing 'end' would be ignored silently.
    if (Tok.Kind != tkEof) Error("Unexpected text after the end of the root object");
    return root;
  }

private:
  [[noreturn]] void Error(const AnsiString& what) { Fail(Name, Tok.Line, what); }

  // Objects, lists and collections nest far less in any real form; a limit keeps a
  // damaged or hostile resource from exhausting the stack.
  static constexpr int MaxDepth = 200;
  int Depth = 0;
  // Scoped counter: each ParseObject or ParseValue frame takes one level and gives it back when
  // the frame ends.
  struct TNesting {
    explicit TNesting(TParser& p) : P(p) {
      if (++P.Depth > MaxDepth) P.Error("Nesting deeper than " + std::to_string(MaxDepth) + " levels");
    }
    ~TNesting() { --P.Depth; }
    TParser& P;
  };

  bool IsIdent(const char* word) const { return Tok.Kind == tkIdent && Same(Tok.Text, word); }
  bool IsSymbol(char c) const { return Tok.Kind == tkSymbol && Tok.Text.size() == 1 && Tok.Text[0] == c; }
  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Error(AnsiString("'") + c + "' expected");
    Next();
  }
  AnsiString ExpectIdent(const char* what) {
    if (Tok.Kind != tkIdent) Error(AnsiString(what) + " expected");
    AnsiString t = Tok.Text;
    Next();
    return t;
  }

  // Accepts "object Name: TClass", "inherited Name: TClass", "inline …" or the anonymous "object
  // TClass". Only 'inherited' is recorded; 'inline' is read like 'object'. An optional "[n]" after
  // the class is checked for form and then discarded. The body holds properties and nested
  // objects, mixed in any order, up to 'end'.
  TResourceObject ParseObject() {
    const TNesting nesting(*this);
    TResourceObject obj;
    obj.Line = Tok.Line;
    if (IsIdent("inherited"))
      obj.Inherited = true;
    else if (!IsIdent("object") && !IsIdent("inline"))
      Error("'object' expected");
    Next();
    AnsiString first = ExpectIdent("Component name");
    // With a colon the first identifier is the component name; without one it is the class, and
    // Name stays empty.
    if (IsSymbol(':')) {
      Next();
      obj.Name = first;
      obj.ClassName = ExpectIdent("Class name");
    } else {
      obj.ClassName = first;
    }
    if (IsSymbol('[')) {
      Next();
      if (Tok.Kind != tkInt) Error("Integer expected");
      Next();
      ExpectSymbol(']');
    }
    for (;;) {
      if (Tok.Kind == tkEof) Error("'end' expected");
      if (IsIdent("end")) {
        Next();
        return obj;
      }
      if (IsIdent("object") || IsIdent("inherited") || IsIdent("inline")) {
        obj.Children.push_back(ParseObject());
        continue;
      }
      obj.Properties.push_back(ParseProperty());
    }
  }

  TResourceProperty ParseProperty() {
    TResourceProperty p;
    p.Line = Tok.Line;
    p.Name = ExpectIdent("Property name");
    ExpectSymbol('=');
    p.Value = ParseValue();
    return p;
  }

  // The first token decides the kind: '[' is a set, '(' a list, '<' a collection and '{' binary
  // data. Otherwise it is a string, a signed or plain number, or an identifier.
  TResourceValue ParseValue() {
    const TNesting nesting(*this);
    TResourceValue v;
    v.Line = Tok.Line;
    if (IsSymbol('[')) {
      v.Kind = TResourceValue::vaSet;
      Next();
      // Elements are separated by commas, and a trailing comma before ']' is accepted. Integer
      // elements are stored as decimal text, so [0, fsBold] gives "0" and "fsBold".
      while (!IsSymbol(']')) {
        if (Tok.Kind == tkIdent)
          v.SetItems.push_back(Tok.Text);
        else if (Tok.Kind == tkInt)
          v.SetItems.push_back(std::to_string(Tok.Int));
        else
          Error("Set element expected");
        Next();
        if (IsSymbol(',')) Next();
        else if (!IsSymbol(']')) Error("']' expected");
      }
      Next();
    } else if (IsSymbol('(')) {
      v.Kind = TResourceValue::vaList;
      Next();
      // List elements are any values with no separators, e.g. ('a' 'b') or (1 2).
      while (!IsSymbol(')')) {
        if (Tok.Kind == tkEof) Error("')' expected");
        v.List.push_back(ParseValue());
      }
      Next();
    } else if (IsSymbol('<')) {
      v.Kind = TResourceValue::vaCollection;
      Next();
      while (!IsSymbol('>')) {
        if (!IsIdent("item")) Error("'item' expected");
        Next();
        // An item index "[n]" is skipped as whatever single token sits between the brackets.
        if (IsSymbol('[')) {
          Next();
          Next();
          ExpectSymbol(']');
        }
        std::vector<TResourceProperty> props;
        while (!IsIdent("end")) {
          if (Tok.Kind == tkEof) Error("'end' expected");
          props.push_back(ParseProperty());
        }
        Next();
        v.Items.push_back(std::move(props));
      }
      Next();
    } else if (IsSymbol('{')) {
      v.Kind = TResourceValue::vaBinary;
      // ReadBinary scans raw characters from Pos, which lies just past the '{' held by the current
      // token. The Next that follows loads the token after the '}'.
      v.Text = ReadBinary();
      Next();
    } else if (Tok.Kind == tkStr) {
      v.Kind = TResourceValue::vaString;
      v.Text = Tok.Text;
      Next();
      // Pieces joined by '+' form one value: 'ab' + 'cd' gives "abcd". Each piece after a '+' must
      // itself be a string.
      while (IsSymbol('+')) {
        Next();
        if (Tok.Kind != tkStr) Error("String expected");
        v.Text += Tok.Text;
        Next();
      }
    } else if (IsSymbol('-') || IsSymbol('+')) {
      // The sign is a separate symbol token because ReadNumber never reads one, and '+' has no
      // effect. "-5" gives Integer -5; "-1.5" gives Float -1.5.
      bool negative = IsSymbol('-');
      Next();
      if (Tok.Kind == tkInt) {
        v.Kind = TResourceValue::vaInteger;
        v.Integer = negative ? -Tok.Int : Tok.Int;
      } else if (Tok.Kind == tkFloatNum) {
        v.Kind = TResourceValue::vaFloat;
        v.Float = negative ? -Tok.Float : Tok.Float;
      } else {
        Error("Number expected");
      }
      Next();
    } else if (Tok.Kind == tkInt) {
      v.Kind = TResourceValue::vaInteger;
      v.Integer = Tok.Int;
      Next();
    } else if (Tok.Kind == tkFloatNum) {
      v.Kind = TResourceValue::vaFloat;
      v.Float = Tok.Float;
      Next();
    } else if (Tok.Kind == tkIdent) {
      v.Kind = TResourceValue::vaIdent;
      v.Text = Tok.Text;
      Next();
    } else {
      Error("Property value expected");
    }
    return v;
  }

  // The hexadecimal digits up to '}', the current token being '{'.
  AnsiString ReadBinary() {
    AnsiString bytes;
    int high = -1;
    while (Pos < Src.size() && Src[Pos] != '}') {
      char c = Src[Pos++];
      if (c == '\n') ++Line;
      if (static_cast<unsigned char>(c) <= ' ') continue;
      int d = HexDigit(c);
      if (d < 0) Fail(Name, Line, "Invalid binary value");
      if (high < 0) {
        high = d;
      } else {
        bytes += static_cast<char>(high * 16 + d);
        high = -1;
      }
    }
    if (Pos >= Src.size()) Fail(Name, Line, "'}' expected");
    if (high >= 0) Fail(Name, Line, "Invalid binary value");
    ++Pos;  // '}'
    return bytes;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // IdentChar allows '.', so a dotted property name such as Font.Style arrives as one identifier
  // token; TReader::ReadProperty splits it.
  static bool IdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }

  // Every byte up to and including space counts as blank, tabs and carriage returns among them.
  // '//' starts a comment that runs to the end of the line; the newline itself is counted on the
  // next pass.
  void SkipBlanks() {
    while (Pos < Src.size()) {
      char c = Src[Pos];
      if (c == '\n') {
        ++Line;
        ++Pos;
      } else if (static_cast<unsigned char>(c) <= ' ') {
        ++Pos;
      } else if (c == '/' && Pos + 1 < Src.size() && Src[Pos + 1] == '/') {
        while (Pos < Src.size() && Src[Pos] != '\n') ++Pos;
      } else {
        break;
      }
    }
  }

  // The token kind follows from the first character: a letter or '_' starts an identifier, a quote
  // or '#' a string, a digit or '$' a number. Any other character becomes a one-character symbol.
  // At the end of the text Tok stays tkEof.
  void Next() {
    SkipBlanks();
    Tok = TToken{};
    Tok.Line = Line;
    if (Pos >= Src.size()) return;
    char c = Src[Pos];
    if (IdentStart(c)) {
      size_t b = Pos;
      while (Pos < Src.size() && IdentChar(Src[Pos])) ++Pos;
      Tok.Kind = tkIdent;
      Tok.Text = Src.substr(b, Pos - b);
      return;
    }
    if (c == '\'' || c == '#') {
      Tok.Kind = tkStr;
      Tok.Text = ReadString();
      return;
    }
    if ((c >= '0' && c <= '9') || c == '$') {
      ReadNumber();
      return;
    }
    Tok.Kind = tkSymbol;
    Tok.Text = AnsiString(1, c);
    ++Pos;
  }

  // 'text' and #nn pieces written together form one string; #nn above 255 is a UTF-16
  // code unit, converted to the ANSI code page.
  AnsiString ReadString() {
    AnsiString r;
    for (;;) {
      if (Pos < Src.size() && Src[Pos] == '\'') {
        ++Pos;
        for (;;) {
          if (Pos >= Src.size() || Src[Pos] == '\n') Fail(Name, Line, "Unterminated string");
          if (Src[Pos] == '\'') {
            if (Pos + 1 < Src.size() && Src[Pos + 1] == '\'') {
              r += '\'';
              Pos += 2;
              continue;
            }
            ++Pos;
            break;
          }
          r += Src[Pos++];
        }
      } else if (Pos < Src.size() && Src[Pos] == '#') {
        ++Pos;
        size_t b = Pos;
        int base = 10;
        if (Pos < Src.size() && Src[Pos] == '$') {
          base = 16;
          b = ++Pos;
        }
        while (Pos < Src.size() && HexDigit(Src[Pos]) >= 0 && (base == 16 || (Src[Pos] >= '0' && Src[Pos] <= '9'))) ++Pos;
        unsigned code = 0;
        auto res = std::from_chars(Src.data() + b, Src.data() + Pos, code, base);
        // An empty code, as in a lone '#' or "#$", and any value above 0xFFFF are rejected.
        if (b == Pos || res.ec != std::errc() || code > 0xFFFF) Fail(Name, Line, "Invalid character code");
        if (code <= 0xFF)
          r += static_cast<char>(code);
        else
          r += WideToAnsi(WideString(1, static_cast<char16_t>(code)));
      } else {
        return r;
      }
    }
  }

  // Reads an unsigned decimal literal or a '$' hex literal; ParseValue handles any sign.
  void ReadNumber() {
    size_t b = Pos;
    if (Src[Pos] == '$') {
      ++Pos;
      size_t d = Pos;
      while (Pos < Src.size() && HexDigit(Src[Pos]) >= 0) ++Pos;
      // More than 16 significant hex digits overflow, and from_chars reports a range error.
      // $FFFFFFFF (8 digits) becomes -1, while $100000000 (9 digits) stays 4294967296.
      uint64_t v = 0;
      auto res = std::from_chars(Src.data() + d, Src.data() + Pos, v, 16);
      if (d == Pos || res.ec != std::errc()) Fail(Name, Line, "Invalid number");
      Tok.Kind = tkInt;
      // Eight digits are a 32-bit pattern: $FFFFFFFF is -1.
      Tok.Int = (Pos - d <= 8 && v > 0x7FFFFFFF) ? static_cast<int32_t>(static_cast<uint32_t>(v)) : static_cast<int64_t>(v);
      return;
    }
    while (Pos < Src.size() && Src[Pos] >= '0' && Src[Pos] <= '9') ++Pos;
    bool isFloat = false;
    // A '.' counts only when a digit follows, so "12." stays an integer and the dot is left as a
    // symbol.
    if (Pos + 1 < Src.size() && Src[Pos] == '.' && Src[Pos + 1] >= '0' && Src[Pos + 1] <= '9') {
      isFloat = true;
      ++Pos;
      while (Pos < Src.size() && Src[Pos] >= '0' && Src[Pos] <= '9') ++Pos;
    }
    // An 'e' is taken as an exponent only when digits follow, optionally after a sign. "1.5e3" is
    // 1500.0, while in "3e" the 'e' is left for the next token.
    if (Pos < Src.size() && (Src[Pos] == 'e' || Src[Pos] == 'E')) {
      size_t e = Pos + 1;
      if (e < Src.size() && (Src[e] == '+' || Src[e] == '-')) ++e;
      if (e < Src.size() && Src[e] >= '0' && Src[e] <= '9') {
        isFloat = true;
        Pos = e;
        while (Pos < Src.size() && Src[Pos] >= '0' && Src[Pos] <= '9') ++Pos;
      }
    }
    // The suffix is cut off before conversion, so "12.5s" parses "12.5" and "3d" gives the float
    // 3.0. The suffix is consumed only when no identifier character follows it.
    AnsiString digits = Src.substr(b, Pos - b);
    // Single, currency and date values carry a one-letter suffix.
    if (Pos < Src.size() && (Src[Pos] == 's' || Src[Pos] == 'c' || Src[Pos] == 'd') &&
        !(Pos + 1 < Src.size() && IdentChar(Src[Pos + 1]))) {
      isFloat = true;
      ++Pos;
    }
    if (isFloat) {
      Tok.Kind = tkFloatNum;
      // The whole literal, exponent included, is converted; a value out of range fails with
      // "Invalid number".
      auto res = std::from_chars(digits.data(), digits.data() + digits.size(), Tok.Float);
      if (res.ec != std::errc()) Fail(Name, Line, "Invalid number");
    } else {
      Tok.Kind = tkInt;
      auto res = std::from_chars(digits.data(), digits.data() + digits.size(), Tok.Int);
      if (res.ec != std::errc()) Fail(Name, Line, "Invalid number");
    }
  }

  // Pos is the scan position and Line its line; Next copies Line into each token as the token
  // starts.
  const AnsiString& Src;
  AnsiString Name;
  size_t Pos = 0;
  int Line = 1;
  TToken Tok;
};

// ---- Registries -----------------------------------------------------------------------

std::map<AnsiString, TFormResource>& Resources() {
  // Allocated on first use and never destroyed, so registrations made while libraries load work
  // whatever the order of static construction, and lookups stay valid during shutdown. Keys are
  // upper-cased class names.
  static auto* map = new std::map<AnsiString, TFormResource>;
  return *map;
}

// Class pointers are ordered with std::less, which gives a total order even over unrelated
// pointers. Within one class, names are compared as stored, and callers store them upper-cased.
struct TDefinedKey {
  const TMetaClass* Class;
  AnsiString Name;
  bool operator<(const TDefinedKey& o) const {
    return Class != o.Class ? std::less<const TMetaClass*>()(Class, o.Class) : Name < o.Name;
  }
};

std::map<TDefinedKey, TDefinedPropertyReader>& DefinedProperties() {
  static auto* map = new std::map<TDefinedKey, TDefinedPropertyReader>;
  return *map;
}

// Walks from cls up through its ancestors and returns the first reader found, so a reader
// registered for TComponent serves every component class. Names match regardless of case.
const TDefinedPropertyReader* FindDefined(const TMetaClass* cls, const AnsiString& name) {
  auto& map = DefinedProperties();
  for (const TMetaClass* c = cls; c; c = c->ClassParent()) {
    auto it = map.find(TDefinedKey{c, Upper(name)});
    if (it != map.end()) return &it->second;
  }
  return nullptr;
}

// The first offset bytes are header and are skipped. An offset equal to the size passes an empty
// buffer to LoadFromBuffer.
void LoadBitmapData(TBitmap* bitmap, const AnsiString& bytes, size_t offset) {
  if (bytes.size() < offset) throw EReadError("Invalid binary value");
  bitmap->LoadFromBuffer(bytes.data() + offset, bytes.size() - offset);
}

// The values the component library writes outside published properties.
struct TBuiltInDefinedProperties {
  // Registers readers for the Strings list of TStrings, the Data of TBitmap and TPicture, and the
  // designer-only values of TComponent.
  TBuiltInDefinedProperties() {
    RegisterDefinedProperty(TStrings::StaticClass(), "Strings", [](TObject* o, const TResourceValue& v) {
      if (v.Kind != TResourceValue::vaList) throw EReadError("Invalid property value");
      auto* strings = static_cast<TStrings*>(o);
      // On a bad element, EndUpdate is called before throwing so the update count stays balanced;
      // items added before it remain. Integers are stored as their decimal text.
      strings->BeginUpdate();
      strings->Clear();
      for (const TResourceValue& item : v.List) {
        if (item.Kind == TResourceValue::vaString)
          strings->Add(item.Text);
        else if (item.Kind == TResourceValue::vaInteger)
          strings->Add(std::to_string(item.Integer));
        else {
          strings->EndUpdate();
          throw EReadError("Invalid property value");
        }
      }
      strings->EndUpdate();
    });
    // A bitmap's data: its size as four bytes, then the BMP file.
    RegisterDefinedProperty(TBitmap::StaticClass(), "Data", [](TObject* o, const TResourceValue& v) {
      if (v.Kind != TResourceValue::vaBinary) throw EReadError("Invalid property value");
      LoadBitmapData(static_cast<TBitmap*>(o), v.Text, 4);
    });
    // A picture's data: the graphic's class name as a short string, then its data.
    RegisterDefinedProperty(TPicture::StaticClass(), "Data", [](TObject* o, const TResourceValue& v) {
      if (v.Kind != TResourceValue::vaBinary || v.Text.empty()) throw EReadError("Invalid property value");
      // Example: data starting with the byte 7 and then "TBitmap" has the bitmap's size field at
      // offset 8 and the BMP file at 1 + 7 + 4 = 12.
      size_t nameLength = static_cast<unsigned char>(v.Text[0]);
      if (v.Text.size() < 1 + nameLength) throw EReadError("Invalid property value");
      if (!Same(v.Text.substr(1, nameLength), "TBitmap")) throw EReadError("Unsupported graphic " + v.Text.substr(1, nameLength));
      LoadBitmapData(static_cast<TPicture*>(o)->GetBitmap(), v.Text, 1 + nameLength + 4);
    });
    // Design information of the form designer, meaningless at run time.
    auto ignore = [](TObject*, const TResourceValue&) {};
    // Because these names are registered on TComponent, every component accepts them and their
    // values are thrown away.
    for (const char* name : {"Left", "Top", "DesignSize", "ExplicitLeft", "ExplicitTop", "ExplicitWidth", "ExplicitHeight"})
      RegisterDefinedProperty(TComponent::StaticClass(), name, ignore);
  }
};

// The built-in readers are registered once, on the first load call. A reader registered earlier
// for one of the same class and name pairs is replaced at that point.
void EnsureBuiltIns() { static TBuiltInDefinedProperties builtIns; }

// The class a resource's first line names. Registration happens while libraries load, so
// a damaged resource must not throw here: it is registered under its file's name and its
// errors are reported, with their lines, when its form is created.
AnsiString RootClassName(const AnsiString& text, const AnsiString& resourceName) {
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  };
  auto word = [&] {
    size_t b = i;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
    return text.substr(b, i - b);
  };
  // Only the first header is scanned: "object Form1: TForm1" returns "TForm1". An anonymous,
  // unrecognised or invalid header falls back to the resource name without its extension and
  // directories, so "forms\Main.dfm" gives "Main".
  blanks();
  AnsiString keyword = word();
  if (Same(keyword, "object") || Same(keyword, "inherited") || Same(keyword, "inline")) {
    blanks();
    word();
    blanks();
    if (i < text.size() && text[i] == ':') {
      ++i;
      blanks();
      AnsiString name = word();
      if (IsValidIdent(name)) return name;
    }
  }
  AnsiString file = resourceName.substr(0, resourceName.rfind('.'));
  size_t slash = file.find_last_of("\\/");
  return slash == AnsiString::npos ? file : file.substr(slash + 1);
}

}  // namespace

// Parses the whole text into a tree, or throws EReadError with the line of the first error;
// nothing is registered.
TResourceObject ParseFormResource(const AnsiString& text, const AnsiString& resourceName) {
  TParser parser(text, resourceName);
  return parser.ParseRoot();
}

// The class comes from the text's header, falling back to the resource name, so this never throws
// on damaged text.
void RegisterFormResource(const AnsiString& text, const AnsiString& resourceName) {
  RegisterFormResource(RootClassName(text, resourceName), text, resourceName);
}

void RegisterFormResource(const AnsiString& className, const AnsiString& text, const AnsiString& resourceName) {
  // The key ignores case. Registering a class again replaces its earlier resource, and the stored
  // className keeps the case it was given.
  Resources()[Upper(className)] = TFormResource{className, resourceName, text};
}

void UnregisterFormResource(const AnsiString& className) { Resources().erase(Upper(className)); }

// The pointer refers into the registry. UnregisterFormResource for that class makes it dangle, and
// a later registration replaces what it points to.
const TFormResource* FindFormResource(const AnsiString& className) {
  auto it = Resources().find(Upper(className));
  return it == Resources().end() ? nullptr : &it->second;
}

// Names are stored upper-cased, so FindDefined ignores case. A second registration for the same
// class and name replaces the first.
void RegisterDefinedProperty(const TMetaClass* cls, const AnsiString& name, TDefinedPropertyReader reader) {
  DefinedProperties()[TDefinedKey{cls, Upper(name)}] = std::move(reader);
}

// ---- The reader -----------------------------------------------------------------------

class TReader {
public:
  // Loaded is shared by all readers for one instance. It collects every component begun, so Loaded
  // can be called once per component after all resources are read.
  TReader(TComponent* root, std::vector<TComponent*>& loaded) : Root(root), Loaded(loaded) {}

  // expectedClass: the class the resource belongs to (the root or one of its ancestors).
  void ReadRoot(const TResourceObject& node, const AnsiString& resourceName, const AnsiString& expectedClass) {
    // The order matters. The root is marked as reading before its properties are set, and ReadBody
    // creates the children. References are resolved only once the whole tree exists, so a
    // reference may name a component declared further down.
    ResName = resourceName;
    if (!Same(node.ClassName, expectedClass))
      Fail(ResName, node.Line, "The resource describes " + node.ClassName + ", not " + expectedClass);
    Begin(Root);
    if (!node.Name.empty()) Guard(node.Line, [&] { Root->SetName(UniqueRootName(node.Name)); });
    ReadBody(Root, node);
    End(Root);
    ResolveFixups();
  }

private:
  // A second form of a class owned by the same owner gets "_1", "_2" … after its name.
  AnsiString UniqueRootName(const AnsiString& name) {
    // Example: if the owner already holds a different component named Form1, the names tried are
    // Form1_1, Form1_2 and so on. A name the root already holds is kept.
    TComponent* owner = Root->GetOwner();
    if (!owner) return name;
    AnsiString candidate = name;
    for (int i = 1;; ++i) {
      TComponent* other = owner->FindComponent(candidate);
      if (!other || other == Root) return candidate;
      candidate = name + "_" + std::to_string(i);
    }
  }

  // A reference to a component by name, recorded while reading and applied by ResolveFixups.
  struct TFixup {
    TObject* Instance;
    PPropInfo Prop;
    AnsiString Name;
    int Line;
  };

  template <class Fn>
  void Guard(int line, Fn&& fn) {
    try {
      fn();
    } catch (const EReadError& e) {
      if (e.Message.rfind(ResName + ", line ", 0) == 0) throw;
      Fail(ResName, line, e.Message);
    } catch (const Exception& e) {
      Fail(ResName, line, e.Message);
    }
  }

  // Marks c as loading and reading, and records it in Loaded only once, even when several
  // resources of an inheritance chain touch it. End removes only csReading, so csLoading stays on.
  void Begin(TComponent* c) {
    c->FComponentState.Include(csLoading);
    c->FComponentState.Include(csReading);
    if (std::find(Loaded.begin(), Loaded.end(), c) == Loaded.end()) Loaded.push_back(c);
  }
  void End(TComponent* c) {
    c->FComponentState.Exclude(csReading);
    // FixupTabList runs only after all of a windowed control's children have been read.
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->FixupTabList();
  }

  void ReadBody(TComponent* instance, const TResourceObject& node) {
    for (const TResourceProperty& p : node.Properties) ReadProperty(instance, p);
    for (const TResourceObject& child : node.Children) ReadChild(instance, child);
  }

  // A class named by one of the root's published fields takes precedence over the global GetClass
  // registry. When neither has the class, Fail throws.
  const TMetaClass* FindComponentClass(const TResourceObject& node) {
    for (const TPublishedField* f : GetPublishedFields(Root->ClassType()))
      if (Same(f->FieldClass->ClassName(), node.ClassName)) return f->FieldClass;
    if (const TMetaClass* c = GetClass(node.ClassName)) return c;
    Fail(ResName, node.Line, "Class " + node.ClassName + " not found");
  }

  void ReadChild(TComponent* parent, const TResourceObject& node) {
    TComponent* c = nullptr;
    // An inherited entry refers to a component that an ancestor resource already created. It is
    // looked up by name among the root's components and must be of the named class or a descendant
    // of it.
    if (node.Inherited) {
      c = Root->FindComponent(node.Name);
      if (!c)
        Fail(ResName, node.Line, "The ancestor has no component named " + node.Name);
      if (!Same(c->ClassName(), node.ClassName) && !c->ClassType()->InheritsFrom(FindComponentClass(node)))
        Fail(ResName, node.Line, node.Name + " is a " + c->ClassName() + ", not a " + node.ClassName);
      Begin(c);
    } else {
      // New components are always owned by the root, however deeply they nest, and parented to the
      // enclosing component. The name is set before the parent.
      const TMetaClass* cls = FindComponentClass(node);
      if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->Factory)
        Fail(ResName, node.Line, "Class " + node.ClassName + " is not a component that can be created");
      Guard(node.Line, [&] { c = CreateComponent(cls, Root); });
      Begin(c);
      if (!node.Name.empty()) {
        // When the root has a published field with this name, the created class must fit the
        // field's type.
        if (const TPublishedField* f = FindPublishedField(Root->ClassType(), node.Name); f && !c->InheritsFrom(f->FieldClass))
          Fail(ResName, node.Line, "The field " + node.Name + " holds a " + f->FieldClass->ClassName() + ", not a " + cls->ClassName());
        Guard(node.Line, [&] { c->SetName(node.Name); });
      }
      Guard(node.Line, [&] { c->SetParentComponent(parent); });
    }
    ReadBody(c, node);
    End(c);
  }

  // Example: "Font.Style" gets the Font object through its class-typed property, then sets Style
  // on that object. If the last name has no published property, a reader registered for the
  // target's class or an ancestor is used instead.
  void ReadProperty(TObject* instance, const TResourceProperty& p) {
    // Every segment but the last names an object property.
    TObject* target = instance;
    AnsiString path = p.Name;
    size_t start = 0;
    for (;;) {
      size_t dot = path.find('.', start);
      if (dot == AnsiString::npos) break;
      AnsiString segment = path.substr(start, dot - start);
      PPropInfo sp = GetPropInfo(target, segment);
      if (!sp || sp->Kind() != tkClass) Fail(ResName, p.Line, "Property " + path.substr(0, dot) + " does not exist");
      target = sp->GetObj(target);
      if (!target) Fail(ResName, p.Line, "Property " + path.substr(0, dot) + " is nil");
      start = dot + 1;
    }
    AnsiString name = path.substr(start);
    PPropInfo prop = GetPropInfo(target, name);
    if (!prop) {
      if (const TDefinedPropertyReader* defined = FindDefined(target->ClassType(), name)) {
        Guard(p.Line, [&] { (*defined)(target, p.Value); });
        return;
      }
      Fail(ResName, p.Line, "Property " + p.Name + " does not exist");
    }
    Guard(p.Line, [&] { Assign(target, prop, p); });
  }

  [[noreturn]] void Invalid(const TResourceProperty& p) {
    Fail(ResName, p.Line, "Invalid value for property " + p.Name);
  }

  void Assign(TObject* target, PPropInfo prop, const TResourceProperty& p) {
    const TResourceValue& v = p.Value;
    // Class-typed properties are allowed through even when read-only, because AssignObject can
    // fill the object in place, as with a list or a collection.
    if (!prop->IsWritable() && prop->Kind() != tkClass) Fail(ResName, p.Line, "Property " + p.Name + " is read-only");
    switch (prop->Kind()) {
      case tkInteger:
        // An integer property also accepts an identifier, if the property type has a registered
        // identifier-to-integer mapping that knows it.
        if (v.Kind == TResourceValue::vaInteger) {
          prop->SetOrd(target, v.Integer);
        } else if (v.Kind == TResourceValue::vaIdent) {
          int value = 0;
          TIdentToInt fn = FindIdentToInt(prop->PropType);
          if (!fn || !fn(v.Text, value)) Invalid(p);
          prop->SetOrd(target, value);
        } else {
          Invalid(p);
        }
        return;
      case tkChar:
        // A char property takes a one-character string or a code from 0 to 255, e.g. 'A' or 65.
        if (v.Kind == TResourceValue::vaString && v.Text.size() == 1)
          prop->SetOrd(target, static_cast<unsigned char>(v.Text[0]));
        else if (v.Kind == TResourceValue::vaInteger && v.Integer >= 0 && v.Integer <= 255)
          prop->SetOrd(target, v.Integer);
        else
          Invalid(p);
        return;
      case tkEnumeration: {
        if (v.Kind != TResourceValue::vaIdent) Invalid(p);
        int value = GetEnumValue(prop->PropType, v.Text);
        if (value < 0) Invalid(p);
        prop->SetOrd(target, value);
        return;
      }
      case tkSet: {
        if (v.Kind != TResourceValue::vaSet) Invalid(p);
        // Each element's ordinal sets one bit, so with ordinals 0 and 2, [a, c] writes 5. Ordinals
        // of 32 and above cannot be represented and are rejected.
        uint32_t bits = 0;
        for (const AnsiString& item : v.SetItems) {
          int value = GetEnumValue(prop->PropType->CompType, item);
          if (value < 0 || value >= 32) Invalid(p);
          bits |= uint32_t(1) << value;
        }
        prop->SetOrd(target, bits);
        return;
      }
      case tkFloat:
        if (v.Kind == TResourceValue::vaFloat)
          prop->SetFloat(target, v.Float);
        else if (v.Kind == TResourceValue::vaInteger)
          prop->SetFloat(target, static_cast<double>(v.Integer));
        else
          Invalid(p);
        return;
      case tkString:
        if (v.Kind != TResourceValue::vaString) Invalid(p);
        prop->SetStr(target, v.Text);
        return;
      case tkMethod: {
        if (v.Kind != TResourceValue::vaIdent) Invalid(p);
        // The handler must be a published method of the root with the same signature, and it is
        // bound to the root as its instance.
        const TPublishedMethod* m = FindPublishedMethod(Root->ClassType(), v.Text);
        if (!m) Fail(ResName, p.Line, "Method " + v.Text + " not found in " + Root->ClassName());
        if (*m->Code->Signature != *prop->PropType->Signature)
          Fail(ResName, p.Line, "Method " + v.Text + " does not match " + prop->PropType->Name);
        prop->SetMethod(target, TMethod{const_cast<TMethodCode*>(m->Code), m->Code->DataOf(Root)});
        return;
      }
      case tkClass:
        AssignObject(target, prop, p);
        return;
      case tkUnknown:
        Invalid(p);
    }
  }

  // An identifier is a component reference and is deferred to ResolveFixups, because the named
  // component may not exist yet; nil is set at once. Any other value fills the object the property
  // already holds: a list becomes its strings, a collection its items.
  void AssignObject(TObject* target, PPropInfo prop, const TResourceProperty& p) {
    const TResourceValue& v = p.Value;
    if (v.Kind == TResourceValue::vaIdent) {
      if (!prop->SetObj) Fail(ResName, p.Line, "Property " + p.Name + " is read-only");
      if (Same(v.Text, "nil")) {
        prop->SetObj(target, nullptr);
        return;
      }
      Fixups.push_back(TFixup{target, prop, v.Text, p.Line});
      return;
    }
    TObject* value = prop->GetObj(target);
    if (!value) Fail(ResName, p.Line, "Property " + p.Name + " is nil");
    if (v.Kind == TResourceValue::vaList) {
      if (auto* strings = dynamic_cast<TStrings*>(value)) {
        (*FindDefined(TStrings::StaticClass(), "Strings"))(strings, v);
        return;
      }
    }
    if (v.Kind == TResourceValue::vaCollection) {
      if (auto* collection = dynamic_cast<IStreamableCollection*>(value)) {
        // Existing items are cleared first. Then one item is added for each "item … end" block,
        // and its properties, dotted names included, are read like any others.
        collection->ClearItems();
        for (const auto& item : v.Items) {
          TPersistent* instance = collection->AddItem();
          for (const TResourceProperty& ip : item) ReadProperty(instance, ip);
        }
        return;
      }
    }
    Invalid(p);
  }

  // Runs after the whole tree has been read. A reference to the root's own name resolves to the
  // root; other names are searched among the components the root owns. The component found must
  // fit the property's class.
  void ResolveFixups() {
    for (const TFixup& f : Fixups) {
      AnsiString name = f.Name;
      // "Form1.Edit1" names a component of the root itself.
      if (size_t dot = name.find('.'); dot != AnsiString::npos) {
        if (!Same(name.substr(0, dot), Root->GetName())) Fail(ResName, f.Line, "Component " + f.Name + " not found");
        name = name.substr(dot + 1);
      }
      TComponent* c = Same(name, Root->GetName()) ? Root : Root->FindComponent(name);
      if (!c) Fail(ResName, f.Line, "Component " + f.Name + " not found");
      if (!c->InheritsFrom(f.Prop->PropType->ClassType))
        Fail(ResName, f.Line, f.Name + " is not a " + f.Prop->PropType->Name);
      Guard(f.Line, [&] { f.Prop->SetObj(f.Instance, c); });
    }
    Fixups.clear();
  }

  TComponent* Root;
  std::vector<TComponent*>& Loaded;
  AnsiString ResName;
  std::vector<TFixup> Fixups;
};

namespace {

// Calls Loaded in the order components were first begun: the root first, then its children
// depth-first as they appear.
void FinishLoading(std::vector<TComponent*>& loaded) {
  for (TComponent* c : loaded) c->Loaded();
}

}  // namespace

bool InitInheritedComponent(TComponent* instance, const TMetaClass* rootAncestor) {
  EnsureBuiltIns();
  // Collects the resources of the instance's class and its ancestors, up to but not including
  // rootAncestor. Inserting at the front puts the oldest ancestor first, so resources of derived
  // classes, read later, override its values. Returns false, having read nothing, when no class in
  // the chain has a resource.
  std::vector<const TFormResource*> chain;
  for (const TMetaClass* c = instance->ClassType(); c && c != rootAncestor; c = c->ClassParent())
    if (const TFormResource* r = FindFormResource(c->ClassName())) chain.insert(chain.begin(), r);
  if (chain.empty()) return false;
  std::vector<TComponent*> loaded;
  for (const TFormResource* r : chain) {
    // The resource names its own class; the instance reads it whatever its own class is.
    TResourceObject node = ParseFormResource(r->Text, r->ResourceName);
    // Each resource must name the class it was registered for, not the instance's own class.
    TReader(instance, loaded).ReadRoot(node, r->ResourceName, r->ClassName);
  }
  FinishLoading(loaded);
  return true;
}

// Reads one resource whose root must name root's own class, then calls Loaded on every component
// it touched.
void ReadComponentRes(TComponent* root, const AnsiString& text, const AnsiString& resourceName) {
  EnsureBuiltIns();
  std::vector<TComponent*> loaded;
  TResourceObject node = ParseFormResource(text, resourceName);
  TReader(root, loaded).ReadRoot(node, resourceName, root->ClassName());
  FinishLoading(loaded);
}
