// Whole matches in which one station's simulation diverges: every station names the same
// station for the same frame, five frames later, writes the checksum logs of that frame and
// the one before, and ends the match with the sync-error code.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "engine/util/logfile.h"
#include "game/gameobj/p2ptestsupport.h"
#include "support/tempfolder.h"

namespace
{
using p2ptest::HubMatch;
using p2ptest::MatchStation;

enum class Injection
{
    kExtraRandomDraw,
    kChangedValue,
};

// The checksum a dump was written with (its first line).
uint32_t DumpedChecksum(const std::string& path)
{
    const std::string text = testsupport::ReadFile(path);
    const size_t at = text.find("checksum 0x");
    unsigned value = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "checksum 0x%X", &value) != 1)
    {
        ADD_FAILURE() << "no checksum in " << path;
    }
    return value;
}

uint32_t ChecksumAfter(const MatchStation& station, uint32_t frame)
{
    return station.log.entries.at(frame - 1).checksum;
}

class LogFolderScope
{
public:
    explicit LogFolderScope(const std::string& folder) : m_previous(LogFile::GetLogFolder())
    {
        LogFile::SetLogFolder(folder);
        CRCBlockManager::Initialize();
    }
    ~LogFolderScope()
    {
        CRCBlockManager::Shutdown();
        LogFile::SetLogFolder(m_previous);
    }

private:
    std::string m_previous;
};

TEST(P2PDivergenceTest, EveryStationNamesTheDivergedOneFiveFramesLater)
{
    struct Case
    {
        size_t stations;
        size_t diverged;  // index; the identities run downwards, so index 0 is the highest
        uint32_t frame;   // K: the first frame whose resulting state differs
        Injection injection;
        bool loading;  // the session has not finished loading when the report comes
        uint64_t jitterMicros;
    };
    const Case cases[] = {
        {3, 0, 12, Injection::kExtraRandomDraw, false, 0},
        {3, 2, 20, Injection::kChangedValue, true, 30000},
        {4, 1, 9, Injection::kChangedValue, false, 20000},
        {4, 3, 31, Injection::kExtraRandomDraw, true, 50000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stations << " stations, station " << c.diverged
                                        << " diverges at frame " << c.frame);
        testsupport::TempFolder folder;
        LogFolderScope scope(folder.Path());
        HubMatch match({c.stations, 10000, c.jitterMicros, c.frame, 10000});
        MatchStation& bad = *match.stations[c.diverged];
        if (c.injection == Injection::kExtraRandomDraw)
        {
            bad.world.extraDrawAtTick = c.frame - 1;
        }
        else
        {
            bad.changeValueAtFrame = c.frame;
        }
        for (const auto& station : match.stations)
        {
            station->session.loading = c.loading;
        }
        ASSERT_TRUE(match.RunUntil(
            [&]
            {
                for (const auto& station : match.stations)
                {
                    if (station->session.detectedAtFrame == 0 && station->GetTick() < c.frame + 10)
                    {
                        return false;
                    }
                }
                return true;
            }));

        const uint32_t badSum = ChecksumAfter(bad, c.frame);
        const uint32_t goodSum = ChecksumAfter(*match.stations[c.diverged == 0 ? 1 : 0], c.frame);
        ASSERT_NE(badSum, goodSum);
        char text[64];
        std::snprintf(text, sizeof(text), "Checksum: %X != %X", badSum, goodSum);
        const int32_t code = c.loading ? SyncErrorHandler::kExitSyncErrorWhileLoading
                                       : SyncErrorHandler::kExitSyncError;
        for (size_t i = 0; i < match.stations.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "station " << i);
            const MatchStation& station = *match.stations[i];
            if (i != c.diverged)
            {
                EXPECT_EQ(ChecksumAfter(station, c.frame), goodSum);
            }
            EXPECT_EQ(ChecksumAfter(station, c.frame - 1), ChecksumAfter(bad, c.frame - 1));
            EXPECT_EQ(station.session.detectedAtFrame, static_cast<int32_t>(c.frame + 5));
            ASSERT_EQ(station.session.syncErrors.size(), 1u);
            const SyncErrorRecord& record = station.session.syncErrors[0];
            EXPECT_EQ(record.station, bad.station);
            EXPECT_EQ(record.frame, static_cast<int32_t>(c.frame));
            EXPECT_EQ(record.isLocal, i == c.diverged ? 1 : 0);
            EXPECT_STREQ(record.text, text);
            const std::vector<std::pair<int32_t, int32_t>> kill{
                {static_cast<int32_t>(bad.playerId), SyncErrorHandler::kKillOutOfSync}};
            EXPECT_EQ(station.session.kills, kill);
            EXPECT_EQ(station.session.endCodes, std::vector<int32_t>{code});
            EXPECT_EQ(station.session.handler.GetExitCode(), code);
        }

        // Only the two frames around the divergence were written out, with their own checksums:
        // the frame before is the same everywhere, the frame itself is one station's view.
        const std::string previous = "SyncError_PreviousFrame_" + std::to_string(c.frame - 1);
        const std::string current = "SyncError_" + std::to_string(c.frame);
        const std::vector<std::string> previousDumps = folder.FilesStartingWith(previous + "-");
        const std::vector<std::string> currentDumps = folder.FilesStartingWith(current + "-");
        ASSERT_FALSE(previousDumps.empty());
        ASSERT_FALSE(currentDumps.empty());
        EXPECT_EQ(previousDumps.size() + currentDumps.size(),
                  folder.FilesStartingWith("SyncError_").size());
        for (const std::string& dump : previousDumps)
        {
            EXPECT_EQ(DumpedChecksum(dump), ChecksumAfter(bad, c.frame - 1)) << dump;
        }
        for (const std::string& dump : currentDumps)
        {
            const uint32_t dumped = DumpedChecksum(dump);
            EXPECT_TRUE(dumped == badSum || dumped == goodSum) << dump;
        }
    }
}

// Stations that start from different states differ in the initial state, frame 0, found when
// frame 1 is taken; only its own log is written, there is no frame before it.
TEST(P2PDivergenceTest, ADifferentStartIsFrameZero)
{
    testsupport::TempFolder folder;
    LogFolderScope scope(folder.Path());
    HubMatch match({3, 10000, 0, 4, 10000});
    MatchStation& bad = *match.stations[1];
    bad.world.GetTestPlayer(bad.playerId)->value = 5;
    ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(8); }));
    for (const auto& station : match.stations)
    {
        ASSERT_EQ(station->session.syncErrors.size(), 1u);
        EXPECT_EQ(station->session.syncErrors[0].station, bad.station);
        EXPECT_EQ(station->session.syncErrors[0].frame, 0);
        EXPECT_EQ(station->session.detectedAtFrame, 1);
    }
    EXPECT_FALSE(folder.FilesStartingWith("SyncError_0-").empty());
    EXPECT_EQ(folder.FilesStartingWith("SyncError_").size(),
              folder.FilesStartingWith("SyncError_0-").size());
}

// With two stations neither side has a majority: each names the other, both for the frame of
// the divergence.
TEST(P2PDivergenceTest, TwoStationsEachNameTheOther)
{
    HubMatch match({2, 10000, 0, 2, 10000});
    match.stations[1]->world.extraDrawAtTick = 14;
    ASSERT_TRUE(match.RunUntil([&] { return match.PresentReached(25); }));
    for (size_t i = 0; i < 2; ++i)
    {
        const MatchStation& station = *match.stations[i];
        ASSERT_EQ(station.session.syncErrors.size(), 1u);
        EXPECT_EQ(station.session.syncErrors[0].station, match.stations[1 - i]->station);
        EXPECT_EQ(station.session.syncErrors[0].frame, 15);
        EXPECT_EQ(station.session.syncErrors[0].isLocal, 0);
        EXPECT_EQ(station.session.detectedAtFrame, 20);
    }
}
}  // namespace
