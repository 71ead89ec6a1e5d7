/*
 * Multiplies, inverts and converts matrices that act on row vectors: a point stands on the left,
 * rows 0 to 2 are the axes and row 3 is the translation. The 3x3 Product and Vector3RotateBy carry
 * most of the compositions, and in Product(a, b) the rotation a applies first. The order of the
 * arguments differs between the multiply functions, so check which operand acts first before
 * swapping one for another.
 */
#include "engine/math/transform.h"

#include "engine/math/debugcheck.h"

namespace Math
{
namespace
{
Matrix33f Product(const Matrix33f& a, const Matrix33f& b)
{
    Matrix33f r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return r;
}
}  // namespace

Vector3f Vector3RotateBy(const Vector3f& v, const Matrix33f& m)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vector3f TransformPoint43(const Vector3f& p, const Matrix43f& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// The fourth column is not read and there is no division by w, so a projection is not applied.
Vector3f TransformPoint4(const Vector3f& p, const Matrix4f& m)
{
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void Matrix33MultiplyInPlace(Matrix33f& self, const Matrix33f& other)
{
    // Product builds its result apart, so other may be self.
    self = Product(self, other);
}

// Divides the transposed cofactors by the determinant. For the diagonal (2, 4, 5), c00 is 20 and
// det is 40, so the first entry becomes 0.5. A zero determinant is reported, but the divisions
// still run and give infinities or NaNs.
void Matrix33Invert(Matrix33f& m)
{
    const float(&a)[3][3] = m.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Internal::DebugCheck(det != 0.0f, "Matrix33Invert of a singular matrix", det);
    // Filled separately because a refers to m itself, whose old entries are needed to the end.
    Matrix33f r;
    r.m[0][0] = c00 / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = c01 / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = c02 / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    m = r;
}

float Matrix33Determinant(const Matrix33f& m)
{
    const float(&a)[3][3] = m.m;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) +
           a[0][1] * (a[1][2] * a[2][0] - a[1][0] * a[2][2]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Leaves the translation out. For perpendicular unit axes the result is the inverse rotation.
Matrix33f Matrix33Transpose(const Matrix43f& m)
{
    Matrix33f r;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r.m[i][j] = m.m[j][i];
        }
    }
    return r;
}

// The box axes become columns, so a row vector times the result gives its dot product with each
// axis, its coordinates along the box.
Matrix33f Matrix33Transpose(const OBBf& box)
{
    Matrix33f r;
    for (int j = 0; j < 3; ++j)
    {
        r.m[0][j] = box.axes[j].x;
        r.m[1][j] = box.axes[j].y;
        r.m[2][j] = box.axes[j].z;
    }
    return r;
}

// Row 1 keeps its direction, row 0 only settles the plane, and the old row 2 is ignored, so a
// mirrored matrix loses its mirroring. Rows 0 (1, 0.1, 0) and 1 (0, 2, 0) give the identity.
// Parallel rows 0 and 1 have a zero cross product and define no frame.
void Matrix33Orthonormalize(Matrix33f& m)
{
    const Vector3f y = Normalized(m.Row(1));
    const Vector3f z = Normalized(Cross(m.Row(0), y));
    const Vector3f x = Normalized(Cross(y, z));
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
}

// Here other applies first, then self, the reverse of Matrix33MultiplyInPlace. If other doubles
// and self moves x by 10, the point x = 1 ends at 12.
Matrix43f Matrix43Multiply(const Matrix43f& self, const Matrix43f& other)
{
    const Matrix33f r = self.Get33();
    Matrix43f out;
    out.Set33(Product(other.Get33(), r));
    out.SetRow(3, Vector3RotateBy(other.Row(3), r) + self.Row(3));
    return out;
}

void Matrix43fMultiply(const Matrix43f& a, const Matrix43f& b, Matrix43f& out)
{
    // The product is complete before the assignment, so out may be a or b.
    out = Matrix43Multiply(a, b);
}

Matrix43f Matrix43RotateBy(const Matrix43f& m, const Matrix33f& r)
{
    Matrix43f out;
    out.Set33(Product(m.Get33(), r));
    out.SetRow(3, m.Row(3));
    return out;
}

// Gives the direction of row 0 at unit length for a right-handed frame, and its opposite for a
// mirrored one.
Vector3f AxisFromCross(const Matrix43f& m)
{
    return Normalized(Cross(m.Row(1), m.Row(2)));
}

void Matrix43Scale(Matrix43f& m, float sx, float sy, float sz)
{
    // Scales columns, the translation's row included, so the scaling acts after the transform,
    // along the world axes.
    for (auto& row : m.m)
    {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

void Matrix4MultiplyInPlace(Matrix4f& self, const Matrix4f& other)
{
    // Both operands are read until the last entry, so the result cannot be written into self
    // directly.
    Matrix4f r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.m[i][j] = self.m[i][0] * other.m[0][j] + self.m[i][1] * other.m[1][j] +
                        self.m[i][2] * other.m[2][j] + self.m[i][3] * other.m[3][j];
        }
    }
    self = r;
}

// Here first applies before then, unlike in Matrix43Multiply, where the second argument does.
Matrix4f Matrix4MultiplyMatrix43(const Matrix4f& first, const Matrix43f& then)
{
    const Matrix33f r = then.Get33();
    const Matrix33f axes = Product(first.Get33(), r);
    Matrix4f out;
    for (int i = 0; i < 3; ++i)
    {
        out.SetRow3(i, axes.Row(i));
    }
    out.SetRow3(3, Vector3RotateBy(first.Row3(3), r) + then.Row(3));
    return out;
}

void Matrix4ScaleAxes(Matrix4f& m, float sx, float sy, float sz)
{
    // Leaves the fourth column as it was.
    for (auto& row : m.m)
    {
        row[0] *= sx;
        row[1] *= sy;
        row[2] *= sz;
    }
}

Matrix43f Matrix43FromMatrix4(const Matrix4f& m)
{
    Matrix43f r;
    for (int i = 0; i < 4; ++i)
    {
        r.SetRow(i, m.Row3(i));
    }
    return r;
}

Matrix4f Matrix4FromMatrix43(const Matrix43f& m)
{
    Matrix4f r;
    for (int i = 0; i < 4; ++i)
    {
        r.SetRow3(i, m.Row(i));
    }
    return r;
}
}  // namespace Math
