#pragma once

// The lens flare: up to eight screen-space spots (lens-flare components) along the line from a
// light's screen position through the screen centre. An occlusion query drawn around the light
// each frame decides whether it is seen; the flare fades in and out over set times as that
// changes, fades with view depth and scales with it along a curve. The object draws no spots
// itself: each frame it hands its screen position, its two fade levels, its size scale and its
// colour to the lens-flare queue (FXLensFlareQueue), which draws all flares at the end of the
// frame.
//
// The type lives in the type pool, its object in a block of the object pool. Main thread,
// except that a destroyed flare's occlusion query may be handed over from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "shared/fx/fxcomponent.h"
#include "shared/fx/fxdisplacement.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/timevarying.h"

namespace Math
{
class Camera;
}
namespace pm
{
class OcclusionQuery;
}

// The flare queue reads the spots through its FXFlareSource side.
class FXLensFlareType : public FXType, public FXFlareSource
{
public:
    static constexpr const char* kClassName = "FXLensFlareType";
    static constexpr int32_t kComponentCount = 8;
    static constexpr const char* kOcclusionTechnique = "occQuery";

    // Every member at its default: 5 s, fades of 1 s, occlusion radius 1, no distance fade,
    // the distance scale from 50 m over 50 m, LOD 7, curves empty.
    FXLensFlareType(Dictionary::Key name = Dictionary::Key(), uint32_t owner = 0);
    // Lets the components go.
    ~FXLensFlareType() override;

    int32_t GetTypeId() const override { return kFXCategoryType; }
    const FXClassInfo* GetClassInfo() const override;
    const Reflect::FieldListTable* GetFieldListTable() const override { return &FieldLists(); }
    // Version 4: the values, "FXCompPtrArray" (the eight slots), the two curves, then the
    // type part.
    static const Reflect::FieldListTable& FieldLists();

    // Reports the type to the manager, then attaches every component.
    void Attach(FXObjectManagerInterface* manager) override;
    // Prepares the components that need it.
    void Prepare() override;
    void Release() override;
    // 1 plus each component's count.
    int32_t CountTypes() const override;

    // Every property by its key; a slot naming a base that is not a lens-flare component is
    // refused with a content message and keeps its component.
    void LoadFromLua(lua_State* state) override;
    void BuildProperties() override;
    // Empty curves get their defaults (white opaque; 1 at 0 falling to 0 at 1), then the
    // derived offsets.
    void PostLoad() override;
    void AddMemoryStats(FXMemoryStats& stats) const override;

    // The smallest and largest "Offset" of the present components (1000 and -1000 with none).
    void UpdateDerived();
    float GetSmallestOffset() const { return m_smallestOffset; }
    float GetLargestOffset() const { return m_largestOffset; }
    // The component of a slot (0..7) as a lens-flare component; null for an empty slot.
    FXLensFlareComponent* GetComponent(int32_t slot) const;
    void SetComponent(int32_t slot, FXComponent* component);

    float GetDuration() const override { return m_duration; }
    bool IsLooping() const override { return m_loop; }
    uint32_t GetRenderPassMask() const override { return kFXRenderPassMainBit; }
    // Null when no object pool is published or it refuses a block.
    FXObject* CreateObject(FXObject* parent, int32_t level) override;

    // The distance terms at a view depth: the fade (0..1) and the size scale; false when the
    // flare is not drawn at that depth.
    bool DistanceTerms(float depth, float& fade, float& scale) const;

    // The slot's lens-flare component as the flare queue draws it; false for an empty slot.
    bool GetFlareComponent(int32_t slot, FXFlareComponentView& out) const override;

    // Members, by their property keys.
    std::array<FXPtr<FXComponent>, kComponentCount> m_components;  // "Fx1", "Fx2", "FX3".."FX8"
    float m_duration = 5.0f;                // "Duration": 0 or less never ends by itself
    bool m_loop = false;                    // "Loop"
    TimeVaryingColour m_colour;             // "Colour"
    float m_fadeOutTime = 1.0f;             // "FadeOutTime"
    float m_fadeInTime = 1.0f;              // "FadeInTime"
    float m_fadeOutTimeOpposite = 1.0f;     // "FadeOutTimeOpposite"
    float m_fadeInTimeOpposite = 1.0f;      // "FadeInTimeOpposite"
    float m_occlusionRadius = 1.0f;         // "OcclusionRadius"
    float m_distanceFadeStart = 0.0f;       // "DistanceFadeStart": 0 or less: no fade
    float m_distanceFadeRange = 0.0f;       // "DistanceFadeRange"
    float m_distanceScaleStart = 50.0f;     // "DistanceScaleStart"
    float m_distanceScaleRange = 50.0f;     // "DistanceScaleRange"
    TimeVaryingFloat m_distanceScaleCurve;  // "DistanceScaleCurve"

private:
    static constexpr uint32_t kFXRenderPassMainBit = 1;

    float m_smallestOffset = 0.0f;
    float m_largestOffset = 0.0f;
};

class FXLensFlareObj : public FXObject
{
public:
    FXLensFlareObj(FXObject* parent, FXLensFlareType* type);
    // Hands the occlusion query to the flare queue (deletes it when there is none).
    ~FXLensFlareObj() override;

    void Reset() override {}
    bool ComputeBounds() override;
    void Update(float dt, bool subStep) override;
    // Flushes the batch, makes the query on the first render, then draws the flare.
    void Render(FXRenderContext& context) override;
    // Measures the depth terms, polls and reissues the occlusion query, moves the fade levels
    // and submits the flare.
    void DrawFlare(const Math::Camera& camera, const Math::Vector3f& position, float radius);

    float GetAge() const { return m_age; }
    uint32_t GetColour() const { return m_colourNow; }
    bool IsSeen() const { return m_visible; }
    float GetBrightLevel() const { return m_bright; }
    float GetOppositeLevel() const { return m_opposite; }

private:
    const FXLensFlareType& Type() const
    {
        return *static_cast<const FXLensFlareType*>(m_type.Get());
    }
    void PollQuery(const Math::Vector3f& position, float radius);

    float m_age = 0.0f;
    uint32_t m_colourNow = 0xFFFFFFFFu;
    bool m_needsQuery = true;
    bool m_visible = false;
    bool m_queryPending = false;
    float m_sinceDraw = 0.0f;
    float m_bright = 0.0f;
    float m_opposite = 0.0f;
    std::unique_ptr<pm::OcclusionQuery> m_query;
};
static_assert(FXObject::FitsPoolBlock<FXLensFlareObj>(), "FXLensFlareObj must fit the pool block");
