/*
 * Finds a squad a place to take cover by gathering candidate spots, scoring them and filtering the
 * best. FindCover builds one ComparePred, whose constructor may first score the leader's present
 * cover as a baseline, then hands it to the installed manager, which calls back into it to accept
 * and rank candidates. Object spots are requested first and terrain spots only fill the places
 * left over. The survivors become CoverSearchCandidate entries, still best first, which the
 * line-of-fire and path filters thin out before the front one is returned. The occupancy grid is a
 * separate input that the predicate consults to keep squads off each other's cells.
 */
#include "game/gamemod/simulation/cover/coversearch.h"

#include <cfloat>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

// Negative sizes become 0, giving an empty grid in which every lookup misses. The owner array is
// sized from the clamped members, which works because m_width and m_height are declared before
// m_owners and so are initialised first.
CoverOccupancyGrid::CoverOccupancyGrid(const PathCell& first, int32_t width, int32_t height)
    : m_first(first),
      m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_owners(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0)
{
}

// Translates a cell to its slot in row order. With m_first (10, 20) and width 4, cell (12, 21) is
// column 2, row 1, so index 6. On false, index is left untouched.
bool CoverOccupancyGrid::ToIndex(const PathCell& cell, size_t& index) const
{
    // Widened to 64 bits before subtracting, so cells at far ends of the 32-bit range cannot
    // overflow and wrap into the window.
    const int64_t column = static_cast<int64_t>(cell.x) - m_first.x;
    const int64_t row = static_cast<int64_t>(cell.y) - m_first.y;
    if (column < 0 || row < 0 || column >= m_width || row >= m_height)
    {
        return false;
    }
    index = static_cast<size_t>(column + row * m_width);
    return true;
}

// A cell outside the window is silently ignored, and a later call for the same cell replaces the
// earlier owner. Passing 0 frees the cell.
void CoverOccupancyGrid::SetOwner(const PathCell& cell, uint32_t entityID)
{
    size_t index = 0;
    if (ToIndex(cell, index))
    {
        m_owners[index] = entityID;
    }
}

uint32_t CoverOccupancyGrid::GetOwner(const PathCell& cell) const
{
    size_t index = 0;
    return ToIndex(cell, index) ? m_owners[index] : 0;
}

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;

// These 2D vectors lie on the ground plane: their y component holds the world z.
float Distance(const Math::Vector2f& a, const Math::Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.y - b.y;
    return Numbrel::Sqrt(dx * dx + dz * dz);
}

// The unit direction from `from` to `to`; (0, 0) when the points are too close for one.
Math::Vector2f UnitDirection(const Math::Vector2f& from, const Math::Vector2f& to)
{
    Math::Vector2f out{0.0f, 0.0f};
    GroundDynamicsUtils::DirectionBetween(to, from, out, true);
    return out;
}

// Scores the spots of one search for the squad's leader. Object scores: {distance to the
// reference, score}; terrain scores: {cover value, score}.
class ComparePred final : public CoverSpotManager::ObjectComparePred,
                          public CoverSpotManager::TerrainComparePred
{
public:
    // The request, leader and cover table are kept by reference and must outlive the predicate.
    // The entities are reduced to their ids, while coverExt and manager are needed during
    // construction only.
    ComparePred(const CoverSearchRequest& request, const std::vector<Entity*>& entities,
                const Entity& leader, const CoverExtInfo& coverInfo, const CoverExt& coverExt,
                const Math::Vector2f& reference, const CoverSpotManager& manager);

    bool Evaluate(const CoverSpotManager::Candidate& candidate,
                  CoverSpotManager::Score& score) const override;
    bool Evaluate(const CoverSpotManager::Candidate& candidate, CoverSpotManager::Score& score,
                  bool& facingAway) const override;
    // One override serves both base classes, so object and terrain spots share a single ordering.
    bool IsBetter(const CoverSpotManager::Candidate& a, const CoverSpotManager::Score& scoreA,
                  const CoverSpotManager::Candidate& b,
                  const CoverSpotManager::Score& scoreB) const override;

    // kNone means no baseline could be scored. FindCover uses this to tell "nothing better" from
    // "nothing found".
    int32_t GetBaselineKind() const { return m_baselineKind; }
    // The "safety_value" of the cover type in the leader's cover table; 0 outside it.
    float CoverValue(int32_t coverType) const;

private:
    // Both parts order alike: object spots by descending score, terrain spots with a positive
    // cover value first, then by descending score; ties by distance to the reference, then the
    // object's id, then the gathered order.
    bool IsBetterInKind(const CoverSpotManager::Candidate& a, float classA, float scoreA,
                        const CoverSpotManager::Candidate& b, float classB, float scoreB) const;
    bool EvaluateObject(const Math::Vector2f& spot, uint32_t objectID, uint32_t reservedBy,
                        int32_t coverType, float& score) const;
    bool EvaluateTerrain(const Math::Vector2f& spot, const Math::Vector2f& facing,
                         uint32_t reservedBy, int32_t coverType, bool cone, float& coverValue,
                         float& score, bool& facingAway) const;
    bool PassesSpotChecks(uint32_t reservedBy, const Math::Vector2f& spot, bool cone) const;
    bool PassesOccupancy(const Math::Vector2f& spot) const;
    bool IsSquadEntity(uint32_t id) const;
    void EvaluateBaseline(const CoverExt& coverExt, const CoverSpotManager& manager);

    ast::smallvector<uint32_t, 8> m_entityIDs;  // never block a spot
    const Entity& m_leader;
    const CoverExtInfo& m_coverInfo;
    PathingParams m_pathing;
    const CoverSearchRequest& m_request;
    Math::Vector2f m_reference;
    Math::Vector2f m_target;
    // Stays 0 unless the request sets withinWeaponRange, the only case in which it is read.
    float m_maxWeaponRange = 0.0f;
    int32_t m_baselineKind = CoverSearchCandidate::kNone;
    float m_baselineScore = -FLT_MAX;
};

ComparePred::ComparePred(const CoverSearchRequest& request, const std::vector<Entity*>& entities,
                         const Entity& leader, const CoverExtInfo& coverInfo,
                         const CoverExt& coverExt, const Math::Vector2f& reference,
                         const CoverSpotManager& manager)
    : m_leader(leader), m_coverInfo(coverInfo), m_request(request), m_reference(reference)
{
    for (const Entity* entity : entities)
    {
        if (entity != nullptr)
        {
            m_entityIDs.push_back(entity->GetID());
        }
    }
    GroundDynamicsUtils::GetEntityPathingParams(&leader, m_pathing);
    const Math::Vector3f target = request.target.GetPosition();
    m_target = Math::Vector2f{target.x, target.z};
    if (request.withinWeaponRange != 0)
    {
        m_maxWeaponRange = GetMaxWeaponRange(entities);
    }
    // Must stay last: the baseline goes through the same evaluation as any candidate and reads the
    // ids, pathing parameters, target and weapon range set above.
    if (request.improveOnCurrentCover != 0 || request.evaluateCurrentCover != 0)
    {
        EvaluateBaseline(coverExt, manager);
    }
}

// Scores the cover the squad would give up. While this runs m_baselineKind is still kNone, so the
// evaluators' own comparisons with the baseline let the score through. If the evaluation refuses
// the spot, no baseline is set.
void ComparePred::EvaluateBaseline(const CoverExt& coverExt, const CoverSpotManager& manager)
{
    const Math::Vector2f leaderAt = m_leader.GetPosition2D();
    float score = 0.0f;
    // A leader on a cover object is scored where it stands, with a reservation of 0 so that test
    // cannot refuse it. The return below keeps a refused object from being scored as terrain
    // instead.
    if (m_request.improveOnCurrentCover != 0 && coverExt.GetCoverObjectID() != 0)
    {
        const int32_t type = static_cast<int32_t>(coverExt.GetCoverType());
        if (EvaluateObject(leaderAt, coverExt.GetCoverObjectID(), 0, type, score))
        {
            m_baselineKind = CoverSearchCandidate::kObject;
            m_baselineScore = score;
        }
        return;
    }
    // When the current cover is only evaluated, not to be improved on, the baseline is the ground
    // at the reference instead of the leader's own position.
    Math::Vector2f spot = m_reference;
    int32_t type = 0;
    if (m_request.improveOnCurrentCover != 0)
    {
        spot = leaderAt;
        type = static_cast<int32_t>(coverExt.GetCoverType());
    }
    else
    {
        type = manager.GetCoverTypeAt(m_reference);
        // A negative type means the manager knows no cover type there, so the point counts as open
        // ground.
        type = type >= 0 ? type : static_cast<int32_t>(CoverExt::OpenCoverType());
    }
    Math::Vector2f facing{0.0f, 0.0f};
    manager.GetSlopeFacing(spot, facing);
    float coverValue = 0.0f;
    bool facingAway = false;
    // The cone test is off here: a spot at the reference itself has no direction from it and would
    // fail any half angle below 90 degrees.
    if (EvaluateTerrain(spot, facing, 0, type, false, coverValue, score, facingAway))
    {
        m_baselineKind = CoverSearchCandidate::kTerrain;
        m_baselineScore = score;
    }
}

float ComparePred::CoverValue(int32_t coverType) const
{
    // A type outside the table, such as -1, yields 0 instead of reading past the entries. Zero is
    // still acceptable for terrain, but ranks behind every positive value.
    return coverType >= 0 && static_cast<size_t>(coverType) < m_coverInfo.entries.size()
               ? m_coverInfo.entries[static_cast<size_t>(coverType)].safetyValue
               : 0.0f;
}

bool ComparePred::IsSquadEntity(uint32_t id) const
{
    for (const uint32_t own : m_entityIDs)
    {
        if (own == id)
        {
            return true;
        }
    }
    return false;
}

// Needs a non-null request.occupancy, which PassesSpotChecks tests before calling.
bool ComparePred::PassesOccupancy(const Math::Vector2f& spot) const
{
    // A leader that does not walk has no layer to stand in.
    if (m_pathing.layer >= 0 &&
        !GroundDynamicsUtils::IsPositionPassable(m_pathing, spot,
                                                 GroundDynamicsUtils::kIgnoreOccupants, &m_leader))
    {
        return false;
    }
    // Every cell of the footprint, a single cell's too: a grid that let one-cell soldiers
    // through would keep no squad apart from another.
    const int32_t size = m_pathing.size > 0 ? m_pathing.size : 1;
    const PathCell centre = GroundDynamicsUtils::WorldToCell(spot.x, spot.y);
    // The footprint is centred for odd sizes and leans to the low side for even ones: size 3
    // covers offsets -1 to 1, size 2 covers -1 and 0, and size 1 covers just 0.
    const int32_t low = -(size / 2);
    const int32_t high = low + size;
    for (int32_t dy = low; dy < high; ++dy)
    {
        for (int32_t dx = low; dx < high; ++dx)
        {
            const uint32_t owner =
                m_request.occupancy->GetOwner(PathCell{centre.x + dx, centre.y + dy});
            // Cells held by the squad's own entities do not block, otherwise a squad could not
            // choose cover near where it already stands.
            if (owner != 0 && !IsSquadEntity(owner))
            {
                return false;
            }
        }
    }
    return true;
}

// The tests common to both kinds of spot; the first failure rejects. Callers pass cone as false
// for object spots and for the baseline.
bool ComparePred::PassesSpotChecks(uint32_t reservedBy, const Math::Vector2f& spot, bool cone) const
{
    // Only the leader's own id is let through, so a reservation under another member's id blocks
    // the spot too.
    if (reservedBy != 0 && reservedBy != m_leader.GetID())
    {
        return false;
    }
    if (m_request.withinWeaponRange != 0)
    {
        // A reach of 2 or less leaves room at the target's own position only.
        const float reach = m_maxWeaponRange > 2.0f ? m_maxWeaponRange - 2.0f : 0.0f;
        const float dx = spot.x - m_target.x;
        const float dz = spot.y - m_target.y;
        // Squared lengths are compared to avoid a square root. With a weapon range of 30 the reach
        // is 28: a spot 27 away passes (729 against 784), one 29 away fails (841).
        if (dx * dx + dz * dz > reach * reach)
        {
            return false;
        }
    }
    if (m_request.minDistanceFromTarget > 0.0f)
    {
        const float minimum = m_request.minDistanceFromTarget;
        // For a squad target the spot must keep its distance from each member returned, not just
        // from the squad's one position, since members can be spread out.
        if (m_request.target.GetKind() == Target::TK_Squad)
        {
            for (const Entity* member : GetSquadMembers(m_request.target.GetSquad(), false))
            {
                if (Distance(spot, member->GetPosition2D()) < minimum)
                {
                    return false;
                }
            }
        }
        else if (Distance(spot, m_target) < minimum)
        {
            return false;
        }
    }
    if (m_request.occupancy != nullptr && !PassesOccupancy(spot))
    {
        return false;
    }
    // The cosine falls as the angle grows, so a dot product below the limit lies outside the cone.
    // With a half angle of 60 degrees the limit is 0.5: a spot 45 degrees off the target direction
    // gives about 0.71 and passes, one 75 degrees off gives about 0.26 and fails.
    if (cone && m_request.coneHalfAngle > 0.0f)
    {
        Math::Vector2f towardSpot = UnitDirection(m_reference, spot);
        // Flipping the spot's direction turns the cone round, so it accepts spots on the side of
        // the reference away from the target.
        if (m_request.reverseCone != 0)
        {
            towardSpot = Math::Vector2f{-towardSpot.x, -towardSpot.y};
        }
        const Math::Vector2f towardTarget = UnitDirection(m_reference, m_target);
        if (Math::Dot(towardSpot, towardTarget) <
            Numbrel::Cos(m_request.coneHalfAngle * kDegreesToRadians))
        {
            return false;
        }
    }
    return true;
}

bool ComparePred::EvaluateObject(const Math::Vector2f& spot, uint32_t objectID, uint32_t reservedBy,
                                 int32_t coverType, float& score) const
{
    // The spot stores an id, not a pointer, so an object that no longer resolves simply loses its
    // spots.
    const Entity* object = ConstEntityPointer::FromSavedID(objectID).Get();
    if (object == nullptr)
    {
        return false;
    }
    const Math::Vector2f objectAt = object->GetPosition2D();
    // The object must stand between spot and target, so the directions to it from both must
    // oppose. With the target at (0, 0) and the object at (10, 0), a spot at (12, 0) gives -1 and
    // passes; one at (8, 0) gives 1 and fails. A spot exactly on the object has no direction to it
    // and skips the test.
    if (!(spot.x == objectAt.x && spot.y == objectAt.y) &&
        !(Math::Dot(UnitDirection(m_target, objectAt), UnitDirection(spot, objectAt)) < 0.0f))
    {
        return false;
    }
    if (!PassesSpotChecks(reservedBy, spot, false))
    {
        return false;
    }
    // With cover weight 5, object bonus 10 and distance weight 0.01, a cover value of 2 scores 20,
    // and 30 units from the reference bring that down to 19.7.
    score = CoverValue(coverType) * m_request.coverWeight + m_request.objectBonus;
    if (m_request.distanceWeight != 0.0f)
    {
        score -= Distance(spot, m_reference) * m_request.distanceWeight;
    }
    // Only an object baseline holds object spots back, and an equal score is not enough, so the
    // squad does not move for no gain. Over a terrain baseline any valid object spot is accepted.
    return !(m_request.improveOnCurrentCover != 0 &&
             m_baselineKind == CoverSearchCandidate::kObject && score <= m_baselineScore);
}

bool ComparePred::EvaluateTerrain(const Math::Vector2f& spot, const Math::Vector2f& facing,
                                  uint32_t reservedBy, int32_t coverType, bool cone,
                                  float& coverValue, float& score, bool& facingAway) const
{
    // A leader already on an object with a positive score is not sent to terrain, however well the
    // terrain scores.
    if (m_request.improveOnCurrentCover != 0 && m_baselineKind == CoverSearchCandidate::kObject &&
        m_baselineScore > 0.0f)
    {
        return false;
    }
    coverValue = CoverValue(coverType);
    if (coverValue < 0.0f || !PassesSpotChecks(reservedBy, spot, cone))
    {
        return false;
    }
    // g runs from -1, the slope facing straight away from the target, to 1, facing it. A negative
    // g therefore raises the score: cover value 1, distance 20 and g of -1 with weights 5, 0.01
    // and 1 give 5 - 0.2 + 1 = 5.8. Flat ground with a zero facing gives 0 and does not count as
    // facing away.
    const float g = Math::Dot(facing, UnitDirection(spot, m_target));
    facingAway = g < 0.0f;
    score = coverValue * m_request.coverWeight -
            Distance(spot, m_reference) * m_request.distanceWeight - m_request.facingWeight * g;
    // Unlike object spots, terrain must beat whatever baseline exists, even when the request only
    // asked for the current cover to be evaluated.
    return m_baselineKind == CoverSearchCandidate::kNone || score > m_baselineScore;
}

bool ComparePred::Evaluate(const CoverSpotManager::Candidate& candidate,
                           CoverSpotManager::Score& score) const
{
    // A constant class for object spots makes IsBetterInKind fall through to the score.
    score.safety = 0.0f;
    return EvaluateObject(candidate.spot.position, candidate.spot.objectEntityID,
                          candidate.reservedBy, candidate.spot.coverID, score.value);
}

bool ComparePred::Evaluate(const CoverSpotManager::Candidate& candidate,
                           CoverSpotManager::Score& score, bool& facingAway) const
{
    return EvaluateTerrain(candidate.spot.position, candidate.facing, candidate.reservedBy,
                           candidate.spot.coverID, true, score.safety, score.value, facingAway);
}

bool ComparePred::IsBetter(const CoverSpotManager::Candidate& a,
                           const CoverSpotManager::Score& scoreA,
                           const CoverSpotManager::Candidate& b,
                           const CoverSpotManager::Score& scoreB) const
{
    return IsBetterInKind(a, scoreA.safety, scoreA.value, b, scoreB.safety, scoreB.value);
}

bool ComparePred::IsBetterInKind(const CoverSpotManager::Candidate& a, float classA, float scoreA,
                                 const CoverSpotManager::Candidate& b, float classB,
                                 float scoreB) const
{
    // Object scores keep 0 in the class: only terrain spots are split by it.
    if ((classA > 0.0f) != (classB > 0.0f))
    {
        // Class outranks score: a terrain spot with cover value 0.1 and score -3 comes before one
        // with cover value 0 and score 4.
        return classA > 0.0f;
    }
    if (scoreA != scoreB)
    {
        return scoreA > scoreB;
    }
    const float distanceA = Distance(a.spot.position, m_reference);
    const float distanceB = Distance(b.spot.position, m_reference);
    if (distanceA != distanceB)
    {
        return distanceA < distanceB;
    }
    if (a.spot.objectEntityID != b.spot.objectEntityID)
    {
        return a.spot.objectEntityID < b.spot.objectEntityID;
    }
    // The last tie-break makes the order total over distinct indices, so the result does not
    // depend on how the sort treats equal elements.
    return a.index < b.index;
}

CoverSearchCandidate ToCandidate(const CoverSpot& spot, const ComparePred& pred)
{
    CoverSearchCandidate out;
    // The object id alone decides the kind; 0 marks terrain.
    out.kind =
        spot.objectEntityID != 0 ? CoverSearchCandidate::kObject : CoverSearchCandidate::kTerrain;
    out.x = spot.position.x;
    out.z = spot.position.y;
    out.coverValue = pred.CoverValue(spot.coverID);
    out.facingAway = spot.facingAway ? 1 : 0;
    out.object = ConstEntityPointer::FromSavedID(spot.objectEntityID);
    return out;
}

bool CanFireFrom(const Entity& leader, const Target& target, const CoverSearchCandidate& spot)
{
    float height = 0.0f;
    Math::Vector3f up;
    // Candidates carry only ground coordinates, so the terrain height is looked up to give the
    // line-of-fire check a 3D position. The up vector is a by-product that is not used.
    GroundDynamicsUtils::QueryTerrainHeightAndUp(spot.x, spot.z, height, up);
    return CheckLineOfFireFromPosition(target, &leader, Math::Vector3f{spot.x, height, spot.z});
}

// Keeps the candidates from which the leader could fire at the target (only the first when no
// path test follows); all of them when none could, unless the leader can already fire from
// where it stands and that test is not skipped: then none.
void FilterByLineOfFire(const CoverSearchRequest& request, const Entity& leader,
                        CoverSearchResultList& results)
{
    // Path tests may still discard the first firing spot, so alternatives are kept for them.
    // Without them FindCover takes the front entry, and further line-of-fire checks would be
    // wasted.
    const bool pathTests = request.pathFactor > 0.0f || request.pathLimit > 0.0f;
    CoverSearchResultList kept;
    for (const CoverSearchCandidate& candidate : results)
    {
        if (CanFireFrom(leader, request.target, candidate))
        {
            kept.push_back(candidate);
            if (!pathTests)
            {
                break;
            }
        }
    }
    if (!kept.empty())
    {
        results = kept;
    }
    else if (request.skipCurrentPositionTest == 0 &&
             CheckLineOfFireFromEntity(&leader, request.target))
    {
        // The emptied list makes FindCover report CSR_Nothing.
        results.clear();
    }
}

// Keeps the first candidate that passes the path tests the request asks for; none when none
// passes.
void FilterByPathLength(const CoverSearchRequest& request, const Entity& leader,
                        const Math::Vector2f& reference, CoverSearchResultList& results)
{
    const ModMatchRules& rules = ModMatchRules::Instance();
    const Math::Vector2f leaderAt = leader.GetPosition2D();
    const bool byFactor = request.pathFactor > 0.0f;
    const bool byLimit = request.pathLimit > 0.0f;
    for (auto it = results.begin(); it != results.end(); ++it)
    {
        const Math::Vector2f spot{it->x, it->z};
        // The limit bounds the path from the reference, whereas the factor below bounds the path
        // from the leader.
        const bool withinLimit =
            !byLimit || rules.IsReachableWithinPathLength(leader, reference, spot,
                                                          request.pathLimit, kCoverSearchPathSteps);
        // The factor caps the detour relative to the straight line: a spot 20 away with factor 1.5
        // may take a path of up to 30. A spot already over the limit skips this second
        // reachability test.
        const bool withinFactor =
            !byFactor || (withinLimit &&
                          rules.IsReachableWithinPathLength(
                              leader, leaderAt, spot, Distance(leaderAt, spot) * request.pathFactor,
                              kCoverSearchPathSteps));
        if (withinLimit && withinFactor)
        {
            // Erasing everything before the match moves it to the front, and the second erase
            // drops the rest: A, B, C with B passing becomes B, C, then B. The first erase
            // invalidates the iterator, hence the immediate return.
            results.erase(results.begin(), it);
            results.erase(results.begin() + 1, results.end());
            return;
        }
    }
    results.clear();
}
}  // namespace

// Writes out only when it returns CSR_Found; otherwise the caller's candidate is unchanged.
CoverSearchResult FindCover(const CoverSearchRequest& request, const std::vector<Entity*>& entities,
                            const Math::Vector2f& reference, CoverSearchCandidate& out)
{
    const CoverSpotManager* manager = CoverSpotManager::Installed();
    const Entity* leader = entities.empty() ? nullptr : entities.front();
    // Written as a negated comparison so that a NaN radius is refused as well.
    if (manager == nullptr || leader == nullptr || !(request.searchRadius > 0.0f) ||
        leader->GetBlueprint() == nullptr)
    {
        return CSR_Nothing;
    }
    const CoverExtInfo* coverInfo = QueryCoverExtInfo(*leader->GetBlueprint());
    const CoverExt* coverExt = CoverExt::Of(*leader);
    if (coverInfo == nullptr || coverExt == nullptr)
    {
        return CSR_Nothing;
    }
    const ComparePred pred(request, entities, *leader, *coverInfo, *coverExt, reference, *manager);
    const bool pathTests = request.pathFactor > 0.0f || request.pathLimit > 0.0f;
    // Several spots are fetched when later filters may reject some of them; otherwise the single
    // best is enough.
    const size_t count = request.severalCandidates != 0 || request.pathLimit > 0.0f ? 8 : 1;
    ScratchVector<CoverSpot> spots;  // lent: squads search cover as they fight
    manager->FindObjectCoverSpots(reference, request.searchRadius,
                                  static_cast<const CoverSpotManager::ObjectComparePred&>(pred),
                                  count, spots.Get());
    // Object spots already in the list stay ahead of terrain whatever their scores. With count 8
    // and 3 object spots found, at most 5 terrain spots are appended behind them.
    if (spots.size() < count)
    {
        manager->FindTerrainCoverSpots(
            reference, request.searchRadius,
            static_cast<const CoverSpotManager::TerrainComparePred&>(pred), count - spots.size(),
            spots.Get());
    }
    if (spots.empty())
    {
        // An empty list with a baseline means that nothing acceptable beat the current cover. Once
        // spots were found and the filters below removed them all, the answer is CSR_Nothing even
        // if a baseline exists.
        return pred.GetBaselineKind() != CoverSearchCandidate::kNone ? CSR_NoBetter : CSR_Nothing;
    }
    CoverSearchResultList results;
    for (const CoverSpot& spot : spots)
    {
        results.push_back(ToCandidate(spot, pred));
    }
    if (request.severalCandidates != 0)
    {
        FilterByLineOfFire(request, *leader, results);
    }
    if (pathTests && !results.empty())
    {
        FilterByPathLength(request, *leader, reference, results);
    }
    if (results.empty())
    {
        return CSR_Nothing;
    }
    out = results.front();
    return CSR_Found;
}

// Fields not set here keep their defaults, so there is no cone, weapon range, minimum distance,
// path factor or occupancy test unless the caller adds one afterwards.
CoverSearchRequest MakeSquadCoverRequest(float radius, float pathLimit,
                                         const Math::Vector3f& threat, bool improveOnCurrent)
{
    CoverSearchRequest request;
    request.searchRadius = radius;
    request.pathLimit = pathLimit;
    request.target.SetPosition(threat);
    // Together these weights make cover dominate distance: one point of cover value offsets 500
    // units of distance (5 / 0.01), and the object bonus is worth two points of cover value.
    request.coverWeight = 5.0f;
    request.distanceWeight = 0.01f;
    request.facingWeight = 1.0f;
    request.objectBonus = 10.0f;
    request.improveOnCurrentCover = improveOnCurrent ? 1 : 0;
    // Zero also makes FindCover skip the line-of-fire filter. A positive pathLimit still makes it
    // fetch up to 8 spots, so the path test has alternatives.
    request.severalCandidates = 0;
    request.skipCurrentPositionTest = 1;
    request.evaluateCurrentCover = 1;
    return request;
}
