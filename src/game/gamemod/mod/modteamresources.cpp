#include "game/gamemod/mod/modteamresources.h"

#include "engine/util/crc/synccheck.h"

void ModTeamResources::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ModTeamResources");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("TeamCount");

    PushCRCSection(block, s_section);
    AddCRCValue(block, s_count, GetTeamCount());
    PopCRCSection(block);
}
