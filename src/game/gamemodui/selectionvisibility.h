#pragma once

// Small predicates over the interface's mirror that selection, hover and hit testing ask before
// they let the player select, hover or mark a unit, and the candidate order of the entity
// filter. They read the current snapshot slot and change nothing. The footprint test reads the
// player's fog of war with the control-flow log suspended for the calling thread, so these
// queries never enter the simulation's log. UI thread.

#include <cstdint>
#include <functional>

#include "engine/base/observablecontainer.h"

class ModWorld;
class PlayerFOW;
class PropertyBagGroup;
class UIAnimator;
class UIEntity;
class UIPlayer;
class UISquad;
class Visual;
namespace Math
{
class Matrix43f;
}

// Every UI entity or squad group, temporary or observing.
using UIEntityContainer = ast::ObservableContainer<const UIEntity*>;
using UISquadContainer = ast::ObservableContainer<const UISquad*>;

// What the predicates need of the match beside the mirror.
struct SelectionWorldView
{
    bool observed = false;   // the match is watched: everything counts as seen
    bool fogOfWarOn = true;  // the world's fog-of-war switch
    // ModAlliance's relationship of two player ids (2 ally); none set gives 0 (undefined).
    std::function<int32_t(uint32_t a, uint32_t b)> relationship;
    // The fog of war of a player by id; null when it has none.
    std::function<const PlayerFOW*(uint32_t playerID)> findFog;
};

// The view of a running match: its alliance table, fog-of-war switch and the players' fogs of
// war. Read between steps only (the main thread's refresh); `observed` for a watched match.
SelectionWorldView MakeSelectionWorldView(const ModWorld& world, bool observed);

// Visibility and ownership
bool IsUIEntityVisibleToPlayer(const SelectionWorldView& world, const UIPlayer* player,
                               const UIEntity& entity, bool strict);
// Any cell under the blueprint's footprint at the transform is in the visible channel of the
// fog's sight mask; unlogged.
bool IsFootprintVisible(const PlayerFOW& fog, const PropertyBagGroup* blueprint,
                        const Math::Matrix43f& transform);
// Spawned and shown.
bool IsUIEntityShown(const UIEntity* entity);
bool IsUIEntityAllied(const SelectionWorldView& world, const UIEntity* entity,
                      const UIPlayer* player);
// False for a null or out-of-play player and for any member not its own and controllable;
// an empty group is owned.
bool IsUIEntityGroupOwnedBy(const UIEntityContainer& group, const UIPlayer* player);
bool IsUISquadGroupOwnedBy(const UISquadContainer& group, const UIPlayer* player);

// Candidate order: selection type 0 not selectable, 1 single, 2 multi, 3 multi of one kind,
// 4 squad, 5 targettable.
int32_t GetFilterSelectionType(const UIEntity* entity, const UIPlayer* player);
// The type's priority, plus 5 for one's own (with the bonus) or, with the allied switch, an
// allied owner.
int32_t GetFilterPriority(const SelectionWorldView& world, const UIEntity* entity,
                          const UIPlayer* player, bool ownBonus, bool alliedSwitch);
bool IsUIEntityOwnerAllied(const SelectionWorldView& world, const UIEntity* entity,
                           const UIPlayer* player);
bool IsUIEntityOwnedBy(const UIPlayer* player, const UIEntity* entity);
// 1 when `a` goes before `b`, -1 when after, 0 when the selection rules see no difference.
int32_t CompareFilterCandidates(const SelectionWorldView& world, const UIEntity* a,
                                const UIPlayer* player, const UIEntity* b, bool alliedSwitch);
// A strict total order for std::stable_sort: priority, then the tie rule of the selection
// type, then the selection type, then the lower entity id. Entities of equal id (the same
// one) are equal. A missing entity sorts last.
bool FilterCandidateLess(const SelectionWorldView& world, const UIEntity* a, const UIEntity* b,
                         const UIPlayer* player, bool alliedSwitch);
// One candidate that is not the player's own, or the player's own single-select unit.
bool IsSingleSelectCandidate(const UIEntity* entity, const UIPlayer* player);
// Both in squads of one selection group, or both outside squads with one blueprint.
bool IsSameSelectionGroup(const UIEntity* candidate, const UIEntity* reference);
