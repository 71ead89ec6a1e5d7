#include "game/gamemod/simulation/states/dynamicsoverride.h"

#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/synccheck.h"

DynamicsOverride::~DynamicsOverride()
{
    m_entity = nullptr;
}

bool DynamicsOverride::Displace(const Math::Vector3f& /*position*/)
{
    return false;
}

void DynamicsOverride::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("DynamicsOverride");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("m_weakEntity->GetID()");
    PushCRCSection(block, s_section);
    AddCRCValue(block, s_id, m_entity != nullptr ? m_entity->GetID() : 0u);
    PopCRCSection(block);
}
