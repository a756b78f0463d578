// Link 2 jobs at each faster rate the loader's clock makes exactly, against the rig's
// receiver as the chip's: two unread bytes and the shift register, the next byte lost. A loader that leaves its port unread
// too long while a page programs or is read back loses bytes, and the job pays for each
// in retries. The loader under test is the default build when it speaks Link 2, else
// its Link 2 build.

#include "AvrRigFixture.h"
#include "cli/HexFile.h"

#include <sys/stat.h>

namespace tavlik::test {
namespace {

struct LoaderUnderTest {
    std::string Elf;
    int Major = 0;
    int Minor = 0;
};

class OverrunAtJobRate : public LoaderOnRig, public ::testing::WithParamInterface<int> {
protected:
    // The first loader that answers Link 2's probe; nothing when none does.
    std::optional<LoaderUnderTest> StartLink2Loader()
    {
        struct stat info {};
        for (const std::string& elf : {kBootElf, FirmwareFile("tavlik-boot-atmega644-link2.elf")}) {
            if (stat(elf.c_str(), &info) != 0)
                continue;
            // The host's line honoured: a loader that switched to 8N1 when the host did not,
            // or the other way round, is not heard.
            StartRig({"--host-line"}, elf);
            SpeakLink2();
            if (IsSkipped() || HasFailure())
                return std::nullopt;
            const ProcessResult version = CliOnRig({"--fast", "version"});
            LoaderUnderTest loader{elf};
            for (const std::string& line : Lines(version.Out))
                std::sscanf(line.c_str(), "Boot:%d.%d", &loader.Major, &loader.Minor);
            if (version.ExitCode == 0 && HasLine(version.Out, "Protocol: Link 2"))
                return loader;
        }
        return std::nullopt;
    }
};

TEST_P(OverrunAtJobRate, AWriteAndVerifyLosesNoByte)
{
    const int rate = GetParam();
    const std::optional<LoaderUnderTest> loader = StartLink2Loader();
    if (IsSkipped() || HasFailure())
        return;
    ASSERT_TRUE(loader) << "neither the default loader nor its Link 2 build answers Link 2's probe";
    const Bytes program = VariedBytes(32 * 256, 41);
    const std::string file = WriteFile("program.hex", HexText(program));
    const auto began = std::chrono::steady_clock::now();
    const ProcessResult job = CliOnRig({"--fast", "--job-baud", std::to_string(rate), "--only-file-pages",
                                        "write-program", file, "verify-program", file},
                                       180s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::optional<std::uint64_t> lost = Control().Overruns();
    ASSERT_TRUE(lost);
    RecordProperty("overruns", int(*lost));
    RecordProperty("seconds", std::to_string(seconds));
    const bool clean = job.ExitCode == 0 && *lost == 0;
    // A loader before 2.1 reads its port only between pages: what it loses is reported,
    // not failed.
    if (!clean && (loader->Major < 2 || (loader->Major == 2 && loader->Minor < 1)))
        GTEST_SKIP() << "needs loader 2.1 or later, which takes every byte at every rate: " << loader->Elf
                     << " (Boot:" << loader->Major << "." << loader->Minor << ") lost " << *lost
                     << " bytes at " << rate << " and took " << seconds << " s, exit code " << job.ExitCode;
    ASSERT_EQ(job.ExitCode, 0) << job.Out << job.Err;
    EXPECT_TRUE(HasLine(job.Out, "Line rate for the job: " + std::to_string(rate))) << job.Out;
    EXPECT_TRUE(HasLine(job.Out, "VerifyProgram OK")) << job.Out;
    EXPECT_EQ(*lost, 0u) << "bytes lost to overruns at " << rate;
    EXPECT_TRUE(Control().Flash(0, std::uint32_t(program.size())) == program);
}

INSTANTIATE_TEST_SUITE_P(JobRates, OverrunAtJobRate, ::testing::Values(230400, 460800, 576000, 768000, 1152000),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
} // namespace tavlik::test
