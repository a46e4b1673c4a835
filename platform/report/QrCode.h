#pragma once

// QR code images: the text as UTF-8 bytes (no byte-order mark) in byte mode, one pixel per module,
// black for dark modules, with a quiet zone of one module around the symbol.

#include "platform/report/Report.h"

#include <string>

namespace platform::report {

// ReportError when the text does not fit a QR symbol.
Bitmap QrCodeBitmap(const std::string& text);

}  // namespace platform::report
