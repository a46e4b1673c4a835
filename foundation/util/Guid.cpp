/*
 * Builds 16-byte identifiers that sort by time and formats them as hexadecimal text. NewGuid joins
 * three parts: the current second, a shared process-wide counter and random bits from a
 * mutex-guarded generator. GuidToText only formats the bytes, and NewGuidText chains the two.
 */
#include "foundation/util/Guid.h"

#include "foundation/util/Clock.h"

#include <atomic>
#include <mutex>
#include <random>

namespace zyl {

namespace {

// Shared by all threads; only its low 12 bits are used, so the 4097th identifier in one second
// repeats the counter value 0.
std::atomic<std::uint32_t> guidCounter{0};

// Seeded from the operating system rather than the clock: two processes started in the same
// second must not produce the same random bits.
std::uint64_t RandomBits() {
  // mt19937_64 is not safe to call from several threads at once, so each draw is taken under the
  // lock.
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  return generator();
}

}  // namespace

TGuid NewGuid() {
  static const std::int64_t epochMs = DateTimeToMilliseconds(EncodeDate(1970, 1, 1));
  std::int64_t ms = DateTimeToMilliseconds(Now()) - epochMs;
  // Floor division, so times before 1970 still round down to whole seconds: -1500 ms gives
  // (-2499)/1000 = -2, not -1.
  std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  auto timestamp = static_cast<std::uint64_t>(seconds * 1000) & 0xFFFFFFFFFFFFull;
  // fetch_add hands each caller a distinct previous value; the mask keeps 12 bits.
  std::uint32_t counter = guidCounter.fetch_add(1) & 0xFFF;
  std::uint64_t random = RandomBits();

  TGuid guid{};
  for (int i = 0; i < 6; ++i) guid[i] = static_cast<std::uint8_t>(timestamp >> (8 * (5 - i)));
  // The high nibble 0x7 marks version 7, and the low nibble carries counter bits 8 to 11.
  guid[6] = static_cast<std::uint8_t>(0x70 | (counter >> 8));
  guid[7] = static_cast<std::uint8_t>(counter & 0xFF);
  // 0x80 sets the variant bits to 10, and the other six bits take random bits 56 to 61.
  guid[8] = static_cast<std::uint8_t>(0x80 | ((random >> 56) & 0x3F));
  // Bytes 9 to 15 take random bits 48 down to 0, so random bits 62 and 63 are never used.
  for (int i = 9; i < 16; ++i) guid[i] = static_cast<std::uint8_t>(random >> (8 * (15 - i)));
  return guid;
}

std::string GuidToText(const TGuid& guid) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[guid[i] >> 4];
    text += kHex[guid[i] & 0x0F];
  }
  return text;
}

std::string NewGuidText() {
  return GuidToText(NewGuid());
}

}  // namespace zyl
