#pragma once

// The running scale of ScaleSimboxActionInfo: it keeps the box each entity had before it was
// scaled and gives it back when the action stops (to the entities that still exist).

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/actioncommand.h"

class ScaleSimboxAction final : public ActionCommand
{
public:
    // Scales the target's entities component-wise.
    ScaleSimboxAction(const Target& owner, const Target& target, const Math::Vector3f& scale);

    void Stop() override;
    const char* GetName() const override { return "ScaleSimboxAction"; }

private:
    std::vector<std::pair<uint32_t, Math::Vector3f>> m_unscaled;  // (entity id, its box)
};
