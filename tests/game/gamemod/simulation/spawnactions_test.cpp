// The spawn, wreck and swap actions: where and for whom an entity spawns, how long a timed
// spawn lives and what it takes with it, its saved form, the place tests, the wreck a dying unit
// leaves, and blueprints swapped in place.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effectactionfixture.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/makewreckaction.h"
#include "game/gamemod/simulation/actions/spawnentityaction.h"
#include "game/gamemod/simulation/actions/spawnentityactioninfo.h"
#include "game/gamemod/simulation/actions/swapentityaction.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/states/statedead.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;
using simtest::kPlayerA;
using testsupport::ContentCapture;

// Gives the tests a two-member squad of player A, a plain blueprint to spawn and a spawn
// description ready to run. The test framework builds a new fixture for each test, so a test may
// change the description freely; within one test the changes carry on from step to step.
class SpawnActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        unit = sim.blueprints.Make("ebps\\ember", {"health_ext"});
        beacon = sim.blueprints.Make("ebps\\beacon", {});
        own = sim.SpawnSquad(sim.SquadBlueprint("sbps\\embers"), unit, kPlayerA, 2, 0.0f, 0.0f);
        spawn.entityBlueprint = beacon;
    }
    // Looks the member up by ID on each call, so it shows the world's present state and not a
    // pointer kept from before an action ran.
    Entity* Member(size_t index) const
    {
        return sim.world.GetEntityFromID(own->GetMemberIDs()[index]);
    }
    // A target with a ground position and neither entity nor squad.
    static Target At(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // The caller owns the returned action. Dropping a timed one destroys it at once and takes its
    // entity along, so the tests that ignore the result set the duration to 0 first.
    std::unique_ptr<Action> Run(const ActionInfo& info, const ConstOwnerPointer& owner,
                                const Target& target) const
    {
        return info.Execute(owner, target, DefaultActionExecuteContext());
    }
    // Takes the entity with the highest ID handed out. If an action spawned nothing, this is some
    // older entity, so a test that depends on a spawn should check the blueprint or the count as
    // well.
    Entity* Newest() const { return sim.world.GetEntityFromID(sim.world.GetNextEntityID() - 1); }

    const PropertyBagGroup* unit = nullptr;
    const PropertyBagGroup* beacon = nullptr;
    Squad* own = nullptr;
    // Points at the beacon after SetUp; the tests set just the fields they are about.
    SpawnEntityActionInfo spawn;
};

TEST_F(SpawnActionTest, SpawnEntityReadsItsKeysAndRefusesAnUnknownBlueprint)
{
    const ContentCapture capture;
    // An unknown blueprint makes the whole description fail to load, so the result is null and the
    // message is reported once.
    EXPECT_EQ(Read<SpawnEntityActionInfo>(SpawnEntityActionInfo::kTemplatePath, [](AttrBuilder& b)
                                          { b.String("entity_blueprint", "ebps\\nobody"); }),
              nullptr);
    EXPECT_EQ(capture.Count("Invalid entity (ebps\\nobody) in SpawnEntityAction."), 1u);
    // The keys of a description that loads (its blueprint checked apart from them).
    SpawnEntityActionInfo fresh;
    EXPECT_EQ(fresh.facingMode, SpawnEntityActionInfo::FM_None);
    EXPECT_EQ(fresh.clearanceClass, SpawnEntityActionInfo::CC_None);
    EXPECT_TRUE(fresh.serializable);
    EXPECT_EQ(fresh.GetExecutionMask(), 2u);
}

TEST_F(SpawnActionTest, ATimedSpawnLivesForItsDurationAndTakesItsEntityAlong)
{
    spawn.playerOwned = true;
    spawn.durationTicks = 3;
    spawn.offset = {1.0f, 2.0f};
    EXPECT_FALSE(spawn.CheckTarget(ConstOwnerPointer(own), Target())) << "no position, no place";
    // Taken just before the run, so the count after it shows that exactly one entity was made.
    const size_t before = sim.world.GetEntityCount();
    std::unique_ptr<Action> timed = Run(spawn, ConstOwnerPointer(own), At(10.0f, -4.0f));
    ASSERT_NE(timed, nullptr);
    ASSERT_EQ(sim.world.GetEntityCount(), before + 1);
    auto& running = dynamic_cast<SpawnEntityAction&>(*timed);
    Entity* made = running.GetSpawned();
    ASSERT_NE(made, nullptr);
    // The ID is kept because the pointer is no longer valid once the action has deleted its
    // entity.
    const uint32_t madeID = made->GetID();
    EXPECT_EQ(made->GetBlueprint(), beacon);
    EXPECT_EQ(made->GetOwnerID(), kPlayerA);
    EXPECT_TRUE(made->HasEntityFlag(Entity::EF_Spawned));
    // The offset is added to the target's position, its first part to x and its second to z: 10 +
    // 1 = 11 and -4 + 2 = -2.
    EXPECT_FLOAT_EQ(made->GetPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(made->GetPosition().z, -2.0f);
    // With a duration of 3, three updates report that the action goes on and the fourth ends it.
    for (int tick = 0; tick < 3; ++tick)
    {
        EXPECT_TRUE(timed->Update()) << tick;
    }
    EXPECT_FALSE(timed->Update()) << "the duration has run out";
    // Ending is not enough to remove the entity here; the test destroys the action before it looks
    // for it.
    timed.reset();
    EXPECT_EQ(sim.world.GetEntityFromID(madeID), nullptr) << "the spawned entity went with it";

    // One whose entity is gone early ends on the next update.
    std::unique_ptr<Action> early = Run(spawn, ConstOwnerPointer(own), At(4.0f, 4.0f));
    ASSERT_NE(early, nullptr);
    // Deletes the entity behind the action's back. The action must notice this by itself, in
    // IsAlive even before its next update.
    sim.world.DeleteEntity(dynamic_cast<SpawnEntityAction&>(*early).GetSpawned()->GetID());
    EXPECT_FALSE(early->IsAlive());
    EXPECT_FALSE(early->Update());

    // Without a duration the entity stays and no action runs; without an owner's player,
    // "player_owned" spawns nothing.
    spawn.durationTicks = 0;
    // A null result means here that nothing is left to run, not that the spawn failed; the next
    // check finds the beacon in the world.
    EXPECT_EQ(Run(spawn, ConstOwnerPointer(own), At(-6.0f, 3.0f)), nullptr);
    EXPECT_EQ(Newest()->GetBlueprint(), beacon);
    const size_t now = sim.world.GetEntityCount();
    // This call passes no owner while playerOwned is still set, so there is no player to give the
    // entity to and the count must not move.
    EXPECT_EQ(spawn.ExecuteOnTarget(At(-8.0f, 3.0f)), nullptr);
    EXPECT_EQ(sim.world.GetEntityCount(), now);
}

TEST_F(SpawnActionTest, TheSpawnFacesJoinsAndTakesItsPlayer)
{
    spawn.durationTicks = 0;
    // Facing the executer's way to the target: +x.
    spawn.facingMode = SpawnEntityActionInfo::FM_ExecuterDirection;
    // From (0, 10) to the target at (10, 10) the way is (10, 0), which normalises to a heading of
    // (1, 0).
    Entity* executer = sim.Spawn(unit, kPlayerA, 0.0f, 10.0f);
    Run(spawn, ConstOwnerPointer(executer), At(10.0f, 10.0f));
    Entity* faced = Newest();
    EXPECT_NEAR(faced->GetHeading().x, 1.0f, 1e-5f);
    EXPECT_NEAR(faced->GetHeading().z, 0.0f, 1e-5f);
    EXPECT_EQ(faced->GetOwnerID(), Player::InvalidID) << "not player owned: no player";
    // A fixed facing of 90 degrees without a mode.
    spawn.facingMode = SpawnEntityActionInfo::FM_None;
    spawn.facing = 1.5707964f;
    // The target now lies towards -x, so a heading that still followed the executer's way would
    // give -1 and not the 1 of the fixed angle.
    Run(spawn, ConstOwnerPointer(executer), At(-10.0f, 10.0f));
    EXPECT_NEAR(Newest()->GetHeading().x, 1.0f, 1e-5f);
    // The input direction without a direction in the context keeps "facing".
    spawn.facingMode = SpawnEntityActionInfo::FM_InputDirection;
    // The facing set above, a quarter turn, is still in place and serves as the fallback; the
    // target again lies away from +x.
    Run(spawn, ConstOwnerPointer(executer), At(-10.0f, -10.0f));
    EXPECT_NEAR(Newest()->GetHeading().x, 1.0f, 1e-5f);

    // Joining the target squad gives the squad's player.
    spawn.addToTargetSquad = true;
    Squad* foes =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\foes"), unit, simtest::kEnemy, 1, 20.0f, 20.0f);
    // The executer belongs to player A, so the enemy owner checked below can only have come from
    // the squad that was joined.
    Run(spawn, ConstOwnerPointer(executer), Of(*foes));
    Entity* joined = Newest();
    EXPECT_EQ(joined->GetSquadID(), foes->GetID());
    EXPECT_EQ(joined->GetOwnerID(), simtest::kEnemy);
    EXPECT_EQ(foes->GetMemberIDs().size(), 2u);
}

TEST_F(SpawnActionTest, ThePlaceMustBeClearOfEntitiesOutsideSquads)
{
    auto data = std::make_unique<EntityExtInfo>();
    data->simBoxX = 1.5f;
    data->simBoxZ = 0.5f;
    // The factory hands out const blueprints, so the cast is needed to give the beacon its box.
    // Without one the place test would have no size set here to go by.
    const_cast<PropertyBagGroup&>(*beacon).AddBag(EntityExtInfo::kKey, std::move(data));
    sim.Spawn(sim.blueprints.Make("ebps\\rock", {}), kPlayerA, 21.0f, 0.0f);
    spawn.clearanceClass = SpawnEntityActionInfo::CC_CrushOff;
    // The rock stands at x = 21, one away from this place and within the box's 1.5 along x; from x
    // = 25 it is four away.
    EXPECT_FALSE(spawn.CheckTarget(ConstOwnerPointer(own), At(20.0f, 0.0f)));
    EXPECT_TRUE(spawn.CheckTarget(ConstOwnerPointer(own), At(25.0f, 0.0f))) << "out of reach";
    // The place is the member's own position, so a unit stands right on it and is passed over
    // because it belongs to a squad.
    EXPECT_TRUE(spawn.CheckTarget(ConstOwnerPointer(own), Of(*Member(0))))
        << "squad members never block";
    spawn.clearanceClass = SpawnEntityActionInfo::CC_None;
    // The same place that was refused beside the rock passes once no clearance is asked for.
    EXPECT_TRUE(spawn.CheckTarget(ConstOwnerPointer(own), At(20.0f, 0.0f)));
}

// "spawn_with_level_of_executor": the new entity takes an owner squad's level, or the mean in
// whole levels of an owner player's squads above level 0; an owner entity, a player without
// levelled squads and the flag unset leave it at level 0. A spawned entity outside squads levels
// by the tuning's tables, so the test loads a tuning with six levels.
TEST_F(SpawnActionTest, TheSpawnTakesTheExecutersLevel)
{
    testsupport::BlueprintFolder tuning;
    std::string text = R"(leveling = { skirmish_tables = { level_xp_table = {
        { required_xp_points = 0, discretionary_attrib_points = 0 },
        { required_xp_points = 100, discretionary_attrib_points = 1 },
        { required_xp_points = 200, discretionary_attrib_points = 2 },
        { required_xp_points = 300, discretionary_attrib_points = 3 },
        { required_xp_points = 400, discretionary_attrib_points = 4 },
        { required_xp_points = 500, discretionary_attrib_points = 5 } },
        xp_granting_method = <types\leveling\leveling_xp_granting_methods\attackers_by_damage_inflicted> {} } }
)";
    // Adds the other sections as empty tables, such as "world = {}", after the levelling section
    // that has content.
    for (const char* key :
         {"achievements", "attention",      "bastion",     "building_info", "campaign",
          "combat",       "cover",          "fog_of_war",  "hold",          "morale",
          "multiplayer",  "out_of_control", "pathfinding", "player",        "sim_animator_info",
          "sound",        "squad",          "ui",          "victory_point", "wargear",
          "world"})
    {
        text += std::string(key) + " = {}\n";
    }
    tuning.Write("Tuning/tuning.attr", text);
    tuning.Load();
    // The levels expected below rest on this table, so the test stops here if the tuning did not
    // load.
    ASSERT_NE(GetLevelingTuningBag(), nullptr);

    // Squads levelling by their own six-level tables.
    const PropertyBagGroup* veterans = sim.blueprints.Make(
        "sbps\\veterans",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_leveling_ext"}, 1);
    auto bag = std::make_unique<SquadLevelingExtInfo>();
    bag->overrideTables = std::make_unique<LevelXPTableSet>();
    // The rows are emptied first, since the loop below numbers its rows by the size of the table
    // and must start at 0.
    bag->overrideTables->rows.Rows().clear();
    for (float xp : {0.0f, 100.0f, 200.0f, 300.0f, 400.0f, 500.0f})
    {
        // The size is read before the row is added, so the second value runs 0, 1, 2 up to 5
        // beside the experience points 0 to 500.
        bag->overrideTables->rows.Rows().push_back(
            {xp, static_cast<uint32_t>(bag->overrideTables->rows.Rows().size()), 1.0f, 1.0f});
    }
    // Six rows are levels 0 to 5, so the highest level is the index of the last row.
    bag->maxLevel = 5;
    const_cast<PropertyBagGroup&>(*veterans).AddBag(SquadLevelingExtInfo::kKey, std::move(bag));
    // Spawns a one-member squad and sets its level directly, without earning experience. The null
    // check follows the EXPECT because that macro reports and goes on, and the fatal ASSERT form
    // cannot be used in a function that returns a value.
    const auto levelled = [&](uint32_t owner, uint32_t level, float x)
    {
        Squad* squad = sim.SpawnSquad(veterans, unit, owner, 1, x, 20.0f);
        Leveling::LevelingBase* leveling = GetSquadLevelingBase(*squad);
        EXPECT_NE(leveling, nullptr);
        if (leveling != nullptr)
        {
            Leveling::SetLevelingLevel(level, *leveling);
            EXPECT_EQ(leveling->GetLevel(), level);
        }
        return squad;
    };
    // Player A ends up with squads at levels 2, 5 and 0 and the enemy with one at 0, which the
    // averages below are built on.
    Squad* second = levelled(kPlayerA, 2, -20.0f);
    levelled(kPlayerA, 5, -10.0f);
    levelled(kPlayerA, 0, 0.0f);
    levelled(simtest::kEnemy, 0, 10.0f);

    // The banner carries levelling of its own, so a spawned one has a level that can be read.
    spawn.entityBlueprint = sim.blueprints.Make("ebps\\banner", {"leveling_ext"});
    spawn.durationTicks = 0;
    const auto spawnedLevel = [&](const ConstOwnerPointer& owner, bool fromExecuter)
    {
        spawn.spawnWithLevelOfExecutor = fromExecuter;
        // The entity count grows with each spawn, so it serves as an x coordinate that puts the
        // banners in different places.
        Run(spawn, owner, At(static_cast<float>(sim.world.GetEntityCount()), -20.0f));
        Entity* made = Newest();
        EXPECT_EQ(made->GetBlueprint(), spawn.entityBlueprint);
        const Leveling::LevelingBase* leveling = GetEntityLevelingBase(*made);
        EXPECT_NE(leveling, nullptr);
        // 99 is beyond any level in the tables, so a banner without levelling cannot pass as one
        // at level 0.
        return leveling != nullptr ? leveling->GetLevel() : 99u;
    };
    const Player* playerA = sim.world.GetPlayerFromID(kPlayerA);
    const Player* enemy = sim.world.GetPlayerFromID(simtest::kEnemy);
    ASSERT_NE(playerA, nullptr);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(second), true), 2u);
    // The squad at level 0 is left out of the mean: 7 / 2 is 3.5, cut to 3. Counting it would give
    // 7 / 3, cut to 2.
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(playerA), true), 3u) << "(2 + 5) / 2";
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(enemy), true), 0u) << "no squad above level 0";
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(Member(0)), true), 0u) << "an entity owner";
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(own), true), 0u) << "a squad without levelling";
    // The same squad gave level 2 above, so the flag alone makes the difference.
    EXPECT_EQ(spawnedLevel(ConstOwnerPointer(second), false), 0u);
}

TEST_F(SpawnActionTest, ATimedSpawnIsSavedWithItsTicksAndEntity)
{
    spawn.durationTicks = 4;
    std::unique_ptr<Action> timed = Run(spawn, ConstOwnerPointer(own), At(5.0f, 5.0f));
    ASSERT_NE(timed, nullptr);
    // One tick is spent before saving, so that the restored count can be told from a fresh start.
    timed->Update();
    const uint32_t madeID = dynamic_cast<SpawnEntityAction&>(*timed).GetSpawned()->GetID();
    // The action writes into an open chunk and does not make one itself, so the test wraps it;
    // reading has to open and close the same chunk in the same order.
    const auto bytes = worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("TEST", 1);
            timed->SaveState(chunky);
            chunky.PopChunk();
        });
    std::unique_ptr<Action> restored;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& chunky)
                         {
                             chunky.ReadDataChunk("TEST", 1);
                             // Owner and target are handed over by the caller; the duration comes
                             // from the description the action is restored with, not from this
                             // call.
                             restored = spawn.RestoreRunning(timed->GetOwner(), timed->GetTarget(),
                                                             chunky);
                             chunky.PopChunk();
                         });
    ASSERT_NE(restored, nullptr);
    auto& back = dynamic_cast<SpawnEntityAction&>(*restored);
    EXPECT_EQ(back.GetTicks(), 1);
    EXPECT_EQ(back.GetSpawned(), sim.world.GetEntityFromID(madeID));
    // One of the four ticks was used before saving, so three more updates go on and the next one
    // ends it.
    for (int tick = 1; tick < 4; ++tick)
    {
        EXPECT_TRUE(restored->Update()) << tick;
    }
    EXPECT_FALSE(restored->Update());

    // More ticks than the spawn lasts is refused.
    auto damaged = bytes;
    // The tick count lies in the second-to-last 32-bit word of the saved bytes, eight from the
    // end. Setting it to 9 exceeds the duration of 4. A change to the saved layout must move this
    // offset too.
    worldchunktest::PutUInt32(damaged, damaged.size() - 8, 9);
    EXPECT_THROW(worldchunktest::Read(damaged,
                                      [&](fs::Chunky& chunky)
                                      {
                                          chunky.ReadDataChunk("TEST", 1);
                                          spawn.RestoreRunning(Target(), Target(), chunky);
                                      }),
                 fs::Chunky::Exception);
}

// Terrain attribute 2 everywhere.
class AttributeTwoRules final : public simtest::TestRules
{
public:
    // The position is ignored, so no place in the test's world can escape the attribute.
    uint8_t GetTerrainAttribute(float, float) const override { return 2; }
};

// The wreck becomes the dead state's choice; an unconscious unit (whose unconscious mode no
// longer holds it) is killed first, a living or sync-killed one is not; ground of terrain
// attribute 2 takes no wreck unless the entity is a walkable surface.
TEST_F(SpawnActionTest, AWreckIsChosenForTheDeadStateAndAnUnconsciousUnitDies)
{
    const PropertyBagGroup* wreck = sim.blueprints.Make("ebps\\hulk", {});
    const PropertyBagGroup* tank = sim.blueprints.Make("ebps\\tank", {"health_ext"});
    // The wreck is named by the dying unit's own health extension, not by the action, so one
    // action can serve units with different wrecks.
    sim.blueprints.SetNamedBlueprint(tank, "health_ext", "wreck_entity", wreck);
    MakeWreckAction make;
    Entity* alive = sim.Spawn(tank, kPlayerA, 10.0f, 10.0f);
    // The action works on a single entity: a squad and a bare position are both refused, and an
    // owner is not needed.
    EXPECT_FALSE(make.CheckTarget(ConstOwnerPointer(), Of(*own)));
    EXPECT_FALSE(make.CheckTarget(ConstOwnerPointer(), At(1.0f, 1.0f)));
    ASSERT_TRUE(make.CheckTarget(ConstOwnerPointer(), Of(*alive)));
    const auto deadState = [](Entity& entity) {
        return dynamic_cast<StateDead*>(entity.GetController()->QIState(ModController::kStateDead));
    };
    const auto healthOf = [](Entity& entity)
    { return dynamic_cast<HealthExt*>(entity.GetController()->QI(EXTID_Health)); };
    // The lookup goes through a dynamic cast that gives null on a mismatch; checking once here
    // keeps a wrong type from surfacing as a crash further down.
    ASSERT_NE(deadState(*alive), nullptr);
    Run(make, ConstOwnerPointer(), Of(*alive));
    EXPECT_EQ(deadState(*alive)->GetWreckBlueprint(), wreck);
    EXPECT_TRUE(alive->HasEntityFlag(Entity::EF_Alive)) << "a living unit is not killed";

    Entity* syncVictim = sim.Spawn(tank, kPlayerA, 20.0f, 10.0f);
    // The sync kill is begun and ended before the action runs, so this is a unit that has been
    // through one and not one still in it.
    healthOf(*syncVictim)->SetSyncKillRunning(true);
    healthOf(*syncVictim)->SetSyncKillRunning(false);
    Run(make, ConstOwnerPointer(), Of(*syncVictim));
    EXPECT_GT(healthOf(*syncVictim)->GetHealth(), 0.0f) << "a sync-kill victim is not killed";

    Entity* downed = sim.Spawn(tank, kPlayerA, 30.0f, 10.0f);
    HealthExt* health = healthOf(*downed);
    health->SetUnconsciousEnabled(true);
    // With the unconscious mode on, the kill only downs the unit: it is unconscious and no kind of
    // death has been recorded yet.
    health->Kill(0, nullptr, nullptr, true, false);
    ASSERT_TRUE(health->IsUnconscious());
    ASSERT_TRUE(health->GetDeathKinds().empty());
    // Switching the mode off leaves the unit unconscious but no longer held there, so the kill
    // made by the action can go through.
    health->SetUnconsciousEnabled(false);
    Run(make, ConstOwnerPointer(), Of(*downed));
    EXPECT_EQ(health->GetDeathKinds().size(), 1u) << "the unconscious unit died";
    EXPECT_EQ(deadState(*downed)->GetWreckBlueprint(), wreck);

    // A blueprint that names no wreck leaves the dead state's choice alone.
    Entity* plain = Member(0);
    Run(make, ConstOwnerPointer(), Of(*plain));
    EXPECT_EQ(deadState(*plain)->GetWreckBlueprint(), nullptr);

    const PropertyBagGroup* bridge =
        sim.blueprints.Make("ebps\\bridge", {"health_ext", "walkable_surface_ext"});
    sim.blueprints.SetNamedBlueprint(bridge, "health_ext", "wreck_entity", wreck);
    sim.blueprints.SetValue(bridge, "walkable_surface_ext", "model_resource_valid", 1.0f);
    AttributeTwoRules rules;
    // The installed rules are a local object reached through a shared pointer, so the fixture's
    // own rules are put back before this one goes out of scope.
    ModMatchRules::SetInstance(&rules);
    const ContentCapture capture;  // the bridge has no walkable mesh
    Entity* stranded = sim.Spawn(tank, kPlayerA, 40.0f, 10.0f);
    Entity* surface = sim.Spawn(bridge, kPlayerA, 50.0f, 10.0f);
    // The exception for walkable surfaces depends on this extension; without the check a bridge
    // that lacks it would fail below for a reason hard to see.
    ASSERT_NE(surface->GetController()->QI(EXTID_WalkableSurface), nullptr);
    Run(make, ConstOwnerPointer(), Of(*stranded));
    Run(make, ConstOwnerPointer(), Of(*surface));
    // The tank's blueprint gave a wreck earlier in this test, so only the ground under it explains
    // the missing one.
    EXPECT_EQ(deadState(*stranded)->GetWreckBlueprint(), nullptr);
    EXPECT_EQ(deadState(*surface)->GetWreckBlueprint(), wreck);
    ModMatchRules::SetInstance(&sim.rules);
}

TEST_F(SpawnActionTest, SwapGivesEntitiesAnotherBlueprintInPlace)
{
    const ContentCapture capture;
    auto* unknown = Read<SwapEntityAction>(SwapEntityAction::kTemplatePath, [](AttrBuilder& b)
                                           { b.String("entity_to_use", "ebps\\nobody"); });
    // Unlike the spawn description, this action loads even when its blueprint is unknown; it then
    // refuses its targets.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(capture.Count("Could not find the entity blueprint for ebps\\nobody"), 1u);
    EXPECT_FALSE(unknown->CheckTarget(ConstOwnerPointer(own), Of(*own))) << "no blueprint";

    SwapEntityAction swap;
    swap.entityBlueprint = beacon;
    EXPECT_FALSE(swap.CheckOwner(ConstOwnerPointer(own)));
    EXPECT_FALSE(swap.CheckTarget(ConstOwnerPointer(own), At(0.0f, 0.0f)));
    // Created directly and given no members, so there is nothing in it to swap.
    Squad* empty = sim.world.CreateSquad(sim.SquadBlueprint("sbps\\crates"), kPlayerA);
    EXPECT_FALSE(swap.CheckTarget(ConstOwnerPointer(own), Of(*empty)));
    ASSERT_TRUE(swap.CheckTarget(ConstOwnerPointer(own), Of(*own)));

    // ID, controller and position are noted before the swap, to tell a change in place from an
    // entity deleted and made anew.
    const uint32_t first = Member(0)->GetID();
    const EntityController* controller = Member(0)->GetController();
    const Math::Vector3f at = Member(0)->GetPosition();
    Run(swap, ConstOwnerPointer(own), Of(*own));
    // A squad target swaps all its members, not just the first, and they stay in the squad under
    // the same player.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Member(i)->GetBlueprint(), beacon) << i;
        EXPECT_EQ(Member(i)->GetOwnerID(), kPlayerA) << i;
    }
    EXPECT_EQ(Member(0)->GetID(), first) << "the same entity";
    EXPECT_EQ(Member(0)->GetController(), controller) << "its controller stays";
    EXPECT_FLOAT_EQ(Member(0)->GetPosition().x, at.x);

    Entity* single = sim.Spawn(unit, simtest::kEnemy, 30.0f, 30.0f);
    // The squad that runs the action belongs to player A, so an owner taken from the executer
    // would show up in the last check.
    Run(swap, ConstOwnerPointer(own), Of(*single));
    EXPECT_EQ(single->GetBlueprint(), beacon);
    EXPECT_EQ(single->GetOwnerID(), simtest::kEnemy) << "an entity target keeps its player";
}
}  // namespace
