#include "host/ControlIds.h"
#include "jobs/JobTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavlik::test {
namespace {

TEST(JobTable, EachButtonAndEachCommandNamesOneEntry)
{
    std::set<int> controls;
    std::set<std::string> commands;
    for (const JobEntry& entry : AllJobs()) {
        if (entry.ControlId != 0) {
            EXPECT_TRUE(controls.insert(entry.ControlId).second) << "control " << entry.ControlId;
            EXPECT_EQ(EntryOfControl(entry.ControlId), &entry);
        }
        if (entry.CommandName != nullptr) {
            EXPECT_TRUE(commands.insert(entry.CommandName).second) << entry.CommandName;
            EXPECT_NE(entry.Help, nullptr) << entry.CommandName;
        }
        EXPECT_TRUE(entry.ControlId != 0 || entry.CommandName != nullptr) << "an entry no host runs";
        EXPECT_EQ(&EntryOf(entry.Kind), &entry);
    }
    EXPECT_EQ(EntryOfControl(IDC_EXIT), nullptr);
    EXPECT_EQ(EntryOfControl(0), nullptr);
}

// A FILE is taken exactly by the entries that load or save one; an entry without a job
// is its load (the port listing aside, which the command line runs itself).
TEST(JobTable, AFileArgumentIsLoadedOrSaved)
{
    for (const JobEntry& entry : AllJobs()) {
        const bool usesFile = entry.LoadFirst != nullptr || entry.SavesFile;
        EXPECT_EQ(entry.Argument == JobArgument::File, usesFile && entry.CommandName != nullptr)
            << static_cast<int>(entry.Kind);
        EXPECT_FALSE(entry.LoadFirst != nullptr && entry.SavesFile) << static_cast<int>(entry.Kind);
        if (entry.RunJob == nullptr && entry.Kind != JobKind::Ports) {
            EXPECT_NE(entry.LoadFirst, nullptr) << static_cast<int>(entry.Kind);
            EXPECT_FALSE(entry.NeedsDevice) << "a load alone needs no device";
        }
    }
}

} // namespace
} // namespace tavlik::test
