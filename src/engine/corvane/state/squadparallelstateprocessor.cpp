#include "engine/corvane/state/squadparallelstateprocessor.h"

#include <cstddef>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/squadparallelstate.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"

SquadParallelStateProcessor::SquadParallelStateProcessor(
    SquadController& controller, SquadParallelState* first, SquadParallelState* second,
    SquadParallelState* third, bool requireAllDone, bool aliveAndSpawnedOnly)
    : m_controller(controller),
      m_requireAllDone(requireAllDone),
      m_aliveAndSpawnedOnly(aliveAndSpawnedOnly)
{
    Insert(first, 0);
    Insert(second, 0);
    Insert(third, 0);
    m_tail = m_states.empty() ? 0 : m_states.size() - (first != nullptr ? 1 : 0);
}

void SquadParallelStateProcessor::Insert(SquadParallelState* state, size_t fromEnd)
{
    if (state != nullptr)
    {
        const auto at = static_cast<std::ptrdiff_t>(m_states.size() - fromEnd);
        m_states.insert(m_states.begin() + at, state);
        m_assigned.insert(m_assigned.begin() + at, std::vector<Entity*>{});
    }
}

void SquadParallelStateProcessor::AddState(SquadParallelState* state)
{
    Insert(state, m_tail);
}

void SquadParallelStateProcessor::Enter()
{
    for (SquadParallelState* state : m_states)
    {
        if (state->IsEnabled())
        {
            state->Enter();
        }
    }
}

bool SquadParallelStateProcessor::Update()
{
    for (std::vector<Entity*>& assigned : m_assigned)
    {
        assigned.clear();
    }
    for (uint32_t id : m_controller.GetSquad().GetMemberIDs())
    {
        Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (member == nullptr || (m_aliveAndSpawnedOnly && !member->IsAliveAndSpawned()))
        {
            continue;
        }
        for (size_t i = 0; i < m_states.size(); ++i)
        {
            if (m_states[i]->IsEnabled() && m_states[i]->HasWorkFor(*member))
            {
                m_assigned[i].push_back(member);
                break;
            }
        }
    }
    bool anyDone = false;
    bool allDone = true;
    bool anyEnabled = false;
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        if (!m_states[i]->IsEnabled())
        {
            continue;
        }
        anyEnabled = true;
        const bool done = m_states[i]->Update(m_assigned[i]);
        anyDone = anyDone || done;
        allDone = allDone && done;
    }
    if (!anyEnabled)
    {
        return true;
    }
    return m_requireAllDone ? allDone : anyDone;
}

void SquadParallelStateProcessor::RequestExit()
{
    for (SquadParallelState* state : m_states)
    {
        state->RequestExit();
    }
}

void SquadParallelStateProcessor::Exit()
{
    for (SquadParallelState* state : m_states)
    {
        state->Exit();
    }
}

const std::vector<Entity*>& SquadParallelStateProcessor::GetAssigned(size_t index) const
{
    static const std::vector<Entity*> s_none;
    return index < m_assigned.size() ? m_assigned[index] : s_none;
}

void SquadParallelStateProcessor::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("ParallelStateCount");
    static const Dictionary::Key s_members = keyedCRCEntry::s_dictionary.GetKey("MemberCount");
    static const Dictionary::Key s_member = keyedCRCEntry::s_dictionary.GetKey("Member");

    AddCRCValue(block, s_count, static_cast<uint32_t>(m_states.size()));
    for (size_t i = 0; i < m_states.size(); ++i)
    {
        m_states[i]->GetSyncToken(block);
        AddCRCValue(block, s_members, static_cast<uint32_t>(m_assigned[i].size()));
        for (const Entity* member : m_assigned[i])
        {
            AddCRCValue(block, s_member, member->GetID());
        }
    }
}
