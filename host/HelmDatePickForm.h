// The host's date picker: a month grid to click a day in, month and year steps, and an
// edit to type the date into. With the era calendar (the Republic of China's, year 1 =
// 1912) years show as era years; the answer is always the Gregorian "yyyymmdd".
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

// Seven columns (Sunday first) under a row of weekday titles, six weeks; the day chosen
// is framed. Arrows move by a day or a week, Page Up/Down by a month; a click chooses the
// day under the mouse, a double click confirms it.
class THelmMonthGrid : public TCustomControl {
  TAVO_CLASS(THelmMonthGrid, TCustomControl)
public:
  explicit THelmMonthGrid(TComponent* owner);

  TDateTime GetDate() const { return FDate; }
  void SetDate(TDateTime value);
  // The day shown in a cell (row 0 holds the titles), 0 when the cell holds none.
  TDateTime DateAt(int row, int column) const;
  // The cell a point falls in: false outside the days.
  bool CellAt(int x, int y, int& row, int& column) const;
  int CellWidth() const { return GetWidth() / 7; }
  int CellHeight() const { return GetHeight() / 7; }

  TNotifyEvent OnChange;

  int DialogCode() const override { return DLGC_WANTARROWS; }

protected:
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  TDateTime FirstShown() const;
  TDateTime FDate = 0;
};

class THelmDatePickForm : public TForm {
  TAVO_CLASS(THelmDatePickForm, TForm)
public:
  // startDate "yyyymmdd"; any other text starts at today.
  THelmDatePickForm(TComponent* owner, bool eraCalendar, const AnsiString& startDate);

  // The date chosen, "yyyymmdd".
  AnsiString GetDateText() const;
  // The year as the calendar counts it, and the date as the edit shows it.
  int DisplayYear(int year) const { return FEra ? year - EraOffset : year; }
  AnsiString DisplayText(TDateTime date) const;
  // A typed date: "yyyymmdd", or year, month and day separated by "/", "-" or "."; with
  // the era calendar also "yyymmdd" and era years. False when it is no date.
  bool ParseTyped(const AnsiString& text, TDateTime& date) const;
  bool EraCalendar() const { return FEra; }

  // The window shown modally: "yyyymmdd", or "" when cancelled.
  AnsiString Execute();

  static constexpr int EraOffset = 1911;

  TButton* btnPriorYear = nullptr;
  TButton* btnPriorMonth = nullptr;
  TLabel* lblMonth = nullptr;
  TButton* btnNextMonth = nullptr;
  TButton* btnNextYear = nullptr;
  THelmMonthGrid* grdDays = nullptr;
  TLabel* lblDate = nullptr;
  TEdit* edDate = nullptr;
  TButton* btnToday = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

  void StepClick(TObject* sender);
  void btnTodayClick(TObject* sender);
  void btnOkClick(TObject* sender);
  void grdDaysChange(TObject* sender);
  void grdDaysDblClick(TObject* sender);
  void edDateExit(TObject* sender);

private:
  // Takes the edit's text; a text that is no date is refused with a message.
  bool TakeTyped();
  void ShowDate();
  bool FEra;
};
