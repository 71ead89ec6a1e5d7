#pragma once

// The name of the ground's material at a point, as hit effects and terrain marks look it up:
// "water" where the terrain's surface there is water, else the name of the terrain material's
// cell, "" when neither knows.

#include <string>

class SimTerrain;
class TerrainMaterialInterface;

// Either may be null.
std::string GroundMaterialName(const SimTerrain* terrain, const TerrainMaterialInterface* materials,
                               float x, float z);
