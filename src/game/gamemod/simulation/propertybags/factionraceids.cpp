/*
 * Keeps a static table that gives a race id for each faction: Set fills an entry by faction name
 * and Get reads it by enumerator.
 */
#include "game/gamemod/simulation/propertybags/factionraceids.h"

namespace
{
// Set uses the position in this list as the index into s_ids, so the order must match the Faction
// enumerators.
constexpr const char* kFactionNames[FactionRaceIds::kFactionCount] = {
    "qeshari", "gruknars", "vyrmids", "ordovars", "nethrax_ordovars", "ironmark", "sollun"};
}  // namespace

std::array<uint8_t, FactionRaceIds::kFactionCount> FactionRaceIds::s_ids = {
    kNoRace, kNoRace, kNoRace, kNoRace, kNoRace, kNoRace, kNoRace};

uint8_t FactionRaceIds::Get(Faction faction)
{
    return faction < kFactionCount ? s_ids[faction] : kNoRace;
}

bool FactionRaceIds::Set(std::string_view raceName, uint8_t raceId)
{
    for (size_t i = 0; i < kFactionCount; ++i)
    {
        if (raceName == kFactionNames[i])
        {
            s_ids[i] = raceId;
            return true;
        }
    }
    return false;
}

void FactionRaceIds::Reset()
{
    s_ids.fill(kNoRace);
}
