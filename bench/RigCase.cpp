/*
 * Runs one part's boot loader in the simulator, has tavlik-cli write and verify a random program
 * over its pseudo-terminal, and gathers the times. RunRigCase looks the part up in the build list
 * and the part table, starts the rig, writes the hex file and runs the job; it returns early with
 * Error set when a step fails. For the shipped way on the Mega 2560 it then times avrdude against
 * a second rig, through the same hex path.
 */
#include "bench/RigCase.h"
#include "bench/Measures.h"

#include "harness/ChildProcess.h"
#include "image/IntelHex.h"
#include "parts/PartTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

namespace tavlik::bench {
namespace {

using namespace std::chrono_literals;

// The fields stay text because they go into command lines as they are. Rate is also read with
// std::stoi, which throws when it does not start with a number.
struct Build {
    std::string Mcu;
    std::string Clock;
    std::string Rate;
};

// "atmega644:18432000:115200" has its colons at 9 and 18, so the clock is the 8 characters from 10
// and the rate all from 19. An entry with fewer than two colons is skipped: with none, first + 1
// wraps to 0 and the second search finds nothing either.
std::vector<Build> Builds(const std::string& list)
{
    std::vector<Build> builds;
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ',');) {
        const std::size_t first = entry.find(':');
        const std::size_t second = entry.find(':', first + 1);
        if (second != std::string::npos)
            builds.push_back({entry.substr(0, first), entry.substr(first + 1, second - first - 1), entry.substr(second + 1)});
    }
    return builds;
}

std::optional<Build> BuildFor(const std::string& list, const std::string& mcu)
{
    for (const Build& build : Builds(list)) {
        if (build.Mcu == mcu)
            return build;
    }
    return std::nullopt;
}

bool WriteRandomProgram(const std::string& path, int bytes)
{
    std::vector<std::uint8_t> image(static_cast<std::size_t>(bytes));
    // The fixed seed makes the runs comparable, and makes a shorter program the beginning of a
    // longer one.
    std::mt19937 random(2560);
    std::generate(image.begin(), image.end(), [&] { return static_cast<std::uint8_t>(random()); });
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    // Segment records: what every part reads, the classic one too.
    const int written = WriteHex(file, image.data(), bytes, HexAddressRecords::Segment);
    // fclose comes first in the test so that the file is closed even when WriteHex failed. Its own
    // result counts too, as buffered data may reach the disk only then.
    return std::fclose(file) == 0 && written == 1;
}

// The rig on loader, paced; its terminal, or empty.
std::unique_ptr<test::ChildProcess> StartRig(const RigPaths& paths, const std::vector<std::string>& options,
                                             std::string& pty)
{
    std::vector<std::string> argv = {paths.Rig, "--pace"};
    argv.insert(argv.end(), options.begin(), options.end());
    auto rig = std::make_unique<test::ChildProcess>(argv, std::vector<std::string>{});
    // The rig's first line is taken as the terminal's name. No start and no line within the wait
    // both leave pty empty, which is what RunRigCase tests.
    pty = rig->Started() ? rig->ReadLine(10s).value_or("") : "";
    return rig;
}

// tavlik-cli writing and verifying file, the job at jobRate when it is not the board's,
// on the classic commands when asked; its result.
test::ProcessResult WriteAndVerify(const RigPaths& paths, const std::string& pty, const Build& build,
                                   const std::string& file, int jobRate, bool classic)
{
    std::vector<std::string> argv = {paths.CommandLine, "-p", pty, "-b", build.Rate, "--part", build.Mcu, "--fast"};
    if (classic)
        argv.insert(argv.end(), {"--protocol", "classic"});
    // -b keeps the rate the loader was built for; only the job moves to the other line.
    if (jobRate != std::stoi(build.Rate))
        argv.insert(argv.end(), {"--job-baud", std::to_string(jobRate)});
    argv.insert(argv.end(), {"write-program", file, "verify-program", file});
    // Settings are looked up in the scratch directory, so the user's own cannot change the
    // measurement.
    return test::RunProcess(argv, {"XDG_CONFIG_HOME=" + paths.Scratch}, 600s);
}

// The faster line for a job: exact at the clocks of the builds (1152000 with double
// speed at 18.432 MHz, 1000000 at 16 MHz).
int FasterRate(const Build& build)
{
    // With double speed the divisor is 8: 18432000 / 8 / 1152000 and 16000000 / 8 / 1000000 both
    // give 2, with no rate error. A build at another clock also gets 1000000.
    return build.Clock == "18432000" ? 1152000 : 1000000;
}

} // namespace

int BuildRate(const std::string& builds, const std::string& mcu)
{
    const std::optional<Build> build = BuildFor(builds, mcu);
    return build ? std::stoi(build->Rate) : 0;
}

std::vector<std::string> RigParts(const RigPaths& paths)
{
    std::vector<std::string> parts;
    for (const Build& build : Builds(paths.FirmwareBuilds))
        parts.push_back(build.Mcu);
    return parts;
}

// Succeeded is set only at the end, so each early return reports a failure and must fill Error.
RigFigures RunRigCase(const std::string& mcu, RigWay way, const RigPaths& paths)
{
    RigFigures figures;
    figures.Mcu = mcu;
    figures.Way = way;
    const std::optional<Build> build = BuildFor(paths.FirmwareBuilds, mcu);
    const Part* part = FindPart(mcu);
    if (paths.Rig.empty() || !build || part == nullptr) {
        figures.Error = paths.Rig.empty() ? "this build has no tavlik-avrsim (simavr)" : "no firmware build for " + mcu;
        return figures;
    }
    figures.Rate = way == RigWay::Link2Faster ? FasterRate(*build) : std::stoi(build->Rate);
    const std::string loader = paths.FirmwareDir + "/tavlik-boot-" + mcu + ".elf";
    std::string pty;
    auto rig = StartRig(paths, {"--mcu", mcu, "--frequency", build->Clock, loader}, pty);
    if (pty.empty()) {
        figures.Error = "tavlik-avrsim did not start: " + paths.Rig;
        return figures;
    }
    // The whole application area on Link 2, or what the classic commands reach below
    // the loader's 2 KB (the first 64 KB).
    const std::string file = paths.Scratch + "/rig-" + mcu + ".hex";
    // A BootStart above 0x10000 is cut to 65536 bytes for the classic commands; a lower one is
    // used whole.
    figures.Bytes = way == RigWay::Shipped ? std::min(part->BootStart, 0x10000) : part->BootStart;
    if (!WriteRandomProgram(file, figures.Bytes)) {
        figures.Error = "cannot write " + file;
        return figures;
    }
    const test::ProcessResult result = WriteAndVerify(paths, pty, *build, file, figures.Rate, way == RigWay::Shipped);
    figures.WriteVerifySeconds = Seconds(result.Elapsed);
    figures.Protocol = result.Out.find("Protocol: Link 2") != std::string::npos ? "Link 2" : "classic";
    // 65536 bytes at 115200 take 65536 * 12 / 115200 = 6.83 s. The bytes are counted once although
    // the job both writes and verifies them.
    figures.WireSeconds = figures.Bytes * 12.0 / figures.Rate;
    if (result.ExitCode != 0) {
        figures.Error = "tavlik-cli failed: " + result.Out + result.Err;
        return figures;
    }
    // The first rig is let go before another may start; the avrdude comparison needs a different
    // loader.
    rig.reset();

    if (mcu == "atmega2560" && way == RigWay::Shipped && !paths.Avrdude.empty()) {
        // The stock loader keeps 8 KB at 0x3E000: as much of the same program as fits
        // (the generator's bytes are the same from the start).
        figures.AvrdudeBytes = 0x3E000;
        if (!WriteRandomProgram(file, figures.AvrdudeBytes)) {
            figures.Error = "cannot write " + file;
            return figures;
        }
        rig = StartRig(paths, {"--reset-on-open", "--mcu", mcu, "--frequency", "16000000", paths.MegaStockLoader}, pty);
        if (pty.empty()) {
            figures.Error = "tavlik-avrsim did not start the Mega's stock loader";
            return figures;
        }
        // -D leaves out the chip erase, and without -V avrdude verifies after writing, so its time
        // covers the same two steps as tavlik-cli's.
        const test::ProcessResult avrdude = test::RunProcess(
            {paths.Avrdude, "-q", "-q", "-c", "wiring", "-p", "m2560", "-P", pty, "-b", "115200", "-D", "-U",
             "flash:w:" + file + ":i"},
            {"HOME=" + paths.Scratch}, 900s);
        figures.AvrdudeSeconds = Seconds(avrdude.Elapsed);
        if (avrdude.ExitCode != 0) {
            figures.Error = "avrdude failed: " + avrdude.Out + avrdude.Err;
            return figures;
        }
    }
    figures.Succeeded = true;
    return figures;
}

} // namespace tavlik::bench
