/*
 * Tests the list view and the page control by driving them through code, clicks, raw mouse
 * messages and key presses, then checking their state and the events they raise. TListLog and
 * TPageLog are the event handlers, and each turns a handler call into a short string added to the
 * log. Tests read that log back with Take, which returns what was logged and empties it, so each
 * check sees only the events since the last one. Each fixture builds its control in SetUp. The
 * list view's handlers are connected only by Wire or by the test itself, while the page control's
 * change handlers are always connected.
 */
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/ControlsFixture.h"

#include <map>
#include <ostream>
#include <tuple>

namespace {

// Public switches let a test steer the handlers: Vetoing with Veto refuses one kind of item
// change, AllowEdit answers OnEditing, Descending flips the comparison and ThrowOnCompare makes
// Compare fail.
class TListLog : public TEventLog {
public:
  TItemChange Veto = ctText;
  bool Vetoing = false;
  bool AllowEdit = true;
  bool Descending = false;
  bool ThrowOnCompare = false;

  // A null item is logged as "nil", so an entry can still be built when the control passes no
  // item.
  static std::string Name(TListItem* item) { return item ? item->GetCaption() : "nil"; }
  // The entry ends in "+" when the item became selected and in "-" when it lost the selection, for
  // example "select:a-".
  void Select(TObject*, TListItem* item, bool selected) { Add("select:" + Name(item) + (selected ? "+" : "-")); }
  void Change(TObject*, TListItem* item, TItemChange change) {
    Add("change:" + Name(item) + ":" + GetEnumName(TypeInfo<TItemChange>(), change));
  }
  // Nothing is logged here, so a vetoed change leaves the log empty; only a change whose kind
  // equals Veto is refused, and only while Vetoing is set.
  void Changing(TObject*, TListItem* item, TItemChange change, bool& allow) {
    if (Vetoing && change == Veto) allow = false;
  }
  void Deletion(TObject*, TListItem* item) { Add("delete:" + Name(item)); }
  // The entry carries no caption, so an item added with no caption still gives the plain "insert".
  void Insert(TObject*, TListItem* item) { Add("insert"); }
  void Editing(TObject*, TListItem* item, bool& allow) {
    Add("editing:" + Name(item));
    allow = AllowEdit;
  }
  // The text is wrapped in brackets, so a test can tell that the caption comes from the string
  // this handler returns: typing "new" gives "[new]".
  void Edited(TObject*, TListItem* item, AnsiString& s) { s = "[" + s + "]"; }
  void ColumnClick(TObject*, TListColumn* column) { Add("column:" + column->GetCaption()); }
  // The data argument is ignored, and std::stoi throws if a first sub-item is not a number.
  void Compare(TObject*, TListItem* a, TListItem* b, int data, int& result) {
    if (ThrowOnCompare) throw EConvertError("cannot compare");
    // By the first sub-item, as numbers.
    const int x = std::stoi(a->GetSubItems()->Get(0)), y = std::stoi(b->GetSubItems()->Get(0));
    // Numeric order differs from text order: "10" against "3" gives 1, so quantities 3, 10 and 2
    // sort as 2, 3, 10; Descending negates the result and reverses that.
    result = (x < y ? -1 : x > y ? 1 : 0) * (Descending ? -1 : 1);
  }
};

// The fixture is a report-style list view named "lv" with the columns "Code" (index 0) and "Qty"
// (index 1), and it starts with no handlers connected.
class ListViewTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    List = Add<TListView>(nullptr, "lv");
    List->SetViewStyle(vsReport);
    List->GetColumns()->Add()->SetCaption("Code");
    List->GetColumns()->Add()->SetCaption("Qty");
  }
  // Rows "caption,sub1" …
  void Fill(std::initializer_list<std::pair<const char*, const char*>> rows) {
    // Each pair appends one item at the end, with the pair's first string as caption and its
    // second as the single sub-item.
    for (const auto& [caption, sub] : rows) {
      TListItem* item = List->GetItems()->Add();
      item->SetCaption(caption);
      item->GetSubItems()->Add(sub);
    }
  }
  std::string Captions() const {
    std::string s;
    // Joins the captions in index order with commas, with no comma before the first, so an empty
    // list gives "".
    for (int i = 0; i < List->GetItems()->Count(); ++i) s += (i ? "," : "") + List->GetItems()->GetItem(i)->GetCaption();
    return s;
  }
  // The tests call this after Fill, so the items added while filling leave no trace in the log.
  // OnInsert uses the deletion event type because the two handlers share one signature.
  void Wire() {
    List->OnSelectItem = TLVSelectItemEvent(&Events, &TListLog::Select);
    List->OnChange = TLVChangeEvent(&Events, &TListLog::Change);
    List->OnChanging = TLVChangingEvent(&Events, &TListLog::Changing);
    List->OnDeletion = TLVDeletedEvent(&Events, &TListLog::Deletion);
    List->OnInsert = TLVDeletedEvent(&Events, &TListLog::Insert);
  }
  TListView* List = nullptr;
  TListLog Events;
};

// Inserting at 0 moves the filled items up by one. The checks after it confirm that indexes are
// renumbered, and that an out-of-range GetItem, Insert or Delete throws EListError and leaves the
// items untouched.
TEST_F(ListViewTest, ItemsKeepTheirIndexThroughInsertAndDelete) {
  Fill({{"b", "2"}, {"c", "3"}, {"d", "4"}});
  TListItem* first = List->GetItems()->Insert(0);
  first->SetCaption("a");
  EXPECT_EQ(Captions(), "a,b,c,d");
  EXPECT_EQ(List->GetItems()->GetItem(2)->GetIndex(), 2);
  // Item 3 is now "d", which was at index 2 before the insert, so its sub-item is "4".
  EXPECT_EQ(List->GetItems()->GetItem(3)->GetSubItems()->Get(0), "4");
  List->GetItems()->Delete(1);
  EXPECT_EQ(Captions(), "a,c,d");
  EXPECT_EQ(List->GetItems()->GetItem(2)->GetIndex(), 2);
  // An item deleting itself removes it from the list just as Delete on the collection does.
  List->GetItems()->GetItem(0)->Delete();
  EXPECT_EQ(Captions(), "c,d");
  EXPECT_THROW(List->GetItems()->GetItem(2), EListError);
  EXPECT_THROW(List->GetItems()->Insert(5), EListError);
  EXPECT_THROW(List->GetItems()->Delete(-1), EListError);
  EXPECT_EQ(Captions(), "c,d");
}

TEST_F(ListViewTest, SingleSelectionMovesFromItemToItem) {
  Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  Wire();
  List->GetItems()->GetItem(0)->SetSelected(true);
  List->GetItems()->GetItem(2)->SetSelected(true);
  // In single selection, selecting "c" first deselects "a". Each state change is reported as
  // ctState through OnChange, followed by OnSelectItem for the same item.
  EXPECT_EQ(Events.Take(), (TLog{"change:a:ctState", "select:a+", "change:a:ctState", "select:a-",
                                 "change:c:ctState", "select:c+"}));
  EXPECT_EQ(List->GetSelCount(), 1);
  EXPECT_EQ(List->GetSelected(), List->GetItems()->GetItem(2));
  // Passing nullptr clears the selection instead of selecting an item.
  List->SetSelected(nullptr);
  EXPECT_EQ(List->GetSelCount(), 0);
  EXPECT_EQ(List->GetSelected(), nullptr);
}

TEST_F(ListViewTest, ChangesCanBeVetoed) {
  Fill({{"a", "1"}});
  Wire();
  TListItem* a = List->GetItems()->GetItem(0);
  // A refused ctState change leaves the item unselected, and a refused ctText change keeps the
  // caption "a". Neither one reaches OnChange or OnSelectItem, so the log stays empty until an
  // allowed image change logs "change:a:ctImage".
  Events.Vetoing = true;
  Events.Veto = ctState;
  a->SetSelected(true);
  EXPECT_FALSE(a->GetSelected());
  Events.Veto = ctText;
  a->SetCaption("z");
  EXPECT_EQ(a->GetCaption(), "a");
  EXPECT_TRUE(Events.Take().empty());
  Events.Vetoing = false;
  a->SetImageIndex(3);
  EXPECT_EQ(Events.Take(), (TLog{"change:a:ctImage"}));
}

TEST_F(ListViewTest, ClicksSelectWithCtrlAndShiftInAMultiSelectionList) {
  List->SetMultiSelect(true);
  Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
  TListItems* items = List->GetItems();
  // A plain click selects "b" and gives the list the focus. Shift-clicking "d" then selects the
  // range b..d (3 items), and Ctrl-clicking "c" toggles it off, which leaves 2 selected while the
  // focus moves to "c".
  EXPECT_TRUE(List->ClickItem(items->GetItem(1)));
  EXPECT_TRUE(List->Focused());
  EXPECT_TRUE(List->ClickItem(items->GetItem(3), {ssShift}));
  EXPECT_EQ(List->GetSelCount(), 3);
  EXPECT_TRUE(List->ClickItem(items->GetItem(2), {ssCtrl}));
  EXPECT_EQ(List->GetSelCount(), 2);
  EXPECT_FALSE(items->GetItem(2)->GetSelected());
  EXPECT_EQ(List->GetItemFocused(), items->GetItem(2));
  // GetNextSelected searches past the given item, skipping the now-unselected "c" and landing on
  // "d".
  EXPECT_EQ(List->GetNextSelected(items->GetItem(1)), items->GetItem(3));
  // A plain click with no modifier keys replaces the whole multiple selection with "a" alone.
  List->ClickItem(items->GetItem(0));
  EXPECT_EQ(List->GetSelCount(), 1);
  // Turning multi-selection off keeps the first selected item only.
  List->SelectAll();
  List->SetMultiSelect(false);
  EXPECT_EQ(List->GetSelCount(), 1);
  EXPECT_EQ(List->GetSelected(), items->GetItem(0));
}

TEST_F(ListViewTest, PressingOnARowSelectsItAndElsewhereClears) {
  Fill({{"a", "1"}, {"b", "2"}});
  const TRect row = List->GetItems()->GetItem(1)->DisplayRect();
  // The LPARAM packs y into the high 16 bits and x into the low ones. Here x is 5 and y is one
  // pixel below the top of row 1, which lies inside that row.
  const LPARAM at = (static_cast<LPARAM>(row.Top + 1) << 16) | 5;
  List->Perform(WM_LBUTTONDOWN, 0, at);
  List->Perform(WM_LBUTTONUP, 0, at);
  EXPECT_TRUE(List->Focused());
  EXPECT_EQ(List->GetSelected(), List->GetItems()->GetItem(1));
  // 30 pixels below the last row's bottom there is no row, so the press clears the selection
  // rather than keeping it.
  const LPARAM below = (static_cast<LPARAM>(row.Bottom + 30) << 16) | 5;
  List->Perform(WM_LBUTTONDOWN, 0, below);
  List->Perform(WM_LBUTTONUP, 0, below);
  EXPECT_EQ(List->GetSelCount(), 0);
}

TEST_F(ListViewTest, ArrowKeysMoveTheSelection) {
  Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  List->ClickItem(List->GetItems()->GetItem(0));
  // From "a" only two downward moves are possible, so the third press changes nothing and the
  // selection stays on the last item instead of wrapping.
  PressKey(List, VK_DOWN);
  PressKey(List, VK_DOWN);
  PressKey(List, VK_DOWN);
  EXPECT_EQ(List->GetSelected(), List->GetItems()->GetItem(2));
  PressKey(List, VK_HOME);
  EXPECT_EQ(List->GetItemFocused(), List->GetItems()->GetItem(0));
}

TEST_F(ListViewTest, SortingByTextFollowsCaptionChanges) {
  Fill({{"pear", "3"}, {"apple", "10"}, {"fig", "2"}});
  // With stText the list sorts itself at once and stays sorted when a caption changes, as the
  // rename to "zucchini" shows by moving it to the end.
  List->SetSortType(stText);
  EXPECT_EQ(Captions(), "apple,fig,pear");
  List->GetItems()->GetItem(0)->SetCaption("zucchini");
  EXPECT_EQ(Captions(), "fig,pear,zucchini");
  // Within an update the sort waits for its end.
  List->GetItems()->BeginUpdate();
  List->GetItems()->Add()->SetCaption("banana");
  EXPECT_EQ(Captions(), "fig,pear,zucchini,banana");
  List->GetItems()->EndUpdate();
  EXPECT_EQ(Captions(), "banana,fig,pear,zucchini");
  // Indexes are renumbered after the deferred sort, so the last item again reports index 3.
  EXPECT_EQ(List->GetItems()->GetItem(3)->GetIndex(), 3);
}

TEST_F(ListViewTest, OnCompareAndCustomSortDecideTheOrder) {
  Fill({{"pear", "3"}, {"apple", "10"}, {"fig", "2"}});
  // With OnCompare set, AlphaSort orders the items by the handler, which compares the numeric
  // sub-items: 2, 3, 10 gives fig, pear, apple.
  List->OnCompare = TLVCompareEvent(&Events, &TListLog::Compare);
  EXPECT_TRUE(List->AlphaSort());
  EXPECT_EQ(Captions(), "fig,pear,apple");
  Events.Descending = true;
  List->AlphaSort();
  EXPECT_EQ(Captions(), "apple,pear,fig");
  // CustomSort uses the given function instead of OnCompare. The function ignores data and
  // compares caption lengths, so 3, 4, 5 gives fig, pear, apple.
  List->CustomSort([](TListItem* a, TListItem* b, int data) {
    return static_cast<int>(a->GetCaption().size()) - static_cast<int>(b->GetCaption().size());
  }, 0);
  EXPECT_EQ(Captions(), "fig,pear,apple");
  // A comparison that fails leaves the order as it was.
  Events.ThrowOnCompare = true;
  EXPECT_THROW(List->AlphaSort(), EConvertError);
  EXPECT_EQ(Captions(), "fig,pear,apple");
  Events.ThrowOnCompare = false;
  // Once the comparison stops throwing, AlphaSort succeeds again and returns true.
  EXPECT_TRUE(List->AlphaSort());
}

TEST_F(ListViewTest, InPlaceEditingCanBeRefused) {
  Fill({{"a", "1"}});
  TListItem* a = List->GetItems()->GetItem(0);
  List->OnEditing = TLVEditingEvent(&Events, &TListLog::Editing);
  List->OnEdited = TLVEditedEvent(&Events, &TListLog::Edited);
  // When the list is read-only, EditCaption refuses at once and OnEditing is never asked, so the
  // log stays empty.
  List->SetReadOnly(true);
  EXPECT_FALSE(a->EditCaption());
  EXPECT_TRUE(Events.Take().empty());
  List->SetReadOnly(false);
  // When OnEditing refuses, the handler is still asked and logged, but no editing begins.
  Events.AllowEdit = false;
  EXPECT_FALSE(a->EditCaption());
  EXPECT_FALSE(List->IsEditing());
  Events.AllowEdit = true;
  EXPECT_TRUE(a->EditCaption());
  // Finishing with true passes the text through OnEdited, so "new" is stored as "[new]". Finishing
  // with false drops the text, and the caption stays unchanged.
  List->FinishEditing("new", true);
  EXPECT_EQ(a->GetCaption(), "[new]");
  EXPECT_TRUE(a->EditCaption());
  List->FinishEditing("dropped", false);
  EXPECT_EQ(a->GetCaption(), "[new]");
  // The refused request and the two accepted ones are all logged; the last one already sees the
  // caption "[new]".
  EXPECT_EQ(Events.Take(), (TLog{"editing:a", "editing:a", "editing:[new]"}));
}

TEST_F(ListViewTest, DeletingAndClearingReportEachItem) {
  Fill({{"a", "1"}, {"b", "2"}});
  Wire();
  List->GetItems()->GetItem(1)->SetSelected(true);
  List->GetItems()->GetItem(1)->SetFocused(true);
  // Discards the entries raised by the selection and focus changes above, so only the deletions
  // are checked.
  Events.Take();
  List->GetItems()->Clear();
  // Clear reports the items from last to first, then leaves no selection and no focused item.
  EXPECT_EQ(Events.Take(), (TLog{"delete:b", "delete:a"}));
  EXPECT_EQ(List->GetSelCount(), 0);
  EXPECT_EQ(List->GetItemFocused(), nullptr);
  List->GetItems()->Add();
  EXPECT_EQ(Events.Take(), (TLog{"insert"}));
}

TEST_F(ListViewTest, ColumnsClickAndSize) {
  List->OnColumnClick = TLVColumnClickEvent(&Events, &TListLog::ColumnClick);
  // Only the click on column 1 reaches OnColumnClick, because setting ColumnClick to false stops
  // the later click on column 0.
  List->ClickColumn(1);
  List->ColumnClick = false;
  List->ClickColumn(0);
  EXPECT_EQ(Events.Take(), (TLog{"column:Qty"}));
  // Font height -12: "W" is 6 wide.
  List->GetFont()->SetHeight(-12);
  Fill({{"abcdef", "1"}});
  TListColumn* code = List->Column(0);
  code->SetWidth(ColumnTextWidth);
  // ColumnTextWidth sizes the column to its widest text: "abcdef" is 6 characters of 6 pixels
  // each, and the expected width adds 12, giving 48.
  EXPECT_EQ(code->GetWidth(), 6 * 6 + 12);
  code->SetWidth(100);
  List->Column(1)->SetAutoSize(true);
  List->SetBounds(0, 0, 300, 100);
  // The auto-sized column takes the client width left over after column 0's 100 pixels, until
  // SetMaxWidth(50) caps it.
  EXPECT_EQ(List->Column(1)->GetWidth(), List->GetClientWidth() - 100);
  List->Column(1)->SetMaxWidth(50);
  EXPECT_EQ(List->Column(1)->GetWidth(), 50);
  // The published Width property reads back as the text "100".
  EXPECT_EQ(GetPropTextByPath(List->Column(0), "Width"), "100");
}

TEST_F(ListViewTest, ItemsAreFoundByPosition) {
  Fill({{"a", "1"}, {"b", "2"}});
  const TRect second = List->GetItems()->GetItem(1)->DisplayRect();
  // Rows start right under the header and each is RowHeight tall, so row 1's top is the header
  // height plus one row height.
  EXPECT_EQ(second.Top, List->HeaderHeight() + List->RowHeight());
  EXPECT_EQ(List->GetItemAt(5, second.Top + 1), List->GetItems()->GetItem(1));
  // A point one row height below the last row's bottom hits no item, and y = 0 lies in the header,
  // so both lookups give nullptr.
  EXPECT_EQ(List->GetItemAt(5, second.Bottom + List->RowHeight()), nullptr);
  EXPECT_EQ(List->GetItemAt(5, 0), nullptr);  // the header
}

TEST_F(ListViewTest, ManyItemsAddedWithinAnUpdate) {
  List->GetItems()->BeginUpdate();
  // Ten thousand items are added inside an update, and the checks after EndUpdate confirm that
  // count, indexes and IndexOf agree.
  for (int i = 0; i < 10000; ++i) {
    TListItem* item = List->GetItems()->Add();
    item->SetCaption(std::to_string(i));
    item->GetSubItems()->Add("x");
  }
  List->GetItems()->EndUpdate();
  EXPECT_EQ(List->GetItems()->Count(), 10000);
  EXPECT_EQ(List->GetItems()->GetItem(9999)->GetIndex(), 9999);
  EXPECT_EQ(List->GetItems()->IndexOf(List->GetItems()->GetItem(5000)), 5000);
}

}  // namespace

namespace {

// Allow is the answer OnChanging gives, and Hold is the control KeepFocus puts the focus back on.
// Drawn records each OnDrawTab call as tab index, page caption, active flag and rectangle.
class TPageLog : public TEventLog {
public:
  bool Allow = true;
  TWinControl* Hold = nullptr;  // an exit handler keeps the focus here
  std::vector<std::tuple<int, std::string, bool, TRect>> Drawn;

  void Changing(TObject* sender, bool& allow) {
    Add("changing");
    allow = Allow;
  }
  // Logs the name of the page that is active after the change, for example "change:ts2".
  void Change(TObject* sender) { Add("change:" + NameOf(static_cast<TPageControl*>(sender)->GetActivePage())); }
  void DrawTab(TCustomTabControl* control, int tabIndex, const TRect& rect, bool active) {
    auto* pc = static_cast<TPageControl*>(control);
    // PageForTab maps a tab index to its sheet, and the indexes count visible tabs only: with the
    // second sheet's tab hidden, tab 1 belongs to "Three".
    Drawn.emplace_back(tabIndex, pc->PageForTab(tabIndex)->GetCaption(), active, rect);
  }
  // Used as an edit's OnExit handler. Taking the focus back while it leaves makes the page control
  // give up the change, as the tests show.
  void KeepFocus(TObject* sender) {
    if (Hold) Hold->SetFocus();
  }
};

class PageControlTest : public ControlsTest {
protected:
  // The fixture is a 400 by 300 page control with four sheets owned by Form, named ts0 to ts3 and
  // captioned "One" to "Four". Each sheet holds one edit, ed0 to ed3.
  void SetUp() override {
    ControlsTest::SetUp();
    Pages = Add<TPageControl>(nullptr, "pc");
    Pages->SetBounds(0, 0, 400, 300);
    const char* captions[] = {"One", "Two", "Three", "Four"};
    for (int i = 0; i < 4; ++i) {
      Sheets[i] = new TTabSheet(Form);
      Sheets[i]->SetName("ts" + std::to_string(i));
      Sheets[i]->SetCaption(captions[i]);
      Sheets[i]->SetPageControl(Pages);
      Edits[i] = Add<TEdit>(Sheets[i], ("ed" + std::to_string(i)).c_str());
    }
    Pages->OnChanging = TTabChangingEvent(&PageLog, &TPageLog::Changing);
    Pages->OnChange = TNotifyEvent(&PageLog, &TPageLog::Change);
  }
  TPageControl* Pages = nullptr;
  TTabSheet* Sheets[4] = {};
  TEdit* Edits[4] = {};
  TPageLog PageLog;
};

TEST_F(PageControlTest, TheFirstPageIsActiveAndOnlyItShows) {
  EXPECT_EQ(Pages->GetPageCount(), 4);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_TRUE(Sheets[0]->GetVisible());
  EXPECT_FALSE(Sheets[1]->GetVisible());
  EXPECT_EQ(Sheets[2]->GetPageIndex(), 2);
  // Only the active sheet is visible, and setting the page from code moves the tab index with it.
  Pages->SetActivePageIndex(2);
  EXPECT_TRUE(Sheets[2]->GetVisible());
  EXPECT_FALSE(Sheets[0]->GetVisible());
  EXPECT_EQ(Pages->GetTabIndex(), 2);
  // Setting the page in code raises no events.
  EXPECT_TRUE(PageLog.Take().empty());
  // The pages fill the display rectangle below the tabs.
  EXPECT_EQ(Sheets[3]->GetBoundsRect(), Pages->DisplayRect());
  EXPECT_GT(Pages->DisplayRect().Top, Pages->TabRect(0).Top);
}

TEST_F(PageControlTest, SelectNextPageWrapsBothWays) {
  // Stepping forward from the last page wraps to the first and raises both events; stepping back
  // from the first wraps to the last.
  Pages->SetActivePage(Sheets[3]);
  Pages->SelectNextPage(true);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "change:ts0"}));
  Pages->SelectNextPage(false);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[3]);
  // A hidden tab is skipped unless asked otherwise.
  Sheets[0]->SetTabVisible(false);
  Pages->SelectNextPage(true);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
  // With false as the second argument, the hidden tab of the first sheet is not skipped, so
  // stepping back from "Two" lands on it.
  Pages->SelectNextPage(false, false);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
}

TEST_F(PageControlTest, FindNextPageStartsFromTheEndForAForeignPage) {
  TTabSheet stray(Form);
  // A sheet that is not in the control, or nullptr, counts as coming after the end: a forward
  // search gives the first page and a backward search the last.
  EXPECT_EQ(Pages->FindNextPage(&stray, true, true), Sheets[0]);
  EXPECT_EQ(Pages->FindNextPage(&stray, false, true), Sheets[3]);
  EXPECT_EQ(Pages->FindNextPage(nullptr, true, true), Sheets[0]);
  for (TTabSheet* s : Sheets) s->SetTabVisible(false);
  // When every tab is hidden and the last argument is true, no page qualifies and nullptr is
  // returned. With false, the search takes the next page anyway.
  EXPECT_EQ(Pages->FindNextPage(Sheets[0], true, true), nullptr);
  EXPECT_EQ(Pages->FindNextPage(Sheets[0], true, false), Sheets[1]);
}

TEST_F(PageControlTest, OnChangingCanVetoTheChange) {
  PageLog.Allow = false;
  // A refused change is still logged as "changing", but the page stays on the first sheet, and
  // ClickTab reports the failure by returning false.
  Pages->SelectNextPage(true);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_FALSE(Pages->ClickTab(2));
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "changing"}));
  PageLog.Allow = true;
  EXPECT_TRUE(Pages->ClickTab(2));
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "change:ts2"}));
  EXPECT_FALSE(Pages->ClickTab(2));  // already there: nothing happens
  EXPECT_TRUE(PageLog.Take().empty());
}

TEST_F(PageControlTest, AnExitHandlerKeepingTheFocusStopsATabClick) {
  Edits[0]->SetFocus();
  PageLog.Hold = Edits[0];
  Edits[0]->OnExit = TNotifyEvent(&PageLog, &TPageLog::KeepFocus);
  // The click fails before OnChanging is asked, because the edit would not let the focus go, so
  // the log stays empty.
  EXPECT_FALSE(Pages->ClickTab(1));
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_TRUE(Edits[0]->Focused());
  EXPECT_TRUE(PageLog.Take().empty());
  PageLog.Hold = nullptr;
  EXPECT_TRUE(Pages->ClickTab(1));
  EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
}

// A press of the left button at a point of the control's client area, and its release.
void PressAt(TControl* control, int x, int y) {
  // As with the list view, y goes into the high 16 bits of the LPARAM and x into the low ones.
  control->Perform(WM_LBUTTONDOWN, 0, (static_cast<LPARAM>(y) << 16) | x);
  control->Perform(WM_LBUTTONUP, 0, (static_cast<LPARAM>(y) << 16) | x);
}

TEST_F(PageControlTest, PressingOnATabTurnsToItsPage) {
  Pages->SetTabWidth(40);
  Pages->SetTabHeight(20);
  // Inactive tab i spans x from 2 + 40·i to 42 + 40·i, so x = 87 is 5 pixels into tab 2.
  PressAt(Pages, 2 + 40 * 2 + 5, 10);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
  EXPECT_TRUE(Pages->Focused());
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "change:ts2"}));
  PressAt(Pages, 200, 150);  // on the page, not a tab
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
  EXPECT_TRUE(PageLog.Take().empty());
  // The focus kept elsewhere by an exit handler keeps the page too.
  Edits[2]->SetFocus();
  PageLog.Hold = Edits[2];
  Edits[2]->OnExit = TNotifyEvent(&PageLog, &TPageLog::KeepFocus);
  // (10, 10) lies on tab 0, but ed2 takes the focus back when it exits, so the page stays on the
  // third sheet.
  PressAt(Pages, 10, 10);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
}

TEST_F(PageControlTest, ArrowKeysMoveBetweenNeighbouringTabsWithoutWrapping) {
  Pages->SetFocus();
  // Left on the first tab does nothing instead of wrapping round, and Right then moves one tab
  // with both events.
  PressKey(Pages, VK_LEFT);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  PressKey(Pages, VK_RIGHT);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "change:ts1"}));
}

TEST_F(PageControlTest, CtrlTabTurnsThePageAndTheFocusFollows) {
  Edits[0]->SetFocus();
  // Ctrl+Tab pressed in an edit turns to the next page and moves the focus to the edit on it;
  // Ctrl+Shift+Tab goes back.
  PressKey(Edits[0], VK_TAB, {ssCtrl});
  EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
  EXPECT_TRUE(Edits[1]->Focused());
  EXPECT_EQ(PageLog.Take(), (TLog{"changing", "change:ts1"}));
  PressKey(Edits[1], VK_TAB, {ssCtrl, ssShift});
  EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
  EXPECT_TRUE(Edits[0]->Focused());
}

TEST_F(PageControlTest, HidingTheActiveTabActivatesTheOneTakingItsPlace) {
  Pages->SetActivePage(Sheets[1]);
  // The hidden sheet's tab index becomes -1, and the next sheet both takes tab 1 and becomes
  // active.
  Sheets[1]->SetTabVisible(false);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
  EXPECT_EQ(Sheets[1]->GetTabIndex(), -1);
  EXPECT_EQ(Sheets[2]->GetTabIndex(), 1);
  Pages->SetActivePage(Sheets[3]);
  // The hidden sheet had the last tab, so the visible tab before it becomes active. Only "One" and
  // "Three" still have tabs.
  Sheets[3]->SetTabVisible(false);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);  // the last visible tab
  EXPECT_EQ(Pages->TabCount(), 2);
}

TEST_F(PageControlTest, FreeingTheActivePageActivatesTheNext) {
  Pages->SetActivePage(Sheets[1]);
  // Freeing the active sheet removes its page and activates the sheet after it; the later pages'
  // indexes drop by one.
  delete Sheets[1];
  EXPECT_EQ(Pages->GetPageCount(), 3);
  EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
  EXPECT_EQ(Sheets[2]->GetPageIndex(), 1);
  // Setting a page index moves that sheet, so the last sheet becomes page 0.
  Sheets[3]->SetPageIndex(0);
  EXPECT_EQ(Pages->GetPage(0), Sheets[3]);
  EXPECT_THROW(Pages->GetPage(7), EListError);
}

TEST_F(PageControlTest, OwnerDrawnTabsCountVisibleTabsOnly) {
  Pages->SetOwnerDraw(true);
  Pages->OnDrawTab = TDrawTabEvent(&PageLog, &TPageLog::DrawTab);
  Sheets[1]->SetTabVisible(false);
  Pages->SetActivePage(Sheets[2]);
  Pages->Repaint();
  // Owner drawing calls OnDrawTab once for each visible tab, here 3. The entries are keyed by
  // index, so the order of the calls does not matter.
  ASSERT_EQ(PageLog.Drawn.size(), 3u);
  std::map<int, std::pair<std::string, bool>> seen;
  for (const auto& [index, caption, active, rect] : PageLog.Drawn) {
    seen[index] = {caption, active};
    EXPECT_EQ(rect, Pages->TabRect(index));
  }
  EXPECT_EQ(seen[0], std::make_pair(std::string("One"), false));
  EXPECT_EQ(seen[1], std::make_pair(std::string("Three"), true));
  EXPECT_EQ(seen[2], std::make_pair(std::string("Four"), false));
  // The active tab is 2 pixels larger on every side.
  Pages->SetTabWidth(40);
  Pages->SetTabHeight(20);
  // With tabs 40 by 20, inactive tab 0 sits at (2, 2). Active tab 1 grows 2 pixels on each side,
  // so its rectangle starts at x = 40 and is 44 by 24.
  EXPECT_EQ(Pages->TabRect(0), Bounds(2, 2, 40, 20));
  EXPECT_EQ(Pages->TabRect(1), Bounds(40, 0, 44, 24));
  // x = 90 falls in inactive tab 2, which spans 82 to 122.
  EXPECT_EQ(Pages->IndexOfTabAt(90, 10), 2);
}

TEST_F(PageControlTest, PublishedPropertiesReachThePages) {
  // Setting TabHeight through its property path resizes the display rectangle, and the sheets
  // follow it.
  SetPropTextByPath(Pages, "TabHeight", "30");
  EXPECT_EQ(Pages->GetTabHeight(), 30);
  EXPECT_EQ(Sheets[0]->GetBoundsRect(), Pages->DisplayRect());
  // Boolean properties read and write as "True" and "False".
  EXPECT_EQ(GetPropTextByPath(Sheets[2], "TabVisible"), "True");
  SetPropTextByPath(Sheets[2], "TabVisible", "False");
  EXPECT_FALSE(Sheets[2]->GetTabVisible());
}

}  // namespace
