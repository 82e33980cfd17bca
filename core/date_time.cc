#include "core/date_time.h"

#include "platform/local_time.h"

bool ZV_IsLeapYear(int16_t year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int32_t ZV_DaysInYear(int16_t year) { return ZV_IsLeapYear(year) ? 366 : 365; }

int32_t ZV_DaysInMonth(int16_t year, int32_t month) {
  switch (month) {
    case 2:
      return ZV_IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      return 0;
  }
}

int32_t ZV_ZoneOffsetSeconds(int8_t zone_hours, uint8_t zone_minutes) {
  const int32_t minutes = zone_hours < 0 ? -static_cast<int32_t>(zone_minutes) : zone_minutes;
  return zone_hours * 3600 + minutes * 60;
}

namespace {

int32_t DaysIn(int32_t year, int32_t month) { return ZV_DaysInMonth(static_cast<int16_t>(year), month); }
int32_t YearLength(int32_t year) { return ZV_DaysInYear(static_cast<int16_t>(year)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Up to `most` digits from *i, ending at the first other character; their
// value, the count in *digits.
int32_t ReadDigits(const char* s, int32_t length, int32_t* i, int32_t most, int32_t* digits) {
  int32_t value = 0;
  *digits = 0;
  while (*i < length && *digits < most && IsDigit(s[*i])) {
    value = value * 10 + (s[(*i)++] - '0');
    ++*digits;
  }
  return value;
}

}  // namespace

bool CZV_DateTimeValue::IsValid() const {
  return year <= kMaxYear && month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(year, month) && hour <= 23 &&
         minute <= 59 && second <= 59 && zone_hours >= -23 && zone_hours <= 23 && zone_minutes <= 59;
}

void CZV_DateTimeValue::SetZone(int32_t offset_west) {
  zone_hours = static_cast<int8_t>(-offset_west / 3600);
  const int32_t magnitude = offset_west < 0 ? -offset_west : offset_west;
  zone_minutes = static_cast<uint8_t>(magnitude % 3600 / 60);
}

bool CZV_DateTimeValue::SetCurrent() {
  platform::LocalTime now;
  if (!platform::GetLocalTime(&now)) return false;
  year = static_cast<uint16_t>(now.year);
  month = static_cast<uint8_t>(now.month);
  day = static_cast<uint8_t>(now.day);
  hour = static_cast<uint8_t>(now.hour);
  minute = static_cast<uint8_t>(now.minute);
  second = static_cast<uint8_t>(now.second > 59 ? 59 : now.second);  // a leap second
  SetZone(now.standard_offset_west);
  return true;
}

bool CZV_DateTimeValue::FromSystemTime(const ZV_SystemTime& time) {
  CZV_DateTimeValue value;
  value.year = time.wYear;
  value.month = static_cast<uint8_t>(time.wMonth > 255 ? 0 : time.wMonth);
  value.day = static_cast<uint8_t>(time.wDay > 255 ? 0 : time.wDay);
  value.hour = static_cast<uint8_t>(time.wHour > 255 ? 255 : time.wHour);
  value.minute = static_cast<uint8_t>(time.wMinute > 255 ? 255 : time.wMinute);
  value.second = static_cast<uint8_t>(time.wSecond > 255 ? 255 : time.wSecond);
  value.SetZone(platform::GetStandardOffsetWest());
  if (!value.IsValid()) return false;
  *this = value;
  return true;
}

bool CZV_DateTimeValue::FromPdfDate(CZV_String8View text) {
  CZV_DateTimeValue value = *this;
  value.SetCurrent();
  if (!value.ParsePdfDate(text)) return false;
  *this = value;
  return true;
}

bool CZV_DateTimeValue::ParsePdfDate(CZV_String8View text) {
  // The fields go into a copy, which is stored only when the whole of it is
  // valid: a month whose length the old day passes (D:202402 on 31 January)
  // or a field out of range leaves this value as it was.
  CZV_DateTimeValue v = *this;
  const auto store = [this, &v] {
    if (!v.IsValid()) return false;
    *this = v;
    return true;
  };
  const char* s = text.GetPtr();
  const int32_t length = text.GetLength();
  int32_t i = 0;
  while (i < length && !IsDigit(s[i])) ++i;
  if (i >= length) return store();

  int32_t digits = 0;
  int32_t value = ReadDigits(s, length, &i, 4, &digits);
  v.year = static_cast<uint16_t>(value);
  if (digits < 4 || i >= length) return store();

  uint8_t* const fields[] = {&v.month, &v.day, &v.hour, &v.minute, &v.second};
  for (int field = 0; field < 5; ++field) {
    digits = 0;
    value = 0;
    while (i < length && digits < 2) {
      if (IsDigit(s[i])) {
        value = value * 10 + (s[i] - '0');
        ++digits;
      }
      ++i;
    }
    if (digits == 0) return store();  // the text ran out before the field
    int32_t limit;
    int32_t lowest = 0;
    switch (field) {
      case 0:
        lowest = 1;
        limit = 12;
        break;
      case 1:
        lowest = 1;
        limit = DaysIn(v.year, v.month);
        break;
      case 2:
        limit = 23;
        break;
      default:
        limit = 59;
        break;
    }
    if (value < lowest || value > limit) return false;
    *fields[field] = static_cast<uint8_t>(value);
    if (digits < 2 || i >= length) return store();
  }

  int32_t sign;
  if (s[i] == '+') {
    sign = 1;
  } else if (s[i] == '-') {
    sign = -1;
  } else {
    return store();
  }
  ++i;
  value = ReadDigits(s, length, &i, 2, &digits);
  if (value > 23) return false;
  v.zone_hours = static_cast<int8_t>(sign * value);
  if (digits < 2 || i >= length || s[i] != '\'') return store();
  ++i;
  value = ReadDigits(s, length, &i, 2, &digits);
  if (value > 59) return false;
  v.zone_minutes = static_cast<uint8_t>(value);
  return store();
}

bool CZV_DateTimeValue::AddDays(int16_t n) {
  if (!IsValid()) return false;
  if (n == 0) return true;
  int32_t y = year, m = month, d = day;
  if (n > 0) {
    int32_t rest = n;
    // Whole years: the year ahead is this one's until March, else the next's.
    for (;;) {
      const int32_t ahead = YearLength(m < 3 ? y : y + 1);
      if (rest < ahead) break;
      ++y;
      if (d > DaysIn(y, m)) {  // February 29 into a common year
        d = 1;
        ++m;
      }
      rest -= ahead;
    }
    // Whole months: to the first of the next while the rest reaches it.
    for (;;) {
      const int32_t to_next = DaysIn(y, m) - d + 1;
      if (rest < to_next) break;
      rest -= to_next;
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
    d += rest;
  } else {
    int32_t rest = -static_cast<int32_t>(n);
    for (;;) {
      const int32_t behind = YearLength(m < 3 ? y - 1 : y);
      if (rest < behind) break;
      --y;
      if (d > DaysIn(y, m)) {
        d = 1;
        ++m;
      }
      rest -= behind;
    }
    // To the last day of the previous month while the rest reaches the day.
    while (rest >= d) {
      rest -= d;
      if (--m < 1) {
        m = 12;
        --y;
      }
      d = DaysIn(y, m);
    }
    d -= rest;
  }
  if (y < 0 || y > kMaxYear) return false;
  year = static_cast<uint16_t>(y);
  month = static_cast<uint8_t>(m);
  day = static_cast<uint8_t>(d);
  return true;
}

bool CZV_DateTimeValue::AddSeconds(int32_t n) {
  if (!IsValid()) return false;
  if (n == 0) return true;
  const int64_t t = static_cast<int64_t>(n) + second + (minute + hour * 60) * 60;
  int64_t days = t / 86400;
  if (t % 86400 < 0) --days;  // toward minus infinity
  const int64_t r = t - days * 86400;
  CZV_DateTimeValue moved = *this;
  moved.hour = static_cast<uint8_t>(r / 3600 % 24);
  moved.minute = static_cast<uint8_t>(r % 3600 / 60);
  moved.second = static_cast<uint8_t>(r % 60);
  // |days| <= 24856 for any 32-bit n, within AddDays' range.
  if (days != 0 && !moved.AddDays(static_cast<int16_t>(days))) return false;
  *this = moved;
  return true;
}

bool CZV_DateTimeValue::ToUTC(CZV_DateTimeValue* result) const {
  CZV_DateTimeValue utc = *this;
  if (!utc.AddSeconds(-ZV_ZoneOffsetSeconds(zone_hours, zone_minutes))) return false;
  utc.zone_hours = 0;
  utc.zone_minutes = 0;
  *result = utc;
  return true;
}

bool CZV_DateTimeValue::IsNotBefore(const CZV_DateTimeValue& other) const {
  CZV_DateTimeValue mine, theirs;
  if (!ToUTC(&mine) || !other.ToUTC(&theirs)) return false;
  // The fields from the year down, one byte each (two for the year), as one
  // number that orders as the moments do.
  const auto key = [](const CZV_DateTimeValue& v) {
    return static_cast<uint64_t>(v.year) << 40 | static_cast<uint64_t>(v.month) << 32 |
           static_cast<uint64_t>(v.day) << 24 | static_cast<uint64_t>(v.hour) << 16 |
           static_cast<uint64_t>(v.minute) << 8 | v.second;
  };
  return key(mine) >= key(theirs);
}
