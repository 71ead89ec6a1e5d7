/*
 * Checks a quadtree that files boxes by their x and z extent in a square from -768 to 768 and
 * keeps those that do not fit in a separate outside group. The fixture creates proxies through the
 * tree, and queries report the user pointers of the proxies they meet. Some tests check placement,
 * counts and borders with chosen boxes. The last one compares every query kind with a linear scan
 * over random proxies, before and after moving and deleting some. Queries append to their result
 * list, so a list must be emptied before it is used again.
 */
#include "engine/math/staticquadtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math/basis.h"
#include "engine/math/boxes.h"
#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/math/intersection3.h"
#include "engine/math/mathtesthelpers.h"

namespace
{
using Math::AABBf;
using Math::Vector3f;
using MathCollision::Internal::StaticQuadtree;
using Results = StaticQuadtree::Results;

// Sorting makes the comparison independent of the order in which cells are visited. Duplicates
// stay in, so a proxy reported twice by one query fails the test. std::less is used because the
// built-in < gives no guaranteed order for pointers to unrelated objects.
std::vector<void*> Sorted(const Results& results)
{
    std::vector<void*> v(results.begin(), results.end());
    std::sort(v.begin(), v.end(), std::less<void*>());
    return v;
}

// Matrix4LookAt takes the target first, the reverse of the parameter order here. The view
// direction should not be parallel to the up vector {0, 1, 0}.
Math::Frustum FrustumFrom(const Vector3f& position, const Vector3f& target, float far,
                          float fov = 1.04719758f)
{
    Math::Camera camera;
    camera.SetTransform(Math::Matrix4LookAt(target, position, {0, 1, 0}));
    camera.SetFarDistance(far);
    camera.SetFOV(fov);
    return camera.GetFrustum();
}

// A tree with proxies whose user pointers are the addresses of the entries of `users`.
class QuadtreeTest : public testing::Test
{
protected:
    // SetBounds files the proxy anew, so it leaves the default box it was created with. The
    // returned reference survives later additions, because the vector moves only the owning
    // pointers, and ends when that entry is reset.
    MathCollision::Proxy& Add(const AABBf& box, uint32_t mask = 0xFFFFFFFFu)
    {
        users.push_back(std::make_unique<int>(static_cast<int>(users.size())));
        proxies.push_back(tree.CreateProxy(users.back().get()));
        proxies.back()->SetCategoryMask(mask);
        proxies.back()->SetBounds(box);
        return *proxies.back();
    }
    void* User(size_t i) const { return users[i].get(); }

    // Every query kind against a brute-force scan of all proxies.
    void ExpectQueriesMatchBruteForce(mathtest::Random& random, int queries)
    {
        for (int q = 0; q < queries; ++q)
        {
            // Every fifth query asks for category 2 only, the others for all categories.
            const uint32_t mask = q % 5 == 0 ? 0x2u : 0xFFFFFFFFu;
            // Sphere
            const Math::Spheref sphere{random.Vector3(-900, 900), random.Uniform(0.0f, 250.0f)};
            ExpectSame([&](Results& out) { tree.QuerySphere(sphere, mask, out); },
                       [&](const AABBf& box) { return Math::SphereIntersectsAABB(sphere, box); },
                       mask, "sphere");
            // Frustum
            const Math::Frustum frustum =
                FrustumFrom(random.Vector3(-1000, 1000), random.Vector3(-800, 800),
                            random.Uniform(50.0f, 1500.0f));
            ExpectSame([&](Results& out) { tree.QueryFrustum(frustum, mask, out); },
                       [&](const AABBf& box) { return Math::FrustumIntersectsBox(frustum, box); },
                       mask, "frustum");
            // Ray, now and then along a world axis
            Math::Rayf ray{random.Vector3(-1000, 1000), random.UnitVector3()};
            if (q % 7 == 0)
            {
                // With x and y exactly zero, the ray is parallel to two pairs of box faces, a case
                // random directions practically never give. q = 0 looks along +z, q = 7 along -z.
                ray.direction = {0, 0, q % 2 == 0 ? 1.0f : -1.0f};
            }
            ExpectSame(
                [&](Results& out) { tree.QueryRay(ray, mask, out); },
                [&](const AABBf& box)
                {
                    // Required by the call, but the scan only needs to know whether there is a
                    // hit.
                    Vector3f hit;
                    return Math::OBBFromCorners(box.maximum, box.minimum).IntersectRay(ray, hit);
                },
                mask, "ray");
            // Planes: one to six random half-spaces
            std::vector<Math::FrustumPlane> planes(static_cast<size_t>(random.Integer(1, 6)));
            for (Math::FrustumPlane& plane : planes)
            {
                const Vector3f n = random.UnitVector3();
                // Puts the plane through a random point near the square. The inside is where the
                // dot product plus the distance is negative.
                plane.Set(n, -Math::Dot(n, random.Vector3(-700, 700)));
            }
            const auto count = static_cast<uint32_t>(planes.size());
            ExpectSame([&](Results& out) { tree.QueryPlanes(planes.data(), count, mask, out); },
                       [&](const AABBf& box)
                       { return Math::PlanesIntersectBox(planes.data(), count, box); },
                       mask, "planes");
        }
    }

    // Runs the query once, then collects the same answer by testing every proxy. The result must
    // equal the exact box test, so reporting everything in a visited cell would fail.
    template <class Query, class Test>
    void ExpectSame(Query query, Test test, uint32_t mask, const char* what)
    {
        Results found;
        query(found);
        std::vector<void*> expected;
        for (const auto& proxy : proxies)
        {
            // Deleted proxies leave a null entry. Proxies without extent are expected from no
            // query, whatever the shape test says about their box.
            if (proxy != nullptr && (proxy->GetCategoryMask() & mask) != 0 && proxy->HasExtent() &&
                test(proxy->GetBox()))
            {
                expected.push_back(proxy->GetUser());
            }
        }
        std::sort(expected.begin(), expected.end(), std::less<void*>());
        // A mismatch returns here, before the counters move, so the total checked at the end falls
        // short as well.
        ASSERT_EQ(Sorted(found), expected) << what;
        ++compared;
        nonEmpty += expected.empty() ? 0 : 1;
    }

    // Declared first and so destroyed last: the proxies go first, then the user objects, then the
    // tree.
    StaticQuadtree tree;
    // Each int has its own allocation, so its address stays the same while the vector grows and
    // can serve as the identity of a proxy.
    std::vector<std::unique_ptr<int>> users;
    // Entry i belongs to users[i]. Deleting resets the entry instead of erasing it, which keeps
    // the indexes matched.
    std::vector<std::unique_ptr<MathCollision::Proxy>> proxies;
    int compared = 0;
    // Comparisons in which the scan found at least one proxy.
    int nonEmpty = 0;
};

TEST_F(QuadtreeTest, ProxiesGoToTheFinestCellThatHoldsThem)
{
    // A finest cell is 1536 / 64 = 24 wide. x = 1 gives 769 / 24 = cell 32 and x = 30 gives cell
    // 33; these differ in the lowest bit only, so one level up both are cell 16. From -10 to 10
    // the cells are 31 and 32, which differ in all six bits, so only the root holds the box. x =
    // 768 would give 64 but still belongs to the last cell, 63.
    const struct
    {
        const char* what;
        AABBf box;
        int level;
        int x;
        int z;
    } cases[] = {
        {"x and z -10 to 10: cells 31 to 32", {{-10, 0, -10}, {10, 5, 10}}, 0, 0, 0},
        {"inside one finest cell", {{1, 0, 1}, {2, 1, 2}}, 6, 32, 32},
        {"two cells differing in the lowest bit", {{1, 0, 1}, {30, 1, 2}}, 5, 16, 16},
        {"on the square's last cell", {{760, 0, -768}, {768, 1, -760}}, 6, 63, 0},
        {"x 1000 to 1100: off the grid",
         {{1000, 0, 0}, {1100, 1, 1}},
         StaticQuadtree::kOutside,
         0,
         0},
        {"partly beyond -768", {{-780, 0, 0}, {-770, 1, 1}}, StaticQuadtree::kOutside, 0, 0},
        {"straddling +768", {{760, 0, 0}, {780, 1, 1}}, StaticQuadtree::kOutside, 0, 0},
        {"empty box", {{5, 5, 5}, {4, 4, 4}}, StaticQuadtree::kOutside, 0, 0},
    };
    for (const auto& c : cases)
    {
        const MathCollision::Proxy& proxy = Add(c.box);
        const StaticQuadtree::Placement p = StaticQuadtree::GetPlacement(proxy);
        EXPECT_EQ(p.level, c.level) << c.what;
        // Cell coordinates are compared only for boxes on the grid.
        if (c.level != StaticQuadtree::kOutside)
        {
            EXPECT_EQ(p.x, c.x) << c.what;
            EXPECT_EQ(p.z, c.z) << c.what;
        }
    }
    EXPECT_EQ(tree.GetProxyCount(), 8u);
    // The two boxes across the border, the one beyond it and the empty one.
    EXPECT_EQ(tree.GetLevelProxyCount(StaticQuadtree::kOutside), 4u);
    EXPECT_EQ(tree.GetLevelProxyCount(6), 2u);
    // Each level has four times the cells of the one above, down to 64 * 64 = 4096 at level 6.
    EXPECT_EQ(tree.GetCellCount(), 1u + 4 + 16 + 64 + 256 + 1024 + 4096);
}

TEST_F(QuadtreeTest, EmptyAndNonFiniteBoxesStayOutsideAndAreNeverFound)
{
    const float big = Math::kMaxFloat;
    Add({{big, big, big}, {-big, -big, -big}});  // minimum above maximum in every axis
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Add({{nan, 0, 0}, {1, 1, 1}});
    Add({{-inf, 0, 0}, {inf, 1, 1}});
    Add({{0, 0, 0}, {1e30f, 1, 1}});  // finite but beyond the square
    for (const auto& proxy : proxies)
    {
        EXPECT_EQ(StaticQuadtree::GetPlacement(*proxy).level, StaticQuadtree::kOutside);
    }
    Results found;
    tree.QuerySphere({{0, 0, 0}, 1e30f}, 0xFFFFFFFFu, found);
    tree.QueryRay({{0.5f, 0.5f, -100}, {0, 0, 1}}, 0xFFFFFFFFu, found);
    // Both queries wrote to the same list, so the one proxy appears twice.
    ASSERT_EQ(found.size(), 2u);  // only the proxy with a real box, by both queries
    EXPECT_EQ(found[0], User(3));
    EXPECT_EQ(found[1], User(3));
    // Queries with non-finite shapes end without a result and without an undefined conversion.
    found.resize(0);
    // A centre that is not a number and a negative radius must both find nothing, even though the
    // box of proxy 3 starts at the origin.
    tree.QuerySphere({{nan, 0, 0}, 10}, 0xFFFFFFFFu, found);
    tree.QuerySphere({{0, 0, 0}, -1}, 0xFFFFFFFFu, found);
    EXPECT_EQ(found.size(), 0u);
}

TEST_F(QuadtreeTest, ANewProxyIsFiledAtTheDefaultBoxUntilItsBoundsAreSet)
{
    users.push_back(std::make_unique<int>(0));
    proxies.push_back(tree.CreateProxy(users.back().get()));
    const MathCollision::Proxy& proxy = *proxies.back();
    EXPECT_EQ(proxy.GetBox().minimum, (Vector3f{-1, -1, -1}));
    EXPECT_EQ(proxy.GetBox().maximum, (Vector3f{1, 2, 3}));
    EXPECT_TRUE(proxy.HasExtent());
    // x from -1 to 1 straddles the middle of the square: only the root holds it.
    EXPECT_EQ(StaticQuadtree::GetPlacement(proxy).level, 0);
    Results found;
    // The centre lies inside the default box only because that reaches to y = 2 and z = 3; a cube
    // from -1 to 1 would be missed.
    tree.QuerySphere({{0, 1.5f, 2.5f}, 0.1f}, 0xFFFFFFFFu, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(0)}));
    found.resize(0);
    // The box starts at y = -1, which is 0.5 away from the centre and beyond the radius of 0.1.
    tree.QuerySphere({{0, -1.5f, 0}, 0.1f}, 0xFFFFFFFFu, found);
    EXPECT_EQ(found.size(), 0u) << "the box is not centred on the origin";
}

TEST_F(QuadtreeTest, ProxiesBeyondTheBorderAreFoundByTheirOutsidePart)
{
    Add({{-780, 0, -5}, {-770, 10, 5}});
    Add({{760, 0, -5}, {780, 10, 5}});
    // A narrow frustum, a ray and a plane that meet only the parts beyond the square, where
    // no cell of the grid reaches.
    const Math::Frustum west = FrustumFrom({-900, 5, 0}, {-2000, 5, 0}, 1000);
    // An opening of 0.02 radians spreads to only a few units over the distance of 200, so the view
    // stays around x = -775, short of the square's edge at -768.
    const Math::Frustum westNear = FrustumFrom({-775, 5, -200}, {-775, 5, 0}, 300, 0.02f);
    Results found;
    tree.QueryFrustum(westNear, 0xFFFFFFFFu, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(0)}));
    found.resize(0);
    // This camera stands between the border and the far west but looks away from both boxes: being
    // outside the grid is not enough to be reported.
    tree.QueryFrustum(west, 0xFFFFFFFFu, found);
    EXPECT_EQ(found.size(), 0u);
    found.resize(0);
    // x = 775 is beyond the edge at 768 but within the second box, which ends at 780.
    tree.QueryRay({{775, 5, -100}, {0, 0, 1}}, 0xFFFFFFFFu, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(1)}));
    found.resize(0);
    Math::FrustumPlane beyond;
    beyond.Set({-1, 0, 0}, 772);  // inside where x > 772
    tree.QueryPlanes(&beyond, 1, 0xFFFFFFFFu, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(1)}));
}

TEST_F(QuadtreeTest, MasksAreHonouredEvenInWhollyInsideCells)
{
    Add({{1, 0, 1}, {2, 1, 2}}, 0x1u);
    Add({{3, 0, 3}, {4, 1, 4}}, 0x3u);
    Math::FrustumPlane everything;
    everything.Set({0, 1, 0}, -1e6f);  // the whole square lies inside
    Results found;
    // A cell wholly inside all planes needs no box tests for its proxies, but the category must
    // still be compared. 0x1 shares no bit with 0x2, while 0x3 does.
    tree.QueryPlanes(&everything, 1, 0x2u, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(1)}));
    found.resize(0);
    tree.QueryPlanes(&everything, 1, 0x4u, found);
    EXPECT_EQ(found.size(), 0u);
}

TEST_F(QuadtreeTest, MovingAndDeletingKeepCountsAndQueriesRight)
{
    MathCollision::Proxy& moving = Add({{1, 0, 1}, {2, 1, 2}});
    Add({{-10, 0, -10}, {10, 5, 10}});
    EXPECT_EQ(tree.GetLevelProxyCount(6), 1u);
    EXPECT_EQ(tree.GetLevelProxyCount(0), 1u);
    // The box reaches across the middle of the square in x and z, and its height of 50 to 60 is
    // what the later plane query looks for.
    moving.SetBounds({{-100, 50, -100}, {100, 60, 100}});  // to the root
    EXPECT_EQ(tree.GetLevelProxyCount(6), 0u);
    EXPECT_EQ(tree.GetLevelProxyCount(0), 2u);
    moving.SetBounds({{2000, 0, 0}, {2001, 1, 1}});  // off the grid
    EXPECT_EQ(tree.GetLevelProxyCount(0), 1u);
    EXPECT_EQ(tree.GetLevelProxyCount(StaticQuadtree::kOutside), 1u);
    Results found;
    // Found through the outside group, as no cell reaches x = 2000.
    tree.QuerySphere({{2000, 0, 0}, 5}, 0xFFFFFFFFu, found);
    EXPECT_EQ(Sorted(found), (std::vector<void*>{User(0)}));
    // The old cells keep their vertical extent: a query of that range visits them, finds none.
    found.resize(0);
    Math::FrustumPlane high;
    high.Set({0, -1, 0}, 45);  // inside where y > 45
    // The moved box now ends at y = 1 and the other one at y = 5, so neither reaches above 45.
    tree.QueryPlanes(&high, 1, 0xFFFFFFFFu, found);
    EXPECT_EQ(found.size(), 0u);

    // Destroying a proxy takes it out of the tree's counts. The reference `moving` is invalid from
    // here on.
    proxies[0].reset();
    EXPECT_EQ(tree.GetProxyCount(), 1u);
    EXPECT_EQ(tree.GetLevelProxyCount(StaticQuadtree::kOutside), 0u);
}

TEST_F(QuadtreeTest, ProxiesMayOutliveTheirTree)
{
    auto other = std::make_unique<StaticQuadtree>();
    int user = 0;
    std::unique_ptr<MathCollision::Proxy> proxy = other->CreateProxy(&user);
    proxy->SetBounds({{0, 0, 0}, {1, 1, 1}});
    // The tree goes first on purpose. The proxy must then accept new bounds and be destroyed
    // without reaching for the tree.
    other.reset();
    proxy->SetBounds({{5, 0, 0}, {6, 1, 1}});  // no tree to move in
    proxy.reset();
}

TEST_F(QuadtreeTest, EveryQueryMatchesBruteForceOverRandomProxies)
{
    mathtest::Random random(0xA5F1u);
    for (int i = 0; i < 1000; ++i)
    {
        Vector3f low = random.Vector3(-800, 800);
        // Every tenth box may be up to 400 wide, so the coarse levels get proxies too.
        Vector3f size = random.Vector3(0.0f, i % 10 == 0 ? 400.0f : 30.0f);
        // Of every eight boxes, three are special: aligned to cells, across the border, or a
        // point. The others stay fully random.
        const int kind = i % 8;
        if (kind == 1)
        {
            // On cell boundaries (multiples of 24 from -768).
            low.x = -768.0f + 24.0f * static_cast<float>(random.Integer(0, 63));
            // Widths of 0 to 72 in steps of 24. These values are exact in a float, so both ends
            // fall precisely on cell boundaries, where an off-by-one cell would show.
            size.x = 24.0f * static_cast<float>(random.Integer(0, 3));
        }
        else if (kind == 2)
        {
            // Across the border of the square.
            low.z = (i % 16 == 2 ? 768.0f : -768.0f) - random.Uniform(0.0f, 20.0f);
        }
        else if (kind == 3)
        {
            size = {};  // a point
        }
        // One in three is in category 2 and the rest in category 1, so the queries with mask 0x2
        // have something to leave out.
        const uint32_t mask = i % 3 == 0 ? 0x2u : 0x1u;
        Add({low, low + size}, mask);
    }
    ExpectQueriesMatchBruteForce(random, 100);
    // Move a third of them and delete a tenth, then ask again.
    for (size_t i = 0; i < proxies.size(); ++i)
    {
        // The first branch takes precedence: indexes 1 and 11 are deleted, but 21 is divisible by
        // 3 and is moved.
        if (i % 3 == 0)
        {
            const Vector3f low = random.Vector3(-900, 900);
            // The new range reaches past the border on all sides, so proxies move both into and
            // out of the grid.
            proxies[i]->SetBounds({low, low + random.Vector3(0.0f, 50.0f)});
        }
        else if (i % 10 == 1)
        {
            proxies[i].reset();
        }
    }
    ExpectQueriesMatchBruteForce(random, 100);
    // Two rounds of 100 queries with four kinds each.
    EXPECT_EQ(compared, 800);
    // More than half must have found something, so the agreement does not rest on empty lists.
    EXPECT_GT(nonEmpty, 400);
}
}  // namespace
