// A Link 2 loader that lies, on a real pseudo-terminal in real time: the real
// tavlik-cli refuses an identity that is no AVR's with one text and sends nothing
// after the probe, and takes a flood in place of the identity for no answer.

#include "RealTimeFixture.h"
#include "cli/HexFile.h"
#include "line/Clock.h"
#include "support/HostileLink2Device.h"
#include "support/TestFiles.h"

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace tavlik::test {
namespace {

// Serves device on the master end of a new pseudo-terminal until destroyed: what the
// host writes is handed over as it arrives, each reply byte written when it is due.
class PtyPeer {
public:
    explicit PtyPeer(HostileLink2Device& device) : device_(device)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        char name[128];
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 && ptsname_r(master_, name, sizeof name) == 0)
            path_ = name;
        // Our own slave keeps the master from hanging up between the host's opens.
        slave_ = path_.empty() ? -1 : open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        device_.Configure(115200, 0, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PtyPeer()
    {
        stop_ = true;
        thread_.join();
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    const std::string& Path() const { return path_; }

private:
    void Serve()
    {
        SystemClock clock;
        while (!stop_) {
            std::uint8_t byte = 0;
            std::int64_t due = 0;
            int wait = 20;
            while (device_.Peek(byte, due) && due <= clock.NowMicros()) {
                if (write(master_, &byte, 1) != 1)
                    break; // the host is not reading yet: try again
                device_.Pop();
            }
            if (device_.Peek(byte, due))
                wait = int(std::clamp<std::int64_t>((due - clock.NowMicros()) / 1000, 0, 20));
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, wait) > 0 && (p.revents & POLLIN)) {
                std::uint8_t in[256];
                const ssize_t n = read(master_, in, sizeof in);
                for (ssize_t i = 0; i < n; ++i)
                    device_.Receive(in[i], clock.NowMicros());
            }
        }
    }

    HostileLink2Device& device_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(RealTime, ALyingLink2LoaderOnAPseudoTerminalIsRefusedAndAFloodIsNoAnswer)
{
    const std::string program = File("p.hex");
    WriteWholeFile(program, HexText(VariedBytes(0x200)));

    HostileIdentity absurd;
    absurd.FlashSize = 0x80000000;
    absurd.BootStart = 0x100000;
    HostileLink2Device liar(absurd);
    {
        PtyPeer pty(liar);
        ASSERT_FALSE(pty.Path().empty());
        const ProcessResult result = Cli({"-p", pty.Path(), "-b", "115200", "verify-program", program});
        EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
        EXPECT_NE(result.Out.find("Link 2 identity refused: flash of 2147483648 bytes, not 1 to 262144\n"),
                  std::string::npos)
            << result.Out << result.Err;
    }
    EXPECT_EQ(liar.Commands, std::vector<std::uint8_t>{0x01});

    HostileLink2Device flood{HostileIdentity{}};
    flood.Flood = true;
    PtyPeer pty(flood);
    ASSERT_FALSE(pty.Path().empty());
    const ProcessResult result = Cli({"-p", pty.Path(), "-b", "115200", "version"});
    EXPECT_EQ(result.ExitCode, 1) << result.Out << result.Err;
    EXPECT_EQ(result.Out.find("Boot:"), std::string::npos) << result.Out;
    EXPECT_NE(result.Err.find("The line never went quiet: "), std::string::npos) << result.Err;
    EXPECT_LT(Seconds(result.Elapsed), 10.0);
}

} // namespace
} // namespace tavlik::test
