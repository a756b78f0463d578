// Which loader serves each job: a classic loader's silence to the probe is kept for the
// run, until the port is opened anew or the board is reset.

#include "TestLink.h"
#include "emulator/VirtualDevice.h"
#include "protocol/BoardLoaders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavlik::test {
namespace {

const LoaderLog kNoLog = [](const std::string&) {};

int ProbesReceived(const emulator::VirtualDevice& device)
{
    return int(std::count(device.Received().begin(), device.Received().end(), std::uint8_t(0xA5)));
}

TEST(BoardLoaders, AClassicLoaderIsProbedOnceUntilThePortIsOpenedAgainOrTheBoardReset)
{
    emulator::VirtualDevice device; // the classic commands only
    TestLink line(device, LinkTiming::Fast);
    BoardLoaders loaders(LoaderKind::Classic, *line.link, {}, StkLoaderSettings{});
    const Abilities version{Ability::ReadVersion};

    const std::int64_t first = line.Now();
    EXPECT_EQ(loaders.ForJob(version, kNoLog).Name(), "classic");
    EXPECT_EQ(ProbesReceived(device), 1);
    for (int job = 0; job < 4; ++job) {
        const std::int64_t before = line.Now();
        EXPECT_EQ(loaders.ForJob(version, kNoLog).Name(), "classic");
        EXPECT_EQ(line.Now(), before) << "no probe, no wait for its answer";
    }
    EXPECT_EQ(ProbesReceived(device), 1);
    EXPECT_GE(line.Now() - first, kLateAnswerMicros) << "the first job waited for an answer";

    line.port->Close();
    ASSERT_EQ(line.port->Open(0), 1);
    loaders.ForJob(version, kNoLog);
    EXPECT_EQ(ProbesReceived(device), 2) << "opened anew, the board may be another";

    loaders.Forget();
    loaders.ForJob(version, kNoLog);
    EXPECT_EQ(ProbesReceived(device), 3) << "after a reset";

    // A loader that answers is asked at every job, as it always was.
    emulator::VirtualDevice ours;
    ours.OfferLink2(true);
    TestLink link2Line(ours, LinkTiming::Fast);
    BoardLoaders link2(LoaderKind::Classic, *link2Line.link, {}, StkLoaderSettings{});
    EXPECT_EQ(link2.ForJob(version, kNoLog).Name(), "Link 2");
    EXPECT_EQ(link2.ForJob(version, kNoLog).Name(), "Link 2");
    EXPECT_EQ(ProbesReceived(ours), 2);
}

} // namespace
} // namespace tavlik::test
