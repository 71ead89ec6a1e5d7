// The counting rules of the match statistics: what each observer call and game event changes
// in the players' entries, the start, the per-step update and the game-over pass.

#include <algorithm>
#include <limits>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attributionext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"

namespace
{
// The family of unit types whose "vehicle" and "infantry" the log looks up.
constexpr int32_t kUnitClassFamily = 1;
// Stored as both coordinates of an ability use whose caster resolves to neither an entity nor a
// squad, so that it can't be mistaken for a use at the map origin.
constexpr float kNoPosition = std::numeric_limits<float>::max();

// Id 0 and a missing world both give null, so event handlers can pass ids on unchecked but have to
// test the result.
const Entity* EntityOf(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

const Squad* SquadOf(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
}

// The id is checked before the world is asked, so an invalid player id, such as the one passed for
// downed entities, ends up as null.
const Player* PlayerOf(uint32_t id)
{
    return g_World != nullptr && Player::IsValidID(id) ? g_World->GetPlayerFromID(id) : nullptr;
}

bool HasStructureExt(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr &&
           QueryStructureExtInfo(*entity.GetBlueprint()) != nullptr;
}

// A missing blueprint, or one with neither posture nor structure data.
bool CountsAsVehicle(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint == nullptr || (QueryPostureExtInfo(*blueprint) == nullptr &&
                                    QueryStructureExtInfo(*blueprint) == nullptr);
}

bool IsStructureKind(const Entity& entity)
{
    return IsPlacedStructureBlueprint(entity.GetBlueprint());
}

bool IsHQ(const Entity& entity)
{
    const TypeExtInfo* type =
        entity.GetBlueprint() != nullptr ? QueryTypeExtInfo(*entity.GetBlueprint()) : nullptr;
    return type != nullptr && type->IsHQ();
}

// The squad's members hold a hero.
bool HoldsHero(const Squad& squad)
{
    return std::any_of(squad.GetMemberIDs().begin(), squad.GetMemberIDs().end(),
                       [](uint32_t id) { return IsHeroEntity(EntityOf(id)); });
}

int32_t GameType()
{
    // Without a setup the type is 0, which matches no mode mask, so both the campaign and the
    // survival rules stay off.
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

bool IsCampaign()
{
    return (GameType() & StatLoggingInternal::kCampaignGameTypes) != 0;
}

Math::Vector2f PositionOf(const Entity& entity)
{
    return entity.GetPosition2D();
}

Math::Vector2f PositionOf(const Squad& squad)
{
    // The ground plane is x and z. The z value travels in the y member of the 2D vector, which is
    // why the records below are filled from at.x and at.y.
    const Math::Vector3f at = GetSquadPosition(squad);
    return {at.x, at.z};
}

// The world's result flag: some player of the match has won.
bool ResultFlag(const World& world)
{
    for (size_t p = 0; p < world.GetPlayerCount(); ++p)
    {
        const Player* player = world.GetPlayerAt(p);
        if (player != nullptr && player->HasPlayerWon())
        {
            return true;
        }
    }
    return false;
}

int32_t ExploredPercent(const Player* player)
{
    // The cast gives null for an absent player as well as for one of another type, and both report
    // 0 percent explored.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer != nullptr ? modPlayer->GetFOW().GetExploredPercent() : 0;
}
}  // namespace

// ---- lifecycle ----

void StatLoggingInternal::Start(World& world, bool freshStart)
{
    state = SL_Recording;
    // The type indexes have to be known before CreateEntry runs, because EntityProduced classifies
    // the starting entities with them.
    vehicleTypeIndex = FindFamilyTypeIndex(kUnitClassFamily, "vehicle");
    infantryTypeIndex = FindFamilyTypeIndex(kUnitClassFamily, "infantry");
    if (freshStart)
    {
        // A fresh start builds the entries from the players' current holdings. Otherwise the
        // entries are left as they are and the log just attaches itself to the players, so nothing
        // is counted a second time.
        endKind = 1;
        startTick = 0;
        players.reserve(world.GetPlayerCount());
        kills.reserve(1000);
        activeRecords.reserve(21);
        for (size_t p = 0; p < world.GetPlayerCount(); ++p)
        {
            if (auto* player = dynamic_cast<ModPlayer*>(world.GetPlayerAt(p)))
            {
                CreateEntry(*player);
            }
        }
    }
    else
    {
        for (size_t p = 0; p < world.GetPlayerCount(); ++p)
        {
            if (auto* player = dynamic_cast<ModPlayer*>(world.GetPlayerAt(p)))
            {
                Observe(*player);
            }
        }
    }
    // The test on m_events keeps a repeated start from registering the log twice, which would
    // count events double. The pointer is kept so that Detach can tell whether the same event
    // system is still there.
    if (GameEventSys* events = GameEventSys::Instance(); events != nullptr && m_events == nullptr)
    {
        events->AddListener(this);
        m_events = events;
    }
}

void StatLoggingInternal::CreateEntry(ModPlayer& player)
{
    players.emplace_back();
    PlayerStatsEntry& entry = players.back();
    // The id has to be set before the loops below, since OnEntityAdded and OnSquadAdded look the
    // entry up by player id instead of receiving it.
    entry.playerId = player.GetID();
    entry.SetName(player.GetName().GetText());
    // Outcome 0 marks a player whose result is still open. OnGameOver and Eliminate fill in a
    // result just for entries that still hold 0.
    entry.outcome = 0;
    // An AI bonus level of -1 marks a player that is not computer controlled.
    entry.isComputer = player.GetAIBonusLevel() != -1 ? 1 : 0;
    entry.samples.reserve(7200 / kSamplingInterval);
    for (const uint32_t id : player.GetEntities())
    {
        if (Entity* entity = g_World->GetEntityFromID(id))
        {
            // What the player owns at the start is fed through the same handler that later reports
            // additions, so the ownership counts and peaks begin at the right level.
            // EntityProduced then adds the production side.
            OnEntityAdded(player, *entity);
            const Squad* squad = SquadOf(entity->GetSquadID());
            EntityProduced(players.back(), *entity, IsVehicleSquad(squad));
        }
    }
    for (const uint32_t id : player.GetSquads())
    {
        if (Squad* squad = g_World->GetSquadFromID(id))
        {
            // Present at the start: produced, its members counted with the entities above.
            OnSquadAdded(player, *squad);
            SquadProduced(players.back(), *squad, false);
        }
    }
    // Observing begins after the loops, which have already called the handlers by hand for the
    // starting entities and squads.
    Observe(player);
}

void StatLoggingInternal::Observe(ModPlayer& player)
{
    // The id is stored beside the pointer so that Detach can ask the world for the player again
    // and compare addresses before it uses the pointer.
    const std::pair<uint32_t, ModPlayer*> observed{player.GetID(), &player};
    if (std::find(m_observed.begin(), m_observed.end(), observed) == m_observed.end())
    {
        player.AddObserver(this);
        m_observed.push_back(observed);
    }
}

void StatLoggingInternal::Update(const World& world)
{
    if (state == SL_Created)
    {
        return;
    }
    const uint32_t ticks = world.GetTick() - startTick;
    // The handlers stamp this value on their records, so their times are as of the last update.
    // The unsigned division drops the remainder: at 8 ticks a second, 100 ticks would give 12
    // seconds.
    elapsedSeconds = static_cast<int32_t>(ticks / static_cast<uint32_t>(world.GetTickRate()));
    // Campaign games take no samples. Tick 0 passes the interval test, so an update on the
    // starting tick takes a first sample.
    if (IsCampaign() || ticks % kSamplingInterval != 0)
    {
        return;
    }
    for (PlayerStatsEntry& entry : players)
    {
        const auto* player = dynamic_cast<const ModPlayer*>(PlayerOf(entry.playerId));
        if (player != nullptr)
        {
            entry.samples.push_back(
                {elapsedSeconds, player->GetResources(), player->GetLastIncome()});
        }
    }
}

void StatLoggingInternal::Stop()
{
    // Limited to the recording state, so a late stop can't overwrite SL_GameOver and let the
    // game-over pass run again.
    if (state == SL_Recording)
    {
        state = SL_Stopped;
    }
}

void StatLoggingInternal::OnGameOver(const World& world)
{
    // The pass runs once. A log that was stopped still gets through, because just the finished and
    // the not yet started states are turned away.
    if (state == SL_GameOver || state == SL_Created)
    {
        return;
    }
    state = SL_GameOver;
    const bool result = ResultFlag(world);
    const uint32_t ticks = world.GetTick() - startTick;
    // No winner gives 2. With a winner the length of the match decides: 899 ticks give 3, 900
    // ticks give 4.
    endKind = !result ? 2 : (ticks < 900 ? 3 : 4);
    if (IsCampaign())
    {
        for (PlayerStatsEntry& entry : players)
        {
            // In a campaign each open entry is closed. Without a winner it gets 2, which Eliminate
            // then keeps; with a winner Eliminate finds it still at 0 and sets 4.
            if (entry.outcome == 0)
            {
                if (!result)
                {
                    entry.outcome = 2;
                }
                Eliminate(entry, PlayerOf(entry.playerId), 0);
            }
        }
    }
    else if (const ModGameInterface* game = ModGameInterface::Instance())
    {
        // Outside the campaign this pass touches just the local player's entry, and only when
        // nobody won. Other results come from the win, lose and player-killed events.
        const Player* local = game->GetLocalPlayer();
        PlayerStatsEntry* entry = local != nullptr ? FindPlayerEntry(local->GetID()) : nullptr;
        if (entry != nullptr && entry->outcome == 0 && !result)
        {
            entry->outcome = 2;
        }
    }
    // Leaves the game-event listeners and the players.
    Detach();
}

void StatLoggingInternal::Detach()
{
    // The stored pointer is compared with the current instance before it is used, as the event
    // system may have been replaced since Start. Game over arrives through OnGameEvent, so this
    // removal can happen while that event is being delivered.
    if (m_events != nullptr && GameEventSys::Instance() == m_events && m_events->HasListener(this))
    {
        m_events->RemoveListener(this);
    }
    m_events = nullptr;
    // The players may have gone with their world already.
    for (const auto& [id, player] : m_observed)
    {
        if (g_World != nullptr && g_World->GetPlayerFromID(id) == player)
        {
            player->RemoveObserver(this);
        }
    }
    // With the list empty and m_events null, a second call does nothing, and a later Start can
    // attach the log again.
    m_observed.clear();
}

void StatLoggingInternal::Eliminate(PlayerStatsEntry& entry, const Player* player, int32_t time)
{
    // The explored percentage is read from the player at this moment, so it describes the map as
    // known at elimination and not at the end of the match.
    entry.mapExploredPercent = ExploredPercent(player);
    entry.eliminationTime = time;
    // An outcome set earlier wins. The player-killed event picks its own value before calling
    // here, so the 4 serves entries nobody has decided yet.
    if (entry.outcome == 0)
    {
        entry.outcome = 4;
    }
}

// ---- observer rules ----

void StatLoggingInternal::OnEntityAdded(ModPlayer& player, Entity& entity)
{
    PlayerStatsEntry* entry = FindPlayerEntry(player.GetID());
    if (entry == nullptr)
    {
        return;
    }
    // An entity with structure data counts as a structure even if it also has a combat extension.
    // OnEntityRemoved has to choose the same branch, or the two running counts would drift apart.
    if (HasStructureExt(entity))
    {
        ++entry->structuresOwned;
        if (IsHQ(entity))
        {
            entry->hqOwned = true;
        }
    }
    else if (CombatExt::Of(entity) != nullptr)
    {
        ++entry->combatEntities;
        entry->peakCombatEntities = std::max(entry->peakCombatEntities, entry->combatEntities);
    }
    // Tested apart from the branches above, so a power-producing structure adds to both
    // structuresOwned and generatorsGained.
    if (IsPowerProducer(&entity))
    {
        ++entry->generatorsGained;
    }
}

void StatLoggingInternal::OnEntityRemoved(ModPlayer& player, Entity& entity)
{
    PlayerStatsEntry* entry = FindPlayerEntry(player.GetID());
    if (entry == nullptr)
    {
        return;
    }
    if (HasStructureExt(entity))
    {
        --entry->structuresOwned;
        if (IsHQ(entity))
        {
            entry->hqOwned = false;
        }
    }
    else if (CombatExt::Of(entity) != nullptr)
    {
        --entry->combatEntities;
    }
    if (IsPowerProducer(&entity))
    {
        // Gains are not taken back on a loss. The two totals grow separately and the resource
        // score uses their difference: 3 gained and 1 lost are worth (3 - 1) * 8 = 16 points.
        ++entry->generatorsLost;
    }
}

void StatLoggingInternal::OnSquadAdded(ModPlayer& player, Squad& squad)
{
    PlayerStatsEntry* entry = FindPlayerEntry(player.GetID());
    if (entry == nullptr)
    {
        return;
    }
    // There are just two classes here: a squad that is not a vehicle squad counts as infantry,
    // whatever its members are.
    if (IsVehicleSquad(&squad))
    {
        ++entry->vehicleSquads;
        entry->peakVehicleSquads = std::max(entry->peakVehicleSquads, entry->vehicleSquads);
    }
    else
    {
        ++entry->infantrySquads;
        entry->peakInfantrySquads = std::max(entry->peakInfantrySquads, entry->infantrySquads);
    }
    if (UnitStatsEntry* unit = FindUnitEntry(player.GetID(), squad.GetBlueprint()))
    {
        // The per-blueprint count of living squads has its own peak, which follows the highest
        // number alive at the same time and not the number produced.
        ++unit->alive;
        unit->peakAlive = std::max(unit->peakAlive, unit->alive);
        // A first-seen time of 0 stands for not yet seen.
        if (unit->firstSeenTime == 0)
        {
            unit->firstSeenTime = elapsedSeconds;
        }
    }
}

void StatLoggingInternal::OnSquadRemoved(ModPlayer& player, Squad& squad)
{
    if (UnitStatsEntry* unit = FindUnitEntry(player.GetID(), squad.GetBlueprint()))
    {
        --unit->alive;
    }
    PlayerStatsEntry* entry = FindPlayerEntry(player.GetID());
    if (entry != nullptr && squad.GetMemberCount() > 0)
    {
        // The conditional yields the chosen field itself, not a copy, so the decrement changes the
        // entry. The squad class has to come out as it did in OnSquadAdded for the counts to
        // balance.
        --(IsVehicleSquad(&squad) ? entry->vehicleSquads : entry->infantrySquads);
    }
}

void StatLoggingInternal::OnResourcesChanged(ModPlayer& player, float requisition, float power,
                                             float popcap, float grakka, int kind)
{
    PlayerStatsEntry* entry = FindPlayerEntry(player.GetID());
    if (entry == nullptr)
    {
        return;
    }
    const ResourceAmount amounts{requisition, power, popcap, grakka};
    // Kind 2 adds to what was gathered. Kind 3 takes the amounts off the spent total, so 200 spent
    // followed by a kind 3 change of 50 leaves 150. Other kinds change neither total.
    if (kind == 2)
    {
        entry->resourcesGathered += amounts;
    }
    else if (kind == 3)
    {
        entry->resourcesSpent -= amounts;
    }
    // The peak is taken from what the player holds now, not from the change, and is refreshed for
    // all kinds.
    entry->peakResources = Max(entry->peakResources, player.GetResources());
}

void StatLoggingInternal::OnResourcesSpent(ModPlayer& player, float requisition, float power,
                                           float popcap, float grakka)
{
    if (PlayerStatsEntry* entry = FindPlayerEntry(player.GetID()))
    {
        // The counterpart of the kind 3 branch in OnResourcesChanged: this call raises the spent
        // total and that branch lowers it.
        entry->resourcesSpent += ResourceAmount{requisition, power, popcap, grakka};
    }
}

// ---- production, construction, kills ----

void StatLoggingInternal::EntityProduced(PlayerStatsEntry& entry, const Entity& entity,
                                         bool inVehicleSquad)
{
    // An entity falls into one of four cases: a vehicle in a vehicle squad, a structure, a vehicle
    // type outside a vehicle squad, or anything else. The order of the tests matters, because an
    // entity can carry several unit types.
    const bool vehicleFamily = EntityHasUnitTypeIndex(&entity, vehicleTypeIndex);
    if (vehicleFamily && inVehicleSquad)
    {
        ++entry.vehiclesProduced;
        ++entry.entitiesProduced;
        return;
    }
    // Structures are handed to Constructed and stay out of entitiesProduced. A vehicle type
    // outside a vehicle squad that is no structure adds nothing at all.
    if (IsStructureKind(entity) || vehicleFamily)
    {
        if (IsStructureKind(entity))
        {
            Constructed(entry, entity);
        }
        return;
    }
    if (EntityHasUnitTypeIndex(&entity, infantryTypeIndex))
    {
        ++entry.infantryProduced;
    }
    // Reached by units that are neither vehicles nor structures. They count as entities even
    // without the infantry type, so entitiesProduced can exceed the sum of vehicles and infantry.
    ++entry.entitiesProduced;
}

void StatLoggingInternal::SquadProduced(PlayerStatsEntry& entry, const Squad& squad,
                                        bool countMembers)
{
    const bool vehicleSquad = IsVehicleSquad(&squad);
    for (const uint32_t id : squad.GetMemberIDs())
    {
        // CreateEntry passes false because it has already sent the player's entities through
        // EntityProduced; counting them here again would double them. A squad finished during the
        // match passes true.
        const Entity* member = countMembers ? EntityOf(id) : nullptr;
        if (member != nullptr)
        {
            EntityProduced(entry, *member, vehicleSquad);
        }
    }
    ++(vehicleSquad ? entry.vehicleSquadsProduced : entry.infantrySquadsProduced);
    const uint32_t playerId = entry.playerId;
    if (UnitStatsEntry* unit = FindUnitEntry(playerId, squad.GetBlueprint()))
    {
        ++unit->produced;
    }
    // The cost comes from the squad's blueprint and not from its members, so it is added whether
    // or not they are counted. Squads present at the start are included, and economyScore takes a
    // share of this total.
    entry.productionCost += GetSquadLoadoutCost(squad.GetBlueprint(), nullptr, PlayerOf(playerId));
    ++entry.squadsProduced;
}

void StatLoggingInternal::Constructed(PlayerStatsEntry& entry, const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (blueprint == nullptr)
    {
        return;
    }
    // A blueprint without construction data adds neither a built structure nor a cost, but its use
    // is still noted below.
    if (QueryConstructionExtInfo(*blueprint) != nullptr)
    {
        // The cost is added outside this test, so something constructed that is no placed
        // structure raises constructionCost without raising structuresBuilt.
        if (IsPlacedStructureBlueprint(blueprint))
        {
            ++entry.structuresBuilt;
        }
        entry.constructionCost +=
            GetEntityBlueprintTotalCost(*blueprint, 1, PlayerOf(entry.playerId));
    }
    UseBlueprint(entry.playerId, blueprint);
}

// Notes one use of a blueprint and returns its entry, or null if none was found. A first use at
// second 40 and another at second 90 leave firstUseTime at 40 and uses at 2.
BlueprintUseEntry* StatLoggingInternal::UseBlueprint(uint32_t playerId,
                                                     const PropertyBagGroup* blueprint)
{
    BlueprintUseEntry* use = FindBlueprintUse(playerId, blueprint);
    if (use != nullptr)
    {
        if (use->firstUseTime == 0)
        {
            use->firstUseTime = elapsedSeconds;
        }
        ++use->uses;
    }
    return use;
}

void StatLoggingInternal::OnUpgrade(const UpgradeGameEvent& event)
{
    // The player is derived from the upgrade's owner, which can be an entity, a squad or a player,
    // and not from the event's player field.
    const Player* player = event.owner.GetOwningPlayer();
    PlayerStatsEntry* entry = player != nullptr ? FindPlayerEntry(player->GetID()) : nullptr;
    if (entry == nullptr)
    {
        return;
    }
    const uint32_t playerId = entry->playerId;
    const UpgradeBag* bag = GetUpgradeBagOrNull(event.upgrade);
    // The price is asked for this particular owner. Without upgrade data the cost is a default
    // amount, and the upgrade is still counted.
    const ResourceAmount cost = bag != nullptr && event.upgrade != nullptr
                                    ? bag->GetCostForOwner(event.upgrade->GetID(), event.owner)
                                    : ResourceAmount{};
    // The position and squad id keep their zeros for a player upgrade, which has no place on the
    // map, and also when the owning entity or squad can't be resolved.
    Math::Vector2f at{};
    uint32_t squadId = 0;
    switch (event.owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
            ++entry->entityUpgrades;
            entry->entityUpgradeCost += cost;
            if (const Entity* owner = event.owner.GetEntity())
            {
                at = PositionOf(*owner);
            }
            break;
        case OwnerPointer::OP_Squad:
            ++entry->squadUpgrades;
            entry->squadUpgradeCost += cost;
            if (const Squad* owner = event.owner.GetSquad())
            {
                at = PositionOf(*owner);
                squadId = owner->GetID();
                // Upgrades of a squad are the ones that also show in the per-blueprint statistics;
                // those of entities and players appear just in the player's totals.
                if (UnitStatsEntry* unit = FindUnitEntry(playerId, owner->GetBlueprint()))
                {
                    ++unit->upgraded;
                }
            }
            break;
        case OwnerPointer::OP_Player:
            ++entry->playerUpgrades;
            entry->playerUpgradeCost += cost;
            break;
        default:
            break;
    }
    UseBlueprint(playerId, event.upgrade);
    // The record is written for all owner kinds, including one the switch doesn't know, which
    // raises none of the upgrade counters.
    events.push_back(
        {static_cast<float>(elapsedSeconds), playerId, 0, event.upgrade, at.x, at.y, squadId});
    if (bag != nullptr && bag->multiplayerUsage == UpgradeBag::MU_Wargear)
    {
        // The lookup at the top succeeded for this id, which is why the result is used here
        // without a null test.
        ++FindPlayerEntry(playerId)->wargearPurchased;
    }
}

void StatLoggingInternal::OnAbility(PlayerStatsEntry& entry, const AbilityExecutedEvent& event)
{
    ++entry.abilitiesUsed;
    const PropertyBagGroup* blueprint = event.blueprint;
    // An event may carry just the ability's id. The blueprint is then looked up from it, since the
    // use entry is keyed by blueprint.
    if (blueprint == nullptr && g_World != nullptr)
    {
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        blueprint = groups != nullptr ? groups->GetGroup(BGT_Ability, event.abilityID) : nullptr;
    }
    BlueprintUseEntry* use = FindBlueprintUse(entry.playerId, blueprint);
    if (use == nullptr)
    {
        return;
    }
    // Done here and not through UseBlueprint, which would add one use each time. The count below
    // depends on the ability's activation.
    if (use->firstUseTime == 0)
    {
        use->firstUseTime = elapsedSeconds;
    }
    const AbilityBag* bag = blueprint != nullptr ? Query<AbilityBag>(*blueprint) : nullptr;
    // Abilities with a non-zero activation count each use and keep its place and time. For others,
    // or without ability data, uses stays at 1 and no position is kept: three such events leave
    // uses at 1 while abilitiesUsed rises by 3.
    if (bag != nullptr && bag->activation != 0)
    {
        Math::Vector2f at{kNoPosition, kNoPosition};
        // The entity is tried before the squad. If neither is there, the position keeps the
        // kNoPosition marker, but the use is still stored.
        if (const Entity* caster = event.user.GetEntity())
        {
            at = PositionOf(*caster);
        }
        else if (const Squad* squad = event.user.GetSquad())
        {
            at = PositionOf(*squad);
        }
        use->positions.push_back({at.x, at.y, elapsedSeconds});
        ++use->uses;
    }
    else
    {
        use->uses = 1;
    }
}

void StatLoggingInternal::OnKill(const GameEventSys::Event& event, uint32_t victimId,
                                 uint32_t killerId, uint32_t killerPlayerId)
{
    static_cast<void>(event);
    // The victim's entity supplies the owner, squad, class and cost, so nothing is counted once
    // its id no longer resolves. Downed entities come through here as well as killed ones, and
    // both raise the same counters.
    const Entity* victim = EntityOf(victimId);
    if (victim == nullptr)
    {
        return;
    }
    const Entity* killer = EntityOf(killerId);
    // A killer whose kills are attributed credits the entity or player it names.
    const EntityController* controller = killer != nullptr ? killer->GetController() : nullptr;
    const auto* attribution =
        controller != nullptr
            ? ExtensionCast<const AttributionExt*>(controller->QI(EXTID_Attribution))
            : nullptr;
    // Entity and player are replaced independently. If just an entity is named, the reported
    // player id stays and still comes before that entity's owner; if just a player is named, the
    // original killer entity still gets the per-unit credit.
    if (attribution != nullptr && attribution->GetAttributeKills())
    {
        if (attribution->GetAttributee() != nullptr)
        {
            killer = attribution->GetAttributee();
        }
        if (Player::IsValidID(attribution->GetAttributedPlayerID()))
        {
            killerPlayerId = attribution->GetAttributedPlayerID();
        }
    }
    const uint32_t victimOwner = victim->GetOwnerID();
    const Player* victimPlayer = PlayerOf(victimOwner);
    const Player* killerPlayer = PlayerOf(killerPlayerId);
    // The reported player comes first and the killer's owner is the fallback. Downed entities
    // arrive with an invalid player id, so they depend on this step unless attribution named a
    // player.
    if (killerPlayer == nullptr && killer != nullptr)
    {
        killerPlayer = PlayerOf(killer->GetOwnerID());
    }
    if (victimPlayer != nullptr)
    {
        // The record is added before the team test, so the loss of a player's entity to its own
        // side is in the kill list even though no counter changes. Victims without a player get no
        // record.
        AddKillRecord(*victim, 255, killer, nullptr);
    }
    // Kills within a team, including a player's own units, end here. If either side has no player
    // the test doesn't apply, so destroying something unowned still earns credit.
    if (victimPlayer != nullptr && killerPlayer != nullptr &&
        GetPlayerTeamID(victimPlayer) == GetPlayerTeamID(killerPlayer))
    {
        return;
    }
    const uint32_t killerOwner = killerPlayer != nullptr ? killerPlayer->GetID() : 0;
    const Squad* victimSquad = SquadOf(victim->GetSquadID());
    // The event can find the victim still listed in its squad or already taken out. Both an empty
    // squad and one holding just the victim mean that the squad is lost; two remaining members
    // mean that it is not.
    const bool lastMember =
        victimSquad != nullptr &&
        (victimSquad->GetMemberCount() == 0 ||
         (victimSquad->GetMemberCount() == 1 && victimSquad->GetMemberIDs()[0] == victimId));
    if (lastMember && victimPlayer != nullptr)
    {
        if (UnitStatsEntry* unit = FindUnitEntry(victimOwner, victimSquad->GetBlueprint()))
        {
            ++unit->squadsLost;
        }
        if (PlayerStatsEntry* entry = FindPlayerEntry(victimOwner))
        {
            ++entry->squadsLost;
        }
    }
    enum Kind
    {
        K_Vehicle,
        K_Structure,
        K_Hero,
        K_Infantry
    };
    // The first match wins. A vehicle needs both the entity test and a vehicle squad; structures
    // are tested before heroes, and whatever is left counts as infantry.
    const Kind kind = CountsAsVehicle(*victim) && IsVehicleSquad(victimSquad) ? K_Vehicle
                      : IsStructureKind(*victim)                              ? K_Structure
                      : IsHeroEntity(victim)                                  ? K_Hero
                                                                              : K_Infantry;
    // Kills made by structures are left out of the per-blueprint statistics. The killing player's
    // own totals further down still receive them.
    if (killer != nullptr && !IsStructureKind(*killer) && killerPlayer != nullptr)
    {
        const Squad* killerSquad = SquadOf(killer->GetSquadID());
        // Kills are filed under the squad's blueprint, so all its members share one entry. A
        // killer without a squad is filed under its own blueprint.
        const PropertyBagGroup* unitBlueprint =
            killerSquad != nullptr ? killerSquad->GetBlueprint() : killer->GetBlueprint();
        if (UnitStatsEntry* unit = FindUnitEntry(killerOwner, unitBlueprint))
        {
            ++unit->kills;
            // There is no hero counter per blueprint, so a hero kill goes to infantryKills here,
            // while the player's entry counts it in heroesKilled.
            ++(kind == K_Vehicle     ? unit->vehicleKills
               : kind == K_Structure ? unit->structureKills
                                     : unit->infantryKills);
        }
    }
    // Either entry may be null without the other: a victim nobody owns leaves just the killer to
    // credit, and a death without a killing player leaves just the loss.
    PlayerStatsEntry* killerEntry =
        killerPlayer != nullptr ? FindPlayerEntry(killerOwner) : nullptr;
    PlayerStatsEntry* victimEntry =
        victimPlayer != nullptr ? FindPlayerEntry(victimOwner) : nullptr;
    // Taking the field as a member pointer keeps the null test in one place, so each case below
    // can name both sides without checking them.
    const auto count = [](PlayerStatsEntry* entry, int32_t PlayerStatsEntry::*field)
    {
        if (entry != nullptr)
        {
            ++(entry->*field);
        }
    };
    switch (kind)
    {
        case K_Vehicle:
            count(killerEntry, &PlayerStatsEntry::vehiclesKilled);
            count(victimEntry, &PlayerStatsEntry::vehiclesLost);
            break;
        case K_Structure:
            count(killerEntry, &PlayerStatsEntry::structuresKilled);
            count(victimEntry, &PlayerStatsEntry::structuresLost);
            break;
        case K_Hero:
            count(killerEntry, &PlayerStatsEntry::heroesKilled);
            count(victimEntry, &PlayerStatsEntry::heroesLost);
            break;
        case K_Infantry:
            count(killerEntry, &PlayerStatsEntry::infantryKilled);
            count(victimEntry, &PlayerStatsEntry::infantryLost);
            break;
    }
    const CostExtInfo* cost =
        victim->GetBlueprint() != nullptr ? QueryCostExtInfo(*victim->GetBlueprint()) : nullptr;
    // The same amount is booked as a loss for one side and as a kill for the other. Without cost
    // data both get a default amount, and the kill is still counted.
    const ResourceAmount victimCost =
        cost != nullptr ? cost->GetCostForEntity(*victim) : ResourceAmount{};
    if (victimEntry != nullptr)
    {
        victimEntry->lossCost += victimCost;
    }
    if (killerEntry != nullptr)
    {
        killerEntry->killCost += victimCost;
        ++killerEntry->kills;
        if ((GameType() & kSurvivalGameTypes) != 0 && g_World != nullptr)
        {
            // Streaks are measured in ticks since the start, not in seconds, to match the unit of
            // the tuning value they are compared with.
            const int32_t ticks = static_cast<int32_t>(g_World->GetTick() - startTick);
            const float window =
                BlueprintAccess::Instance().GetTuningValue("bastion", "multi_kill_max_ticks", 0.0f);
            // With a window of 40, kills at ticks 100, 130 and 200 give streaks of 1, 2 and 1, and
            // the best stays 2. A gap of exactly 40 would still continue the streak. The best is
            // raised just when a streak continues, so isolated kills leave it alone.
            if (static_cast<float>(ticks - killerEntry->lastKillTime) > window)
            {
                killerEntry->killStreak = 1;
            }
            else
            {
                ++killerEntry->killStreak;
                killerEntry->bestKillStreak =
                    std::max(killerEntry->bestKillStreak, killerEntry->killStreak);
            }
            // Updated on both paths, so the window runs from the previous kill and not from the
            // start of the streak; a long streak can last far beyond one window.
            killerEntry->lastKillTime = ticks;
        }
    }
}

void StatLoggingInternal::OnRevived(const EntityGameEvent& event)
{
    const Entity* revived = EntityOf(event.entityID);
    const Entity* healer = EntityOf(event.value);
    // The event's value can name either an entity or a squad. It is tried as an entity first,
    // whose squad is then used; if no entity has that id, the value itself is taken as a squad id.
    const Squad* squad = SquadOf(healer != nullptr ? healer->GetSquadID() : event.value);
    // A revival counts when a hero is brought back by a squad that holds a hero and belongs to a
    // different player. Reviving one's own hero earns nothing.
    if (revived == nullptr || squad == nullptr || !IsHeroEntity(revived) ||
        revived->GetOwnerID() == squad->GetOwnerID() || !HoldsHero(*squad))
    {
        return;
    }
    if (PlayerStatsEntry* entry = FindPlayerEntry(squad->GetOwnerID()))
    {
        ++entry->matesRevived;
    }
}

void StatLoggingInternal::OnTargeted(uint32_t sourceId, uint32_t targetId)
{
    const Entity* source = EntityOf(sourceId);
    const Entity* target = EntityOf(targetId);
    const Squad* sourceSquad = source != nullptr ? SquadOf(source->GetSquadID()) : nullptr;
    // The source needs a squad, because the per-blueprint entry is found through the squad's
    // blueprint, and its owner needs a statistics entry.
    if (sourceSquad == nullptr || target == nullptr ||
        FindPlayerEntry(source->GetOwnerID()) == nullptr)
    {
        return;
    }
    const uint32_t owner = source->GetOwnerID();
    UnitStatsEntry* unit = FindUnitEntry(owner, sourceSquad->GetBlueprint());
    PlayerStatsEntry& entry = *FindPlayerEntry(owner);
    const Squad* targetSquad = SquadOf(target->GetSquadID());
    // A target outside any squad goes to the plain target counters, and the squad counters below
    // are skipped.
    if (targetSquad == nullptr)
    {
        ++entry.targetEvents;
        ++unit->targetEvents;
        return;
    }
    const SquadController* controller = targetSquad->GetController();
    const auto* behaviour =
        controller != nullptr
            ? ExtensionCast<const SquadCombatBehaviourExt*>(controller->QI(SEXTID_CombatBehaviour))
            : nullptr;
    // The player's entry splits squad targets by whether the suppression state is 1; a squad
    // without the behaviour extension falls into the ordinary group. The per-blueprint entry has
    // one counter for both.
    ++(behaviour != nullptr && behaviour->GetSuppressionState() == 1
           ? entry.targetSpecialSquadEvents
           : entry.targetSquadEvents);
    ++unit->targetSquadEvents;
}

// ---- game events ----

void StatLoggingInternal::OnGameEvent(const GameEventSys::Event& event)
{
    // Handled ahead of the state test below, so that a log stopped earlier still gets its
    // game-over pass.
    if (event.code == GameEventSys::GE_GameOver)
    {
        if (g_World != nullptr)
        {
            OnGameOver(*g_World);
        }
        return;
    }
    if (state != SL_Recording || g_World == nullptr)
    {
        return;
    }
    // Null when the event names no player or that player has no entry. Not all events need an
    // owner, so the cases that do test it themselves.
    PlayerStatsEntry* owner =
        event.player != nullptr ? FindPlayerEntry(event.player->GetID()) : nullptr;
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
            // The events are told apart by code and then cast to the type that carries the data.
            // If the object is of another type the cast gives null and the event is ignored.
            if (const auto* killed = dynamic_cast<const EntityKilledGameEvent*>(&event))
            {
                OnKill(event, killed->entityID, killed->killerID, killed->killerPlayerID);
            }
            return;
        case GameEventSys::GE_EntityUnconscious:
            if (const auto* downed = dynamic_cast<const EntityGameEvent*>(&event))
            {
                // This event has no killing player, so an invalid id is passed and OnKill works
                // the player out from the killer entity.
                OnKill(event, downed->entityID, downed->value, Player::InvalidID);
            }
            return;
        case GameEventSys::GE_BuildSquadComplete:
            if (const auto* built = dynamic_cast<const ObjectsGameEvent*>(&event))
            {
                const Squad* squad = SquadOf(built->secondID);
                if (squad != nullptr && owner != nullptr)
                {
                    // Members are counted here, unlike at the start of the match, because nothing
                    // else reports them as produced.
                    SquadProduced(*owner, *squad, true);
                    const Math::Vector2f at = PositionOf(*squad);
                    events.push_back({static_cast<float>(elapsedSeconds), squad->GetOwnerID(), 0,
                                      squad->GetBlueprint(), at.x, at.y, squad->GetID()});
                }
            }
            return;
        case GameEventSys::GE_ConstructionComplete:
            if (const auto* built = dynamic_cast<const ConstructionGameEvent*>(&event))
            {
                const Entity* structure = EntityOf(built->structureID);
                if (structure != nullptr && owner != nullptr)
                {
                    Constructed(*owner, *structure);
                    const Math::Vector2f at = PositionOf(*structure);
                    // The last field is the squad id, which is 0 for a structure.
                    events.push_back({static_cast<float>(elapsedSeconds), owner->playerId, 0,
                                      structure->GetBlueprint(), at.x, at.y, 0});
                }
            }
            return;
        case GameEventSys::GE_UpgradeComplete:
            if (const auto* bought = dynamic_cast<const UpgradeGameEvent*>(&event))
            {
                OnUpgrade(*bought);
            }
            return;
        case GameEventSys::GE_StrategicPointChanged:
            if (const auto* point = dynamic_cast<const StrategicPointGameEvent*>(&event);
                point != nullptr && owner != nullptr)
            {
                // Kinds 0 and 3 feed the territory score; 2 and 4 are just counted. With a team
                // value of 40, 5 points seized and 3 lost, the score is 20 + 50 - 6 = 64.
                switch (point->kind)
                {
                    case 0:
                        ++owner->pointsSeized;
                        break;
                    case 2:
                        ++owner->pointsChange2;
                        break;
                    case 3:
                        ++owner->pointsLost;
                        break;
                    case 4:
                        ++owner->pointsChange4;
                        break;
                    default:
                        break;
                }
            }
            return;
        case GameEventSys::GE_AbilityExecuted:
            if (const auto* ability = dynamic_cast<const AbilityExecutedEvent*>(&event);
                ability != nullptr && owner != nullptr)
            {
                OnAbility(*owner, *ability);
            }
            return;
        case GameEventSys::GE_SquadProduction:
            // The event reports several production notices, and just the completed reinforcement
            // is counted.
            if (const auto* production = dynamic_cast<const SquadProductionEvent*>(&event);
                production != nullptr && owner != nullptr &&
                production->notice == SquadProductionEvent::SP_ReinforceCompleted)
            {
                ++owner->reinforcements;
                const Squad* squad = SquadOf(production->squadID);
                const SquadController* controller =
                    squad != nullptr ? squad->GetController() : nullptr;
                const auto* queue = controller != nullptr
                                        ? ExtensionCast<const SquadProductionQueueExt*>(
                                              controller->QI(SEXTID_ProductionQueue))
                                        : nullptr;
                // The price is read from the item at the front of the queue, so it depends on the
                // completed reinforcement still being there when the event arrives. With an empty
                // queue the reinforcement is counted without a cost.
                if (queue != nullptr && !queue->GetQueued().empty() &&
                    queue->GetQueued().front().item != nullptr)
                {
                    const ProductionQueueEntry& item = queue->GetQueued().front();
                    owner->reinforcementCost += item.item->GetCost(item.owner);
                }
                if (UnitStatsEntry* unit = FindUnitEntry(
                        owner->playerId, squad != nullptr ? squad->GetBlueprint() : nullptr))
                {
                    ++unit->reinforced;
                }
            }
            return;
        case GameEventSys::GE_SquadLevelUp:
            if (const auto* level = dynamic_cast<const LevelingGameEvent*>(&event);
                level != nullptr && owner != nullptr)
            {
                const Squad* squad = SquadOf(level->objectID);
                // Level changes of squads without a hero are ignored. The new level replaces the
                // old one and is not added up; each level is worth 20 points in the combat score.
                if (squad != nullptr && HoldsHero(*squad))
                {
                    owner->heroLevel = static_cast<int32_t>(level->level);
                }
            }
            return;
        case GameEventSys::GE_EntityAttacked:
            if (const auto* attack = dynamic_cast<const EntityAttackedGameEvent*>(&event))
            {
                const Entity* attacker = EntityOf(attack->attackerID);
                const Entity* target = EntityOf(attack->targetID);
                const auto* world = dynamic_cast<const ModWorld*>(g_World);
                // A time of 0 stands for no contact yet, so once a later second is stored, further
                // attacks are skipped before the relationship is queried. Attacks between players
                // who are not enemies leave it unset.
                if (attacker != nullptr && target != nullptr && world != nullptr &&
                    firstEnemyContactTime == 0 &&
                    world->QueryRelationship(PlayerOf(attacker->GetOwnerID()),
                                             PlayerOf(target->GetOwnerID()), World::REL_Enemy))
                {
                    firstEnemyContactTime = elapsedSeconds;
                }
            }
            return;
        case GameEventSys::GE_PlayerKilled:
            if (owner != nullptr)
            {
                const int32_t reason = event.player->GetKillType();
                // Translates the player's kill type into an outcome: 3 stays 3, 4 becomes 2, 5
                // becomes 1, 6 becomes 5, and all others become 4. It replaces any outcome set
                // before.
                owner->outcome = reason == 3   ? 3
                                 : reason == 4 ? 2
                                 : reason == 5 ? 1
                                 : reason == 6 ? 5
                                               : 4;
                // The outcome is already non-zero, so this call adds just the explored percentage
                // and the elimination time.
                Eliminate(*owner, event.player, elapsedSeconds);
            }
            return;
        case GameEventSys::GE_PlayerCheat:
            cheatsUsed = true;
            return;
        case GameEventSys::GE_EntityRevived:
            if (const auto* revived = dynamic_cast<const EntityGameEvent*>(&event))
            {
                OnRevived(*revived);
            }
            return;
        case GameEventSys::GE_EntityCrushed:
            if (const auto* crushed = dynamic_cast<const EntityGameEvent*>(&event))
            {
                OnTargeted(crushed->value, crushed->entityID);
            }
            return;
        case GameEventSys::GE_PlayerDonation:
            if (const auto* donation = dynamic_cast<const PlayerDonationEvent*>(&event))
            {
                // The donor is taken from the event's own field and not from its player, so the
                // gift is booked to the giving side.
                PlayerStatsEntry* donor = donation->donor != nullptr
                                              ? FindPlayerEntry(donation->donor->GetID())
                                              : nullptr;
                if (donor != nullptr)
                {
                    donor->resourcesDonated += donation->gift;
                }
            }
            return;
        case GameEventSys::GE_PlayerWin:
            if (owner != nullptr)
            {
                // Overwrites an earlier outcome, as the lose event does, so the last of these
                // events to arrive decides.
                owner->outcome = 6;
            }
            return;
        case GameEventSys::GE_PlayerLose:
            if (owner != nullptr)
            {
                owner->outcome = 4;
            }
            return;
        case GameEventSys::GE_WargearDropped:
            if (const auto* dropped = dynamic_cast<const ObjectsGameEvent*>(&event))
            {
                const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
                const PropertyBagGroup* wargear =
                    groups != nullptr ? groups->GetGroup(BGT_Wargear, dropped->firstID) : nullptr;
                const Wargear* bag = wargear != nullptr ? Query<Wargear>(*wargear) : nullptr;
                // Wargear of kind 4 and ids without wargear data are left out. The list is not
                // checked for duplicates, so an item dropped twice appears twice.
                if (bag != nullptr && bag->kind != 4)
                {
                    droppedWargear.push_back(wargear);
                }
            }
            return;
        case GameEventSys::GE_SurvivalWave:
            if (const auto* wave = dynamic_cast<const SurvivalWaveGameEvent*>(&event))
            {
                for (PlayerStatsEntry& entry : players)
                {
                    // The wave applies to all players alike. Taking the maximum keeps a repeated
                    // or lower wave number from setting the record back.
                    entry.bastionWave = std::max(entry.bastionWave, wave->wave);
                    // The flawless wave stops rising once the player has lost a hero, and downed
                    // heroes count as lost too. With the first loss after the event for wave 5, it
                    // stays at 5 while bastionWave goes on.
                    if (entry.heroesLost == 0)
                    {
                        entry.bastionFlawlessWave = std::max(entry.bastionFlawlessWave, wave->wave);
                    }
                }
                MarkActive(static_cast<uintptr_t>(wave->wave));
            }
            return;
        case GameEventSys::GE_SurvivalScore:
            if (const auto* score = dynamic_cast<const SurvivalScoreGameEvent*>(&event))
            {
                for (PlayerStatsEntry& entry : players)
                {
                    // All players receive the same reported score, and a lower one arriving later
                    // doesn't replace the best so far.
                    entry.bastionScore = LargerBastionScore(entry.bastionScore, score->score);
                }
            }
            return;
        case GameEventSys::GE_SurvivalFinalWave:
            for (PlayerStatsEntry& entry : players)
            {
                // Once set, the flawless mark stays, even if a hero is lost before a second
                // final-wave event.
                entry.finalWaveFlawless = entry.finalWaveFlawless || entry.heroesLost == 0;
                entry.finalWaveCompleted = true;
            }
            return;
        default:
            return;
    }
}
