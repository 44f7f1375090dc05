/*
 * Tests TExtPageControl, an owner-drawn page control, by reading back what it paints onto its
 * canvas. The fixture builds four sheets whose captions have 1, 5, 3 and 2 characters and fixes
 * the font height. Because each character shows as one run of ink, counting runs in a tab's
 * rectangle tells which page's caption was drawn there. The tests cover how visible tabs map to
 * pages, the active tab's inset fill, bold font and colours, the vertical position of inactive
 * text, and a published OnDrawTab handler that replaces the built-in drawing.
 */
#include "module/controls/ExtPage.h"
#include "tests/module/controls/InputsFixture.h"
#include "tests/support/CaseName.h"

#include <ostream>
#include <tuple>

namespace {

class ExtPageControlTest : public InputsTest {
protected:
  void SetUp() override {
    InputsTest::SetUp();
    Pages = Add<TExtPageControl>(nullptr, "pcOptions");
    Pages->SetBounds(0, 0, 400, 300);
    // Height -11 gives the 11-pixel character cell used to predict where the text starts.
    Pages->GetFont()->SetHeight(-11);
    // The caption lengths differ from tab to tab, so the ink-run count identifies which caption a
    // tab shows.
    for (const char* caption : {"A", "BBBBB", "CCC", "DD"}) {
      auto* sheet = new TTabSheet(Form);
      sheet->SetCaption(caption);
      sheet->SetPageControl(Pages);
    }
    Pages->SetActivePageIndex(0);
  }
  TCanvas* Canvas() const { return Pages->GetCanvas(); }
  TExtPageControl* Pages = nullptr;
};

TEST_F(ExtPageControlTest, StartsOwnerDrawn) { EXPECT_TRUE(Pages->GetOwnerDraw()); }

struct TabCase {
  const char* Name;
  // A tab index counts only visible tabs, so hiding a page shifts later pages to lower tabs.
  int HiddenPage;   // -1: none
  int Tab;
  int Characters;   // of the caption drawn on that tab
};

std::ostream& operator<<(std::ostream& os, const TabCase& c) { return os << c.Name; }

// With page 1 hidden, tab 1 shows page 2's three-letter caption; with page 0 hidden, tab 0 shows
// page 1's five letters.
const TabCase TabCases[] = {
    {"AllVisibleSecondTab", -1, 1, 5},
    {"AllVisibleThirdTab", -1, 2, 3},
    {"SecondHiddenSecondTabShowsThirdPage", 1, 1, 3},
    {"FirstHiddenFirstTabShowsSecondPage", 0, 0, 5},
};

class ExtPageTabTest : public ExtPageControlTest, public testing::WithParamInterface<TabCase> {};

TEST_P(ExtPageTabTest, ATabShowsTheCaptionOfTheNthPageWithAVisibleTab) {
  const TabCase& c = GetParam();
  if (c.HiddenPage >= 0) Pages->GetPage(c.HiddenPage)->SetTabVisible(false);
  // Page 3 is made active so the tab under test is inactive and drawn in the inactive caption text
  // colour; the ASSERT guards that.
  Pages->SetActivePageIndex(3);
  ASSERT_NE(Pages->GetTabIndex(), c.Tab);
  Pages->Repaint();
  const TRect tab = Pages->TabRect(c.Tab);
  EXPECT_EQ(MostInkRuns(Canvas(), tab, clInactiveCaptionText), c.Characters);
}

INSTANTIATE_TEST_SUITE_P(Tabs, ExtPageTabTest, testing::ValuesIn(TabCases),
                         CaseName);

TEST_F(ExtPageControlTest, TheActiveTabIsShrunkAndBoldInTheActiveCaptionColours) {
  Pages->Repaint();
  const TRect active = Pages->TabRect(0);
  const TRect inactive = Pages->TabRect(1);
  // Filled two pixels inside its rectangle ...
  EXPECT_EQ(Canvas()->GetPixels(active.Left + 2, active.Top + 2), ColorToRGB(clActiveCaption));
  EXPECT_NE(Canvas()->GetPixels(active.Left + 1, active.Top + 1), ColorToRGB(clActiveCaption));
  EXPECT_EQ(MostInkRuns(Canvas(), active, clCaptionText), 1);
  // The active tab is drawn last, so its bold font is what the canvas keeps.
  EXPECT_TRUE(Canvas()->GetFont()->GetStyle().Contains(fsBold));
  // ... the inactive ones over their whole rectangle, text two pixels lower.
  EXPECT_EQ(Canvas()->GetPixels(inactive.Left, inactive.Top), ColorToRGB(clInactiveCaption));
  EXPECT_EQ(MostInkRuns(Canvas(), inactive, clInactiveCaptionText), 5);
  int firstInkRow = -1;
  for (int y = inactive.Top; y < inactive.Bottom && firstInkRow < 0; ++y)
    if (InkRuns(Canvas(), y, inactive.Left, inactive.Right, clInactiveCaptionText) > 0) firstInkRow = y;
  // Expected first ink row: two pixels down, then the 11-pixel cell centred in the remaining
  // height, then one pixel more. For example, a 20-pixel tab gives Top + 2 + 3 + 1.
  const int cell = 11;
  EXPECT_EQ(firstInkRow, inactive.Top + 2 + (inactive.Height() - 2 - cell) / 2 + 1);
}

// Records the tab drawings OnDrawTab is asked for.
class TTabLog : public TObject {
public:
  // One entry per handler call, in order: control, tab index, rectangle and active flag.
  std::vector<std::tuple<TCustomTabControl*, int, TRect, bool>> Calls;
  void DrawTab(TCustomTabControl* control, int index, const TRect& rect, bool active) {
    Calls.emplace_back(control, index, rect, active);
  }
};

TEST_F(ExtPageControlTest, AnAssignedOnDrawTabDrawsEveryVisibleTabInstead) {
  TTabLog log;
  // Page 0 is hidden and page 2 is active. Pages 1, 2 and 3 become tabs 0, 1 and 2, and the active
  // one is tab 1. The handler is attached through the published method property.
  Pages->GetPage(0)->SetTabVisible(false);
  Pages->SetActivePageIndex(2);
  SetMethodProp(Pages, "OnDrawTab", TDrawTabEvent(&log, &TTabLog::DrawTab).Method);
  Pages->Repaint();
  // One call per visible tab, with tab indexes rather than page indexes: the inactive tabs in
  // order, then the active tab last.
  ASSERT_EQ(log.Calls.size(), 3u);
  EXPECT_EQ(log.Calls[0], std::make_tuple(static_cast<TCustomTabControl*>(Pages), 0, Pages->TabRect(0), false));
  EXPECT_EQ(log.Calls[1], std::make_tuple(static_cast<TCustomTabControl*>(Pages), 2, Pages->TabRect(2), false));
  EXPECT_EQ(log.Calls[2], std::make_tuple(static_cast<TCustomTabControl*>(Pages), 1, Pages->TabRect(1), true));
  const TRect first = Pages->TabRect(0);
  // Tab 0 is not filled in the inactive caption colour, so the built-in drawing was skipped.
  EXPECT_NE(Canvas()->GetPixels((first.Left + first.Right) / 2, first.Top + 1), ColorToRGB(clInactiveCaption));
}

}  // namespace
