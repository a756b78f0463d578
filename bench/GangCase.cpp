/*
 * Compares the time of one command-line run on a single simulator with that of one run on several.
 * All simulators are started first and stay alive in a vector while both runs use them; a board
 * that does not start, or a program file that cannot be written, ends the case with Error set.
 */
#include "bench/GangCase.h"
#include "bench/Measures.h"

#include "harness/ChildProcess.h"

#include <chrono>
#include <memory>
#include <vector>

namespace tavlik::bench {

using namespace std::chrono_literals;

// Needs at least one board, because the first port is also used alone.
GangFigures RunGangCase(int boards, const BenchPaths& paths)
{
    const std::string& scratchDirectory = paths.Scratch;
    GangFigures figures;
    figures.Boards = boards;
    std::vector<std::unique_ptr<test::ChildProcess>> simulators;
    std::vector<std::string> ptys;
    for (int i = 0; i < boards; ++i) {
        simulators.push_back(std::make_unique<test::ChildProcess>(std::vector<std::string>{paths.Simulator},
                                                                  std::vector<std::string>{"XDG_RUNTIME_DIR=" + scratchDirectory}));
        const std::string pty = simulators.back()->Started() ? simulators.back()->ReadLine(5s).value_or("") : "";
        if (pty.empty()) {
            figures.Error = "tavlik-sim did not start: " + paths.Simulator;
            return figures;
        }
        ptys.push_back(pty);
    }
    const std::string program = scratchDirectory + "/gang-program.hex";
    if (!WriteProgramFile(program, kProgramPages)) {
        figures.Error = "cannot write " + program;
        return figures;
    }
    const auto run = [&](const std::string& ports, double& seconds) {
        const test::ProcessResult result = test::RunProcess(
            {paths.CommandLine, "-p", ports, "-b", "115200", "--fast", "-q", "write-program", program, "verify-program", program},
            {"XDG_CONFIG_HOME=" + scratchDirectory}, 300s);
        seconds = Seconds(result.Elapsed);
        if (result.ExitCode != 0)
            figures.Error = "tavlik-cli -p " + ports + " failed: " + result.Out + result.Err;
        return result.ExitCode == 0;
    };
    std::string all;
    for (const std::string& pty : ptys)
        all += (all.empty() ? "" : ",") + pty;
    // The gang run starts only if the single run succeeded, so GangSeconds stays 0 otherwise. The
    // first board already holds the program by then; the others are still as they started.
    figures.Succeeded = run(ptys.front(), figures.OneBoardSeconds) && run(all, figures.GangSeconds);
    return figures;
}

} // namespace tavlik::bench
