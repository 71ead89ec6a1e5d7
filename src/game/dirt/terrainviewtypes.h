#pragma once

// What the views that draw the terrain hand to its draw entry points (TerrainVis): the
// viewport of the pass, the scene lighting its chunks are lit by and the scene record that
// carries the fog's reference height. Plain records; the terrain keeps none of them.

#include <cstdint>

class LightManager;

class TerrainViewport
{
public:
    // Pixels; a width or height of 0 stands for the whole frame.
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class TerrainLightList
{
public:
    // The scene lighting whose first enabled light lights the ground; null: unlit (the light
    // buffers keep what they hold).
    LightManager* lighting = nullptr;
};

struct TerrainFogReference
{
    float referenceHeight = 0.0f;  // the fog layer's base height
};
