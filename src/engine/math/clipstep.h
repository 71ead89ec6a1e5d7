#pragma once

// One side of Liang-Barsky clipping: the interval [t0, t1] of a segment or ray is narrowed by
// the half-space q * t >= r (q the denominator, r the numerator). False when nothing is left.
// Segments start with [0, 1], rays with [0, largest float].

namespace Math::Internal
{
inline bool ClipStep(float q, float r, float& t0, float& t1)
{
    if (q > 0.0f)
    {
        if (r > t1 * q)
        {
            return false;
        }
        if (r > t0 * q)
        {
            t0 = r / q;
        }
    }
    else if (q < 0.0f)
    {
        if (r > t0 * q)
        {
            return false;
        }
        if (r > t1 * q)
        {
            t1 = r / q;
        }
    }
    else if (!(r <= 0.0f))
    {
        return false;
    }
    return true;
}
}  // namespace Math::Internal
