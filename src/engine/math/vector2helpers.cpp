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
    // Nearly aligned: for a gap g = 1 - cos of at most 0.5 the angle stays below
    // 1.05 x sqrt(2g), so 2.3 g < maxAngle^2 puts the target within reach without the arc
    // cosine (1 - d is exact for d in [0.5, 1]). The answer is the one the angle test gives.
    const float gap = 1.0f - ClampF(Dot(target, current), -1.0f, 1.0f);
    if (maxAngle > 0.0f && gap <= 0.5f && gap * 2.3f < maxAngle * maxAngle)
    {
        output = target;
        return true;
    }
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
