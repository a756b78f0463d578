// Several boards at once: tavlik-cli on three tavlik-sim pseudo-terminals in one run,
// one of them failing, in real time.

#include "RealTimeFixture.h"
#include "cli/HexFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace tavlik::test {
namespace {

// Holds several simulators at once, where RealTime has room for one. paths[i] is the terminal of
// boards_[i], and both tests count on index 2 being the board that fails. The simulators end with
// the fixture object, after TearDown has removed the temporary directory.
class Gang : public RealTime {
protected:
    // Three simulators; the third compares wrongly, as a board with a bad flash would.
    void StartBoards()
    {
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, std::vector<std::string>{}, std::vector<std::string>{"--compare-mismatch"}}) {
            boards_.push_back(std::make_unique<Simulator>(options, environment_));
            ASSERT_FALSE(boards_.back()->Path().empty()) << "tavlik-sim did not start";
            paths.push_back(boards_.back()->Path());
        }
    }
    std::vector<std::string> paths;

private:
    std::vector<std::unique_ptr<Simulator>> boards_;
};

// Keeps the order of the lines and strips the prefix. Callers end the prefix with ": ", so that
// "/dev/pts/1" does not also collect the lines of "/dev/pts/10".
std::vector<std::string> LinesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> own;
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the start of the line.
        if (line.rfind(prefix, 0) == 0)
            own.push_back(line.substr(prefix.size()));
    }
    return own;
}

TEST_F(Gang, OneFailingBoardDoesNotStopTheOthers)
{
    StartBoards();
    const std::string program = WriteFile("program.hex", HexText(VariedBytes(2048, 3)));
    // Ports are given both as a comma list and as a repeated -p, so one run covers both forms.
    const ProcessResult result = Cli({"-p", paths[0] + "," + paths[1], "-p", paths[2], "-b", "115200", "--fast",
                                      "--only-file-pages", "--reset", "dtr", "write-program", program, "test-flash", "fuses"},
                                     60s);
    // One failed board makes the whole run exit with 1, although the other two succeed.
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    const std::vector<std::string> lines = Lines(result.Out);
    for (const std::string& line : lines) {
        const bool prefixed = std::ranges::any_of(paths, [&](const std::string& p) { return line.rfind(p + ": ", 0) == 0; });
        EXPECT_TRUE(prefixed) << line;
    }
    for (int board = 0; board < 3; ++board) {
        SCOPED_TRACE(paths[board]);
        const std::vector<std::string> own = LinesOf(lines, paths[board] + ": ");
        // Fatal, because the fixed indices below and size() - 2 need these lines to exist.
        ASSERT_GE(own.size(), 7u) << result.Out;
        EXPECT_EQ(own[3], "Protocol: Link 2");
        // 2048 bytes fill 8 pages of 256 bytes; the 248 are the pages below the boot section,
        // 0xF800 / 256.
        EXPECT_EQ(own[4], "File pages only: 8 of 248 pages");
        EXPECT_EQ(own[5], "WriteProgramOK");
        if (board < 2) {
            EXPECT_EQ(own[own.size() - 2], "ReadBlbBits OK");
            EXPECT_EQ(own.back().rfind("ok, ", 0), 0u) << own.back();
        } else {
            // The failed test-flash ends this board's list of commands, so fuses, which comes
            // after it, must leave no result.
            EXPECT_EQ(std::count(own.begin(), own.end(), "ReadBlbBits OK"), 0);
            EXPECT_EQ(own.back().rfind("FAILED test-flash: ", 0), 0u) << own.back();
        }
        EXPECT_EQ(own.back().substr(own.back().size() - 2), " s");
    }
    // The summaries end the run, in the order of the ports.
    ASSERT_GE(lines.size(), 3u);
    // With three boards, board 0 is expected at size() - 3 and board 2 on the last line.
    for (int board = 0; board < 3; ++board)
        EXPECT_EQ(lines[lines.size() - 3 + std::size_t(board)].rfind(paths[board] + ": ", 0), 0u);
    // A pty refuses the reset lines: said once per port, and the run goes on.
    for (const std::string& path : paths)
        EXPECT_NE(result.Err.find(path + ": reset: the port refused to pulse DTR"), std::string::npos) << result.Err;
}

TEST_F(Gang, JsonLinesFromSeveralPortsParseBack)
{
    StartBoards();
    const std::string log = File("shift.log");
    // Only one good board and the failing one take part; the board at index 1 stays idle.
    const ProcessResult result =
        Cli({"-p", paths[0] + "," + paths[2], "-b", "115200", "--fast", "--json", "--log", log, "version", "test-flash"});
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    std::map<std::string, std::vector<nlohmann::json>> byPort;
    for (const std::string& line : Lines(result.Out)) {
        // A line that is not JSON makes parse throw, which fails the test.
        const nlohmann::json object = nlohmann::json::parse(line);
        byPort[object["port"]].push_back(object);
    }
    ASSERT_EQ(byPort.size(), 2u) << result.Out;
    const auto& good = byPort[paths[0]];
    // One object for each of the two commands, then the summary. The failing board also gives
    // three, since test-flash is its last command.
    ASSERT_EQ(good.size(), 3u);
    EXPECT_EQ(good[0]["command"], "version");
    EXPECT_EQ(good[1]["command"], "test-flash");
    EXPECT_EQ(good[1]["ok"], true);
    EXPECT_EQ(good[2]["type"], "summary");
    EXPECT_EQ(good[2]["ok"], true);
    const auto& bad = byPort[paths[2]];
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[1]["ok"], false);
    EXPECT_EQ(bad[2]["failed_command"], "test-flash");
    // The log holds every stdout line, stamped, with its port.
    const std::vector<std::string> logged = Lines(std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(log)), {}));
    EXPECT_EQ(logged.size(), Lines(result.Out).size());
    // The space before the port and the " {" after it pin the port between the stamp and the JSON
    // object.
    for (const std::string& line : logged)
        EXPECT_TRUE(line.find(" " + paths[0] + " {") != std::string::npos ||
                    line.find(" " + paths[2] + " {") != std::string::npos)
            << line;
}

} // namespace
} // namespace tavlik::test
