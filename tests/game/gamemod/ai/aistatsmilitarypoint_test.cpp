// The AI's military points: which entities are military points of which owner, the target
// kind their blueprint gives them, what each is worth as a target by the host's weights, and
// the statistics that make them for each player and for nobody.

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/ai/aiplayersettings.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kOwner = Player::Base_PlayerID;

class MilitaryPointTest : public ::testing::Test
{
protected:
    // Each blueprint carries just the extensions that decide its row in the tests. The name "hq"
    // in hq.attr is one of the unit classes listed in attributes.attr. All files are written
    // before anything is loaded from the folder.
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hq\" }\n");
        folder.Write("EBPs/hq.attr", "type_ext = { unit_type_list = { \"hq\" } }\n");
        folder.Write("EBPs/barracks.attr", "spawner_ext = {}\n");
        folder.Write("EBPs/flag.attr", "strategic_point_ext = { is_victory_point = true }\n");
        folder.Write("EBPs/post.attr", "strategic_point_ext = {}\n");
        folder.Write("EBPs/armoury.attr", "upgrade_ext = {}\n");
        folder.Write("EBPs/site.attr", "construction_ext = {}\n");
        folder.Write("EBPs/wall.attr", "construction_ext = {}\nstructure_ext = {}\n");
        folder.Write("EBPs/rock.attr", "type_ext = {}\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kOwner)));
        owner = world.GetPlayerFromID(kOwner);
    }
    // The family manager is global, so each test destroys what its SetUp created; the next test
    // then creates its own.
    void TearDown() override { FamilyManager::Destroy(); }

    // Spawns a living entity of the blueprint. The counter is raised first, so the first entity
    // stands at x = 1 and no two share a place. The files written under EBPs are asked for here
    // with the prefix "ebps\\".
    Entity* Place(const char* blueprint, uint32_t ownerID)
    {
        const Math::Vector3f at{static_cast<float>(++placed), 0.0f, 4.0f};
        Entity* entity = world.CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), ownerID, at);
        EXPECT_NE(entity, nullptr) << blueprint;
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, at);
        return entity;
    }

    testsupport::BlueprintFolder folder;
    ModWorld world;
    Player* owner = nullptr;
    int placed = 0;
};

TEST_F(MilitaryPointTest, KindsAndValuesFollowTheBlueprintAndTheHostsWeights)
{
    AITargetChoice weights;
    for (size_t kind = 0; kind < AITargetChoice::kKinds; ++kind)
    {
        // Every kind gets a weight of its own, its number plus 0.5, so a point that reads the
        // weight of a wrong kind gives a wrong value.
        weights.importance[kind] = static_cast<float>(kind) + 0.5f;
    }
    struct Case
    {
        const char* blueprint;
        bool military;
        int32_t kind;
    };
    // The rows for site and wall differ in one extension: construction_ext alone makes no military
    // point, and with structure_ext added it does.
    const Case cases[] = {
        {"ebps\\hq", true, AIStatsMilitaryPoint::MPK_HQ},
        {"ebps\\barracks", true, AIStatsMilitaryPoint::MPK_Spawner},
        {"ebps\\flag", true, AIStatsMilitaryPoint::MPK_VictoryPoint},
        {"ebps\\post", true, AIStatsMilitaryPoint::MPK_None},  // no resource: no point kind
        {"ebps\\armoury", true, AIStatsMilitaryPoint::MPK_SupportStructure},
        {"ebps\\site", false, AIStatsMilitaryPoint::MPK_None},
        {"ebps\\wall", true, AIStatsMilitaryPoint::MPK_None},
        {"ebps\\rock", true, AIStatsMilitaryPoint::MPK_None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blueprint);
        Entity* entity = Place(c.blueprint, kOwner);
        EXPECT_EQ(AIStatsMilitaryPoint::IsMilitaryPointOf(entity, owner), c.military);
        // A null owner asks for unowned points. The entity belongs to a player, so the answer is
        // no whatever its blueprint.
        EXPECT_FALSE(AIStatsMilitaryPoint::IsMilitaryPointOf(entity, nullptr)) << "owned";
        if (!c.military)
        {
            continue;
        }
        // The point is built directly on the entity, without the statistics, so the row tests the
        // kind and the value alone.
        AIStatsMilitaryPoint point(*entity, owner);
        EXPECT_EQ(point.GetKind(), c.kind);
        EXPECT_EQ(point.GetPosition(), entity->GetPosition());
        const float weight = static_cast<float>(c.kind) + 0.5f;
        // A headquarters without health counts as destroyed: twice its weight.
        EXPECT_EQ(point.GetTargetValue(weights),
                  c.kind == AIStatsMilitaryPoint::MPK_HQ ? 2.0f * weight : weight);
        // An importance that was set replaces the weight altogether, including the doubling for a
        // headquarters.
        point.SetImportance(7.0f);
        EXPECT_EQ(point.GetTargetValue(weights), 7.0f) << "the script's importance wins";
        // Cleared before the entity dies, so that the value 0 below comes from the point being
        // invalid and not from an importance.
        point.ClearImportance();
        entity->ClearEntityFlag(Entity::EF_Alive);
        EXPECT_FALSE(point.IsValid());
        EXPECT_EQ(point.GetTargetValue(weights), 0.0f) << "invalid: worth nothing";
    }
}

// Owned and unowned entities are counted apart. Of the owner's two the barracks counts and the
// site does not, which gives 1; of the three unowned ones the flag and the post count, which gives
// 2.
TEST_F(MilitaryPointTest, StatisticsMakeEachPlayersPointsAndTheUnownedOnesOnce)
{
    Place("ebps\\barracks", kOwner);
    Place("ebps\\site", kOwner);
    Place("ebps\\flag", Player::InvalidID);
    Place("ebps\\post", Player::InvalidID);
    Place("ebps\\rock", Player::InvalidID);  // unowned, but no strategic point
    AISharedStatistics shared(world);
    EXPECT_TRUE(shared.Update(false));
    // The second update goes over the same entities and must not make their points again, or the
    // counts below would be doubled.
    EXPECT_TRUE(shared.Update(true));
    ASSERT_NE(shared.FindPlayerStats(kOwner), nullptr);
    EXPECT_EQ(shared.FindPlayerStats(kOwner)->GetMilitaryPoints().GetCount(), 1u);
    EXPECT_EQ(shared.GetNeutralPoints().GetCount(), 2u);
    // With no headquarters among the owner's entities, the base falls back to the front of the
    // player's list.
    EXPECT_EQ(shared.FindPlayerStats(kOwner)->GetBaseEntity(),
              world.GetEntityFromID(world.GetPlayerFromID(kOwner)->GetEntities().front()))
        << "no headquarters: the first entity";
}
}  // namespace
