/*
 * Checks the standard controls (radio buttons, check boxes, buttons, combo boxes, list boxes,
 * memos and labels), the VCL-style inheritance of font, colour and hints, and which properties
 * each standard class publishes. Each StdCtrlsTest case starts from an event form that SetUp has
 * built and shown, and whose log it has emptied. Controls are added with Add and driven through
 * ClickControl, PressKey, TypeText or SelectByUser. The test then compares control state and the
 * "click:<name>" entries the form logged. Parameterised suites take their rows from constant case
 * tables, and each row streams only its Name.
 */
#include "tests/platform/vcl/TestForms.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using TLog = std::vector<std::string>;

// Fixture combining gtest with TFormFixtureBase. Controls are placed on the form it holds unless a
// test names another parent.
class StdCtrlsTest : public testing::Test, protected TFormFixtureBase {
protected:
  // Taking the log after Show throws away the events raised by creating and showing the form, so
  // each test's event counts start from nothing.
  void SetUp() override {
    Form = MakeEventForm();
    Form->Show();
    Form->TakeLog();
  }
  // Creates a control of type T with the given name through the form's own Add, on parent or on
  // the form itself when parent is null.
  template <class T>
  T* Add(const char* name, TWinControl* parent = nullptr) {
    return Form->Add<T>(parent ? parent : Form, name, 200);
  }
  // Set by SetUp before any test body runs.
  TEventForm* Form = nullptr;
};

// Two buttons share grpB and the third sits in grpA. The grpA button must stay checked when b is
// clicked, which shows that exclusivity holds per parent. The TakeLog before the click drops the
// clicks raised by the two SetChecked calls.
TEST_F(StdCtrlsTest, RadioButtonsOfOneParentAreExclusive) {
  auto* a = Add<TRadioButton>("rbA", Form->grpB);
  auto* b = Add<TRadioButton>("rbB", Form->grpB);
  auto* elsewhere = Add<TRadioButton>("rbC", Form->grpA);
  elsewhere->SetChecked(true);
  a->SetChecked(true);
  Form->TakeLog();
  EXPECT_TRUE(ClickControl(b));
  EXPECT_TRUE(b->GetChecked());
  EXPECT_FALSE(a->GetChecked());
  EXPECT_TRUE(elsewhere->GetChecked());
  // The tab stop moves with the check: b, now checked, has it and a has lost it, so Tab enters the
  // group at the current choice.
  EXPECT_TRUE(b->GetTabStop());
  EXPECT_FALSE(a->GetTabStop());
  // One click event: the newly checked button's.
  TLog log = Form->TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "click:rbB"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "click:rbA"), 0);
  // Clicking a checked button changes nothing.
  ClickControl(b);
  EXPECT_EQ(std::count(Form->Log.begin(), Form->Log.end(), "click:rbB"), 0);
}

// Pressing Down on the focused, checked button a moves focus to b and checks it, which unchecks a
// without any mouse click.
TEST_F(StdCtrlsTest, ArrowKeysMoveToAndCheckTheNextRadioButton) {
  auto* a = Add<TRadioButton>("rbA", Form->grpB);
  auto* b = Add<TRadioButton>("rbB", Form->grpB);
  a->SetChecked(true);
  a->SetFocus();
  PressKey(a, VK_DOWN);
  EXPECT_TRUE(b->Focused());
  EXPECT_TRUE(b->GetChecked());
  EXPECT_FALSE(a->GetChecked());
}

// One row of the check box table. With AllowGrayed each press steps unchecked, grayed, checked,
// then unchecked again; without it unchecked and checked alternate. Presses counts the clicks or
// Space presses applied to a fresh, unchecked box.
struct TCheckCase {
  const char* Name;
  bool AllowGrayed;
  int Presses;
  TCheckBoxState Expected;
};

// Streams only the row's Name, so gtest output for a failing parameter names the row.
std::ostream& operator<<(std::ostream& os, const TCheckCase& c) { return os << c.Name; }

// Worked example: ThenUnchecked makes three presses with graying allowed, unchecked → grayed →
// checked → unchecked, and so expects cbUnchecked.
const TCheckCase CheckCases[] = {
    {"OnceChecks", false, 1, cbChecked},
    {"TwiceUnchecks", false, 2, cbUnchecked},
    {"GrayedFirstWhenAllowed", true, 1, cbGrayed},
    {"ThenChecked", true, 2, cbChecked},
    {"ThenUnchecked", true, 3, cbUnchecked},
};

class CheckBoxTest : public StdCtrlsTest, public testing::WithParamInterface<TCheckCase> {};

// Runs each row twice, with mouse clicks and then with Space, on a new box each time. The two
// names keep the click entries of the passes apart.
TEST_P(CheckBoxTest, ClicksAndSpaceToggleThroughTheStates) {
  const TCheckCase& c = GetParam();
  for (bool bySpace : {false, true}) {
    auto* box = Add<TCheckBox>(bySpace ? "chkSpace" : "chkClick");
    box->AllowGrayed = c.AllowGrayed;
    // Drops the events from creating the box, so the count below sees only the presses.
    Form->TakeLog();
    for (int i = 0; i < c.Presses; ++i) {
      if (bySpace)
        PressKey(box, VK_SPACE);
      else
        ClickControl(box);
    }
    EXPECT_EQ(box->GetState(), c.Expected) << (bySpace ? "space" : "click");
    TLog log = Form->TakeLog();
    // Every press, Space included, raises exactly one click, so the count equals Presses.
    EXPECT_EQ(std::count(log.begin(), log.end(), "click:" + box->GetName()), c.Presses);
  }
}

INSTANTIATE_TEST_SUITE_P(States, CheckBoxTest, testing::ValuesIn(CheckCases),
                         CaseName);

// Setting Checked from code raises OnClick as a user click would, but only on a real change. The
// second SetChecked(true) adds nothing, so the log holds one entry.
TEST_F(StdCtrlsTest, CheckingInCodeRunsOnClickAsInTheVcl) {
  auto* box = Add<TCheckBox>("chk");
  Form->TakeLog();
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_EQ(Form->TakeLog(), TLog{"click:chk"});
  // A disabled check box refuses the click: ClickControl reports false and the box stays checked.
  box->SetEnabled(false);
  EXPECT_FALSE(ClickControl(box));
  EXPECT_TRUE(box->GetChecked());
}

// Clicking a button whose ModalResult is set copies that value to the form's ModalResult.
TEST_F(StdCtrlsTest, AButtonsModalResultBecomesTheFormsAndTheFormsCloseEndsItsModalLoop) {
  Form->btnGo->ModalResult = mrRetry;
  ClickControl(Form->btnGo);
  EXPECT_EQ(Form->ModalResult, mrRetry);
  auto* dialog = MakeEventForm();
  dialog->btnGo->ModalResult = mrYes;
  // Registers a callback that clicks btnGo on the modal form. ShowModal returning mrYes shows that
  // the button's ModalResult reached the form and ended its modal loop.
  Driver.OnModal("", [](TCustomForm* f) { ClickControl(static_cast<TEventForm*>(f)->btnGo); });
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  EXPECT_EQ(dialog->TakeLog().back(), "click:btnGo");
}

// ---- Combo boxes ----------------------------------------------------------------------------

struct TComboCase {
  const char* Name;
  // Decides how SetText is handled: csDropDownList takes only a text matching an item, csDropDown
  // keeps any text.
  TComboBoxStyle Style;
  const char* SetText;
  // Item index expected after SetText; -1 means no item is selected.
  int ExpectedIndex;
  const char* ExpectedText;
};

std::ostream& operator<<(std::ostream& os, const TComboCase& c) { return os << c.Name; }

// Matching ignores case, and a list-style combo then shows the item's own spelling: "BETA" selects
// index 1 and reads back "beta". An unmatched text in a list combo clears both index and text
// rather than keeping "alpha".
const TComboCase ComboCases[] = {
    {"ListSelectsTheMatchingItem", csDropDownList, "BETA", 1, "beta"},
    {"ListRefusesOtherTexts", csDropDownList, "delta", -1, ""},
    {"EditableKeepsAnyText", csDropDown, "delta", -1, "delta"},
    {"EditableFindsAnItem", csDropDown, "gamma", 2, "gamma"},
};

class ComboTest : public StdCtrlsTest, public testing::WithParamInterface<TComboCase> {};

// Every row starts with "alpha" selected, so each row also shows what SetText does to an existing
// selection.
TEST_P(ComboTest, TextAndItemIndexFollowEachOther) {
  const TComboCase& c = GetParam();
  auto* combo = Add<TComboBox>("cbo");
  combo->SetStyle(c.Style);
  combo->GetItems()->SetCommaText("alpha,beta,gamma");
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->GetText(), "alpha");
  combo->SetText(c.SetText);
  EXPECT_EQ(combo->GetItemIndex(), c.ExpectedIndex);
  EXPECT_EQ(combo->GetText(), c.ExpectedText);
}

INSTANTIATE_TEST_SUITE_P(Styles, ComboTest, testing::ValuesIn(ComboCases),
                         CaseName);

// Derives from TObject so that TNotifyEvent can bind its member functions. Each handler appends
// its event's name, so order and count can be compared.
struct TComboListener : TObject {
  TLog Log;
  void Change(TObject*) { Log.push_back("change"); }
  void Select(TObject*) { Log.push_back("select"); }
};

TEST_F(StdCtrlsTest, AComboChangesOnlyThroughThePersonRaiseOnChange) {
  auto* combo = Add<TComboBox>("cbo");
  combo->SetStyle(csDropDownList);
  combo->GetItems()->SetCommaText("alpha,beta,gamma");
  TComboListener listener;
  combo->OnChange = TNotifyEvent(&listener, &TComboListener::Change);
  // A selection made by code raises no OnChange.
  combo->SetItemIndex(2);
  EXPECT_TRUE(listener.Log.empty());
  combo->SelectByUser(0);
  // Each user action logs one "change": SelectByUser(0) picks alpha, Down moves to beta and typing
  // "g" picks gamma, three entries in all.
  PressKey(combo, VK_DOWN);
  TypeText(combo, "g");
  EXPECT_EQ(combo->GetText(), "gamma");
  EXPECT_EQ(listener.Log, (TLog{"change", "change", "change"}));
  // OnSelect is bound only now. Because the log ends with "select", SelectByUser raises OnSelect
  // after its OnChange.
  combo->OnSelect = TNotifyEvent(&listener, &TComboListener::Select);
  combo->SelectByUser(1);
  EXPECT_EQ(listener.Log.back(), "select");
  // Clearing the items also drops the selection: the index becomes -1 and the text empty.
  combo->GetItems()->Clear();
  EXPECT_EQ(combo->GetItemIndex(), -1);
  EXPECT_EQ(combo->GetText(), "");
}

// No SetStyle call here, and the typed text is kept as typed. Each typed character is one change,
// so three characters give three OnChange calls. "abc" equals the second item, so the index ends
// at 1.
TEST_F(StdCtrlsTest, TypingIntoAnEditableComboRaisesOnChange) {
  auto* combo = Add<TComboBox>("cbo");
  combo->GetItems()->SetCommaText("ab,abc");
  TComboListener listener;
  combo->OnChange = TNotifyEvent(&listener, &TComboListener::Change);
  TypeText(combo, "abc");
  EXPECT_EQ(combo->GetText(), "abc");
  EXPECT_EQ(combo->GetItemIndex(), 1);
  EXPECT_EQ(listener.Log.size(), 3u);
}

// ---- List boxes -----------------------------------------------------------------------------

TEST_F(StdCtrlsTest, ListBoxSelection) {
  // In single-select mode, GetSelCount answers -1 while MultiSelect is off.
  auto* list = Add<TListBox>("lst");
  list->GetItems()->SetCommaText("a,b,c,d");
  list->SelectByUser(1);
  EXPECT_EQ(list->GetItemIndex(), 1);
  EXPECT_TRUE(list->GetSelected(1));
  EXPECT_EQ(list->GetSelCount(), -1);
  // Down moves both the index and the single selection from item 1 to item 2.
  PressKey(list, VK_DOWN);
  EXPECT_EQ(list->GetItemIndex(), 2);
  EXPECT_FALSE(list->GetSelected(1));
  // With MultiSelect, a plain selection of 0 selects only 0. Each Ctrl selection then toggles one
  // item: 2 on, 3 on, 2 off, leaving {0, 3}, so the count is 2.
  list->SetMultiSelect(true);
  list->SelectByUser(0);
  list->SelectByUser(2, {ssCtrl});
  list->SelectByUser(3, {ssCtrl});
  list->SelectByUser(2, {ssCtrl});
  EXPECT_EQ(list->GetSelCount(), 2);
  EXPECT_TRUE(list->GetSelected(0));
  EXPECT_TRUE(list->GetSelected(3));
  // Shift selects the range from the last clicked item, and only that.
  list->SelectByUser(1, {ssShift});
  // The anchor is item 2, the last Ctrl-clicked item even though that click deselected it. Shift
  // on 1 therefore selects 1..2 and clears 0 and 3, giving a count of 2.
  EXPECT_EQ(list->GetSelCount(), 2);
  EXPECT_TRUE(list->GetSelected(1));
  EXPECT_FALSE(list->GetSelected(0));
  // There are four items, so index 4 is past the end and raises EListError.
  EXPECT_THROW(list->GetSelected(4), EListError);
  // Seven user actions since SetUp took the log, each logging one click: two before MultiSelect
  // (SelectByUser, Down) and five after.
  EXPECT_EQ(std::count(Form->Log.begin(), Form->Log.end(), "click:lst"), 7);
}

// ---- Memos ----------------------------------------------------------------------------------

struct TMemoCase {
  const char* Name;
  const char* Text;
  // Expected number of lines after SetText.
  int Count;
  // Expected last line, or null to skip that check, as for the Empty row.
  const char* LastLine;
};

std::ostream& operator<<(std::ostream& os, const TMemoCase& c) { return os << c.Name; }

// CRLF separates lines and a trailing break adds no line. Two breaks at the end leave one empty
// last line: "one\r\n\r\n" gives "one" and "".
const TMemoCase MemoCases[] = {
    {"Empty", "", 0, nullptr},
    {"OneLine", "one", 1, "one"},
    {"TrailingBreakIsNoLine", "one\r\ntwo\r\n", 2, "two"},
    {"EmptyLinesInside", "one\r\n\r\nthree", 3, "three"},
    {"EmptyLastLineAfterTwoBreaks", "one\r\n\r\n", 2, ""},
};

class MemoTest : public StdCtrlsTest, public testing::WithParamInterface<TMemoCase> {};

TEST_P(MemoTest, LinesAreAViewOfTheText) {
  const TMemoCase& c = GetParam();
  auto* memo = Add<TMemo>("mem");
  memo->SetText(c.Text);
  TStrings* lines = memo->GetLines();
  ASSERT_EQ(lines->Count(), c.Count);
  if (c.LastLine) {
    EXPECT_EQ(lines->Get(c.Count - 1), c.LastLine);
  }
  lines->Add("added");
  EXPECT_EQ(lines->Get(lines->Count() - 1), "added");
  EXPECT_EQ(lines->Count(), c.Count + 1);
  lines->Delete(0);
  EXPECT_EQ(lines->Count(), c.Count);
}

INSTANTIATE_TEST_SUITE_P(Texts, MemoTest, testing::ValuesIn(MemoCases),
                         CaseName);

// A typed CR becomes a CRLF pair in the text. After "ab\rcd\r" the caret is on line index 2, after
// the last break, yet Lines counts 2 because a trailing break adds no line.
TEST_F(StdCtrlsTest, EnterInAMemoStartsANewLineAndTheCaretFollows) {
  auto* memo = Add<TMemo>("mem");
  TypeText(memo, "ab\rcd\r");
  EXPECT_EQ(memo->GetText(), "ab\r\ncd\r\n");
  EXPECT_EQ(memo->GetCaretPos().Y, 2);
  EXPECT_EQ(memo->GetLines()->Count(), 2);
  memo->GetLines()->Put(0, "xy");
  EXPECT_EQ(memo->GetText(), "xy\r\ncd\r\n");
  // With WantReturns off, Enter leaves the text unchanged.
  memo->WantReturns = false;
  PressKey(memo, VK_RETURN);
  EXPECT_EQ(memo->GetText(), "xy\r\ncd\r\n");
}

// ---- Labels ---------------------------------------------------------------------------------

TEST_F(StdCtrlsTest, AnAutoSizedLabelTakesTheSizeOfItsText) {
  auto* label = new TLabel(Form);
  label->SetParent(Form);
  label->GetFont()->SetHeight(-12);
  // The '&' marks an accelerator and is not drawn, so the auto-sized width and height equal the
  // extent of "Name" without it.
  label->SetCaption("&Name");
  int narrow = label->GetWidth();
  EXPECT_EQ(label->GetHeight(), label->GetCanvas()->TextHeight("Name"));
  EXPECT_EQ(narrow, label->GetCanvas()->TextWidth("Name"));
  label->SetCaption("名称名称");
  EXPECT_GT(label->GetWidth(), narrow);
  // Right-justified auto-sizing keeps the right edge. Shrinking the caption to "a" moves Left, not
  // Left + Width.
  label->SetAlignment(taRightJustify);
  int right = label->GetLeft() + label->GetWidth();
  label->SetCaption("a");
  EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
  // With AutoSize off the size no longer follows the caption, so a longer caption leaves the right
  // edge where it was.
  label->SetAutoSize(false);
  label->SetCaption("a much longer caption than before");
  EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);
}

}  // namespace

namespace {

TEST_F(StdCtrlsTest, FontColourAndHintsFollowTheParentUntilSetOwn) {
  auto* own = Add<TEdit>("edOwn", Form->grpA);
  // Giving a control its own font clears its ParentFont, so later changes to the parent's font do
  // not reach it.
  own->GetFont()->SetName("Tahoma");
  EXPECT_FALSE(own->GetParentFont());
  Form->GetFont()->SetName("宋体");
  Form->GetFont()->SetCharset(GB2312_CHARSET);
  EXPECT_EQ(Form->edA1->GetFont()->GetName(), "宋体");  // through grpA
  EXPECT_EQ(Form->edA1->GetFont()->GetCharset(), GB2312_CHARSET);
  EXPECT_TRUE(Form->edA1->GetParentFont());
  EXPECT_EQ(own->GetFont()->GetName(), "Tahoma");
  // Turning ParentFont back on takes the parent's current font at once.
  own->SetParentFont(true);
  EXPECT_EQ(own->GetFont()->GetName(), "宋体");

  // grpA follows the form's colour as soon as the form's colour changes.
  Form->grpA->SetParentColor(true);
  Form->SetColor(clRed);
  EXPECT_EQ(Form->grpA->GetColor(), clRed);
  EXPECT_EQ(Form->edA1->GetColor(), clWindow);  // edits keep their own colour

  // ShowHint spreads down until a control sets its own. After edB1 sets false, turning the form's
  // hints off and on again leaves edB1 false.
  Form->SetShowHint(true);
  EXPECT_TRUE(Form->edB1->GetShowHint());
  Form->edB1->SetShowHint(false);
  Form->SetShowHint(false);
  Form->SetShowHint(true);
  EXPECT_FALSE(Form->edB1->GetShowHint());
}

// Row: a standard class and one property it must publish.
struct TPublishedCase {
  const char* Name;
  const TMetaClass* Class;
  const char* Property;
};

std::ostream& operator<<(std::ostream& os, const TPublishedCase& c) { return os << c.Name; }

const TPublishedCase PublishedCases[] = {
    {"Label", TLabel::StaticClass(), "FocusControl"},      {"Edit", TEdit::StaticClass(), "PasswordChar"},
    {"Memo", TMemo::StaticClass(), "WantReturns"},         {"Button", TButton::StaticClass(), "ModalResult"},
    {"CheckBox", TCheckBox::StaticClass(), "AllowGrayed"}, {"Radio", TRadioButton::StaticClass(), "Checked"},
    {"GroupBox", TGroupBox::StaticClass(), "Caption"},     {"ComboBox", TComboBox::StaticClass(), "DropDownCount"},
    {"ListBox", TListBox::StaticClass(), "MultiSelect"},   {"Form", TForm::StaticClass(), "KeyPreview"},
    {"PopupMenu", TPopupMenu::StaticClass(), "AutoPopup"}, {"MenuItem", TMenuItem::StaticClass(), "ShortCut"},
};

// Uses plain TestWithParam without the form fixture, because only class metadata is inspected.
class PublishedTest : public testing::TestWithParam<TPublishedCase> {};

// Each class must be found in the registry under its own ClassName, and its property list must
// start with Name. The row's property must be published.
TEST_P(PublishedTest, StandardClassesAreRegisteredWithTheirProperties) {
  const TPublishedCase& c = GetParam();
  EXPECT_EQ(GetClass(c.Class->ClassName()), c.Class);
  TPropList list = GetPropList(c.Class);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front()->Name, "Name");
  EXPECT_TRUE(IsPublishedProp(c.Class, c.Property));
}

INSTANTIATE_TEST_SUITE_P(Classes, PublishedTest, testing::ValuesIn(PublishedCases),
                         CaseName);

}  // namespace
