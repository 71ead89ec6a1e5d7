/*
 * Checks entity and squad controllers from the outside, in small simulated worlds: which
 * extensions a blueprint yields, whose commands are let through, what a kill causes and pays back,
 * and how a squad's scan for close enemies runs, is saved and is restored. A test usually tunes a
 * blueprint, spawns from it, acts through a command, an event or a direct call, and then reads
 * entity flags or what the harness recorded as events, payments and trace lines. Some tables build
 * a new world for each case so that counts start afresh, while others share one world and take
 * care to clear it. Scan results may be read only after the countdown has reached zero, so those
 * tests step the world first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/controller/modevent.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/tracecapture.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/crushext.h"
#include "game/gamemod/simulation/extensions/destroyrefund.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/statedead.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kEnemy;
using simtest::kPlayerA;

// The game type decides whether the squad filter works at all: in the table below 16 and 1024
// switch it on, while 8, 4 and 0 leave it off.
constexpr uint32_t GT_MULTIPLAYER_CAMPAIGN = 8;
constexpr uint32_t GT_MULTIPLAYER_SKIRMISH = 16;
constexpr uint32_t GT_SINGLEPLAYER_SKIRMISH = 4;
constexpr uint32_t GT_MULTIPLAYER_FFA_TEAM = 1024;
// Lets a case watch the filter alone, since a command that passes changes nothing on the squad's
// members.
constexpr uint32_t kUnhandledSquadCommand = SCMD_Capture;  // nothing here handles it

// The receiver is named by ID and the player is the one giving the command, who need not be the
// owner. The caller owns the result; used as a temporary it lives until DoCommand has returned.
std::unique_ptr<WorldCommand> SquadCommand(uint32_t id, uint32_t player, const Squad& squad)
{
    auto command = std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, player);
    command->AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    return command;
}

// The entity counterpart of SquadCommand: the same immediate kind of command, but with an entity
// as its receiver.
std::unique_ptr<WorldCommand> EntityCommand(uint32_t id, uint32_t player, const Entity& entity)
{
    auto command = std::make_unique<WorldCommand>(id, WorldCommand::PT_Immediate, player);
    command->AddReceiver(WorldCommandReceiver::RT_Entity, entity.GetID());
    return command;
}

// Asks for the IDs 0 to 63 one by one, so the result is ascending whatever the order of creation
// was. An extension with an ID of 64 or above would not be listed.
std::vector<int32_t> IDs(const ControllerBase& controller)
{
    std::vector<int32_t> ids;
    for (int32_t id = 0; id < 64; ++id)
    {
        if (controller.QI(id) != nullptr)
        {
            ids.push_back(id);
        }
    }
    return ids;
}

TEST(ModControllerTest, ObjectsOfTheWorldGetTheirExtensionsInIdOrder)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* soldier =
        sim.blueprints.Make("soldier", {"combat_ext", "sight_ext", "moving_ext"});
    Entity* entity = sim.Spawn(soldier, kPlayerA, 0.0f, 0.0f);
    // Three bags are named and five extensions come out: Element and Attribution are there without
    // being asked for. Moving stands first although its bag was named last.
    EXPECT_EQ(IDs(*entity->GetController()),
              (std::vector<int32_t>{EXTID_Moving, EXTID_Sight, EXTID_Combat, EXTID_Element,
                                    EXTID_Attribution}));
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s", {"squad_upgrade_ext"}), kPlayerA);
    ASSERT_NE(squad, nullptr);
    // The test names one squad bag, yet ten extensions are expected; a change to what squads get
    // by default shows up here.
    EXPECT_EQ(IDs(*squad->GetController()),
              (std::vector<int32_t>{SEXTID_ProductionQueue, SEXTID_Ability, SEXTID_Upgrade,
                                    SEXTID_Formation, SEXTID_CombatStance, SEXTID_MoveType,
                                    SEXTID_UI, SEXTID_Attention, SEXTID_Wargear, SEXTID_Loadout}));
}

TEST(ModControllerTest, ExtensionLookupsFindTheirKindOrNull)
{
    simtest::SimWorld sim;
    Entity* full = sim.Spawn(sim.blueprints.Make("full", {"health_ext", "combat_ext", "crush_ext"}),
                             kPlayerA, 0.0f, 0.0f);
    Entity* bare = sim.Spawn(sim.blueprints.Make("bare", {"moving_ext"}), kPlayerA, 5.0f, 0.0f);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(bare, nullptr);
    EntityController& controller = *full->GetController();
    // Each helper is compared with the general lookup by ID. The non-null checks further down are
    // needed as well, since two nulls would also be equal.
    EXPECT_EQ(QueryEntityExt0(full), controller.QI(EXTID_Health));
    EXPECT_EQ(QueryEntityExt6(full), controller.QI(EXTID_Combat));
    EXPECT_EQ(GetEntityCrushExt(full), controller.QI(EXTID_Crush));
    EXPECT_NE(QueryEntityExt0(full), nullptr);
    EXPECT_NE(QueryEntityExt6(full), nullptr);
    EXPECT_NE(GetEntityCrushExt(full), nullptr);
    // An entity without the extensions and no entity at all must give the same null answer. The
    // cast gives both list elements one type, without which the loop would not compile.
    for (const Entity* entity : {bare, static_cast<Entity*>(nullptr)})
    {
        EXPECT_EQ(QueryEntityExt0(entity), nullptr);
        EXPECT_EQ(QueryEntityExt6(entity), nullptr);
        EXPECT_EQ(GetEntityCrushExt(entity), nullptr);
        EXPECT_EQ(GetEntityHoldExt(entity), nullptr);
    }

    Squad* fighting =
        sim.world.CreateSquad(sim.SquadBlueprint("f", {"squad_combat_behaviour_ext"}), kPlayerA);
    Squad* plain = sim.world.CreateSquad(sim.SquadBlueprint("p"), kPlayerA);
    ASSERT_NE(fighting, nullptr);
    ASSERT_NE(plain, nullptr);
    // The squad helper follows the same rule: its extension if the blueprint has it, and null for
    // a plain squad or a null pointer.
    EXPECT_EQ(QuerySquadExt6(fighting), fighting->GetController()->QI(SEXTID_CombatBehaviour));
    EXPECT_NE(QuerySquadExt6(fighting), nullptr);
    EXPECT_EQ(QuerySquadExt6(plain), nullptr);
    EXPECT_EQ(QuerySquadExt6(nullptr), nullptr);
}

TEST(ModControllerTest, ASquadBlueprintWithoutItsRequiredBagsMakesNoSquad)
{
    simtest::SimWorld sim;
    // Must exist before CreateSquad, or the first trace line would be written with nobody
    // counting.
    corvanetest::TraceCapture trace;
    const PropertyBagGroup* partial = sim.blueprints.Make("partial", {"squad_loadout_ext"});
    // The blueprint has a loadout but lacks 'squad_ui_ext'. The creation names the group in its
    // trace, and only the validation below names the missing bag.
    EXPECT_EQ(sim.world.CreateSquad(partial, kPlayerA), nullptr);
    EXPECT_EQ(trace.Count("SIM -- Required PropertyBag is missing from group: 'partial'"), 1u);
    EXPECT_FALSE(SquadFactoryImp::ValidateBlueprint(*partial));
    EXPECT_EQ(trace.Count("partial: Squad blueprint is missing its required bag 'squad_ui_ext'"),
              1u);
    EXPECT_TRUE(SquadFactoryImp::ValidateBlueprint(*sim.SquadBlueprint("whole")));
}

// With the filter on, the owner may do anything tried here, an ally may only unload squads, and an
// enemy may do nothing. A command without a player passes.
TEST(ModControllerTest, SquadCommandFilterOfMultiplayerMatches)
{
    struct Case
    {
        uint32_t gameType;
        uint32_t player;
        uint32_t command;
        bool rejected;
    };
    // Read a row as game type, player, command, rejected. The last row is the one where a command
    // that passes also has an effect: with game type 0 an enemy's destroy goes through and both
    // members die.
    const std::vector<Case> cases = {
        {GT_MULTIPLAYER_SKIRMISH, kPlayerA, kUnhandledSquadCommand, false},
        {GT_MULTIPLAYER_SKIRMISH, kAllyOfA, SCMD_UnloadSquads, false},
        {GT_MULTIPLAYER_SKIRMISH, kAllyOfA, kUnhandledSquadCommand, true},
        {GT_MULTIPLAYER_SKIRMISH, kEnemy, SCMD_UnloadSquads, true},
        {GT_MULTIPLAYER_SKIRMISH, kEnemy, kUnhandledSquadCommand, true},
        {GT_MULTIPLAYER_SKIRMISH, Player::InvalidID, kUnhandledSquadCommand, false},
        {GT_MULTIPLAYER_FFA_TEAM, kEnemy, kUnhandledSquadCommand, true},
        {GT_MULTIPLAYER_CAMPAIGN, kEnemy, kUnhandledSquadCommand, false},
        {GT_SINGLEPLAYER_SKIRMISH, kEnemy, kUnhandledSquadCommand, false},
        {0, kEnemy, SCMD_Destroy, false},
    };
    for (const Case& c : cases)
    {
        simtest::SimWorld sim;
        sim.rules.gameType = c.gameType;
        const PropertyBagGroup* unit = sim.blueprints.Make("unit", {"health_ext"});
        Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), unit, kPlayerA, 2, 0.0f, 0.0f);
        // Made after the squad is spawned, so the count covers the command and not the set-up.
        corvanetest::TraceCapture trace;
        sim.world.DoCommand(*SquadCommand(c.command, c.player, *squad));
        // The text must match the trace exactly. It ends in the owner's ID, which is the same in
        // each case because kPlayerA owns the squad throughout.
        const std::string line =
            "Rejecting a command because it is coming from a player that doesn't own the squad. "
            "command: " +
            std::to_string(c.command) + " squad: squad owner: 1000";
        EXPECT_EQ(trace.Count(line), c.rejected ? 1u : 0u)
            << c.gameType << " " << c.player << " " << c.command;
        // A destroy that passes the filter kills every member.
        const bool destroyed = c.command == SCMD_Destroy && !c.rejected;
        for (uint32_t id : squad->GetMemberIDs())
        {
            // Also covers the harmless cases: members must still be alive after a rejected command
            // or one that nothing handles.
            EXPECT_EQ(sim.world.GetEntityFromID(id)->HasEntityFlag(Entity::EF_Alive), !destroyed);
        }
    }
}

// Entities have a rule of their own: the owner may always command in these cases, an ally needs
// the entity to carry control_override_ext, and an enemy is refused even with it. An entity
// without an owner does not obey an enemy either.
TEST(ModControllerTest, EntityCommandFilterOfMultiplayerMatches)
{
    struct Case
    {
        uint32_t owner;
        uint32_t player;
        uint32_t command;
        bool controlOverride;
        bool destroyed;  // CMD_Destroy went through
    };
    const std::vector<Case> cases = {
        {kPlayerA, kPlayerA, CMD_Destroy, false, true},
        {kPlayerA, kAllyOfA, CMD_Destroy, false, false},
        {kPlayerA, kAllyOfA, CMD_Destroy, true, true},
        {kPlayerA, kEnemy, CMD_Destroy, true, false},
        {Player::InvalidID, kEnemy, CMD_Destroy, false, false},
    };
    for (const Case& c : cases)
    {
        simtest::SimWorld sim;
        sim.rules.gameType = GT_MULTIPLAYER_SKIRMISH;
        // The health extension is what lets a destroy command kill. Without it the entity would
        // stay alive even when the command was accepted, and the test could not tell acceptance
        // from refusal.
        std::vector<std::string> bags = {"health_ext"};
        if (c.controlOverride)
        {
            bags.push_back("control_override_ext");
        }
        Entity* entity = sim.Spawn(sim.blueprints.Make("e", bags), c.owner, 0.0f, 0.0f);
        sim.world.DoCommand(*EntityCommand(c.command, c.player, *entity));
        // The flag is the sole sign looked at: a command that was filtered out leaves the entity
        // alive.
        EXPECT_EQ(!entity->HasEntityFlag(Entity::EF_Alive), c.destroyed)
            << c.owner << " " << c.player << " " << c.controlOverride;
    }
    // An entity not yet in the world takes nothing.
    simtest::SimWorld sim;
    Entity* unspawned = sim.world.CreateEntity(sim.blueprints.Make("e", {}), kPlayerA, {});
    unspawned->SetEntityFlag(Entity::EF_Alive);
    // Goes straight to the controller and past the world's own delivery. It is refused although
    // the player is the owner, so the missing spawn is the reason.
    EXPECT_FALSE(unspawned->GetController()->AcceptCommand(
        *EntityCommand(CMD_Destroy, kPlayerA, *unspawned)));
    EXPECT_TRUE(unspawned->HasEntityFlag(Entity::EF_Alive));
}

// What happens depends on two things, the health extension and the spawn. With health the entity
// dies but stays known to the world; an unspawned one is deleted instead if the caller asks for
// that; without health nothing happens.
TEST(ModControllerTest, KillsByCommandDieThroughHealthOrAreDeleted)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* mortal = sim.blueprints.Make("mortal", {"health_ext"});
    const PropertyBagGroup* bare = sim.blueprints.Make("bare", {});
    struct Case
    {
        const char* name;
        const PropertyBagGroup* blueprint;
        bool spawned;
        bool deleteIfUnready;
        // Not looked at when the entity has been deleted, so its value in the fourth row has no
        // effect.
        bool alive;    // afterwards
        bool present;  // still known to the world
    };
    const Case cases[] = {
        {"spawned", mortal, true, false, false, true},
        {"spawned, delete if unready", mortal, true, true, false, true},
        {"not spawned", mortal, false, false, false, true},
        {"not spawned, delete if unready", mortal, false, true, true, false},
        {"no health extension", bare, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        Entity* entity = c.spawned ? sim.Spawn(c.blueprint, kPlayerA, 0.0f, 0.0f)
                                   : sim.world.CreateEntity(c.blueprint, kPlayerA, {});
        // Set by hand for spawned and unspawned entities alike, so that each has a flag to lose.
        entity->SetEntityFlag(Entity::EF_Alive);
        // Taken before the kill, because the entity may be deleted by it. From there on the entity
        // is looked up again by this ID, and the old pointer is not used.
        const uint32_t id = entity->GetID();
        // The lookup that includes disabled extensions is used because half of the cases are not
        // spawned. For the blueprint without health it yields null.
        auto* health = ExtensionCast<HealthExt*>(entity->GetController()->QIDisabled(EXTID_Health));
        if (health != nullptr)
        {
            // Puts an obstacle in the way of the kill: below half health the entity would not take
            // damage until this is lifted.
            health->SetInvulnerableBelow(0.5f, 100);
        }
        KillEntityByCommand(entity, 0, c.deleteIfUnready);
        Entity* after = sim.world.GetEntityFromID(id);
        EXPECT_EQ(after != nullptr, c.present) << c.name;
        if (after != nullptr)
        {
            // The health pointer belongs to the entity, so it may be read only in here, where the
            // entity is known to have survived in the world.
            EXPECT_EQ(after->HasEntityFlag(Entity::EF_Alive), c.alive) << c.name;
            // The order to die takes the invulnerability away first.
            if (health != nullptr && !c.alive)
            {
                EXPECT_EQ(health->GetInvulnerability(), 0.0f) << c.name;
            }
        }
    }
    // A group: every member, also when one of them is gone before its turn.
    Entity* first = sim.Spawn(mortal, kPlayerA, 0.0f, 0.0f);
    Entity* second = sim.Spawn(mortal, kPlayerA, 5.0f, 0.0f);
    // 999999 matches no entity and stands between two real ones, so a loop that gave up at the
    // unknown ID would leave the second alive.
    KillEntityGroupByCommand({first->GetID(), 999999u, second->GetID()}, 0, false);
    EXPECT_FALSE(first->HasEntityFlag(Entity::EF_Alive));
    EXPECT_FALSE(second->HasEntityFlag(Entity::EF_Alive));
    // A null entity must be accepted and ignored; reaching the end of the test is the check.
    KillEntityByCommand(nullptr, 0, false);
}

// An order to die cancels a structure's construction at once only while it is still being
// built and its construction data sets "instant_death_on_cancel"; it dies either way.
TEST(ModControllerTest, AnUnfinishedStructureOrderedToDieIsCancelledInstantlyByItsData)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* instant =
        sim.blueprints.Make("instant", {"health_ext", "construction_ext", "cost_ext"});
    const PropertyBagGroup* slow =
        sim.blueprints.Make("slow", {"health_ext", "construction_ext", "cost_ext"});
    const PropertyBagGroup* mortal = sim.blueprints.Make("mortal", {"health_ext"});
    // Both get the same cost data, so the flag set below is the one difference between the two
    // blueprints.
    for (const PropertyBagGroup* blueprint : {instant, slow})
    {
        sim.blueprints.SetValue(blueprint, "cost_ext", "time", 10.0f);
    }
    sim.blueprints.SetValue(instant, "construction_ext", "instant_death_on_cancel", 1.0f);
    struct Case
    {
        const char* name;
        const PropertyBagGroup* blueprint;
        bool finished;
        bool cancelledInstantly;
    };
    // One condition is varied at a time: the first row meets them all, the second is already
    // finished, the third lacks the flag and the fourth has no construction to cancel.
    const Case cases[] = {
        {"unfinished, instant on cancel", instant, false, true},
        {"finished, instant on cancel", instant, true, false},
        {"unfinished, no flag", slow, false, false},
        {"no construction", mortal, false, false},
    };
    for (const Case& c : cases)
    {
        Entity* entity = sim.Spawn(c.blueprint, kPlayerA, 0.0f, 0.0f);
        entity->SetEntityFlag(Entity::EF_Alive);
        // The blueprint without a construction extension skips this block and goes to the kill as
        // it was spawned.
        if (ConstructionExt* construction = GetEntityConstructionExt(*entity))
        {
            construction->BeginConstruction();
            if (c.finished)
            {
                construction->CompleteNow();
            }
        }
        // Asked before the kill, while the construction is still in the state the case has set up.
        EXPECT_EQ(IsCancelledInstantly(*entity), c.cancelledInstantly) << c.name;
        KillEntityByCommand(entity, 0, false);
        EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Alive)) << c.name;
    }
}

// "Once" means once for each time the squad runs empty. Adding a member again and removing it
// raises a second event, so the squad does not remember having been killed.
TEST(ModControllerTest, TheLastMemberLeavingKillsTheSquadOnce)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("unit", {});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), unit, kPlayerA, 2, 0.0f, 0.0f);
    // Both members are fetched before the first removal, because the list of IDs shrinks with it.
    Entity* first = sim.world.GetEntityFromID(squad->GetMemberIDs()[0]);
    Entity* second = sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    squad->RemoveEntity(*first);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadKilled), 0u);
    squad->RemoveEntity(*second);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadKilled), 1u);
    // The event carries the entity that left last, not the first one.
    EXPECT_EQ(sim.events.events.back().entityID, second->GetID());
    squad->AddEntity(*first);
    squad->RemoveEntity(*first);
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadKilled), 2u);
}

// Sets up a shooter with a range of 20 and a target without any combat extension, so the reach of
// a scan comes from the squad alone.
class CloseEnemyScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gunner = sim.blueprints.Make("gunner", {"combat_ext"});
        sim.blueprints.SetValue(gunner, "combat_ext", "max_range", 20.0f);
        target = sim.blueprints.Make("target", {});
    }
    // Steps the world until the squad has scanned once.
    void StepUntilScanned(const ModSquadController& controller)
    {
        // The limit of ten steps keeps a countdown that never ends from hanging the test. If the
        // count is already 0 no step is taken, so waiting for a second scan needs a step of the
        // caller's own first.
        for (int i = 0; i < 10 && controller.GetScanTickCount() != 0; ++i)
        {
            sim.world.Simulate();
        }
        // A failure here leaves this helper only; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(controller.GetScanTickCount(), 0u);
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* gunner = nullptr;
    const PropertyBagGroup* target = nullptr;
};

// Squads made one after the other start with different countdowns, here 1, 2 and 3, so their scans
// do not fall into the same step.
TEST_F(CloseEnemyScanTest, ScanPhasesAreSpreadBySquadId)
{
    std::vector<uint32_t> phases;
    for (int i = 0; i < 3; ++i)
    {
        Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s" + std::to_string(i)), kPlayerA);
        phases.push_back(
            static_cast<const ModSquadController*>(squad->GetController())->GetScanTickCount());
    }
    EXPECT_EQ(phases, (std::vector<uint32_t>{1, 2, 3}));
}

// The reach is radius plus weapon range plus spread, with the spread counted as 10 at most: about
// 0.71 + 20 + 10 = 30.71. The enemy at 15 is therefore inside and the one at 60 outside in any
// formation.
TEST_F(CloseEnemyScanTest, EnemiesInReachAndAlliesNearby)
{
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), gunner, kPlayerA, 2, 0.0f, 0.0f);
    Entity* near = sim.Spawn(target, kEnemy, 15.0f, 0.0f);
    sim.Spawn(target, kEnemy, 60.0f, 0.0f);
    Entity* ally = sim.Spawn(target, kAllyOfA, 3.0f, 0.0f);
    const auto& controller = *static_cast<const ModSquadController*>(squad->GetController());
    StepUntilScanned(controller);
    EXPECT_EQ(controller.GetCloseEnemies().GetIDs(), std::vector<uint32_t>{near->GetID()});
    // The list holds the other player's entity alone; the squad's own two members do not count as
    // its allies.
    EXPECT_EQ(controller.GetCloseAllies().GetIDs(), std::vector<uint32_t>{ally->GetID()});
}

// A squad strung out too far would scan a huge area, so its spread is capped at 10, and the
// capping leaves a line in the control log.
TEST_F(CloseEnemyScanTest, AWideSpreadCountsAsTenWithOneControlLine)
{
    struct Case
    {
        float spacing;  // two members: spread half of it
        float spread;
        uint32_t controlLines;
    };
    // With a spacing of 50 the spread is 25 and counts as 10, giving a reach of about 30.71 and
    // one line. With 8 it is 4, below the cap, giving 24.71 and no line.
    for (const Case& c : {Case{50.0f, 10.0f, 1}, Case{8.0f, 4.0f, 0}})
    {
        // Each case gets its own world, so the countdown and the control count start from the
        // beginning.
        simtest::SimWorld local;
        const PropertyBagGroup* g = local.blueprints.Make("g", {"combat_ext"});
        local.blueprints.SetValue(g, "combat_ext", "max_range", 20.0f);
        Squad* squad =
            local.SpawnSquad(local.SquadBlueprint("squad"), g, kPlayerA, 2, 0.0f, 0.0f, c.spacing);
        // The blueprint belongs to the fixture's world, which outlives the local one. At a
        // distance of 100 the enemy lies outside either reach.
        local.Spawn(target, kEnemy, 0.0f, 100.0f);
        const auto& controller = *static_cast<const ModSquadController*>(squad->GetController());
        local.world.EnableControlLogging();
        uint32_t before = local.world.GetControlCount();
        for (int i = 0; i < 10 && controller.GetScanTickCount() != 0; ++i)
        {
            // Taken again before every step, so after the loop it holds the count just ahead of
            // the step in which the countdown reached 0.
            before = local.world.GetControlCount();
            local.world.Simulate();
        }
        // The stream is locked here, so the scan's line is the last step's only control entry.
        const float radius = std::sqrt(0.5f * 0.5f + 0.5f * 0.5f);
        // The radius is that of one member with 0.5 along both ground axes, about 0.707. It is
        // added once, not once for each member.
        EXPECT_FLOAT_EQ(controller.GetCachedMaxRange(), radius + 20.0f + c.spread);
        EXPECT_EQ(local.world.GetControlCount() - before, c.controlLines);
    }
}

// The list is part of the sync token only at level 1, so the same scan has to leave the checksum
// of level 0 untouched and change that of level 1.
TEST_F(CloseEnemyScanTest, CloseEnemiesReachTheChecksumOnlyAtTheHighLevel)
{
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), gunner, kPlayerA, 1, 0.0f, 0.0f);
    sim.Spawn(target, kEnemy, 15.0f, 0.0f);
    const auto& controller = *static_cast<const ModSquadController*>(squad->GetController());
    // Starts from an empty block on every call, so two results differ only if the controller's
    // token does.
    auto checksum = [&]()
    {
        CRCBlock block;
        controller.GetSyncToken(block);
        return block.GetCRCValue();
    };
    // The squad's abilities initialise on its first step; let that happen first.
    if (auto* abilities =
            dynamic_cast<SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability)))
    {
        abilities->Update();
    }
    // Both levels need a value from before the scan, since a checksum can be compared only with
    // one taken at the same level.
    const uint32_t normalBefore = checksum();
    sim.world.SetSyncCheckingLevel(1);
    const uint32_t highBefore = checksum();
    sim.world.SetSyncCheckingLevel(0);
    StepUntilScanned(controller);
    // Without an enemy found, the equal checksums below would prove nothing.
    ASSERT_EQ(controller.GetCloseEnemies().GetCount(), 1u);
    EXPECT_EQ(checksum(), normalBefore);
    sim.world.SetSyncCheckingLevel(1);
    // Compared with the value taken at level 1 before the scan; the one from level 0 would differ
    // for the level alone.
    EXPECT_NE(checksum(), highBefore);
}
}  // namespace

namespace
{
using simtest::kPlayerA;

// A building of cost (200 requisition, 100 power, 4 popcap) and 400 hit points, with the
// building tuning giving back 50 % of requisition and 25 % of power.
class DestroyRefundTest : public ::testing::Test
{
protected:
    // Values are set on the blueprint before a building is spawned from it. The tuning takes
    // fractions, so 0.5 stands for half.
    void SetUp() override
    {
        building = sim.blueprints.Make("hq", {"health_ext", "cost_ext", "construction_ext"});
        sim.blueprints.SetValue(building, "health_ext", "hitpoints", 400.0f);
        sim.blueprints.SetValue(building, "cost_ext", "time_cost/cost/requisition", 200.0f);
        sim.blueprints.SetValue(building, "cost_ext", "time_cost/cost/power", 100.0f);
        // A popcap cost that never comes back: the expected refunds have 0 in the remaining
        // places.
        sim.blueprints.SetValue(building, "cost_ext", "time_cost/cost/popcap", 4.0f);
        sim.blueprints.SetTuning("building_info", "requisition_back_percentage", 0.5f);
        sim.blueprints.SetTuning("building_info", "power_back_percentage", 0.25f);
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* building = nullptr;
};

TEST_F(DestroyRefundTest, TheOwnerGetsTheHealthShareOfTheBackPercentages)
{
    struct Case
    {
        const char* name;
        uint32_t owner;
        float health;
        float constructionLeft;
        bool withCost;
        // What the back percentages give, which is not always what is paid: the unfinished
        // building has nothing here and is still paid by its progress.
        ResourceAmount refund;
    };
    const std::vector<Case> cases = {
        {"half health", kPlayerA, 200.0f, 0.0f, true, {50.0f, 12.5f, 0.0f, 0.0f}},
        {"full health", kPlayerA, 400.0f, 0.0f, true, {100.0f, 25.0f, 0.0f, 0.0f}},
        {"unfinished", kPlayerA, 200.0f, 0.5f, true, {}},
        {"no owner", Player::InvalidID, 400.0f, 0.0f, true, {}},
        {"no health left", kPlayerA, 0.0f, 0.0f, true, {}},
        {"no cost", kPlayerA, 400.0f, 0.0f, false, {}},
    };
    for (const Case& c : cases)
    {
        // The world and its record of payments are shared by the cases, so payments of the
        // previous one have to go first.
        sim.rules.paid.clear();
        // The shed has no construction extension either, so the lookup below finds none for it.
        const PropertyBagGroup* blueprint =
            c.withCost ? building : sim.blueprints.Make("shed", {"health_ext"});
        Entity* entity = sim.Spawn(blueprint, c.owner, 0.0f, 0.0f);
        auto& health = *static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
        // The case with 0 health keeps its entity alive up to the command: the refund is nothing,
        // and the destroy must still work.
        health.SetHealth(c.health);
        if (auto* construction =
                static_cast<ConstructionExt*>(entity->GetController()->QI(EXTID_Construction)))
        {
            construction->SetConstructionLeft(c.constructionLeft);
        }
        // Computed before the command, as the health it depends on is gone once the building is
        // destroyed.
        EXPECT_EQ(ComputeDestroyRefund(*entity), c.refund) << c.name;
        // An unfinished structure gives no back percentage; its unfinished refund (by
        // progress) comes from its construction instead.
        ResourceAmount unfinished;
        if (c.constructionLeft > 0.0f)
        {
            // The expected amount is worked out while the construction still has its progress, and
            // compared with the payment made by the command further down.
            ASSERT_TRUE(ComputeStructureRefund(
                *entity, GetEntityConstructionExt(*entity)->GetProgress(), unfinished));
        }
        sim.world.DoCommand(*EntityCommand(CMD_Destroy, c.owner, *entity));
        EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Alive)) << c.name;
        const ResourceAmount expected = c.constructionLeft > 0.0f ? unfinished : c.refund;
        const bool paid = expected != ResourceAmount{};
        // An empty refund must lead to no payment at all, not to a payment of zero.
        ASSERT_EQ(sim.rules.paid.size(), paid ? 1u : 0u) << c.name;
        if (paid)
        {
            EXPECT_EQ(sim.rules.paid[0].first, c.owner);
            EXPECT_EQ(sim.rules.paid[0].second, expected);
        }
    }
}

// Keeps the commands that reach an entity's controller after its extensions.
class CommandRecorder : public WorldCommandReceiver
{
public:
    Type GetType() const override { return RT_Entity; }
    uint32_t GetID() const override { return 0; }
    // Notes the command and answers false, so the recorder never claims to have handled it.
    bool AcceptCommand(const WorldCommand& command) override
    {
        ids.push_back(command.GetCommandID());
        players.push_back(command.GetPlayerID());
        return false;
    }
    // The two lists run in parallel: players[i] gave the command ids[i].
    std::vector<uint32_t> ids;
    std::vector<uint32_t> players;
};

// An entity state that only runs, for the state checks of the kill.
class RunningState : public BaseState
{
public:
    // Has one inner state that never asks for a transition, so it stays current until something
    // outside changes it. The ID comes from the caller, which lets it pose as any of the
    // controller's states.
    explicit RunningState(int32_t id) : BaseState(id, "Running")
    {
        AddInternalState(
            0, 0, IK_Plain, [](const Event&) { return NO_TRANSITION; }, "Run");
    }
};

// A kill normally sends one order, CMD_Death or, for an instant kill, CMD_InstantDeath. While the
// knockback state is current no order goes out, but the flags are cleared all the same.
TEST(ModControllerKillTest, TheDeathCommandGoesOutUnlessAKnockbackRuns)
{
    struct Case
    {
        bool instant;
        bool knockback;
        std::vector<uint32_t> commands;
    };
    for (const Case& c : {Case{false, false, {CMD_Death}}, Case{true, false, {CMD_InstantDeath}},
                          Case{false, true, {}}})
    {
        simtest::SimWorld sim;
        Entity* entity = sim.Spawn(sim.blueprints.Make("e", {}), kPlayerA, 0.0f, 0.0f);
        entity->SetEntityFlag(Entity::EF_Selectable);
        EntityController& controller = *entity->GetController();
        auto* dead = dynamic_cast<StateDead*>(controller.QIState(ModController::kStateDead));
        ASSERT_NE(dead, nullptr);
        // Switched off beforehand, so that the last check shows the kill itself has switched it
        // on.
        dead->SetActiveForCommands(false);
        CommandRecorder recorder;
        controller.AddCommandReceiver(&recorder);
        if (c.knockback)
        {
            // Registered under the knockback's ID first and then made current, since the kill
            // looks for that ID to hold back the order.
            auto* state = new RunningState(ModController::kStateKnockback);
            controller.AddState(state, true);
            controller.GetStateProcessor().ChangeStateNow(state, nullptr);
        }
        sim.world.KillEntity(*entity, 1, c.instant);
        EXPECT_EQ(recorder.ids, c.commands);
        if (!c.commands.empty())
        {
            // The order is given in the name of the entity's owner.
            EXPECT_EQ(recorder.players[0], kPlayerA);
        }
        EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Selectable));
        EXPECT_FALSE(entity->HasEntityFlag(Entity::EF_Alive));
        // From the kill on the dead state takes the death orders and every later one.
        EXPECT_TRUE(dead->EverAcceptsCommands());
    }
}

// The hold extension makes the difference: a point that has one is still selectable after the kill
// and has its point extension enabled, a point without one loses its selection.
TEST(ModControllerKillTest, AStrategicPointWithAHoldKeepsItsPointAndSelection)
{
    simtest::SimWorld sim;
    Entity* point = sim.Spawn(sim.blueprints.Make("p", {"strategic_point_ext", "hold_ext"}),
                              kPlayerA, 0.0f, 0.0f);
    Entity* plain =
        sim.Spawn(sim.blueprints.Make("q", {"strategic_point_ext"}), kPlayerA, 5.0f, 0.0f);
    for (Entity* entity : {point, plain})
    {
        entity->SetEntityFlag(Entity::EF_Selectable);
        // Disabled before the kill on purpose. For the point with a hold it must come back
        // enabled, so the kill has to switch it on actively; on the plain one it stays off.
        entity->GetController()->SetEnabledExtension(EXTID_StrategicPoint, false);
        sim.world.KillEntity(*entity, 0, false);
    }
    EXPECT_TRUE(point->HasEntityFlag(Entity::EF_Selectable));
    EXPECT_TRUE(point->GetController()->IsEnabledExtension(EXTID_StrategicPoint));
    EXPECT_FALSE(plain->HasEntityFlag(Entity::EF_Selectable));
    EXPECT_FALSE(plain->GetController()->IsEnabledExtension(EXTID_StrategicPoint));
}

// The entity's observers hear of every completed dynamics step; an entity without dynamics has
// no step and tells nothing.
TEST(ModControllerEventTest, ADynamicsStepIsFollowedByItsCompletionNotice)
{
    struct Completions : ModEventObserver
    {
        void OnModEvent(const ModEvent& event) override
        {
            // Notices of any other kind add 0, so the count cannot be raised by mistake.
            count += event.kind == ModEvent::ModEvent_DynamicsComplete ? 1 : 0;
        }
        int count = 0;
    };
    simtest::SimWorld sim;
    Entity* mover = sim.Spawn(sim.blueprints.Make("mover", {"moving_ext"}), kPlayerA, 0.0f, 0.0f);
    Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), kPlayerA, 5.0f, 0.0f);
    // Secures the premise of the test: one entity has dynamics and the other does not.
    ASSERT_NE(mover->GetController()->GetDynamics(), nullptr);
    ASSERT_EQ(rock->GetController()->GetDynamics(), nullptr);
    Completions moved;
    Completions still;
    mover->GetController()->AttachModObserver(&moved, ModEvent::ModEvent_DynamicsComplete);
    rock->GetController()->AttachModObserver(&still, ModEvent::ModEvent_DynamicsComplete);
    mover->GetController()->Simulate();
    // Called by hand because a controller that reports no need to simulate may be passed over by
    // the world. Even a direct call must give no notice.
    rock->GetController()->Simulate();
    sim.world.Simulate();
    // One notice from the direct call and one from the world's step.
    EXPECT_EQ(moved.count, 2);
    EXPECT_EQ(still.count, 0);
    EXPECT_FALSE(rock->GetController()->NeedsSimulate());
    // Both observers are locals made after the world and die before it, so the controllers must
    // let go of them first.
    mover->GetController()->DetachModObserver(&moved);
    rock->GetController()->DetachModObserver(&still);
}

TEST(ModControllerEventTest, OwnerNoticesBecomeGameEvents)
{
    simtest::SimWorld sim;
    Entity* entity = sim.Spawn(sim.blueprints.Make("e", {}), kPlayerA, 0.0f, 0.0f);
    // Drops what the spawn itself has raised, so the two notices are found at the positions 0 and
    // 1.
    sim.events.events.clear();
    for (const auto& [code, value] : std::vector<std::pair<int32_t, uint32_t>>{
             {SimEvent::SE_OwnerNotice, 7u}, {SimEvent::SE_OwnerNoticeApplied, 9u}})
    {
        SimEvent event(code);
        // The first value slot of the simulation event is what arrives as the value of the game
        // event.
        event.values[0] = value;
        entity->GetController()->SendEvent(event);
    }
    ASSERT_EQ(sim.events.events.size(), 2u);
    // Only the applied notice colours the entity with its owner's team colours.
    EXPECT_EQ(sim.rules.coloured, std::vector<uint32_t>{entity->GetID()});
    EXPECT_EQ(sim.events.events[0].id, GameEventSys::GE_OwnerNotice);
    EXPECT_EQ(sim.events.events[0].value, 7u);
    EXPECT_EQ(sim.events.events[1].id, GameEventSys::GE_OwnerNoticeApplied);
    EXPECT_EQ(sim.events.events[1].value, 9u);
    for (const auto& record : sim.events.events)
    {
        EXPECT_EQ(record.entityID, entity->GetID());
    }
}

TEST(ModControllerEventTest, SquadCreatedAndControllerGoneEvents)
{
    simtest::SimWorld sim;
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    // Noted now, because the squad is deleted further down and the later checks still need its ID.
    const uint32_t id = squad->GetID();
    // Sent by hand. A count of exactly 1 afterwards also shows that CreateSquad has not raised the
    // event on its own.
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_CreationFinished));
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadCreated), 1u);
    EXPECT_EQ(sim.events.events.back().squadID, id);
    // The owner hears of the finished squad, and again of each squad a saved game brings back.
    EXPECT_EQ(sim.rules.announced, std::vector<uint32_t>{id});
    // A loaded game repeats the announcement but not GE_SquadCreated, whose count stays at 1.
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(sim.rules.announced, (std::vector<uint32_t>{id, id}));
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadCreated), 1u);
    sim.world.DeleteSquad(id);
    // One more step is run before the check, so the test does not care whether the event comes
    // with the deletion or with the step after it.
    sim.world.Simulate();
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_SquadControllerGone), 1u);
    EXPECT_EQ(sim.events.events.back().squadID, id);
}

// A squad is read before entities it saw (a squad made later, say): its close enemies are
// looked up once the whole world is loaded, and ids still unknown then are dropped.
TEST_F(CloseEnemyScanTest, ALoadedScanFindsEntitiesReadAfterTheSquad)
{
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("squad"), gunner, kPlayerA, 1, 0.0f, 0.0f);
    Entity* near = sim.Spawn(target, kEnemy, 15.0f, 0.0f);
    Entity* ally = sim.Spawn(target, kAllyOfA, 3.0f, 0.0f);
    const auto& controller = *static_cast<const ModSquadController*>(squad->GetController());
    StepUntilScanned(controller);
    ASSERT_EQ(controller.GetCloseEnemies().GetIDs(), std::vector<uint32_t>{near->GetID()});
    // Declared outside the block because the bytes must outlive the stream they are copied from;
    // the second world reads from them later.
    std::vector<uint8_t> bytes;
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        ASSERT_TRUE(controller.Save(out));
        bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    // Built in the same order as the first world, with one squad of one gunner, so that the IDs
    // run alike and the next entity spawned gets the ID of the enemy that was saved.
    simtest::SimWorld other;
    const PropertyBagGroup* gunner2 = other.blueprints.Make("gunner", {"combat_ext"});
    other.blueprints.SetValue(gunner2, "combat_ext", "max_range", 20.0f);
    Squad* copy = other.SpawnSquad(other.SquadBlueprint("squad"), gunner2, kPlayerA, 1, 0.0f, 0.0f);
    auto& loaded = *static_cast<ModSquadController*>(copy->GetController());
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    // At this point the saved enemy ID has no entity behind it, and the load must succeed
    // regardless.
    ASSERT_TRUE(loaded.Load(in));
    // The enemy comes after the squad; the ally never does.
    Entity* late = other.Spawn(other.blueprints.Make("target", {}), kEnemy, 15.0f, 0.0f);
    // The test rests on this match. If the IDs ran differently, the lookup below would find
    // another entity or none.
    ASSERT_EQ(late->GetID(), near->GetID());
    ASSERT_EQ(other.world.GetEntityFromID(ally->GetID()), nullptr);
    // This event is what turns the saved IDs into entities: the enemy exists by now and is found,
    // the ally's ID is unknown and falls out.
    loaded.SendEvent(SimEvent(SimEvent::SE_GameLoaded));
    EXPECT_EQ(loaded.GetCloseEnemies().GetIDs(), std::vector<uint32_t>{near->GetID()});
    EXPECT_TRUE(loaded.GetCloseAllies().GetIDs().empty());
    // The countdown is part of the save too, so the loaded squad scans in the same phase as the
    // original.
    EXPECT_EQ(loaded.GetScanTickCount(), controller.GetScanTickCount());
}

// Enemy and ally stand 15 away on opposite sides, both within reach, so distance cannot be why the
// first scan leaves the ally out of the enemies.
TEST_F(CloseEnemyScanTest, ABerserkSquadCountsAlliesAsEnemies)
{
    const PropertyBagGroup* wild = sim.SquadBlueprint("wild", {"squad_combat_behaviour_ext"});
    Squad* squad = sim.SpawnSquad(wild, gunner, kPlayerA, 1, 0.0f, 0.0f);
    Entity* enemy = sim.Spawn(target, simtest::kEnemy, 15.0f, 0.0f);
    Entity* ally = sim.Spawn(target, simtest::kAllyOfA, -15.0f, 0.0f);
    const auto& controller = *static_cast<const ModSquadController*>(squad->GetController());
    StepUntilScanned(controller);
    EXPECT_EQ(controller.GetCloseEnemies().GetIDs(), std::vector<uint32_t>{enemy->GetID()});
    static_cast<SquadCombatBehaviourExt*>(squad->GetController()->QI(SEXTID_CombatBehaviour))
        ->SetBerserk(true);
    // Moves the countdown off 0. Without this step StepUntilScanned would return at once and the
    // list would still be the one from before the change.
    sim.world.Simulate();
    StepUntilScanned(controller);
    // The enemy stays in the list and the ally joins it; the order is compared too, and the enemy,
    // spawned first, comes first.
    EXPECT_EQ(controller.GetCloseEnemies().GetIDs(),
              (std::vector<uint32_t>{enemy->GetID(), ally->GetID()}));
}
}  // namespace
