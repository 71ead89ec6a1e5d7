#pragma once

// Squad parallel sub-state that lets members fight from where they stand. The movement and
// combat subsystems fill it; until then it claims nobody and keeps its two switches: fire at
// will and the forced target.
//
// Sync token: the base's, then "Fire", "ForcedTarget".

#include "engine/corvane/state/squadparallelstate.h"

class CombatState : public SquadParallelState
{
public:
    CombatState();

    void SetFire(bool fire) { m_fire = fire; }
    bool GetFire() const { return m_fire; }
    void SetForcedTarget(bool forced) { m_forcedTarget = forced; }
    bool GetForcedTarget() const { return m_forcedTarget; }

    void GetSyncToken(CRCBlock& block) const override;

private:
    bool m_fire = true;
    bool m_forcedTarget = false;
};
