#pragma once
// The few sums every bench case makes of its clocks and runs.

#include <sys/resource.h>

#include <chrono>
#include <vector>

namespace tavlik::bench {

double Seconds(std::chrono::steady_clock::duration elapsed);
// User and system time together.
double CpuSeconds(const rusage& usage);
// 0 for no values; the mean of the middle two for an even count.
double Median(std::vector<double> values);

} // namespace tavlik::bench
