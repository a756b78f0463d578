#pragma once
// The gang case: a full program written and verified with --fast at 115200 by
// tavlik-cli, first on one tavlik-sim, then on several at once in one run.

#include "bench/BenchCase.h"

#include <string>

namespace tavlik::bench {

struct GangFigures {
    int Boards = 0;
    double OneBoardSeconds = 0; // tavlik-cli on one board, from start to exit
    double GangSeconds = 0;     // the same commands on every board in one run
    bool Succeeded = false;
    std::string Error; // what went wrong when it did not succeed
};

GangFigures RunGangCase(int boards, const BenchPaths& paths);

} // namespace tavlik::bench
