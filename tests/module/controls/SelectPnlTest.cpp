/*
 * Tests the selection panel, which takes either a begin and an end bound (range style), a list of
 * chosen rows (discrete style), or lets the user switch between the two (user-choice style). Most
 * tests build a shown form holding the panel and one other edit, fill the panel's public
 * sub-controls directly, and move the focus away so the panel's exit check runs. The cases cover
 * ordering the bounds by value type and date format, reading dates, edit masks, the list's
 * columns, duplicates and sorting, style changes and their events, lookup buttons and their
 * glyphs, and a panel loaded from a form resource with its handlers bound by name.
 */
#include "module/controls/SelectPnl.h"
#include "tests/support/CaseName.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/UIDriver.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A form that notes the lookup requests it receives and where the focus was then.
class TPanelForm : public TForm {
  TAVO_CLASS(TPanelForm, TForm)
public:
  explicit TPanelForm(TComponent* AOwner) : TForm(AOwner, CreateNew) {}
  std::vector<std::string>* Log = nullptr;
  TControl* Requested = nullptr;
  TWinControl* FocusAtRequest = nullptr;
  // Handler for WM_USER + 10, registered for the class below; it stores the control carried in
  // LParam and the control focused at that moment, so a test can check that the panel moves the
  // focus before it asks.
  void WMLookup(TMessage& message) {
    Requested = LParamToControl(message.LParam);
    FocusAtRequest = FocusedControl();
    Log->push_back("message");
  }
};

}  // namespace

// Publishes WMLookup as the form's handler for WM_USER + 10.
TAVO_PUBLISHED(TPanelForm, TForm) { P.Message(WM_USER + 10, &TPanelForm::WMLookup); }

namespace {

class SelectPanelTest : public testing::Test {
protected:
  // Driver is declared before Scope, so it already exists when Scope is built from its address and
  // is destroyed only after Scope.
  SelectPanelTest() : Scope(&Driver) {}
  void SetUp() override {
    // The form is owned by Application; TearDown frees it and then processes pending messages, so
    // no form outlives its test.
    Form = new TPanelForm(Application);
    Form->Log = &Log;
    Form->SetBounds(0, 0, 600, 400);
    Panel = new TSelectPanel(Form);
    Panel->SetName("sp01");
    Panel->SetParent(Form);
    Other = new TEdit(Form);
    Other->SetName("edOther");
    Other->SetParent(Form);
    // Other sits below the panel with a tab stop, giving the focus a place outside the panel to
    // go.
    Other->SetBounds(10, 300, 80, 21);
    Other->SetTabStop(true);
    Form->Show();
  }
  void TearDown() override {
    Form->Free();
    Application->ProcessMessages();
  }
  // Enters the panel's begin edit and leaves the panel.
  void EnterAndLeave(const AnsiString& first, const AnsiString& last) {
    Panel->edBegin->SetText(first);
    Panel->edFinal->SetText(last);
    // Focusing edBegin and then Other makes the panel lose the focus, which is when it checks and
    // orders the bounds.
    Panel->edBegin->SetFocus();
    Other->SetFocus();
  }
  // Collects the caption of every list row in display order.
  std::vector<AnsiString> Captions() const {
    std::vector<AnsiString> out;
    for (int i = 0; i < Panel->GetItems()->Count(); ++i) out.push_back(Panel->GetItems()->GetItem(i)->GetCaption());
    return out;
  }

public:
  // Handlers bound as panel events; they append to Log so a test can compare the order of calls.
  void NoteOpenWin(TObject* parent, TObject* sender) {
    OpenWinSender = sender;
    Log.push_back("open:parent=" + static_cast<TComponent*>(parent)->GetName());
  }
  void Veto(TObject*, TSelectStyle, TSelectStyle&, bool& accept) { accept = false; }
  // Also logs the panel's style at the time of the call, which shows whether the handler runs
  // before or after the style changes.
  void NoteChange(TObject*, TSelectStyle oldStyle, TSelectStyle newStyle) {
    Log.push_back("change:" + std::to_string(oldStyle) + ">" + std::to_string(newStyle) +
                  ":now=" + std::to_string(Panel->GetStyle()));
  }
  void RefuseDelete(TObject*, bool& accept) { accept = false; }
  void NoteType(TObject*) { Log.push_back("type"); }
  void NoteExit(TObject*) { Log.push_back("exit:" + Panel->edBegin->GetText() + "-" + Panel->edFinal->GetText()); }

  TObject* OpenWinSender = nullptr;
  TScriptedDriver Driver;
  TUIDriverScope Scope;
  TPanelForm* Form = nullptr;
  TSelectPanel* Panel = nullptr;
  TEdit* Other = nullptr;
  std::vector<std::string> Log;
};

TEST_F(SelectPanelTest, StartsAsADesignedRangePanel) {
  EXPECT_EQ(Panel->GetStyle(), sp_Range);
  // Range style starts at 353 by 45, and OtherWidth holds 200 as the width for the list styles.
  EXPECT_EQ(Panel->GetWidth(), 353);
  EXPECT_EQ(Panel->GetHeight(), 45);
  EXPECT_TRUE(Panel->IsRangeInput());
  EXPECT_TRUE(Panel->pnlRange->GetVisible());
  EXPECT_FALSE(Panel->pnlDiscrete->GetVisible());
  EXPECT_FALSE(Panel->chkUserChoice->GetVisible());
  EXPECT_EQ(Panel->lblBegin->GetCaption(), "起");
  EXPECT_EQ(Panel->lblFinal->GetCaption(), "止");
  EXPECT_EQ(Panel->edBegin->Hint, "区间选择-起始信息");
  EXPECT_EQ(Panel->btnClear->Hint, "多选-删除己选信息");
  EXPECT_EQ(Panel->btnDelete->GetGlyphIndex(), 47);
  EXPECT_EQ(Panel->btnClear->GetGlyphIndex(), 4);
  EXPECT_EQ(Panel->btnList->GetGlyphIndex(), 8);
  EXPECT_FALSE(Panel->btnList->GetAutoAlign());
  EXPECT_EQ(Panel->edBegin->GetHeight(), 24);
  EXPECT_EQ(Panel->edBegin->GetWidth(), Panel->edFinal->GetWidth());
  // edFinal starts 2 pixels after the end of its label.
  EXPECT_EQ(Panel->edFinal->GetLeft(), Panel->lblFinal->GetLeft() + Panel->lblFinal->GetWidth() + 2);
  // CheckDuplicate, HintWord and OtherWidth are read through the published property interface, so
  // they must be published under these names.
  EXPECT_EQ(GetEnumProp(Panel, "CheckDuplicate"), "cd_None");
  EXPECT_EQ(GetStrProp(Panel, "HintWord"), "区间选择");
  EXPECT_EQ(GetOrdProp(Panel, "OtherWidth"), 200);
  EXPECT_TRUE(Panel->ListBox->GetMultiSelect());
  EXPECT_TRUE(Panel->ListBox->GetReadOnly());
  // Both classes must be registered so GetClass finds them by name.
  EXPECT_EQ(GetClass("TSelectPanel"), TSelectPanel::StaticClass());
  EXPECT_EQ(GetClass("TOrlListView"), TOrlListView::StaticClass());
}

// ---- Exit check ---------------------------------------------------------------------------

struct TOrderCase {
  // Type and Date choose how the bounds are compared; when UseDiscard is set and either bound
  // equals Discard, nothing is ordered; WantBegin and WantEnd are the texts after leaving the
  // panel.
  const char* Name;
  TValueType Type;
  TDateType Date;
  const char* Begin;
  const char* End;
  bool UseDiscard;
  const char* Discard;
  const char* WantBegin;
  const char* WantEnd;
};
std::ostream& operator<<(std::ostream& os, const TOrderCase& c) { return os << c.Name; }

// Worked cases: NumberNotByText keeps 9 and 10 since 9 < 10 as numbers though not as text;
// StringByteOrder swaps a and B because B comes before a in byte order; DateOneSeparatorSupplied
// reads 2024/05 as 1 May 2024, after 30 April, so the bounds swap; DateUnreadableEndComesFirst
// reads month 13 as no date, which sorts first; DateNoneCareAsText compares the dates as text,
// where 5 comes after 1; DiscardTrimmed matches 0000 against the trimmed Discard.
const TOrderCase OrderCases[] = {
    {"StringSwapped", vt_String, dt_NoneCare, "ZZ", "AA", false, "", "AA", "ZZ"},
    {"StringTrimmed", vt_String, dt_NoneCare, "  B ", " A", false, "", "A", "B"},
    {"StringBlankEndLeft", vt_String, dt_NoneCare, "A", "", false, "", "A", ""},
    {"StringByteOrder", vt_String, dt_NoneCare, "a", "B", false, "", "B", "a"},
    {"NumberSwapped", vt_Number, dt_NoneCare, "10", "9", false, "", "9", "10"},
    {"NumberUnreadableIsZero", vt_Number, dt_NoneCare, "abc", "5", false, "", "abc", "5"},
    {"NumberNotByText", vt_Number, dt_NoneCare, "9", "10", false, "", "9", "10"},
    {"DateOneSeparatorSupplied", vt_Date, dt_YYYYMMDD, "2024/05", "2024/04/30", false, "", "2024/04/30", "2024/05"},
    {"DateInOrder", vt_Date, dt_YYYYMMDD, "2024/04/30", "2024/05", false, "", "2024/04/30", "2024/05"},
    {"DateMonthFirst", vt_Date, dt_MMDDYYYY, "05/2024", "04/30/2024", false, "", "04/30/2024", "05/2024"},
    {"DateDayFirst", vt_Date, dt_DDMMYYYY, "02/01/2024", "31/12/2023", false, "", "31/12/2023", "02/01/2024"},
    {"DateRocYear", vt_Date, dt_YYMMDD, "113/01/02", "112/12/31", false, "", "112/12/31", "113/01/02"},
    {"DateUnreadableEndComesFirst", vt_Date, dt_YYYYMMDD, "2024/01/01", "2024/13/01", false, "", "2024/13/01", "2024/01/01"},
    {"DateNoneCareAsText", vt_Date, dt_NoneCare, "2024/5/1", "2024/10/1", false, "", "2024/10/1", "2024/5/1"},
    {"DiscardSuppresses", vt_String, dt_NoneCare, "ZZ", "AA", true, "ZZ", "ZZ", "AA"},
    {"DiscardTrimmed", vt_Date, dt_YYYYMMDD, "2024/05/01", "0000", true, " 0000 ", "2024/05/01", "0000"},
    {"DiscardOffIgnored", vt_String, dt_NoneCare, "ZZ", "AA", false, "ZZ", "AA", "ZZ"},
    {"FloatFractionDigitsKept", vt_Float, dt_NoneCare, "1.5", "1.05", false, "", "1.05", "1.5"},
    {"FloatNegative", vt_Float, dt_NoneCare, "2", "-3.5", false, "", "-3.5", "2"},
    {"FloatSmallestWhole", vt_Float, dt_NoneCare, "-2147483648", "5", false, "", "-2147483648", "5"},
    {"FloatSmallestWholeSwapped", vt_Float, dt_NoneCare, "5", "-2147483648.5", false, "", "-2147483648.5", "5"},
    {"OtherMaskNeverOrdered", vt_OtherMask, dt_NoneCare, "ZZ", "AA", false, "", "ZZ", "AA"},
};

class OrderTest : public SelectPanelTest, public testing::WithParamInterface<TOrderCase> {};

TEST_P(OrderTest, LeavingThePanelOrdersTheBounds) {
  const TOrderCase& c = GetParam();
  Panel->ValueType = c.Type;
  Panel->DateType = c.Date;
  Panel->UseDiscard = c.UseDiscard;
  Panel->Discard = c.Discard;
  // OnExit logs both edit texts, so the log shows what they held when OnExit ran.
  Panel->OnExit = TNotifyEvent(this, &SelectPanelTest::NoteExit);
  EnterAndLeave(c.Begin, c.End);
  EXPECT_EQ(Panel->edBegin->GetText(), c.WantBegin);
  EXPECT_EQ(Panel->edFinal->GetText(), c.WantEnd);
  // OnExit follows the check.
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], std::string("exit:") + c.WantBegin + "-" + c.WantEnd);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderTest, testing::ValuesIn(OrderCases),
                         CaseName);

// Without AutoChangeDateSite, dates out of order stay where they are.
TEST_F(SelectPanelTest, DatesAreNotOrderedWithoutAutoChangeDateSite) {
  Panel->ValueType = vt_Date;
  Panel->DateType = dt_YYYYMMDD;
  Panel->AutoChangeDateSite = false;
  EnterAndLeave("2024/05/01", "2024/04/30");
  EXPECT_EQ(Panel->edBegin->GetText(), "2024/05/01");
}

TEST_F(SelectPanelTest, MovingBetweenTheEditsRunsNoCheck) {
  Panel->edBegin->SetText("ZZ");
  Panel->edFinal->SetText("AA");
  Panel->edBegin->SetFocus();
  // Moving from edBegin to edFinal keeps the focus inside the panel, so ZZ and AA stay unordered.
  Panel->edFinal->SetFocus();
  EXPECT_EQ(Panel->edBegin->GetText(), "ZZ");
}

// Sign is set as the panel's DateSign separator; Year 0 means the text is expected to read as date
// value 0.
struct TDateCase {
  const char* Name;
  TDateType Type;
  const char* Sign;
  const char* Text;
  int Year, Month, Day;  // 0: date value 0
};
std::ostream& operator<<(std::ostream& os, const TDateCase& c) { return os << c.Name; }

// DaySupplied shows a missing day read as 1; RocYear and RocThreeDigitYear read year 113 as 2024,
// 1911 later; OtherSeparator shows blanks around the parts are allowed. No separator, three
// separators, an impossible 29 February, an unreadable part or only blanks each read as 0.
const TDateCase DateCases[] = {
    {"Full", dt_YYYYMMDD, "/", "2024/05/06", 2024, 5, 6},
    {"DaySupplied", dt_YYYYMMDD, "/", "2024/05", 2024, 5, 1},
    {"MonthFirstDaySupplied", dt_MMDDYYYY, "/", "05/2024", 2024, 5, 1},
    {"DayFirstDaySupplied", dt_DDMMYYYY, "/", "05/2024", 2024, 5, 1},
    {"RocYear", dt_YYMMDD, "/", "113/01/02", 2024, 1, 2},
    {"RocThreeDigitYear", dt_YYYMMDD, "-", "113-12", 2024, 12, 1},
    {"OtherSeparator", dt_YYYYMMDD, ".", " 2024 . 2 . 29 ", 2024, 2, 29},
    {"ImpossibleDate", dt_YYYYMMDD, "/", "2023/02/29", 0, 0, 0},
    {"NoSeparator", dt_YYYYMMDD, "/", "20240506", 0, 0, 0},
    {"ThreeSeparators", dt_YYYYMMDD, "/", "2024/05/06/07", 0, 0, 0},
    {"Unreadable", dt_YYYYMMDD, "/", "2024/xx/06", 0, 0, 0},
    {"Empty", dt_YYYYMMDD, "/", "  ", 0, 0, 0},
};

class DateReadTest : public SelectPanelTest, public testing::WithParamInterface<TDateCase> {};

TEST_P(DateReadTest, ReadsABound) {
  const TDateCase& c = GetParam();
  Panel->DateType = c.Type;
  Panel->DateSign = c.Sign;
  const TDateTime want = c.Year ? EncodeDate(c.Year, c.Month, c.Day) : 0;
  EXPECT_EQ(Panel->ReadDateBound(c.Text), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, DateReadTest, testing::ValuesIn(DateCases),
                         CaseName);

TEST_F(SelectPanelTest, EditMaskRecordsTheBlankTextAndKeepsTheText) {
  int changes = 0;
  // Counts edBegin's OnChange calls, to show that setting a mask does not rewrite the text.
  struct TCounter : TObject {
    int* N;
    void Count(TObject*) { ++*N; }
  } counter;
  counter.N = &changes;
  Panel->edBegin->SetText("2024/05/06");
  Panel->edBegin->OnChange = TNotifyEvent(&counter, &TCounter::Count);
  Panel->SetEditMask("!9999\\/99\\/99;1;_");
  // The blank text keeps the mask's literal slashes and shows every blank position as a space.
  EXPECT_EQ(Panel->BlankMaskText(), "    /  /  ");
  EXPECT_EQ(Panel->edBegin->GetText(), "2024/05/06");
  // The mask is applied to edFinal as well.
  EXPECT_EQ(Panel->edFinal->GetEditMask(), "!9999\\/99\\/99;1;_");
  EXPECT_EQ(changes, 0);
  Panel->SetEditMask("");
  // An empty mask gives an empty blank text.
  EXPECT_EQ(Panel->BlankMaskText(), "");
}

TEST_F(SelectPanelTest, ABlankMaskedBoundIsNotOrdered) {
  Panel->SetEditMask("!9999\\/99\\/99;1;_");
  Panel->ValueType = vt_Date;
  Panel->DateType = dt_YYYYMMDD;
  // An end left blank under the mask shows the blank mask text, and the begin is not swapped with
  // it.
  EnterAndLeave("2024/05/06", "");
  EXPECT_EQ(Panel->edBegin->GetText(), "2024/05/06");
  EXPECT_EQ(Panel->edFinal->GetText(), Panel->BlankMaskText());
}

// A masked bound left blank is empty: a one-ended range keeps its one end where it is.
struct TBlankBoundCase {
  // Begin and End are typed as given, with an empty text leaving that bound blank under Mask;
  // WantBegin and WantEnd are compared after trimming, so a blank date bound shows only its
  // literals.
  const char* Name;
  const char* Mask;
  TValueType Type;
  TDateType Date;
  const char* Begin;  // "" leaves the bound blank
  const char* End;
  const char* WantBegin;  // trimmed
  const char* WantEnd;
};
std::ostream& operator<<(std::ostream& os, const TBlankBoundCase& c) { return os << c.Name; }

// The masks use either a space or an underscore as the blank character, and the dates come both
// year first and month first, so a blank bound is expected to be left alone however its blanks are
// drawn.
const TBlankBoundCase BlankBoundCases[] = {
    {"DateBlankEnd", "9999\\/99\\/99;1; ", vt_Date, dt_YYYYMMDD, "2024/05/06", "", "2024/05/06", "/  /"},
    {"DateBlankBegin", "9999\\/99\\/99;1; ", vt_Date, dt_YYYYMMDD, "", "2024/05/06", "/  /", "2024/05/06"},
    {"DateBothBlank", "9999\\/99\\/99;1; ", vt_Date, dt_YYYYMMDD, "", "", "/  /", "/  /"},
    {"DateUnderscoreBlankEnd", "99\\/99\\/9999;1;_", vt_Date, dt_MMDDYYYY, "05/06/2024", "", "05/06/2024", "/  /"},
    {"DateNoneCareBlankEnd", "9999\\/99\\/99;1; ", vt_Date, dt_NoneCare, "2024/05/06", "", "2024/05/06", "/  /"},
    {"NumberBlankEnd", "9999;1; ", vt_Number, dt_NoneCare, "12", "", "12", ""},
    {"NumberBlankBegin", "9999;1;_", vt_Number, dt_NoneCare, "", "12", "", "12"},
    {"StringBlankEnd", "aaaa;1;_", vt_String, dt_NoneCare, "b", "", "b", ""},
    {"FloatBlankEnd", "9999;1; ", vt_Float, dt_NoneCare, "7", "", "7", ""},
};

class BlankBoundTest : public SelectPanelTest, public testing::WithParamInterface<TBlankBoundCase> {};

TEST_P(BlankBoundTest, ABlankBoundOrdersNothingAndKeepsItsLiterals) {
  const TBlankBoundCase& c = GetParam();
  Panel->SetEditMask(c.Mask);
  Panel->ValueType = c.Type;
  Panel->DateType = c.Date;
  EnterAndLeave(c.Begin, c.End);
  EXPECT_EQ(Trim(Panel->edBegin->GetText()), c.WantBegin);
  EXPECT_EQ(Trim(Panel->edFinal->GetText()), c.WantEnd);
  // Leaving again changes nothing more.
  const AnsiString begin = Panel->edBegin->GetText(), end = Panel->edFinal->GetText();
  Panel->edBegin->SetFocus();
  Other->SetFocus();
  EXPECT_EQ(Panel->edBegin->GetText(), begin);
  EXPECT_EQ(Panel->edFinal->GetText(), end);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlankBoundTest, testing::ValuesIn(BlankBoundCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- List ------------------------------------------------------------------------------------

TEST_F(SelectPanelTest, AddItemGrowsDataColumnsAndPadsRows) {
  // An empty row is refused. A three-value row added after a one-value row adds the columns Data2
  // and Data3 and pads the earlier row to two sub-items; a later one-value row is padded the same
  // way.
  TOrlListView* list = Panel->ListBox;
  EXPECT_FALSE(list->AddItem(std::span<const AnsiString>()));
  ASSERT_TRUE(list->AddItem({"a"}));
  ASSERT_TRUE(list->AddItem({"b", "x", "y"}));
  ASSERT_EQ(list->GetColumns()->Count(), 3);
  EXPECT_EQ(list->Column(0)->GetCaption(), "Data1");
  EXPECT_EQ(list->Column(1)->GetCaption(), "Data2");
  EXPECT_EQ(list->Column(2)->GetCaption(), "Data3");
  EXPECT_EQ(list->GetItems()->GetItem(0)->GetSubItems()->Count(), 2);
  EXPECT_EQ(list->GetItems()->GetItem(1)->GetSubItems()->Get(1), "y");
  ASSERT_TRUE(list->AddItem({"c"}));
  EXPECT_EQ(list->GetItems()->GetItem(2)->GetSubItems()->Count(), 2);
}

TEST_F(SelectPanelTest, ColumnsAreSizedToTheirLongestText) {
  TOrlListView* list = Panel->ListBox;
  list->GetCanvas()->SetFont(list->GetFont());
  // w is the width of W in the list's font; each expected column width is a whole multiple of it,
  // one per character.
  const int w = list->GetCanvas()->TextWidth("W");
  list->AddItem({"abcdefgh", "x"});
  list->AddItem({"ab", "0123456789"});
  // Column 0 fits its 8-character text and column 1 its 10-character text.
  EXPECT_EQ(list->Column(0)->GetWidth(), 8 * w);
  EXPECT_EQ(list->Column(1)->GetWidth(), 10 * w);
  // Removing the longest row narrows the column on the next addition.
  list->GetItems()->Delete(1);
  list->AddItem({"a"});
  // Once row 1 is deleted, column 1 holds only x and an empty pad, so it shrinks to its
  // 5-character caption Data2, 5 * w.
  EXPECT_EQ(list->Column(1)->GetWidth(), 5 * w);
  // With ColumnsAutoSize off, a longer text leaves column 0 at 8 * w.
  list->ColumnsAutoSize = false;
  list->AddItem({"a-much-longer-caption"});
  EXPECT_EQ(list->Column(0)->GetWidth(), 8 * w);
}

// Added lists the single-value rows in the order they are added; Want is the list's captions
// afterwards.
struct TDuplicateCase {
  const char* Name;
  TCheckDuplicate Check;
  std::vector<AnsiString> Added;
  std::vector<AnsiString> Want;
};
std::ostream& operator<<(std::ostream& os, const TDuplicateCase& c) { return os << c.Name; }

// In CaseInsensitiveSorted, b, A, B, a and c leave A, b and c: each letter once, in
// case-insensitive order, with the earlier-added spelling kept.
const TDuplicateCase DuplicateCases[] = {
    {"CaseInsensitive", cd_CaseInsensitive, {"ABC", "abc"}, {"ABC"}},
    {"CaseInsensitiveSorted", cd_CaseInsensitive, {"b", "A", "B", "a", "c"}, {"A", "b", "c"}},
    {"CheckCaseKeepsOtherCase", cd_CheckCase, {"abc", "abc", "ABC"}, {"abc", "ABC"}},
    {"NoneKeepsAll", cd_None, {"b", "a", "b"}, {"b", "a", "b"}},
};

class DuplicateTest : public SelectPanelTest, public testing::WithParamInterface<TDuplicateCase> {};

TEST_P(DuplicateTest, RemovesNeighbouringDuplicates) {
  const TDuplicateCase& c = GetParam();
  Panel->SetStyle(sp_Discrete);
  Panel->SetCheckDuplicate(c.Check);
  // Any duplicate check other than cd_None also turns sorting on, so duplicates end up next to
  // each other.
  EXPECT_EQ(Panel->GetSortListBox(), c.Check != cd_None);
  for (const AnsiString& s : c.Added) ASSERT_TRUE(Panel->ListBox->AddItem({s}));
  std::vector<AnsiString> got = Captions();
  if (c.Check == cd_CheckCase) {
    // Sorting ignores case, so equal-but-for-case rows may sit in either order.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(AnsiUpperCase(got[0]), "ABC");
  } else {
    EXPECT_EQ(got, c.Want);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicateTest, testing::ValuesIn(DuplicateCases),
                         CaseName);

TEST_F(SelectPanelTest, SwitchingCheckDuplicateOnCleansTheListAtOnce) {
  Panel->SetStyle(sp_Discrete);
  for (const char* s : {"b", "B", "a"}) Panel->ListBox->AddItem({s});
  // Turning the check on with b and B already in the list removes one of them at once, leaving two
  // rows.
  Panel->SetCheckDuplicate(cd_CaseInsensitive);
  EXPECT_EQ(Captions().size(), 2u);
}

TEST_F(SelectPanelTest, ColumnHeaderClicksSortAndReverse) {
  Panel->SetStyle(sp_Discrete);
  TOrlListView* list = Panel->ListBox;
  list->AddItem({"b", "2"});
  list->AddItem({"a", "3"});
  list->AddItem({"C", "1"});
  list->AddItem({"a", "1"});
  // Column 1 holds 2, 3, 1 and 1, so the first click orders the rows by it ascending: the two rows
  // with 1, then b with 2, then a with 3.
  list->ClickColumn(1);
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"a", "C", "b", "a"}));
  // A second click on the same column gives exactly the reverse of that order.
  list->ClickColumn(1);
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"a", "b", "C", "a"}));
  // Clicking column 0 sorts the captions ignoring case, with the a whose sub-item is 1 first, and
  // SortColumn and SortAscending report the new state.
  list->ClickColumn(0);
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"a", "a", "b", "C"}));
  EXPECT_EQ(list->GetItems()->GetItem(0)->GetSubItems()->Get(0), "1");
  EXPECT_EQ(Panel->SortColumn(), 0);
  EXPECT_TRUE(Panel->SortAscending());
}

TEST_F(SelectPanelTest, DeleteAsksFirstAndClearEmptiesTheList) {
  Panel->SetStyle(sp_Discrete);
  for (const char* s : {"a", "b", "c"}) Panel->ListBox->AddItem({s});
  Panel->GetItems()->GetItem(0)->SetSelected(true);
  Panel->GetItems()->GetItem(2)->SetSelected(true);
  // A handler that clears accept blocks the deletion; with no handler, the selected first and
  // third rows are deleted and only b remains.
  Panel->OnDeleteClick = TDeleteClickEvent(this, &SelectPanelTest::RefuseDelete);
  ClickControl(Panel->btnDelete);
  EXPECT_EQ(Captions().size(), 3u);
  Panel->OnDeleteClick = {};
  ClickControl(Panel->btnDelete);
  EXPECT_EQ(Captions(), (std::vector<AnsiString>{"b"}));
  // Clear removes every row and leaves the focus on the list.
  ClickControl(Panel->btnClear);
  EXPECT_TRUE(Captions().empty());
  EXPECT_TRUE(Panel->ListBox->Focused());
}

TEST_F(SelectPanelTest, ListTakesAPressOnlyWhenTheFocusArrives) {
  Panel->SetStyle(sp_Discrete);
  Panel->ListBox->AddItem({"a"});
  struct TKeeper : TObject {
    TEdit* Edit;
    void Keep(TObject*) { Edit->SetFocus(); }
  } keeper;
  keeper.Edit = Other;
  Other->SetFocus();
  // Other's OnExit takes the focus straight back, so the list never gets the focus and the mouse
  // press selects nothing.
  Other->OnExit = TNotifyEvent(&keeper, &TKeeper::Keep);
  // LParam packs the point with y in the high word and x in the low word, here (5, 5) on the first
  // row.
  Panel->ListBox->Perform(WM_LBUTTONDOWN, 0, (5 << 16) | 5);
  Panel->ListBox->Perform(WM_LBUTTONUP, 0, (5 << 16) | 5);
  EXPECT_FALSE(Panel->GetItems()->GetItem(0)->GetSelected());
  Other->OnExit = {};
  // With OnExit cleared, the press focuses the list and selects the row.
  Panel->ListBox->Perform(WM_LBUTTONDOWN, 0, (5 << 16) | 5);
  EXPECT_TRUE(Panel->ListBox->Focused());
  EXPECT_TRUE(Panel->GetItems()->GetItem(0)->GetSelected());
}

// ---- Styles --------------------------------------------------------------------------------

TEST_F(SelectPanelTest, LeavingAndReturningToTheRangeStyleSwapsTheSize) {
  // Leaving range style swaps the size: the panel takes 200 by 105 and stores 353 by 45 as
  // OtherWidth and OtherHeight for the way back.
  Panel->OnStyleChange = TStyleChangeEvent(this, &SelectPanelTest::NoteChange);
  Panel->SetStyle(sp_Discrete);
  EXPECT_EQ(Panel->GetWidth(), 200);
  EXPECT_EQ(Panel->GetHeight(), 105);
  EXPECT_EQ(Panel->OtherWidth, 353);
  EXPECT_EQ(Panel->OtherHeight, 45);
  EXPECT_TRUE(Panel->pnlDiscrete->GetVisible());
  EXPECT_FALSE(Panel->pnlRange->GetVisible());
  EXPECT_FALSE(Panel->IsRangeInput());
  // Between two list styles the size stays.
  Panel->SetStyle(sp_UserChoice);
  EXPECT_EQ(Panel->GetWidth(), 200);
  Panel->SetStyle(sp_Range);
  EXPECT_EQ(Panel->GetWidth(), 353);
  EXPECT_EQ(Panel->GetHeight(), 45);
  // The handler runs with the old style still in place.
  EXPECT_EQ(Log, (std::vector<std::string>{"change:0>1:now=0", "change:1>2:now=1", "change:2>0:now=2"}));
}

TEST_F(SelectPanelTest, AVetoedStyleChangeChangesNothing) {
  const TRect before = Panel->GetBoundsRect();
  const TRect range = Panel->pnlRange->GetBoundsRect();
  // Veto clears accept, so the style, the bounds and the visible sub-panel all stay as they were
  // and OnStyleChange is not called.
  Panel->OnStyleChanging = TStyleChangingEvent(this, &SelectPanelTest::Veto);
  Panel->OnStyleChange = TStyleChangeEvent(this, &SelectPanelTest::NoteChange);
  Panel->SetStyle(sp_Discrete);
  EXPECT_EQ(Panel->GetStyle(), sp_Range);
  EXPECT_EQ(Panel->GetBoundsRect(), before);
  EXPECT_EQ(Panel->pnlRange->GetBoundsRect(), range);
  EXPECT_TRUE(Panel->pnlRange->GetVisible());
  EXPECT_FALSE(Panel->pnlDiscrete->GetVisible());
  EXPECT_TRUE(Log.empty());
}

TEST_F(SelectPanelTest, VerticalRangeKeepsItsOwnSize) {
  // Vertical use stacks edFinal under edBegin at the same left and sets the width to 200.
  Panel->SetUseVertical(true);
  EXPECT_EQ(Panel->GetWidth(), 200);
  EXPECT_EQ(Panel->edFinal->GetLeft(), Panel->edBegin->GetLeft());
  EXPECT_GT(Panel->edFinal->GetTop(), Panel->edBegin->GetTop());
  // A vertical range panel keeps its size across style changes.
  Panel->SetStyle(sp_Discrete);
  EXPECT_EQ(Panel->GetWidth(), 200);
}

TEST_F(SelectPanelTest, UserChoiceSwitchesBetweenRangeAndList) {
  Panel->OnTypeClick = TNotifyEvent(this, &SelectPanelTest::NoteType);
  Panel->SetUserChoice(false);  // not in the user-choice style: no effect
  EXPECT_TRUE(Panel->chkUserChoice->GetChecked());
  EXPECT_TRUE(Log.empty());
  Panel->SetStyle(sp_UserChoice);
  EXPECT_TRUE(Panel->chkUserChoice->GetVisible());
  EXPECT_TRUE(Panel->IsRangeInput());
  // In user-choice style, SetUserChoice(false) switches to list input and a click on the check box
  // switches back to the range; each switch runs OnTypeClick once, giving the two type entries.
  Panel->SetUserChoice(false);
  EXPECT_FALSE(Panel->IsRangeInput());
  EXPECT_FALSE(Panel->pnlRange->GetVisible());
  EXPECT_TRUE(Panel->pnlDiscrete->GetVisible());
  ClickControl(Panel->chkUserChoice);
  EXPECT_TRUE(Panel->GetUserChoice());
  EXPECT_TRUE(Panel->pnlRange->GetVisible());
  EXPECT_EQ(Log, (std::vector<std::string>{"type", "type"}));
  // The user-choice style always stacks the range edits.
  EXPECT_EQ(Panel->lblBegin->GetCaption(), "起");
  EXPECT_GT(Panel->edFinal->GetTop(), Panel->edBegin->GetTop());
}

TEST_F(SelectPanelTest, WordsAndHintsReachTheSubControls) {
  // Only the first two lines of the begin words are kept: the first labels the range in range
  // style, the second in user-choice style.
  TStringList words;
  words.Add("From");
  words.Add("From:");
  words.Add("ignored");
  Panel->SetBeginWords(&words);
  EXPECT_EQ(Panel->GetBeginWords()->Count(), 2);
  EXPECT_EQ(Panel->lblBegin->GetCaption(), "From");
  Panel->SetStyle(sp_UserChoice);
  EXPECT_EQ(Panel->lblBegin->GetCaption(), "From:");
  TStringList hints;
  hints.Add("h0");
  hints.Add("[F2]h1");
  // Child hints are handed out in order, the first to chkUserChoice and the second to edBegin;
  // btnBegin gets no line and keeps a hint that starts with the HintWord.
  Panel->SetChildHints(&hints);
  EXPECT_EQ(Panel->chkUserChoice->Hint, "h0");
  EXPECT_EQ(Panel->edBegin->Hint, "[F2]h1");
  EXPECT_EQ(Panel->btnBegin->Hint, "区间选择-起始信息开窗");
}

TEST_F(SelectPanelTest, ColumnCaptionsRebuildTheColumns) {
  TStringList captions;
  captions.Add("Code");
  captions.Add("Name");
  // Column captions replace the columns; a row with a third value then adds Data3, and the caption
  // list follows the columns.
  Panel->SetColumnCaptions(&captions);
  ASSERT_EQ(Panel->GetColumns()->Count(), 2);
  EXPECT_EQ(Panel->ListBox->Column(1)->GetCaption(), "Name");
  EXPECT_EQ(Panel->GetColumnCaptions()->Get(0), "Code");
  Panel->ListBox->AddItem({"a", "b", "c"});
  EXPECT_EQ(Panel->GetColumnCaptions()->Get(2), "Data3");
}

// ---- Lookup, focus, enabled ------------------------------------------------------------------

TEST_F(SelectPanelTest, LookupButtonFocusesAsksTheFormThenRaisesOpenWin) {
  // Clicking btnFinal first focuses edFinal, then the form receives the lookup message carrying
  // edFinal, and only then does OnOpenWinClick run with the panel as parent and edFinal as sender.
  Panel->OnOpenWinClick = TOpenWinClickEvent(this, &SelectPanelTest::NoteOpenWin);
  Other->SetFocus();
  ASSERT_TRUE(ClickControl(Panel->btnFinal));
  EXPECT_TRUE(Panel->edFinal->Focused());
  EXPECT_EQ(Log, (std::vector<std::string>{"message", "open:parent=sp01"}));
  EXPECT_EQ(Form->Requested, Panel->edFinal);
  EXPECT_EQ(Form->FocusAtRequest, Panel->edFinal);
  EXPECT_EQ(OpenWinSender, Panel->edFinal);
}

TEST_F(SelectPanelTest, ListLookupTargetsTheList) {
  Panel->SetStyle(sp_Discrete);
  std::vector<TObject*> targets;
  struct TTarget : TObject {
    std::vector<TObject*>* Out;
    void Note(TObject*, TObject* sender) { Out->push_back(sender); }
  } note;
  note.Out = &targets;
  // In discrete style the list's lookup button passes the list as sender and focuses it.
  Panel->OnOpenWinClick = TOpenWinClickEvent(&note, &TTarget::Note);
  ClickControl(Panel->btnList);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], Panel->ListBox);
  EXPECT_TRUE(Panel->ListBox->Focused());
}

TEST_F(SelectPanelTest, SetFocusGoesToTheListInListInput) {
  Panel->SetStyle(sp_Discrete);
  Other->SetFocus();
  // In list input, focusing the panel puts the focus on the list.
  Panel->SetFocus();
  EXPECT_TRUE(Panel->ListBox->Focused());
}

TEST_F(SelectPanelTest, EnabledReachesEveryInnerControl) {
  // Disabling the panel disables the edits, the sub-panels, the buttons and the list; enabling
  // brings them back.
  Panel->SetEnabled(false);
  EXPECT_FALSE(Panel->edBegin->GetEnabled());
  EXPECT_FALSE(Panel->pnlDiscrete->GetEnabled());
  EXPECT_FALSE(Panel->btnClear->GetEnabled());
  EXPECT_FALSE(Panel->ListBox->GetEnabled());
  Panel->SetEnabled(true);
  EXPECT_TRUE(Panel->btnBegin->GetEnabled());
  EXPECT_TRUE(Panel->ListBox->GetEnabled());
}

TEST_F(SelectPanelTest, KeysOfSubControlsReachThePanelsHandlers) {
  std::vector<TObject*> senders;
  struct TKeys : TObject {
    std::vector<TObject*>* Out;
    void Down(TObject* sender, Word&, TShiftState) { Out->push_back(sender); }
  } keys;
  keys.Out = &senders;
  Panel->OnKeyDown = TKeyEvent(&keys, &TKeys::Down);
  // F2 in edFinal reaches the panel's OnKeyDown with edFinal as sender, so one handler can tell
  // which sub-control got the key.
  PressKey(Panel->edFinal, VK_F2);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], Panel->edFinal);
}

TEST_F(SelectPanelTest, CanOpenWinHidesTheLookupButtonsAndWidensTheEdits) {
  const int width = Panel->edBegin->GetWidth();
  // Without lookups the lookup buttons are hidden and the edits widen into their space.
  Panel->SetCanOpenWin(false);
  EXPECT_FALSE(Panel->btnBegin->GetVisible());
  EXPECT_FALSE(Panel->btnList->GetVisible());
  EXPECT_GT(Panel->edBegin->GetWidth(), width);
}

// ---- Glyph of the lookup buttons ----------------------------------------------------------

// Square pictures for some numbers; 10 is missing from the library, 11 is broken.
class TPanelGlyphs : public TGlyphSource {
public:
  int GetMaxBmpID() override { return 100; }
  // Pictures 8 and 9 are 16-pixel squares filled with a colour taken from the number; any other
  // number besides 11 returns false.
  bool LoadBmp(TBitmap* bitmap, int number) override {
    if (number == 11) throw std::runtime_error("broken picture");
    if (number != 8 && number != 9) return false;
    bitmap->SetSize(16, 16);
    bitmap->GetCanvas()->GetBrush()->SetColor(RGB(number, 0, 0));
    bitmap->GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    return true;
  }
};

struct TGlyphCase {
  const char* Name;
  int Requested;
  int WantIndex;        // the panel's GlyphIndex afterwards
  int WantButtonIndex;  // each lookup button's
  bool WantPicture;
};
std::ostream& operator<<(std::ostream& os, const TGlyphCase& c) { return os << c.Name; }

// Each case first sets 9, so the buttons start out holding a loaded picture.
const TGlyphCase GlyphCases[] = {
    {"Loaded", 9, 9, 9, true},
    // A picture the library cannot deliver: the buttons fall back to no picture, even
    // though they still hold the one they had, and the panel keeps its number.
    {"MissingFallsBackToNone", 10, 9, 0, false},
    {"BrokenFallsBackToNone", 11, 9, 0, false},
    // Beyond the library is no failure: a button without a picture.
    {"BeyondTheLibrary", 101, 101, 101, false},
};

class GlyphTest : public SelectPanelTest, public testing::WithParamInterface<TGlyphCase> {
protected:
  TPanelGlyphs Glyphs;
};

TEST_P(GlyphTest, LookupButtonsTakeTheGlyphOrFallBack) {
  const TGlyphCase& c = GetParam();
  // The source is installed only around the two SetGlyphIndex calls and cleared before the checks,
  // so no other test sees it.
  SetGlyphSource(&Glyphs);
  Panel->SetGlyphIndex(9);
  Panel->SetGlyphIndex(c.Requested);
  SetGlyphSource(nullptr);
  EXPECT_EQ(Panel->GetGlyphIndex(), c.WantIndex);
  // The trace names the button, so a failure shows which of the three lookup buttons it came from.
  for (TF2Button* button : {Panel->btnBegin, Panel->btnFinal, Panel->btnList}) {
    SCOPED_TRACE(button == Panel->btnBegin ? "btnBegin" : button == Panel->btnFinal ? "btnFinal" : "btnList");
    EXPECT_EQ(button->GetGlyphIndex(), c.WantButtonIndex);
    EXPECT_EQ(!button->GetGlyph()->GetEmpty(), c.WantPicture);
  }
  // The delete and clear buttons keep their own pictures.
  EXPECT_EQ(Panel->btnDelete->GetGlyphIndex(), 47);
  EXPECT_EQ(Panel->btnClear->GetGlyphIndex(), 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlyphTest, testing::ValuesIn(GlyphCases),
                         CaseName);

}  // namespace

// ---- Streamed from a form resource ---------------------------------------------------------

namespace {

// A form whose resource holds a list-input panel with its handlers bound by name; the
// handlers note every call.
class TSelectPanelForm : public TForm {
  TAVO_CLASS(TSelectPanelForm, TForm)
public:
  using TForm::TForm;
  // Fields and handlers are published under the names the resource uses, so loading fills
  // spCustomer and edOther and binds the panel's events to these methods.
  TSelectPanel* spCustomer = nullptr;
  TEdit* edOther = nullptr;
  std::vector<std::string> Log;
  TObject* OpenWinParent = nullptr;
  TObject* OpenWinSender = nullptr;
  void spCustomerOpenWinClick(TObject* parent, TObject* sender) {
    OpenWinParent = parent;
    OpenWinSender = sender;
    Log.push_back("open");
  }
  void spCustomerStyleChanging(TObject*, TSelectStyle, TSelectStyle&, bool& accept) {
    Log.push_back("changing");
    // Vetoing every style change makes a handler run during loading visible, because the stored
    // style would then not arrive.
    accept = false;
  }
  void spCustomerStyleChange(TObject*, TSelectStyle, TSelectStyle) { Log.push_back("change"); }
  void spCustomerTypeClick(TObject*) { Log.push_back("type"); }
  void spCustomerItemChange(TObject*, TListItem*, TItemChange) { Log.push_back("item"); }
};

}  // namespace

// Publishes the two fields and the five handlers by name for the resource loader.
TAVO_PUBLISHED(TSelectPanelForm, TForm) {
  P.Field("spCustomer", &TSelectPanelForm::spCustomer);
  P.Field("edOther", &TSelectPanelForm::edOther);
  P.Method("spCustomerOpenWinClick", &TSelectPanelForm::spCustomerOpenWinClick);
  P.Method("spCustomerStyleChanging", &TSelectPanelForm::spCustomerStyleChanging);
  P.Method("spCustomerStyleChange", &TSelectPanelForm::spCustomerStyleChange);
  P.Method("spCustomerTypeClick", &TSelectPanelForm::spCustomerTypeClick);
  P.Method("spCustomerItemChange", &TSelectPanelForm::spCustomerItemChange);
}

namespace {

class StreamedPanelTest : public testing::Test {
protected:
  StreamedPanelTest() : Scope(&Driver) {}
  void SetUp() override {
    // CreateComponent builds the form from its stored resource, so the panel, its values and its
    // handlers arrive already set.
    Form = CreateComponent<TSelectPanelForm>(Application);
    Panel = Form->spCustomer;
  }
  void TearDown() override {
    Form->Free();
    Application->ProcessMessages();
  }
  TScriptedDriver Driver;
  TUIDriverScope Scope;
  TSelectPanelForm* Form = nullptr;
  TSelectPanel* Panel = nullptr;
};

TEST_F(StreamedPanelTest, StoredValuesArriveWithoutRunningAnyHandler) {
  ASSERT_NE(Panel, nullptr);
  // The handlers come before the values in the resource, as an inherited form delivers
  // them; even so, the style handler's veto must not undo a stored style.
  EXPECT_TRUE(Form->Log.empty());
  EXPECT_EQ(Panel->GetStyle(), sp_UserChoice);
  EXPECT_FALSE(Panel->GetUserChoice());
  EXPECT_FALSE(Panel->IsRangeInput());
  EXPECT_TRUE(Panel->chkUserChoice->GetVisible());
  EXPECT_FALSE(Panel->chkUserChoice->GetChecked());
  EXPECT_TRUE(Panel->pnlDiscrete->GetVisible());
  EXPECT_FALSE(Panel->pnlRange->GetVisible());
  // The size is the stored 353 by 105, kept as loaded rather than swapped as a style change from
  // range style at run time would do.
  EXPECT_EQ(Panel->GetWidth(), 353);
  EXPECT_EQ(Panel->GetHeight(), 105);
  EXPECT_EQ(Panel->GetCaption(), "出货日期");
  EXPECT_EQ(Panel->chkUserChoice->GetCaption(), "逐笔选择");
  EXPECT_EQ(Panel->GetBeginWords()->GetText(), "从\r\n自\r\n");
  EXPECT_EQ(Panel->GetFinalWords()->GetText(), "到\r\n至\r\n");
  // A user-choice panel shows the second words.
  EXPECT_EQ(Panel->lblBegin->GetCaption(), "自");
  EXPECT_EQ(Panel->lblFinal->GetCaption(), "至");
  // The mask reaches edFinal too, and its blank text keeps the two slashes in their places.
  EXPECT_EQ(Panel->GetEditMask(), "!99\\/99\\/0000;1;_");
  EXPECT_EQ(Panel->edFinal->GetEditMask(), "!99\\/99\\/0000;1;_");
  EXPECT_EQ(Panel->BlankMaskText(), "  /  /    ");
  EXPECT_EQ(Panel->ValueType, vt_Date);
  EXPECT_EQ(Panel->DateType, dt_MMDDYYYY);
  EXPECT_EQ(GetEnumProp(Panel, "DateType"), "dt_MMDDYYYY");
  EXPECT_EQ(Panel->GetCheckDuplicate(), cd_CaseInsensitive);
  // The stored case-insensitive duplicate check also turns sorting on.
  EXPECT_TRUE(Panel->GetSortListBox());
  ASSERT_EQ(Panel->GetColumns()->Count(), 2);
  EXPECT_EQ(Panel->GetColumns()->GetItem(0)->GetCaption(), "日期");
  EXPECT_EQ(Panel->GetColumns()->GetItem(1)->GetCaption(), "说明");
  EXPECT_EQ(Panel->GetColumnCaptions()->GetText(), "日期\r\n说明\r\n");
  EXPECT_TRUE(Panel->OnOpenWinClick);
}

TEST_F(StreamedPanelTest, StoredHintsReachTheSubControls) {
  const std::pair<TControl*, const char*> expected[] = {
      {Panel->chkUserChoice, "选择方式"}, {Panel->edBegin, "起始日期"},   {Panel->btnBegin, "起始日期开窗"},
      {Panel->edFinal, "截止日期"},       {Panel->btnFinal, "截止日期开窗"}, {Panel->ListBox, "已选日期"},
      {Panel->btnList, "日期开窗"},       {Panel->btnDelete, "删除一笔"},  {Panel->btnClear, "全部删除"}};
  // Each stored hint lands on its own sub-control; the control's name is printed on failure.
  for (const auto& [control, hint] : expected) EXPECT_EQ(control->Hint, hint) << control->GetName();
}

TEST_F(StreamedPanelTest, TheHandlerBoundByNameRunsOnALookupClick) {
  Form->Show();
  // The list's lookup button runs the handler bound by name, with the panel as parent and the list
  // as sender.
  EXPECT_TRUE(ClickControl(Panel->btnList));
  EXPECT_EQ(Form->Log, (std::vector<std::string>{"open"}));
  EXPECT_EQ(Form->OpenWinParent, Panel);
  EXPECT_EQ(Form->OpenWinSender, Panel->ListBox);
  EXPECT_TRUE(Panel->ListBox->Focused());
  // The bound handlers are live once loading is over.
  Panel->SetUserChoice(true);
  EXPECT_EQ(Form->Log, (std::vector<std::string>{"open", "type"}));
}

}  // namespace
