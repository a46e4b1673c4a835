/*
 * Lays out banded reports in millimetres and draws them as PDF with cairo and pango. AddBand and
 * AddSubDetail queue sections in order. Prepare stacks their bands on one page that is as tall as
 * its content. PreparePages instead breaks them into fixed-height pages, repeats the page headers
 * and fills in the page-number placeholders. Measure runs a band's callbacks, grows memos, shifts
 * flowing elements and moves the visible elements into a PrintedBand. MakeLayout builds the same
 * pango layout both when text is measured on a scratch surface and when DrawPage draws it, so
 * measured heights match the printed ones.
 */
#include "platform/report/Report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform::report {

namespace {

// Cairo's units on a PDF surface are points; with pango at 72 dpi a font size in points is the same
// number of units, so measuring and drawing agree.
constexpr double kDpi = 72.0;

// There are 72 points and 25.4 mm to the inch, so 72 pt gives 25.4 mm.
double PtToMm(double pt) {
  return pt * 25.4 / 72.0;
}

struct CairoDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct GDeleter {
  void operator()(void* p) const { g_object_unref(p); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, GDeleter>;

// Invalid UTF-8 would make pango warn and drop the text.
std::string ValidUtf8(const std::string& text) {
  // GLib returns a newly allocated, valid copy, with invalid sequences replaced, and that copy
  // must be released with g_free.
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

LayoutPtr MakeLayout(cairo_t* cr, const std::string& family, const std::string& text, const Font& font,
                     double widthMm, bool wrap, Align align, double maxHeightMm = 0) {
  LayoutPtr layout(pango_cairo_create_layout(cr));
  PangoContext* context = pango_layout_get_context(layout.get());
  pango_cairo_context_set_resolution(context, kDpi);
  cairo_font_options_t* options = cairo_font_options_create();
  // With metric hinting and hint style off, glyph sizes on the 1×1 measuring surface match those
  // on the PDF surface.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // Without this call, the layout keeps the metrics it cached before the resolution and options
  // were changed.
  pango_layout_context_changed(layout.get());

  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  // Pango font sizes are in 1/PANGO_SCALE of a point.
  pango_font_description_set_size(description, static_cast<gint>(font.size * PANGO_SCALE));
  pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description);
  pango_font_description_free(description);

  const std::string valid = ValidUtf8(text);
  pango_layout_set_text(layout.get(), valid.c_str(), static_cast<int>(valid.size()));
  // A width of zero or less sets no width, so each paragraph lays out as one unbroken line.
  if (widthMm > 0) pango_layout_set_width(layout.get(), static_cast<int>(MmToPt(widthMm) * PANGO_SCALE));
  if (wrap) {
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  } else {
    // A label stays on one line, cut after the last word that fits its width.
    if (widthMm > 0) {
      // The layout is wrapped at the field width only to find where the first line ends. The text
      // is cut at that byte, and the width of -1 below removes the wrapping again.
      pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
      PangoLayoutLine* first = pango_layout_get_line_readonly(layout.get(), 0);
      const int end = first ? first->start_index + first->length : -1;
      // If the whole text already fits on the first line, it is left untouched.
      if (end >= 0 && static_cast<std::size_t>(end) < valid.size()) pango_layout_set_text(layout.get(), valid.c_str(), end);
    }
    pango_layout_set_width(layout.get(), -1);
  }
  if (wrap && maxHeightMm > 0) {
    // A memo that does not grow keeps only the lines that fit (at least the first): text hidden under a
    // clip, or behind an ellipsis, would still be in the document's text.
    const int limit = static_cast<int>(MmToPt(maxHeightMm) * PANGO_SCALE);
    PangoLayoutIter* iter = pango_layout_get_iter(layout.get());
    int end = -1;
    do {
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(iter, nullptr, &logical);
      if (end >= 0 && logical.y + logical.height > limit) break;
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      end = line->start_index + line->length;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    if (end >= 0 && static_cast<std::size_t>(end) < valid.size())
      pango_layout_set_text(layout.get(), valid.c_str(), end);
  }
  // Only wrapped text is aligned by pango. A label has no width, so DrawPage offsets it instead.
  if (wrap) {
    pango_layout_set_alignment(layout.get(), align == Align::Center  ? PANGO_ALIGN_CENTER
                                             : align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT);
  }
  return layout;
}

// A context for measuring only.
CairoPtr MeasuringContext(SurfacePtr& surface) {
  // A 1×1 alpha surface is the smallest surface cairo can make. Only font metrics are taken from
  // it.
  surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
  return CairoPtr(cairo_create(surface.get()));
}

}  // namespace

// The element is appended and a reference to it is returned, so the caller can set flow, grows or
// visible afterwards.
Element& Band::Label(std::string name, double left, double top, double width, double height, std::string text,
                     Font font, Align align) {
  Element e;
  e.kind = Element::Kind::Label;
  e.name = std::move(name);
  e.left = left, e.top = top, e.width = width, e.height = height;
  e.text = std::move(text);
  e.font = font;
  e.align = align;
  elements.push_back(std::move(e));
  return elements.back();
}

Element& Band::Memo(std::string name, double left, double top, double width, double height, std::string text,
                    Font font, Align align) {
  // A memo is a label that wraps and, by default, grows with its text.
  Element& e = Label(std::move(name), left, top, width, height, std::move(text), font, align);
  e.kind = Element::Kind::Memo;
  e.grows = true;
  return e;
}

Element& Band::Image(std::string name, double left, double top, double width, double height, Bitmap image) {
  Element e;
  e.kind = Element::Kind::Image;
  e.name = std::move(name);
  e.left = left, e.top = top, e.width = width, e.height = height;
  e.image = std::move(image);
  elements.push_back(std::move(e));
  return elements.back();
}

Element& Band::Line(double left, double top, double width) {
  Element e;
  e.kind = Element::Kind::Line;
  // A line gets a fixed nominal height of 0.3 mm. The stroke itself is drawn 0.2 mm wide.
  e.left = left, e.top = top, e.width = width, e.height = 0.3;
  elements.push_back(std::move(e));
  return elements.back();
}

Element& Band::Box(double left, double top, double width, double height) {
  Element e;
  e.kind = Element::Kind::Box;
  e.left = left, e.top = top, e.width = width, e.height = height;
  elements.push_back(std::move(e));
  return elements.back();
}

// The first element with that name wins. If there is none, a ReportError names both the band and
// the element.
Element& Band::operator[](const std::string& elementName) {
  for (auto& e : elements) {
    if (e.name == elementName) return e;
  }
  throw ReportError("band " + name + " has no element " + elementName);
}

Band& Report::AddBand(Band band) {
  Section section;
  section.band = std::move(band);
  sections_.push_back(std::move(section));
  return sections_.back().band;
}

SubDetail& Report::AddSubDetail(SubDetail subDetail) {
  Section section;
  section.isSubDetail = true;
  section.subDetail = std::move(subDetail);
  sections_.push_back(std::move(section));
  return sections_.back().subDetail;
}

// The width is in millimetres, and 0 means unbounded. The result is the layout's logical height
// converted back to millimetres.
double Report::TextHeight(const std::string& text, const Font& font, double width, bool wrap) const {
  SurfacePtr surface;
  CairoPtr cr = MeasuringContext(surface);
  LayoutPtr layout = MakeLayout(cr.get(), fontFamily, text, font, width, wrap, Align::Left);
  int w = 0, h = 0;
  pango_layout_get_size(layout.get(), &w, &h);
  return PtToMm(static_cast<double>(h) / PANGO_SCALE);
}

// Runs beforePrint first, so it can change the band's text or visibility before the checks. It
// answers false, and fills nothing in, when the band is hidden or printIf says no.
bool Report::Measure(Band& band, PrintedBand& printed) const {
  if (band.beforePrint) band.beforePrint(band);
  if (!band.visible || (band.printIf && !band.printIf())) return false;
  double height = band.height;
  double flowBottom = -1;
  for (auto& e : band.elements) {
    if (!e.visible) continue;
    // A memo grows only when both the band and the memo allow it, and it never shrinks below its
    // designed height.
    if (band.grows && e.kind == Element::Kind::Memo && e.grows)
      e.height = std::max(e.height, TextHeight(e.text, e.font, e.width, true));
    // Each flowing element after the first is pushed down by the bottom of the previous one. For
    // example, A at top 0 with height 5 leaves 5, so B at top 1 moves to 6.
    if (e.flow) {
      if (flowBottom >= 0) e.top += flowBottom;
      flowBottom = e.top + e.height;
    }
    // Only flowing or growing elements can stretch the band. Any other element keeps the designed
    // band height, even if it reaches past it.
    if (band.grows && (e.flow || e.grows)) height = std::max(height, e.top + e.height);
  }
  printed.name = band.name;
  printed.height = height;
  for (auto& e : band.elements) {
    // The elements are moved out of the band; the band is not used after this.
    if (e.visible) printed.elements.push_back(std::move(e));
  }
  return true;
}

// The band arrives by value, so changes made by Measure and its callbacks never alter the stored
// section. Each preparation therefore starts again from the designed band.
void Report::Place(Page& page, Band band) const {
  PrintedBand printed;
  if (!Measure(band, printed)) return;
  // Each band starts where the previous one ends, and the first band starts at marginTop.
  printed.top = page.bands.empty() ? marginTop : page.bands.back().top + page.bands.back().height;
  page.bands.push_back(std::move(printed));
}

Page Report::Prepare() {
  if (beforePrint) beforePrint();
  Page page;
  page.width = pageWidth;
  for (auto& section : sections_) {
    if (!section.isSubDetail) {
      Place(page, section.band);
      continue;
    }
    SubDetail& sub = section.subDetail;
    for (const auto& band : sub.headers) Place(page, band);
    // For each record, onRecord runs before that record's detail bands. With 0 records, only the
    // headers and summaries print.
    for (int record = 0; record < sub.records; ++record) {
      if (sub.onRecord) sub.onRecord(record);
      for (const auto& band : sub.details) Place(page, band);
    }
    for (const auto& band : sub.summaries) Place(page, band);
  }
  double bands = 0;
  for (const auto& band : page.bands) bands += band.height;
  // The band heights are summed, rounded to whole millimetres, and extraHeight is added, with a
  // floor of minPageHeight. For example, 12.4 + 30.3 rounds to 43; with an extra 5 that gives 48,
  // and a minimum of 60 yields 60.
  page.height = std::max(minPageHeight, std::round(bands) + extraHeight);
  return page;
}

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again, and the loop always ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::vector<Page> Report::PreparePages() {
  // Without a page height, the report is one page as tall as its content.
  if (pageHeight <= 0) return {Prepare()};
  if (beforePrint) beforePrint();
  std::vector<Page> pages;
  const double bottom = pageHeight - marginBottom;
  // Bands placed on the current page besides its headers: a band taller than a page still prints, alone.
  bool empty = true;
  const auto startPage = [&] {
    Page page;
    page.width = pageWidth;
    page.height = pageHeight;
    pages.push_back(std::move(page));
    empty = true;
    // Page headers are repeated from the second page on. The first page gets none from here.
    if (pages.size() > 1) {
      for (Band header : pageHeaders) {
        PrintedBand printed;
        if (!Measure(header, printed)) continue;
        Page& current = pages.back();
        printed.top = current.bands.empty() ? marginTop : current.bands.back().top + current.bands.back().height;
        current.bands.push_back(std::move(printed));
      }
    }
  };
  const auto place = [&](Band band) {
    PrintedBand printed;
    if (!Measure(band, printed)) return;
    // The pointer is taken again after startPage, because adding a page can reallocate pages and
    // leave the old pointer dangling.
    Page* current = &pages.back();
    double top = current->bands.empty() ? marginTop : current->bands.back().top + current->bands.back().height;
    // A break happens only when the page already holds a non-header band. A band taller than a
    // whole page therefore lands alone on a fresh page and overflows it.
    if (!empty && top + printed.height > bottom) {
      startPage();
      current = &pages.back();
      top = current->bands.empty() ? marginTop : current->bands.back().top + current->bands.back().height;
    }
    printed.top = top;
    current->bands.push_back(std::move(printed));
    empty = false;
  };
  startPage();
  for (auto& section : sections_) {
    if (!section.isSubDetail) {
      place(section.band);
      continue;
    }
    SubDetail& sub = section.subDetail;
    for (const auto& band : sub.headers) place(band);
    for (int record = 0; record < sub.records; ++record) {
      if (sub.onRecord) sub.onRecord(record);
      for (const auto& band : sub.details) place(band);
    }
    for (const auto& band : sub.summaries) place(band);
  }
  // Placeholders are replaced only after every page exists, so the total is known. With 3 pages,
  // "{pagina}/{paginas}" on page 2 becomes "2/3". Heights were measured with the placeholder text
  // still in place.
  const std::string count = std::to_string(pages.size());
  for (std::size_t n = 0; n < pages.size(); ++n) {
    for (auto& band : pages[n].bands) {
      for (auto& e : band.elements) {
        ReplaceAll(e.text, "{pagina}", std::to_string(n + 1));
        ReplaceAll(e.text, "{paginas}", count);
      }
    }
  }
  return pages;
}

namespace {

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void DrawImage(cairo_t* cr, const Bitmap& image, double x, double y, double width, double height) {
  // An empty bitmap, or one whose pixel count does not equal width×height, draws nothing.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return;
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height));
  // cairo needs a flush before its memory is written directly, and mark_dirty after, so the new
  // pixels are used.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int row = 0; row < image.height; ++row) {
    auto* line = reinterpret_cast<uint32_t*>(data + row * stride);
    for (int col = 0; col < image.width; ++col) {
      const uint32_t v = image.pixels[static_cast<std::size_t>(row * image.width + col)];
      // The grey byte is copied into red, green and blue; for example, 128 becomes 0x808080.
      line[col] = (v << 16) | (v << 8) | v;
    }
  }
  cairo_surface_mark_dirty(surface.get());
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // The scale maps the bitmap onto the element's box. For example, a 60-pixel barcode row drawn 30
  // pt wide becomes 0.5 pt per module.
  cairo_scale(cr, width / image.width, height / image.height);
  cairo_set_source_surface(cr, surface.get(), 0, 0);
  // One module stays a sharp square however far it is scaled.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, image.width, image.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

std::string Report::RenderPdf(const Page& page) const {
  return RenderPdf(std::vector<Page>{page});
}

std::string Report::RenderPdf(const std::vector<Page>& pages) const {
  if (pages.empty()) throw ReportError("PDF: no page");
  std::string pdf;
  // The stream starts at the first page's size. Each page then sets its own size before it is
  // drawn.
  SurfacePtr surface(cairo_pdf_surface_create_for_stream(AppendToString, &pdf, MmToPt(pages.front().width),
                                                         MmToPt(pages.front().height)));
  CairoPtr cr(cairo_create(surface.get()));
  for (const auto& page : pages) {
    cairo_pdf_surface_set_size(surface.get(), MmToPt(page.width), MmToPt(page.height));
    DrawPage(cr.get(), page);
    cairo_show_page(cr.get());
  }
  // The context is released before finish. Finishing writes the rest of the PDF into pdf through
  // AppendToString, and a failure only shows up in the status afterwards.
  cr.reset();
  cairo_surface_finish(surface.get());
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ReportError(std::string("PDF: ") + cairo_status_to_string(cairo_surface_status(surface.get())));
  surface.reset();
  return pdf;
}

void Report::DrawPage(void* cairo, const Page& page) const {
  auto* context = static_cast<cairo_t*>(cairo);
  const double contentWidth = page.width - marginLeft - marginRight;
  for (const auto& band : page.bands) {
    for (const auto& e : band.elements) {
      const double x = MmToPt(marginLeft + e.left);
      const double y = MmToPt(band.top + e.top);
      // An element with a width of zero or less runs from its left edge to the right margin.
      const double width = e.width > 0 ? e.width : contentWidth - e.left;
      cairo_save(context);
      cairo_set_source_rgb(context, 0, 0, 0);
      switch (e.kind) {
        case Element::Kind::Line:
          cairo_set_line_width(context, MmToPt(0.2));
          cairo_move_to(context, x, y);
          cairo_line_to(context, x + MmToPt(width), y);
          cairo_stroke(context);
          break;
        case Element::Kind::Box:
          cairo_set_line_width(context, MmToPt(0.2));
          cairo_rectangle(context, x, y, MmToPt(width), MmToPt(e.height));
          cairo_stroke(context);
          break;
        case Element::Kind::Image:
          DrawImage(context, e.image, x, y, MmToPt(width), MmToPt(e.height));
          break;
        case Element::Kind::Label:
        case Element::Kind::Memo: {
          const bool wrap = e.kind == Element::Kind::Memo;
          // Text that does not grow gets at least the room down to the band's bottom. That height
          // also caps the lines a memo keeps.
          const double height = e.grows ? e.height : std::max(e.height, band.height - e.top);
          LayoutPtr layout =
              MakeLayout(context, fontFamily, e.text, e.font, width, wrap, e.align, e.grows ? 0 : height);
          double offset = 0;
          if (!wrap && e.align != Align::Left) {
            int w = 0, h = 0;
            pango_layout_get_size(layout.get(), &w, &h);
            // The offset is computed here because labels have no layout width. For example, a 40
            // pt field holding 30 pt of text gets 5 pt when centred and 10 pt when right-aligned.
            // Text wider than the field gets 0.
            const double free = MmToPt(width) - static_cast<double>(w) / PANGO_SCALE;
            offset = std::max(0.0, e.align == Align::Center ? free / 2 : free);
          }
          // Drawing is clipped to the element's box, with half a point of slack below it.
          cairo_rectangle(context, x, y, MmToPt(width), MmToPt(height) + 0.5);
          cairo_clip(context);
          cairo_move_to(context, x + offset, y);
          pango_cairo_show_layout(context, layout.get());
          break;
        }
      }
      cairo_restore(context);
    }
  }
}

}  // namespace platform::report
