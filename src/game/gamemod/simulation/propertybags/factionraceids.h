#pragma once

// The race id of each faction the program compares race ids with: one byte per faction, 255
// until a race blueprint of the faction's name loads. Filled by RaceBag::Load, reset when the
// blueprints unload, so a reloaded mod never keeps ids of the one before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class FactionRaceIds
{
public:
    enum Faction : size_t
    {
        kQeshari = 0,
        kGruknars,
        kVyrmids,
        kOrdovars,
        kNethraxOrdovars,
        kIronmark,
        kSollun,
        kFactionCount,
    };
    static constexpr uint8_t kNoRace = 255;

    FactionRaceIds() = delete;

    static uint8_t Get(Faction faction);
    // Sets the entry of the faction named `raceName` (exact, case-sensitive); false for a name
    // that is no faction's.
    static bool Set(std::string_view raceName, uint8_t raceId);
    static void Reset();

private:
    static std::array<uint8_t, kFactionCount> s_ids;
};
