/*
 * Edits affine transforms by copying out the 3x3 part, changing it and storing it back, with the
 * translation row handled separately.
 */
#include "engine/math/matrix.h"

#include "engine/math/transform.h"

namespace Math
{
Matrix33f Matrix43f::Get33() const
{
    Matrix33f r;
    for (int i = 0; i < 3; ++i)
    {
        r.SetRow(i, Row(i));
    }
    return r;
}

void Matrix43f::Set33(const Matrix33f& r)
{
    for (int i = 0; i < 3; ++i)
    {
        SetRow(i, r.Row(i));
    }
}

void Matrix43f::Invert()
{
    Matrix33f r = Get33();
    Matrix33Invert(r);
    // p * R + t undoes to p * R^-1 - t * R^-1, so the old translation is turned by the already
    // inverted 3x3.
    const Vector3f t = Vector3RotateBy(Row(3), r);
    Set33(r);
    SetRow(3, -t);
}

void Matrix43f::SetIdentityWithTranslation(const Vector3f& translation)
{
    *this = Matrix43f();
    SetRow(3, translation);
}

bool Matrix43f::HasUnitAxes() const
{
    for (int i = 0; i < 3; ++i)
    {
        // Comparing squared lengths saves a square root; angles between the axes are not checked.
        if (FabsF(LengthSq(Row(i)) - 1.0f) > 2e-6f)
        {
            return false;
        }
    }
    return true;
}

void Matrix43f::Orthonormalize()
{
    Matrix33f r = Get33();
    Matrix33Orthonormalize(r);
    Set33(r);
}

Matrix33f Matrix4f::Get33() const
{
    Matrix33f r;
    for (int i = 0; i < 3; ++i)
    {
        r.SetRow(i, Row3(i));
    }
    return r;
}

void Matrix4f::InvertAffine()
{
    Matrix43f affine = Matrix43FromMatrix4(*this);
    affine.Invert();
    *this = Matrix4FromMatrix43(affine);
}
}  // namespace Math
