// Built without the window: its case is not offered.

#include "bench/BenchCase.h"

namespace tavlik::bench {

bool WindowCaseAvailable() { return false; }

void RunWindowCase(const std::string&, const std::string&, const BenchPaths&, CaseFigures& figures)
{
    figures.Error = "this build has no window (TAVLIK_BUILD_UI=OFF)";
}

} // namespace tavlik::bench
