#include "game/gamemod/mod/modalliance.h"

#include "engine/corvane/player.h"
#include "engine/corvane/playermanager.h"
#include "engine/util/crc/synccheck.h"

ModAlliance::Relationship ModAlliance::GetRelationshipByID(uint32_t a, uint32_t b) const
{
    return a == b ? R_ALLY : R_ENEMY;
}

void ModAlliance::GetSyncToken(CRCBlock& block, const PlayerManager& players) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("ModAlliance");
    static const Dictionary::Key s_count = keyedCRCEntry::s_dictionary.GetKey("PlayerCount");
    static const Dictionary::Key s_relation = keyedCRCEntry::s_dictionary.GetKey("Relationship");

    PushCRCSection(block, s_section);
    const size_t count = players.GetPlayerCount();
    AddCRCValue(block, s_count, static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        for (size_t j = 0; j < count; ++j)
        {
            const int32_t relation = GetRelationshipByID(players.GetPlayerAt(i)->GetID(),
                                                         players.GetPlayerAt(j)->GetID());
            AddCRCValue(block, s_relation, relation);
        }
    }
    PopCRCSection(block);
}
