/*
 * Checks TBitCheckBox, a check box painted from per-state glyph bitmaps. Each test starts from a
 * 97 by 17 box named chk01 with an 11-pixel font, whose OnClick writes to a shared log.
 * Parameterised suites cover toggling by mouse and Space, state changes made in code,
 * accelerators, glyph frame counts, which frame a disabled box shows, caption layout by alignment,
 * disabled and focused painting, and invalidation. Painting tests call Repaint and then read
 * pixels from the box's own canvas, comparing them with ColorToRGB of system colours.
 */
#include "module/controls/BtChkBox.h"
#include "module/controls/ModuleBitmaps.h"
#include "tests/module/controls/InputsFixture.h"
#include "tests/support/CaseName.h"

#include <functional>
#include <memory>
#include <ostream>

namespace {

class BitCheckBoxTest : public InputsTest {
protected:
  void SetUp() override {
    InputsTest::SetUp();
    Box = Add<TBitCheckBox>(nullptr, "chk01");
    Box->SetBounds(10, 10, 97, 17);
    Box->GetFont()->SetHeight(-11);
    // Every OnClick is logged as "click:chk01", so a test can count clicks from what Log.Take
    // returns.
    Box->OnClick = TNotifyEvent(&Log, &TEventLog::Notify);
  }
  // Coordinates are relative to the box, read from its own canvas.
  TColor Pixel(int x, int y) const { return Box->GetCanvas()->GetPixels(x, y); }
  TBitCheckBox* Box = nullptr;
};

// A glyph of two 16 by 16 frames on the module's background: a red square in the first,
// a blue one in the second.
std::unique_ptr<TBitmap> TwoFrameGlyph() {
  auto glyph = std::make_unique<TBitmap>();
  glyph->SetPixelFormat(pf24bit);
  glyph->SetSize(32, 16);
  TCanvas* c = glyph->GetCanvas();
  c->GetBrush()->SetColor(ModuleBitmapBackground);
  c->FillRect(Rect(0, 0, 32, 16));
  c->GetBrush()->SetColor(clRed);
  c->FillRect(Rect(4, 4, 12, 12));
  c->GetBrush()->SetColor(clBlue);
  c->FillRect(Rect(20, 4, 28, 12));
  return glyph;
}

// ---- States and toggling ----------------------------------------------------------------

enum class TUserAction { Mouse, SpaceKey };

// After[i] is the expected state after action i + 1, starting from an unchecked box.
struct ToggleCase {
  const char* Name;
  bool AllowGrayed;
  TUserAction Action;
  TCheckBoxState After[4];
};

std::ostream& operator<<(std::ostream& os, const ToggleCase& c) { return os << c.Name; }

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked, and so on. Without it the
// state simply alternates. Mouse and Space give the same sequence.
const ToggleCase ToggleCases[] = {
    {"GrayedAllowedByMouse", true, TUserAction::Mouse, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    {"GrayedAllowedBySpace", true, TUserAction::SpaceKey, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
    {"TwoStatesByMouse", false, TUserAction::Mouse, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
    {"TwoStatesBySpace", false, TUserAction::SpaceKey, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
};

class BitCheckBoxToggleTest : public BitCheckBoxTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(BitCheckBoxToggleTest, FourActionsCycleTheStatesAndClickEachTime) {
  const ToggleCase& c = GetParam();
  Box->SetAllowGrayed(c.AllowGrayed);
  for (TCheckBoxState expected : c.After) {
    if (c.Action == TUserAction::Mouse)
      EXPECT_TRUE(ClickControl(Box));
    else
      EXPECT_TRUE(PressKey(Box, VK_SPACE));
    EXPECT_EQ(Box->GetState(), expected);
    EXPECT_EQ(Box->GetChecked(), expected == cbChecked);
  }
  // Each of the four actions raises OnClick exactly once.
  EXPECT_EQ(Log.Take(), TLog(4, "click:chk01"));
}

INSTANTIATE_TEST_SUITE_P(Actions, BitCheckBoxToggleTest, testing::ValuesIn(ToggleCases),
                         CaseName);

// Setting State or Checked in code, whether directly or through the published "State" property via
// RTTI, raises no OnClick. Grayed counts as not checked.
TEST_F(BitCheckBoxTest, StateAndCheckedSetInCodeRaiseNoEvent) {
  Box->SetState(cbGrayed);
  EXPECT_FALSE(Box->GetChecked());
  Box->SetChecked(true);
  EXPECT_EQ(Box->GetState(), cbChecked);
  Box->SetChecked(false);
  EXPECT_EQ(Box->GetState(), cbUnchecked);
  SetOrdProp(Box, "State", cbChecked);
  EXPECT_TRUE(Box->GetChecked());
  EXPECT_TRUE(Log.Take().empty());
}

// The handler sees the new state, and the control takes the focus only afterwards.
class TClickProbe : public TObject {
public:
  TBitCheckBox* Box = nullptr;
  std::vector<std::pair<TCheckBoxState, bool>> Seen;
  // Records the state and focus at the moment the event fires.
  void Clicked(TObject*) { Seen.push_back({Box->GetState(), Box->Focused()}); }
};

// The handler sees cbChecked while the box is still unfocused, and the focus arrives only after
// OnClick.
TEST_F(BitCheckBoxTest, AClickTogglesThenRaisesOnClickThenFocuses) {
  TClickProbe probe;
  probe.Box = Box;
  Box->OnClick = TNotifyEvent(&probe, &TClickProbe::Clicked);
  ASSERT_FALSE(Box->Focused());
  EXPECT_TRUE(ClickControl(Box));
  ASSERT_EQ(probe.Seen.size(), 1u);
  EXPECT_EQ(probe.Seen[0].first, cbChecked);
  EXPECT_FALSE(probe.Seen[0].second);
  EXPECT_TRUE(Box->Focused());
}

TEST_F(BitCheckBoxTest, TheAcceleratorFocusesAndTogglesWithoutOnClick) {
  Box->SetCaption("&Notify");
  ASSERT_FALSE(Box->Focused());
  EXPECT_TRUE(PressKey('N', {ssAlt}));
  EXPECT_TRUE(Box->Focused());
  EXPECT_EQ(Box->GetState(), cbChecked);
  EXPECT_TRUE(Log.Take().empty());
  // Another letter, or a box that cannot take the focus, is left alone.
  PressKey('X', {ssAlt});
  EXPECT_EQ(Box->GetState(), cbChecked);
  // The box wants no characters, so on it the plain letter is the accelerator too.
  PressKey(Box, 'N');
  EXPECT_EQ(Box->GetState(), cbUnchecked);
  PressKey(Box, 'N', {ssShift});
  EXPECT_EQ(Box->GetState(), cbChecked);
  EXPECT_TRUE(Log.Take().empty());
  // A disabled box ignores its accelerator, so it stays checked.
  Box->SetEnabled(false);
  PressKey('N', {ssAlt});
  EXPECT_EQ(Box->GetState(), cbChecked);
}

// Neither a click nor Space reaches a disabled box: both helpers report false and the state stays
// unchecked.
TEST_F(BitCheckBoxTest, ADisabledBoxIgnoresTheUser) {
  Box->SetEnabled(false);
  EXPECT_FALSE(ClickControl(Box));
  EXPECT_FALSE(PressKey(Box, VK_SPACE));
  EXPECT_EQ(Box->GetState(), cbUnchecked);
  EXPECT_TRUE(Log.Take().empty());
}

// ---- Glyphs -------------------------------------------------------------------------------

TEST_F(BitCheckBoxTest, StartsWithTheModulePicturesOfOneFrame) {
  // Every state starts with the 19 by 14 module picture in one frame, transparent in the module
  // background colour.
  for (TCheckBoxState state : {cbUnchecked, cbChecked, cbGrayed}) {
    SCOPED_TRACE(state);
    EXPECT_EQ(Box->GetGlyph(state)->GetWidth(), 19);
    EXPECT_EQ(Box->GetGlyph(state)->GetHeight(), 14);
    EXPECT_EQ(Box->GetNumGlyphs(state), 1);
    EXPECT_EQ(Box->GetGlyph(state)->GetTransparentColor(), ColorToRGB(ModuleBitmapBackground));
  }
  // The three pictures differ: the checked one has a mark the unchecked one lacks.
  TBitmap checked, unchecked;
  // Names load in either case, while the unknown "CHECK" fails and leaves the bitmap empty.
  ASSERT_TRUE(LoadModuleBitmap(&checked, "checked"));
  ASSERT_TRUE(LoadModuleBitmap(&unchecked, "UNCHECKED"));
  EXPECT_EQ(checked.GetCanvas()->GetPixels(5, 7), clBlack);
  EXPECT_EQ(unchecked.GetCanvas()->GetPixels(5, 7), clWhite);
  TBitmap none;
  EXPECT_FALSE(LoadModuleBitmap(&none, "CHECK"));
  EXPECT_TRUE(none.GetEmpty());
}

struct GlyphCase {
  const char* Name;
  int Width;
  int Height;
  int FramesBefore;
  int FramesAfter;
};

std::ostream& operator<<(std::ostream& os, const GlyphCase& c) { return os << c.Name; }

// 32 by 16 gives 2 frames and 16 by 16 gives 1. 48 by 16 would give 3 but is held to 2. 40 by 13
// is no multiple, and like the empty 0 by 0 glyph it keeps the earlier count.
const GlyphCase GlyphCases[] = {
    {"NotAMultipleKeepsTwo", 40, 13, 2, 2},
    {"NotAMultipleKeepsOne", 40, 13, 1, 1},
    {"TwoSquares", 32, 16, 1, 2},
    {"OneSquare", 16, 16, 2, 1},
    {"ThreeSquaresLimitedToTwo", 48, 16, 1, 2},
    {"EmptyKeepsCount", 0, 0, 2, 2},
};

class BitCheckBoxGlyphTest : public BitCheckBoxTest, public testing::WithParamInterface<GlyphCase> {};

TEST_P(BitCheckBoxGlyphTest, AGlyphSetsTheFrameCountOnlyWhenItsWidthIsAMultipleOfItsHeight) {
  const GlyphCase& c = GetParam();
  for (TCheckBoxState state : {cbUnchecked, cbChecked, cbGrayed}) {
    SCOPED_TRACE(state);
    Box->SetNumGlyphs(state, c.FramesBefore);
    TBitmap glyph;
    glyph.SetSize(c.Width, c.Height);
    Box->SetGlyph(state, &glyph);
    EXPECT_EQ(Box->GetGlyph(state)->GetWidth(), c.Width);
    // The box holds a bitmap of its own, not the one passed in.
    EXPECT_NE(Box->GetGlyph(state), &glyph);
    EXPECT_EQ(Box->GetNumGlyphs(state), c.FramesAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BitCheckBoxGlyphTest, testing::ValuesIn(GlyphCases),
                         CaseName);

// Frame counts are held between 1 and 2: 5 becomes 2, while 0 and -3 (the latter set through RTTI)
// become 1. A null glyph brings back the 19 by 14 module picture.
TEST_F(BitCheckBoxTest, FrameCountsAreLimitedAndNoGlyphRestoresThePicture) {
  Box->SetCheckedNumGlyphs(5);
  EXPECT_EQ(Box->GetCheckedNumGlyphs(), 2);
  Box->SetGrayedNumGlyphs(0);
  EXPECT_EQ(Box->GetGrayedNumGlyphs(), 1);
  SetOrdProp(Box, "UncheckedNumGlyphs", -3);
  EXPECT_EQ(Box->GetUncheckedNumGlyphs(), 1);

  // The temporary glyph is destroyed at the end of the statement, yet the box still reports width
  // 32.
  Box->SetCheckedGlyph(TwoFrameGlyph().get());
  EXPECT_EQ(Box->GetCheckedGlyph()->GetWidth(), 32);
  Box->SetCheckedGlyph(nullptr);
  EXPECT_EQ(Box->GetCheckedGlyph()->GetWidth(), 19);
  EXPECT_EQ(Box->GetCheckedGlyph()->GetHeight(), 14);
}

struct FrameCase {
  const char* Name;
  bool Enabled;
  int Frames;
  int ShownFrame;
  TColor AtFrameCentre;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << c.Name; }

// Only a disabled box with two frames shows frame 1, which is blue at (8, 8). With one frame,
// frame 0 is shown even when disabled.
const FrameCase FrameCases[] = {
    {"EnabledTwoFrames", true, 2, 0, clRed},
    {"DisabledTwoFrames", false, 2, 1, clBlue},
    {"EnabledOneFrame", true, 1, 0, clRed},
    {"DisabledOneFrame", false, 1, 0, clRed},
};

class BitCheckBoxFrameTest : public BitCheckBoxTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(BitCheckBoxFrameTest, ADisabledBoxShowsTheSecondFrameWhenThereIsOne) {
  const FrameCase& c = GetParam();
  Box->SetUncheckedGlyph(TwoFrameGlyph().get());
  Box->SetUncheckedNumGlyphs(c.Frames);
  Box->SetEnabled(c.Enabled);
  EXPECT_EQ(Box->ShownFrame(), c.ShownFrame);
  Box->Repaint();
  // The 16-high glyph sits at the left, centred in the 17-high box.
  EXPECT_EQ(Pixel(8, 8), c.AtFrameCentre);
  // Its background is transparent.
  EXPECT_EQ(Pixel(1, 1), ColorToRGB(Box->GetColor()));
}

INSTANTIATE_TEST_SUITE_P(Looks, BitCheckBoxFrameTest, testing::ValuesIn(FrameCases),
                         CaseName);

// ---- Painting -------------------------------------------------------------------------------

struct LayoutCase {
  const char* Name;
  TAlignment Alignment;
  TRect Caption;
  int GlyphLeft;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.Name; }

// The caption "B&ox" is three characters of 6 pixels in an 11-pixel font; the glyph is
// the 19 by 14 module picture, centred vertically at top 1.
const LayoutCase LayoutCases[] = {
    {"CaptionRightOfGlyph", taRightJustify, Rect(23, 1, 41, 15), 0},
    {"CaptionLeftOfGlyph", taLeftJustify, Rect(1, 1, 19, 15), 97 - 19},
};

class BitCheckBoxLayoutTest : public BitCheckBoxTest, public testing::WithParamInterface<LayoutCase> {};

// With taRightJustify the glyph spans 0 to 19 and the caption runs from 23 to 23 + 3 × 6 = 41.
// With taLeftJustify the caption spans 1 to 19 and the glyph sits flush right at 97 - 19 = 78.
TEST_P(BitCheckBoxLayoutTest, CaptionAndGlyphSitWhereAlignmentPutsThem) {
  const LayoutCase& c = GetParam();
  Box->SetCaption("B&ox");
  Box->SetAlignment(c.Alignment);
  EXPECT_EQ(Box->CaptionRect(), c.Caption);
  Box->Repaint();
  TCanvas* canvas = Box->GetCanvas();
  // Three characters in the font colour, the "&" left out.
  EXPECT_EQ(MostInkRuns(canvas, c.Caption, clWindowText), 3);
  // The box's outer shadow starts one pixel into the glyph, whose top is at 1.
  EXPECT_EQ(Pixel(c.GlyphLeft + 1, 1), RGB(128, 128, 128));
  // The column just left of the shadow shows the control colour through the glyph's transparent
  // background.
  EXPECT_EQ(Pixel(c.GlyphLeft, 1), ColorToRGB(Box->GetColor()));
  // Nothing outside caption and glyph but the control's colour.
  EXPECT_EQ(Pixel(60, 8), ColorToRGB(Box->GetColor()));
}

INSTANTIATE_TEST_SUITE_P(Alignments, BitCheckBoxLayoutTest, testing::ValuesIn(LayoutCases),
                         CaseName);

// taCenter is ignored and the earlier alignment stays.
TEST_F(BitCheckBoxTest, CenterIsNoAlignment) {
  Box->SetAlignment(taLeftJustify);
  Box->SetAlignment(taCenter);
  EXPECT_EQ(Box->GetAlignment(), taLeftJustify);
}

struct DisabledCase {
  const char* Name;
  bool Ctl3D;
  int HighlightRuns;
};

std::ostream& operator<<(std::ostream& os, const DisabledCase& c) { return os << c.Name; }

const DisabledCase DisabledCases[] = {
    {"Raised3D", true, 3},
    {"Flat", false, 0},
};

class BitCheckBoxDisabledTest : public BitCheckBoxTest, public testing::WithParamInterface<DisabledCase> {};

// Both looks draw the caption in clGrayText. Ctl3D adds a clBtnHighlight copy, which the area
// takes in by growing one pixel right and down.
TEST_P(BitCheckBoxDisabledTest, ADisabledCaptionIsGreyWithAHighlightUnderItIn3D) {
  Box->SetCaption("Box");
  Box->Ctl3D = GetParam().Ctl3D;
  Box->SetEnabled(false);
  Box->Repaint();
  TRect area = Box->CaptionRect();
  area.Right += 1;
  area.Bottom += 1;
  EXPECT_EQ(MostInkRuns(Box->GetCanvas(), area, clGrayText), 3);
  EXPECT_EQ(MostInkRuns(Box->GetCanvas(), area, clBtnHighlight), GetParam().HighlightRuns);
  EXPECT_EQ(MostInkRuns(Box->GetCanvas(), area, clWindowText), 0);
}

INSTANTIATE_TEST_SUITE_P(Looks, BitCheckBoxDisabledTest, testing::ValuesIn(DisabledCases),
                         CaseName);

// The focus frame inverts the face colour one pixel outside the caption and is one pixel wide.
// SetFocus only invalidates the box, so Repaint must run before pixels are read.
TEST_F(BitCheckBoxTest, TheFocusFrameSurroundsTheCaptionOnePixelOut) {
  Box->SetCaption("Box");
  const TRect caption = Box->CaptionRect();
  const TColor face = ColorToRGB(Box->GetColor());
  Box->Repaint();
  EXPECT_EQ(Pixel(caption.Left - 1, caption.Top - 1), face);
  Box->SetFocus();
  EXPECT_TRUE(Box->IsInvalidated());
  Box->Repaint();
  EXPECT_EQ(Pixel(caption.Left - 1, caption.Top - 1), face ^ 0xFFFFFF);
  EXPECT_EQ(Pixel(caption.Left - 2, caption.Top - 1), face);
  EXPECT_EQ(Pixel(caption.Right + 1, caption.Top - 1), face);
}

// Each change starts from a freshly repainted box, so any invalidation comes from that change
// alone, a font change included.
TEST_F(BitCheckBoxTest, ChangesThatAlterTheLookInvalidate) {
  const std::function<void()> changes[] = {
      [&] { Box->SetState(cbChecked); },      [&] { Box->SetEnabled(false); },
      [&] { Box->SetCaption("x"); },          [&] { Box->GetFont()->SetHeight(-20); },
      [&] { Box->SetAlignment(taLeftJustify); }, [&] { Box->SetCheckedNumGlyphs(2); },
  };
  for (const auto& change : changes) {
    Box->Repaint();
    ASSERT_FALSE(Box->IsInvalidated());
    change();
    EXPECT_TRUE(Box->IsInvalidated());
  }
}

}  // namespace
