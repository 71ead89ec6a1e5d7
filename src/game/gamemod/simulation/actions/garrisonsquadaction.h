#pragma once

// Fills the owner entity's hold with a new squad: a squad of the blueprint is spawned for the
// entity's player where it stands and put into its hold when the hold takes it. A squad owner
// yields no entity of its own and garrisons nothing.
//
//   <actions\upgrade\garrison_squad_action> { squad_blueprint = "sbps\\vendrake\\ember_riflemen" },

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

class GarrisonSquadAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\garrison_squad_action";

    // "squad_blueprint" (a squad blueprint reference).
    bool Load(AttributesInterface& attributes) override;
    // A squad blueprint is set and the owner is an entity with a hold.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // Spawns the squad at the entity and loads it when the hold takes it; the new squad or
    // null.
    Squad* GarrisonInto(Entity& entity) const;

    const PropertyBagGroup* squadBlueprint = nullptr;
};
