#pragma once

// How many live requirement checks the simulation made, met and refused, by kind bit: a tally
// for the match summary. Nothing in the simulation reads it, so counting never changes a match.
// The world resets it when it is made; checks asked from outside the simulation
// (PrerequisiteCaller::kPresentation) are not counted.

#include <cstdint>
#include <string>
#include <vector>

class PrerequisiteCheckCounts
{
public:
    struct Tally
    {
        uint32_t kind = 0;  // the kind bit; 0 for a requirement of no kind
        uint32_t met = 0;
        uint32_t refused = 0;
    };

    static void Count(uint32_t kind, bool met);
    static void Reset();
    // The kinds checked at least once, from the lowest kind bit up (no kind first).
    static std::vector<Tally> GetTallies();
    // "<total> checks; Race met 1; InCover met 0, refused 3; ..." with the kinds named by their
    // classes (kinds that share a bit are joined by '/'); "none" without checks.
    static std::string Describe();
};
