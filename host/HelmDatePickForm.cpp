/*
 * Implements the date picker. THelmMonthGrid keeps the chosen day in FDate as a whole day, paints
 * the month around it and reports each change through OnChange. THelmDatePickForm builds its
 * controls in code, seeds the grid from the start text, and copies the grid into the month caption
 * and the edit through ShowDate. Typed text comes back through TakeTyped, which parses it with
 * ParseTyped and moves the grid. Steps, arrows and the today button only move the grid, and
 * OnChange keeps the caption and edit in step. Execute answers the grid's day as "yyyymmdd" after
 * OK.
 */
#include "host/HelmDatePickForm.h"

#include "host/HelmFormParts.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

#include <cmath>

TAVO_CLASS_IMPL(THelmMonthGrid, TCustomControl)
TAVO_CLASS_IMPL(THelmDatePickForm, TForm)

namespace {

const char* const WeekdayTitles[7] = {"日", "一", "二", "三", "四", "五", "六"};

// The fraction is dropped so today compares equal to FDate, which SetDate always floors.
TDateTime Today() { return std::floor(static_cast<double>(Date())); }

void Ymd(TDateTime date, int& year, int& month, int& day) {
  uint16_t y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  year = y;
  month = m;
  day = d;
}

// True only for a non-empty run of ASCII digits. An empty part therefore fails the separated form
// in ParseTyped.
bool AllDigits(const AnsiString& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// ---- The month grid ---------------------------------------------------------------------

THelmMonthGrid::THelmMonthGrid(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(true);
  FDate = Today();
}

void THelmMonthGrid::SetDate(TDateTime value) {
  // A time of day is dropped so the same day compares equal. Setting the day already shown neither
  // repaints nor fires OnChange.
  value = std::floor(static_cast<double>(value));
  if (value == FDate) return;
  FDate = value;
  Invalidate();
  OnChange(this);
}

TDateTime THelmMonthGrid::FirstShown() const {
  int year, month, day;
  Ymd(FDate, year, month, day);
  const TDateTime first = EncodeDate(year, month, 1);
  // DayOfWeek counts Sunday as 1. A month whose first day is a Wednesday (4) therefore starts the
  // grid three days earlier, on a Sunday.
  return first - (DayOfWeek(first) - 1);  // back to the Sunday of the first week
}

TDateTime THelmMonthGrid::DateAt(int row, int column) const {
  // Row 0 holds the titles and gives no day. Days of the previous or next month in the six weeks
  // also give 0, so only the shown month's days are painted or clickable.
  if (row < 1 || row > 6 || column < 0 || column > 6) return 0;
  const TDateTime date = FirstShown() + (row - 1) * 7 + column;
  int year, month, day, shownYear, shownMonth;
  Ymd(FDate, shownYear, shownMonth, day);
  Ymd(date, year, month, day);
  return year == shownYear && month == shownMonth ? date : TDateTime(0);
}

bool THelmMonthGrid::CellAt(int x, int y, int& row, int& column) const {
  // Cells are a seventh of the width and of the height. The column check catches the leftover
  // pixels when the width does not divide by seven, and a click on the titles or on a blank cell
  // answers false.
  if (CellWidth() <= 0 || CellHeight() <= 0 || x < 0 || y < 0) return false;
  column = x / CellWidth();
  row = y / CellHeight();
  return column <= 6 && row >= 1 && row <= 6 && DateAt(row, column) != 0;
}

void THelmMonthGrid::Paint() {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(clWindow);
  canvas->FillRect(Rect(0, 0, GetWidth(), GetHeight()));
  const int w = CellWidth(), h = CellHeight();
  // The weekday titles fill row 0, one per column, starting with Sunday.
  for (int c = 0; c < 7; ++c) canvas->TextOut(c * w + 4, 2, WeekdayTitles[c]);
  for (int r = 1; r <= 6; ++r)
    for (int c = 0; c < 7; ++c) {
      const TDateTime date = DateAt(r, c);
      if (date == 0) continue;
      int year, month, day;
      Ymd(date, year, month, day);
      canvas->TextOut(c * w + 4, r * h + 2, IntToStr(day));
      // Only the chosen day gets a frame; every other day is just its number.
      if (date == FDate) canvas->FrameRect(Rect(c * w, r * h, (c + 1) * w, (r + 1) * h));
    }
}

// Arrow and page keys move the day and are consumed by setting key to 0. Any other key leaves
// through default with key untouched.
void THelmMonthGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  switch (key) {
    case VK_LEFT: SetDate(FDate - 1); break;
    case VK_RIGHT: SetDate(FDate + 1); break;
    case VK_UP: SetDate(FDate - 7); break;
    case VK_DOWN: SetDate(FDate + 7); break;
    case VK_PRIOR: SetDate(IncMonth(FDate, -1)); break;
    case VK_NEXT: SetDate(IncMonth(FDate, 1)); break;
    default: return;
  }
  key = 0;
}

void THelmMonthGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  int row = 0, column = 0;
  // Only a left click on a day of the shown month chooses it. A double click then confirms that
  // day through grdDaysDblClick.
  if (button == mbLeft && CellAt(x, y, row, column)) SetDate(DateAt(row, column));
}

// ---- The form ---------------------------------------------------------------------------

THelmDatePickForm::THelmDatePickForm(TComponent* owner, bool eraCalendar, const AnsiString& startDate)
    : TForm(owner, CreateNew), FEra(eraCalendar) {
  SetName("HelmDatePickForm");
  SetCaption("日期快手");
  SetBounds(0, 0, 260, 300);
  Position = poScreenCenter;
  BorderIcons = {biSystemMenu};

  // The header row has the year steps on the outside, the month steps inside them, and the month
  // caption between.
  btnPriorYear = AddFormControl<TButton>(this, "btnPriorYear", 8, 8, 28, 23);
  btnPriorYear->SetCaption("<<");
  btnPriorMonth = AddFormControl<TButton>(this, "btnPriorMonth", 38, 8, 28, 23);
  btnPriorMonth->SetCaption("<");
  lblMonth = AddFormControl<TLabel>(this, "lblMonth", 72, 12, 112, 13);
  lblMonth->SetAlignment(taCenter);
  btnNextMonth = AddFormControl<TButton>(this, "btnNextMonth", 190, 8, 28, 23);
  btnNextMonth->SetCaption(">");
  btnNextYear = AddFormControl<TButton>(this, "btnNextYear", 220, 8, 28, 23);
  btnNextYear->SetCaption(">>");
  // All four steps share StepClick, which tells them apart by sender. They are kept out of the tab
  // order, so Tab moves only between the grid and the edit.
  for (TButton* step : {btnPriorYear, btnPriorMonth, btnNextMonth, btnNextYear}) {
    step->OnClick = TNotifyEvent(this, &THelmDatePickForm::StepClick);
    step->SetTabStop(false);
  }
  grdDays = AddFormControl<THelmMonthGrid>(this, "grdDays", 8, 36, 238, 154);
  // OnChange refreshes the caption and the edit after every move of the grid, whatever moved it.
  grdDays->OnChange = TNotifyEvent(this, &THelmDatePickForm::grdDaysChange);
  grdDays->OnDblClick = TNotifyEvent(this, &THelmDatePickForm::grdDaysDblClick);
  lblDate = AddFormControl<TLabel>(this, "lblDate", 8, 204, 40, 13);
  lblDate->SetCaption("日期");
  edDate = AddFormControl<TEdit>(this, "edDate", 52, 200, 110, 21);
  // Leaving the edit takes what was typed. A text that is no date keeps the focus there.
  edDate->OnExit = TNotifyEvent(this, &THelmDatePickForm::edDateExit);
  btnToday = AddFormControl<TButton>(this, "btnToday", 170, 198, 75, 25);
  btnToday->SetCaption("今天");
  btnToday->OnClick = TNotifyEvent(this, &THelmDatePickForm::btnTodayClick);
  // OK carries mrOk. Without the check in btnOkClick, the form would close with a typed text that
  // was never parsed.
  AddOkCancel(this, 90, 236, btnOk, btnCancel);
  btnOk->OnClick = TNotifyEvent(this, &THelmDatePickForm::btnOkClick);
  grdDays->SetTabOrder(0);
  edDate->SetTabOrder(1);
  SetActiveControl(grdDays);

  // The start text must be exactly eight digits that make a real day. A 30th of February fails
  // TryEncodeDate, and the picker starts at today.
  TDateTime start = 0;
  const AnsiString text = Trim(startDate);
  if (text.size() != 8 || !AllDigits(text) ||
      !TryEncodeDate(StrToInt(Copy(text, 1, 4)), StrToInt(Copy(text, 5, 2)), StrToInt(Copy(text, 7, 2)), start))
    start = Today();
  // The grid already holds today. SetDate fires OnChange only when the day differs, so ShowDate is
  // called directly to fill the caption and edit in every case.
  grdDays->SetDate(start);
  ShowDate();
}

AnsiString THelmDatePickForm::GetDateText() const {
  int year, month, day;
  Ymd(grdDays->GetDate(), year, month, day);
  // The answer is always Gregorian, padded to four, two and two digits, whichever calendar the
  // form shows.
  return Format("%.4d%.2d%.2d", {year, month, day});
}

AnsiString THelmDatePickForm::DisplayText(TDateTime date) const {
  int year, month, day;
  Ymd(date, year, month, day);
  // Era years are padded to three digits, so Gregorian 2000 (era year 89) shows as 089.
  return Format(FEra ? "%.3d/%.2d/%.2d" : "%.4d/%.2d/%.2d", {DisplayYear(year), month, day});
}

bool THelmDatePickForm::ParseTyped(const AnsiString& typed, TDateTime& date) const {
  const AnsiString text = Trim(typed);
  int year = 0, month = 0, day = 0;
  // For a text of digits only, eight digits are year, month and day. With the era calendar, seven
  // or six digits carry a three- or two-digit era year: yearDigits is the length less four, and
  // EraOffset is added, so 113 becomes 2024. Without the era calendar, a six- or seven-digit text
  // falls to the separated form and fails there.
  if (AllDigits(text) && (text.size() == 8 || (FEra && (text.size() == 7 || text.size() == 6)))) {
    const int yearDigits = static_cast<int>(text.size()) - 4;
    year = StrToInt(Copy(text, 1, yearDigits));
    month = StrToInt(Copy(text, yearDigits + 1, 2));
    day = StrToInt(Copy(text, yearDigits + 3, 2));
    if (yearDigits < 4) year += EraOffset;
  } else {
    // Any other text is split at "/", "-" or ".", and the separators may be mixed. Exactly three
    // parts of at most four digits each are needed, so a text with one separator or with three is
    // refused.
    std::vector<AnsiString> parts(1);
    for (char c : text) {
      if (c == '/' || c == '-' || c == '.')
        parts.emplace_back();
      else
        parts.back() += c;
    }
    if (parts.size() != 3) return false;
    for (AnsiString& p : parts) {
      p = Trim(p);
      if (!AllDigits(p) || p.size() > 4) return false;
    }
    year = StrToInt(parts[0]);
    month = StrToInt(parts[1]);
    day = StrToInt(parts[2]);
    // With the era calendar, a year part of fewer than four digits is an era year, and a
    // four-digit part is taken as Gregorian.
    if (FEra && parts[0].size() < 4) year += EraOffset;
  }
  // TryEncodeDate refuses impossible values, so a month of 13 or a day 31 in a 30-day month
  // returns false.
  return TryEncodeDate(year, month, day, date);
}

void THelmDatePickForm::ShowDate() {
  int year, month, day;
  Ymd(grdDays->GetDate(), year, month, day);
  lblMonth->SetCaption(FEra ? Format("民国%d年%.2d月", {DisplayYear(year), month}) : Format("%d年%.2d月", {year, month}));
  edDate->SetText(DisplayText(grdDays->GetDate()));
}

bool THelmDatePickForm::TakeTyped() {
  TDateTime typed = 0;
  // An edit still showing exactly the grid's day needs no parsing.
  if (Trim(edDate->GetText()) == DisplayText(grdDays->GetDate())) return true;
  if (!ParseTyped(edDate->GetText(), typed)) {
    MessageDlg("日期格式错误: " + Trim(edDate->GetText()), mtError, TMsgDlgButtons{mbOK}, 0);
    return false;
  }
  // The direct ShowDate rewrites the edit into display form even when the typed day equals the
  // grid's, when SetDate fires no OnChange.
  grdDays->SetDate(typed);
  ShowDate();
  return true;
}

// Any result other than mrOk, such as Cancel or Escape through the cancel button, gives an empty
// text.
AnsiString THelmDatePickForm::Execute() { return ShowModal() == mrOk ? GetDateText() : AnsiString(); }

void THelmDatePickForm::StepClick(TObject* sender) {
  // Any sender not among the first three is btnNextYear, which steps 12 months.
  const int months = sender == btnPriorYear ? -12 : sender == btnPriorMonth ? -1 : sender == btnNextMonth ? 1 : 12;
  grdDays->SetDate(IncMonth(grdDays->GetDate(), months));
}

void THelmDatePickForm::btnTodayClick(TObject*) { grdDays->SetDate(Today()); }

void THelmDatePickForm::btnOkClick(TObject*) {
  // Enter in the edit confirms what was typed there.
  if (!TakeTyped()) {
    // Putting ModalResult back to mrNone cancels the mrOk that btnOk set, so the window stays open
    // on the edit.
    ModalResult = mrNone;
    edDate->SetFocus();
  }
}

void THelmDatePickForm::grdDaysChange(TObject*) { ShowDate(); }

// Confirms the day the double click's first click chose.
void THelmDatePickForm::grdDaysDblClick(TObject*) { ModalResult = mrOk; }

void THelmDatePickForm::edDateExit(TObject*) {
  // Focus returns to the edit until its text is a date, or it matches the grid again.
  if (!TakeTyped()) edDate->SetFocus();
}
