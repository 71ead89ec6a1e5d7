#pragma once

// The running form of a DelayActionInfo: it waits the delay, then runs the delayed list into
// its own updater (the (n + 1)-th update for a delay of n ticks, which also gives the list its
// first update) and lives while an action of that group is alive.

#include <cstdint>

#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class ActionProgressBar;
class DelayActionInfo;

class DelayAction final : public Action
{
public:
    DelayAction(const Target& owner, const Target& target, const DelayActionInfo& info,
                const ActionExecuteContext& context);
    // Stop; then the own updater is cleared.
    ~DelayAction() override;

    // Hides the owner's progress bar and stops the delayed group.
    void Stop() override;
    bool Update() override;
    bool IsAlive() const override { return m_alive; }
    const char* GetName() const override { return "DelayAction"; }
    // 0 while waiting, then the own updater's.
    int32_t GetEffectState() const override;
    // The elapsed ticks, the delayed group's handle, the alive flag, the context and the own
    // updater.
    void SaveState(fs::Chunky& chunky) const override;
    // Reads what SaveState wrote (a saved game's action); throws fs::Chunky::Exception on
    // damaged state.
    void ReadState(fs::Chunky& chunky);
    // The delayed actions are abandoned; the end leaves the progress bar as it stands.
    void Abandon() override;

    int32_t GetElapsed() const { return m_elapsed; }
    int32_t GetHandle() const { return m_handle; }
    const ActionUpdater& GetUpdater() const { return m_updater; }

private:
    // The progress bar of the owner entity's ability extension, or null.
    ActionProgressBar* OwnerProgressBar() const;

    const DelayActionInfo& m_info;
    int32_t m_elapsed = 0;
    int32_t m_delay = 0;
    ActionUpdater m_updater;
    int32_t m_handle = -1;
    bool m_abandoned = false;
    bool m_alive = true;
    ActionExecuteContext m_context;
};

// Owner resolution of the composite running actions: an owner that is none or gone is reset
// to nothing.
void ForgetGoneOwner(Target& owner);
