/*
 * Keeps a player's name in a fixed buffer, turns the raw match counters into scores held in
 * mutable fields of a const entry, and picks the higher of two packed survival scores.
 */
#include "game/gamemod/contentmanagement/playerstatsentry.h"

#include <algorithm>

void PlayerStatsEntry::SetName(std::u16string_view text)
{
    // Clearing the whole buffer leaves a terminator behind a shortened name, which GetName needs
    // to find the end.
    name.fill(u'\0');
    const size_t length = std::min(text.size(), kNameLength - 1);
    std::copy_n(text.begin(), length, name.begin());
}

std::u16string_view PlayerStatsEntry::GetName() const
{
    return {name.data(), std::char_traits<char16_t>::length(name.data())};
}

void PlayerStatsEntry::ComputeScores() const
{
    // Each part score is held at 0 or above. Hero level 3 with 2 heroes killed and 1 lost gives 5
    // * 20 - 8 = 92.
    combatScore = std::max((heroLevel + heroesKilled) * 20 - heroesLost * 8, 0);
    // Weighted costs, in 32-bit floats: power counts a fraction of requisition.
    const auto weighted = [](const ResourceAmount& cost, float powerShare, float scale)
    { return (cost.power * powerShare + cost.requisition) * scale; };
    const float economy =
        1.5f * (weighted(killCost, 0.1f, 0.02f) + weighted(productionCost, 0.05f, 0.01f) +
                weighted(reinforcementCost, 0.0666667f, 0.0133333f) -
                weighted(lossCost, 0.0666667f, 0.0133333f));
    economyScore = std::max(static_cast<int32_t>(economy), 0);
    resourceScore = std::max((generatorsGained - generatorsLost) * 8 +
                                 static_cast<int32_t>(resourcesGathered.power * 0.04f) +
                                 static_cast<int32_t>(resourcesGathered.requisition * 0.02f),
                             0);
    territoryScore = std::max(teamValue / 2 + pointsSeized * 10 - pointsLost * 2, 0);
    totalScore = combatScore + economyScore + resourceScore + territoryScore;
}

int64_t LargerBastionScore(int64_t a, int64_t b)
{
    const auto high = [](int64_t v) { return static_cast<int32_t>(v >> 32); };
    const auto low = [](int64_t v) { return static_cast<uint32_t>(v & 0xFFFFFFFF); };
    if (high(a) != high(b))
    {
        return high(a) > high(b) ? a : b;
    }
    // The low word decides when the high words match. It is unsigned, so 0xFFFFFFFF ranks above 1.
    return low(a) >= low(b) ? a : b;
}
