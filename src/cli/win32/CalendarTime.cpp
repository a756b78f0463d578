/*
 * Fills local and UTC calendar fields; these calls take the result first.
 */
#include "cli/CalendarTime.h"

namespace tavlik::cli {

void CalendarTimes(std::time_t moment, std::tm& local, std::tm& utc)
{
    localtime_s(&local, &moment);
    gmtime_s(&utc, &moment);
}

} // namespace tavlik::cli
