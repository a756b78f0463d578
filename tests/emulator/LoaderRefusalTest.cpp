// The crafted requests that our boot loader refuses on the simulator rig, against the
// emulated device: the same table, the same replies.

#include "SimLine.h"
#include "support/LoaderRefusalCases.h"

#include <gtest/gtest.h>

namespace tavlik::test {
namespace {

class LoaderRefusal : public ::testing::TestWithParam<LoaderRefusalCase> {};

TEST_P(LoaderRefusal, AnswersAsTheTableSays)
{
    SimLine line; // a fresh device: erased flash and EEPROM, nothing in its buffer
    RunRefusalCase(GetParam(), [&line](const std::vector<std::uint8_t>& request, std::size_t) {
        return line.Exchange(request);
    });
}

INSTANTIATE_TEST_SUITE_P(OnVirtualDevice, LoaderRefusal, ::testing::ValuesIn(LoaderRefusalCases()),
                         [](const auto& each) { return each.param.Name; });

} // namespace
} // namespace tavlik::test
