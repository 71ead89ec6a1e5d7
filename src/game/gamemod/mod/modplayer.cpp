/*
 * Carries a match player's state on top of the core player: resources, population, income,
 * modifiers, availabilities, marker zones, fog, and their saving and checksum. Values a team may
 * share are reached through Shared(), which picks the team's record or the player's own fields at
 * each call. InitFromGameSetup brings the player into the match once the world has its markers,
 * Simulate then runs income and the queues each step, and KillPlayer hands over or destroys what
 * is left. Save and Load walk the same chunks in the same order, with newer chunks optional on
 * reading. Load keeps rally objects and lock-out markers as plain ids, which InitFromGameSetup
 * resolves later.
 */
#include "game/gamemod/mod/modplayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/entity/derivedvaluecache.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modteamresources.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/startingunits.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/resourceext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/playerinfo.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

namespace
{
// Event 81: the player went over an upkeep threshold (`over`) or came back under all of them.
struct UpkeepEvent : GameEventSys::Event
{
    UpkeepEvent(const Player* player, bool over)
        : Event(GameEventSys::GE_PlayerUpkeepChanged, player), over(over)
    {
    }
    bool over;
};

// Cuts toward zero instead of rounding: 36.9 gives 36 and -0.5 gives 0.
int32_t Trunc(float value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// Does not stop at zero: taking 5 from 3 leaves -2, so callers must hand back no more than was
// counted.
PopulationPair Subtract(const PopulationPair& a, const PopulationPair& b)
{
    return {a.personnel - b.personnel, a.vehicle - b.vehicle};
}
}  // namespace

// Pointers to the values in force: the team's record or the player's own.
struct ModPlayer::SharedState
{
    // All seven pointers come from the same side, the team's or the player's, and are fetched anew
    // for each access because a change of team or mode changes which side is in force. The order
    // of the fields matters, since Shared() fills them by position.
    ResourceAmount* resources;
    PopulationPair* usedPopulation;
    PopulationPair* basePopulationCap;
    PopulationPair* forcedPopulationCap;
    PopulationPair* reservedPopulation;
    ModifierContainer* playerModifiers;
    Target* rallyTarget;
};

namespace
{
// One placer serves all players. It lives inside the function so that it is built on first use,
// whatever order the program's other static objects are built in.
ModPlayer::StartingUnitsPlacer& Placer()
{
    static ModPlayer::StartingUnitsPlacer s_placer;
    return s_placer;
}

// Shared by all players and built on first use, like the placer.
ModPlayer::MarkerLookup& Markers()
{
    static ModPlayer::MarkerLookup s_lookup;
    return s_lookup;
}

const StartingMarkerExtInfo* StartingMarkerOf(const Entity& entity)
{
    return ModPlayer::GetStartingMarker(entity);
}

// The world's entities the player owns that carry a starting marker, in id order.
std::vector<Entity*> StartingMarkers(const ModPlayer& player)
{
    // The result is a list of its own, so a caller may delete the markers from the world while
    // walking through it. Id order makes the choice of the first marker the same on every machine.
    std::vector<Entity*> markers;
    if (ModWorld* world = ModWorld::Instance())
    {
        for (Entity* entity : world->GetEntitiesInIdOrder())
        {
            if (entity->GetOwnerID() == player.GetID() && StartingMarkerOf(*entity) != nullptr)
            {
                markers.push_back(entity);
            }
        }
    }
    return markers;
}
}  // namespace

// With a fog grid the player's sight is built on it, without one on the player's index, which is
// the id less Base_PlayerID. Every command code starts at the default availability, and there is
// no production queue until a race is set.
ModPlayer::ModPlayer(uint32_t id, WorldFOW* fogGrid)
    : Player(id),
      m_fow(fogGrid != nullptr ? PlayerFOW(*fogGrid) : PlayerFOW(id - Player::Base_PlayerID)),
      m_commandAvailability(kCommandCodes, kAvailabilityDefault),
      m_squadAvailability(this),
      m_slotItems(ConstOwnerPointer(static_cast<const Player*>(this))),
      m_upgrades(std::make_unique<UpgradeContainer>(
          ConstOwnerPointer(static_cast<const Player*>(this)), id)),
      m_constructionPlans(std::make_unique<ConstructionPlanManager>(*this)),
      m_abilities(ConstOwnerPointer(static_cast<const Player*>(this)))
{
}

// Counts an upgrade as queued or as completed, up or down by one. The id is checked against the
// database first because the list grows to fit it: with 3 counts stored, id 7 grows the list to 8
// entries. Lowering a count of 0 leaves it at 0.
void ModPlayer::AdjustUpgradeCount(uint32_t upgradeID, bool completed, bool raise)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (groups == nullptr || upgradeID >= groups->GetGroupCount(BGT_Upgrade))
    {
        return;
    }
    std::vector<int32_t>& counts = completed ? m_completedUpgrades : m_queuedUpgrades;
    if (counts.size() <= upgradeID)
    {
        counts.resize(static_cast<size_t>(upgradeID) + 1, 0);
    }
    int32_t& count = counts[upgradeID];
    if (raise)
    {
        ++count;
    }
    else if (count > 0)
    {
        --count;
    }
}

// The lists grow only as far as the highest id counted so far, so an id beyond the end has count
// 0.
int32_t ModPlayer::GetUpgradeCount(uint32_t upgradeID, bool completed) const
{
    const std::vector<int32_t>& counts = completed ? m_completedUpgrades : m_queuedUpgrades;
    return upgradeID < counts.size() ? counts[upgradeID] : 0;
}

ModPlayer::~ModPlayer()
{
    // Its own container must not look the dying player up again; the running groups of its
    // queue stop while everything of the player they may reach is still there.
    m_upgrades->DetachPlayer();
    // The front is read afresh on every pass because removing it changes the list; the loop ends
    // when RemoveQueued has taken out the last one.
    while (!m_upgrades->GetQueued().empty())
    {
        m_upgrades->RemoveQueued(m_upgrades->GetQueued().front().upgrade);
    }
}

// Three ways give control, tried from cheap to dear: owning the entity, an unowned entity whose
// blueprint carries the override bag, and a hold with one of the player's squads inside. The
// second argument plays no part.
bool ModPlayer::CanControlEntity(const Entity* entity, bool) const
{
    if (entity == nullptr)
    {
        return false;
    }
    if (entity->GetOwnerID() == GetID())
    {
        return true;
    }
    // This applies only while nobody owns the entity; one owned by another player is not opened by
    // the bag.
    if (entity->GetOwnerID() == Player::InvalidID &&
        BlueprintAccess::Instance().HasBag(entity->GetBlueprint(), "control_override_ext"))
    {
        return true;
    }
    // A hold that carries one of the player's squads.
    const HoldExt* hold = GetEntityHoldExt(entity);
    if (hold == nullptr || g_World == nullptr)
    {
        return false;
    }
    for (uint32_t squadID : hold->GetHeldSquadIDs())
    {
        const Squad* squad = g_World->GetSquadFromID(squadID);
        // An id in the hold may belong to a squad that has left the world, so each one is looked
        // up and tested.
        if (squad != nullptr && squad->GetOwnerID() == GetID())
        {
            return true;
        }
    }
    return false;
}

bool ModPlayer::CanControlSquad(const Squad* squad, bool) const
{
    return squad != nullptr && squad->GetOwnerID() == GetID();
}

// ---- teams ----

namespace
{
// The game type is tested as bits against the mask of campaign types. Without a set-up the match
// counts as no campaign and the multiplayer tables are used.
bool IsCampaign()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr &&
           (static_cast<uint32_t>(setup->GetRecord().gameType) & ModSetup::kCampaignTypes) != 0;
}
}  // namespace

namespace
{
// Decides whether the player's values are shared: it gives the team's record only in team resource
// mode 1, for a player that has a team, and once that team's record exists. Null means the
// player's own fields are in force. It makes no record itself; OnGameTeamChanged does.
ModTeamResources::TeamRecord* TeamRecordOf(const ModPlayer& player)
{
    const ModSetup* setup = ModSetup::Instance();
    ModWorld* world = ModWorld::Instance();
    if (setup == nullptr || world == nullptr || setup->GetRecord().teamResourceMode != 1)
    {
        return nullptr;
    }
    const int32_t team = world->GetAlliance().GetGameTeamID(player.GetID());
    if (team == ModAlliance::kNoTeam)
    {
        return nullptr;
    }
    return world->GetTeamResources().FindTeam(team);
}
}  // namespace

bool ModPlayer::UsesTeamResources() const
{
    return TeamRecordOf(*this) != nullptr;
}

// Run when the player's team has changed; the alliance passed in must already hold the new team,
// since both the points and the shared record go by it.
void ModPlayer::OnGameTeamChanged(ModAlliance& alliance)
{
    UpdateDifficultyMultipliers();
    // The points the player still owns are its new team's; those of another team it no longer
    // lists.
    if (ModWorld* world = ModWorld::Instance())
    {
        for (const uint32_t id : GetCapturedPointIDs())
        {
            Entity* point = world->GetEntityFromID(id);
            StrategicPointExt* strategic = GetEntityStrategicPointExt(point);
            if (strategic != nullptr && point->GetOwnerID() == GetID())
            {
                // A point the player owns follows it to the new team, while one it only listed
                // through the old team is dropped below.
                strategic->ShareWithTeam();
            }
            else if (strategic != nullptr &&
                     strategic->GetOwnerTeam() != alliance.GetGameTeamID(GetID()))
            {
                RemoveCapturedPoint(*this, *point);
            }
        }
    }
    // The team's shared record exists from the moment the first of its players joins it; it
    // starts with the starting resources of the race the set-up gives the player.
    const ModSetup* setup = ModSetup::Instance();
    ModWorld* world = ModWorld::Instance();
    // Only team resource mode 1 needs a shared record; in other modes the player's own fields
    // serve.
    if (setup == nullptr || world == nullptr || setup->GetRecord().teamResourceMode != 1)
    {
        return;
    }
    const int32_t team = alliance.GetGameTeamID(GetID());
    if (team == ModAlliance::kNoTeam)
    {
        return;
    }
    // The player's own table is the fallback and the set-up's race table takes precedence. The
    // race is read from the set-up and not from m_raceID, so this also works before SetRace has
    // run.
    ResourceAmount starting =
        m_hasResourceTable ? m_resourceTable.startingResources : ResourceAmount{};
    if (const RaceResourceInfo* info = setup->GetRaceResourceInfo(setup->GetPlayerRace(GetID())))
    {
        starting = IsCampaign() ? info->campaign.startingResources : info->mp.startingResources;
    }
    world->GetTeamResources().GetOrAddTeam(starting, team);
}

// Hands the population the player counted for itself to the team's record. Its own count is zeroed
// so that nothing counts twice: with 12 of its own and 30 in the team the record becomes 42, and a
// second call adds 0.
void ModPlayer::MoveUsedPopulationToTeam()
{
    ModTeamResources::TeamRecord* record = TeamRecordOf(*this);
    if (record == nullptr)
    {
        return;
    }
    record->usedPopulation = AddPopulation(record->usedPopulation, m_usedPopulation);
    m_usedPopulation = {};
}

ModPlayer::SharedState ModPlayer::Shared() const
{
    // The cast lets the const getters and the setters share this one choice; a const caller must
    // only read through the pointers.
    auto* self = const_cast<ModPlayer*>(this);
    if (ModTeamResources::TeamRecord* record = TeamRecordOf(*this))
    {
        // Listed in the order of SharedState's fields. Several are of the same type, so two
        // swapped entries would still compile.
        return {&record->resources,          &record->usedPopulation,
                &record->basePopulationCap,  &record->forcedPopulationCap,
                &record->reservedPopulation, record->playerModifiers.get(),
                &record->rallyTarget};
    }
    return {&self->m_resources,           &self->m_usedPopulation,     &self->m_basePopulationCap,
            &self->m_forcedPopulationCap, &self->m_reservedPopulation, &self->m_playerModifiers,
            &self->m_rallyTarget};
}

// ---- set-up ----

void ModPlayer::SetResourceTable(const RaceResourceTable& table)
{
    // The table and its flag are set together; the upkeep, stock cap and income code ask the flag
    // before they use the table.
    m_resourceTable = table;
    m_hasResourceTable = true;
}

// A negative level means no bonus: AddResources scales income only from level 0 up.
void ModPlayer::SetAIBonus(int32_t level, const ResourceAmount& multipliers)
{
    m_aiBonusLevel = level;
    m_aiBonus = multipliers;
}

void ModPlayer::SetAIBonusLevel(int32_t level)
{
    // Without tuning data each multiplier is 1, so income stays as it is, but the level is still
    // kept and takes part in the detailed checksum.
    const AITuningInfo* tuning = GetAITuningInfo();
    SetAIBonus(level, tuning != nullptr ? tuning->GetResourceBonus(level)
                                        : ResourceAmount{1.0f, 1.0f, 1.0f, 1.0f});
}

// Moves the player's path-finding entities from the old set of layer bits to the new one. The
// value -1 stands for no set at all and is tested before the cast, which would turn it into all 32
// bits.
void ModPlayer::SetSparseGridPlanes(int32_t mask)
{
    if (mask == m_sparseGridPlanes)
    {
        return;
    }
    if (g_World != nullptr)
    {
        for (Entity* entity : g_World->GetEntitiesInIdOrder())
        {
            GroundDynamics* dynamics = entity->GetOwnerID() == GetID()
                                           ? GroundDynamicsUtils::GetEntityPathDynamics(*entity)
                                           : nullptr;
            if (dynamics == nullptr)
            {
                continue;
            }
            // The old bits go before the new ones come. From mask 3 to mask 6 both hold the bit of
            // value 2; adding first and removing second would take it away again.
            if (m_sparseGridPlanes != -1)
            {
                dynamics->RemovePassLayerBits(static_cast<uint32_t>(m_sparseGridPlanes));
            }
            if (mask != -1)
            {
                dynamics->AddPassLayerBits(static_cast<uint32_t>(mask));
            }
        }
    }
    // Stored even without a world, so the next change knows which bits to remove.
    m_sparseGridPlanes = mask;
}

// Gives the player its race with the base population cap and, unless keepState is set, the
// starting resources. A fresh production queue is made even when no race was found, replacing the
// one before.
void ModPlayer::SetRace(uint8_t raceId, bool keepState)
{
    if (ChooseRace(raceId))
    {
        SetBasePopulationCap(m_resourceTable.basePopulationCap);
        // With team resources the shared record got its starting amount when it was made; adding
        // it here would pay once more for every member.
        if (!keepState && !UsesTeamResources())
        {
            AddResourcesRaw(m_resourceTable.startingResources);
        }
    }
    MakeProductionQueue();
}

void ModPlayer::MakeProductionQueue()
{
    m_productionQueue =
        std::make_unique<ProductionQueue>(ConstOwnerPointer(static_cast<const Player*>(this)));
}

// Sets the race id and its resource table and nothing else, so that LoadEconomy can use it without
// paying starting resources again. True means a table was found and set.
bool ModPlayer::ChooseRace(uint8_t raceId)
{
    m_raceID = raceId;
    if (m_raceID == ModSetup::kUnknownRace)
    {
        dbTracef(
            "Warning: Improper race id specified - defaulting to different race.  PlayerID "
            "(%d)",
            static_cast<int32_t>(GetID()));
        m_raceID = 0;
    }
    const RaceBlueprint* race = GetRaceBlueprint();
    if (race == nullptr)
    {
        // Neither the race asked for nor a race of id 0: the player plays without a race.
        dbTracef(
            "MOD -- No race blueprint of id %u for player %d; the player has no race "
            "resources",
            static_cast<unsigned>(m_raceID), static_cast<int32_t>(GetID()));
        // Clearing the flag turns off income, the stock cap and the upkeep threshold for this
        // player.
        m_hasResourceTable = false;
        return false;
    }
    // The set-up is used without a null test because GetRaceBlueprint gives a race only when there
    // is one.
    const RaceResourceInfo* info = ModSetup::Instance()->GetRaceResourceInfo(m_raceID);
    if (info == nullptr)
    {
        return false;
    }
    SetResourceTable(IsCampaign() ? info->campaign : info->mp);
    return true;
}

const RaceBlueprint* ModPlayer::GetRaceBlueprint() const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceBlueprint(m_raceID) : nullptr;
}

const PropertyBagGroup* ModPlayer::GetRaceGroup() const
{
    const RaceBlueprint* race = GetRaceBlueprint();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The race's group is found by path: the folder name, a backslash and the race's name, joined
    // as they are.
    return race != nullptr && groups != nullptr ? groups->GetGroup("racebps\\" + race->name)
                                                : nullptr;
}

const StartingMarkerExtInfo* ModPlayer::GetStartingMarker(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // Type and load state are checked before the query, so blueprints of other kinds and those
    // still loading simply count as no starting marker.
    if (blueprint == nullptr || blueprint->GetType() != StartingMarkerExtInfo::kGroupType ||
        !blueprint->IsLoadComplete())
    {
        return nullptr;
    }
    return Query<StartingMarkerExtInfo>(*blueprint);
}

void ModPlayer::SetStartingUnitsPlacer(StartingUnitsPlacer placer)
{
    // An empty function puts the built-in placement back, since SpawnStartingUnits tests it before
    // each use.
    Placer() = std::move(placer);
}

void ModPlayer::SetMarkerLookup(MarkerLookup lookup)
{
    Markers() = std::move(lookup);
}

// Takes the first primary marker in id order and reports any further one. When none is left in the
// world the position found or loaded earlier stays, which PlaceReplacementObject relies on late in
// a match.
void ModPlayer::FindStartingPosition()
{
    bool found = false;
    for (const Entity* marker : StartingMarkers(*this))
    {
        const StartingMarkerExtInfo* info = StartingMarkerOf(*marker);
        if (info == nullptr || !info->isPrimaryStartPoint)
        {
            continue;
        }
        if (found)
        {
            dbTracef("MOD -- More than one starting position for player '%d'!",
                     static_cast<int32_t>(GetID()));
            continue;
        }
        found = true;
        m_startingPosition = marker->GetPosition();
        m_hasStartingPosition = true;
    }
}

// Brings the player into the match after the world and its markers exist, for a new game and after
// a load. Name, race, hero index and online level are filled in only while still unset, so values
// set earlier are kept.
void ModPlayer::InitFromGameSetup()
{
    m_fow.RebuildCellBits();
    const ModSetup* setup = ModSetup::Instance();
    if (setup != nullptr)
    {
        // This has to come before SpawnStartingUnits, which deletes the markers the position is
        // read from.
        FindStartingPosition();
        if (GetName().IsEmpty())
        {
            SetName(LocString(setup->GetPlayerName(GetID())));
        }
        if (m_raceID == ModSetup::kUnknownRace)
        {
            // Must come before the units are spawned, because their hero is looked up in the
            // race's list.
            SetRace(setup->GetPlayerRace(GetID()), false);
        }
        if (m_heroIndex < 0)
        {
            m_heroIndex = setup->GetPlayerHeroIndex(GetID());
        }
        m_wasRandom = setup->GetPlayerWasRandom(GetID());
        m_isReferee = setup->IsPlayerReferee(GetID());
        if (m_onlineLevel < 0)
        {
            m_onlineLevel = setup->GetPlayerOnlineLevel(GetID());
        }
        SpawnStartingUnits();
        // Only computer players get a bonus level here; a human's level is left alone.
        if (!setup->IsPlayerHuman(GetID()))
        {
            SetAIBonusLevel(setup->GetPlayerAIDiff(GetID()));
        }
        UpdateDifficultyMultipliers();
        ModWorld* world = ModWorld::Instance();
        // Load could only note the id of a rally entity or squad. Here the object is looked up,
        // and if it is gone the rally target stays as it was.
        if (world != nullptr && m_pendingRallyEntity != Entity::InvalidID)
        {
            if (const Entity* entity = world->GetEntityFromID(m_pendingRallyEntity))
            {
                GetRallyTarget().SetEntity(*entity);
            }
        }
        else if (world != nullptr && m_pendingRallySquad != Squad::InvalidID)
        {
            if (const Squad* squad = world->GetSquadFromID(m_pendingRallySquad))
            {
                GetRallyTarget().SetSquad(*squad);
            }
        }
        // Cleared whether or not the object was found, so a later call does not set the rally
        // target back to it.
        m_pendingRallyEntity = Entity::InvalidID;
        m_pendingRallySquad = Squad::InvalidID;
    }
    for (const PendingLockoutZone& pending : m_pendingLockoutZones)
    {
        // A saved zone holds only a marker id; the lookup supplies its shape. A zone whose marker
        // is not found is dropped with the pending list.
        ModLockoutMarker marker;
        if (Markers() && Markers()(pending.markerId, marker))
        {
            AddLockoutZone(pending.ability, marker);
        }
    }
    m_pendingLockoutZones.clear();
}

// Places the starting units at each of the player's markers and deletes the marker afterwards, so
// a second call finds none and places nothing.
void ModPlayer::SpawnStartingUnits()
{
    std::vector<Entity*> markers = StartingMarkers(*this);
    const ModSetup* setup = ModSetup::Instance();
    const RaceBlueprint* race = GetRaceBlueprint();
    const bool survival = setup != nullptr && (static_cast<uint32_t>(setup->GetRecord().gameType) &
                                               ModSetup::kSurvivalTypes) != 0;
    const std::string* hero = nullptr;
    // The hero index must lie inside the race's list: with 3 heroes, 0 to 2 are valid and -1 means
    // none. Survival games get no hero from here.
    if (race != nullptr && m_heroIndex >= 0 &&
        static_cast<size_t>(m_heroIndex) < race->heroes.size() && !survival)
    {
        hero = &race->heroes[static_cast<size_t>(m_heroIndex)];
    }
    ModWorld* world = ModWorld::Instance();
    for (Entity* marker : markers)
    {
        Math::Vector3f heroPosition{};
        if (Placer())
        {
            // A placer that is set replaces the built-in placement completely. When it fails, the
            // marker is still used up and the hero with it.
            if (!Placer()(*this, *marker, hero, heroPosition))
            {
                dbTracef("MOD -- couldn't place starting squad for player %d",
                         static_cast<int32_t>(GetID()));
            }
            else if (hero != nullptr)
            {
                m_heroSpawnPosition = heroPosition;
                m_hasHeroSpawnPosition = true;
            }
        }
        else if (const StartingMarkerExtInfo* bag = StartingMarkerOf(*marker))
        {
            const PropertyBagGroup* heroSquad =
                hero != nullptr ? GetHeroSquadBlueprint(*this) : nullptr;
            PlaceStartingMarkerUnits(*bag, *marker, *this, heroSquad, heroPosition);
            // The spawn position is noted only when a hero squad was really asked for, as
            // heroPosition otherwise still holds its zero start value.
            if (heroSquad != nullptr)
            {
                m_heroSpawnPosition = heroPosition;
                m_hasHeroSpawnPosition = true;
            }
        }
        hero = nullptr;  // only the first marker receives the hero
        if (world != nullptr)
        {
            world->DeleteEntity(marker->GetID());
        }
    }
}

void ModPlayer::UpdateDifficultyMultipliers()
{
    // The campaign's difficulty tables arrive with the campaign; without one both are 1.
    m_difficultyHealthMultiplier = 1.0f;
    m_difficultyDamageReceivedMultiplier = 1.0f;
}

// Finds who carries on this player's units: the first living human on the same team, in the
// world's player order, which makes the choice the same on all machines. The neutral team has no
// heirs.
ModPlayer* ModPlayer::FindHeir() const
{
    const ModSetup* setup = ModSetup::Instance();
    const ModWorld* world = ModWorld::Instance();
    if (setup == nullptr || world == nullptr)
    {
        return nullptr;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const int32_t team = alliance.GetGameTeamID(GetID());
    if (team == ModAlliance::TEAM_NEUTRAL)
    {
        return nullptr;
    }
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        auto* other = dynamic_cast<ModPlayer*>(world->GetPlayerAt(i));
        if (other == nullptr || other == this || other->IsKilled())
        {
            continue;
        }
        const int32_t otherTeam = alliance.GetGameTeamID(other->GetID());
        if (otherTeam == team && otherTeam != ModAlliance::TEAM_NEUTRAL &&
            setup->IsPlayerHuman(other->GetID()))
        {
            return other;
        }
    }
    return nullptr;
}

// Takes the player out of the match, and the order counts: the heir receives the units while this
// player still lists them, the core player is marked killed next, then what remains dies, and
// observers and events hear of it at the end.
void ModPlayer::KillPlayer(int32_t killType)
{
    // The session kills players between steps too; the deaths and events are the simulation's.
    const GameEventSys::SimulationScope simulation;
    ModWorld* world = ModWorld::Instance();
    if (killType != 0)
    {
        const std::string name = ast::WideToUtf8String(GetName().GetText());
        dbTracef("MOD -- Player %s has been killed (frame %d)", name.c_str(),
                 world != nullptr ? static_cast<int32_t>(world->GetTick()) : 0);
    }
    const ModSetup* setup = ModSetup::Instance();
    const bool survival = setup != nullptr && setup->IsSurvivalModeActive();
    ModPlayer* heir = nullptr;
    // Kill types 0 and 2 pass nothing on; the heir stays null for them, and the test at the end
    // reads that as nobody carrying on.
    if (killType != 0 && killType != 2 && world != nullptr)
    {
        // A computer team mate inherits nothing: only a human heir carries on the units.
        heir = FindHeir();
        if (heir != nullptr)
        {
            PassOwnedToHeir(*world, *heir);
        }
    }
    ClearCapturedPoints();
    if (killType == 0 && !GetEntities().empty())
    {
        PlaceReplacementObject();
    }
    Player::KillPlayer(killType);
    // Under type 0 the units die with the player. In the survival mode the same happens after an
    // heir has had its share, so only what was not passed on dies.
    if (killType == 0 || survival)
    {
        KillOwned();
    }
    Notify([&](IModPlayerObserver& observer) { observer.OnPlayerCode(*this); });
    if (GameEventSys* events = GameEventSys::Instance())
    {
        // A winning slot of -1 means no concession is under way. Otherwise the conceded event is
        // sent instead of the killed event, not along with it.
        if (world == nullptr || world->GetConcessionWinningPlayerSlot() == -1)
        {
            events->SendEvent(PlayerKilledGameEvent(this, killType));
        }
        else
        {
            events->SendEvent(GameEventSys::Event(kPlayerConcededEvent, this));
        }
    }
    // For example, type 1 with a living human team mate lets the match go on, and without one it
    // ends here. Types 0 and 3 and the survival mode do not end it from here.
    if (killType != 0 && killType != 3 && heir == nullptr && !survival && world != nullptr &&
        !world->IsGameOver())
    {
        world->SetGameOver();
    }
}

void ModPlayer::KillOwned()
{
    KillEntityGroupByCommand(GetEntities(), 0, false);
}

// Leaves an ownerless object where the player started. It needs the tuning entry, a world and a
// known starting position, and does nothing if one of them is lacking.
void ModPlayer::PlaceReplacementObject()
{
    const ModTuning::PlayerInfo* tuning = GetPlayerTuningBag();
    if (tuning == nullptr || tuning->emptyPlayerReplacementObject == nullptr || g_World == nullptr)
    {
        return;
    }
    // Looks once more in case markers are still there; if not, the position kept since the set-up
    // is used.
    FindStartingPosition();
    if (!m_hasStartingPosition)
    {
        return;
    }
    if (Entity* replacement = CreateEntityOnGround(tuning->emptyPlayerReplacementObject,
                                                   Player::InvalidID, m_startingPosition))
    {
        g_World->SpawnEntity(*replacement, replacement->GetPosition());
    }
}

// Gives squads, entities and construction plans to the heir. Both loops work on lists that shrink
// as they go, so each round reads the list again instead of holding an iterator.
void ModPlayer::PassOwnedToHeir(ModWorld& world, ModPlayer& heir)
{
    const ModSetup* setup = ModSetup::Instance();
    const bool survival = setup != nullptr && setup->IsSurvivalModeActive();
    // Squads from the last that joined; one listed but no longer owned is only dropped.
    while (!survival && !GetSquads().empty())
    {
        // Squads go before entities. In the survival mode this loop is skipped: squads and their
        // members stay behind, and only loose entities are passed on.
        const uint32_t id = GetSquads().back();
        Squad* squad = world.GetSquadFromID(id);
        if (squad != nullptr && squad->GetOwnerID() == GetID())
        {
            world.ChangeSquadOwner(*squad, heir.GetID());
        }
        // The change of owner may already have taken the squad off the list, so it is asked again
        // before the removal and its notice to observers.
        if (OwnsSquad(id) && squad != nullptr)
        {
            RemoveSquad(*squad);
        }
        // Drops the bare id whatever happened before. It is what ends the loop for an id whose
        // squad no longer exists.
        ForgetSquad(id);
    }
    // Entities from the last that joined; under the survival mode only those in no squad, from
    // the first that joined.
    for (;;)
    {
        const std::vector<uint32_t>& listed = GetEntities();
        uint32_t id = 0;
        bool found = false;
        if (!survival)
        {
            found = !listed.empty();
            id = found ? listed.back() : 0;
        }
        else
        {
            for (uint32_t candidate : listed)
            {
                const Entity* entity = world.GetEntityFromID(candidate);
                // An id without an entity is picked as well, so that it is forgotten below and
                // cannot stay on the list.
                if (entity == nullptr || entity->GetSquadID() == Squad::InvalidID)
                {
                    id = candidate;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
        {
            break;
        }
        Entity* entity = world.GetEntityFromID(id);
        if (entity != nullptr && entity->GetOwnerID() == GetID())
        {
            world.ChangeEntityOwner(*entity, heir.GetID());
        }
        if (OwnsEntity(id) && entity != nullptr)
        {
            RemoveEntity(*entity);
        }
        // As with the squads, this guarantees that each round takes one id away.
        ForgetEntity(id);
    }
    heir.GetConstructionPlans().AppendPlans(GetConstructionPlans());
    // The plans now belong to the heir; kept here too, they would be held by both players.
    GetConstructionPlans().DropPlans();
}

// The default value is stored by having no entry, so setting it erases the pair and a blueprint
// has at most one entry.
void ModPlayer::SetBlueprintAvailability(const PropertyBagGroup* group, int32_t value)
{
    auto it = std::find_if(m_blueprintAvailability.begin(), m_blueprintAvailability.end(),
                           [group](const auto& pair) { return pair.first == group; });
    if (value == kAvailabilityDefault)
    {
        if (it != m_blueprintAvailability.end())
        {
            m_blueprintAvailability.erase(it);
        }
        return;
    }
    if (it != m_blueprintAvailability.end())
    {
        it->second = value;
        return;
    }
    m_blueprintAvailability.emplace_back(group, value);
}

// The pairs are few and keep the order in which they were set, so a plain search serves; no entry
// means the default.
int32_t ModPlayer::GetBlueprintAvailability(const PropertyBagGroup* group) const
{
    for (const auto& [entry, value] : m_blueprintAvailability)
    {
        if (entry == group)
        {
            return value;
        }
    }
    return kAvailabilityDefault;
}

void ModPlayer::SetAbilityState(const PropertyBagGroup* ability, int32_t state)
{
    // Any older entry goes first, which keeps one state per ability. State -1 then simply adds
    // nothing, and GetAbilityState reports -1 for a missing entry.
    std::erase_if(m_abilityStates, [ability](const auto& entry) { return entry.first == ability; });
    if (ability != nullptr && state != -1)
    {
        m_abilityStates.emplace_back(ability, state);
    }
}

int32_t ModPlayer::GetAbilityState(const PropertyBagGroup* ability) const
{
    for (const auto& [entry, state] : m_abilityStates)
    {
        if (entry == ability)
        {
            return state;
        }
    }
    return -1;
}

bool ModPlayer::SetCommandAvailability(int32_t code, int32_t value)
{
    // The sign is tested before the cast to an unsigned index. Valid codes run from 0 to
    // kCommandCodes - 1; others change nothing and give false.
    if (code < 0 || static_cast<size_t>(code) >= kCommandCodes)
    {
        dbTracef("Player_SetCommandAvailability: Invalid command argument: %d", code);
        return false;
    }
    m_commandAvailability[static_cast<size_t>(code)] = value;
    return true;
}

int32_t ModPlayer::GetCommandAvailability(int32_t code) const
{
    if (code < 0 || static_cast<size_t>(code) >= kCommandCodes)
    {
        // Reading an unknown code is answered with the default and without a trace, unlike setting
        // one.
        return kAvailabilityDefault;
    }
    return m_commandAvailability[static_cast<size_t>(code)];
}

void ModPlayer::SetMenuAvailability(int32_t menuIndex, int32_t value)
{
    // As with blueprints, the default is the absence of an entry.
    if (value == kAvailabilityDefault)
    {
        m_menuAvailability.erase(menuIndex);
        return;
    }
    m_menuAvailability[menuIndex] = value;
}

int32_t ModPlayer::GetMenuAvailability(int32_t menuIndex) const
{
    const auto it = m_menuAvailability.find(menuIndex);
    return it != m_menuAvailability.end() ? it->second : kAvailabilityDefault;
}

void ModPlayer::ClearAvailabilities()
{
    m_blueprintAvailability.clear();
    m_menuAvailability.clear();
    // Filled and not cleared: the list must keep one value per command code, since the save writes
    // the values without a count and the getter indexes them directly.
    std::fill(m_commandAvailability.begin(), m_commandAvailability.end(), kAvailabilityDefault);
}

void ModPlayer::AddLockoutZone(const PropertyBagGroup* ability, const ModLockoutMarker& marker)
{
    // A zone is known by its ability and marker id together, so one marker may lock out several
    // abilities. Adding a known pair changes nothing, not even the marker's shape.
    const bool present =
        std::any_of(m_lockoutZones.begin(), m_lockoutZones.end(),
                    [&](const LockoutZone& zone)
                    { return zone.ability == ability && zone.marker.id == marker.id; });
    if (!present)
    {
        m_lockoutZones.push_back(LockoutZone{ability, marker});
    }
}

// Matches the ability exactly: a zone for all abilities, stored with a null ability, goes only
// when null is passed.
void ModPlayer::RemoveLockoutZone(const PropertyBagGroup* ability, int32_t markerId)
{
    const auto it = std::find_if(m_lockoutZones.begin(), m_lockoutZones.end(),
                                 [&](const LockoutZone& zone)
                                 { return zone.ability == ability && zone.marker.id == markerId; });
    if (it != m_lockoutZones.end())
    {
        m_lockoutZones.erase(it);
    }
}

// Tests a point against the marker's shape. A marker of neither kind contains nothing.
bool ModLockoutMarker::Contains(const Math::Vector3f& point) const
{
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    const float dz = point.z - position.z;
    if (kind == Circle)
    {
        // Height counts too, so the circle is really a ball, and its edge is outside: at radius 5
        // an offset of 3 and 4 gives 25 < 25, which is false. Squares are compared to spare the
        // root.
        return dx * dx + dy * dy + dz * dz < radius * radius;
    }
    if (kind == Rectangle)
    {
        // The offset is projected on the marker's own two axes, so a turned rectangle works
        // without turning the point. The axes must have length 1 for the half sizes to be world
        // distances. Unlike the circle, the edge counts as inside.
        const float u = dx * axisX.x + dy * axisX.y + dz * axisX.z;
        const float v = dx * axisZ.x + dy * axisZ.y + dz * axisZ.z;
        return std::fabs(u) <= halfWidth && std::fabs(v) <= halfLength;
    }
    return false;
}

bool ModPlayer::IsInLockoutZone(const PropertyBagGroup* ability,
                                const Math::Vector3f& position) const
{
    return std::any_of(m_lockoutZones.begin(), m_lockoutZones.end(),
                       [&](const LockoutZone& zone) {
                           // A zone stored without an ability bars all of them; one overlapping
                           // zone is enough.
                           return (zone.ability == nullptr || zone.ability == ability) &&
                                  zone.marker.Contains(position);
                       });
}

void ModPlayer::AddNoBuildMarker(const ModNoBuildMarker& marker)
{
    // Markers are known by id alone here. Adding an id again replaces its shape and associated
    // object, so there is one entry per id.
    const auto it = std::find_if(m_noBuildMarkers.begin(), m_noBuildMarkers.end(),
                                 [&](const ModNoBuildMarker& known)
                                 { return known.marker.id == marker.marker.id; });
    if (it != m_noBuildMarkers.end())
    {
        *it = marker;
        return;
    }
    m_noBuildMarkers.push_back(marker);
}

void ModPlayer::RemoveNoBuildMarker(int32_t markerId)
{
    std::erase_if(m_noBuildMarkers, [markerId](const ModNoBuildMarker& known)
                  { return known.marker.id == markerId; });
}

bool ModPlayer::IsInsideNoBuildMarker(uint32_t associatedObject,
                                      const Math::Vector3f& position) const
{
    return std::any_of(
        m_noBuildMarkers.begin(), m_noBuildMarkers.end(),
        [&](const ModNoBuildMarker& zone)
        {
            // Object 0 makes the marker hold for every object; another value restricts it to that
            // one.
            return (zone.associatedObject == 0 || zone.associatedObject == associatedObject) &&
                   zone.marker.Contains(position);
        });
}

// ---- resources ----

ResourceAmount ModPlayer::GetResources() const
{
    // Hands out a copy; a change has to go back through SetResources or one of the adders to reach
    // the shared stock.
    return *Shared().resources;
}

void ModPlayer::SetResources(const ResourceAmount& amount)
{
    *Shared().resources = amount;
}

// Adds without bonus, cap or notice to observers. Starting resources take this way, AddResources
// builds on it.
void ModPlayer::AddResourcesRaw(const ResourceAmount& amount)
{
    *Shared().resources += amount;
}

// The full path for gains: bonus or gift modifiers first, then the sum, then the cap, then the
// observers.
void ModPlayer::AddResources(ResourceKind kind, const ResourceAmount& amount)
{
    ResourceAmount a = amount;
    if (kind == RK_Income && m_aiBonusLevel >= 0)
    {
        // Only income is scaled, and only for a player with a bonus level: 10 requisition at a
        // multiplier of 1.5 becomes 15.
        a = Scale(a, m_aiBonus);
    }
    if (kind == RK_Gift)
    {
        a.requisition = ModifyPlayerValue(PM_GiftRequisition, a.requisition);
        a.power = ModifyPlayerValue(PM_GiftPower, a.power);
    }
    AddResourcesRaw(a);

    if (m_hasResourceTable)
    {
        const ResourceAmount& cap = m_resourceTable.resourceMaxCap;
        ResourceAmount stock = GetResources();
        // A limit of 0 or less means no limit. The whole stock is cut to the cap, so stock that
        // was above it before this gain is brought down as well.
        const auto capComponent = [](float& value, float limit)
        {
            if (limit > 0.0f && value > limit)
            {
                value = limit;
            }
        };
        capComponent(stock.requisition, cap.requisition);
        capComponent(stock.power, cap.power);
        capComponent(stock.popcap, cap.popcap);
        capComponent(stock.grakka, cap.grakka);
        SetResources(stock);
    }
    // Observers hear the amount after bonus and modifiers but before the cap: with 95 in stock, a
    // cap of 100 and a gain of 10, the stock ends at 100 and the notice says 10.
    Notify(
        [&](IModPlayerObserver& observer)
        { observer.OnResourcesChanged(*this, a.requisition, a.power, a.popcap, a.grakka, kind); });
}

void ModPlayer::SubtractResources(const ResourceAmount& amount)
{
    // The stock stops at 0 while observers are told the full price: 30 in stock less 50 leaves 0
    // and reports 50. A caller that must not spend beyond the stock asks CanAfford first.
    ResourceAmount d = GetResources() - amount;
    d.requisition = std::max(d.requisition, 0.0f);
    d.power = std::max(d.power, 0.0f);
    d.popcap = std::max(d.popcap, 0.0f);
    d.grakka = std::max(d.grakka, 0.0f);
    SetResources(d);
    Notify(
        [&](IModPlayerObserver& observer)
        {
            observer.OnResourcesSpent(*this, amount.requisition, amount.power, amount.popcap,
                                      amount.grakka);
        });
}

bool ModPlayer::CanAfford(const ResourceAmount& amount) const
{
    const ResourceAmount stock = GetResources();
    // All four kinds must suffice, and having exactly the price is enough.
    return stock.requisition >= amount.requisition && stock.power >= amount.power &&
           stock.popcap >= amount.popcap && stock.grakka >= amount.grakka;
}

// ---- population ----

PopulationPair ModPlayer::GetUsedPopulation() const
{
    return *Shared().usedPopulation;
}

void ModPlayer::SetUsedPopulation(const PopulationPair& pair)
{
    *Shared().usedPopulation = pair;
}

PopulationPair ModPlayer::GetBasePopulationCap() const
{
    return *Shared().basePopulationCap;
}

void ModPlayer::SetBasePopulationCap(const PopulationPair& pair)
{
    *Shared().basePopulationCap = pair;
}

PopulationPair ModPlayer::GetForcedPopulationCap() const
{
    return *Shared().forcedPopulationCap;
}

void ModPlayer::SetForcedPopulationCap(const PopulationPair& pair)
{
    *Shared().forcedPopulationCap = pair;
}

PopulationPair ModPlayer::GetReservedPopulation() const
{
    return *Shared().reservedPopulation;
}

void ModPlayer::SetReservedPopulation(const PopulationPair& pair)
{
    *Shared().reservedPopulation = pair;
}

// Gives back a reservation, for the same pair that was added to it; nothing stops the result from
// falling below zero.
void ModPlayer::ReleaseReservedPopulation(const PopulationPair& pair)
{
    SetReservedPopulation(Subtract(GetReservedPopulation(), pair));
}

PopulationPair ModPlayer::GetCurrentPopulation() const
{
    return AddPopulation(GetReservedPopulation(), GetUsedPopulation());
}

// Builds the cap in three steps: base with modifiers plus the generated share, then the table's
// modified maximum, then a forced cap that overrides both.
PopulationPair ModPlayer::GetMaxPopulation() const
{
    const PopulationPair base = GetBasePopulationCap();
    // The two personnel parts are truncated one by one: 36.9 and 4.8 give 36 + 4 = 40, where
    // truncating the sum would give 41. Vehicles have no generated part.
    PopulationPair result{
        Trunc(ModifyPlayerValue(PM_PersonnelCap, static_cast<float>(base.personnel))) +
            Trunc(m_generated.popcap),
        Trunc(ModifyPlayerValue(PM_VehicleCap, static_cast<float>(base.vehicle)))};
    const PopulationPair tableMax = m_resourceTable.maxPopulationCap;
    const PopulationPair max{
        Trunc(ModifyPlayerValue(PM_MaxPersonnelCap, static_cast<float>(tableMax.personnel))),
        Trunc(ModifyPlayerValue(PM_MaxVehicleCap, static_cast<float>(tableMax.vehicle)))};
    result.personnel = std::min(result.personnel, max.personnel);
    result.vehicle = std::min(result.vehicle, max.vehicle);
    const PopulationPair forced = GetForcedPopulationCap();
    // The value -1 means not forced, for each kind separately. A forced cap may lie above the
    // maximum, since it is applied after the limit; 0 is a real cap.
    if (forced.personnel != -1)
    {
        result.personnel = forced.personnel;
    }
    if (forced.vehicle != -1)
    {
        result.vehicle = forced.vehicle;
    }
    return result;
}

bool ModPlayer::IsOverUpkeepThreshold() const
{
    if (!m_hasResourceTable)
    {
        return false;
    }
    const PopulationPair used = GetUsedPopulation();
    // Being exactly at the threshold is still free: at 30, using 30 is not over and 31 is. One
    // kind over its threshold is enough.
    return used.personnel > m_resourceTable.upkeepThreshold.personnel ||
           used.vehicle > m_resourceTable.upkeepThreshold.vehicle;
}

// Changes the used population and watches for a crossing of the upkeep threshold, which needs the
// answer from before and after the change.
void ModPlayer::UpdatePopulation(const PopulationPair& population, bool added)
{
    const bool over = IsOverUpkeepThreshold();
    const PopulationPair used = GetUsedPopulation();
    SetUsedPopulation(added ? AddPopulation(used, population) : Subtract(used, population));
    const bool now = IsOverUpkeepThreshold();
    if (now != over)
    {
        if (GameEventSys* events = GameEventSys::Instance())
        {
            GameEventSys::SimulationScope scope;
            events->SendEvent(UpkeepEvent(this, now));
        }
        // The sum starts from zero at each crossing, in both directions, so upkeep is counted from
        // the entity that crossed the threshold and not for those before it.
        m_upkeep = {};
    }
}

void ModPlayer::AddUpkeep(const ResourceAmount& upkeep, float factor)
{
    // Below the threshold nothing is added or taken off. A factor of -1 takes an entity's upkeep
    // out again.
    if (IsOverUpkeepThreshold())
    {
        m_upkeep += Scale(upkeep, {factor, factor, factor, factor});
    }
}

// ---- entities ----

bool ModPlayer::AddEntity(Entity& entity)
{
    // The core player decides first; an entity it refuses is neither announced nor counted.
    if (!Player::AddEntity(entity))
    {
        return false;
    }
    Notify([&](IModPlayerObserver& observer) { observer.OnEntityAdded(*this, entity); });
    CountEntity(entity, true);
    return true;
}

bool ModPlayer::AddSquad(Squad& squad)
{
    // Asked here and not left to the core player, because observers are told before the squad is
    // listed and must not hear of one that is refused.
    if (squad.GetOwnerID() != GetID() || OwnsSquad(squad.GetID()))
    {
        return false;
    }
    Notify([&](IModPlayerObserver& observer) { observer.OnSquadOwnerChanged(*this, squad); });
    return Player::AddSquad(squad);
}

void ModPlayer::NotifySquadAdded(Squad& squad)
{
    Notify([&](IModPlayerObserver& observer) { observer.OnSquadAdded(*this, squad); });
}

bool ModPlayer::RemoveSquad(Squad& squad)
{
    // The same early test as for entities: observers hear only of squads that are on the list.
    if (!OwnsSquad(squad.GetID()))
    {
        return false;
    }
    Notify([&](IModPlayerObserver& observer) { observer.OnSquadRemoved(*this, squad); });
    return Player::RemoveSquad(squad);
}

bool ModPlayer::RemoveEntity(Entity& entity)
{
    // Everything below undoes what AddEntity and the entity's sight brought, so an entity that is
    // not listed must stop here or its population would be taken off without having been counted.
    if (!OwnsEntity(entity.GetID()))
    {
        return false;
    }
    CountEntity(entity, false);
    // Sight, count and notice come before the core player drops the entity, so observers still
    // find it on the list.
    m_fow.RemoveEntitySight(&entity);
    Notify([&](IModPlayerObserver& observer) { observer.OnEntityRemoved(*this, entity); });
    return Player::RemoveEntity(entity);
}

namespace
{
// The entity's blueprint when it is a loaded entity blueprint (markers and stand-ins without
// one count nothing).
const PropertyBagGroup* CountedBlueprint(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == PopulationExtInfo::kGroupType &&
                   blueprint->IsLoadComplete()
               ? blueprint
               : nullptr;
}
}  // namespace

// Population goes first because AddUpkeep asks whether the player is over the threshold
// afterwards. At a threshold of 30, losing one of 31 goes back under it: the upkeep is zeroed and
// AddUpkeep then does nothing, so it cannot turn negative there.
void ModPlayer::CountEntity(const Entity& entity, bool added)
{
    const PropertyBagGroup* blueprint = CountedBlueprint(entity);
    if (blueprint == nullptr)
    {
        return;
    }
    UpdatePopulation(GetEntityBlueprintOwnPopulation(*blueprint, 1), added);
    if (const CostExtInfo* cost = QueryCostExtInfo(*blueprint))
    {
        AddUpkeep(cost->upkeep, added ? 1.0f : -1.0f);
    }
}

// ---- income ----

ResourceAmount ModPlayer::GetIncomeCap() const
{
    // Requisition and power take modifiers and are kept from falling below 0; the other two kinds
    // come straight from the race's table.
    ResourceAmount c = m_resourceTable.incomeCap;
    c.requisition = std::max(0.0f, ModifyPlayerValue(PM_IncomeCapRequisition, c.requisition));
    c.power = std::max(0.0f, ModifyPlayerValue(PM_IncomeCapPower, c.power));
    return c;
}

// Works on m_pendingIncome, which SimulateIncome has just filled. Modifiers come first and upkeep
// last: 12 requisition less 15 upkeep gives 0, not -3.
ResourceAmount ModPlayer::GetIncome() const
{
    ResourceAmount i = m_pendingIncome;
    i.requisition = std::max(0.0f, ModifyPlayerValue(PM_IncomeRequisition, i.requisition));
    i.power = std::max(0.0f, ModifyPlayerValue(PM_IncomePower, i.power));
    if (IsOverUpkeepThreshold())
    {
        // The upkeep has modifiers of its own, and its floor of 0 keeps a strong reduction from
        // turning upkeep into income.
        ResourceAmount u;
        u.requisition =
            std::max(0.0f, ModifyPlayerValue(PM_IncomeUpkeepRequisition, m_upkeep.requisition));
        u.power = std::max(0.0f, ModifyPlayerValue(PM_IncomeUpkeepPower, m_upkeep.power));
        u.popcap = m_upkeep.popcap;
        u.grakka = m_upkeep.grakka;
        i -= u;
        i.requisition = std::max(i.requisition, 0.0f);
        i.power = std::max(i.power, 0.0f);
    }
    return i;
}

// Income comes before the upgrades' update, so what was earned in this step is already in stock
// when they run.
void ModPlayer::Simulate()
{
    Player::Simulate();
    SimulateIncome();
    m_upgrades->Update();
}

// Gathers this step's yield of the player's own resource points and of those its allies share, and
// leaves the sum in m_generated.
void ModPlayer::CollectIncome()
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return;
    }
    const ModAlliance& alliance = world->GetAlliance();
    // Counts the players of the point owner's team that are still in the game. The number goes to
    // the point when it is asked for its yield, and it is the owner's team that counts, not the
    // gathering player's.
    const auto teamPlayers = [&](uint32_t ownerId)
    {
        const ModAlliance::TeamID team = alliance.GetGameTeamID(ownerId);
        uint32_t count = 0;
        for (size_t i = 0; i < world->GetPlayerCount(); ++i)
        {
            const Player* player = world->GetPlayerAt(i);
            if (player != nullptr && !player->IsOutOfGame() &&
                alliance.GetGameTeamID(player->GetID()) == team)
            {
                ++count;
            }
        }
        return count;
    };
    // The allies' points by player (the player itself is its own ally), then by entity, both in
    // id order: the sum's order is part of the result's bits.
    ResourceAmount total;
    for (size_t p = 0; p < world->GetPlayerCount(); ++p)
    {
        const Player* owner = world->GetPlayerAt(p);
        if (owner == nullptr)
        {
            continue;
        }
        const uint32_t ownerId = owner->GetID();
        const bool own = ownerId == GetID();
        // Owners who are not allies are skipped whole, before their lists are searched.
        if (!own && alliance.GetRelationshipByID(GetID(), ownerId) != ModAlliance::R_ALLY)
        {
            continue;
        }
        // The owner's list is in joining order: its resource points (few among its entities)
        // are picked out, then gathered from in id order.
        m_incomePoints.clear();
        for (const uint32_t id : owner->GetEntities())
        {
            Entity* entity = world->GetEntityFromID(id);
            if (entity != nullptr && entity->GetBlueprint() != nullptr &&
                GetEntityResourceExt(*entity) != nullptr)
            {
                m_incomePoints.push_back(id);
            }
        }
        // Joining order may differ from id order, and adding floats in another order can change
        // the last bits, which would show in the checksum.
        std::sort(m_incomePoints.begin(), m_incomePoints.end());
        for (const uint32_t id : m_incomePoints)
        {
            // Asked again: gathering from one point may have changed another.
            Entity* entity = world->GetEntityFromID(id);
            if (entity == nullptr || entity->GetBlueprint() == nullptr)
            {
                continue;
            }
            ResourceExt* point = GetEntityResourceExt(*entity);
            const ResourceExtInfo* info = QueryResourceExtInfo(*entity->GetBlueprint());
            // An ally's point counts only if its blueprint shares it; the player's own points need
            // no such mark.
            if (point == nullptr || info == nullptr || (!own && !info->shareWithAllies))
            {
                continue;
            }
            ResourceExt::Amounts yield{};
            // The yield is asked for before it is taken, and the same amounts serve both calls and
            // the sum, so what the point gives up is what is added.
            point->GetAvailable(yield, teamPlayers(ownerId));
            point->TakeResources(yield);
            for (size_t kind = 0; kind < ResourceExt::kKinds; ++kind)
            {
                total[kind] += yield[kind];
            }
        }
    }
    // Replaces the last step's value. GetMaxPopulation reads the popcap part from here, so it
    // follows the points held in this step.
    m_generated = total;
}

// Collects, modifies, caps and books one step's income, then updates what may depend on it.
void ModPlayer::SimulateIncome()
{
    // A player without a race gathers nothing and takes nothing from its points.
    if (m_hasResourceTable)
    {
        CollectIncome();
    }
    else
    {
        m_generated = {};
    }
    // GetIncome reads this field, so it has to hold the raw yield before the next line asks.
    m_pendingIncome = m_generated;
    // The cap applies before the computer player's bonus, which AddResources multiplies in later:
    // a yield of 14 under a cap of 10 with a bonus of 1.5 books 15.
    const ResourceAmount i = Min(GetIncome(), GetIncomeCap());
    m_pendingIncome = i;
    // Keeps the capped amount for later reading, since the pending value is emptied once booked.
    m_lastIncome = i;
    if (i.Sum() > 0.0f)
    {
        AddResources(RK_Income, m_pendingIncome);
        m_pendingIncome = {};
    }
    // Then what income may have made possible, in this order.
    m_squadAvailability.RefreshLimits();
    m_abilities.Update();
    // There is no queue until a race has been set or loaded.
    if (m_productionQueue != nullptr)
    {
        m_productionQueue->Update();
    }
    m_slotItems.Update();
    m_constructionPlans->Update();
}

// ---- modifiers ----

ModifierContainer& ModPlayer::GetPlayerModifiers()
{
    // With team resources this is the team's container, so a modifier applied through one player
    // holds for every member.
    return *Shared().playerModifiers;
}

float ModPlayer::ModifyPlayerValue(PlayerModifier kind, float value) const
{
    // Every modified player value goes through here, which is how a team's modifiers reach income,
    // caps and gifts alike.
    return Shared().playerModifiers->ModifyValue(kind, value);
}

uint32_t ModPlayer::ApplyPlayerModifier(const Modifier* modifier)
{
    // The returned handle is what RemovePlayerModifier needs later, so the caller has to keep it.
    return GetPlayerModifiers().AddModifier(modifier);
}

void ModPlayer::RemovePlayerModifier(const Modifier* modifier, uint32_t handle)
{
    GetPlayerModifiers().RemoveModifier(handle, modifier);
}

namespace
{
// Indexed by BlueprintModifierMap, so the entries must stand in that enum's order; each says how
// many values a table of that kind holds.
constexpr std::array<size_t, ModPlayer::BM_Count> kBlueprintModifierKinds = {
    modifiernames::kEntityCount, modifiernames::kSquadCount, modifiernames::kUpgradeCount,
    modifiernames::kAbilityCount};

}  // namespace

void ModPlayer::SendModEventToEntities(const Player& player, const ModEvent& event)
{
    if (g_World == nullptr)
    {
        return;
    }
    // The player's list as it stands (a body keeps its owner id but is off the list); a
    // receiver may change the list.
    const std::vector<uint32_t> entities = player.GetEntities();
    for (const uint32_t id : entities)
    {
        // An earlier receiver may have removed this entity, so each id is looked up again just
        // before it is told.
        Entity* entity = g_World->GetEntityFromID(id);
        if (entity != nullptr && entity->GetController() != nullptr)
        {
            entity->GetController()->SendModEvent(event);
        }
    }
}

void ModPlayer::SendModEventToSquads(const Player& player, const ModEvent& event)
{
    if (g_World == nullptr)
    {
        return;
    }
    // A copy for the same reason as with the entities: a receiver may change the player's squad
    // list.
    const std::vector<uint32_t> squads = player.GetSquads();
    for (const uint32_t id : squads)
    {
        Squad* squad = g_World->GetSquadFromID(id);
        if (squad != nullptr && squad->GetController() != nullptr)
        {
            squad->GetController()->SendModEvent(event);
        }
    }
}

// Entity and squad tables tell the player's entities or squads; upgrade and ability tables
// tell nobody.
void ModPlayer::NotifyModifiersChanged(BlueprintModifierMap map) const
{
    const ModEvent event(ModEvent_ModifiersChanged);
    if (map == BM_Entity)
    {
        SendModEventToEntities(*this, event);
    }
    else if (map == BM_Squad)
    {
        SendModEventToSquads(*this, event);
    }
}

// A blueprint's table is made with its first modifier, sized for its kind. The handle has to be
// kept for the removal; a map out of range gives 0 and applies nothing.
uint32_t ModPlayer::ApplyBlueprintModifier(BlueprintModifierMap map, const Modifier* modifier,
                                           uint32_t blueprintID)
{
    if (map >= BM_Count)
    {
        return 0;
    }
    auto& tables = m_blueprintModifiers[map];
    auto it = tables.find(blueprintID);
    if (it == tables.end())
    {
        it = tables.emplace(blueprintID, MakeModifierEntries(kBlueprintModifierKinds[map])).first;
    }
    const uint32_t handle = it->second.AddModifier(modifier);
    // Sent after the change, so receivers that read the tables see the new values.
    NotifyModifiersChanged(map);
    return handle;
}

// Takes the modifier out by handle. The blueprint's table stays in the map even when its last
// modifier is gone.
void ModPlayer::RemoveBlueprintModifier(BlueprintModifierMap map, const Modifier* modifier,
                                        uint32_t blueprintID, uint32_t handle)
{
    if (map >= BM_Count)
    {
        return;
    }
    auto& tables = m_blueprintModifiers[map];
    const auto it = tables.find(blueprintID);
    if (it != tables.end())
    {
        it->second.RemoveModifier(handle, modifier);
    }
    NotifyModifiersChanged(map);
}

const ModifierEntry& ModPlayer::GetBlueprintModifier(BlueprintModifierMap map, uint32_t blueprintID,
                                                     size_t index) const
{
    // A blueprint without a table gets this one unchanged entry. It is static because the caller
    // receives a reference that must outlive the call.
    static const ModifierEntry s_neutral;
    if (map >= BM_Count)
    {
        return s_neutral;
    }
    const auto& tables = m_blueprintModifiers[map];
    const auto it = tables.find(blueprintID);
    return it != tables.end() ? it->second.GetEntry(index) : s_neutral;
}

Target& ModPlayer::GetRallyTarget()
{
    // The team's members share one rally target when they share resources.
    return *Shared().rallyTarget;
}

// ---- save, load and checksum ----

namespace
{
// One value for the whole process, not per player; each player's save writes the same number.
uint32_t g_uiFocusEntity = 0;

constexpr uint32_t kGroupRefBytes = kSavedGroupRefBytes;
constexpr uint32_t kModifierTablesVersion = 1;
// 2: the squad limits' pending counts in place of the remaining counts of 1.
constexpr uint32_t kAbilityAndBuildStateVersion = 3;
// 2006: the cheat switches (instant build, bastion invulnerability) after the lock-out zones.
constexpr uint32_t kPlayerDataVersion = 2006;
}  // namespace

void ModPlayer::SetUIFocusEntity(uint32_t entityId)
{
    g_uiFocusEntity = entityId;
}

// Writes the player as one folder. The order of the chunks is part of the format, because Load
// walks through them in sequence and only peeks at those that may be missing.
void ModPlayer::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SIGP", 2000);
    Player::Save(chunky);
    SaveCapturedPoints(chunky);

    chunky.WriteDataChunk("SIPD", kPlayerDataVersion);
    // One adapter serves the whole function: it writes into whichever chunk is open at the time.
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_sparseGridPlanes);
    out.WriteUInt32(static_cast<uint32_t>(m_lockoutZones.size()));
    for (const LockoutZone& zone : m_lockoutZones)
    {
        // The flag tells Load whether a blueprint reference follows, as a zone for all abilities
        // has none.
        out.WriteInt32(zone.ability != nullptr ? 1 : 0);
        if (zone.ability != nullptr)
        {
            WriteSavedGroupRef(out, zone.ability);
        }
        // Only the id is kept; the shape comes from the marker lookup when the game is set up
        // again.
        out.WriteInt32(zone.marker.id);
    }
    out.WriteInt32(m_instantBuild ? 1 : 0);
    out.WriteInt32(m_bastionInvulnerable ? 1 : 0);
    chunky.PopChunk();

    chunky.WriteDataChunk("VESK", 2001);
    out.WriteUInt32(static_cast<uint32_t>(m_blueprintAvailability.size()));
    for (const auto& [group, value] : m_blueprintAvailability)
    {
        WriteSavedGroupRef(out, group);
        out.WriteInt32(value);
    }
    // Written without a count, so Load reads as many values as its own list holds.
    for (const int32_t value : m_commandAvailability)
    {
        out.WriteInt32(value);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_menuAvailability.size()));
    for (const auto& [menu, value] : m_menuAvailability)
    {
        out.WriteInt32(menu);
        out.WriteInt32(value);
    }
    chunky.PopChunk();

    chunky.WriteDataChunk("UISP", 2003);
    out.WriteUInt32(g_uiFocusEntity);
    const Target& rally = *Shared().rallyTarget;
    const Target::Kind kind = rally.GetKind();
    out.WriteInt32(static_cast<int32_t>(kind));
    // An object target is saved by id and a place by three floats. Any other kind writes just its
    // number, and Load likewise reads nothing more for it.
    if (kind == Target::TK_Entity || kind == Target::TK_Squad)
    {
        out.WriteUInt32(rally.GetObjectID());
    }
    else if (kind == Target::TK_Invalid || kind == Target::TK_Position)
    {
        const Math::Vector3f position = rally.GetPosition();
        out.WriteFloat(position.x);
        out.WriteFloat(position.y);
        out.WriteFloat(position.z);
    }
    chunky.PopChunk();

    SaveModifierTables(chunky);
    SaveAbilityAndBuildState(chunky);
    m_simVars.Save(chunky);
    m_slotItems.Save(chunky);
    m_constructionPlans->Save(chunky);
    // The starting position found at the set-up: its markers may be gone by now.
    chunky.WriteDataChunk("SPOS", 1);
    out.WriteInt32(m_hasStartingPosition ? 1 : 0);
    out.WriteFloat(m_startingPosition.x);
    out.WriteFloat(m_startingPosition.y);
    out.WriteFloat(m_startingPosition.z);
    chunky.PopChunk();
    SaveRetreatProhibitions(chunky);
    SaveNoBuildMarkers(chunky);
    m_fow.Save(chunky);
    SaveRevealRequests(chunky);
    SaveSharedHolds(chunky);
    SaveEconomy(chunky);
    m_upgrades->Save(chunky);
    m_upgrades->SaveCompleted(chunky);
    // Left out for a player without a queue; Load takes the missing chunk as an empty queue.
    if (m_productionQueue != nullptr)
    {
        m_productionQueue->Save(chunky);
    }
    chunky.PopChunk();
}

void ModPlayer::SaveCapturedPoints(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CPTS", kCapturedPointsVersion);
    WriteSavedIDs(chunky.GetAdapter(), GetCapturedPointIDs());
    chunky.PopChunk();
}

// Tells whether the chunk stood at this place. Load tries two places and clears the points only
// when both fail.
bool ModPlayer::LoadCapturedPoints(fs::Chunky& chunky)
{
    if (!OpenOptionalDataChunk(chunky, "CPTS", kCapturedPointsVersion))
    {
        return false;
    }
    // The ids are read in full before they replace the list, so a failing read leaves the old one
    // in place.
    std::vector<uint32_t> points = ReadSavedIDs(chunky, "captured points", true);
    chunky.PopChunk();
    SetCapturedPointIDs(std::move(points));
    return true;
}

// Names the economy fields once for both directions, which keeps the saved order and the loaded
// order equal. A new field here also needs a larger array in LoadEconomy. These are the player's
// own fields, not the team's shared ones.
template <typename Self>
auto ModPlayer::EconomyFields(Self& self)
{
    return std::pair{std::array{&self.m_resources, &self.m_lastIncome, &self.m_pendingIncome,
                                &self.m_upkeep, &self.m_generated},
                     std::array{&self.m_usedPopulation, &self.m_basePopulationCap,
                                &self.m_forcedPopulationCap, &self.m_reservedPopulation}};
}

// Writes the race, the owned entities in their list order, then the amounts and population pairs
// as EconomyFields lists them.
void ModPlayer::SaveEconomy(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("PECO", kEconomyVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_raceID);
    WriteSavedIDs(out, GetEntities());
    const auto [amounts, pairs] = EconomyFields(*this);
    for (const ResourceAmount* amount : amounts)
    {
        for (size_t i = 0; i < ResourceAmount::kKinds; ++i)
        {
            out.WriteFloat((*amount)[i]);
        }
    }
    for (const PopulationPair* pair : pairs)
    {
        out.WriteInt32(pair->personnel);
        out.WriteInt32(pair->vehicle);
    }
    chunky.PopChunk();
}

// Reads everything into locals, then applies it: first the race, then the entity list, and the
// saved numbers last so that they have the final word.
void ModPlayer::LoadEconomy(fs::Chunky& chunky)
{
    const World* world = g_World;
    if (!NextIsDataChunk(chunky, "PECO"))
    {
        // A save from before the players kept their lists: what the player owns, counted anew.
        std::vector<uint32_t> owned;
        PopulationPair used;
        if (world != nullptr)
        {
            // The player's own count is rebuilt directly and not through AddEntity, so no observer
            // is told and no threshold event is sent while loading.
            world->VisitEntitiesInIdOrder(
                [&](const Entity* entity)
                {
                    if (entity->GetOwnerID() != GetID())
                    {
                        return;
                    }
                    owned.push_back(entity->GetID());
                    if (const PropertyBagGroup* blueprint = CountedBlueprint(*entity))
                    {
                        used = AddPopulation(used, GetEntityBlueprintOwnPopulation(*blueprint, 1));
                    }
                });
        }
        RestoreEntities(std::move(owned));
        m_usedPopulation = used;
        return;
    }
    if (chunky.ReadDataChunk("PECO", kEconomyVersion).GetVersion() != kEconomyVersion)
    {
        throw fs::Chunky::Exception("PECO: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const int32_t race = in.ReadInt32();
    // kUnknownRace is the largest valid value and means that the player had no race yet.
    if (race < 0 || race > ModSetup::kUnknownRace)
    {
        throw fs::Chunky::Exception("PECO: a race id out of range");
    }
    std::vector<uint32_t> entities = ReadSavedIDs(chunky, "owned entities", true);
    std::array<ResourceAmount, 5> amounts;
    std::array<PopulationPair, 4> pairs;
    for (ResourceAmount& amount : amounts)
    {
        for (size_t i = 0; i < ResourceAmount::kKinds; ++i)
        {
            amount[i] = in.ReadFloat();
            // An infinite or undefined amount would spread through each later sum and into the
            // checksum, so the load stops instead.
            if (!std::isfinite(amount[i]))
            {
                throw fs::Chunky::Exception("PECO: an amount that is not finite");
            }
        }
    }
    for (PopulationPair& pair : pairs)
    {
        pair.personnel = in.ReadInt32();
        pair.vehicle = in.ReadInt32();
    }
    chunky.PopChunk();
    // An entity the loaded world does not give this player is not listed.
    std::erase_if(entities,
                  [&](uint32_t id)
                  {
                      const Entity* entity =
                          world != nullptr ? world->GetEntityFromID(id) : nullptr;
                      return entity == nullptr || entity->GetOwnerID() != GetID();
                  });
    // ChooseRace is used here and not SetRace, which would add the starting resources and reset
    // the base cap. The queue has to exist before Load reaches the saved production queue.
    if (race != ModSetup::kUnknownRace)
    {
        ChooseRace(static_cast<uint8_t>(race));
        MakeProductionQueue();
    }
    RestoreEntities(std::move(entities));
    // The structured names are pointers into this player, so the loops below write straight to its
    // fields.
    const auto [amountFields, pairFields] = EconomyFields(*this);
    for (size_t i = 0; i < amounts.size(); ++i)
    {
        *amountFields[i] = amounts[i];
    }
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        *pairFields[i] = pairs[i];
    }
}

void ModPlayer::SaveRetreatProhibitions(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("RTRT", kRetreatProhibitionsVersion);
    WriteSavedIDs(chunky.GetAdapter(), m_retreatDisabledSquads);
    chunky.PopChunk();
}

namespace
{
constexpr uint32_t kNoBuildMarkersVersion = 1;
constexpr uint32_t kNoBuildMarkerFloats = 12;
// One saved marker: 4 for the id, 4 for the kind, 48 for twelve floats and 4 for the object, 60
// bytes in all. It must follow any change to what SaveNoBuildMarkers writes.
constexpr uint32_t kNoBuildMarkerBytes = 4 + 4 + 4 * kNoBuildMarkerFloats + 4;

// The marker's numbers in their saved order: centre, radius, the two axes, the half sizes.
template <typename Marker>
auto MarkerFloats(Marker& m)
{
    // Save and load both walk this list, so their order cannot drift apart; the template gives
    // const pointers for saving and writable ones for loading.
    return std::array{&m.position.x, &m.position.y, &m.position.z, &m.radius,
                      &m.axisX.x,    &m.axisX.y,    &m.axisX.z,    &m.axisZ.x,
                      &m.axisZ.y,    &m.axisZ.z,    &m.halfWidth,  &m.halfLength};
}
}  // namespace

void ModPlayer::SaveNoBuildMarkers(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("NBMK", kNoBuildMarkersVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The count comes first so that Load can size its list before reading the markers.
    out.WriteUInt32(static_cast<uint32_t>(m_noBuildMarkers.size()));
    for (const ModNoBuildMarker& zone : m_noBuildMarkers)
    {
        out.WriteInt32(zone.marker.id);
        out.WriteInt32(static_cast<int32_t>(zone.marker.kind));
        for (const float* value : MarkerFloats(zone.marker))
        {
            out.WriteFloat(*value);
        }
        out.WriteUInt32(zone.associatedObject);
    }
    chunky.PopChunk();
}

void ModPlayer::LoadRetreatProhibitions(fs::Chunky& chunky)
{
    // Looks at the next chunk without consuming it, so a chunk of another name is left for the
    // reader that comes next.
    if (fs::Chunky::ChunkHeader next;
        !chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("RTRT"))
    {
        return;  // a save from before the prohibitions were kept
    }
    if (chunky.ReadDataChunk("RTRT", kRetreatProhibitionsVersion).GetVersion() !=
        kRetreatProhibitionsVersion)
    {
        throw fs::Chunky::Exception("RTRT: unknown version");
    }
    // A squad blueprint disabled twice stands twice.
    std::vector<uint32_t> squads = ReadSavedIDs(chunky, "retreat prohibitions", false);
    chunky.PopChunk();
    m_retreatDisabledSquads = std::move(squads);
}

void ModPlayer::LoadNoBuildMarkers(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    // A missing chunk means no markers, and the list is emptied to say so.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("NBMK"))
    {
        m_noBuildMarkers.clear();
        return;
    }
    if (chunky.ReadDataChunk("NBMK", kNoBuildMarkersVersion).GetVersion() != kNoBuildMarkersVersion)
    {
        throw fs::Chunky::Exception("NBMK: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kNoBuildMarkerBytes, "no-build markers");
    std::vector<ModNoBuildMarker> markers(count);
    for (ModNoBuildMarker& zone : markers)
    {
        zone.marker.id = in.ReadInt32();
        const int32_t kind = in.ReadInt32();
        // Checked as a number before the cast; this relies on None being the lowest kind and
        // Rectangle the highest.
        if (kind < ModLockoutMarker::None || kind > ModLockoutMarker::Rectangle)
        {
            throw fs::Chunky::Exception("NBMK: a marker of an unknown kind");
        }
        zone.marker.kind = static_cast<ModLockoutMarker::Kind>(kind);
        for (float* value : MarkerFloats(zone.marker))
        {
            *value = in.ReadFloat();
            if (!std::isfinite(*value))
            {
                throw fs::Chunky::Exception("NBMK: a marker that is not finite");
            }
        }
        zone.associatedObject = in.ReadUInt32();
    }
    chunky.PopChunk();
    // Replaced only once the whole chunk has been read, so an exception on the way leaves the old
    // markers untouched.
    m_noBuildMarkers = std::move(markers);
}

void ModPlayer::SaveRevealRequests(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("RVRQ", kRevealRequestsVersion);
    chunky.GetAdapter().WriteUInt8(m_revealRequestsEnabled ? 1 : 0);
    chunky.PopChunk();
}

void ModPlayer::LoadRevealRequests(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("RVRQ"))
    {
        // A save without the switch counts as enabled.
        m_revealRequestsEnabled = true;
        return;
    }
    if (chunky.ReadDataChunk("RVRQ", kRevealRequestsVersion).GetVersion() != kRevealRequestsVersion)
    {
        throw fs::Chunky::Exception("RVRQ: unknown version");
    }
    const uint8_t enabled = chunky.GetAdapter().ReadUInt8();
    // The byte is checked before it becomes a switch: a value such as 2 stops the load and is not
    // taken as on.
    if (enabled > 1)
    {
        throw fs::Chunky::Exception("RVRQ: a switch that is neither 0 nor 1");
    }
    chunky.PopChunk();
    m_revealRequestsEnabled = enabled == 1;
}

// Shows an entity to the player's whole team for a number of ticks. The neutral team sees nothing
// by request, and neither does a player whose requests are switched off.
void ModPlayer::RequestRevealEntity(const Entity* entity, int32_t ticks)
{
    const ModWorld* world = ModWorld::Instance();
    if (!m_revealRequestsEnabled || entity == nullptr || world == nullptr)
    {
        return;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const ModAlliance::TeamID team = alliance.GetGameTeamID(GetID());
    if (team == ModAlliance::TEAM_NEUTRAL)
    {
        return;
    }
    if (team == ModAlliance::kNoTeam)
    {
        // Without a team the loop below would match all other players without one, so just this
        // player's own fog is opened.
        m_fow.RevealEntity(entity, ticks);
        return;
    }
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        auto* other = dynamic_cast<ModPlayer*>(world->GetPlayerAt(i));
        // The player itself is found here too, being a member of its own team.
        if (other != nullptr && alliance.GetGameTeamID(other->GetID()) == team)
        {
            other->GetFOW().RevealEntity(entity, ticks);
        }
    }
}

void ModPlayer::RequestRevealSquad(const Squad* squad, int32_t ticks)
{
    const ModWorld* world = ModWorld::Instance();
    if (squad == nullptr || world == nullptr)
    {
        return;
    }
    for (uint32_t id : squad->GetMemberIDs())
    {
        // Goes member by member; a member missing from the world arrives as null and is passed
        // over there. The switch for requests is tested there as well.
        RequestRevealEntity(world->GetEntityFromID(id), ticks);
    }
}

// Writes ability states, initial recharges, construction recharges, pending squad counts and the
// abilities themselves. LoadAbilityAndBuildState must read them in this order.
void ModPlayer::SaveAbilityAndBuildState(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("PLST", kAbilityAndBuildStateVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // One layout for all pair lists: a count, then a blueprint reference and a number for each
    // entry.
    auto writePairs = [&out](const std::vector<std::pair<const PropertyBagGroup*, int32_t>>& pairs)
    {
        out.WriteUInt32(static_cast<uint32_t>(pairs.size()));
        for (const auto& [group, value] : pairs)
        {
            WriteSavedGroupRef(out, group);
            out.WriteInt32(value);
        }
    };
    writePairs(m_abilityStates);
    // The player's initial recharges: the blueprint, its count and whether an ability of it
    // runs (the abilities themselves follow at the end).
    const auto& initial = m_abilities.GetInitialRecharges();
    out.WriteUInt32(static_cast<uint32_t>(initial.size()));
    for (const InitialRecharge& entry : initial)
    {
        WriteSavedGroupRef(out, entry.blueprint);
        out.WriteInt32(entry.count);
        // This flag keeps the layout of the list; on loading it is read and dropped, since the
        // abilities follow in full.
        out.WriteBool(m_abilities.GetAbilityStatus(entry.blueprint) == AbilityContainer::kActive);
    }
    // A recharge that ran out (waiting to be removed in the next tick) is not saved.
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> recharges;
    for (const auto& timer : m_constructionRecharges.GetTimers())
    {
        if (timer.second > 0)
        {
            recharges.push_back(timer);
        }
    }
    writePairs(recharges);
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> pending;
    for (const auto& [group, count] : m_squadAvailability.GetPendingCounts())
    {
        // Saved as a signed number to share the pair layout, which is why loading has to turn
        // negative ones away.
        pending.emplace_back(group, static_cast<int32_t>(count));
    }
    writePairs(pending);
    m_abilities.WriteState(out);
    m_abilities.WriteAbilities(chunky);
    chunky.PopChunk();
}

void ModPlayer::LoadAbilityAndBuildState(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("PLST"))
    {
        return;  // a save from before this state was kept
    }
    const uint32_t version =
        chunky.ReadDataChunk("PLST", kAbilityAndBuildStateVersion).GetVersion();
    // Versions 1 to 3 are read; the branches below handle what differs between them.
    if (version < 1 || version > kAbilityAndBuildStateVersion)
    {
        throw fs::Chunky::Exception("PLST: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // A blueprint the database no longer has is left out.
    auto readPairs = [&chunky, &in](const char* what)
    {
        std::vector<std::pair<const PropertyBagGroup*, int32_t>> pairs;
        // Each entry takes a blueprint reference and 4 bytes, and that size goes along with the
        // count.
        const uint32_t count = chunky.ReadCount(kGroupRefBytes + 4, what);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Reference and number are both read before the null test, so an entry left out does
            // not shift the ones after it.
            const PropertyBagGroup* group = ReadSavedGroupRef(in);
            const int32_t value = in.ReadInt32();
            if (group != nullptr)
            {
                pairs.emplace_back(group, value);
            }
        }
        return pairs;
    };
    auto states = readPairs("ability states");
    AbilityContainer abilities;
    // An entry here is a reference, 4 bytes of count and 1 byte of flag, hence the 5.
    const uint32_t count = chunky.ReadCount(kGroupRefBytes + 5, "player abilities");
    for (uint32_t i = 0; i < count; ++i)
    {
        const PropertyBagGroup* group = ReadSavedGroupRef(in);
        const int32_t count = in.ReadInt32();
        in.ReadBool();  // whether it ran: the abilities follow at the end (version 3)
        if (group != nullptr && !abilities.AddInitialRecharge(group, count))
        {
            throw fs::Chunky::Exception("PLST: an ability saved twice");
        }
    }
    const auto recharges = readPairs("construction recharges");
    // Version 1 kept remaining counts, which follow from the limits and the squads: dropped.
    const auto limits = readPairs(version == 1 ? "squad limits" : "pending squads");
    std::vector<std::pair<const PropertyBagGroup*, uint32_t>> pending;
    for (const auto& [group, count] : limits)
    {
        if (version != 1)
        {
            // A negative count would become a huge one in the cast to unsigned.
            if (count < 0)
            {
                throw fs::Chunky::Exception("PLST: a negative pending squad count");
            }
            pending.emplace_back(group, static_cast<uint32_t>(count));
        }
    }
    // Version 3: the container's timers (with its initial recharges again) and abilities.
    AbilityContainer timers;
    // Older versions end before this part, so for them the initial recharges gathered above have
    // to do.
    if (version >= 3)
    {
        timers.ReadState(chunky);
        m_abilities.ReadAbilities(chunky);
    }
    chunky.PopChunk();

    m_abilityStates.clear();
    for (const auto& [group, state] : states)
    {
        // Setting the states one by one applies the usual rules: a state of -1 is dropped and of
        // two for one ability the later stays.
        SetAbilityState(group, state);
    }
    // Takes the version 3 timers or, for older saves, the container built from the initial
    // recharges.
    m_abilities.TakeTimersFrom(version >= 3 ? timers : abilities);
    // Emptied first, since Start only adds the saved ones and timers from before the load would
    // otherwise run on.
    m_constructionRecharges.Clear();
    for (const auto& [group, ticks] : recharges)
    {
        m_constructionRecharges.Start(group, ticks);
    }
    m_squadAvailability.SetPendingCounts(std::move(pending));
}

// Saves the player's own modifiers, then the four groups of blueprint tables. The number of groups
// is not written, so it is fixed by the chunk's version.
void ModPlayer::SaveModifierTables(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("BPMD", kModifierTablesVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    m_playerModifiers.Save(chunky);
    for (const auto& tables : m_blueprintModifiers)
    {
        out.WriteUInt32(static_cast<uint32_t>(tables.size()));
        for (const auto& [blueprintID, table] : tables)
        {
            out.WriteUInt32(blueprintID);
            table.Save(chunky);
        }
    }
    chunky.PopChunk();
}

void ModPlayer::LoadModifierTables(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("BPMD"))
    {
        return;  // a save from before the tables were kept: none applied
    }
    if (chunky.ReadDataChunk("BPMD", kModifierTablesVersion).GetVersion() != kModifierTablesVersion)
    {
        throw fs::Chunky::Exception("BPMD: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is loaded into fresh containers and moved in at the end, so a broken save does
    // not leave half-replaced tables.
    ModifierContainer playerModifiers{PM_Count};
    playerModifiers.Load(chunky);
    std::array<std::map<uint32_t, ModifierContainer>, BM_Count> blueprintModifiers;
    for (size_t map = 0; map < BM_Count; ++map)
    {
        // A table holds at least its entry count and one count per entry.
        const uint32_t count =
            chunky.ReadCount(8 + 4 * static_cast<uint64_t>(kBlueprintModifierKinds[map]),
                             "blueprint modifier tables");
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t blueprintID = in.ReadUInt32();
            // The table gets the size of its kind before it loads, the same way
            // ApplyBlueprintModifier makes one.
            ModifierContainer table = MakeModifierEntries(kBlueprintModifierKinds[map]);
            table.Load(chunky);
            // A second table for the same blueprint is refused by emplace, and the load fails
            // instead of quietly keeping the first.
            if (!blueprintModifiers[map].emplace(blueprintID, std::move(table)).second)
            {
                throw fs::Chunky::Exception("BPMD: a blueprint's table saved twice");
            }
        }
    }
    chunky.PopChunk();
    m_playerModifiers = std::move(playerModifiers);
    m_blueprintModifiers = std::move(blueprintModifiers);
    DerivedValueCache::Invalidate();  // the tables' containers moved with their map's nodes
}

// Reads the chunks in the order Save writes them and bridges older saves: some chunks grew by
// version, others may be missing and are peeked at first. Objects of the world are noted by id
// where they can only be found later.
void ModPlayer::Load(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk("SIGP", 2000);
    Player::Load(chunky);  // older saves hold it outside the folder
    // The captured points follow the core player; older saves hold them after the reveal
    // requests, and the oldest not at all.
    bool pointsRead = LoadCapturedPoints(chunky);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();

    const uint32_t sipd = chunky.ReadDataChunk("SIPD", kPlayerDataVersion).GetVersion();
    // Older versions pass and are told apart below; a newer one cannot be understood and stops the
    // load.
    if (sipd > kPlayerDataVersion)
    {
        throw fs::Chunky::Exception("SIPD: unknown version");
    }
    m_sparseGridPlanes = in.ReadInt32();
    m_pendingLockoutZones.clear();
    const uint32_t zones = chunky.ReadCount(8, "lock-out zones");
    for (uint32_t i = 0; i < zones; ++i)
    {
        const PropertyBagGroup* ability = nullptr;
        if (in.ReadInt32() != 0)
        {
            ability = ReadSavedGroupRef(in);
        }
        const int32_t markerId = in.ReadInt32();
        // The marker's shape is not known yet; InitFromGameSetup looks it up and adds the real
        // zone.
        m_pendingLockoutZones.push_back(PendingLockoutZone{ability, markerId});
    }
    // Older saves kept no cheat switches: a game saved then resumes with them off.
    bool instantBuild = false;
    bool bastionInvulnerable = false;
    if (sipd >= 2006)
    {
        const int32_t instant = in.ReadInt32();
        const int32_t bastion = in.ReadInt32();
        // Both numbers are read before either is judged, and anything but 0 or 1 counts as a
        // damaged save.
        if ((instant != 0 && instant != 1) || (bastion != 0 && bastion != 1))
        {
            throw fs::Chunky::Exception("SIPD: a cheat switch that is neither 0 nor 1");
        }
        instantBuild = instant == 1;
        bastionInvulnerable = bastion == 1;
    }
    chunky.PopChunk();
    m_instantBuild = instantBuild;
    m_bastionInvulnerable = bastionInvulnerable;

    const fs::Chunky::ChunkHeader vesk = chunky.ReadDataChunk("VESK", 2001);
    const uint32_t pairs = chunky.ReadCount(kGroupRefBytes + 4, "availability pairs");
    m_blueprintAvailability.clear();
    for (uint32_t i = 0; i < pairs; ++i)
    {
        const PropertyBagGroup* group = ReadSavedGroupRef(in);
        const int32_t value = in.ReadInt32();
        m_blueprintAvailability.emplace_back(group, value);
    }
    // Version 2000 ended after the blueprint pairs, so command and menu values stay as they are
    // for such a save.
    if (vesk.GetVersion() > 2000)
    {
        for (int32_t& value : m_commandAvailability)
        {
            value = in.ReadInt32();
        }
        const uint32_t menus = chunky.ReadCount(8, "menus");
        m_menuAvailability.clear();
        for (uint32_t i = 0; i < menus; ++i)
        {
            const int32_t menu = in.ReadInt32();
            m_menuAvailability[menu] = in.ReadInt32();
        }
    }
    chunky.PopChunk();

    const fs::Chunky::ChunkHeader uisp = chunky.ReadDataChunk("UISP", 2003);
    // Older versions held three floats in place of the focus entity. They are read and dropped to
    // bring the stream to the rally target.
    if (uisp.GetVersion() < 2003)
    {
        in.ReadFloat();
        in.ReadFloat();
        in.ReadFloat();
    }
    else
    {
        m_uiFocusEntity = in.ReadUInt32();
    }
    if (uisp.GetVersion() > 2000)
    {
        const int32_t kind = in.ReadInt32();
        if (kind == Target::TK_Entity)
        {
            // The object itself is looked up in InitFromGameSetup. A position, by contrast, needs
            // nothing else and is set at once.
            m_pendingRallyEntity = in.ReadUInt32();
        }
        else if (kind == Target::TK_Squad)
        {
            m_pendingRallySquad = in.ReadUInt32();
        }
        else if (kind == Target::TK_Invalid || kind == Target::TK_Position)
        {
            Math::Vector3f position;
            position.x = in.ReadFloat();
            position.y = in.ReadFloat();
            position.z = in.ReadFloat();
            GetRallyTarget().SetPosition(position);
        }
    }
    chunky.PopChunk();

    LoadModifierTables(chunky);
    LoadAbilityAndBuildState(chunky);
    m_simVars.Load(chunky);
    // Saves from before the player's slot items were kept end here.
    if (NextIsFolderChunk(chunky, "SLTC"))
    {
        m_slotItems.Load(chunky);
    }
    if (NextIsDataChunk(chunky, "CNPL"))
    {
        m_constructionPlans->Load(chunky);
    }
    if (NextIsDataChunk(chunky, "SPOS"))
    {
        if (chunky.ReadDataChunk("SPOS", 1).GetVersion() != 1)
        {
            throw fs::Chunky::Exception("SPOS: unknown version");
        }
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const int32_t has = in.ReadInt32();
        Math::Vector3f position;
        position.x = in.ReadFloat();
        position.y = in.ReadFloat();
        position.z = in.ReadFloat();
        // All four values are read before the flag is checked, and the fields change only after
        // the chunk is closed.
        if (has != 0 && has != 1)
        {
            throw fs::Chunky::Exception("SPOS: a flag that is neither 0 nor 1");
        }
        chunky.PopChunk();
        m_hasStartingPosition = has == 1;
        m_startingPosition = position;
    }
    LoadRetreatProhibitions(chunky);
    LoadNoBuildMarkers(chunky);
    // Saves from before the fog of war's sources were kept end here.
    if (NextIsDataChunk(chunky, "PFOW"))
    {
        m_fow.Load(chunky);
    }
    LoadRevealRequests(chunky);
    // The second place is tried only when the first had no points, so a list already read is not
    // replaced.
    pointsRead = pointsRead || LoadCapturedPoints(chunky);
    if (!pointsRead)
    {
        ClearCapturedPoints();  // a save from before the players kept their points
    }
    LoadSharedHolds(chunky);
    // Has to come before the production queue below: it sets the race and with it makes the queue
    // that is loaded into.
    LoadEconomy(chunky);
    // Saves from before the player's queued upgrades were kept end here, and those from before
    // its completed upgrades were kept after the queue.
    UpgradeContainer::Saved upgrades;
    if (NextIsDataChunk(chunky, "UPGQ"))
    {
        UpgradeContainer::ReadQueue(chunky, upgrades);
    }
    if (NextIsDataChunk(chunky, "UPGC"))
    {
        UpgradeContainer::ReadCompleted(chunky, upgrades);
    }
    // Called even when neither chunk was there; the empty record then restores a player without
    // queued or completed upgrades.
    m_upgrades->Restore(upgrades);
    // The player's production queue, saved while the player had a race ("PRDQ" in older
    // saves); a save from before it was kept ends here and leaves the queue empty.
    if (NextIsFolderChunk(chunky, "PQUE") || NextIsFolderChunk(chunky, "PRDQ"))
    {
        // A queue exists here only if one was made for a race, so saved entries without one mean
        // the save contradicts itself.
        if (m_productionQueue == nullptr)
        {
            throw fs::Chunky::Exception("PQUE: a production queue for a player without a race");
        }
        m_productionQueue->Load(chunky);
        m_productionQueue->ResolveLoadedItems();
    }
    chunky.PopChunk();
}

// Adds the player's state to the checksum the machines compare. The basic entries go in at normal
// and high level, the detailed ones at high only, and other levels stop after the core player.
// Order and types of the entries must be the same on all machines.
void ModPlayer::GetSyncToken(CRCBlock& block) const
{
    // Each key is looked up in the dictionary once and then kept in a static, as this runs for
    // every player again and again.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_resources = key("Resources");
    static const Dictionary::Key s_resource = key("Resource");
    static const Dictionary::Key s_population = key("Population");
    static const Dictionary::Key s_current = key("CurrentPopulation");
    static const Dictionary::Key s_max = key("MaxPopulation");
    static const Dictionary::Key s_health = key("m_difficultyHealthMultiplier");
    static const Dictionary::Key s_fow = key("Player FOW CRC");
    static const Dictionary::Key s_aiBonus = key("AIBonus");
    static const Dictionary::Key s_captured = key("CapturedPoints");
    // In the order of BlueprintModifierMap, because the loop at the end uses the same index for
    // names and tables.
    static const std::array<Dictionary::Key, 4> s_modifiers{
        key("Entity Modifiers"), key("Squad Modifiers"), key("Upgrade Modifiers"),
        key("Ability Modifiers")};

    Player::GetSyncToken(block);
    const ModWorld* world = ModWorld::Instance();
    const int32_t level = world != nullptr ? world->SyncCheckingLevel() : 0;
    if (level != SimManager::SCL_Normal && level != SimManager::SCL_High)
    {
        return;
    }
    // The basic entries.
    PushCRCSection(block, s_resources);
    // These are the values in force, so members of a team that shares resources all enter the
    // team's stock.
    const ResourceAmount resources = GetResources();
    for (const float value :
         {resources.requisition, resources.power, resources.popcap, resources.grakka})
    {
        AddCRCValue(block, s_resource, value);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_population);
    const PopulationPair current = GetCurrentPopulation();
    const PopulationPair max = GetMaxPopulation();
    AddCRCValues(block, CRCField{s_current, current.personnel}, CRCField{s_max, max.personnel},
                 CRCField{s_current, current.vehicle}, CRCField{s_max, max.vehicle});
    PopCRCSection(block);
    AddCRCValue(block, s_health, m_difficultyHealthMultiplier);
    // The section is opened and closed with nothing in it, so only its name takes part.
    PushCRCSection(block, s_fow);
    PopCRCSection(block);
    if (level != SimManager::SCL_High)
    {
        return;
    }
    // The detailed entries.
    m_constructionPlans->GetSyncToken(block);
    AddCRCValues(block, CRCField{s_aiBonus, m_aiBonusLevel},
                 CRCField{s_captured, CountCapturedPoints()});
    PushCRCSection(block, s_fow);
    PopCRCSection(block);
    static const Dictionary::Key s_id = key("ID");
    for (size_t map = 0; map < BM_Count; ++map)
    {
        PushCRCSection(block, s_modifiers[map]);
        // The tables lie in a map ordered by blueprint id, so they are added in the same order
        // whatever order they were made in.
        for (const auto& [blueprintID, table] : m_blueprintModifiers[map])
        {
            AddCRCValue(block, s_id, blueprintID);
            table.GetSyncToken(block);
        }
        PopCRCSection(block);
    }
    m_simVars.AddToSyncToken(block);
}

// Prohibitions add up: a blueprint disabled twice needs two calls of EnableRetreat before its
// squads may retreat again.
void ModPlayer::DisableRetreat(uint32_t squadBlueprintID)
{
    m_retreatDisabledSquads.push_back(squadBlueprintID);
}

void ModPlayer::EnableRetreat(uint32_t squadBlueprintID)
{
    // Takes out one entry only, and an id that is not listed changes nothing.
    auto at =
        std::find(m_retreatDisabledSquads.begin(), m_retreatDisabledSquads.end(), squadBlueprintID);
    if (at != m_retreatDisabledSquads.end())
    {
        m_retreatDisabledSquads.erase(at);
    }
}

bool ModPlayer::IsRetreatAllowed(uint32_t squadBlueprintID) const
{
    // Retreat is allowed as long as not a single entry of the blueprint is left.
    return std::find(m_retreatDisabledSquads.begin(), m_retreatDisabledSquads.end(),
                     squadBlueprintID) == m_retreatDisabledSquads.end();
}
