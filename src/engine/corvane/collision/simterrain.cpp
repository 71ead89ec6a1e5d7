/*
 * Defines the terrain interface's virtual destructor out of line.
 */
#include "engine/corvane/collision/simterrain.h"

Havok::HavokSimTerrain::~HavokSimTerrain() = default;
