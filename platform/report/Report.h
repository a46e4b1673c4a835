#pragma once

// A small banded report engine: a report is a list of sections printed top to bottom on one page of
// fixed width; a section is either a band or a sub-detail (header bands, one detail band per record,
// summary bands). A band prints only when it is visible and its condition holds; its memos may grow with
// their text, and the band with them. Positions and sizes are in millimetres, font sizes in points.
// The page is drawn to PDF with cairo and its text laid out by pango (plain text, never markup).
// Elements, bands and sections live in deques: a reference returned by an add stays valid while more are
// added, so a form may keep one while it builds the rest.

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::report {

class ReportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Font {
  double size = 8;
  bool bold = false;
  bool italic = false;
};

enum class Align { Left, Center, Right };

// A grey bitmap: `pixels` holds width * height bytes, row by row, 0 black to 255 white.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

struct Element {
  enum class Kind { Label, Memo, Image, Line, Box };
  Kind kind = Kind::Label;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  // Label: one line, cut at its width. Memo: wrapped at its width, "\n" breaks lines.
  std::string text;
  Font font;
  Align align = Align::Left;
  // A memo whose height follows its text (and pushes its band down).
  bool grows = false;
  // Placed below the band's previous visible flowing element, `top` being the gap; a hidden one takes no
  // room, so the ones after it move up.
  bool flow = false;
  bool visible = true;
  Bitmap image;
};

struct Band {
  std::string name;
  double height = 0;
  std::deque<Element> elements;
  bool visible = true;
  // Printed only when it holds (when set).
  std::function<bool()> printIf;
  // Called before the band is measured: fills texts, hides elements.
  std::function<void(Band&)> beforePrint;
  // The band takes the height its growing memos need.
  bool grows = true;

  Element& Label(std::string name, double left, double top, double width, double height, std::string text = {},
                 Font font = {}, Align align = Align::Left);
  Element& Memo(std::string name, double left, double top, double width, double height, std::string text = {},
                Font font = {}, Align align = Align::Left);
  Element& Image(std::string name, double left, double top, double width, double height, Bitmap image = {});
  Element& Line(double left, double top, double width);
  // A frame drawn around the area (the boxed fields of the A4 forms).
  Element& Box(double left, double top, double width, double height);
  // The element of that name; ReportError when there is none.
  Element& operator[](const std::string& name);
};

struct SubDetail {
  std::string name;
  std::deque<Band> headers;
  // Called with the record's position before the detail bands of each record print.
  std::function<void(int)> onRecord;
  int records = 0;
  std::deque<Band> details;
  std::deque<Band> summaries;
};

// A band as printed: where it starts on the page and its final height.
struct PrintedBand {
  std::string name;
  double top = 0;
  double height = 0;
  std::vector<Element> elements;
};

struct Page {
  double width = 0;
  double height = 0;
  std::vector<PrintedBand> bands;
};

class Report {
public:
  double pageWidth = 74;
  double marginLeft = 0, marginTop = 2, marginRight = 0, marginBottom = 0;
  // The page's least height; it grows to the printed bands' heights plus `extraHeight`.
  double minPageHeight = 100;
  double extraHeight = 10;
  std::string fontFamily = "Liberation Sans";
  // Called once before the first band.
  std::function<void()> beforePrint;
  // With a page height the report is paged: a band that does not fit the rest of a page starts the next,
  // which begins with the page-header bands. "{pagina}" and "{paginas}" in texts become the page's number
  // and the count. 0: one page growing with its bands.
  double pageHeight = 0;
  std::deque<Band> pageHeaders;

  Band& AddBand(Band band);
  SubDetail& AddSubDetail(SubDetail subDetail);

  // Runs the conditions and handlers and places the printed bands.
  Page Prepare();
  // The prepared page as a one-page PDF document.
  std::string RenderPdf(const Page& page) const;
  std::string RenderPdf() { return RenderPdf(PreparePages()); }
  // The pages of a paged report (one page, as Prepare, when it is not).
  std::vector<Page> PreparePages();
  std::string RenderPdf(const std::vector<Page>& pages) const;

  // The height the text takes in millimetres at that width (a memo's wrap), with this report's font.
  double TextHeight(const std::string& text, const Font& font, double width, bool wrap) const;

private:
  struct Section {
    bool isSubDetail = false;
    Band band;
    SubDetail subDetail;
  };
  void Place(Page& page, Band band) const;
  // The band as it prints (top not set); false when it does not print.
  bool Measure(Band& band, PrintedBand& printed) const;
  void DrawPage(void* cairo, const Page& page) const;
  std::deque<Section> sections_;
};

// Millimetres to PDF points.
constexpr double MmToPt(double mm) {
  return mm * 72.0 / 25.4;
}

}  // namespace platform::report
