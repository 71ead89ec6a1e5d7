#pragma once

// One player's entry of the match statistics log, and the save form of its blocks of four
// values. The log gives the entry its player's id and name and keeps the counters; what each
// counter counts is the log's.

#include <array>
#include <cstddef>
#include <cstdint>

namespace fs
{
class ByteStreamAdapter;
}

struct StatLogPlayerEntry
{
    template <size_t N>
    using Ints = std::array<int32_t, N>;
    template <size_t N>
    using Floats = std::array<float, N>;

    uint32_t playerId = 0;
    std::array<char16_t, 64> playerName{};
    int32_t value8 = 8;
    int32_t valueMinus1 = -1;

    // The counters, in their order
    Ints<8> ints0{};
    Floats<4> floats0{};
    Ints<10> ints1{};
    Floats<4> floats1{};
    Ints<2> ints2{};
    Floats<4> floats2{};
    Ints<3> ints3{};
    Floats<4> floats3{};
    Ints<5> ints4{};
    Floats<12> floats4{};
    Ints<1> ints5{};
    Floats<4> floats5{};
    Ints<8> ints6{};
    Floats<15> floats6{};
    Ints<8> ints7{};
    Floats<4> floats7{};
    Ints<6> ints8{};

    int32_t valueOne = 1;
    Ints<14> ints9{};
    std::array<bool, 2> flags0{};
    Ints<3> ints10{};
    bool flag1 = false;
    Ints<15> ints11{};
};

// A block of four 32-bit values, value by value through the adapter (and its converter, when it
// has one).
void ReadFourValues(std::array<float, 4>& block, fs::ByteStreamAdapter& in);
void WriteFourValues(const std::array<float, 4>& block, fs::ByteStreamAdapter& out);
