// The scripting system's entity and squad groups: names given twice, ids in creation order,
// members each once, and the save and load with the world: members gone from the world drop
// out, a load replaces every group, and a malformed chunk changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/sgroupmanager.h"

namespace
{
using worldchunktest::Bytes;

const Math::Vector3f kOrigin{0.0f, 0.0f, 0.0f};

// The pointers from CreateGroup are kept across further creates and a delete, and second must
// still be the same object once group 1 is gone, so a group may not move in memory while it lives.
TEST(GroupManager, GroupsKeepTheirIdsNamesAndMembers)
{
    EGroupManager groups;
    GMGroupBase* first = groups.CreateGroup("guards");
    GMGroupBase* second = groups.CreateGroup("guards");  // a name may be given twice
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetID(), 1u);
    EXPECT_EQ(second->GetID(), 2u);
    // With two groups of one name the lookup gives the one created first, so a script can reach
    // the second only by its id or pointer.
    EXPECT_EQ(groups.FindGroup("guards"), first);
    EXPECT_EQ(groups.FindGroup("none"), nullptr);
    // A name of 256 characters is refused with null, and the refusal uses up no id: the next
    // create that succeeds still gets 3.
    EXPECT_EQ(groups.CreateGroup(std::string(256, 'x')), nullptr);

    EXPECT_TRUE(first->Add(5));
    EXPECT_FALSE(first->Add(5));
    EXPECT_TRUE(first->Add(3));
    EXPECT_TRUE(second->Add(3));
    // Here first holds 5 and 3 while second holds 3. Once second has 5 as well the two compare
    // equal, although the members were added in opposite orders.
    EXPECT_FALSE(first->Compare(*second));
    EXPECT_TRUE(second->Add(5));
    EXPECT_TRUE(first->Compare(*second));
    EXPECT_TRUE(second->Remove(5));
    EXPECT_FALSE(second->Remove(5));

    EXPECT_TRUE(groups.DeleteGroup(1));
    EXPECT_FALSE(groups.DeleteGroup(1));
    EXPECT_EQ(groups.GetGroupFromID(2), second);
    EXPECT_EQ(groups.CreateGroup("late")->GetID(), 3u);  // ids are never given again
}

TEST(GroupManager, ASaveKeepsTheMembersInTheWorldAndALoadReplacesTheGroups)
{
    World world;
    Entity* kept = world.CreateEntity(nullptr, Player::Base_PlayerID, kOrigin);
    Entity* gone = world.CreateEntity(nullptr, Player::Base_PlayerID, kOrigin);
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    ASSERT_TRUE(kept && gone && squad);
    EGroupManager entities;
    // The entity that will be deleted is the first member added, so the save has to drop it and
    // still keep the one that follows.
    entities.CreateGroup("a")->Add(gone->GetID());
    entities.GetGroupAt(0)->Add(kept->GetID());
    entities.CreateGroup("empty");
    SGroupManager squads;
    squads.CreateGroup("s")->Add(squad->GetID());
    squads.GetGroupAt(0)->Add(kept->GetID());  // an entity id names no squad
    world.DeleteEntity(gone->GetID());

    const Bytes saved = worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            entities.Save(chunky, world);
            squads.Save(chunky, world);
        });
    EGroupManager loadedEntities;
    loadedEntities.CreateGroup("replaced");
    SGroupManager loadedSquads;
    const auto read = [&](fs::Chunky& chunky)
    {
        // The loads run in the order of the saves, entity groups first, and both look at the same
        // world the save was made from.
        loadedEntities.Load(chunky, world);
        loadedSquads.Load(chunky, world);
    };
    worldchunktest::Read(saved, read);
    ASSERT_EQ(loadedEntities.GetGroupCount(), 2u);
    EXPECT_EQ(loadedEntities.FindGroup("replaced"), nullptr);
    EXPECT_EQ(loadedEntities.GetGroupAt(0)->GetMemberIDs(), (std::vector<uint32_t>{kept->GetID()}));
    EXPECT_EQ(loadedEntities.GetGroupAt(1)->GetName(), "empty");
    ASSERT_EQ(loadedSquads.GetGroupCount(), 1u);
    EXPECT_EQ(loadedSquads.GetGroupAt(0)->GetMemberIDs(), (std::vector<uint32_t>{squad->GetID()}));
    const Bytes again = worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            loadedEntities.Save(chunky, world);
            loadedSquads.Save(chunky, world);
        });
    // Equal bytes show that dead ids are left out when saving and not just when loading. Had they
    // been written the first time, this second save, made from the filtered groups, would be
    // shorter.
    EXPECT_EQ(again, saved);
    // This manager had itself given out only id 1, to "replaced". Getting 3 shows that the counter
    // carries on after the loaded ids 1 and 2.
    EXPECT_EQ(loadedEntities.CreateGroup("next")->GetID(), 3u);

    // Every cut is refused and leaves the groups as they were.
    SGroupManager untouched;
    untouched.CreateGroup("kept");
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(saved,
                                                   [&](fs::Chunky& chunky)
                                                   {
                                                       // A new manager takes the entity chunk on each try,
                                                       // so that cuts lying further on reach the squad
                                                       // chunk. The squad manager is shared by all tries,
                                                       // and one load that cleared it before failing would
                                                       // lose "kept".
                                                       EGroupManager scratch;
                                                       scratch.Load(chunky, world);
                                                       untouched.Load(chunky, world);
                                                   }));
    EXPECT_NE(untouched.FindGroup("kept"), nullptr);

    // Ids that are not below the next id, or out of order, are refused.
    struct Case
    {
        const char* name;
        uint32_t nextID;
        std::vector<uint32_t> ids;
    };
    // An id must be above the one before it and below the next id. With next id 2, id 2 is too
    // high; 0 is below 5 but is no valid id, as the first one given is 1; the second 2 of {2, 2}
    // does not rise above the first.
    const Case cases[] = {{"at the next id", 2, {2}}, {"zero", 5, {0}}, {"repeated", 5, {2, 2}}};
    for (const Case& c : cases)
    {
        const Bytes crafted = worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                // The real chunk id and version are used so that the refusal comes from the group
                // ids and not from the header. The body is the next id, the group count, then for
                // each group its id, name and member count, here 0.
                chunky.WriteDataChunk(SGroupManager::kChunk, GroupManagerBase::kVersion);
                chunky.GetAdapter().WriteUInt32(c.nextID);
                chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(c.ids.size()));
                for (uint32_t id : c.ids)
                {
                    chunky.GetAdapter().WriteUInt32(id);
                    chunky.GetAdapter().WriteString(std::string("g"));
                    chunky.GetAdapter().WriteUInt32(0);
                }
                chunky.PopChunk();
            });
        // The same manager goes through every case, so its group also has to survive several
        // failed loads in a row.
        EXPECT_THROW(worldchunktest::Read(
                         crafted, [&](fs::Chunky& chunky) { untouched.Load(chunky, world); }),
                     fs::Chunky::Exception)
            << c.name;
        EXPECT_NE(untouched.FindGroup("kept"), nullptr) << c.name;
    }
    world.DestroyWorld();
}
}  // namespace
