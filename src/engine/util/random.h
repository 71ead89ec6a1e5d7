#pragma once

// A seeded pseudo-random generator that gives the same numbers on every machine.
//
// Algorithm (SplitMix64 read as a counter): draw number i (i = 0, 1, 2...) of seed s is
//   z = s + (i + 1) * 0x9E3779B97F4A7C15                      (mod 2^64)
//   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9                  (mod 2^64)
//   z = (z ^ (z >> 27)) * 0x94D049BB133111EB                  (mod 2^64)
//   z = z ^ (z >> 31)
//   x = the high 32 bits of z
// which is the published SplitMix64 sequence started from the state s. The index is the
// number of draws since the seed was set; SetIndex jumps to any position at once. Every
// operation below makes exactly one draw x:
//   GetMax(n)            (x * n) >> 32, in [0, n); 0 for n = 0
//   GetRange(lo, hi)     lo + ((x * (hi - lo + 1)) >> 32), in [lo, hi]; lo when hi <= lo
//   GetUnitInclusive()   (x >> 8) / 16777215.0f, in [0, 1] with both ends reachable
// Integer arithmetic throughout; the one float division is exactly rounded by IEEE rules.
//
// Not thread-safe: each user owns its generator (or guards a shared one).

#include <cstdint>

class Random
{
public:
    explicit Random(uint32_t seed);

    // Seed and index: the whole state, as saved games store it.
    void SetSeed(uint32_t seed);  // also sets the index to 0
    uint32_t GetSeed() const { return m_seed; }
    uint32_t GetIndex() const { return m_index; }
    void SetIndex(uint32_t index) { m_index = index; }

    // Seeds from the operating system's entropy source (never for the simulation).
    void SetRandomSeed();

    uint32_t GetMax(uint32_t n);
    int32_t GetRange(int32_t low, int32_t high);
    float GetUnitInclusive();

private:
    uint32_t Draw();

    uint32_t m_seed = 0;
    uint32_t m_index = 0;
};
