/*
 * Reads the local time through the C library; tzset runs on every call, so a changed TZ takes
 * effect, and it also sets the timezone value read for the standard offset.
 */
#include <ctime>

#include "platform/local_time.h"

namespace platform {

bool GetLocalTime(LocalTime* out) {
  tzset();
  const time_t now = time(nullptr);
  struct tm local;
  if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local)) return false;
  // tm counts years from 1900 and months from 0, so a tm_year of 124 and tm_mon of 0 give January
  // 2024.
  out->year = local.tm_year + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  out->second = local.tm_sec;
  out->standard_offset_west = static_cast<int32_t>(timezone);
  return true;
}

int32_t GetStandardOffsetWest() {
  tzset();
  return static_cast<int32_t>(timezone);
}

}  // namespace platform
