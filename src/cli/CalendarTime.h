#pragma once
// A moment as the local and the UTC calendar read it, the system's way.

#include <ctime>

namespace tavlik::cli {

void CalendarTimes(std::time_t moment, std::tm& local, std::tm& utc);

} // namespace tavlik::cli
