/*
 * Converts a wargear reference between a blueprint pointer and the filename that is stored, and
 * feeds it to the sync check. Both loaders go through ResolveWargear, which looks the name up
 * afresh. A name that no longer leads to usable wargear gives an empty slot instead of an error.
 */
#include "game/gamemod/simulation/propertybags/wargearitemref.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

const PropertyBagGroup* WargearItemRef::ResolveWargear(const char* name, bool requireValid)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found = manager != nullptr ? manager->GetGroup(name) : nullptr;
    // The type is tested before Require is asked for the bag, so groups of other types are turned
    // away first.
    if (found == nullptr || found->GetType() != Wargear::kGroupType ||
        (requireValid && !found->IsLoadedWithoutProblems()))
    {
        return nullptr;
    }
    const Wargear* wargear = Require<Wargear>(*found);
    return wargear->kind == kWargearConsumable ? nullptr : found;
}

void WargearItemRef::LoadFromLua(const Velloc& config)
{
    std::string name;
    config.GetString("blueprint", name);
    name.resize(std::min(name.size(), kMaxNameLength));
    m_PBG = ResolveWargear(name.c_str(), true);
    m_New = false;
    if (m_PBG != nullptr)
    {
        config.GetBoolean("new", m_New);
    }
}

void WargearItemRef::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    // A default writes the same three fields as any other reference, which keeps the stream layout
    // fixed; Load reads it back as no item.
    if (m_Default)
    {
        out.WriteString(std::string_view());
        out.WriteUInt8(0);
        return;
    }
    out.WriteString(m_PBG != nullptr ? std::string_view(m_PBG->GetFilename()) : std::string_view());
    out.WriteUInt8(m_PBG != nullptr && m_New ? 1 : 0);  // no item is never new
}

void WargearItemRef::Load(fs::ByteStreamAdapter& in)
{
    if (in.ReadUInt32() != kVersion)
    {
        throw fs::ByteStream::Exception("unknown wargear reference version");
    }
    // The rest is read into locals first, so an exception from a short stream leaves the members
    // untouched.
    std::string name;
    in.ReadString(name, kMaxNameLength);
    const bool savedNew = in.ReadUInt8() != 0;
    // Unlike the profile's table, a save may name a group that loaded with problems.
    m_PBG = name.empty() ? nullptr : ResolveWargear(name.c_str(), false);
    m_New = m_PBG != nullptr && savedNew;
}

void WargearItemRef::AddToSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_group = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_new = keyedCRCEntry::s_dictionary.GetKey("m_New");
    static const Dictionary::Key s_default = keyedCRCEntry::s_dictionary.GetKey("m_Default");
    AddCRCComment(block, m_PBG != nullptr ? m_PBG->GetFilename().c_str() : "NULL");
    AddCRCValues(block, CRCField{s_group, m_PBG != nullptr ? m_PBG->GetID() : 0u},
                 CRCField{s_new, m_New}, CRCField{s_default, m_Default});
}
