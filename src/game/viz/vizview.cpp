/*
 * Holds a view's default culling answers and the shared drawing of its render lists. The base
 * Render sorts the translucent lists with the view's camera and then draws; RenderLists itself
 * does not sort, so a caller using it directly must call SortTranslucentLists first. The lists are
 * filled elsewhere and hold plain object pointers, which must stay valid until drawn or cleared.
 */
#include "game/viz/vizview.h"

#include <algorithm>

#include "game/viz/vizobject.h"

namespace Viz
{
namespace
{
void RenderList(const std::vector<Object*>& list, View* view, RenderContext* context,
                Dictionary::Key technique)
{
    // A drawn object may not change the lists; the size is read once.
    for (Object* object : list)
    {
        object->Render(view, context, technique);
    }
}

void Flush(RenderContext* context)
{
    // The base Render passes no context, so null simply means there is nothing batched to submit.
    if (context != nullptr)
    {
        context->Flush();
    }
}
}  // namespace

View::~View() = default;

bool View::IsActive() const
{
    return true;
}

const Math::Frustum& View::GetFrustum() const
{
    return GetCamera().GetFrustum();
}

bool View::GetCullVolume(CullVolume& volume) const
{
    // The planes come straight from the camera, so an override of GetFrustum does not change them.
    // Clearing first lets the caller reuse one volume across views.
    const Math::Frustum& frustum = GetCamera().GetFrustum();
    volume.clear();
    for (const Math::FrustumPlane& plane : frustum.planes)
    {
        volume.push_back(plane);
    }
    return false;
}

float View::GetSizeCullFactor() const
{
    return 0.0f;
}

float View::GetSizeCullMinDistance() const
{
    return 0.0f;
}

void View::SetAggressiveCulling(bool /*aggressive*/) {}

bool View::IsAggressiveCulling() const
{
    return false;
}

void View::PrepareFrame() {}

void View::Render(ViewRenderLists& lists)
{
    SortTranslucentLists(GetCamera(), lists);
    RenderLists(Dictionary::Key::INVALID, lists, this, nullptr);
}

void View::SortTranslucentLists(const Math::Camera& camera, ViewRenderLists& lists)
{
    const Math::Vector3f position = camera.GetPosition();
    // The camera looks along the third row of its transform.
    const Math::Vector3f direction = camera.GetTransform().Row3(2);
    for (int32_t renderClass : {8, 9})
    {
        std::vector<Object*>& list = lists.classes[static_cast<size_t>(renderClass)];
        for (Object* object : list)
        {
            // Depths are stored on the objects before sorting, so the comparison reads fixed
            // values. They hold for this camera only, and sorting for another view overwrites
            // them.
            object->ComputeSortDepth(position, direction);
        }
        std::sort(list.begin(), list.end(),
                  [](const Object* a, const Object* b)
                  {
                      // std::sort does not keep the order of equals, so the id decides ties and
                      // the order does not depend on how the list was filled. Depths 5, 12 and 12
                      // with ids 3, 7 and 2 come out as ids 2, 7, 3.
                      if (a->GetSortDepth() != b->GetSortDepth())
                      {
                          return a->GetSortDepth() > b->GetSortDepth();
                      }
                      return a->GetId() < b->GetId();
                  });
    }
}

void View::RenderLists(Dictionary::Key technique, ViewRenderLists& lists, View* view,
                       RenderContext* context)
{
    RenderList(lists.animatorVisuals, view, context, technique);
    // Submits the batched animator visuals before the class lists, which are drawn without a
    // context.
    Flush(context);
    for (int32_t renderClass : {3, 4, 5, 6, 7, 8, 9})
    {
        RenderList(lists.classes[static_cast<size_t>(renderClass)], view, nullptr, technique);
    }
}

void View::RenderDepthPrePass(ViewRenderLists& lists, View* view, RenderContext* context)
{
    const Dictionary::Key technique = Dictionary::Instance().GetKey("depthprepass");
    for (int32_t renderClass : {0, 1, 2})
    {
        RenderList(lists.classes[static_cast<size_t>(renderClass)], view, context, technique);
        // Flushing per class keeps one class's batched draws ahead of the next class's.
        Flush(context);
    }
    for (int32_t renderClass : {3, 4, 5, 7})
    {
        RenderList(lists.classes[static_cast<size_t>(renderClass)], view, nullptr, technique);
    }
}

size_t View::CountObjects(const ViewRenderLists& lists)
{
    size_t count = 0;
    for (const std::vector<Object*>& list : lists.classes)
    {
        // The animator-visual list is left out because its objects are on a class list too and
        // would count twice.
        count += list.size();
    }
    return count;
}

void View::ClearLists(ViewRenderLists& lists)
{
    lists.animatorVisuals.clear();
    for (std::vector<Object*>& list : lists.classes)
    {
        list.clear();
    }
}
}  // namespace Viz
