/*
 * Turns data into grey bitmaps that a report can draw, one byte per pixel in row order, where 0 is
 * black and 255 is white. Code128CBitmap checks the digits and joins module-width patterns into a
 * single row: a quiet zone, the start symbol, one symbol per digit pair, the check symbol, the
 * stop pattern and a second quiet zone. PngBitmap reads the file with cairo and paints it over
 * white on an opaque surface. It then turns each pixel into a weighted grey level. Neither
 * function keeps any state between calls.
 */
#include "platform/report/Barcode.h"

#include <cairo.h>

#include <array>
#include <memory>

namespace platform::report {

namespace {

// Bar and space widths of the 106 Code 128 symbols (values 0 to 105); the stop symbol has seven.
constexpr std::array<const char*, 106> kPatterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStop = "2331112";
constexpr int kStartC = 105;
// The width of the white margin on each side, in modules, which is also pixels here.
constexpr int kQuiet = 10;

// Each digit of the widths string is a run length, and the runs alternate bar and space, starting
// with a bar. For example, "213" appends 2 black pixels, then 1 white pixel, then 3 black pixels.
void Append(std::vector<uint8_t>& row, const char* widths) {
  bool bar = true;
  for (const char* w = widths; *w; ++w, bar = !bar) row.insert(row.end(), static_cast<std::size_t>(*w - '0'), bar ? 0 : 255);
}

}  // namespace

Bitmap Code128CBitmap(const std::string& digits) {
  // Set C packs two digits into each symbol, so an empty string or an odd count of digits has no
  // encoding.
  if (digits.empty() || digits.size() % 2 != 0) throw ReportError("Code 128 C: an even count of digits is needed");
  for (char c : digits) {
    if (c < '0' || c > '9') throw ReportError("Code 128 C: only digits");
  }
  std::vector<uint8_t> row(kQuiet, 255);
  Append(row, kPatterns[kStartC]);
  // The start symbol's value begins the checksum with weight 1. Each pair's value is then added,
  // weighted by its position. For "1234", the sum is 105 + 12×1 + 34×2 = 185, and 185 % 103 = 82,
  // so pattern 82 becomes the check symbol.
  int sum = kStartC;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    // Each pair, 00 to 99, is its own symbol value and indexes kPatterns directly.
    const int value = (digits[i] - '0') * 10 + (digits[i + 1] - '0');
    sum += value * static_cast<int>(i / 2 + 1);
    Append(row, kPatterns[static_cast<std::size_t>(value)]);
  }
  Append(row, kPatterns[static_cast<std::size_t>(sum % 103)]);
  Append(row, kStop);
  row.insert(row.end(), kQuiet, 255);
  Bitmap bitmap;
  // The row covers every module of both quiet zones and the symbols. Its height of one pixel is
  // stretched when the report draws it.
  bitmap.width = static_cast<int>(row.size());
  bitmap.height = 1;
  bitmap.pixels = std::move(row);
  return bitmap;
}

Bitmap PngBitmap(const std::string& path) {
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  // A PNG that cannot be read still yields a surface object, but in an error state, so its status
  // is checked before the surface is used.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw ReportError("Imagem " + path + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
  // Drawn on white so transparency reads as paper.
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> flat(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  cairo_t* cr = cairo_create(flat.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, surface.get(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The surface is flushed so the painting is finished before its memory is read directly.
  cairo_surface_flush(flat.get());
  const unsigned char* data = cairo_image_surface_get_data(flat.get());
  const int stride = cairo_image_surface_get_stride(flat.get());
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // In RGB24, each pixel is a 32-bit word with red in bits 16–23, green in bits 8–15 and blue in
    // bits 0–7. Rows begin stride bytes apart, and the stride can be more than width×4.
    const auto* line = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = line[x];
      // The weights 30, 59 and 11 add up to 100, so white stays 255 and black stays 0. Pure red
      // (255, 0, 0) becomes 76.
      const uint32_t grey = (((p >> 16) & 0xff) * 30 + ((p >> 8) & 0xff) * 59 + (p & 0xff) * 11) / 100;
      bitmap.pixels.push_back(static_cast<uint8_t>(grey));
    }
  }
  return bitmap;
}

}  // namespace platform::report
