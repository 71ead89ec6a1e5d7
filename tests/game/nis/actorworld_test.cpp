/*
 * Checks how NIS::FindDesignatedEntity narrows a match down to one entity id. A small in-memory
 * match answers the two queries of NIS::ActorWorld, by group name and by player, and a table pairs
 * designations with the id each must give. The cases share one const match, so none can disturb
 * the next.
 */
#include "game/nis/actorworld.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/nis/streams/streaminfos.h"

namespace
{
using NIS::ActorDesignation;

// A match of five entities: an ordovar squad of three (the sergeant 6 leads), a vesk raider
// leading its own squad, and a vesk tank in no squad; the group "gate_guards" holds 9 and 7.
class SmallMatch final : public NIS::ActorWorld
{
public:
    SmallMatch()
    {
        const std::string line = "sbps/ordovar/quarry_line";
        // Each row holds id, squad, squad leader, player, entity blueprint and squad blueprint.
        // The zeros of entity 12 stand for no squad and no leader.
        entities = {
            {5, 20, 6, 0, "ebps/ordovar/rifleman", line},
            {6, 20, 6, 0, "ebps/ordovar/sergeant", line},
            {7, 20, 6, 0, "ebps/ordovar/rifleman", line},
            {9, 30, 9, 1, "ebps/vesk/rifleman", "sbps/vesk/raiders"},
            {12, 0, 0, 1, "ebps/vesk/tank", ""},
        };
        groups["gate_guards"] = {9, 7};  // not in id order
    }
    // Appends to out in the group's stored order, and an unknown name adds nothing. "gate_guards"
    // therefore comes out as 9, 7, and the case expecting 7 holds only if the lookup itself goes
    // by id.
    void GetEntityGroup(std::string_view group, std::vector<Entity>& out) const override
    {
        // The map's default comparison takes no string_view, hence the temporary string.
        const auto it = groups.find(std::string(group));
        if (it == groups.end())
        {
            return;
        }
        for (const uint32_t id : it->second)
        {
            for (const Entity& e : entities)
            {
                if (e.id == id)
                {
                    out.push_back(e);
                }
            }
        }
    }
    void GetPlayerEntities(int32_t player, std::vector<Entity>& out) const override
    {
        for (const Entity& e : entities)
        {
            if (e.player == player)
            {
                out.push_back(e);
            }
        }
    }

    std::vector<Entity> entities;
    std::map<std::string, std::vector<uint32_t>> groups;
};

ActorDesignation Designate(const char* ebp, const char* squad = "", const char* group = "",
                           int32_t player = 0)
{
    ActorDesignation d;
    d.ebpName = ebp;
    d.squadName = squad;
    d.entityGroup = group;
    d.playerIndex = player;
    return d;
}

struct DesignationCase
{
    const char* what;
    ActorDesignation designation;
    uint32_t entity;  // 0: nothing found
};

ActorDesignation With(ActorDesignation d, int32_t element, bool squadLeader, bool elementLeader)
{
    d.element = element;
    d.squadLeader = squadLeader;
    d.elementLeader = elementLeader;
    return d;
}

TEST(ActorWorldTest, DesignationsPickTheirEntityByEachKind)
{
    // Player 0 has the riflemen 5 and 7, so element 1 is 7 and element 2 lies past the end, giving
    // 0. With elementLeader the same pick moves on from 7 to its squad's leader, 6. The tank has
    // no squad: as element leader it gives itself, 12, but as squad leader 0. Capitals in a
    // blueprint's name make no difference.
    const DesignationCase cases[] = {
        {"blueprint", Designate("EBPS/Ordovar/Rifleman"), 5},
        {"player", Designate("ebps/vesk/rifleman", "", "", 1), 9},
        {"blueprint of another player", Designate("ebps/vesk/tank"), 0},
        {"squad", Designate("", "SBPS/ordovar/quarry_line"), 5},
        {"squad and blueprint", Designate("ebps/ordovar/sergeant", "sbps/ordovar/quarry_line"), 6},
        {"entity group, any player, by id", Designate("", "", "gate_guards", 3), 7},
        {"entity group and blueprint", Designate("ebps/vesk/rifleman", "", "gate_guards"), 9},
        {"element", With(Designate("ebps/ordovar/rifleman"), 1, false, false), 7},
        {"squad leader", With(Designate("", "sbps/ordovar/quarry_line"), -1, true, false), 6},
        {"squad leader of none", With(Designate("ebps/vesk/tank", "", "", 1), -1, true, false), 0},
        {"element leader", With(Designate("ebps/ordovar/rifleman"), 1, false, true), 6},
        {"element leader, no squad", With(Designate("ebps/vesk/tank", "", "", 1), 0, false, true),
         12},
        {"unknown blueprint", Designate("ebps/none"), 0},
        {"element beyond", With(Designate("ebps/ordovar/rifleman"), 2, false, false), 0},
        {"unknown group", Designate("", "", "nobody"), 0},
        {"nothing named", Designate(""), 0},
    };
    const SmallMatch match;
    for (const DesignationCase& c : cases)
    {
        EXPECT_EQ(NIS::FindDesignatedEntity(c.designation, match), c.entity) << c.what;
    }
    // This question needs no match: a group name alone is enough, even one that no match here
    // holds.
    EXPECT_FALSE(NIS::DesignatesEntity(Designate("")));
    EXPECT_TRUE(NIS::DesignatesEntity(Designate("", "", "g")));
}
}  // namespace
