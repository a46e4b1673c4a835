#pragma once

// Images the forms draw besides text: Code 128 barcodes (set C, digits in pairs, as the fiscal documents'
// access keys print) and PNG files (logos) as grey bitmaps.

#include "platform/report/Report.h"

#include <string>

namespace platform::report {

// The digits as a Code 128 set C symbol with its check character and a quiet zone of ten modules each
// side; one row, one pixel per module (the report stretches it). ReportError for an odd count or a
// character that is not a digit.
Bitmap Code128CBitmap(const std::string& digits);

// The PNG file as a grey bitmap (transparent pixels white). ReportError when it cannot be read.
Bitmap PngBitmap(const std::string& path);

}  // namespace platform::report
