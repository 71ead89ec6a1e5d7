#pragma once

// The ground markers the UI root keeps: markers of the first kind, shown for a while and then
// expired through their own closing phases, and range markers, which draw the rings of a range
// with a texture pair that a minimum-range mode swaps. The list owns its records; they draw
// through the UI render proxy during the render side of the UI update.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/util/resource/refbase.h"
#include "shared/userinterfaceproxies/renderproxy.h"

// Appends one triangle list with `texture` to the proxy; an empty list is skipped.
void DrawMarkerTriangles(const Inv::RefBase& texture, RenderProxy::Data* proxy,
                         const std::vector<RenderProxy::Vertex>& vertices);

// What a first-kind marker is built from. Times are in seconds.
struct GroundMarkerDesc
{
    Inv::RefBase texture;
    std::vector<RenderProxy::Vertex> vertices;  // a triangle list
    float firstTime = 0.0f;                     // one repeat: first time + second time
    float secondTime = 0.0f;
    float thirdTime = 0.0f;   // closing phase 3
    float fourthTime = 0.0f;  // closing phase 2
    int32_t repeatCount = 0;
};

class GroundMarker
{
public:
    enum Phase : int32_t
    {
        kShowing = 0,
        kRepeating = 1,
        kClosing = 2,
        kFading = 3,
        kFinished = 4,
    };

    explicit GroundMarker(const GroundMarkerDesc& desc) : m_desc(desc) {}
    GroundMarker(const GroundMarker&) = delete;
    GroundMarker& operator=(const GroundMarker&) = delete;
    virtual ~GroundMarker() = default;

    // Ends the current display: repeats left run (first + second time) x count in phase 1;
    // otherwise a positive third time gives phase 3, else a positive fourth time phase 2, each
    // for that time; otherwise the marker is finished.
    void Expire();

    Phase GetPhase() const { return m_phase; }
    float GetPhaseDuration() const { return m_phaseDuration; }
    bool IsFinished() const { return m_phase == kFinished; }

    // Hands the triangles to the proxy while the marker is not finished.
    virtual void Draw(RenderProxy::Data* proxy) const;

private:
    GroundMarkerDesc m_desc;
    Phase m_phase = kShowing;
    float m_phaseDuration = 0.0f;
};

// A range marker: three triangle lists, the first two drawn with the first texture, the third
// with the second; in the minimum-range mode (1) the minimum-range textures stand in for them.
struct RangeMarker
{
    static constexpr int32_t kMinimumRangeMode = 1;

    int32_t rangeMode = 0;
    Inv::RefBase texture;
    Inv::RefBase secondTexture;
    Inv::RefBase minRangeTexture;
    Inv::RefBase minRangeSecondTexture;
    std::vector<RenderProxy::Vertex> inner;
    std::vector<RenderProxy::Vertex> outer;
    std::vector<RenderProxy::Vertex> edge;

    // Nothing without a proxy; empty lists are skipped.
    void Draw(RenderProxy::Data* proxy) const;
};

class Reticule;
struct ReticuleInfo;

class MarkerList
{
public:
    MarkerList() = default;
    MarkerList(const MarkerList&) = delete;
    MarkerList& operator=(const MarkerList&) = delete;
    ~MarkerList() { DestroyMarkers(); }

    // Builds a first-kind marker and appends it; the list keeps ownership.
    GroundMarker* AddMarker(const GroundMarkerDesc& desc);
    // Builds a reticule (a first-kind marker with its own geometry) and appends it.
    Reticule* AddReticule(const ReticuleInfo& info);
    // Appends a range marker (null is ignored and gives null).
    RangeMarker* AddRangeMarker(std::unique_ptr<RangeMarker> marker);

    // Expires a marker of the first list; a finished one is deleted and erased (the order of the
    // rest kept). A marker not in the list (or null) is left alone.
    void ExpireMarker(GroundMarker* marker);

    // Every first-kind marker, then every range marker, through the process-wide proxy.
    void DrawMarkers() const;
    void DrawMarkers(RenderProxy::Data* proxy) const;

    // Deletes every record of both lists and frees their storage.
    void DestroyMarkers();

    const std::vector<std::unique_ptr<GroundMarker>>& GetMarkers() const { return m_markers; }
    const std::vector<std::unique_ptr<RangeMarker>>& GetRangeMarkers() const
    {
        return m_rangeMarkers;
    }

private:
    std::vector<std::unique_ptr<GroundMarker>> m_markers;
    std::vector<std::unique_ptr<RangeMarker>> m_rangeMarkers;
};
