/*
 * Ends the jump chain without ever claiming a member. The claim query itself does the work,
 * striking the queried member from the list that SetCatchingUp filled, and the sync token covers
 * what remains.
 */
#include "game/gamemod/simulation/states/jumpdonestate.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

JumpDoneState::JumpDoneState() : SquadParallelState(PSID_JumpDone) {}

void JumpDoneState::Enter()
{
    m_timeOut = 0;
}

bool JumpDoneState::HasWorkFor(const Entity& member) const
{
    // Changes the mutable list from a const query. An id not in the list has no effect, and
    // erasing keeps the rest in ascending order.
    std::erase(m_catchingUp, member.GetID());
    return false;
}

void JumpDoneState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("JumpDoneState");
    static const Dictionary::Key s_timeOut = keyedCRCEntry::s_dictionary.GetKey("m_timeOut");
    static const Dictionary::Key s_size =
        keyedCRCEntry::s_dictionary.GetKey("m_catchingUpEntities.size()");
    static const Dictionary::Key s_list =
        keyedCRCEntry::s_dictionary.GetKey("m_catchingUpEntities");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    AddCRCValues(block, CRCField{s_timeOut, m_timeOut},
                 CRCField{s_size, static_cast<uint32_t>(m_catchingUp.size())});
    PushCRCSection(block, s_list);
    for (uint32_t id : m_catchingUp)
    {
        AddCRCValue(block, s_id, id);
    }
    // Closes the inner list section first, then the state's own.
    PopCRCSection(block);
    PopCRCSection(block);
}
