#include "game/gamemod/simulation/propertybags/wargearitemref.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

const PropertyBagGroup* WargearItemRef::ResolveWargear(const char* name, bool requireValid)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* found = manager != nullptr ? manager->GetGroup(name) : nullptr;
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
    group = ResolveWargear(name.c_str(), true);
    isNew = false;
    if (group != nullptr)
    {
        config.GetBoolean("new", isNew);
    }
}

void WargearItemRef::Save(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    if (isDefault)
    {
        out.WriteString(std::string_view());
        out.WriteUInt8(0);
        return;
    }
    out.WriteString(group != nullptr ? std::string_view(group->GetFilename()) : std::string_view());
    out.WriteUInt8(isNew ? 1 : 0);
}

void WargearItemRef::Load(fs::ByteStreamAdapter& in)
{
    in.ReadUInt32();  // every version so far has these fields
    std::string name;
    in.ReadString(name, kMaxNameLength);
    const bool savedNew = in.ReadUInt8() != 0;
    group = name.empty() ? nullptr : ResolveWargear(name.c_str(), false);
    isNew = group != nullptr && savedNew;
}

void WargearItemRef::AddToSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_group = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_new = keyedCRCEntry::s_dictionary.GetKey("m_New");
    static const Dictionary::Key s_default = keyedCRCEntry::s_dictionary.GetKey("m_Default");
    AddCRCComment(block, group != nullptr ? group->GetFilename().c_str() : "NULL");
    AddCRCValues(block, CRCField{s_group, group != nullptr ? group->GetID() : 0u},
                 CRCField{s_new, isNew}, CRCField{s_default, isDefault});
}
