/*
 * Keeps five point counters whose storage order differs from their category numbers. Get, Set and
 * Add translate through MemoryIndex, while ClampTo and AddToChecksum walk the storage directly.
 */
#include "game/gamemod/simulation/propertybags/attributepoints.h"

#include <algorithm>

#include "engine/util/crc/synccheck.h"

int AttributePoints::MemoryIndex(uint32_t category)
{
    // Indexed by category, giving the storage slot: energy (1) maps to slot 3 and ranged (3) to
    // slot 1. Changing the storage order means changing this table and the checksum keys together.
    constexpr int kByCategory[kCategoryCount] = {0, 3, 2, 1, 4};
    return category < kCategoryCount ? kByCategory[category] : -1;
}

uint32_t AttributePoints::Get(uint32_t category) const
{
    const int index = MemoryIndex(category);
    return index >= 0 ? m_points[static_cast<size_t>(index)] : 0;
}

void AttributePoints::Set(uint32_t value, uint32_t category)
{
    const int index = MemoryIndex(category);
    if (index >= 0)
    {
        m_points[static_cast<size_t>(index)] = value;
    }
}

uint32_t AttributePoints::Add(uint32_t category, int32_t amount)
{
    const int index = MemoryIndex(category);
    if (index < 0)
    {
        return 0;
    }
    uint32_t& count = m_points[static_cast<size_t>(index)];
    // Summed in 64 bits so neither end wraps: 3 plus -5 gives -2 and is stored as 0, while
    // 4294967290 plus 10 is held at 4294967295.
    const int64_t sum = static_cast<int64_t>(count) + amount;
    count = sum < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(sum, UINT32_MAX));
    return count;
}

void AttributePoints::ClampTo(uint32_t maximum)
{
    for (uint32_t& count : m_points)
    {
        count = std::min(count, maximum);
    }
}

void AttributePoints::AddToChecksum(CRCBlock& block) const
{
    // Listed in storage order, not category order, because the loop pairs s_keys[i] with
    // m_points[i]. Being static, the keys are looked up only on the first call.
    static const std::array<Dictionary::Key, kCategoryCount> s_keys = {
        keyedCRCEntry::s_dictionary.GetKey("healthLevel"),
        keyedCRCEntry::s_dictionary.GetKey("rangedLevel"),
        keyedCRCEntry::s_dictionary.GetKey("meleeLevel"),
        keyedCRCEntry::s_dictionary.GetKey("energyLevel"),
        keyedCRCEntry::s_dictionary.GetKey("offenseLevel"),
    };
    for (size_t i = 0; i < kCategoryCount; ++i)
    {
        AddCRCValue(block, s_keys[i], m_points[i]);
    }
}
