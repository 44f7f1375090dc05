// Reading a session script: what is accepted, and the clear refusal of anything else.
#include "host/SessionScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The script has ten steps covering nine step kinds, with lookup given twice: once with rows that
// mix a plain text and a two-text array, and once cancelled.
TEST(SessionScriptTest, ReadsEveryKindOfStep) {
  const auto steps = ReadSessionScript(R"([
    {"step": "enter", "control": "ed01", "text": "A01"},
    {"step": "press", "key": "Ctrl+Tab"},
    {"step": "click", "control": "btnOk"},
    {"step": "choose", "control": "cb01", "item": "x"},
    {"step": "dialog", "button": "Yes"},
    {"step": "lookup", "rows": ["A01", ["B01", "x"]], "filter": "A"},
    {"step": "lookup", "cancel": true},
    {"step": "date", "date": "20240229"},
    {"step": "fill", "fields": {"edName": "n", "chkAll": true}},
    {"step": "wait"}
  ])");
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(steps[0].Kind, "enter");
  // Title numbers the step from 1 and adds the kind and control in parentheses.
  EXPECT_EQ(steps[0].Title(), "step 1 (enter ed01)");
  // Index counts from 1, so the tenth step carries 10.
  EXPECT_EQ(steps[9].Index, 10);
  // An empty array is a valid script that simply has no steps.
  EXPECT_TRUE(ReadSessionScript("[]").empty());
}

// One refused script: Name names the test case, Script is the input, and Error is the start of the
// expected message.
struct TBadScript {
  const char* Name;
  const char* Script;
  const char* Error;
  // Printing only the name keeps gtest's parameter output short and readable.
  friend std::ostream& operator<<(std::ostream& os, const TBadScript& c) { return os << c.Name; }
};

class BadScriptTest : public ::testing::TestWithParam<TBadScript> {};

// FAIL is reached only if reading returns normally. A thrown Exception only has to start with the
// case's Error, so the tail of the message, such as the parser's detail or the list of known
// kinds, may vary.
TEST_P(BadScriptTest, IsRefusedWithAClearError) {
  try {
    ReadSessionScript(GetParam().Script);
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message, ::testing::StartsWith(GetParam().Error));
  }
}

// Step messages begin with the 1-based position of the faulty step, as in "step 2" for UnknownStep
// where the first step is fine. Errors about the whole script carry no position. For lookup, a
// filter alone counts as no choice.
const TBadScript BadScripts[] = {
    {"NotJson", "[{\"step\": ", "The script is no valid JSON: "},
    {"NotAnArray", R"({"step": "wait"})", "The script must be a JSON array of steps"},
    {"StepNotAnObject", R"(["wait"])", "step 1: a step must be a JSON object"},
    {"NoKind", R"([{"control": "ed01"}])", "step 1: a step needs \"step\""},
    {"UnknownStep", R"([{"step": "wait"}, {"step": "type"}])", "step 2: unknown step \"type\" (known: "},
    {"UnknownSetting", R"([{"step": "click", "control": "b", "twice": true}])", "step 1: click has no setting \"twice\""},
    {"MissingSetting", R"([{"step": "enter", "text": "x"}])", "step 1: enter needs \"control\""},
    {"WrongType", R"([{"step": "enter", "control": "e", "text": 5}])", "step 1: enter: \"text\" must be a text"},
    {"UnknownKey", R"([{"step": "press", "key": "Ctrl+Hyper"}])", "step 1: press: no key is called \"Ctrl+Hyper\""},
    {"TwoChoices", R"([{"step": "lookup", "index": 1, "cancel": true}])", "step 1: lookup takes exactly one of"},
    {"NoChoice", R"([{"step": "lookup", "filter": "x"}])", "step 1: lookup takes exactly one of"},
    {"NegativeIndex", R"([{"step": "lookup", "index": -1}])", "step 1: lookup: \"index\" must be"},
    {"EmptyRows", R"([{"step": "lookup", "rows": []}])", "step 1: lookup: \"rows\" must be"},
    {"BadDate", R"([{"step": "date", "date": "2024-02-29"}])", "step 1: date: \"2024-02-29\" is no yyyymmdd date"},
    {"FieldsNotTexts", R"([{"step": "fill", "fields": {"a": 1}}])", "step 1: fill: \"fields\" must be"},
};

// The lambda turns each case's Name into the name of the generated test.
INSTANTIATE_TEST_SUITE_P(Scripts, BadScriptTest, ::testing::ValuesIn(BadScripts),
                         [](const auto& info) { return std::string(info.param.Name); });

// Key names ignore case, join modifiers with "+" and map to virtual-key codes: PageDown gives
// VK_NEXT, and a letter gives its upper-case code. "Ctrl++", "F13", an empty name and the unknown
// modifier "Meta" are all refused.
TEST(SessionScriptTest, NamesKeysWithTheirModifiers) {
  Word key = 0;
  TShiftState shift;
  ASSERT_TRUE(ParseKeyName("F2", key, shift));
  EXPECT_EQ(key, VK_F2);
  EXPECT_TRUE(shift.Empty());
  ASSERT_TRUE(ParseKeyName("ctrl+shift+tab", key, shift));
  EXPECT_EQ(key, VK_TAB);
  // Both modifiers are set and nothing else.
  EXPECT_EQ(shift, (TShiftState{ssCtrl, ssShift}));
  ASSERT_TRUE(ParseKeyName("Escape", key, shift));
  EXPECT_EQ(key, VK_ESCAPE);
  ASSERT_TRUE(ParseKeyName("Ctrl+PageDown", key, shift));
  EXPECT_EQ(key, VK_NEXT);
  ASSERT_TRUE(ParseKeyName("a", key, shift));
  EXPECT_EQ(key, 'A');
  ASSERT_TRUE(ParseKeyName("Ctrl++", key, shift) == false);
  EXPECT_FALSE(ParseKeyName("F13", key, shift));
  EXPECT_FALSE(ParseKeyName("", key, shift));
  EXPECT_FALSE(ParseKeyName("Meta+A", key, shift));
}

}  // namespace
