/*
 * Implements the lookup window. SetRows stores the rows and adds columns for wider rows.
 * ApplyFilter rebuilds the list from FRows into FShown on every change of the filter. Each list
 * item carries the index of its row in FRows, so ChosenRows maps the selection straight back to
 * the rows. Execute turns those rows into nested Variant arrays.
 */
#include "host/HelmLookupForm.h"

#include "host/HelmFormParts.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

TAVO_CLASS_IMPL(THelmLookupForm, TForm)

THelmLookupForm::THelmLookupForm(TComponent* owner, const AnsiString& caption,
                                 const std::vector<AnsiString>& titles, bool several)
    : TForm(owner, CreateNew) {
  SetName("HelmLookupForm");
  SetCaption(caption);
  SetBounds(0, 0, 560, 420);
  Position = poScreenCenter;
  BorderIcons = {biSystemMenu};

  lblFilter = AddFormControl<TLabel>(this, "lblFilter", 8, 12, 60, 13);
  lblFilter->SetCaption("查询条件");
  edFilter = AddFormControl<TEdit>(this, "edFilter", 72, 8, 472, 21);
  edFilter->SetText("");
  edFilter->OnChange = TNotifyEvent(this, &THelmLookupForm::edFilterChange);
  lvRows = AddFormControl<TListView>(this, "lvRows", 8, 36, 536, 312);
  lvRows->SetViewStyle(vsReport);
  lvRows->SetRowSelect(true);
  lvRows->SetReadOnly(true);
  lvRows->SetHideSelection(false);
  lvRows->SetMultiSelect(several);
  lvRows->OnDblClick = TNotifyEvent(this, &THelmLookupForm::lvRowsDblClick);
  lblCount = AddFormControl<TLabel>(this, "lblCount", 8, 362, 200, 13);
  AddOkCancel(this, 388, 356, btnOk, btnCancel);
  edFilter->SetTabOrder(0);
  lvRows->SetTabOrder(1);
  OnShow = TNotifyEvent(this, &THelmLookupForm::FormShow);

  // FColumns counts the list's columns, so SetRows knows how many untitled ones a wider row still
  // needs.
  FColumns = titles.size();
  TListColumns* columns = lvRows->GetColumns();
  columns->BeginUpdate();
  for (const AnsiString& title : titles) {
    TListColumn* column = columns->Add();
    column->SetCaption(title);
    column->SetWidth(ColumnHeaderWidth);
  }
  columns->EndUpdate();
}

void THelmLookupForm::SetRows(std::vector<THelmRow> rows) {
  FRows = std::move(rows);
  // A query answering more columns than it has titles still shows them all.
  for (const THelmRow& row : FRows)
    while (row.size() > FColumns) {
      lvRows->GetColumns()->Add()->SetWidth(ColumnHeaderWidth);
      ++FColumns;
    }
  ApplyFilter();
}

void THelmLookupForm::ApplyFilter() {
  // The filter ignores case and surrounding blanks. A row passes when any cell contains the text,
  // and an empty filter lets every row through.
  const AnsiString filter = AnsiUpperCase(Trim(edFilter->GetText()));
  FShown.clear();
  for (int i = 0; i < static_cast<int>(FRows.size()); ++i) {
    const THelmRow& row = FRows[i];
    if (filter.empty() || std::any_of(row.begin(), row.end(), [&filter](const AnsiString& cell) {
          return AnsiPos(filter, AnsiUpperCase(cell)) > 0;
        }))
      FShown.push_back(i);
  }
  TListItems* items = lvRows->GetItems();
  items->BeginUpdate();
  items->Clear();
  for (int index : FShown) {
    const THelmRow& row = FRows[index];
    TListItem* item = items->Add();
    // A row with no cells still gets an item with an empty caption. The second and later cells
    // become sub-items.
    item->SetCaption(row.empty() ? AnsiString() : row[0]);
    TStrings* cells = item->GetSubItems();
    for (size_t c = 1; c < row.size(); ++c) cells->Add(row[c]);
    // The item stores the index into FRows, not its position in the list, so ChosenRows needs no
    // FShown.
    item->SetData(reinterpret_cast<void*>(static_cast<intptr_t>(index)));
  }
  items->EndUpdate();
  // The first row stands selected, as lookup windows do: for one row a person only confirms.
  if (items->Count() > 0 && !lvRows->GetMultiSelect()) lvRows->SetSelected(items->GetItem(0));
  // With several rows allowed, nothing is preselected and the person marks rows themselves, but
  // the first row still takes the focus.
  if (items->Count() > 0) lvRows->SetItemFocused(items->GetItem(0));
  lblCount->SetCaption(Format("共 %d 笔", {static_cast<int>(FShown.size())}));
}

std::vector<int> THelmLookupForm::ChosenRows() const {
  std::vector<int> chosen;
  for (TListItem* item = lvRows->GetNextSelected(nullptr); item; item = lvRows->GetNextSelected(item))
    chosen.push_back(static_cast<int>(reinterpret_cast<intptr_t>(item->GetData())));
  return chosen;
}

Variant THelmLookupForm::Execute() {
  if (ShowModal() != mrOk) return Variant();
  const std::vector<int> chosen = ChosenRows();
  if (chosen.empty()) return Variant();
  // Even one chosen row comes back inside a one-element array. Each element is that row's columns
  // as an inner array, read as answer[i][c].
  Variant answer = VarArrayCreate({0, static_cast<int>(chosen.size()) - 1}, varVariant);
  for (size_t i = 0; i < chosen.size(); ++i) {
    const THelmRow& row = FRows[chosen[i]];
    std::vector<Variant> columns(row.begin(), row.end());
    answer.PutElement({static_cast<int>(i)}, VarArrayOf(columns));
  }
  return answer;
}

void THelmLookupForm::edFilterChange(TObject*) { ApplyFilter(); }

void THelmLookupForm::lvRowsDblClick(TObject*) {
  // A double click with no row selected leaves the window open.
  if (lvRows->GetSelected()) ModalResult = mrOk;
}

void THelmLookupForm::FormShow(TObject*) {
  // The person starts by typing a filter or moving in the rows.
  if (lvRows->GetItems()->Count() > 0) lvRows->SetFocus(); else edFilter->SetFocus();
}
