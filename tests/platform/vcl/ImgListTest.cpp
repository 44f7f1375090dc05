/*
 * Checks TImageList, the list of equal-sized images cut from bitmaps. Each test starts from a 2 x
 * 2 list, a 6 x 2 source strip and a 4 x 4 target. The tests cover how Add splits a strip into
 * frames and numbers them, how a mask colour or a 1-bit mask bitmap keeps pixels from being drawn,
 * how a disabled draw outlines dark pixels, and that changing the image size empties the list.
 */
#include "platform/vcl/ImgList.h"

#include <gtest/gtest.h>

namespace {

// A strip of three 2 x 2 frames: red, green (with a fuchsia corner) and blue.
void Strip(TBitmap& b) {
  // The width of 6 holds three frames of 2, so frame f spans x = 2f and 2f+1. The fuchsia pixel at
  // (2, 1) is therefore the lower left pixel of frame 1.
  b.SetSize(6, 2);
  const TColor colours[] = {clRed, clLime, clBlue};
  for (int f = 0; f < 3; ++f) {
    b.GetCanvas()->GetBrush()->SetColor(colours[f]);
    b.GetCanvas()->FillRect(Rect(2 * f, 0, 2 * f + 2, 2));
  }
  b.GetCanvas()->SetPixels(2, 1, clFuchsia);
}

class ImageListTest : public ::testing::Test {
protected:
  void SetUp() override {
    List.SetWidth(2);
    List.SetHeight(2);
    Strip(Source);
    Target.SetSize(4, 4);
  }
  // Pixel of the target at (x, y), as read back after a Draw.
  TColor Px(int x, int y) { return Target.GetCanvas()->GetPixels(x, y); }
  TImageList List{nullptr};
  TBitmap Source;
  TBitmap Target;
};

TEST_F(ImageListTest, AStripBecomesOneImagePerFrame) {
  // Add returns the index of the first image it appends: 6 / 2 gives three images at 0..2, so a
  // second Add starts at 3 and the count reaches 6.
  EXPECT_EQ(List.Add(&Source, nullptr), 0);
  EXPECT_EQ(List.GetCount(), 3);
  EXPECT_EQ(List.Add(&Source, nullptr), 3);
  EXPECT_EQ(List.GetCount(), 6);
  TBitmap frame;
  List.GetBitmap(2, &frame);
  EXPECT_EQ(frame.GetWidth(), 2);
  EXPECT_EQ(frame.GetCanvas()->GetPixels(1, 1), clBlue);
  // Deleting index 0 shifts the rest down, so the list becomes green, blue, red, green, blue and
  // index 0 now holds the green frame.
  List.Delete(0);
  List.GetBitmap(0, &frame);
  EXPECT_EQ(frame.GetCanvas()->GetPixels(0, 0), clLime);
  // Only five images remain, so index 9 is out of range and throws instead of being ignored.
  EXPECT_THROW(List.Delete(9), EInvalidOperation);
  List.Clear();
  EXPECT_EQ(List.GetCount(), 0);
  TBitmap empty;
  // A bitmap with no frames is refused, and the count stays 0.
  EXPECT_THROW(List.Add(&empty, nullptr), EInvalidOperation);
  EXPECT_EQ(List.GetCount(), 0);
}

TEST_F(ImageListTest, MaskColourAndMaskBitmapLeavePixelsOut) {
  List.AddMasked(&Source, clFuchsia);
  // Image 1 is the green frame drawn at (1, 1): its pixel (0, 0) lands on (1, 1), and its fuchsia
  // pixel (0, 1) would land on (1, 2).
  List.Draw(Target.GetCanvas(), 1, 1, 1);
  EXPECT_EQ(Px(1, 1), clLime);
  EXPECT_EQ(Px(1, 2), clWhite);  // the fuchsia corner
  TBitmap mask;
  mask.SetSize(6, 2);
  mask.SetPixelFormat(pf1bit);
  // The other mask pixels are left as the bitmap was created, and the white checks below show that
  // they keep the frame out.
  mask.GetCanvas()->SetPixels(0, 0, clBlack);  // only this pixel of frame 0 is drawn
  // AddMasked already filled indices 0..2, so this Add returns 3 for the masked red frame.
  const int i = List.Add(&Source, &mask);
  // Repaints the target so that only the masked draw below shows.
  Target.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  List.Draw(Target.GetCanvas(), 0, 0, i);
  EXPECT_EQ(Px(0, 0), clRed);
  EXPECT_EQ(Px(1, 0), clWhite);
  EXPECT_EQ(Px(1, 1), clWhite);
  // An index past the end draws nothing and raises no error.
  List.Draw(Target.GetCanvas(), 0, 0, 99);  // nothing
  EXPECT_EQ(Px(0, 0), clRed);
}

TEST_F(ImageListTest, DisabledImagesAreOutlined) {
  TBitmap b;
  b.SetSize(2, 2);
  b.GetCanvas()->SetPixels(0, 0, clNavy);  // dark; the rest white
  List.Add(&b, nullptr);
  Target.GetCanvas()->GetBrush()->SetColor(clBtnFace);
  Target.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  // The false argument draws the image disabled. The expected pixels show that the dark pixel
  // becomes grey in place and white one pixel down and right. Light pixels leave the clBtnFace
  // background, which is expected as RGB(212, 208, 200).
  List.Draw(Target.GetCanvas(), 0, 0, 0, false);
  EXPECT_EQ(Px(0, 0), RGB(128, 128, 128));
  EXPECT_EQ(Px(1, 1), clWhite);
  EXPECT_EQ(Px(1, 0), RGB(212, 208, 200));
}

TEST_F(ImageListTest, ResizingClearsAndAnnouncesIt) {
  List.Add(&Source, nullptr);
  // Changing the width drops every image, and the property read by path reports the new value.
  List.SetWidth(3);
  EXPECT_EQ(List.GetCount(), 0);
  EXPECT_EQ(GetPropTextByPath(&List, "Width"), "3");
}

}  // namespace
