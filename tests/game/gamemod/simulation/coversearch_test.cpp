// The scored cover search: object spots behind their objects against terrain spots, the
// leader's current cover as the spot to beat, the cone, the distance rules, line of fire, the
// path tests, the occupancy grid and the order of equal spots.
#include "game/gamemod/simulation/cover/coversearch.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/cover/coverspotmanager.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
using simtest::kEnemy;
using simtest::kPlayerA;

// Spots the test lists: the ones within the radius, in list order. An object spot names its
// object by its index in the fixture's crates.
struct ListedSpot
{
    // World x and z in the vector's x and y; the fake passes them on unchanged, so the tests can
    // compare found positions exactly.
    Math::Vector2f at;
    // Index into the fixture's three cover entries: after the weight of 5 a type is worth -0.5
    // (0), 1.5 (1) or 2.5 (2).
    int32_t coverType = 1;
    // -1 stands for no object and becomes entity id 0 in the candidate. Other values must be valid
    // indexes into crateIDs, which is read without a range check.
    int crate = -1;
    // Zero means level ground, which takes no facing term: a type 2 spot at (0, 3) then scores 2.5
    // - 0.03 = 2.47.
    Math::Vector2f facing{0.0f, 0.0f};  // of a terrain slope
};

// Stands in for the real spot manager with hand-written spots, so that every score in a case can
// be worked out on paper. The two find overrides report nothing, and the two gather overrides hand
// out the lists.
class ListedSpots final : public CoverSpotManager
{
public:
    using CoverSpotManager::FindObjectCoverSpots;
    using CoverSpotManager::FindTerrainCoverSpots;

    bool FindObjectCoverSpots(const Math::Vector2f&, float, const ComparePred&, size_t,
                              std::vector<CoverSpot>&) const override
    {
        return false;
    }
    bool FindTerrainCoverSpots(const Math::Vector2f&, float, const ComparePred&, size_t,
                               std::vector<CoverSpot>&) const override
    {
        return false;
    }
    // Takes every listed object spot in range without checking on which side of its object it
    // lies; refusing the ones in front is left to the search.
    void GatherObjectCandidates(const Math::Vector2f& centre, float radius,
                                std::vector<Candidate>& out) const override
    {
        Gather(objects, centre, radius, out);
    }
    void GatherTerrainCandidates(const Math::Vector2f& centre, float radius,
                                 std::vector<Candidate>& out) const override
    {
        Gather(terrain, centre, radius, out);
    }
    // The point is ignored, so the ground has one type wherever it is asked for. At type 2 the
    // ground is worth 0.5 x 5 = 2.5, the figure the baseline case must beat.
    int32_t GetCoverTypeAt(const Math::Vector2f&) const override { return coverTypeEverywhere; }

    std::vector<ListedSpot> objects;
    std::vector<ListedSpot> terrain;
    // Filled by the fixture in spawn order, before the first search. ListedSpot::crate and
    // Case::crateCover both index it.
    std::vector<uint32_t> crateIDs;
    int32_t coverTypeEverywhere = -1;

private:
    void Gather(const std::vector<ListedSpot>& spots, const Math::Vector2f& centre, float radius,
                std::vector<Candidate>& out) const
    {
        for (const ListedSpot& spot : spots)
        {
            // The bound is inclusive, and a spot outside it never becomes a candidate: with a
            // radius of 2 the spot at (0, 3) is dropped here.
            if (Math::Length(spot.at - centre) <= radius)
            {
                Candidate candidate;
                candidate.spot.type = 1;
                candidate.spot.position = spot.at;
                candidate.spot.coverID = spot.coverType;
                // Id 0 marks a spot without an object; the table test reads the found object the
                // same way.
                candidate.spot.objectEntityID =
                    spot.crate >= 0 ? crateIDs[static_cast<size_t>(spot.crate)] : 0;
                candidate.facing = spot.facing;
                // Numbers candidates by their place in the output, taken before the push, so the
                // first gets 0. This keeps the list order, which settles full ties: of (0, -3) and
                // (0, 3) with equal scores the one listed first must win.
                candidate.index = static_cast<uint32_t>(out.size());
                out.push_back(candidate);
            }
        }
    }
};

// The path tests: every point but the refused ones is reachable; the calls are kept.
class PathRules final : public simtest::TestRules
{
public:
    // Answers by destination alone: the start, the length and the steps do not change the result,
    // they are just recorded for the test to check.
    bool IsReachableWithinPathLength(const Entity&, const Math::Vector2f& from,
                                     const Math::Vector2f& to, float maxLength,
                                     int32_t steps) const override
    {
        // Recorded before the verdict, so that refused tests show up in the call list too.
        calls.emplace_back(from, to, maxLength, steps);
        for (const Math::Vector2f& refused : unreachable)
        {
            // Exact comparison, so a refused point must be written with the same coordinates as
            // its listed spot.
            if (refused == to)
            {
                return false;
            }
        }
        return true;
    }
    std::vector<Math::Vector2f> unreachable;
    // Mutable because the override that appends to it is const. Nothing clears it, so it must be
    // compared before a second search adds its own calls.
    mutable std::vector<std::tuple<Math::Vector2f, Math::Vector2f, float, int32_t>> calls;
};

class CoverSearchTest : public ::testing::Test
{
protected:
    CoverSearchTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        // Takes the place of the rules owned by sim, so that path tests reach PathRules. The
        // destructor has to undo this and the next line, as both hand out pointers to members of
        // the fixture.
        ModMatchRules::SetInstance(&rules);
        CoverSpotManager::Install(&spots);
        rifle = weapons.Make("weapons\\rifle", 10.0f, 5, 20.0f);
        // Cover type 0 is unsafe, 1 light, 2 heavy.
        const PropertyBagGroup* soldier = simtest::MakeCombatUnit(
            sim.blueprints, "soldier", 100.0f, {{simtest::TestWeaponBlueprints::Entry(rifle)}},
            nullptr, {"cover_ext"});
        // One entry for each cover type, the type being the index. The negative value of type 0 is
        // what keeps such spots from being offered.
        auto info = std::make_unique<CoverExtInfo>();
        info->entries.resize(3);
        info->entries[0].safetyValue = -0.1f;
        info->entries[1].safetyValue = 0.3f;
        info->entries[2].safetyValue = 0.5f;
        // The helper returns a const group, hence the cast. The bag is added before either squad
        // is spawned, and both use this blueprint, so an enemy soldier can lead a search as well.
        const_cast<PropertyBagGroup&>(*soldier).AddBag(CoverExtInfo::kKey, std::move(info));
        const PropertyBagGroup* squadBlueprint = sim.SquadBlueprint("squad");
        // The tests treat the first member as the leader, standing at the origin, which is also
        // the reference point Find passes.
        squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.0f, 0.0f);
        for (uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(sim.world.GetEntityFromID(id));
        }
        enemies = sim.SpawnSquad(squadBlueprint, soldier, kEnemy, 2, 15.0f, 0.0f, 10.0f);
        // The crates stand at x = 5 and the threat at x = 20, so a spot at x = 4 is behind its
        // crate and one at x = 6 in front. The tie on object ids needs crate 1 to have a lower id
        // than crate 2, so the spawn order matters.
        const PropertyBagGroup* crate = sim.blueprints.Make("crate", {});
        for (const Math::Vector2f& at :
             {Math::Vector2f{5.0f, 0.0f}, Math::Vector2f{5.0f, 2.0f}, Math::Vector2f{5.0f, -2.0f}})
        {
            spots.crateIDs.push_back(sim.Spawn(crate, Player::InvalidID, at.x, at.y)->GetID());
        }
        // Against a threat at (20, 0), scored as Squad_FindCover scores: cover x 5, distance x
        // 0.01, facing x 1, objects + 10; no baseline.
        request.searchRadius = 30.0f;
        request.target.SetPosition({20.0f, 0.0f, 0.0f});
        request.coverWeight = 5.0f;
        // Small on purpose of the arithmetic: across the whole radius of 30 it takes off at most
        // 0.3, less than the 1.0 between types 1 and 2, so on level ground distance decides just
        // between spots of one type.
        request.distanceWeight = 0.01f;
        request.facingWeight = 1.0f;
        // Larger than any gap between cover types (2.5 - -0.5 = 3), so an accepted object spot of
        // type 1 still beats terrain of type 2.
        request.objectBonus = 10.0f;
        request.severalCandidates = 0;
        request.skipCurrentPositionTest = 1;
        request.improveOnCurrentCover = 0;
    }
    // Must run while the members still exist. rules and spots are declared after sim and so are
    // destroyed before it; without these resets the global pointers would dangle while sim is torn
    // down.
    ~CoverSearchTest() override
    {
        CoverSpotManager::Install(nullptr);
        ModMatchRules::SetInstance(&sim.rules);
    }
    Entity* Enemy(size_t index) const
    {
        return sim.world.GetEntityFromID(enemies->GetMemberIDs()[index]);
    }
    // The reference stays at the origin even when a test moves the leader, which lets the path
    // test tell the two starting points apart.
    CoverSearchResult Find(CoverSearchCandidate& found) const
    {
        return FindCover(request, members, Math::Vector2f{0.0f, 0.0f}, found);
    }

    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    PathRules rules;
    ListedSpots spots;
    const PropertyBagGroup* rifle = nullptr;
    Squad* squad = nullptr;
    Squad* enemies = nullptr;
    // In the order of the squad's member ids; index 0 leads the search, index 1 serves as the
    // squad mate in the occupancy test.
    std::vector<Entity*> members;
    CoverSearchRequest request;
};

// The search over listed spots, with the leader's current cover set first where a case names
// one (type, crate index).
TEST_F(CoverSearchTest, ScoresObjectAndTerrainSpotsAndTheCurrentCover)
{
    struct Case
    {
        const char* name;
        std::vector<ListedSpot> objects;
        std::vector<ListedSpot> terrain;
        // Changes the request for one case; the loop restores it afterwards.
        std::function<void(CoverSearchRequest&)> adjust;
        // Index of the crate the leader is in cover behind, or -1 for no current cover.
        int crateCover;
        CoverSearchResult result;
        // Compared just when the result is CSR_Found, so the other cases leave it empty.
        Math::Vector2f spot;
        int32_t kind;
    };
    const auto none = [](CoverSearchRequest&) {};
    // Rejected spots mostly have the higher score, so that a filter that fails to work changes the
    // result. In the cone, range and minimum distance cases (5, 3) scores 1.5 - 0.06 = 1.44, while
    // (-5, 0) would score 2.45 and (17, 0) 2.33. The point (5, 3) is 15.3 from the threat, inside
    // the 18 allowed; (17, 0) is 3 from it, under the minimum of 4.
    const Case cases[] = {
        // 0.3 x 5 + 10 - 0.04 beats 0.5 x 5 - 0.03.
        {"a wall spot behind its object beats a safer terrain spot",
         {{{4.0f, 0.0f}, 1, 0}},
         {{{0.0f, 3.0f}, 2}},
         none,
         -1,
         CSR_Found,
         {4.0f, 0.0f},
         CoverSearchCandidate::kObject},
        {"a wall spot in front of its object is refused",
         {{{6.0f, 0.0f}, 1, 0}},
         {{{0.0f, 3.0f}, 2}},
         none,
         -1,
         CSR_Found,
         {0.0f, 3.0f},
         CoverSearchCandidate::kTerrain},
        {"an unsafe terrain type is never offered",
         {},
         {{{0.0f, 3.0f}, 0}},
         none,
         -1,
         CSR_Nothing,
         {},
         CoverSearchCandidate::kNone},
        {"improving on a positive object cover offers no terrain spot",
         {},
         {{{0.0f, 3.0f}, 2}},
         [](CoverSearchRequest& r) { r.improveOnCurrentCover = 1; },
         0,
         CSR_NoBetter,
         {},
         CoverSearchCandidate::kNone},
        {"improving on it takes a better object spot",
         {{{4.0f, 0.0f}, 2, 0}, {{4.0f, 2.0f}, 1, 1}},
         {{{0.0f, 3.0f}, 2}},
         [](CoverSearchRequest& r) { r.improveOnCurrentCover = 1; },
         0,
         CSR_Found,
         {4.0f, 0.0f},
         CoverSearchCandidate::kObject},
        {"the terrain at the reference as the baseline: 2.47 does not beat 2.5",
         {},
         {{{0.0f, 3.0f}, 2}},
         [](CoverSearchRequest& r) { r.evaluateCurrentCover = 1; },
         -1,
         CSR_NoBetter,
         {},
         CoverSearchCandidate::kNone},
        // A slope facing the threat costs up to the facing weight; one facing away gains it.
        {"a slope facing the threat",
         {},
         {{{0.0f, 3.0f}, 1, -1, {1.0f, 0.0f}}, {{0.0f, -3.0f}, 1}},
         none,
         -1,
         CSR_Found,
         {0.0f, -3.0f},
         CoverSearchCandidate::kTerrain},
        {"a slope facing away from it",
         {},
         {{{0.0f, 3.0f}, 1}, {{0.0f, -3.0f}, 1, -1, {-1.0f, 0.0f}}},
         none,
         -1,
         CSR_Found,
         {0.0f, -3.0f},
         CoverSearchCandidate::kTerrain},
        {"a cone of 0 accepts every direction",
         {},
         {{{-5.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         none,
         -1,
         CSR_Found,
         {-5.0f, 0.0f},
         CoverSearchCandidate::kTerrain},
        {"a cone of 45 degrees towards the target",
         {},
         {{{-5.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r) { r.coneHalfAngle = 45.0f; },
         -1,
         CSR_Found,
         {5.0f, 3.0f},
         CoverSearchCandidate::kTerrain},
        {"a reversed cone away from it",
         {},
         {{{-5.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r)
         {
             // The angle is measured to each side of the axis. Seen from the origin, (5, 3) lies
             // about 31 degrees off the line to the threat, so 45 holds it and 20 does not.
             r.coneHalfAngle = 45.0f;
             // Turns the axis round: (-5, 0) is then straight ahead and (5, 3) about 149 degrees
             // off it.
             r.reverseCone = 1;
         },
         -1,
         CSR_Found,
         {-5.0f, 0.0f},
         CoverSearchCandidate::kTerrain},
        {"a cone of 20 degrees holds neither",
         {},
         {{{-5.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r) { r.coneHalfAngle = 20.0f; },
         -1,
         CSR_Nothing,
         {},
         CoverSearchCandidate::kNone},
        {"within weapon range: 25 from the target is beyond 20 - 2",
         {},
         {{{-5.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r) { r.withinWeaponRange = 1; },
         -1,
         CSR_Found,
         {5.0f, 3.0f},
         CoverSearchCandidate::kTerrain},
        {"a minimum distance from a position target",
         {},
         {{{17.0f, 0.0f}, 2}, {{5.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r) { r.minDistanceFromTarget = 4.0f; },
         -1,
         CSR_Found,
         {5.0f, 3.0f},
         CoverSearchCandidate::kTerrain},
        {"no search radius",
         {},
         {{{0.0f, 3.0f}, 2}},
         [](CoverSearchRequest& r) { r.searchRadius = 0.0f; },
         -1,
         CSR_Nothing,
         {},
         CoverSearchCandidate::kNone},
        {"spots beyond the radius",
         {},
         {{{0.0f, 3.0f}, 2}},
         [](CoverSearchRequest& r) { r.searchRadius = 2.0f; },
         -1,
         CSR_Nothing,
         {},
         CoverSearchCandidate::kNone},
        // Ties: equal scores go to the nearer spot, then the lower object id, then the first
        // gathered.
        {"equal terrain spots: the first gathered",
         {},
         {{{0.0f, -3.0f}, 1}, {{0.0f, 3.0f}, 1}},
         none,
         -1,
         CSR_Found,
         {0.0f, -3.0f},
         CoverSearchCandidate::kTerrain},
        {"equal scores without distance weight: the nearer",
         {},
         {{{0.0f, 6.0f}, 1}, {{0.0f, 3.0f}, 1}},
         [](CoverSearchRequest& r) { r.distanceWeight = 0.0f; },
         -1,
         CSR_Found,
         {0.0f, 3.0f},
         CoverSearchCandidate::kTerrain},
        {"equal object spots at one distance: the lower object id",
         {{{4.0f, -2.0f}, 1, 2}, {{4.0f, 2.0f}, 1, 1}},
         {},
         none,
         -1,
         CSR_Found,
         {4.0f, 2.0f},
         CoverSearchCandidate::kObject},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The request belongs to the fixture and is shared by all cases. The checks below are
        // EXPECTs, which do not leave the loop body, so the restore at its end is reached.
        const CoverSearchRequest saved = request;
        c.adjust(request);
        spots.objects = c.objects;
        spots.terrain = c.terrain;
        // Set for every case but counted just where the request asks for a baseline: elsewhere a
        // spot of 2.47 is accepted although the ground would give 2.5.
        spots.coverTypeEverywhere = 2;
        // Applied in each round, with {0, 0} for none, because the leader keeps its cover from one
        // case to the next.
        CoverExt::Of(*members[0])
            ->ApplyCover(c.crateCover >= 0
                             ? EntityCover{1, spots.crateIDs[static_cast<size_t>(c.crateCover)]}
                             : EntityCover{0, 0});
        CoverSearchCandidate found;
        EXPECT_EQ(Find(found), c.result);
        EXPECT_EQ(found.kind, c.kind);
        if (c.result == CSR_Found)
        {
            EXPECT_EQ(found.x, c.spot.x);
            // The flat vector's y is the world's z.
            EXPECT_EQ(found.z, c.spot.y);
            // Terrain results must carry no object, and object results must name one.
            EXPECT_EQ(found.object.GetID() != 0, c.kind == CoverSearchCandidate::kObject);
        }
        request = saved;
    }
}

// A minimum distance from a squad is kept from each of its members, not from its position.
TEST_F(CoverSearchTest, AMinimumDistanceFromASquadCountsEachMember)
{
    // The enemies stand at (15, 0) and (25, 0); the spot is 3.2 from the second.
    spots.terrain = {{{26.0f, 3.0f}, 2}, {{0.0f, 3.0f}, 1}};
    request.searchRadius = 40.0f;
    // The far spot scores 2.5 - 0.26 = 2.24 against 1.47 for the near one, so it wins unless the
    // distance rule removes it.
    request.minDistanceFromTarget = 4.0f;
    Target squadTarget;
    squadTarget.SetSquad(*enemies);
    const struct
    {
        const char* name;
        Target target;
        float x;
    } cases[] = {
        {"the squad's position",
         [&]
         {
             // Reduces the squad to one point. The spot is more than 4 from that point, so it is
             // accepted although the second enemy is closer to it.
             Target at;
             at.SetPosition(squadTarget.GetPosition());
             return at;
         }(),
         26.0f},
        {"the squad", squadTarget, 0.0f},
    };
    for (const auto& c : cases)
    {
        request.target = c.target;
        CoverSearchCandidate found;
        EXPECT_EQ(Find(found), CSR_Found) << c.name;
        EXPECT_EQ(found.x, c.x) << c.name;
    }
}

// With several candidates the ones the leader could fire from are kept; when there are none
// and the leader can already fire from where it stands, there is nothing to move to unless
// that test is skipped.
TEST_F(CoverSearchTest, LineOfFireFiltersTheCandidates)
{
    // The target stands 15 from the leader, in the rifle's range of 20.
    Target enemy;
    // An entity target here, where the fixture has a bare position.
    enemy.SetEntity(*Enemy(0));
    request.target = enemy;
    request.severalCandidates = 1;
    const struct
    {
        const char* name;
        std::vector<ListedSpot> terrain;
        uint8_t skip;
        CoverSearchResult result;
        // Checked after CSR_Nothing as well, so the candidate must hold 0 then.
        float x;
    } cases[] = {
        {"none in range, the leader can fire: nothing",
         {{{-10.0f, 0.0f}, 2}, {{-8.0f, 2.0f}, 1}},
         0,
         CSR_Nothing,
         0.0f},
        {"none in range, the test skipped: the best",
         {{{-10.0f, 0.0f}, 2}, {{-8.0f, 2.0f}, 1}},
         1,
         CSR_Found,
         -10.0f},
        {"the one in range before a better one",
         {{{-10.0f, 0.0f}, 2}, {{0.0f, 4.0f}, 1}},
         0,
         CSR_Found,
         0.0f},
    };
    for (const auto& c : cases)
    {
        // From the enemy at (15, 0), the spots at (-10, 0) and (-8, 2) are 25 and 23.1 away, out
        // of range; (0, 4) is 15.5 away and in range. It scores 1.46 against 2.4, so it can win
        // just by the line of fire filter.
        spots.terrain = c.terrain;
        request.skipCurrentPositionTest = c.skip;
        CoverSearchCandidate found;
        EXPECT_EQ(Find(found), c.result) << c.name;
        EXPECT_EQ(found.x, c.x) << c.name;
    }
}

// Path tests take the first of the best candidates that is reachable: from the reference
// within the path limit, from the leader within its straight distance x the path factor.
TEST_F(CoverSearchTest, PathTestsTakeTheFirstReachableCandidate)
{
    // In order of score: 2.47, 2.46 and 1.44. The best is refused below, so the second should be
    // taken.
    spots.terrain = {{{0.0f, 3.0f}, 2}, {{0.0f, -4.0f}, 2}, {{6.0f, 0.0f}, 1}};
    rules.unreachable = {{0.0f, 3.0f}};
    // Moves the leader off the reference point, so that the recorded calls show which of the two
    // each path test starts from.
    members[0]->SetPosition({2.0f, 0.0f, 0.0f});
    request.pathLimit = 12.0f;
    request.pathFactor = 2.0f;
    CoverSearchCandidate found;
    ASSERT_EQ(Find(found), CSR_Found);
    EXPECT_EQ(found.x, 0.0f);
    EXPECT_EQ(found.z, -4.0f);
    using Call = std::tuple<Math::Vector2f, Math::Vector2f, float, int32_t>;
    // The refused spot gets no test from the leader, since the one from the reference already
    // failed. The spot at (6, 0) is not tested at all, as the second candidate passed both. The
    // leader's limit is its distance to (0, -4), the root of 2² + 4² = 20, times the factor of 2.
    const std::vector<Call> expected = {
        {{0.0f, 0.0f}, {0.0f, 3.0f}, 12.0f, 50},
        {{0.0f, 0.0f}, {0.0f, -4.0f}, 12.0f, 50},
        {{2.0f, 0.0f}, {0.0f, -4.0f}, Numbrel::Sqrt(20.0f) * 2.0f, 50},
    };
    // Compared before the next search, which appends to the same list.
    EXPECT_EQ(rules.calls, expected);
    // None reachable: nothing.
    rules.unreachable = {{0.0f, 3.0f}, {0.0f, -4.0f}, {6.0f, 0.0f}};
    EXPECT_EQ(Find(found), CSR_Nothing);
}

// An occupancy grid keeps the leader off cells owned by anyone outside its squad.
TEST_F(CoverSearchTest, TheOccupancyGridBlocksCellsOfOthers)
{
    spots.terrain = {{{0.0f, 3.0f}, 2}, {{0.0f, -3.0f}, 1}};
    // The cell of the better spot, 2.47 against 1.47; when it is blocked the search must fall back
    // to z = -3.
    const PathCell best = GroundDynamicsUtils::WorldToCell(0.0f, 3.0f);
    const struct
    {
        const char* name;
        // 0 means the cell has no owner.
        uint32_t owner;
        float z;
    } cases[] = {
        {"free", 0, 3.0f},
        {"a squad member's", members[1]->GetID(), 3.0f},
        {"an enemy's", Enemy(0)->GetID(), -3.0f},
    };
    for (const auto& c : cases)
    {
        // Starts 8 cells before the tested one on both axes, which puts that cell inside the 16 x
        // 16 grid.
        CoverOccupancyGrid grid(PathCell{best.x - 8, best.y - 8}, 16, 16);
        grid.SetOwner(best, c.owner);
        request.occupancy = &grid;
        CoverSearchCandidate found;
        EXPECT_EQ(Find(found), CSR_Found) << c.name;
        EXPECT_EQ(found.z, c.z) << c.name;
    }
    // The request outlives the loop and would otherwise keep a pointer to a grid that is already
    // destroyed.
    request.occupancy = nullptr;
}

// Without a leader, its cover table or its cover extension, or without cover spots, there is
// no search.
TEST_F(CoverSearchTest, NoSearchWithoutTheLeadersCoverData)
{
    spots.terrain = {{{0.0f, 3.0f}, 2}};
    CoverSearchCandidate found;
    EXPECT_EQ(FindCover(request, {}, {0.0f, 0.0f}, found), CSR_Nothing);
    // Shows that the search does not depend on the leader's player, and that the listed spot can
    // be found, so the empty results around it come from the missing data.
    const std::vector<Entity*> enemyLed{Enemy(0)};
    EXPECT_EQ(FindCover(request, enemyLed, {0.0f, 0.0f}, found), CSR_Found) << "any leader";
    // The crate's blueprint was made without the cover bag and extension the soldiers have.
    Entity* crate = sim.world.GetEntityFromID(spots.crateIDs[0]);
    EXPECT_EQ(FindCover(request, {crate}, {0.0f, 0.0f}, found), CSR_Nothing) << "no cover table";
    // The leader is valid again here; just the manager is missing.
    CoverSpotManager::Install(nullptr);
    EXPECT_EQ(Find(found), CSR_Nothing);
    CoverSpotManager::Install(&spots);
}

}  // namespace
