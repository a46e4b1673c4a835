#include "platform/report/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace platform::report {

Bitmap QrCodeBitmap(const std::string& text) {
  std::string data = text;
  // A leading byte-order mark would be encoded as data and break the reader's URL.
  if (data.rfind("\xEF\xBB\xBF", 0) == 0) data.erase(0, 3);
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0,
                        QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) throw ReportError("QR code: the text does not fit a symbol");
  constexpr int kQuiet = 1;
  Bitmap bitmap;
  bitmap.width = bitmap.height = code->width + 2 * kQuiet;
  bitmap.pixels.assign(static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height), 255);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // The low bit of each module byte is its colour; the others are encoder bookkeeping.
      if (code->data[y * code->width + x] & 1)
        bitmap.pixels[static_cast<std::size_t>((y + kQuiet) * bitmap.width + x + kQuiet)] = 0;
    }
  }
  return bitmap;
}

}  // namespace platform::report
