/*
 * Reads the local time and the zone's standard offset from the system zone. GetLocalTime takes the
 * calendar time first and then the offset, and it never fails.
 */
#include <windows.h>

#include "platform/local_time.h"

namespace platform {

// Bias 300 and StandardBias 0 give (300 + 0) * 60 = 18000 seconds west.
int32_t GetStandardOffsetWest() {
  TIME_ZONE_INFORMATION zone;
  // A zone that cannot be read gives an offset of 0, the same as UTC.
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  // UTC = local standard time + bias + standard bias, in minutes.
  return (static_cast<int32_t>(zone.Bias) + static_cast<int32_t>(zone.StandardBias)) * 60;
}

bool GetLocalTime(LocalTime* out) {
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  out->year = now.wYear;
  out->month = now.wMonth;
  out->day = now.wDay;
  out->hour = now.wHour;
  out->minute = now.wMinute;
  out->second = now.wSecond;
  out->standard_offset_west = GetStandardOffsetWest();
  return true;
}

}  // namespace platform
