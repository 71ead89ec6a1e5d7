#pragma once

// The survival-mode manager: whether the survival mode is active, its tuning and the state of
// the next survival match. One object, created by the "Profile Manager" step.

#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"

class BastionManager
{
public:
    // The one manager, null before Create and after Destroy.
    static BastionManager* Instance();
    static void Create();
    static void Destroy();

    BastionManager() : m_state(m_tuning) {}
    BastionManager(const BastionManager&) = delete;
    BastionManager& operator=(const BastionManager&) = delete;

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // With the debug flag set the survival set-up traces each slot.
    bool IsDebugTrace() const { return m_debugTrace; }
    void SetDebugTrace(bool on) { m_debugTrace = on; }

    BastionState& GetState() { return m_state; }
    BastionTuning& GetTuning() { return m_tuning; }

private:
    bool m_active = false;
    bool m_debugTrace = false;
    BastionTuning m_tuning;
    BastionState m_state;
};

// The survival tuning the manager keeps; null without a manager. (The "bastion" bag of the
// tuning blueprint itself is GetBastionTuningBag.)
const BastionTuning* GetBastionManagerTuning();
