/*
 * Checks how a list of mesh entries is cut into groups of neighbours that can share one mesh. Each
 * table row gives entries and a limit, and the groups that come back must cover the list in order,
 * without gaps, and carry the right vertex totals.
 */
#include "game/dirt/chunkmeshgrouping.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Dirt::GroupMeshEntries;
using Dirt::MeshEntryGroup;
using Dirt::MeshEntrySize;
using Dirt::MeshGroupLimits;

struct GroupCase
{
    const char* name;
    // Each entry is its vertex count, its index count and whether it looks like the entry before
    // it.
    std::vector<MeshEntrySize> entries;
    uint32_t maxEntries;
    std::vector<uint32_t> counts;  // entries of each group, in order
};

// The count must be at least 1, since the first entry is written to.
std::vector<MeshEntrySize> Equal(uint32_t count, uint32_t vertices)
{
    std::vector<MeshEntrySize> entries(count, MeshEntrySize{vertices, 6 * vertices, true});
    entries[0].sameLookAsPrevious = false;
    return entries;
}

TEST(MeshEntryGrouping, GroupsNeighboursThatLookAlikeWithinTheLimits)
{
    // In the 64,000 case 64000 + 1000 = 65000 is allowed because the total was still within the
    // limit beforehand; the third entry then finds 65000 and starts a new group.
    const GroupCase cases[] = {
        {"one look", Equal(3, 25), UINT32_MAX, {3}},
        // 1, 3 alike, 4 another look, 5 the first look again.
        {"a look between",
         {{25, 150, false}, {25, 150, true}, {25, 150, false}, {25, 150, false}},
         UINT32_MAX,
         {2, 1, 1}},
        {"31 splats, 30 a mesh", Equal(31, 25), 30, {30, 1}},
        // Joined while the totals are at most 64,000: a group may pass it by one entry.
        {"past 64,000 by one entry",
         {{64000, 10, false}, {1000, 10, true}, {10, 10, true}},
         UINT32_MAX,
         {2, 1}},
        // Never past 65,535 vertices, however small the totals were before.
        {"16-bit reach", {{40000, 10, false}, {30000, 10, true}}, UINT32_MAX, {1, 1}},
        {"65,535 exactly", {{40000, 10, false}, {25535, 10, true}}, UINT32_MAX, {2}},
        {"70,000 alone", {{70000, 9, false}, {3, 3, true}, {3, 3, true}}, UINT32_MAX, {1, 2}},
        {"indices too", {{10, 64001, false}, {10, 6, true}}, UINT32_MAX, {1, 1}},
        {"none", {}, UINT32_MAX, {}},
    };
    for (const GroupCase& c : cases)
    {
        MeshGroupLimits limits;
        limits.maxEntries = c.maxEntries;
        const std::vector<MeshEntryGroup> groups = GroupMeshEntries(c.entries, limits);
        std::vector<uint32_t> counts;
        uint32_t next = 0;
        for (const MeshEntryGroup& group : groups)
        {
            counts.push_back(group.count);
            // Each group must start where the one before ended, so no entry is skipped or used
            // twice.
            EXPECT_EQ(group.first, next) << c.name;
            uint32_t vertices = 0;
            for (uint32_t i = group.first; i < group.first + group.count; ++i)
            {
                vertices += c.entries[i].vertices;
            }
            EXPECT_EQ(group.vertexTotal, vertices) << c.name;
            next += group.count;
        }
        // Comparing the whole list also catches missing groups at the end, which the loop alone
        // would not.
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}
}  // namespace
