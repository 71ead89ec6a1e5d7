#pragma once

// An ability switched on by one use and off by the next, with its own recharges after each
// switch (kept in the timer container; without one it has none). Never in status Recharging:
// it is active while its actions run or its recharge is below full, else ready.

#include "game/gamemod/simulation/abilities/ability.h"

class ToggledAbility final : public Ability
{
public:
    using Ability::Ability;
    ~ToggledAbility() override;

    bool CanUse(UseReasonList& reasons) const override;
    float GetRechargeProgress() const override;
    int32_t GetStatus() const override;

protected:
    void DoActivate() override;
    void OnStop(bool refund) override;

private:
    void StartRecharge(int32_t ticks) const;
};
