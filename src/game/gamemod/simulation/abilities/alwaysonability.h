#pragma once

// An ability that runs whenever its check passes and stops whenever it fails, re-evaluated
// every step; always active, so the container never removes it by itself.

#include <string>

#include "game/gamemod/simulation/abilities/ability.h"

class AlwaysOnAbility final : public Ability
{
public:
    using Ability::Ability;
    ~AlwaysOnAbility() override;

    int32_t GetStatus() const override { return 0; }
    // "AlwaysOn: Active(%d)"
    void AppendDebugString(std::string& text) const;

protected:
    void DoActivate() override { OnUpdate(); }
    void OnUpdate() override;
};
