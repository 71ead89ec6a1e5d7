/*
 * Computes each number from the seed and index alone, so restoring those two resumes the sequence
 * exactly. The public operations scale what Draw returns, and Draw alone advances the index.
 */
#include "engine/util/random.h"

#include <random>

Random::Random(uint32_t seed)
{
    SetSeed(seed);
}

void Random::SetSeed(uint32_t seed)
{
    m_seed = seed;
    m_index = 0;
}

void Random::SetRandomSeed()
{
    std::random_device device;
    SetSeed(static_cast<uint32_t>(device()));
}

uint32_t Random::GetMax(uint32_t n)
{
    const uint64_t x = Draw();
    // The product needs 64 bits; x = 0x80000000 with n = 6 gives 3.
    return static_cast<uint32_t>((x * n) >> 32);
}

int32_t Random::GetRange(int32_t low, int32_t high)
{
    // Drawn before the range check, so an empty range still advances the index.
    const uint64_t x = Draw();
    if (high <= low)
    {
        return low;
    }
    // Widened first because the full int32_t range has a span of 2^32.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    return static_cast<int32_t>(static_cast<int64_t>(low) + static_cast<int64_t>((x * span) >> 32));
}

float Random::GetUnitInclusive()
{
    const uint32_t x = Draw();
    // 24 bits fit a float exactly.
    return static_cast<float>(x >> 8) / 16777215.0f;
}

uint32_t Random::Draw()
{
    uint64_t z = uint64_t{m_seed} + (uint64_t{m_index} + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    ++m_index;
    return static_cast<uint32_t>(z >> 32);
}
