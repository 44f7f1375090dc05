/*
 * Tests the spin edit. Its value is held between MinValue and MaxValue only when the two differ;
 * arrow keys and the up and down buttons step by Increment and stop at the bounds. Typing is
 * limited to number characters, leaving the edit brings a value outside the bounds back, and the
 * Value property set by path is limited by bounds set before it. Fixtures build a spin edit next
 * to a plain edit so the focus can move away.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Mask.h"
#include "platform/vcl/Spin.h"
#include "tests/platform/vcl/ControlsFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

// ---- Spin edit --------------------------------------------------------------------------

struct TBoundsCase {
  const char* Name;
  int Min, Max, Set, Expected;
  friend std::ostream& operator<<(std::ostream& os, const TBoundsCase& c) { return os << c.Name; }
};

// Equal bounds, whether 0 and 0 or 7 and 7, switch the limit off; for example, 1000 is kept as it
// is.
const TBoundsCase BoundsCases[] = {
    {"Inside", 1, 10, 5, 5},
    {"AboveMax", 1, 10, 15, 10},
    {"BelowMin", 1, 10, -3, 1},
    {"EqualBoundsMeanNone", 0, 0, 1000, 1000},
    {"EqualNonZeroBoundsMeanNone", 7, 7, -5, -5},
    {"NegativeRange", -10, -2, 0, -2},
};

class SpinBounds : public ControlsTest, public testing::WithParamInterface<TBoundsCase> {};

TEST_P(SpinBounds, ApplyOnlyWhenMaxDiffersFromMin) {
  const TBoundsCase& c = GetParam();
  auto* spin = Add<TSpinEdit>(nullptr, "spin");
  spin->MinValue = c.Min;
  spin->MaxValue = c.Max;
  spin->SetValue(c.Set);
  EXPECT_EQ(spin->GetValue(), c.Expected);
  // The text always shows the value it ended on.
  EXPECT_EQ(spin->GetText(), IntToStr(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Spin, SpinBounds, testing::ValuesIn(BoundsCases),
                         CaseName);

class SpinEditTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Spin = Add<TSpinEdit>(nullptr, "spin");
    Other = Add<TEdit>(nullptr, "other");
    Spin->MinValue = 0;
    Spin->MaxValue = 10;
    Spin->Increment = 3;
    Spin->OnChange = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  TSpinEdit* Spin = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(SpinEditTest, StartsAtZeroAndStepsWithTheArrowKeys) {
  EXPECT_EQ(Spin->GetText(), "0");
  PressKey(Spin, VK_UP);
  PressKey(Spin, VK_UP);
  EXPECT_EQ(Spin->GetValue(), 6);
  PressKey(Spin, VK_UP);
  PressKey(Spin, VK_UP);
  // With Increment 3 the value goes 0, 3, 6, 9 and then 10 instead of 12.
  EXPECT_EQ(Spin->GetValue(), 10);  // held at the bound
  PressKey(Spin, VK_DOWN);
  EXPECT_EQ(Spin->GetValue(), 7);
  // The steps 3, 6, 9, 10 and 7 each moved the value, so five changes were logged.
  EXPECT_EQ(Log.Take().size(), 5u);  // one change per step that moved
  Spin->SetReadOnly(true);
  // A read-only spin edit ignores the arrow keys.
  PressKey(Spin, VK_UP);
  EXPECT_EQ(Spin->GetValue(), 7);
}

TEST_F(SpinEditTest, TheButtonsStepAndFocusTheEdit) {
  Other->SetFocus();
  // The up button steps by 3 and moves the focus from Other into the spin edit.
  EXPECT_TRUE(ClickControl(Spin->GetButton()->GetUpButton()));
  EXPECT_EQ(Spin->GetValue(), 3);
  EXPECT_TRUE(Spin->Focused());
  ClickControl(Spin->GetButton()->GetDownButton());
  ClickControl(Spin->GetButton()->GetDownButton());
  // The first down click gives 0 and the second is held at MinValue.
  EXPECT_EQ(Spin->GetValue(), 0);
}

TEST_F(SpinEditTest, OnlyNumberCharactersCanBeTyped) {
  Spin->SetText("");
  TypeText(Spin, "1a2-b");
  // Letters are refused but '-' is accepted, so "12-" is no number and GetValue returns MinValue,
  // 0.
  EXPECT_EQ(Spin->GetText(), "12-");
  EXPECT_EQ(Spin->GetValue(), 0);  // not a number: MinValue
  Spin->SetText("");
  // With the editor disabled, typing is refused but the arrows still step, from 0 to 3.
  Spin->EditorEnabled = false;
  TypeText(Spin, "5");
  EXPECT_EQ(Spin->GetText(), "");
  PressKey(Spin, VK_UP);
  EXPECT_EQ(Spin->GetValue(), 3);
}

TEST_F(SpinEditTest, LeavingBringsAValueOutsideTheBoundsBack) {
  Spin->SetFocus();
  Spin->SetText("50");
  EXPECT_EQ(Spin->GetValue(), 50);  // reading does not limit
  Other->SetFocus();
  // On leaving, 50 is brought back to MaxValue, 10.
  EXPECT_EQ(Spin->GetText(), "10");
  Spin->SetText("abc");
  Spin->SetFocus();
  Other->SetFocus();
  EXPECT_EQ(Spin->GetText(), "abc");  // unreadable text is left as typed
}

TEST_F(SpinEditTest, ValueIsPublishedAfterItsBounds) {
  SetPropTextByPath(Spin, "MaxValue", "5");
  SetPropTextByPath(Spin, "Value", "9");
  EXPECT_EQ(GetPropTextByPath(Spin, "Value"), "5");
  // Setting Value after MaxValue limits it to 5; Increment still reads 3, as SetUp set it.
  EXPECT_EQ(GetPropTextByPath(Spin, "Increment"), "3");
}


}  // namespace
