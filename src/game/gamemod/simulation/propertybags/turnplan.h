#pragma once

// The turn plan a moving blueprint names: its turning-behaviour bag's two settings and its
// entries in order. An entry of kind 0 ends the plan.

#include <cstdint>
#include <vector>

struct TurnPlan
{
    struct Entry
    {
        int32_t kind = 0;
        float value1 = 0.0f;
        float value2 = 0.0f;
        float angleThreshold = 0.0f;  // radians
    };

    bool named = false;     // the moving bag names a turn plan
    bool bagFound = false;  // ... and it has a turning-behaviour bag
    float settings[2] = {0.0f, 0.0f};
    std::vector<Entry> entries;
};
