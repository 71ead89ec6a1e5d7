#pragma once

// The changes "campaign_vesk" queues: one task per changing function, each holding a copy of
// its arguments. They run on the session's simulation-frame channel before the next step, so
// every machine sees the change at the same step. A task finds the running campaign and the
// deployed mission again when it runs; without a campaign manager it reports the fatal script
// error (the squad lock quietly does nothing). A task that fails traces its error and is
// dropped: no error leaves Execute, so the task runner goes on with the next task.

#include <array>
#include <cstdint>
#include <string_view>

#include "shared/assist/taskinterface.h"

class CampaignState;

class CampaignVeskTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    // Runs the change; an error it raises is traced as
    // "campaign_vesk - <task name> failed: <text>" and the task is done.
    void Execute() final;
    // The Lua function that queued the task.
    virtual const char* GetName() const = 0;

protected:
    using Name = std::array<char, 256>;  // blueprint names, 255 kept
    static Name CopyName(std::string_view name);

    // The change on the running campaign; may throw LuaBinding::Exception.
    virtual void Run(CampaignState& campaign) = 0;
    // Whether a missing campaign manager is reported.
    virtual bool ReportsMissingManager() const { return true; }
};

class SetDeployedMissionCompleteTask final : public CampaignVeskTask
{
public:
    explicit SetDeployedMissionCompleteTask(int32_t seconds) : m_seconds(seconds) {}

    const char* GetName() const override { return "Campaign_SetDeployedMissionComplete"; }

private:
    void Run(CampaignState& campaign) override;
    int32_t m_seconds;
};

class SetStratagemThreatenedTask final : public CampaignVeskTask
{
public:
    SetStratagemThreatenedTask(std::string_view ebp, bool threatened)
        : m_ebp(CopyName(ebp)), m_threatened(threatened)
    {
    }

    const char* GetName() const override { return "Campaign_SetStratagemThreatened"; }

private:
    void Run(CampaignState& campaign) override;
    Name m_ebp;
    bool m_threatened;
};

// Adds the amount to (or, `set`, sets) the deployed mission's potential enemy count.
class PotentialEnemyCountTask final : public CampaignVeskTask
{
public:
    PotentialEnemyCountTask(int32_t amount, bool set) : m_amount(amount), m_set(set) {}

    const char* GetName() const override
    {
        return m_set ? "Campaign_SetPotentialEnemyCount" : "Campaign_ModifyPotentialEnemyCount";
    }

private:
    void Run(CampaignState& campaign) override;
    int32_t m_amount;
    bool m_set;
};

class SetCampaignCompleteTask final : public CampaignVeskTask
{
public:
    const char* GetName() const override { return "Campaign_SetComplete"; }

private:
    void Run(CampaignState& campaign) override;
};

class SetSquadLockedTask final : public CampaignVeskTask
{
public:
    SetSquadLockedTask(std::string_view sbp, bool locked) : m_sbp(CopyName(sbp)), m_locked(locked)
    {
    }

    const char* GetName() const override { return "Campaign_SetSquadLocked"; }

private:
    void Run(CampaignState& campaign) override;
    bool ReportsMissingManager() const override { return false; }
    Name m_sbp;
    bool m_locked;
};

class SetSquadOwnerTask final : public CampaignVeskTask
{
public:
    SetSquadOwnerTask(int32_t squadIndex, int32_t owner) : m_squadIndex(squadIndex), m_owner(owner)
    {
    }

    const char* GetName() const override { return "Campaign_SetSquadOwner"; }

private:
    void Run(CampaignState& campaign) override;
    int32_t m_squadIndex;
    int32_t m_owner;
};
