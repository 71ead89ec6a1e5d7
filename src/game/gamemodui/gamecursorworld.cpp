/*
 * Turns the ids held by the cursor code into live objects of the world and passes them to the
 * simulation's own queries. Nearly every method follows the same path: one of the private Find
 * helpers resolves an id, a missing object ends the call with a negative answer, and otherwise a
 * rule query decides. Many of the rule queries run under a ScopedControlLogDisabler that lives
 * until the method returns. The two default-command methods share the PickDefaultCommand template,
 * and the two ability and direct-fire cursor methods share ToDictionaryKey. No object pointer
 * outlives a call, so the methods can be called in any order.
 */
#include "game/gamemodui/gamecursorworld.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/dynamics/worldbounds.h"
#include "game/gamemod/simulation/extensions/directfireext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"

namespace
{
// The key of the same text in the process-wide dictionary.
Dictionary::Key ToDictionaryKey(dca::Key key)
{
    // The two key types are not interchangeable, so the conversion goes through the text: the
    // string behind the dca key is looked up again in the dictionary.
    return Dictionary::Instance().GetKey(dca::GetString(key));
}
}  // namespace

// Only the player's id is stored, not the pointer, so the player is looked up again for each
// question. A null player becomes InvalidID, which FindLocalPlayer turns back into null. The world
// is kept by reference and must outlive this object.
GameCursorWorld::GameCursorWorld(const World& world, const Player* localPlayer)
    : m_world(world),
      m_localPlayerID(localPlayer != nullptr ? localPlayer->GetID() : Player::InvalidID)
{
}

// The invalid id is answered here without asking the world. The result may be null for other ids
// too, so callers test the pointer before they dereference it.
const Entity* GameCursorWorld::FindEntity(uint32_t id) const
{
    return id != Entity::InvalidID ? m_world.GetEntityFromID(id) : nullptr;
}

const Squad* GameCursorWorld::FindSquad(uint32_t id) const
{
    return id != Squad::InvalidID ? m_world.GetSquadFromID(id) : nullptr;
}

const ModPlayer* GameCursorWorld::FindLocalPlayer() const
{
    // The dynamic_cast gives null for a player who is not a ModPlayer as well as for a null
    // lookup, so one null test in the callers covers an observer, a player who is gone and a
    // player of another type.
    return Player::IsValidID(m_localPlayerID)
               ? dynamic_cast<const ModPlayer*>(m_world.GetPlayerFromID(m_localPlayerID))
               : nullptr;
}

// Resolution

bool GameCursorWorld::EntityExists(uint32_t entity) const
{
    return FindEntity(entity) != nullptr;
}

bool GameCursorWorld::SquadExists(uint32_t squad) const
{
    return FindSquad(squad) != nullptr;
}

std::vector<uint32_t> GameCursorWorld::SquadMembers(uint32_t squad) const
{
    const Squad* found = FindSquad(squad);
    // The list is returned by value, so the caller's copy does not follow later changes to the
    // squad's membership.
    return found != nullptr ? found->GetMemberIDs() : std::vector<uint32_t>{};
}

// Survival

bool GameCursorWorld::IsSurvivalGame() const
{
    // The survival types form a bit mask; one bit in common with the current game type is enough.
    return (ModMatchRules::Instance().GetGameType() & ModSetup::kSurvivalTypes) != 0;
}

uint32_t GameCursorWorld::LocalHeroSquad() const
{
    const Squad* hero = HUDQueries::FindLocalHeroSquad(&m_world, FindLocalPlayer());
    return hero != nullptr ? hero->GetID() : 0;
}

bool GameCursorWorld::CanLocalPlayerTakeDrop(uint32_t entity) const
{
    const ModPlayer* player = FindLocalPlayer();
    if (player == nullptr || FindEntity(entity) == nullptr)
    {
        return false;
    }
    // Without a BastionManager there is no availability rule to ask, so an existing entity and a
    // local player are enough for true. Whether the entity is a drop at all is not tested here;
    // HasWargearDrop answers that.
    const BastionManager* survival = BastionManager::Instance();
    return survival == nullptr || survival->IsWargearDropAvailable(entity, *player);
}

// Control and default commands

bool GameCursorWorld::LocalPlayerControlsAllSquads(std::span<const uint32_t> squads) const
{
    const ModPlayer* player = FindLocalPlayer();
    // This test has to come before all_of, which is true for an empty range: an empty selection
    // therefore answers true for an active player but still false for an observer.
    if (player == nullptr || player->IsOutOfGame())
    {
        return false;
    }
    // The disabler needs a name. As an unnamed temporary it would be destroyed at the end of this
    // statement, before the control checks below run.
    const ScopedControlLogDisabler unlogged;
    // Stops at the first squad that is gone or not controlled, so one stale id in the selection
    // makes the whole answer false.
    return std::all_of(squads.begin(), squads.end(),
                       [&](uint32_t id)
                       {
                           const Squad* squad = FindSquad(id);
                           return squad != nullptr && player->CanControlSquad(squad, false);
                       });
}

bool GameCursorWorld::LocalPlayerControlsAllEntities(std::span<const uint32_t> entities) const
{
    const ModPlayer* player = FindLocalPlayer();
    if (player == nullptr || player->IsOutOfGame())
    {
        return false;
    }
    const ScopedControlLogDisabler unlogged;
    return std::all_of(entities.begin(), entities.end(),
                       [&](uint32_t id)
                       {
                           const Entity* entity = FindEntity(id);
                           return entity != nullptr && player->CanControlEntity(entity, false);
                       });
}

namespace
{
// The prioritiser's pick among the default commands of the objects of `ids` that `find` finds
// with a controller, against the hovered entity and the ground point (the hovered entity's
// position without one).
template <class Prioritizer, class Find, class Ask>
int32_t PickDefaultCommand(const Prioritizer& prioritizer, std::span<const uint32_t> ids,
                           const Entity* target, const Math::Vector3f* ground, Find find, Ask ask)
{
    // The ground point wins even when an entity is hovered; the entity is still passed on as the
    // target. With neither, a default-constructed vector stands in.
    const Math::Vector3f position =
        ground != nullptr ? *ground
                          : (target != nullptr ? target->GetPosition() : Math::Vector3f{});
    std::vector<uint32_t> candidates;
    candidates.reserve(ids.size());
    // Objects that are gone or have no controller add no candidate instead of failing the group:
    // of three ids with one gone and one without a controller, a single candidate remains. Equal
    // commands are not merged, so two objects wanting the same command add it twice.
    for (const uint32_t id : ids)
    {
        const auto* object = find(id);
        if (object != nullptr && object->GetController() != nullptr)
        {
            candidates.push_back(ask(*object->GetController(), target, position));
        }
    }
    // The list may be empty here. The prioritiser is asked all the same, so its answer for no
    // candidates is also the answer for an empty group.
    return static_cast<int32_t>(prioritizer.PickDefaultCommand(candidates));
}
}  // namespace

int32_t GameCursorWorld::SquadDefaultCommand(std::span<const uint32_t> squads, uint32_t hovered,
                                             const Math::Vector3f* ground) const
{
    const ScopedControlLogDisabler unlogged;
    // The hovered entity is looked up once, before the loop, so each squad is asked about the same
    // target. The target is null when nothing is hovered or the entity is gone.
    return PickDefaultCommand(
        ModSquadCommandPrioritizer::Instance(), squads, FindEntity(hovered), ground,
        [this](uint32_t id) { return FindSquad(id); },
        [](const auto& controller, const Entity* target, const Math::Vector3f& position)
        { return GetSquadDefaultCommand(controller, target, position); });
}

int32_t GameCursorWorld::EntityDefaultCommand(std::span<const uint32_t> entities, uint32_t hovered,
                                              const Math::Vector3f* ground) const
{
    const ScopedControlLogDisabler unlogged;
    return PickDefaultCommand(
        ModCommandPrioritizer::Instance(), entities, FindEntity(hovered), ground,
        [this](uint32_t id) { return FindEntity(id); },
        [](const auto& controller, const Entity* target, const Math::Vector3f& position)
        { return GetEntityDefaultCommand(controller, target, position); });
}

bool GameCursorWorld::IsPointInsideWorld(const Math::Vector3f& point) const
{
    return IsPointInsideWorld3D(point);
}

// Stances

bool GameCursorWorld::IsSquadInMeleeStance(uint32_t squad) const
{
    const ScopedControlLogDisabler unlogged;
    const Squad* found = FindSquad(squad);
    // The leading :: is required: inside this class the plain name finds the member function,
    // which takes an id and not a Squad pointer.
    return found != nullptr && ::IsSquadInMeleeStance(found);
}

bool GameCursorWorld::IsSquadInDirectFireMode(uint32_t squad) const
{
    const ScopedControlLogDisabler unlogged;
    const Squad* found = FindSquad(squad);
    return found != nullptr && SquadHasDirectFireMember(found);
}

// Extensions of the hovered entity

bool GameCursorWorld::HasStrategicPoint(uint32_t entity) const
{
    return GetEntityStrategicPointExt(FindEntity(entity)) != nullptr;
}

bool GameCursorWorld::HasHold(uint32_t entity) const
{
    return GetEntityHoldExt(FindEntity(entity)) != nullptr;
}

bool GameCursorWorld::HasWargearDrop(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    // WargearDropExt::Of is called with a reference, so the null test must come first.
    return found != nullptr && WargearDropExt::Of(*found) != nullptr;
}

// Capture and holds

bool GameCursorWorld::CanSquadCapture(uint32_t squad) const
{
    const ScopedControlLogDisabler unlogged;
    const Squad* found = FindSquad(squad);
    return found != nullptr && CanSquadCaptureNow(found, true);
}

bool GameCursorWorld::CanSquadCapturePoint(uint32_t squad, uint32_t point) const
{
    const ScopedControlLogDisabler unlogged;
    const Squad* found = FindSquad(squad);
    const Entity* target = FindEntity(point);
    return found != nullptr && target != nullptr && ::CanSquadCapturePoint(found, target, false);
}

bool GameCursorWorld::CanSquadEnterHold(uint32_t squad, uint32_t hold) const
{
    const ScopedControlLogDisabler unlogged;
    const Squad* found = FindSquad(squad);
    const Entity* target = FindEntity(hold);
    // The free function takes the hold first and the squad second, the reverse of this method's
    // parameters.
    return found != nullptr && target != nullptr &&
           ::CanSquadEnterHold(target, found, true, false, false);
}

// Cover

CursorCover GameCursorWorld::CoverAt(const Math::Vector3f& point, bool& providedByEntity) const
{
    // Cleared before anything else so that the early returns below leave the caller with a defined
    // value.
    providedByEntity = false;
    const ModTuning::CoverInfo* tuning = GetCoverTuningBag();
    if (tuning == nullptr)
    {
        return CursorCover::None;
    }
    const ScopedControlLogDisabler unlogged;
    const CoverAtPosition cover = GetCoverForPosition(point);
    // The cover type is used as an index into the tuning's list further down, so a type beyond its
    // end counts as no cover: with four entries, types 0 to 3 pass and 4 does not.
    if (cover.IsEmpty() || cover.coverType >= tuning->coverTypes.size())
    {
        return CursorCover::None;
    }
    providedByEntity = cover.object != nullptr;
    switch (tuning->coverTypes[cover.coverType].cursor)
    {
        case kCoverCursorLight:
            return CursorCover::Light;
        case kCoverCursorHeavy:
            return CursorCover::Heavy;
        case kCoverCursorNone:
            break;
    }
    // Reached when the cover type shows no cursor. The flag may already be true from a cover
    // object, and it must not stay set alongside None.
    providedByEntity = false;
    return CursorCover::None;
}

// Abilities

bool GameCursorWorld::IsValidAbilityTarget(uint32_t entity) const
{
    return IsEntityAliveAndSpawned(FindEntity(entity));
}

std::optional<CursorAbility> GameCursorWorld::SquadTargetAbility(uint32_t squad,
                                                                 uint32_t targetEntity,
                                                                 const Math::Vector3f& point) const
{
    const Squad* found = FindSquad(squad);
    if (found == nullptr)
    {
        return std::nullopt;
    }
    const ScopedControlLogDisabler unlogged;
    AbilityTargets targets;
    const Entity* target = FindEntity(targetEntity);
    // A live target entity takes precedence and the point is then ignored. If the id is invalid or
    // its entity is gone, the ability is looked up for the ground point instead.
    if (target != nullptr)
    {
        targets[0].SetEntity(*target);
    }
    else
    {
        targets[0].SetPosition(point);
    }
    const PropertyBagGroup* ability = FindDefaultAbilityForTarget(*found, targets);
    const AbilityBag* bag = QueryOfGroupType<AbilityBag>(ability);
    if (bag == nullptr)
    {
        return std::nullopt;
    }
    // Both cursors are returned because this method does not decide whether the target is a good
    // one; that choice is left to the caller.
    return CursorAbility{ToDictionaryKey(bag->cursorGood), ToDictionaryKey(bag->cursorBad)};
}

bool GameCursorWorld::IsAnyEntityConscious(uint32_t squad) const
{
    const Squad* found = FindSquad(squad);
    return found != nullptr && IsAnySquadMemberConscious(found);
}

// Direct fire

std::optional<Dictionary::Key> GameCursorWorld::DirectFireCursor(uint32_t entity) const
{
    const Entity* found = FindEntity(entity);
    const DirectFireExt* directFire = found != nullptr ? DirectFireExt::Of(*found) : nullptr;
    // An empty result means there is no entity or no direct-fire extension. With an extension the
    // result always holds a key, so callers have to tell an empty optional from an invalid key.
    if (directFire == nullptr)
    {
        return std::nullopt;
    }
    return ToDictionaryKey(directFire->GetDirectFireCursorKey());
}
