#pragma once

// Starts an animator action on the target's entities: once (fire and forget), or for as long
// as the effect runs through an AnimatorSetActionCommand. Each start carries an ally and an
// enemy action; the viewer shows the one that fits its own local player and the entity's
// owner, so the simulation does the same on every machine.

#include <memory>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AnimatorSetActionActionInfo : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\animator_set_action";

    // "action_name" (both keys), "fire_and_forget", "delay"; always true.
    bool Load(AttributesInterface& attributes) override;
    // An entity with an actor, or a squad with a member that has one.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The AnimatorSetActionCommand of a saved game.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    dca::Key allyAction = dca::Key::INVALID;
    dca::Key enemyAction = dca::Key::INVALID;
    bool fireAndForget = false;
    float delaySeconds = 0.0f;
};
