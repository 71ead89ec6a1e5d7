// The two path writers of the sync-check log: the high-level path of sector waypoints (16-bit
// entries) and the detailed path with one section per waypoint.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/valuecrcentry.h"
#include "game/gamemod/simulation/dynamics/simpathsynclog.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
// One log entry as the tests compare it: "push NAME", "pop", or "NAME u32|u16 VALUE".
std::vector<std::string> Lines(const CRCBlock& block)
{
    std::vector<std::string> lines;
    for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
    {
        // Entries are told apart by their dynamic type, so the order of the casts matters. The
        // plain keyed type is tried last, where it takes only what the exact 32-bit and 16-bit
        // types did not.
        if (const auto* push = dynamic_cast<const pushCRCEntry*>(e))
        {
            lines.push_back(std::string("push ") + push->GetName());
        }
        else if (dynamic_cast<const popCRCEntry*>(e) != nullptr)
        {
            lines.emplace_back("pop");
        }
        else if (const auto* u32 = dynamic_cast<const valueCRCEntry<uint32_t>*>(e))
        {
            lines.push_back(std::string(u32->GetName()) + " u32 " +
                            std::to_string(u32->GetValue()));
        }
        else if (const auto* u16 = dynamic_cast<const valueCRCEntry<unsigned short>*>(e))
        {
            lines.push_back(std::string(u16->GetName()) + " u16 " +
                            std::to_string(u16->GetValue()));
        }
        else if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
        {
            // A keyed entry of an unexpected type still leaves a line, so a value written in the
            // wrong width breaks the comparison instead of vanishing from it.
            lines.push_back(std::string(keyed->GetName()) + " other");
        }
    }
    return lines;
}

TEST(PathSyncLog, TheHighLevelPathWritesItsCountsAndOneSixteenBitEntryPerWaypoint)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> waypoints;
        uint32_t current;
        std::vector<std::string> lines;
    };
    // The size is logged twice, as "path size" and as "WaypointCount", so both lines carry the
    // same number. 65535 is the largest 16-bit value and must come through unsigned.
    const Case cases[] = {
        {"empty",
         {},
         0,
         {"push SimPath", "currentWaypoint u32 0", "path size u32 0", "WaypointCount u32 0",
          "pop"}},
        {"two sectors",
         {7, 65535},
         1,
         {"push SimPath", "currentWaypoint u32 1", "path size u32 2", "WaypointCount u32 2",
          "WP u16 7", "WP u16 65535", "pop"}},
    };
    for (const Case& c : cases)
    {
        // A new block for each case, since a block gathers both its entries and its byte count.
        CRCBlock block;
        AddHighPathToSyncLog(block, c.waypoints, c.current);
        EXPECT_EQ(Lines(block), c.lines) << c.what;
        // Three 32-bit values, then two bytes per waypoint.
        EXPECT_EQ(block.GetCRC().byteCount, 12u + 2u * c.waypoints.size()) << c.what;
    }

    // The checksum is the CRC-32 of those bytes folded one value at a time.
    CRC state;
    // The values are folded in the order of the log: current waypoint 1, path size 2, waypoint
    // count 2, then the sectors. A CRC depends on that order, so swapping two different writes
    // changes the checksum.
    const uint32_t one = 1;
    const uint32_t two = 2;
    const uint16_t sectors[] = {7, 65535};
    CRC::AddUInt32(&one, state);
    CRC::AddUInt32(&two, state);
    CRC::AddUInt32(&two, state);
    CRC::AddUInt16(&sectors[0], state);
    CRC::AddUInt16(&sectors[1], state);
    CRCBlock block;
    AddHighPathToSyncLog(block, {7, 65535}, 1);
    EXPECT_EQ(block.GetCRCValue(), state.crc);
}

TEST(PathSyncLog, TheDetailedPathWritesOneSectionPerWaypointKeyedByItsIndex)
{
    SimPath path;
    CRCBlock empty;
    AddSimPathToSyncLog(empty, path);
    // Unlike the high-level path, the detailed one writes no "WaypointCount" line.
    EXPECT_EQ(Lines(empty), (std::vector<std::string>{"push SimPath", "currentWaypoint u32 0",
                                                      "path size u32 0", "pop"}));

    // The same point is appended twice, so only the index can tell the two sections apart.
    SimPathPoint point;
    point.position = {1.0f, 2.0f};
    point.direction = {0.0f, 1.0f};
    point.flags = SimPath::kLegEnd;
    point.extra = 4;
    path.Append(point);
    path.Append(point);
    path.SetCurrentWaypoint(1);
    CRCBlock block;
    AddSimPathToSyncLog(block, path);
    std::vector<std::string> sections;
    for (const std::string& line : Lines(block))
    {
        // rfind with position 0 is a prefix test, and substr(5) then drops "push " to leave the
        // section's name.
        if (line.rfind("push ", 0) == 0)
        {
            sections.push_back(line.substr(5));
        }
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"SimPath", "WP     0", "WP     1"}));
    const std::vector<std::string> lines = Lines(block);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "currentWaypoint u32 1");
    EXPECT_EQ(lines[2], "path size u32 2");
    EXPECT_EQ(lines.back(), "pop");
}
}  // namespace
