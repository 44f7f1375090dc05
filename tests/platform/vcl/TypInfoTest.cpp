/*
 * Tests the published-property type information. TProbe publishes one property of each kind
 * through TAVO_PUBLISHED, and TProbeChild adds a property and a method, so lookups across the
 * class chain can be checked. The tests convert properties to and from text and Variants by dotted
 * path. They check error messages and that a failed write keeps the old value, and they look up
 * enum and set names. They also compare method references and reassign them through event
 * properties, and register, find and create classes by name. Probes are built with no owner on
 * each test's stack.
 */
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Declares TProbeMode with type information. Its three values are ordinals 0 to 2, which
// GetEnumName, GetEnumValue and text conversion rely on.
TAVO_ENUM(TProbeMode, pmIdle, pmBusy, pmDone)

// A component with one published property of every kind.
class TProbe : public TComponent {
  TAVO_CLASS(TProbe, TComponent)
public:
  // The probe owns Font. SetFont copies a given font into it with Assign and does not take the
  // pointer.
  explicit TProbe(TComponent* owner) : TComponent(owner), Font(std::make_unique<TFont>()) {}

  // Start values matter to the tests, for example Mode starts at pmIdle and Color at clWindow.
  int Count = 0;
  char Mark = 'a';
  TProbeMode Mode = pmIdle;
  bool Active = false;
  double Ratio = 0;
  AnsiString Title;
  TAnchors Anchors{akLeft};
  TColor Color = clWindow;
  TCursor Cursor = crDefault;
  std::unique_ptr<TFont> Font;
  TNotifyEvent OnNotify;
  TKeyPressEvent OnPress;

  TFont* GetFont() const { return Font.get(); }
  void SetFont(TFont* value) { Font->Assign(value); }
  // Has a getter only, so it is published as the read-only property Twice.
  int GetTwice() const { return Count * 2; }

  // Records which handler ran, so a test can tell the child's handler from the parent's.
  std::vector<std::string> Heard;
  void Notified(TObject*) { Heard.push_back("notified"); }
  // Uppercases the key through the reference: 'q' becomes 'Q', which shows the caller that the
  // OnPress handler ran.
  void Pressed(TObject*, char& key) { key = static_cast<char>(std::toupper(key)); }
};

// Takes TProbe's constructor and publishes Extra and ChildNotified on top of TProbe's list.
class TProbeChild : public TProbe {
  TAVO_CLASS(TProbeChild, TProbe)
public:
  using TProbe::TProbe;
  AnsiString Extra;
  void ChildNotified(TObject*) { Heard.push_back("child"); }
};

}  // namespace

// Registers TProbe's published members with member pointers for reading and writing. GetPropList
// lists an ancestor's properties before these.
TAVO_PUBLISHED(TProbe, TComponent) {
  P.Int("Count", &TProbe::Count, &TProbe::Count);
  P.Char("Mark", &TProbe::Mark, &TProbe::Mark);
  P.Enum("Mode", &TProbe::Mode, &TProbe::Mode);
  P.Bool("Active", &TProbe::Active, &TProbe::Active);
  P.Float("Ratio", &TProbe::Ratio, &TProbe::Ratio);
  P.Str("Title", &TProbe::Title, &TProbe::Title);
  P.Set("Anchors", &TProbe::Anchors, &TProbe::Anchors);
  // Color and Cursor are integers that carry the type names TColor and TCursor. That lets text
  // conversion read and write identifiers such as clRed and crHourGlass.
  P.Int("Color", &TProbe::Color, &TProbe::Color, "TColor");
  P.Int("Cursor", &TProbe::Cursor, &TProbe::Cursor, "TCursor");
  // Published as an object through a getter and the Assign-based setter, reachable by paths such
  // as Font.Name.
  P.Obj("Font", &TProbe::GetFont, &TProbe::SetFont);
  // Only a getter is given, so writing Twice raises "Property Twice is read-only".
  P.Int("Twice", &TProbe::GetTwice);
  P.Event("OnNotify", &TProbe::OnNotify);
  P.Event("OnPress", &TProbe::OnPress);
  // Methods are published by name for MethodAddress, MethodName and binding an event from text.
  P.Method("Notified", &TProbe::Notified);
  P.Method("Pressed", &TProbe::Pressed);
}

// Lists only TProbeChild's own members; lookups of inherited ones go on to TProbe.
TAVO_PUBLISHED(TProbeChild, TProbe) {
  P.Str("Extra", &TProbeChild::Extra, &TProbeChild::Extra);
  P.Method("ChildNotified", &TProbeChild::ChildNotified);
}

namespace {

// ---- Text and variant access, one row per kind --------------------------------------------

struct TPropCase {
  const char* Name;
  // Property name, or a dotted path through an object property such as Font.Name.
  const char* Path;
  const char* TextIn;
  const char* TextOut;
  // Quoted for strings, bare for numbers; null skips the Variant check, as for the String row.
  const char* ValueLiteral;  // GetPropValue, preferring strings
};

std::ostream& operator<<(std::ostream& os, const TPropCase& c) { return os << c.Name; }

// Worked rows: "$FFFFFFFF" is hex and, read as a 32-bit pattern, gives -1. " PMDONE " is trimmed,
// matched without case and read back as pmDone, and set text comes back without spaces. Enums and
// sets read as string Variants, while Char, colours and cursors read as numbers ('x' gives 120).
// "$00123456" is 0x123456, i.e. 1193046. Charset 136 comes back by its name.
const TPropCase PropCases[] = {
    {"Integer", "Count", "42", "42", "42"},
    {"NegativeHex", "Count", "$FFFFFFFF", "-1", "-1"},
    {"Char", "Mark", "x", "x", "120"},
    {"Enumeration", "Mode", "pmBusy", "pmBusy", "'pmBusy'"},
    {"EnumerationAnyCase", "Mode", " PMDONE ", "pmDone", "'pmDone'"},
    {"Boolean", "Active", "True", "True", "True"},
    {"Float", "Ratio", "0.125", "0.125", "0.125"},
    {"String", "Title", "基本选项", "基本选项", nullptr},
    {"Set", "Anchors", "[akTop, akRight]", "[akTop,akRight]", "'akTop,akRight'"},
    {"EmptySet", "Anchors", "[]", "[]", "''"},
    {"ColourIdentifier", "Color", "clRed", "clRed", "255"},
    {"SystemColour", "Color", "clBtnFace", "clBtnFace", "-2147483633"},
    {"ColourNumber", "Color", "$00123456", "1193046", "1193046"},
    {"CursorIdentifier", "Cursor", "crHourGlass", "crHourGlass", "-11"},
    {"PathString", "Font.Name", "Tahoma", "Tahoma", "'Tahoma'"},
    {"PathCharset", "Font.Charset", "GB2312_CHARSET", "GB2312_CHARSET", "134"},
    {"PathCharsetNumber", "Font.Charset", "136", "CHINESEBIG5_CHARSET", "136"},
    {"PathSet", "Font.Style", "[fsBold,fsItalic]", "[fsBold,fsItalic]", "'fsBold,fsItalic'"},
};

// Each test gets a fresh probe with no owner.
class TPropTextTest : public testing::TestWithParam<TPropCase> {
protected:
  TProbe Probe{nullptr};
};

TEST_P(TPropTextTest, TextRoundTrip) {
  const TPropCase& c = GetParam();
  SetPropTextByPath(&Probe, c.Path, c.TextIn);
  EXPECT_EQ(GetPropTextByPath(&Probe, c.Path), c.TextOut);
  if (c.ValueLiteral) {
    EXPECT_EQ(VarToLiteral(GetPropValueByPath(&Probe, c.Path)), c.ValueLiteral);
  }
}

// Writes the text as a string Variant, which must parse as the text path does. The value read back
// may be a number (colours, Char), yet writing it again must leave the same text.
TEST_P(TPropTextTest, VariantRoundTrip) {
  const TPropCase& c = GetParam();
  SetPropValueByPath(&Probe, c.Path, Variant(AnsiString(c.TextIn)));
  EXPECT_EQ(GetPropTextByPath(&Probe, c.Path), c.TextOut);
  // What was read can be written back unchanged.
  Variant read = GetPropValueByPath(&Probe, c.Path);
  SetPropValueByPath(&Probe, c.Path, read);
  EXPECT_EQ(GetPropTextByPath(&Probe, c.Path), c.TextOut);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TPropTextTest, testing::ValuesIn(PropCases),
                         CaseName);

// ---- Errors -------------------------------------------------------------------------------

struct TPropErrorCase {
  const char* Name;
  const char* Path;
  const char* Text;
  // Exact message expected on the EPropertyError.
  const char* Message;
};

std::ostream& operator<<(std::ostream& os, const TPropErrorCase& c) { return os << c.Name; }

// A misspelt segment after a valid object property reports the whole path. Bad enum names,
// numbers, colours and chars give the generic "Invalid property value", while a bad set element is
// named in the message.
const TPropErrorCase PropErrorCases[] = {
    {"UnknownProperty", "Colour", "1", "Property Colour does not exist"},
    {"UnknownPathSegment", "Font.Nmae", "x", "Property Font.Nmae does not exist"},
    {"ReadOnly", "Twice", "4", "Property Twice is read-only"},
    {"UnknownEnumName", "Mode", "pmSleeping", "Invalid property value"},
    {"UnknownSetElement", "Anchors", "[akTop,akMiddle]", "Invalid property element: akMiddle"},
    {"NotANumber", "Count", "12a", "Invalid property value"},
    {"UnknownColour", "Color", "clNope", "Invalid property value"},
    {"LongChar", "Mark", "xy", "Invalid property value"},
    {"ObjectByText", "Font", "x", "Invalid property type: TFont"},
};

class TPropErrorTest : public testing::TestWithParam<TPropErrorCase> {};

// Count and Mode are first set away from their start values, so a failed write that reset them
// would show. FAIL is reached only if no exception was thrown.
TEST_P(TPropErrorTest, RaisesAndKeepsTheValue) {
  const TPropErrorCase& c = GetParam();
  TProbe probe(nullptr);
  probe.Count = 7;
  probe.Mode = pmBusy;
  try {
    SetPropTextByPath(&probe, c.Path, c.Text);
    FAIL() << "no error";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message, c.Message);
  }
  EXPECT_EQ(probe.Count, 7);
  EXPECT_EQ(probe.Mode, pmBusy);
}

INSTANTIATE_TEST_SUITE_P(Errors, TPropErrorTest, testing::ValuesIn(PropErrorCases),
                         CaseName);

// Typed accessors check the property's kind. A string read of an integer, an ordinal write to a
// string and an object read of an integer all raise, as does an ordinal past the enum's last
// value, 2.
TEST(TypInfoTest, AccessThroughTheWrongKindRaises) {
  TProbe probe(nullptr);
  EXPECT_THROW(GetStrProp(&probe, "Count"), EPropertyError);
  EXPECT_THROW(SetOrdProp(&probe, "Title", 1), EPropertyError);
  EXPECT_THROW(SetOrdProp(&probe, "Mode", 3), EPropertyError);  // past the last value
  EXPECT_THROW(GetObjectProp(&probe, "Count"), EPropertyError);
}

// ---- Lookups ------------------------------------------------------------------------------

TEST(TypInfoTest, EnumNamesBothWays) {
  const TTypeInfo* mode = TypeInfo<TProbeMode>();
  EXPECT_EQ(mode->Name, "TProbeMode");
  EXPECT_EQ(GetEnumName(mode, 2), "pmDone");
  // An ordinal out of range gives an empty name. Name lookup ignores case ("PMBUSY" is 1) but does
  // not accept extra characters, giving -1.
  EXPECT_EQ(GetEnumName(mode, 3), "");
  EXPECT_EQ(GetEnumValue(mode, "PMBUSY"), 1);
  EXPECT_EQ(GetEnumValue(mode, "pmBusyx"), -1);
  // bool is handled as an enumeration with False and True, and lookup ignores case.
  const TTypeInfo* boolean = TypeInfo<bool>();
  EXPECT_EQ(GetEnumName(boolean, 1), "True");
  EXPECT_EQ(GetEnumValue(boolean, "false"), 0);
  EXPECT_EQ(GetEnumName(TypeInfo<TAlign>(), alClient), "alClient");
  // SetToString takes the set's bit mask and lists the members in brackets without spaces.
  EXPECT_EQ(SetToString(TypeInfo<TShiftState>(), TShiftState{ssShift, ssCtrl}.Bits()), "[ssShift,ssCtrl]");
}

TEST(TypInfoTest, LookupIsCaseInsensitiveAndWalksTheClassChain) {
  TProbeChild child(nullptr);
  // Names match without case, and Owner reports the class that published the property: count comes
  // from TProbe, EXTRA from TProbeChild.
  EXPECT_EQ(GetPropInfo(&child, "count")->Owner, TProbe::StaticClass());
  EXPECT_EQ(GetPropInfo(&child, "EXTRA")->Owner, TProbeChild::StaticClass());
  // Name is published by an ancestor; Owner is not published.
  EXPECT_TRUE(IsPublishedProp(&child, "Name"));
  EXPECT_FALSE(IsPublishedProp(&child, "Owner"));
  // Holds at least Name, TProbe's properties and Extra, with ancestors first and the child's own
  // property last.
  TPropList list = GetPropList(&child);
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list.front()->Name, "Name");  // ancestors first
  EXPECT_EQ(list.back()->Name, "Extra");
}

TEST(TypInfoTest, ControlsPublishOnlyWhatTheirVclClassPublishes) {
  // The language files and the stored-layout check rely on these differences.
  TEdit edit(nullptr);
  TButton button(nullptr);
  TMemo memo(nullptr);
  EXPECT_TRUE(IsPublishedProp(&edit, "Text"));
  EXPECT_TRUE(IsPublishedProp(&edit, "ImeName"));
  EXPECT_FALSE(IsPublishedProp(&edit, "Caption"));
  EXPECT_TRUE(IsPublishedProp(&button, "Caption"));
  EXPECT_FALSE(IsPublishedProp(&button, "ImeName"));
  EXPECT_TRUE(IsPublishedProp(&memo, "Lines"));
  EXPECT_FALSE(IsPublishedProp(&memo, "Text"));
  // Property types carry the VCL type names: TBorderStyle, TStrings and TColor.
  EXPECT_EQ(GetPropInfo(&edit, "BorderStyle")->PropType->Name, "TBorderStyle");
  EXPECT_EQ(GetPropInfo(&memo, "Lines")->PropType->Name, "TStrings");
  EXPECT_EQ(GetPropInfo(&edit, "Color")->PropType->Name, "TColor");
}

// ---- Method references --------------------------------------------------------------------

TEST(MethodTest, BoundHandlersCompareByCodeAndData) {
  // Handlers are equal only when both code and object match. onA and onA2 are equal, while onB
  // shares the code but binds b.
  TProbe a(nullptr), b(nullptr);
  TNotifyEvent onA(&a, &TProbe::Notified);
  TNotifyEvent onA2(&a, &TProbe::Notified);
  TNotifyEvent onB(&b, &TProbe::Notified);
  EXPECT_EQ(onA, onA2);
  EXPECT_EQ(onA.Method.Code, onB.Method.Code);
  EXPECT_NE(onA, onB);
  // MethodAddress finds a method without regard to case, and MethodName gives back the published
  // spelling. Data holds the bound object.
  EXPECT_EQ(onA.Method.Code, a.MethodAddress("notified"));
  EXPECT_EQ(a.MethodName(onA.Method.Code), "Notified");
  EXPECT_EQ(onA.Method.Data, static_cast<void*>(&a));
}

// Saves child's OnNotify, which is bound to other, and swaps in child's ChildNotified through
// SetMethodProp. It calls the event, restores the saved handler and calls again. So child hears
// "child" once and other hears "notified" once.
TEST(MethodTest, SaveRestoreAndCallThroughProperties) {
  TProbeChild child(nullptr);
  TProbe other(nullptr);
  child.OnNotify = TNotifyEvent(&other, &TProbe::Notified);
  TMethod saved = GetMethodProp(&child, "OnNotify");
  SetMethodProp(&child, "OnNotify", TMethod{child.MethodAddress("ChildNotified"), &child});
  child.OnNotify(&child);
  SetMethodProp(&child, "OnNotify", saved);
  child.OnNotify(&child);
  EXPECT_EQ(child.Heard, std::vector<std::string>{"child"});
  EXPECT_EQ(other.Heard, std::vector<std::string>{"notified"});
  // An event's text is its method's published name. The bound object is not part of the text.
  EXPECT_EQ(GetPropText(&child, GetPropInfo(&child, "OnNotify")), "Notified");

  // Setting the text binds the named published method, and the uppercased key shows that Pressed
  // ran.
  SetPropText(&child, GetPropInfo(&child, "OnPress"), "Pressed");
  char key = 'q';
  child.OnPress(&child, key);
  EXPECT_EQ(key, 'Q');
}

// Pressed also takes a char&, so binding it to the TNotifyEvent property is refused and the event
// stays unassigned. A TNotifyEvent built directly from the same TMethod is accepted but raises
// EInvalidOperation when called.
TEST(MethodTest, AHandlerWithOtherParametersIsRefused) {
  TProbe probe(nullptr);
  TMethod press{probe.MethodAddress("Pressed"), &probe};
  EXPECT_THROW(SetMethodProp(&probe, "OnNotify", press), EPropertyError);
  EXPECT_FALSE(probe.OnNotify.Assigned());
  TNotifyEvent forged(press);
  EXPECT_THROW(forged(&probe), EInvalidOperation);
  EXPECT_EQ(probe.MethodAddress("NoSuchMethod"), nullptr);
}

// An unassigned event tests false, and calling it does nothing and does not throw.
TEST(MethodTest, UnassignedEventsDoNothing) {
  TNotifyEvent none;
  EXPECT_FALSE(none);
  none(nullptr);
}

// ---- Class registry -----------------------------------------------------------------------

TEST(ClassRegistryTest, RegisteredClassesAreFoundAndCreated) {
  // FindClass matches without case and raises EClassNotFound for an unknown name, where GetClass
  // returns null. TButton is found without being registered here.
  RegisterClass(TProbeChild::StaticClass());
  EXPECT_EQ(FindClass("tprobechild"), TProbeChild::StaticClass());
  EXPECT_EQ(GetClass("TButton"), TButton::StaticClass());
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  try {
    FindClass("TNoSuchClass");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message, "Class TNoSuchClass not found");
  }
  TComponent owner(nullptr);
  // CreateComponent builds the given class with the given owner. A class two levels above TControl
  // cannot be created this way and raises EComponentError.
  TComponent* c = CreateComponent(FindClass("TProbeChild"), &owner);
  EXPECT_EQ(c->ClassType(), TProbeChild::StaticClass());
  EXPECT_EQ(c->GetOwner(), &owner);
  EXPECT_THROW(CreateComponent(TControl::StaticClass()->ClassParent()->ClassParent(), &owner), EComponentError);
  // Unregistering removes the class again, so its name no longer resolves.
  UnRegisterClass(TProbeChild::StaticClass());
  EXPECT_EQ(GetClass("TProbeChild"), nullptr);
}

}  // namespace
