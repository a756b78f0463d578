// Requests that no job sends, crafted on a raw line: the loader must refuse each with
// '-' after its code byte and change nothing. The emulated device runs the same table.

#include "AvrRigFixture.h"
#include "support/LoaderRefusalCases.h"

namespace tavlik::test {
namespace {

class LoaderRefusal : public LoaderOnRig, public ::testing::WithParamInterface<LoaderRefusalCase> {};

TEST_P(LoaderRefusal, AnswersAsTheTableSays)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    RunRefusalCase(GetParam(), [&line](const Bytes& request, std::size_t count) { return line.Exchange(request, count); });
}

INSTANTIATE_TEST_SUITE_P(OnRig, LoaderRefusal, ::testing::ValuesIn(LoaderRefusalCases()),
                         [](const auto& each) { return each.param.Name; });

TEST_F(LoaderOnRig, AStalledRequestIsDroppedAndTheNextOneAnswered)
{
    StartRig();
    RawLine line(Rig().Path());
    ASSERT_TRUE(line.IsOpen());
    // Half a buffer, then silence: no answer, and no byte of the next request taken as data.
    EXPECT_EQ(line.Exchange(Bytes(1, 'W'), 2, 100ms), Bytes{});
    // Zeros: no command letter among them, should the wait run out early. The loader
    // drops the request after 250 ms of its own time.
    EXPECT_EQ(line.Exchange(Bytes(128, 0x00), 2, 100ms), Bytes{});
    ASSERT_TRUE(Control().Quiet(300));
    EXPECT_EQ(line.Exchange({'V'}, 2), (Bytes{2, 1}));
}

} // namespace
} // namespace tavlik::test
