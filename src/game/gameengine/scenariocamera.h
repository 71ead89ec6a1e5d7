#pragma once

// The scenario's start camera: when `apply` is set the gameplay camera starts from the
// distance, declination and orbit given here (angles in radians), else from its own tuning.
// Saved with the world as the "CMRS" chunk, which every saved world carries; the layout is in
// docs/formats/scenario.md.

#include <cstdint>

namespace fs
{
class Chunky;
}

class ScenarioCamera
{
public:
    bool apply = false;
    float distance = 42.0f;
    float declination = 40.0f;
    float orbit = 225.0f;

    // Persistence: Load reads the next chunk, which must be "CMRS"; a missing or damaged chunk
    // throws the chunk or stream exception and leaves the record unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

    friend bool operator==(const ScenarioCamera&, const ScenarioCamera&) = default;
};
