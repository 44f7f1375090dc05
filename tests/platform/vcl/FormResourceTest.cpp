/*
 * Checks that forms are built from textual form resources: the properties, child controls,
 * handlers, menu items and tab order must come out as the resource describes. A descendant form
 * must apply its ancestor's resource before its own. A streamed form must respond to simulated
 * keys and clicks. A table of faulty resources checks that each read error names the resource and
 * the line, and parser tests cover every value syntax and refuse nesting past a limit. Registry
 * tests check lookup by root class and that a damaged resource fails only when its form is
 * created.
 */
#include "platform/vcl/FormResource.h"
#include "tests/platform/vcl/TestForms.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using TLog = std::vector<std::string>;

// Form tests use Make and Driver from TFormFixtureBase. The error and registry tests build their
// own scripted driver for their scope instead.
class ResourceTest : public testing::Test, protected TFormFixtureBase {};

TEST_F(ResourceTest, TheBaseFormIsBuiltFromItsResource) {
  // The form's Log collects its events in order, and the menu click below must add "open" after
  // the existing "create" entry.
  auto* form = Make<TTestBaseForm>();
  EXPECT_EQ(form->GetName(), "TestBaseForm");
  EXPECT_EQ(form->GetCaption(), "基本选项");
  EXPECT_EQ(form->GetFont()->GetName(), "宋体");
  EXPECT_EQ(form->GetFont()->GetCharset(), GB2312_CHARSET);
  EXPECT_EQ(form->GetColor(), clBtnFace);
  EXPECT_TRUE(form->KeyPreview);
  // Bounds takes left, top, width and height, so the form spans x 10..410 and y 20..320.
  EXPECT_EQ(form->GetBoundsRect(), Bounds(10, 20, 400, 300));
  ASSERT_NE(form->edUser, nullptr);
  EXPECT_EQ(form->edUser->GetParent(), form);
  EXPECT_EQ(form->edUser->GetMaxLength(), 8);
  EXPECT_EQ(form->edPassword->GetPasswordChar(), '*');
  EXPECT_EQ(form->chkRemember->GetCaption(), "Remember me");
  EXPECT_EQ(form->btnCancel->GetCaption(), "取消");
  EXPECT_EQ(form->btnCancel->ModalResult, mrCancel);
  EXPECT_TRUE(form->btnOk->GetDefault());
  // FocusControl refers to another component in the same resource, and it must resolve to the very
  // edUser instance that the field holds.
  EXPECT_EQ(form->lblUser->GetFocusControl(), form->edUser);
  EXPECT_EQ(form->lblUser->GetCaption(), "用户:");
  // Children follow the form's font unless their resource gives their own.
  EXPECT_EQ(form->edUser->GetFont()->GetName(), "宋体");
  ASSERT_EQ(form->muFile->GetItems()->GetCount(), 1);
  TMenuItem* open = form->muFile->GetItems()->GetItem(0);
  EXPECT_EQ(ShortCutToText(open->ShortCut), "Ctrl+O");
  // Clicking the item runs the handler bound from the resource, so Log grows by exactly one entry.
  open->Click();
  EXPECT_EQ(form->Log, (TLog{"create", "open"}));
}

TEST_F(ResourceTest, ComponentsAreCreatedInResourceOrderAndLoadedOnce) {
  auto* form = Make<TTestBaseForm>();
  std::string order;
  // This builds a space-separated list of names. miOpen comes after muFile, so items nested in a
  // menu appear among the form's components in resource order.
  for (TComponent* c : form->Components()) order += (order.empty() ? "" : " ") + c->GetName();
  EXPECT_EQ(order, "lblUser edUser edPassword chkRemember btnOk btnCancel muFile miOpen");
  // LoadedCalls must stay at 1; the child test checks that streaming a second, descendant resource
  // does not raise it.
  EXPECT_EQ(form->LoadedCalls, 1);
  EXPECT_TRUE(form->LoadingDuringLoaded);
  EXPECT_TRUE(form->FieldsBoundAtCreate);
  // Once creation returns, no component may still carry csLoading or csReading; the component's
  // name is streamed so a failure shows which one.
  for (TComponent* c : form->Components()) {
    EXPECT_FALSE(c->GetComponentState().Contains(csLoading)) << c->GetName();
    EXPECT_FALSE(c->GetComponentState().Contains(csReading)) << c->GetName();
  }
  // TabOrder values apply once the parent is read: edPassword comes before edUser.
  std::string tabs;
  // TabList holds windowed controls only, so the label and the menu entries never appear in it.
  for (TWinControl* c : form->TabList()) tabs += (tabs.empty() ? "" : " ") + c->GetName();
  EXPECT_EQ(tabs, "edPassword edUser chkRemember btnOk btnCancel");
}

TEST_F(ResourceTest, TheDescendantStreamsItsAncestorsResourceFirst) {
  auto* form = Make<TTestChildForm>();
  EXPECT_EQ(form->GetName(), "TestChildForm");
  EXPECT_EQ(form->GetCaption(), "Child");
  // The child resource overrides Height, while Width keeps the ancestor's value.
  EXPECT_EQ(form->GetHeight(), 340);
  EXPECT_EQ(form->GetWidth(), 400);              // from the ancestor
  EXPECT_EQ(form->edUser->GetMaxLength(), 10);   // overridden
  EXPECT_EQ(form->edUser->GetText(), "guest");
  EXPECT_EQ(form->edPassword->GetPasswordChar(), '*');
  // PopupMenu in the child resource refers to a component declared by the ancestor, so the
  // ancestor's components must exist before the child's references are resolved.
  EXPECT_EQ(form->GetPopupMenu(), form->muFile);
  EXPECT_EQ(form->LoadedCalls, 1);
  ASSERT_NE(form->grpOptions, nullptr);
  // The group box and its radio buttons come only from the child resource, and rbDaily must be
  // parented to the group.
  EXPECT_EQ(form->rbDaily->GetParent(), form->grpOptions);
  EXPECT_TRUE(form->rbDaily->GetChecked());
  EXPECT_EQ(form->memNotes->GetLines()->Count(), 2);
  EXPECT_EQ(form->memNotes->GetLines()->Get(1), "second");
  EXPECT_EQ(form->cboKind->GetItemIndex(), 1);
  EXPECT_EQ(form->cboKind->GetText(), "beta");
  // The descendant's handler replaced the ancestor's.
  EXPECT_FALSE(ClickControl(form->btnOk));  // nobody clicks on a form that is not shown
  // Only after Show does the click go through; it runs the child's handler and leaves ModalResult
  // at mrOk.
  form->Show();
  ClickControl(form->btnOk);
  EXPECT_EQ(form->Log.back(), "child.ok");
  EXPECT_EQ(form->ModalResult, mrOk);
}

TEST_F(ResourceTest, EventsAreBoundToTheRootsPublishedMethods) {
  auto* form = Make<TTestBaseForm>();
  // An OnClick method value pairs a code address with an object. Code must be the published
  // btnOkClick, and Data must be the form that owns it.
  TMethod m = GetMethodProp(form->btnOk, "OnClick");
  EXPECT_EQ(m.Code, form->MethodAddress("btnOkClick"));
  EXPECT_EQ(m.Data, static_cast<void*>(form));
  // Read as text, a method property gives the name of the bound handler.
  EXPECT_EQ(GetPropText(form->edUser, GetPropInfo(form->edUser, "OnExit")), "edUserExit");
}

TEST_F(ResourceTest, AStreamedFormIsDrivenByKeysAndClicks) {
  auto* form = Make<TTestChildForm>();
  // The callback runs once the form named TTestChildForm goes modal, which is inside ShowModal
  // below; the callback must end the modal loop itself.
  Driver.OnModal("TTestChildForm", [](TCustomForm* f) {
    auto* login = static_cast<TTestChildForm*>(f);
    EXPECT_TRUE(login->edPassword->Focused());  // tab order 0
    // The tab moves focus to edUser, and entering it selects the text "guest".
    TypeText(login->edPassword, "secret\t");
    EXPECT_EQ(login->edUser->GetSelText(), "guest");
    // The typing replaces the selected "guest", so the field ends as "admin".
    TypeText(login->edUser, "admin\t");
    PressKey(VK_SPACE);                          // the check box
    PressKey(VK_TAB);
    PressKey(VK_TAB);
    PressKey(VK_TAB);                            // past OK and Cancel into the group
    EXPECT_TRUE(login->rbDaily->Focused());
    // Down moves the check from rbDaily to rbWeekly within the group.
    PressKey(VK_DOWN);
    PressKey(VK_TAB);
    EXPECT_TRUE(login->cboKind->Focused());
    // The combo starts on index 1 ("beta"), so Down moves it to "gamma".
    PressKey(VK_DOWN);
    PressKey(VK_TAB);
    // The memo held two lines. Typing "x" then Enter at the start splits off a new first line,
    // giving three lines with "x" first.
    TypeText(login->memNotes, "x\r");
    // Clicking OK closes the modal loop with mrOk, which ShowModal returns.
    ClickControl(login->btnOk);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(form->edPassword->GetText(), "secret");
  EXPECT_EQ(form->edUser->GetText(), "admin");
  EXPECT_TRUE(form->chkRemember->GetChecked());
  EXPECT_TRUE(form->rbWeekly->GetChecked());
  EXPECT_FALSE(form->rbDaily->GetChecked());
  EXPECT_EQ(form->cboKind->GetText(), "gamma");
  EXPECT_EQ(form->memNotes->GetLines()->Count(), 3);
  EXPECT_EQ(form->memNotes->GetLines()->Get(0), "x");
  // The form previewed the keys: Enter in the memo reached it as a character.
  EXPECT_NE(std::find(form->Log.begin(), form->Log.end(), "form.keypress:#13"), form->Log.end());
  EXPECT_NE(std::find(form->Log.begin(), form->Log.end(), "edUser.exit"), form->Log.end());
  EXPECT_EQ(form->Log.back(), "child.ok");
}

// ---- Faulty resources ---------------------------------------------------------------------

struct TBadResourceCase {
  // Name is the gtest case label, Text the whole resource, and Message the exact EReadError
  // message expected.
  const char* Name;
  const char* Text;
  const char* Message;
};

// Printing only the name keeps gtest's output for a failing parameter short.
std::ostream& operator<<(std::ostream& os, const TBadResourceCase& c) { return os << c.Name; }

const TBadResourceCase BadResourceCases[] = {
    {"UnknownProperty", "object Bad: TForm\n  Caption = 'x'\n  Colour = clRed\nend\n",
     "Bad.dfm, line 3: Property Colour does not exist"},
    {"UnknownClass", "object Bad: TForm\n  object edX: TNoSuchEdit\n  end\nend\n",
     "Bad.dfm, line 2: Class TNoSuchEdit not found"},
    {"UnknownHandler", "object Bad: TForm\n  object btnX: TButton\n    OnClick = btnXClick\n  end\nend\n",
     "Bad.dfm, line 3: Method btnXClick not found in TForm"},
    {"UnknownEnumValue", "object Bad: TForm\n  Position = poNowhere\nend\n",
     "Bad.dfm, line 2: Invalid value for property Position"},
    {"UnknownColour", "object Bad: TForm\n  Color = clNope\nend\n",
     "Bad.dfm, line 2: Invalid value for property Color"},
    {"StringForInteger", "object Bad: TForm\n  Width = '12'\nend\n",
     "Bad.dfm, line 2: Invalid value for property Width"},
    {"UnknownSubProperty", "object Bad: TForm\n  Font.Weight = 3\nend\n",
     "Bad.dfm, line 2: Property Font.Weight does not exist"},
    {"UnknownReference", "object Bad: TForm\n  ActiveControl = edGone\nend\n",
     "Bad.dfm, line 2: Component edGone not found"},
    {"MissingInheritedComponent", "object Bad: TForm\n  inherited edX: TEdit\n  end\nend\n",
     "Bad.dfm, line 2: The ancestor has no component named edX"},
    {"DuplicateName",
     "object Bad: TForm\n  object edX: TEdit\n  end\n  object edX: TEdit\n  end\nend\n",
     "Bad.dfm, line 4: A component named edX already exists"},
    {"MissingEnd", "object Bad: TForm\n  Caption = 'x'\n", "Bad.dfm, line 3: 'end' expected"},
    {"UnterminatedString", "object Bad: TForm\n  Caption = 'x\nend\n", "Bad.dfm, line 2: Unterminated string"},
    {"WrongRootClass", "object Bad: TButton\nend\n", "Bad.dfm, line 1: The resource describes TButton, not TForm"},
};

class BadResourceTest : public testing::TestWithParam<TBadResourceCase> {};

// There is no fixture, so the test installs its own driver for this scope before making a form.
TEST_P(BadResourceTest, NamesTheResourceAndLine) {
  TScriptedDriver driver;
  TUIDriverScope scope(&driver);
  // CreateNew gives a TForm without a resource, and ReadComponentRes then streams the case text
  // into it.
  auto* form = new TForm(Application, CreateNew);
  try {
    ReadComponentRes(form, GetParam().Text, "Bad.dfm");
    // Reaching this line means the faulty text was read without an error.
    ADD_FAILURE() << "accepted";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message, GetParam().Message);
  }
  // The form is freed on both paths, after the catch.
  form->Free();
}

INSTANTIATE_TEST_SUITE_P(Resources, BadResourceTest, testing::ValuesIn(BadResourceCases),
                         CaseName);

TEST(ResourceParserTest, ValuesOfEveryForm) {
  TResourceObject root = ParseFormResource(
      "object F: TForm\n"
      "  A = -12\n  B = $FF\n  C = 1.5E2\n  D = 'it''s'#13#10'ok'\n  E = [a, b]\n"
      "  F = ( 'x' 'y' 3 )\n  G = <\n    item\n      W = 1\n    end\n    item\n    end>\n"
      "  H = {\n    0102 0A\n    ff}\n  I.J = True\n"
      "  K = 'long' +\n    ' text'\nend\n",
      "P.dfm");
  // The ten properties are A to H, I.J and K; the G collection's inner W is not counted at the
  // root.
  ASSERT_EQ(root.Properties.size(), 10u);
  const auto& p = root.Properties;
  EXPECT_EQ(p[0].Value.Integer, -12);
  // A "$" prefix reads hexadecimal, so $FF gives 255.
  EXPECT_EQ(p[1].Value.Integer, 255);
  // 1.5E2 reads as 150.0.
  EXPECT_EQ(p[2].Value.Float, 150.0);
  // A doubled quote gives one quote, and #13#10 are character codes; adjacent quoted parts and
  // codes join into one string.
  EXPECT_EQ(p[3].Value.Text, "it's\r\nok");
  // Set items are kept as identifier strings, in the order written.
  EXPECT_EQ(p[4].Value.SetItems, (std::vector<AnsiString>{"a", "b"}));
  ASSERT_EQ(p[5].Value.List.size(), 3u);
  // A parenthesised list keeps values of mixed kinds: two strings, then the integer 3.
  EXPECT_EQ(p[5].Value.List[2].Integer, 3);
  // The collection has two items. The second has no properties but still counts.
  ASSERT_EQ(p[6].Value.Items.size(), 2u);
  EXPECT_EQ(p[6].Value.Items[0][0].Name, "W");
  // Braces hold hexadecimal bytes, and spaces, line breaks and letter case are ignored: 0102 0A ff
  // gives four bytes.
  EXPECT_EQ(p[7].Value.Text, AnsiString("\x01\x02\x0A\xFF"));
  // A dotted name stays one property name, and True is kept as an identifier, not a boolean.
  EXPECT_EQ(p[8].Name, "I.J");
  EXPECT_EQ(p[8].Value.Kind, TResourceValue::vaIdent);
  // "+" joins string parts across lines into one value.
  EXPECT_EQ(p[9].Value.Text, "long text");
  EXPECT_EQ(p[9].Line, 18);
}

// depth levels of objects, lists or collections around one value, one level a line.
std::string Nested(const std::string& kind, int depth) {
  std::string text = "object F: TForm\n";
  if (kind == "objects") {
    // Each level is one "object Oi: TPanel" line, and all the matching ends follow afterwards.
    for (int i = 0; i < depth; ++i) text += "object O" + std::to_string(i) + ": TPanel\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
  } else if (kind == "lists") {
    text += "A = \n";
    // Each opening bracket is on its own line, and all the closing brackets share one line after
    // the 1.
    for (int i = 0; i < depth; ++i) text += "(\n";
    text += "1";
    for (int i = 0; i < depth; ++i) text += ")";
    text += "\n";
  } else {
    text += "A = \n";
    // Each level takes two lines, "<item" and "A = ", so the collection kind reaches a given depth
    // at about twice the line of the others.
    for (int i = 0; i < depth; ++i) text += "<item\nA = \n";
    text += "1\n";
    for (int i = 0; i < depth; ++i) text += "end>\n";
  }
  // The last "end" closes the root object.
  return text + "end\n";
}

TEST(ResourceParserTest, DeepNestingIsRefusedWithTheResourceAndLine) {
  for (const std::string kind : {"objects", "lists", "collections"}) {
    SCOPED_TRACE(kind);
    // Sixty levels lie within the 200-level limit and must parse.
    EXPECT_NO_THROW(ParseFormResource(Nested(kind, 60), "Deep.dfm"));
    try {
      // With 30000 levels, the parse must stop when the limit is crossed rather than after reading
      // the whole text.
      ParseFormResource(Nested(kind, 30000), "Deep.dfm");
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message.rfind("Deep.dfm, line ", 0), 0u) << e.Message;
      EXPECT_NE(e.Message.find("Nesting deeper than 200 levels"), std::string::npos) << e.Message;
      // The prefix "Deep.dfm, line " is 15 characters, and stoi stops at the following colon.
      const int line = std::stoi(e.Message.substr(15));
      EXPECT_GT(line, 60);
      EXPECT_LT(line, 500);
    }
  }
}

TEST(ResourceRegistryTest, ResourcesAreRegisteredUnderTheirRootClass) {
  // Lookup ignores case, so the lowercase class name still finds TTestChildForm's resource.
  const TFormResource* r = FindFormResource("ttestchildform");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ResourceName, "TestChildForm.dfm");
  EXPECT_EQ(FindFormResource("TNoSuchForm"), nullptr);
}

}  // namespace

namespace {

// This form class gets no resource beyond the ones registered in the test below.
class TBrokenForm : public TForm {
  TAVO_CLASS(TBrokenForm, TForm)
public:
  using TForm::TForm;
};

}  // namespace

TAVO_CLASS_IMPL(TBrokenForm, TForm)

namespace {

TEST(ResourceRegistryTest, ADamagedResourceIsReportedWhenItsFormIsCreated) {
  // Registration happens while libraries load and must not fail there.
  RegisterFormResource("object Broken: TBrokenForm\n  Caption = 'x\nend\n", "Broken.dfm");
  // Text with no readable header is still registered; the lookup below finds it under the file
  // name without ".dfm".
  RegisterFormResource("garbage", "TfrmGarbage.dfm");
  EXPECT_NE(FindFormResource("TBrokenForm"), nullptr);
  EXPECT_NE(FindFormResource("TfrmGarbage"), nullptr);
  // The garbage entry is removed here, before any form could ask for it.
  UnregisterFormResource("TfrmGarbage");
  TScriptedDriver driver;
  TUIDriverScope scope(&driver);
  try {
    // The resource is only parsed now, so the unterminated string is reported at creation with its
    // resource and line.
    CreateComponent<TBrokenForm>(Application);
    ADD_FAILURE() << "created";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message, "Broken.dfm, line 2: Unterminated string");
  }
  UnregisterFormResource("TBrokenForm");
  // Without any resource such a form cannot be made either.
  EXPECT_THROW(CreateComponent<TBrokenForm>(Application), EResNotFound);
}

}  // namespace
