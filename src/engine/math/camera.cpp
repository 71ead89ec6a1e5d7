/*
 * Keeps a camera's frustum, view matrix, heading and projection in step with its settings, and
 * converts between screen and world. Setters that can refuse input test it first and return false
 * with the camera unchanged; otherwise they store it and rebuild what depends on it. A new
 * transform goes through UpdateFromTransform, while lens, window and aspect changes go through
 * UpdateFrustumCorners and UpdateProjection. Points are row vectors multiplied from the left, so a
 * transform's rows 0 to 2 are the camera's axes and row 3 its position.
 */
#include "engine/math/camera.h"

#include <cmath>

#include "engine/debug/trace.h"
#include "engine/math/transform.h"
#include "engine/numbrel/detmath.h"

namespace Math
{
namespace
{
constexpr float kDefaultFov = 1.04719758f;  // pi / 3

// Only a zero width or height fails; a rectangle with x1 below x0 passes.
bool HasArea(const Rect2f& r)
{
    return r.x1 - r.x0 != 0.0f && r.y1 - r.y0 != 0.0f;
}

bool IsFinite(float x)
{
    return std::isfinite(x);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

double D(float x)
{
    return static_cast<double>(x);
}

void TraceRefusedRect(const char* operation, const Rect2f& r)
{
    dbTracef(
        "Math::Camera::%s - warning, refused the rectangle {%g, %g, %g, %g}: it has no width "
        "or height",
        operation, D(r.x0), D(r.x1), D(r.y0), D(r.y1));
}
}  // namespace

// Going through the setters derives m_tanHalfFov and m_aspect from their sources. What SetFOV
// builds before m_aspect is set is built again by SetViewportRect.
Camera::Camera()
{
    SetFOV(kDefaultFov);
    SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f});
    UpdateFromTransform();
    UpdateProjection();
}

void Camera::Update()
{
    UpdateFromTransform();
}

void Camera::SetTransform(const Matrix4f& transform)
{
    m_transform = transform;
    UpdateFromTransform();
}

void Camera::UpdateFromTransform()
{
    m_frustum.Transform(m_transform);
    m_view = m_transform;
    // m_transform leads from camera to world, so its inverse leads from world to camera. The
    // transform must be affine and invertible.
    m_view.InvertAffine();
    const Vector3f z = m_transform.Row3(2);
    const Vector3f flat{z.x, 0.0f, z.z};
    // The heading is the forward axis laid flat: (0.6, -0.8, 0) gives (1, 0, 0). Looking straight
    // up or down leaves a zero vector, which readers of m_heading must expect.
    m_heading = LengthSq(flat) > 0.0f ? Normalized(flat) : flat;
}

bool Camera::SetFOV(float fov)
{
    // Written as a negated test so that NaN is refused too. Both ends are excluded: 0 gives a
    // pyramid without width, and at pi the tangent of the half angle has no finite value.
    if (!(fov > 0.0f && fov < kPi))
    {
        dbTracef("Math::Camera::SetFOV - warning, refused the field of view %g", D(fov));
        return false;
    }
    m_fov = fov;
    m_tanHalfFov = Numbrel::Tan(fov * 0.5f);
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

// Checked against the current far distance. From near 1 and far 100, a near distance of 200 is
// refused until far has moved; SetNearFarDistances moves both at once.
bool Camera::SetNearDistance(float nearDistance)
{
    return SetNearFarDistances(nearDistance, m_farDistance);
}

bool Camera::SetFarDistance(float farDistance)
{
    return SetNearFarDistances(m_nearDistance, farDistance);
}

bool Camera::SetNearFarDistances(float nearDistance, float farDistance)
{
    // The projections divide by f - n, and the perspective one also by a width proportional to n,
    // so neither may be 0. A finite far distance above near makes near finite as well.
    if (!(nearDistance > 0.0f && farDistance > nearDistance && IsFinite(farDistance)))
    {
        dbTracef("Math::Camera::SetNearFarDistances - warning, refused near %g and far %g",
                 D(nearDistance), D(farDistance));
        return false;
    }
    m_nearDistance = nearDistance;
    m_farDistance = farDistance;
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

bool Camera::SetViewportRect(const Rect2f& rect)
{
    // HasArea comes first because AspectOf divides by the width. The aspect is tried before
    // anything is stored, so a refusal keeps the old rectangle.
    if (!HasArea(rect) || !IsFinite(AspectOf(rect, m_baseAspect)))
    {
        TraceRefusedRect("SetViewportRect", rect);
        return false;
    }
    m_viewportRect = rect;
    m_aspect = AspectOf(rect, m_baseAspect);
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

bool Camera::SetAspect(float baseAspect)
{
    if (!(baseAspect > 0.0f) || !IsFinite(AspectOf(m_viewportRect, baseAspect)))
    {
        dbTracef("Math::Camera::SetAspect - warning, refused the aspect %g", D(baseAspect));
        return false;
    }
    m_baseAspect = baseAspect;
    m_aspect = AspectOf(m_viewportRect, baseAspect);
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

bool Camera::SetProjectionWindow(const Rect2f& window)
{
    if (!HasArea(window))
    {
        TraceRefusedRect("SetProjectionWindow", window);
        return false;
    }
    m_projectionWindow = window;
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

bool Camera::SetOrthographic(bool orthographic, float width, float height)
{
    // Sizes matter only for the box, so they go unchecked when switching back to perspective.
    // Switching to orthographic again takes new sizes and checks those.
    if (orthographic && !(width > 0.0f && height > 0.0f && IsFinite(width) && IsFinite(height)))
    {
        dbTracef("Math::Camera::SetOrthographic - warning, refused the box %g by %g", D(width),
                 D(height));
        return false;
    }
    m_orthographic = orthographic ? 1 : 0;
    m_orthoWidth = width;
    m_orthoHeight = height;
    UpdateFrustumCorners();
    UpdateProjection();
    return true;
}

float Camera::AspectOf(const Rect2f& rect, float baseAspect)
{
    // Height over width, scaled by the base aspect: a rectangle 1 wide and 0.5 high with base
    // 0.5625 gives 0.28125, and a square one gives the base itself.
    return (rect.y1 - rect.y0) * baseAspect / (rect.x1 - rect.x0);
}

// Places the four corners on the far plane in camera space, in the order (x0, y0), (x1, y0), (x1,
// y1), (x0, y1) of the projection window. The frustum is transformed last because it has to follow
// the new corners.
void Camera::UpdateFrustumCorners()
{
    const Rect2f& w = m_projectionWindow;
    const float far = m_farDistance;
    Vector3f* corners = m_frustum.cameraCorners;
    if (m_orthographic != 0)
    {
        // A box of orthoWidth by orthoHeight; the window's y runs downward as for the pyramid.
        const auto x = [this](float r) { return (2.0f * r - 1.0f) * m_orthoWidth / 2.0f; };
        const auto y = [this](float r) { return (1.0f - 2.0f * r) * m_orthoHeight / 2.0f; };
        corners[0] = {x(w.x0), y(w.y0), far};
        corners[1] = {x(w.x1), y(w.y0), far};
        corners[2] = {x(w.x1), y(w.y1), far};
        corners[3] = {x(w.x0), y(w.y1), far};
        m_frustum.orthographic = 1;
    }
    else
    {
        // The field of view is horizontal: h is half the width at the far distance, and the aspect
        // turns it into half the height. With pi / 3, far 100 and aspect 0.5625, h is about 57.7
        // and v about 32.5.
        const float h = m_tanHalfFov * far;
        const float v = h * m_aspect;
        const auto x = [h](float r) { return h * (2.0f * r - 1.0f); };
        const auto y = [v](float r) { return v * (1.0f - 2.0f * r); };
        corners[0] = {x(w.x0), y(w.y0), far};
        corners[1] = {x(w.x1), y(w.y0), far};
        corners[2] = {x(w.x1), y(w.y1), far};
        corners[3] = {x(w.x0), y(w.y1), far};
        m_frustum.orthographic = 0;
    }
    m_frustum.Transform(m_transform);
}

void Camera::UpdateProjection()
{
    // Uses the same window, sizes and aspect as UpdateFrustumCorners; the setters call both so
    // that culling shape and projection agree.
    m_projection = m_orthographic != 0
                       ? MakeOrthographicOffCenter(m_projectionWindow, m_orthoWidth, m_orthoHeight,
                                                   m_nearDistance, m_farDistance)
                       : MakePerspectiveOffCenter(m_projectionWindow, m_fov, m_aspect,
                                                  m_nearDistance, m_farDistance);
}

// Takes the rectangle and base aspect from the caller, not from the camera, which supplies only
// its transform and half-angle tangent. ray is untouched when the result is false.
bool Camera::ScreenToWorldRay(const Rect2f& rect, const Vector2f& screen, const Camera& camera,
                              float aspectBase, Rayf& ray)
{
    if (!HasArea(rect))
    {
        TraceRefusedRect("ScreenToWorldRay", rect);
        return false;
    }
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    const float f = (screen.x - rect.x0) / width * 2.0f - 1.0f;
    // Screen y runs downward and camera y upward, hence the sign. In a 0 to 1 rectangle the point
    // (0.75, 0.25) gives f = 0.5 and g = 0.5.
    const float g = -((screen.y - rect.y0) / height * 2.0f - 1.0f);
    const float tanHalfFov = camera.m_tanHalfFov;
    const float dx = f * tanHalfFov;
    const float dy = g * tanHalfFov * height * aspectBase / width;
    const Matrix4f& t = camera.m_transform;
    // dx and dy are offsets at depth 1, so the forward axis enters with weight 1.
    ray.direction = Normalized(t.Row3(0) * dx + t.Row3(1) * dy + t.Row3(2));
    ray.origin = t.Row3(3);
    return true;
}

Vector3f Camera::ScreenToWorldDirection(const Vector2f& screen) const
{
    Rayf ray;
    // The result can be ignored: SetViewportRect lets no rectangle without area into
    // m_viewportRect.
    ScreenToWorldRay(m_viewportRect, screen, *this, m_baseAspect, ray);
    return ray.direction;
}

// Returns clip coordinates before the divide; the caller multiplies by scale. For a perspective
// camera scale is 1 / depth, with the depth held at the near distance or more, so a point beside
// or behind the camera causes neither a division by zero nor a change of sign.
Vector4f Camera::ProjectToClip(const Vector3f& world, float& scale) const
{
    const Vector3f c = TransformPoint4(world, m_view);
    const float(&p)[4][4] = m_projection.m;
    Vector4f clip;
    clip.x = c.x * p[0][0] + c.y * p[1][0] + c.z * p[2][0] + p[3][0];
    clip.y = c.x * p[0][1] + c.y * p[1][1] + c.z * p[2][1] + p[3][1];
    clip.z = c.x * p[0][2] + c.y * p[1][2] + c.z * p[2][2] + p[3][2];
    clip.w = c.x * p[0][3] + c.y * p[1][3] + c.z * p[2][3] + p[3][3];
    // The perspective divide (a box has none).
    scale = m_orthographic != 0 ? 1.0f : 1.0f / (c.z > m_nearDistance ? c.z : m_nearDistance);
    return clip;
}

Vector2f Camera::WorldToScreen(const Vector3f& world) const
{
    float s = 0.0f;
    const Vector4f clip = ProjectToClip(world, s);
    const Rect2f& r = m_viewportRect;
    // Maps -1..1 back to the rectangle and turns y downward again: 0.5 and 0.5 in a 0 to 1
    // rectangle give (0.75, 0.25).
    return {r.x0 + (clip.x * s + 1.0f) / 2.0f * (r.x1 - r.x0),
            r.y0 + (1.0f - clip.y * s) / 2.0f * (r.y1 - r.y0)};
}

bool Camera::BuildRectFrustum(const Camera& camera, Frustum& out, const Rect2f& screenRect,
                              const Rect2f& referenceRect, float aspectBase)
{
    if (!HasArea(referenceRect))
    {
        TraceRefusedRect("BuildRectFrustum", referenceRect);
        return false;
    }
    // Same corner order as in UpdateFrustumCorners.
    const Vector2f screenCorners[4] = {{screenRect.x0, screenRect.y0},
                                       {screenRect.x1, screenRect.y0},
                                       {screenRect.x1, screenRect.y1},
                                       {screenRect.x0, screenRect.y1}};
    Vector3f points[4];
    for (int i = 0; i < 4; ++i)
    {
        Rayf ray;
        ScreenToWorldRay(referenceRect, screenCorners[i], camera, aspectBase, ray);
        // A point one unit from the camera along the ray, not on the far plane; the far distance
        // is passed on separately.
        points[i] = ray.origin + ray.direction;
    }
    out.SetFromApexAndCorners(camera.GetPosition(), points, camera.m_farDistance);
    return true;
}

Matrix4f MakePerspectiveOffCenter(const Rect2f& window, float fov, float aspect, float nearDistance,
                                  float farDistance)
{
    const float n = nearDistance;
    const float f = farDistance;
    const float w = Numbrel::Tan(fov * 0.5f) * n;
    const float h = w * aspect;
    // The window picks a part of the full near-plane rectangle, with 0 at the left or top edge and
    // 1 at the right or bottom. x from 0 to 0.5 gives left = -w and right = 0, which doubles the x
    // scale and makes m[2][0] equal to 1.
    const float left = Lerp(-w, w, window.x0);
    const float right = Lerp(-w, w, window.x1);
    const float top = Lerp(h, -h, window.y0);
    const float bottom = Lerp(h, -h, window.y1);
    Matrix4f m;
    m.m[0][0] = 2.0f * n / (right - left);
    m.m[1][1] = 2.0f * n / (top - bottom);
    m.m[2][0] = (left + right) / (left - right);
    m.m[2][1] = (top + bottom) / (bottom - top);
    // Together with m[3][2] this maps depth to 0..1 after the divide: z = n gives 0, and z = f
    // gives f, which divided by w = f is 1.
    m.m[2][2] = f / (f - n);
    // Copies camera-space z into w for the perspective divide.
    m.m[2][3] = 1.0f;
    m.m[3][2] = n * f / (n - f);
    m.m[3][3] = 0.0f;
    return m;
}

Matrix4f MakeOrthographicOffCenter(const Rect2f& window, float width, float height,
                                   float nearDistance, float farDistance)
{
    const float n = nearDistance;
    const float f = farDistance;
    const float w = width * 0.5f;
    const float h = height * 0.5f;
    const float left = Lerp(-w, w, window.x0);
    const float right = Lerp(-w, w, window.x1);
    const float top = Lerp(h, -h, window.y0);
    const float bottom = Lerp(h, -h, window.y1);
    Matrix4f m;
    m.m[0][0] = 2.0f / (right - left);
    m.m[1][1] = 2.0f / (top - bottom);
    // Depth is linear here: with n = 1 and f = 101, z = 51 gives 0.51 - 0.01 = 0.5.
    m.m[2][2] = 1.0f / (f - n);
    // The window's offset sits in the translation row, not in row 2 as for perspective, because
    // without a divide it must not grow with depth.
    m.m[3][0] = (left + right) / (left - right);
    m.m[3][1] = (top + bottom) / (bottom - top);
    m.m[3][2] = n / (n - f);
    m.m[3][3] = 1.0f;
    return m;
}
}  // namespace Math
