/*
 * Answers two kinds of question from the host's threat map: where enemies worth going for stand,
 * and whether a place is dangerous for a given strength. ScanThreatClumps walks the enemy players'
 * military points and valid squads, filters them by sight and minimum threat, and offers each
 * score to a ClumpScan, which keeps the best and fills the list. The clump finders later search
 * such a list through FindClump, each with its own accept test. The danger queries put ratings
 * through Outcome, where a result above 0 means that the enemy side wins. No state is kept between
 * calls.
 */
#include "game/gamemod/ai/aithreatqueries.h"

#include <cmath>
#include <limits>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
float Sane(float value)
{
    // A NaN compares false with everything, so a raw one would make later score comparisons
    // meaningless. Infinities pass through unchanged.
    return std::isnan(value) ? 0.0f : value;
}

// The fight of `enemy` against `friendly`; a NaN is 0.
float Outcome(const AIClassRating& enemy, const AIClassRating& friendly)
{
    return Sane(SimulateCombat(enemy, friendly).result);
}

// With "must be seen": the host's player sees the position (everywhere without fog of war).
bool PassesSight(const ModPlayer* player, bool mustBeSeen, const Math::Vector3f& position)
{
    return !mustBeSeen || IsPositionVisibleToPlayer(player, position);
}

// The detail cell's death weight and enemy-side target value.
float ExtraThreat(const AIThreatMap& map, const Math::Vector3f& position)
{
    const AIThreatMap::DetailCell& cell = map.GetDetailCell(position);
    return cell.enemyTargetValue + cell.deathWeight;
}

struct ClumpScan
{
    const AIPlayer::ClumpScanSettings& settings;
    AIClumpList* clumps;
    Math::Vector3f* best;
    float bestScore = 0.0f;
    Math::Vector3f bestPosition{};

    void Offer(float score, const Math::Vector3f& position)
    {
        score = Sane(score);
        // The bound starts at 0 and the test is strict, so zero and negative scores never become
        // the best, and the first of equal scores stays. The list below takes such scores all the
        // same.
        if (best != nullptr && score > bestScore)
        {
            bestScore = score;
            bestPosition = position;
        }
        if (clumps != nullptr)
        {
            clumps->push_back(AIPlayer::Clump{score, position});
        }
    }
};

template <typename Accept>
int32_t FindClump(const AIClumpList& clumps, const Math::Vector3f& position, float radius,
                  Accept&& accept)
{
    const float r2 = radius * radius;
    float bestScore = std::numeric_limits<float>::lowest();
    int32_t best = -1;
    for (size_t i = 0; i < clumps.size(); ++i)
    {
        const AIPlayer::Clump& clump = clumps[i];
        const Math::Vector3f offset = clump.position - position;
        const float d2 = Math::LengthSq(offset);
        // Testing best < 0 lets the first accepted clump in whatever its score, negative ones
        // included. Distances compare squared and strictly: with a radius of 10, a clump at
        // distance 10 gives 100 > 100 and is left out.
        if (r2 > d2 && accept(clump) && (best < 0 || clump.score > bestScore))
        {
            bestScore = clump.score;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}
}  // namespace

bool ScanThreatClumps(const AIPlayer& host, const AIPlayer::ClumpScanSettings& settings,
                      AIClumpList* clumps, Math::Vector3f* best)
{
    ClumpScan scan{settings, clumps, best};
    const AIThreatMap* map = host.GetThreatMap();
    const AISharedStatistics* shared = host.GetSharedStatistics();
    // The sign of the id is tested before the cast to unsigned. Without the host's own statistics
    // there is nobody to ask who is an enemy, so nothing is scanned.
    const AIPlayerStats* own =
        shared != nullptr && host.GetPlayerID() >= 0
            ? shared->FindPlayerStats(static_cast<uint32_t>(host.GetPlayerID()))
            : nullptr;
    const ModPlayer* player = host.GetPlayer();
    if (map != nullptr && own != nullptr)
    {
        for (const std::unique_ptr<AIPlayerStats>& stats : shared->GetPlayerStats())
        {
            if (!own->IsEnemyOf(stats.get()))
            {
                continue;
            }
            for (const AIStatsMilitaryPoint* point : stats->GetMilitaryPoints().GetObjects())
            {
                if (point == nullptr)
                {
                    continue;
                }
                const Math::Vector3f& position = point->GetPosition();
                if (!PassesSight(player, settings.mustBeSeen, position))
                {
                    continue;
                }
                const float value = map->GetCombinedThreat(position);
                // A NaN threat is not below the minimum, so it passes here and ends as a score of
                // 0 in Offer.
                if (value < settings.minThreat)
                {
                    continue;
                }
                float score = settings.importanceWeighting * value;
                // The threat term joins only for a positive importance term or an entity that has
                // the queried extension. With importanceWeighting 2, value 3, threatWeighting 0.5
                // and an extra threat of 4, the score is 6 + 2 = 8.
                if (score > 0.0f || QueryEntityExt0(point->GetEntity()) != nullptr)
                {
                    score += settings.threatWeighting * ExtraThreat(*map, position);
                }
                scan.Offer(score, position);
            }
            for (const AIStatsSquad* record : stats->GetSquads().GetObjects())
            {
                if (record == nullptr || !record->IsValid() || record->GetSquad() == nullptr)
                {
                    continue;
                }
                const Math::Vector3f position = GetSquadPosition(*record->GetSquad());
                if (!PassesSight(player, settings.mustBeSeen, position))
                {
                    continue;
                }
                const float value = map->GetCombinedThreat(position);
                if (value < settings.minThreat)
                {
                    continue;
                }
                scan.Offer(settings.threatWeighting * ExtraThreat(*map, position) +
                               settings.importanceWeighting * value,
                           position);
            }
        }
    }
    if (best != nullptr && scan.bestScore > 0.0f)
    {
        *best = scan.bestPosition;
        return true;
    }
    // The list is appended to and not cleared here, so entries from before the call also make this
    // true.
    return clumps != nullptr && !clumps->empty();
}

int32_t FindBestClump(const AIClumpList& clumps, const Math::Vector3f& position, float radius)
{
    return FindClump(clumps, position, radius, [](const AIPlayer::Clump&) { return true; });
}

int32_t FindNextBestClump(const AIClumpList& clumps, const Math::Vector3f& position, float radius)
{
    // A clump is passed over only when x and z both match exactly; y is not compared. Giving a
    // found clump's own position therefore yields its best neighbour.
    return FindClump(clumps, position, radius,
                     [&](const AIPlayer::Clump& clump)
                     { return clump.position.x != position.x || clump.position.z != position.z; });
}

int32_t FindFowBestClump(const ModPlayer* player, const AIClumpList& clumps,
                         const Math::Vector3f& position, float radius)
{
    if (player == nullptr || player->GetFOW().GetGrid() == nullptr)
    {
        return -1;
    }
    const PlayerFOW& fow = player->GetFOW();
    return FindClump(clumps, position, radius,
                     [&](const AIPlayer::Clump& clump)
                     { return fow.IsPositionExplored(clump.position); });
}

float GetThreatLevelToSquad(const AIPlayer& host, const Math::Vector3f& position,
                            const AISquad& squad)
{
    const AIThreatMap* map = host.GetThreatMap();
    const AIStatsSquad* stats = squad.GetStats();
    if (map == nullptr || stats == nullptr)
    {
        return 0.0f;
    }
    return Outcome(map->GetRatingCell(position).enemy, stats->GetRating());
}

bool IsPosThreateningToSquad(const AIPlayer& host, const Math::Vector3f& position,
                             const AISquad& squad)
{
    const AIThreatMap* map = host.GetThreatMap();
    const AIStatsSquad* stats = squad.GetStats();
    if (map == nullptr || stats == nullptr)
    {
        return false;
    }
    const AIThreatMap::RatingCell& cell = map->GetRatingCell(position);
    AIClassRating friendly = cell.ally;
    AIClassRating own;
    // The map's ally rating may already contain this squad. Taking the ratings as single numbers,
    // allies of 10 with an own share of 4 and a squad rating of 5 give 10 - 4 + 5 = 11, where
    // plain adding would give 15.
    if (map->GetSquadReachOver(squad, position, own))
    {
        friendly.Subtract(own);
    }
    friendly.Add(stats->GetRating());
    return Outcome(cell.enemy, friendly) > 0.0f;
}

bool IsCellThreatening(const AIThreatMap::RatingCell& cell, const AIClassRating& rating)
{
    AIClassRating friendly = cell.ally;
    friendly.Add(rating);
    // An even fight, or a NaN turned into 0, does not count as threatening.
    return Outcome(cell.enemy, friendly) > 0.0f;
}
