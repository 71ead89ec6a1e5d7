/*
 * Maps game events to the cues shown for them, with one creator function for each table row.
 * InstallEventCueFactories registers the creators with the manager under their row numbers. A
 * creator usually casts the event to the concrete type that carries its data, looks the subject up
 * in the world by id, and copies ids and a position into the new cue. A null result means the
 * event makes no cue. The creators keep nothing between calls, so what they decide depends on
 * their arguments, the blueprint data and the current game setup.
 */
#include "game/gamemodui/eventcues/eventcuefactories.h"

#include <memory>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemodui/eventcues/cueevents.h"
#include "game/gamemodui/eventcues/uicueconstruction.h"
#include "game/gamemodui/eventcues/uicuenotice.h"
#include "game/gamemodui/eventcues/uicueplayer.h"
#include "game/gamemodui/eventcues/uicuestrategicpoint.h"
#include "game/gamemodui/eventcues/uicueupgrade.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/moduiinterface.h"

namespace
{
using CuePtr = std::unique_ptr<UIEventCue>;
using Event = GameEventSys::Event;

// Rows of the table (the manager's order).
enum Row : size_t
{
    // These values are used directly as table indexes by SetFactory, so a row inserted or moved
    // here must be inserted or moved in the manager's table as well.
    kRowConstructionComplete = 0,
    kRowConstructionCancel,
    kRowSquadComplete,
    kRowUpgradeComplete,
    kRowUpgradeCancel,
    kRowUpgradeStarted,
    kRowAttacked,
    kRowInfoPoint,
    // The three strategic point rows share one creator, MakeStrategicPointCue, which tells its
    // cases apart by the event's kind and not by the row.
    kRowStrategicPointOwn,
    kRowStrategicPointAlly,
    kRowStrategicPointAny,
    kRowSitRep,
    kRowCamoDetected,
    kRowSquadPinned,
    kRowUnconscious,
    kRowUnconsciousAgain,
    kRowEntityKilled,
    kRowCasualtySquad,
    kRowSquadReinforced,
    kRowWargearAcquired,
    kRowDonation,
    kRowPingOfShame,
    kRowPingOfShameLocal,
    kRowPlayerDropped,
    kRowPlayerKilled,
    kRowPlayerConceded,
    kRowPlayerCheat,
    kRowHostMigrated,
    kRowTeammateAnswer,
    kRowAITakeOver,
    kRowAbilityExecuted,
    kRowCustomEvent,
};
// Stops the build when a row is added on one side only. It compares just the count, so two swapped
// rows would still pass.
static_assert(kRowCustomEvent + 1 == UIEventCueManager::kTableRows);

// The custom UI event subtype of a sniper's shot.
constexpr int32_t kCustomEventSniped = 2;
// The wargear kind that makes no cue when picked up.
constexpr int32_t kNoCueWargearKind = kWargearConsumable;

// Gives Player::InvalidID when there is no local player, so that callers can compare owner ids
// without a null test of their own.
uint32_t LocalID(const ModPlayer* localPlayer)
{
    return localPlayer != nullptr ? localPlayer->GetID() : Player::InvalidID;
}

// Compares ids, not pointers, because the two arguments have different static types. A missing
// player on either side gives false, so two nulls do not count as a match.
bool IsLocal(const Player* player, const ModPlayer* localPlayer)
{
    return player != nullptr && localPlayer != nullptr && player->GetID() == localPlayer->GetID();
}

// The simulation's objects by id; null when gone (the cue is then not made).
const Entity* FindEntity(const ModWorld* world, uint32_t id)
{
    // Id 0 stands for "no object" throughout these creators. It is turned into null here and is
    // not passed to the world.
    return world != nullptr && id != 0 ? world->GetEntityFromID(id) : nullptr;
}

const Squad* FindSquad(const ModWorld* world, uint32_t id)
{
    return world != nullptr && id != 0 ? world->GetSquadFromID(id) : nullptr;
}

// Where a squad stands: its leader, else its first member; false for an empty squad.
bool SquadPlace(const Squad& squad, Math::Vector3f& position)
{
    // On failure the position is left as the caller had it. MakeSquadCompleted uses the false
    // result to fall back on the building, and MakeAbilityExecuted uses it to drop the cue.
    const Entity* leader = GetSquadLeaderOrFirstEntity(squad);
    if (leader == nullptr)
    {
        return false;
    }
    position = leader->GetPosition();
    return true;
}

// Construction cues only for plain structures (or entities without construction data).
bool IsPlainStructure(const Entity& entity)
{
    // A missing blueprint is treated like missing construction data: both count as plain. The only
    // thing that disqualifies an entity is construction data with a placement type other than
    // PT_Structure.
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ConstructionExtInfo* construction =
        blueprint != nullptr ? QueryConstructionExtInfo(*blueprint) : nullptr;
    return construction == nullptr ||
           construction->placementType == ConstructionExtInfo::PT_Structure;
}

// Accepts two event forms, since construction can be reported by either. For an ObjectsGameEvent
// the second id wins and the first is the fallback: ids 40 and 57 look up 57, while ids 40 and 0
// look up 40. Any other event type gives null.
const Entity* ConstructedEntity(const ModWorld* world, const Event& event)
{
    if (const auto* construction = dynamic_cast<const ConstructionGameEvent*>(&event))
    {
        return FindEntity(world, construction->structureID);
    }
    if (const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&event))
    {
        return FindEntity(world, objects->secondID != 0 ? objects->secondID : objects->firstID);
    }
    return nullptr;
}

// The cue is given the id and position by value and not the entity pointer, so the position is the
// one the structure had when the event was handled.
CuePtr MakeConstructionCompleted(CueContext& context, const ModWorld* world, const ModPlayer*,
                                 const Event& event)
{
    const Entity* structure = ConstructedEntity(world, event);
    if (structure == nullptr || !IsPlainStructure(*structure))
    {
        return nullptr;
    }
    return std::make_unique<UICueConstructionCompleted>(structure->GetID(),
                                                        structure->GetPosition(), context, world);
}

// Applies the same lookup and filter as MakeConstructionCompleted, so a structure kind that is
// silent on completion is silent on cancelling too. The entity must still be found in the world
// when the event arrives.
CuePtr MakeConstructionCancel(CueContext& context, const ModWorld* world, const ModPlayer*,
                              const Event& event)
{
    const Entity* structure = ConstructedEntity(world, event);
    if (structure == nullptr || !IsPlainStructure(*structure))
    {
        return nullptr;
    }
    return std::make_unique<UICueConstructionCancel>(structure->GetID(), structure->GetPosition(),
                                                     context, world);
}

// The producer and the new squad.
CuePtr MakeSquadCompleted(CueContext& context, const ModWorld* world, const ModPlayer*,
                          const Event& event)
{
    const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&event);
    if (objects == nullptr)
    {
        return nullptr;
    }
    // The first id is the producer and the second the squad. Only the squad is required; a
    // producer that can't be found is passed to the cue as id 0.
    const Squad* squad = FindSquad(world, objects->secondID);
    const Entity* building = FindEntity(world, objects->firstID);
    if (squad == nullptr)
    {
        return nullptr;
    }
    Math::Vector3f position;
    // The squad's own place is tried first. The building's position is used only when the squad
    // has neither a leader nor a first member.
    if (!SquadPlace(*squad, position) && building != nullptr)
    {
        position = building->GetPosition();
    }
    return std::make_unique<UICueSquadCompleted>(
        squad->GetID(), building != nullptr ? building->GetID() : 0, position, context, world);
}

CuePtr MakeUpgradeComplete(CueContext& context, const ModWorld* world, const ModPlayer*,
                           const Event& event)
{
    // Events with the flag set, or without an upgrade blueprint, make no cue. The blueprint must
    // be tested here because it is dereferenced for the query below.
    const auto* upgrade = dynamic_cast<const UpgradeGameEvent*>(&event);
    if (upgrade == nullptr || upgrade->flag || upgrade->upgrade == nullptr)
    {
        return nullptr;
    }
    // Upgrades opt in through their data: without an UpgradeBag, or with uiEventCue off,
    // completion stays silent.
    const UpgradeBag* bag = Query<UpgradeBag>(*upgrade->upgrade);
    if (bag == nullptr || !bag->uiEventCue)
    {
        return nullptr;
    }
    // The owner's kind decides which id the cue carries. An entity owner gives its id and 0, a
    // squad owner gives 0 and its id, and a player owner gives 0 and 0. An entity or squad that
    // can no longer be found makes no cue.
    switch (upgrade->owner.GetKind())
    {
        case OwnerPointer::OP_Entity:
        {
            const Entity* entity = FindEntity(world, upgrade->owner.GetID());
            if (entity == nullptr)
            {
                return nullptr;
            }
            return std::make_unique<UICueUpgradeComplete>(entity->GetID(), 0, entity->GetPosition(),
                                                          context, world);
        }
        case OwnerPointer::OP_Squad:
        {
            const Squad* squad = FindSquad(world, upgrade->owner.GetID());
            if (squad == nullptr)
            {
                return nullptr;
            }
            Math::Vector3f position;
            SquadPlace(*squad, position);
            return std::make_unique<UICueUpgradeComplete>(0, squad->GetID(), position, context,
                                                          world);
        }
        case OwnerPointer::OP_Player:
            // A player-wide upgrade has no object to look up, so this case can't fail and passes a
            // default position.
            return std::make_unique<UICueUpgradeComplete>(0, 0, Math::Vector3f{}, context, world);
        default:
            return nullptr;
    }
}

// Reads nothing from the event, so this creator never rejects one: each call makes a cue.
CuePtr MakeUpgradeCancel(CueContext& context, const ModWorld* world, const ModPlayer*, const Event&)
{
    return std::make_unique<UICueUpgradeCancel>(context, world);
}

CuePtr MakeUpgradeStarted(CueContext& context, const ModWorld* world, const ModPlayer*,
                          const Event&)
{
    return std::make_unique<UICueUpgradeStarted>(context, world);
}

// Infantry when every member has posture or structure data, vehicles when one has neither;
// structures and squadless entities on their own.
int32_t AttackedCueType(const ModWorld* world, const Entity& entity, const Squad*& squad)
{
    // Cleared first because the structure case below returns before any lookup. The caller then
    // sees null and passes squad id 0.
    squad = nullptr;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // Tested before the squad, so an entity with construction data counts as a structure even if
    // it belongs to a squad.
    if (blueprint != nullptr && QueryConstructionExtInfo(*blueprint) != nullptr)
    {
        return UICuePlayerAttacked::kStructureCueType;
    }
    squad = FindSquad(world, entity.GetSquadID());
    if (squad == nullptr)
    {
        return UICuePlayerAttacked::kStructureCueType;
    }
    // One member with neither kind of data settles the answer. In a squad of three where two have
    // posture data and the third has neither, the third makes it a vehicle cue.
    for (uint32_t memberID : squad->GetMemberIDs())
    {
        const Entity* member = FindEntity(world, memberID);
        const PropertyBagGroup* memberBlueprint =
            member != nullptr ? member->GetBlueprint() : nullptr;
        // Members that are gone or have no blueprint don't vote. If no member can be judged, the
        // loop ends without a match and the result is infantry.
        if (memberBlueprint == nullptr)
        {
            continue;
        }
        if (QueryPostureExtInfo(*memberBlueprint) == nullptr &&
            QueryStructureExtInfo(*memberBlueprint) == nullptr)
        {
            return UICuePlayerAttacked::kVehicleCueType;
        }
    }
    return UICuePlayerAttacked::kInfantryCueType;
}

CuePtr MakePlayerAttacked(CueContext& context, const ModWorld* world, const ModPlayer* localPlayer,
                          const Event& event)
{
    const auto* attacked = dynamic_cast<const EntityAttackedGameEvent*>(&event);
    // One null test below covers both a wrong event type and a target that is gone.
    const Entity* target = attacked != nullptr ? FindEntity(world, attacked->targetID) : nullptr;
    if (target == nullptr)
    {
        return nullptr;
    }
    const Squad* squad = nullptr;
    // AttackedCueType also fills in squad, so it has to run before the squad id is read for the
    // cue.
    const int32_t cueType = AttackedCueType(world, *target, squad);
    // Attacks on other players' units are not filtered out here. The cue is told through a flag
    // whether the local player owns the target.
    return std::make_unique<UICuePlayerAttacked>(
        cueType, target->GetID(), squad != nullptr ? squad->GetID() : 0, target->GetPosition(),
        target->GetOwnerID() == LocalID(localPlayer), context, world);
}

// A plain event is accepted too and only loses its place: the cue is then made with a default
// position.
CuePtr MakeInfoPointActivated(CueContext& context, const ModWorld* world, const ModPlayer*,
                              const Event& event)
{
    const auto* placed = dynamic_cast<const PositionGameEvent*>(&event);
    return std::make_unique<UICueInfoPointActivated>(
        placed != nullptr ? placed->position : Math::Vector3f{}, context, world);
}

// Rows 8 to 10. Outside campaigns only the local player's own points make cues.
CuePtr MakeStrategicPointCue(CueContext& context, const ModWorld* world,
                             const ModPlayer* localPlayer, const Event& event)
{
    const auto* point = dynamic_cast<const StrategicPointGameEvent*>(&event);
    if (point == nullptr)
    {
        return nullptr;
    }
    // Read once and used twice: it lifts the local player test, so that in a campaign any player's
    // point event passes, and it is handed to the captured cue.
    const bool campaign = HUDQueries::IsSetupCampaignGame();
    if (!campaign && !IsLocal(event.player, localPlayer))
    {
        return nullptr;
    }
    const Entity* entity = FindEntity(world, point->pointID);
    if (entity == nullptr)
    {
        return nullptr;
    }
    // Kind 0 is a capture, 1 a point being reverted and 2 a point secured; other values make no
    // cue. The entity has already been found, so each case can use its position.
    switch (point->kind)
    {
        case 0:
            // Only a capture also demands that the point is alive and spawned. The reverting and
            // secured cues are made without that test.
            if (!entity->IsAliveAndSpawned())
            {
                return nullptr;
            }
            return std::make_unique<UICueStrategicPointCaptured>(
                point->pointID, entity->GetPosition(), context, world, campaign);
        case 1:
            // Reverting only while a squad of the other side takes the point away.
            if (point->squadID == 0)
            {
                return nullptr;
            }
            return std::make_unique<UICueStrategicPointReverting>(
                point->pointID, entity->GetPosition(), context, world);
        case 2:
            return std::make_unique<UICueStrategicPointSecured>(
                point->pointID, entity->GetPosition(), context, world);
        default:
            return nullptr;
    }
}

CuePtr MakeSitRep(CueContext& context, const ModWorld* world, const ModPlayer*, const Event& event)
{
    const auto* report = dynamic_cast<const SitRepGameEvent*>(&event);
    // The order matters: the world is tested before its objectives are read, and the report before
    // its objective id is used.
    if (report == nullptr || world == nullptr ||
        !world->GetObjectives().Exists(report->objectiveID))
    {
        return nullptr;
    }
    return std::make_unique<UICueSitRep>(report->objectiveID, context, world);
}

CuePtr MakeMineDetected(CueContext& context, const ModWorld* world, const ModPlayer*,
                        const Event& event)
{
    const auto* detected = dynamic_cast<const EntityGameEvent*>(&event);
    const Entity* mine = detected != nullptr ? FindEntity(world, detected->entityID) : nullptr;
    // The nulls are chained, so a blueprint that is present proves that the mine was found. The
    // return below relies on this when it dereferences mine. Detected entities without mine data
    // make no cue.
    const PropertyBagGroup* blueprint = mine != nullptr ? mine->GetBlueprint() : nullptr;
    if (blueprint == nullptr || QueryMineExtInfo(*blueprint) == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<UICueMineDetected>(mine->GetID(), mine->GetPosition(), context, world);
}

// Finds the squad of a SquadGameEvent and its place in one step for the creators below. An empty
// squad is still returned, with position left unchanged, so a null result means a wrong event type
// or a squad that is gone.
const Squad* EventSquad(const ModWorld* world, const Event& event, Math::Vector3f& position)
{
    const auto* squadEvent = dynamic_cast<const SquadGameEvent*>(&event);
    const Squad* squad = squadEvent != nullptr ? FindSquad(world, squadEvent->squadID) : nullptr;
    if (squad != nullptr)
    {
        SquadPlace(*squad, position);
    }
    return squad;
}

CuePtr MakeSquadPinned(CueContext& context, const ModWorld* world, const ModPlayer*,
                       const Event& event)
{
    Math::Vector3f position;
    const Squad* squad = EventSquad(world, event, position);
    if (squad == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<UICueSquadPinned>(squad->GetID(), position, context, world);
}

// Rows 14 to 16: a hero down or killed changes the commander's wargear buttons.
CuePtr RefreshWargearOnly(CueContext& context, const ModWorld*, const ModPlayer*, const Event&)
{
    // The hook call is this creator's whole effect, and the hook may be unset. Returning null
    // keeps a cue from being made for these rows.
    if (context.hooks.refreshCommanderWargear)
    {
        context.hooks.refreshCommanderWargear();
    }
    return nullptr;
}

CuePtr MakeCasualtySquadSpawned(CueContext& context, const ModWorld* world, const ModPlayer*,
                                const Event& event)
{
    Math::Vector3f position;
    const Squad* squad = EventSquad(world, event, position);
    if (squad == nullptr)
    {
        return nullptr;
    }
    // A squad without UI data still gets its cue, only with a default name.
    const SquadUIExtInfo* ui = GetSquadUIExtInfoOrNull(squad->GetBlueprint());
    return std::make_unique<UICueCasualtySquadSpawned>(
        squad->GetID(), ui != nullptr ? ui->ui.screenName : LocString(), position, context, world);
}

CuePtr MakeSquadReinforced(CueContext& context, const ModWorld* world, const ModPlayer*,
                           const Event& event)
{
    const auto* production = dynamic_cast<const SquadProductionEvent*>(&event);
    // The same event type carries other production notices as well, so the notice must be checked
    // and not just the type.
    if (production == nullptr || production->notice != SquadProductionEvent::SP_ReinforceCompleted)
    {
        return nullptr;
    }
    const Squad* squad = FindSquad(world, production->squadID);
    if (squad == nullptr)
    {
        return nullptr;
    }
    Math::Vector3f position;
    SquadPlace(*squad, position);
    return std::make_unique<UICueSquadReinforced>(squad->GetID(), position, context, world);
}

// The wargear item picked up and the drop it came from.
CuePtr MakeWargearAcquired(CueContext& context, const ModWorld* world, const ModPlayer* localPlayer,
                           const Event& event)
{
    const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&event);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // ObjectsGameEvent is shared with the construction and squad creators, where its ids mean
    // other things. The code is therefore checked as well as the type before the ids are read as
    // wargear and drop.
    if (objects == nullptr || event.code != GameEventSys::GE_WargearAcquired ||
        !IsLocal(event.player, localPlayer) || groups == nullptr)
    {
        return nullptr;
    }
    // The first id names a blueprint in the wargear group, not an object in the world, so it is
    // resolved through the group manager.
    const PropertyBagGroup* group = groups->GetGroup(BGT_Wargear, objects->firstID);
    const Wargear* wargear = group != nullptr ? Query<Wargear>(*group) : nullptr;
    if (wargear == nullptr || wargear->kind == kNoCueWargearKind)
    {
        return nullptr;
    }
    // The drop is optional: if it has already gone, the cue is still made, with a default
    // position.
    const Entity* drop = FindEntity(world, objects->secondID);
    return std::make_unique<UICueWargearAcquired>(
        wargear->name, wargear->iconName, drop != nullptr ? drop->GetPosition() : Math::Vector3f{},
        context, world);
}

CuePtr MakeReceivedDonation(CueContext& context, const ModWorld* world,
                            const ModPlayer* localPlayer, const Event& event)
{
    const auto* donation = dynamic_cast<const PlayerDonationEvent*>(&event);
    if (donation == nullptr)
    {
        return nullptr;
    }
    // Both sides of a donation get a cue, and the flag tells them apart. If player 1 gives to
    // player 2, received is true where player 2 is local and false where player 1 is local; with
    // player 3 local there is no cue.
    const bool received = IsLocal(donation->player, localPlayer);
    if (!received && !IsLocal(donation->donor, localPlayer))
    {
        return nullptr;
    }
    return std::make_unique<UICueReceivedDonation>(donation->donor, donation->player,
                                                   donation->gift, received, context, world);
}

// Serves the rows whose cue needs only the event's player. Cue must have a constructor taking the
// player, the context and the world, in that order. The player is passed on untested, so a null
// reaches the constructor.
template <class Cue>
CuePtr MakeNamedCue(CueContext& context, const ModWorld* world, const ModPlayer*,
                    const Event& event)
{
    return std::make_unique<Cue>(event.player, context, world);
}

CuePtr MakePingOfShameLocal(CueContext& context, const ModWorld* world, const ModPlayer*,
                            const Event&)
{
    return std::make_unique<UICuePlayerPingOfShameLocal>(context, world);
}

// A plain event has no reason: an ordinary drop.
CuePtr MakePlayerDropped(CueContext& context, const ModWorld* world, const ModPlayer*,
                         const Event& event)
{
    // A failed cast is not a rejection here, unlike in most creators: the cue is made with reason
    // 0.
    const auto* dropped = dynamic_cast<const PlayerDroppedGameEvent*>(&event);
    return std::make_unique<UICuePlayerDropped>(
        event.player, dropped != nullptr ? dropped->reason : 0, context, world);
}

CuePtr MakeTeammateAnswer(CueContext& context, const ModWorld* world, const ModPlayer*,
                          const Event& event)
{
    // The answer exists only in the derived event, so a plain event of the same code has nothing
    // to show and is turned away.
    const auto* answer = dynamic_cast<const TeammateAnswerGameEvent*>(&event);
    if (answer == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<UICueTeammateAnswerToConcede>(event.player, answer->agreed, context,
                                                          world);
}

// Prefers the blueprint the event already carries and looks it up by ability id only when there is
// none. It returns null if the group manager is missing.
const PropertyBagGroup* AbilityBlueprint(const AbilityExecutedEvent& event)
{
    if (event.blueprint != nullptr)
    {
        return event.blueprint;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr ? groups->GetGroup(BGT_Ability, event.abilityID) : nullptr;
}

CuePtr MakeAbilityExecuted(CueContext& context, const ModWorld* world, const ModPlayer*,
                           const Event& event)
{
    const auto* executed = dynamic_cast<const AbilityExecutedEvent*>(&event);
    const PropertyBagGroup* blueprint = executed != nullptr ? AbilityBlueprint(*executed) : nullptr;
    const AbilityBag* ability = blueprint != nullptr ? Query<AbilityBag>(*blueprint) : nullptr;
    // Only abilities with a super type make a cue. A non-null ability also proves that the cast
    // succeeded, which the reads through executed below depend on.
    if (ability == nullptr || !ability->hasSuperType)
    {
        return nullptr;
    }
    // Starts from the event's own position, which stands for any target kind other than entity or
    // squad. Those two replace it with the place where the target is now.
    Math::Vector3f position{executed->position[0], executed->position[1], executed->position[2]};
    uint32_t targetEntity = 0;
    if (executed->targetKind == Target::TK_Entity)
    {
        const Entity* entity = FindEntity(world, executed->targetID);
        if (entity == nullptr)
        {
            return nullptr;  // the target is gone
        }
        targetEntity = entity->GetID();
        position = entity->GetPosition();
    }
    else if (executed->targetKind == Target::TK_Squad)
    {
        // A squad target changes only the position; targetEntity stays 0. A squad without members
        // has no place and counts as gone.
        const Squad* squad = FindSquad(world, executed->targetID);
        if (squad == nullptr || !SquadPlace(*squad, position))
        {
            return nullptr;  // the target is gone
        }
    }
    return std::make_unique<UICueAbilityExecuted>(Localizer::String2LocString(ability->ui.iconName),
                                                  targetEntity, position, context, world);
}

CuePtr MakeCustomEvent(CueContext& context, const ModWorld* world, const ModPlayer* localPlayer,
                       const Event& event)
{
    // Only the sniped subtype aimed at an entity goes on. Other custom UI events reach this row as
    // well and are dropped here.
    const auto* custom = dynamic_cast<const CustomUIGameEvent*>(&event);
    if (custom == nullptr || custom->eventType != kCustomEventSniped ||
        custom->target.GetKind() != Target::TK_Entity)
    {
        return nullptr;
    }
    const Entity* target = FindEntity(world, custom->target.GetObjectID());
    // The cue is for the owner of the unit that was hit, so it is made only if the target belongs
    // to the local player.
    if (target == nullptr || target->GetOwnerID() != LocalID(localPlayer))
    {
        return nullptr;
    }
    return std::make_unique<UICueCustomEvent>(target->GetID(), target->GetPosition(), context,
                                              world);
}
}  // namespace

void InstallEventCueFactories(UIEventCueManager& manager)
{
    // Each entry names its row, so the order of this list has no effect. A new row needs an entry
    // here, because the static_assert above does not notice a missing one.
    const std::pair<size_t, EventCueFactory> creators[] = {
        {kRowConstructionComplete, MakeConstructionCompleted},
        {kRowConstructionCancel, MakeConstructionCancel},
        {kRowSquadComplete, MakeSquadCompleted},
        {kRowUpgradeComplete, MakeUpgradeComplete},
        {kRowUpgradeCancel, MakeUpgradeCancel},
        {kRowUpgradeStarted, MakeUpgradeStarted},
        {kRowAttacked, MakePlayerAttacked},
        {kRowInfoPoint, MakeInfoPointActivated},
        {kRowStrategicPointOwn, MakeStrategicPointCue},
        {kRowStrategicPointAlly, MakeStrategicPointCue},
        {kRowStrategicPointAny, MakeStrategicPointCue},
        {kRowSitRep, MakeSitRep},
        {kRowCamoDetected, MakeMineDetected},
        {kRowSquadPinned, MakeSquadPinned},
        {kRowUnconscious, RefreshWargearOnly},
        {kRowUnconsciousAgain, RefreshWargearOnly},
        {kRowEntityKilled, RefreshWargearOnly},
        {kRowCasualtySquad, MakeCasualtySquadSpawned},
        {kRowSquadReinforced, MakeSquadReinforced},
        {kRowWargearAcquired, MakeWargearAcquired},
        {kRowDonation, MakeReceivedDonation},
        {kRowPingOfShame, MakeNamedCue<UICuePlayerPingOfShame>},
        {kRowPingOfShameLocal, MakePingOfShameLocal},
        {kRowPlayerDropped, MakePlayerDropped},
        {kRowPlayerKilled, MakeNamedCue<UICuePlayerKilled>},
        {kRowPlayerConceded, MakeNamedCue<UICuePlayerConceded>},
        {kRowPlayerCheat, MakeNamedCue<UICuePlayerCheated>},
        {kRowHostMigrated, MakeNamedCue<UICueHostMigrated>},
        {kRowTeammateAnswer, MakeTeammateAnswer},
        {kRowAITakeOver, MakeNamedCue<UICueAITakeOver>},
        {kRowAbilityExecuted, MakeAbilityExecuted},
        {kRowCustomEvent, MakeCustomEvent},
    };
    for (const auto& [row, creator] : creators)
    {
        manager.SetFactory(row, creator);
    }
}
