/*
 * Runs one match of the game mod on top of SimWorld. The constructor publishes the world's members
 * as process-wide services, and the destructor withdraws those that still point at it.
 * OnSimulatePre works out which players belong to the match, and OnSimulatePrePostEntities relies
 * on that to remove the others, so they must run in that order. Each step then goes from Simulate
 * into OnSimulate, which fixes the order of fog, modifiers, actions, explosions and scripts.
 * Orders pass the filters of DoCommand before the base carries them out, and the Describe methods
 * turn the counts gathered on the way into text.
 */
#include "game/gamemod/mod/modworld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/base/crc.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/controller/stepphasetimers.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/ramstream.h"
#include "engine/velloc/globallua.h"
#include "game/dirt/heightmanager.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/gameenginedcainterface.h"
#include "game/gamemod/mod/commanddatacheck.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modme.h"
#include "game/gamemod/mod/modnistriggers.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/objectivescriptlibrary.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/veskscripthost.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemod/mod/winconditions.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/triggerdcaaction.h"
#include "game/gamemod/simulation/actions/useaccessoryweaponaction.h"
#include "game/gamemod/simulation/animator/entityanimator.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/dynamics/flightdynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicspath.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/squadattentionext.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/extensions/squadlevelingext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdcommandcheck.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/prerequisites/prerequisitecheckcounts.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"
#include "game/gamemod/simulation/states/meleestate.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/squadstatepatrol.h"
#include "game/gamemod/simulation/states/squadstateworship.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/states/statemelee.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/weapon/areaeffect.h"
#include "game/gamemod/simulation/weapon/hitresolution.h"
#include "game/gamemod/simulation/weapon/projectileweapon.h"
#include "game/nis/simtriggerschedule.h"

namespace
{
// The world that Instance() answers with. It is not an owner: the constructor and MakeCurrent set
// it, and the destructor clears it only if it still names the dying world.
ModWorld* g_modWorld = nullptr;
// Belongs to the process, not to a world, so it stays set when one world ends and another begins.
// GetSyncToken calls it at the high checking level only.
ModWorld::SurvivalSyncToken g_survivalSyncToken = nullptr;
// Atomic so that the sink can be stored on one thread while SetFogOfWarEnabled reads it on
// another. Null means that nobody is told.
std::atomic<ModWorld::FogDisplaySink> g_fogDisplaySink{nullptr};

// One order that DoCommand drops in the game types of its mask. The name serves the trace text
// alone; the match is made on the code.
struct CheatCommand
{
    uint32_t code;
    const char* name;
    int32_t gameTypes;  // the game types in which it is dropped when cheats are not allowed
};

// The masks are looked at only after AreCheatCommandsAllowable has answered false. A row applies
// when its mask shares a bit with the game type: for type 0x10, 0x550 & 0x10 = 0x10, so
// PCMD_InstantUpgrade is dropped. 0x558 is 0x550 with the bit 8 added. The codes are those that
// GetWorldCommandName numbers, and the order of the rows has no meaning because a code appears
// once.
constexpr CheatCommand kCheatCommands[] = {
    {4, "CMD_InstantBuildSquad", 0x558},
    {16, "CMD_InstantUpgrade", 0x558},
    {57, "SCMD_InstantLoad", 0x550},
    {63, "SCMD_InstantReinforceUnit", 0x558},
    {64, "SCMD_InstantUpgrade", 0x558},
    {82, "PCMD_CheatResources", 0x558},
    {83, "PCMD_CheatRevealAll", 0x558},
    {84, "PCMD_CheatKillSelf", 0x558},
    {86, "PCMD_CheatBuildTime", 0x558},
    {88, "PCMD_InstantUpgrade", 0x550},
    {81, "PCMD_MunitionDonation", 0x558},
    {99, "PCMD_CheatBastionSelfInvulnerability", 0x558},
    {100, "PCMD_CheatAllWeaponsAttackGround", 0x558},
    {101, "PCMD_MECommands", 0x558},
    {80, "PCMD_RequisitionDonation", 0x558},
    // Knock-backs the game makes are carried out inside the step; one that arrives as an
    // order is a debug command.
    {36, "CMD_Knockback", 0x558},
};

// Commands only the simulation issues, carried out inside the step: the projectile launch on
// an entity and the explosion reaction of a squad. Arriving as orders they are refused.
bool IsInternalCommand(const WorldCommand& command)
{
    const uint32_t id = command.GetCommandID();
    // The id alone does not decide; a receiver of the matching type must be there too. One such
    // receiver is enough to refuse the whole command, including its other receivers. A command
    // without receivers is not internal.
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        if ((id == CMD_Projectile && receiver.type == WorldCommandReceiver::RT_Entity) ||
            (id == SCMD_Surprise && receiver.type == WorldCommandReceiver::RT_Squad))
        {
            return true;
        }
    }
    return false;
}

// Ticks up to this one trace each part of the game world's step.
constexpr uint32_t kLoadDebugTicks = 2;
// Kinds run from 0 to 5, one bit each in m_wargearDropMask, so the highest bit used is 1 << 5 =
// 32.
constexpr uint32_t kWargearDropKinds = 6;  // weapon .. expendable
}  // namespace

// Several members receive *this while the world is still being built, and the cover spot callback
// captures it. The callback asks for the terrain cover map at the time of the call, so it must not
// be called before the terrain is there.
ModWorld::ModWorld()
    : m_alliance(*this),
      m_coverSpots([this](const Math::Vector2f& position)
                   { return static_cast<int32_t>(GetTerrainCoverMap().GetCoverType(position)); }),
      m_meCommands(std::make_unique<MECommand::MECommandImp>(*this)),
      m_nisSchedule(std::make_unique<NIS::SimTriggerSchedule>(GetTickRate())),
      m_nisTriggers(std::make_unique<ModNISTriggers>(*this))
{
    // Modifier application ids count from 0 in every world, on every machine.
    ResetModifierApplicationIDs();
    // These installers are handed addresses of members, so the world must not move or die while
    // they are in place. The destructor compares against the same addresses before it withdraws
    // them.
    ModMatchRules::SetInstance(&m_rules);
    ProductionQueueLookup::SetInstance(&m_queueLookup);
    BlueprintCostModifiers::Install(&m_costModifiers);
    WeaponEffects::Install(&m_weaponEffects);
    PlayerVisibility::SetInstance(&m_visibility);
    CoverSpotManager::Install(&m_coverSpots);
    CoverQueries::Install(&m_coverQueries);
    // The totals reset from here on are process-wide, and DescribeMatchState prints them. Without
    // the resets a second world in the same process would go on counting from the numbers of the
    // first.
    SquadMovement::ResetTotals();
    GroundDynamicsPath::ResetCounts();
    CamouflageExt::ResetSquadConcealmentsBroken();
    FlightDynamics::ResetDistanceFlown();
    ShotLineMap::SetInstance(&m_shotLines);
    ExplosionArea::Install(&m_explosions);
    ResetAreaEffectCounts();
    ProjectileWeapon::ResetTotalLaunches();
    UseAccessoryWeaponActionState::ResetTotalShots();
    ResetWargearTakeHitCounts();
    ResetWeaponFightCounts();
    SquadAttentionExt::ResetReportCount();
    PrerequisiteCheckCounts::Reset();
    // The game's movers drive on its pathfinding maps (the straight-line stand-in serves only
    // worlds without them).
    m_groundDynamicsWas = EntityDynamicsFactory::IsGroundDynamicsEnabled();
    // The old setting was read on the line before, so that the destructor can put it back.
    // Swapping the two would save the true written here and lose what the process had.
    EntityDynamicsFactory::SetGroundDynamicsEnabled(true);
    SetEntityCommandPrioritizer(&ModCommandPrioritizer::Instance());
    SetSquadCommandPrioritizer(&ModSquadCommandPrioritizer::Instance());
    m_actions.MakeCurrent();
    // The script state comes first because the script host, the scenario rules, the objectives and
    // the objective library below are all given the Vesk or its state.
    m_vesk = std::make_unique<Vesk>(*this);
    m_scriptHost = std::make_unique<VeskScriptHost>(*m_vesk);
    ScenarioScriptHost::SetInstance(m_scriptHost.get());
    // With the mission editor attached neither rule system is created, which is why the later uses
    // test both pointers for null.
    if (ModME::Instance() == nullptr)
    {
        m_scenarioRules = std::make_unique<LuaGameEventRuleSystem>();
        m_scenarioRules->Init(nullptr, &m_vesk->GetState(), m_vesk.get());
        m_globalRules = std::make_unique<LuaGameEventRuleSystem>();
        // Without a global script state m_globalRules exists but is never initialised, so
        // restoring and purging rules ask IsInitialised first. The global state is passed with its
        // mutex, while the world's own state above is passed with a null one.
        if (Velloc* global = GlobalLua::GetState())
        {
            m_globalRules->Init(&MTGlobalLua::GetMutex(), global);
        }
    }
    // The objectives get the script state before the library that registers against both is built.
    // Teardown goes the other way: the state is taken from the objectives, then the library goes,
    // then the Vesk.
    m_objectives.SetScriptState(&m_vesk->GetState());
    m_objectiveScripts = std::make_unique<ObjectiveScriptLibrary>(m_vesk->GetState(), m_objectives);
    m_eventSystem.SetWaitObjectSyncFactory(std::make_unique<WaitObjectSyncFactory>());
    m_passabilityMasks = BuildPassabilityMasks();
    const ModSetup* setup = ModSetup::Instance();
    // Machines playing one match must draw the same random numbers, so the seed comes from the
    // shared match set-up. The signed value is reinterpreted, so -1 becomes 4294967295. A world
    // without a set-up starts from 0.
    SetRandomSeed(setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().randomSeed) : 0u);
    // Set last: code that asks Instance() while the constructor runs still gets the previous
    // world, or null, and not a half-built one.
    g_modWorld = this;
}

// A service is withdrawn only while it still points at this world's member. If world B was built
// before world A is deleted, B's services are already installed, and clearing them without the
// comparison would leave B running without its rules or its visibility.
ModWorld::~ModWorld()
{
    // The running actions stop while the objects they work on still exist.
    m_actions.GetUpdater().Clear();
    // A world deleted without OnPreDestroyWorld still has its objective library here. After
    // OnPreDestroyWorld these two lines find the work done, since resetting an empty pointer does
    // nothing.
    m_objectives.SetScriptState(nullptr);
    m_objectiveScripts.reset();
    if (&ModMatchRules::Instance() == &m_rules)
    {
        ModMatchRules::SetInstance(nullptr);
    }
    if (&ProductionQueueLookup::Instance() == &m_queueLookup)
    {
        ProductionQueueLookup::SetInstance(nullptr);
    }
    if (&BlueprintCostModifiers::Instance() == &m_costModifiers)
    {
        BlueprintCostModifiers::Install(nullptr);
    }
    if (ScenarioScriptHost::Instance() == m_scriptHost.get())
    {
        ScenarioScriptHost::SetInstance(nullptr);
    }
    if (&WeaponEffects::Instance() == &m_weaponEffects)
    {
        WeaponEffects::Install(nullptr);
    }
    if (&PlayerVisibility::Instance() == &m_visibility)
    {
        PlayerVisibility::SetInstance(nullptr);
    }
    if (CoverSpotManager::Installed() == &m_coverSpots)
    {
        CoverSpotManager::Install(nullptr);
    }
    if (CoverQueries::Installed() == &m_coverQueries)
    {
        CoverQueries::Install(nullptr);
    }
    if (ShotLineMap::Instance() == &m_shotLines)
    {
        ShotLineMap::SetInstance(nullptr);
    }
    // Puts back what the constructor found, so a world that drives on the straight-line movers
    // afterwards gets them again.
    EntityDynamicsFactory::SetGroundDynamicsEnabled(m_groundDynamicsWas);
    // The terrain deformation manager is not owned by the world and may outlive it. Its timed
    // splats and its callback refer to this match and must not reach the next one.
    if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
    {
        deformation->Reset();
    }
    if (g_modWorld == this)
    {
        g_modWorld = nullptr;
    }
}

ModWorld* ModWorld::Instance()
{
    return g_modWorld;
}

// Lets a process that holds more than one world switch between them: the globals are pointed at
// this world's members again. Unlike the constructor it resets none of the process-wide totals, so
// counts gathered so far are kept.
void ModWorld::MakeCurrent()
{
    g_World = this;
    g_modWorld = this;
    ModMatchRules::SetInstance(&m_rules);
    ProductionQueueLookup::SetInstance(&m_queueLookup);
    BlueprintCostModifiers::Install(&m_costModifiers);
    WeaponEffects::Install(&m_weaponEffects);
    ShotLineMap::SetInstance(&m_shotLines);
    ExplosionArea::Install(&m_explosions);
    m_actions.MakeCurrent();
}

// The caller owns the player. The fog grid is passed as a plain pointer and is null until
// Initialise has made the grid; Initialise then attaches it to the players that already exist. An
// invalid id gives null and a trace line, so callers must test the result.
std::unique_ptr<ModPlayer> ModWorld::CreateModPlayer(uint32_t playerId) const
{
    if (!Player::IsValidID(playerId))
    {
        dbTracef("MOD -- No player for the invalid id %u", playerId);
        return nullptr;
    }
    return std::make_unique<ModPlayer>(playerId, m_fogGrid.get());
}

// Builds one byte of ImpassMap bits for each passability blueprint found, in id order. Without a
// database, or with no such blueprint in it, the answer is a single land mask, so that plain
// ground movement still has something to work with.
std::vector<uint8_t> ModWorld::BuildPassabilityMasks()
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    const size_t count = database != nullptr ? database->GetGroupCount(BGT_Passability) : 0;
    if (count == 0)
    {
        return {ImpassMap::kLand};
    }
    std::vector<uint8_t> masks;
    for (uint32_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* group = database->GetGroup(BGT_Passability, id);
        if (group == nullptr)
        {
            continue;
        }
        const PassTypeBag& bag = *RequirePassTypeBag(*group);
        // The flags are independent and are joined with OR: a bag with land and jumper set gives
        // kLand | kJumper. A bag with no flag set still adds an entry, of value 0.
        uint8_t mask = 0;
        mask |= bag.land ? ImpassMap::kLand : 0;
        mask |= bag.lightCrushing ? ImpassMap::kLightCrush : 0;
        mask |= bag.mediumCrushing ? ImpassMap::kMediumCrush : 0;
        mask |= bag.heavyCrushing ? ImpassMap::kHeavyCrush : 0;
        mask |= bag.jumper ? ImpassMap::kJumper : 0;
        masks.push_back(mask);
    }
    return masks;
}

// The base goes first because the grid is made from the terrain the world holds afterwards.
// Without a terrain there is no grid, and UpdateFogOfWar then returns at once.
void ModWorld::Initialise()
{
    SimWorld::Initialise();
    if (const SimTerrain* terrain = GetTerrain())
    {
        auto grid = std::make_unique<WorldFOW>(*terrain, GetCollisionSystem());
        for (size_t p = 0; p < GetPlayerCount(); ++p)
        {
            if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
            {
                modPlayer->GetFOW().AttachGrid(*grid);
                m_fowRebuildPending = true;  // their entities' sight goes onto the new grid
            }
        }
        // Moving the pointer does not move the grid itself, so the references handed to the
        // players above stay valid. An older grid is freed only here, after the players found in
        // the loop have been attached to the new one.
        m_fogGrid = std::move(grid);
    }
}

// The players let go of the grid before it is freed, since they hold it without owning it. The
// applied modifiers are discarded while the base has not yet begun its own destruction.
void ModWorld::OnDestroyWorld()
{
    for (size_t p = 0; p < GetPlayerCount(); ++p)
    {
        if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
        {
            modPlayer->GetFOW().DetachGrid();
        }
    }
    m_fogGrid.reset();
    m_appliedModifiers.Discard();
    SimWorld::OnDestroyWorld();
}

// Gives one number for the passability blueprints, so that two installations can be compared. File
// names and flags are fed in id order, so the same blueprints in another order give another
// number. Without a database the answer is the value of a fresh CRC.
uint32_t ModWorld::ComputePassabilityCRC()
{
    const PropertyBagGroupManager* database = PropertyBagGroupManager::Instance();
    CRC state;
    if (database == nullptr)
    {
        return state.crc;
    }
    const size_t count = database->GetGroupCount(BGT_Passability);
    for (uint32_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* group = database->GetGroup(BGT_Passability, id);
        if (group == nullptr)
        {
            continue;
        }
        const std::string& name = group->GetFilename();
        // The name is added by hand, so the byte count must be advanced by hand too, keeping both
        // fields of the state in step before AddUInt32 uses it. A name of 12 characters adds 12;
        // the terminating zero is not included.
        state.crc = CRC32Update(state.crc, name.data(), name.size());
        state.byteCount += static_cast<uint32_t>(name.size());
        const auto flags = RequirePassTypeBag(*group)->GetFlagBytes();
        // The flags are first reduced to a CRC of their own, starting from 0, and that four-byte
        // value is what goes into the running one.
        const uint32_t flagsCRC = CRC32Update(0, flags.data(), flags.size());
        CRC::AddUInt32(&flagsCRC, state);
    }
    return state.crc;
}

int32_t ModWorld::ComputePathfindingSize(float radius)
{
    // A negative radius counts as a point.
    return GroundDynamicsUtils::ComputePathfindingSize(radius);
}

// Without a match set-up the type is 0. The mask tests then all fail: cheats are allowed, and the
// world does not count as a campaign when win conditions are loaded or the game ends.
int32_t ModWorld::GetGameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

bool ModWorld::AreCheatCommandsAllowable() const
{
    // Networked co-op campaigns (game type 8) are not competitive: their peers may cheat.
    return (GetGameType() & kCompetitiveGameTypes) == 0;
}

// The filters run in a fixed order: internal commands, cheats, custom data, holds. Each refusal
// writes a trace line and returns before SimWorld::DoCommand, so a refused order has no effect at
// all, not even on those of its receivers that would have been valid.
void ModWorld::DoCommand(const WorldCommand& command)
{
    // Tested before the cheat rules, so these commands are refused in every game type, even where
    // cheats are allowed.
    if (IsInternalCommand(command))
    {
        dbTracef("ModWorld::DoCommand - (sender %d) dropped the internal command %u",
                 static_cast<int32_t>(command.GetPlayerID()), command.GetCommandID());
        return;
    }
    if (!AreCheatCommandsAllowable())
    {
        const int32_t gameType = GetGameType();
        for (const CheatCommand& cheat : kCheatCommands)
        {
            // Both conditions are needed: a listed code whose mask does not include the current
            // game type goes on to the remaining checks like an ordinary order.
            if (cheat.code == command.GetCommandID() && (cheat.gameTypes & gameType) != 0)
            {
                dbTracef(
                    "ModWorld::DoCommand - (sender %d) trying to run a cheat command (%s) "
                    "when it's not allowed.",
                    static_cast<int32_t>(command.GetPlayerID()), cheat.name);
                return;
            }
        }
    }
    // Comes before the hold check, so that check is only reached by commands whose custom data has
    // already passed.
    const CommandDataCheck::Result check = CommandDataCheck::Check(command);
    if (check != CommandDataCheck::CR_Ok)
    {
        dbTracef(
            "ModWorld::DoCommand - (sender %d) dropped command %u with custom data kind %u: %s",
            static_cast<int32_t>(command.GetPlayerID()), command.GetCommandID(),
            command.GetCustomDataType(), CommandDataCheck::Describe(check));
        return;
    }
    // Named is filled with the hold and slot for the trace text below; the decision itself rests
    // on the result alone.
    HoldCommandCheck::Named named;
    const HoldCommandCheck::Result hold = HoldCommandCheck::Check(command, &named);
    if (!HoldCommandCheck::Passes(hold))
    {
        dbTracef("ModWorld::DoCommand - (sender %d) refused command %u for hold %u slot %d: %s",
                 static_cast<int32_t>(command.GetPlayerID()), command.GetCommandID(), named.holdID,
                 named.slotID, HoldCommandCheck::Describe(hold));
        return;
    }
    SimWorld::DoCommand(command);
}

// Answers one yes-or-no question about two players. A null player gives false for both kinds. A
// kind other than REL_Enemy and REL_Ally also gives false, so neutrality cannot be asked for here;
// the overload that returns the relationship tells it apart.
bool ModWorld::QueryRelationship(const Player* a, const Player* b, int32_t kind) const
{
    if (a == nullptr || b == nullptr)
    {
        return false;
    }
    const ModAlliance::Relationship relation =
        m_alliance.GetRelationshipByID(a->GetID(), b->GetID());
    switch (kind)
    {
        case REL_Enemy:
            return relation == ModAlliance::R_ENEMY;
        case REL_Ally:
            return relation == ModAlliance::R_ALLY;
        default:
            return false;
    }
}

// Turns the alliance's own values into the REL_ values the engine uses. Whatever is neither enemy
// nor ally comes out as REL_Neither.
int32_t ModWorld::QueryRelationship(const Player& a, const Player& b) const
{
    switch (m_alliance.GetRelationshipByID(a.GetID(), b.GetID()))
    {
        case ModAlliance::R_ENEMY:
            return REL_Enemy;
        case ModAlliance::R_ALLY:
            return REL_Ally;
        default:
            return REL_Neither;
    }
}

// Prepares the match before its entities are handled: the base and the pathfinding maps first,
// then win condition scripts, teams and assigned players, and last the game's own script. The
// result is false only when the script's set-up fails. In the mission editor, or without a script
// state, it stops before the scripts and answers true.
bool ModWorld::OnSimulatePre(bool newGame)
{
    SimWorld::OnSimulatePre(newGame);
    CheckPathfindingMaps();
    const bool missionEditor = ModME::Instance() != nullptr;
    // Win conditions are loaded before DoGameSetup or the restoring of rules further down, so that
    // their functions are already known when those run. Campaign missions do without them.
    if (!missionEditor && m_vesk != nullptr && (GetGameType() & kCampaignGameTypes) == 0)
    {
        LoadWinConditions();
    }
    // Emptied first because the answer belongs to this start alone. If no set-up exists the flag
    // stays false, and OnSimulatePrePostEntities then removes nobody.
    m_assignedPlayers.clear();
    m_hasAssignedPlayers = false;
    if (const ModSetup* setup = ModSetup::Instance())
    {
        m_alliance.UpdateGameTeams(*setup, missionEditor);
        // An empty player map assigns nobody yet (a world without a match set-up).
        m_hasAssignedPlayers = !missionEditor && !setup->GetRecord().playerMap.empty();
        for (size_t i = 0; i < GetPlayerCount(); ++i)
        {
            const uint32_t id = GetPlayerAt(i)->GetID();
            if (setup->IsPlayerInMap(id))
            {
                m_assignedPlayers.push_back(id);
            }
        }
    }
    if (missionEditor || m_vesk == nullptr)
    {
        return true;
    }
    // A saved game that brought its rules gets them back instead of running the set-up again,
    // which would start the mission's opening a second time. A saved game without loaded rules
    // falls through to DoGameSetup, as a new game does.
    if (!newGame && m_vesk->HasLoadedRules())
    {
        m_vesk->RestoreRulesAfterLoad();
        if (m_scenarioRules != nullptr)
        {
            m_scenarioRules->RestoreRulesAfterLoad();
        }
        if (m_globalRules != nullptr && m_globalRules->IsInitialised())
        {
            m_globalRules->RestoreRulesAfterLoad();
        }
        return true;
    }
    return m_vesk->DoGameSetup();
}

// Needs a live m_vesk, which OnSimulatePre has tested. Scripts are loaded in the order the set-up
// names them. A name that is not installed is traced and skipped, and the rest still load.
void ModWorld::LoadWinConditions()
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr || setup->GetRecord().winConditionNames.empty())
    {
        return;
    }
    // Only what this installation holds is ever run: the match description names win
    // conditions, it never gives a path.
    const std::vector<ModWinCondition> installed = WinConditions::Scan();
    for (const std::string& name : setup->GetRecord().winConditionNames)
    {
        // The result points into the installed list, so that list has to live until the loop is
        // done.
        const ModWinCondition* script = WinConditions::Find(installed, name);
        if (script == nullptr)
        {
            dbTracef("MOD -- Win condition '%s' is not installed", name.c_str());
            continue;
        }
        dbTracef("MOD -- Win condition '%s'", script->name.c_str());
        m_vesk->LoadScript(script->path, true);
    }
}

// Finishes the start once entities exist: editor commands return to them, players outside the
// match are taken out, and those who remain are initialised from the set-up. The interface and the
// editor flag must be in place before ReapplyEntityCommands uses them.
void ModWorld::OnSimulatePrePostEntities()
{
    SimWorld::OnSimulatePrePostEntities();
    // The commands placed on entities come back now that the entities exist; outside the
    // editor (always, in play) with the editor flag false.
    if (const ModGameInterface* game = ModGameInterface::Instance())
    {
        m_meCommands->SetDCAInterface(game->GetDCAInterface());
    }
    m_meCommands->SetEditorMode(ModME::Instance() != nullptr);
    m_meCommands->ReapplyEntityCommands();
    // In the editor, or when the player map is empty, the list of assigned players says nothing.
    // Going on would treat everyone as unassigned and remove them.
    if (!m_hasAssignedPlayers)
    {
        return;
    }
    // The index moves on only past a player who stays. Removal closes the gap: with A, B and C
    // where B is unassigned, B goes at index 1 and C slides into index 1, so advancing would skip
    // C.
    size_t i = 0;
    while (i < GetPlayerCount())
    {
        Player* player = GetPlayerAt(i);
        // Copied now because the id is still needed after KillPlayer, for the owner test and for
        // RmvPlayer.
        const uint32_t id = player->GetID();
        if (std::find(m_assignedPlayers.begin(), m_assignedPlayers.end(), id) !=
            m_assignedPlayers.end())
        {
            ++i;
            continue;
        }
        player->KillPlayer(0);
        // What the player owned stays in the world without an owner, never under the id of
        // a player that is gone (a saved game could not give it back).
        for (Entity* entity : GetEntitiesInIdOrder())
        {
            if (entity->GetOwnerID() == id)
            {
                ChangeEntityOwner(*entity, Player::InvalidID);
            }
        }
        RmvPlayer(id);
    }
    // Done after the removals, so the set-up's starting values go only to players who take part.
    for (size_t p = 0; p < GetPlayerCount(); ++p)
    {
        if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
        {
            modPlayer->InitFromGameSetup();
        }
    }
}

// Queued terrain changes are applied before the base step, so everything in the step sees the same
// ground. Deformations queued during the step wait for the next one.
void ModWorld::Simulate()
{
    if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
    {
        deformation->ApplyPendingDeformations(*this, &GetTerrainCoverMap());
    }
    // Repeated for each step because another world may have made its own actions current since the
    // last one.
    m_actions.MakeCurrent();
    SimWorld::Simulate();
}

// Needs m_vesk, because the counter texts are worked out by calls into the script state.
// OnSimulate calls it inside its own test for that.
void ModWorld::RefreshObjectiveCounters()
{
    m_objectives.RefreshCounterTexts(MakeObjectiveCounterCall(*m_vesk));
}

void ModWorld::OnSimulate()
{
    // The parts of the step in their order; each part's owner fills it in.
    static constexpr const char* kSteps[] = {
        "SimWorld::OnSimulate", "UpdateFoW",         "Modifier Applier Manager Update",
        "ActionUpdater Update", "Update Explosions", "Record Frame"};
    // These numbers index kSteps and must change with it. The loop makes the order base step, fog,
    // modifiers, actions, explosions, then rules; an entry inserted in the middle of the list
    // would shift the work to the wrong place unless the numbers follow.
    static constexpr size_t kUpdateExplosions = 4;
    static constexpr size_t kRulesBefore = 5;  // the scenario rules run before "Record Frame"
    const uint32_t tick = GetTick();
    static constexpr size_t kUpdateFoW = 1;
    static constexpr size_t kModifiers = 2;
    static constexpr size_t kActions = 3;
    // Entities rebuilt during the object walk are replaced now that nothing of it runs.
    RunPendingEntityRebuilds(*this);
    // One pass for each name. The base step and the rules run before their pass's trace line, as
    // do the explosions, while fog, modifiers and actions run after it. "Record Frame" has no work
    // of its own here; its pass carries the scenario rules.
    for (size_t i = 0; i < std::size(kSteps); ++i)
    {
        if (i == 0)
        {
            SimWorld::OnSimulate();
        }
        // While the mission editor is attached nothing scripted advances: splats do not expire,
        // rules do not run and cinematic triggers do not fire.
        if (i == kRulesBefore && ModME::Instance() == nullptr)
        {
            if (ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
            {
                deformation->ExpireSplats();
            }
            if (m_vesk != nullptr)
            {
                // Measures the block to its closing brace, so wait objects, script update and
                // counter texts are counted as one phase. The counters come last and so show what
                // the rules changed in this same step.
                const StepPhaseTimers::Scope timed(StepPhaseTimers::kScenarioRules);
                m_eventSystem.UpdateWaitObjects();
                m_vesk->Update();
                RefreshObjectiveCounters();
            }
            // The cinematics' triggers due now, after the rules that may have started them.
            m_nisSchedule->Update(tick, *m_nisTriggers);
        }
        if (i == kUpdateExplosions)
        {
            m_explosions.Update();
        }
        // Ticks 0, 1 and 2 are traced; from tick 3 on the trace stays quiet.
        if (tick <= kLoadDebugTicks)
        {
            dbTracef("LOAD_DEBUG_TEMP %d -- %s", static_cast<int32_t>(tick), kSteps[i]);
        }
        if (i == kUpdateFoW)
        {
            UpdateFogOfWar();
        }
        if (i == kModifiers)
        {
            m_appliedModifiers.Update();
        }
        if (i == kActions)
        {
            m_actions.GetUpdater().Update();
        }
    }
    // Each entity's look as the step left it (placement, who sees it), in id order.
    VisitEntitiesInIdOrder(
        [this](Entity* entity)
        {
            // Entities without a ModActor have no look to bring up to date and are passed over.
            if (ModActor* actor = ModActor::Of(*entity))
            {
                actor->UpdateLook(*this);
            }
        });
    // Rules removed during the step go now, after the step's other managers.
    if (m_scenarioRules != nullptr)
    {
        m_scenarioRules->PurgeKilledRules();
    }
    if (m_globalRules != nullptr && m_globalRules->IsInitialised())
    {
        m_globalRules->PurgeKilledRules();
    }
}

// Empty until OnGameOver has run. The count is tested rather than the tick, because a game that
// ends at tick 0 has a valid tick of 0.
std::string ModWorld::DescribeGameOver() const
{
    if (m_gameOverCount == 0)
    {
        return std::string();
    }
    // Seconds are ticks divided by the tick rate. With 8 ticks a second, tick 100 reads "frame 100
    // (12.5 s of game time): ", followed by the recorded outcome or the general wording when none
    // was given.
    return db::Format("frame %u (%.1f s of game time): ", static_cast<unsigned>(m_gameOverTick),
                      static_cast<double>(static_cast<float>(m_gameOverTick) / GetTickRate())) +
           (m_matchOutcome.empty() ? std::string("the game was ended") : m_matchOutcome);
}

const std::vector<std::vector<Entity*>>& ModWorld::EntitiesByPlayer() const
{
    // The entities on each player's list (a body whose death was announced is on none), in
    // id order. The lists are kept between steps and refilled, so the fog's step allocates
    // nothing once they have grown.
    const size_t players = GetPlayerCount();
    // The outer index is the player's position as GetPlayerAt counts it, not the player id. The
    // returned reference names this cache, so the next call overwrites what a caller still holds.
    m_entitiesByPlayer.resize(players);
    for (size_t p = 0; p < players; ++p)
    {
        std::vector<Entity*>& list = m_entitiesByPlayer[p];
        list.clear();
        for (const uint32_t id : GetPlayerAt(p)->GetEntities())
        {
            // An id on the list that no longer finds an entity is left out, so the lists hold no
            // null pointers.
            if (Entity* entity = GetEntityFromID(id))
            {
                list.push_back(entity);
            }
        }
        // Sorted by id and not by address: addresses differ from machine to machine, and the fog
        // must visit the entities in the same order on each of them.
        std::sort(list.begin(), list.end(),
                  [](const Entity* a, const Entity* b) { return a->GetID() < b->GetID(); });
    }
    return m_entitiesByPlayer;
}

// The usual update as of the current tick. The tick is a parameter of the overload because
// OnSimulatePreEnd has to update as of an earlier one after loading.
void ModWorld::UpdateFogOfWar()
{
    UpdateFogOfWar(static_cast<int32_t>(GetTick()));
}

// Brings the sight of the players up to date, rebuilding it from nothing first when a rebuild is
// pending. Without a grid it returns before touching the pending flags, so the rebuild is still
// waiting once a grid exists.
void ModWorld::UpdateFogOfWar(int32_t now)
{
    if (m_fogGrid == nullptr)
    {
        return;
    }
    const std::vector<std::vector<Entity*>>& owned = EntitiesByPlayer();
    // Worked out before the flags are cleared just below, because the update loop at the end still
    // needs the answer. Restoring applies only to a loaded game; a rebuild for a new grid or a new
    // game goes without it.
    const bool restoring = m_fowRebuildPending && m_fowRestorePending;
    if (m_fowRebuildPending)
    {
        m_fowRebuildPending = false;
        m_fowRestorePending = false;
        // Keeps the explored bits and clears the rest, so what a player has once seen stays known
        // while current sight is counted afresh.
        m_fogGrid->AndMaskCells(PlayerFOW::kExploredBits);
        // Players out of the game are reset too: they are updated below like the others, and
        // counts kept over cells whose bits the mask cleared would leave their sight dark.
        for (size_t p = 0; p < GetPlayerCount(); ++p)
        {
            if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
            {
                // The order matters: the reset drops the old counts, and only then can the saved
                // sources be put onto the cleared cells.
                modPlayer->GetFOW().ResetSight(owned[p]);
                if (restoring)
                {
                    modPlayer->GetFOW().RestoreSight(owned[p]);
                }
            }
        }
    }
    // A loaded game's sight sources stand as its last step's update left them: only the
    // scripted sources are brought up to date.
    static const std::vector<Entity*> kNoEntities;
    for (size_t p = 0; p < GetPlayerCount(); ++p)
    {
        if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
        {
            // Both sides of the choice are existing vectors of the same const type, so the
            // expression gives a reference and no list is copied. That is also why the empty list
            // is a static and not a temporary.
            modPlayer->GetFOW().Update(restoring ? kNoEntities : owned[p], now);
        }
    }
}

// Changes what is shown and nothing else: the players' sight goes on being computed whatever the
// flag says. Setting the value it already has does nothing, so the sink hears about changes only.
void ModWorld::SetFogOfWarEnabled(bool shown)
{
    if (shown == m_fogOfWarShown)
    {
        return;
    }
    m_fogOfWarShown = shown;
    // Loaded once into a local, so the pointer that is tested is the one that is called, even if
    // another thread stores a different one in between.
    if (FogDisplaySink sink = g_fogDisplaySink.load())
    {
        sink(shown);
    }
}

// Storing a sink does not call it. It learns the state at the next change, so a new sink must take
// the present state from elsewhere.
void ModWorld::SetFogDisplaySink(FogDisplaySink sink)
{
    g_fogDisplaySink.store(sink);
}

// Last preparation before the first step: the slope grid for cover, the first fog of war, then the
// actors, which can already ask who sees them because the fog stands by then.
void ModWorld::OnSimulatePreEnd(bool newGame)
{
    SimWorld::OnSimulatePreEnd(newGame);
    // The slope facing of the cover spots, one code per precise-map cell.
    if (const Pathfinder* pathfinder = GetPathfinder())
    {
        m_coverSpots.BuildSlopeFacingGrid(pathfinder->GetPreciseMap().GetWidth(),
                                          pathfinder->GetPreciseMap().GetHeight(),
                                          [this](float x, float z)
                                          {
                                              // The height is fetched only because the query
                                              // returns both values; the grid uses the normal
                                              // alone. The world is captured by reference, so the
                                              // function is meant for use during this build.
                                              float height = 0.0f;
                                              Math::Vector3f normal;
                                              GetCollisionSystem().QueryTerrainHeightNormal(
                                                  x, z, CollisionSystem::QT_All, height, normal);
                                              return normal;
                                          });
    }
    // Both a new game and a loaded one start from a full rebuild. The difference is the second
    // flag, which makes the update put back the saved sight sources instead of working them out
    // from the entities.
    m_fowRebuildPending = true;
    m_fowRestorePending = !newGame;
    // A saved game was saved after its last step's fog update: the rebuild expires the timed
    // sources as of that step's tick, and the next step expires what it would have.
    const int32_t tick = static_cast<int32_t>(GetTick());
    // The condition is newGame || tick == 0. A game loaded at tick 120 is updated as of 119 and a
    // new game as of its own tick. The test for 0 keeps a game loaded at the very start from
    // asking for tick -1.
    UpdateFogOfWar(newGame || tick == 0 ? tick : tick - 1);
    // The visuals learn who sees them and the step time before the first step.
    VisitEntitiesInIdOrder(
        [this](Entity* entity)
        {
            if (ModActor* actor = ModActor::Of(*entity))
            {
                actor->PreFirstSimulate(*this);
            }
        });
}

void ModWorld::OnAddEntity(Entity& entity)
{
    SimWorld::OnAddEntity(entity);
    // Only an entity blueprint has a type bag to name the hero type.
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // The tests run from left to right, so IsHeroEntity is asked only once the blueprint is known
    // to exist and to be of the entity group.
    if (entity.GetController() != nullptr && blueprint != nullptr &&
        blueprint->GetType() == TypeExtInfo::kGroupType && IsHeroEntity(&entity))
    {
        m_heroes.Add(&entity);
    }
}

// Runs for an entity that comes back from a saved game. A structure marked snapToTerrain takes its
// height from the ground below it again; x and z stay as saved, and other entities are not moved.
// An entity without a blueprint is passed over.
void ModWorld::OnRestoreEntity(Entity& entity)
{
    SimWorld::OnRestoreEntity(entity);
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const StructureExtInfo* structure =
        blueprint != nullptr ? QueryStructureExtInfo(*blueprint) : nullptr;
    if (structure != nullptr && structure->snapToTerrain)
    {
        Math::Vector3f position = entity.GetPosition();
        position.y = GetCollisionSystem().QueryTerrainHeight(position.x, position.z, 3);
        entity.SetPosition(position);
    }
}

// Takes the scripting apart while the world still exists. Both rule systems are shut down before
// the Vesk goes, because the scenario rules were initialised with its state. Afterwards m_vesk is
// null, which is what the tests for it elsewhere guard against.
void ModWorld::OnPreDestroyWorld()
{
    SimWorld::OnPreDestroyWorld();
    if (m_scenarioRules != nullptr)
    {
        m_scenarioRules->Shutdown();
    }
    if (m_globalRules != nullptr)
    {
        m_globalRules->Shutdown();
    }
    // The objectives' script functions go before the state that holds them.
    m_objectives.SetScriptState(nullptr);
    m_objectiveScripts.reset();
    m_vesk.reset();
}

// Records the end, tells the listeners and, outside campaigns, lifts the fog for the players. The
// event is sent before the campaign test, so campaign missions get it as well.
void ModWorld::OnGameOver()
{
    dbTracef("MOD -- Game Over at frame %d", static_cast<int32_t>(GetTick()));
    // The count grows with each call and the tick is overwritten, so after a second call
    // DescribeGameOver reports the later moment.
    ++m_gameOverCount;
    m_gameOverTick = GetTick();
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // Lives until the end of this block, so the event is sent from inside the simulation
        // scope.
        GameEventSys::SimulationScope scope;
        events->SendEvent(GameEventSys::Event(GameEventSys::GE_GameOver, nullptr));
    }
    if ((GetGameType() & kCampaignGameTypes) != 0)
    {
        return;  // a campaign mission keeps its fog
    }
    m_mapRevealed = true;
    for (size_t p = 0; p < GetPlayerCount(); ++p)
    {
        if (auto* modPlayer = dynamic_cast<ModPlayer*>(GetPlayerAt(p)))
        {
            modPlayer->GetFOW().RevealArea(-1, PlayerFOW::kChannelRevealAll, 0.0f, 0.0f,
                                           PlayerFOW::kWholeMap);
        }
    }
    // The reveal only adds sources; the cells change when the fog is updated. Doing that now shows
    // the map at once, even if no further step runs.
    UpdateFogOfWar();
}

// Sets one bit of the mask; kind 2 sets 1 << 2 = 4. The range is tested first, because a shift by
// 32 or more would be undefined. A kind of 6 or more changes nothing and gives false.
bool ModWorld::EnableWargearDrops(uint32_t kind)
{
    if (kind >= kWargearDropKinds)
    {
        return false;
    }
    m_wargearDropMask |= 1u << kind;
    return true;
}

// Clears the same bit that EnableWargearDrops sets: for kind 2 the mask is ANDed with ~4, which
// leaves the other kinds as they were. True means the kind is valid, not that it was enabled
// before.
bool ModWorld::DisableWargearDrops(uint32_t kind)
{
    if (kind >= kWargearDropKinds)
    {
        return false;
    }
    m_wargearDropMask &= ~(1u << kind);
    return true;
}

// Feeds the state that must agree between machines into the block. The minimal level stops after
// the base, levels between add the game's own parts, and the high level adds detail and the
// set-up. The order of the calls is part of the result, so it must be the same on all machines.
void ModWorld::GetSyncToken(CRCBlock& block) const
{
    SimWorld::GetSyncToken(block);
    const int32_t level = SyncCheckingLevel();
    if (level == SCL_Minimal)
    {
        return;
    }
    GetTerrainCoverMap().GetSyncToken(block, level == SCL_High);
    m_explosions.GetSyncToken(block, level == SCL_High);
    m_alliance.GetSyncToken(block);
    m_teamResources.GetSyncToken(block);
    m_nisSchedule->GetSyncToken(block);
    if (level != SCL_High)
    {
        return;
    }
    // A machine without this source adds nothing to the block, so machines that compare tokens
    // must either all have it or all be without it.
    if (g_survivalSyncToken != nullptr)
    {
        g_survivalSyncToken(block);
    }
    if (const ModSetup* setup = ModSetup::Instance())
    {
        setup->GetSyncToken(block);
    }
}

void ModWorld::SetSurvivalSyncToken(SurvivalSyncToken source)
{
    g_survivalSyncToken = source;
}

// The answer is never null: an id outside the three ranges gives an empty string, which
// CommandName tests for. The names are string literals, so the pointer stays valid and need not be
// freed.
const char* ModWorld::GetWorldCommandName(uint32_t id)
{
    static const char* const kEntity[] = {"CMD_DefaultAction",
                                          "CMD_Stop",
                                          "CMD_Destroy",
                                          "CMD_BuildSquad",
                                          "CMD_InstantBuildSquad",
                                          "CMD_CancelProduction",
                                          "CMD_BuildStructure",
                                          "CMD_Move",
                                          "CMD_Face",
                                          "CMD_Attack",
                                          "CMD_AttackMove",
                                          "CMD_RallyPoint",
                                          "CMD_Capture",
                                          "CMD_Ability",
                                          "CMD_Evacuate",
                                          "CMD_Upgrade",
                                          "CMD_InstantUpgrade",
                                          "CMD_ChooseResource",
                                          "CMD_Load",
                                          "CMD_InstantLoad",
                                          "CMD_Unload",
                                          "CMD_MoveToSlot",
                                          "CMD_MoveAwayFromSlot",
                                          "CMD_UnloadSquads",
                                          "CMD_AttackStop",
                                          "CMD_AttackForced",
                                          "CMD_DirectControlAim",
                                          "CMD_DirectControlShoot",
                                          "CMD_Halt",
                                          "CMD_Fidget",
                                          "CMD_Casualty",
                                          "CMD_Death",
                                          "CMD_InstantDeath",
                                          "CMD_Projectile",
                                          "CMD_MeleeAttack",
                                          "CMD_Jump",
                                          "CMD_Knockback",
                                          "CMD_SetWeaponStance",
                                          "CMD_Unconscious",
                                          "CMD_GrantWargear",
                                          "CMD_Falling"};
    static const char* const kSquad[] = {"SCMD_DefaultAction",
                                         "SCMD_FlushQueue",
                                         "SCMD_Stop",
                                         "SCMD_Move",
                                         "SCMD_Destroy",
                                         "SCMD_BuildStructure",
                                         "SCMD_Capture",
                                         "SCMD_Attack",
                                         "SCMD_ReinforceUnit",
                                         "SCMD_Upgrade",
                                         "SCMD_CancelProduction",
                                         "SCMD_AttackMove",
                                         "SCMD_Ability",
                                         "SCMD_Attach",
                                         "SCMD_Detach",
                                         "SCMD_Load",
                                         "SCMD_InstantLoad",
                                         "SCMD_UnloadSquads",
                                         "SCMD_Unload",
                                         "SCMD_SlotItemRemove",
                                         "SCMD_Retreat",
                                         "SCMD_SetMoveType",
                                         "SCMD_InstantReinforceUnit",
                                         "SCMD_InstantUpgrade",
                                         "SCMD_SetCamouflageStance",
                                         "SCMD_Patrol",
                                         "SCMD_Surprise",
                                         "SCMD_StationaryAttack",
                                         "SCMD_Face",
                                         "SCMD_Melee",
                                         "SCMD_SetWeaponStance",
                                         "SCMD_Jump",
                                         "SCMD_HunkerDown",
                                         "SCMD_Pickup",
                                         "SCMD_Plan",
                                         "SCMD_Worship"};
    static const char* const kPlayer[] = {"PCMD_ConstructStructure",
                                          "PCMD_ChangeAlliance",
                                          "PCMD_RequisitionDonation",
                                          "PCMD_MunitionDonation",
                                          "PCMD_CheatResources",
                                          "PCMD_CheatRevealAll",
                                          "PCMD_CheatKillSelf",
                                          "PCMD_Ability",
                                          "PCMD_CheatBuildTime",
                                          "PCMD_Upgrade",
                                          "PCMD_InstantUpgrade",
                                          "PCMD_ConstructFence",
                                          "PCMD_ConstructField",
                                          "PCMD_UpgradeRemove",
                                          "PCMD_SlotItemRemove",
                                          "PCMD_CancelProduction",
                                          "PCMD_Ping",
                                          "PCMD_WaitObjectDone",
                                          "PCMD_ResurrectHero",
                                          "PCMD_ConcessionSuccessful",
                                          "PCMD_SetPreferredRetreatTarget",
                                          "PCMD_CheatBastionSelfInvulnerability",
                                          "PCMD_CheatAllWeaponsAttackGround",
                                          "PCMD_MECommands",
                                          "PCMD_ScriptCallback",
                                          "PCMD_ObjectiveVisible"};
    // The squad default action travels as code 0; its own code is the one before the
    // squad flush.
    constexpr uint32_t kSquadFirst = SCMD_FlushQueue - 1;
    // The build breaks when a command is added to an enumeration without a name here. The checks
    // compare lengths only: two names in the wrong order would pass, so each must stand at its
    // command's position.
    static_assert(std::size(kEntity) == CMD_Falling + 1);
    static_assert(kSquadFirst == CMD_Falling + 1);
    static_assert(std::size(kSquad) == SCMD_Worship - kSquadFirst + 1);
    static_assert(std::size(kPlayer) == PCMD_ObjectiveVisible - PCMD_First + 1);
    if (id < std::size(kEntity))
    {
        return kEntity[id];
    }
    // CMD_Falling is 40 and the squad names start at 41. Code 57 gives index 57 - 41 = 16,
    // "SCMD_InstantLoad", the same pair as in the cheat table.
    if (id >= kSquadFirst && id - kSquadFirst < std::size(kSquad))
    {
        return kSquad[id - kSquadFirst];
    }
    // The lower bound is tested before subtracting because the ids are unsigned: a code just below
    // the first would wrap round to 4294967295.
    if (id >= PCMD_First && id - PCMD_First < std::size(kPlayer))
    {
        return kPlayer[id - PCMD_First];
    }
    return "";
}

namespace
{
// The name a script writes for a world command id, or its number for a code without a name.
std::string CommandName(uint32_t id)
{
    // The table's empty answer becomes a number here, so an unnamed code 500 reads "command 500"
    // and does not vanish from the report.
    const char* name = ModWorld::GetWorldCommandName(id);
    return name[0] != '\0' ? std::string(name) : "command " + std::to_string(id);
}

// "ground: terrain W x H samples (X x Z chunks, water in N), craters A applied (B limited)".
std::string DescribeGround(const SimTerrain* simTerrain)
{
    // A null terrain and a terrain of another class both end as null after the cast, so one test
    // covers both.
    const auto* terrain = dynamic_cast<const Dirt::Terrain*>(simTerrain);
    if (terrain == nullptr)
    {
        return "ground: no terrain";
    }
    const Dirt::TerrainCore& core = terrain->GetCore();
    // Water and the crater manager are optional, and a missing one is reported as 0.
    const Dirt::WaterHeights* water =
        core.heightManager != nullptr ? core.heightManager->GetWaterHeights() : nullptr;
    const TerrainDeformManager* craters = TerrainDeformManager::i();
    return db::Format(
        "ground: terrain %u x %u samples (%u x %u chunks, water in %u), craters %d "
        "applied (%d limited)",
        core.grid.width, core.grid.height, core.grid.chunksX, core.grid.chunksZ,
        water != nullptr ? water->CountWaterChunks() : 0u,
        craters != nullptr ? craters->GetAppliedCount() : 0,
        craters != nullptr ? craters->GetLimitedCount() : 0);
}
}  // namespace

// Builds the match report in two halves: first several walks over players, entities and squads
// gather the numbers, then the text is put together one topic at a time. It changes nothing in the
// world. Some figures are process-wide totals, so they describe this match only as far as they
// were reset when it began.
std::string ModWorld::DescribeMatchState() const
{
    // Holds each team once, so its size is the number of different teams. Players of another class
    // are counted here too, before the cast below skips them.
    std::vector<int32_t> teams;
    uint32_t startPositions = 0;
    size_t listed = 0;
    std::string players;
    std::string incomes;
    for (size_t i = 0; i < GetPlayerCount(); ++i)
    {
        const Player* player = GetPlayerAt(i);
        const int32_t team = m_alliance.GetGameTeamID(player->GetID());
        if (std::find(teams.begin(), teams.end(), team) == teams.end())
        {
            teams.push_back(team);
        }
        const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
        if (modPlayer == nullptr)
        {
            continue;
        }
        startPositions += modPlayer->HasStartingPosition() ? 1u : 0u;
        listed += modPlayer->GetEntities().size();
        const ResourceAmount stock = modPlayer->GetResources();
        const PopulationPair used = modPlayer->GetUsedPopulation();
        players += db::Format(
            "\nplayer %u: stockpile requisition %.0f, power %.0f, popcap %.0f, grakka %.0f; "
            "population used %d personnel, %d vehicle",
            static_cast<unsigned>(player->GetID()), static_cast<double>(stock.requisition),
            static_cast<double>(stock.power), static_cast<double>(stock.popcap),
            static_cast<double>(stock.grakka), used.personnel, used.vehicle);
        // Income of the last step; a computer player's is scaled by its level's bonus.
        static const char* const kLevels[] = {"easy", "standard", "hard", "hardest"};
        // A level below 0 marks a human player. Levels 0 to 3 index kLevels, and a higher one is
        // reported as unknown so that it does not read past the array.
        const int32_t level = modPlayer->GetAIBonusLevel();
        const std::string who =
            level < 0
                ? std::string("(human)")
                : db::Format("(AI %s, income bonus x%.2f from the AI tuning)",
                             level < 4 ? kLevels[level] : "of an unknown level",
                             static_cast<double>(modPlayer->GetAIBonusMultipliers().requisition));
        const ResourceAmount& income = modPlayer->GetLastIncome();
        incomes += db::Format("%splayer %u %s last step requisition %.2f, power %.2f",
                              incomes.empty() ? "" : "; ", static_cast<unsigned>(player->GetID()),
                              who.c_str(), static_cast<double>(income.requisition),
                              static_cast<double>(income.power));
        // Without a terrain there is no fog grid to count cells on, so this part of the player's
        // line is left out.
        if (m_fogGrid != nullptr)
        {
            players += db::Format("; fog: cells seen %u, explored %d%%",
                                  modPlayer->GetFOW().CountVisibleCells(),
                                  modPlayer->GetFOW().GetExploredPercent());
        }
    }
    // Garrisons (holds with a squad inside) and strategic points held by a team; the economy's
    // record: resource points and what was taken from them, producers and what they queued.
    uint32_t garrisons = 0;
    uint32_t pointsCaptured = 0;
    size_t points = 0;
    float taken = 0.0f;
    size_t producers = 0;
    size_t queued = 0;
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        const HoldExt* hold = GetEntityHoldExt(entity);
        garrisons += hold != nullptr && hold->HasHeldSquad() ? 1u : 0u;
        const StrategicPointExt* point = GetEntityStrategicPointExt(entity);
        // A point counts as held in either of two states, captured or secured; a point still being
        // taken does not.
        pointsCaptured +=
            point != nullptr && (point->GetCaptureState() == StrategicPointExt::CS_Captured ||
                                 point->GetCaptureState() == StrategicPointExt::CS_Secured)
                ? 1u
                : 0u;
        if (const ResourceExt* resource = GetEntityResourceExt(*entity))
        {
            // This counts entities that carry a resource extension, which need not be the
            // strategic points counted above.
            ++points;
            for (const float amount : resource->GetTaken())
            {
                taken += amount;
            }
        }
        // An entity may have no controller, and a controller may have no production queue; either
        // way the result is null and the entity is not a producer.
        if (const auto* queue = entity->GetController() != nullptr
                                    ? ExtensionCast<const ProductionQueueExt*>(
                                          entity->GetController()->QI(EXTID_ProductionQueue))
                                    : nullptr)
        {
            ++producers;
            queued += queue->GetQueued().size();
        }
    }
    uint32_t flyers = 0;
    for (const Entity* entity : GetEntitiesInIdOrder())
    {
        const EntityDynamics* dynamics =
            entity->GetController() != nullptr ? entity->GetController()->GetDynamics() : nullptr;
        flyers += dynamics != nullptr && dynamics->GetDynamicsType() == EntityDynamics::DT_Flight
                      ? 1u
                      : 0u;
    }
    // Slot items the squads carry, with the charges left.
    uint32_t slotItems = 0;
    int64_t chargesLeft = 0;
    for (const Squad* squad : GetSquadsInIdOrder())
    {
        if (const SquadItemSlotExt* slots = GetSquadItemSlotExt(squad))
        {
            for (const SlotItemContainer::ItemRecord& item : slots->GetSlotItems().GetItems())
            {
                ++slotItems;
                // A negative count of remaining uses adds nothing, so it cannot eat into the
                // others: items with 3, -1 and 2 uses give 5 and not 4.
                chargesLeft += std::max(item.remainingUses, 0);
            }
        }
    }
    // Upgrades held by entities, and those of them in standard slots.
    size_t entityUpgrades = 0;
    size_t standardSlotsUsed = 0;
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        if (const UpgradeExt* upgrades = UpgradeExt::Of(*entity))
        {
            entityUpgrades += upgrades->GetUpgrades().GetCompleted().size();
            standardSlotsUsed += SlotKindUsage(*upgrades, 1);
        }
    }
    uint32_t waypointsReached = 0;
    for (const Squad* squad : GetSquadsInIdOrder())
    {
        const auto* patrol = squad->GetController() != nullptr
                                 ? ExtensionCast<const SquadStatePatrol*>(
                                       squad->GetController()->QIState(SSID_Patrol))
                                 : nullptr;
        // A squad without a controller or without a patrol state adds 0, so the sum needs no
        // special case.
        waypointsReached += patrol != nullptr ? patrol->GetWaypointsReached() : 0u;
    }
    // Units inside holds, and those of them seated at combat slots.
    uint32_t garrisoned = 0;
    uint32_t seated = 0;
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        if (const HoldExt* hold = GetEntityHoldExt(entity))
        {
            const CombatHold& combat = hold->GetHold().GetCombatHold();
            garrisoned += static_cast<uint32_t>(combat.GetOccupants().size());
            seated += static_cast<uint32_t>(combat.GetSlotManager().GetOccupiedSlots().size());
        }
    }
    // Squad abilities carried out to their end.
    uint32_t abilitiesCast = 0;
    for (const Squad* squad : GetSquadsInIdOrder())
    {
        const auto* ability = squad->GetController() != nullptr
                                  ? ExtensionCast<const SquadStateAbility*>(
                                        squad->GetController()->QIState(SSID_Ability))
                                  : nullptr;
        abilitiesCast += ability != nullptr ? ability->GetFinishedCount() : 0u;
    }
    // Structures engineers placed from their plans, those finished, and the furthest progress;
    // structures tied to the strategic point they were built onto.
    uint32_t structuresPlaced = 0;
    uint32_t structuresBuilt = 0;
    uint32_t structuresTied = 0;
    float furthest = 0.0f;
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        const ConstructionExt* construction = GetEntityConstructionExt(*entity);
        // A builder squad id marks a structure that was placed during play. Two such structures at
        // progress 0.4 and 1.0, the second with no construction left, give placed 2, built 1 and a
        // furthest progress of 100%.
        if (construction != nullptr && construction->GetBuilderSquadID() != Squad::InvalidID)
        {
            ++structuresPlaced;
            structuresBuilt += construction->HasConstructionLeft() ? 0u : 1u;
            furthest = std::max(furthest, construction->GetProgress());
        }
        // Counted outside the test above, so a tied structure is included even when no builder
        // squad is recorded for it.
        structuresTied +=
            construction != nullptr && construction->GetTiedEntity() != nullptr ? 1u : 0u;
    }
    // How often soldiers took an object's cover.
    uint32_t objectCoverTaken = 0;
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        const CoverExt* cover = CoverExt::Of(*entity);
        objectCoverTaken += cover != nullptr ? cover->GetObjectCoverTakenCount() : 0u;
    }
    // The squads that level, the experience they hold and the levels they rose.
    uint32_t levelingSquads = 0;
    uint32_t levelsGained = 0;
    float experience = 0.0f;
    for (const Squad* squad : GetSquadsInIdOrder())
    {
        if (const SquadLevelingExt* leveling = FindSquadLevelingExt(squad))
        {
            ++levelingSquads;
            levelsGained += leveling->GetLevel();
            experience += leveling->GetExperience();
        }
    }

    // One line per topic, "topic: ...".
    std::string text =
        db::Format("teams: teams %zu, start positions held %u, entities on the players' lists %zu",
                   teams.size(), startPositions, listed);
    text += players;
    text += "\nincome: " + (incomes.empty() ? std::string("no players") : incomes);
    static const char* const kStates[] = {"off", "incomplete", "complete", "failed"};
    std::string states;
    // Objective ids start at 1 and PeekNextID is one past the last one given out. An id whose
    // state cannot be read is skipped, so gaps in the numbering do no harm.
    for (int32_t id = 1; id < m_objectives.PeekNextID(); ++id)
    {
        int32_t state = 0;
        if (m_objectives.GetState(id, state))
        {
            // The first entry brings the opening bracket and later ones a comma; the closing
            // bracket is added below only if there was an entry. Two objectives give " (objective
            // 1 complete, objective 3 off)".
            states += db::Format("%sobjective %d %s", states.empty() ? " (" : ", ", id,
                                 state >= 0 && state <= 3 ? kStates[state] : "unknown");
        }
    }
    text += db::Format("\nobjectives: set %zu, completed %zu%s%s", m_objectives.GetCount(),
                       m_objectives.CountInState(ObjectiveData::OS_Complete), states.c_str(),
                       states.empty() ? "" : ")");
    // Shots count the rounds ranged weapons fired; hits count every hit a weapon's blueprint
    // made (rounds that hit, melee blows, stray hits and the entities an area effect reached),
    // so hits may outnumber shots.
    const WeaponFightCounts& fights = GetWeaponFightCounts();
    // The casts make each argument match %llu exactly, since a 64-bit count is not the same type
    // on every platform.
    text += db::Format(
        "\nweapons: shots fired %llu (rounds of ranged weapons), weapon hits %llu (rounds that "
        "hit, melee blows, stray and blast hits), kills %llu, projectiles launched %llu, hit "
        "effects started %llu",
        static_cast<unsigned long long>(fights.shotsFired),
        static_cast<unsigned long long>(fights.hits), static_cast<unsigned long long>(fights.kills),
        static_cast<unsigned long long>(ProjectileWeapon::GetTotalLaunches()),
        static_cast<unsigned long long>(WeaponHit::GetIssuedCount()));
    const AreaEffectCounts& areaEffects = GetAreaEffectCounts();
    text += db::Format(
        "\narea effects: explosions %llu, swept effects %llu, entities hit by them %llu "
        "(deaths %llu); knock-backs %u (dominoes %u)",
        static_cast<unsigned long long>(areaEffects.explosions),
        static_cast<unsigned long long>(areaEffects.swept),
        static_cast<unsigned long long>(areaEffects.hits),
        static_cast<unsigned long long>(areaEffects.kills), StateKnockback::GetKnockbackCount(),
        StateKnockback::GetDominoCount());
    text += db::Format("\nmelee: strike orders %u, special attacks %u, sync kills %u",
                       MeleeState::GetStrikeOrderCount(), StateMelee::GetSpecialAttackCount(),
                       StateMelee::GetSyncKillCount());
    const WornWargearTotals worn = CountWornWargear(GetEntitiesInIdOrder());
    const TakeHitCounts& takeHits = GetWargearTakeHitCounts();
    text += db::Format(
        "\nwargear: items worn %zu by %zu units (take-hit actions %llu melee, %llu ranged); slot "
        "items carried %u (charges left %lld, accessory shots %llu)",
        worn.items, worn.wearers, static_cast<unsigned long long>(takeHits.melee),
        static_cast<unsigned long long>(takeHits.ranged), slotItems,
        static_cast<long long>(chargesLeft),
        static_cast<unsigned long long>(UseAccessoryWeaponActionState::GetTotalShots()));
    // Without a pathfinder the number of sectors is given as 0.
    text += db::Format(
        "\npaths: found %llu (re-paths %llu, failed legs %llu, round static obstacles %llu), "
        "path sectors %d",
        static_cast<unsigned long long>(GroundDynamicsPath::GetSearchCount()),
        static_cast<unsigned long long>(GroundDynamicsPath::GetRepathCount()),
        static_cast<unsigned long long>(GroundDynamicsPath::GetFailedLegCount()),
        static_cast<unsigned long long>(GroundDynamicsPath::GetRoundStaticCount()),
        GetPathfinder() != nullptr ? GetPathfinder()->GetSectorCount() : 0);
    text += db::Format(
        "\nmovement: formation moves %u, leapfrogs %u, cover spots taken %u, patrol waypoints "
        "reached %u, flying units %u (flown %.0f m)",
        SquadMovement::GetTotals().ordersIssued, SquadMovement::GetTotals().leapfrogs,
        SquadMovement::GetTotals().coverSpotsTaken, waypointsReached, flyers,
        FlightDynamics::GetDistanceFlown());
    text += db::Format(
        "\nsquads: abilities cast %u, worships %u, plans run %u (steps %u), attention events "
        "%llu; levelling: squads %u, experience %.0f, levels gained %u",
        abilitiesCast, SquadStateWorship::GetBegunCount(), SquadStatePlan::GetRunCount(),
        SquadStatePlan::GetStepCount(),
        static_cast<unsigned long long>(SquadAttentionExt::GetReportCount()), levelingSquads,
        static_cast<double>(experience), levelsGained);
    text += db::Format(
        "\nholds and points: garrisons %u, units garrisoned %u (at combat slots %u), points "
        "captured %u (camouflage broken on %u capturing units), object cover spots %zu (taken "
        "%u times)",
        garrisons, garrisoned, seated, pointsCaptured, CamouflageExt::GetSquadConcealmentsBroken(),
        m_coverSpots.GetObjectSpotCount(), objectCoverTaken);
    text += db::Format(
        "\nproduction: producers %zu (queued %zu), squads sent to rally points %u, squad members "
        "reinforced %u, upgrade queues saved %u (queued %u), entity upgrades %zu (in standard "
        "slots %zu), resource points %zu (taken %.0f)",
        producers, queued, ProductionQueueExt::GetRallyOrderCount(),
        SquadReinforceProductionItem::GetCompletedCount(), UpgradeContainer::GetSavedQueueCount(),
        UpgradeContainer::GetSavedQueuedCount(), entityUpgrades, standardSlotsUsed, points,
        static_cast<double>(taken));
    // Progress is kept as a fraction, so 0.4 is multiplied by 100 and printed as 40%.
    text += db::Format(
        "\nstructures: placed by engineers %u (built %u, progress %.0f%%, tied to points %u), "
        "building stamps %u (buildings in the maps %zu), static obstacles %zu, walkable "
        "surfaces %zu",
        structuresPlaced, structuresBuilt, static_cast<double>(furthest * 100.0f), structuresTied,
        GetBuildingStampCount(), GetStampedBuildingCount(), GetStaticObstacleCount(),
        GetCollisionSystem().GetWalkableSurfaces().GetProxyCount());
    text += "\nrequirements: " + PrerequisiteCheckCounts::Describe();
    text += db::Format("\nanimation: animator records %llu (terrain starts %llu)",
                       static_cast<unsigned long long>(EntityAnimator::GetIssuedCount()),
                       static_cast<unsigned long long>(TriggerDcaAction::GetTerrainStartCount()));
    text += "\n" + DescribeGround(GetTerrain());
    // The scenario cinematics' triggers: the ticks they fired at and what their ends made.
    const std::vector<uint32_t>& fired = m_nisSchedule->GetFiredTicks();
    const ModNISTriggers::Remains& remains = m_nisTriggers->GetLastRemains();
    // The line appears only if a trigger fired or something remained. Two triggers with one squad
    // of five read "cinematic triggers: 2 fired at ticks 40 96, 1 squad remained (5 entities)".
    if (!fired.empty() || remains.squads != 0 || remains.entities != 0)
    {
        std::string ticks;
        for (const uint32_t tick : fired)
        {
            ticks += db::Format(" %u", tick);
        }
        text += db::Format("\ncinematic triggers: %zu fired%s%s, %u %s remained (%u %s)",
                           fired.size(), fired.empty() ? "" : " at ticks", ticks.c_str(),
                           remains.squads, remains.squads == 1 ? "squad" : "squads",
                           remains.entities, remains.entities == 1 ? "entity" : "entities");
    }
    return text + DescribeScriptState();
}

void ModWorld::NoteScriptCommand(const WorldCommand& command)
{
    // A code seen for the first time starts at 0 in the map, so its first command makes it 1.
    ++m_scriptCommands[command.GetCommandID()];
}

// Begins with a line break because DescribeMatchState appends it to its last line. With no script
// commands it adds nothing. Code 7 noted three times and nothing else reads "script: commands 3
// (CMD_Move x3)".
std::string ModWorld::DescribeScriptState() const
{
    if (m_scriptCommands.empty())
    {
        return {};
    }
    uint32_t total = 0;
    std::string names;
    for (const auto& [code, count] : m_scriptCommands)
    {
        total += count;
        names +=
            db::Format("%s%s x%u", names.empty() ? "" : ", ", CommandName(code).c_str(), count);
    }
    return db::Format("\nscript: commands %u (%s)", total, names.c_str());
}

// The caller owns the world and still has to initialise it. The constructor has already made it
// the current mod world, and the engine interface is set only afterwards, so nothing in the
// constructor may rely on that interface.
std::unique_ptr<ModWorld> CreateModWorld(CorvaneInterface* corvane)
{
    auto world = std::make_unique<ModWorld>();
    world->SetCorvaneInterface(corvane);
    return world;
}
