/*
 * Checks the Windows BMP codec of TBitmap: saving and reloading at 24, 32 and 1 bit per pixel must
 * keep both pixels and format, and hand-built files cover paletted, top-down and inverted-palette
 * pictures. MakeBmp writes the 14-byte file header and the 40-byte info header little-endian, so a
 * test can choose the bit count, the row order, the palette and the raw rows. The bad cases start
 * from a good file and corrupt single header bytes at their offsets. Every bad case must raise
 * EInvalidGraphic and leave the target bitmap unchanged. A last test goes through files in a
 * temporary prefix.
 */
#include "platform/vcl/Graphics.h"
#include "tests/support/CaseName.h"
#include "tests/support/TestPrefix.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {


// ---- Windows BMP ----------------------------------------------------------------------

// A 5 x 3 picture with distinct colours (odd width, so rows are padded).
void Paint(TBitmap& b) {
  // The colour changes with x and y in each channel, so a swapped, mirrored or misaligned row
  // shows up as a pixel mismatch.
  b.SetSize(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) b.GetCanvas()->SetPixels(x, y, RGB(x * 50, y * 100, 7 + x + y));
}

void ExpectSamePixels(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.GetWidth(), b.GetWidth());
  ASSERT_EQ(a.GetHeight(), b.GetHeight());
  // Comparing the whole Surface pixel buffer checks every pixel at once, after the size asserts
  // ensure the buffers line up.
  EXPECT_EQ(a.Surface().Pixels, b.Surface().Pixels);
}

TEST(BmpTest, TwentyFourBitRoundTrip) {
  TBitmap a;
  Paint(a);
  const AnsiString bytes = a.SaveToBytes();
  ASSERT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(bytes.size(), 14u + 40u + 3u * 16u);  // rows of 15 bytes padded to 16
  TBitmap b;
  b.LoadFromBytes(bytes);
  ExpectSamePixels(a, b);
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);
}

TEST(BmpTest, MonochromeRoundTripStaysOneBit) {
  TBitmap a;
  a.SetSize(9, 2);
  a.SetPixelFormat(pf1bit);
  a.GetCanvas()->SetPixels(0, 0, clBlack);
  a.GetCanvas()->SetPixels(8, 1, clBlack);
  const AnsiString bytes = a.SaveToBytes();
  // Nine pixels at one bit take 2 bytes per row, padded to 4. The palette has two 4-byte entries.
  EXPECT_EQ(bytes.size(), 14u + 40u + 8u + 2u * 4u);
  TBitmap b;
  b.LoadFromBytes(bytes);
  // The loaded copy must still report monochrome rather than being widened to colour.
  EXPECT_TRUE(b.GetMonochrome());
  ExpectSamePixels(a, b);
}

TEST(BmpTest, ThirtyTwoBitRoundTrip) {
  TBitmap a;
  Paint(a);
  a.SetPixelFormat(pf32bit);
  TBitmap b;
  b.LoadFromBytes(a.SaveToBytes());
  EXPECT_EQ(b.GetPixelFormat(), pf32bit);
  ExpectSamePixels(a, b);
}

// A hand-made 2 x 2 picture of the given bit count, top-down when asked.
AnsiString MakeBmp(int bits, bool topDown, const std::string& palette, const std::string& rows) {
  // Writes v as four little-endian bytes, the byte order of every BMP header field.
  auto u32 = [](uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  // The pixel data starts right after both headers and the palette.
  const uint32_t off = 14 + 40 + static_cast<uint32_t>(palette.size());
  std::string h = "BM" + u32(off + static_cast<uint32_t>(rows.size())) + u32(0) + u32(off);
  // A negative height, written as the 32-bit pattern of -2, marks rows stored top to bottom.
  // Otherwise the first stored row is the bottom one.
  h += u32(40) + u32(2) + u32(topDown ? static_cast<uint32_t>(-2) : 2) + u16(1) + u16(static_cast<uint16_t>(bits));
  // The fields are: no compression, the image size, two zero resolutions, the colour count (one
  // per 4-byte palette entry) and zero important colours.
  h += u32(0) + u32(static_cast<uint32_t>(rows.size())) + u32(0) + u32(0) +
       u32(static_cast<uint32_t>(palette.size() / 4)) + u32(0);
  return h + palette + rows;
}

TEST(BmpTest, ReadsPalettedAndTopDownPictures) {
  // 8 bits: palette red (index 0) and green (index 1); rows padded to 4 bytes.
  const std::string palette8 = std::string("\x00\x00\xFF\x00", 4) + std::string("\x00\xFF\x00\x00", 4);
  TBitmap b;
  // Each row holds two one-byte indexes padded to 4 bytes. Palette entries are in blue, green,
  // red, pad order.
  b.LoadFromBytes(MakeBmp(8, false, palette8, std::string("\x00\x01\x00\x00\x01\x01\x00\x00", 8)));
  // A paletted picture is loaded as 24-bit rather than kept as 8-bit.
  EXPECT_EQ(b.GetPixelFormat(), pf24bit);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 1), clRed);  // bottom-up: first row is the last
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clLime);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clLime);
  // 32 bits top-down.
  const std::string rows32 = std::string("\xFF\x00\x00\x00\x00\x00\xFF\x00", 8) +
                             std::string("\x00\xFF\x00\x00\xFF\xFF\xFF\x00", 8);
  // Pixels are stored as blue, green, red, pad. Because the rows are top-down, the first stored
  // row is y = 0.
  b.LoadFromBytes(MakeBmp(32, true, "", rows32));
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlue);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clRed);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clWhite);
  // 1 bit with an inverted palette is still black and white.
  const std::string paletteInv = std::string("\xFF\xFF\xFF\x00", 4) + std::string("\x00\x00\x00\x00", 4);
  // The palette makes index 0 white and index 1 black. 0x80 sets the first pixel of row 0 and 0x40
  // sets the second pixel of row 1.
  b.LoadFromBytes(MakeBmp(1, true, paletteInv, std::string("\x80\x00\x00\x00\x40\x00\x00\x00", 8)));
  EXPECT_TRUE(b.GetMonochrome());
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clBlack);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 0), clWhite);
  EXPECT_EQ(b.GetCanvas()->GetPixels(1, 1), clBlack);
}

struct TBadBmpCase {
  const char* Name;
  AnsiString Bytes;
  friend std::ostream& operator<<(std::ostream& os, const TBadBmpCase& c) { return os << c.Name; }
};

// The cases are built at run time from a freshly saved good picture, so each corruption changes
// one field of an otherwise valid file.
std::vector<TBadBmpCase> BadBmpCases() {
  TBitmap good;
  Paint(good);
  const AnsiString ok = good.SaveToBytes();
  std::vector<TBadBmpCase> cases;
  cases.push_back({"Empty", ""});
  cases.push_back({"NotBM", "XM" + ok.substr(2)});
  cases.push_back({"TruncatedPixels", ok.substr(0, ok.size() - 1)});
  cases.push_back({"TruncatedHeader", ok.substr(0, 30)});
  AnsiString rle = ok;
  // Offset 16 into the info header is the compression field.
  rle[14 + 16] = 1;  // BI_RLE8
  cases.push_back({"Compressed", rle});
  AnsiString huge = ok;
  huge[14 + 4 + 3] = 0x7F;  // width 0x7F000005
  cases.push_back({"Huge", huge});
  AnsiString bits = ok;
  // Offset 14 into the info header is the bit count. 7 is not a supported depth.
  bits[14 + 14] = 7;
  cases.push_back({"OddBitCount", bits});
  AnsiString zero = ok;
  // Clearing all four bytes at offset 4 of the info header gives a width of 0.
  for (int i = 0; i < 4; ++i) zero[14 + 4 + i] = 0;
  cases.push_back({"ZeroWidth", zero});
  // An 8-bit picture whose pixel points past its two-entry palette.
  const std::string palette = std::string("\x00\x00\xFF\x00", 4) + std::string("\x00\xFF\x00\x00", 4);
  AnsiString index = MakeBmp(8, false, palette, std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8));
  // Offset 32 into the info header is the colour count, which keeps the palette at two entries, so
  // index 5 in the first pixel is out of range.
  index[14 + 32] = 2;  // two colours used
  cases.push_back({"IndexOutsidePalette", index});
  return cases;
}

class BadBmp : public ::testing::TestWithParam<TBadBmpCase> {};

TEST_P(BadBmp, IsRefusedAndLeavesTheBitmapAlone) {
  TBitmap b;
  // A known 1 x 1 red bitmap lets the test prove that a refused load changes neither the size nor
  // the pixels.
  b.SetSize(1, 1);
  b.GetCanvas()->SetPixels(0, 0, clRed);
  EXPECT_THROW(b.LoadFromBytes(GetParam().Bytes), EInvalidGraphic);
  EXPECT_EQ(b.GetWidth(), 1);
  EXPECT_EQ(b.GetCanvas()->GetPixels(0, 0), clRed);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BadBmp, ::testing::ValuesIn(BadBmpCases()),
                         CaseName);

TEST(BmpTest, FilesInThePrefix) {
  // TTempPrefix provides a scratch prefix where the drive C: path maps to the "drive_c" directory.
  // Its Exists method checks paths relative to that prefix.
  TTempPrefix prefix;
  TBitmap a;
  Paint(a);
  a.SaveToFile("C:\\pic.bmp");
  EXPECT_TRUE(prefix.Exists("drive_c/pic.bmp"));
  TBitmap b;
  // The file is found although the drive letter, name and extension are all written in different
  // case from the saved name.
  b.LoadFromFile("c:\\PIC.BMP");
  ExpectSamePixels(a, b);
  // A missing file raises EInOutError and leaves the previous picture in place.
  EXPECT_THROW(b.LoadFromFile("C:\\missing.bmp"), EInOutError);
  ExpectSamePixels(a, b);
  TPicture p;
  // TPicture loads the same file and reports the width of the picture it holds.
  p.LoadFromFile("C:\\pic.bmp");
  EXPECT_EQ(p.GetWidth(), 5);
}

}  // namespace
