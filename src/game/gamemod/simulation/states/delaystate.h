#pragma once

// Squad parallel sub-state that holds each newcomer back for a random number of ticks before
// the next link of the chain gets it. The owning state sets the maximum delay (0: no delay, the
// sub-state claims nobody). A member's delay is drawn from the synchronised random stream
// ("SMLE") the first update it is held, in member order, then counted down each update; a
// released member is never held again until the owning state clears the list.
//
// Sync token: the base's only.

#include <cstdint>
#include <vector>

#include "engine/corvane/state/squadparallelstate.h"

class DelayState : public SquadParallelState
{
public:
    DelayState();

    void SetMaxDelay(uint32_t ticks) { m_maxDelay = ticks; }
    uint32_t GetMaxDelay() const { return m_maxDelay; }
    // The member is not held again.
    void ReleaseEntity(uint32_t entityID);
    void ClearReleased() { m_released.clear(); }
    // The ticks the member still waits; -1 without a record.
    int32_t GetTicksLeft(uint32_t entityID) const;

    // Clears the delay records (the released list is kept).
    void Enter() override;
    bool HasWorkFor(const Entity& member) const override;
    void Update(const std::vector<Entity*>& members) override;

private:
    struct Record
    {
        uint32_t entityID;
        uint32_t ticksLeft;
    };

    const Record* Find(uint32_t entityID) const;

    std::vector<Record> m_records;
    std::vector<uint32_t> m_released;
    uint32_t m_maxDelay = 0;
};
