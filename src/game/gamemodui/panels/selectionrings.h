#pragma once

// The markers on the ground under selected, hovered or otherwise marked units.
//  - A ring set: circles around units' visuals, drawn as textured ribbons that follow the
//    terrain. Within one set overlapping circles merge into one outline: the part of a circle
//    inside another circle of the set is cut away and a circle wholly inside another is not
//    drawn. Sets never affect each other.
//  - A selection rectangle: a ribbon around a unit's oriented footprint (structures), scaled
//    by its style.
// The selection decides which marker a visual gets, updates the active ring sets once per UI
// frame and draws them in the world drawing pass. Main thread.

#include <cstddef>
#include <cstdint>

#include "engine/base/smallvector.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/resource/refbase.h"
#include "game/gamemodui/uigroups.h"
#include "shared/userinterfaceproxies/renderproxy.h"

struct SelectionVisual;
class UIAnimator;
class Visual;

// What the markers ask of the match while drawing: the ground height, the terrain's extent and
// the ribbon drawing. The default reads the current world's terrain and draws through the UI
// render proxy.
class SelectionMarkerServices
{
public:
    virtual ~SelectionMarkerServices() = default;
    // The terrain height at x, z (terrain, walkable tops and water); 0 without a world.
    virtual float TerrainHeight(float x, float z) const;
    // The terrain's extent; false when the ground has no end (no world or no terrain).
    virtual bool TerrainExtent(Math::AABBf& box) const;
    // A textured ribbon of `width` along the points.
    virtual void DrawRibbon(const RenderProxy::Vertex* points, uint32_t count, float width,
                            const Inv::RefBase& texture) const;
};

// The services the markers use; null puts the default back.
void SetSelectionMarkerServices(const SelectionMarkerServices* services);
const SelectionMarkerServices& GetSelectionMarkerServices();

// The factor on every ring's alpha (not on rectangles); 1 at start.
void SetSelectionAlphaScale(float scale);
float GetSelectionAlphaScale();

// One stretch of a ring's outline, angles in radians in the ground plane from +x towards +z.
struct SelectionArc
{
    float start = 0.0f;
    float end = 0.0f;
    bool enabled = true;
};

struct SelectionRing
{
    const SelectionVisual* style = nullptr;
    Math::Vector2f textureOffset;
    float radius = 0.0f;
    Inv::RefBase texture;
    ConstVisualPointerObs visual;
    ast::smallvector<SelectionArc, 4> arcs;
    bool shown = true;
};

class SelectionRingSet
{
public:
    SelectionRingSet() = default;
    SelectionRingSet(const SelectionRingSet& other);
    SelectionRingSet& operator=(const SelectionRingSet& other);
    ~SelectionRingSet();

    // Gives the visual a ring of the style and radius; a style of alpha 0 or a null visual
    // changes nothing. A visual that has a ring keeps its arcs and texture offset.
    void SetRing(const SelectionVisual* style, const Visual* visual, float radius);
    // Removes the visual's rings.
    void RemoveRing(const Visual* visual);
    // Drops rings whose visual is gone or not visible, advances the texture offsets and cuts
    // the overlapping rings against each other.
    void Update(float elapsedSeconds);
    // Draws the enabled arcs of the shown rings.
    void Draw();

    uint32_t GetRingCount() const { return static_cast<uint32_t>(m_rings.size()); }
    const SelectionRing& GetRing(uint32_t index) const { return *m_rings[index]; }
    const ConstVisualGroupTemp& GetVisuals() const { return m_visuals; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // Subtracts the cut (start, end) from the ring's arcs; a start above the end runs through
    // angle 0.
    static void SubtractCut(SelectionRing& ring, float start, float end);
    // Cuts two rings of centres (x, z) against each other.
    static void CutRings(SelectionRing& a, const Math::Vector2f& centreA, SelectionRing& b,
                         const Math::Vector2f& centreB);
    // The angle of the direction (x, z), in (-pi/4, 7 pi/4].
    static float Polar(float x, float z);

private:
    void CopyFrom(const SelectionRingSet& other);
    void DeleteRings();
    // Drops rings without a live, linked, visible visual, and their visuals from the group.
    void FilterRings();
    // The ring's visual link when the ring stays: a live visual with a link and a visible
    // behaviour; null otherwise.
    static const UIAnimator* KeptLink(const SelectionRing& ring);
    void DropRing(size_t index);
    // Removes from the group the visuals no ring holds.
    void PruneVisuals();

    ast::smallvector<SelectionRing*, 4> m_rings;  // owned
    VisualGroupTemp m_visuals;
    bool m_active = true;
};

class SelectionRectangle
{
public:
    SelectionRectangle() = default;
    SelectionRectangle(const SelectionRectangle&) = delete;
    SelectionRectangle& operator=(const SelectionRectangle&) = delete;

    // Points the rectangle at a style and a visual (null: none).
    void Assign(const SelectionVisual* style, const Visual* visual);
    // Draws the outline of the visual's UI entity's footprint.
    void Draw();

    const Visual* GetVisual() const { return m_visual.Get(); }
    const SelectionVisual* GetStyle() const { return m_style; }
    const Math::Vector2f* GetCorners() const { return m_corners; }
    const Math::OBB2f& GetFootprint() const { return m_footprint; }

private:
    ConstVisualPointerObs m_visual;
    const SelectionVisual* m_style = nullptr;
    Inv::RefBase m_texture;
    Math::Vector2f m_corners[4];
    Math::OBB2f m_footprint;
};
