#pragma once

// Our row-vector 4x3 transforms and vectors to and from the kit's column convention. Only the
// physics glue's sources include it (it includes the kit).

#include <LinearMath/btTransform.h>

#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace Havok
{
inline btVector3 ToKit(const Math::Vector3f& v)
{
    return {v.x, v.y, v.z};
}

inline Math::Vector3f FromKit(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// Rotation from the normalised quaternion of the three rotation rows, translation from the
// fourth row.
inline btTransform ToKit(const Math::Matrix43f& m)
{
    const btMatrix3x3 basis(m.m[0][0], m.m[1][0], m.m[2][0], m.m[0][1], m.m[1][1], m.m[2][1],
                            m.m[0][2], m.m[1][2], m.m[2][2]);
    btQuaternion q;
    basis.getRotation(q);
    if (q.length2() > 0.0f)
    {
        q.normalize();
    }
    else
    {
        q = btQuaternion::getIdentity();
    }
    return btTransform(q, btVector3(m.m[3][0], m.m[3][1], m.m[3][2]));
}

// A frame at the pivot whose x axis (the kit's twist and hinge axis) is the given axis.
inline btTransform AxisFrame(const Math::Vector3f& pivot, const Math::Vector3f& axis)
{
    btVector3 to = ToKit(axis);
    if (to.length2() <= 0.0f)
    {
        to = btVector3(1.0f, 0.0f, 0.0f);
    }
    to.normalize();
    return btTransform(shortestArcQuat(btVector3(1.0f, 0.0f, 0.0f), to), ToKit(pivot));
}

inline Math::Matrix43f FromKit(const btTransform& t)
{
    Math::Matrix43f m;
    const btMatrix3x3& b = t.getBasis();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            m.m[row][column] = b[column][row];
        }
    }
    m.SetRow(3, FromKit(t.getOrigin()));
    return m;
}
}  // namespace Havok
