/*
 * Fills local and UTC calendar fields through the reentrant POSIX calls.
 */
#include "cli/CalendarTime.h"

namespace tavlik::cli {

void CalendarTimes(std::time_t moment, std::tm& local, std::tm& utc)
{
    localtime_r(&moment, &local);
    gmtime_r(&moment, &utc);
}

} // namespace tavlik::cli
