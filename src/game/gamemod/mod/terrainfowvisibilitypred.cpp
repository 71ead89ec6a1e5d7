/*
 * Answers each visibility query by passing the rectangle unchanged to the player's fog of war.
 */
#include "game/gamemod/mod/terrainfowvisibilitypred.h"

#include "game/gamemod/mod/playerfow.h"

bool TerrainFOWVisibilityPred::IsVisible(float minX, float minZ, float maxX, float maxZ) const
{
    return m_fow.IsRectangleVisible(minX, minZ, maxX, maxZ);
}
