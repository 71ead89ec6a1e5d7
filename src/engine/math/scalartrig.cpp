/*
 * Passes each call straight to Numbrel; Atan2F keeps the order y, then x.
 */
#include "engine/math/scalartrig.h"

#include "engine/numbrel/detmath.h"

namespace Math
{
float TanF(float x)
{
    return Numbrel::Tan(x);
}

float AsinF(float x)
{
    return Numbrel::Asin(x);
}

float Atan2F(float y, float x)
{
    return Numbrel::Atan2(y, x);
}
}  // namespace Math
