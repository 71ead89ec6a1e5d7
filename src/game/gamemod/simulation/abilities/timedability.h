#pragma once

// An ability with an optional delay before its start, a duration, a recharge that runs from
// the use, and a time during which its caster stays busy. The recharge lives in the timer
// container when the owner has one, else in the ability.

#include <cstdint>
#include <string>

#include "game/gamemod/simulation/abilities/ability.h"

class TimedAbility final : public Ability
{
public:
    using Ability::Ability;
    ~TimedAbility() override;

    bool CanUse(UseReasonList& reasons) const override;
    float GetRechargeProgress() const override;
    float GetDurationProgress() const override;
    int32_t GetCasterStatus() const override;
    void GetSyncToken(CRCBlock& block) const override;
    int32_t GetStatus() const override;
    // "Timed: Delay(%d) Recharge(%s:%d) Dur(%d)\n"
    void AppendDebugString(std::string& text) const;

    int32_t GetDelayTicks() const { return m_delayTicks; }
    float GetOwnRechargeTicks() const { return m_rechargeTicks; }
    int32_t GetDurationTicks() const { return m_durationTicks; }
    int32_t GetEntityNeededTicks() const { return m_entityNeededTicks; }
    // The recharge still to wait, rounded up to whole ticks.
    int32_t GetRemainingRecharge() const;

protected:
    TimedCounts GetTimedCounts() const override
    {
        return {m_delayTicks, m_rechargeTicks, m_durationTicks, m_entityNeededTicks};
    }
    void SetTimedCounts(const TimedCounts& counts) override
    {
        m_delayTicks = counts.delay;
        m_rechargeTicks = counts.recharge;
        m_durationTicks = counts.duration;
        m_entityNeededTicks = counts.busy;
    }
    void DoActivate() override;
    void OnStop(bool refund) override;
    void OnUpdate() override;
    void OnRefund() override;

private:
    int32_t m_delayTicks = 0;
    float m_rechargeTicks = 0.0f;
    int32_t m_durationTicks = 0;
    int32_t m_entityNeededTicks = 0;
};
