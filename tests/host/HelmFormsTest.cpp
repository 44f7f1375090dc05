// The host's lookup window and date picker as a person uses them.
#include "host/HelmDatePickForm.h"
#include "host/HelmLookupForm.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/UIDriver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Deleter that releases forms through Free instead of delete.
struct TFreeForm {
  void operator()(TComponent* form) const { form->Free(); }
};

// Scope is declared after Driver, so it is built after it and destroyed before it, tying the
// scripted driver to each test's lifetime.
class HelmFormsTest : public ::testing::Test {
protected:
  std::unique_ptr<THelmLookupForm, TFreeForm> Lookup(bool several) {
    // The third row has three cells against two titles, and several turns on multi-row mode.
    std::unique_ptr<THelmLookupForm, TFreeForm> form(new THelmLookupForm(nullptr, "资料查询", {"仓库", "名称"}, several));
    form->SetRows({{"A01", "原料仓"}, {"A02", "成品仓"}, {"B01", "二厂原料仓", "F02"}});
    return form;
  }
  TScriptedDriver Driver;
  TUIDriverScope Scope{&Driver};
};

TEST_F(HelmFormsTest, TheFilterNarrowsTheRowsToThoseContainingIt) {
  auto form = Lookup(false);
  form->Show();
  // A row with more columns than titles gets a column of its own.
  EXPECT_EQ(form->lvRows->GetColumns()->Count(), 3);
  EXPECT_EQ(form->lvRows->GetItems()->Count(), 3);
  TypeText(form->edFilter, "原料");
  // Shown answers indices into the rows given to SetRows, not list positions: rows 0 and 2 contain
  // the filter, so the second list item is B01.
  EXPECT_EQ(form->Shown(), (std::vector<int>{0, 2}));
  EXPECT_EQ(form->lvRows->GetItems()->GetItem(1)->GetCaption(), "B01");
  EXPECT_EQ(form->lblCount->GetCaption(), "共 2 笔");
  // The match ignores case: b0 finds B01 only.
  form->edFilter->SetText("b0");
  EXPECT_EQ(form->Shown(), (std::vector<int>{2}));
  form->edFilter->SetText("无此");
  EXPECT_TRUE(form->Shown().empty());
}

TEST_F(HelmFormsTest, OneOrSeveralRowsAnswerAsAnArrayOfRows) {
  auto single = Lookup(false);
  Driver.OnModal("", [](TCustomForm* form) {
    auto* window = static_cast<THelmLookupForm*>(form);
    // The first row stands selected; clicking another replaces it.
    window->lvRows->ClickItem(window->lvRows->GetItems()->GetItem(1));
    PressKey(window->lvRows, VK_RETURN);
  });
  // The answer is an array of rows, each row an array of its cells, even when only one row is
  // chosen.
  EXPECT_EQ(VarToLiteral(single->Execute()), reinterpret_cast<const char*>(u8"[0..0: [0..1: 'A02', '成品仓']]"));

  auto several = Lookup(true);
  Driver.OnModal("", [](TCustomForm* form) {
    auto* window = static_cast<THelmLookupForm*>(form);
    // In several mode no row starts selected, unlike single mode.
    EXPECT_EQ(window->lvRows->GetSelCount(), 0);
    window->lvRows->ClickItem(window->lvRows->GetItems()->GetItem(0));
    // Ctrl adds to the selection; the answer keeps row order and keeps the third cell of B01.
    window->lvRows->ClickItem(window->lvRows->GetItems()->GetItem(2), {ssCtrl});
    window->btnOk->Click();
  });
  EXPECT_EQ(VarToLiteral(several->Execute()),
            reinterpret_cast<const char*>(u8"[0..1: [0..1: 'A01', '原料仓'], [0..2: 'B01', '二厂原料仓', 'F02']]"));

  // Nothing chosen, or cancelled: unassigned.
  auto none = Lookup(true);
  Driver.OnModal("", [](TCustomForm* form) { static_cast<THelmLookupForm*>(form)->btnOk->Click(); });
  EXPECT_TRUE(VarIsEmpty(none->Execute()));
  auto cancelled = Lookup(false);
  Driver.OnModal("", [](TCustomForm* form) { PressKey(static_cast<THelmLookupForm*>(form)->lvRows, VK_ESCAPE); });
  EXPECT_TRUE(VarIsEmpty(cancelled->Execute()));
}

TEST_F(HelmFormsTest, TheDatePickerShowsAMonthAndAnswersGregorianDates) {
  std::unique_ptr<THelmDatePickForm, TFreeForm> picker(new THelmDatePickForm(nullptr, false, "20240229"));
  picker->Show();
  EXPECT_EQ(picker->lblMonth->GetCaption(), "2024年02月");
  EXPECT_EQ(picker->edDate->GetText(), "2024/02/29");
  // 1 February 2024 was a Thursday: the first week starts on Sunday 28 January.
  EXPECT_EQ(picker->grdDays->DateAt(1, 3), 0);
  // Row 1 is the first week and column 0 is Sunday: Wednesday 31 January answers 0 because it lies
  // outside the month, and 29 February falls four rows below 1 February.
  EXPECT_EQ(picker->grdDays->DateAt(1, 4), EncodeDate(2024, 2, 1));
  EXPECT_EQ(picker->grdDays->DateAt(5, 4), EncodeDate(2024, 2, 29));
  // Right moves one day, from 29 February to 1 March, and the month label follows.
  PressKey(picker->grdDays, VK_RIGHT);
  EXPECT_EQ(picker->GetDateText(), "20240301");
  EXPECT_EQ(picker->lblMonth->GetCaption(), "2024年03月");
  // Page Up goes back a month, to 1 February, then Up goes back a week, to 25 January.
  PressKey(picker->grdDays, VK_PRIOR);
  PressKey(picker->grdDays, VK_UP);
  EXPECT_EQ(picker->GetDateText(), "20240125");
  picker->btnNextYear->Click();
  EXPECT_EQ(picker->GetDateText(), "20250125");
  // A click on a day cell chooses it: the middle of the grid is row 3, column 3 of January
  // 2025, whose first week starts on Sunday 29 December.
  int row = 0, column = 0;
  // Row 3 is the week of 12 January; column 3, Wednesday, is 15 January, which the click then
  // chooses.
  ASSERT_TRUE(picker->grdDays->CellAt(picker->grdDays->GetWidth() / 2, picker->grdDays->GetHeight() / 2, row, column));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 3);
  ClickControl(picker->grdDays);
  EXPECT_EQ(picker->GetDateText(), "20250115");

  TDateTime d = 0;
  EXPECT_TRUE(picker->ParseTyped("2024-6-1", d));
  EXPECT_EQ(d, EncodeDate(2024, 6, 1));
  // In the Gregorian picker a three-digit era year is not read as 2024.
  EXPECT_FALSE(picker->ParseTyped("113/06/01", d) && d == EncodeDate(2024, 6, 1));
  // 30 February, a year and month without a day, and letters are all refused.
  EXPECT_FALSE(picker->ParseTyped("20240230", d));
  EXPECT_FALSE(picker->ParseTyped("2024/06", d));
  EXPECT_FALSE(picker->ParseTyped("abc", d));
}

TEST_F(HelmFormsTest, TheEraCalendarCountsRepublicYears) {
  std::unique_ptr<THelmDatePickForm, TFreeForm> picker(new THelmDatePickForm(nullptr, true, "20240506"));
  // Republic years count from 1912: 2024 minus 1911 gives 113.
  EXPECT_EQ(picker->lblMonth->GetCaption(), "民国113年05月");
  EXPECT_EQ(picker->edDate->GetText(), "113/05/06");
  TDateTime d = 0;
  // 88 plus 1911 gives 1999; seven digits read as a three-digit year, month and day, and eight
  // digits are still read as Gregorian.
  ASSERT_TRUE(picker->ParseTyped("88/6/4", d));
  EXPECT_EQ(d, EncodeDate(1999, 6, 4));
  ASSERT_TRUE(picker->ParseTyped("1130601", d));
  EXPECT_EQ(d, EncodeDate(2024, 6, 1));
  ASSERT_TRUE(picker->ParseTyped("20240601", d));
  EXPECT_EQ(d, EncodeDate(2024, 6, 1));

  // A typed date is taken on OK; one that is no date is refused and the picker stays open.
  Driver.OnModal("", [](TCustomForm* form) {
    auto* p = static_cast<THelmDatePickForm*>(form);
    p->edDate->SetText("113/02/30");
    p->btnOk->Click();
    // The refused date leaves ModalResult at mrNone and raises one message dialog; 113/02/29 is 29
    // February 2024, a leap day, and is accepted.
    EXPECT_EQ(p->ModalResult, mrNone);
    p->edDate->SetText("113/02/29");
    p->btnOk->Click();
  });
  // Execute answers the date as Gregorian yyyymmdd even in era mode.
  EXPECT_EQ(picker->Execute(), "20240229");
  const auto dialogs = Driver.EventsOf(ueMessageDialog);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Text, "日期格式错误: 113/02/30");
}

TEST_F(HelmFormsTest, AStartThatIsNoDateStartsToday) {
  // An empty start, a year alone, month 13 and letters all fall back to today.
  for (const char* start : {"", "2024", "20241301", "abcdefgh"}) {
    std::unique_ptr<THelmDatePickForm, TFreeForm> picker(new THelmDatePickForm(nullptr, false, start));
    EXPECT_EQ(picker->GetDateText(), FormatDateTime("yyyymmdd", Date())) << start;
  }
}

}  // namespace
