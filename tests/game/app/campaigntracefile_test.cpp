// The campaign trace file: made with the first line, appended to across runs, closed on removal.
#include "game/game/src/app/campaigntracefile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/gamemod/campaign/campaigntrace.h"
#include "support/tempfolder.h"

namespace
{
TEST(CampaignTraceFileTest, LinesAreAppendedAndTheFileIsMadeWithTheFirstLine)
{
    testsupport::TempFolder folder;
    const std::string path = folder.File(CampaignTraceFile::kFileName);

    CampaignTraceFile::Install(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    CampaignTracef("CampaignManager - random seed is %d", 5);
    CampaignTracef("\nskipped");
    CampaignTracef("CAMPAIGNSTATE: %s", "second");
    CampaignTraceFile::Uninstall();
    CampaignTracef("CampaignManager - after removal");
    EXPECT_EQ(testsupport::ReadFile(path),
              "CampaignManager - random seed is 5\nCAMPAIGNSTATE: second\n");

    // The next run adds to the file of the last.
    CampaignTraceFile::Install(path);
    CampaignTracef("CampaignManager - SaveCampaignState");
    CampaignTraceFile::Uninstall();
    EXPECT_EQ(testsupport::ReadFile(path),
              "CampaignManager - random seed is 5\nCAMPAIGNSTATE: second\n"
              "CampaignManager - SaveCampaignState\n");
}
}  // namespace
