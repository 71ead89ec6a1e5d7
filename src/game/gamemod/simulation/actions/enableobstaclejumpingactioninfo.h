#pragma once

// Lets an entity, or every member of a squad, jump obstacles while its running action lasts:
// their moving extensions take the jumping pass type (EnableObstacleJumpingAction).
//
//   <actions\ability\enable_obstacle_jumping_action> {},

#include <memory>

#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class Entity;

class EnableObstacleJumpingActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\enable_obstacle_jumping_action";

    bool Load(AttributesInterface&) override { return true; }
    // Switched on for the target's entities with a moving extension; the running action is
    // made for any target.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    // Obstacle jumping on or off for the target's entities that have a moving extension.
    static void SetObstacleJumping(const Target& target, bool enabled);
};

// Stopping switches obstacle jumping off again for the target's entities, while the target is
// valid.
class EnableObstacleJumpingAction final : public ActionCommand
{
public:
    using ActionCommand::ActionCommand;
    void Stop() override;
    const char* GetName() const override { return "EnableObstacleJumpingAction"; }
};
