/*
 * Decides what a player may see and select among the UI entities, and which candidate wins when
 * several compete. The world is reached through SelectionWorldView, whose callbacks answer
 * relationship and fog queries, so most rules work on the UI objects alone. Filter ranking is
 * built in layers: a selection type gives a base priority, ownership or alliance raises it, and
 * the comparison functions settle ties. The remaining predicates test ownership of groups and
 * whether two entities belong to one selection group.
 */
#include "game/gamemodui/selectionvisibility.h"

#include <algorithm>

#include "engine/corvane/player.h"
#include "engine/corvane/scopedcontrollogdisabler.h"
#include "engine/math/matrix.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"

namespace
{
constexpr uint32_t kFlagSpawned = 0x08;
constexpr uint32_t kFlagShown = 0x10;

// Indexed by the filter selection type.
constexpr int32_t kFilterPriorityTable[6] = {0, 2, 3, 4, 5, 1};
// As large as the highest table value, so a raised candidate of types 1 to 5 scores 6 to 10 and
// beats every unraised one. A raised type 0 scores exactly 5 and ties with an unraised type 4.
constexpr int32_t kOwnOrAlliedBonus = 5;

// A view without the callback answers undefined, so nobody counts as allied.
int32_t Relationship(const SelectionWorldView& world, uint32_t a, uint32_t b)
{
    return world.relationship ? world.relationship(a, b) : ModAlliance::R_UNDEFINED;
}

// Asked in both directions because a relationship may be one-sided; one party's declaration is not
// enough.
bool MutualAllies(const SelectionWorldView& world, uint32_t a, uint32_t b)
{
    return Relationship(world, a, b) == ModAlliance::R_ALLY &&
           Relationship(world, b, a) == ModAlliance::R_ALLY;
}

// -1 marks a blueprint without UI data and keeps it apart from type 0, which is a real table
// index.
int32_t BlueprintSelectionType(const UIEntity& entity)
{
    const UIExtInfo* info = GetUIExtInfoOrNull(entity.GetBlueprint());
    return info != nullptr ? info->selectionType : -1;
}

uint32_t BlueprintID(const UIEntity& entity)
{
    return entity.GetBlueprint() != nullptr ? entity.GetBlueprint()->GetID() : 0u;
}
}  // namespace

SelectionWorldView MakeSelectionWorldView(const ModWorld& world, bool observed)
{
    SelectionWorldView view;
    view.observed = observed;
    view.fogOfWarOn = world.IsFogOfWarShown();
    // Both callbacks hold the world by reference, so the view must not be used after that world is
    // gone.
    view.relationship = [&world](uint32_t a, uint32_t b)
    { return static_cast<int32_t>(world.GetAlliance().GetRelationshipByID(a, b)); };
    view.findFog = [&world](uint32_t id) -> const PlayerFOW*
    {
        const auto* player = dynamic_cast<const ModPlayer*>(world.GetPlayerFromID(id));
        return player != nullptr ? &player->GetFOW() : nullptr;
    };
    return view;
}

// The tests run from general to specific, and the first that applies decides. A null player or an
// observed world sees everything. An entity without an animator is hidden even with the fog off,
// and that check also protects the transform read further down.
bool IsUIEntityVisibleToPlayer(const SelectionWorldView& world, const UIPlayer* player,
                               const UIEntity& entity, bool strict)
{
    if (player == nullptr || world.observed)
    {
        return true;
    }
    if (entity.GetAnimator() == nullptr)
    {
        return false;
    }
    // The creation flag lets an entity through the fog only in the lenient mode; a strict query
    // goes on to the real sight tests.
    if (!world.fogOfWarOn || (!strict && entity.GetCreationFlag()))
    {
        return true;
    }
    const UIFogView& view = player->GetFogView();
    // A bit shared by the owner's field and the player's vision mask is enough: the entity shows
    // wherever it stands, with no footprint test.
    if (const UIPlayer* owner = entity.GetOwner();
        owner != nullptr && (owner->GetFogView().fieldShift & view.visionMask) != 0)
    {
        return true;
    }
    if (const PlayerFOW* fog = world.findFog ? world.findFog(player->GetID()) : nullptr)
    {
        // Only receives GetTransform's output argument; the result does not depend on it.
        bool shown = false;
        if (IsFootprintVisible(*fog, entity.GetBlueprint(),
                               entity.GetAnimator()->GetTransform(shown)))
        {
            return true;
        }
    }
    // Last resort for entities outside sight: they still show if their ID is on the player's
    // revealed list.
    return std::find(view.revealedEntities.begin(), view.revealedEntities.end(), entity.GetID()) !=
           view.revealedEntities.end();
}

bool IsFootprintVisible(const PlayerFOW& fog, const PropertyBagGroup* blueprint,
                        const Math::Matrix43f& transform)
{
    // Has to be a named local: it then lives until the return expression has been evaluated and so
    // covers the IsChannelSet call.
    const ScopedControlLogDisabler unlogged;
    return fog.IsChannelSet(blueprint, transform.Row(3), transform.Row(2), PlayerFOW::kChannelSight,
                            fog.GetVisionMask());
}

bool IsUIEntityShown(const UIEntity* entity)
{
    // Both bits must be set: flags of 0x18 pass, while 0x08 or 0x10 alone does not.
    return entity != nullptr &&
           (entity->GetState().flags & (kFlagSpawned | kFlagShown)) == (kFlagSpawned | kFlagShown);
}

bool IsUIEntityAllied(const SelectionWorldView& world, const UIEntity* entity,
                      const UIPlayer* player)
{
    if (entity == nullptr || player == nullptr)
    {
        return false;
    }
    const UIPlayer* owner = entity->GetOwner();
    // An own entity that is not controllable does not fail here; it falls through to the alliance
    // test, which then compares the player's ID with itself.
    if (owner == player && entity->GetState().controllable != 0)
    {
        return true;
    }
    return owner != nullptr && MutualAllies(world, owner->GetID(), player->GetID());
}

bool IsUIEntityGroupOwnedBy(const UIEntityContainer& group, const UIPlayer* player)
{
    if (player == nullptr || player->IsDead())
    {
        return false;
    }
    // An empty group counts as owned, since all_of is true for an empty range. Callers that need a
    // member must check for one themselves.
    return std::all_of(group.begin(), group.end(),
                       [player](const UIEntity* entity)
                       {
                           return entity != nullptr && entity->GetOwner() == player &&
                                  entity->GetState().controllable != 0;
                       });
}

bool IsUISquadGroupOwnedBy(const UISquadContainer& group, const UIPlayer* player)
{
    if (player == nullptr || player->IsDead())
    {
        return false;
    }
    // Emptiness passes at both levels: a group without squads and a squad without members each
    // count as owned.
    return std::all_of(
        group.begin(), group.end(),
        [player](const UISquad* squad)
        { return squad != nullptr && IsUIEntityGroupOwnedBy(squad->GetMembers(), player); });
}

int32_t GetFilterSelectionType(const UIEntity* entity, const UIPlayer* player)
{
    if (entity == nullptr)
    {
        return 0;
    }
    const int32_t type = BlueprintSelectionType(*entity);
    if (type < 0)
    {
        return 0;
    }
    const UISquad* squad = entity->GetSquad();
    if (squad == nullptr)
    {
        // Without a squad, type 4 is refused because it stands for squad members, and values above
        // 5 are dropped. The result therefore stays within 0..5, which GetFilterPriority relies on
        // when it indexes its table.
        return type == 4 || type > 5 ? 0 : type;
    }
    // Squad members become type 4 whatever their blueprint says. Only the player's own
    // uncontrollable squad drops to 0; another player's squad keeps type 4.
    return entity->GetOwner() == player && squad->GetState().controllable == 0 ? 0 : 4;
}

bool IsUIEntityOwnerAllied(const SelectionWorldView& world, const UIEntity* entity,
                           const UIPlayer* player)
{
    if (entity == nullptr || player == nullptr)
    {
        return false;
    }
    const uint32_t owner =
        entity->GetOwner() != nullptr ? entity->GetOwner()->GetID() : Player::InvalidID;
    // Asks one direction only, from the player to the owner, unlike IsUIEntityAllied, which needs
    // both. An entity without an owner is asked about under the invalid ID.
    return Relationship(world, player->GetID(), owner) == ModAlliance::R_ALLY;
}

bool IsUIEntityOwnedBy(const UIPlayer* player, const UIEntity* entity)
{
    return player != nullptr && entity != nullptr && entity->GetOwner() == player;
}

int32_t GetFilterPriority(const SelectionWorldView& world, const UIEntity* entity,
                          const UIPlayer* player, bool ownBonus, bool alliedSwitch)
{
    const int32_t type = GetFilterSelectionType(entity, player);
    int32_t priority = kFilterPriorityTable[type];
    // At most one bonus is added. The own bonus excludes type 0 but the allied one does not: an
    // allied type 0 entity goes from 0 to 5, while an own type 3 entity goes from 4 to 9.
    if (ownBonus && type != 0 && IsUIEntityOwnedBy(player, entity))
    {
        priority += kOwnOrAlliedBonus;
    }
    else if (alliedSwitch && IsUIEntityOwnerAllied(world, entity, player))
    {
        priority += kOwnOrAlliedBonus;
    }
    return priority;
}

// Positive means that `a` is preferred, negative that `b` is, and 0 that neither wins. The own
// bonus is always on here.
int32_t CompareFilterCandidates(const SelectionWorldView& world, const UIEntity* a,
                                const UIPlayer* player, const UIEntity* b, bool alliedSwitch)
{
    const int32_t pa = GetFilterPriority(world, a, player, true, alliedSwitch);
    const int32_t pb = GetFilterPriority(world, b, player, true, alliedSwitch);
    if (pa != pb)
    {
        return pa > pb ? 1 : -1;
    }
    // Reached with a null only when the other side also has priority 0, since a null entity ranks
    // as 0.
    if (a == nullptr || b == nullptr)
    {
        return 0;
    }
    // The tie rule follows the type of `a` alone, so swapping arguments of different types can
    // change the answer. FilterCandidateLess compares types first for that reason.
    switch (GetFilterSelectionType(a, player))
    {
        case 2:
        case 4:
            return 0;
        case 3:
            if (BlueprintID(*a) == BlueprintID(*b))
            {
                return 0;
            }
            // For type 3 the lower blueprint ID wins, whereas the default case below prefers the
            // higher entity ID.
            return BlueprintID(*a) < BlueprintID(*b) ? 1 : -1;
        default:
            if (a->GetID() == b->GetID())
            {
                return 0;
            }
            return a->GetID() > b->GetID() ? 1 : -1;
    }
}

bool FilterCandidateLess(const SelectionWorldView& world, const UIEntity* a, const UIEntity* b,
                         const UIPlayer* player, bool alliedSwitch)
{
    if (a == nullptr || b == nullptr)
    {
        // Nulls sort last, and two nulls are equivalent, as a strict ordering for sorting
        // requires.
        return a != nullptr;
    }
    // Types meet at one priority only as an unselectable candidate raised by the allied switch
    // and a plain squad candidate: order them by type first, so that the tie rule applied
    // below is the same whichever of the two is asked first.
    const int32_t ta = GetFilterSelectionType(a, player);
    const int32_t tb = GetFilterSelectionType(b, player);
    const int32_t pa = GetFilterPriority(world, a, player, true, alliedSwitch);
    const int32_t pb = GetFilterPriority(world, b, player, true, alliedSwitch);
    if (pa != pb)
    {
        return pa > pb;
    }
    if (ta != tb)
    {
        return ta > tb;
    }
    const int32_t c = CompareFilterCandidates(world, a, player, b, alliedSwitch);
    if (c != 0)
    {
        return c > 0;
    }
    // Separates candidates that the tie rule calls equal, such as two type 4 entities, by lower ID
    // first. An entity compared with itself gives false.
    return a->GetID() < b->GetID();
}

bool IsSingleSelectCandidate(const UIEntity* entity, const UIPlayer* player)
{
    // Null arguments and entities of other owners count as single-select; only the player's own
    // entities are judged by blueprint type.
    if (entity == nullptr || player == nullptr || entity->GetOwner() != player)
    {
        return true;
    }
    // An own entity without UI data cannot be selected at all: never exclusive.
    return BlueprintSelectionType(*entity) == 1;
}

bool IsSameSelectionGroup(const UIEntity* candidate, const UIEntity* reference)
{
    if (candidate == nullptr || reference == nullptr || candidate->GetBlueprint() == nullptr)
    {
        return false;
    }
    const UISquad* a = candidate->GetSquad();
    const UISquad* b = reference->GetSquad();
    if (a != nullptr && b != nullptr)
    {
        const SquadUIExtInfo* ia = GetSquadUIExtInfoOrNull(a->GetState().uiInfo);
        const SquadUIExtInfo* ib = GetSquadUIExtInfoOrNull(b->GetState().uiInfo);
        // Squads match by selection group, so different squad blueprints can belong together. If
        // either squad lacks UI data the answer is false, even for two members of the same squad.
        return ia != nullptr && ib != nullptr && ia->selectionGroup == ib->selectionGroup;
    }
    if (a == nullptr && b == nullptr)
    {
        // The check at the top has ruled out a null candidate blueprint, so two entities without
        // blueprints never match here.
        return candidate->GetBlueprint() == reference->GetBlueprint();
    }
    // One entity in a squad and one outside never match, even when they share a blueprint.
    return false;
}
