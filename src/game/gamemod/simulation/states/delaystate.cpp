/*
 * Holds squad members back for a random number of ticks by claiming them until their countdown
 * ends. The update draws a delay for a member without a record and counts down the others, while
 * the work test reads those records together with the released list.
 */
#include "game/gamemod/simulation/states/delaystate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

namespace
{
constexpr FourLetterID kDelayStream(0x454C4D53u);
}  // namespace

DelayState::DelayState() : SquadParallelState(PSID_Delay) {}

void DelayState::ReleaseEntity(uint32_t entityID)
{
    if (std::find(m_released.begin(), m_released.end(), entityID) == m_released.end())
    {
        m_released.push_back(entityID);
    }
}

const DelayState::Record* DelayState::Find(uint32_t entityID) const
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [entityID](const Record& r) { return r.entityID == entityID; });
    return found != m_records.end() ? &*found : nullptr;
}

int32_t DelayState::GetTicksLeft(uint32_t entityID) const
{
    const Record* record = Find(entityID);
    return record != nullptr ? static_cast<int32_t>(record->ticksLeft) : -1;
}

void DelayState::Enter()
{
    SquadParallelState::Enter();
    // Without its record a member draws a new delay after each entry.
    m_records.clear();
}

bool DelayState::HasWorkFor(const Entity& member) const
{
    if (m_maxDelay == 0)
    {
        return false;
    }
    const Record* record = Find(member.GetID());
    // Only a record at zero ends the wait. A missing record means that the delay is not drawn yet,
    // so the member is still claimed.
    if (record != nullptr && record->ticksLeft == 0)
    {
        return false;
    }
    return std::find(m_released.begin(), m_released.end(), member.GetID()) == m_released.end();
}

void DelayState::Update(const std::vector<Entity*>& members)
{
    for (const Entity* member : members)
    {
        auto found =
            std::find_if(m_records.begin(), m_records.end(),
                         [member](const Record& r) { return r.entityID == member->GetID(); });
        if (found == m_records.end())
        {
            // The update that draws does not count down: a draw of 2 falls to 1 and then 0 over
            // the next two updates.
            const uint32_t ticks =
                g_World != nullptr ? g_World->GetRandMax(m_maxDelay, kDelayStream) : 0;
            m_records.push_back(Record{member->GetID(), ticks});
        }
        else if (found->ticksLeft > 0)
        {
            --found->ticksLeft;
        }
    }
    SquadParallelState::Update(members);
}
