#pragma once

// Answers about places from the computer player's threat map and shared statistics: where the
// worthwhile concentrations of enemies ("clumps") are, which clump near a point is best, how
// dangerous a position is for one of the AI's squads, and whether a position is safe for a
// given strength. Stateless functions of the host; the host runs the clump scan into its clump
// list every few thinking turns.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aithreatmap.h"

class AISquad;
class ModPlayer;

using AIClumpList = ast::smallvector<AIPlayer::Clump, AIPlayer::kClumpCapacity>;

// Scores the enemies' military points and squads under the settings: appends each scored one to
// `clumps` (when given) and writes the best position to `best` (when given and some score is
// above 0). True when the best position was written, else whether `clumps` is given and not
// empty.
bool ScanThreatClumps(const AIPlayer& host, const AIPlayer::ClumpScanSettings& settings,
                      AIClumpList* clumps, Math::Vector3f* best);
// The index of the highest-scoring clump strictly within `radius` of the position (the earlier
// on ties); -1 when none.
int32_t FindBestClump(const AIClumpList& clumps, const Math::Vector3f& position, float radius);
// The same, passing over clumps at the position's x and z.
int32_t FindNextBestClump(const AIClumpList& clumps, const Math::Vector3f& position, float radius);
// The same as FindBestClump, only over clumps the player's fog of war has explored; -1 without
// a player or fog of war.
int32_t FindFowBestClump(const ModPlayer* player, const AIClumpList& clumps,
                         const Math::Vector3f& position, float radius);

// The fight of the cell's enemy rating at the position against the squad's rating.
float GetThreatLevelToSquad(const AIPlayer& host, const Math::Vector3f& position,
                            const AISquad& squad);
// The cell's enemies win against its allies with the squad counted once (its own share there
// taken out, its rating put in).
bool IsPosThreateningToSquad(const AIPlayer& host, const Math::Vector3f& position,
                             const AISquad& squad);
// The cell's enemies win against its allies plus `rating`.
bool IsCellThreatening(const AIThreatMap::RatingCell& cell, const AIClassRating& rating);

namespace AIPathUtil
{
// A test of positions for the AI's position searches.
class PosPred
{
public:
    virtual ~PosPred() = default;
    virtual bool operator()(const Math::Vector3f& position) const = 0;
};
}  // namespace AIPathUtil

// True where the cell does not threaten the given strength.
class PosPred_Safe : public AIPathUtil::PosPred
{
public:
    PosPred_Safe(const AIThreatMap& map, const AIClassRating& rating) : m_map(map), m_rating(rating)
    {
    }
    bool operator()(const Math::Vector3f& position) const override
    {
        return !IsCellThreatening(m_map.GetRatingCell(position), m_rating);
    }

private:
    const AIThreatMap& m_map;
    AIClassRating m_rating;
};
