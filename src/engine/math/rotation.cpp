/*
 * Builds rotation matrices from angles, axes and quaternions, turns existing matrices, and
 * converts and blends quaternions. All builders share one sense of rotation under the row-vector
 * convention, so a matrix made from a quaternion can be turned back by QuaternionFromMatrix. The
 * larger builders are layered on the 3x3 ones, which keeps the signs in few places. Quaternions
 * passed to the conversions and to the blend are expected to have unit length, and only
 * QuaternionNormalize enforces it.
 */
#include "engine/math/rotation.h"

#include "engine/math/debugcheck.h"
#include "engine/math/transform.h"

namespace Math
{
namespace
{
// Each row is where an axis ends up: at a quarter turn Y goes to Z and Z to -Y.
Matrix33f RotationX(float angle)
{
    const float c = CosF(angle);
    const float s = SinF(angle);
    Matrix33f r;
    r.SetRow(1, {0.0f, c, s});
    r.SetRow(2, {0.0f, -s, c});
    return r;
}

// A quarter turn takes X to Y and Y to -X.
Matrix33f RotationZ(float angle)
{
    const float c = CosF(angle);
    const float s = SinF(angle);
    Matrix33f r;
    r.SetRow(0, {c, s, 0.0f});
    r.SetRow(1, {-s, c, 0.0f});
    return r;
}

// Every row of m, the translation too, times r.
void RotateAllRows(Matrix43f& m, const Matrix33f& r)
{
    for (int i = 0; i < 4; ++i)
    {
        m.SetRow(i, Vector3RotateBy(m.Row(i), r));
    }
}

float Dot4(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
}  // namespace

// The minus sign sits in row 0 here, unlike in the X and Z versions' lower row, because the cycle
// X to Y to Z to X makes a quarter turn take Z to X and X to -Z.
Matrix33f Matrix33RotationY(float angle)
{
    const float c = CosF(angle);
    const float s = SinF(angle);
    Matrix33f r;
    r.SetRow(0, {c, 0.0f, -s});
    r.SetRow(2, {s, 0.0f, c});
    return r;
}

Matrix43f Matrix43RotationY(float angle)
{
    Matrix43f r;
    r.Set33(Matrix33RotationY(angle));
    return r;
}

void Matrix33RotateX(Matrix33f& m, float angle)
{
    Matrix33MultiplyInPlace(m, RotationX(angle));
}

void Matrix33RotateZ(Matrix33f& m, float angle)
{
    Matrix33MultiplyInPlace(m, RotationZ(angle));
}

void Matrix43RotateX(Matrix43f& m, float angle)
{
    RotateAllRows(m, RotationX(angle));
}

// The translation turns as well, so the transform swings about the origin: at a quarter turn a
// translation of (0, 0, 1) becomes (1, 0, 0).
void Matrix43RotateY(Matrix43f& m, float angle)
{
    RotateAllRows(m, Matrix33RotationY(angle));
}

void Matrix43RotateZ(Matrix43f& m, float angle)
{
    RotateAllRows(m, RotationZ(angle));
}

void Matrix43RotateBasisY(Matrix43f& m, float angle)
{
    m = Matrix43RotateBy(m, Matrix33RotationY(angle));
}

// The axis must have unit length, or the rows are no longer a rotation. The axis (0, 1, 0) reduces
// the terms to Matrix33RotationY.
Matrix33f Matrix33FromAxisAngle(const Vector3f& axis, float angle)
{
    const float c = CosF(angle);
    const float s = SinF(angle);
    const float k = 1.0f - c;
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    Matrix33f r;
    r.SetRow(0, {x * x * k + c, x * y * k + z * s, x * z * k - y * s});
    r.SetRow(1, {x * y * k - z * s, y * y * k + c, y * z * k + x * s});
    r.SetRow(2, {x * z * k + y * s, y * z * k - x * s, z * z * k + c});
    return r;
}

// Does not divide by the length, so q must be a unit quaternion. Each term is a product of two
// components, hence q and -q give the same matrix. For z = w = 0.7071, row 0 becomes (0, 1, 0), a
// quarter turn about Z.
void Matrix33FromQuaternion(Matrix33f& out, const Quaternionf& q)
{
    const float x = q.x;
    const float y = q.y;
    const float z = q.z;
    const float w = q.w;
    out.SetRow(0, {1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * w * z,
                   2.0f * x * z - 2.0f * w * y});
    out.SetRow(1, {2.0f * x * y - 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z,
                   2.0f * y * z + 2.0f * w * x});
    out.SetRow(2, {2.0f * x * z + 2.0f * w * y, 2.0f * y * z - 2.0f * w * x,
                   1.0f - 2.0f * x * x - 2.0f * y * y});
}

void Matrix33FromQuaternionTo(const Quaternionf& q, Matrix33f& out)
{
    Matrix33FromQuaternion(out, q);
}

Matrix43f Matrix43FromQuaternion(const Quaternionf& q, const Vector3f& translation)
{
    Matrix33f r;
    Matrix33FromQuaternion(r, q);
    Matrix43f out;
    out.Set33(r);
    out.SetRow(3, translation);
    return out;
}

Matrix4f Matrix4FromQuaternionTranslation(const Quaternionf& q, const Vector3f& translation)
{
    return Matrix4FromMatrix43(Matrix43FromQuaternion(q, translation));
}

Matrix4f Matrix4FromQuaternion(const Quaternionf& q)
{
    return Matrix4FromQuaternionTranslation(q, {});
}

// Expects a pure rotation without scale. It takes the square root for a component known to be
// large and divides the others by it, which avoids dividing by something close to 0.
Quaternionf QuaternionFromMatrix(const Matrix33f& matrix)
{
    const float(&m)[3][3] = matrix.m;
    Quaternionf q;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace >= 0.0f)
    {
        // trace + 1 is 4w^2, so r is 2w and at least 1 here, and s is 1 / (4w). m[1][2] - m[2][1]
        // is 4wx, which s turns into x.
        const float r = SqrtF(trace + 1.0f);
        const float s = 0.5f / r;
        q.w = r * 0.5f;
        q.x = (m[1][2] - m[2][1]) * s;
        q.y = (m[2][0] - m[0][2]) * s;
        q.z = (m[0][1] - m[1][0]) * s;
        return q;
    }
    // A negative trace means w^2 < 1/4, so the largest of x, y and z exceeds 1/2; the largest
    // diagonal element tells which it is. A half turn about Y has the diagonal (-1, 1, -1), so
    // index is 1, r = 2 and y = 1.
    int index = 0;
    if (m[1][1] > m[0][0])
    {
        index = m[1][1] < m[2][2] ? 2 : 1;
    }
    else
    {
        index = m[2][2] > m[0][0] ? 2 : 0;
    }
    if (index == 0)
    {
        const float r = SqrtF(m[0][0] - (m[1][1] + m[2][2]) + 1.0f);
        const float s = 0.5f / r;
        q.x = r * 0.5f;
        q.y = (m[1][0] + m[0][1]) * s;
        q.z = (m[2][0] + m[0][2]) * s;
        q.w = (m[1][2] - m[2][1]) * s;
    }
    else if (index == 1)
    {
        const float r = SqrtF(m[1][1] - (m[0][0] + m[2][2]) + 1.0f);
        const float s = 0.5f / r;
        q.y = r * 0.5f;
        q.z = (m[2][1] + m[1][2]) * s;
        q.x = (m[1][0] + m[0][1]) * s;
        q.w = (m[2][0] - m[0][2]) * s;
    }
    else
    {
        const float r = SqrtF(m[2][2] - (m[0][0] + m[1][1]) + 1.0f);
        const float s = 0.5f / r;
        q.z = r * 0.5f;
        q.x = (m[2][0] + m[0][2]) * s;
        q.y = (m[2][1] + m[1][2]) * s;
        q.w = (m[0][1] - m[1][0]) * s;
    }
    return q;
}

Quaternionf QuaternionFromMatrix4(const Matrix4f& m)
{
    return QuaternionFromMatrix(m.Get33());
}

Quaternionf QuaternionScale(const Quaternionf& q, float s)
{
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

Quaternionf& QuaternionNormalize(Quaternionf& q)
{
    const float lengthSq = Dot4(q, q);
    // A zero length would make the scale infinite and the components NaN.
    Internal::DebugCheck(lengthSq > 0.0f, "QuaternionNormalize of a zero quaternion", lengthSq);
    q = QuaternionScale(q, 1.0f / SqrtF(lengthSq));
    return q;
}

void QuaternionSlerp(Quaternionf& out, const Quaternionf& q0, const Quaternionf& q1, float t)
{
    float d = Dot4(q0, q1);
    float sign = 1.0f;
    // q1 and -q1 are the same rotation; flipping the sign of its weight takes the shorter arc.
    if (d < 0.0f)
    {
        sign = -1.0f;
        d = FabsF(d);
    }
    // Close to d = 1 the sine in the divisor vanishes, and rounding may push d above 1, outside
    // the arc cosine's range.
    if (d < 1.0f && FabsF(d - 1.0f) > 0.0001f)
    {
        const float theta = ACosF(d);
        // sqrt(1 - d^2) is sin(theta). For d = 0 and t = 0.5, k is 1 and both weights are 0.7071.
        const float k = 1.0f / SqrtF(1.0f - d * d);
        const float s0 = SinF((1.0f - t) * theta);
        const float s1 = sign * SinF(t * theta);
        out = {q0.x * s0 * k + q1.x * s1 * k, q0.y * s0 * k + q1.y * s1 * k,
               q0.z * s0 * k + q1.z * s1 * k, q0.w * s0 * k + q1.w * s1 * k};
        return;
    }
    const float w0 = 1.0f - t;
    const float w1 = sign * t;
    out = {q0.x * w0 + q1.x * w1, q0.y * w0 + q1.y * w1, q0.z * w0 + q1.z * w1,
           q0.w * w0 + q1.w * w1};
    // The straight blend cuts across the arc and comes out slightly short, so its length is
    // restored.
    QuaternionNormalize(out);
}
}  // namespace Math
