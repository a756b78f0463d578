#include "jobs/JobTable.h"
#include "ui/ButtonJobs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tavlik::test {
namespace {

TEST(JobTable, EachButtonAndEachCommandNamesOneEntry)
{
    std::set<std::string> commands;
    for (const JobEntry& entry : AllJobs()) {
        ASSERT_NE(entry.CommandName, nullptr);
        EXPECT_TRUE(commands.insert(entry.CommandName).second) << entry.CommandName;
        EXPECT_NE(entry.Help, nullptr) << entry.CommandName;
        EXPECT_EQ(&EntryOf(entry.Kind), &entry);
    }
    // The window's buttons: each once, each to a job of the table.
    std::set<int> controls;
    for (const ButtonJob& button : kButtonJobs) {
        EXPECT_TRUE(controls.insert(button.ControlId).second) << "control " << button.ControlId;
        EXPECT_EQ(JobOfButton(button.ControlId), &EntryOf(button.Kind));
    }
    EXPECT_EQ(JobOfButton(IDC_LINK_TEST), JobOfButton(IDC_READ_VERSION));
    EXPECT_EQ(JobOfButton(IDC_EXIT), nullptr);
    EXPECT_EQ(JobOfButton(IDC_CLEAR_LOG), nullptr);
    EXPECT_EQ(JobOfButton(0), nullptr);
}

// A FILE is taken exactly by the entries that load or save one; an entry without a job
// is its load (the port listing aside, which the command line runs itself).
TEST(JobTable, AFileArgumentIsLoadedOrSaved)
{
    for (const JobEntry& entry : AllJobs()) {
        const bool usesFile = entry.LoadsFile.has_value() || entry.SavesFile;
        EXPECT_EQ(entry.Argument == JobArgument::File, usesFile)
            << static_cast<int>(entry.Kind);
        EXPECT_FALSE(entry.LoadsFile.has_value() && entry.SavesFile) << static_cast<int>(entry.Kind);
        if (entry.RunJob == nullptr && entry.Kind != JobKind::Ports) {
            EXPECT_TRUE(entry.LoadsFile.has_value()) << static_cast<int>(entry.Kind);
            EXPECT_FALSE(entry.NeedsDevice) << "a load alone needs no device";
        }
    }
}

} // namespace
} // namespace tavlik::test
