// The precache collector: the group types and entities it takes, duplicates by level and
// chapter, and the dependency closure over chains, cycles and chains deeper than its bound.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/tracehandlers.h"
#include "game/game/src/gameobj/precache/precacheitemlist.h"

namespace
{
// Groups named "g0", "g1", ... of one type, each depending on the groups the test lists.
struct Graph
{
    // The id of a group equals its index, which lets edges be keyed by GetID while its values
    // index groups. The default type 1 is one the collector accepts.
    explicit Graph(size_t count, int32_t type = 1)
    {
        for (size_t i = 0; i < count; ++i)
        {
            groups.push_back(std::make_unique<PropertyBagGroup>("g" + std::to_string(i), "", type,
                                                                static_cast<uint32_t>(i)));
        }
    }
    // The callback captures this and reads edges when the closure runs, so the Graph must outlive
    // the returned list.
    PrecacheItemList Collector()
    {
        return PrecacheItemList(
            [this](const PropertyBagGroup& group, IPBGDependencyCollector& collector)
            {
                // A group without an entry gets an empty vector from operator[], which makes it a
                // leaf.
                for (const size_t next : edges[group.GetID()])
                {
                    collector.AddGroup(groups[next].get());
                }
            },
            {});
    }
    std::vector<std::unique_ptr<PropertyBagGroup>> groups;
    std::map<uint32_t, std::vector<size_t>> edges;
};
}  // namespace

TEST(PrecacheItemListTest, TakesOnlyPrecachedTypesAndNeverTheMenuEntities)
{
    struct Case
    {
        int32_t type;
        const char* name;
        bool taken;
    };
    // The last two cases belong together: the turret name is refused for type 0 whatever its
    // letter case, but taken for type 1.
    for (const Case& c : {Case{0, "ebps\\races\\unit", true}, Case{1, "sbps\\squad", true},
                          Case{4, "racebps\\race", false}, Case{7, "tuning\\tuning", false},
                          Case{21, "wargear\\x", true}, Case{29, "x", true},
                          Case{0, "EBPS\\World_Objects\\Gameplay\\Turret_Position_PvP", false},
                          Case{1, "ebps\\world_objects\\gameplay\\turret_position_pvp", true}})
    {
        PropertyBagGroup group(c.name, "", c.type, 0);
        PrecacheItemList list;
        list.AddGroup(&group);
        EXPECT_EQ(list.GetGroups().size(), c.taken ? 1u : 0u) << c.type << " " << c.name;
    }
    // Null groups and null action lists are ignored, leaving both collections empty.
    PrecacheItemList list;
    list.AddGroup(nullptr);
    list.AddActionList(nullptr);
    EXPECT_TRUE(list.GetGroups().empty());
    EXPECT_TRUE(list.GetActions().empty());
}

TEST(PrecacheItemListTest, ASquadOfTwoChaptersIsTakenOncePerChapter)
{
    PropertyBagGroup squad("sbps\\pvp\\race\\troops", "", 1, 0);
    PrecacheItemList list;
    list.SetCurrent({2, u"Red Hand", 0});
    list.AddGroup(&squad);
    list.SetCurrent({2, u"Red Hand", 1});  // the kind is not compared
    list.AddGroup(&squad);
    list.SetCurrent({2, u"Iron Vow", 0});
    list.AddGroup(&squad);
    list.SetCurrent({3, u"Iron Vow", 0});
    list.AddGroup(&squad);
    // Four adds leave three entries: the second differs from the first only in kind and is
    // dropped, while a new chapter or a new level makes a new entry.
    EXPECT_EQ(list.GetGroups().size(), 3u);
    // Action lists are told apart by address, so an int can serve as one here as long as no walk
    // reads it.
    int marker = 0;
    list.AddActionList(&marker);
    list.AddActionList(&marker);
    EXPECT_EQ(list.GetActions().size(), 1u);
}

TEST(PrecacheItemListTest, TheClosureFollowsChainsEndsOnCyclesAndTracesADeeperGraph)
{
    {
        Graph graph(4);
        graph.edges = {{0, {1}}, {1, {2, 0}}, {2, {3}}, {3, {1}}};  // a cycle
        PrecacheItemList list = graph.Collector();
        list.SetCurrent({-1, u"", 0});
        list.AddGroup(graph.groups[0].get());
        int passes = 0;
        EXPECT_TRUE(list.CollectAllDependentPBGs(passes));
        EXPECT_EQ(list.GetGroups().size(), 4u);
        // Passes 1 to 3 add g1, g2 and g3 in turn; pass 4 finds only g1 again, adds nothing and
        // ends the walk with true.
        EXPECT_EQ(passes, 4);
        EXPECT_EQ(list.GetGroups()[3].item.kind, 0);  // found under the item of its referrer
    }
    {
        // A chain of 120 groups, 20 more than the bound of 100 passes. Every pass adds one group,
        // so the walk stops with the first group plus 100 found ones, 101 in all, and returns
        // false.
        Graph graph(PrecacheItemList::kMaxPasses + 20);
        for (size_t i = 0; i + 1 < graph.groups.size(); ++i)
        {
            graph.edges[static_cast<uint32_t>(i)] = {i + 1};
        }
        PrecacheItemList list = graph.Collector();
        list.AddGroup(graph.groups[0].get());
        std::vector<std::string> trace;
        const auto handler =
            dbTrace::AddHandler([&trace](const char* line) { trace.emplace_back(line); });
        int passes = 0;
        EXPECT_FALSE(list.CollectAllDependentPBGs(passes));
        // The handler writes to the local trace by reference, so it is removed before that vector
        // goes out of scope.
        dbTrace::RemoveHandler(handler);
        EXPECT_EQ(passes, PrecacheItemList::kMaxPasses);
        EXPECT_EQ(list.GetGroups().size(), PrecacheItemList::kMaxPasses + 1u);
        bool traced = false;
        for (const std::string& line : trace)
        {
            traced = traced || line.find("deeper than 100 passes") != std::string::npos;
        }
        EXPECT_TRUE(traced);
    }
}
