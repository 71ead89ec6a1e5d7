#pragma once

// A deformation kind for the tests: a 16 x 16 bowl that lowers the ground by `depth` x (1 - q)
// inside the circle of the deformation's size (q the squared distance from the centre, 1 on
// the rim), added to the ground, limited or not.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/corvane/collision/terraindeformmanager.h"

namespace terraintest
{
inline TerrainDeformKind MakeBowlKind(float depth, bool limited = false, int32_t coverKind = -1,
                                      float coverRadius = 0.0f)
{
    constexpr int32_t kSide = 16;
    TerrainDeformKind::Definition definition;
    definition.mapWidth = kSide;
    definition.mapHeight = kSide;
    definition.limited = limited;
    definition.coverKind = coverKind;
    definition.coverRadius = coverRadius;
    std::vector<float> values;
    for (int32_t y = 0; y < kSide; ++y)
    {
        for (int32_t x = 0; x < kSide; ++x)
        {
            const float u = (static_cast<float>(x) + 0.5f) / (kSide * 0.5f) - 1.0f;
            const float v = (static_cast<float>(y) + 0.5f) / (kSide * 0.5f) - 1.0f;
            const float q = u * u + v * v;
            values.push_back(q < 1.0f ? -depth * (1.0f - q) : 0.0f);
        }
    }
    definition.layers.push_back(std::move(values));
    TerrainDeformKind kind;
    std::string error;
    TerrainDeformKind::Make(std::move(definition), kind, error);
    return kind;
}
}  // namespace terraintest
