// The host's lookup window: the rows of a master-data query under its column titles, a
// filter box that narrows them to the rows containing its text, and one or several rows
// chosen and confirmed with OK (or Enter, or a double click on a row).
#pragma once

#include "platform/ole/Variants.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <vector>

using THelmRow = std::vector<AnsiString>;

class THelmLookupForm : public TForm {
  TAVO_CLASS(THelmLookupForm, TForm)
public:
  THelmLookupForm(TComponent* owner, const AnsiString& caption, const std::vector<AnsiString>& titles,
                  bool several);

  // The rows the window offers, in order; the filter starts empty.
  void SetRows(std::vector<THelmRow> rows);
  const std::vector<THelmRow>& Rows() const { return FRows; }
  // Indexes into Rows() of the rows shown (those the filter lets through), in order.
  const std::vector<int>& Shown() const { return FShown; }
  // Indexes into Rows() of the chosen rows, in list order.
  std::vector<int> ChosenRows() const;
  bool Several() const { return lvRows->GetMultiSelect(); }

  // The window shown modally: the chosen rows, each an array of its columns, in an array
  // (also when one row is chosen); unassigned when cancelled or nothing was chosen.
  Variant Execute();

  TLabel* lblFilter = nullptr;
  TEdit* edFilter = nullptr;
  TListView* lvRows = nullptr;
  TLabel* lblCount = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

  void edFilterChange(TObject* sender);
  void lvRowsDblClick(TObject* sender);
  void FormShow(TObject* sender);

private:
  void ApplyFilter();
  std::vector<THelmRow> FRows;
  std::vector<int> FShown;
  size_t FColumns = 0;
};
