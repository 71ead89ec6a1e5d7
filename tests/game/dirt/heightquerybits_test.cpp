// The bits of the terrain's answers are part of the simulation's state: every machine and
// every build must compute the same ones. A fixed set of height, normal, water and ray queries
// on a fixed field hashes to a pinned value, on the main thread and on a worker thread.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>

#include "game/dirt/heightcollision.h"
#include "game/dirt/heightfixtures.h"

namespace
{
using Math::Vector3f;

// Integer arithmetic only, so that the field and the queries are the same everywhere.
class Lcg
{
public:
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state;
    }
    // [low, high) in steps of 1/4096.
    float Uniform(float low, float high)
    {
        return low + (high - low) * static_cast<float>(Next() >> 20) * (1.0f / 4096.0f);
    }

private:
    uint32_t m_state = 20261230u;
};

class BitHash
{
public:
    void Add(uint32_t word)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            m_hash = (m_hash ^ ((word >> shift) & 0xFFu)) * 1099511628211ull;
        }
    }
    void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
    void Add(const Vector3f& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    uint64_t Get() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ull;
};

float FieldHeight(int32_t column, int32_t row)
{
    const uint32_t h =
        (static_cast<uint32_t>(column) * 73856093u) ^ (static_cast<uint32_t>(row) * 19349663u);
    return static_cast<float>((h >> 8) % 2000u) * 0.005f - 3.0f +
           static_cast<float>(column - row) * 0.0625f;
}

uint64_t QueryBits()
{
    const heighttest::HeightWorld world(129, 129, 4, 4, FieldHeight,
                                        {{1, 1, 0.75f}, {2, 1, -1.25f}, {3, 3, 2.0f}});
    const Dirt::HeightCollisionImp& collision = world.Collision();
    Lcg random;
    BitHash hash;
    for (int32_t i = 0; i < 4000; ++i)
    {
        const float x = random.Uniform(-70.0f, 70.0f);
        const float z = random.Uniform(-70.0f, 70.0f);
        Vector3f normal;
        hash.Add(collision.GetGroundHeightAndNormal({x, z}, normal));
        hash.Add(normal);
        hash.Add(collision.GetWaterHeight({x, z}));
    }
    for (int32_t i = 0; i < 1500; ++i)
    {
        const Vector3f origin{random.Uniform(-90.0f, 90.0f), random.Uniform(2.0f, 30.0f),
                              random.Uniform(-90.0f, 90.0f)};
        const Vector3f direction{random.Uniform(-1.0f, 1.0f), random.Uniform(-1.0f, 0.1f),
                                 random.Uniform(-1.0f, 1.0f)};
        Vector3f hit;
        Vector3f normal;
        int32_t surface = 0;
        const bool found =
            collision.IntersectRay(origin, direction, i % 2 == 0, hit, normal, surface);
        hash.Add(static_cast<uint32_t>(found));
        if (found)
        {
            hash.Add(hit);
            hash.Add(normal);
            hash.Add(static_cast<uint32_t>(surface));
        }
    }
    return hash.Get();
}

// Changes only with a meant change of the terrain's arithmetic.
constexpr uint64_t kPinnedQueryBits = 0xbe8c84e11e51a2ddull;

TEST(HeightQueryBits, MatchThePinnedValueOnEveryThread)
{
    const uint64_t here = QueryBits();
    uint64_t worker = 0;
    std::thread thread([&worker] { worker = QueryBits(); });
    thread.join();
    EXPECT_EQ(here, kPinnedQueryBits) << std::hex << here;
    EXPECT_EQ(worker, here);
}
}  // namespace
