#pragma once

// Matrices of 32-bit floats in the row-vector convention: a point p becomes
// p.x * row0 + p.y * row1 + p.z * row2 (+ row3, the translation). The rows of a transform are
// its X, Y and Z axes, then its translation. "A then B" is the product A * B.

#include "engine/math/vector.h"

namespace Math
{
// Three rows of three floats: a rotation or the 3x3 part of a transform.
struct Matrix33f
{
    float m[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    static constexpr Matrix33f Identity() { return {}; }
    constexpr Vector3f Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    constexpr void SetRow(int i, const Vector3f& v)
    {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }
};

// Four rows of three floats: X axis, Y axis, Z axis, translation; an affine transform with an
// implied fourth column 0, 0, 0, 1.
struct Matrix43f
{
    float m[4][3] = {
        {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

    static constexpr Matrix43f Identity() { return {}; }
    constexpr Vector3f Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    constexpr void SetRow(int i, const Vector3f& v)
    {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }
    Matrix33f Get33() const;
    void Set33(const Matrix33f& r);

    // In place: the 3x3 part by cofactors over the determinant, the translation becomes
    // -(t * the inverted 3x3). A singular 3x3 gives infinities (a debug build reports it).
    void Invert();
    void SetIdentityWithTranslation(const Vector3f& translation);
    // Each axis has a squared length within 2e-6 of 1.
    bool HasUnitAxes() const;
    // As Matrix33Orthonormalize, on the 3x3 part.
    void Orthonormalize();
};

// Four rows of four floats, row-major; for an affine transform the fourth column is 0, 0, 0, 1.
struct Matrix4f
{
    float m[4][4] = {{1.0f, 0.0f, 0.0f, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {0.0f, 0.0f, 1.0f, 0.0f},
                     {0.0f, 0.0f, 0.0f, 1.0f}};

    static constexpr Matrix4f Identity() { return {}; }
    // The first three columns of row i.
    constexpr Vector3f Row3(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    constexpr void SetRow3(int i, const Vector3f& v)
    {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }
    Matrix33f Get33() const;

    // In place, for an affine matrix: as Matrix43f::Invert, the fourth column 0, 0, 0, 1.
    void InvertAffine();
};

// Every one of the twelve numbers equal.
constexpr bool operator==(const Matrix43f& a, const Matrix43f& b)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (a.m[i][j] != b.m[i][j])
            {
                return false;
            }
        }
    }
    return true;
}

constexpr bool operator==(const Matrix33f& a, const Matrix33f& b)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (a.m[i][j] != b.m[i][j])
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace Math
