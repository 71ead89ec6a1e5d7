/*
 * Turns vertex data types into byte sizes and vertex elements into attribute locations, and checks
 * a vertex count against its primitive type, with 0, -1 or false as the answer for codes it does
 * not know.
 */
#include "engine/prismel/devicetypes.h"

namespace pm
{
int32_t GetDataTypeSize(int32_t dataType)
{
    switch (dataType)
    {
        case 0:
        case 1:
        case 2:
        case 13:
        case 14:
        case 15:
            return 4;
        case 3:
        case 16:
            return 8;
        case 4:
            return 12;
        case 5:
            return 16;
        default:
            return 0;
    }
}

int32_t GetAttributeLocation(const VertexElement& element)
{
    // Only the first element of a kind has a location.
    if (element.index != 0)
    {
        return -1;
    }
    switch (element.kind)
    {
        case kElementPosition:
            return 0;
        case kElementDiffuse:
            return 1;
        case kElementTexCoord0:
            return 2;
        case kElementNormal:
            return 3;
        case kElementBlendIndices:
            return 4;
        case kElementBlendWeights:
            return 5;
        default:
            break;
    }
    // Texture coordinates 1 to 7 follow the fixed locations: set 1 gets 6 and set 7 gets 12, while
    // set 0 keeps 2.
    if (element.kind > kElementTexCoord0 && element.kind <= kElementTexCoord0 + 7)
    {
        return 6 + (element.kind - kElementTexCoord0 - 1);
    }
    return -1;
}

bool IsValidPrimitiveCount(int32_t primitiveCode, int32_t count)
{
    if (count < 0)
    {
        return false;
    }
    switch (primitiveCode)
    {
        case kPrimitivePointList:
            return true;
        case kPrimitiveLineList:
            return count % 2 == 0;
        case kPrimitiveLineStrip:
            // A single vertex makes no line, but an empty strip is accepted.
            return count != 1;
        case kPrimitiveTriangleList:
            return count % 3 == 0;
        default:
            return false;
    }
}
}  // namespace pm
