#pragma once

// Plays a named dca action for a limited time: on the target entity's animator, or on the
// terrain at a position (always on the terrain with "is_terrain_only"). Executing it leaves a
// TriggerDcaAction, which starts the action in its first update and stops it after the
// duration.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class TriggerDcaActionInfo : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\trigger_dca_action";

    // How a terrain action is turned.
    enum Alignment : int32_t
    {
        AL_Identity = 0,
        AL_DirectionValue = 1,
        AL_ExecutersDirection = 2,
        AL_TowardsExecuter = 3,
        AL_AwayFromExecuter = 4,
    };

    TriggerDcaActionInfo() = default;
    // The scripting libraries' form: the action by name, the duration in ticks.
    TriggerDcaActionInfo(std::string_view actionName, int32_t durationTicks);

    // "dca_action_name", "duration" (0 to 1000 s, default 1), "is_terrain_only", "align_with"
    // (the alignment names, any case; unknown is identity); false (with a warning naming the
    // key) without an action name.
    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    // With terrain-only any set target; else a position or an existing entity.
    bool IsValidDcaTarget(const Target& target) const;

    // The alignment of the name (any case); identity for an empty or unknown one.
    static int32_t ParseAlignment(std::string_view name);

    int32_t durationTicks = 1;
    dca::Key action = dca::Key::INVALID;
    bool terrainOnly = false;
    int32_t alignment = AL_Identity;
};
