#pragma once

// Digs a pair of linked tunnel entrances: one where the owner stands and one at the target,
// both of the entrance blueprint, for the owner's player, built at once; each entrance's hold
// leads to the other. With "load_executor" the owner's squad is ordered into the first one
// when it may enter.
//
//   <actions\ability\spawn_tunnel> { tunnel_entrance_blueprint = "ebps\\tunnel_entrance",
//                                    load_executor = true },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;

class SpawnTunnelActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\spawn_tunnel";
    static constexpr size_t kMaxNameLength = 255;

    bool Load(AttributesInterface& attributes) override;
    // A blueprint, an owner that is an entity or a squad, and a target with a position.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* entranceBlueprint = nullptr;
    bool loadExecutor = false;
};
