/*
 * Exercises the radio button and radio group controls through the shared inputs fixture, which
 * adds named controls, drives clicks and keys, and records handlers in an event log. The button
 * tests cover unchecking siblings on one parent, the tab stop, keyboard accelerators, checking
 * without a click, the caption offset that follows the font size, and what gets painted. The group
 * tests cover how buttons are laid out in columns, how ItemIndex is limited and mirrored in the
 * buttons' checks, and how clicks and keys on a child button reach the group. The parameterised
 * suites draw their cases from constant tables and name each case in the test output.
 */
#include "module/controls/KvRadio.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/module/controls/InputsFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

// ---- Radio buttons --------------------------------------------------------------------------

class KvRadioButtonTest : public InputsTest {
protected:
  // Puts two of the module's buttons and one plain VCL radio button on a single 300 by 200 panel,
  // so all three are siblings, and routes every OnClick to the log, where each click appears as a
  // click:<name> entry.
  void SetUp() override {
    InputsTest::SetUp();
    Panel = Add<TPanel>(nullptr, "pnl");
    Panel->SetBounds(0, 0, 300, 200);
    First = Add<TKvRadioButton>(Panel, "rb1");
    Second = Add<TKvRadioButton>(Panel, "rb2");
    Plain = Add<TRadioButton>(Panel, "rbPlain");
    for (TControl* c : std::initializer_list<TControl*>{First, Second, Plain})
      c->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  TPanel* Panel = nullptr;
  TKvRadioButton* First = nullptr;
  TKvRadioButton* Second = nullptr;
  TRadioButton* Plain = nullptr;
};

// Plain is checked first and its click drained, so the expected log holds only the two module
// buttons; checking First then unchecks Second but not Plain, because only buttons of the module's
// own class count as siblings.
TEST_F(KvRadioButtonTest, CheckingUnchecksSiblingsOfItsOwnClassOnly) {
  Plain->SetChecked(true);
  Log.Take();
  Second->SetChecked(true);
  First->SetChecked(true);
  EXPECT_TRUE(First->GetChecked());
  EXPECT_FALSE(Second->GetChecked());
  EXPECT_TRUE(Plain->GetChecked());
  EXPECT_EQ(Log.Take(), (TLog{"click:rb2", "click:rb1"}));
  // The checked button is the tab stop.
  EXPECT_TRUE(First->GetTabStop());
  EXPECT_FALSE(Second->GetTabStop());
  // And the other way round: the VCL's radio button leaves ours alone.
  Plain->SetChecked(false);
  Plain->SetChecked(true);
  EXPECT_TRUE(First->GetChecked());
}

TEST_F(KvRadioButtonTest, ButtonsOfAnotherParentAreNotSiblings) {
  // A parentless button is not on the panel, so checking First must leave it checked.
  auto* elsewhere = Add<TKvRadioButton>(nullptr, "rbElsewhere");
  elsewhere->SetChecked(true);
  First->SetChecked(true);
  EXPECT_TRUE(elsewhere->GetChecked());
}

TEST_F(KvRadioButtonTest, CheckingUnchecksGroupButtonsOnTheSameParent) {
  // The group's item buttons sit on the group, so a module button placed directly on the group
  // treats them as siblings: checking it unchecks the group's second button, which ItemIndex 1 had
  // checked.
  auto* group = Add<TKvRadioGroup>(nullptr, "grp");
  group->GetItems()->Add("a");
  group->GetItems()->Add("b");
  group->SetItemIndex(1);
  auto* inside = Add<TKvRadioButton>(group, "rbInside");
  inside->SetChecked(true);
  EXPECT_FALSE(group->GetButton(1)->GetChecked());
}

TEST_F(KvRadioButtonTest, UserActionsCheckAndClick) {
  // A mouse click checks the button, focuses it and logs one click; clicking First again while it
  // is checked logs nothing, which is why the log below holds only two entries.
  EXPECT_TRUE(ClickControl(First));
  EXPECT_TRUE(First->GetChecked());
  EXPECT_TRUE(First->Focused());
  // Clicking a checked button changes nothing.
  EXPECT_TRUE(ClickControl(First));
  // Space on Second checks it and unchecks First, giving the second log entry.
  EXPECT_TRUE(PressKey(Second, VK_SPACE));
  EXPECT_TRUE(Second->GetChecked());
  EXPECT_FALSE(First->GetChecked());
  EXPECT_EQ(Log.Take(), (TLog{"click:rb1", "click:rb2"}));
  // The double click is passed on.
  First->OnDblClick = TNotifyEvent(&Log, &TEventLog::Notify);
  EXPECT_TRUE(DoubleClickControl(First));
  EXPECT_EQ(Log.Take(), (TLog{"click:rb1", "click:rb1"}));
}

TEST_F(KvRadioButtonTest, ClicksDisabledChecksSilently) {
  // With ClicksDisabled set, SetChecked still checks the button but OnClick does not run, so the
  // log stays empty.
  First->ClicksDisabled = true;
  First->SetChecked(true);
  EXPECT_TRUE(First->GetChecked());
  EXPECT_TRUE(Log.Take().empty());
}

TEST_F(KvRadioButtonTest, TheAcceleratorFocusesAndTheKeyboardFocusChecks) {
  Second->SetCaption("&Queue");
  ASSERT_FALSE(Second->Focused());
  // Alt+Q matches the marked letter in Second's caption, so the focus moves to Second, which is
  // checked as it gains the focus and logs one click.
  EXPECT_TRUE(PressKey('Q', {ssAlt}));
  EXPECT_TRUE(Second->Focused());
  EXPECT_TRUE(Second->GetChecked());
  EXPECT_EQ(Log.Take(), (TLog{"click:rb2"}));
  // "&&" marks no accelerator: the letter is nobody's, with Alt or typed on the button.
  First->SetCaption("&Up");
  Second->SetCaption("Q&&ueue");
  // Disabling First shows that a disabled button answers neither Alt+U nor a plain U typed on
  // Second: the focus stays on Second, First stays unchecked and nothing is logged.
  First->SetEnabled(false);
  PressKey('U', {ssAlt});
  PressKey(Second, 'U');
  EXPECT_TRUE(Second->Focused());
  EXPECT_FALSE(First->GetChecked());
  EXPECT_TRUE(Log.Take().empty());
  // The plain letter on the button reaches the one whose caption marks it.
  First->SetEnabled(true);
  // With First enabled again, U typed while Second has the focus moves the focus to First, which
  // is checked on arrival and logs one click.
  PressKey(Second, 'U');
  EXPECT_TRUE(First->Focused());
  EXPECT_TRUE(First->GetChecked());
  EXPECT_EQ(Log.Take(), (TLog{"click:rb1"}));
}

// One row of the caption offset table: a font size in points and the pixel offset of the caption
// expected for it.
struct OffsetCase {
  int Points;
  int Offset;
};

std::ostream& operator<<(std::ostream& os, const OffsetCase& c) { return os << c.Points << "pt"; }

// The pairs mark the first and last size of each step, for instance 9 and 15 points both give 19
// while 16 gives 20; 0 points and every size above 80 give 44.
const OffsetCase OffsetCases[] = {
    {0, 44},  {1, 17},  {8, 17},  {9, 19},  {15, 19}, {16, 20}, {17, 20}, {18, 21}, {23, 21}, {24, 23}, {29, 23},
    {30, 25}, {35, 25}, {36, 27}, {41, 27}, {42, 29}, {43, 29}, {44, 31}, {60, 31}, {61, 39}, {80, 39}, {81, 44},
};

class KvRadioOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(KvRadioOffsetTest, TheCaptionOffsetFollowsTheFontSize) {
  // CaptionOffset is static, so no control or fixture is needed.
  EXPECT_EQ(TKvRadioButton::CaptionOffset(GetParam().Points), GetParam().Offset);
}

INSTANTIATE_TEST_SUITE_P(Sizes, KvRadioOffsetTest, testing::ValuesIn(OffsetCases),
                         [](const auto& info) { return std::to_string(info.param.Points) + "pt"; });

// One paint case: the font height in pixels, given negative as the VCL's Font Height, the
// alignment, and the expected x positions of the first character cell and of the 12-pixel round
// box.
struct PaintCase {
  const char* Name;
  int FontHeight;
  TAlignment Alignment;
  int CaptionLeft;   // where the first character's box starts
  int BoxLeft;       // the round box's left edge
};

std::ostream& operator<<(std::ostream& os, const PaintCase& c) { return os << c.Name; }

// 8 points (11 pixels) put the caption at 17, 24 points (32 pixels) at 23.
const PaintCase PaintCases[] = {
    {"SmallFont", -11, taRightJustify, 17, 0},
    {"LargeFont", -32, taRightJustify, 23, 0},
    {"BoxOnTheRight", -11, taLeftJustify, 0, 113 - 12},
};

// Reuses the button fixture so First is already on the shown panel. In BoxOnTheRight, left
// justification puts the caption at 0 and the 12-pixel box against the right edge of the 113-pixel
// button, at 113 − 12 = 101.
class KvRadioPaintTest : public KvRadioButtonTest, public testing::WithParamInterface<PaintCase> {};

TEST_P(KvRadioPaintTest, TheCaptionIsPaintedFromItsOffsetInTheOwnFont) {
  const PaintCase& c = GetParam();
  First->SetBounds(0, 0, 113, 40);
  First->GetFont()->SetHeight(c.FontHeight);
  First->GetFont()->SetColor(clRed);
  First->SetAlignment(c.Alignment);
  First->SetCaption("Ab");
  First->SetChecked(true);
  First->Repaint();
  TCanvas* canvas = First->GetCanvas();
  // For the -11 cases the cell is 11 pixels, textTop is (40 − 11) / 2 = 14 and the sampled row is
  // 14 + 5 = 19, through the middle of the characters.
  const int cell = -c.FontHeight;
  const int textTop = (40 - cell) / 2;
  const int middle = textTop + cell / 2;
  // Two characters in red from the offset on, the first box starting one pixel in.
  EXPECT_EQ(InkRuns(canvas, middle, 0, 113, clRed), 2);
  EXPECT_EQ(canvas->GetPixels(c.CaptionLeft + 1, middle), clRed);
  EXPECT_NE(canvas->GetPixels(c.CaptionLeft, middle), clRed);
  // The round box stays, with its dot.
  const int boxTop = (40 - 12) / 2;
  EXPECT_EQ(canvas->GetPixels(c.BoxLeft + 4, boxTop), ColorToRGB(clBtnShadow));
  EXPECT_EQ(canvas->GetPixels(c.BoxLeft + 5, boxTop + 5), ColorToRGB(clWindowText));
}

INSTANTIATE_TEST_SUITE_P(Looks, KvRadioPaintTest, testing::ValuesIn(PaintCases),
                         CaseName);

TEST_F(KvRadioButtonTest, ADisabledButtonPaintsGreyAndUnchecked) {
  First->SetCaption("Ab");
  First->SetEnabled(false);
  First->Repaint();
  TCanvas* canvas = First->GetCanvas();
  // The disabled look: two grey runs from x 17 on, and the face colour where the dot would be at
  // (5, 7), since the box starts 2 pixels down.
  EXPECT_EQ(MostInkRuns(canvas, Rect(17, 0, 113, 17), clGrayText), 2);
  EXPECT_EQ(canvas->GetPixels(5, 2 + 5), ColorToRGB(clBtnFace));
  // The repaint after disabling leaves nothing invalidated, so the invalidation seen after
  // enabling comes from the enabling itself.
  EXPECT_FALSE(First->IsInvalidated());
  First->SetEnabled(true);
  EXPECT_TRUE(First->IsInvalidated());
}

// ---- Radio group ----------------------------------------------------------------------------

class KvRadioGroupTest : public InputsTest {
protected:
  // A fixed 11-pixel font makes the layout numbers below exact; the group's OnClick is logged as
  // click:grp.
  void SetUp() override {
    InputsTest::SetUp();
    Group = Add<TKvRadioGroup>(nullptr, "grp");
    Group->GetFont()->SetHeight(-11);
    Group->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  // Replaces every line with Item0, Item1 and so on, inside one BeginUpdate and EndUpdate bracket.
  void SetItems(int count) {
    Group->GetItems()->BeginUpdate();
    Group->GetItems()->Clear();
    for (int i = 0; i < count; ++i) Group->GetItems()->Add("Item" + std::to_string(i));
    Group->GetItems()->EndUpdate();
  }
  // Renders the buttons' check states as one character each, X for checked and - otherwise, so -X-
  // means only the middle button is checked.
  std::string Checks() const {
    std::string s;
    for (int i = 0; i < Group->GetButtonCount(); ++i) s += Group->GetButton(i)->GetChecked() ? 'X' : '-';
    return s;
  }
  TKvRadioGroup* Group = nullptr;
};

// Index picks the button whose bounds are compared with Expected; RightToLeft sets the group's
// BiDiMode.
struct LayoutCase {
  const char* Name;
  int Items;
  int Columns;
  int Width;
  int Height;
  bool RightToLeft;
  int Index;
  TRect Expected;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.Name; }

// With an 11-pixel font: rows = ⌈items / columns⌉, width = (W − 10) / columns,
// height = (H − 16) / rows, top = half the remainder + 12.
const LayoutCase LayoutCases[] = {
    {"ThreeInOneColumn", 3, 1, 185, 105, false, 2, Bounds(8, 71, 175, 29)},
    {"FiveInTwoColumnsFirstOfSecond", 5, 2, 185, 105, false, 3, Bounds(95, 13, 87, 29)},
    {"FiveInTwoColumnsLast", 5, 2, 185, 105, false, 4, Bounds(95, 42, 87, 29)},
    {"FourInThreeColumns", 4, 3, 185, 105, false, 3, Bounds(66, 56, 58, 44)},
    {"ColumnsLimitedToSixteen", 2, 20, 185, 105, false, 1, Bounds(18, 12, 10, 89)},
    {"SevenInTwoColumnsWide", 7, 2, 200, 150, false, 6, Bounds(103, 79, 95, 33)},
    {"RightToLeftMirrors", 5, 2, 185, 105, true, 3, Bounds(3, 13, 87, 29)},
    {"RightToLeftFirst", 5, 2, 185, 105, true, 0, Bounds(90, 13, 87, 29)},
};

// Worked example, FiveInTwoColumnsFirstOfSecond: rows = 3, width = (185 − 10) / 2 = 87, height =
// (105 − 16) / 3 = 29 remainder 2, top = 1 + 12 = 13; item 3 is the first of the second column, so
// left = 8 + 87 = 95 and top = 13.
class KvRadioGroupLayoutTest : public KvRadioGroupTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(KvRadioGroupLayoutTest, ButtonsFillColumnsTopToBottom) {
  const LayoutCase& c = GetParam();
  Group->SetBounds(0, 0, c.Width, c.Height);
  // Mirrored, the same button's left becomes 185 − 95 − 87 = 3, and item 0 moves from 8 to 185 − 8
  // − 87 = 90.
  if (c.RightToLeft) Group->BiDiMode = bdRightToLeft;
  // ColumnsLimitedToSixteen asks for 20 columns but gets 16: width = 175 / 16 = 10, so item 1 sits
  // at 8 + 10 = 18 in a single row of height 89.
  Group->SetColumns(c.Columns);
  SetItems(c.Items);
  ASSERT_EQ(Group->GetButtonCount(), c.Items);
  EXPECT_EQ(Group->GetButton(c.Index)->GetBoundsRect(), c.Expected);
  EXPECT_TRUE(Group->GetButton(c.Index)->GetVisible());
}

INSTANTIATE_TEST_SUITE_P(Layouts, KvRadioGroupLayoutTest, testing::ValuesIn(LayoutCases),
                         CaseName);

TEST_F(KvRadioGroupTest, ItRearrangesOnResizeAndFontChange) {
  Group->SetBounds(0, 0, 185, 105);
  SetItems(3);
  Group->SetBounds(0, 0, 210, 135);
  // At 210 by 135 with three rows: width = 200, height = 119 / 3 = 39 remainder 2 and top = 1 + 12
  // = 13, so item 1 starts at 13 + 39; with an 11-pixel font the reserved 16 is the font height
  // plus 5, and the 12 is the font height plus 1.
  EXPECT_EQ(Group->GetButton(1)->GetBoundsRect(), Bounds(8, 13 + 39, 200, 39));
  Group->GetFont()->SetHeight(-20);
  // (135 − 20 − 5) / 3 = 36 rem 2: top 1 + 21.
  EXPECT_EQ(Group->GetButton(1)->GetBoundsRect(), Bounds(8, 22 + 36, 200, 36));
  // Zero columns is raised to one.
  Group->SetColumns(0);
  EXPECT_EQ(Group->GetColumns(), 1);
}

TEST_F(KvRadioGroupTest, ButtonsFollowTheLinesAndTheGroup) {
  // Disabled before its buttons exist, the group still creates them disabled; Put changes the
  // second button's caption in place.
  Group->SetEnabled(false);
  SetItems(2);
  Group->GetItems()->Put(1, "Second");
  EXPECT_EQ(Group->GetButton(1)->GetCaption(), "Second");
  EXPECT_FALSE(Group->GetButton(0)->GetEnabled());
  EXPECT_FALSE(Group->GetButton(0)->GetParentShowHint());
  EXPECT_EQ(Group->GetButton(0)->GetParent(), Group);
  EXPECT_STREQ(Group->GetButton(0)->ClassName().c_str(), "TKvGroupButton");
  Group->SetEnabled(true);
  EXPECT_TRUE(Group->GetButton(1)->GetEnabled());
  // Index 2 is past the two buttons, so GetButton raises EListError.
  EXPECT_THROW(Group->GetButton(2), EListError);
}

struct IndexCase {
  const char* Name;
  int Set;
  int Expected;
  const char* Checks;
};

std::ostream& operator<<(std::ostream& os, const IndexCase& c) { return os << c.Name; }

// Each Set value is applied after index 0: 7 is cut to the last index, 2, and any value below -1
// becomes -1, which unchecks every button.
const IndexCase IndexCases[] = {
    {"InRange", 1, 1, "-X-"},
    {"AboveTheLast", 7, 2, "--X"},
    {"None", -1, -1, "---"},
    {"BelowNone", -9, -1, "---"},
};

class KvRadioGroupIndexTest : public KvRadioGroupTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(KvRadioGroupIndexTest, ItemIndexIsLimitedAndChecksItsButton) {
  SetItems(3);
  Group->SetItemIndex(0);
  Group->SetItemIndex(GetParam().Set);
  EXPECT_EQ(Group->GetItemIndex(), GetParam().Expected);
  EXPECT_EQ(Checks(), GetParam().Checks);
}

INSTANTIATE_TEST_SUITE_P(Values, KvRadioGroupIndexTest, testing::ValuesIn(IndexCases),
                         CaseName);

TEST_F(KvRadioGroupTest, ChoosingAButtonSetsItemIndexAndClicksTheGroup) {
  SetItems(3);
  Group->SetItemIndex(0);
  // Setting ItemIndex from code runs the group's OnClick once.
  EXPECT_EQ(Log.Take(), (TLog{"click:grp"}));
  // Clicking the third button sets ItemIndex to 2 and runs the group's OnClick; the buttons
  // themselves have no handler here.
  EXPECT_TRUE(ClickControl(Group->GetButton(2)));
  EXPECT_EQ(Group->GetItemIndex(), 2);
  EXPECT_EQ(Checks(), "--X");
  EXPECT_EQ(Log.Take(), (TLog{"click:grp"}));
  // Fewer lines pull the index back.
  Group->GetItems()->Delete(2);
  EXPECT_EQ(Group->GetItemIndex(), 1);
  EXPECT_EQ(Checks(), "-X");
}

TEST_F(KvRadioGroupTest, KeysInAButtonReachTheGroup) {
  SetItems(2);
  Group->OnKeyDown = TKeyEvent(&Log, &TEventLog::KeyDown);
  Group->OnKeyPress = TKeyPressEvent(&Log, &TEventLog::KeyPress);
  Group->OnKeyUp = TKeyEvent(&Log, &TEventLog::KeyUp);
  // 65 is the virtual-key code of A; the press reaches the group as lower-case a, as typed without
  // Shift.
  EXPECT_TRUE(PressKey(Group->GetButton(0), 'A'));
  TLog log = Log.Take();
  // Focusing the button by the keyboard checks it first.
  EXPECT_EQ(log, (TLog{"click:grp", "down:65", "press:a", "up:65"}));
}

// A group whose choice may not change, as a read-only data-aware group.
class TReadOnlyGroup : public TKvRadioGroup {
public:
  explicit TReadOnlyGroup(TComponent* AOwner) : TKvRadioGroup(AOwner) {}
  // Refusing every change through CanModify is what keeps a user's click or key from changing the
  // choice below.
  bool CanModify() const override { return false; }
};

// Uses the plain inputs fixture: a click and Space on button 1 both leave ItemIndex at 0 and
// button 1 unchecked, yet the Space press still reaches the group's OnKeyPress, and with no
// OnClick bound only that press is logged.
TEST_F(InputsTest, AGroupThatRefusesChangesKeepsItsChoiceButSeesTheKeys) {
  auto* group = Add<TReadOnlyGroup>(nullptr, "grpReadOnly");
  group->GetItems()->Add("a");
  group->GetItems()->Add("b");
  group->SetItemIndex(0);
  group->OnKeyPress = TKeyPressEvent(&Log, &TEventLog::KeyPress);
  EXPECT_TRUE(ClickControl(group->GetButton(1)));
  EXPECT_TRUE(PressKey(group->GetButton(1), VK_SPACE));
  EXPECT_EQ(group->GetItemIndex(), 0);
  EXPECT_FALSE(group->GetButton(1)->GetChecked());
  EXPECT_EQ(Log.Take(), (TLog{"press: "}));
  // Code still sets the choice.
  group->SetItemIndex(1);
  EXPECT_TRUE(group->GetButton(1)->GetChecked());
}

}  // namespace
