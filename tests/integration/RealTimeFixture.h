/*
 * Gives each test a private temporary directory and runs the programs as child processes whose
 * environment points into it. SetUp fills environment_, which StartSimulator and Cli then hand to
 * their children, so a derived fixture that overrides SetUp has to call this one first. A test
 * usually passes the path of a simulator to Cli as its port, then checks the exit code and the
 * output, split by Lines. TearDown ends the simulator before it deletes the directory.
 */
#pragma once
// Real-time tests: the real tavlik-cli and tavlik-sim as processes, over
// pseudo-terminals, each test with its own configuration and runtime directories.

#include "harness/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tavlik::test {

// What `version` prints for the virtual device, our loader speaking Link 2: the part it
// names, then the versions.
inline const std::string kVirtualVersionOut =
    "Protocol: Link 2\n"
    "Part: ATmega644, signature 1E 96 09: 65536 bytes of flash in 256-byte pages, boot section at 0xF800, "
    "2048 bytes of EEPROM\n"
    "Boot:1.2 Prog:3.4\n";

inline const std::string kCliPath = std::string(TAVLIK_BINARY_DIR) + "/src/cli/tavlik-cli";
inline const std::string kSimPath = std::string(TAVLIK_BINARY_DIR) + "/src/sim/tavlik-sim";

using namespace std::chrono_literals;

// tavlik-sim on a pseudo-terminal, for as long as the object lives.
class Simulator {
public:
    // Does not throw when the program fails to start or prints no line within five seconds: the
    // path stays empty, and callers check for that.
    Simulator(const std::vector<std::string>& options, const std::vector<std::string>& environment)
    {
        std::vector<std::string> argv = {kSimPath};
        argv.insert(argv.end(), options.begin(), options.end());
        process_ = std::make_unique<ChildProcess>(argv, environment);
        // Its first line is the pseudo-terminal's path.
        if (process_->Started())
            path_ = process_->ReadLine(5s).value_or("");
    }
    const std::string& Path() const { return path_; }

private:
    std::unique_ptr<ChildProcess> process_;
    std::string path_;
};

// A pseudo-terminal that nobody answers: its master stays open and silent.
class SilentTerminal {
public:
    SilentTerminal()
    {
        // O_CLOEXEC keeps child processes from inheriting the master, which would hold it open
        // after the destructor has closed it.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave can be opened only after grantpt and unlockpt; if a step fails, path_ stays
        // empty.
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            char name[128];
            if (ptsname_r(master_, name, sizeof name) == 0)
                path_ = name;
        }
    }
    ~SilentTerminal()
    {
        if (master_ >= 0)
            close(master_);
    }
    // A copy would close the same descriptor a second time.
    SilentTerminal(const SilentTerminal&) = delete;
    SilentTerminal& operator=(const SilentTerminal&) = delete;
    const std::string& Path() const { return path_; }

private:
    int master_ = -1;
    std::string path_;
};

class RealTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlik-it-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real directory name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::filesystem::create_directory(root_ / "config");
        std::filesystem::create_directory(root_ / "runtime");
        // The XDG rules want the runtime directory open to its owner alone, whatever the umask
        // gave it.
        chmod((root_ / "runtime").c_str(), 0700);
        environment_ = {"XDG_CONFIG_HOME=" + (root_ / "config").string(),
                        "XDG_RUNTIME_DIR=" + (root_ / "runtime").string()};
    }
    void TearDown() override
    {
        simulator_.reset();
        // With an error code, a failed clean-up does not throw. If SetUp failed early, root_ is
        // empty and nothing is removed.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // Starts tavlik-sim and returns its pseudo-terminal's path.
    std::string StartSimulator(const std::vector<std::string>& options = {})
    {
        // A second call replaces the first simulator, whose path is then dead.
        simulator_ = std::make_unique<Simulator>(options, environment_);
        EXPECT_FALSE(simulator_->Path().empty()) << "tavlik-sim did not start: " << kSimPath;
        return simulator_->Path();
    }

    ProcessResult Cli(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 30s)
    {
        std::vector<std::string> argv = {kCliPath};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, environment_, timeout);
    }

    // Only builds the path; nothing is created.
    std::string File(const std::string& name) const { return (root_ / name).string(); }
    std::string WriteFile(const std::string& name, const std::string& text) const
    {
        // The temporary stream closes at the end of this statement, so the text is on file before
        // a child process opens it.
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

    std::vector<std::string> environment_;

private:
    std::filesystem::path root_;
    std::unique_ptr<Simulator> simulator_;
};

inline double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// A final newline adds no empty line: "a\nb\n" gives two lines and empty text gives none.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace tavlik::test
