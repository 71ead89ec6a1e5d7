/*
 * Saves, restores and checksums one wargear slot. Save writes the group by name and Load looks
 * that name up again in the group manager, so the slot only refers to a group and never owns it.
 * Load reads everything into locals before it changes a member, and the field order has to match
 * Save.
 */
#include "game/gamemod/simulation/propertybags/bastionwargearslot.h"

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

void BastionWargearSlot::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    out.WriteString(m_PBG != nullptr ? std::string_view(m_PBG->GetFilename()) : std::string_view());
    out.WriteUInt8(m_IsNew ? 1 : 0);
    out.WriteUInt8(m_IsDefault ? 1 : 0);
}

void BastionWargearSlot::Load(fs::ByteStreamAdapter& in)
{
    const uint32_t version = in.ReadUInt32();
    if (version > kVersion)
    {
        throw fs::ByteStream::Exception("BastionWargearSlot: unknown version " +
                                        std::to_string(version));
    }
    std::string name;
    in.ReadString(name, kMaxNameLength);
    // Starting from the current flags means a save older than version 2, which has no flag bytes,
    // leaves them as they were.
    bool isNew = m_IsNew;
    bool isDefault = m_IsDefault;
    if (version >= 2)
    {
        isNew = in.ReadUInt8() != 0;
        isDefault = in.ReadUInt8() != 0;
    }
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        !name.empty() && manager != nullptr ? manager->GetGroup(name) : nullptr;
    // The type test keeps a name that now belongs to another kind of blueprint out of the slot.
    m_PBG = group != nullptr && group->GetType() == Wargear::kGroupType ? group : nullptr;
    m_IsNew = isNew;
    m_IsDefault = isDefault;
}

void BastionWargearSlot::AddToSyncToken(CRCBlock& block) const
{
    // Static, so the dictionary is searched only on the first call.
    static const Dictionary::Key s_group = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_new = keyedCRCEntry::s_dictionary.GetKey("m_IsNew");
    static const Dictionary::Key s_default = keyedCRCEntry::s_dictionary.GetKey("m_IsDefault");
    AddCRCComment(block, m_PBG != nullptr ? m_PBG->GetFilename().c_str() : "NULL");
    AddCRCValues(block, CRCField{s_group, m_PBG != nullptr ? m_PBG->GetID() : 0u},
                 CRCField{s_new, m_IsNew}, CRCField{s_default, m_IsDefault});
}
