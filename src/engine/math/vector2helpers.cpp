#include "engine/math/vector2helpers.h"

namespace Math
{
Vector2f& Vector2NormalizeSafe(const Vector2f& source, Vector2f& destination)
{
    const float lengthSq = LengthSq(source);
    if (lengthSq < 1e-6f)
    {
        destination = {0.0f, 1.0f};
        return destination;
    }
    const float length = SqrtF(lengthSq);
    destination = {source.x / length, source.y / length};
    return destination;
}

Vector2f& Vector2NormalizeSafeTo(Vector2f& destination, const Vector2f& source)
{
    return Vector2NormalizeSafe(source, destination);
}

float Vector2Angle(const Vector2f& a, const Vector2f& b)
{
    return ACosF(ClampF(Dot(a, b), -1.0f, 1.0f));
}

float Vector2AngleCCW(const Vector2f& from, const Vector2f& to)
{
    const float theta = Vector2Angle(from, to);
    return Cross(from, to) >= 0.0f ? theta : kTwoPi - theta;
}

float Vector2AngleCW(const Vector2f& from, const Vector2f& to)
{
    const float theta = Vector2Angle(from, to);
    return Cross(from, to) >= 0.0f ? kTwoPi - theta : theta;
}

bool Vector2RotateTowards(const Vector2f& target, Vector2f& output, const Vector2f& current,
                          float maxAngle)
{
    if (Vector2Angle(target, current) <= maxAngle)
    {
        output = target;
        return true;
    }
    const float c = CosF(maxAngle);
    const float s = SinF(maxAngle);
    if (Cross(target, current) >= 0.0f)
    {
        // The target lies clockwise of the current heading.
        output = {current.x * c + current.y * s, current.y * c - current.x * s};
    }
    else
    {
        output = {current.x * c - current.y * s, current.x * s + current.y * c};
    }
    return false;
}
}  // namespace Math
