/*
 * Computes three perpendicular axes and writes them as the rows of a matrix. The builders that
 * take one direction share BasisFromPrimary, and UpAxes and ForwardAxes map its cyclic p, q, r
 * back to X, Y, Z. The look-at builders fix Z first, then X from the up vector, then Y. In both
 * schemes the last axis is the cross product of two perpendicular unit vectors, so it needs no
 * normalising.
 */
#include "engine/math/basis.h"

#include "engine/math/transform.h"

namespace Math
{
namespace
{
struct Axes
{
    Vector3f x;
    Vector3f y;
    Vector3f z;
};

// Works on a copy and does not normalise again; a change below 1e-15 is far under float precision
// for a unit vector.
Vector3f Snapped(Vector3f v)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = Component(v, axis);
        if (c > -1e-15f && c < 1e-15f)
        {
            SetComponent(v, axis, 0.0f);
        }
    }
    return v;
}

// The direction normalised, or the fall-back for a zero vector.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallBack)
{
    return LengthSq(v) > 0.0f ? Normalized(v) : fallBack;
}

// A basis from its primary axis p, with (p, q, r) the axes in cyclic order (Y, Z, X for the up
// axis, Z, X, Y for the forward axis) and worldP, worldR the world's axes in those roles. When
// p is nearly along worldP, q comes from worldR, else r from worldP.
struct Cyclic
{
    Vector3f p;
    Vector3f q;
    Vector3f r;
};

Cyclic BasisFromPrimary(const Vector3f& n, int primaryAxis, const Vector3f& worldP,
                        const Vector3f& worldR)
{
    Cyclic c;
    c.p = Snapped(NormalizedOr(n, worldP));
    // Above 0.9, p lies within about 26 degrees of worldP, where their cross product gets short
    // and finally zero. worldR is then far enough from p to give a stable direction.
    if (FabsF(Component(c.p, primaryAxis)) > 0.9f)
    {
        c.q = Snapped(Normalized(Cross(worldR, c.p)));
        c.r = Cross(c.p, c.q);
    }
    else
    {
        // For an up axis of (1, 0, 0), r = p x worldP = (0, 0, 1) and q = r x p = (0, 1, 0), which
        // UpAxes returns as Z = (0, 1, 0) and X = (0, 0, 1).
        c.r = Snapped(Normalized(Cross(c.p, worldP)));
        c.q = Cross(c.r, c.p);
    }
    return c;
}

Axes UpAxes(const Vector3f& n)
{
    const Cyclic c = BasisFromPrimary(n, 1, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    return {c.r, c.p, c.q};
}

Axes ForwardAxes(const Vector3f& n)
{
    const Cyclic c = BasisFromPrimary(n, 2, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    return {c.q, c.r, c.p};
}

// Z points from b to a. The points must differ and up must not be parallel to a - b, since either
// case leaves a zero vector to normalise.
Axes LookAtAxes(const Vector3f& a, const Vector3f& b, const Vector3f& up, bool snapped)
{
    Axes axes;
    axes.z = Normalized(a - b);
    if (snapped)
    {
        // Snapping before the cross products lets X and Y build on the cleaned Z.
        axes.z = Snapped(axes.z);
    }
    axes.x = Normalized(Cross(up, axes.z));
    if (snapped)
    {
        axes.x = Snapped(axes.x);
    }
    axes.y = Cross(axes.z, axes.x);
    return axes;
}

template <class Matrix>
void WriteAxes(Matrix& out, const Axes& a)
{
    out.SetRow(0, a.x);
    out.SetRow(1, a.y);
    out.SetRow(2, a.z);
}
}  // namespace

void BasisFromUpAxis(const Vector3f& n, Matrix33f& out)
{
    WriteAxes(out, UpAxes(n));
}

void BasisFromUpAxis(const Vector3f& n, Matrix43f& out)
{
    WriteAxes(out, UpAxes(n));
}

void BasisFromForwardAxis(const Vector3f& n, Matrix33f& out)
{
    WriteAxes(out, ForwardAxes(n));
}

void BasisFromForwardAxis(const Vector3f& n, Matrix43f& out)
{
    WriteAxes(out, ForwardAxes(n));
}

Matrix33f Matrix33LookAt(const Vector3f& a, const Vector3f& b, const Vector3f& up)
{
    Matrix33f out;
    WriteAxes(out, LookAtAxes(a, b, up, false));
    return out;
}

void Matrix43LookAtSnapped(Matrix43f& out, const Vector3f& a, const Vector3f& b, const Vector3f& up)
{
    WriteAxes(out, LookAtAxes(a, b, up, true));
}

void Matrix43LookAt(const Vector3f& target, Matrix43f& out, const Vector3f& position,
                    const Vector3f& up)
{
    const Vector3f toTarget = target - position;
    Axes axes;
    // A squared distance of 1e-6 is a distance of 0.001.
    axes.z = LengthSq(toTarget) <= 1e-6f ? Vector3f{1.0f, 0.0f, 0.0f} : Normalized(toTarget);
    Vector3f upUnit = Normalized(up);
    // The absolute value catches an up vector that points along Z or against it; both would make
    // the cross product for X vanish.
    if (FabsF(Dot(axes.z, upUnit)) - 1.0f > -1e-6f)
    {
        // Looking along (0, 1, 0) with the same up vector picks (0, 0, 1), which gives X = (-1, 0,
        // 0) and Y = (0, 0, 1).
        upUnit = FabsF(FabsF(axes.z.z) - 1.0f) <= 1e-6f ? Vector3f{0.0f, 1.0f, 0.0f}
                                                        : Vector3f{0.0f, 0.0f, 1.0f};
    }
    axes.x = Normalized(Cross(upUnit, axes.z));
    axes.y = Cross(axes.z, axes.x);
    WriteAxes(out, axes);
    out.SetRow(3, position);
}

Matrix4f Matrix4LookAt(const Vector3f& target, const Vector3f& position, const Vector3f& up)
{
    Matrix43f affine;
    Matrix43LookAt(target, affine, position, up);
    return Matrix4FromMatrix43(affine);
}
}  // namespace Math
