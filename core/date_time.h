// A calendar date and time of day with a time-zone offset, as PDF date
// strings carry them (D:YYYYMMDDHHmmSS followed by a zone such as +HH'mm').
// A plain value: no allocation, copying copies every field.
//
// The calendar is the Gregorian one for every year. A value is valid when its
// fields are in range (year 0-9999, month 1-12, day within its month, hour
// 0-23, minute and second 0-59, zone hours -23..23, zone minutes 0-59); the
// default value (all zero) is not, until it is set. Operations that would
// leave the range, or that start from an invalid value, answer false and
// change nothing.
#pragma once

#include <cstdint>

#include "core/string_view.h"

// The fields of a Windows SYSTEMTIME, in its order.
struct ZV_SystemTime {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

// Divisible by 400, or by 4 and not by 100 (the year as a signed 16-bit number).
bool ZV_IsLeapYear(int16_t year);
// 365 or 366.
int32_t ZV_DaysInYear(int16_t year);
// 28 to 31; 0 for a month outside 1-12.
int32_t ZV_DaysInMonth(int16_t year, int32_t month);
// zone hours * 3600 + zone minutes * 60, the minutes counted negative when the
// hours are negative (so minus zero hours with minutes counts as positive).
int32_t ZV_ZoneOffsetSeconds(int8_t zone_hours, uint8_t zone_minutes);

class CZV_DateTimeValue {
 public:
  static constexpr uint16_t kMaxYear = 9999;

  bool IsValid() const;

  // The current local time (daylight saving applied) with the zone's standard
  // offset: zone hours = -z / 3600 truncated, zone minutes = |z| mod 3600 / 60
  // for z the offset in seconds west of UTC. The zone setting is re-read each
  // time. False when the system gives no time.
  bool SetCurrent();
  // The date and time of the record, the zone as SetCurrent takes it. False
  // (unchanged) when a field is out of range.
  bool FromSystemTime(const ZV_SystemTime& time);
  // SetCurrent, then ParsePdfDate: fields the text does not give keep the
  // current values. False, with the value as it was, when the parse fails.
  bool FromPdfDate(CZV_String8View text);
  // Reads D:YYYYMMDDHHmmSS+HH'mm' leniently: the parse starts at the first
  // digit; the year takes up to four digits (fewer stop the parse after
  // reading it); month, day, hour, minute and second two digits each,
  // skipping other characters before and between them; then a zone after
  // '+' or '-' (anything else, such as Z, leaves it). Where the text ends
  // the later fields keep their values. The value read is stored only when
  // the whole of it is valid (the old day within the new month too); a field
  // outside its range or an invalid result gives false and leaves the value
  // as it was.
  bool ParsePdfDate(CZV_String8View text);

  // Moves by n days.
  bool AddDays(int16_t n);
  // Moves by n seconds (the arithmetic in 64 bits).
  bool AddSeconds(int32_t n);
  // The same instant with zone 0.
  bool ToUTC(CZV_DateTimeValue* result) const;
  // Whether this instant is the other's or later; false when either is invalid.
  bool IsNotBefore(const CZV_DateTimeValue& other) const;

  uint16_t year = 0;
  uint8_t month = 0;         // 1-12
  uint8_t day = 0;           // 1-31
  uint8_t hour = 0;          // 0-23
  uint8_t minute = 0;        // 0-59
  uint8_t second = 0;        // 0-59
  int8_t zone_hours = 0;     // hours east of UTC, negative west
  uint8_t zone_minutes = 0;  // minutes of the offset, the sign that of the hours

 private:
  void SetZone(int32_t offset_west);
};
