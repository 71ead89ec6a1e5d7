#include "game/gamemod/campaign/wargearitementry.h"

#include <array>
#include <string>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
constexpr int32_t kEntryVersion = 1;
constexpr size_t kNameBufferSize = 256;  // 255 characters kept

// The wargear blueprint of that name when it is loaded and not consumable; null otherwise.
const PropertyBagGroup* FindUsableWargear(std::string_view name)
{
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    if (name.empty() || manager == nullptr)
    {
        return nullptr;
    }
    const PropertyBagGroup* group = manager->GetGroup(name);
    const int32_t type = GetWargearType(group);
    return type >= 0 && type != kWargearConsumable ? group : nullptr;
}
}  // namespace

int32_t GetWargearType(const PropertyBagGroup* wargear)
{
    if (wargear == nullptr || wargear->GetType() != Wargear::kGroupType)
    {
        return -1;
    }
    const Wargear* bag = Query<Wargear>(*wargear);
    return bag != nullptr && bag->kind != kWargearNone ? bag->kind : -1;
}

bool ReadItemEntryProfile(WargearItemEntry& entry, Velloc& state)
{
    entry = WargearItemEntry{};
    std::array<char, kNameBufferSize> name{};
    if (state.GetString("blueprint", name.data(), name.size()))
    {
        entry.m_PBG = FindUsableWargear(name.data());
    }
    if (entry.m_PBG == nullptr)
    {
        return false;
    }
    bool isNew = false;
    if (state.GetBoolean("new", isNew))
    {
        entry.m_New = isNew;
    }
    return true;
}

void WriteItemEntryBinary(const WargearItemEntry& entry, fs::ByteStreamAdapter& out)
{
    out.WriteInt32(kEntryVersion);
    if (entry.m_Default || entry.m_PBG == nullptr)
    {
        out.WriteString(std::string_view());
        out.WriteBool(false);
        return;
    }
    out.WriteString(entry.m_PBG->GetFilename());
    out.WriteBool(entry.m_New);
}

void ReadItemEntryBinary(WargearItemEntry& entry, fs::ByteStreamAdapter& in)
{
    if (in.ReadInt32() != kEntryVersion)
    {
        throw fs::ByteStream::Exception("unknown wargear item entry version");
    }
    std::array<char, kNameBufferSize> name{};
    in.ReadString(name.data(), name.size());
    const bool isNew = in.ReadBool();
    entry = WargearItemEntry{};
    entry.m_PBG = FindUsableWargear(name.data());
    entry.m_New = entry.m_PBG != nullptr && isNew;
}

void AddItemEntryToChecksum(const WargearItemEntry& entry, CRCBlock& block)
{
    static const Dictionary::Key s_pbg = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_new = keyedCRCEntry::s_dictionary.GetKey("m_New");
    static const Dictionary::Key s_default = keyedCRCEntry::s_dictionary.GetKey("m_Default");
    AddCRCComment(block, entry.m_PBG != nullptr ? entry.m_PBG->GetFilename().c_str() : "NULL");
    AddCRCValue(block, s_pbg, entry.m_PBG != nullptr ? entry.m_PBG->GetID() : 0u);
    AddCRCValue(block, s_new, entry.m_New);
    AddCRCValue(block, s_default, entry.m_Default);
}
