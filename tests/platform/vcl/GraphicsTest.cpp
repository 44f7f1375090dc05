/*
 * Checks an in-memory canvas and bitmap model: pixel access and clipping, fills, frames,
 * rectangles and lines with exclusive far edges. It also covers a font model that draws text as
 * glyph boxes in fixed-width cells, block transfers with raster operations, and monochrome
 * conversion, including the disabled-glyph recipe. Further groups cover identifier tables for
 * colours, charsets and cursors, system colour resolution, colour strings, and font, brush and pen
 * properties. The rest covers bitmap size, pixel formats, transparency and assignment. CanvasTest
 * gives each test a fresh 12 x 8 white bitmap, and the parameterised suites read table rows
 * labelled by their Name field.
 */
#include "platform/vcl/Graphics.h"
#include "platform/vcl/TypInfo.h"
#include "tests/support/CaseName.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// This is the RGB value that clBtnFace resolves to. Pixels store resolved colours, so reads
// compare against Face, not clBtnFace.
constexpr TColor Face = RGB(212, 208, 200);

// A 12 x 8 white bitmap.
class CanvasTest : public ::testing::Test {
protected:
  // C points into Bmp, so it is valid only while the fixture's bitmap lives.
  void SetUp() override {
    Bmp.SetSize(12, 8);
    C = Bmp.GetCanvas();
  }
  // Px returns -1 for coordinates outside the bitmap.
  TColor Px(int x, int y) const { return C->GetPixels(x, y); }
  // The rows of the bitmap as characters: '.' for white, '#' for the given colour, '?'
  // for anything else.
  std::vector<std::string> Picture(TColor ink) const {
    std::vector<std::string> rows;
    for (int y = 0; y < Bmp.GetHeight(); ++y) {
      std::string row;
      for (int x = 0; x < Bmp.GetWidth(); ++x)
        row += Px(x, y) == clWhite ? '.' : Px(x, y) == ink ? '#' : '?';
      rows.push_back(row);
    }
    return rows;
  }
  TBitmap Bmp;
  TCanvas* C = nullptr;
};

TEST_F(CanvasTest, NewBitmapIsWhiteAndPixelsOutsideAreInvalid) {
  EXPECT_EQ(Px(0, 0), clWhite);
  EXPECT_EQ(Px(11, 7), clWhite);
  EXPECT_EQ(Px(12, 0), -1);
  EXPECT_EQ(Px(0, -1), -1);
  C->SetPixels(-1, 3, clRed);  // ignored, no crash
  C->SetPixels(3, 2, clBtnFace);
  EXPECT_EQ(Px(3, 2), Face);  // stored as RGB
}

TEST_F(CanvasTest, FillRectCoversLeftTopButNotRightBottom) {
  C->GetBrush()->SetColor(clRed);
  // The right and bottom edges are exclusive, so Rect(2, 1, 5, 3) paints x 2..4 on rows 1 and 2.
  C->FillRect(Rect(2, 1, 5, 3));
  const std::vector<std::string> expected = {
      "............", "..###.......", "..###.......", "............",
      "............", "............", "............", "............"};
  EXPECT_EQ(Picture(clRed), expected);
}

TEST_F(CanvasTest, FillRectIsClippedAndAClearBrushPaintsNothing) {
  C->GetBrush()->SetColor(clBlue);
  // Clipped to the bitmap, the rectangle covers columns 0 and 1 on all eight rows.
  C->FillRect(Rect(-5, -5, 2, 100));
  EXPECT_EQ(Px(0, 0), clBlue);
  EXPECT_EQ(Px(1, 7), clBlue);
  EXPECT_EQ(Px(2, 0), clWhite);
  C->GetBrush()->SetColor(clRed);
  // The style is set after the colour because setting a colour turns a clear brush solid, as
  // BrushTest shows.
  C->GetBrush()->SetStyle(bsClear);
  C->FillRect(Rect(0, 0, 12, 8));
  EXPECT_EQ(Px(5, 5), clWhite);
}

TEST_F(CanvasTest, FrameRectAndRectangle) {
  C->GetBrush()->SetColor(clRed);
  // FrameRect outlines the rectangle one pixel wide in the brush colour, leaving its inside
  // untouched.
  C->FrameRect(Rect(0, 0, 4, 3));
  C->GetPen()->SetColor(clBlue);
  C->GetBrush()->SetColor(clLime);
  // The rectangle covers x 5..8 and y 0..3, with the pen on the outer pixels and the brush inside.
  C->Rectangle(5, 0, 9, 4);
  const std::vector<std::string> frame = Picture(clRed);
  EXPECT_EQ(frame[0].substr(0, 4), "####");
  // Column 4 is checked as well, to show a white gap between the frame and the rectangle.
  EXPECT_EQ(frame[1].substr(0, 5), "#..#.");
  EXPECT_EQ(frame[2].substr(0, 4), "####");
  // Pen outline on the outer pixels, brush inside.
  EXPECT_EQ(Px(5, 0), clBlue);
  EXPECT_EQ(Px(8, 3), clBlue);
  EXPECT_EQ(Px(9, 3), clWhite);
  EXPECT_EQ(Px(6, 1), clLime);
  EXPECT_EQ(Px(7, 2), clLime);
}

TEST_F(CanvasTest, LinesLeaveOutTheirLastPoint) {
  C->GetPen()->SetColor(clRed);
  C->MoveTo(1, 1);
  // The line paints x 1..5 and leaves the pen at 6,1.
  C->LineTo(6, 1);
  EXPECT_EQ(Px(1, 1), clRed);
  EXPECT_EQ(Px(5, 1), clRed);
  EXPECT_EQ(Px(6, 1), clWhite);
  EXPECT_EQ(C->GetPenPos(), Point(6, 1));
  // The line starts at the last pen position, so 6,1 is painted now and the line ends at y 4.
  C->LineTo(6, 5);
  EXPECT_EQ(Px(6, 1), clRed);
  EXPECT_EQ(Px(6, 4), clRed);
  EXPECT_EQ(Px(6, 5), clWhite);
  C->MoveTo(0, 7);
  // The diagonal paints (0,7), (1,6) and (2,5) and stops short of (3,4).
  C->LineTo(3, 4);  // diagonal
  EXPECT_EQ(Px(0, 7), clRed);
  EXPECT_EQ(Px(2, 5), clRed);
  EXPECT_EQ(Px(3, 4), clWhite);
  C->GetPen()->SetMode(pmXor);
  C->GetPen()->SetColor(clWhite);
  // Pixel 1,1 is still red from the first line.
  C->MoveTo(1, 1);
  C->LineTo(3, 1);
  EXPECT_EQ(Px(1, 1), static_cast<TColor>(0xFFFF00));  // red xor white
}

// ---- Text ---------------------------------------------------------------------------

struct TTextCase {
  const char* Name;
  int Height;
  const char* Text;
  int Width;
  friend std::ostream& operator<<(std::ostream& os, const TTextCase& c) { return os << c.Name; }
};

// The width model works like this. A single-byte character is half the absolute height wide,
// rounded up (13 gives 7). A double-byte character is as wide as the height. A lone trailing lead
// byte counts as one single-byte character. Worked cases: "A基b" at -12 is 6 + 12 + 6 = 24, and
// "ab" at 16 is 8 + 8.
const TTextCase TextCases[] = {
    {"AsciiEven", -12, "abc", 18},
    {"AsciiOddRoundsUp", -13, "abc", 21},
    {"Chinese", -12, "基本", 24},
    {"Mixed", -12, "A基b", 24},
    {"PositiveHeight", 16, "ab", 16},
    {"Empty", -12, "", 0},
    {"LoneLeadByteCountsAsOneByte", -12, "a\xB0", 12},
};

class TextMetrics : public ::testing::TestWithParam<TTextCase> {};

TEST_P(TextMetrics, FollowTheFontModel) {
  const TTextCase& c = GetParam();
  TBitmap bmp;
  bmp.GetCanvas()->GetFont()->SetHeight(c.Height);
  EXPECT_EQ(bmp.GetCanvas()->TextWidth(c.Text), c.Width);
  // TextHeight is the absolute height for any text, including the empty one.
  EXPECT_EQ(bmp.GetCanvas()->TextHeight(c.Text), std::abs(c.Height));
  EXPECT_EQ(bmp.GetCanvas()->TextExtent(c.Text), (TSize{c.Width, std::abs(c.Height)}));
}

INSTANTIATE_TEST_SUITE_P(Canvas, TextMetrics, ::testing::ValuesIn(TextCases),
                         CaseName);

TEST_F(CanvasTest, TextOutDrawsGlyphBoxesOverTheBrush) {
  C->GetFont()->SetHeight(-6);  // cells 3 wide, 6 high
  C->GetFont()->SetColor(clBlack);
  C->GetBrush()->SetColor(clYellow);
  // The cells start at x 1, 4 and 7, and each glyph box is the cell inset by one pixel.
  C->TextOut(1, 1, "a b");
  // Cell of "a": x 1..3, y 1..6; its box x 2..2, y 2..5.
  EXPECT_EQ(Px(1, 1), clYellow);
  EXPECT_EQ(Px(2, 2), clBlack);
  EXPECT_EQ(Px(2, 5), clBlack);
  EXPECT_EQ(Px(2, 6), clYellow);
  EXPECT_EQ(Px(3, 3), clYellow);
  // The blank has a cell but no box.
  EXPECT_EQ(Px(5, 3), clYellow);
  // The box of "b" lies at x 8, and x 10 is past the three cells.
  EXPECT_EQ(Px(8, 3), clBlack);
  EXPECT_EQ(Px(10, 3), clWhite);
  // TextOut moves the pen by the text width: 1 + 9 = 10.
  EXPECT_EQ(C->GetPenPos(), Point(10, 1));
}

TEST_F(CanvasTest, TextWithAClearBrushKeepsTheBackground) {
  C->GetFont()->SetHeight(-6);
  C->GetFont()->SetColor(clRed);
  C->GetBrush()->SetStyle(bsClear);
  // With a clear brush the cell keeps its white background, and only the box at 1,1 is drawn.
  C->TextOut(0, 0, "x");
  EXPECT_EQ(Px(0, 0), clWhite);
  EXPECT_EQ(Px(1, 1), clRed);
}

TEST_F(CanvasTest, TextRectFillsTheRectangleAndClips) {
  C->GetFont()->SetHeight(-6);
  C->GetFont()->SetColor(clBlack);
  C->GetBrush()->SetColor(clAqua);
  // The rectangle clips x 0..4 and y 0..3. The glyph boxes start at x 2 and x 5 with rows 2..5, so
  // only rows 2 and 3 of the first box remain.
  C->TextRect(Rect(0, 0, 5, 4), 1, 1, "abcdef");
  EXPECT_EQ(Px(0, 0), clAqua);
  EXPECT_EQ(Px(2, 2), clBlack);
  EXPECT_EQ(Px(2, 3), clBlack);
  EXPECT_EQ(Px(2, 4), clWhite);  // below the rectangle
  EXPECT_EQ(Px(5, 2), clWhite);  // right of it
  EXPECT_EQ(Px(4, 2), clAqua);   // the gap between two boxes
}

TEST_F(CanvasTest, DrawTextCentresASingleLine) {
  C->GetFont()->SetHeight(-6);  // cells 3 wide, 6 high
  C->GetFont()->SetColor(clBlack);
  C->GetBrush()->SetStyle(bsClear);
  TRect r = Rect(0, 0, 12, 8);
  DrawText(C, "&ab", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // "ab" (the "&" marks an accelerator) is 6 wide: cells at x 3 and 6, y 1..6; boxes at
  // x 4 and 7, y 2..5.
  EXPECT_EQ(Px(4, 2), clBlack);
  EXPECT_EQ(Px(7, 5), clBlack);
  EXPECT_EQ(Px(4, 1), clWhite);
  EXPECT_EQ(Px(7, 6), clWhite);
  EXPECT_EQ(Px(3, 3), clWhite);
  EXPECT_EQ(Px(2, 3), clWhite);
  TRect calc = Rect(0, 0, 0, 0);
  // "&&" writes one literal "&", so three cells give 9 wide, and the return value is the height,
  // 6.
  EXPECT_EQ(DrawText(C, "&&ab", calc, DT_CALCRECT | DT_SINGLELINE), 6);
  EXPECT_EQ(calc, Rect(0, 0, 9, 6));  // "&ab"
  TRect two = Rect(0, 0, 100, 0);
  // With no DT_SINGLELINE, the CRLF makes two lines, so the height is 2 x 6.
  EXPECT_EQ(DrawText(C, "ab\r\ncd", two, DT_CALCRECT), 12);
}

// ---- Block transfers ------------------------------------------------------------------

struct TRopCase {
  const char* Name;
  DWORD Rop;
  TColor Source, Dest, Brush, Expected;
  friend std::ostream& operator<<(std::ostream& os, const TRopCase& c) { return os << c.Name; }
};

// Colours are 0x00BBGGRR values. Worked cases: 0x0F0FF0 AND 0x00FFFF gives 0x000FF0, and 0xFF00FF
// XOR 0x0F0F0F gives 0xF00FF0. For ROP_DSPDxax, a white source takes the brush and a black source
// keeps the destination.
const TRopCase RopCases[] = {
    {"SrcCopy", SRCCOPY, 0x123456, 0xABCDEF, clRed, 0x123456},
    {"SrcAnd", SRCAND, 0x0F0FF0, 0x00FFFF, clRed, 0x000FF0},
    {"SrcPaint", SRCPAINT, 0x0F0000, 0x0000F0, clRed, 0x0F00F0},
    {"SrcInvert", SRCINVERT, 0xFF00FF, 0x0F0F0F, clRed, 0xF00FF0},
    {"NotSrcCopy", NOTSRCCOPY, 0x00FF00, 0x123456, clRed, 0xFF00FF},
    {"PatCopy", PATCOPY, 0x00FF00, 0x123456, clBlue, 0xFF0000},
    {"DstInvert", DSTINVERT, 0x00FF00, 0x0000FF, clBlue, 0xFFFF00},
    {"DSPDxaxWhiteSourceTakesBrush", ROP_DSPDxax, 0xFFFFFF, 0x123456, clBlue, 0xFF0000},
    {"DSPDxaxBlackSourceKeepsDest", ROP_DSPDxax, 0x000000, 0x123456, clBlue, 0x123456},
    {"Blackness", BLACKNESS, 0x123456, 0x123456, clBlue, 0x000000},
};

class RasterOps : public ::testing::TestWithParam<TRopCase> {};

// The destination's brush is changed after its fill, so it supplies only the pattern for the
// transfer.
TEST_P(RasterOps, CombineSourceDestinationAndBrush) {
  const TRopCase& c = GetParam();
  TBitmap src, dst;
  src.SetSize(2, 2);
  dst.SetSize(3, 3);
  src.GetCanvas()->GetBrush()->SetColor(c.Source);
  src.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
  dst.GetCanvas()->GetBrush()->SetColor(c.Dest);
  dst.GetCanvas()->FillRect(Rect(0, 0, 3, 3));
  dst.GetCanvas()->GetBrush()->SetColor(c.Brush);
  ASSERT_TRUE(BitBlt(dst.GetCanvas(), 1, 1, 2, 2, src.GetCanvas(), 0, 0, c.Rop));
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), c.Expected);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 2), c.Expected);
  // The block covers 1..2 on both axes, so 0,0 keeps the destination colour.
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), c.Dest);  // outside the block
}

INSTANTIATE_TEST_SUITE_P(Canvas, RasterOps, ::testing::ValuesIn(RopCases),
                         CaseName);

// A monochrome 4 x 1 source: bits 0 1 0 1.
TBitmap* MonoStripe(TBitmap& bmp) {
  bmp.SetSize(4, 1);
  // The format is set before drawing, so each pixel is stored as black or white.
  bmp.SetPixelFormat(pf1bit);
  bmp.GetCanvas()->SetPixels(0, 0, clBlack);
  bmp.GetCanvas()->SetPixels(1, 0, clWhite);
  bmp.GetCanvas()->SetPixels(2, 0, clBlack);
  bmp.GetCanvas()->SetPixels(3, 0, clWhite);
  return &bmp;
}

TEST(MonochromeBlitTest, ZeroBitsTakeTextColourOneBitsBackground) {
  TBitmap mono, dst;
  MonoStripe(mono);
  dst.SetSize(4, 1);
  // For a monochrome source, 0 bits (black) take the destination's text colour and 1 bits (white)
  // take its background colour.
  SetTextColor(dst.GetCanvas(), clRed);
  SetBkColor(dst.GetCanvas(), clBlue);
  BitBlt(dst.GetCanvas(), 0, 0, 4, 1, mono.GetCanvas(), 0, 0, SRCCOPY);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 0), clBlue);
}

TEST(MonochromeBlitTest, DSPDxaxPaintsTheBrushWhereTheSourceIsSet) {
  TBitmap mono, dst;
  MonoStripe(mono);
  dst.SetSize(4, 1);
  TCanvas* c = dst.GetCanvas();
  // The fill happens first, and the brush is then switched to the shadow colour that set bits will
  // take.
  c->GetBrush()->SetColor(clBtnFace);
  c->FillRect(Rect(0, 0, 4, 1));
  c->GetBrush()->SetColor(clBtnShadow);
  SetTextColor(c, clBlack);
  SetBkColor(c, clWhite);
  BitBlt(c, 0, 0, 4, 1, mono.GetCanvas(), 0, 0, ROP_DSPDxax);
  // Black source bits keep the face, while white bits take the shadow brush, clBtnShadow.
  EXPECT_EQ(c->GetPixels(0, 0), Face);
  EXPECT_EQ(c->GetPixels(1, 0), RGB(128, 128, 128));
  EXPECT_EQ(c->GetPixels(2, 0), Face);
  EXPECT_EQ(c->GetPixels(3, 0), RGB(128, 128, 128));
}

TEST(MonochromeBlitTest, BrushChangeRealisesTheBackgroundAgain) {
  TBitmap dst;
  dst.SetSize(1, 1);
  TCanvas* c = dst.GetCanvas();
  SetBkColor(c, clWhite);
  c->GetBrush()->SetColor(clRed);
  // Realising the state copies the brush colour into the background colour, overriding the earlier
  // SetBkColor.
  c->RequiredState();
  EXPECT_EQ(c->GetBkColor(), clRed);
  c->GetFont()->SetColor(clGreen);
  // The font colour is also realised as the text colour, so SetTextColor returns clGreen.
  EXPECT_EQ(SetTextColor(c, clBlack), clGreen);  // the old colour, after realising
}

TEST(MonochromeBlitTest, ColourSourceOntoMonochromeUsesTheSourceBackground) {
  TBitmap src, mono;
  src.SetSize(3, 1);
  src.GetCanvas()->SetPixels(0, 0, clRed);
  src.GetCanvas()->SetPixels(1, 0, clBlack);
  src.GetCanvas()->SetPixels(2, 0, clWhite);
  mono.SetSize(3, 1);
  mono.SetMonochrome(true);
  // Source pixels equal to the source's background colour become white (set) and all others black,
  // so red maps to white and white to black.
  SetBkColor(src.GetCanvas(), clRed);
  BitBlt(mono.GetCanvas(), 0, 0, 3, 1, src.GetCanvas(), 0, 0, SRCCOPY);
  EXPECT_EQ(mono.GetCanvas()->GetPixels(0, 0), clWhite);
  EXPECT_EQ(mono.GetCanvas()->GetPixels(1, 0), clBlack);
  EXPECT_EQ(mono.GetCanvas()->GetPixels(2, 0), clBlack);
}

// The disabled look of a one-image button: dark pixels and light edge pixels of the
// glyph become a mask, drawn in the highlight colour one pixel down-right and in the
// shadow colour in place, over the button face.
TEST(MonochromeBlitTest, DisabledGlyphComesOutPixelByPixel) {
  const TColor T = clOlive;
  // 5 x 5, transparent all round; inside: a dark pixel (sum 383), a light one touching T
  // (sum 384) and light ones away from T.
  TBitmap glyph;
  glyph.SetSize(5, 5);
  TCanvas* g = glyph.GetCanvas();
  g->GetBrush()->SetColor(T);
  g->FillRect(Rect(0, 0, 5, 5));
  // The inner 3 x 3 block has sum 384, and pixel 1,1 is lowered to sum 383.
  g->GetBrush()->SetColor(RGB(128, 128, 128));
  g->FillRect(Rect(1, 1, 4, 4));
  g->SetPixels(1, 1, RGB(127, 128, 128));
  ASSERT_EQ(glyph.GetTransparentColor(), T);

  TBitmap mask;
  mask.SetSize(5, 5);
  mask.GetCanvas()->GetBrush()->SetColor(T);
  mask.GetCanvas()->FillRect(Rect(0, 0, 5, 5));
  // Coordinates are clamped to 0..4, so a neighbour outside the glyph reads an edge pixel, which
  // is always T.
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, 4);
    y = std::clamp(y, 0, 4);
    return g->GetPixels(x, y);
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const TColor c = g->GetPixels(x, y);
      if (c == T) continue;
      const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
      // A pixel joins the mask when it is dark (sum under 384) or has a transparent
      // four-neighbour.
      if (sum < 384 || at(x - 1, y) == T || at(x + 1, y) == T || at(x, y - 1) == T || at(x, y + 1) == T)
        mask.GetCanvas()->SetPixels(x, y, clBlack);
    }
  // The brush is set to black before the conversion, so the black mask pixels become the set
  // (white) bits of the monochrome mask.
  mask.GetCanvas()->GetBrush()->SetColor(clBlack);
  mask.SetMonochrome(true);

  TBitmap disabled;
  disabled.SetSize(5, 5);
  TCanvas* d = disabled.GetCanvas();
  d->GetBrush()->SetColor(clBtnFace);
  d->FillRect(Rect(0, 0, 5, 5));
  d->GetBrush()->SetColor(clBtnHighlight);
  SetTextColor(d, clBlack);
  SetBkColor(d, clWhite);
  // The highlight pass goes first, offset one pixel down and right and clipped at the edge.
  BitBlt(d, 1, 1, 5, 5, mask.GetCanvas(), 0, 0, ROP_DSPDxax);
  d->GetBrush()->SetColor(clBtnShadow);
  // Changing the brush realises the background again, so text and background are set afresh before
  // the second transfer.
  SetTextColor(d, clBlack);
  SetBkColor(d, clWhite);
  // The shadow pass goes last, so it covers the highlight wherever both masks are set.
  BitBlt(d, 0, 0, 5, 5, mask.GetCanvas(), 0, 0, ROP_DSPDxax);

  // Mask: the ring of the 3 x 3 block (all touch T), the centre (sum 384, inside) not.
  const char* expected[] = {
      "FFFFF",
      "FSSSF",
      "FSHSH",
      "FSSSH",
      "FFHHH",
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const TColor want = expected[y][x] == 'S' ? RGB(128, 128, 128) : expected[y][x] == 'H' ? clWhite : Face;
      EXPECT_EQ(d->GetPixels(x, y), want) << x << "," << y;
    }
}

TEST(CopyRectTest, StretchesAndHonoursCopyMode) {
  TBitmap src, dst;
  src.SetSize(2, 1);
  src.GetCanvas()->SetPixels(0, 0, clRed);
  src.GetCanvas()->SetPixels(1, 0, clBlue);
  dst.SetSize(4, 2);
  // Stretching 2 x 1 onto 4 x 2 turns each source pixel into a 2 x 2 block.
  dst.GetCanvas()->CopyRect(Rect(0, 0, 4, 2), src.GetCanvas(), Rect(0, 0, 2, 1));
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 0), clBlue);
  dst.GetCanvas()->CopyMode = cmSrcInvert;
  dst.GetCanvas()->CopyRect(Rect(0, 0, 4, 2), src.GetCanvas(), Rect(0, 0, 2, 1));
  // The destination already holds the same colours, so XOR gives black everywhere.
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clBlack);
  // Copying a canvas onto itself reads the pixels as they were.
  dst.GetCanvas()->CopyMode = cmSrcCopy;
  dst.GetCanvas()->SetPixels(0, 0, clLime);
  // The row is lime, black, black. Because the copy reads the original pixels, 2,0 becomes black;
  // reading already-copied pixels would spread lime.
  dst.GetCanvas()->CopyRect(Rect(1, 0, 4, 1), dst.GetCanvas(), Rect(0, 0, 3, 1));
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 0), clLime);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 0), clBlack);
}

TEST(CopyRectTest, BrushCopyReplacesOneColourByTheBrush) {
  TBitmap src, dst;
  src.SetSize(2, 1);
  src.GetCanvas()->SetPixels(0, 0, clRed);
  src.GetCanvas()->SetPixels(1, 0, clFuchsia);
  dst.SetSize(2, 1);
  dst.GetCanvas()->GetBrush()->SetColor(clBtnFace);
  // Source pixels of clFuchsia are replaced by the destination brush colour, and the others are
  // copied.
  dst.GetCanvas()->BrushCopy(Rect(0, 0, 2, 1), &src, Rect(0, 0, 2, 1), clFuchsia);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(0, 0), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 0), Face);
}

}  // namespace

namespace {

struct TIdentCase {
  const char* Name;
  int Value;
  const char* Kind;  // "color", "charset" or "cursor"
  friend std::ostream& operator<<(std::ostream& os, const TIdentCase& c) { return os << c.Name; }
};

const TIdentCase IdentCases[] = {
    {"clBlack", 0x000000, "color"},
    {"clRed", 0x0000FF, "color"},
    {"clNavy", 0x800000, "color"},
    {"clOlive", 0x008080, "color"},
    {"clNone", 0x1FFFFFFF, "color"},
    {"clDefault", 0x20000000, "color"},
    {"clBtnFace", static_cast<int>(0x8000000F), "color"},
    {"clWindowText", static_cast<int>(0x80000008), "color"},
    {"clInfoBk", static_cast<int>(0x80000018), "color"},
    {"clScrollBar", static_cast<int>(0x80000000), "color"},
    {"ANSI_CHARSET", 0, "charset"},
    {"DEFAULT_CHARSET", 1, "charset"},
    {"GB2312_CHARSET", 134, "charset"},
    {"CHINESEBIG5_CHARSET", 136, "charset"},
    {"OEM_CHARSET", 255, "charset"},
    {"crDefault", 0, "cursor"},
    {"crHourGlass", -11, "cursor"},
    {"crHandPoint", -21, "cursor"},
    {"crSizeAll", -22, "cursor"},
};

class IdentTable : public ::testing::TestWithParam<TIdentCase> {};

TEST_P(IdentTable, NameAndValueMapBothWays) {
  const TIdentCase& c = GetParam();
  const std::string kind = c.Kind;
  // Both ternaries pick one of the three converter pairs by Kind, so each pair must share one
  // function type.
  auto toIdent = kind == "color" ? ColorToIdent : kind == "charset" ? CharsetToIdent : CursorToIdent;
  auto toInt = kind == "color" ? IdentToColor : kind == "charset" ? IdentToCharset : IdentToCursor;
  AnsiString name;
  ASSERT_TRUE(toIdent(c.Value, name));
  EXPECT_EQ(name, c.Name);
  // The value 12345 is a sentinel: a converter that reports success without writing would leave it
  // in place and fail.
  int value = 12345;
  ASSERT_TRUE(toInt(c.Name, value));
  EXPECT_EQ(value, c.Value);
  // Names compare without regard to case.
  AnsiString upper = c.Name;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  value = 12345;
  ASSERT_TRUE(toInt(upper, value));
  EXPECT_EQ(value, c.Value);
}

INSTANTIATE_TEST_SUITE_P(Graphics, IdentTable, ::testing::ValuesIn(IdentCases),
                         CaseName);

TEST(IdentTableTest, UnknownNamesAndValuesAreRefused) {
  int value = 7;
  EXPECT_FALSE(IdentToColor("clRedish", value));
  EXPECT_FALSE(IdentToColor("", value));
  // Failing lookups leave value untouched.
  EXPECT_EQ(value, 7);
  AnsiString name;
  EXPECT_FALSE(ColorToIdent(0x123456, name));
  EXPECT_FALSE(CharsetToIdent(3, name));
  EXPECT_FALSE(CursorToIdent(5, name));
  // crSize is an alias of crSizeAll: readable, never written.
  ASSERT_TRUE(IdentToCursor("crSize", value));
  EXPECT_EQ(value, crSizeAll);
}

TEST(IdentTableTest, MappingsAreRegisteredWithTheIntegerTypes) {
  // Each integer type's type info must carry both converters, so property text can use the names.
  for (const char* type : {"TColor", "TFontCharset", "TCursor"}) {
    const TTypeInfo* info = IntegerTypeInfo(type);
    ASSERT_NE(FindIdentToInt(info), nullptr) << type;
    ASSERT_NE(FindIntToIdent(info), nullptr) << type;
  }
  int value = 0;
  EXPECT_TRUE(FindIdentToInt(IntegerTypeInfo("TColor"))("clHighlight", value));
  EXPECT_EQ(value, clHighlight);
}

struct TSchemeCase {
  const char* Name;
  TColor Color;
  int R, G, B;
  friend std::ostream& operator<<(std::ostream& os, const TSchemeCase& c) { return os << c.Name; }
};

// System colours resolve to fixed RGB values, and a plain RGB value passes through unchanged.
const TSchemeCase SchemeCases[] = {
    {"BtnFace", clBtnFace, 212, 208, 200},
    {"BtnShadow", clBtnShadow, 128, 128, 128},
    {"BtnHighlight", clBtnHighlight, 255, 255, 255},
    {"Window", clWindow, 255, 255, 255},
    {"WindowText", clWindowText, 0, 0, 0},
    {"Highlight", clHighlight, 10, 36, 106},
    {"ActiveCaption", clActiveCaption, 10, 36, 106},
    {"InactiveCaption", clInactiveCaption, 128, 128, 128},
    {"InactiveCaptionText", clInactiveCaptionText, 212, 208, 200},
    {"InfoBk", clInfoBk, 255, 255, 225},
    {"GrayText", clGrayText, 128, 128, 128},
    {"RgbUnchanged", RGB(1, 2, 3), 1, 2, 3},
};

class SystemScheme : public ::testing::TestWithParam<TSchemeCase> {};

TEST_P(SystemScheme, ResolvesToTheClassicScheme) {
  const TSchemeCase& c = GetParam();
  const TColor rgb = ColorToRGB(c.Color);
  EXPECT_EQ(GetRValue(rgb), c.R);
  EXPECT_EQ(GetGValue(rgb), c.G);
  EXPECT_EQ(GetBValue(rgb), c.B);
}

INSTANTIATE_TEST_SUITE_P(Graphics, SystemScheme, ::testing::ValuesIn(SchemeCases),
                         CaseName);

TEST(ColorStringTest, WritesNamesOrHexadecimal) {
  EXPECT_EQ(ColorToString(clRed), "clRed");
  EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
  // A colour without a name is written as "$" plus eight hexadecimal digits.
  EXPECT_EQ(ColorToString(0x123456), "$00123456");
  EXPECT_EQ(ColorToString(clSilver), "clSilver");  // not its alias clLtGray
}

TEST(ColorStringTest, ReadsNamesAndNumbers) {
  EXPECT_EQ(StringToColor("clYellow"), clYellow);
  EXPECT_EQ(StringToColor("CLBTNFACE"), clBtnFace);
  EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
  // 0x8000000F read as a signed 32-bit number is -2147483633, so the hexadecimal and decimal forms
  // agree.
  EXPECT_EQ(StringToColor("$8000000F"), clBtnFace);
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_EQ(StringToColor("-2147483633"), clBtnFace);
  EXPECT_EQ(StringToColor("0x00FF00"), clLime);
  // The bad inputs are: empty text, an unknown name, "$" with no digits, trailing letters, more
  // than 32 bits, and one past the largest int.
  for (const char* bad : {"", "red", "$", "12a", "$1FFFFFFFF", "2147483648"})
    EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

// ---- Fonts, brushes, pens ----------------------------------------------------------------

struct TSizeCase {
  int Height;
  int Size;
};

TEST(FontTest, SizeAndHeightAreLinkedAtNinetySixDots) {
  // The size is the rounded value of -height x 72 / 96. For example, -13 gives 9.75, which rounds
  // to 10, and -15 gives 11.25, which rounds to 11.
  const TSizeCase cases[] = {{-11, 8}, {-12, 9}, {-13, 10}, {-16, 12}, {-15, 11}, {-19, 14}};
  TFont f;
  for (const TSizeCase& c : cases) {
    f.SetHeight(c.Height);
    EXPECT_EQ(f.GetSize(), c.Size) << c.Height;
  }
  f.SetSize(9);
  // Going the other way, size 9 gives -12, and size 10 gives -13.33, which rounds to -13.
  EXPECT_EQ(f.GetHeight(), -12);
  f.SetSize(10);
  EXPECT_EQ(f.GetHeight(), -13);
  f.SetHeight(16);  // a positive height is a cell height: negative points, as the VCL
  EXPECT_EQ(f.GetSize(), -12);
}

class TChangeCounter : public TObject {
public:
  // Count records how many change notifications arrived and which object sent the last one.
  void Count(TObject* sender) {
    ++Changes;
    Sender = sender;
  }
  int Changes = 0;
  TObject* Sender = nullptr;
};

TEST(FontTest, ReportsRealChangesOnly) {
  TFont f;
  TChangeCounter counter;
  f.OnChange = TNotifyEvent(&counter, &TChangeCounter::Count);
  f.SetColor(clRed);
  f.SetColor(clRed);
  f.SetName("宋体");
  f.SetName("宋体");
  f.SetName("");  // an empty name is ignored
  f.SetStyle({fsBold, fsUnderline});
  f.SetStyle({fsUnderline, fsBold});
  // Only the first colour, the first name and the first style count. The repeats, the empty name
  // and the same set in another order do not.
  EXPECT_EQ(counter.Changes, 3);
  EXPECT_EQ(counter.Sender, &f);
  EXPECT_EQ(f.GetName(), "宋体");
  EXPECT_TRUE(f.GetStyle().Contains(fsBold));
  EXPECT_FALSE(f.GetStyle().Contains(fsItalic));
}

TEST(FontTest, AssignCopiesEverythingAndRefusesOtherKinds) {
  TFont a;
  a.SetName("Tahoma");
  a.SetCharset(GB2312_CHARSET);
  a.SetColor(clNavy);
  a.SetHeight(-13);
  a.SetStyle({fsItalic});
  a.SetPitch(fpFixed);
  TFont b;
  TChangeCounter counter;
  b.OnChange = TNotifyEvent(&counter, &TChangeCounter::Count);
  b.Assign(&a);
  // Assign changes six properties but notifies once.
  EXPECT_EQ(counter.Changes, 1);
  EXPECT_EQ(b.GetName(), "Tahoma");
  EXPECT_EQ(b.GetCharset(), GB2312_CHARSET);
  EXPECT_EQ(b.GetColor(), clNavy);
  EXPECT_EQ(b.GetHeight(), -13);
  EXPECT_EQ(b.GetStyle(), TFontStyles({fsItalic}));
  EXPECT_EQ(b.GetPitch(), fpFixed);
  TBrush brush;
  // A brush is a different kind, so Assign throws instead of copying.
  EXPECT_THROW(b.Assign(&brush), EConvertError);
}

TEST(FontTest, PublishedPropertiesTakeIdentifiersAndSets) {
  TFont f;
  SetPropTextByPath(&f, "Color", "clRed");
  SetPropTextByPath(&f, "Charset", "GB2312_CHARSET");
  SetPropTextByPath(&f, "Style", "[fsBold,fsStrikeOut]");
  SetPropTextByPath(&f, "Name", "Tahoma");
  // Size 9 is stored as height -12, the same link FontTest checks above.
  SetPropTextByPath(&f, "Size", "9");
  EXPECT_EQ(f.GetColor(), clRed);
  EXPECT_EQ(f.GetCharset(), 134);
  EXPECT_EQ(f.GetStyle(), TFontStyles({fsBold, fsStrikeOut}));
  EXPECT_EQ(f.GetName(), "Tahoma");
  EXPECT_EQ(f.GetHeight(), -12);
  EXPECT_EQ(GetPropTextByPath(&f, "Color"), "clRed");
  EXPECT_EQ(GetPropTextByPath(&f, "Charset"), "GB2312_CHARSET");
  EXPECT_EQ(GetPropTextByPath(&f, "Pitch"), "fpDefault");
}

TEST(BrushTest, AColourMakesAClearBrushSolid) {
  TBrush b;
  b.SetStyle(bsClear);
  b.SetColor(clRed);
  EXPECT_EQ(b.GetStyle(), bsSolid);
  TPen p;
  p.SetWidth(0);
  // A pen width of 0 is stored as 1.
  EXPECT_EQ(p.GetWidth(), 1);
}

// ---- Size, pixel formats, transparency -------------------------------------------------

TEST(BitmapTest, ResizingKeepsPixelsAndFillsWithTheBrush) {
  TBitmap b;
  EXPECT_TRUE(b.GetEmpty());
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(1, 1, clRed);
  b.GetCanvas()->GetBrush()->SetColor(clBlue);
  // Widening keeps the old pixels and fills the new columns with the canvas brush colour.
  b.SetWidth(4);
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clRed);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clWhite);
  EXPECT_EQ(b.GetCanvas()->GetPixels(3, 1), clBlue);
  b.SetHeight(1);
  // Shrinking to one row drops row 1, so reading it returns -1.
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), -1);
  b.SetWidth(-3);
  EXPECT_TRUE(b.GetEmpty());
  // The size is refused with an exception.
  EXPECT_THROW(b.SetSize(100000, 100000), EInvalidGraphicOperation);
}

TEST(BitmapTest, PixelFormatOneBitTakesTheNearerOfBlackAndWhite) {
  TBitmap b;
  b.SetSize(3, 1);
  b.GetCanvas()->SetPixels(0, 0, RGB(127, 128, 127));  // sum 382
  b.GetCanvas()->SetPixels(1, 0, RGB(127, 128, 128));  // sum 383
  b.GetCanvas()->SetPixels(2, 0, clRed);
  // The threshold is a channel sum of 383: 382 turns black, 383 white, and red (sum 255) black.
  b.SetPixelFormat(pf1bit);
  EXPECT_TRUE(b.GetMonochrome());
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), clBlack);
  b.GetCanvas()->SetPixels(2, 0, clYellow);  // drawing on it stays black and white
  // Yellow has sum 510, so it is stored as white.
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), clWhite);
  b.SetPixelFormat(pf24bit);
  EXPECT_FALSE(b.GetMonochrome());
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
}

TEST(BitmapTest, MonochromeMarksTheBrushColourAndReturnsThroughFontAndBrush) {
  TBitmap b;
  b.SetSize(3, 1);
  b.GetCanvas()->SetPixels(0, 0, clBlack);
  b.GetCanvas()->SetPixels(1, 0, clOlive);
  b.GetCanvas()->SetPixels(2, 0, clWhite);
  b.GetCanvas()->GetBrush()->SetColor(clBlack);
  // Pixels equal to the brush colour become set (read back as white), and all others clear
  // (black).
  b.SetMonochrome(true);
  EXPECT_EQ(b.GetPixelFormat(), pf1bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clWhite);  // set
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clBlack);
  EXPECT_EQ(b.GetCanvas()->GetPixels(2, 0), clBlack);
  b.GetCanvas()->GetFont()->SetColor(clRed);
  b.GetCanvas()->GetBrush()->SetColor(clBlue);
  // Going back to colour, set pixels take the brush colour and clear ones the font colour.
  b.SetMonochrome(false);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlue);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
}

TEST(BitmapTest, TransparentColourFollowsTheBottomLeftPixelUntilFixed) {
  TBitmap b;
  EXPECT_EQ(b.GetTransparentColor(), clDefault);
  b.SetSize(3, 3);
  // In automatic mode the transparent colour is the bottom-left pixel, here 0,2.
  b.GetCanvas()->SetPixels(0, 2, clFuchsia);
  EXPECT_EQ(b.GetTransparentMode(), tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clFuchsia);
  b.GetCanvas()->SetPixels(0, 2, clTeal);
  EXPECT_EQ(b.GetTransparentColor(), clTeal);
  b.SetTransparentColor(clBtnFace);
  EXPECT_EQ(b.GetTransparentMode(), tmFixed);
  // A fixed colour is stored resolved to RGB.
  EXPECT_EQ(b.GetTransparentColor(), RGB(212, 208, 200));
  b.SetTransparentMode(tmAuto);
  EXPECT_EQ(b.GetTransparentColor(), clTeal);
  b.SetTransparentMode(tmFixed);  // fixes the current colour
  b.GetCanvas()->SetPixels(0, 2, clRed);
  EXPECT_EQ(b.GetTransparentColor(), clTeal);
  TBitmap mono;
  mono.SetSize(1, 1);
  mono.SetMonochrome(true);
  // A monochrome bitmap reports white as its transparent colour.
  EXPECT_EQ(mono.GetTransparentColor(), clWhite);
}

TEST(BitmapTest, DrawLeavesOutTheTransparentColourOnlyWhenTransparent) {
  TBitmap glyph;
  glyph.SetSize(2, 2);
  glyph.GetCanvas()->GetBrush()->SetColor(clOlive);
  glyph.GetCanvas()->FillRect(Rect(0, 0, 2, 2));
  glyph.GetCanvas()->SetPixels(1, 0, clRed);
  TBitmap dst;
  dst.SetSize(4, 4);
  dst.GetCanvas()->GetBrush()->SetColor(clBtnFace);
  dst.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  glyph.SetTransparent(true);
  dst.GetCanvas()->Draw(1, 1, &glyph);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 1), clRed);
  // Olive is the bottom-left colour, so with transparency on, olive pixels leave the face showing.
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), RGB(212, 208, 200));
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 2), RGB(212, 208, 200));
  glyph.SetTransparent(false);
  dst.GetCanvas()->Draw(2, 2, &glyph);
  // Without transparency every pixel is drawn, and the part beyond x 3 is clipped.
  EXPECT_EQ(dst.GetCanvas()->GetPixels(2, 2), clOlive);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 2), clRed);
  // Drawing past the edge is clipped; stretching doubles each pixel.
  dst.GetCanvas()->StretchDraw(Rect(0, 0, 4, 4), &glyph);
  // The red pixel at 1,0 stretches to x 2..3 and y 0..1.
  EXPECT_EQ(dst.GetCanvas()->GetPixels(3, 1), clRed);
  EXPECT_EQ(dst.GetCanvas()->GetPixels(1, 1), clOlive);
}

TEST(BitmapTest, AssignCopiesPixelsAndSettings) {
  TBitmap a;
  a.SetSize(2, 1);
  a.GetCanvas()->SetPixels(1, 0, clRed);
  a.SetTransparent(true);
  // Setting a transparent colour switches the mode to fixed, and the copy keeps that mode.
  a.SetTransparentColor(clRed);
  TBitmap b;
  b.Assign(&a);
  a.GetCanvas()->SetPixels(1, 0, clBlue);  // the copy is independent
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
  EXPECT_TRUE(b.GetTransparent());
  EXPECT_EQ(b.GetTransparentMode(), tmFixed);
  b.Assign(nullptr);
  // Assigning null empties the bitmap.
  EXPECT_TRUE(b.GetEmpty());
  TFont f;
  EXPECT_THROW(b.Assign(&f), EConvertError);
}

}  // namespace
