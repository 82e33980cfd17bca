// The current local time and the time-zone setting of the process: the
// POSIX zone (TZ, through tzset and localtime_r) here, the system's zone on
// Windows.
#pragma once

#include <cstdint>

namespace platform {

struct LocalTime {
  int year;    // e.g. 2024
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59 (60 for a leap second where the system reports one)
  // The zone's standard offset in seconds west of UTC; daylight saving does
  // not enter it.
  int32_t standard_offset_west;
};

// Re-reads the zone setting, then breaks the current time into local calendar
// time with daylight saving applied. False when the system cannot.
bool GetLocalTime(LocalTime* out);

// Re-reads the zone setting: its standard offset in seconds west of UTC.
int32_t GetStandardOffsetWest();

}  // namespace platform
