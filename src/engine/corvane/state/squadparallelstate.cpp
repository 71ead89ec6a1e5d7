#include "engine/corvane/state/squadparallelstate.h"

#include "engine/util/crc/synccheck.h"

bool SquadParallelState::HasWorkFor(const Entity& /*member*/) const
{
    return false;
}

void SquadParallelState::Enter() {}

void SquadParallelState::Update(const std::vector<Entity*>& /*members*/) {}

void SquadParallelState::RequestExit() {}

void SquadParallelState::Exit() {}

void SquadParallelState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("SubStateID");
    static const Dictionary::Key s_enabled = keyedCRCEntry::s_dictionary.GetKey("Enabled");
    AddCRCValue(block, s_id, m_id);
    AddCRCValue(block, s_enabled, m_enabled);
}
