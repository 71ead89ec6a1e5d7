#pragma once

// Marks the in-game interface draws on the ground: reticules (rings of textured quads around a
// point, kept in the UI root's marker list) and facing markers (a line or the two edges of an
// arc from a start point towards an end point). Their looks are read from blueprint tables;
// everything draws through the UI render proxy. The rally-point marker, a looping effect at
// the rally target of the selected production building, lives here as well.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/resource/refbase.h"
#include "game/gamemodui/markerlist.h"
#include "shared/userinterfaceproxies/renderproxy.h"

class AttributesInterface;
class Target;
class TerrainActorQueue;

// The look of a reticule. Texture names hold at most kTextureNameLength characters.
struct ReticuleInfo
{
    static constexpr size_t kTextureNameLength = 127;
    static constexpr int32_t kMaxElementCount = 100;

    std::string texture1;
    std::string texture2;
    std::string texture1MinRange;
    std::string texture2MinRange;
    std::string texture1MaxRange;
    std::string texture2MaxRange;
    std::string directionalTexture;
    Math::Vector3f centre;
    float radius = 1.0f;
    float radiusMax = 1.0f;
    float width = 0.5f;
    float height = 0.5f;
    int32_t patternRepeat = 1;
    int32_t elementCount1 = 0;
    int32_t elementCount2 = 0;
    float rotationRate = 0.0f;
    float remainStrobeTimeOn = 0.0f;
    float remainStrobeTimeOff = 0.0f;
    int32_t remainStrobeCount = 0;
    float remainStrobeAlphaOn = 1.0f;
    float remainStrobeAlphaOff = 0.0f;
    float remainDelayTime = 0.0f;
    float remainTickTime = 0.0f;
    bool directional = false;
    float directionalWidth = 0.5f;
    float directionalHeight = 0.5f;
    float directionalOffsetLeft = 0.5f;
    float directionalOffsetLeftMax = 0.5f;
    float directionalOffsetRight = 0.5f;
    float directionalOffsetRightMax = 0.5f;
    float directionalOffsetForward = 0.5f;
    float directionalOffsetForwardMax = 0.5f;
};

// Reads a reticule table at the cursor's current table; absent keys keep their defaults.
void ReadReticuleInfo(ReticuleInfo& info, const AttributesInterface& attributes);

// A live reticule. Its closing phases after release are those of the marker list's records:
// strobe repeats (phase 1), tick (phase 3), delay (phase 2), or finished (phase 4).
class Reticule : public GroundMarker
{
public:
    enum RangeMode : int32_t
    {
        kRangeNormal = 0,
        kRangeMinimum = 1,
        kRangeMaximum = 2,
    };

    using Vertices = std::vector<RenderProxy::Vertex>;

    explicit Reticule(const ReticuleInfo& info);

    // Rebuilds the three vertex lists around the stored centre at the current radius.
    void BuildGeometry();
    // Moves every vertex by the change of centre.
    void MoveTo(const Math::Vector3f& position);
    // Clamps the radius to [radius, radiusMax] and interpolates the directional offsets.
    void SetRangeValue(float value);
    // Starts the closing phase; true when nothing remains to be shown.
    bool StartRemainPhase();
    // Draws the lists with the textures of the range mode; nothing without a proxy.
    void Render() const;
    void Draw(RenderProxy::Data* proxy) const override;

    void SetRangeMode(RangeMode mode) { m_rangeMode = mode; }
    RangeMode GetRangeMode() const { return m_rangeMode; }
    float GetCurrentRadius() const { return m_currentRadius; }
    float GetRemainTimer() const { return GetPhaseDuration(); }
    const Math::Vector3f& GetPosition() const { return m_info.centre; }
    const ReticuleInfo& GetInfo() const { return m_info; }
    const Vertices& GetFirstVertices() const { return m_first; }
    const Vertices& GetSecondVertices() const { return m_second; }
    const Vertices& GetDirectionalVertices() const { return m_directional; }
    float GetDirectionalOffsetLeft() const { return m_offsetLeft; }
    float GetDirectionalOffsetRight() const { return m_offsetRight; }
    float GetDirectionalOffsetForward() const { return m_offsetForward; }

private:
    ReticuleInfo m_info;
    Inv::RefBase m_texture1;
    Inv::RefBase m_texture2;
    Inv::RefBase m_texture1MinRange;
    Inv::RefBase m_texture2MinRange;
    Inv::RefBase m_texture1MaxRange;
    Inv::RefBase m_texture2MaxRange;
    Inv::RefBase m_directionalTexture;
    Vertices m_first;
    Vertices m_second;
    Vertices m_directional;
    RangeMode m_rangeMode = kRangeNormal;
    float m_currentRadius = 1.0f;
    float m_offsetLeft = 0.0f;
    float m_offsetRight = 0.0f;
    float m_offsetForward = 0.0f;
};

// The look of a facing marker; dotAngle is kept in radians.
struct FacingMarkerInfo
{
    std::string lineTexture;
    float lineThickness = 0.5f;
    float lineUVScale = 0.05f;
    float lineOffset = 0.0f;
    std::string arrowTexture;
    float arrowWidth = 1.0f;
    float arrowHeight = 1.0f;
    std::string dotTexture;
    float dotWidth = 1.0f;
    float dotHeight = 1.0f;
    float dotAngle = 10.0f * 0.017453292f;
    float dotSpacing = 0.1f;
    std::string centreTexture;
    float centreWidth = 0.0f;
    float centreHeight = 0.0f;
};

// Opens the sub-table `tableName`, reads it and closes it again (an absent table gives the
// defaults).
void ReadFacingMarkerInfo(FacingMarkerInfo& info, std::string_view tableName,
                          AttributesInterface& attributes);

class FacingMarker
{
public:
    using Vertices = std::vector<RenderProxy::Vertex>;

    FacingMarker(int32_t id, const FacingMarkerInfo& info);

    // Stores both points and marks the geometry dirty when either changed.
    void SetEndPoints(const Math::Vector3f& end, const Math::Vector3f& start);
    // Stores the arc's two angles (radians), marking dirty when either changed.
    void SetAngles(float first, float second);
    // While dirty: rebuilds the lists from the points, the angles and the info, and clears the
    // flag. A straight marker is one line from the start (moved on by lineOffset) to the foot of
    // the arrow at the end; when the two angles differ the marker is an arc: two edges from the
    // start, turned from the start-to-end direction by each angle, and dots along the arc
    // between them every dotAngle. The arrow quad ends on the end point, pointing away from the
    // start; the centre quad sits on the start. Points closer than
    // 0.0001 in the ground plane build nothing.
    void BuildGeometry();
    // Ribbons, dots, arrow and centre through the proxy; nothing without one.
    void Render(RenderProxy::Data* proxy) const;

    int32_t GetId() const { return m_id; }
    bool IsDirty() const { return m_dirty; }
    // Called by whoever rebuilds the lists from the points and angles.
    void ClearDirty() { m_dirty = false; }
    const Math::Vector3f& GetStart() const { return m_start; }
    const Math::Vector3f& GetEnd() const { return m_end; }
    float GetFirstAngle() const { return m_firstAngle; }
    float GetSecondAngle() const { return m_secondAngle; }
    const FacingMarkerInfo& GetInfo() const { return m_info; }

    // The geometry lists, filled by whoever builds the marker's shape.
    Vertices& FirstLine() { return m_firstLine; }
    Vertices& SecondLine() { return m_secondLine; }
    Vertices& Dots() { return m_dots; }
    Vertices& Arrow() { return m_arrow; }
    Vertices& Centre() { return m_centre; }

private:
    int32_t m_id = 0;
    FacingMarkerInfo m_info;
    Inv::RefBase m_lineTexture;
    Inv::RefBase m_arrowTexture;
    Inv::RefBase m_dotTexture;
    Inv::RefBase m_centreTexture;
    Vertices m_firstLine;
    Vertices m_secondLine;
    Vertices m_dots;
    Vertices m_arrow;
    Vertices m_centre;
    Math::Vector3f m_start;
    Math::Vector3f m_end;
    float m_firstAngle = 0.0f;
    float m_secondAngle = 0.0f;
    bool m_dirty = true;
};

// Another ground mark drawn after the facing markers: a ribbon and a triangle list.
struct GroundRibbonMark
{
    bool visible = false;
    float width = 0.0f;
    Inv::RefBase ribbonTexture;
    Inv::RefBase triangleTexture;
    std::vector<RenderProxy::Vertex> ribbon;
    std::vector<RenderProxy::Vertex> triangles;

    void Render(RenderProxy::Data* proxy) const;
};

class FacingMarkerList
{
public:
    FacingMarkerList() = default;
    FacingMarkerList(const FacingMarkerList&) = delete;
    FacingMarkerList& operator=(const FacingMarkerList&) = delete;

    // A new marker whose id is the number of markers created so far; the list owns it.
    FacingMarker* Add(const FacingMarkerInfo& info);
    // Deletes and erases the marker; a marker not in the list (or null) is left alone.
    void Remove(FacingMarker* marker);
    // Appends another mark (null is ignored and gives null).
    GroundRibbonMark* AddMark(std::unique_ptr<GroundRibbonMark> mark);

    const std::vector<std::unique_ptr<FacingMarker>>& GetMarkers() const { return m_markers; }
    const std::vector<std::unique_ptr<GroundRibbonMark>>& GetMarks() const { return m_marks; }

private:
    std::vector<std::unique_ptr<FacingMarker>> m_markers;
    std::vector<std::unique_ptr<GroundRibbonMark>> m_marks;
    int32_t m_created = 0;
};

// Every facing marker (rebuilt first when dirty), then every other mark, through the
// process-wide proxy.
void RenderGroundMarkers(FacingMarkerList& list);
void RenderGroundMarkers(FacingMarkerList& list, RenderProxy::Data* proxy);

// The rally target as the rally-point marker compares it: the kind of the world's target (0
// none, 1 gone, 2 position, 3 entity, 4 squad), the object's id and the position.
struct RallyTarget
{
    int32_t kind = 0;
    uint32_t id = 0;
    Math::Vector3f position;

    bool IsSet() const { return kind != 0 && kind != 1; }
    static RallyTarget From(const Target& target);
    // Same kind and, for entities and squads, the same object; else the same position.
    friend bool operator==(const RallyTarget& a, const RallyTarget& b);
};

// What the rally-point marker reads of the match and how it starts effects on units.
class RallyPointSource
{
public:
    virtual ~RallyPointSource() = default;
    // The one selected unit when it is spawned and alive, the local player controls it and it
    // has a production queue with a non-empty rally list: its id and rally target.
    virtual bool FindRallyCandidate(uint32_t& producer, RallyTarget& target) const = 0;
    virtual bool EntityExists(uint32_t entity) const = 0;
    // The squad's first member, 0 when it has none (or is gone).
    virtual uint32_t FirstSquadMember(uint32_t squad) const = 0;
    // Starts the effect on the entity's actor: its handle, 0 when nothing started.
    virtual uint32_t StartEntityEffect(uint32_t entity, dca::Key effect) = 0;
    virtual void StopEntityEffect(uint32_t entity, uint32_t handle) = 0;
};

// The looping effect at the rally target of the one selected production building: a terrain
// effect at a position target, an effect on the unit for an entity or squad target.
class RallyPointMarker
{
public:
    // `positionEffect` and `unitEffect` are the UI tuning's rally loops; neither pointer is
    // owned and both may be null (then nothing is read, or no terrain effect starts).
    RallyPointMarker(RallyPointSource* source, TerrainActorQueue* terrainActions,
                     dca::Key positionEffect, dca::Key unitEffect);
    ~RallyPointMarker();
    RallyPointMarker(const RallyPointMarker&) = delete;
    RallyPointMarker& operator=(const RallyPointMarker&) = delete;

    // Once per frame: follows the selection's rally target.
    void Update();

    uint32_t GetProducer() const { return m_producer; }
    const RallyTarget& GetTarget() const { return m_target; }
    uint32_t GetPositionEffectId() const { return m_positionEffect; }
    uint32_t GetEntityEffectHandle() const { return m_entityEffect; }
    uint32_t GetEffectEntity() const { return m_effectEntity; }
    bool HasEffectTarget() const { return m_effectTarget.IsSet(); }

private:
    void Start(uint32_t producer, const RallyTarget& target);
    void Stop();

    RallyPointSource* m_source = nullptr;
    TerrainActorQueue* m_terrainActions = nullptr;
    dca::Key m_positionKey;
    dca::Key m_unitKey;
    uint32_t m_positionEffect = 0;
    uint32_t m_entityEffect = 0;
    uint32_t m_effectEntity = 0;
    uint32_t m_producer = 0;
    RallyTarget m_target;
    RallyTarget m_effectTarget;
};

class BindingUpdateContext;
class ConstUIEntityGroupTemp;

// The rally-point source of a running match: the frame's selection as the binding context
// gathered it, the local player's control, the producer's queue, and the units' actors.
class MatchRallyPointSource : public RallyPointSource
{
public:
    // Neither is owned; the context is the one updated from `selection` this frame. A null
    // pointer reads no selection.
    MatchRallyPointSource(const BindingUpdateContext* context,
                          const ConstUIEntityGroupTemp* selection)
        : m_context(context), m_selection(selection)
    {
    }

    bool FindRallyCandidate(uint32_t& producer, RallyTarget& target) const override;
    bool EntityExists(uint32_t entity) const override;
    uint32_t FirstSquadMember(uint32_t squad) const override;
    uint32_t StartEntityEffect(uint32_t entity, dca::Key effect) override;
    void StopEntityEffect(uint32_t entity, uint32_t handle) override;

private:
    const BindingUpdateContext* m_context = nullptr;
    const ConstUIEntityGroupTemp* m_selection = nullptr;
};
