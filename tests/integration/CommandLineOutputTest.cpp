// tavlik-cli whose stdout cannot take the log: a full disk, a closed descriptor.

#include "RealTimeFixture.h"

namespace tavlik::test {
namespace {

class StdoutRedirected : public RealTime {
protected:
    // tavlik-cli with args through the shell, stdout redirected as redirection says.
    ProcessResult CliWithStdout(const std::string& redirection, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirection, kCliPath};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, environment_, 30s);
    }
};

struct OutputCase {
    std::string Redirection;
    std::vector<std::string> Args;
    std::string Reason;
};

TEST_F(StdoutRedirected, AFailedWriteOfStdoutFailsTheRun)
{
    const std::vector<OutputCase> cases = {
        {">/dev/full", {"--version"}, "No space left on device"},
        {">/dev/full", {"-p", "virtual", "version"}, "No space left on device"},
        {">&-", {"--help"}, "Bad file descriptor"},
        {">&-", {"-p", "virtual", "version"}, "Bad file descriptor"},
    };
    for (const OutputCase& output : cases) {
        SCOPED_TRACE(output.Redirection + " " + output.Args.back());
        const ProcessResult result = CliWithStdout(output.Redirection, output.Args);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, "tavlik-cli: write error: " + output.Reason + "\n");
    }
    // The same runs with a stdout that takes the log succeed.
    EXPECT_EQ(CliWithStdout(">/dev/null", {"-p", "virtual", "version"}).ExitCode, 0);
}

} // namespace
} // namespace tavlik::test
