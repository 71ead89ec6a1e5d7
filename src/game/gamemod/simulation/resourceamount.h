#pragma once

// An amount of each of the four resources, always in this order (the resource kind is the
// index): requisition, power, popcap, grakka.

#include <array>
#include <cstddef>

struct ResourceAmount
{
    static constexpr size_t kKinds = 4;
    enum Kind : size_t
    {
        RK_Requisition = 0,
        RK_Power = 1,
        RK_Popcap = 2,
        RK_Grakka = 3,
    };

    std::array<float, kKinds> amounts{};

    float& operator[](size_t kind) { return amounts[kind]; }
    float operator[](size_t kind) const { return amounts[kind]; }
    friend bool operator==(const ResourceAmount&, const ResourceAmount&) = default;
};
