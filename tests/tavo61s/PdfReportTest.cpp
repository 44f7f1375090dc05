// The report's PDF read back with poppler's tools: its pages, header, dates, footer and
// sign-off; and the first page rendered as a picture.
#include "tavo61s/ReportOutputs.h"
#include "tavo61s/Tavo61SvrCtrl.h"

#include "Tavo61Fixture.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A command's standard output.
std::string Output(const std::string& command) {
  // Answers whatever the command printed. It answers empty when popen fails, and pclose's exit
  // status is dropped, so a missing tool shows up as empty text rather than as an error.
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  pclose(pipe);
  return out;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes after each match, so overlapping matches are not counted: "aa" occurs once
  // in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ReportOutputsTest : public Tavo61Fixture {
protected:
  // Runs a detail report over every line; answers the PDF's text, pages split by form feed.
  std::vector<std::string> Pages(const TTavo61Conditions& c, const char* request) {
    TTavo61SvrController controller;
    // A fixed today keeps the print date and the request-based file names independent of the
    // clock.
    controller.Today = EncodeDate(2026, 12, 11);
    controller.Run(Params(c, request, "202612110001", 1));
    // The file name is the program id, the request number, the sub number, and then A for a
    // summary or B for a detail report.
    Pdf = ReportFile("TAVO61" + std::string(request) + "202612110001" + (c.Summary ? "A" : "B") + ".pdf");
    // -layout keeps the columns in place, and "-" sends the text to standard output.
    const std::string text = Output("pdftotext -layout '" + Pdf + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    // A page is the text before each form feed; anything after the last form feed is dropped.
    for (size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
      pages.push_back(text.substr(start, ff - start));
      start = ff + 1;
    }
    return pages;
  }
  std::string Pdf;
};

TEST_F(ReportOutputsTest, TheDetailPdfHasPagesWithHeaderNumbersAndTheFooterAtTheEnd) {
  TTavo61Conditions c;
  c.DateType = 5;  // Republic-of-China years, three digits
  const std::vector<std::string> pages = Pages(c, "20261211000001");
  ASSERT_GT(pages.size(), 20u);  // every line of the demo company
  // pdfinfo's page count must equal the number of pages split out above, which ties the split to
  // the PDF itself.
  EXPECT_THAT(Output("pdfinfo '" + Pdf + "'"), ::testing::ContainsRegex("Pages: +" + std::to_string(pages.size()) + "\n"));
  const std::string total = std::to_string(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"凯维特示范公司")));
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"物料领用调拨建议表 (明细)")));
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"选择打印：全部")));
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"打印日期：115/12/11")));
    // Each page number comes from the loop index plus one, and the total from the number of pages
    // split out.
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"第 ") + std::to_string(i + 1) + U8(u8" 页 / 共 ") + total + U8(u8" 页")));
    EXPECT_THAT(pages[i], HasSubstr(U8(u8"建议调拨量")));
    // Neither every-page flag is set here, so every page but the last must lack the footer text
    // and the third sign-off label.
    if (i + 1 < pages.size()) {
      EXPECT_THAT(pages[i], Not(HasSubstr(U8(u8"本表仅供内部使用"))));
      EXPECT_THAT(pages[i], Not(HasSubstr(U8(u8"核准："))));
    }
  }
  // Requisition dates print in the display type; the blocks and the total close the report.
  EXPECT_THAT(pages[0], HasSubstr(U8(u8"115/08/")));
  // Only the last page carries the total, the footer and the sign-off.
  EXPECT_THAT(pages.back(), HasSubstr(U8(u8"合计")));
  EXPECT_THAT(pages.back(), HasSubstr(U8(u8"本表仅供内部使用")));
  EXPECT_THAT(pages.back(), HasSubstr(U8(u8"核准：")));
}

TEST_F(ReportOutputsTest, EveryPageFlagsPutTheFooterAndSignOffOnEachPage) {
  TTavo61Conditions c;
  c.Factory = "F01";
  c.FooterEveryPage = true;
  c.SignOffEveryPage = true;
  c.DateType = 2;
  const std::vector<std::string> pages = Pages(c, "20261211000002");
  ASSERT_GT(pages.size(), 2u);
  for (const std::string& page : pages) {
    // Exactly one footer and one second sign-off label per page, so the flags neither drop them
    // nor print them twice.
    EXPECT_EQ(Occurrences(page, U8(u8"本表仅供内部使用")), 1);
    EXPECT_EQ(Occurrences(page, U8(u8"审核：")), 1);
    EXPECT_THAT(page, HasSubstr(U8(u8"打印日期：12/11/2026")));
  }
}

TEST_F(ReportOutputsTest, TheSummaryPdfAndItsFirstPageAsAPicture) {
  TTavo61Conditions c;
  c.Summary = true;
  c.Factory = "F02";
  const std::vector<std::string> pages = Pages(c, "20261211000003");
  ASSERT_GE(pages.size(), 1u);
  EXPECT_THAT(pages[0], HasSubstr(U8(u8"物料领用调拨建议表 (汇总)")));
  EXPECT_THAT(pages[0], HasSubstr(U8(u8"转出库库存")));
  EXPECT_THAT(pages[0], HasSubstr("W201"));
  EXPECT_THAT(pages[0], HasSubstr(U8(u8"选择工厂：F02")));

  // A picture of the first page: mostly white paper with dark text on it.
  const std::string png = Prefix.Path("page1");
  // Renders only page 1, in grey at 40 dpi. pdftoppm adds its own page suffix and .pgm extension
  // to the given root, which is why the folder is searched for the file below.
  Output("pdftoppm -r 40 -f 1 -l 1 -gray '" + Pdf + "' '" + png + "'");
  std::string pgm;
  for (const auto& entry : std::filesystem::directory_iterator(Prefix.Dir()))
    if (entry.path().filename().string().starts_with("page1")) pgm = entry.path().string();
  ASSERT_FALSE(pgm.empty());
  FILE* f = fopen(pgm.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int width = 0, height = 0, maxValue = 0;
  // Reads the binary PGM header. The single fgetc then skips the one whitespace byte that ends the
  // header, before the pixel data starts.
  ASSERT_EQ(fscanf(f, "P5 %d %d %d", &width, &height, &maxValue), 3);
  fgetc(f);
  // One byte per pixel, which holds while maxValue is at most 255.
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
  ASSERT_EQ(fread(pixels.data(), 1, pixels.size(), f), pixels.size());
  fclose(f);
  EXPECT_GT(width, height);  // landscape
  size_t dark = 0;
  // A pixel counts as dark below half of 255.
  for (unsigned char p : pixels) dark += p < 128;
  // Dark pixels must make up between 0.5% and 25% of the image; for example, a 440 by 311 image
  // has 136840 pixels, so it needs more than 684 and fewer than 34210 dark ones.
  EXPECT_GT(dark, pixels.size() / 200);
  EXPECT_LT(dark, pixels.size() / 4);
}

}  // namespace
