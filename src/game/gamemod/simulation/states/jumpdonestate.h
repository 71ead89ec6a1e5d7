#pragma once

// The last link of the squad jump chain: it never holds a member; asking it about a member
// takes that member off the list of those still catching up. Its time-out is kept at 0 and
// never ends the chain early.
//
// Sync token: section "JumpDoneState": the base's, "m_timeOut",
// "m_catchingUpEntities.size()", section "m_catchingUpEntities" (one "ID" per member).

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class JumpDoneState : public SquadParallelState
{
public:
    JumpDoneState();

    void SetCatchingUp(std::vector<uint32_t> ids) { m_catchingUp = std::move(ids); }
    const std::vector<uint32_t>& GetCatchingUp() const { return m_catchingUp; }
    int32_t GetTimeOut() const { return m_timeOut; }

    // Sets the time-out to 0 only.
    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void GetSyncToken(CRCBlock& block) const override;

private:
    mutable std::vector<uint32_t> m_catchingUp;  // ascending
    int32_t m_timeOut = 0;
};
