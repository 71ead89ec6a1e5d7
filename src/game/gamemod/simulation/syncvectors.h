#pragma once

// Vectors in the states' sync tokens: the components in order, each under the vector's label.

#include "engine/math/vector.h"
#include "engine/util/crc/synccheck.h"

inline void AddCRCVector(CRCBlock& block, Dictionary::Key key, const Math::Vector3f& value)
{
    AddCRCValues(block, CRCField{key, value.x}, CRCField{key, value.y}, CRCField{key, value.z});
}

inline void AddCRCVector(CRCBlock& block, Dictionary::Key key, const Math::Vector2f& value)
{
    AddCRCValues(block, CRCField{key, value.x}, CRCField{key, value.y});
}
