/*
 * Renders a TReportDocument into an A4-landscape PDF with cairo and pango. WritePdfReport runs one
 * TPdfPainter twice over the same layout: a first pass with drawing off only measures text and
 * counts pages, and the second draws, so each page number line can show the total. Each page
 * starts with headings, conditions and the column header, rows flow down to the body bottom, and
 * the notes and closing blocks follow the last row. Blocks marked every-page are drawn at the foot
 * of each page instead.
 */
#include "tavo61s/ReportOutputs.h"

#include "platform/rtl/System.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A4 landscape, in points.
constexpr double PageWidth = 842, PageHeight = 595, Margin = 36;
constexpr double RowHeight = 15, CellPadding = 3, LineGap = 3;
// The CJK font first; fontconfig falls back along the list.
constexpr const char* FontFamily = "WenQuanYi Micro Hei, Noto Sans CJK SC, Noto Sans CJK, sans";

enum class TAlign { Left, Center, Right };

class TPdfPainter {
public:
  // Column widths are proportional shares of the 770-point printable width; for example widths 1
  // and 3 give 192.5 and 577.5 points. A zero total divides by one, so all-zero widths give
  // zero-width columns.
  TPdfPainter(const TReportDocument& doc, cairo_t* cr) : FDoc(doc), FCr(cr) {
    FLayout = pango_cairo_create_layout(cr);
    double total = 0;
    for (const TReportColumn& c : doc.Columns) total += c.Width;
    double x = Margin;
    for (const TReportColumn& c : doc.Columns) {
      const double w = (PageWidth - 2 * Margin) * c.Width / (total > 0 ? total : 1);
      FColumnX.push_back(x);
      FColumnW.push_back(w);
      x += w;
    }
  }
  // The layout created in the constructor is owned here, which is why copying is deleted: a copy
  // would unref it twice.
  ~TPdfPainter() { g_object_unref(FLayout); }
  TPdfPainter(const TPdfPainter&) = delete;
  TPdfPainter& operator=(const TPdfPainter&) = delete;

  // Lays the report out; draws only when drawing, so that a first pass counts the pages.
  int Run(bool drawing, int totalPages) {
    // Page state is reset so the same painter can run both passes.
    FDrawing = drawing;
    FTotalPages = totalPages;
    FPage = 0;
    StartPage();
    for (const TReportRow& row : FDoc.Rows) {
      // A row moves to a new page only if it would cross the body bottom; rows are never split.
      if (FY + RowHeight > BodyBottom()) NextPage();
      DrawRow(row);
    }
    // What closes the report: the notes, and the blocks not already on every page.
    const double closingHeight = ClosingHeight();
    // The closing part moves as a whole to a fresh page when it does not fit below the last row;
    // with nothing to close, no page is added.
    if (closingHeight > 0 && FY + LineGap * 2 + closingHeight > BodyBottom()) NextPage();
    FY += LineGap * 2;
    for (const std::string& n : FDoc.Notes) FY += Text(n, Margin, FY, PageWidth - 2 * Margin, 9, false, TAlign::Left);
    if (!FDoc.Footer.EveryPage) FY += Block(FDoc.Footer, FY);
    if (!FDoc.SignOff.EveryPage) FY += Block(FDoc.SignOff, FY);
    FinishPage();
    return FPage;
  }

private:
  double BlockHeight(const TReportBlock& b) const {
    if (b.Lines.empty()) return 0;
    // Side-by-side lines share one 13-point line, stacked lines take 13 points each, plus a gap;
    // three stacked lines give 42.
    return (b.SideBySide ? 1 : b.Lines.size()) * 13.0 + LineGap;
  }
  double EveryPageHeight() const {
    return (FDoc.Footer.EveryPage ? BlockHeight(FDoc.Footer) : 0) + (FDoc.SignOff.EveryPage ? BlockHeight(FDoc.SignOff) : 0);
  }
  double ClosingHeight() const {
    return FDoc.Notes.size() * 13.0 + (FDoc.Footer.EveryPage ? 0 : BlockHeight(FDoc.Footer)) +
           (FDoc.SignOff.EveryPage ? 0 : BlockHeight(FDoc.SignOff));
  }
  // Room below the rows: the page number line and the every-page blocks.
  double BodyBottom() const { return PageHeight - Margin - 14 - EveryPageHeight(); }

  void StartPage() {
    ++FPage;
    FY = Margin;
    FY += Text(FDoc.Company, Margin, FY, PageWidth - 2 * Margin, 14, true, TAlign::Center);
    FY += Text(FDoc.Title + " (" + FDoc.Layout + ")", Margin, FY, PageWidth - 2 * Margin, 12, true, TAlign::Center);
    std::string conditions;
    for (const auto& [title, value] : FDoc.Conditions) conditions += title + U8(u8"：") + value + "    ";
    FY += LineGap;
    // The print date goes in a 150-point box at the right without advancing FY, and the conditions
    // wrap in the width beside it, so both share the same band.
    Text(U8(u8"打印日期：") + FDoc.PrintDate, PageWidth - Margin - 150, FY, 150, 8, false, TAlign::Right);
    FY += Text(conditions, Margin, FY, PageWidth - 2 * Margin - 150, 8, false, TAlign::Left);
    FY += LineGap;
    DrawHeaderRow();
  }

  void FinishPage() {
    // The every-page blocks sit at the bottom, above the page number.
    double y = PageHeight - Margin - 14 - EveryPageHeight();
    if (FDoc.Footer.EveryPage) y += Block(FDoc.Footer, y);
    if (FDoc.SignOff.EveryPage) Block(FDoc.SignOff, y);
    // On the counting pass the total is still zero, which is harmless because nothing is drawn
    // then.
    Text(U8(u8"第 ") + std::to_string(FPage) + U8(u8" 页 / 共 ") + std::to_string(FTotalPages) + U8(u8" 页"), Margin,
         PageHeight - Margin - 12, PageWidth - 2 * Margin, 8, false, TAlign::Center);
    // Only the drawing pass emits pages, so the counting pass leaves the surface empty.
    if (FDrawing) cairo_show_page(FCr);
  }

  void NextPage() {
    FinishPage();
    StartPage();
  }

  void DrawHeaderRow() {
    if (FDrawing) {
      cairo_set_source_rgb(FCr, 0.91, 0.93, 0.96);
      cairo_rectangle(FCr, Margin, FY, PageWidth - 2 * Margin, RowHeight + 2);
      cairo_fill(FCr);
      cairo_set_source_rgb(FCr, 0, 0, 0);
    }
    for (size_t i = 0; i < FDoc.Columns.size(); ++i)
      Cell(FDoc.Columns[i].Title, i, FY + 1, true, TAlign::Center);
    FY += RowHeight + 2;
    Rule(FY, 0.8);
  }

  void DrawRow(const TReportRow& row) {
    const bool bold = row.Kind != TReportRowKind::Data;
    if (FDrawing && bold) {
      // Totals get a darker grey than subtotals.
      cairo_set_source_rgb(FCr, row.Kind == TReportRowKind::Total ? 0.88 : 0.95, 0.95, 0.95);
      cairo_rectangle(FCr, Margin, FY, PageWidth - 2 * Margin, RowHeight);
      cairo_fill(FCr);
      cairo_set_source_rgb(FCr, 0, 0, 0);
    }
    // Cells beyond the columns are dropped, and short rows leave trailing columns empty.
    for (size_t i = 0; i < row.Cells.size() && i < FDoc.Columns.size(); ++i)
      Cell(row.Cells[i], i, FY, bold, FDoc.Columns[i].Numeric ? TAlign::Right : TAlign::Left);
    FY += RowHeight;
    Rule(FY, bold ? 0.6 : 0.2);
  }

  // Cells are skipped when measuring because rows have a fixed height; text is cut with an
  // ellipsis instead of wrapping, and ellipsizing is switched off again because Text reuses the
  // same layout.
  void Cell(const std::string& text, size_t column, double y, bool bold, TAlign align) {
    if (!FDrawing) return;
    Prepare(text, FColumnW[column] - 2 * CellPadding, 8, bold, align);
    pango_layout_set_ellipsize(FLayout, PANGO_ELLIPSIZE_END);
    cairo_move_to(FCr, FColumnX[column] + CellPadding, y + 2);
    pango_cairo_show_layout(FCr, FLayout);
    pango_layout_set_ellipsize(FLayout, PANGO_ELLIPSIZE_NONE);
  }

  void Rule(double y, double width) {
    if (!FDrawing) return;
    cairo_set_line_width(FCr, width);
    cairo_move_to(FCr, Margin, y);
    cairo_line_to(FCr, PageWidth - Margin, y);
    cairo_stroke(FCr);
  }

  double Block(const TReportBlock& b, double y) {
    if (b.Lines.empty()) return 0;
    y += LineGap;
    // Side-by-side lines split the width evenly; three lines get about 256.67 points each.
    const double width = (PageWidth - 2 * Margin) / (b.SideBySide ? b.Lines.size() : 1);
    for (size_t i = 0; i < b.Lines.size(); ++i) {
      if (b.SideBySide)
        Text(b.Lines[i], Margin + i * width, y, width, 9, false, TAlign::Left);
      else
        y += Text(b.Lines[i], Margin, y, width, 9, false, TAlign::Left);
    }
    // Returns the estimated height rather than the measured one, so the layout matches the space
    // reserved by EveryPageHeight and ClosingHeight.
    return BlockHeight(b);
  }

  void Prepare(const std::string& text, double width, double size, bool bold, TAlign align) {
    PangoFontDescription* font = pango_font_description_from_string(FontFamily);
    // Pango sizes are in PANGO_SCALE units; an absolute size is taken in device units, which here
    // are points.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(FLayout, font);
    pango_font_description_free(font);
    pango_layout_set_width(FLayout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_alignment(FLayout, align == TAlign::Left    ? PANGO_ALIGN_LEFT
                                        : align == TAlign::Right ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_CENTER);
    pango_layout_set_text(FLayout, text.c_str(), static_cast<int>(text.size()));
  }

  // Draws wrapped text; answers its height.
  double Text(const std::string& text, double x, double y, double width, double size, bool bold, TAlign align) {
    Prepare(text, width, size, bold, align);
    int w = 0, h = 0;
    pango_layout_get_size(FLayout, &w, &h);
    if (FDrawing) {
      cairo_move_to(FCr, x, y);
      pango_cairo_show_layout(FCr, FLayout);
    }
    // Pango reports the height in scaled units; one point is added as spacing below the text.
    return static_cast<double>(h) / PANGO_SCALE + 1;
  }

  const TReportDocument& FDoc;
  cairo_t* FCr;
  PangoLayout* FLayout = nullptr;
  std::vector<double> FColumnX, FColumnW;
  bool FDrawing = false;
  int FPage = 0, FTotalPages = 0;
  double FY = 0;
};

}  // namespace

TPdfResult WritePdfReport(const TReportDocument& doc, const std::string& unixPath) {
  cairo_surface_t* surface = cairo_pdf_surface_create(unixPath.c_str(), PageWidth, PageHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw Exception("Cannot write the PDF report " + unixPath + ": " + why);
  }
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, (doc.Title + " (" + doc.Layout + ")").c_str());
  cairo_t* cr = cairo_create(surface);
  TPdfResult result;
  {
    TPdfPainter painter(doc, cr);
    // Both passes must lay out identically, or the page total printed on each page would not match
    // the pages drawn.
    const int pages = painter.Run(false, 0);
    result.Pages = painter.Run(true, pages);
  }
  cairo_destroy(cr);
  // Finishing writes out the PDF, and drawing errors only surface after it, so the status is read
  // after this call.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw Exception("Cannot write the PDF report " + unixPath + ": " + cairo_status_to_string(status));
  return result;
}
