// The computer player's capture points: a refresh adds a record for every live strategic point
// once and counts the victory points; a point whose entity dies stays until the purge finds it
// gone and no task holding it; a script keeping its handle then finds nothing. The counts by
// capture type and owning team, with points that carry their strategic point extension.

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"

namespace
{
// Creates the entity from an already loaded blueprint and spawns it at (x, 0, 4). Without an owner
// argument it belongs to Player::InvalidID, which makes it a neutral point.
Entity* Place(ModWorld& world, const char* blueprint, float x, uint32_t owner = Player::InvalidID)
{
    const Math::Vector3f at{x, 0.0f, 4.0f};
    Entity* entity =
        world.CreateEntity(PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
    // Life is only this flag here: the tests kill a point by clearing it, so the Entity object
    // stays in the world and its pointer can still be passed to FindByEntity.
    entity->SetEntityFlag(Entity::EF_Alive);
    world.SpawnEntity(*entity, at);
    return entity;
}

// One registry is taken through refresh, hold, death, purge, release and a second purge. The order
// matters, since each expectation builds on the state the previous step left.
TEST(AICapturePointRegistry, RefreshAddsEachLivePointOnceAndPurgeDropsGoneFreeOnes)
{
    testsupport::BlueprintFolder folder;
    folder.Write("EBPs/flag.attr", "strategic_point_ext = { is_victory_point = true }");
    folder.Write("EBPs/post.attr", "strategic_point_ext = {}");
    folder.Write("EBPs/rock.attr", "type_ext = {}");
    folder.Load();
    // A file written as EBPs/flag.attr is looked up in lower case, with a backslash and without
    // its extension. Stopping here keeps Place from working with a null group.
    ASSERT_NE(PropertyBagGroupManager::Instance()->GetGroup("ebps\\flag"), nullptr);
    ModWorld world;
    Entity* first = Place(world, "ebps\\flag", 1.0f);
    Place(world, "ebps\\flag", 2.0f);
    Entity* post = Place(world, "ebps\\post", 3.0f);
    // The rock has no strategic_point_ext, so it must get no record: the 3 expected below are two
    // flags and one post.
    Place(world, "ebps\\rock", 4.0f);
    Entity* dead = Place(world, "ebps\\post", 5.0f);
    // Cleared before the registry exists, so even the first refresh meets this post dead.
    dead->ClearEntityFlag(Entity::EF_Alive);

    AICapturePointRegistry registry(nullptr, nullptr, world);  // refreshed once at once
    EXPECT_EQ(registry.GetVictoryPointCount(), 2u);
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "the dead point gets none";
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 3u);
    registry.Refresh();
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "none added twice";
    EXPECT_EQ(registry.FindByEntity(*dead), nullptr);
    AICapturePoint* held = registry.FindByEntity(*post);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetType(), AIObject::AIOT_CapturePoint);

    // Both die; a task holds one of them.
    held->Acquire(nullptr);
    // Acquiring takes the record out of the available list only; the full count stays at 3.
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 2u);
    AICapturePoint* free = registry.FindByEntity(*first);
    // The handle has to be taken while the record still exists. After the purge the raw pointer
    // dangles, so only the handle is used to ask for it.
    const auto handle = VeskHandleTable<AICapturePoint>::Instance().Get(free);
    first->ClearEntityFlag(Entity::EF_Alive);
    post->ClearEntityFlag(Entity::EF_Alive);
    registry.Refresh();
    // The victory count is worked out anew by each refresh: two flags less the one that died gives
    // 1, although the dead flag's record is still there.
    EXPECT_EQ(registry.GetVictoryPointCount(), 1u);
    EXPECT_EQ(registry.GetPoints().GetCount(), 3u) << "a refresh never removes";
    registry.Purge();
    EXPECT_EQ(registry.FindByEntity(*first), nullptr);
    // The post's entity is just as dead as the flag's; the hold is the only difference between
    // them.
    EXPECT_EQ(registry.FindByEntity(*post), held) << "held: kept";
    AICapturePoint* found = nullptr;
    EXPECT_FALSE(VeskHandleTable<AICapturePoint>::Instance().Find(handle, found))
        << "a script's handle of the purged point is stale";

    // The pointer is still valid because the purge spared the held record. Release itself removes
    // nothing, so IsHeld can be asked, but the next purge deletes the record and the pointer must
    // not be used after it.
    held->Release();
    EXPECT_FALSE(held->IsHeld());
    registry.Purge();
    // Of the three records the first flag went in the first purge and the post in this one, which
    // leaves the second flag.
    EXPECT_EQ(registry.GetPoints().GetCount(), 1u);
    EXPECT_EQ(registry.GetPoints().GetAvailable().size(), 1u);
}

// Needs real extensions on the entities, so the creators, the blueprint access and the world's
// entity factory are all set up before the first Place.
TEST(AICapturePointRegistry, CountsByTypeAndOwningTeam)
{
    constexpr uint32_t kOurs = Player::Base_PlayerID;
    constexpr uint32_t kTheirs = Player::Base_PlayerID + 1;
    RegisterExtensionCreators();
    testsupport::BlueprintFolder folder;
    // Flags and posts share this resource bag, with requisition as the only income. A post
    // therefore counts as a requisition point, while a flag with the same bag counts as a victory
    // point and not as both.
    const char* resources =
        "entity_blueprint_ext = { art_name = \"x\" }\n"
        "resource_ext = {\n"
        "  resource_choice_per_second = { requisition = 1, power = 0, popcap = 0, grakka = 0 },\n"
        "  total_amount_of_resources = { requisition = 100, power = 0, popcap = 0, grakka = 0 },\n"
        "  team_resource_multipliers = { one_player_per_team = 1, two_players_per_team = 1,\n"
        "    three_players_per_team = 1, four_players_per_team = 1 },\n"
        "}\n";
    folder.Write("EBPs/flag.attr",
                 std::string("strategic_point_ext = { is_victory_point = true }\n") + resources);
    folder.Write("EBPs/post.attr", std::string("strategic_point_ext = {}\n") + resources);
    // Without a resource bag a strategic point has no capture type the scripts count.
    folder.Write("EBPs/marker.attr",
                 "entity_blueprint_ext = { art_name = \"x\" }\nstrategic_point_ext = {}");
    ASSERT_TRUE(folder.Load());
    BlueprintAccessImpl access;
    BlueprintAccess::SetInstance(&access);
    EntityFactoryImp factory;
    ModWorld world;
    world.SetEntityFactory(&factory);
    for (uint32_t id : {kOurs, kTheirs})
    {
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(id)));
        // AddPlayer takes the ModPlayer over by unique_ptr, so the pointer for the team is fetched
        // back from the world.
        world.GetAlliance().SetPlayerTeam(static_cast<ModPlayer*>(world.GetPlayerFromID(id)),
                                          id == kOurs ? 0 : 1);
    }
    // Live points by team: flags 1 ours, 1 theirs, 1 neutral; posts 1 theirs, 1 neutral; the
    // marker neutral. That makes the 6 records expected below.
    Entity* ourFlag = Place(world, "ebps\\flag", 1.0f, kOurs);
    Place(world, "ebps\\flag", 2.0f, kTheirs);
    Place(world, "ebps\\flag", 3.0f);
    Place(world, "ebps\\post", 4.0f);
    Place(world, "ebps\\post", 5.0f, kTheirs);
    Place(world, "ebps\\marker", 6.0f);
    Place(world, "ebps\\flag", 7.0f)->ClearEntityFlag(Entity::EF_Alive);
    ASSERT_NE(GetEntityStrategicPointExt(ourFlag), nullptr);

    AIPlayer withoutPlayer;  // never started: no player, the neutral team
    AICapturePointRegistry registry(&withoutPlayer, nullptr, world);
    EXPECT_EQ(registry.GetVictoryPointCount(), 3u) << "the dead flag is not counted";
    ASSERT_EQ(registry.GetPoints().GetCount(), 6u);
    EXPECT_EQ(registry.FindByEntity(*ourFlag)->GetOwnerTeam(), 0u);

    constexpr int32_t kVictory = AICapturePoint::CPT_VictoryPoint;
    constexpr int32_t kRequisition = AICapturePoint::CPT_RequisitionPoint;
    constexpr uint32_t kNeutral = AICapturePoint::kNeutralTeam;
    struct Case
    {
        int32_t type;
        uint32_t team;
        uint32_t expected;
    };
    // The last two rows are the empty answers: a type no point has, and a team number nobody plays
    // in, both give 0.
    const Case cases[] = {
        {kVictory, 0, 1},
        {kVictory, 1, 1},
        {kVictory, kNeutral, 1},
        {kRequisition, 1, 1},
        {kRequisition, kNeutral, 1},
        {AICapturePoint::CPT_PowerPoint, kNeutral, 0},
        {kVictory, 7, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(registry.CountOfTypeOwnedByTeam(c.type, c.team), c.expected)
            << "type " << c.type << " team " << c.team;
    }
    EXPECT_EQ(registry.CountOfType(kVictory), 3u);
    EXPECT_EQ(registry.CountOfType(kRequisition), 2u);
    EXPECT_EQ(registry.CountOfType(AICapturePoint::CPT_INVALID), 1u) << "the marker";
    EXPECT_EQ(registry.CountOwnedOfType(kVictory), 1u) << "a host without a player: neutral";
    // This line tells the neutral team from team 0: each of the three teams has one flag, but team
    // 0 has no post and would give 0 here.
    EXPECT_EQ(registry.CountOwnedOfType(kRequisition), 1u);
    // The instance pointer refers to a local object, so it is cleared before that object goes out
    // of scope; the extension creators are likewise global and are taken back for the tests that
    // follow.
    BlueprintAccess::SetInstance(nullptr);
    UnregisterExtensionCreators();
}
}  // namespace
