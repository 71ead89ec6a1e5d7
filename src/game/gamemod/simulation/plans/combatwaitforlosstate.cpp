/*
 * Keeps a countdown per group member in a vector sorted by entity id and decides from it whether a
 * member is still held. Update creates and lowers the countdowns, HasWorkFor only reads them, and
 * both search by halving, so the ascending order must survive each insert and load. Enter and Exit
 * both empty the list, so every run starts with full delays. LoadFrom does not restore the group
 * pointer, so a newly built state needs SetGroup before its countdowns can move.
 */
#include "game/gamemod/simulation/plans/combatwaitforlosstate.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

CombatWaitForLOSState::CombatWaitForLOSState() : SquadParallelState(PSID_CombatWaitForLOS) {}

void CombatWaitForLOSState::Enter()
{
    SquadParallelState::Enter();
    m_countdowns.clear();
}

void CombatWaitForLOSState::Exit()
{
    SquadParallelState::Exit();
    m_countdowns.clear();
}

const CombatWaitForLOSState::Countdown* CombatWaitForLOSState::Find(uint32_t entityID) const
{
    // The search stops at the first id not below the wanted one, so the id has to be compared
    // again: with entries 3 and 8, looking for 5 lands on 8 and must give null. The pointer
    // returned is good only until the list next changes.
    const auto at = std::lower_bound(m_countdowns.begin(), m_countdowns.end(), entityID,
                                     [](const Countdown& countdown, uint32_t id)
                                     { return countdown.entityID < id; });
    return at != m_countdowns.end() && at->entityID == entityID ? &*at : nullptr;
}

bool CombatWaitForLOSState::HasWorkFor(const Entity& member) const
{
    if (m_target.GetKind() == Target::TK_Position || m_startDelay == 0)
    {
        return false;
    }
    const Countdown* countdown = Find(member.GetID());
    // A member without a countdown, as before the first Update, has not run out of delay, so the
    // line of fire alone decides for it.
    if (countdown != nullptr && countdown->ticks <= 0)
    {
        return false;
    }
    return !CheckLineOfFireFromEntity(&member, m_target);
}

void CombatWaitForLOSState::Update(const std::vector<Entity*>& members)
{
    // Countdowns run for the ids of the group, not for the members passed in, so a member's delay
    // is used up even while it has line of fire.
    if (m_group != nullptr)
    {
        for (uint32_t id : *m_group)
        {
            const auto at = std::lower_bound(m_countdowns.begin(), m_countdowns.end(), id,
                                             [](const Countdown& countdown, uint32_t key)
                                             { return countdown.entityID < key; });
            if (at == m_countdowns.end() || at->entityID != id)
            {
                // Inserting at the found position keeps the ids ascending. This update already
                // counts as the first tick: a start delay of 3 gives 2, 1 and 0 over three
                // updates, and the third one releases the member.
                m_countdowns.insert(at, Countdown{id, m_startDelay - 1});
            }
            else if (at->ticks > 0)
            {
                --at->ticks;
            }
        }
    }
    SquadParallelState::Update(members);
}

void CombatWaitForLOSState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("CombatWaitForLOSState");
    static const Dictionary::Key s_delays = keyedCRCEntry::s_dictionary.GetKey("Delay Entities");
    static const Dictionary::Key s_entity = keyedCRCEntry::s_dictionary.GetKey("DelayingEntID");
    static const Dictionary::Key s_ticks = keyedCRCEntry::s_dictionary.GetKey("TicksLeft");
    static const Dictionary::Key s_start = keyedCRCEntry::s_dictionary.GetKey("Start Delay");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    PushCRCSection(block, s_delays);
    for (const Countdown& countdown : m_countdowns)
    {
        AddCRCValues(block, CRCField{s_entity, countdown.entityID},
                     CRCField{s_ticks, static_cast<uint32_t>(countdown.ticks)});
    }
    PopCRCSection(block);
    m_target.GetSyncToken(block);
    AddCRCValue(block, s_start, m_startDelay);
    PopCRCSection(block);
}

void CombatWaitForLOSState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_countdowns, m_target, m_startDelay);
}

void CombatWaitForLOSState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_countdowns, m_target, m_startDelay);
    // Find and Update depend on ascending ids, so the order is set up again here whatever order
    // the stream delivered.
    std::stable_sort(m_countdowns.begin(), m_countdowns.end(),
                     [](const Countdown& a, const Countdown& b)
                     { return a.entityID < b.entityID; });
}
