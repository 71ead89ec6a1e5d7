/*
 * Sets up a complete match in the constructor of SquadMatch: property files are written and
 * loaded, blueprints made, squads spawned and ordered. The caller then calls Step once a tick,
 * which simulates and returns a checksum, and ends with Finish, which copies the outcome into a
 * MatchRun. The ground and the cover spots are registered as global instances and cleared again on
 * destruction, so matches have to live one after another. A failed load, a missing formation group
 * or a refused target shows in the ready flag, which has to be checked before the other results
 * mean anything.
 */
#pragma once

// A match of squads in formation on a 256 x 256 map: a ridge across the middle with two gaps,
// rocks, and two cover bands on either side of it. Two players, four squads of 4 to 8 members,
// ordered through WorldDoCommandSquad: two cross the ridge in formation (SCMD_Move) and
// leapfrog from band to band; a melee squad with the right of way runs past a friendly squad
// standing in its way, through the gap the enemy squad walks through, and charges a standing
// enemy squad (SCMD_Melee). The squad match test plays it, and so does the squad trace tool
// (tools/squadtrace.cpp), whose trace the optimised and the test builds must print alike.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/cover/terraincoverspots.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/pathblockmap.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace squadmatch
{
using simtest::kEnemy;
using simtest::kPlayerA;

constexpr int kTicks = 260;
constexpr int kSaveTick = 100;

// The ridge: cells x 127 and 128 (world x -1 to 1) except two gaps, z -28 to -18 and 22 to 32;
// and four rocks of 3 x 3 cells.
class Ground : public PathBlockMap
{
public:
    Ground() { SetInstance(this); }
    ~Ground() override { SetInstance(nullptr); }
    uint8_t GetImpassBits(const PathCell& cell) const override
    {
        return IsBlocked(cell) ? 0x20 : 0;
    }
    Holder GetHolder(const PathCell& /*cell*/, const Entity& /*mover*/) const override
    {
        return H_None;
    }
    // Static, so that a test can check where the movers ended after the match and its map are
    // gone. Cells count from the corner of the map: world = cell - 128, so cell x 100 begins at
    // world x -28.
    static bool IsBlocked(const PathCell& cell)
    {
        // cell.y is world z. The upper bounds are exclusive: cells 100 to 109 are the southern
        // gap, and cell 110, at z -18, is ridge again.
        const bool gap = (cell.y >= 100 && cell.y < 110) || (cell.y >= 150 && cell.y < 160);
        if ((cell.x == 127 || cell.x == 128) && !gap)
        {
            return true;
        }
        for (const PathCell& rock : kRocks)
        {
            // A rock is given by its lowest cell: {150, 104} fills cells 150 to 152 by 104 to 106,
            // world x 22 to 25 and z -24 to -21, right beside the first mover's line at z -24.
            if (cell.x >= rock.x && cell.x < rock.x + 3 && cell.y >= rock.y && cell.y < rock.y + 3)
            {
                return true;
            }
        }
        return false;
    }
    static constexpr PathCell kRocks[] = {{100, 110}, {150, 104}, {96, 150}, {160, 160}};
};

// Cover bands of type 1: world x -31 to -29 and 19 to 21; open ground elsewhere.
inline int32_t CoverBands(const Math::Vector2f& position)
{
    // Only x decides, so both bands run the full depth of the map. The lower bound counts and the
    // upper does not: x -31 is cover, x -29 is open ground.
    const bool west = position.x >= -31.0f && position.x < -29.0f;
    const bool east = position.x >= 19.0f && position.x < 21.0f;
    return west || east ? 1 : 0;
}

// The outcome of one match, which can still be compared when the world is gone. moverPositions and
// moverGoals run in parallel, one entry per member of the moving squads.
struct MatchRun
{
    std::vector<uint32_t> checksums;
    std::vector<Math::Vector2f> moverPositions;
    std::vector<Math::Vector2f> moverGoals;
    uint32_t draws = 0;
    uint32_t controlCRC = 0;
    uint32_t controlCount = 0;
    uint32_t leapfrogs = 0;
    uint32_t coverSpotsTaken = 0;
    bool charged = false;  // a melee member fought in its entity melee state
    bool ready = false;    // the match was set up as described
};

class SquadMatch
{
public:
    // The order of the steps counts: the files are written before the folder is loaded, groups are
    // looked up after that, the seed is set before the first spawn, and the squads stand in the
    // world before an order names them.
    SquadMatch()
    {
        CoverSpotManager::Install(&cover);
        folder.Write(
            "move_type_bag/leapfrog.attr",
            "move_type_bag = { chance_to_leapfrog_to_cover = 1, "
            "chance_to_leapfrog_to_open_ground = 0, chance_to_soft_select_cover = 0, "
            "secs_to_hold_on_cover_spot_min = 1, secs_to_hold_on_cover_spot_max = 1.5, "
            "secs_to_delay_leapfrog_start_min = 0, secs_to_delay_leapfrog_start_max = 0.5, "
            "secs_between_leapfrogs_min = 0.5, secs_between_leapfrogs_max = 1, "
            "leapfrog_cover_search_radius = 8, no_leapfrog_within_radius_of_target = 6, "
            "max_elements_leapfrogging_simultaneously = 1 }\n");
        folder.Write("formation/wedge.attr",
                     "formation_bag = { scale = 1, look_ahead_time = 2.5, follower_move_slop = 2, "
                     "spot_offsets = {\n"
                     " { x = 0, y = 0, element = \"core\" }, { x = -1.5, y = -1.5, element = "
                     "\"core\" },\n"
                     " { x = 1.5, y = -1.5, element = \"core\" }, { x = 0, y = -4, element = "
                     "\"support\" },\n"
                     " { x = -4, y = -1, element = \"left_flank\" }, { x = -5, y = -3, element = "
                     "\"left_flank\" },\n"
                     " { x = 4, y = -1, element = \"right_flank\" }, { x = 5, y = -3, element = "
                     "\"right_flank\" },\n} }\n");
        // The row index is the squad size, and each row adds up to it. Row 6 gives 3 core, 1
        // support and 1 on each flank; row 8 gives 3, 1, 2 and 2, which fills the eight spots of
        // the wedge. The movers have 6 and 8 members.
        folder.Write("squad_distribution/wedge.attr",
                     "squad_distribution_bag = { entities_per_element = {\n"
                     " { core = 0, support = 0, left_flank = 0, right_flank = 0 },\n"
                     " { core = 1, support = 0, left_flank = 0, right_flank = 0 },\n"
                     " { core = 2, support = 0, left_flank = 0, right_flank = 0 },\n"
                     " { core = 3, support = 0, left_flank = 0, right_flank = 0 },\n"
                     " { core = 2, support = 0, left_flank = 1, right_flank = 1 },\n"
                     " { core = 3, support = 0, left_flank = 1, right_flank = 1 },\n"
                     " { core = 3, support = 1, left_flank = 1, right_flank = 1 },\n"
                     " { core = 3, support = 2, left_flank = 1, right_flank = 1 },\n"
                     " { core = 3, support = 1, left_flank = 2, right_flank = 2 },\n} }\n");
        // From here on ready is only combined with further results, so one failure stays visible
        // to the end.
        ready = folder.Load();
        leapfrog =
            PropertyBagGroupManager::Instance()->GetGroup("move_type_bag\\leapfrog")->GetID();
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        // A fixed seed, since the checksums and draw counts of two matches are compared.
        sim.world.SetRandomSeed(4321);
        sim.world.EnableControlLogging();
        const PropertyBagGroup* blade = weapons.Make("weapons\\blade", 2.0f, 8, 1.5f,
                                                     [](WeaponBag& bag) { bag.isMelee = true; });
        walker = sim.blueprints.Make("walker", {"moving_ext", "posture_ext", "cover_ext"});
        sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(walker, "moving_ext", "rotation_rate", 3.0f);
        AddCoverTable(walker);
        fighter = simtest::MakeCombatUnit(sim.blueprints, "fighter", 400.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(blade)}}, nullptr,
                                          {"moving_ext", "melee_ext", "cover_ext"});
        sim.blueprints.SetValue(fighter, "moving_ext", "speed_max", 4.0f);
        sim.blueprints.SetValue(fighter, "moving_ext", "rotation_rate", 3.0f);
        AddCoverTable(fighter);
        auto melee = std::make_unique<MeleeExtInfo>();
        melee->meleeBaseSize = MeleeExtInfo::kSmallBaseSize;
        melee->chargeRange = 8.0f;
        melee->chargeMinimumRange = 2.0f;
        melee->hasMeleeRightOfWay = true;
        // The right of way is set both here, as a blueprint value, and in the bag; change the two
        // together.
        sim.blueprints.SetValue(fighter, "melee_ext", "has_melee_right_of_way", 1.0f);
        // AddBag takes the ownership, so melee is empty after this line and its fields have to be
        // filled in before. Blueprints are handed out as const, hence the cast.
        const_cast<PropertyBagGroup&>(*fighter).AddBag(MeleeExtInfo::kKey, std::move(melee));
        squadBlueprint = sim.SquadBlueprint("squad", {"squad_combat_behaviour_ext"});
        formationSquad = FormationSquadBlueprint();

        // The squads start in line with a gap: z -24 lies in the one from -28 to -18, z 26 in the
        // one from 22 to 32. The two movers travel in opposite directions.
        movers.push_back(Spawn(walker, kPlayerA, 6, -45.0f, -24.0f, formationSquad));
        movers.push_back(Spawn(walker, kEnemy, 8, 45.0f, 26.0f, formationSquad));
        chargers = Spawn(fighter, kPlayerA, 4, -40.0f, 26.0f, squadBlueprint);
        // A friendly squad standing in the chargers' way, in the north gap.
        bystanders = Spawn(walker, kPlayerA, 4, -10.0f, 26.0f, squadBlueprint);
        standing = Spawn(fighter, kEnemy, 5, 26.0f, 26.0f, squadBlueprint);
        // goals[k] belongs to movers[k]; Finish relies on the same order.
        goals = {{32.0f, -24.0f}, {-36.0f, 26.0f}};
        for (size_t k = 0; k < movers.size(); ++k)
        {
            // Set before the order is given, since the move orders carry the squad's current move
            // type.
            SquadMoveTypeExt::OfSquad(movers[k])->SetBaseMoveType(leapfrog);
            Target goal;
            goal.SetPosition({goals[k].x, 0.0f, goals[k].y});
            Order(SCMD_Move, *movers[k], goal);
        }
        Target enemy;
        enemy.SetSquad(*standing);
        Order(SCMD_Melee, *chargers, enemy);
    }
    // Runs before the members are destroyed, so the global pointer to cover does not outlive it.
    // Ground needs no such line, as it clears itself.
    ~SquadMatch() { CoverSpotManager::Install(nullptr); }

    // One step with the stream open, as the game's step has it; the world's checksum after it.
    uint32_t Step()
    {
        // Draws are refused while the stream is locked, so it is open just around Simulate.
        sim.world.UnLockRandom();
        sim.world.Simulate();
        sim.world.LockRandom();
        CRCBlock block;
        sim.world.GetSyncToken(block);
        // Looked at after each step and latched, because the melee state may be over by the time
        // Finish runs. Ids that no longer resolve are skipped.
        for (uint32_t id : chargers->GetMemberIDs())
        {
            const Entity* member = sim.world.GetEntityFromID(id);
            const auto* controller = member != nullptr ? member->GetController() : nullptr;
            if (controller != nullptr && controller->IsTopStateActive(ESID_Melee) != nullptr)
            {
                charged = true;
            }
        }
        return block.GetCRC().crc;
    }
    std::vector<ControllerBase*> Controllers() const
    {
        std::vector<ControllerBase*> out;
        for (const Squad* squad : {movers[0], movers[1], chargers, bystanders, standing})
        {
            for (uint32_t id : squad->GetMemberIDs())
            {
                out.push_back(sim.world.GetEntityFromID(id)->GetController());
            }
            out.push_back(squad->GetController());
        }
        return out;
    }
    void Finish(MatchRun& run) const
    {
        for (size_t k = 0; k < movers.size(); ++k)
        {
            for (uint32_t id : movers[k]->GetMemberIDs())
            {
                run.moverPositions.push_back(sim.world.GetEntityFromID(id)->GetPosition2D());
                run.moverGoals.push_back(goals[k]);
            }
        }
        run.draws = sim.world.GetRandomDrawCount();
        run.controlCRC = sim.world.GetControlCRC();
        run.controlCount = sim.world.GetControlCount();
        // The totals run on from one match to the next, so the values noted at construction are
        // taken off: 10 before and 14 now makes 4.
        run.leapfrogs = SquadMovement::GetTotals().leapfrogs - leapfrogsBefore;
        run.coverSpotsTaken = SquadMovement::GetTotals().coverSpotsTaken - coversBefore;
        run.charged = charged;
        run.ready = ready;
    }
    // Every controller saved and read back over itself, then told that the game was loaded, as
    // a saved game resumes; the first controller whose bytes were refused or written again
    // otherwise, nullptr when all came back alike.
    const ControllerBase* SaveAndLoadControllers() const
    {
        const std::vector<ControllerBase*> controllers = Controllers();
        std::vector<std::vector<uint8_t>> saved;
        // All controllers are saved before the first is loaded, so that no load can change the
        // bytes of another's save.
        for (const ControllerBase* controller : controllers)
        {
            saved.push_back(simtest::SaveBytes(*controller));
        }
        for (size_t i = 0; i < controllers.size(); ++i)
        {
            if (!simtest::LoadBytes(*controllers[i], saved[i]) ||
                simtest::SaveBytes(*controllers[i]) != saved[i])
            {
                return controllers[i];
            }
        }
        // The event goes out only when all controllers are restored, so a handler that looks at
        // other entities finds loaded state. After a failure above none is sent.
        for (ControllerBase* controller : controllers)
        {
            controller->SendEvent(SimEvent(SimEvent::SE_GameLoaded));
        }
        return nullptr;
    }

private:
    static void AddCoverTable(const PropertyBagGroup* blueprint)
    {
        auto cover = std::make_unique<CoverExtInfo>();
        // The index is the cover type returned by CoverBands: entry 0, open ground, keeps its
        // default, and entry 1 gets a safety of 0.3.
        cover->entries.resize(2);
        cover->entries[1].safetyValue = 0.3f;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(CoverExtInfo::kKey, std::move(cover));
    }
    // Squads in the formation of the folder: a core of three, support and two flanks.
    const PropertyBagGroup* FormationSquadBlueprint()
    {
        const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
        auto info = std::make_unique<SquadFormationExtInfo>();
        info->coverFormationTable.assign(2, groups.GetGroup("formation\\wedge"));
        info->squadDistribution = groups.GetGroup("squad_distribution\\wedge");
        // Checked before info is moved into the blueprint below and can no longer be read. A
        // missing group makes the match not ready.
        ready =
            ready && info->coverFormationTable[0] != nullptr && info->squadDistribution != nullptr;
        const PropertyBagGroup* squad =
            sim.blueprints.Make("wedge_squad",
                                {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext",
                                 "squad_combat_behaviour_ext"},
                                1);
        const_cast<PropertyBagGroup*>(squad)->AddBag(SquadFormationExtInfo::kKey, std::move(info));
        return squad;
    }
    // The members are placed 2 apart along x from the given point: 6 members from x -45 reach x
    // -35. The members and then the squad refresh their state processing right after the spawn.
    Squad* Spawn(const PropertyBagGroup* unit, uint32_t owner, int count, float x, float z,
                 const PropertyBagGroup* blueprint)
    {
        Squad* squad = sim.SpawnSquad(blueprint, unit, owner, count, x, z, 2.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            sim.world.GetEntityFromID(id)->GetController()->RefreshStateProcessingRequired();
        }
        squad->GetController()->RefreshStateProcessingRequired();
        return squad;
    }
    void Order(uint32_t id, const Squad& squad, const Target& target)
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandSquad(id, false, sim.world.GetPlayerFromID(squad.GetOwnerID()), squad);
        // The call stands first so that it runs even when ready is already false; the other way
        // round, && would skip it and leave the command without its target.
        ready = SetCommandSingleTargetData(*command, target) && ready;
        sim.world.DoCommand(*command);
    }

    // Declared before sim, and so built before the world and destroyed after it. Keep the map,
    // cover, files and weapons above sim.
    Ground ground;
    TerrainCoverSpots cover{&CoverBands};
    testsupport::BlueprintFolder folder;
    simtest::TestWeaponBlueprints weapons;

public:
    simtest::SimWorld sim;
    // The enemy squad the chargers attack.
    const Squad& Standing() const { return *standing; }

private:
    uint32_t leapfrog = 0;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* fighter = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    const PropertyBagGroup* formationSquad = nullptr;
    std::vector<Squad*> movers;
    Squad* bystanders = nullptr;
    Squad* chargers = nullptr;
    Squad* standing = nullptr;
    std::vector<Math::Vector2f> goals;
    bool ready = false;
    // Noted by the member initialisers, before the constructor's body gives the first order.
    uint32_t leapfrogsBefore = SquadMovement::GetTotals().leapfrogs;
    uint32_t coversBefore = SquadMovement::GetTotals().coverSpotsTaken;
    bool charged = false;
};
}  // namespace squadmatch
