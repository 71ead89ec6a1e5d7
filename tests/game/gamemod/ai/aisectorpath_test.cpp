// The computer player's own sector route search on the sector test maps: routes inside one
// sector and across the map, links narrower than the mover (open only into the destination
// entity's sectors), one fixed order among routes of equal cost, the base connectivity, and
// the world's own searches untouched by an AI search between them.

#include "game/gamemod/ai/aisectorpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../pathfinding/sectortestworld.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/ai/aitrace.h"
#include "game/gamemod/scripting/luapathfindingdebug.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathprecise.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"
#include "support/airatings.h"

namespace
{

// The world position of a cell's centre.
Math::Vector2f Centre(const SectorTestWorld& world, int32_t x, int32_t y)
{
    // World coordinates have their origin in the middle of the map, and the half cell moves from a
    // cell's corner to its centre. On a map 48 cells wide, cell 12 gives 12.5 - 24 = -11.5.
    return {static_cast<float>(x) + 0.5f - static_cast<float>(world.GetWidth()) * 0.5f,
            static_cast<float>(y) + 0.5f - static_cast<float>(world.GetHeight()) * 0.5f};
}

// The sector ids under the waypoints.
std::vector<uint16_t> Sectors(SectorTestWorld& world, const std::vector<Math::Vector2f>& waypoints)
{
    std::vector<uint16_t> ids;
    for (const Math::Vector2f& point : waypoints)
    {
        // The inverse of Centre. The sum is not negative for a point on the map, so the cast
        // rounds down to the cell: -11.5 + 24 = 12.5 gives 12. The halving here is in integers,
        // which still works for an odd size. With height 7, row 2 has its centre at -1.0, and -1.0
        // + 3 = 2.0 gives row 2 again.
        const auto x = static_cast<int32_t>(point.x + static_cast<float>(world.GetWidth() / 2));
        const auto y = static_cast<int32_t>(point.y + static_cast<float>(world.GetHeight() / 2));
        ids.push_back(world.Map().GetCell(x, y));
    }
    return ids;
}

// The searcher most tests use: an AISectorPath with its own PathPrecise and no threat map, so no
// enemies weigh on its routes. It refers to the world it was built from, so that world has to be
// declared first and outlive it.
struct Searcher
{
    explicit Searcher(SectorTestWorld& world) : path(world.Holder(), &precise, nullptr, 7)
    {
        // The path received only the address of precise when it was built. Binding precise to the
        // world's map here, in the constructor, makes sure this is done before a test can start a
        // search.
        precise.Init(nullptr, nullptr, &world.GetPreciseMap());
    }
    PathPrecise precise;
    AISectorPath path;
};

// First runs destinations that lie on no cell, then a table of routes on maps whose dividing wall
// has a gap of the given size. A route counts as found only if it ends in the target's sector. A
// partial one returns false but still leaves waypoints that start in the mover's sector.
TEST(AISectorPath, RoutesOverTheSectors)
{
    struct Case
    {
        const char* what;
        int32_t gap;
        int32_t hardMinimum;
        // Listed mover first, whereas FindPath takes the destination first and the mover's
        // position second. Swapping them in a call would fail the checks on the first and last
        // sector.
        PathCell mover, target;
        bool found;
        AStarSearch::Result result;
    };
    const Case cases[] = {
        {"one sector", 20, 1, {3, 3}, {4, 4}, true, AStarSearch::kFound},
        {"across a wide gap", 9, 3, {5, 10}, {55, 10}, true, AStarSearch::kFound},
        {"a gap narrower than the mover", 1, 3, {5, 10}, {55, 10}, false, AStarSearch::kPartial},
        {"a closed wall", 0, 1, {5, 10}, {55, 10}, false, AStarSearch::kPartial},
    };
    // Off the map, or not a number: no route, no waypoints.
    {
        auto world = SectorTestWorld::Halves(20);
        Searcher searcher(*world);
        // NaN compares false with every bound, so a check written as "below the minimum or above
        // the maximum" would let it through. Turning NaN or 1e30 into an integer cell is undefined
        // in C++, so such points have to be refused before any cast.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const Math::Vector2f& off :
             {Math::Vector2f(-31.0f, 0.0f), Math::Vector2f(nan, nan), Math::Vector2f(0.0f, 1e30f)})
        {
            // Starts with a point in it, so that the check for an empty list shows that a refused
            // search clears what the caller passed in.
            std::vector<Math::Vector2f> waypoints{{1.0f, 1.0f}};
            EXPECT_FALSE(searcher.path.FindPath(off, off, waypoints, {}));
            // The call before has both ends off the map. Here the mover stands on a good cell and
            // only the destination is bad, and that alone must be enough for kNoPath.
            EXPECT_FALSE(searcher.path.FindPath(off, Centre(*world, 3, 3), waypoints, {}));
            EXPECT_TRUE(waypoints.empty());
            EXPECT_EQ(searcher.path.GetLastResult(), AStarSearch::kNoPath);
        }
    }
    for (const Case& c : cases)
    {
        auto world = SectorTestWorld::Halves(c.gap);
        Searcher searcher(*world);
        AISectorPath::Options options;
        options.hardMinimum = c.hardMinimum;
        // A leftover point from the caller. If FindPath appended to the list instead of replacing
        // it, this point would come first and the check on the mover's sector would fail.
        std::vector<Math::Vector2f> waypoints{{99.0f, 99.0f}};
        EXPECT_EQ(searcher.path.FindPath(Centre(*world, c.target.x, c.target.y),
                                         Centre(*world, c.mover.x, c.mover.y), waypoints, options),
                  c.found)
            << c.what;
        EXPECT_EQ(searcher.path.GetLastResult(), c.result) << c.what;
        // Holds for the partial cases too, and has to be an ASSERT because front() and back()
        // below are undefined on an empty list.
        ASSERT_FALSE(waypoints.empty()) << c.what;
        const std::vector<uint16_t> ids = Sectors(*world, waypoints);
        const uint16_t moverSector = world->Map().GetCell(c.mover.x, c.mover.y);
        const uint16_t targetSector = world->Map().GetCell(c.target.x, c.target.y);
        EXPECT_EQ(ids.front(), moverSector) << c.what;
        // Compares two truths at once: a found route must end in the target's sector, and a
        // partial route must end somewhere else.
        EXPECT_EQ(ids.back() == targetSector, c.found) << c.what;
        // Waypoints are the sector centres.
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const PathSector* sector = world->Map().GetSector(ids[i]);
            // An exact comparison, with no tolerance. Centres are whole or half numbers of this
            // small size, which a float holds without rounding.
            EXPECT_EQ(waypoints[i].x, Centre(*world, sector->centreX, sector->centreY).x);
            EXPECT_EQ(waypoints[i].y, Centre(*world, sector->centreX, sector->centreY).y);
            if (i > 0)
            {
                // Each step is checked against the link it used, read from the sector being left.
                // With a hardMinimum of 3, a route through a link of width 1 would fail here even
                // if it reached the right sector.
                EXPECT_GE(world->Map().GetSector(ids[i - 1])->lists[0].FindWidth(ids[i]),
                          c.hardMinimum)
                    << c.what;
            }
        }
        if (moverSector == targetSector)
        {
            // The first node taken is the goal.
            EXPECT_EQ(searcher.path.GetClosedCount(), 1) << c.what;
            EXPECT_EQ(waypoints.size(), 1u) << c.what;
        }
    }
}
}  // namespace

namespace
{
// All cases aim at the same cell in the middle of the hut, and only the entity id in the options
// changes. So the id alone decides whether the narrow links into the hut's sector open.
TEST(AISectorPath, LinksNarrowerThanTheMoverOpenOnlyIntoTheDestinationEntity)
{
    auto world = SectorTestWorld::Halves(20);  // open
    constexpr uint32_t kHut = 8;
    ASSERT_TRUE(world->Gen().AddBuilding(world->Building(kHut, 50, 8, 52, 10)));
    // The hut covers cells 50 to 52 by 8 to 10, so (51, 9) is its middle. The id is read after
    // AddBuilding, because placing the building changes the sectors there.
    const uint16_t hutSector = world->Map().GetCell(51, 9);
    ASSERT_TRUE(world->Map().GetSector(hutSector)->HasBuilding(kHut));
    // Every link into the hut's sector is narrower than the mover.
    for (const SectorLink& link : world->Map().GetSector(hutSector)->lists[0].GetLinks())
    {
        // Widths are read from the neighbour towards the hut, the direction in which a route would
        // enter. Without this precondition the refused cases below would prove nothing.
        ASSERT_LT(world->Map().GetSector(link.neighbour)->lists[0].FindWidth(hutSector), 1);
    }
    struct Case
    {
        const char* what;
        // Zero stands for no entity: the destination is then just a position. The id kHut + 1
        // belongs to no building placed here, so naming some entity is not enough. It has to be
        // the one in the sector.
        uint32_t entity;
        bool found;
    };
    const Case cases[] = {
        {"the hut's cell as a position", 0, false},
        {"the hut as the destination entity", kHut, true},
        {"another entity's destination", kHut + 1, false},
    };
    for (const Case& c : cases)
    {
        Searcher searcher(*world);
        AISectorPath::Options options;
        options.entityId = c.entity;
        std::vector<Math::Vector2f> waypoints;
        EXPECT_EQ(searcher.path.FindPath(Centre(*world, 51, 9), Centre(*world, 5, 10), waypoints,
                                         options),
                  c.found)
            << c.what;
        // Refused routes are partial, not empty: they lead towards the hut and stop in another
        // sector.
        ASSERT_FALSE(waypoints.empty()) << c.what;
        EXPECT_EQ(Sectors(*world, waypoints).back() == hutSector, c.found) << c.what;
    }
}

// Two routes of the same cost leave the choice to the order in which links are visited. The test
// reads that order from the sector map instead of assuming one, then expects the search to follow
// it in both directions.
TEST(AISectorPath, RoutesOfEqualCostTakeTheFirstLinkOfTheStart)
{
    // A left and a right room joined by an upper and a lower corridor of one length (cover
    // types tell the four sectors apart; the centre cells lie symmetrically).
    auto world = SectorTestWorld::FromRows({
        "000011113333",
        "0000####3333",
        "0000####3333",
        "0000####3333",
        "0000####3333",
        "0000####3333",
        "000022223333",
    });
    ASSERT_TRUE(world->Generate());
    PathSectorMap& map = world->Map();
    // Columns 0 to 3 are the left room and 8 to 11 the right one. Columns 4 to 7 are open only in
    // row 0 (upper corridor) and row 6 (lower corridor), three rows either side of the middle row
    // 3.
    const uint16_t left = map.GetCell(0, 2);
    const uint16_t right = map.GetCell(11, 2);
    const uint16_t upper = map.GetCell(5, 0);
    const uint16_t lower = map.GetCell(5, 6);
    const PathSector& l = *map.GetSector(left);
    const PathSector& u = *map.GetSector(upper);
    const PathSector& d = *map.GetSector(lower);
    const PathSector& r = *map.GetSector(right);
    Searcher searcher(*world);
    const AISectorPath::Options options;
    // The two routes cost the same.
    ASSERT_EQ(searcher.path.StepCost(l, u, 2, options) + searcher.path.StepCost(u, r, 2, options),
              searcher.path.StepCost(l, d, 2, options) + searcher.path.StepCost(d, r, 2, options));
    // The corridor each room lists first (the wall's sector is no way through).
    const auto firstCorridor = [&](const PathSector& room)
    {
        for (const SectorLink& link : room.lists[0].GetLinks())
        {
            // The rooms also border the wall's sector, which may come earlier in the list, so
            // links to anything but a corridor are passed over.
            if (link.neighbour == upper || link.neighbour == lower)
            {
                return link.neighbour;
            }
        }
        // Reached only if the room links to neither corridor. The expected route would then have 0
        // in its middle.
        return uint16_t{0};
    };

    std::vector<Math::Vector2f> waypoints;
    // One searcher serves all runs and both directions, so costs or marks left by an earlier
    // search would show up as a changed route.
    for (int run = 0; run < 3; ++run)
    {
        // The same route every time, also after a search the other way round.
        ASSERT_TRUE(searcher.path.FindPath(Centre(*world, r.centreX, r.centreY),
                                           Centre(*world, l.centreX, l.centreY), waypoints,
                                           options));
        EXPECT_EQ(Sectors(*world, waypoints),
                  (std::vector<uint16_t>{left, firstCorridor(l), right}));
        ASSERT_TRUE(searcher.path.FindPath(Centre(*world, l.centreX, l.centreY),
                                           Centre(*world, r.centreX, r.centreY), waypoints,
                                           options));
        // The way back is decided by the right room's own list, so it may use the other corridor
        // than the way there.
        EXPECT_EQ(Sectors(*world, waypoints),
                  (std::vector<uint16_t>{right, firstCorridor(r), left}));
    }
}

// RecalculateBase marks what can be reached from the base, and GetConnection answers from that.
// Before the first call every answer is kUnknown.
TEST(AISectorPath, TheConnectionOfPositionsToTheBase)
{
    auto world = SectorTestWorld::Halves(0);  // two halves apart
    Searcher searcher(*world);
    const auto at = [&](int32_t x, int32_t y)
    {
        const Math::Vector2f p = Centre(*world, x, y);
        // The map's second axis is the world's z; y is height and stays 0.
        return Math::Vector3f(p.x, 0.0f, p.y);
    };
    const Math::Vector3f near = at(5, 5);
    const Math::Vector3f far = at(55, 5);
    EXPECT_EQ(searcher.path.GetConnection(near), AISectorPath::kUnknown);  // no base yet
    ASSERT_TRUE(searcher.path.RecalculateBase(at(3, 3)));
    EXPECT_EQ(searcher.path.GetBaseSector(), world->Map().GetCell(3, 3));
    // For a pair, kReached needs both points on the base's side, and one on each side gives
    // kNotReached. With neither reached the answer is kUnknown, although (55, 5) and (50, 15) lie
    // in the same half: knowing what the base reaches does not tell whether two points beyond it
    // are joined. A single point beyond is simply kNotReached.
    struct Case
    {
        const char* what;
        Math::Vector3f first, second;
        AISectorPath::Connection connection;
    };
    const Case cases[] = {
        {"both on the base's side", near, at(20, 15), AISectorPath::kReached},
        {"one on either side", near, far, AISectorPath::kNotReached},
        {"the other way round", far, near, AISectorPath::kNotReached},
        {"both beyond", far, at(50, 15), AISectorPath::kUnknown},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(searcher.path.GetConnection(c.first, c.second), c.connection) << c.what;
    }
    EXPECT_EQ(searcher.path.GetConnection(near), AISectorPath::kReached);
    EXPECT_EQ(searcher.path.GetConnection(far), AISectorPath::kNotReached);
}

// The base is set first, since reach is counted from it. A building is reported for a point only
// if the point lies under it and the first pass type cannot get there.
TEST(AISectorPath, BlockersAreTheBuildingsUnderPointsOnlyTheSecondPassTypeReaches)
{
    auto world = SectorTestWorld::Halves(4);
    constexpr uint32_t kGate = 21;
    // The gate closes the gap to pass type 0 only.
    ASSERT_TRUE(world->Gen().AddBuilding(world->Building(kGate, 30, 8, 30, 11, 0, 0x01)));
    Searcher searcher(*world);
    const auto at = [&](int32_t x, int32_t y)
    {
        const Math::Vector2f p = Centre(*world, x, y);
        return Math::Vector3f(p.x, 0.0f, p.y);
    };
    ASSERT_TRUE(searcher.path.RecalculateBase(at(3, 3)));
    // One point on the base's side, two under the gate (column 30, rows 8 to 11) and one beyond
    // it. The last is cut off for pass type 0 as well, but no building stands on it, so it has no
    // blocker.
    const std::vector<Math::Vector3f> points{at(10, 10), at(30, 9), at(30, 10), at(50, 10)};
    std::vector<std::vector<uint32_t>> perPoint;
    std::vector<uint32_t> blockers;
    searcher.path.FindBlockers(points, perPoint, blockers);
    // The lists run parallel to the points, one for each, empty ones included. The checks below
    // index into them, hence the ASSERT.
    ASSERT_EQ(perPoint.size(), points.size());
    EXPECT_TRUE(perPoint[0].empty());
    EXPECT_EQ(perPoint[1], std::vector<uint32_t>{kGate});
    EXPECT_EQ(perPoint[2], std::vector<uint32_t>{kGate});
    EXPECT_TRUE(perPoint[3].empty());
    // Two points name the gate, but the joint list must hold each building one time.
    EXPECT_EQ(blockers, std::vector<uint32_t>{kGate});  // once
}

// Runs the same world searches without, with and again without an AI search in the middle, and
// wants equal answers. Both kinds of search work on the same sector map and the same PathPrecise,
// so anything the AI search left behind there could change them.
TEST(AISectorPath, TheWorldsSearchesGiveTheSameAnswersWithAnAISearchBetween)
{
    auto world = SectorTestWorld::Halves(9);
    PathPrecise precise;
    precise.Init(nullptr, nullptr, &world->GetPreciseMap());
    PathHigh high(world->Map(), world->GetPreciseMap());
    AISectorPath ai(world->Holder(), &precise, nullptr, 3);
    PathRequest unit;
    unit.params.size = 1;
    unit.params.layer = 0;

    struct Answers
    {
        std::vector<uint16_t> route;
        // The number of nodes searched is compared as well as the route, so a search that reaches
        // the same route by different work is also noticed.
        int32_t searched = 0;
        Math::Vector2f point;
        bool operator==(const Answers&) const = default;
    };
    const auto worldSearches = [&](bool aiBetween)
    {
        Answers answers;
        PathHigh::Request request;
        request.start = {5, 3};
        request.goal = {55, 17};
        PathHigh::Result result;
        high.FindPath(request, answers.route, result, nullptr);
        answers.searched = result.numSearched;
        if (aiBetween)
        {
            std::vector<Math::Vector2f> waypoints;
            // Runs from cell (2, 18) to (50, 2), against the slope of the world's route from (5,
            // 3) to (55, 17), so that it touches other sectors too.
            ai.FindPath(Centre(*world, 50, 2), Centre(*world, 2, 18), waypoints, {});
            ai.RecalculateBase(Math::Vector3f(0.0f, 0.0f, 0.0f));
            ai.GetConnection(Math::Vector3f(12.0f, 0.0f, 3.0f));
        }
        PathQueries::FindNearestPassablePoint(precise, Centre(*world, 30, 2), Centre(*world, 30, 2),
                                              unit, answers.point);
        // The same request as the first. It follows the AI's work, so its route and its count,
        // added to the first one, are what would show a disturbance.
        high.FindPath(request, answers.route, result, nullptr);
        answers.searched += result.numSearched;
        return answers;
    };
    const Answers alone = worldSearches(false);
    // Without this, two failed searches with empty routes would compare as equal and the test
    // would pass.
    EXPECT_FALSE(alone.route.empty());
    EXPECT_EQ(worldSearches(true), alone);
    // The AI search has run by now, so this shows that it leaves no effect on later rounds either.
    EXPECT_EQ(worldSearches(false), alone);
}
}  // namespace

namespace
{
// Two lanes of 8-cell sectors (cover types alternate) between end columns that join them; the
// lower lane is the short way between its own sectors.
std::unique_ptr<SectorTestWorld> Lanes()
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < 24; ++y)
    {
        std::string row;
        for (int32_t x = 0; x < 48; ++x)
        {
            const bool end = x < 8 || x >= 40;
            // The condition binds tighter than the choice, so the whole choice is what gets
            // appended. Cell (12, 10) is wall; cell (12, 20) gives '1' + 12 / 8 = '2'. Each block
            // of eight columns gets its own digit, which keeps the sectors apart.
            row += !end && y >= 8 && y < 16 ? '#' : static_cast<char>('1' + x / 8);
        }
        rows.push_back(row);
    }
    auto world = SectorTestWorld::FromRows(rows);
    world->Generate();
    return world;
}

// The world's search gives the reference route, which knows nothing of enemies. The AI's search
// then runs with the same ends, and must match that route exactly or leave the lower lane,
// depending on the enemies, the squad's strength and the cone option.
TEST(AISectorPath, RoutesGoRoundEnemiesTheWorldsSearchCrosses)
{
    auto world = Lanes();
    // Column 12 lies in block 12 / 8 = 1 and column 36 in block 4. The straight route therefore
    // takes blocks 1, 2, 3 and 4, the four sectors expected below.
    const PathCell mover{12, 20};
    const PathCell target{36, 20};
    PathHigh high(world->Map(), world->GetPreciseMap());
    PathHigh::Request request;
    request.start = mover;
    request.goal = target;
    std::vector<uint16_t> crossing;
    PathHigh::Result result;
    ASSERT_TRUE(high.FindPath(request, crossing, result, nullptr));
    ASSERT_EQ(crossing.size(), 4u);  // straight along the lower lane
    const auto inLowerLane = [&](const std::vector<uint16_t>& ids)
    {
        // The wall fills rows 8 to 15, so sectors of the lower lane start at row 16. A detour has
        // to pass through an end column and the upper lane, whose sectors start above that.
        return std::all_of(ids.begin(), ids.end(),
                           [&](uint16_t id) { return world->Map().GetSector(id)->y >= 16; });
    };
    ASSERT_TRUE(inLowerLane(crossing));

    // Each enemy below is rated 50 and 5, so the weak squad has a fiftieth of one enemy's figures
    // and the strong squad a hundred times as much.
    const AIClassRating weak = testsupport::UniformForce(1.0f, 0.1f);
    const AIClassRating strong = testsupport::UniformForce(5000.0f, 500.0f);
    struct Case
    {
        const char* what;
        bool threats;
        bool cones;
        const AIClassRating* squad;
        bool avoidCones;
        bool crosses;
    };
    // The order matters: cases that share a picture also share its search. Going from weak to
    // strong to weak, and from cones ignored to avoided to ignored, shows that costs worked out
    // for one set of options are not kept for the next.
    const Case cases[] = {
        {"no enemies", false, false, nullptr, false, true},
        {"enemies in the lower lane", true, false, nullptr, false, false},
        {"enemies against a weak squad", true, false, &weak, false, false},
        {"enemies against a squad that wins", true, false, &strong, false, true},
        {"enemies against the weak squad again", true, false, &weak, false, false},
        {"their fire cones, not avoided", true, true, &strong, false, true},
        {"their fire cones, avoided", true, true, &strong, true, false},
        {"their fire cones, not avoided again", true, true, &strong, false, true},
    };
    // One map per picture of the enemies, each with one search that every case on it reuses.
    struct Picture
    {
        // The path is given the address of this object's own map, so a Picture must stay where it
        // was built: the path in a copy would still point to the first one's map.
        Picture(SectorTestWorld& world, bool threats, bool cones)
            : map(nullptr, 48.0f, 24.0f, 2), path(world.Holder(), nullptr, &map, 1)
        {
            for (uint32_t column : {2u, 3u})
            {
                AIThreatMap::Source source;
                source.position = map.GetCellCentre(column, 2);
                source.reach = 4.0f;
                source.side = AIThreatMap::SIDE_Enemy;
                source.rating = testsupport::UniformForce(50.0f, 5.0f);
                source.hasCone = cones;
                source.setUp = cones;
                source.coneMin = -4.0f;
                source.coneMax = 4.0f;
                if (threats)
                {
                    map.AddSource(source);
                }
            }
            // Comes after the last source, and also runs when none was added, so the clear picture
            // goes through the same steps as the others.
            map.SwapGrids();
        }
        AIThreatMap map;
        AISectorPath path;
    };
    Picture clear(*world, false, false);
    Picture enemies(*world, true, false);
    Picture cones(*world, true, true);
    for (const Case& c : cases)
    {
        // A reference, not a copy, so that state really carries over between cases. Cones are
        // tested first because the cone cases have threats set as well.
        AISectorPath& path = (c.cones ? cones : c.threats ? enemies : clear).path;
        AISectorPath::Options options;
        options.squadRating = c.squad;
        options.avoidFireCones = c.avoidCones;
        std::vector<Math::Vector2f> waypoints;
        ASSERT_TRUE(path.FindPath(Centre(*world, target.x, target.y),
                                  Centre(*world, mover.x, mover.y), waypoints, options))
            << c.what;
        // An empty route would count as lying in the lower lane, since all_of is true for an empty
        // range. It could not pass for a detour in the checks below.
        const std::vector<uint16_t> ids = Sectors(*world, waypoints);
        EXPECT_EQ(ids == crossing, c.crosses) << c.what;
        EXPECT_EQ(inLowerLane(ids), c.crosses) << c.what;
        if (c.cones)
        {
            // A squad that wins pays only the cone's 50 for a step into it.
            const PathSector& from = *world->Map().GetSector(crossing[0]);
            const PathSector& into = *world->Map().GetSector(crossing[1]);
            // Differs from options in this one flag, so everything else in the step's cost cancels
            // out in the difference. Where the case does not avoid cones, the two are the same and
            // the difference is 0.
            AISectorPath::Options plain = options;
            plain.avoidFireCones = false;
            EXPECT_EQ(path.StepCost(from, into, 8, options) - path.StepCost(from, into, 8, plain),
                      c.avoidCones ? AISectorPath::kFireConePenalty : 0.0f)
                << c.what;
        }
    }
}
}  // namespace

namespace
{
TEST(AISortedIdSet, InsertsInOrderOnceAndSortsWhatWasAppended)
{
    AISortedIdSet set;
    struct Step
    {
        uint16_t id;
        size_t position;
        bool inserted;
    };
    // Each step builds on the one before: 7; then 3 7; then 3 7 9. The second 7 is refused but
    // still reports where the existing one stands, index 1. Then 5 goes in at index 1, giving 3 5
    // 7 9.
    const Step steps[] = {{7, 0, true}, {3, 0, true}, {9, 2, true}, {7, 1, false}, {5, 1, true}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(set.Insert(step.id), std::make_pair(step.position, step.inserted)) << step.id;
    }
    EXPECT_EQ(set.GetIds(), (std::vector<uint16_t>{3, 5, 7, 9}));
    // Appended unsorted, with a duplicate: sorted and made unique before the next use.
    set.AppendUnsorted(1);
    set.AppendUnsorted(9);
    set.AppendUnsorted(4);
    // The appended ids are merged before the position is worked out: 3 5 7 9 with 1, 9 and 4
    // becomes 1 3 4 5 7 9, and 6 goes in at index 4.
    EXPECT_EQ(set.Insert(6), std::make_pair(size_t{4}, true));
    EXPECT_EQ(set.GetIds(), (std::vector<uint16_t>{1, 3, 4, 5, 6, 7, 9}));
    EXPECT_TRUE(set.Contains(4));
    EXPECT_FALSE(set.Contains(8));
}
}  // namespace

namespace
{
// The trace handler below is a lambda without captures, so it can reach the test's list only
// through a global. It points to a local of the test and is valid only while that test runs.
std::vector<std::string>* g_traced = nullptr;

TEST(AISectorPath, TheDebugLevelSwitchesOnTheSearchesTimingTrace)
{
    auto world = SectorTestWorld::Halves(20);
    Searcher searcher(*world);
    std::vector<std::string> traced;
    g_traced = &traced;
    const AI::TraceHandler previous = GetAITraceHandler();
    SetAITraceHandler([](const char* text) { g_traced->push_back(text); });
    // A reference into the switches shared by the whole program. Writing to it changes the level
    // for everyone, hence the plain copy in kept.
    int32_t& level = LuaPathfindingDebug::GetSwitches().debugLevel;
    const int32_t kept = level;
    std::vector<Math::Vector2f> waypoints;
    for (const int32_t debug : {0, -1, 1})
    {
        level = debug;
        searcher.path.FindPath(Centre(*world, 4, 4), Centre(*world, 3, 3), waypoints, {});
    }
    // Everything shared is put back before the first ASSERT, because a failing ASSERT leaves the
    // function and would pass the changed level and handler on to later tests. The handler goes
    // back before the pointer is cleared, so it can never run with a null list.
    level = kept;
    SetAITraceHandler(previous);
    g_traced = nullptr;
    // Three searches ran, so this also shows that two of the three levels stay silent.
    ASSERT_EQ(traced.size(), 1u);
    // Finding the text at position 0 tests only how the line begins, which leaves out the measured
    // time that follows. Cells (3, 3) and (4, 4) share a sector, so one node is closed and none
    // visited.
    EXPECT_EQ(
        traced[0].rfind("AI A* Search.  Closed count:  1  Visited count:  0  Time in ms:  ", 0), 0u)
        << traced[0];
}
}  // namespace
