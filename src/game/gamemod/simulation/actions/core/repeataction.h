#pragma once

// The running form of a RepeatActionInfo: it runs the sub actions into its own updater on
// updates 1, 1 + f, 1 + 2f, ... (f the frequency in ticks) and, once the repeats are used up,
// lives until their running actions have ended. An unlimited repeat ends at the first due
// firing that finds no owner.

#include <cstdint>

#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class RepeatActionInfo;

class RepeatAction final : public Action
{
public:
    RepeatAction(const Target& owner, const Target& target, const RepeatActionInfo& info,
                 const ActionExecuteContext& context);
    ~RepeatAction() override = default;

    // Clears the own updater.
    void Stop() override { m_updater.Clear(); }
    bool Update() override;
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return "RepeatAction"; }
    int32_t GetEffectState() const override { return ES_Taken; }
    // The tick count, the repeats left, the finished flag, the context and the own updater.
    void SaveState(fs::Chunky& chunky) const override;
    // Reads what SaveState wrote (a saved game's action); throws fs::Chunky::Exception on
    // damaged state.
    void ReadState(fs::Chunky& chunky);
    void Abandon() override { m_updater.DropWithoutStopping(); }

    int32_t GetRemainingRepeats() const { return m_remaining; }
    bool IsFinished() const { return m_finished; }
    const ActionUpdater& GetUpdater() const { return m_updater; }

private:
    const RepeatActionInfo& m_info;
    uint32_t m_tickCount = 0;  // counts on past the int32 range
    int32_t m_frequency = 1;
    int32_t m_remaining = 0;
    bool m_unlimited = false;
    bool m_finished = false;
    ActionExecuteContext m_context;
    ActionUpdater m_updater;
};
