/*
 * Checks the glyph library's pictures and its size-then-copy calling rule. LoadBmp(id, buffer,
 * size) answers the picture's byte count and writes the bytes only when they fit; GetMaxBmpID
 * bounds the ids. Picture makes both calls, a TBitmap decodes the bytes, and Frame reads one
 * square frame out of the horizontal strip. The tests check that every id decodes to one or two
 * 16x16 frames on a background, that the listed ids differ, and that glyph 4's second frame is
 * grey. They also check that short buffers and bad arguments leave memory untouched.
 */
#include "outside/glyphbank/Glyphbank.h"
#include "tests/support/CaseName.h"

#include "platform/vcl/Graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Picture(int id) {
  // A null buffer with size 0 asks only for the size. Zero or an error code yields an empty
  // vector, and the second call must report the same count it announced.
  const int size = LoadBmp(id, nullptr, 0);
  if (size <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  EXPECT_EQ(LoadBmp(id, bytes.data(), size), size);
  return bytes;
}

// The pixels of one frame, row by row.
std::vector<TColor> Frame(const TBitmap& bitmap, int frame) {
  std::vector<TColor> pixels;
  // The height is the side of each square frame, and frames sit side by side. Frame f therefore
  // covers columns f*size to f*size+size-1; frame 1 of a 32x16 strip reads x from 16 to 31.
  const int size = bitmap.GetHeight();
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) pixels.push_back(bitmap.GetCanvas()->GetPixels(frame * size + x, y));
  return pixels;
}

TEST(Glyphbank, EveryNumberUpToTheMaximumIsAStripOfSquareFramesOnItsBackground) {
  const int max = GetMaxBmpID();
  // 81 is the highest id the form tests below rely on.
  ASSERT_GE(max, 81);
  for (int id = 1; id <= max; ++id) {
    SCOPED_TRACE(id);
    const auto bytes = Picture(id);
    TBitmap bitmap;
    ASSERT_NO_THROW(bitmap.LoadFromBuffer(bytes.data(), bytes.size()));
    ASSERT_EQ(bitmap.GetHeight(), 16);
    ASSERT_EQ(bitmap.GetWidth() % 16, 0);
    const int frames = bitmap.GetWidth() / 16;
    EXPECT_TRUE(frames == 1 || frames == 2);
    const TColor background = bitmap.GetTransparentColor();
    // The picture's transparent colour must be the one in its bottom-left pixel.
    EXPECT_EQ(background, bitmap.GetCanvas()->GetPixels(0, 15));
    for (int f = 0; f < frames; ++f) {
      int drawn = 0;
      for (TColor c : Frame(bitmap, f)) drawn += c != background;
      // Between 21 and 255 of the 256 pixels must differ from the background, so a frame is
      // neither nearly blank nor filled edge to edge.
      EXPECT_GT(drawn, 20) << "frame " << f;
      EXPECT_LT(drawn, 256) << "frame " << f;
    }
  }
}

TEST(Glyphbank, TheNumbersTheFormsUseShowDifferentPictures) {
  // The ids the forms use.
  const int used[] = {4, 8, 9, 28, 29, 30, 31, 39, 47, 63, 78, 81};
  std::set<std::vector<TColor>> seen;
  for (int id : used) {
    const auto bytes = Picture(id);
    TBitmap bitmap;
    bitmap.LoadFromBuffer(bytes.data(), bytes.size());
    // insert answers false for a first frame already seen, so any two ids drawing the same picture
    // fail, and the later id is reported.
    EXPECT_TRUE(seen.insert(Frame(bitmap, 0)).second) << id;
  }
}

TEST(Glyphbank, TheClearGlyphCarriesItsOwnDisabledLook) {
  const auto bytes = Picture(4);
  TBitmap bitmap;
  bitmap.LoadFromBuffer(bytes.data(), bytes.size());
  // A width of 32 means two frames: the normal look and the disabled one.
  ASSERT_EQ(bitmap.GetWidth(), 32);
  const auto up = Frame(bitmap, 0);
  const auto disabled = Frame(bitmap, 1);
  EXPECT_NE(up, disabled);
  // Greys only: the disabled look has no colour of its own.
  const TColor background = bitmap.GetTransparentColor();
  for (TColor c : disabled) {
    if (c == background) continue;
    // A pixel is grey when its red, green and blue parts are equal.
    EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
  }
}

TEST(Glyphbank, AnswersTheSizeAndWritesOnlyWhenItFits) {
  const int size = LoadBmp(8, nullptr, 0);
  // A 14-byte file header, a 40-byte info header and 16x16 pixels at 3 bytes make 822 bytes. No
  // palette is expected, and each 48-byte row is already a multiple of 4, so no row padding is
  // added.
  ASSERT_EQ(size, 14 + 40 + 16 * 16 * 3);
  std::vector<unsigned char> buffer(static_cast<size_t>(size), 0xAB);
  // A buffer one byte short still gets the full size back, but the 0xAB fill must stay intact.
  EXPECT_EQ(LoadBmp(8, buffer.data(), size - 1), size);
  EXPECT_EQ(buffer, std::vector<unsigned char>(static_cast<size_t>(size), 0xAB));
  EXPECT_EQ(LoadBmp(8, buffer.data(), size), size);
  // The first two bytes must hold the BMP signature.
  EXPECT_EQ(buffer[0], 'B');
  EXPECT_EQ(buffer[1], 'M');
  EXPECT_EQ(Picture(8), buffer);
}

struct TBadCall {
  const char* Name;
  int Id;
  // Whether the real buffer or null is passed.
  bool WithBuffer;
  int Size;
  int Answer;
  friend std::ostream& operator<<(std::ostream& os, const TBadCall& c) { return os << c.Name; }
};

// Ids outside 1 to the maximum are unknown. A negative size, or a null buffer paired with a
// nonzero size, is an argument error. A null buffer with size 0 is the valid size query, so it is
// not listed here.
const TBadCall BadCalls[] = {
    {"Zero", 0, true, 4096, GLB_ERROR_UNKNOWN_ID},
    {"Negative", -8, true, 4096, GLB_ERROR_UNKNOWN_ID},
    {"BeyondTheMaximum", 10000, true, 4096, GLB_ERROR_UNKNOWN_ID},
    {"NegativeSize", 8, true, -1, GLB_ERROR_ARGUMENT},
    {"NullBufferWithASize", 8, false, 4096, GLB_ERROR_ARGUMENT},
};

class GlyphbankErrors : public testing::TestWithParam<TBadCall> {};

TEST_P(GlyphbankErrors, AnswerAnErrorAndLeaveTheBufferAlone) {
  std::vector<unsigned char> buffer(4096, 0xAB);
  const TBadCall& c = GetParam();
  // The buffer starts filled with 0xAB and must come back unchanged from every refused call.
  EXPECT_EQ(LoadBmp(c.Id, c.WithBuffer ? buffer.data() : nullptr, c.Size), c.Answer);
  EXPECT_EQ(buffer, std::vector<unsigned char>(4096, 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Calls, GlyphbankErrors, testing::ValuesIn(BadCalls),
                         CaseName);

}  // namespace
