#pragma once

// The HUD changes and experience grants "bastion_vesk" queues: one task per queued function,
// each holding a copy of its arguments. They run on the UI side (the presentation channel of
// the mod's task interface), in the order queued, and are then destroyed; they change the
// HUD bindings and the local survival progress, never the simulation.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/localizer/locstring.h"
#include "shared/assist/taskinterface.h"

class BastionVeskTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    // The Lua function that queued the task.
    virtual const char* GetName() const = 0;
};

// Bastion_GrantExperience: the debrief's total experience grows by the amount truncated to an
// integer; the local state's selected hero gains the amount (and the state's total the
// truncated amount) when there is a local state.
class BastionGrantExperienceTask final : public BastionVeskTask
{
public:
    explicit BastionGrantExperienceTask(float amount) : m_amount(amount) {}
    const char* GetName() const override { return "Bastion_GrantExperience"; }
    void Execute() override;

private:
    float m_amount;
};

// Bastion_SetScore: the score with the locale's thousands grouping as the panel's score text;
// the debrief keeps the score.
class BastionSetScoreTask final : public BastionVeskTask
{
public:
    explicit BastionSetScoreTask(int64_t score) : m_score(score) {}
    const char* GetName() const override { return "Bastion_SetScore"; }
    void Execute() override;

private:
    int64_t m_score;
};

// Bastion_SetMultiplier: kinds 0 to 2 set one of the panel's displays, other kinds nothing.
class BastionSetMultiplierTask final : public BastionVeskTask
{
public:
    BastionSetMultiplierTask(int32_t kind, LocString text, float value)
        : m_kind(kind), m_text(std::move(text)), m_value(value)
    {
    }
    const char* GetName() const override { return "Bastion_SetMultiplier"; }
    void Execute() override;

private:
    int32_t m_kind;
    LocString m_text;  // accepted, not shown
    float m_value;
};

// Bastion_AnnounceWave: the panel's wave announcement.
class BastionAnnounceWaveTask final : public BastionVeskTask
{
public:
    BastionAnnounceWaveTask(int32_t wave, LocString text, std::string sound)
        : m_wave(wave), m_text(std::move(text)), m_sound(std::move(sound))
    {
    }
    const char* GetName() const override { return "Bastion_AnnounceWave"; }
    void Execute() override;

private:
    int32_t m_wave;
    LocString m_text;
    std::string m_sound;
};

// Bastion_SetWaveProgressValue: the panel's wave progress.
class BastionSetWaveProgressValueTask final : public BastionVeskTask
{
public:
    explicit BastionSetWaveProgressValueTask(float value) : m_value(value) {}
    const char* GetName() const override { return "Bastion_SetWaveProgressValue"; }
    void Execute() override;

private:
    float m_value;
};

// Bastion_UpdateWaveTimer: the panel's wave timer (the script call has limited it to 0 to 1).
class BastionUpdateWaveTimerTask final : public BastionVeskTask
{
public:
    explicit BastionUpdateWaveTimerTask(float value) : m_value(value) {}
    const char* GetName() const override { return "Bastion_UpdateWaveTimer"; }
    void Execute() override;

private:
    float m_value;
};

// Bastion_AddKillKicker: a kill message on the panel.
class BastionAddKillKickerTask final : public BastionVeskTask
{
public:
    explicit BastionAddKillKickerTask(LocString text) : m_text(std::move(text)) {}
    const char* GetName() const override { return "Bastion_AddKillKicker"; }
    void Execute() override;

private:
    LocString m_text;
};

// Bastion_AddWargearDrop: the installed recorder (the survival manager's wargear drops: the
// entity stands for the wargear blueprint, an existing entry replaced); without one the drop
// is not recorded.
class BastionAddWargearDropTask final : public BastionVeskTask
{
public:
    using Recorder = void (*)(uint32_t entity, uint32_t blueprintIndex);
    // Installed by the survival manager while it exists (null removes it).
    static void SetRecorder(Recorder recorder);

    BastionAddWargearDropTask(uint32_t entity, uint32_t blueprintIndex)
        : m_entity(entity), m_blueprintIndex(blueprintIndex)
    {
    }
    const char* GetName() const override { return "Bastion_AddWargearDrop"; }
    void Execute() override;

private:
    uint32_t m_entity;
    uint32_t m_blueprintIndex;
};
