#pragma once

// A view: one way of looking at the world that the visualisation manager culls for and whose
// render lists it fills each frame (world, shadow, water reflection). The base gives what a
// view tells the manager by default and the shared drawing of the lists.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/math/camera.h"
#include "engine/math/frustum.h"
#include "engine/util/dictionary.h"

namespace Viz
{
class Object;

// The drawing context of a view: batches draws of animated visuals until flushed.
class RenderContext
{
public:
    virtual ~RenderContext() = default;
    // Submits the batched draws.
    virtual void Flush() = 0;
};

// Where a view draws to; the renderer's kinds derive from these.
class RenderTarget
{
public:
    virtual ~RenderTarget() = default;
};
class DepthStencil
{
public:
    virtual ~DepthStencil() = default;
};

// View classes: also the bit of an object's view mask.
enum ViewClass : int32_t
{
    kWorldView = 0,
    kShadowView = 1,
    kWaterReflectionView = 2,
};

// Render classes 0-2 animated visuals, 3-5 terrain and water, 6 the UI's world visual, 7
// animated visuals after water, 8-9 translucent (sorted back to front).
constexpr int32_t kRenderClassCount = 10;
constexpr int32_t kLastAnimatorRenderClass = 7;

// A convex cull volume; eight planes fit without a heap block.
using CullVolume = ast::smallvector<Math::FrustumPlane, 8>;

// The objects found in one view in one frame.
struct ViewRenderLists
{
    // Animator visuals of render classes 0 to 7, also on their class list.
    std::vector<Object*> animatorVisuals;
    std::array<std::vector<Object*>, kRenderClassCount> classes;
};

class View
{
public:
    virtual ~View();

    // An inactive view is skipped by culling and drawing.
    virtual bool IsActive() const;
    virtual const Math::Camera& GetCamera() const = 0;
    // Base: the camera's frustum.
    virtual const Math::Frustum& GetFrustum() const;
    // Base: fills the volume with the camera frustum's planes and answers false; true asks the
    // manager to cull with the volume instead of the frustum.
    virtual bool GetCullVolume(CullVolume& volume) const;
    // Screen fraction below which small objects are dropped; 0 never (base).
    virtual float GetSizeCullFactor() const;
    // Distance from which size culling applies (base 0).
    virtual float GetSizeCullMinDistance() const;
    virtual void SetAggressiveCulling(bool aggressive);
    virtual bool IsAggressiveCulling() const;
    // At the start of every manager update, active or not.
    virtual void PrepareFrame();
    virtual void SetRenderTarget(RenderTarget* target) = 0;
    virtual void SetDepthStencil(DepthStencil* surface) = 0;
    virtual void BeginRender() = 0;
    // Base: sorts the translucent lists with the view's camera and draws every list.
    virtual void Render(ViewRenderLists& lists);
    virtual bool EndRender() = 0;
    virtual int32_t GetViewClass() const = 0;

    // Render classes 8 and 9 back to front: a greater sort depth first, equal depths by id.
    static void SortTranslucentLists(const Math::Camera& camera, ViewRenderLists& lists);
    // The animator-visual list (with the context, then flushed), classes 3 to 7, then 8 and 9.
    static void RenderLists(Dictionary::Key technique, ViewRenderLists& lists, View* view,
                            RenderContext* context);
    // Classes 0 to 2 with the context (flushed after each), then 3, 4, 5 and 7.
    static void RenderDepthPrePass(ViewRenderLists& lists, View* view, RenderContext* context);
    // Objects on the ten class lists.
    static size_t CountObjects(const ViewRenderLists& lists);
    static void ClearLists(ViewRenderLists& lists);
};
}  // namespace Viz
