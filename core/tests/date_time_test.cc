/*
 * Tests the calendar value type: leap-year and month-length rules, zone offsets, PDF date parsing
 * with partial and out-of-range fields, moves by days and seconds, conversion to UTC and ordering
 * across zones. Value and Show build and print values so that expectations read as text, and
 * ScopedZone pins TZ for the tests that read the local clock. Fixed tables cover chosen edges, and
 * one randomized test writes 100,000 cases for a Python datetime script to check line by line. A
 * refused operation is expected to leave the value untouched, so many cases print the value after
 * a failed call.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <sstream>
#include <string>

#include "core/tests/oracle_tools.h"

namespace {

// Narrowing casts keep out-of-range inputs such as month 13 or hour 24 as given, which the
// invalid-value tests need. Zone minutes are unsigned; the sign lives in zone_hours.
CZV_DateTimeValue Value(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int zone_hours = 0, int zone_minutes = 0) {
  CZV_DateTimeValue v;
  v.year = static_cast<uint16_t>(year);
  v.month = static_cast<uint8_t>(month);
  v.day = static_cast<uint8_t>(day);
  v.hour = static_cast<uint8_t>(hour);
  v.minute = static_cast<uint8_t>(minute);
  v.second = static_cast<uint8_t>(second);
  v.zone_hours = static_cast<int8_t>(zone_hours);
  v.zone_minutes = static_cast<uint8_t>(zone_minutes);
  return v;
}

// The zone prints as signed hours, an apostrophe and two-digit minutes, e.g. 2014-04-14 10:20:30
// -8'00. Comparing these strings checks every field at once and shows the value in failure
// messages.
std::string Show(const CZV_DateTimeValue& v) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %+d'%02d", v.year, v.month, v.day, v.hour,
                v.minute, v.second, v.zone_hours, v.zone_minutes);
  return text;
}

// Sets TZ for its lifetime.
class ScopedZone {
 public:
  // The old TZ is copied into a std::string because the pointer getenv returned may not survive
  // setenv. tzset makes the C library reread TZ before the next local-time call.
  explicit ScopedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Restores the earlier TZ, or removes it if there was none, and calls tzset again so later tests
  // see the original zone.
  ~ScopedZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  std::string old_;
};

TEST(DateTimeTest, CalendarRules) {
  EXPECT_TRUE(ZV_IsLeapYear(2000));
  EXPECT_TRUE(ZV_IsLeapYear(2400));
  EXPECT_TRUE(ZV_IsLeapYear(2024));
  EXPECT_FALSE(ZV_IsLeapYear(1900));
  EXPECT_FALSE(ZV_IsLeapYear(2100));
  EXPECT_FALSE(ZV_IsLeapYear(2023));
  EXPECT_EQ(ZV_DaysInMonth(2024, 2), 29);
  EXPECT_EQ(ZV_DaysInMonth(2023, 2), 28);
  EXPECT_EQ(ZV_DaysInMonth(2023, 11), 30);
  // Months outside 1 to 12 give 0 rather than a length.
  EXPECT_EQ(ZV_DaysInMonth(2023, 0), 0);
  EXPECT_EQ(ZV_DaysInMonth(2023, 13), 0);
  EXPECT_EQ(ZV_ZoneOffsetSeconds(5, 30), 19800);
  // Minutes take the sign of the hours: -8 hours 30 minutes is -(8 * 3600 + 30 * 60) = -30600.
  EXPECT_EQ(ZV_ZoneOffsetSeconds(-8, 30), -30600);
  EXPECT_EQ(ZV_ZoneOffsetSeconds(0, 30), 1800);  // minus zero hours cannot be told apart
}

TEST(DateTimeTest, ParsePdfDate) {
  const CZV_DateTimeValue before = Value(2001, 2, 3, 4, 5, 6, 7, 8);
  struct Case {
    const char* text;
    bool ok;
    const char* result;
  };
  // Every case starts from the same valid value. Fields the text leaves out keep their old values,
  // and a Z, with or without a trailing 00'00', leaves the old zone in place.
  const Case cases[] = {
      {"", true, "2001-02-03 04:05:06 +7'08"},
      {"D:", true, "2001-02-03 04:05:06 +7'08"},
      {"D:20140414", true, "2014-04-14 04:05:06 +7'08"},
      {"D:2014-04-14 10:20:30", true, "2014-04-14 10:20:30 +7'08"},
      {"D:20140414102030+05'30'", true, "2014-04-14 10:20:30 +5'30"},
      {"D:20140414102030-08'00'", true, "2014-04-14 10:20:30 -8'00"},
      {"D:20140414102030Z", true, "2014-04-14 10:20:30 +7'08"},
      {"D:20140414102030Z00'00'", true, "2014-04-14 10:20:30 +7'08"},
      {"D:20140414102030+05", true, "2014-04-14 10:20:30 +5'08"},
      {"D:20140414102030-3'30'", true, "2014-04-14 10:20:30 -3'08"},  // one hour digit ends the zone
      {"D:199", true, "0199-02-03 04:05:06 +7'08"},
      {"D:2014041", true, "2014-04-01 04:05:06 +7'08"},
      {"(D:2014)", true, "2014-02-03 04:05:06 +7'08"},
      // An out-of-range field fails the parse, and nothing is stored.
      {"D:20141301", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20140001", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20150229", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20160229", true, "2016-02-29 04:05:06 +7'08"},
      {"D:20140101250000", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20140101106000", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20140101105960", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20140101105959+24'00'", false, "2001-02-03 04:05:06 +7'08"},
      {"D:20140101105959+05'60'", false, "2001-02-03 04:05:06 +7'08"},
  };
  for (const Case& c : cases) {
    CZV_DateTimeValue v = before;
    EXPECT_EQ(v.ParsePdfDate(c.text), c.ok) << c.text;
    EXPECT_EQ(Show(v), c.result) << c.text;
  }
  // The whole value is checked before it is stored: a month that the kept day
  // does not fit, a year that the kept February 29 does not, or a start that
  // was never valid.
  const struct {
    CZV_DateTimeValue start;
    const char* text;
    bool ok;
    const char* result;
  } whole[] = {
      {Value(2024, 1, 31, 12), "D:202402", false, "2024-01-31 12:00:00 +0'00"},
      {Value(2024, 1, 31, 12), "D:202403", true, "2024-03-31 12:00:00 +0'00"},
      {Value(2024, 1, 31, 12), "D:20240230", false, "2024-01-31 12:00:00 +0'00"},
      {Value(2024, 2, 29), "D:2023", false, "2024-02-29 00:00:00 +0'00"},
      {Value(2024, 2, 29), "D:2028", true, "2028-02-29 00:00:00 +0'00"},
      {CZV_DateTimeValue(), "D:2014", false, "0000-00-00 00:00:00 +0'00"},
      {CZV_DateTimeValue(), "", false, "0000-00-00 00:00:00 +0'00"},
      {CZV_DateTimeValue(), "D:20140414", true, "2014-04-14 00:00:00 +0'00"},
  };
  // A default-constructed value has month and day 0, so it fails even on an empty text. It
  // succeeds only when the text supplies a full valid date, and its zero time fields are accepted
  // as they are.
  for (const auto& c : whole) {
    CZV_DateTimeValue v = c.start;
    EXPECT_EQ(v.ParsePdfDate(c.text), c.ok) << Show(c.start) << " " << c.text;
    EXPECT_EQ(Show(v), c.result) << Show(c.start) << " " << c.text;
  }
}

TEST(DateTimeTest, MovingAndComparing) {
  struct Case {
    CZV_DateTimeValue start;
    int days;
    const char* result;
  };
  // AddDays takes an int16_t, so 32767 and -32768 are its ends: from 2000-01-01 they reach
  // 2089-09-17 and 1910-04-15. From February 29, a year's worth of days lands on February 28 or
  // March 1.
  const Case cases[] = {
      {Value(2023, 12, 31), 1, "2024-01-01"},   {Value(2024, 1, 1), -1, "2023-12-31"},
      {Value(2024, 2, 29), 365, "2025-02-28"},  {Value(2024, 2, 29), 366, "2025-03-01"},
      {Value(2024, 1, 15), -1, "2024-01-14"},   {Value(2024, 3, 1), -1, "2024-02-29"},
      {Value(2024, 2, 29), -366, "2023-02-28"}, {Value(2000, 1, 1), 32767, "2089-09-17"},
      {Value(2000, 1, 1), -32768, "1910-04-15"},
  };
  for (const Case& c : cases) {
    CZV_DateTimeValue v = c.start;
    ASSERT_TRUE(v.AddDays(static_cast<int16_t>(c.days)));
    EXPECT_EQ(Show(v).substr(0, 10), c.result) << Show(c.start) << " " << c.days;
  }
  CZV_DateTimeValue midnight = Value(2024, 3, 1);
  // One second before midnight on March 1 falls back into the leap day.
  ASSERT_TRUE(midnight.AddSeconds(-1));
  EXPECT_EQ(Show(midnight), "2024-02-29 23:59:59 +0'00");

  CZV_DateTimeValue utc;
  // ToUTC subtracts the offset and zeroes the zone: 10:00 at -8'30 is 10:00 + 8:30 = 18:30 UTC.
  ASSERT_TRUE(Value(2024, 5, 6, 10, 0, 0, -8, 30).ToUTC(&utc));
  EXPECT_EQ(Show(utc), "2024-05-06 18:30:00 +0'00");
  ASSERT_TRUE(Value(2024, 5, 6, 10, 0, 0, 5, 30).ToUTC(&utc));
  EXPECT_EQ(Show(utc), "2024-05-06 04:30:00 +0'00");

  const CZV_DateTimeValue india = Value(2024, 1, 1, 5, 30, 0, 5, 30);
  const CZV_DateTimeValue london = Value(2024, 1, 1, 0, 0, 0);
  // Both directions hold because 05:30 at +5'30 and 00:00 at +0'00 are the same instant;
  // IsNotBefore compares instants, not fields. One second later, only one direction holds.
  EXPECT_TRUE(india.IsNotBefore(london));
  EXPECT_TRUE(london.IsNotBefore(india));
  CZV_DateTimeValue later = london;
  ASSERT_TRUE(later.AddSeconds(1));
  EXPECT_TRUE(later.IsNotBefore(india));
  EXPECT_FALSE(india.IsNotBefore(later));
}

// Values outside the calendar are refused instead of walked through, and
// nothing moves past the years 0 to 9999.
TEST(DateTimeTest, InvalidValuesAndRangeEnds) {
  // Each bad value is refused by every operation and printed again afterwards to show it was not
  // changed.
  for (CZV_DateTimeValue bad : {CZV_DateTimeValue(), Value(2024, 13, 1), Value(2024, 2, 30), Value(2024, 1, 1, 24)}) {
    const std::string shown = Show(bad);
    EXPECT_FALSE(bad.AddDays(1)) << shown;
    EXPECT_FALSE(bad.AddSeconds(1)) << shown;
    EXPECT_EQ(Show(bad), shown);
    CZV_DateTimeValue utc;
    EXPECT_FALSE(bad.ToUTC(&utc));
    EXPECT_FALSE(bad.IsNotBefore(Value(2000, 1, 1)));
  }
  CZV_DateTimeValue end = Value(9999, 12, 31, 23, 59, 59);
  EXPECT_FALSE(end.AddSeconds(1));
  EXPECT_FALSE(end.AddDays(1));
  EXPECT_EQ(Show(end), "9999-12-31 23:59:59 +0'00");
  // At the lower end, one day back from 0000-01-01 is refused.
  CZV_DateTimeValue start = Value(0, 1, 1);
  EXPECT_FALSE(start.AddDays(-1));
  EXPECT_TRUE(start.AddDays(366));  // year 0 is a leap year
  EXPECT_EQ(Show(start).substr(0, 10), "0001-01-01");

  // The fields are year, month, a third field that does not become the day, day, hour, minute,
  // second and a last field. The later {2014, 4, 1, 14, ...} giving 2014-04-14 shows this order.
  // Here month 13 makes the conversion fail and the value stay as it was.
  ZV_SystemTime system = {2024, 13, 0, 1, 0, 0, 0, 0};
  CZV_DateTimeValue kept = Value(2001, 2, 3);
  EXPECT_FALSE(kept.FromSystemTime(system));
  EXPECT_EQ(Show(kept), "2001-02-03 00:00:00 +0'00");
}

// 100,000 random moves, conversions and comparisons against Python's datetime.
TEST(DateTimeTest, RandomCasesAgainstPython) {
  // A fixed seed makes the cases the same on every run, so a failing line can be reproduced.
  std::mt19937 rng(2024);
  auto pick = [&rng](int low, int high) { return low + static_cast<int>(rng() % static_cast<uint32_t>(high - low + 1)); };
  auto random_value = [&]() {
    // Years 100 to 9890 leave room for the largest moves without leaving Python's datetime range
    // of 1 to 9999. These moves are about 90 years for ±32768 days and about 68 years for
    // INT32_MAX seconds.
    const int year = pick(100, 9890);
    const int month = pick(1, 12);
    const int length = ZV_DaysInMonth(static_cast<int16_t>(year), month);
    // Month ends and February 29 often: that is where the walks turn.
    const int day = rng() % 3 == 0 ? (rng() & 1 ? length : pick(1, 2)) : pick(1, length);
    // Zones run from -12 to +14 hours, with minutes in quarter hours: 0, 15, 30 or 45.
    const int zone_hours = pick(-12, 14);
    const int zone_minutes = 15 * pick(0, 3);
    return Value(year, month, day, pick(0, 23), pick(0, 59), pick(0, 59), zone_hours, zone_minutes);
  };
  // Each line holds the operation, the start's eight fields, one number and eight more fields.
  // These are the amount moved and the result, 0 and the UTC value, or IsNotBefore's answer and
  // the value compared with.
  std::ostringstream cases;
  // The int{} wraps stop the uint8_t and int8_t fields from printing as characters.
  auto fields = [](const CZV_DateTimeValue& v) {
    std::ostringstream out;
    out << v.year << ' ' << int{v.month} << ' ' << int{v.day} << ' ' << int{v.hour} << ' ' << int{v.minute} << ' '
        << int{v.second} << ' ' << int{v.zone_hours} << ' ' << int{v.zone_minutes};
    return out.str();
  };
  const int kCases = 100000;
  for (int i = 0; i < kCases; ++i) {
    const CZV_DateTimeValue start = random_value();
    // The four kinds take turns by i % 4, so each gets 25,000 cases.
    const int kind = i % 4;
    CZV_DateTimeValue moved = start;
    if (kind == 0) {
      // Half the day moves stay within 400 days; the rest are any int16_t, reaching the ends of
      // AddDays' range.
      const int n = rng() & 1 ? pick(-400, 400) : static_cast<int16_t>(rng());
      ASSERT_TRUE(moved.AddDays(static_cast<int16_t>(n))) << Show(start) << " " << n;
      cases << "days " << fields(start) << ' ' << n << ' ' << fields(moved) << '\n';
    } else if (kind == 1) {
      // Since 97 and 4 share no factor, i % 97 == 1 and i % 97 == 5 both fall on kind-1 turns,
      // first at i = 1 and i = 5. So INT32_MAX and INT32_MIN are each tried about 258 times.
      const int32_t n = i % 97 == 1 ? INT32_MAX : i % 97 == 5 ? INT32_MIN : static_cast<int32_t>(rng());
      ASSERT_TRUE(moved.AddSeconds(n)) << Show(start) << " " << n;
      cases << "seconds " << fields(start) << ' ' << n << ' ' << fields(moved) << '\n';
    } else if (kind == 2) {
      ASSERT_TRUE(start.ToUTC(&moved));
      cases << "utc " << fields(start) << " 0 " << fields(moved) << '\n';
    } else {
      // The other value is moved by up to 100,000 seconds, a little over a day, and given a new
      // zone hour with the old minutes. The two values therefore often lie close in UTC, and the
      // comparison is not settled by the date alone.
      CZV_DateTimeValue other = start;
      ASSERT_TRUE(other.AddSeconds(pick(-100000, 100000)));
      other.zone_hours = static_cast<int8_t>(pick(-12, 14));
      cases << "notbefore " << fields(start) << ' ' << (start.IsNotBefore(other) ? 1 : 0) << ' ' << fields(other)
            << '\n';
    }
  }
  // The script builds naive datetimes from the first six fields and applies offsets as
  // ZV_ZoneOffsetSeconds does, with minutes taking the sign of the hours. Moves must keep the
  // zone, ToUTC must zero it, and the comparison must match ordering by instant.
  const char* checker = R"PY(
from datetime import datetime, timedelta
def value(f):
    return datetime(*f[:6])
def offset(f):
    hours, minutes = f[6], f[7]
    return timedelta(seconds=hours * 3600 + (-minutes if hours < 0 else minutes) * 60)
def check(words):
    op, f = words[0], [int(x) for x in words[1:]]
    start, n, result = f[:8], f[8], f[9:]
    if op == 'days':
        return value(result) == value(start) + timedelta(days=n) and result[6:] == start[6:]
    if op == 'seconds':
        return value(result) == value(start) + timedelta(seconds=n) and result[6:] == start[6:]
    if op == 'utc':
        return value(result) == value(start) - offset(start) and result[6:] == [0, 0]
    return (value(start) - offset(start) >= value(result) - offset(result)) == bool(n)
)PY";
  // kCases is the number of lines the loop wrote, one per case.
  oracle::ExpectPythonAgrees(checker, cases.str(), kCases);
}

// The zone's standard offset becomes the zone; the fields are local time.
TEST(DateTimeTest, CurrentTimeInZones) {
  struct Case {
    const char* tz;
    int zone_hours;
    int zone_minutes;
    int east_seconds;  // -1: not checked (daylight saving may apply now)
  };
  // POSIX TZ strings give the offset west of UTC, so IST-5:30 is 5:30 east and becomes +5'30, and
  // NST+3:30 becomes -3'30. For EST5EDT only the standard -5 is expected as the zone; its fields
  // may be daylight time, so they are not compared.
  const Case cases[] = {
      {"IST-5:30", 5, 30, 19800},
      {"NST+3:30", -3, 30, -12600},
      {"UTC0", 0, 0, 0},
      {"EST5EDT,M3.2.0,M11.1.0", -5, 0, -1},
  };
  for (const Case& c : cases) {
    ScopedZone zone(c.tz);
    CZV_DateTimeValue now;
    time_t before, after;
    // SetCurrent is retried until time() reads the same second before and after. Then before is
    // the second SetCurrent saw, and the fields can be compared exactly.
    do {
      before = std::time(nullptr);
      ASSERT_TRUE(now.SetCurrent());
      after = std::time(nullptr);
    } while (before != after);
    EXPECT_EQ(now.zone_hours, c.zone_hours) << c.tz;
    EXPECT_EQ(now.zone_minutes, c.zone_minutes) << c.tz;
    if (c.east_seconds != -1) {
      // Adding the zone's eastward offset to the UTC clock and breaking it down with gmtime_r
      // gives the expected local fields.
      const time_t shifted = before + c.east_seconds;
      struct tm expected;
      gmtime_r(&shifted, &expected);
      EXPECT_EQ(Show(now), Show(Value(expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                                      expected.tm_hour, expected.tm_min, expected.tm_sec, c.zone_hours,
                                      c.zone_minutes)))
          << c.tz;
    }
    // The system time's fields are kept as given, and the zone is TZ's standard offset, the same
    // as for SetCurrent.
    const ZV_SystemTime system = {2014, 4, 1, 14, 10, 20, 30, 0};
    CZV_DateTimeValue from_system;
    ASSERT_TRUE(from_system.FromSystemTime(system));
    EXPECT_EQ(Show(from_system), Show(Value(2014, 4, 14, 10, 20, 30, c.zone_hours, c.zone_minutes))) << c.tz;
  }
  ScopedZone zone("IST-5:30");
  CZV_DateTimeValue partial;
  // The text gives no zone, and the zone expected is TZ's.
  EXPECT_TRUE(partial.FromPdfDate("D:201404"));
  EXPECT_EQ(partial.year, 2014);
  EXPECT_EQ(partial.month, 4);
  EXPECT_EQ(partial.zone_hours, 5);
  EXPECT_EQ(partial.zone_minutes, 30);
  // A failed parse leaves the value as it was before the call.
  const CZV_DateTimeValue kept = partial;
  EXPECT_FALSE(partial.FromPdfDate("D:20230229"));
  EXPECT_EQ(Show(partial), Show(kept));
}

}  // namespace
