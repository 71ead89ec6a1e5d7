/*
 * Builds, expires and draws the ground markers and range markers that a MarkerList owns. The Add
 * functions hand back plain pointers into the list, which stay good until ExpireMarker erases that
 * marker or DestroyMarkers empties both lists. Drawing walks the first-kind markers and then the
 * range markers, and their triangle lists reach the proxy through DrawMarkerTriangles.
 */
#include "game/gamemodui/markerlist.h"

#include "game/gamemodui/reticules.h"

#include <algorithm>
#include <limits>

void DrawMarkerTriangles(const Inv::RefBase& texture, RenderProxy::Data* proxy,
                         const std::vector<RenderProxy::Vertex>& vertices)
{
    // The proxy takes a 32-bit vertex count, so a longer list is dropped whole rather than cut by
    // the cast below.
    if (vertices.empty() || vertices.size() > std::numeric_limits<uint32_t>::max())
    {
        return;
    }
    RenderProxy::DrawTriangles(&texture, proxy, vertices.data(),
                               static_cast<uint32_t>(vertices.size()));
}

void GroundMarker::Expire()
{
    if (m_desc.repeatCount > 0)
    {
        m_phase = kRepeating;
        // With times 0.5 and 0.25 and a count of 4 the phase lasts (0.5 + 0.25) * 4 = 3 seconds.
        m_phaseDuration =
            (m_desc.firstTime + m_desc.secondTime) * static_cast<float>(m_desc.repeatCount);
    }
    else if (m_desc.thirdTime > 0.0f)
    {
        m_phase = kFading;
        m_phaseDuration = m_desc.thirdTime;
    }
    else if (m_desc.fourthTime > 0.0f)
    {
        m_phase = kClosing;
        m_phaseDuration = m_desc.fourthTime;
    }
    else
    {
        m_phase = kFinished;
        m_phaseDuration = 0.0f;
    }
}

void GroundMarker::Draw(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr || IsFinished())
    {
        return;
    }
    DrawMarkerTriangles(m_desc.texture, proxy, m_desc.vertices);
}

void RangeMarker::Draw(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr)
    {
        return;
    }
    const bool minimum = rangeMode == kMinimumRangeMode;
    const Inv::RefBase first = minimum ? minRangeTexture : texture;
    const Inv::RefBase second = minimum ? minRangeSecondTexture : secondTexture;
    DrawMarkerTriangles(first, proxy, inner);
    DrawMarkerTriangles(first, proxy, outer);
    DrawMarkerTriangles(second, proxy, edge);
}

GroundMarker* MarkerList::AddMarker(const GroundMarkerDesc& desc)
{
    m_markers.push_back(std::make_unique<GroundMarker>(desc));
    return m_markers.back().get();
}

Reticule* MarkerList::AddReticule(const ReticuleInfo& info)
{
    auto reticule = std::make_unique<Reticule>(info);
    // The typed pointer is taken before the move, since the list stores the reticule as a
    // GroundMarker and could only give that type back.
    Reticule* added = reticule.get();
    m_markers.push_back(std::move(reticule));
    return added;
}

RangeMarker* MarkerList::AddRangeMarker(std::unique_ptr<RangeMarker> marker)
{
    if (marker == nullptr)
    {
        return nullptr;
    }
    m_rangeMarkers.push_back(std::move(marker));
    return m_rangeMarkers.back().get();
}

void MarkerList::ExpireMarker(GroundMarker* marker)
{
    // Only addresses are compared here, so the marker is not dereferenced until the list is known
    // to own it.
    const auto it = std::find_if(m_markers.begin(), m_markers.end(),
                                 [marker](const auto& owned) { return owned.get() == marker; });
    if (marker == nullptr || it == m_markers.end())
    {
        return;
    }
    marker->Expire();
    if (marker->IsFinished())
    {
        // This deletes the marker, so the caller's pointer is dead after the call.
        m_markers.erase(it);
    }
}

void MarkerList::DrawMarkers() const
{
    DrawMarkers(RenderProxy::Instance());
}

void MarkerList::DrawMarkers(RenderProxy::Data* proxy) const
{
    if (proxy == nullptr)
    {
        return;
    }
    for (const auto& marker : m_markers)
    {
        marker->Draw(proxy);
    }
    for (const auto& marker : m_rangeMarkers)
    {
        marker->Draw(proxy);
    }
}

void MarkerList::DestroyMarkers()
{
    m_markers.clear();
    m_markers.shrink_to_fit();
    m_rangeMarkers.clear();
    m_rangeMarkers.shrink_to_fit();
}
