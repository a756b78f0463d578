// The --log line's time: the offset from UTC as +hh:mm, worked out from the local and the
// UTC calendar, whatever the system's strftime makes of %z.

#include "cli/LogFile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace tavlik::cli {
namespace {

// Takes the full year and a month counted from 1, and converts both to what std::tm stores. The
// day of the year counts from 0 and isn't checked against month and day, so a new case must keep
// them consistent: 22 December 2026 is 334 + 21 = 355.
std::tm Calendar(int year, int yday, int month, int day, int hour, int minute, int second)
{
    // Zeroes the fields not set below, such as tm_wday and tm_isdst.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_yday = yday;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Local and Utc are one instant on two calendars, so Expected's offset is Local minus Utc.
struct StampCase {
    const char* What;
    std::tm Local;
    std::tm Utc;
    int Millis;
    const char* Expected;
};

TEST(LogTimestamp, GivesTheOffsetAsHoursAndMinutesOnEitherSideOfUtc)
{
    // At the year's turn the day of the year falls from 364 to 0 although Local is one day ahead:
    // 24:30 less 22:30 gives +02:00. West of UTC the sign covers hours and minutes together: 06:45
    // less 10:15 is -210 minutes, or -03:30.
    const StampCase cases[] = {
        {"UTC itself", Calendar(2026, 355, 12, 22, 10, 15, 30), Calendar(2026, 355, 12, 22, 10, 15, 30), 123,
         "2026-12-22T10:15:30.123+00:00"},
        {"an hour east", Calendar(2026, 355, 12, 22, 11, 15, 30), Calendar(2026, 355, 12, 22, 10, 15, 30), 7,
         "2026-12-22T11:15:30.007+01:00"},
        {"half an hour west of three", Calendar(2026, 355, 12, 22, 6, 45, 30), Calendar(2026, 355, 12, 22, 10, 15, 30),
         0, "2026-12-22T06:45:30.000-03:30"},
        {"a quarter past five east", Calendar(2026, 355, 12, 22, 16, 0, 0), Calendar(2026, 355, 12, 22, 10, 15, 0), 999,
         "2026-12-22T16:00:00.999+05:45"},
        {"east, already tomorrow", Calendar(2026, 356, 12, 23, 1, 0, 0), Calendar(2026, 355, 12, 22, 15, 0, 0), 1,
         "2026-12-23T01:00:00.001+10:00"},
        {"west, still yesterday", Calendar(2026, 355, 12, 22, 20, 0, 0), Calendar(2026, 356, 12, 23, 7, 0, 0), 1,
         "2026-12-22T20:00:00.001-11:00"},
        {"east over the year's turn", Calendar(2027, 0, 1, 1, 0, 30, 0), Calendar(2026, 364, 12, 31, 22, 30, 0), 5,
         "2027-01-01T00:30:00.005+02:00"},
        {"west over the year's turn", Calendar(2026, 364, 12, 31, 23, 0, 0), Calendar(2027, 0, 1, 1, 4, 0, 0), 5,
         "2026-12-31T23:00:00.005-05:00"},
        {"as far east as zones go", Calendar(2026, 1, 1, 2, 14, 0, 0), Calendar(2026, 1, 1, 2, 0, 0, 0), 0,
         "2026-01-02T14:00:00.000+14:00"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and What tells which one failed.
    for (const StampCase& c : cases)
        EXPECT_EQ(FormatIsoTimestamp(c.Local, c.Utc, c.Millis), c.Expected) << c.What;
}

} // namespace
} // namespace tavlik::cli
