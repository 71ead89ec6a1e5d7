#pragma once

// Orders the owner squad to worship the target in a formation (SCMD_Worship with worship
// data: the target, the formation blueprint's id and the move-to-exit flag). With a direction
// in the run (the environment's "_direction", else the context's target) the squad worships a
// point short of the target by that direction. A worship of the same target in the same
// formation already on its way to the squad is not ordered again.
//
// Without "move_to_exit" the running state lasts while the squad worships; stopping it (its
// group ends) ends the worship and leaves the squad standing where it is.
//
//   <actions\ability\worship_action> { formation_bag = "formations\\ring",
//       use_initial_position = true, move_to_exit = false },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;

class WorshipAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\worship_action";

    // "formation_bag" (a formation blueprint; false, reported, when absent or unknown),
    // "use_initial_position" (default true), "move_to_exit" (default false).
    bool Load(AttributesInterface& attributes) override;
    // The owner is a squad and the formation is set.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // That, and a target with a place.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    const PropertyBagGroup* formation = nullptr;
    bool useInitialPosition = true;
    bool moveToExit = false;
};

// Runs while the owner's squad is in its worship state.
class WorshipActionState final : public ActionState
{
public:
    WorshipActionState(const Target& owner, const Target& target);

    // Ends a worship still going on and orders the squad to move to where it stands, unless a
    // move is already queued for it.
    void Stop() override;
    bool Update() override { return IsAlive(); }
    bool IsAlive() const override;
    const char* GetName() const override { return "WorshipActionState"; }
    // "WorshipActionState": target, owner.
    void GetSyncToken(CRCBlock& block) const override;
};
