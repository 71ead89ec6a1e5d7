#pragma once

// A player's view of the shared fog-of-war grid: the 4-bit field of the grid cells the player
// owns, and its vision mask, the fields whose sight the player shares (its own and its allies').
// The grid itself and the per-step sight update belong to the world's fog of war.

#include <cstdint>

class PlayerFOW
{
public:
    static constexpr uint32_t kFieldCount = 8;

    // The field at `fieldIndex` (0..7) of every cell; an index beyond the grid's fields gives an
    // empty mask, so such a player sees nothing of the grid.
    explicit PlayerFOW(uint32_t fieldIndex);

    uint32_t GetFieldMask() const { return m_fieldMask; }
    uint32_t GetVisionMask() const { return m_visionMask; }

    void AddVisionMask(uint32_t mask) { m_visionMask |= mask; }
    void RemoveVisionMask(uint32_t mask) { m_visionMask &= ~mask; }

    // Marks the cells of the player's field anew once the match starts; the cells come with
    // the world's fog of war, so there is nothing to mark yet.
    void RebuildCellBits() {}

private:
    uint32_t m_fieldMask;
    uint32_t m_visionMask;
};
