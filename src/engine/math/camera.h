#pragma once

// The camera value that world views, cinematics, the front end's 3D view and the camera
// controllers fill and that the renderer reads: a camera-to-world transform and the projection
// settings, with everything derived from them (view matrix, heading, frustum, aspect,
// projection) brought up to date by the setter that changes an input, never lazily. Copying a
// camera copies the derived fields as they are. Allocates nothing.
//
// Camera space is left-handed: the camera looks along +Z (the third row of its transform), +X
// to the right, +Y up; projected depth runs from 0 at the near distance to 1 at the far one.
// Screen rectangles are {x0, x1, y0, y1} with y running downward.

#include <cstdint>

#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace Math
{
// A 64-byte block that the camera stores and copies with itself and never reads: a point of
// interest that a renderer may use (for example the focus of a depth-of-field pass), enabled by
// its flag, and bytes reserved for the renderer.
struct CameraRendererBlock
{
    uint8_t enabled = 0;
    Vector3f point;
    uint8_t reserved[48] = {};
};
static_assert(sizeof(CameraRendererBlock) == 64);

class Camera
{
public:
    Camera();
    Camera(const Camera& other) = default;
    Camera& operator=(const Camera& other) = default;
    virtual ~Camera() = default;

    // Re-derives the view state from the transform (UpdateFromTransform).
    virtual void Update();

    // Transform
    void SetTransform(const Matrix4f& transform);
    // World frustum, view (the affine inverse of the transform) and heading, in that order.
    void UpdateFromTransform();
    const Matrix4f& GetTransform() const { return m_transform; }
    const Matrix4f& GetView() const { return m_view; }
    Vector3f GetPosition() const { return m_transform.Row3(3); }
    // (Z.x, 0, Z.z) of the transform, normalised when its length is greater than 0.
    const Vector3f& GetHeading() const { return m_heading; }
    const Frustum& GetFrustum() const { return m_frustum; }

    // Projection. Each setter derives what it must, then the frustum corners and the
    // projection; a setter that refuses its argument (false, traced) changes nothing.
    // fov in radians, the horizontal field of view, in (0, pi).
    bool SetFOV(float fov);
    // 0 < near < far.
    bool SetNearDistance(float nearDistance);
    bool SetFarDistance(float farDistance);
    bool SetNearFarDistances(float nearDistance, float farDistance);
    // The screen rectangle the camera draws into; refused when its width or height is 0.
    // aspect = (y1 - y0) * baseAspect / (x1 - x0).
    bool SetViewportRect(const Rect2f& rect);
    // The base aspect (height over width of the full screen).
    bool SetAspect(float baseAspect);
    // Fractions of the full view, y running downward, that the projection and the frustum
    // cover (a tile or a part of the view); refused when its width or height is 0.
    bool SetProjectionWindow(const Rect2f& window);
    // Builds the frustum as a box of the given width and height instead of a pyramid; refused
    // when orthographic and the width or height is not positive.
    bool SetOrthographic(bool orthographic, float width, float height);

    float GetFOV() const { return m_fov; }
    float GetTanHalfFov() const { return m_tanHalfFov; }
    float GetAspect() const { return m_aspect; }
    float GetBaseAspect() const { return m_baseAspect; }
    float GetNearDistance() const { return m_nearDistance; }
    float GetFarDistance() const { return m_farDistance; }
    const Rect2f& GetViewportRect() const { return m_viewportRect; }
    const Rect2f& GetProjectionWindow() const { return m_projectionWindow; }
    const Matrix4f& GetProjection() const { return m_projection; }
    bool IsOrthographic() const { return m_orthographic != 0; }

    // Stored and handed out only
    void SetTargetRect(const Rect2f& rect) { m_targetRect = rect; }
    const Rect2f& GetTargetRect() const { return m_targetRect; }
    CameraRendererBlock& GetRendererBlock() { return m_rendererBlock; }
    const CameraRendererBlock& GetRendererBlock() const { return m_rendererBlock; }

    // Screen and world
    // The world ray through a point of the screen rectangle `rect`, whose aspect base is
    // aspectBase; false (the ray untouched) when the rectangle has no width or height.
    static bool ScreenToWorldRay(const Rect2f& rect, const Vector2f& screen, const Camera& camera,
                                 float aspectBase, Rayf& ray);
    // The direction of ScreenToWorldRay for a point of the viewport rectangle.
    Vector3f ScreenToWorldDirection(const Vector2f& screen) const;
    // The world point in clip space (view, then projection); scale = 1 / max(near, camera z),
    // so that points behind the near distance are scaled as if they lay at it.
    Vector4f ProjectToClip(const Vector3f& world, float& scale) const;
    // The screen position in the viewport rectangle; the inverse of ScreenToWorldRay for points
    // in front of the camera.
    Vector2f WorldToScreen(const Vector3f& world) const;
    // The volume that the screen rectangle `screenRect` (inside the reference rectangle) covers
    // in the world: rays through its corners from the camera, closed at the far distance.
    // False (the frustum untouched) when the reference rectangle has no width or height.
    static bool BuildRectFrustum(const Camera& camera, Frustum& out, const Rect2f& screenRect,
                                 const Rect2f& referenceRect, float aspectBase);
    // The fraction of the screen, in [0, 1], that the box covers; 1 when the camera is inside.
    static float ScreenCoverage(const Camera& camera, const OBBf& box);

private:
    void UpdateFrustumCorners();
    void UpdateProjection();
    static float AspectOf(const Rect2f& rect, float baseAspect);

    Matrix4f m_transform;  // camera to world
    Matrix4f m_view;       // world to camera
    Vector3f m_heading;
    Frustum m_frustum;
    Rect2f m_viewportRect{0.0f, 1.0f, 0.0f, 1.0f};
    float m_fov = 1.04719758f;  // pi / 3
    float m_tanHalfFov = 0.0f;
    float m_aspect = 0.75f;  // height over width
    float m_baseAspect = 0.75f;
    float m_nearDistance = 1.0f;
    float m_farDistance = 3600.0f;
    Matrix4f m_projection;
    float m_orthoWidth = 2.0f;
    float m_orthoHeight = 2.0f;
    int32_t m_orthographic = 0;
    CameraRendererBlock m_rendererBlock;
    Rect2f m_projectionWindow{0.0f, 1.0f, 0.0f, 1.0f};
    Rect2f m_targetRect{0.0f, 1.0f, 0.0f, 1.0f};
};

// The left-handed off-centre perspective projection with depth from 0 (near) to 1 (far) over
// the part `window` of the full view; the full window gives the symmetric perspective with the
// horizontal field of view fov. aspect is height over width.
Matrix4f MakePerspectiveOffCenter(const Rect2f& window, float fov, float aspect, float nearDistance,
                                  float farDistance);
// The left-handed off-centre orthographic projection with depth from 0 (near) to 1 (far) over the
// part `window` of a box width by height; the full window gives the symmetric box.
Matrix4f MakeOrthographicOffCenter(const Rect2f& window, float width, float height,
                                   float nearDistance, float farDistance);
}  // namespace Math
