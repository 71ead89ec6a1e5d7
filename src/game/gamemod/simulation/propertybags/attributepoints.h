#pragma once

// Attribute points in five categories, kept in the memory order health, ranged, melee, energy,
// offense and addressed by category index (0 health, 1 energy, 2 melee, 3 ranged, 4 offense).

#include <array>
#include <cstdint>

class CRCBlock;

class AttributePoints
{
public:
    static constexpr uint32_t kCategoryCount = 5;
    enum Category : uint32_t
    {
        kHealth = 0,
        kEnergy = 1,
        kMelee = 2,
        kRanged = 3,
        kOffense = 4,
        kNone = 5,
    };

    void Clear() { m_points.fill(0); }
    // 0 for an index above 4.
    uint32_t Get(uint32_t category) const;
    // Nothing for an index above 4.
    void Set(uint32_t value, uint32_t category);
    // A negative amount larger than the count leaves 0; answers the new count (0 for an index
    // above 4, which changes nothing).
    uint32_t Add(uint32_t category, int32_t amount);
    void ClampTo(uint32_t maximum);
    // Unsigned entries "healthLevel", "rangedLevel", "meleeLevel", "energyLevel", "offenseLevel".
    void AddToChecksum(CRCBlock& block) const;

    bool operator==(const AttributePoints&) const = default;

private:
    static int MemoryIndex(uint32_t category);

    std::array<uint32_t, kCategoryCount> m_points{};  // health, ranged, melee, energy, offense
};
