#pragma once

// The survival-mode state of the next match: its starting wave and one hero record per slot.

#include <array>
#include <cstdint>

#include "game/gamemod/contentmanagement/bastiontuning.h"

class CRCBlock;

// The hero a player brings into a survival match.
class BastionHeroRecord
{
public:
    static constexpr size_t kWargearSlots = 7;
    static constexpr int32_t kMaxPrestigeLevel = 3;

    void Clear() { *this = BastionHeroRecord(); }

    const BastionHeroBlueprint* GetHeroBlueprint() const { return m_hero; }
    void SetHeroBlueprint(const BastionHeroBlueprint* hero) { m_hero = hero; }
    float GetExperience() const { return m_experience; }
    // Capped by the hero's level table; experience that drops resets the wargear.
    void SetExperience(float experience);
    int32_t GetPrestigeLevel() const { return m_prestigeLevel; }
    // False (and nothing changed) outside 0 to kMaxPrestigeLevel.
    bool SetPrestigeLevel(int32_t level);

    void ClearWargear() { m_wargear.fill(nullptr); }
    // False for a slot outside the wargear slots.
    bool EquipWargear(const WargearBlueprint* wargear, int32_t slot, int32_t, int32_t);
    const WargearBlueprint* GetWargear(size_t slot) const
    {
        return slot < kWargearSlots ? m_wargear[slot] : nullptr;
    }

private:
    const BastionHeroBlueprint* m_hero = nullptr;
    float m_experience = 0.0f;
    int32_t m_prestigeLevel = 0;
    std::array<const WargearBlueprint*, kWargearSlots> m_wargear{};
};

class BastionState
{
public:
    static constexpr size_t kHeroRecordCount = 8;
    static constexpr int32_t kMaxStartingWave = 20;

    explicit BastionState(const BastionTuning& tuning) : m_tuning(&tuning) {}

    int32_t GetStartingWave() const { return m_startingWave; }
    // False (and nothing changed) outside 1 to kMaxStartingWave.
    bool SetStartingWave(int32_t wave);

    void ClearHeroRecords();
    // Null outside 0 to 7.
    BastionHeroRecord* GetHeroRecord(int32_t index);
    // The survival hero whose file name contains the name of the race's blueprint (ignoring
    // ASCII case); null when there is none or the game mod does not know the race.
    const BastionHeroBlueprint* FindHeroForRace(uint8_t raceId) const;

    // "BastionState": "PlayerHeroes" with each hero record (a section named by its hero's file
    // name or "NULL": "m_experience", "m_prestigeLevel", "EquippedWargear" with a comment per
    // slot naming its wargear or "NULL"), then "m_StartingWave".
    void GetSyncToken(CRCBlock& block) const;

private:
    const BastionTuning* m_tuning;
    int32_t m_startingWave = 1;
    std::array<BastionHeroRecord, kHeroRecordCount> m_heroRecords;
};
