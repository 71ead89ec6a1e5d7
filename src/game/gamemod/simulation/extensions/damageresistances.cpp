/*
 * Keeps a list of running totals keyed by weapon damage bag and turns a total into a hit
 * multiplier. In memory the key is a bag pointer, which has no meaning outside the running
 * process, so the sync token and the save name the bag by its blueprint group instead, and Load
 * goes from the group back to the bag. Both walk the list in its stored order, so that order is
 * part of the result.
 */
#include "game/gamemod/simulation/extensions/damageresistances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"

namespace
{
constexpr uint32_t kSaveVersion = 1;
// Bytes of one saved record: type, id and total, 12 in all. It must match what Save writes per
// total, since Load bounds the record count with it.
constexpr uint64_t kTotalBytes = 4 + 4 + 4;

// The weapon-damage blueprint that holds the bag; null for none and for a bag of no blueprint
// the database knows.
const PropertyBagGroup* GroupOfBag(const WeaponDamageBag* bag)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (bag == nullptr || groups == nullptr)
    {
        return nullptr;
    }
    const uint32_t count =
        static_cast<uint32_t>(groups->GetGroupCount(WeaponDamageBag::kGroupType));
    // Searches the groups by comparing bag addresses, so naming one bag costs up to a full pass
    // over the weapon-damage blueprints.
    for (uint32_t id = 0; id < count; ++id)
    {
        const PropertyBagGroup* group = groups->GetGroup(WeaponDamageBag::kGroupType, id);
        if (group != nullptr && Query<WeaponDamageBag>(*group) == bag)
        {
            return group;
        }
    }
    return nullptr;
}
}  // namespace

void DamageResistances::Add(const WeaponDamageBag* bag, float amount)
{
    // Null is matched like any other key. An entry whose total returns to 0 stays in the list,
    // keeps its place and is still saved and put in the sync token.
    for (auto& [key, total] : m_totals)
    {
        if (key == bag)
        {
            total += amount;
            return;
        }
    }
    m_totals.emplace_back(bag, amount);
}

float DamageResistances::GetTotal(const WeaponDamageBag* bag) const
{
    for (const auto& [key, total] : m_totals)
    {
        if (key == bag)
        {
            return total;
        }
    }
    return 0.0f;
}

float DamageResistances::DamageFactor(const WeaponDamageBag* bag) const
{
    // Only the factor is clamped, not the stored total. A total of 0.25 gives 0.75, -0.5 gives
    // 1.5, and 1.5 gives 0; taking 1 back from that 1.5 leaves 0.5 and a factor of 0.5.
    return 1.0f - std::clamp(GetTotal(bag), kMinTotal, kMaxEffectiveTotal);
}

void DamageResistances::AddToSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("DamageResistances");
    static const Dictionary::Key s_type = keyedCRCEntry::s_dictionary.GetKey("DamageType");
    static const Dictionary::Key s_total = keyedCRCEntry::s_dictionary.GetKey("Total");
    PushCRCSection(block, s_section);
    for (const auto& [bag, total] : m_totals)
    {
        const PropertyBagGroup* group = GroupOfBag(bag);
        // -1 stands both for the null key and for a bag that no blueprint holds.
        AddCRCValues(block,
                     CRCField{s_type, group != nullptr ? static_cast<int32_t>(group->GetID()) : -1},
                     CRCField{s_total, total});
    }
    PopCRCSection(block);
}

void DamageResistances::Save(fs::Chunky& chunky) const
{
    // Gathered before writing because the count precedes the records and must leave out the
    // skipped bags: three totals with one that can't be named are saved with a count of 2.
    std::vector<std::pair<const PropertyBagGroup*, float>> named;
    for (const auto& [bag, total] : m_totals)
    {
        const PropertyBagGroup* group = GroupOfBag(bag);
        if (bag != nullptr && group == nullptr)
        {
            dbTracef("GAME -- damage resistance of a damage type no blueprint holds not saved");
            continue;
        }
        named.emplace_back(group, total);
    }
    chunky.WriteDataChunk("DRES", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(named.size()));
    for (const auto& [group, total] : named)
    {
        out.WriteInt32(group != nullptr ? group->GetType() : -1);
        out.WriteUInt32(group != nullptr ? group->GetID() : 0);
        out.WriteFloat(total);
    }
    chunky.PopChunk();
}

bool DamageResistances::Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    // Only peeks, so a chunk that belongs to another reader stays in place for it.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("DRES"))
    {
        return false;
    }
    if (chunky.ReadDataChunk("DRES", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("DRES: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kTotalBytes, "damage resistances");
    // Filled apart from m_totals, so an exception while reading leaves the current totals as they
    // were.
    DamageResistances loaded;  // a damage type saved twice adds up
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t type = in.ReadInt32();
        const uint32_t id = in.ReadUInt32();
        float total = in.ReadFloat();
        // A NaN would pass through the clamp in DamageFactor, and an infinite total could never be
        // brought back by a finite amount.
        total = std::isfinite(total) ? total : 0.0f;
        if (type < 0)
        {
            loaded.Add(nullptr, total);
            continue;
        }
        // The type is compared before the lookup, so a record naming another kind of blueprint
        // ends up dropped below.
        const PropertyBagGroup* group = groups != nullptr && type == WeaponDamageBag::kGroupType
                                            ? groups->GetGroup(type, id)
                                            : nullptr;
        const WeaponDamageBag* bag = group != nullptr ? Query<WeaponDamageBag>(*group) : nullptr;
        if (bag == nullptr)
        {
            dbTracef("GAME -- damage resistance of an unknown damage type (%d, %u) dropped", type,
                     id);
            continue;
        }
        loaded.Add(bag, total);
    }
    chunky.PopChunk();
    m_totals = std::move(loaded.m_totals);
    return true;
}
