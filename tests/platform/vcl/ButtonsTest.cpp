/*
 * Checks the button controls: TSpeedButton grouping and its down state, TButtonGlyph frame
 * selection and its drawing, and TBitBtn kinds with their side effects. The speed-button fixture
 * puts three buttons with group index 1 on one panel and a fourth with the same index under no
 * parent, so grouping is seen to depend on both the group index and the parent. Downs() reports
 * the four down states as one string, and the event log records OnClick. Painting tests render a
 * glyph strip from Strip and sample single pixels of the button's canvas. The BitBtn tests check
 * what each kind sets and when a button turns custom.
 */
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/platform/vcl/ControlsFixture.h"

#include <ostream>

namespace {

// ---- Speed buttons ----------------------------------------------------------------------

class SpeedButtonTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    auto* panel = Add<TPanel>(nullptr, "pnl");
    for (int i = 0; i < 3; ++i) {
      // Each button gets a distinct name because the log records events by control name, as in
      // "notify:sb0".
      Group[i] = Add<TSpeedButton>(panel, ("sb" + std::to_string(i)).c_str());
      Group[i]->SetGroupIndex(1);
      Group[i]->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
    }
    Elsewhere = Add<TSpeedButton>(nullptr, "sbOther");
    // Same group index but a different parent, so it is never released by the panel's buttons.
    Elsewhere->SetGroupIndex(1);
  }
  // Returns one letter per button, 'D' for down and 'u' for up, in Group order followed by
  // Elsewhere. "DuuD" means sb0 and Elsewhere are down.
  std::string Downs() const {
    std::string s;
    for (TSpeedButton* b : Group) s += b->GetDown() ? 'D' : 'u';
    return s + (Elsewhere->GetDown() ? 'D' : 'u');
  }
  TSpeedButton* Group[3] = {};
  TSpeedButton* Elsewhere = nullptr;
};

TEST_F(SpeedButtonTest, ClicksKeepOneButtonDownPerGroupAndParent) {
  Elsewhere->SetDown(true);
  EXPECT_TRUE(ClickControl(Group[0]));
  // Elsewhere stays down because it is not in the panel's group.
  EXPECT_EQ(Downs(), "DuuD");
  EXPECT_TRUE(ClickControl(Group[2]));
  EXPECT_EQ(Downs(), "uuDD");
  // The last button down stays down ...
  EXPECT_TRUE(ClickControl(Group[2]));
  EXPECT_EQ(Downs(), "uuDD");
  EXPECT_EQ(Log.Take(), (TLog{"notify:sb0", "notify:sb2", "notify:sb2"}));
  // ... unless the group allows all up; setting it on one button sets it on the group.
  Group[0]->SetAllowAllUp(true);
  // AllowAllUp spreads only to buttons with the same group index and the same parent.
  EXPECT_TRUE(Group[2]->GetAllowAllUp());
  EXPECT_FALSE(Elsewhere->GetAllowAllUp());
  EXPECT_TRUE(ClickControl(Group[2]));
  EXPECT_EQ(Downs(), "uuuD");
}

TEST_F(SpeedButtonTest, DownInCodeAndOutsideGroups) {
  Group[1]->SetDown(true);
  EXPECT_EQ(Downs(), "uDuu");
  // Putting a button down in code raises the others in its group.
  Group[0]->SetDown(true);
  EXPECT_EQ(Downs(), "Duuu");
  Group[0]->SetDown(false);  // refused: the last one down
  EXPECT_EQ(Downs(), "Duuu");
  // A click from code runs OnClick without toggling.
  Group[1]->Click();
  EXPECT_EQ(Downs(), "Duuu");
  EXPECT_EQ(Log.Take(), (TLog{"notify:sb1"}));
  // Outside a group a button never stays down.
  Group[0]->SetGroupIndex(0);
  EXPECT_FALSE(Group[0]->GetDown());
  Group[0]->SetDown(true);
  EXPECT_FALSE(Group[0]->GetDown());
  EXPECT_TRUE(ClickControl(Group[0]));
  EXPECT_FALSE(Group[0]->GetDown());
}

TEST_F(SpeedButtonTest, ADisabledButtonIgnoresClicks) {
  Group[0]->SetEnabled(false);
  // ClickControl reports false because the click is not handled. The button stays up and no
  // OnClick is logged.
  EXPECT_FALSE(ClickControl(Group[0]));
  EXPECT_FALSE(Group[0]->GetDown());
  EXPECT_TRUE(Log.Take().empty());
  EXPECT_EQ(Group[0]->GetState(), bsDisabled);
}

// ---- Glyphs -----------------------------------------------------------------------------

// A strip of frames 8 x 8, each filled with its colour on an olive ground.
TBitmap* Strip(TBitmap& b, std::initializer_list<TColor> frames) {
  // The frames sit side by side, each 8 pixels wide. The strip's width over its height gives the
  // frame count.
  b.SetSize(8 * static_cast<int>(frames.size()), 8);
  b.GetCanvas()->GetBrush()->SetColor(clOlive);
  b.GetCanvas()->FillRect(Rect(0, 0, b.GetWidth(), 8));
  int i = 0;
  for (TColor c : frames) {
    b.GetCanvas()->GetBrush()->SetColor(c);
    // FillRect excludes the right and bottom edges, so each frame gets a 6 x 6 square at 1 to 6
    // with a one-pixel olive border.
    b.GetCanvas()->FillRect(Rect(8 * i + 1, 1, 8 * i + 7, 7));
    ++i;
  }
  return &b;
}

TEST(ButtonGlyphTest, AStripSetsTheNumberOfFramesWhenItDividesEvenly) {
  TButtonGlyph g;
  TBitmap b;
  // 32 x 8 divides into four square frames.
  g.SetGlyph(Strip(b, {clRed, clBlue, clLime, clYellow}));
  EXPECT_EQ(g.GetNumGlyphs(), 4);
  TBitmap odd;
  odd.SetSize(40, 16);
  g.SetGlyph(&odd);
  // 40 is not a multiple of 16, so no frame count can be derived and the previous count stays.
  EXPECT_EQ(g.GetNumGlyphs(), 4);  // 40 x 16 keeps the count
  TBitmap wide;
  wide.SetSize(80, 16);  // five frames: more than a button holds
  g.SetGlyph(&wide);
  // Five frames exceed the four states, so the strip is treated as one frame.
  EXPECT_EQ(g.GetNumGlyphs(), 1);
  // The count is clamped to 1 through 4.
  g.SetNumGlyphs(9);
  EXPECT_EQ(g.GetNumGlyphs(), 4);
  g.SetNumGlyphs(0);
  EXPECT_EQ(g.GetNumGlyphs(), 1);
}

// The frame index each state uses for a given frame count. -1 means no frame is stored and one is
// derived.
struct TFrameCase {
  int NumGlyphs;
  int Up, Disabled, Down, Exclusive;
};

TEST(ButtonGlyphTest, EachStateDrawsItsFrameOrAFallback) {
  const TFrameCase cases[] = {
      {1, 0, -1, 0, 0},
      {2, 0, 1, 0, 0},
      {3, 0, 1, 2, 2},
      {4, 0, 1, 2, 3},
  };
  for (const TFrameCase& c : cases) {
    TButtonGlyph g;
    g.SetNumGlyphs(c.NumGlyphs);
    EXPECT_EQ(g.FrameFor(bsUp), c.Up) << c.NumGlyphs;
    EXPECT_EQ(g.FrameFor(bsDisabled), c.Disabled) << c.NumGlyphs;
    EXPECT_EQ(g.FrameFor(bsDown), c.Down) << c.NumGlyphs;
    EXPECT_EQ(g.FrameFor(bsExclusive), c.Exclusive) << c.NumGlyphs;
  }
}

TEST(ButtonGlyphTest, AMissingDisabledFrameIsEtchedFromTheUpFrame) {
  TButtonGlyph g;
  TBitmap b;
  g.SetGlyph(Strip(b, {clNavy}));
  TBitmap frame;
  // The etched frame is the up frame recoloured: each coloured pixel becomes a grey shadow in
  // place, with a white highlight one pixel down and to the right. The square ends at (6, 6), so
  // its highlight lands at (7, 7).
  g.GetFrame(bsDisabled, &frame);
  ASSERT_EQ(frame.GetWidth(), 8);
  EXPECT_EQ(frame.GetCanvas()->GetPixels(1, 1), RGB(128, 128, 128));  // dark: shadow
  EXPECT_EQ(frame.GetCanvas()->GetPixels(7, 7), clWhite);              // highlight below right
  EXPECT_EQ(frame.GetCanvas()->GetPixels(0, 0), clOlive);              // ground stays transparent
  // The olive ground is kept and marked as the transparent colour, so it does not paint when the
  // frame is drawn.
  EXPECT_TRUE(frame.GetTransparent());
  EXPECT_EQ(frame.GetTransparentColor(), clOlive);
}

TEST_F(SpeedButtonTest, PaintingShowsTheFrameOfTheState) {
  TBitmap b;
  TSpeedButton* sb = Group[0];
  sb->SetGlyph(Strip(b, {clRed, clBlue}));
  EXPECT_EQ(sb->GetNumGlyphs(), 2);
  sb->Repaint();
  // 23 x 22 without caption: the glyph centred at (8, 7); its olive ground left out.
  EXPECT_EQ(sb->GetCanvas()->GetPixels(10, 10), clRed);
  EXPECT_EQ(sb->GetCanvas()->GetPixels(8, 7), RGB(212, 208, 200));
  sb->SetEnabled(false);
  sb->Repaint();
  // With two frames the disabled state uses frame 1, the blue one, rather than an etched copy.
  EXPECT_EQ(sb->GetCanvas()->GetPixels(10, 10), clBlue);
  // Down buttons draw their picture one pixel down and right.
  sb->SetEnabled(true);
  sb->SetDown(true);
  sb->Repaint();
  // The picture is offset to (9, 8), so the old corner position now lies on transparent ground and
  // the red square begins one pixel further down and right.
  EXPECT_EQ(sb->GetCanvas()->GetPixels(9, 8), RGB(212, 208, 200));
  EXPECT_EQ(sb->GetCanvas()->GetPixels(10, 9), clRed);
}

// ---- Bitmap buttons ---------------------------------------------------------------------

struct TKindCase {
  TBitBtnKind Kind;
  const char* Caption;
  TModalResult Result;
  bool Default, Cancel;
  friend std::ostream& operator<<(std::ostream& os, const TKindCase& c) {
    // Prints the enum name so a failing case names its kind.
    return os << GetEnumName(TypeInfo<TBitBtnKind>(), c.Kind);
  }
};

// Kinds that set Default or Cancel are those that answer a dialog positively or negatively. Help
// and Close carry mrNone, so a click on them does not set a modal result.
const TKindCase KindCases[] = {
    {bkOK, "OK", mrOk, true, false},         {bkCancel, "Cancel", mrCancel, false, true},
    {bkHelp, "&Help", mrNone, false, false}, {bkYes, "&Yes", mrYes, true, false},
    {bkNo, "&No", mrNo, false, true},        {bkClose, "&Close", mrNone, false, false},
    {bkAbort, "Abort", mrAbort, false, false}, {bkRetry, "&Retry", mrRetry, false, false},
    {bkIgnore, "&Ignore", mrIgnore, false, false}, {bkAll, "&All", mrAll, false, false},
};

class BitBtnKind : public ControlsTest, public testing::WithParamInterface<TKindCase> {};

TEST_P(BitBtnKind, SetsCaptionModalResultAndRole) {
  const TKindCase& c = GetParam();
  auto* btn = Add<TBitBtn>(nullptr, "btn");
  btn->SetKind(c.Kind);
  EXPECT_EQ(btn->GetKind(), c.Kind);
  EXPECT_EQ(btn->GetCaption(), c.Caption);
  EXPECT_EQ(btn->ModalResult, c.Result);
  EXPECT_EQ(btn->GetDefault(), c.Default);
  EXPECT_EQ(btn->GetCancel(), c.Cancel);
  EXPECT_EQ(GetPropTextByPath(btn, "Kind"), GetEnumName(TypeInfo<TBitBtnKind>(), c.Kind));
  // Changing what the kind stands for makes the button a custom one.
  btn->ModalResult = 99;
  EXPECT_EQ(btn->GetKind(), bkCustom);
}

// The generator names each instance after its kind, since TKindCase has no Name field.
INSTANTIATE_TEST_SUITE_P(Buttons, BitBtnKind, testing::ValuesIn(KindCases),
                         [](const auto& info) { return GetEnumName(TypeInfo<TBitBtnKind>(), info.param.Kind); });

TEST_F(ControlsTest, BitBtnKindTurnsCustomWhenItsRoleOrPictureChanges) {
  auto* btn = Add<TBitBtn>(nullptr, "btn");
  btn->SetKind(bkOK);
  // Dropping the Default role that bkOK sets makes the kind custom. SetKind again restores a
  // standard kind.
  btn->SetDefault(false);
  EXPECT_EQ(btn->GetKind(), bkCustom);
  btn->SetKind(bkCancel);
  EXPECT_EQ(btn->GetKind(), bkCancel);
  TBitmap b;
  // A picture of one's own also makes the kind custom.
  btn->SetGlyph(Strip(b, {clRed}));
  EXPECT_EQ(btn->GetKind(), bkCustom);
}

TEST_F(ControlsTest, BitBtnClickSetsTheFormsModalResultAndCloseClosesIt) {
  auto* ok = Add<TBitBtn>(nullptr, "btnOk");
  ok->SetKind(bkOK);
  ok->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
  EXPECT_TRUE(ClickControl(ok));
  // Clicking sets the modal result on the owning form as well as running OnClick.
  EXPECT_EQ(Form->ModalResult, mrOk);
  EXPECT_EQ(Log.Take(), (TLog{"notify:btnOk"}));
  auto* close = Add<TBitBtn>(nullptr, "btnClose");
  close->SetKind(bkClose);
  close->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
  EXPECT_TRUE(Form->GetVisible());
  // A Close button hides the form, and its OnClick is not logged.
  ClickControl(close);
  EXPECT_FALSE(Form->GetVisible());
  EXPECT_TRUE(Log.Take().empty());
}

TEST_F(ControlsTest, BitBtnPaintsItsGlyphBesideTheCaption) {
  auto* btn = Add<TBitBtn>(nullptr, "btn");
  btn->SetBounds(0, 0, 75, 25);
  TBitmap b;
  btn->SetGlyph(Strip(b, {clRed}));
  btn->SetCaption("OK");
  btn->SetMargin(4);
  btn->Repaint();
  // Glyph at left 4, vertically centred ((25 - 8 + 1) / 2 = 9).
  EXPECT_EQ(btn->GetCanvas()->GetPixels(6, 12), clRed);
  EXPECT_EQ(btn->GetCanvas()->GetPixels(4, 9), RGB(212, 208, 200));
}

}  // namespace
