#pragma once

// The survival hero a player brings into a match, as the match description and the mod's
// set-up record carry it: seven wargear ids (the survival tuning's wargear numbering, slot
// order "accessory_1", "accessory_2", "accessory_3", "armor", "commander_accessory",
// "weapon_1", "weapon_2"), the hero's experience, race and prestige level. A slot without a
// hero keeps the defaults: no wargear, race 255.

#include <array>
#include <cstdint>

struct SlotHeroLoadout
{
    static constexpr uint16_t kNoWargear = 0xFFFF;
    static constexpr uint8_t kNoRace = 255;
    static constexpr size_t kWargearSlots = 7;
    static constexpr int32_t kMaxPrestigeLevel = 3;

    std::array<uint16_t, kWargearSlots> wargear{kNoWargear, kNoWargear, kNoWargear, kNoWargear,
                                                kNoWargear, kNoWargear, kNoWargear};
    uint32_t experience = 0;
    uint8_t raceId = kNoRace;  // the race whose hero this is
    int32_t prestigeLevel = 0;

    bool HasHero() const { return raceId != kNoRace; }
    bool operator==(const SlotHeroLoadout&) const = default;
};
