/*
 * Implements a filter-input group box for either a range of values (a begin edit and an end edit,
 * each with an optional lookup button) or a list of discrete values (a report-style list view with
 * lookup, delete and clear buttons); in the user-choice style a check box picks between the two.
 * Both sub-panels are created up front and given the same bounds. The style and the check box
 * decide which one is visible and in front, and any size, font or caption change re-lays out the
 * controls for the current style. The list view tracks the longest text in each column and pads
 * every row to the same number of subitems. It updates both as its own rows are added and rebuilds
 * them after deletions. Key, mouse and list events of the sub-controls reach the panel's own
 * events only at run time, and leaving the panel puts a reversed range back in order according to
 * the value type.
 */
#include "module/controls/SelectPnl.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Components.h"
#include "platform/vcl/Forms.h"

#include <algorithm>

// ---- TOrlMaskEdit ----------------------------------------------------------------------

TAVO_PUBLISHED(TOrlMaskEdit, TMaskEdit) {}
TAVO_PUBLISHED(TOrlCheckBox, TBitCheckBox) {}

void TOrlMaskEdit::Change() {
  // While NoChange is set, text changes raise no OnChange. SetEditMask uses this to rewrite the
  // text without handlers seeing the blank step in between.
  if (!NoChange) TMaskEdit::Change();
}

// ---- TOrlListView ----------------------------------------------------------------------

TAVO_PUBLISHED(TOrlListView, TListView) {
  P.Bool("ColumnsAutoSize", &TOrlListView::ColumnsAutoSize, &TOrlListView::ColumnsAutoSize);
}

// Insert and deletion notifications are routed to the two handlers below, so the width and padding
// caches learn of rows added or removed by any code, not just AddItem.
TOrlListView::TOrlListView(TComponent* AOwner) : TListView(AOwner) {
  SetTabStop(true);
  OnInsert = TLVDeletedEvent(this, &TOrlListView::ItemInsertedHere);
  OnDeletion = TLVDeletedEvent(this, &TOrlListView::ItemDeletingHere);
}

void TOrlListView::ItemInsertedHere(TObject*, TListItem*) {
  // AddItem updates the caches itself through NoteRow, so its own inserts, made with FAdding set,
  // leave them valid. Any other insert forces a full rebuild before the next add.
  if (!FAdding) FCachesValid = false;
}

void TOrlListView::ItemDeletingHere(TObject*, TListItem*) {
  // A shorter list may have narrower columns.
  FCachesValid = false;
}

void TOrlListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // A left click on an unfocused list first asks for the focus. If focus is refused (for example,
  // another control's exit check keeps it), the click is swallowed and never reaches the list.
  if (button == mbLeft && !Focused()) {
    if (CanFocus()) SetFocus();
    if (!Focused()) return;
  }
  TListView::MouseDown(button, shift, x, y);
}

// Widens the recorded maximum of each column to this row's text length in characters. The caption
// counts for column 0 and subitem i for column i+1. Subitems beyond the known columns are ignored.
void TOrlListView::NoteRow(const TListItem* item) {
  TStrings* sub = item->GetSubItems();
  const int columns = static_cast<int>(FColumnMax.size());
  if (columns > 0) FColumnMax[0] = std::max(FColumnMax[0], item->GetCaption().size());
  for (int i = 0; i < sub->Count() && i + 1 < columns; ++i)
    FColumnMax[i + 1] = std::max(FColumnMax[i + 1], sub->Get(i).size());
}

// Full rebuild of the caches. Each column starts at its caption length and grows to the longest
// cell. FRowSubItems becomes the largest subitem count of any row.
void TOrlListView::RefreshCaches() {
  TListColumns* columns = GetColumns();
  FColumnMax.assign(static_cast<size_t>(columns->Count()), 0);
  for (int i = 0; i < columns->Count(); ++i) FColumnMax[i] = columns->GetItem(i)->GetCaption().size();
  TListItems* items = GetItems();
  FRowSubItems = 0;
  for (int i = 0; i < items->Count(); ++i) {
    TListItem* item = items->GetItem(i);
    FRowSubItems = std::max(FRowSubItems, item->GetSubItems()->Count());
    NoteRow(item);
  }
  // A second pass pads every row with empty subitems up to that count, so all rows have the same
  // shape and NoteRow can index them alike.
  for (int i = 0; i < items->Count(); ++i) {
    TStrings* sub = items->GetItem(i)->GetSubItems();
    while (sub->Count() < FRowSubItems) sub->Add("");
  }
  FCachesValid = true;
}

// Widths are counts of characters times the width of "W" in the list's font. For example, a column
// whose longest text is 6 characters, with "W" 9 pixels wide, gets 54 pixels.
void TOrlListView::ApplyColumnWidths() {
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(GetFont());
  const int w = canvas->TextWidth("W");
  TListColumns* columns = GetColumns();
  for (int i = 0; i < columns->Count() && i < static_cast<int>(FColumnMax.size()); ++i)
    columns->GetItem(i)->SetWidth(static_cast<int>(FColumnMax[i]) * w);
}

void TOrlListView::AutoSizeColumns() {
  RefreshCaches();
  ApplyColumnWidths();
}

// Returns false for an empty row or when a std::exception stops it; then the caches are marked
// stale. values[0] becomes the caption and the rest become subitems.
bool TOrlListView::AddItem(std::span<const AnsiString> values) {
  if (values.empty()) return false;
  try {
    if (!FCachesValid) RefreshCaches();
    TListColumns* columns = GetColumns();
    const int further = static_cast<int>(values.size()) - 1;
    // Missing columns are added and named from the new column count. With one column and three
    // values, it adds "Data2" and then "Data3", and each caption length seeds that column's
    // maximum.
    while (columns->Count() <= further) {
      TListColumn* column = columns->Add();
      column->SetCaption("Data" + IntToStr(columns->Count()));
      FColumnMax.push_back(column->GetCaption().size());
    }
    TListItems* items = GetItems();
    // FAdding is set around the insert so ItemInsertedHere keeps the caches valid; NoteRow below
    // accounts for the new row instead.
    items->BeginUpdate();
    FAdding = true;
    try {
      TListItem* item = items->Add();
      TStrings* sub = item->GetSubItems();
      // No more subitems than there are columns after the first. With the loop above this is
      // normally every remaining value.
      const int allowed = std::min(further, columns->Count() - 1);
      for (int i = 1; i <= allowed; ++i) sub->Add(values[i]);
      item->SetCaption(values[0]);
      // A row longer than any before raises the shared subitem count, and every existing row is
      // padded to match. Otherwise only the new row is padded.
      if (allowed > FRowSubItems) {
        FRowSubItems = allowed;
        for (int i = 0; i < items->Count(); ++i) {
          TStrings* s = items->GetItem(i)->GetSubItems();
          while (s->Count() < FRowSubItems) s->Add("");
        }
      } else {
        while (sub->Count() < FRowSubItems) sub->Add("");
      }
      NoteRow(item);
    } catch (...) {
      // FAdding is cleared and the update bracket closed before rethrowing, so a failed add leaves
      // the list neither locked nor ignoring inserts.
      FAdding = false;
      items->EndUpdate();
      throw;
    }
    FAdding = false;
    items->EndUpdate();
    // The owning panel drops adjacent duplicate captions after each add; it does nothing when
    // CheckDuplicate is cd_None.
    if (auto* panel = dynamic_cast<TSelectPanel*>(GetOwner())) panel->RemoveDuplicates();
    if (ColumnsAutoSize) {
      // RemoveDuplicates may have deleted rows and so marked the caches stale; they are rebuilt
      // before widths are applied.
      if (!FCachesValid) RefreshCaches();
      ApplyColumnWidths();
    }
    return true;
  } catch (const std::exception&) {
    FAdding = false;
    FCachesValid = false;
    return false;
  }
}

// Clearing goes through here so the caches are marked stale even though per-row deletion notices
// may or may not arrive.
void TOrlListView::ClearItems() {
  GetItems()->Clear();
  FCachesValid = false;
}

// ---- TSelectPanel ----------------------------------------------------------------------

TAVO_PUBLISHED(TSelectPanel, TGroupBox) {
  // Entries naming Get/Set methods re-lay out or re-wire the panel when written. Entries naming
  // the same field twice (OtherWidth, ValueType, DateType, DateSign, AutoChangeDateSite,
  // UseDiscard, Discard) only store the value, which CheckRange, ReadDateBound and SwapSize read
  // later.
  P.Enum("Style", &TSelectPanel::GetStyle, &TSelectPanel::SetStyle);
  P.Bool("UserChoice", &TSelectPanel::GetUserChoice, &TSelectPanel::SetUserChoice);
  P.Str("HintWord", &TSelectPanel::GetHintWord, &TSelectPanel::SetHintWord);
  P.Obj("BeginWords", &TSelectPanel::GetBeginWords, &TSelectPanel::SetBeginWords);
  P.Obj("FinalWords", &TSelectPanel::GetFinalWords, &TSelectPanel::SetFinalWords);
  P.Obj("ChildHints", &TSelectPanel::GetChildHints, &TSelectPanel::SetChildHints);
  P.Bool("UseVertical", &TSelectPanel::GetUseVertical, &TSelectPanel::SetUseVertical);
  P.Int("OtherWidth", &TSelectPanel::OtherWidth, &TSelectPanel::OtherWidth);
  P.Int("OtherHeight", &TSelectPanel::OtherHeight, &TSelectPanel::OtherHeight);
  P.Bool("CanOpenWin", &TSelectPanel::GetCanOpenWin, &TSelectPanel::SetCanOpenWin);
  P.Int("GlyphIndex", &TSelectPanel::GetGlyphIndex, &TSelectPanel::SetGlyphIndex);
  P.Str("EditMask", &TSelectPanel::GetEditMask, &TSelectPanel::SetEditMask);
  P.Enum("ValueType", &TSelectPanel::ValueType, &TSelectPanel::ValueType);
  P.Enum("DateType", &TSelectPanel::DateType, &TSelectPanel::DateType);
  P.Str("DateSign", &TSelectPanel::DateSign, &TSelectPanel::DateSign);
  P.Bool("AutoChangeDateSite", &TSelectPanel::AutoChangeDateSite, &TSelectPanel::AutoChangeDateSite);
  P.Bool("UseDiscard", &TSelectPanel::UseDiscard, &TSelectPanel::UseDiscard);
  P.Str("Discard", &TSelectPanel::Discard, &TSelectPanel::Discard);
  P.Enum("CheckDuplicate", &TSelectPanel::GetCheckDuplicate, &TSelectPanel::SetCheckDuplicate);
  P.Bool("SortListBox", &TSelectPanel::GetSortListBox, &TSelectPanel::SetSortListBox);
  P.Obj("Items", &TSelectPanel::GetItems, &TSelectPanel::SetItems);
  P.Obj("Columns", &TSelectPanel::GetColumns, &TSelectPanel::SetColumns);
  P.Obj("ColumnCaptions", &TSelectPanel::GetColumnCaptions, &TSelectPanel::SetColumnCaptions);
  P.Bool("ShowColumnHeader", &TSelectPanel::GetShowColumnHeader, &TSelectPanel::SetShowColumnHeader);
  P.Bool("ColumnsAutoSize", &TSelectPanel::GetColumnsAutoSize, &TSelectPanel::SetColumnsAutoSize);
  P.Bool("HideSelection", &TSelectPanel::GetHideSelection, &TSelectPanel::SetHideSelection);
  P.Publish({"OnKeyDown", "OnKeyPress", "OnKeyUp"});
  P.Event("OnOpenWinClick", &TSelectPanel::OnOpenWinClick);
  P.Event("OnDeleteClick", &TSelectPanel::OnDeleteClick);
  P.Event("OnClearClick", &TSelectPanel::OnClearClick);
  P.Event("OnTypeClick", &TSelectPanel::OnTypeClick);
  P.Event("OnStyleChanging", &TSelectPanel::OnStyleChanging);
  P.Event("OnStyleChange", &TSelectPanel::OnStyleChange);
  P.Event("OnItemSelect", &TSelectPanel::OnItemSelect);
  P.Event("OnItemChange", &TSelectPanel::OnItemChange);
  P.Event("OnItemChanging", &TSelectPanel::OnItemChanging);
}

// Makes the panel and its three sub-control classes known to the class registry.
const TClassRegistration SelectPanelClasses{TSelectPanel::StaticClass(), TOrlListView::StaticClass(),
                                            TOrlMaskEdit::StaticClass(), TOrlCheckBox::StaticClass()};

namespace {

constexpr int EditHeight = 24;
constexpr int ButtonSize = 23;
constexpr int ChildHintCount = 9;

// Default hints, in the order ApplyChildHints assigns them: check box, begin edit, begin lookup,
// end edit, end lookup, list, list lookup, delete, clear.
const char* const DefaultChildHints[ChildHintCount] = {
    "用户自定输入方式",     "区间选择-起始信息", "区间选择-起始信息开窗",
    "区间选择-截止信息",    "区间选择-截止信息开窗", "多选-己选择的信息",
    "多选-信息开窗",        "多选-删除一笔信息", "多选-删除己选信息"};

// Entry `index` of a word list, falling back to the first entry when it is short.
AnsiString WordAt(const TStrings* words, int index) {
  // For example, with a single entry, index 1 returns entry 0; an empty list returns an empty
  // string.
  if (index < words->Count()) return words->Get(index);
  return words->Count() > 0 ? words->Get(0) : AnsiString();
}

// A real bound rewritten as whole part, "." and fraction, each read leniently.
double ReadFloatBound(const AnsiString& text) {
  const AnsiString s = Trim(text);
  const size_t dot = s.find('.');
  AnsiString whole = Trim(s.substr(0, dot));
  const bool negative = !whole.empty() && whole[0] == '-';
  // The sign is taken from the text rather than the number, so "-0.5" keeps its minus even though
  // its whole part reads as 0. A whole part that does not parse counts as 0.
  const int64_t wholeValue = std::llabs(static_cast<int64_t>(StrToIntDef(whole, 0)));
  AnsiString fraction = dot == AnsiString::npos ? AnsiString() : Trim(s.substr(dot + 1));
  // The fraction's own digits are kept, leading zeros included, so 1.05 stays below 1.5.
  const bool digits = !fraction.empty() &&
                      std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A fraction holding anything but digits becomes "0". For example, "-1.05" rebuilds as "1.05"
  // and returns -1.05, while "3.5x" reads as 3.0.
  const double value = StrToFloatDef(IntToStr(wholeValue) + "." + (digits ? fraction : AnsiString("0")), 0);
  return negative ? -value : value;
}

int CountOf(const AnsiString& text, const AnsiString& part) {
  if (part.empty()) return 0;
  int n = 0;
  // Counts non-overlapping occurrences, resuming the search after each match. For example, "//"
  // occurs once in "///".
  for (size_t at = text.find(part); at != AnsiString::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

// The begin and end word lists each hold two entries: entry 0 labels the horizontal range layout,
// entry 1 the vertical and user-choice layouts.
TSelectPanel::TSelectPanel(TComponent* AOwner) : TGroupBox(AOwner) {
  FHintWord = "区间选择";
  FBeginWords = std::make_unique<TStringList>();
  FFinalWords = std::make_unique<TStringList>();
  FChildHints = std::make_unique<TStringList>();
  FColumnCaptions = std::make_unique<TStringList>();
  FBeginWords->Add("起");
  FBeginWords->Add("起");
  FFinalWords->Add("止");
  FFinalWords->Add("止");
  for (const char* hint : DefaultChildHints) FChildHints->Add(hint);
  // Default size 353 by 45. The layout methods later size every child from this rectangle.
  SetBounds(GetLeft(), GetTop(), 353, 45);

  chkUserChoice = new TOrlCheckBox(this);
  chkUserChoice->SetParent(this);
  chkUserChoice->SetLeft(16);
  chkUserChoice->SetCaption(FHintWord);
  // The check box starts checked, so the user-choice style opens in range mode, and hidden until
  // UpdateVisibility shows it for that style.
  chkUserChoice->SetChecked(true);
  chkUserChoice->SetVisible(false);

  auto makePanel = [this]() {
    auto* panel = new TPanel(this);
    panel->SetParent(this);
    panel->SetBevelInner(bvNone);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption(" ");
    return panel;
  };
  pnlRange = makePanel();
  pnlDiscrete = makePanel();

  auto makeLabel = [this]() {
    auto* label = new TLabel(this);
    label->SetParent(pnlRange);
    label->SetAutoSize(true);
    return label;
  };
  lblBegin = makeLabel();
  lblFinal = makeLabel();

  auto makeEdit = [this]() {
    auto* edit = new TOrlMaskEdit(this);
    edit->SetParent(pnlRange);
    edit->SetTabStop(true);
    edit->SetHeight(EditHeight);
    edit->SetText("");
    return edit;
  };
  edBegin = makeEdit();
  edFinal = makeEdit();

  // The begin and end lookups are placed by this panel's layout code, while the list lookup has
  // autoAlign off. Every lookup button shares LookupClick, which tells them apart by sender.
  auto makeLookup = [this](TWinControl* parent, bool autoAlign) {
    auto* button = new TF2Button(this);
    button->SetParent(parent);
    button->SetFlat(true);
    button->SetBounds(0, 0, ButtonSize, ButtonSize);
    button->SetNumGlyphs(1);
    button->SetGlyphIndex(FGlyphIndex);
    button->SetAutoAlign(autoAlign);
    button->OnClick = TNotifyEvent(this, &TSelectPanel::LookupClick);
    return button;
  };
  btnBegin = makeLookup(pnlRange, true);
  btnFinal = makeLookup(pnlRange, true);

  ListBox = new TOrlListView(this);
  ListBox->SetParent(pnlDiscrete);
  ListBox->SetViewStyle(vsReport);
  ListBox->SetMultiSelect(true);
  ListBox->SetRowSelect(true);
  ListBox->SetReadOnly(true);
  ListBox->SetCursor(crHandPoint);
  ListBox->SetShowColumnHeaders(false);
  ListBox->SetHideSelection(false);
  ListBox->SetSortType(stNone);
  btnList = makeLookup(pnlDiscrete, false);

  auto makeSpeed = [this](int glyph, int glyphs, void (TSelectPanel::*handler)(TObject*)) {
    auto* button = new TGSpeedButton(this);
    button->SetParent(pnlDiscrete);
    button->SetFlat(true);
    button->SetBounds(0, 0, ButtonSize, ButtonSize);
    button->SetGlyphIndex(glyph);
    button->SetNumGlyphs(glyphs);
    button->OnClick = TNotifyEvent(this, handler);
    return button;
  };
  // The glyph numbers 47 and 4 and the glyph counts are passed to the button library as they
  // stand.
  btnDelete = makeSpeed(47, 1, &TSelectPanel::DeleteClick);
  btnClear = makeSpeed(4, 2, &TSelectPanel::ClearClick);

  chkUserChoice->OnClick = TNotifyEvent(this, &TSelectPanel::ChkClick);
  ListBox->OnSelectItem = TLVSelectItemEvent(this, &TSelectPanel::ListSelectItem);
  ListBox->OnChange = TLVChangeEvent(this, &TSelectPanel::ListChange);
  ListBox->OnChanging = TLVChangingEvent(this, &TSelectPanel::ListChanging);
  ListBox->OnColumnClick = TLVColumnClickEvent(this, &TSelectPanel::ListColumnClick);
  // Only controls that take keyboard input forward key events; mouse events below also come from
  // the panels, labels and buttons.
  for (TWinControl* c : std::initializer_list<TWinControl*>{chkUserChoice, edBegin, edFinal, ListBox}) {
    c->OnKeyDown = TKeyEvent(this, &TSelectPanel::SubKeyDown);
    c->OnKeyUp = TKeyEvent(this, &TSelectPanel::SubKeyUp);
    c->OnKeyPress = TKeyPressEvent(this, &TSelectPanel::SubKeyPress);
  }
  for (TControl* c : std::initializer_list<TControl*>{pnlRange, pnlDiscrete, lblBegin, lblFinal, edBegin,
                                                      edFinal, ListBox}) {
    c->OnClick = TNotifyEvent(this, &TSelectPanel::SubClick);
    c->OnDblClick = TNotifyEvent(this, &TSelectPanel::SubDblClick);
  }
  for (TControl* c : std::initializer_list<TControl*>{chkUserChoice, pnlRange, pnlDiscrete, lblBegin, lblFinal,
                                                      edBegin, edFinal, btnBegin, btnFinal, btnList, btnDelete,
                                                      btnClear, ListBox}) {
    c->OnMouseDown = TMouseEvent(this, &TSelectPanel::SubMouseDown);
    c->OnMouseUp = TMouseEvent(this, &TSelectPanel::SubMouseUp);
    c->OnMouseMove = TMouseMoveEvent(this, &TSelectPanel::SubMouseMove);
  }

  FBeginWords->OnChange = [this](TObject*) { WordsChanged(); };
  FFinalWords->OnChange = [this](TObject*) { WordsChanged(); };
  FChildHints->OnChange = [this](TObject*) { ApplyChildHints(); };
  // Writing ColumnCaptions rebuilds the list's columns from it. GetColumnCaptions refills the list
  // from the columns with FSyncingCaptions set, so that refill does not loop back into a rebuild.
  FColumnCaptions->OnChange = [this](TObject*) {
    if (FSyncingCaptions) return;
    TListColumns* columns = ListBox->GetColumns();
    columns->BeginUpdate();
    columns->Clear();
    for (int i = 0; i < FColumnCaptions->Count(); ++i) columns->Add()->SetCaption(FColumnCaptions->Get(i));
    columns->EndUpdate();
    if (ListBox->ColumnsAutoSize) ListBox->AutoSizeColumns();
  };

  // Until FCreated is set, LayoutFor, WordsChanged and ApplyChildHints return at once, because the
  // list callbacks above fire during setup before all children exist. The four calls below then
  // bring everything in line once.
  FCreated = true;
  ApplyChildHints();
  ShowWords(0);
  UpdateVisibility(FStyle);
  Layout();
}

TSelectPanel::~TSelectPanel() {
  // The lists call back into the panel; nothing may arrive while it is torn down.
  FBeginWords->OnChange = nullptr;
  FFinalWords->OnChange = nullptr;
  FChildHints->OnChange = nullptr;
  FColumnCaptions->OnChange = nullptr;
  FCreated = false;
}

// Handlers run only at run time, and not while the panel is read from its resource: a
// stored style or choice is no user's doing, and a veto must not undo it.
bool TSelectPanel::RunTime() const { return !GetComponentState().Contains(csDesigning) && !IsLoading(); }

// Range input means the edits are in use: always for sp_Range, never for sp_Discrete, and for
// sp_UserChoice whenever the check box is checked.
bool TSelectPanel::IsRangeInput() const {
  switch (FStyle) {
    case sp_Range:
      return true;
    case sp_UserChoice:
      return chkUserChoice->GetChecked();
    case sp_Discrete:
      return false;
  }
  return false;
}

// ---- Style and user choice ---------------------------------------------------------------

void TSelectPanel::SetStyle(TSelectStyle value) {
  TSelectStyle newStyle = value;
  bool accept = true;
  // At run time a handler can clear accept to veto the change; while the panel is loading or
  // designed, the stored style is taken as is.
  if (RunTime()) OnStyleChanging(this, FStyle, newStyle, accept);
  if (!accept) return;
  const TSelectStyle old = FStyle;
  UpdateVisibility(newStyle);
  // The size is exchanged with OtherWidth/OtherHeight only when moving into or out of the
  // horizontal range layout, and not during loading, where stored sizes already fit the stored
  // style.
  if (newStyle != old && (newStyle == sp_Range || old == sp_Range) && !FUseVertical && !IsLoading())
    SwapSize();
  LayoutFor(newStyle);
  // FStyle is assigned only after OnStyleChange, so during that handler FStyle and Layout still
  // reflect the old style.
  if (RunTime()) OnStyleChange(this, old, newStyle);
  FStyle = newStyle;
}

void TSelectPanel::UpdateVisibility(TSelectStyle style) {
  chkUserChoice->SetVisible(style == sp_UserChoice);
  // In sp_UserChoice the check box state picks the sub-panel; exactly one of the two is visible.
  const bool range = style == sp_Range || (style == sp_UserChoice && chkUserChoice->GetChecked());
  pnlRange->SetVisible(range);
  pnlDiscrete->SetVisible(!range);
}

void TSelectPanel::SetUserChoice(bool value) {
  // Only meaningful in the user-choice style; in any other style the call changes nothing.
  if (FStyle != sp_UserChoice) return;
  chkUserChoice->SetChecked(value);
  UserChoiceToggled();
}

void TSelectPanel::ChkClick(TObject*) {
  if (FStyle != sp_UserChoice) return;
  UserChoiceToggled();
}

void TSelectPanel::UserChoiceToggled() {
  // FUserChoice mirrors the check box, then the layout and visibility follow it. OnTypeClick tells
  // run-time code that the input kind switched.
  FUserChoice = chkUserChoice->GetChecked();
  LayoutFor(sp_UserChoice);
  UpdateVisibility(FStyle);
  if (RunTime()) OnTypeClick(this);
}

void TSelectPanel::SetUseVertical(bool value) {
  // Vertical layout applies only to the range style; the call is ignored otherwise or when the
  // value is unchanged.
  if (FStyle != sp_Range || value == FUseVertical) return;
  FUseVertical = value;
  if (!IsLoading()) SwapSize();
  Layout();
}

void TSelectPanel::SwapSize() {
  // While the parent is loading, the stored sizes are left untouched.
  if (TWinControl* parent = GetParent(); parent && parent->IsLoading()) return;
  // For example, a 353x45 panel with OtherWidth/OtherHeight 200x90 becomes 200x90, and 353x45 is
  // kept as the other size for the way back.
  const int w = GetWidth(), h = GetHeight();
  SetBounds(GetLeft(), GetTop(), OtherWidth, OtherHeight);
  OtherWidth = w;
  OtherHeight = h;
}

// ---- Layout ------------------------------------------------------------------------------

void TSelectPanel::Resize() {
  Layout();
  TGroupBox::Resize();
}

void TSelectPanel::FontChanged() {
  TGroupBox::FontChanged();
  Layout();
}

void TSelectPanel::TextChanged() {
  TGroupBox::TextChanged();
  Layout();
}

void TSelectPanel::Loaded() {
  TGroupBox::Loaded();
  UpdateVisibility(FStyle);
  Layout();
}

void TSelectPanel::Layout() { LayoutFor(FStyle); }

void TSelectPanel::SizeCheckBox() {
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(GetFont());
  const AnsiString caption = chkUserChoice->GetCaption();
  // Width is the caption width plus 24 for the box itself. An empty caption is measured as "W" so
  // the height never collapses to zero.
  chkUserChoice->SetBounds(16, chkUserChoice->GetTop(), canvas->TextWidth(caption) + 24,
                           canvas->TextHeight(caption.empty() ? AnsiString("W") : caption) + 2);
}

// Both sub-panels get identical bounds inside the group box frame, clamped to zero. Only z-order
// and visibility separate them. For example, width 353 with rightGap 4 gives 347.
void TSelectPanel::PlaceSubPanels(TWinControl* front, TWinControl* back, int top, int rightGap) {
  const int width = std::max(0, GetWidth() - 2 - rightGap);
  const int height = std::max(0, GetHeight() - top - rightGap);
  front->SetBounds(2, top, width, height);
  back->SetBounds(2, top, width, height);
  back->SendToBack();
  front->BringToFront();
}

void TSelectPanel::LayoutFor(TSelectStyle style) {
  if (!FCreated) return;
  SizeCheckBox();
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(GetFont());
  const AnsiString caption = GetCaption();
  // Sub-panels start just below the group box caption. An empty caption is measured as "W", so the
  // offset stays the same whether or not a caption is set.
  const int h = canvas->TextHeight(caption.empty() ? AnsiString("W") : caption);
  switch (style) {
    case sp_Range:
      PlaceSubPanels(pnlRange, pnlDiscrete, h + 3, BevelWidth + 2);
      if (FUseVertical)
        LayoutRangeVertical();
      else
        LayoutRangeHorizontal();
      break;
    case sp_Discrete:
      PlaceSubPanels(pnlDiscrete, pnlRange, h + 3, BevelWidth + 2);
      LayoutList();
      break;
    case sp_UserChoice: {
      chkUserChoice->SetBounds(16, h + 1, chkUserChoice->GetWidth(), chkUserChoice->GetHeight());
      chkUserChoice->BringToFront();
      // Sub-panels start right under the check box, at its top plus its height.
      const int top = chkUserChoice->GetHeight() - 2 + chkUserChoice->GetTop() + 2;
      const bool range = chkUserChoice->GetChecked();
      PlaceSubPanels(range ? pnlRange : pnlDiscrete, range ? pnlDiscrete : pnlRange, top, 2);
      // Both inner layouts are done because a click on the check box can bring either sub-panel
      // forward without another full layout.
      LayoutRangeVertical();
      LayoutList();
      break;
    }
  }
}

void TSelectPanel::ShowWords(int entry) {
  lblBegin->SetCaption(WordAt(FBeginWords.get(), entry));
  lblFinal->SetCaption(WordAt(FFinalWords.get(), entry));
}

void TSelectPanel::LayoutRangeHorizontal() {
  ShowWords(0);
  const bool buttons = FCanOpenWin;
  // Labels and edits are centred vertically in the range panel, and the remaining width is split
  // evenly between the two edits.
  const int top = (pnlRange->GetHeight() - edBegin->GetHeight()) / 2;
  lblBegin->SetLeft(2);
  lblBegin->SetTop(top);
  // For example, a 340-wide panel with 14-pixel labels leaves 340-2-14-14-4 = 306. With lookups
  // shown, 23+23+4 more come off, giving 256, so each edit is 128 wide.
  int width = pnlRange->GetWidth() - lblBegin->GetLeft() - lblBegin->GetWidth() - lblFinal->GetWidth() - 4;
  if (buttons) width -= btnBegin->GetWidth() + btnFinal->GetWidth() + 4;
  width = std::max(0, width / 2);
  edBegin->SetBounds(lblBegin->GetLeft() + lblBegin->GetWidth() + 1, top, width, edBegin->GetHeight());
  const int beginRight = edBegin->GetLeft() + edBegin->GetWidth();
  if (buttons) {
    btnBegin->SetBounds(beginRight + 2, top, btnBegin->GetWidth(), btnBegin->GetHeight());
    lblFinal->SetLeft(btnBegin->GetLeft() + btnBegin->GetWidth() + 2);
  } else {
    lblFinal->SetLeft(beginRight + 4);
  }
  lblFinal->SetTop(top);
  edFinal->SetBounds(lblFinal->GetLeft() + lblFinal->GetWidth() + 2, top, width, edBegin->GetHeight());
  // The end lookup is placed even when lookups are hidden, so it is already in place when
  // SetCanOpenWin shows it.
  btnFinal->SetBounds(edFinal->GetLeft() + edFinal->GetWidth() + 2, top, btnFinal->GetWidth(), btnFinal->GetHeight());
}

void TSelectPanel::LayoutRangeVertical() {
  ShowWords(1);
  const int editHeight = edBegin->GetHeight();
  // The free height is split into three equal gaps around two rows of edits. For example, a
  // 70-high panel with 24-high edits gives a gap of 7, placing the begin row at 7 and the end row
  // at 7+7+24 = 38.
  const int gap = (pnlRange->GetHeight() - 2 * editHeight) / 3;
  lblBegin->SetLeft(2);
  lblBegin->SetTop(gap);
  const int left = lblBegin->GetLeft() + lblBegin->GetWidth() + 2;
  // When lookups are hidden the edits stretch to 2 pixels from the right edge; otherwise room is
  // left for a button and its spacing.
  const int less = FCanOpenWin ? btnBegin->GetWidth() + 4 : 2;
  const int width = std::max(0, pnlRange->GetWidth() - left - less);
  edBegin->SetBounds(left, gap, width, editHeight);
  btnBegin->SetBounds(left + width + 1, gap, btnBegin->GetWidth(), btnBegin->GetHeight());
  const int finalTop = gap + lblBegin->GetTop() + editHeight;
  lblFinal->SetLeft(lblBegin->GetLeft());
  lblFinal->SetTop(finalTop);
  edFinal->SetBounds(left, finalTop, width, editHeight);
  btnFinal->SetBounds(btnBegin->GetLeft(), finalTop, btnFinal->GetWidth(), btnFinal->GetHeight());
}

void TSelectPanel::LayoutList() {
  // The list fills the panel height and leaves room on the right for one column of buttons:
  // lookup, delete and clear, stacked top to bottom.
  const int width = std::max(0, pnlDiscrete->GetWidth() - ListBox->GetLeft() - btnList->GetWidth() - 3);
  ListBox->SetBounds(ListBox->GetLeft(), 0, width, pnlDiscrete->GetHeight());
  const int left = ListBox->GetLeft() + ListBox->GetWidth() + 2;
  btnList->SetBounds(left, 0, btnList->GetWidth(), btnList->GetHeight());
  btnDelete->SetBounds(left, btnList->GetTop() + btnList->GetHeight(), btnDelete->GetWidth(), btnDelete->GetHeight());
  btnClear->SetBounds(left, btnDelete->GetTop() + btnDelete->GetHeight(), btnClear->GetWidth(), btnClear->GetHeight());
}

// ---- Words, hints, buttons, mask -------------------------------------------------------------

void TSelectPanel::SetHintWord(const AnsiString& value) {
  FHintWord = value;
  chkUserChoice->SetCaption(value);
  Layout();
}

void TSelectPanel::SetBeginWords(TStrings* value) {
  FBeginWords->BeginUpdate();
  FBeginWords->Clear();
  // At most the first two entries are kept; a null list empties the words. The update bracket
  // makes the refill raise a single OnChange.
  for (int i = 0; value && i < value->Count() && i < 2; ++i) FBeginWords->Add(value->Get(i));
  FBeginWords->EndUpdate();
}

void TSelectPanel::SetFinalWords(TStrings* value) {
  FFinalWords->BeginUpdate();
  FFinalWords->Clear();
  for (int i = 0; value && i < value->Count() && i < 2; ++i) FFinalWords->Add(value->Get(i));
  FFinalWords->EndUpdate();
}

void TSelectPanel::WordsChanged() {
  if (!FCreated) return;
  // Entry 1 is shown for the vertical and user-choice layouts and entry 0 for the horizontal range
  // layout, matching what LayoutFor would show.
  ShowWords(FStyle == sp_UserChoice || (FStyle == sp_Range && FUseVertical) ? 1 : 0);
  // Label widths change with the words, but a full layout waits until both lists have both
  // entries, so a half-filled list does not lay out against missing words.
  if (FBeginWords->Count() >= 2 && FFinalWords->Count() >= 2) Layout();
}

void TSelectPanel::ApplyChildHints() {
  if (!FCreated) return;
  TControl* const targets[ChildHintCount] = {chkUserChoice, edBegin, btnBegin, edFinal, btnFinal,
                                             ListBox,       btnList, btnDelete, btnClear};
  // Hints are assigned by position; extra hints are ignored, and with fewer hints the remaining
  // controls keep what they had.
  for (int i = 0; i < ChildHintCount && i < FChildHints->Count(); ++i) targets[i]->Hint = FChildHints->Get(i);
}

void TSelectPanel::SetCanOpenWin(bool value) {
  FCanOpenWin = value;
  btnBegin->SetVisible(value);
  btnFinal->SetVisible(value);
  btnList->SetVisible(value);
  Layout();
}

void TSelectPanel::SetGlyphIndex(int value) {
  bool loaded = true;
  // The new index is tried on all three lookup buttons. Values of zero or less, or beyond the
  // glyph source's largest number, are accepted without this check.
  for (TF2Button* button : {btnBegin, btnFinal, btnList}) {
    button->SetGlyphIndex(value);
    // A number the library has but cannot deliver leaves the number as the caption (and
    // whatever picture the button had before), so the caption tells.
    if (value > 0 && value <= GetGlyphSource()->GetMaxBmpID() && !button->GetCaption().empty()) loaded = false;
  }
  // Only a fully loaded glyph is remembered in FGlyphIndex. If any button showed the number as its
  // caption, all three are reset to glyph 0 and FGlyphIndex keeps its earlier value.
  if (loaded) {
    FGlyphIndex = value;
    return;
  }
  for (TF2Button* button : {btnBegin, btnFinal, btnList}) button->SetGlyphIndex(0);
}

void TSelectPanel::SetEditMask(const AnsiString& value) {
  const AnsiString text = edBegin->GetText();
  edBegin->NoChange = true;
  try {
    // The text is cleared before the mask is applied, so FBlankMaskText records what an empty
    // masked edit reads back (its literals and blanks), and CheckRange and ReadDateBound treat
    // that reading as empty. The old text is then put back under the new mask.
    edBegin->SetText("");
    edBegin->SetEditMask(value);
    edFinal->SetEditMask(value);
    FBlankMaskText = edBegin->IsMasked() ? edBegin->GetText() : AnsiString();
    edBegin->SetText(text);
  } catch (...) {
    // NoChange is always reset, even when applying the mask throws, so later edits raise OnChange
    // again. It is set on edBegin alone.
    edBegin->NoChange = false;
    throw;
  }
  edBegin->NoChange = false;
}

// ---- List ----------------------------------------------------------------------------------

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate value) {
  FCheckDuplicate = value;
  switch (value) {
    case cd_None:
      return;
    case cd_CheckCase:
    case cd_CaseInsensitive:
      // Only neighbours are compared, so duplicates must sit side by side.
      SetSortListBox(true);
      // Existing rows are cleaned up at once only while the list is in use; in range mode they are
      // left as they are.
      if (!IsRangeInput()) RemoveDuplicates();
      return;
  }
}

void TSelectPanel::SetSortListBox(bool value) {
  FSortListBox = value;
  if (value) {
    // Text sorting uses the panel's own column-aware comparison rather than the list's default.
    ListBox->OnCompare = TLVCompareEvent(this, &TSelectPanel::ListCompare);
    ListBox->SetSortType(stText);
  } else {
    ListBox->SetSortType(stNone);
  }
}

// Because the list is sorted, equal captions are adjacent. Walking from the end and comparing each
// row with the one before it deletes later copies without disturbing the indexes still to be
// visited. Only captions are compared; subitems are ignored.
void TSelectPanel::RemoveDuplicates() {
  bool caseless = false;
  switch (FCheckDuplicate) {
    case cd_None:
      return;
    case cd_CheckCase:
      break;
    case cd_CaseInsensitive:
      caseless = true;
      break;
  }
  TListItems* items = ListBox->GetItems();
  for (int i = items->Count() - 1; i >= 1; --i) {
    const AnsiString a = items->GetItem(i)->GetCaption();
    const AnsiString b = items->GetItem(i - 1)->GetCaption();
    // For example, with case-insensitive checking, captions "a", "A", "b" lose "A".
    if (caseless ? AnsiUpperCase(a) == AnsiUpperCase(b) : a == b) items->Delete(i);
  }
}

int TSelectPanel::CompareRows(TListItem* a, TListItem* b) const {
  auto text = [](TListItem* item, int column) -> AnsiString {
    if (column == 0) return item->GetCaption();
    TStrings* sub = item->GetSubItems();
    return column - 1 < sub->Count() ? sub->Get(column - 1) : AnsiString();
  };
  // The clicked column decides first, then columns 0 and 1 break ties (whichever of the two is not
  // already first). A missing subitem compares as an empty string.
  std::vector<int> order{FSortColumn};
  if (FSortColumn == 0)
    order.push_back(1);
  else if (FSortColumn == 1)
    order.push_back(0);
  else {
    order.push_back(0);
    order.push_back(1);
  }
  int result = 0;
  for (int column : order) {
    // AnsiCompareText ignores case, so rows that differ only in case keep comparing through the
    // tie-breaker columns.
    result = AnsiCompareText(text(a, column), text(b, column));
    if (result != 0) break;
  }
  return FSortAscending ? result : -result;
}

void TSelectPanel::ListCompare(TObject*, TListItem* a, TListItem* b, int, int& result) {
  result = CompareRows(a, b);
}

void TSelectPanel::SortItems() {
  ListBox->CustomSort([this](TListItem* a, TListItem* b, int) { return CompareRows(a, b); }, 0);
}

void TSelectPanel::ListColumnClick(TObject*, TListColumn* column) {
  const int index = column->GetIndex();
  // A second click on the same header reverses the direction; clicking another column, or the
  // first header click at all, sorts that column ascending.
  if (FHeaderSorted && index == FSortColumn) {
    FSortAscending = !FSortAscending;
  } else {
    FSortColumn = index;
    FSortAscending = true;
  }
  FHeaderSorted = true;
  SortItems();
}

void TSelectPanel::SetColumns(TListColumns* value) {
  ListBox->SetColumns(value);
  if (ListBox->ColumnsAutoSize) ListBox->AutoSizeColumns();
}

TStrings* TSelectPanel::GetColumnCaptions() {
  // The captions list is refilled from the list's real columns and returned. FSyncingCaptions
  // keeps the OnChange handler from rebuilding the columns from this refill.
  FSyncingCaptions = true;
  FColumnCaptions->BeginUpdate();
  FColumnCaptions->Clear();
  TListColumns* columns = ListBox->GetColumns();
  for (int i = 0; i < columns->Count(); ++i) FColumnCaptions->Add(columns->GetItem(i)->GetCaption());
  FColumnCaptions->EndUpdate();
  FSyncingCaptions = false;
  return FColumnCaptions.get();
}

void TSelectPanel::SetColumnCaptions(TStrings* value) {
  // Assigning the list to itself would clear it first and lose the captions, so that case is
  // skipped. Otherwise Assign raises OnChange, which rebuilds the columns.
  if (value == FColumnCaptions.get()) return;
  FColumnCaptions->Assign(value);
}

void TSelectPanel::DeleteClick(TObject*) {
  bool accept = true;
  // At run time OnDeleteClick can clear accept to cancel the deletion; the sender passed is the
  // delete button.
  if (RunTime()) OnDeleteClick(btnDelete, accept);
  if (!accept) return;
  TListItems* items = ListBox->GetItems();
  items->BeginUpdate();
  // Rows are visited from the end, so deleting one does not shift the rows still to be checked.
  // The count check guards against a deletion that removed more than one row.
  for (int i = items->Count() - 1; i >= 0; --i)
    if (i < items->Count() && items->GetItem(i)->GetSelected()) items->Delete(i);
  items->EndUpdate();
}

void TSelectPanel::ClearClick(TObject*) {
  ListBox->ClearItems();
  if (ListBox->CanFocus()) ListBox->SetFocus();
  if (RunTime()) OnClearClick(btnClear);
}

// ---- Lookup, focus, enabled ------------------------------------------------------------------

void TSelectPanel::LookupClick(TObject* sender) {
  if (!RunTime()) return;
  // The sender picks the control the lookup is for: begin edit, end edit, or, for the list's
  // button, the list.
  TWinControl* target = sender == btnBegin ? static_cast<TWinControl*>(edBegin)
                        : sender == btnFinal ? static_cast<TWinControl*>(edFinal)
                                             : static_cast<TWinControl*>(ListBox);
  if (!target->CanFocus()) return;
  target->SetFocus();
  // An exit check elsewhere may have kept the focus; then there is nothing to look up for.
  if (!target->Focused()) return;
  TCustomForm* form = dynamic_cast<TCustomForm*>(GetOwner());
  if (!form) form = GetParentForm(this);
  // The lookup request is sent to the owning form, or failing that the form containing the panel,
  // with the target control packed into lParam. SendMessage returns after the form has handled it,
  // before OnOpenWinClick runs.
  if (form) SendMessage(form->GetHandle(), WM_F2LOOKUP, 0, ControlToLParam(target));
  OnOpenWinClick(this, target);
}

void TSelectPanel::SetFocus() {
  TGroupBox::SetFocus();
  // In list mode the focus moves on to the list, so typing lands on the rows rather than the group
  // box.
  if (!IsRangeInput() && ListBox->CanFocus()) ListBox->SetFocus();
}

void TSelectPanel::SetEnabledTree(TWinControl* control, bool value) {
  // Enabling is pushed down the whole tree, so the nested edits, buttons and list follow the
  // panel.
  for (TControl* child : control->Controls()) {
    child->SetEnabled(value);
    if (auto* win = dynamic_cast<TWinControl*>(child)) SetEnabledTree(win, value);
  }
}

void TSelectPanel::SetEnabled(bool value) {
  TGroupBox::SetEnabled(value);
  SetEnabledTree(this, value);
}

// ---- Exit check --------------------------------------------------------------------------------

TDateTime TSelectPanel::ReadDateBound(const AnsiString& text) const {
  AnsiString s = Trim(text);
  // A bound that is blank, equals the blank mask text, or cannot be read under an empty DateSign
  // yields 0.
  if (s.empty() || s == Trim(FBlankMaskText) || DateSign.empty()) return 0;
  // One separator means the day is missing and is supplied as 01. For example, "2024/05" becomes
  // "2024/05/01", "12/2024" becomes "12/01/2024", and "05/2024" under DDMMYYYY becomes
  // "01/05/2024". Any count but one or two yields 0.
  switch (CountOf(s, DateSign)) {
    case 1:
      switch (DateType) {
        case dt_NoneCare:
          return 0;
        case dt_YYYYMMDD:
        case dt_YYMMDD:
        case dt_YYYMMDD:
          s += DateSign + "01";
          break;
        case dt_MMDDYYYY:
          s = s.substr(0, std::min<size_t>(2, s.size())) + DateSign + "01" + (s.size() > 2 ? s.substr(2) : "");
          break;
        case dt_DDMMYYYY:
          s = "01" + DateSign + s;
          break;
      }
      break;
    case 2:
      break;
    default:
      return 0;
  }
  int parts[3] = {0, 0, 0};
  size_t from = 0;
  // The text is split into exactly three integers; the first two must each end at a separator. Any
  // part that does not parse as an integer yields 0.
  for (int i = 0; i < 3; ++i) {
    const size_t at = i < 2 ? s.find(DateSign, from) : AnsiString::npos;
    const AnsiString part = Trim(s.substr(from, at == AnsiString::npos ? AnsiString::npos : at - from));
    if (!TryStrToInt(part, parts[i])) return 0;
    if (at == AnsiString::npos && i < 2) return 0;
    from = at == AnsiString::npos ? s.size() : at + DateSign.size();
  }
  int year = 0, month = 0, day = 0;
  switch (DateType) {
    case dt_NoneCare:
      return 0;
    case dt_YYYYMMDD:
      year = parts[0], month = parts[1], day = parts[2];
      break;
    case dt_MMDDYYYY:
      month = parts[0], day = parts[1], year = parts[2];
      break;
    case dt_DDMMYYYY:
      day = parts[0], month = parts[1], year = parts[2];
      break;
    case dt_YYMMDD:
    case dt_YYYMMDD:
      // Republic of China years.
      year = parts[0] + 1911, month = parts[1], day = parts[2];
      break;
  }
  TDateTime date = 0;
  // An impossible date, such as month 13, also yields 0, so it compares as earlier than any real
  // date.
  return TryEncodeDate(year, month, day, date) ? date : 0;
}

void TSelectPanel::CheckRange() {
  // Bounds are trimmed unless the mask starts with "!". With such a mask the padding is part of
  // the value.
  if (edBegin->GetEditMask().rfind("!", 0) != 0) {
    edBegin->SetText(Trim(edBegin->GetText()));
    edFinal->SetText(Trim(edFinal->GetText()));
  }
  const AnsiString first = edBegin->GetText();
  const AnsiString last = edFinal->GetText();
  // A masked bound left blank reads back as the mask's literals and blanks: it is empty.
  auto empty = [&](const AnsiString& s) {
    const AnsiString t = Trim(s);
    return t.empty() || (!FBlankMaskText.empty() && t == Trim(FBlankMaskText));
  };
  // Nothing is reordered while either bound is empty.
  if (empty(first) || empty(last)) return;
  // A bound equal to the blank mask text, or to the Discard word when UseDiscard is on, is left
  // where it is.
  auto skipped = [&](const AnsiString& s) {
    return s == FBlankMaskText || (UseDiscard && Trim(s) == Trim(Discard));
  };
  bool swap = false;
  switch (ValueType) {
    case vt_String:
    case vt_Time:
      // Strings and times compare as text, so "100" and "20" stay in place because "100" sorts
      // first.
      swap = !skipped(first) && !skipped(last) && first > last;
      break;
    case vt_Number:
      // Numbers compare as integers, with unreadable text read as 0, so "100" and "20" are
      // swapped.
      swap = StrToIntDef(Trim(last), 0) < StrToIntDef(Trim(first), 0);
      break;
    case vt_Date:
      // Dates are reordered only when AutoChangeDateSite is on. Without a date layout they compare
      // as text, otherwise as dates, and an unreadable date counts as 0.
      if (!AutoChangeDateSite || skipped(first) || skipped(last)) break;
      if (DateType == dt_NoneCare)
        swap = first > last;
      else
        swap = ReadDateBound(first) > ReadDateBound(last);
      break;
    case vt_Float:
      swap = ReadFloatBound(last) < ReadFloatBound(first);
      break;
    case vt_OtherMask:
      break;
  }
  if (!swap) return;
  // A swap exchanges the texts of the two edits as they were read.
  edBegin->SetText(last);
  edFinal->SetText(first);
}

void TSelectPanel::DoExit() {
  // The range is put in order as the focus leaves the whole panel, not each edit, so a person can
  // type the bounds in any order.
  if (RunTime()) CheckRange();
  TGroupBox::DoExit();
}

// ---- Events forwarded from the sub-controls ------------------------------------------------------

void TSelectPanel::ListSelectItem(TObject* sender, TListItem* item, bool selected) {
  // The item's index, or -1 when there is no item, is passed along with the item itself.
  if (RunTime()) OnItemSelect(sender, item, item ? item->GetIndex() : -1, selected);
}

void TSelectPanel::ListChange(TObject* sender, TListItem* item, TItemChange change) {
  if (RunTime()) OnItemChange(sender, item, change);
}

void TSelectPanel::ListChanging(TObject* sender, TListItem* item, TItemChange change, bool& allow) {
  if (RunTime()) OnItemChanging(sender, item, change, allow);
}

void TSelectPanel::SubKeyDown(TObject* sender, Word& key, TShiftState shift) {
  if (RunTime()) OnKeyDown(sender, key, shift);
}

void TSelectPanel::SubKeyUp(TObject* sender, Word& key, TShiftState shift) {
  if (RunTime()) OnKeyUp(sender, key, shift);
}

void TSelectPanel::SubKeyPress(TObject* sender, char& key) {
  if (RunTime()) OnKeyPress(sender, key);
}

TObject* TSelectPanel::MouseSender(TObject* sender, int& x, int& y) const {
  // The edits and the list report themselves with their own coordinates. Any other sub-control
  // reports the panel, with the point converted into panel coordinates, as if the panel itself had
  // been clicked.
  if (sender == edBegin || sender == edFinal || sender == ListBox) return sender;
  if (auto* control = dynamic_cast<TControl*>(sender)) {
    const TPoint p = ScreenToClient(control->ClientToScreen(TPoint{x, y}));
    x = p.X;
    y = p.Y;
  }
  return const_cast<TSelectPanel*>(this);
}

void TSelectPanel::SubClick(TObject* sender) {
  int x = 0, y = 0;
  // Click events carry no position, so the dummy zero coordinates serve only to pick the sender.
  if (RunTime()) OnClick(MouseSender(sender, x, y));
}

void TSelectPanel::SubDblClick(TObject* sender) {
  int x = 0, y = 0;
  if (RunTime()) OnDblClick(MouseSender(sender, x, y));
}

void TSelectPanel::SubMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  if (!RunTime()) return;
  TObject* who = MouseSender(sender, x, y);
  OnMouseDown(who, button, shift, x, y);
}

void TSelectPanel::SubMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  if (!RunTime()) return;
  TObject* who = MouseSender(sender, x, y);
  OnMouseUp(who, button, shift, x, y);
}

void TSelectPanel::SubMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  if (!RunTime()) return;
  TObject* who = MouseSender(sender, x, y);
  OnMouseMove(who, shift, x, y);
}
