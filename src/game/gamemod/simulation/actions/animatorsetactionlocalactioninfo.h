#pragma once

// The set-action description with its own ally and enemy actions; it never reads a delay.

#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"

class AnimatorSetActionLocalActionInfo final : public AnimatorSetActionActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\animator_set_action_local";

    // "action_name_ally", "action_name_enemy", "fire_and_forget"; always true.
    bool Load(AttributesInterface& attributes) override;
};
