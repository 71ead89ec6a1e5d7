#pragma once

// The production item that brings a squad one lost member back (item kind 3; the owner is the
// squad, the item's own blueprint the squad's). Orders count against the loadout's reinforce
// entity blueprint. One member costs that entity's cost for the player times the squad's
// "cost_percentage" (requisition and power then through the squad's modifiers 22 and 23) and
// its build time times "time_percentage" (truncated after the player's modifiers and again
// after the percentage). A member is added only while the squad is short of its loadout
// limit, not loading, held or retreating, and (unless the caller skips it) at an allied
// reinforce point; it spawns near the order's location, else at the player's nearest own
// reinforce point, else at the squad's first member, runs the squad's
// "on_reinforce_actions" and walks to a point a few metres from the squad. The squad's player
// hears of each step through GE_SquadProduction.

#include <memory>
#include <vector>

#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/production/productionitem.h"

class Entity;
class Squad;

class SquadReinforceProductionItem final : public ProductionItem
{
public:
    explicit SquadReinforceProductionItem(const PropertyBagGroup* squadBlueprint)
        : m_squadBlueprint(squadBlueprint)
    {
    }

    Kind GetKind() const override { return PITEM_SquadReinforce; }
    uint32_t GetKindName() const override { return kReinforceKindName; }
    // The loadout's reinforce entity blueprint.
    const PropertyBagGroup* GetBlueprint() const override;
    // The squad blueprint's file name.
    std::string_view GetName() const override;
    Dictionary::Key GetSyncName() const override;
    int32_t GetBuildTime(const ProductionOwner& owner) const override;
    int32_t GetPostProductionCount(const ProductionOwner&) const override { return 0; }
    ResourceAmount GetCost(const ProductionOwner& owner) const override;
    PopulationPair GetPopulationCost(const ProductionOwner& owner) const override;
    // The "ui_info" of the squad's "squad_reinforce_ext".
    const UIInfoData* GetUIInfo() const override;

    // In order: no squad, no or an empty loadout, or a held squad 14; no reinforce blueprint or
    // a full squad 11; a full squad counting the queued reinforcements 10; instant 15; away
    // from an allied reinforce point 12; else 15.
    int32_t CanProduce(const ProductionOwner& owner, bool instant) const override;
    // Members reinforced in this process, for the run's summary.
    static uint32_t GetCompletedCount();
    void OnQueued(const ProductionOwner& owner) const override;
    void OnRejected(const ProductionOwner& owner, int32_t reason) const override;
    void OnRemoved(const ProductionOwner& owner) const override;
    // 14 without a squad; unless instant, 8 while the population does not fit; then
    // CheckReinforceState.
    int32_t CanBegin(const ProductionOwner& owner, bool instant) const override;
    int32_t Complete(const ProductionOwner& owner, const Math::Vector3f* location,
                     bool instant) const override;
    void OnCompleteFailed(const ProductionOwner& owner, bool first, int32_t code) const override;

    // In order: no squad, no or an empty loadout 14; a full squad 11; no reinforce blueprint or
    // no members 14; loading (squad state 7), held or retreating 0; unless instant, away from
    // an allied reinforce point 12; else 15.
    int32_t CheckReinforceState(const ProductionOwner& owner, bool instant) const;

private:
    const PropertyBagGroup* m_squadBlueprint;
};

// GetSquadReinforceEBP and GetSquadReinforceCost are spawnhelpers.h's.
// The squad's members whose blueprint is a loadout entry's, once per matching entry.
int32_t CountLoadoutMembers(const Squad& squad);

// A new member of the blueprint for the squad: none when the squad is held or no place is
// found for it. Spawned near the location when one is given; otherwise, with
// `useReinforcePoint`, at the player's nearest own reinforce point; otherwise at the squad's
// first member. It is ordered (entity move, arrival within 1.5) to ReinforceMovePoint.
Entity* AddReinforcement(const Math::Vector3f* location, Squad& squad,
                         const PropertyBagGroup* entityBlueprint, bool useReinforcePoint);
// The cell a new member returns to: the nearest cell the entity can stand on, searched from
// the squad's cell towards the spawn position's (128 steps); the squad's cell when the search
// finds none or the world has no pathfinding maps.
PathCell FindReinforceCell(const Squad& squad, const Entity& entity, const Math::Vector3f& spawn);
// The centre of FindReinforceCell and a candidate a random 2..5 m from it in a random direction
// (the synchronised stream: "SPNA" then "SPND"): the nearest point with room for the entity (its
// own pass type and footprint), searched from the centre towards the candidate; the centre when
// there is none. y is 0.
Math::Vector3f ReinforceMovePoint(const Squad& squad, const Entity& entity,
                                  const Math::Vector3f& spawn);

// The producible reinforcement: one item for a squad whose blueprint has
// "squad_reinforce_ext" and a loadout with a reinforce entity blueprint.
void BuildReinforceItems(const ConstOwnerPointer& owner,
                         std::vector<std::unique_ptr<ProductionItem>>& out);
