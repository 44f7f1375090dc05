/*
 * Tests edit masks. A mask string lists positions and may end in ";save;blank" fields read from
 * its end; TEditMask turns assigned Text into the EditText an edit shows and back again, checks
 * typed characters against their positions, validates whole texts and steps between editable
 * positions. FormatMaskText and the MaskGetMaskSave and MaskGetMaskBlank readers are checked on
 * their own. MaskEditTest then drives a TMaskEdit through typing, mask changes and leaving with
 * required positions empty. A global environment sets the date and time separators before any test
 * runs, so the "/" and ":" in masks come out as written.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Mask.h"
#include "tests/platform/vcl/ControlsFixture.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The mask tests use "/" and ":" as the locale's separators.
class MaskSeparators : public ::testing::Environment {
public:
  void SetUp() override {
    DateSeparator = '/';
    TimeSeparator = ':';
  }
};
// gtest owns the registered environment; keeping the result in a namespace-scope constant makes
// the registration happen during static initialisation, before the tests run.
const auto* const Separators = ::testing::AddGlobalTestEnvironment(new MaskSeparators);

struct TMaskCase {
  const char* Name;
  const char* Mask;
  const char* Text;      // assigned as Text
  const char* EditText;  // what the edit then shows
  const char* Result;    // Text read back
  friend std::ostream& operator<<(std::ostream& os, const TMaskCase& c) { return os << c.Name; }
};

// With save 1, literals stay in Text and the blank character shown in EditText reads back as a
// space; with save 0, Text drops literals and trailing blanks but keeps inner ones as spaces ("1
// 3"). "!" fills from the right ("12" becomes "_12"), and an assigned literal lines the text up at
// the mask's literal ("24/05/06" becomes "24  /05/06"). Surplus characters are dropped, a
// backslash makes the next character a literal, and after "<>" no case change applies.
const TMaskCase MaskCases[] = {
    {"DateEmpty", "99/99/9999;1; ", "", "  /  /    ", "  /  /    "},
    {"DateFilled", "99/99/9999;1; ", "12/31/1999", "12/31/1999", "12/31/1999"},
    {"DateLiteralsPutIn", "99/99/9999;1; ", "12311999", "12/31/1999", "12/31/1999"},
    {"DateUnderscore", "99/99/9999;1;_", "12", "12/__/____", "12/  /    "},
    {"YearFirst", "9999/99/99;1; ", "2024/5", "2024/5 /  ", "2024/5 /  "},
    {"NoSaveFull", "999-999;0;_", "123456", "123-456", "123456"},
    {"NoSavePartial", "999-999;0;_", "12", "12_-___", "12"},
    {"NoSaveInnerBlank", "999-999;0;_", "1 3", "1_3-___", "1 3"},
    {"NoSaveSpaceBlank", "999-999;0; ", "12", "12 -   ", "12"},
    {"ReverseFull", "!aaaa-aaaaaaaaaaa;0; ", "MR  12345678901", "MR  -12345678901", "MR  12345678901"},
    {"ReverseShort", "!999;0;_", "12", "_12", "12"},
    {"ReverseKeepsLiteralsWhenSaved", "!99-99;1;_", "1-23", "_1-23", " 1-23"},
    {"UpperThenLower", ">LLL<ll;0;_", "abcDE", "ABCde", "ABCde"},
    {"NoCaseAfterBoth", ">L<>L;0;_", "ab", "Ab", "Ab"},
    {"EscapedLiterals", "\\99\\-9;0;_", "12", "91-2", "12"},
    {"NoFieldsSavesWithUnderscore", "000", "", "___", "   "},
    {"Time", "99:99;1;_", "1230", "12:30", "12:30"},
    {"ChineseLiterals", "9999年99月;1;_", "200405", "2004年05月", "2004年05月"},
    {"SurplusDropped", "99;0;_", "12345", "12", "12"},
    {"BlankKeepsItsLiterals", "9999/99/99;1; ", "/  /", "    /  /  ", "    /  /  "},
    {"BlankKeepsItsLiteralsUnderscore", "99/99/9999;1;_", "/  /", "__/__/____", "  /  /    "},
    {"ShortFieldMeetsItsLiteral", "9999/99/99;1; ", "24/05/06", "24  /05/06", "24  /05/06"},
    {"ReverseBlankKeepsItsLiteral", "!99-99;1;_", "-", "__-__", "  -  "},
};

class MaskTable : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskTable, TextEditTextAndBack) {
  const TMaskCase& c = GetParam();
  const TEditMask mask(c.Mask);
  // Every row must count as masked; otherwise the conversions would not be tested at all.
  ASSERT_TRUE(mask.IsMasked());
  const AnsiString edit = mask.TextToEditText(c.Text);
  EXPECT_EQ(edit, c.EditText);
  EXPECT_EQ(mask.EditTextToText(edit), c.Result);
  // Reading back and assigning again changes nothing.
  EXPECT_EQ(mask.TextToEditText(mask.EditTextToText(edit)), edit);
}

INSTANTIATE_TEST_SUITE_P(Mask, MaskTable, ::testing::ValuesIn(MaskCases),
                         CaseName);

struct TFieldCase {
  const char* Mask;
  bool Save;
  char Blank;
  const char* BlankText;
};

// Without a save field the mask saves literals, and without a blank field, or with an empty one,
// the blank is '_'. In "a;b;c;d;0;_" only the trailing ";0;_" is read as fields and the rest stays
// mask text.
TEST(MaskFieldsTest, SaveAndBlankFieldsAreReadFromTheEnd) {
  const TFieldCase cases[] = {
      {"99/99/9999;1; ", true, ' ', "  /  /    "},
      {"!aaaa-aaaaaaaaaaa;0; ", false, ' ', "    -           "},
      {"999;0;*", false, '*', "***"},
      {"999;0", false, '_', "___"},
      {"999;1", true, '_', "___"},
      {"999", true, '_', "___"},
      {"99;0;", false, '_', "__"},  // an empty blank field is no blank field
      {"a;b;c;d;0;_", false, '_', "_;b;_;d"},  // only the last four characters hold fields
  };
  for (const TFieldCase& c : cases) {
    EXPECT_EQ(MaskGetMaskSave(c.Mask), c.Save) << c.Mask;
    EXPECT_EQ(MaskGetMaskBlank(c.Mask), c.Blank) << c.Mask;
    EXPECT_EQ(TEditMask(c.Mask).BlankEditText(), c.BlankText) << c.Mask;
  }
}

// A mask needs at least one position, which a literal such as "-" provides; directives such as
// "!", ">" and "<" alone and the trailing fields alone do not count.
TEST(MaskFieldsTest, MasksWithoutPositionsAreNotMasks) {
  EXPECT_FALSE(TEditMask("").IsMasked());
  EXPECT_FALSE(TEditMask(";1;_").IsMasked());
  EXPECT_FALSE(TEditMask("!><").IsMasked());
  EXPECT_TRUE(TEditMask("-").IsMasked());
}

// An unescaped "/" shows as the current DateSeparator, an escaped one stays "/"; the saved
// separator is put back so later tests still see '/'.
TEST(MaskFieldsTest, SeparatorsFollowTheLocale) {
  const char saved = DateSeparator;
  DateSeparator = '-';
  EXPECT_EQ(TEditMask("99/99;1;_").BlankEditText(), "__-__");
  EXPECT_EQ(TEditMask("99\\/99;1;_").BlankEditText(), "__/__");
  DateSeparator = saved;
}

TEST(MaskFieldsTest, FormatMaskTextWritesBlanksAsSpaces) {
  // Blanks come out as spaces whatever the blank character is, and an empty mask returns the text
  // unchanged.
  EXPECT_EQ(FormatMaskText("999-999;0;_", "12"), "12 -   ");
  EXPECT_EQ(FormatMaskText("99/99/9999;1;_", "1231"), "12/31/    ");
  EXPECT_EQ(FormatMaskText("", "abc"), "abc");
}

struct TCharCase {
  const char* Mask;
  int Position;
  char Typed;
  bool Accepted;
  char Stored;
};

// "L" needs a letter, "l" also takes a space, "A" takes a letter or digit, "C" takes any
// character, "0" and "9" take digits and "#" also takes a sign; ">" and "<" change the stored
// case. Position 1 of "9-9" is a literal and position 1 of "9" lies past the end, so both refuse
// the key.
TEST(MaskInputTest, CharactersMustFitTheirPosition) {
  const TCharCase cases[] = {
      {"L", 0, 'a', true, 'a'},   {"L", 0, '1', false, 0},   {"L", 0, ' ', false, 0},
      {"l", 0, ' ', true, ' '},   {"A", 0, '7', true, '7'},  {"A", 0, '-', false, 0},
      {"C", 0, '-', true, '-'},   {"C", 0, ' ', true, ' '},  {"0", 0, 'x', false, 0},
      {"9", 0, '5', true, '5'},   {"#", 0, '+', true, '+'},  {"#", 0, 'x', false, 0},
      {">L", 0, 'q', true, 'Q'},  {"<a", 0, 'Q', true, 'q'}, {"9-9", 1, '5', false, 0},
      {"9", 1, '5', false, 0},
  };
  for (const TCharCase& c : cases) {
    char stored = 0;
    EXPECT_EQ(TEditMask(c.Mask).AcceptChar(c.Position, c.Typed, stored), c.Accepted)
        << c.Mask << " '" << c.Typed << "'";
    // Stored is only checked for accepted characters.
    if (c.Accepted) {
      EXPECT_EQ(stored, c.Stored) << c.Mask;
    }
  }
}

TEST(MaskInputTest, ValidateFindsTheFirstMissingOrWrongCharacter) {
  const TEditMask mask("00-99;1;_");
  int pos = 0;
  // "0" positions are required and "9" ones are not, so the blank in the last position passes and
  // pos is set to -1.
  EXPECT_TRUE(mask.Validate("12-3_", pos));
  EXPECT_EQ(pos, -1);
  // pos is the first position that is missing or wrong: the blank required digit at 1, the letter
  // at 3, and 0 for an empty text.
  EXPECT_FALSE(mask.Validate("1_-34", pos));
  EXPECT_EQ(pos, 1);
  EXPECT_FALSE(mask.Validate("12-x4", pos));
  EXPECT_EQ(pos, 3);
  EXPECT_FALSE(mask.Validate("", pos));
  EXPECT_EQ(pos, 0);
}

TEST(MaskInputTest, EditablePositionsSkipLiterals) {
  const TEditMask mask("99/99;1;_");
  // Position 2 is the literal "/", so the next editable position is 3 and the previous one 1;
  // there is none after 5, nor before 1 in "--9".
  EXPECT_EQ(mask.NextEditable(2), 3);
  EXPECT_EQ(mask.PrevEditable(2), 1);
  EXPECT_EQ(mask.NextEditable(5), -1);
  EXPECT_EQ(TEditMask("--9").PrevEditable(1), -1);
  // Normalising cuts the text to the mask's five positions and leaves a wrong character such as
  // 'x' in place.
  EXPECT_EQ(mask.NormalizeEditText("1x/345678"), "1x/34");
}

// ---- Masked edit ------------------------------------------------------------------------

class MaskEditTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Puts the date separator back to '/', because a test can change it.
    DateSeparator = '/';
    Edit = Add<TMaskEdit>(nullptr, "me");
    Edit->SetText("");  // naming the edit gave it its name as text, as in the VCL
    Other = Add<TEdit>(nullptr, "other");
    // Each change event is logged, so the tests can count them.
    Edit->OnChange = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  TMaskEdit* Edit = nullptr;
  TEdit* Other = nullptr;
};

TEST_F(MaskEditTest, AnEmptyMaskedEditShowsLiteralsAndBlanks) {
  Edit->SetEditMask("99/99/9999;1;_");
  EXPECT_TRUE(Edit->IsMasked());
  // EditText shows blanks as '_', Text shows them as spaces because this mask saves literals, and
  // MaxLength becomes the mask's length, 10.
  EXPECT_EQ(Edit->GetEditText(), "__/__/____");
  EXPECT_EQ(Edit->GetText(), "  /  /    ");
  EXPECT_EQ(Edit->GetMaxLength(), 10);
  Edit->SetEditMask("");
  EXPECT_FALSE(Edit->IsMasked());
  // Clearing the mask makes the edit plain again with empty text.
  EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(MaskEditTest, TypingFillsPositionsAndSkipsLiterals) {
  Edit->SetEditMask("99/99/9999;1;_");
  Edit->SetFocus();
  Edit->SetSelStart(0);
  Edit->SetSelLength(0);
  Log.Take();
  TypeText(Edit, "12x31");
  EXPECT_EQ(Edit->GetEditText(), "12/31/____");
  EXPECT_EQ(Edit->GetSelStart(), 6);
  // Of "12x31" the "x" is refused and the literal "/" is skipped, so four changes leave the caret
  // at 6, the first position of the year.
  EXPECT_EQ(Log.Take().size(), 4u);  // the refused "x" changed nothing
  TypeText(Edit, "1999");
  EXPECT_EQ(Edit->GetText(), "12/31/1999");
  PressKey(Edit, VK_BACK);
  // Backspace blanks the last position instead of shifting the text left.
  EXPECT_EQ(Edit->GetEditText(), "12/31/199_");
  TypeText(Edit, "7");
  EXPECT_EQ(Edit->GetEditText(), "12/31/1997");
  // Typing past the last position does nothing.
  TypeText(Edit, "8");
  EXPECT_EQ(Edit->GetEditText(), "12/31/1997");
  Edit->SetSelStart(3);
  PressKey(Edit, VK_DELETE);
  // Delete at 3 blanks that one position.
  EXPECT_EQ(Edit->GetEditText(), "12/_1/1997");
  EXPECT_TRUE(Edit->Modified);
}

TEST_F(MaskEditTest, TextLeavesOutLiteralsWhenTheMaskDoesNotSaveThem) {
  Edit->SetEditMask("!aaaa-aaaaaaaaaaa;0; ");
  Edit->SetText("MR  12345678901");
  EXPECT_EQ(Edit->GetEditText(), "MR  -12345678901");
  EXPECT_EQ(Edit->GetText(), "MR  12345678901");
  // The published Text property also leaves out the literal, as this mask does not save it.
  EXPECT_EQ(GetPropTextByPath(Edit, "Text"), "MR  12345678901");
  Edit->SetText("");
  // The blank character here is a space, so the cleared EditText shows only the literal.
  EXPECT_EQ(Edit->GetEditText(), "    -           ");
  EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(MaskEditTest, ChangingTheMaskKeepsWhatWasTyped) {
  Edit->SetEditMask("999-999;0;_");
  Edit->SetText("12345");
  Edit->SetEditMask("99/99/99;1;_");
  // The Text kept without literals, "12345", is laid into the new mask's positions in order.
  EXPECT_EQ(Edit->GetEditText(), "12/34/5_");
}

TEST_F(MaskEditTest, LeavingWithARequiredPositionEmptyKeepsTheFocus) {
  // Both positions are required, so one typed digit is not enough to leave.
  Edit->SetEditMask("00;1;_");
  Edit->SetFocus();
  TypeText(Edit, "1");
  Other->SetFocus();
  EXPECT_TRUE(Edit->Focused());
  const auto dialogs = Driver.EventsOf(ueMessageDialog);
  ASSERT_EQ(dialogs.size(), 1u);
  // Leaving shows one error dialog and the focus stays in the edit; ValidateEdit raises
  // EDBEditError on its own as well.
  EXPECT_EQ(dialogs[0].Text, "Invalid input value.  Use escape key to abandon changes");
  EXPECT_EQ(dialogs[0].DialogType, mtError);
  EXPECT_THROW(Edit->ValidateEdit(), EDBEditError);
  // Escape gives back the text the edit had on entry; then it can be left.
  PressKey(Edit, VK_ESCAPE);
  EXPECT_EQ(Edit->GetEditText(), "__");
  Edit->Modified = false;
  Other->SetFocus();
  EXPECT_TRUE(Other->Focused());
}

// The ">" and "<" directives change the case of typed characters, and a read-only edit refuses
// typing.
TEST_F(MaskEditTest, UpperCaseDirectiveAppliesToTyping) {
  Edit->SetEditMask(">LL<ll;0;_");
  Edit->SetFocus();
  Edit->SetSelStart(0);
  TypeText(Edit, "abCD");
  EXPECT_EQ(Edit->GetText(), "ABcd");
  Edit->SetReadOnly(true);
  Edit->SetSelStart(0);
  TypeText(Edit, "x");
  EXPECT_EQ(Edit->GetText(), "ABcd");
}

}  // namespace
