#include "game/gamemod/simulation/states/combatstate.h"

#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/states/parallelstateids.h"

CombatState::CombatState() : SquadParallelState(PSID_Combat) {}

void CombatState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_fire = keyedCRCEntry::s_dictionary.GetKey("Fire");
    static const Dictionary::Key s_forced = keyedCRCEntry::s_dictionary.GetKey("ForcedTarget");
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_fire, m_fire);
    AddCRCValue(block, s_forced, m_forcedTarget);
}
