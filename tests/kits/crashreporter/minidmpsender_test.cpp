// The crash-report sender keeps reports on this machine and marks them with its identity.
#include "kits/crashreporter/minidmpsender.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/debug/crash.h"

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// text search in the caller.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MiniDmpSenderTest, BugReportStaysLocalWithTheSenderValues)
{
    // The process id in the folder name keeps test runs going on at the same time from sharing, or
    // removing, each other's reports.
    const fs::path folder =
        fs::temp_directory_path() / ("afl2_minidmp_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    dbCrash::SetCrashFolder(folder.string() + "/");
    MiniDmpSender sender("AFL2", "AFL2", "0.0.0.0", "AppIdNil", 0x2016);
    db::CrashSetSender(&sender);

    ASSERT_TRUE(db::CrashRunBugReport("A title", "A description", false));
    // The crash code holds a plain pointer to a sender on this test's stack, so it is cleared
    // before the sender goes out of scope.
    db::CrashSetSender(nullptr);

    const std::string report = ReadFile(dbCrash::GetLastReportPath());
    EXPECT_NE(report.find("A description"), std::string::npos);
    EXPECT_NE(report.find("Sender: database AFL2, application AFL2, version 0.0.0.0, "
                          "identifier AppIdNil, flags 0x2016"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Sent: no (kept on this machine), title: A title"), std::string::npos);
    fs::remove_all(folder);
}

TEST(MiniDmpSenderTest, MissingReportIsAFailure)
{
    MiniDmpSender sender("AFL2", "AFL2", "0.0.0.0", "AppIdNil", 0x2016);
    // Two ways to have no report: no path at all, and a path to a file that does not exist.
    EXPECT_FALSE(sender.SendReport("", "", ""));
    EXPECT_FALSE(sender.SendReport("/nonexistent-folder/report.txt", "", ""));
}
}  // namespace
