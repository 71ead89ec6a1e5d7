#pragma once

// Switches off the cover an object gives (its ObjCoverExt), for an entity or every member of a
// squad that has one, for as long as the running action lives (DisableObjectCoverState). Each
// object keeps an enable count: the action takes one from it and its stop gives it back, so
// two actions on one object need both stops before the cover returns.
//
//   <actions\ability\disable_object_cover_action> {},

#include <memory>

#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class DisableObjectCoverInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\disable_object_cover_action";

    bool Load(AttributesInterface&) override { return true; }
    // The running action is made for any target, also one without object cover.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // The count it took is saved with the objects ("OCVX"), so a restored one takes nothing.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    // Adds `delta` to the enable count of each of the target's objects with object cover.
    static void ChangeEnableCount(const Target& target, int32_t delta);
};

// Stopping gives the count back to the target's objects, while the target is valid.
class DisableObjectCoverState final : public ActionCommand
{
public:
    using ActionCommand::ActionCommand;
    void Stop() override;
    const char* GetName() const override { return "DisableObjectCover"; }
};
