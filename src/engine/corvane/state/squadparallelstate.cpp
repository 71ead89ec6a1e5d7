#include "engine/corvane/state/squadparallelstate.h"

#include <algorithm>
#include <iterator>

#include "engine/util/crc/synccheck.h"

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
    m_previous = m_current;
}

void SquadParallelState::RequestExit() {}

void SquadParallelState::Exit() {}

std::vector<uint32_t> SquadParallelState::GetNewcomers() const
{
    std::vector<uint32_t> newcomers;
    std::set_difference(m_current.begin(), m_current.end(), m_previous.begin(), m_previous.end(),
                        std::back_inserter(newcomers));
    return newcomers;
}

void SquadParallelState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("SubStateID");
    static const Dictionary::Key s_enabled = keyedCRCEntry::s_dictionary.GetKey("Enabled");
    AddCRCValue(block, s_id, m_id);
    AddCRCValue(block, s_enabled, m_enabled);
}
