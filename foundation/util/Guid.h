#pragma once

// Time-ordered identifiers in the layout of a version-7 UUID: 48-bit timestamp (whole seconds of
// the process clock's local time read as UTC, times 1000), version 7, a 12-bit per-process counter,
// variant 10, 62 random bits. Identifiers made in the same second sort in creation order while the
// counter does not wrap.

#include <array>
#include <cstdint>
#include <string>

namespace zyl {

using TGuid = std::array<std::uint8_t, 16>;

TGuid NewGuid();
// NewGuid in the 8-4-4-4-12 upper-case hexadecimal form, without braces (36 characters).
std::string NewGuidText();
std::string GuidToText(const TGuid& guid);

}  // namespace zyl
