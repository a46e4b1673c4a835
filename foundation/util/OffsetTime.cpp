#include "foundation/util/OffsetTime.h"

#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"

#include <ctime>

namespace zyl {

TDateTime UtcToLocal(TDateTime utc) {
  static const int64_t unixEpoch = DateTimeToMilliseconds(EncodeDateTime(1970, 1, 1, 0, 0, 0));
  const int64_t milliseconds = DateTimeToMilliseconds(utc) - unixEpoch;
  const int64_t rest = ((milliseconds % 1000) + 1000) % 1000;
  const std::time_t seconds = static_cast<std::time_t>((milliseconds - rest) / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(rest));
}

TDateTime LocalToUtc(TDateTime local) {
  return IncMinute(local, LocalTimeZoneBias(local));
}

TDateTime NowAtOffset(int offsetMinutes) {
  return IncMinute(LocalToUtc(Now()), offsetMinutes);
}

}  // namespace zyl
