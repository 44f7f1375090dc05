/*
 * Checks how the spin edit filters sign characters as text is typed, when it raises OnChange, and
 * how its up and down steps pass through zero. OnChange goes to the shared event log, so each
 * change appears as one click:sp01 entry and a case states how many it expects.
 */
#include "module/controls/KvSpinEdit.h"
#include "tests/module/controls/InputsFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>

namespace {

class KvSpinEditTest : public InputsTest {
protected:
  void SetUp() override {
    InputsTest::SetUp();
    Spin = Add<TKvSpinEdit>(nullptr, "sp01");
    Spin->OnChange = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  TKvSpinEdit* Spin = nullptr;
};

// Before is the starting text, Caret the insertion point, Typed the characters sent one at a time,
// and Changes the number of OnChange calls expected from the typing.
struct TypingCase {
  const char* Name;
  const char* Before;
  int Caret;
  const char* Typed;
  const char* After;
  int Changes;
};

std::ostream& operator<<(std::ostream& os, const TypingCase& c) { return os << c.Name; }

// In PlusAfterMinusCutsBack the plus typed behind a lone minus is removed, then 3 goes in after
// the minus, giving -3 and two changes, one for each typed character.
const TypingCase TypingCases[] = {
    {"PlusAfterDigitsIsTakenOff", "12", 2, "+", "12", 1},
    {"MinusBeforeADigitStays", "5", 0, "-", "-5", 1},
    {"PlusFirstStays", "7", 0, "+", "+7", 1},
    {"SecondMinusIsTakenOff", "-5", 2, "-", "-5", 1},
    // A sign typed inside the number takes characters off the end until it is gone.
    {"MinusInsideCutsBackToIt", "12", 1, "-", "1", 1},
    {"PlusAfterMinusCutsBack", "-", 1, "+3", "-3", 2},
    {"DigitsAfterALoneSign", "", 0, "-42", "-42", 3},
};

class KvSpinEditTypingTest : public KvSpinEditTest, public testing::WithParamInterface<TypingCase> {};

TEST_P(KvSpinEditTypingTest, SignsStayOnlyInFirstPosition) {
  const TypingCase& c = GetParam();
  Spin->SetText(c.Before);
  Spin->SetFocus();
  Spin->SetSelStart(c.Caret);
  // Drains the changes caused by SetText so only those from typing are counted.
  Log.Take();
  ASSERT_TRUE(TypeText(Spin, c.Typed));
  EXPECT_EQ(Spin->GetText(), c.After);
  EXPECT_EQ(Log.Take(), TLog(c.Changes, "click:sp01"));
}

INSTANTIATE_TEST_SUITE_P(Typing, KvSpinEditTypingTest, testing::ValuesIn(TypingCases),
                         CaseName);

TEST_F(KvSpinEditTest, TypingGoesOnBehindTheRemovedSign) {
  Spin->SetText("12");
  Spin->SetFocus();
  Spin->SetSelStart(2);
  ASSERT_TRUE(TypeText(Spin, "+3"));
  EXPECT_EQ(Spin->GetText(), "123");
  EXPECT_EQ(Spin->GetValue(), 123);
}

struct BlankCase {
  const char* Name;
  const char* Text;
  int Changes;
};

std::ostream& operator<<(std::ostream& os, const BlankCase& c) { return os << c.Name; }

// Setting empty or blank text after 1 raises no change; 8, with or without blanks around it,
// raises one.
const BlankCase BlankCases[] = {
    {"Empty", "", 0},
    {"Blanks", "   ", 0},
    {"Number", "8", 1},
    {"BlanksAroundANumber", " 8 ", 1},
};

class KvSpinEditBlankTest : public KvSpinEditTest, public testing::WithParamInterface<BlankCase> {};

TEST_P(KvSpinEditBlankTest, OnlyNonBlankTextRaisesTheChange) {
  Spin->SetText("1");
  Log.Take();
  Spin->SetText(GetParam().Text);
  EXPECT_EQ(Log.Take(), TLog(GetParam().Changes, "click:sp01"));
}

INSTANTIATE_TEST_SUITE_P(Texts, KvSpinEditBlankTest, testing::ValuesIn(BlankCases),
                         CaseName);

TEST_F(KvSpinEditTest, DeletingTheLastDigitRaisesNoChange) {
  Spin->SetText("4");
  Spin->SetFocus();
  Spin->SetSelStart(1);
  Log.Take();
  // Backspace leaves empty text, which raises no change, just as blank text does.
  ASSERT_TRUE(PressKey(Spin, VK_BACK));
  EXPECT_EQ(Spin->GetText(), "");
  EXPECT_TRUE(Log.Take().empty());
}

TEST_F(KvSpinEditTest, StepsKeepTheirSign) {
  // From -2, three steps up pass -1 and 0 to reach 1, and two steps down go back through 0 to -1.
  Spin->SetValue(-2);
  Spin->UpClick(nullptr);
  Spin->UpClick(nullptr);
  Spin->UpClick(nullptr);
  EXPECT_EQ(Spin->GetText(), "1");
  Spin->DownClick(nullptr);
  Spin->DownClick(nullptr);
  EXPECT_EQ(Spin->GetText(), "-1");
}

}  // namespace
