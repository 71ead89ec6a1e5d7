#include "engine/corvane/collision/collisionsystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/collision/worldtocell.h"
#include "engine/corvane/corvanefixture.h"
#include "engine/math/scalar.h"
#include "terrainfixture.h"

namespace
{
using corvanetest::MakeEntity;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(WorldToCellTest, FloorsAndClampsEveryInput)
{
    const struct
    {
        float coordinate;
        int32_t index;
        float fraction;
    } cases[] = {
        {0.0f, 5, 0.0f},  {0.5f, 5, 0.5f}, {-0.5f, 4, 0.5f}, {-5.0f, 0, 0.0f},
        {-9.0f, 0, 0.0f}, {4.0f, 9, 0.0f}, {5.0f, 9, 1.0f},  {7.0f, 9, 1.0f},
        {kNaN, 0, 0.0f},  {kInf, 9, 1.0f}, {-kInf, 0, 0.0f}, {1e30f, 9, 1.0f},
    };
    for (const auto& c : cases)
    {
        const GridCell cell = WorldToCell(c.coordinate, 1.0f, 5, 10);
        EXPECT_EQ(cell.index, c.index) << c.coordinate;
        EXPECT_EQ(cell.fraction, c.fraction) << c.coordinate;
    }
}

// The cell and the fraction are those of the deterministic floor, bit for bit, over the whole
// grid, both signs of zero, integral values and the clamped edges.
TEST(WorldToCellTest, TheCellAndFractionAreThoseOfTheDeterministicFloor)
{
    const auto expected = [](float coordinate, float inverse, int32_t half, int32_t count)
    {
        const float low = static_cast<float>(-half);
        const float high = static_cast<float>(count - half);
        float u = inverse * coordinate;
        u = !(u > low) ? low : (u > high ? high : u);
        const float whole = Math::FloorF(u);
        GridCell cell{static_cast<int32_t>(whole) + half, u - whole};
        if (cell.index >= count)
        {
            cell.index = count - 1;
            cell.fraction = u - static_cast<float>(cell.index - half);
        }
        return cell;
    };
    const struct
    {
        float inverse;
        int32_t half;
        int32_t count;
    } grids[] = {{1.0f, 128, 256}, {0.125f, 32, 64}, {1.0f, 0, 5}, {0.5f, 5, 5}, {1.0f, 127, 255}};
    std::vector<float> coordinates{0.0f, -0.0f, kNaN, kInf, -kInf, 1e30f, -1e30f};
    for (int32_t i = -5000; i <= 5000; ++i)
    {
        coordinates.push_back(static_cast<float>(i) * 0.0625f);
        coordinates.push_back(static_cast<float>(i) * 0.0371f);
        coordinates.push_back(static_cast<float>(i));
    }
    for (const auto& grid : grids)
    {
        for (const float c : coordinates)
        {
            const GridCell got = WorldToCell(c, grid.inverse, grid.half, grid.count);
            const GridCell want = expected(c, grid.inverse, grid.half, grid.count);
            ASSERT_EQ(got.index, want.index) << c << " on " << grid.count;
            ASSERT_EQ(std::bit_cast<uint32_t>(got.fraction), std::bit_cast<uint32_t>(want.fraction))
                << c << " on " << grid.count;
        }
    }
}

// 33 x 33 samples rising by 0.5 per column and 0.25 per row (sample (16, 16) at the origin),
// under water at 6: the ground meets the water exactly at (-8, -8).
constexpr float kWaterLevel = 6.0f;
std::unique_ptr<Dirt::Terrain> SlopeUnderWater()
{
    std::unique_ptr<Dirt::TerrainData> data = corvanetest::MakeTerrainData(
        33, 33,
        [](uint32_t column, uint32_t row)
        { return 0.5f * static_cast<float>(column) + 0.25f * static_cast<float>(row); });
    corvanetest::FloodTerrainData(*data, kWaterLevel);
    return Dirt::BuildTerrain(*data);
}

bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// The collision system's terrain queries are the terrain's own answers, bit for bit: the
// ground alone, and with the water bit the surface where the water wins only when it stands
// strictly higher (at the shore point the ground answers with its own normal).
TEST(TerrainQueryTest, HeightsAndNormalsAreTheTerrainsOwn)
{
    const std::unique_ptr<Dirt::Terrain> terrain = SlopeUnderWater();
    ASSERT_NE(terrain, nullptr);
    World world;
    world.SetTerrain(terrain.get());
    const CollisionSystem& collision = world.GetCollisionSystem();
    constexpr uint32_t kWithWater = CollisionSystem::QT_Terrain | CollisionSystem::QT_Water;
    const struct
    {
        float x;
        float z;
        bool water;  // the water wins there
    } cases[] = {
        {-16.0f, -16.0f, true},  // the lowest sample, deep under water
        {-8.0f, -8.0f, false},   // ground and water equal: the ground
        {-8.25f, -8.5f, true},   // just below the shore, between samples
        {3.3f, -7.6f, false},    // dry, inside a cell
        {0.0f, 0.0f, false},     // the centre sample
        {16.0f, 16.0f, false},   // the far corner
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        EXPECT_TRUE(SameBits(collision.QueryTerrainHeight(c.x, c.z, CollisionSystem::QT_Terrain),
                             terrain->GetHeight(c.x, c.z)));
        EXPECT_TRUE(SameBits(collision.QueryTerrainHeight(c.x, c.z, kWithWater),
                             terrain->GetSurfaceHeight(c.x, c.z)));
        float height = 0.0f;
        Math::Vector3f normal;
        Math::Vector3f expectedNormal;
        collision.QueryTerrainHeightNormal(c.x, c.z, CollisionSystem::QT_Terrain, height, normal);
        EXPECT_TRUE(SameBits(height, terrain->GetHeightNormal(c.x, c.z, expectedNormal)));
        EXPECT_EQ(normal, expectedNormal);
        const Math::Vector3f groundNormal = expectedNormal;
        collision.QueryTerrainHeightNormal(c.x, c.z, kWithWater, height, normal);
        int32_t surface = SimTerrain::SK_None;
        EXPECT_TRUE(
            SameBits(height, terrain->GetSurfaceHeight(c.x, c.z, expectedNormal, &surface)));
        EXPECT_EQ(normal, expectedNormal);
        EXPECT_EQ(surface, c.water ? SimTerrain::SK_Water : SimTerrain::SK_Ground);
        EXPECT_EQ(height, c.water ? kWaterLevel : terrain->GetHeight(c.x, c.z));
        EXPECT_EQ(normal, c.water ? Math::Vector3f(0.0f, 1.0f, 0.0f) : groundNormal);
    }
    EXPECT_EQ(world.GetPlayableWidth(), 32.0f);
    EXPECT_EQ(world.GetPlayableLength(), 32.0f);
}

// Segments meet the ground (and with the water bit the water) where the terrain's own ray walk
// over the segment meets it; a start below is the hit; beside the terrain there is none.
TEST(TerrainQueryTest, SegmentsMeetTheTerrainWhereItsRayWalkDoes)
{
    const std::unique_ptr<Dirt::Terrain> terrain = SlopeUnderWater();
    World world;
    world.SetTerrain(terrain.get());
    const CollisionSystem& collision = world.GetCollisionSystem();
    const struct
    {
        Math::Segmentf segment;
        uint32_t flags;
        bool hit;
    } cases[] = {
        {{{2.5f, 50.0f, 1.5f}, {0.0f, -100.0f, 0.0f}}, CollisionSystem::QT_Terrain, true},
        {{{-12.0f, 50.0f, -9.0f}, {0.0f, -100.0f, 0.0f}}, CollisionSystem::QT_Terrain, true},
        {{{-12.0f, 50.0f, -9.0f}, {0.0f, -100.0f, 0.0f}},
         CollisionSystem::QT_Terrain | CollisionSystem::QT_Water,
         true},  // the water's surface
        {{{-20.0f, 30.0f, 5.0f}, {40.0f, -20.0f, 3.0f}}, CollisionSystem::QT_Terrain, true},
        {{{-10.0f, 50.0f, 0.0f}, {20.0f, 0.0f, 0.0f}}, CollisionSystem::QT_Terrain, false},
        {{{0.0f, 50.0f, 0.0f}, {0.0f, -20.0f, 0.0f}}, CollisionSystem::QT_Terrain, false},  // short
        {{{0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
         CollisionSystem::QT_Terrain,
         false},  // no length
        {{{20.0f, -100.0f, 0.0f}, {0.0f, 200.0f, 0.0f}}, CollisionSystem::QT_Terrain, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.segment.start.x << ", " << c.segment.start.z << " / " << c.flags);
        CollisionSystem::TerrainHit hit;
        hit.t = -1.0f;
        ASSERT_EQ(collision.QueryTerrain(c.segment, hit, c.flags), c.hit);
        if (!c.hit)
        {
            EXPECT_EQ(hit.t, -1.0f);  // untouched
            continue;
        }
        Math::Vector3f point;
        Math::Vector3f normal;
        int32_t surface = SimTerrain::SK_None;
        ASSERT_TRUE(terrain->IntersectRay(c.segment.start, c.segment.delta, point, normal, &surface,
                                          (c.flags & CollisionSystem::QT_Water) != 0,
                                          Math::Dot(c.segment.delta, c.segment.delta)));
        EXPECT_EQ(hit.position, point);
        EXPECT_EQ(hit.normal, normal);
        EXPECT_NEAR(hit.t, Math::Length(point - c.segment.start) / Math::Length(c.segment.delta),
                    1e-5f);
    }
    // Under water and over the ground the start is the hit with the water bit, and none without.
    for (const uint32_t flags : {uint32_t{CollisionSystem::QT_Terrain | CollisionSystem::QT_Water},
                                 uint32_t{CollisionSystem::QT_Terrain}})
    {
        const Math::Segmentf below{{-14.0f, 3.0f, -14.0f}, {1.0f, 0.0f, 0.0f}};
        CollisionSystem::TerrainHit hit;
        ASSERT_EQ(collision.QueryTerrain(below, hit, flags),
                  (flags & CollisionSystem::QT_Water) != 0);
        if ((flags & CollisionSystem::QT_Water) != 0)
        {
            EXPECT_EQ(hit.t, 0.0f);
            EXPECT_EQ(hit.position, below.start);
        }
    }
}

// A world without a terrain stands on flat ground at 0 that has no end.
TEST(TerrainQueryTest, AWorldWithoutATerrainAnswersFlatGround)
{
    World world;
    ASSERT_EQ(world.GetTerrain(), nullptr);
    const CollisionSystem& collision = world.GetCollisionSystem();
    constexpr uint32_t kAll = CollisionSystem::QT_All | CollisionSystem::QT_Water;
    EXPECT_EQ(collision.QueryTerrainHeight(250.0f, -7.0f, kAll), 0.0f);
    float height = 1.0f;
    Math::Vector3f normal;
    collision.QueryTerrainHeightNormal(-3.0f, 9.0f, kAll, height, normal);
    EXPECT_EQ(height, 0.0f);
    EXPECT_EQ(normal, Math::Vector3f(0.0f, 1.0f, 0.0f));
    CollisionSystem::TerrainHit hit;
    ASSERT_TRUE(collision.QueryTerrain({{300.0f, 10.0f, 0.0f}, {0.0f, -40.0f, 20.0f}}, hit, kAll));
    EXPECT_EQ(hit.t, 0.25f);
    EXPECT_EQ(hit.position, Math::Vector3f(300.0f, 0.0f, 5.0f));
    EXPECT_FALSE(collision.QueryTerrain({{0.0f, 10.0f, 0.0f}, {0.0f, 5.0f, 0.0f}}, hit, kAll));
    EXPECT_EQ(world.GetPlayableWidth(), World::kNoTerrainPlaySize);
    EXPECT_TRUE(world.GetCameraHeightMesh().IsEmpty());
    // A terrain set and taken away again leaves the flat ground.
    const std::unique_ptr<Dirt::Terrain> terrain = SlopeUnderWater();
    world.SetTerrain(terrain.get());
    EXPECT_NE(collision.QueryTerrainHeight(5.0f, 5.0f, kAll), 0.0f);
    EXPECT_FALSE(world.GetCameraHeightMesh().IsEmpty());
    world.SetTerrain(nullptr);
    EXPECT_EQ(collision.QueryTerrainHeight(5.0f, 5.0f, kAll), 0.0f);
}

std::vector<uint32_t> Ids(const std::vector<CollisionSystem::Hit>& hits)
{
    std::vector<uint32_t> ids;
    ids.reserve(hits.size());
    for (const CollisionSystem::Hit& hit : hits)
    {
        ids.push_back(hit.entity->GetID());
    }
    return ids;
}

// A flat terrain of 101 x 101 samples: a play area of 100 x 100.
std::unique_ptr<Dirt::Terrain> FlatTerrain(uint32_t samples, float level = 0.0f)
{
    return corvanetest::MakeTerrain(samples, samples,
                                    [level](uint32_t, uint32_t) { return level; });
}

struct CollisionFixture : ::testing::Test
{
    CollisionFixture() { world.SetTerrain(terrain.get()); }

    Entity* Spawn(const Math::Vector3f& at, uint32_t attributes, uint32_t owner)
    {
        Entity* entity = MakeEntity(world, at, owner);
        entity->SetCollisionAttributes(attributes);
        world.SpawnEntity(*entity, at);
        return entity;
    }
    // The grid's nearest-first hits for the sphere are those of a scan over the entities it holds.
    void ExpectGridMatchesScan(const Math::Spheref& sphere, const std::string& when)
    {
        const CollisionSystem& collision = world.GetCollisionSystem();
        std::vector<CollisionSystem::Hit> hits;
        collision.QueryEntities(sphere, CollisionSystem::kAllAttributes, hits, nullptr);
        std::vector<std::pair<float, uint32_t>> scan;
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            if (collision.Contains(entity->GetID()) &&
                CollisionSystem::SphereHitsBox(sphere, entity->GetBounds()))
            {
                scan.emplace_back(Math::LengthSq(entity->GetPosition() - sphere.centre),
                                  entity->GetID());
            }
        }
        std::sort(scan.begin(), scan.end());
        std::vector<uint32_t> expected;
        for (const auto& [distance, id] : scan)
        {
            expected.push_back(id);
        }
        EXPECT_EQ(Ids(hits), expected) << when;
    }
    std::unique_ptr<Dirt::Terrain> terrain = FlatTerrain(101);
    World world;
};

// Many hits in id order, each once, whatever the cells they come from: ids close together and
// ids spread far apart (every tenth entity in the sphere) give the same ascending lists a scan
// of the spawned entities gives.
TEST_F(CollisionFixture, ManyHitsInIdOrderCloseTogetherAndSpreadOut)
{
    for (const int every : {1, 10})
    {
        SCOPED_TRACE(every);
        World fresh;
        fresh.SetTerrain(terrain.get());
        std::vector<uint32_t> expected;
        for (int i = 0; i < 400; ++i)
        {
            // A scrambled walk over the cells, so that cell order is not id order.
            const float a = static_cast<float>((i * 37) % 400) * 0.0157f;
            const float r = i % every == 0 ? 4.0f + static_cast<float>(i % 17) : 45.0f;
            const Math::Vector3f at{r * Math::CosF(a), 0.0f, r * Math::SinF(a)};
            Entity* entity = MakeEntity(fresh, at, Player::InvalidID);
            fresh.SpawnEntity(*entity, at);
            if (i % every == 0)
            {
                expected.push_back(entity->GetID());
            }
        }
        std::vector<CollisionSystem::Hit> hits;
        fresh.GetCollisionSystem().QueryEntities(Math::Spheref{{0.0f, 0.0f, 0.0f}, 25.0f},
                                                 CollisionSystem::kAllAttributes, hits, nullptr,
                                                 nullptr, CollisionSystem::HitOrder::ById);
        EXPECT_EQ(Ids(hits), expected);
        for (const CollisionSystem::Hit& hit : hits)
        {
            EXPECT_EQ(hit.id, hit.entity->GetID());
        }
    }
}

// Sphere, circle, box and ray queries with attribute and player masks; equal distances are
// ordered by id.
TEST_F(CollisionFixture, HitsWithMasksNearestFirstTiesById)
{
    const uint32_t p0 = Player::Base_PlayerID;
    const uint32_t p1 = Player::Base_PlayerID + 1;
    Entity* e1 = Spawn({10.0f, 0.0f, 0.0f}, 0x1, p0);
    Entity* e2 = Spawn({-10.0f, 0.0f, 0.0f}, 0x1, p1);
    Entity* e3 = Spawn({0.0f, 0.0f, 5.0f}, 0x2, p0);
    Entity* e4 = Spawn({0.0f, 0.0f, -10.0f}, 0x1, Player::InvalidID);
    Spawn({40.0f, 0.0f, 40.0f}, 0x1, p0);
    const uint32_t i1 = e1->GetID();
    const uint32_t i2 = e2->GetID();
    const uint32_t i3 = e3->GetID();
    const uint32_t i4 = e4->GetID();
    PlayerMask onlyP0;
    onlyP0.Add(p0);
    PlayerMask unowned;
    unowned.AddUnowned();
    const CollisionSystem& collision = world.GetCollisionSystem();
    const Math::Spheref sphere{{0.0f, 0.0f, 0.0f}, 10.0f};
    Math::OBBf box;
    box.extents[0] = 12.0f;
    box.extents[1] = 1.0f;
    box.extents[2] = 1.0f;
    const struct
    {
        int shape;  // 0 sphere, 1 circle, 2 box, 3 ray
        uint32_t mask;
        const PlayerMask* players;
        const Entity* excluded;
        std::vector<uint32_t> ids;
    } cases[] = {
        {0, CollisionSystem::kAllAttributes, nullptr, nullptr, {i3, i1, i2, i4}},
        {0, 0x1, nullptr, nullptr, {i1, i2, i4}},
        {0, 0x2, nullptr, nullptr, {i3}},
        {0, CollisionSystem::kAllAttributes, &onlyP0, nullptr, {i3, i1}},
        {0, CollisionSystem::kAllAttributes, &unowned, nullptr, {i4}},
        {0, CollisionSystem::kAllAttributes, nullptr, e1, {i3, i2, i4}},
        {1, 0x1, nullptr, nullptr, {i1, i2, i4}},
        {2, CollisionSystem::kAllAttributes, nullptr, nullptr, {i1, i2}},
        {3, CollisionSystem::kAllAttributes, nullptr, nullptr, {i2, i1}},
    };
    for (const auto& c : cases)
    {
        std::vector<CollisionSystem::Hit> hits;
        switch (c.shape)
        {
            case 0:
                collision.QueryEntities(sphere, c.mask, hits, c.excluded, c.players);
                break;
            case 1:
                collision.QueryEntities(Math::Circlef{{0.0f, 0.0f}, 10.0f}, c.mask, hits,
                                        c.excluded, c.players);
                break;
            case 2:
                collision.QueryEntities(box, c.mask, hits, c.excluded, c.players);
                break;
            default:
                collision.QueryEntitiesRay(Math::Rayf{{-30.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
                                           60.0f, c.mask, hits, c.excluded, c.players);
                break;
        }
        EXPECT_EQ(Ids(hits), c.ids) << "shape " << c.shape << " mask " << c.mask;
    }
    // A moved entity is found where it is now; a despawned one nowhere.
    e3->SetPosition({30.0f, 0.0f, 30.0f});
    world.DespawnEntity(*e4);
    std::vector<CollisionSystem::Hit> hits;
    collision.QueryEntities(sphere, CollisionSystem::kAllAttributes, hits, nullptr);
    EXPECT_EQ(Ids(hits), (std::vector<uint32_t>{i1, i2}));
}

// A terrain smaller than the play area, set after entities spawned, rebuilds the grid
// with each proxy in the new grid's cells (those outside it in the edge cells): each is still
// found, and each despawn takes it out of every cell.
TEST_F(CollisionFixture, ASmallerTerrainAfterSpawningKeepsEveryProxyInTheNewGrid)
{
    const uint32_t owner = Player::Base_PlayerID;
    Entity* centre = Spawn({0.0f, 0.0f, 0.0f}, 0x1, owner);
    Entity* north = Spawn({45.0f, 0.0f, 45.0f}, 0x1, owner);
    Entity* south = Spawn({-45.0f, 0.0f, -45.0f}, 0x1, owner);
    const std::unique_ptr<Dirt::Terrain> small = FlatTerrain(21);
    world.SetTerrain(small.get());
    const CollisionSystem& collision = world.GetCollisionSystem();
    const Math::Spheref everywhere{{0.0f, 0.0f, 0.0f}, 100.0f};
    std::vector<CollisionSystem::Hit> hits;
    collision.QueryEntities(everywhere, CollisionSystem::kAllAttributes, hits, nullptr);
    EXPECT_EQ(Ids(hits), (std::vector<uint32_t>{centre->GetID(), north->GetID(), south->GetID()}));
    for (Entity* entity : {centre, north, south})
    {
        world.DespawnEntity(*entity);
    }
    hits.clear();
    collision.QueryEntities(everywhere, CollisionSystem::kAllAttributes, hits, nullptr);
    EXPECT_TRUE(hits.empty());
}

// The grid answers what a scan over every entity with the same exact tests answers, also after
// the entities moved by small steps (most stay in their cells) and by steps across cells.
TEST_F(CollisionFixture, GridQueriesMatchABruteForceScan)
{
    uint32_t state = 12345;
    const auto next = [&state](float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 300; ++i)
    {
        Entity* entity = Spawn({next(-55.0f, 55.0f), 0.0f, next(-55.0f, 55.0f)}, 1u << (i % 3),
                               Player::Base_PlayerID + static_cast<uint32_t>(i % 2));
        entity->SetSize({next(0.2f, 3.0f), 1.0f, next(0.2f, 3.0f)});
    }
    const CollisionSystem& collision = world.GetCollisionSystem();
    for (int q = 0; q < 150; ++q)
    {
        if (q == 50 || q == 100)
        {
            const float reach = q == 50 ? 0.5f : 12.0f;
            for (Entity* entity : world.GetEntitiesInIdOrder())
            {
                const Math::Vector3f at = entity->GetPosition();
                entity->SetPosition({at.x + next(-reach, reach), 0.0f, at.z + next(-reach, reach)});
            }
        }
        const Math::Spheref sphere{{next(-60.0f, 60.0f), 0.0f, next(-60.0f, 60.0f)},
                                   next(0.0f, 20.0f)};
        std::vector<CollisionSystem::Hit> hits;
        collision.QueryEntities(sphere, 0x5, hits, nullptr);
        std::vector<std::pair<float, uint32_t>> scan;
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            if ((entity->GetCollisionAttributes() & 0x5) != 0 &&
                CollisionSystem::SphereHitsBox(sphere, entity->GetBounds()))
            {
                scan.emplace_back(Math::LengthSq(entity->GetPosition() - sphere.centre),
                                  entity->GetID());
            }
        }
        std::sort(scan.begin(), scan.end());
        std::vector<uint32_t> expected;
        expected.reserve(scan.size());
        for (const auto& [distance, id] : scan)
        {
            expected.push_back(id);
        }
        EXPECT_EQ(Ids(hits), expected) << q;
    }
}

// Id-ordered queries over cells that hold most of the entities read the proxies in id order
// instead of the buckets; either way they answer the hits (ids and distances) of the bucket walk
// that nearest-first queries make, put in id order: for spheres and turned boxes over the whole
// field, most of it, a crowded corner, a sparse part, one cell and beyond the edge, with masks,
// players, an excluded entity, despawned entities and entities wider than a cell. The sphere
// queries' visiting form hands on the entities of the hit list.
TEST_F(CollisionFixture, IdOrderQueriesAnswerWhatTheBucketWalkAnswers)
{
    uint32_t state = 777;
    const auto next = [&state](float low, float high)
    {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    std::vector<Entity*> spawned;
    for (int i = 0; i < 240; ++i)
    {
        const bool corner = i % 4 != 0;
        const float x = corner ? next(20.0f, 45.0f) : next(-48.0f, 48.0f);
        const float z = corner ? next(20.0f, 45.0f) : next(-48.0f, 48.0f);
        Entity* entity = Spawn({x, 0.0f, z}, 1u << (i % 3),
                               Player::Base_PlayerID + static_cast<uint32_t>(i % 2));
        entity->SetSize({i % 11 == 0 ? 9.0f : next(0.2f, 1.5f), 1.0f, next(0.2f, 1.5f)});
        spawned.push_back(entity);
    }
    for (size_t i = 0; i < spawned.size(); i += 7)
    {
        world.DespawnEntity(*spawned[i]);
    }
    PlayerMask first;
    first.Add(Player::Base_PlayerID);
    const uint32_t all = CollisionSystem::kAllAttributes;
    const struct
    {
        const char* what;
        Math::Vector3f centre;
        float radius;
        uint32_t mask;
        const PlayerMask* players;
        const Entity* excluded;
    } cases[] = {
        {"the whole field", {0.0f, 0.0f, 0.0f}, 80.0f, all, nullptr, nullptr},
        {"most of it", {10.0f, 0.0f, 10.0f}, 45.0f, 0x3, nullptr, spawned[1]},
        {"the crowded corner", {32.0f, 0.0f, 32.0f}, 14.0f, all, &first, nullptr},
        {"a sparse part", {-30.0f, 0.0f, -30.0f}, 12.0f, all, nullptr, nullptr},
        {"one cell", spawned[2]->GetPosition(), 1.5f, all, nullptr, nullptr},
        {"beyond the edge", {70.0f, 0.0f, 30.0f}, 30.0f, 0x4, nullptr, nullptr},
    };
    const CollisionSystem& collision = world.GetCollisionSystem();
    for (const auto& c : cases)
    {
        for (const bool turnedBox : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (turnedBox ? ", box" : ", sphere"));
            std::vector<CollisionSystem::Hit> byId;
            std::vector<CollisionSystem::Hit> walked;
            if (turnedBox)
            {
                Math::OBBf box;
                box.centre = c.centre;
                box.axes[0] = {0.8f, 0.0f, -0.6f};
                box.axes[1] = {0.0f, 1.0f, 0.0f};
                box.axes[2] = {0.6f, 0.0f, 0.8f};
                box.extents[0] = c.radius;
                box.extents[1] = 2.0f;
                box.extents[2] = c.radius * 0.5f;
                collision.QueryEntities(box, c.mask, byId, c.excluded, c.players,
                                        CollisionSystem::HitOrder::ById);
                collision.QueryEntities(box, c.mask, walked, c.excluded, c.players);
            }
            else
            {
                const Math::Spheref sphere{c.centre, c.radius};
                collision.QueryEntities(sphere, c.mask, byId, c.excluded, c.players,
                                        CollisionSystem::HitOrder::ById);
                collision.QueryEntities(sphere, c.mask, walked, c.excluded, c.players);
                // The visiting form (every owner, none excluded) hands on the same entities in
                // the same order.
                if (c.excluded == nullptr && c.players == nullptr)
                {
                    std::vector<Entity*> visited;
                    collision.VisitEntitiesById(
                        sphere, c.mask, [&visited](Entity* entity) { visited.push_back(entity); });
                    std::vector<Entity*> listed;
                    listed.reserve(byId.size());
                    for (const CollisionSystem::Hit& hit : byId)
                    {
                        listed.push_back(hit.entity);
                    }
                    EXPECT_EQ(visited, listed);
                }
            }
            std::sort(walked.begin(), walked.end(),
                      [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
                      { return a.id < b.id; });
            ASSERT_EQ(Ids(byId), Ids(walked));
            EXPECT_FALSE(byId.empty());
            for (size_t i = 0; i < byId.size(); ++i)
            {
                EXPECT_EQ(byId[i].id, walked[i].id);
                EXPECT_EQ(byId[i].entity, walked[i].entity);
                EXPECT_EQ(byId[i].distance, walked[i].distance) << byId[i].id;
            }
        }
    }
}

// Crowded buckets that lose entities from their middle and gain them back: every entity's entry
// still holds its current box when it then steps within its cell or across into another, and
// after the grid is rebuilt for a new play area.
TEST_F(CollisionFixture, EntriesFollowTheirEntitiesAfterDespawnsRespawnsAndSteps)
{
    std::vector<Entity*> entities;
    for (int i = 0; i < 120; ++i)
    {
        // Twelve to a column of cells, most of them inside one cell, some across two.
        const float x = -20.0f + static_cast<float>(i % 10) * 4.1f;
        const float z = -20.0f + static_cast<float>(i / 10) * 3.3f;
        Entity* entity = Spawn({x, 0.0f, z}, 1u, Player::Base_PlayerID);
        entity->SetSize({i % 7 == 0 ? 2.5f : 0.4f, 1.0f, 0.4f});
        entities.push_back(entity);
    }
    for (size_t i = 0; i < entities.size(); i += 3)
    {
        world.DespawnEntity(*entities[i]);
    }
    for (size_t i = 0; i < entities.size(); i += 9)
    {
        world.SpawnEntity(*entities[i], entities[i]->GetPosition());
    }
    const auto expectGridMatchesScan = [&](const char* when)
    {
        for (int q = 0; q < 40; ++q)
        {
            const Math::Spheref sphere{{-24.0f + static_cast<float>(q % 8) * 7.0f, 0.0f,
                                        -24.0f + static_cast<float>(q / 8) * 11.0f},
                                       2.0f + static_cast<float>(q % 5)};
            ExpectGridMatchesScan(sphere, std::string(when) + " query " + std::to_string(q));
        }
    };
    expectGridMatchesScan("after despawns and respawns");
    for (int step = 0; step < 12; ++step)
    {
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            const Math::Vector3f at = entity->GetPosition();
            entity->SetPosition({at.x + 0.35f, 0.0f, at.z - 0.2f});
        }
        if (step == 5)
        {
            world.DespawnEntity(*entities[4]);
        }
    }
    expectGridMatchesScan("after steps");
    world.GetCollisionSystem().SetPlayArea(200.0f, 200.0f);
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        const Math::Vector3f at = entity->GetPosition();
        entity->SetPosition({at.x + 0.1f, 0.0f, at.z + 0.1f});
    }
    expectGridMatchesScan("after a new play area");
}

// A crowd gathers in one cell, its bucket outgrowing one block after another, leaves it for a
// cell each, and gathers in another cell, which takes the blocks freed on the way: every stage
// keeps each entity's entry, and the cells left behind hold none.
TEST_F(CollisionFixture, ACrowdGatheringInOneCellDispersingAndGatheringAgainKeepsEveryEntry)
{
    constexpr int kCrowd = 70;
    // Inside the cell from (x0, z0) to (x0 + 8, z0 + 8).
    const auto gatherAt = [](int i, float x0, float z0) -> Math::Vector3f
    {
        return {x0 + 0.5f + static_cast<float>(i % 10) * 0.7f, 0.0f,
                z0 + 0.5f + static_cast<float>(i / 10) * 0.9f};
    };
    std::vector<Entity*> crowd;
    for (int i = 0; i < kCrowd; ++i)
    {
        Entity* entity = Spawn(gatherAt(i, 0.0f, 0.0f), 1u, Player::Base_PlayerID);
        entity->SetSize({0.2f, 1.0f, 0.2f});
        crowd.push_back(entity);
    }
    // Off the crowd's lines of symmetry, so that no two hits stand at nearly equal distances.
    const auto expectStage = [&](const std::string& stage, float x0, float z0)
    {
        ExpectGridMatchesScan({{x0 + 4.37f, 0.0f, z0 + 3.61f}, 3.0f}, stage + ": the cell");
        ExpectGridMatchesScan({{x0 + 9.13f, 0.0f, z0 + 4.29f}, 4.5f}, stage + ": its edge");
        ExpectGridMatchesScan({{0.31f, 0.0f, -0.47f}, 70.0f}, stage + ": the field");
    };
    expectStage("gathered", 0.0f, 0.0f);
    // A cell each: eight along x 12 apart, rows 10 apart along z, none on a cell's edge.
    for (int i = 0; i < kCrowd; ++i)
    {
        crowd[static_cast<size_t>(i)]->SetPosition({-38.0f + static_cast<float>(i % 8) * 12.0f,
                                                    0.0f,
                                                    -37.0f + static_cast<float>(i / 8) * 10.0f});
    }
    expectStage("dispersed", 0.0f, 0.0f);
    for (int i = 0; i < kCrowd; ++i)
    {
        crowd[static_cast<size_t>(i)]->SetPosition(gatherAt(i, -16.0f, 8.0f));
    }
    expectStage("gathered again", -16.0f, 8.0f);
    expectStage("the first cell left", 0.0f, 0.0f);
}
}  // namespace

namespace
{
using Part = WalkableSurfaceSystem::ModelPart;

// A bridge along +x (heading (1, 0, 0): across is -z) at (10, 1, 0): a deck 4 long lost from
// level 2, and a pier 1 x 1 under its middle, higher, that no damage takes away.
struct WalkableFixture : CollisionFixture
{
    WalkableFixture()
    {
        bridge = MakeEntity(world, {10.0f, 1.0f, 0.0f});
        bridge->SetHeading({1.0f, 0.0f, 0.0f});
        model = {
            {{0.0f, 0.0f}, {1.0f, 4.0f}, 2.0f, 2},
            {{0.0f, 1.0f}, {0.5f, 0.5f}, 3.0f, WalkableSurfaceSystem::kNeverLost},
        };
    }
    WalkableSurfaceSystem& Surfaces() { return world.GetCollisionSystem().GetWalkableSurfaces(); }
    float Height(float x, float z, uint32_t flags = CollisionSystem::QT_All) const
    {
        return world.GetCollisionSystem().QueryTerrainHeight(x, z, flags);
    }
    Entity* bridge = nullptr;
    std::vector<Part> model;
};
}  // namespace

// The parts stand where the object's frame puts them, answer the height queries that ask for
// walkable surfaces with their tops, and go as the damage level reaches the level they are lost
// at.
TEST_F(WalkableFixture, PartsFollowTheObjectsFrameAndTheDamageLevel)
{
    WalkableSurfaceSystem::Proxy* proxy = Surfaces().CreateProxy(*bridge, model);
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->GetUndamagedBoxes().size(), 2u);
    // Along the heading the deck reaches x 6 .. 14; the pier sits 1 along, at x 11.
    EXPECT_EQ(proxy->GetUndamagedBoxes()[1].centre.x, 11.0f);
    EXPECT_EQ(proxy->GetUndamagedBoxes()[1].centre.y, 0.0f);
    const struct
    {
        int32_t level;
        size_t current;
        float deck;  // at (7, 0)
        float pier;  // at (11, 0)
    } cases[] = {
        {0, 2, 3.0f, 4.0f},  {1, 2, 3.0f, 4.0f}, {2, 1, 0.0f, 4.0f},
        {3, 1, 0.0f, 4.0f},  {9, 1, 0.0f, 4.0f},  // clamped to 3
        {-1, 2, 3.0f, 4.0f},                      // clamped to 0
    };
    for (const auto& c : cases)
    {
        proxy->SetDamageLevel(c.level);
        EXPECT_EQ(proxy->GetCurrentBoxes().size(), c.current) << c.level;
        EXPECT_EQ(Height(7.0f, 0.0f), c.deck) << c.level;
        EXPECT_EQ(Height(11.0f, 0.0f), c.pier) << c.level;
        EXPECT_EQ(Height(7.0f, 0.0f, CollisionSystem::QT_Terrain), 0.0f);
        EXPECT_EQ(Height(10.0f, 3.0f), 0.0f);  // beside the deck
        EXPECT_EQ(Height(15.0f, 0.0f), 0.0f);  // past its end
    }
    float height = 0.0f;
    Math::Vector3f normal;
    proxy->SetDamageLevel(0);
    world.GetCollisionSystem().QueryTerrainHeightNormal(7.0f, 0.0f, CollisionSystem::QT_All, height,
                                                        normal);
    EXPECT_EQ(height, 3.0f);
    EXPECT_EQ(normal.y, 1.0f);
    // A surface below the terrain leaves the terrain's answer.
    const std::unique_ptr<Dirt::Terrain> raised = FlatTerrain(101, 50.0f);
    world.SetTerrain(raised.get());
    EXPECT_EQ(Height(7.0f, 0.0f), 50.0f);
}

TEST_F(WalkableFixture, TheCollisionSystemRefusesModelsItCannotPlace)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Part>> refused = {
        {},
        std::vector<Part>(WalkableSurfaceSystem::kMaxParts + 1, model[0]),
        {{{kNaN, 0.0f}, {1.0f, 1.0f}, 0.0f, 3}},
        {{{0.0f, 0.0f}, {0.0f, 1.0f}, 0.0f, 3}},
        {model[0], {{0.0f, 0.0f}, {1.0f, 1.0f}, kInf, 3}},
    };
    for (const std::vector<Part>& parts : refused)
    {
        EXPECT_EQ(Surfaces().CreateProxy(*bridge, parts), nullptr) << parts.size();
    }
    EXPECT_EQ(Surfaces().GetProxyCount(), 0u);
    const WalkableSurfaceSystem::Proxy* proxy = Surfaces().CreateProxy(*bridge, model);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(Surfaces().CreateProxy(*bridge, model), nullptr);  // one per entity
    EXPECT_EQ(Surfaces().FindProxy(bridge->GetID()), proxy);
    Surfaces().DeleteProxy(nullptr);
    Surfaces().DeleteProxy(proxy);
    EXPECT_EQ(Surfaces().GetProxyCount(), 0u);
    EXPECT_EQ(Height(7.0f, 0.0f), 0.0f);
}
