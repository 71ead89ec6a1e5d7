/*
 * Remembers which members a sub-state served in this update and in the one before, so that joining
 * members show as the difference of two ascending id lists. SetCurrentGroup has to come first,
 * then the work, then the base Update, which copies the current group over the previous one; after
 * that copy GetNewcomers finds nobody until another group is set.
 */
#include "engine/corvane/state/squadparallelstate.h"

#include <algorithm>
#include <iterator>

#include "engine/corvane/state/savedmembers.h"
#include "engine/util/crc/synccheck.h"

SquadParallelState::~SquadParallelState()
{
    ScratchVector<uint32_t>::GiveBackStorage(m_current);
    ScratchVector<uint32_t>::GiveBackStorage(m_previous);
}

bool SquadParallelState::HasWorkFor(const Entity& /*member*/) const
{
    return false;
}

void SquadParallelState::Enter()
{
    m_current.clear();
    m_previous.clear();
}

void SquadParallelState::Update(const std::vector<Entity*>& /*members*/)
{
    // This also forgets the previous group: with groups {4}, {}, {4} in three updates, member 4 is
    // a newcomer again in the third.
    if (m_current.empty())
    {
        // Without members the sub-state holds no lists: their storage serves the sub-states
        // that have members meanwhile.
        ScratchVector<uint32_t>::GiveBackStorage(m_current);
        ScratchVector<uint32_t>::GiveBackStorage(m_previous);
        return;
    }
    ScratchVector<uint32_t>::Reserve(m_previous, m_current.capacity());
    m_previous.assign(m_current.begin(), m_current.end());
}

void SquadParallelState::RequestExit() {}

void SquadParallelState::Exit() {}

void SquadParallelState::SetCurrentGroup(const std::vector<uint32_t>& ids)
{
    if (ids.empty())
    {
        m_current.clear();
        return;
    }
    ScratchVector<uint32_t>::Reserve(m_current, ids.capacity());
    m_current.assign(ids.begin(), ids.end());
}

ScratchVector<uint32_t> SquadParallelState::GetNewcomers() const
{
    ScratchVector<uint32_t> newcomers;
    // set_difference needs both lists ascending: current {3, 5, 9} against previous {3, 9} leaves
    // {5}.
    std::set_difference(m_current.begin(), m_current.end(), m_previous.begin(), m_previous.end(),
                        std::back_inserter(newcomers.Get()));
    return newcomers;
}

void SquadParallelState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("SubStateID");
    static const Dictionary::Key s_enabled = keyedCRCEntry::s_dictionary.GetKey("Enabled");
    AddCRCValues(block, CRCField{s_id, m_id}, CRCField{s_enabled, m_enabled});
}

void SquadParallelState::SaveTo(WorldCommandWriteStream& stream) const
{
    stream.Transfer(m_enabled, savedmembers::Wrap<savedmembers::Id>(m_current),
                    savedmembers::Wrap<savedmembers::Id>(m_previous));
}

void SquadParallelState::LoadFrom(WorldCommandReadStream& stream)
{
    // Read in the order SaveTo wrote. The ids arrive in their wrapped form, so they pass through
    // local lists before they replace the groups.
    std::vector<savedmembers::Id> current;
    std::vector<savedmembers::Id> previous;
    stream.Transfer(m_enabled, current, previous);
    m_current = savedmembers::Unwrap<uint32_t>(current);
    m_previous = savedmembers::Unwrap<uint32_t>(previous);
}
