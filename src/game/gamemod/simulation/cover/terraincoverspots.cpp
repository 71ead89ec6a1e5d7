/*
 * Answers cover searches over two sources, the terrain's cells and the spots that objects have
 * added. Either Find method sends its circle to the matching Gather method, keeps just the spots
 * and lets the inherited ranking choose by the predicate. The first AddObjectSpot sizes the
 * buckets from the pathfinding grid; before it, object searches and removals do nothing. Terrain
 * spots are worked out anew in each search and take their facing from a separate byte grid, which
 * BuildSlopeFacingGrid has to fill first and UpdateSlopeFacingRegion refreshes.
 */
#include "game/gamemod/simulation/cover/terraincoverspots.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/numbrel/detmath.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
constexpr int32_t kUnknown = 255;
// A search wider than this many cells each way is cut to it.
constexpr int32_t kMaxSearchCells = 64;
}  // namespace

TerrainCoverSpots::TerrainCoverSpots(CoverTypeAt coverTypeAt)
    : m_coverTypeAt(std::move(coverTypeAt))
{
}

// Shifts the position so that the grid's corner becomes 0, then divides by the bucket size: with a
// width of 10, x = 4.9 becomes 9.9 / 4 = 2.475, column 2. The outputs are written only on success.
bool TerrainCoverSpots::BucketOf(const Math::Vector2f& position, int32_t& column,
                                 int32_t& row) const
{
    if (m_buckets.empty() || !std::isfinite(position.x) || !std::isfinite(position.y))
    {
        return false;
    }
    const float x = (m_halfWidth + position.x) * (1.0f / static_cast<float>(kBucketSize));
    const float z = (m_halfLength + position.y) * (1.0f / static_cast<float>(kBucketSize));
    // Checked as floats before the casts, which cut toward zero: -0.5 would otherwise land in
    // column 0, and a value too large for the integer has no defined result.
    if (!(x >= 0.0f) || !(z >= 0.0f) || x >= static_cast<float>(m_bucketColumns) ||
        z >= static_cast<float>(m_bucketRows))
    {
        return false;
    }
    column = static_cast<int32_t>(x);
    row = static_cast<int32_t>(z);
    return true;
}

bool TerrainCoverSpots::IsBucket(int32_t column, int32_t row) const
{
    return column >= 0 && row >= 0 && column < m_bucketColumns && row < m_bucketRows;
}

// The column must be in range even where the index would still fit: m_bucketColumns in row 0 is
// the first bucket of row 1.
std::vector<TerrainCoverSpots::ObjectSpot>& TerrainCoverSpots::Bucket(int32_t column, int32_t row)
{
    return m_buckets[static_cast<size_t>(column + row * m_bucketColumns)];
}

const std::vector<TerrainCoverSpots::ObjectSpot>& TerrainCoverSpots::Bucket(int32_t column,
                                                                            int32_t row) const
{
    return m_buckets[static_cast<size_t>(column + row * m_bucketColumns)];
}

bool TerrainCoverSpots::AddObjectSpot(uint32_t entityID, const Math::Vector2f& position,
                                      int32_t coverType)
{
    // Done once, at the first spot; the sizes then stay as they are. Without a grid the buckets
    // remain empty, so the next call tries again.
    if (m_buckets.empty())
    {
        const int32_t width = GroundDynamicsUtils::GetGridWidth();
        const int32_t length = GroundDynamicsUtils::GetGridHeight();
        if (width <= 0 || length <= 0)
        {
            return false;
        }
        // The extra bucket takes in the remainder and the far edge: a width of 10 gives 10 / 4 + 1
        // = 3 columns, and a width of 8 needs column 2 for x = 4.
        m_bucketColumns = width / kBucketSize + 1;
        m_bucketRows = length / kBucketSize + 1;
        m_halfWidth = static_cast<float>(width) * 0.5f;
        m_halfLength = static_cast<float>(length) * 0.5f;
        m_buckets.resize(static_cast<size_t>(m_bucketColumns) * static_cast<size_t>(m_bucketRows));
    }
    int32_t column = 0;
    int32_t row = 0;
    if (!BucketOf(position, column, row))
    {
        return false;
    }
    Bucket(column, row).push_back(ObjectSpot{entityID, position, coverType});
    return true;
}

// The reach only chooses the buckets to visit; inside them the entity id alone decides, not the
// distance. Spots of the entity in buckets beyond that square stay, so position and reach have to
// cover the places where they were added.
void TerrainCoverSpots::RemoveObjectSpots(const Math::Vector2f& position, float reach,
                                          uint32_t entityID)
{
    int32_t column = 0;
    int32_t row = 0;
    if (!BucketOf(position, column, row) || !std::isfinite(reach))
    {
        return;
    }
    // A reach of 6 gives ceil(1.5) + 1 = 3 buckets each way; a negative reach still gives 1.
    const int32_t buckets =
        std::min(static_cast<int32_t>(std::ceil(std::max(reach, 0.0f) / kBucketSize)) + 1,
                 std::max(m_bucketColumns, m_bucketRows));
    for (int32_t c = std::max(0, column - buckets);
         c <= std::min(m_bucketColumns - 1, column + buckets); ++c)
    {
        for (int32_t r = std::max(0, row - buckets); r <= std::min(m_bucketRows - 1, row + buckets);
             ++r)
        {
            std::vector<ObjectSpot>& bucket = Bucket(c, r);
            // remove_if keeps the order of the spots that remain, on which the candidate order of
            // later searches rests.
            bucket.erase(std::remove_if(bucket.begin(), bucket.end(),
                                        [entityID](const ObjectSpot& spot)
                                        { return spot.entityID == entityID; }),
                         bucket.end());
        }
    }
}

size_t TerrainCoverSpots::GetObjectSpotCount() const
{
    size_t count = 0;
    for (const std::vector<ObjectSpot>& bucket : m_buckets)
    {
        count += bucket.size();
    }
    return count;
}

void TerrainCoverSpots::GatherObjectCandidates(const Math::Vector2f& centre, float radius,
                                               std::vector<Candidate>& out) const
{
    int32_t cx = 0;
    int32_t cz = 0;
    if (!(radius > 0.0f) || !std::isfinite(radius) || !BucketOf(centre, cx, cz))
    {
        return;
    }
    const float radiusSqr = radius * radius;
    const auto gather = [&](int32_t column, int32_t row)
    {
        if (!IsBucket(column, row))
        {
            return;
        }
        for (const ObjectSpot& spot : Bucket(column, row))
        {
            const Math::Vector2f d = spot.position - centre;
            if (d.x * d.x + d.y * d.y < radiusSqr)
            {
                Candidate candidate;
                candidate.spot.type = 1;
                candidate.spot.position = spot.position;
                candidate.spot.coverID = spot.coverType;
                candidate.spot.objectEntityID = spot.entityID;
                // The index is the candidate's place in out, so it runs on when out already holds
                // candidates.
                candidate.index = static_cast<uint32_t>(out.size());
                out.push_back(candidate);
            }
        }
    };
    gather(cx, cz);
    // The extra ring allows for a centre near its bucket's edge: a radius of 10 gives 2 + 1 = 3
    // rings, since a spot 9 units away can lie 3 buckets off. Rings beyond the cap would lie
    // wholly outside the grid.
    const int32_t rings = std::min(static_cast<int32_t>(radius / kBucketSize) + 1,
                                   std::max(m_bucketColumns, m_bucketRows));
    for (int32_t k = 1; k <= rings; ++k)
    {
        for (int32_t column = std::max(cx - k, 0); column <= cx + k && column < m_bucketColumns;
             ++column)
        {
            gather(column, cz - k);
            gather(column, cz + k);
        }
        // The two sides without their corners, which the rows above already took: ring 1 visits 6
        // + 2 = 8 buckets, each once.
        for (int32_t row = std::max(cz - k + 1, 0); row <= cz + k - 1 && row < m_bucketRows; ++row)
        {
            gather(cx - k, row);
            gather(cx + k, row);
        }
    }
}

void TerrainCoverSpots::GatherTerrainCandidates(const Math::Vector2f& centre, float radius,
                                                std::vector<Candidate>& out) const
{
    if (!(radius > 0.0f) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
    {
        return;
    }
    const int32_t width = GroundDynamicsUtils::GetGridWidth();
    const int32_t height = GroundDynamicsUtils::GetGridHeight();
    const float halfWidth = static_cast<float>(width) * 0.5f;
    const float halfHeight = static_cast<float>(height) * 0.5f;
    const PathCell middle = GroundDynamicsUtils::WorldToCell(centre.x, centre.y);
    // One cell more than the radius allows for the centre's place within its own cell: a radius of
    // 10 scans 11 cells each way, one of 100 is cut to 64.
    const int32_t reach = std::min(kMaxSearchCells, static_cast<int32_t>(std::ceil(radius)) + 1);
    for (int32_t row = middle.y - reach; row <= middle.y + reach; ++row)
    {
        for (int32_t column = middle.x - reach; column <= middle.x + reach; ++column)
        {
            if (column < 0 || row < 0 || column >= width || row >= height)
            {
                continue;
            }
            // A cell is one world unit wide: with a width of 10, column 0 has its centre at -4.5.
            const Math::Vector2f point{static_cast<float>(column) - halfWidth + 0.5f,
                                       static_cast<float>(row) - halfHeight + 0.5f};
            if (Math::Length(point - centre) > radius)
            {
                continue;
            }
            const int32_t type = GetCoverTypeAt(point);
            if (type < 0)
            {
                continue;
            }
            Candidate candidate;
            candidate.spot.type = 1;
            candidate.spot.position = point;
            candidate.spot.coverID = type;
            // The result is not needed: outside the facing grid, or on a gentle slope, the facing
            // is set to (0, 0).
            GetSlopeFacing(point, candidate.facing);
            candidate.index = static_cast<uint32_t>(out.size());
            out.push_back(candidate);
        }
    }
}

namespace
{
// The ranking of the predicate over the object candidates or the terrain candidates.
void RankGathered(const TerrainCoverSpots& spots, bool objects, const Math::Vector2f& centre,
                  float radius, const CoverSpotManager::ComparePred& pred, size_t count,
                  std::vector<CoverSpot>& out)
{
    ScratchVector<CoverSpotManager::Candidate> gathered;  // lent: squads search cover as they move
    if (objects)
    {
        spots.GatherObjectCandidates(centre, radius, gathered.Get());
    }
    else
    {
        spots.GatherTerrainCandidates(centre, radius, gathered.Get());
    }
    ScratchVector<CoverSpot> candidates;
    for (const CoverSpotManager::Candidate& candidate : gathered)
    {
        candidates.push_back(candidate.spot);
    }
    CoverSpotManager::RankCandidates(candidates, {}, pred, count, out);
}
}  // namespace

bool TerrainCoverSpots::FindObjectCoverSpots(const Math::Vector2f& centre, float radius,
                                             const ComparePred& pred, size_t count,
                                             std::vector<CoverSpot>& out) const
{
    const size_t before = out.size();
    if (count > 0)
    {
        RankGathered(*this, true, centre, radius, pred, count, out);
    }
    return out.size() > before;
}

// Folds a missing source, negative answers and 255 into the single value -1, so callers need only
// test for below 0.
int32_t TerrainCoverSpots::GetCoverTypeAt(const Math::Vector2f& position) const
{
    const int32_t type = m_coverTypeAt ? m_coverTypeAt(position) : -1;
    return type >= 0 && type != kUnknown ? type : -1;
}

bool TerrainCoverSpots::FindTerrainCoverSpots(const Math::Vector2f& centre, float radius,
                                              const ComparePred& pred, size_t count,
                                              std::vector<CoverSpot>& out) const
{
    if (count == 0)
    {
        return false;
    }
    RankGathered(*this, false, centre, radius, pred, count, out);
    return !out.empty();
}

uint8_t TerrainCoverSpots::EncodeSlopeFacing(const Math::Vector3f& normal)
{
    if (normal.y > kSlopeFacingCosLimit || normal.y < -kSlopeFacingCosLimit)
    {
        return kNoFacing;
    }
    const float scale = 1.0f / std::sqrt(normal.x * normal.x + normal.z * normal.z);
    const Math::Vector2f d{normal.x * scale, normal.z * scale};
    const float lengthSq = d.x * d.x + d.y * d.y;
    // A zero normal makes the scale infinite and d NaN; the negated range test refuses that too,
    // as NaN fails both comparisons.
    if (!(lengthSq >= 0.95f && lengthSq <= 1.05f))
    {
        return kNoFacing;
    }
    // Acos covers only 0 to pi, so the sign of d.y picks the half of the circle: (0, -1) gives 90
    // degrees, 63.5 steps, code 63; (0, 1) gives 360 - 90 = 270 degrees, 190.5 steps, code 190.
    // The clamp keeps rounding from taking d.x out of Acos's domain.
    const float turn = Numbrel::Acos(std::clamp(d.x, -1.0f, 1.0f));
    const float angle = d.y < 0.0f ? turn : 6.2831855f - turn;
    return static_cast<uint8_t>(static_cast<int32_t>(angle * 57.29578f * 0.7055556f));
}

// Gives the lower edge of the code's step: 63 becomes 89.3 degrees, about (0.01, -1). The sine is
// negated because the encoded angle grows toward negative z.
Math::Vector2f TerrainCoverSpots::DecodeSlopeFacing(uint8_t code)
{
    const float angle = static_cast<float>(code) * 1.4173229f * 0.017453292f;
    return Math::Vector2f{Numbrel::Cos(angle), -Numbrel::Sin(angle)};
}

uint8_t TerrainCoverSpots::SlopeFacingOfCell(int32_t column, int32_t row) const
{
    const float x = static_cast<float>(column - m_facingWidth / 2) + 0.5f;
    const float z = static_cast<float>(row - m_facingHeight / 2) + 0.5f;
    return EncodeSlopeFacing(m_normalAt(x, z));
}

// Negative sizes become 0. Without a normal source the grid still exists with each cell at
// kNoFacing, so GetSlopeFacing succeeds inside it with (0, 0), and region updates do nothing.
void TerrainCoverSpots::BuildSlopeFacingGrid(int32_t width, int32_t height, NormalAt normalAt)
{
    m_normalAt = std::move(normalAt);
    m_facingWidth = std::max(width, 0);
    m_facingHeight = std::max(height, 0);
    m_slopeFacing.assign(static_cast<size_t>(m_facingWidth) * static_cast<size_t>(m_facingHeight),
                         kNoFacing);
    if (!m_normalAt)
    {
        return;
    }
    for (int32_t row = 0; row < m_facingHeight; ++row)
    {
        for (int32_t column = 0; column < m_facingWidth; ++column)
        {
            m_slopeFacing[static_cast<size_t>(column + row * m_facingWidth)] =
                SlopeFacingOfCell(column, row);
        }
    }
}

void TerrainCoverSpots::UpdateSlopeFacingRegion(float minX, float maxX, float minZ, float maxZ)
{
    if (m_slopeFacing.empty() || !m_normalAt)
    {
        return;
    }
    const float halfWidth = static_cast<float>(m_facingWidth) * 0.5f;
    const float halfHeight = static_cast<float>(m_facingHeight) * 0.5f;
    const auto cell = [](float value, float half, int32_t count)
    {
        // Limited before the cast, so infinite or far-off values are never converted; NaN becomes
        // the middle. The result can equal count, which suits an exclusive end: with a width of
        // 10, -3.2 to 2.7 refreshes cells 1 to 6.
        const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, -half, half);
        return std::clamp(static_cast<int32_t>(half + clamped), 0, count);
    };
    const int32_t firstColumn = cell(minX, halfWidth, m_facingWidth);
    const int32_t endColumn = cell(maxX, halfWidth, m_facingWidth);
    const int32_t firstRow = cell(minZ, halfHeight, m_facingHeight);
    const int32_t endRow = cell(maxZ, halfHeight, m_facingHeight);
    for (int32_t row = firstRow; row < endRow; ++row)
    {
        for (int32_t column = firstColumn; column < endColumn; ++column)
        {
            m_slopeFacing[static_cast<size_t>(column + row * m_facingWidth)] =
                SlopeFacingOfCell(column, row);
        }
    }
}

bool TerrainCoverSpots::GetSlopeFacing(const Math::Vector2f& position,
                                       Math::Vector2f& direction) const
{
    direction = Math::Vector2f{0.0f, 0.0f};
    const float x = static_cast<float>(m_facingWidth) * 0.5f + position.x;
    const float z = static_cast<float>(m_facingHeight) * 0.5f + position.y;
    // Before the grid is built both sizes are 0, so no position passes and the empty vector is not
    // indexed. NaN fails the test as well.
    if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(m_facingWidth) &&
          z < static_cast<float>(m_facingHeight)))
    {
        return false;
    }
    const uint8_t code = m_slopeFacing[static_cast<size_t>(
        static_cast<int32_t>(x) + static_cast<int32_t>(z) * m_facingWidth)];
    if (code != kNoFacing)
    {
        direction = DecodeSlopeFacing(code);
    }
    return true;
}
