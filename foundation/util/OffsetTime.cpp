#include "foundation/util/OffsetTime.h"

#include "foundation/util/Clock.h"
#include "foundation/util/Dates.h"

#include <ctime>

namespace zyl {

TDateTime UtcToLocal(TDateTime utc) {
  const TDateTimeParts p = DecodeDateTime(utc);
  std::tm parts{};
  parts.tm_year = p.Year - 1900;
  parts.tm_mon = p.Month - 1;
  parts.tm_mday = p.Day;
  parts.tm_hour = p.Hour;
  parts.tm_min = p.Minute;
  parts.tm_sec = p.Second;
  const std::time_t seconds = timegm(&parts);
  std::tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec > 59 ? 59 : local.tm_sec, p.Millisecond);
}

TDateTime LocalToUtc(TDateTime local) {
  return IncMinute(local, LocalTimeZoneBias(local));
}

TDateTime NowAtOffset(int offsetMinutes) {
  return IncMinute(LocalToUtc(Now()), offsetMinutes);
}

}  // namespace zyl
