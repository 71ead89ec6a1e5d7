#pragma once

// What the retreat, selection and facing-arc bindings ask of the game about squads, entities
// and the match, and the three tests they share: whether a squad may retreat, which squads the
// retreat acts on, and the one entity the retreat-point button and the facing arc are about.
// The default answers read the simulation between steps on the main thread; tests put answers
// of their own in place (SetSelectionKeyQueries). The survival game and the advanced
// sub-selection come from the core actions' queries (GetCoreActionQueries).

#include <cstdint>
#include <vector>

#include "engine/corvane/target/grouptemp.h"
#include "engine/math/vector.h"

class BindingUpdateContext;
class Entity;
class NewSelectionCL;
class Player;
class PropertyBagGroup;
class Squad;
class Visual;
class World;

// The reach of a weapon whose firing angles are limited, in degrees from the heading.
struct FacingArc
{
    float range = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
};

class SelectionKeyQueries
{
public:
    virtual ~SelectionKeyQueries() = default;

    // The squad's own retreat conditions: a live spawned member, not in a hold, not
    // worshipping, no member unconscious.
    virtual bool CanRetreat(const Squad& squad) const;
    // The squad's current state is the Retreat state.
    virtual bool IsRetreating(const Squad& squad) const;
    // The entity's type list holds "hero" (any case).
    virtual bool IsHero(const Entity& entity) const;
    // The entity's type list holds "retreat_target".
    virtual bool IsRetreatTarget(const Entity& entity) const;
    virtual bool IsUnderConstruction(const Entity& entity) const;
    // A replay plays (the world's observer marker is set).
    virtual bool IsWatchingReplay() const;
    // The match set-up names a campaign game (types 2 or 8).
    virtual bool IsCampaignGame() const;
    // The player's first spawned headquarters; null when it has none.
    virtual const Entity* FindHQ(const World* world, const Player* player) const;
    // The alliance's relationship of the owner (by id) to the player: 1 enemy, 2 ally.
    virtual int32_t GetRelationship(const World* world, uint32_t ownerId,
                                    const Player* player) const;
    // The entity's Move state is active.
    virtual bool IsMoving(const Entity& entity) const;
    // An unconscious member makes the squad hunker.
    virtual bool HasHunkeringUnconsciousMember(const Squad& squad) const;
    // The facing arc of the entity's weapon holder; false when it shows none (no holder, a
    // holder that turns all round, or a unit that fires without set-up).
    virtual bool GetFacingArc(const Entity& entity, FacingArc& out) const;
    // The UI tuning's facing-arc outline blueprint; null without a tuning.
    virtual const PropertyBagGroup* GetFacingArcBlueprint() const;
    // The in-game interface's selection control; null without one.
    virtual NewSelectionCL* GetSelection() const;
    // The units the camera sees, as the selection control finds them.
    virtual std::vector<const Visual*> GetOnScreenVisuals(NewSelectionCL& selection) const;
    // Moves the camera onto the point.
    virtual void MoveCamera(const Math::Vector3f& position) const;
};

// The queries in force: a test's, else the game's.
const SelectionKeyQueries& GetSelectionKeyQueries();
// Null restores the game's.
void SetSelectionKeyQueries(const SelectionKeyQueries* queries);

namespace SelectionKeys
{
inline constexpr uint32_t kRetreat = 61;                    // SCMD_Retreat
inline constexpr uint32_t kSetPreferredRetreatTarget = 98;  // PCMD_SetPreferredRetreatTarget
inline constexpr int32_t kRelationshipEnemy = 1;
inline constexpr int32_t kRelationshipAlly = 2;

// The squad's owner lets squads of its blueprint retreat (an owner that is no game player
// keeps no such list).
bool IsSquadRetreatAllowed(const BindingUpdateContext& context, const Squad& squad);
// False when the owner keeps the retreat command from its squads, the squad retreats already
// or its owner forbids its blueprint to retreat; otherwise the squad's own conditions
// (SelectionKeyQueries::CanRetreat).
bool CanSquadRetreat(const BindingUpdateContext& context, const Squad& squad);
// The sub-selected squads with the advanced sub-selection on, else the selected squads.
SquadGroupTemp CollectActingSquads(const BindingUpdateContext& context);
// The single selected entity, else the first member of the first sub-selected squad, else
// null.
const Entity* GetContextFirstEntity(const BindingUpdateContext& context);
// A member of the squad is a hero.
bool SquadHoldsHero(const World* world, const Squad& squad);
// The first selected squad with a hero among its members; null when none has one.
const Squad* FindHeroSquadInSelection(const BindingUpdateContext& context);
}  // namespace SelectionKeys
