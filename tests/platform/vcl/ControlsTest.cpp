/*
 * Checks focus movement, tab order and alignment layout on a shown event form whose enter, exit,
 * click and key handlers record lines into a log. Each FocusTest gets a new form from SetUp. That
 * form is shown and its log drained, so each expectation sees only what the test itself triggers.
 * Parameterised suites run tables of focus moves and tab-order values through the same fixture,
 * and operator<< prints each case's Name. The expected logs follow one rule: leaving a control
 * exits each container up to the common parent, then enters each container down to the target.
 */
#include "tests/platform/vcl/TestForms.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using TLog = std::vector<std::string>;

// Fixture shared by every test in this file; the parameterised suites derive from it so they start
// from the same shown form.
class FocusTest : public testing::Test, protected TFormFixtureBase {
protected:
  void SetUp() override {
    Form = MakeEventForm();
    Form->Show();
    // Showing the form focuses edA1 and logs its entry; draining the log here means tests compare
    // only the events they cause.
    Form->TakeLog();
  }
  // Looks a child up by component name; the static_cast is unchecked, so only names of windowed
  // controls may be passed.
  TWinControl* ByName(const char* name) { return static_cast<TWinControl*>(Form->FindComponent(name)); }
  TEventForm* Form = nullptr;
};

// edA1 is the first tab stop, so right after showing it holds the window focus and is the active
// control of both the form and the screen.
TEST_F(FocusTest, ShowingFocusesTheFirstTabStop) {
  EXPECT_EQ(FocusedControl(), Form->edA1);
  EXPECT_EQ(Form->GetActiveControl(), Form->edA1);
  EXPECT_EQ(Screen->GetActiveForm(), Form);
  EXPECT_EQ(Screen->GetActiveControl(), Form->edA1);
}

// One focus move: the control focused first, the one focused next, and the exact enter/exit log
// the second move must produce.
struct TMoveCase {
  const char* Name;
  const char* From;
  const char* To;
  TLog Expected;
};

std::ostream& operator<<(std::ostream& os, const TMoveCase& c) { return os << c.Name; }

// Each expected log exits from the leaf up to, but not including, the common parent, then enters
// downward. For example, edA1 to edB1 leaves edA1 then grpA and enters grpB then edB1, while a
// move inside grpA logs neither group. Focusing the control that already has the focus logs
// nothing.
const TMoveCase MoveCases[] = {
    {"WithinAContainer", "edA1", "edA2", {"exit:edA1", "enter:edA2"}},
    {"AcrossContainers", "edA1", "edB1", {"exit:edA1", "exit:grpA", "enter:grpB", "enter:edB1"}},
    {"OutOfAContainer", "edB1", "btnGo", {"exit:edB1", "exit:grpB", "enter:btnGo"}},
    {"IntoAContainer", "btnGo", "edA2", {"exit:btnGo", "enter:grpA", "enter:edA2"}},
    {"ToItself", "edA2", "edA2", {}},
};

class FocusMoveTest : public FocusTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(FocusMoveTest, ExitsUpToTheCommonParentThenEntersDown) {
  const TMoveCase& c = GetParam();
  // The first SetFocus only sets the starting point; its log is discarded on the next line so only
  // the second move is compared.
  ByName(c.From)->SetFocus();
  Form->TakeLog();
  ByName(c.To)->SetFocus();
  EXPECT_EQ(Form->TakeLog(), c.Expected);
  EXPECT_TRUE(ByName(c.To)->Focused());
  EXPECT_EQ(Form->GetActiveControl(), ByName(c.To));
}

INSTANTIATE_TEST_SUITE_P(Moves, FocusMoveTest, testing::ValuesIn(MoveCases),
                         CaseName);

// With HoldWhenLeaving and HoldFocus both set to edA1, leaving edA1 ends with edA1 focused again.
// The log shows the move to edB1 abandoned after the first exit, and both form and screen still
// report edA1 as active.
TEST_F(FocusTest, AnExitHandlerThatTakesTheFocusBackStopsTheMove) {
  Form->HoldWhenLeaving = Form->edA1;
  Form->HoldFocus = Form->edA1;
  Form->edB1->SetFocus();
  // grpA is never left, grpB never entered.
  EXPECT_EQ(Form->TakeLog(), (TLog{"exit:edA1", "enter:edA1"}));
  EXPECT_TRUE(Form->edA1->Focused());
  EXPECT_EQ(Form->GetActiveControl(), Form->edA1);
  EXPECT_EQ(Screen->GetActiveControl(), Form->edA1);
}

// A click first moves the focus to btnGo; while edA1 takes it back, ClickControl returns false and
// logs no click. The second attempt succeeds without clearing the fields, and its log shows the
// click comes only after grpA has been exited and btnGo entered.
TEST_F(FocusTest, AButtonWhoseFocusWasRefusedIsNotClicked) {
  Form->HoldWhenLeaving = Form->edA1;
  Form->HoldFocus = Form->edA1;
  EXPECT_FALSE(ClickControl(Form->btnGo));
  EXPECT_EQ(Form->TakeLog(), (TLog{"exit:edA1", "enter:edA1"}));
  EXPECT_TRUE(ClickControl(Form->btnGo));
  EXPECT_EQ(Form->TakeLog(), (TLog{"exit:edA1", "exit:grpA", "enter:btnGo", "click:btnGo"}));
}

// Runs twice: first with edB1 itself disabled, then with its parent grpB hidden, which makes edB1
// unfocusable too. Each time SetFocus must throw with the fixed message, edA1 must keep the focus
// and a click on edB1 must be refused.
TEST_F(FocusTest, DisabledOrHiddenControlsCannotTakeTheFocus) {
  for (bool hideInstead : {false, true}) {
    TWinControl* target = Form->edB1;
    if (hideInstead)
      Form->grpB->SetVisible(false);
    else
      target->SetEnabled(false);
    EXPECT_FALSE(target->CanFocus());
    try {
      target->SetFocus();
      FAIL() << "focused";
    } catch (const EInvalidOperation& e) {
      EXPECT_EQ(e.Message, "Cannot focus a disabled or invisible window");
    }
    EXPECT_TRUE(Form->edA1->Focused());
    EXPECT_FALSE(ClickControl(target));
    // Both states are restored at the end of each pass, so the second pass starts from a focusable
    // edB1 with only one cause in effect.
    target->SetEnabled(true);
    Form->grpB->SetVisible(true);
  }
}

// Disabling grpA, which holds the focused edA1, logs an exit for both. The form is left with no
// active control, and the form window itself takes the focus.
TEST_F(FocusTest, DisablingTheFocusedControlMovesTheFocusToTheForm) {
  Form->grpA->SetEnabled(false);
  EXPECT_EQ(Form->TakeLog(), (TLog{"exit:edA1", "exit:grpA"}));
  EXPECT_EQ(Form->GetActiveControl(), nullptr);
  EXPECT_EQ(FocusedControl(), Form);
}

// After the focused edB1 is deleted, the focus must rest on some live window and the active
// control must be cleared; the key press on edA1 then shows the form still takes input.
TEST_F(FocusTest, DestroyingTheFocusedControlLeavesNoDanglingFocus) {
  Form->edB1->SetFocus();
  delete Form->edB1;
  // The form's field is cleared so nothing later in the test reaches the deleted control through
  // it.
  Form->edB1 = nullptr;
  EXPECT_NE(FocusedControl(), nullptr);
  EXPECT_EQ(Form->GetActiveControl(), nullptr);
  EXPECT_TRUE(PressKey(Form->edA1, 'X'));
}

// A form that was made but never shown refuses focus to its controls with EInvalidOperation. The
// shown form keeps its focus, and a key press aimed at the hidden form is not delivered.
TEST_F(FocusTest, ControlsOfAHiddenFormCannotBeFocused) {
  auto* hidden = MakeEventForm();
  EXPECT_THROW(hidden->edA1->SetFocus(), EInvalidOperation);
  EXPECT_TRUE(Form->edA1->Focused());
  EXPECT_FALSE(PressKey(hidden->edA1, 'A'));
}

// ---- Tab order ----------------------------------------------------------------------------

std::string Walk(TEventForm* form, int presses, TShiftState shift) {
  // Presses Tab, or Shift+Tab when shift says so, presses times through the driver. After each
  // press it appends the focused control's name, space separated; four Tabs from edA1 give "edA2
  // edB1 btnGo edA1".
  std::string r;
  for (int i = 0; i < presses; ++i) {
    PressKey(VK_TAB, shift);
    r += (r.empty() ? "" : " ") + FocusedControl()->GetName();
  }
  return r;
}

TEST_F(FocusTest, TabWalksTheTabStopsDepthFirstAndWraps) {
  // Forward order goes through grpA's children, then grpB's, then btnGo, and wraps to edA1. The
  // Shift+Tab walk starts from edA1, where the first walk ended, so it goes back to btnGo, then
  // edB1.
  EXPECT_EQ(Walk(Form, 4, {}), "edA2 edB1 btnGo edA1");
  EXPECT_EQ(Walk(Form, 2, {ssShift}), "btnGo edB1");
  // Tab is a dialog key: the controls' key handlers never see it.
  for (const std::string& entry : Form->TakeLog()) EXPECT_EQ(entry.find("keydown"), std::string::npos) << entry;
}

// With edA2 disabled and grpB hidden, only btnGo and edA1 are reachable from edA1. Later grpB is
// shown again but edB1 is no tab stop, so grpB still offers nothing and the walk is the same.
TEST_F(FocusTest, TabSkipsWhatCannotTakeTheFocus) {
  Form->edA2->SetEnabled(false);
  Form->grpB->SetVisible(false);
  EXPECT_EQ(Walk(Form, 2, {}), "btnGo edA1");
  Form->grpB->SetVisible(true);
  Form->edB1->SetTabStop(false);
  EXPECT_EQ(Walk(Form, 2, {}), "btnGo edA1");
  // Called with its three flags false, FindNextControl from btnGo returns the container grpA,
  // which the Tab walks above never stop on.
  EXPECT_EQ(Form->FindNextControl(Form->btnGo, true, false, false), Form->grpA);
}

// NewOrder is given to btnGo, which starts third among the form's children, after grpA and grpB.
struct TTabOrderCase {
  const char* Name;
  int NewOrder;
  const char* Expected;  // the form's direct children in tab order
};

std::ostream& operator<<(std::ostream& os, const TTabOrderCase& c) { return os << c.Name; }

// "Same" keeps btnGo at position 2. Values outside 0..2 land at an end, as Expected shows: 99 puts
// btnGo last and -1 puts it first.
const TTabOrderCase TabOrderCases[] = {
    {"First", 0, "btnGo grpA grpB"},
    {"Middle", 1, "grpA btnGo grpB"},
    {"Same", 2, "grpA grpB btnGo"},
    {"BeyondTheEnd", 99, "grpA grpB btnGo"},
    {"Negative", -1, "btnGo grpA grpB"},
};

class TabOrderTest : public FocusTest, public testing::WithParamInterface<TTabOrderCase> {};

TEST_P(TabOrderTest, SettingTheTabOrderRenumbersTheOthers) {
  Form->btnGo->SetTabOrder(GetParam().NewOrder);
  std::string order;
  for (TWinControl* c : Form->TabList()) order += (order.empty() ? "" : " ") + c->GetName();
  EXPECT_EQ(order, GetParam().Expected);
  // Every child's tab order must equal its index in TabList, which shows the renumbering left no
  // gaps or duplicates.
  for (TWinControl* c : Form->TabList()) EXPECT_EQ(Form->TabList()[c->GetTabOrder()], c);
}

INSTANTIATE_TEST_SUITE_P(Orders, TabOrderTest, testing::ValuesIn(TabOrderCases),
                         CaseName);

// ---- Layout -------------------------------------------------------------------------------

TEST_F(FocusTest, AlignedChildrenFillTheClientAreaInVclOrder) {
  // host is a 200x100 group box; inner records its client rectangle, frame and caption excluded,
  // before any child is aligned.
  auto* host = new TGroupBox(Form);
  host->SetParent(Form);
  host->SetBounds(0, 0, 200, 100);
  TRect inner = host->GetClientRect();
  auto* top = new TButton(Form);
  auto* client = new TButton(Form);
  auto* left = new TButton(Form);
  auto* bottom = new TButton(Form);
  // The children are parented first. Align is then assigned in an order (client, top, left,
  // bottom) unlike the order in which it is resolved, so the checks below test how the layout is
  // resolved, not the order of assignment.
  for (TControl* c : {static_cast<TControl*>(top), static_cast<TControl*>(client), static_cast<TControl*>(left),
                      static_cast<TControl*>(bottom)})
    c->SetParent(host);
  top->SetHeight(20);
  left->SetWidth(30);
  bottom->SetHeight(10);
  client->SetAlign(alClient);
  top->SetAlign(alTop);
  left->SetAlign(alLeft);
  bottom->SetAlign(alBottom);
  // The group box's caption and frame stay clear.
  EXPECT_GT(top->GetTop(), 0);
  EXPECT_GT(top->GetLeft(), 0);
  EXPECT_LT(bottom->GetTop() + bottom->GetHeight(), inner.Bottom);
  EXPECT_EQ(top->GetWidth(), bottom->GetWidth());
  // Top and bottom bands take the full inner width, and the left band fills the rows between them:
  // top's bottom edge meets left's top, and left's bottom meets bottom's top.
  EXPECT_EQ(top->GetTop() + top->GetHeight(), left->GetTop());
  EXPECT_EQ(left->GetTop() + left->GetHeight(), bottom->GetTop());
  // The client control takes what is left to the right of the 30-wide left band, over the same
  // rows as left.
  EXPECT_EQ(client->GetLeft(), left->GetLeft() + left->GetWidth());
  EXPECT_EQ(client->GetTop(), left->GetTop());
  EXPECT_EQ(client->GetHeight(), left->GetHeight());
  EXPECT_EQ(client->GetLeft() + client->GetWidth(), top->GetLeft() + top->GetWidth());
  // Widening the host lays the children out again: the client control grows to the new right edge
  // while left keeps its width of 30.
  host->SetWidth(300);
  EXPECT_EQ(client->GetLeft() + client->GetWidth(), top->GetLeft() + top->GetWidth());
  EXPECT_EQ(left->GetWidth(), 30);
}

// Making grpA its own parent, or the child of its own child edA1, throws both times and leaves
// grpA where it was. A legal reparent moves edB1 out of grpB and appends it at the end of grpA's
// tab list.
TEST_F(FocusTest, AWindowCannotBecomeItsOwnAncestor) {
  EXPECT_THROW(Form->grpA->SetParent(Form->grpA), EInvalidOperation);
  EXPECT_THROW(Form->grpA->SetParent(Form->edA1), EInvalidOperation);
  EXPECT_EQ(Form->grpA->GetParent(), Form);
  Form->edB1->SetParent(Form->grpA);
  EXPECT_EQ(Form->grpB->GetControlCount(), 0);
  EXPECT_EQ(Form->grpA->TabList().back(), Form->edB1);
}

}  // namespace
